// Overlay screens: light layers a game screen shows above its scene (the
// major-hint picture, the question-hint pages). They are not widgets: each owns
// a few buttons the game screen adds to the window, draws when the game screen
// draws and fades when it updates. Every game screen keeps one registry of them.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

class ClipBase;
class Scene;

namespace Lume {
class ButtonEx;
class Graphics;
} // namespace Lume

class cScreensManager;

// What the registry needs of the game screen that owns it.
class cScreensOwner {
public:
    virtual ~cScreensOwner() = default;

    // A button with the three image resources (null: none) and id 0, listened to
    // by the owner and added to its widget manager; empty when it cannot make one.
    virtual std::shared_ptr<Lume::ButtonEx> CreateOverlayButtonForScreen(const char* image, const char* overImage,
                                                                         const char* downImage) = 0;
    // The owner forgets a button the screen no longer uses (a screen set up again).
    virtual void ReleaseOverlayButton(const std::shared_ptr<Lume::ButtonEx>& button) { (void)button; }
};

class cScreen {
public:
    cScreen();
    virtual ~cScreen();
    cScreen(const cScreen&) = delete;
    cScreen& operator=(const cScreen&) = delete;

    // Each owned button to the front of its widget manager, in creation order.
    virtual void BringWidgetsToFront();
    virtual void Show();
    virtual void Hide();
    // Run by the registry when the screen is registered (again).
    virtual void Init() {}
    virtual void Draw(Lume::Graphics* g) {}
    virtual void Update(float seconds) {}

    // Enables the buttons when shown and disables them when hidden; on hiding
    // runs the on-hidden callback once and forgets it.
    void SetVisible(bool visible);
    bool IsVisible() const { return mVisible; }
    // A button from the owner game screen, kept by this screen; empty while unregistered.
    std::shared_ptr<Lume::ButtonEx> CreateButton(const char* image, const char* overImage, const char* downImage);
    void SetOnHidden(std::function<void()> callback) { mOnHidden = std::move(callback); }
    bool HasOnHidden() const { return bool(mOnHidden); }
    const std::vector<std::shared_ptr<Lume::ButtonEx>>& GetWidgets() const { return mWidgets; }
    cScreensManager* GetManager() const { return mManager; }
    void SetManager(cScreensManager* manager) { mManager = manager; }

protected:
    // Takes the buttons of an earlier Init out of their widget manager and out of this screen.
    void RemoveWidgets();
    // The full-screen button that hides the screen on a press, taking the mouse
    // even in exclusive-input mode.
    void CreateHideButton();

    std::vector<std::shared_ptr<Lume::ButtonEx>> mWidgets;
    cScreensManager* mManager = nullptr;
    std::function<void()> mOnHidden;
    bool mVisible = true;
};

class cFadingScreen : public cScreen {
public:
    // Visible from the current alpha, fading in; ignored while visible (also while fading out).
    void Show() override;
    // Starts the fade-out; the buttons stay enabled until it ends.
    void Hide() override;
    void Update(float seconds) override;

    float GetAlpha() const { return mAlpha; }
    void SetAlpha(float alpha) { mAlpha = alpha; }
    float GetFadeSpeed() const { return mFadeSpeed; }
    void SetFadeSpeed(float speed) { mFadeSpeed = speed; }
    bool IsFadingIn() const { return mFadeStep == &cFadingScreen::FadeInStep; }
    bool IsFadingOut() const { return mFadeStep == &cFadingScreen::FadeOutStep; }

protected:
    void FadeInStep(float seconds);
    void FadeOutStep(float seconds);

    void (cFadingScreen::*mFadeStep)(float) = nullptr;
    float mAlpha = 1.0f;
    float mFadeSpeed = 1.0f;
};

class cFadingSceneScreen : public cFadingScreen {
public:
    static constexpr float kDefaultDisplayTime = 10000.0f;

    cFadingSceneScreen();
    ~cFadingSceneScreen() override;

    void Show() override;
    void Hide() override;
    // One invisible full-screen button that hides the screen; the screen ends hidden at alpha 0.
    void Init() override;
    void Draw(Lume::Graphics* g) override;
    void Update(float seconds) override;

    void SetDisplayTime(float seconds) { mDisplayTime = seconds; }
    void SetScene(std::shared_ptr<Scene> scene) { mScene = std::move(scene); }
    const std::shared_ptr<Scene>& GetScene() const { return mScene; }
    // False, keeping the old scene, when the file does not load.
    bool LoadScene(const char* path);
    float GetTimeLeft() const { return mTimeLeft; }
    uint32_t GetColor() const { return mColor; }

private:
    std::shared_ptr<Scene> mScene;
    float mTimeLeft = -1.0f;
    float mDisplayTime = kDefaultDisplayTime;
    uint32_t mColor = 0xFFFFFFFFu;
};

// White with the alpha (0..1) in the top byte.
uint32_t OverlayAlphaColor(float alpha);

class cScreensManager {
public:
    explicit cScreensManager(cScreensOwner* owner);
    ~cScreensManager();
    cScreensManager(const cScreensManager&) = delete;
    cScreensManager& operator=(const cScreensManager&) = delete;

    // Registers the screen under the name and runs its Init; under a name in use
    // runs Init of the screen registered there and answers that one.
    std::shared_ptr<cScreen> AddScreen(const char* name, std::shared_ptr<cScreen> screen);
    // Every screen, in registration order, by the game time since the previous call.
    void Update();
    void Draw(Lume::Graphics* g);
    int BringAllToFront();
    // Detaches every screen.
    void Clear();

    cScreensOwner* GetOwner() const { return mOwner; }
    std::shared_ptr<cScreen> GetScreen(const std::string& name) const;
    const std::vector<std::shared_ptr<cScreen>>& GetScreens() const { return mScreens; }

private:
    cScreensOwner* mOwner;
    std::vector<std::shared_ptr<cScreen>> mScreens;
    std::map<std::string, std::shared_ptr<cScreen>> mByName;
    float mLastTime = 0.0f;
};
