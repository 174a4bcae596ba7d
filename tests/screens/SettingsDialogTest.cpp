// The options dialog on the sample data set with the real widget manager,
// driven through the window: where its controls are, what opening and hiding
// do, the volumes, the full-screen box over the display's states, the cursor
// box, the exit and its sounds. The open dialog is drawn into
// settings-dialog.png in the build tree.
#include "screens/SettingsDialog.h"

#include "app/AppGlobals.h"
#include "common/Format.h"
#include "common/Log.h"
#include "clips/Clip.h"
#include "clips/ClipBase.h"
#include "clips/Scene.h"
#include "game/GameTestSupport.h"
#include "graphics/Image.h"
#include "graphics/MemoryImage.h"
#include "platform/Folders.h"
#include "platform/PngWriter.h"
#include "resources/PakInterface.h"
#include "resources/ResourceManager.h"
#include "scene/ImageRenderables.h"
#include "sound/SoundInstance.h"
#include "support/ForwardingSoundManager.h"
#include "widgets/ButtonEx.h"
#include "widgets/Checkbox.h"
#include "widgets/Slider.h"
#include "widgets/WidgetManager.h"

#include <algorithm>
#include <cstdarg>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace Lume::Testing {
namespace {

// Every sound instance made, by its sound id.
class SettingsSoundLog : public ForwardingSoundManager {
public:
    // The log is shared rather than owned, because this manager is moved into the application
    // while the fixture still has to read what it records.
    SettingsSoundLog(std::unique_ptr<SoundManager> inner, std::shared_ptr<std::vector<unsigned>> log)
        : ForwardingSoundManager(std::move(inner)), mLog(std::move(log))
    {
    }
    // The id is logged before the inner manager is asked, so a request counts whatever comes back.
    // Making an instance is what counts here, not playing it.
    std::shared_ptr<SoundInstance> CreateInstance(unsigned id) override
    {
        mLog->push_back(id);
        return Inner().CreateInstance(id);
    }

private:
    std::shared_ptr<std::vector<unsigned>> mLog;
};

class SettingsDialogTest : public GameTest {
protected:
    // The order matters. The archive and manifest paths are relative, so the folder is changed
    // first, and the archives are added before the manifests that are read next. The log handler
    // goes in last, so mLog holds only what is logged after this setup.
    SettingsDialogTest()
    {
        mPreviousFolder = Platform::CurrentFolder();
        EXPECT_TRUE(Platform::ChangeFolder(LUME_SAMPLE_DATA_DIR));
        mArchives.AddPakFile("2dGame\\data\\Game.pak", "..\\2DGAME\\DATA\\GAME\\");
        mArchives.AddPakFile("Properties.pak", "properties\\");
        ResourceManager& resources = *mApp.mpResourceManager;
        // Both manifests are parsed before a group is loaded from them. EXPECT is used because
        // ASSERT macros return from the function, which a constructor does not allow; a failure is
        // reported and the setup goes on.
        for (const char* manifest : {"properties\\KesaTovi_res.xml", "properties\\2DGame_res2.xml"})
            EXPECT_TRUE(resources.ParseResourcesFile(manifest)) << resources.GetErrorText();
        for (const char* group : {"Init", "CommonGame"})
            EXPECT_TRUE(resources.LoadResources(group)) << resources.GetErrorText();
        // The application's manager is moved into the wrapper, which then takes its place, so
        // later requests through mApp are logged and still reach the manager that was there
        // before. mSounds already exists, since member initializers run before this body.
        mApp.mpSoundManager = std::make_unique<SettingsSoundLog>(std::move(mApp.mpSoundManager), mSounds);
        InstallGameHost();
        // The handler captures this fixture, so it must be taken out again before the fixture
        // goes; the destructor does that first.
        SetLogHandler(
            [this](const char* format, va_list args) { mLog.push_back(VFormatString(format, args)); });
    }
    // The widget manager was given a bare pointer, so the dialog is removed from it before mDialog
    // lets go. A dialog whose mWidgetManager is already null is left alone. The folder is put back
    // last, so that the next test in the process starts where this one did.
    ~SettingsDialogTest() override
    {
        SetLogHandler(nullptr);
        if (mDialog && mDialog->mWidgetManager != nullptr)
            mDialog->mWidgetManager->RemoveWidget(mDialog.get());
        Platform::ChangeFolder(mPreviousFolder);
    }

