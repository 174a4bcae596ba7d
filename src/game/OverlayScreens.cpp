/*
 * Runs overlay screens that fade in and out above the game. The manager passes each screen the
 * time since its last pass, and a fading screen moves its alpha with the step function currently
 * set, if there is one. A scene screen turns that alpha into the colour of its root clip and
 * starts its own hiding when its display time runs out. Screens reach the owner that makes their
 * buttons through the manager, so they must be registered before they are initialised.
 */
#include "game/OverlayScreens.h"

#include "app/AppGlobals.h"
#include "clips/ClipBase.h"
#include "clips/Scene.h"
#include "widgets/ButtonEx.h"

#include <cmath>

namespace {

constexpr int kScreenWidth = 1024;
constexpr int kScreenHeight = 768;
// Scene screens fade in and out in half a second.
constexpr float kSceneFadeSpeed = 2.0f;

} // namespace

// --- cScreen ---

cScreen::cScreen() = default;

cScreen::~cScreen()
{
    // The buttons may outlive the screen in their widget manager: nothing may call back here.
    for (const std::shared_ptr<Lume::ButtonEx>& button : mWidgets) {
        button->mOnLeftDown = nullptr;
        button->mOnClick = nullptr;
    }
}

void cScreen::BringWidgetsToFront()
{
    for (const std::shared_ptr<Lume::ButtonEx>& button : mWidgets)
        if (button->mParent != nullptr)
            button->mParent->BringToFront(button.get());
}

void cScreen::Show()
{
    SetVisible(true);
}

void cScreen::Hide()
{
    SetVisible(false);
}

// Calls that change nothing return at once, so the hidden callback runs only on a real change from
// visible to hidden, after the buttons are disabled.
void cScreen::SetVisible(bool visible)
{
    if (mVisible == visible)
        return;
    mVisible = visible;
    for (const std::shared_ptr<Lume::ButtonEx>& button : mWidgets)
        button->SetDisabled(!visible);
    if (!visible && mOnHidden) {
        // Emptied before the call, so that the callback may set a new one.
        const std::function<void()> onHidden = std::move(mOnHidden);
        // A moved-from function has an unspecified value, so it is emptied explicitly; the local
        // copy keeps the callable alive while it runs.
        mOnHidden = nullptr;
        onHidden();
    }
}

std::shared_ptr<Lume::ButtonEx> cScreen::CreateButton(const char* image, const char* overImage,
                                                      const char* downImage)
{
    // Without a manager or owner there is no button, so callers must check for null.
    if (mManager == nullptr || mManager->GetOwner() == nullptr)
        return nullptr;
    std::shared_ptr<Lume::ButtonEx> button =
        mManager->GetOwner()->CreateOverlayButtonForScreen(image, overImage, downImage);
    if (button)
        mWidgets.push_back(button);
    return button;
}

void cScreen::RemoveWidgets()
{
    for (const std::shared_ptr<Lume::ButtonEx>& button : mWidgets) {
        button->mOnLeftDown = nullptr;
        button->mOnClick = nullptr;
        if (button->mParent != nullptr)
            button->mParent->RemoveWidget(button.get());
        if (mManager != nullptr && mManager->GetOwner() != nullptr)
            mManager->GetOwner()->ReleaseOverlayButton(button);
    }
    mWidgets.clear();
}

// An unseen button over the whole screen that still takes hits, so a press anywhere on it hides
// the screen.
void cScreen::CreateHideButton()
{
    const std::shared_ptr<Lume::ButtonEx> button = CreateButton(nullptr, nullptr, nullptr);
    if (!button)
        return;
    button->ResizeButton(0, 0, kScreenWidth, kScreenHeight);
    button->SetVisible(false);
    button->SetHitWhenHidden(true);
    // Captures the bare screen pointer, which is why the destructor and RemoveWidgets clear the
    // handlers.
    button->SetOnLeftDown([this] { Hide(); });
    // SetVisible updates buttons only on a change, so one made while the screen is hidden has to
    // be disabled here.
    button->SetDisabled(!mVisible);
    button->mIsExclusiveHitTarget = true;
}

// --- cFadingScreen ---

void cFadingScreen::Show()
{
    if (mVisible)
        return;
    SetVisible(true);
    mFadeStep = &cFadingScreen::FadeInStep;
}

// Only starts the fade: the screen stays visible, with its buttons enabled, until the alpha
// reaches 0. Called during a fade-in, it turns back from the alpha reached so far.
void cFadingScreen::Hide()
{
    if (mVisible)
        mFadeStep = &cFadingScreen::FadeOutStep;
}

void cFadingScreen::Update(float seconds)
{
    if (mFadeStep != nullptr)
        (this->*mFadeStep)(seconds);
}

void cFadingScreen::FadeInStep(float seconds)
{
    // At speed 2 and steps of 0.25 seconds the alpha goes 0, 0.5, 1, and the step then removes
    // itself.
    mAlpha += mFadeSpeed * seconds;
    if (mAlpha >= 1.0f) {
        mAlpha = 1.0f;
        mFadeStep = nullptr;
    }
}

