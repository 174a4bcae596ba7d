/*
 * Joins a loaded scene to live widgets: sliders and check boxes are placed where the scene's named
 * objects stand, and the exit button becomes the content of one of those objects. Being added to a
 * manager builds the controls, and SetVisible later switches them on and off and rereads the
 * settings. Changes come back through the listener methods and go straight to the application or
 * the game host. The flag mReady ties these together: it is false while controls are being built
 * or the dialog is hidden, which silences the click and keeps FindOpen from returning the dialog.
 */
#include "screens/SettingsDialog.h"

#include "app/AppGlobals.h"
#include "app/LumeAppBase.h"
#include "common/Log.h"
#include "clips/ClipBase.h"
#include "clips/Scene.h"
#include "game/GameHost.h"
#include "graphics/Image.h"
#include "resources/ResourceManager.h"
#include "scene/Updatables.h"
#include "widgets/ButtonEx.h"
#include "widgets/Checkbox.h"
#include "widgets/Slider.h"
#include "widgets/WidgetManager.h"

namespace {

constexpr int kSettingsScreenWidth = 1024;
constexpr int kSettingsScreenHeight = 768;
// The share of the track the thumb travels over.
constexpr float kSettingsThumbTravel = 0.75f;
constexpr const char* kSettingsClick = "SND_COMMON_MENUCLICK";
constexpr const char* kSettingsOver = "SND_COMMON_GUI_OVER";

// Gives null without an application or resource manager; the callers then use a size of 0 for the
// missing image.
Lume::Image* SettingsImage(const char* id)
{
    Lume::LumeAppBase* app = Lume::gApplication;
    if (app == nullptr || app->mpResourceManager == nullptr)
        return nullptr;
    return app->mpResourceManager->GetImage(id).GetImage();
}

void SettingsPlay(const char* sound)
{
    if (Lume::LumeAppBase* app = Lume::gApplication)
        app->PlaySoundByName(sound);
}

bool SettingsWindowedUnavailable(const Lume::LumeAppBase& app)
{
    return app.mbForceFullscreen;
}

} // namespace

// The scene object exists from construction, so later code uses mScene without a null check. The
// size set here lasts until BuildControls takes the application's drawing size.
SettingsDialog::SettingsDialog() : mScene(Scene::Create())
{
    Resize(0.0f, 0.0f, kSettingsScreenWidth, kSettingsScreenHeight);
}

SettingsDialog::~SettingsDialog() = default;

void SettingsDialog::AddedToManager(Lume::WidgetManager* manager)
{
    Lume::Widget::AddedToManager(manager);
    BuildControls();
}

void SettingsDialog::Update()
{
    Lume::Widget::Update();
    // Marked on every update, because the scene is drawn by this widget and not by the controls.
    MarkDirty();
}

void SettingsDialog::Draw(Lume::Graphics* g)
{
    if (const std::shared_ptr<ClipBase> root = mScene->GetRoot())
        root->Draw(g);
}

// The empty body replaces the base handling, so a press that reaches the dialog itself does
// nothing.
void SettingsDialog::MouseDown(int x, int y, int button, int clicks)
{
    (void)x, (void)y, (void)button, (void)clicks;
}

void SettingsDialog::MouseUp(int x, int y, int button, int clicks)
{
    (void)x, (void)y, (void)button, (void)clicks;
}

// The scene object marks the top centre of the track, so half the track's width is taken off x. An
// object at x 500 with a track 300 wide puts the left edge at 350. The value is set last, once the
// range of 0 to 100 is in place.
std::shared_ptr<Lume::Slider> SettingsDialog::MakeSlider(int id, const char* objectPath, double value)
{
    Lume::Image* track = SettingsImage("IMAGE_MM_SLIDERS_BCKG");
    Lume::Image* thumb = SettingsImage("IMAGE_MM_SLIDER_THUMB");
    auto slider = std::make_shared<Lume::Slider>(track, thumb, id, this);
    slider->SetRange(0.0, 100.0);
    slider->SetTrackScale(kSettingsThumbTravel);
    const int trackWidth = track != nullptr ? track->GetWidth() : 0;
    const int trackHeight = track != nullptr ? track->GetHeight() : 0;
    int x = 0;
    int y = 0;
    if (const std::shared_ptr<ClipBase> object = mScene->FindObject(objectPath)) {
        const Lume::LumeVector2 at = object->GetPosition();
        x = int(at.x) - trackWidth / 2;
        y = int(at.y);
    } else {
        Lume::LogFormat("Brak obiektu '%s' w '%s'", objectPath, kSceneFile);
    }
    slider->Resize(float(x), float(y), trackWidth, trackHeight);
    slider->mHorizontal = true;
    slider->mShowValue = true;
    if (Lume::LumeAppBase* app = Lume::gApplication; app != nullptr && app->mpResourceManager != nullptr)
        slider->mValueFont = app->mpResourceManager->GetFont("FONT_TROPHY_FONT");
    slider->SetValue(value);
    return slider;
}