    // The dialog as its owners make it: added, then hidden at once.
    SettingsDialog& AddDialog()
    {
        mDialog = std::make_shared<SettingsDialog>();
        mApp.mpWidgetManager->AddWidget(mDialog.get());
        mDialog->SetVisible(false);
        // Sounds made while adding and hiding are dropped, so counts in a test start from zero
        // here. mLog is kept, so messages from building the dialog can still be checked.
        mSounds->clear();
        return *mDialog;
    }
    // Counts the instances made for the named sound since the log was last cleared, by turning the
    // name into the id that CreateInstance receives.
    int Count(const char* sound) const
    {
        const unsigned id = unsigned(mApp.mpResourceManager->GetSound(sound));
        return int(std::count(mSounds->begin(), mSounds->end(), id));
    }
    // A missing object fails the test with its path, then yields a zero position, so the remaining
    // checks still run instead of dereferencing null.
    LumeVector2 ObjectAt(const char* path) const
    {
        const std::shared_ptr<ClipBase> object = mDialog->GetScene()->FindObject(path);
        EXPECT_TRUE(object) << path;
        return object ? object->GetPosition() : LumeVector2{};
    }
    // Reads the clip's own flag, not whether the dialog is shown. A path that leads to nothing, or
    // to something other than a Clip, gives false without reporting a failure.
    bool ObjectVisible(const char* path) const
    {
        const auto clip = std::dynamic_pointer_cast<Clip>(mDialog->GetScene()->FindObject(path));
        return clip && clip->IsVisible();
    }
    // The position is read at the moment of the click, so the widget must already be placed. The
    // step afterwards lets the application act on the click before the caller checks anything.
    void ClickCentre(const Widget& widget)
    {
        mApp.Click(int(widget.mX) + widget.mWidth / 2, int(widget.mY) + widget.mHeight / 2);
        mApp.Step();
    }

