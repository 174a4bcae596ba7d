// The options as a full game screen: the panel of "properties\SceneOptions.xml"
// with sliders for the system's master volume, the music and the sound
// effects at fixed places, check boxes for the game's own cursors and for full
// screen, and an exit button. Escape or the exit button pops the screen 0.1 s
// later. It is not a location: it saves nothing.
#pragma once

#include "game/TakeUseGamesBase.h"
#include "widgets/CheckboxListener.h"
#include "widgets/SliderListener.h"

#include <memory>
#include <string>

namespace Lume {
class ButtonEx;
class Checkbox;
class Graphics;
class LumeAppBase;
class Slider;
class WidgetManager;
} // namespace Lume

class TSettings : public TakeUseGamesBase, public Lume::SliderListener, public Lume::CheckboxListener {
public:
    static constexpr int kMasterSliderId = 5500;
    static constexpr int kMusicSliderId = 5501;
    static constexpr int kSoundSliderId = 5502;
    static constexpr int kCursorCheckboxId = 5505;
    static constexpr int kFullscreenCheckboxId = 5506;
    static constexpr int kExitButtonId = 121212;
    static constexpr const char* kSceneFile = "properties\\SceneOptions.xml";
    // The time between leaving and the pop of the screen.
    static constexpr float kLeaveDelay = 0.1f;

    explicit TSettings(Lume::LumeAppBase* app);
    ~TSettings() override;

    std::string GetTypeName() const override { return "TSettings"; }

    // The game screen's arrival, then LoadScene.
    void AddedToManager(Lume::WidgetManager* manager) override;
    // The take-and-use tick, then a redraw.
    void UpdateTick() override;
    // The current scene, the take-and-use drawing, the overlays.
    void Draw(Lume::Graphics* g) override;
    // Escape leaves; every key then goes to the take-and-use handling.
    void KeyDown(int key) override;
    // The plain widget's: a click on the screen itself takes and uses nothing.
    void MouseDown(int x, int y, int button, int clicks) override;
    void MouseMove(int x, int y) override;
    // No fader, the screen reset, the controls built at the next update.
    virtual void LoadScene();
    // The restart runs the set-up again.
    void Start() override { LoadScene(); }
    // One pop of the screen, 0.1 s later.
    void Leave() override;
    // Not a location: nothing is saved.
    void SaveLocation() override {}

    void SliderValueChanged(int id, double value, double rangedValue) override;
    // The click, then the setting of the box.
    void CheckboxChecked(int id, bool checked) override;

    // --- For the tests ---
    const std::shared_ptr<Lume::Slider>& GetMasterSlider() const { return mMasterSlider; }
    const std::shared_ptr<Lume::Slider>& GetSoundSlider() const { return mSoundSlider; }
    const std::shared_ptr<Lume::Slider>& GetMusicSlider() const { return mMusicSlider; }
    const std::shared_ptr<Lume::Checkbox>& GetCursorCheckbox() const { return mCursorCheckbox; }
    const std::shared_ptr<Lume::Checkbox>& GetFullscreenCheckbox() const { return mFullscreenCheckbox; }
    const std::shared_ptr<Lume::ButtonEx>& GetExitButton() const { return mExitButton; }
    sSubGame& GetPanel() { return mPanel; }

private:
    void BuildControls();
    std::shared_ptr<Lume::Slider> MakeSlider(int id, int y, double value);
    std::shared_ptr<Lume::Checkbox> MakeCheckbox(int id, int y);

    std::shared_ptr<Lume::Slider> mMasterSlider;
    std::shared_ptr<Lume::Slider> mSoundSlider;
    std::shared_ptr<Lume::Slider> mMusicSlider;
    std::shared_ptr<Lume::Checkbox> mCursorCheckbox;
    std::shared_ptr<Lume::Checkbox> mFullscreenCheckbox;
    std::shared_ptr<Lume::ButtonEx> mExitButton;
    sSubGame mPanel;
};