void cFadingScreen::FadeOutStep(float seconds)
{
    mAlpha -= mFadeSpeed * seconds;
    if (mAlpha <= 0.0f) {
        mAlpha = 0.0f;
        // Cleared before SetVisible, whose hidden callback may show the screen again and set a new
        // step that must survive.
        mFadeStep = nullptr;
        SetVisible(false);
    }
}

// --- cFadingSceneScreen ---

uint32_t OverlayAlphaColor(float alpha)
{
    // The alpha, expected in 0 to 1, fills the top byte over white: 0.5 gives 127.5, cut to 127,
    // hence 0x7FFFFFFF.
    return (uint32_t(int(alpha * 255.0f)) % 256u) << 24 | 0x00FFFFFFu;
}

cFadingSceneScreen::cFadingSceneScreen()
{
    mFadeSpeed = kSceneFadeSpeed;
}

cFadingSceneScreen::~cFadingSceneScreen() = default;

void cFadingSceneScreen::Show()
{
    mTimeLeft = mDisplayTime;
    cFadingScreen::Show();
}

void cFadingSceneScreen::Hide()
{
    cFadingScreen::Hide();
}

void cFadingSceneScreen::Init()
{
    // AddScreen runs Init again for a name it knows; without this each run would add another hide
    // button.
    RemoveWidgets();
    CreateHideButton();
    SetVisible(false);
    mAlpha = 0.0f;
}

bool cFadingSceneScreen::LoadScene(const char* path)
{
    if (path == nullptr)
        return false;
    // Loaded into a local first, so a failed load leaves the present scene in place.
    std::shared_ptr<Scene> scene = Scene::Create();
    if (!scene->Load(path))
        return false;
    mScene = std::move(scene);
    return true;
}

void cFadingSceneScreen::Draw(Lume::Graphics* g)
{
    if (!mVisible || !mScene)
        return;
    std::shared_ptr<ClipBase> root = mScene->GetRoot();
    DrawClipPtr(root, g);
}

void cFadingSceneScreen::Update(float seconds)
{
    // The fade goes first so that the colour below uses this update's alpha.
    cFadingScreen::Update(seconds);
    if (!mScene)
        return;
    // A negative time means no countdown. With 0.1 left, a step of 0.25 gives about -0.15: Hide is
    // called and later updates skip this block.
    if (mTimeLeft >= 0.0f) {
        mTimeLeft -= seconds;
        if (mTimeLeft <= 0.0f)
            Hide();
    }
    mColor = OverlayAlphaColor(mAlpha);
    std::shared_ptr<ClipBase> root = mScene->GetRoot();
    if (root)
        root->SetColor(int(mColor));
    UpdateClipPtr(root, seconds);
}

// --- cScreensManager ---

cScreensManager::cScreensManager(cScreensOwner* owner) : mOwner(owner) {}

cScreensManager::~cScreensManager()
{
    Clear();
}

std::shared_ptr<cScreen> cScreensManager::AddScreen(const char* name, std::shared_ptr<cScreen> screen)
{
    // For a known name the screen passed in is ignored, and the registered one is initialised
    // again and returned. A null name counts as the empty one.
    const std::string key = name != nullptr ? name : "";
    const auto found = mByName.find(key);
    if (found != mByName.end()) {
        found->second->Init();
        return found->second;
    }
    if (!screen)
        return nullptr;
    // Set before Init, which may create buttons and needs the manager for that.
    screen->SetManager(this);
    mScreens.push_back(screen);
    mByName[key] = screen;
    screen->Init();
    return screen;
}

void cScreensManager::Update()
{
    const float now = Lume::gGameTimeSeconds;
    const float dt = now - mLastTime;
    // A copy: a screen's update may run callbacks that register screens.
    const std::vector<std::shared_ptr<cScreen>> screens = mScreens;
    for (const std::shared_ptr<cScreen>& screen : screens)
        screen->Update(dt);
    mLastTime = now;
}

void cScreensManager::Draw(Lume::Graphics* g)
{
    // The copy keeps the loop valid, and its screens alive, if drawing changes the list.
    const std::vector<std::shared_ptr<cScreen>> screens = mScreens;
    for (const std::shared_ptr<cScreen>& screen : screens)
        screen->Draw(g);
}

int cScreensManager::BringAllToFront()
{
    for (const std::shared_ptr<cScreen>& screen : mScreens)
        screen->BringWidgetsToFront();
    return int(mScreens.size());
}

void cScreensManager::Clear()
{
    while (!mScreens.empty()) {
        // Others may still hold the screen, so it must forget the manager before the manager goes.
        mScreens.front()->SetManager(nullptr);
        mScreens.erase(mScreens.begin());
    }
    mByName.clear();
}

std::shared_ptr<cScreen> cScreensManager::GetScreen(const std::string& name) const
{
    const auto found = mByName.find(name);
    return found != mByName.end() ? found->second : nullptr;
}
