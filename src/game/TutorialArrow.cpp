/*
 * Draws a bobbing arrow aimed at a target, with an optional frame and mouse picture at the anchor.
 * Point stores the geometry and shows a Hint box, whose visibility and alpha then decide whether
 * and how strongly Draw paints. The images are shared by all arrows: each constructor fetches them
 * and ResetClassValues drops them.
 */
#include "game/TutorialArrow.h"

#include "app/AppGlobals.h"
#include "app/LumeAppBase.h"
#include "game/Hint.h"
#include "graphics/Graphics.h"
#include "graphics/Image.h"
#include "graphics/Matrix.h"
#include "resources/ResourceManager.h"
#include "scene/Transform.h"

#include <cmath>

namespace {

Lume::Image* sArrowImage = nullptr;
Lume::Image* sArrowFrameImage = nullptr;
Lume::Image* sMouseImages[3] = {nullptr, nullptr, nullptr};

// The arrow sits this far short of its target and bobs this far along its direction.
constexpr float kArrowOffset = 48.0f;
constexpr float kBobDistance = 16.0f;
// Both the turn and the bob use this rounded pi.
constexpr float kRoughPi = 3.14f;

// Gives null when there is no application or resource manager yet; Draw tests each image before
// using it.
Lume::Image* FetchImage(const char* id)
{
    if (Lume::gApplication == nullptr || !Lume::gApplication->mpResourceManager)
        return nullptr;
    return Lume::gApplication->mpResourceManager->GetImage(id);
}

void DrawCentred(Lume::Graphics* g, Lume::Image* image, float x, float y)
{
    g->DrawImageF(image, x - float(image->GetWidth()) * 0.5f, y - float(image->GetHeight()) * 0.5f);
}

} // namespace

TutorialArrow::TutorialArrow() : mBox(std::make_shared<Hint>())
{
    sArrowImage = FetchImage("IMAGE_ARROW");
    sArrowFrameImage = FetchImage("IMAGE_GUI_POINTING_FRAME");
    // The array index is the picture number, not the digit in the resource name: picture 0 is
    // IMAGE_GUI_MOUSE2, picture 2 is IMAGE_GUI_MOUSE1.
    sMouseImages[0] = FetchImage("IMAGE_GUI_MOUSE2");
    sMouseImages[1] = FetchImage("IMAGE_GUI_MOUSE3");
    sMouseImages[2] = FetchImage("IMAGE_GUI_MOUSE1");
    mBox->SetTimed(true);
    mBox->SetText(L"arrow");
}

TutorialArrow::~TutorialArrow() = default;

void TutorialArrow::Point(float anchorX, float anchorY, float targetX, float targetY, float seconds,
                          bool showFrame)
{
    mAnchorX = anchorX;
    mAnchorY = anchorY;
    mTargetX = targetX;
    mTargetY = targetY;
    mShowFrame = showFrame;
    // The cast drops the fraction: 2.9 seconds becomes 2, and anything from 0 up to 1 becomes 0.
    mBox->Show(int(seconds));
}

void TutorialArrow::Hide()
{
    if (mBox->IsVisible())
        mBox->Hide(true);
}

void TutorialArrow::SetFadeTime(float seconds)
{
    mBox->SetFadeTime(seconds);
}

bool TutorialArrow::IsVisible() const
{
    return mBox->IsVisible();
}

void TutorialArrow::Draw(Lume::Graphics* g)
{
    if (!mBox->IsVisible())
        return;
    // Saved here and put back at the end, so a return added between them would leave the fade's
    // tint on later drawing.
    const Lume::Color savedColor = g->GetColor();
    const bool savedColorize = g->GetColorizeImages();
    g->SetColor(Lume::Color(255, 255, 255, mBox->GetAlpha()));
    g->SetColorizeImages(true);

    if (mShowFrame && mPicture != kNoPicture) {
        if (sArrowFrameImage != nullptr)
            DrawCentred(g, sArrowFrameImage, mAnchorX, mAnchorY);
        // Pictures outside 0..2 have no image: the frame stands alone.
        if (mPicture >= 0 && mPicture < 3 && sMouseImages[mPicture] != nullptr)
            DrawCentred(g, sMouseImages[mPicture], mAnchorX, mAnchorY);
    }

    if (sArrowImage != nullptr) {
        Lume::LumeVector2 d(mTargetX - mAnchorX, mTargetY - mAnchorY);
        // With the target on the anchor the length would be 0 and the division below would give
        // NaN; the arrow takes the +x direction instead.
        if (d.x == 0.0f && d.y == 0.0f)
            d.x = 1.0f;
        const float length = std::sqrt(d.x * d.x + d.y * d.y);
        const Lume::LumeVector2 n(d.x / length, d.y / length);
        const float angle = std::atan2(n.x, n.y) + kRoughPi;
        const float bob = std::sin(kRoughPi * Lume::gGameTimeSeconds);
        // For anchor (0, 0) and target (100, 0), n is (1, 0), so px swings between 36 and 68 (100
        // - 48 ± 16) while py stays 0.
        const float px = mTargetX - kArrowOffset * n.x + kBobDistance * bob * n.x;
        const float py = mTargetY - kArrowOffset * n.y + kBobDistance * bob * n.y;
        const Lume::LumeMatrix3 placed =
            Lume::MakeTranslationTransform(px, py) * Lume::MakeRotationTransform(angle);
        g->DrawImageMatrix(sArrowImage, placed, 0.0f, 0.0f);
    }

    g->SetColor(savedColor);
    g->SetColorizeImages(savedColorize);
}

void TutorialArrow::ResetClassValues()
{
    // Existing arrows also lose their pictures, as Draw skips null images until another arrow is
    // constructed.
    sArrowImage = nullptr;
    sArrowFrameImage = nullptr;
    for (Lume::Image*& image : sMouseImages)
        image = nullptr;
}

HoleHint::HoleHint() : mHole(std::make_shared<Lume::TTransform>()) {}

HoleHint::~HoleHint() = default;