    std::string mPreviousFolder;
    PakInterface mArchives;
    // The logging sound manager holds a second reference, so the vector stays valid for it even
    // after this member is destroyed, which happens before the base fixture's members go.
    std::shared_ptr<std::vector<unsigned>> mSounds = std::make_shared<std::vector<unsigned>>();
    std::vector<std::string> mLog;
    std::shared_ptr<SettingsDialog> mDialog;
};

TEST_F(SettingsDialogTest, ControlsArePlacedByTheirSceneObjects)
{
    SettingsDialog& dialog = AddDialog();
    // The message is only evaluated when the check fails, that is when mLog has an entry, so
    // front() is never called on an empty vector.
    EXPECT_TRUE(mLog.empty()) << mLog.front();
    Image* track = mApp.GetImage("IMAGE_MM_SLIDERS_BCKG");
    ASSERT_NE(track, nullptr);
    struct SliderCase {
        const std::shared_ptr<Slider>& slider;
        int id;
        const char* object;
    };
    for (const SliderCase& test : {SliderCase{dialog.GetMusicSlider(), 5501, "_root.musicVolumeSlider"},
                                   SliderCase{dialog.GetSoundSlider(), 5502, "_root.soundVolumeSlider"}}) {
        SCOPED_TRACE(test.id);
        const Slider& slider = *test.slider;
        EXPECT_EQ(slider.mId, test.id);
        EXPECT_EQ(slider.mMin, 0.0);
        EXPECT_EQ(slider.mMax, 100.0);
        EXPECT_EQ(slider.mTrackScale, 0.75f);
        const LumeVector2 at = ObjectAt(test.object);
        // The object marks the track's middle across but its top edge down. Both the position and
        // the half width are cut to whole pixels: an object at x 512.7 with a track 301 wide gives
        // 512 - 150 = 362.
        EXPECT_EQ(slider.mX, float(int(at.x) - track->GetWidth() / 2));
        EXPECT_EQ(slider.mY, at.y);
        EXPECT_EQ(slider.mWidth, track->GetWidth());
        EXPECT_TRUE(slider.mShowValue);
        EXPECT_EQ(slider.mValueFont, mApp.mpResourceManager->GetFont("FONT_TROPHY_FONT"));
    }
    // The value text is the ranged value, truncated.
    for (const auto& [value, shown] : {std::pair{0.5, 50}, std::pair{0.999, 99}}) {
        dialog.GetMusicSlider()->SetValue(value);
        // On the range of 0 to 100 checked above, 0.999 becomes 99.9 and must show as 99; rounding
        // would give 100.
        EXPECT_EQ(int(dialog.GetMusicSlider()->GetRealValue()), shown) << value;
    }
    EXPECT_EQ(dialog.GetCursorCheckbox()->mId, 5505);
    EXPECT_EQ(dialog.GetCursorCheckbox()->mX, ObjectAt("_root.cursorCheckbox").x);
    EXPECT_EQ(dialog.GetCursorCheckbox()->mY, ObjectAt("_root.cursorCheckbox").y);
    EXPECT_EQ(dialog.GetFullscreenCheckbox()->mId, 5506);
    EXPECT_EQ(dialog.GetFullscreenCheckbox()->mX, ObjectAt("_root.fullscreenCheckbox").x);
    const ButtonEx& catcher = *dialog.GetClickCatcher();
    EXPECT_EQ(catcher.mId, 0);
    EXPECT_EQ(catcher.mX, 0);
    EXPECT_EQ(catcher.mY, 0);
    EXPECT_EQ(catcher.mWidth, 1024);
    EXPECT_EQ(catcher.mHeight, 768);
    const ButtonEx& exit = *dialog.GetExitButton();
    EXPECT_EQ(exit.mId, 121212);
    EXPECT_TRUE(exit.mAlphaHitTest);
    const LumeVector2 exitAt = ObjectAt("_root.exit");
    // Half the width is taken as a float here, unlike the sliders' whole-pixel halves, so a button
    // of odd width is still centred exactly on its object.
    EXPECT_EQ(exit.mX + exit.mWidth / 2.0f, exitAt.x);
    EXPECT_TRUE(ObjectVisible("_root.exit"));
    EXPECT_FALSE(ObjectVisible("_root.FullscreenDisable"));
    // AddDialog has hidden the dialog, so it is not ready, its controls are hidden and the exit
    // takes no hits, although the exit's clip in the scene keeps its own visible flag.
    EXPECT_FALSE(dialog.IsReady());
    EXPECT_FALSE(dialog.GetMusicSlider()->mVisible);
    EXPECT_FALSE(exit.mHitWhenHidden);
}

TEST_F(SettingsDialogTest, WindowedModeUnavailableShowsItsNotice)
{
    // Set before the dialog is made, so that it is in force while the scene is built. The notice's
    // clip is then marked visible even though the dialog itself is still hidden.
    mApp.mbForceFullscreen = true;
    AddDialog();
    EXPECT_TRUE(ObjectVisible("_root.FullscreenDisable"));
}

// A box the player reads over the location or the menu: nothing behind its
// panel shows through, and the panel is drawn at its picture's own size.
TEST_F(SettingsDialogTest, TheOpenDialogHidesWhatLiesBehindIt)
{
    SettingsDialog& dialog = AddDialog();
    dialog.SetVisible(true);
    mApp.Step();
    const std::shared_ptr<ClipBase> panel = dialog.GetScene()->FindObject("_root.Background");
    ASSERT_NE(panel, nullptr);
    const auto picture = std::dynamic_pointer_cast<TImageRenderable>(panel->GetContent());
    ASSERT_TRUE(picture && picture->GetImage());
    const LumeTransform2D placed = panel->GetWorldTransform();
    // With a scale of exactly 1, the picture's size in pixels is also the panel's size on the
    // screen, which the rectangle below relies on.
    EXPECT_EQ(placed.GetScale().x, 1.0f);
    EXPECT_EQ(placed.GetScale().y, 1.0f);
    const int width = picture->GetImage()->GetWidth();
    const int height = picture->GetImage()->GetHeight();
    // The clip's position is its centre, so half the size is taken off to reach the top left
    // corner: a panel of 800 by 600 at (512, 384) would be tested from (112, 84). Not one pixel
    // may let the background through.
    EXPECT_EQ(PixelsShowingThrough([this](MemoryImage& picture) { mApp.DrawWidgets(picture); },
                                   int(placed.GetTranslation().x) - width / 2,
                                   int(placed.GetTranslation().y) - height / 2, width, height),
              0);
}

TEST_F(SettingsDialogTest, OpeningShowsTheStoredSettingsSilentlyInFrontAndHidingStopsIt)
{
    SettingsDialog& dialog = AddDialog();
    // These are set after the dialog was made, so matching controls prove that opening reads the
    // current settings rather than those from its construction.
    mApp.SetMusicVolume(0.3);
    mApp.SetSfxVolume(0.6);
    mApp.Mute(false);
    mGameHost.mCustomCursors = true;
    dialog.SetVisible(true);
    EXPECT_TRUE(dialog.IsReady());
    EXPECT_DOUBLE_EQ(dialog.GetMusicSlider()->mVal, 0.3);
    EXPECT_DOUBLE_EQ(dialog.GetSoundSlider()->mVal, 0.6);
    EXPECT_TRUE(dialog.GetCursorCheckbox()->mChecked);
    EXPECT_EQ(dialog.GetFullscreenCheckbox()->mChecked, !mApp.mbWindowed);
    EXPECT_TRUE(mSounds->empty());
    EXPECT_TRUE(dialog.GetExitButton()->mHitWhenHidden);
    EXPECT_TRUE(dialog.GetClickCatcher()->mHitWhenHidden);
    // Opening must move these six to the end of the manager's list, in this order. The click
    // catcher comes first of them, so the controls lie in front of it.
    const std::vector<Widget*> front = {
        dialog.GetClickCatcher().get(),   dialog.GetExitButton().get(),
        dialog.GetMusicSlider().get(),    dialog.GetSoundSlider().get(),
        dialog.GetCursorCheckbox().get(), dialog.GetFullscreenCheckbox().get()};
    const auto& widgets = mApp.mpWidgetManager->mWidgets;
    // Without at least six widgets, std::prev below would step back past the start of the list.
    ASSERT_GE(widgets.size(), front.size());
    EXPECT_TRUE(
        std::equal(front.begin(), front.end(), std::prev(widgets.end(), std::ptrdiff_t(front.size()))));

    // Moving the sound slider while muted stores the volume; releasing it plays the click once.
    const Slider& sound = *dialog.GetSoundSlider();
    // Three quarters along the track lies above the stored 0.6, and a quarter along the music
    // track lies below 0.3. Only the direction is checked, not the exact value.
    mApp.Click(int(sound.mX) + sound.mWidth * 3 / 4, int(sound.mY) + sound.mHeight / 2);
    mApp.Step();
    EXPECT_GT(mApp.GetSfxVolume(), 0.6);
    EXPECT_EQ(Count("SND_COMMON_MENUCLICK"), 1);
    const Slider& music = *dialog.GetMusicSlider();
    mApp.Click(int(music.mX) + music.mWidth / 4, int(music.mY) + music.mHeight / 2);
    mApp.Step();
    EXPECT_LT(mApp.GetMusicVolume(), 0.3);
    // Still one: the music slider adds no click of its own.
    EXPECT_EQ(Count("SND_COMMON_MENUCLICK"), 1);

    MemoryImage picture;
    picture.Create(1024, 768);
    mApp.DrawWidgets(picture);
    // The picture is for looking at; no check depends on it.
    Platform::WritePng(std::string(LUME_SCREENS_TEST_OUTPUT_DIR) + "/settings-dialog.png", picture.GetBits(),
                       1024, 768);

    dialog.SetVisible(false);
    EXPECT_FALSE(dialog.IsReady());
    for (Widget* control : front)
        EXPECT_FALSE(control->mVisible);
    EXPECT_FALSE(dialog.GetExitButton()->mHitWhenHidden);
    EXPECT_FALSE(dialog.GetClickCatcher()->mHitWhenHidden);
}

// The first two fields are the display's state before the click, the other three what must hold
// after it. The box starts as the opposite of windowed, so in the first case it goes from
// unchecked to checked.
struct FullscreenCase {
    bool windowed;
    bool unavailable;
    bool windowedAfter;
    bool checkedAfter;
    bool warning;
};

// Each case in a fresh application: a click that switches the display makes a
// new window.
class SettingsFullscreenTest : public SettingsDialogTest,
                               public ::testing::WithParamInterface<FullscreenCase> {};

TEST_P(SettingsFullscreenTest, TheFullScreenBoxSwitchesTheDisplayOrWarns)
{
    const FullscreenCase& test = GetParam();
    // The display's state as the dialog reads it; the window itself stays as it is, so
    // that the harness's clicks land where they did.
    mApp.mbWindowed = test.windowed;
    mApp.mbForceFullscreen = test.unavailable;
    SettingsDialog& dialog = AddDialog();
    dialog.SetVisible(true);
    mApp.Step();
    ClickCentre(*dialog.GetFullscreenCheckbox());
    EXPECT_EQ(mApp.mbWindowed, test.windowedAfter);
    EXPECT_EQ(dialog.GetFullscreenCheckbox()->mChecked, test.checkedAfter);
    EXPECT_EQ(ObjectVisible("_root.FullscreenWarning"), test.warning);
    // One click sound in each case, whether the display switched or the warning came up.
    EXPECT_EQ(Count("SND_COMMON_MENUCLICK"), 1);
    if (test.warning) {
        // The point lies inside the click catcher, which covers the whole 1024 by 768 area. The
        // click must take away the warning only and leave the dialog open.
        mApp.Click(20, 20);
        mApp.Step();
        EXPECT_FALSE(ObjectVisible("_root.FullscreenWarning"));
        EXPECT_TRUE(dialog.mVisible);
    }
}

// The box toggles from what the display shows.
INSTANTIATE_TEST_SUITE_P(
    Display, SettingsFullscreenTest,
    ::testing::Values(FullscreenCase{true, false, false, true, false},  // window: full screen
                      FullscreenCase{false, false, true, false, false}, // full screen: window
                      // no window possible: re-checked, warned
                      FullscreenCase{false, true, false, true, true}));

TEST_F(SettingsDialogTest, TheCursorBoxAndTheExit)
{
    SettingsDialog& dialog = AddDialog();
    std::vector<std::string> order;
    // Records whether the dialog was still shown when the callback ran. It refers to locals of
    // this test, so it is only good while the test body runs.
    dialog.SetOnClose([&] { order.push_back(dialog.mVisible ? "close while shown" : "close after hiding"); });
    dialog.SetVisible(true);
    ClickCentre(*dialog.GetCursorCheckbox());
    EXPECT_EQ(mGameHost.mCalls, (std::vector<std::string>{"EnableCustomCursors 1"}));
    EXPECT_EQ(Count("SND_COMMON_MENUCLICK"), 1);
    // Not ready (hidden): the report changes the setting without a click.
    dialog.SetVisible(false);
    // The listener is called directly, since a hidden box cannot be clicked. The setting must
    // follow the report while the click count stays at 1.
    dialog.CheckboxChecked(SettingsDialog::kCursorCheckboxId, false);
    EXPECT_EQ(Count("SND_COMMON_MENUCLICK"), 1);
    EXPECT_FALSE(mGameHost.mCustomCursors);

    dialog.SetVisible(true);
    mApp.Step();
    const ButtonEx& exit = *dialog.GetExitButton();
    mApp.Move(int(exit.mX) + exit.mWidth / 2, int(exit.mY) + exit.mHeight / 2);
    mApp.Step();
    EXPECT_EQ(Count("SND_COMMON_GUI_OVER"), 1);
    ClickCentre(exit);
    // One from the cursor box and one from the exit.
    EXPECT_EQ(Count("SND_COMMON_MENUCLICK"), 2);
    EXPECT_FALSE(dialog.mVisible);
    // A single entry, although the dialog was also hidden by SetVisible(false) above: only leaving
    // by the exit runs the callback, and only once the dialog is hidden.
    EXPECT_EQ(order, (std::vector<std::string>{"close after hiding"}));
}

} // namespace
} // namespace Lume::Testing