// Unlike a slider, the box takes the object's position as its top left corner. Its size comes from
// the "on" image, and the constructor takes the "off" image first.
std::shared_ptr<Lume::Checkbox> SettingsDialog::MakeCheckbox(int id, const char* objectPath)
{
    Lume::Image* on = SettingsImage("IMAGE_MM_CHECKBOX_ON");
    Lume::Image* off = SettingsImage("IMAGE_MM_CHECKBOX_OFF");
    auto checkbox = std::make_shared<Lume::Checkbox>(off, on, id, this);
    int x = 0;
    int y = 0;
    if (const std::shared_ptr<ClipBase> object = mScene->FindObject(objectPath)) {
        const Lume::LumeVector2 at = object->GetPosition();
        x = int(at.x);
        y = int(at.y);
    } else {
        Lume::LogFormat("Brak obiektu '%s' w '%s'", objectPath, kSceneFile);
    }
    checkbox->Resize(float(x), float(y), on != nullptr ? on->GetWidth() : 0,
                     on != nullptr ? on->GetHeight() : 0);
    return checkbox;
}

// The manager is handed a raw pointer, while the dialog's shared_ptr member keeps ownership of the
// control. Without a manager the control only receives the mouse flag.
void SettingsDialog::AddControl(Lume::Widget* control)
{
    control->mWidgetFlagsMod.mAddFlags |= Lume::WF_ALLOW_MOUSE;
    if (mWidgetManager != nullptr)
        AddTrackedWidget(control, mWidgetManager);
}

