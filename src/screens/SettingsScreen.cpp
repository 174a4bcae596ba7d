/*
 * Runs the settings as a whole game screen, with its scene in the panel sub-game and its controls
 * at fixed coordinates. Being added to a manager queues the build as a command, so the controls
 * appear only once that command runs. Slider and check box notifications then go directly to the
 * application or the game host. Key 27 and the exit button both end in Leave, which pops the
 * screen after a delay.
 */
#include "screens/SettingsScreen.h"

#include "app/LumeAppBase.h"
#include "clips/ClipBase.h"
#include "clips/Scene.h"
#include "game/GameHost.h"
#include "graphics/Color.h"
#include "graphics/Image.h"
#include "resources/ResourceManager.h"
#include "scene/Command.h"
#include "scene/Updatables.h"
#include "widgets/ButtonEx.h"
#include "widgets/Checkbox.h"
#include "widgets/Slider.h"
#include "widgets/WidgetManager.h"

namespace {

constexpr const char* kSettingsScreenClick = "SND_COMMON_MENUCLICK";
constexpr const char* kSettingsScreenOver = "SND_COMMON_GUI_OVER";
constexpr int kSettingsScreenSliderX = 350;
constexpr int kSettingsScreenSliderWidth = 600;
constexpr int kSettingsScreenSliderHeight = 20;
constexpr int kSettingsScreenCheckboxX = 930;
constexpr int kSettingsScreenCheckboxSize = 24;

// A null application gives a null manager, and SettingsScreenImage passes that on as a null image.
Lume::ResourceManager* SettingsScreenResources(Lume::LumeAppBase* app)
{
    return app != nullptr ? app->mpResourceManager.get() : nullptr;
}

Lume::Image* SettingsScreenImage(Lume::LumeAppBase* app, const char* id)
{
    Lume::ResourceManager* resources = SettingsScreenResources(app);
    return resources != nullptr ? resources->GetImage(id).GetImage() : nullptr;
}

} // namespace

TSettings::TSettings(Lume::LumeAppBase* app) : TakeUseGamesBase(app) {}

TSettings::~TSettings() = default;

void TSettings::AddedToManager(Lume::WidgetManager* manager)
{
    GamesBase::AddedToManager(manager);
    LoadScene();
}

void TSettings::UpdateTick()
{
    TakeUseGamesBase::UpdateTick();
    MarkDirty();
}

// Later drawing covers earlier drawing: the scene lies at the bottom, then the base screen's part,
// then the overlays.
void TSettings::Draw(Lume::Graphics* g)
{
    if (mCurrentSubGame != nullptr && mCurrentSubGame->mScene) {
        if (const std::shared_ptr<ClipBase> root = mCurrentSubGame->mScene->GetRoot())
            root->Draw(g);
    }
    TakeUseGamesBase::Draw(g);
    DrawOverlays(g);
}

void TSettings::KeyDown(int key)
{
    // The key still goes on to the base class after Leave, which only schedules the exit, so the
    // screen is still there to handle it.
    if (key == 27)
        Leave();
    TakeUseGamesBase::KeyDown(key);
}

// Calls the Widget version by name, so handling that the game screen classes add for a press is
// bypassed.
void TSettings::MouseDown(int x, int y, int button, int clicks)
{
    Lume::Widget::MouseDown(x, y, button, clicks);
}

void TSettings::MouseMove(int x, int y)
{
    GamesBase::MouseMove(x, y);
}

void TSettings::LoadScene()
{
    HideFader();
    Reset();
    // The build is queued, not run here, so the slider, check box and exit button members stay
    // null until the command executes.
    AddCommand([this] { BuildControls(); }, 0.0f, 0.0f);
}

// The delayed call itself is empty; its finish callback does the work once kLeaveDelay has passed.
// The callback captures the application pointer and not the screen, so it does not depend on the
// screen's members.
void TSettings::Leave()
{
    StartHook();
    Lume::LumeAppBase* app = AppOrGlobal();
    QueueDelayedCall([] {}, kLeaveDelay)->AddFinishCallback([app] {
        if (app != nullptr)
            app->PopScreenLater();
    });
}

// The slider has no track image, so its size comes from the constants and only the thumb is a
// picture. With x 350 and width 600 it ends at 950. The range is set before the value, which is on
// the scale 0 to 100.
std::shared_ptr<Lume::Slider> TSettings::MakeSlider(int id, int y, double value)
{
    Lume::LumeAppBase* app = AppOrGlobal();
    auto slider =
        std::make_shared<Lume::Slider>(nullptr, SettingsScreenImage(app, "IMAGE_TROP_LIST_SLID"), id, this);
    slider->SetRange(0.0, 100.0);
    slider->mHorizontal = true;
    if (Lume::ResourceManager* resources = SettingsScreenResources(app))
        slider->mValueFont = resources->GetFont("FONT_TROPHY_FONT");
    slider->mTextColor = Lume::Color(255, 255, 0, 255);
    slider->mShowValue = true;
    slider->Resize(float(kSettingsScreenSliderX), float(y), kSettingsScreenSliderWidth,
                   kSettingsScreenSliderHeight);
    slider->SetValue(value);
    return slider;
}

