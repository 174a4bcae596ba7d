// The options dialog of the main menu and of the in-game menu bar: the panel
// of "properties\SceneOptions.xml" with the music and sound-effect volume
// sliders, check boxes for the game's own cursors and for full screen, and an
// exit button. Every change applies to the application at once. Its owner
// adds it to the widget manager (which builds the controls), hides it, and
// shows it later; the controls are top-level widgets of the manager.
#pragma once

#include "widgets/ButtonListener.h"
#include "widgets/CheckboxListener.h"
#include "widgets/SliderListener.h"
#include "widgets/Widget.h"

#include <functional>
#include <memory>

class Scene;

namespace Lume {
class ButtonEx;
class Checkbox;
class Graphics;
class Slider;
class WidgetManager;
} // namespace Lume

class SettingsDialog : public Lume::Widget,
                       public Lume::SliderListener,
                       public Lume::CheckboxListener,
                       public Lume::ButtonListener {
public:
    using Callback = std::function<void()>;

    static constexpr int kMusicSliderId = 5501;
    static constexpr int kSoundSliderId = 5502;
    static constexpr int kCursorCheckboxId = 5505;
    static constexpr int kFullscreenCheckboxId = 5506;
    static constexpr int kExitButtonId = 121212;
    static constexpr int kCatcherId = 0;
    static constexpr const char* kSceneFile = "properties\\SceneOptions.xml";

    SettingsDialog();
    ~SettingsDialog() override;
    SettingsDialog(const SettingsDialog&) = delete;
    SettingsDialog& operator=(const SettingsDialog&) = delete;

    // Runs after the exit button has hidden the dialog.
    void SetOnClose(Callback onClose) { mOnClose = std::move(onClose); }

    // The base step, then the controls are built.
    void AddedToManager(Lume::WidgetManager* manager) override;
    void Update() override;
    void Draw(Lume::Graphics* g) override;
    // Shows or hides the controls with the dialog; showing reads the settings again.
    void SetVisible(bool visible) override;
    void MouseDown(int x, int y, int button, int clicks) override;
    void MouseUp(int x, int y, int button, int clicks) override;
    virtual void BuildControls();

    void SliderValueChanged(int id, double value, double rangedValue) override;
    void SliderReleased(int id) override;
    void CheckboxChecked(int id, bool checked) override;
    void ButtonDepress(int, int) override {}

    void SetFullscreenWarningVisible(bool visible);
    // The display changed while the dialog is open: the full-screen box shows
    // the new mode, telling its listener (which then finds nothing to change).
    void ShowScreenMode(bool windowed);
    // The options dialog shown in the manager's tree, or null.
    static SettingsDialog* FindOpen(Lume::WidgetManager& manager);
    // The click, the dialog hidden, then the close callback.
    void OnExit();
    void OnExitHover();

    // --- For the owners and the tests ---
    bool IsReady() const { return mReady; }
    const std::shared_ptr<Lume::Slider>& GetSoundSlider() const { return mSoundSlider; }
    const std::shared_ptr<Lume::Slider>& GetMusicSlider() const { return mMusicSlider; }
    const std::shared_ptr<Lume::Checkbox>& GetCursorCheckbox() const { return mCursorCheckbox; }
    const std::shared_ptr<Lume::Checkbox>& GetFullscreenCheckbox() const { return mFullscreenCheckbox; }
    const std::shared_ptr<Lume::ButtonEx>& GetExitButton() const { return mExitButton; }
    const std::shared_ptr<Lume::ButtonEx>& GetClickCatcher() const { return mClickCatcher; }
    const std::shared_ptr<Scene>& GetScene() const { return mScene; }

private:
    // The slider of the id at the scene object (logged and at (0, 0) when it is missing).
    std::shared_ptr<Lume::Slider> MakeSlider(int id, const char* objectPath, double value);
    std::shared_ptr<Lume::Checkbox> MakeCheckbox(int id, const char* objectPath);
    void AddControl(Lume::Widget* control);
    // The sliders and check boxes from the application's settings, without notifying.
    void ShowSettings();

    std::shared_ptr<Lume::Slider> mSoundSlider;
    std::shared_ptr<Lume::Slider> mMusicSlider;
    std::shared_ptr<Lume::Checkbox> mCursorCheckbox;
    std::shared_ptr<Lume::Checkbox> mFullscreenCheckbox;
    std::shared_ptr<Lume::ButtonEx> mExitButton;
    std::shared_ptr<Lume::ButtonEx> mClickCatcher;
    std::shared_ptr<Scene> mScene;
    Callback mOnClose;
    bool mReady = false;
};