void SettingsDialog::BuildControls()
{
    // Stays false until the end of the build, so the notification from the full-screen box below
    // plays no click.
    mReady = false;
    Lume::LumeAppBase* app = Lume::gApplication;
    if (app != nullptr)
        Resize(0.0f, 0.0f, app->DrawWidth(), app->DrawHeight());
    // The scene must be loaded before the Make methods and the exit code look up objects in it.
    mScene->Load(kSceneFile);

    // An unseen button over the whole 1024 by 768 area: pressing it takes the full-screen warning
    // away. It takes no hits until SetVisible(true) turns on hits for hidden buttons.
    mClickCatcher = std::make_shared<Lume::ButtonEx>(kCatcherId, this);
    mClickCatcher->ResizeButton(0, 0, kSettingsScreenWidth, kSettingsScreenHeight);
    mClickCatcher->SetVisible(false);
    mClickCatcher->SetHitWhenHidden(false);
    mClickCatcher->SetOnLeftDown([this] { SetFullscreenWarningVisible(false); });

    mMusicSlider =
        MakeSlider(kMusicSliderId, "_root.musicVolumeSlider", app != nullptr ? app->GetMusicVolume() : 0);
    mSoundSlider =
        MakeSlider(kSoundSliderId, "_root.soundVolumeSlider", app != nullptr ? app->GetSfxVolume() : 0);

    mCursorCheckbox = MakeCheckbox(kCursorCheckboxId, "_root.cursorCheckbox");
    mCursorCheckbox->SetChecked(Lume::GetGameHost().UsesCustomCursors(), false);
    mFullscreenCheckbox = MakeCheckbox(kFullscreenCheckboxId, "_root.fullscreenCheckbox");
    // Set with notification, which changes no mode: in a window the box gets false,
    // CheckboxChecked compares it with !mbWindowed, also false, and returns. Without an
    // application the box shows full screen.
    mFullscreenCheckbox->SetChecked(app == nullptr || !app->mbWindowed, true);

    // When full screen is forced, the scene's own marker for the disabled box is shown.
    if (app != nullptr && SettingsWindowedUnavailable(*app)) {
        if (const std::shared_ptr<ClipBase> disable = mScene->FindObject("_root.FullscreenDisable"))
            disable->SetVisible(true);
    }

    Lume::Image* exitImage = SettingsImage("IMAGE_GUI_IGM_EXIT");
    mExitButton = std::make_shared<Lume::ButtonEx>(kExitButtonId, this);
    mExitButton->SetImages(exitImage, SettingsImage("IMAGE_GUI_IGM_EXIT_O"),
                           SettingsImage("IMAGE_GUI_IGM_EXIT_P"));
    mExitButton->ResizeButton(0, 0, exitImage != nullptr ? exitImage->GetWidth() : 0,
                              exitImage != nullptr ? exitImage->GetHeight() : 0);
    mExitButton->SetAlphaHitTest(true);
    // The button's own visible flag stays off here and in SetVisible, which switches only its
    // hits. It is given to the scene object "_root.exit" as content, and that object is what gets
    // shown.
    mExitButton->SetVisible(false);
    mExitButton->SetHitWhenHidden(false);
    mExitButton->SetOnLeftDown([this] { OnExit(); });
    mExitButton->SetOnMouseEnter([this] { OnExitHover(); });
    if (const std::shared_ptr<ClipBase> exit = mScene->FindObject("_root.exit")) {
        exit->SetContent(std::make_shared<Lume::TWidgetControler>(mExitButton));
        exit->SetVisible(true);
    } else {
        Lume::LogFormat("Brak obiektu '_root.exit' w '%s'", kSceneFile);
    }

    // The click catcher goes in first, ahead of the controls that share its area; SetVisible keeps
    // the same rule when it reorders them.
    for (Lume::Widget* control :
         {static_cast<Lume::Widget*>(mClickCatcher.get()), static_cast<Lume::Widget*>(mMusicSlider.get()),
          static_cast<Lume::Widget*>(mSoundSlider.get()), static_cast<Lume::Widget*>(mCursorCheckbox.get()),
          static_cast<Lume::Widget*>(mFullscreenCheckbox.get()),
          static_cast<Lume::Widget*>(mExitButton.get())})
        AddControl(control);
    mReady = true;
}

// Needs the sliders to exist already. Without an application they keep their values.
void SettingsDialog::ShowSettings()
{
    Lume::LumeAppBase* app = Lume::gApplication;
    if (app == nullptr)
        return;
    mMusicSlider->SetValue(app->GetMusicVolume());
    mSoundSlider->SetValue(app->GetSfxVolume());
}

void SettingsDialog::SetVisible(bool visible)
{
    Lume::Widget::SetVisible(visible);
    // The dialog may be shown or hidden before BuildControls has run; then only the base flag
    // changes.
    if (!mClickCatcher)
        return;
    mClickCatcher->SetHitWhenHidden(visible);
    mExitButton->SetHitWhenHidden(visible);
    for (Lume::Widget* control :
         {static_cast<Lume::Widget*>(mMusicSlider.get()), static_cast<Lume::Widget*>(mSoundSlider.get()),
          static_cast<Lume::Widget*>(mCursorCheckbox.get()),
          static_cast<Lume::Widget*>(mFullscreenCheckbox.get())})
        control->SetVisible(visible);
    // Clearing mReady on hiding makes ShowScreenMode do nothing and FindOpen pass the dialog over.
    if (!visible) {
        mReady = false;
        return;
    }
    Lume::LumeAppBase* app = Lume::gApplication;
    const bool fullscreen = app == nullptr || !app->mbWindowed;
    mCursorCheckbox->SetChecked(Lume::GetGameHost().UsesCustomCursors(), false);
    mFullscreenCheckbox->SetChecked(fullscreen, false);
    ShowSettings();
    if (mWidgetManager != nullptr) {
        // Each call puts its control in front of the earlier ones, so the catcher must come first:
        // raised last, it would cover the exit button, sliders and boxes and take their clicks.
        for (Lume::Widget* control :
             {static_cast<Lume::Widget*>(mClickCatcher.get()), static_cast<Lume::Widget*>(mExitButton.get()),
              static_cast<Lume::Widget*>(mMusicSlider.get()), static_cast<Lume::Widget*>(mSoundSlider.get()),
              static_cast<Lume::Widget*>(mCursorCheckbox.get()),
              static_cast<Lume::Widget*>(mFullscreenCheckbox.get())})
            mWidgetManager->BringToFront(control);
    }
    ShowSettings();
    // After a hide mReady is still false, so a notification from this call stays silent, and the
    // value equals the current mode, so no switch follows.
    mFullscreenCheckbox->SetChecked(fullscreen, true);
    SetFullscreenWarningVisible(false);
    mReady = true;
}