std::shared_ptr<Lume::Checkbox> TSettings::MakeCheckbox(int id, int y)
{
    Lume::LumeAppBase* app = AppOrGlobal();
    auto checkbox = std::make_shared<Lume::Checkbox>(SettingsScreenImage(app, "IMAGE_CHECKBOX_OFF"),
                                                     SettingsScreenImage(app, "IMAGE_CHECKBOX_ON"), id, this);
    checkbox->Resize(float(kSettingsScreenCheckboxX), float(y), kSettingsScreenCheckboxSize,
                     kSettingsScreenCheckboxSize);
    return checkbox;
}

// The scene is loaded and made current first, because the exit button is later attached to an
// object found in it. The rows stand 50 apart, from 300 for the master slider to 500 for the
// full-screen box. Without an application the sliders start at 0.
void TSettings::BuildControls()
{
    Lume::LumeAppBase* app = AppOrGlobal();
    if (mPanel.mScene) {
        mPanel.mScene->SetOwner(this);
        mPanel.mScene->Load(kSceneFile);
    }
    SetCurrentSubGame(&mPanel);
    GoToSubGame(&mPanel);

    mMasterSlider = MakeSlider(kMasterSliderId, 300, app != nullptr ? app->GetMasterVolume() : 0.0);
    mMusicSlider = MakeSlider(kMusicSliderId, 350, app != nullptr ? app->GetMusicVolume() : 0.0);
    mSoundSlider = MakeSlider(kSoundSliderId, 400, app != nullptr ? app->GetSfxVolume() : 0.0);

    // Both are set with notification: each plays the click once.
    mCursorCheckbox = MakeCheckbox(kCursorCheckboxId, 450);
    mCursorCheckbox->SetChecked(Lume::GetGameHost().UsesCustomCursors(), true);
    mFullscreenCheckbox = MakeCheckbox(kFullscreenCheckboxId, 500);
    // The notification reaches CheckboxChecked, which finds the box equal to the current mode and
    // switches nothing; only the click results.
    mFullscreenCheckbox->SetChecked(app == nullptr || !app->mbWindowed, true);

    mExitButton = CreateOverlayButton("IMAGE_GUI_IGM_EXIT", "IMAGE_GUI_IGM_EXIT_O", "IMAGE_GUI_IGM_EXIT_P",
                                      kExitButtonId);
    // The button stays hidden as a widget but accepts hits, and the scene's exit object receives
    // it as content below. If that object is missing, the button is still created and key 27 still
    // leaves.
    mExitButton->SetVisible(false);
    mExitButton->SetHitWhenHidden(true);
    mExitButton->mWidgetFlagsMod.mAddFlags |= Lume::WF_ALLOW_MOUSE;
    mExitButton->SetOnLeftDown([this] { Leave(); });
    mExitButton->SetOnMouseEnter([app] {
        if (app != nullptr)
            app->PlaySoundByName(kSettingsScreenOver);
    });
    if (mPanel.mScene) {
        if (const std::shared_ptr<ClipBase> exit = mPanel.mScene->FindObject("_root.exit")) {
            exit->SetContent(std::make_shared<Lume::TWidgetControler>(mExitButton));
            exit->SetVisible(true);
        }
    }

    // The exit button is already the screen's (CreateOverlayButton).
    if (mWidgetManager != nullptr) {
        // The manager gets raw pointers; the shared_ptr members keep the controls alive.
        for (Lume::Widget* control :
             {static_cast<Lume::Widget*>(mMasterSlider.get()), static_cast<Lume::Widget*>(mMusicSlider.get()),
              static_cast<Lume::Widget*>(mSoundSlider.get()),
              static_cast<Lume::Widget*>(mCursorCheckbox.get()),
              static_cast<Lume::Widget*>(mFullscreenCheckbox.get())})
            AddTrackedWidget(control, mWidgetManager);
    }
}

// The id picks the volume to set, and an unknown id changes nothing. The value is passed on
// unscaled.
void TSettings::SliderValueChanged(int id, double value, double rangedValue)
{
    (void)rangedValue;
    Lume::LumeAppBase* app = AppOrGlobal();
    if (app == nullptr)
        return;
    if (id == kMasterSliderId)
        app->SetMasterSfxVolume(value);
    else if (id == kMusicSliderId)
        app->SetMusicVolume(value);
    else if (id == kSoundSliderId)
        app->SetSfxVolume(value);
}

void TSettings::CheckboxChecked(int id, bool checked)
{
    // There is no ready flag here, so every notification clicks, including those sent while the
    // controls are being built.
    PlaySound(kSettingsScreenClick, 0, 1.0, false);
    Lume::LumeAppBase* app = AppOrGlobal();
    if (id == kFullscreenCheckboxId) {
        // Switches only on a real difference: in a window, a ticked box gives true against false
        // and asks for windowed = false. A repeated notification for the mode already shown does
        // nothing.
        if (app != nullptr && checked != !app->mbWindowed)
            app->SwitchScreenMode(!checked, app->Is3DAccelerated(), false);
    } else if (id == kCursorCheckboxId) {
        Lume::GetGameHost().EnableCustomCursors(checked);
    }
}
