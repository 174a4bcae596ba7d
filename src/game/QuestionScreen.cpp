/*
 * Runs a hint screen of up to two pages that zooms between a corner point and the screen's centre
 * while the base class fades it. Show and Hide pick the zoom direction, Update moves fade, display
 * time and scale on, and Draw turns the scale into a position. Both pages share one scale, colour
 * and timer, and only the current page is tinted and drawn.
 */
#include "game/QuestionScreen.h"

#include "clips/ClipBase.h"
#include "clips/Scene.h"
#include "widgets/ButtonEx.h"

#include <algorithm>

namespace {

constexpr float kQuestionFadeSpeed = 2.0f;
constexpr float kZoomSpeed = 2.0f;
// Page content laid out for the 1024 x 768 screen is centred on the root's origin.
constexpr float kPageCentreX = 512.0f;
constexpr float kPageCentreY = 384.0f;
// The page is drawn on the line from the question button's corner (scale 0)
// to the screen's centre (scale 1).
constexpr float kCornerX = 160.0f;
constexpr float kCornerY = 730.0f;
// The travel is centre minus corner: 160 + 352 = 512 and 730 - 346 = 384, so these four values
// change together.
constexpr float kTravelX = 352.0f;
constexpr float kTravelY = -346.0f;
// The page button at the bottom of the page.
constexpr int kPageButtonX = 448;
constexpr int kPageButtonY = 640;
constexpr int kPageButtonWidth = 140;
constexpr int kPageButtonHeight = 40;

} // namespace

cQuestionScreen::cQuestionScreen()
{
    mFadeSpeed = kQuestionFadeSpeed;
}

cQuestionScreen::~cQuestionScreen()
{
    // The handler captures this, and the button is shared, so it may outlive the screen.
    if (mPageButton)
        mPageButton->mOnClick = nullptr;
}

void cQuestionScreen::Init()
{
    RemoveWidgets();
    mPageButton.reset();
    // Created before the page button: BringWidgetsToFront goes in creation order, which leaves the
    // page button above this full-screen one.
    CreateHideButton();

    mPageButton = CreateButton(nullptr, nullptr, nullptr);
    if (mPageButton) {
        mPageButton->ResizeButton(kPageButtonX, kPageButtonY, kPageButtonWidth, kPageButtonHeight);
        // Kept invisible, so clicks reach it through the hit-when-hidden flag that
        // UpdatePageButton sets.
        mPageButton->SetVisible(false);
        mPageButton->SetOnClick([this] { SwitchPage(); });
        UpdatePageButton();
        mPageButton->SetDisabled(!mVisible);
        mPageButton->mIsExclusiveHitTarget = true;
    }
    SetVisible(false);
    mAlpha = 0.0f;
}

void cQuestionScreen::SwitchPage()
{
    mCurrentPage = (mCurrentPage + 1) % 2;
}

void cQuestionScreen::UpdatePageButton()
{
    if (mPageButton)
        mPageButton->SetHitWhenHidden(mPages[1] != nullptr);
}

void cQuestionScreen::SetPage(int index, std::shared_ptr<Scene> scene)
{
    index = std::clamp(index, 0, 1);
    mPages[index] = std::move(scene);
    // Expects a scene still in its 1024 x 768 layout, because the shift is applied at each call.
    if (mPages[index]) {
        const std::shared_ptr<ClipBase> root = mPages[index]->GetRoot();
        if (root)
            for (int child = 0; child < root->GetChildCount(); ++child)
                if (const std::shared_ptr<ClipBase> clip = root->GetChild(child))
                    clip->Translate(Lume::LumeVector2(-kPageCentreX, -kPageCentreY));
    }
    UpdatePageButton();
}

void cQuestionScreen::Show()
{
    // Tested before the base call makes the screen visible; a Show on a visible screen only
    // restarts the display time.
    if (!mVisible) {
        mScale = kMinScale;
        mZoomSpeed = kZoomSpeed;
    }
    mTimeLeft = mDisplayTime;
    cFadingScreen::Show();
}

void cQuestionScreen::Hide()
{
    if (mVisible) {
        mScale = 1.0f;
        mZoomSpeed = -kZoomSpeed;
    }
    cFadingScreen::Hide();
}

void cQuestionScreen::Draw(Lume::Graphics* g)
{
    const std::shared_ptr<Scene>& page = mPages[mCurrentPage];
    if (!mVisible || !page)
        return;
    std::shared_ptr<ClipBase> root = page->GetRoot();
    if (!root)
        return;
    if (root->GetScale().x != mScale)
        root->SetScale(mScale, mScale);
    DrawClipPtrAt(root, g, mScale * kTravelX + kCornerX, mScale * kTravelY + kCornerY);
}

void cQuestionScreen::Update(float seconds)
{
    cFadingScreen::Update(seconds);
    if (mTimeLeft >= 0.0f) {
        mTimeLeft -= seconds;
        if (mTimeLeft <= 0.0f)
            Hide();
    }
    if (mZoomSpeed != 0.0f) {
        // The full zoom takes 0.99 / 2 = 0.495 seconds.
        mScale = std::clamp(mScale + seconds * mZoomSpeed, kMinScale, 1.0f);
        if ((mZoomSpeed < 0.0f && mScale <= kMinScale) || (mZoomSpeed > 0.0f && mScale >= 1.0f))
            mZoomSpeed = 0.0f;
    }
    // Alpha 0.5 gives int(127.5) = 127, so the colour is 0x7FFFFFFF.
    mColor = uint32_t(int(mAlpha * 255.0f)) << 24 | 0x00FFFFFFu;
    const std::shared_ptr<Scene>& page = mPages[mCurrentPage];
    if (page && page->GetRoot())
        page->GetRoot()->SetColor(int(mColor));
}