// Runs for changes of either slider and passes the value on unscaled, so the volume follows at
// once; there is no apply step and nothing to undo on exit.
void SettingsDialog::SliderValueChanged(int id, double value, double rangedValue)
{
    (void)rangedValue;
    Lume::LumeAppBase* app = Lume::gApplication;
    if (app == nullptr)
        return;
    if (id == kMusicSliderId)
        app->SetMusicVolume(value);
    else if (id == kSoundSliderId)
        app->SetSfxVolume(value);
}

// Letting go of the sound slider plays one click as a sample of the effects; the music slider
// stays silent.
void SettingsDialog::SliderReleased(int id)
{
    if (id == kSoundSliderId)
        SettingsPlay(kSettingsClick);
}

void SettingsDialog::CheckboxChecked(int id, bool checked)
{
    if (mReady)
        SettingsPlay(kSettingsClick);
    Lume::LumeAppBase* app = Lume::gApplication;
    if (id == kFullscreenCheckboxId && app != nullptr) {
        // Stops when the box already agrees with the display. This ends the round trip from
        // ShowScreenMode, whose notification arrives here after the mode has changed.
        if (checked == !app->mbWindowed)
            return;
        // Going to full screen is allowed at all times, going to a window only when full screen is
        // not forced. The first argument asks for a window, so an unticked box passes true.
        if (checked || !SettingsWindowedUnavailable(*app)) {
            app->SwitchScreenMode(!checked, app->Is3DAccelerated(), false);
        } else {
            // The tick is put back without notification; with it, this method would run again and
            // play a second click.
            mFullscreenCheckbox->SetChecked(true, false);
            SetFullscreenWarningVisible(true);
        }
    } else if (id == kCursorCheckboxId) {
        Lume::GetGameHost().EnableCustomCursors(checked);
    }
}

void SettingsDialog::ShowScreenMode(bool windowed)
{
    if (mReady && mFullscreenCheckbox)
        mFullscreenCheckbox->SetChecked(!windowed, true);
}

namespace {

// Searches depth first in list order and returns the first ready dialog. A hidden widget is
// skipped with its whole subtree, so a dialog inside a hidden parent is not found.
SettingsDialog* FindOpenIn(const Lume::WidgetList& widgets)
{
    for (Lume::Widget* widget : widgets) {
        if (!widget->mVisible)
            continue;
        if (auto* dialog = dynamic_cast<SettingsDialog*>(widget); dialog != nullptr && dialog->IsReady())
            return dialog;
        if (SettingsDialog* found = FindOpenIn(widget->mWidgets))
            return found;
    }
    return nullptr;
}

} // namespace

SettingsDialog* SettingsDialog::FindOpen(Lume::WidgetManager& manager)
{
    return FindOpenIn(manager.mWidgets);
}

// A scene without the warning object is accepted silently.
void SettingsDialog::SetFullscreenWarningVisible(bool visible)
{
    if (const std::shared_ptr<ClipBase> warning = mScene->FindObject("_root.FullscreenWarning"))
        warning->SetVisible(visible);
}

void SettingsDialog::OnExit()
{
    SettingsPlay(kSettingsClick);
    // Hiding comes before the callback, so by the time the owner's code runs mReady is false and
    // FindOpen no longer returns this dialog.
    SetVisible(false);
    if (mOnClose)
        mOnClose();
}

void SettingsDialog::OnExitHover()
{
    SettingsPlay(kSettingsOver);
}
