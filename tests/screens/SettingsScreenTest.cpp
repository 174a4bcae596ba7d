// The options game screen on the sample data set with the real widget
// manager, driven through the window: its build at the first update (two
// clicks, nothing else changed), where its controls are, the sliders'
// settings, the check boxes over the display's states, leaving by Escape or
// the exit button, and that it saves no location. The built screen is drawn
// into settings-screen.png in the build tree.
#include "screens/SettingsScreen.h"

#include "clips/Clip.h"
#include "clips/ClipBase.h"
#include "clips/Scene.h"
#include "game/GameTestSupport.h"
#include "graphics/Image.h"
#include "graphics/MemoryImage.h"
#include "platform/Folders.h"
#include "platform/PngWriter.h"
#include "profiles/PlayerProfile.h"
#include "profiles/ProfileFiles.h"
#include "resources/PakInterface.h"
#include "resources/ResourceManager.h"
#include "sound/SoundInstance.h"
#include "support/ForwardingSoundManager.h"
#include "widgets/ButtonEx.h"
#include "widgets/Checkbox.h"
#include "widgets/Slider.h"
#include "widgets/WidgetManager.h"

#include "SampleDataMount.h"

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace Lume::Testing {
namespace {

// Every sound instance made, by its sound id, and the mixer's master gain.
class SettingsScreenSounds : public ForwardingSoundManager {
public:
    SettingsScreenSounds(std::unique_ptr<SoundManager> inner, std::shared_ptr<std::vector<unsigned>> log)
        : ForwardingSoundManager(std::move(inner)), mLog(std::move(log))
    {
    }
    // Logged before forwarding, so each request leaves an entry whatever the inner manager
    // returns.
    std::shared_ptr<SoundInstance> CreateInstance(unsigned id) override
    {
        mLog->push_back(id);
        return Inner().CreateInstance(id);
    }
    // The gain is kept in a field and not passed on to the inner manager, so tests can read what
    // the screen wrote without changing the machine's own volume.
    double GetSystemMixerVolume() override { return mMasterGain; }
    void SetSystemMixerVolume(double volume) override { mMasterGain = volume; }

    // Differs from the music volume of 0.3 and the effects volume of 0.6 set by the fixture, so a
    // slider that read the wrong source would show the wrong value.
    double mMasterGain = 0.4;

private:
    std::shared_ptr<std::vector<unsigned>> mLog;
};

class SettingsScreenTest : public GameTest {
protected:
    // The folder change comes first because the manifest paths are relative. The volumes are set
    // once the wrapped sound manager is in place, and every test starts from them.
    SettingsScreenTest()
    {
        mPreviousFolder = Platform::CurrentFolder();
        EXPECT_TRUE(Platform::ChangeFolder(LUME_SAMPLE_DATA_DIR));
        // An empty string means success; otherwise the comparison prints the text that came back.
        EXPECT_EQ(MountSampleData(mArchives, *mApp.mpResourceManager,
                                  {"properties\\KesaTovi_res.xml", "properties\\2DGame_res2.xml"},
                                  {"Init", "CommonGame"}),
                  "");
        auto sounds = std::make_unique<SettingsScreenSounds>(std::move(mApp.mpSoundManager), mSounds);
        // The pointer is taken before the move, after which the local unique_ptr is null. The
        // application then owns the object, and mMixer only looks at it.
        mMixer = sounds.get();
        mApp.mpSoundManager = std::move(sounds);
        InstallGameHost();
        mApp.SetMusicVolume(0.3);
        mApp.SetSfxVolume(0.6);
    }
    ~SettingsScreenTest() override { Platform::ChangeFolder(mPreviousFolder); }

    // Pushed as a screen; the controls are built at the first update.
    TSettings& Open()
    {
        // A further call replaces the held screen, so one test can open several in turn.
        mScreen = std::make_shared<TSettings>(&mApp);
        mApp.PushScreen(mScreen, false);
        mApp.Step();
        // The build makes two click sounds and the push leaves an entry in the screen log. All
        // three logs are emptied, so a test sees only what its own input causes.
        mSounds->clear();
        mGameHost.mCalls.clear();
        mApp.mScreenLog.clear();
        return *mScreen;
    }
    int Count(const char* sound) const
    {
        const unsigned id = unsigned(mApp.mpResourceManager->GetSound(sound));
        return int(std::count(mSounds->begin(), mSounds->end(), id));
    }
    // x and y count from the widget's top left corner, so on a slider 600 wide an x of 450 is
    // three quarters along. The step lets the application handle the click before the caller
    // checks.
    void ClickAt(const Widget& widget, int x, int y)
    {
        mApp.Click(int(widget.mX) + x, int(widget.mY) + y);
        mApp.Step();
    }
    void ClickCentre(const Widget& widget) { ClickAt(widget, widget.mWidth / 2, widget.mHeight / 2); }

    std::string mPreviousFolder;
    PakInterface mArchives;
    std::shared_ptr<std::vector<unsigned>> mSounds = std::make_shared<std::vector<unsigned>>();
    // Not owned; valid as long as the application keeps the sound manager installed by the
    // constructor.
    SettingsScreenSounds* mMixer = nullptr;
    std::shared_ptr<TSettings> mScreen;
};

TEST_F(SettingsScreenTest, BuiltAtTheFirstUpdateWithTwoClicksAndNothingElseChanged)
{
    // The display's and cursors' states as the screen reads them.
    struct BuildCase {
        bool windowed;
        bool customCursors;
    };
    for (const BuildCase& test : {BuildCase{false, false}, BuildCase{true, true}}) {
        SCOPED_TRACE(test.windowed ? "windowed, own cursors" : "full screen, system cursors");
        mApp.mbWindowed = test.windowed;
        mGameHost.mCustomCursors = test.customCursors;
        mSounds->clear();
        // Kept to show further down that building the screen does not replace the window.
        const Platform::Window* window = mApp.mpWindow.get();
        // Pushed by hand instead of through Open(), which would empty the very logs this test
        // checks.
        auto screen = std::make_shared<TSettings>(&mApp);
        mApp.PushScreen(screen, false);
        // Pushing alone builds nothing: the sliders do not exist until the first step, and code
        // that reaches for them earlier gets null.
        EXPECT_FALSE(screen->GetMasterSlider());
        EXPECT_TRUE(mSounds->empty());
        mApp.Step();
        ASSERT_TRUE(screen->GetMasterSlider());
        EXPECT_EQ(Count("SND_COMMON_MENUCLICK"), 2);
        // Together with the count above, this proves that no other sound was made.
        EXPECT_EQ(mSounds->size(), 2u);
        EXPECT_EQ(screen->GetCursorCheckbox()->mChecked, test.customCursors);
        EXPECT_EQ(screen->GetFullscreenCheckbox()->mChecked, !test.windowed);
        // Nothing else: the same display, cursors and volumes.
        EXPECT_EQ(mApp.mbWindowed, test.windowed);
        EXPECT_EQ(mApp.mpWindow.get(), window);
        EXPECT_EQ(mGameHost.mCustomCursors, test.customCursors);
        EXPECT_DOUBLE_EQ(mApp.GetMusicVolume(), 0.3);
        EXPECT_DOUBLE_EQ(mApp.GetSfxVolume(), 0.6);
        EXPECT_DOUBLE_EQ(mMixer->mMasterGain, 0.4);
        EXPECT_EQ(mApp.mScreenLog, std::vector<std::string>{"push keep"});
        // The screen is taken off and the log emptied so that the second case starts from the same
        // state as the first.
        mApp.RemoveScreen(screen.get());
        mApp.mScreenLog.clear();
    }
}

TEST_F(SettingsScreenTest, ControlsAtTheirFixedPlaces)
{
    TSettings& screen = Open();
    Image* thumb = mApp.GetImage("IMAGE_TROP_LIST_SLID");
    ASSERT_NE(thumb, nullptr);
    struct SliderCase {
        const std::shared_ptr<Slider>& slider;
        int id;
        float y;
        double value;
    };
    // Each slider shows a different value, which ties it to its source: the master slider to the
    // mixer's gain, the others to the application's music and effects volumes. The rows are 50
    // pixels apart, and the check boxes below continue them at 450 and 500.
    for (const SliderCase& test : {SliderCase{screen.GetMasterSlider(), 5500, 300, 0.4},
                                   SliderCase{screen.GetMusicSlider(), 5501, 350, 0.3},
                                   SliderCase{screen.GetSoundSlider(), 5502, 400, 0.6}}) {
        SCOPED_TRACE(test.id);
        const Slider& slider = *test.slider;
        EXPECT_EQ(slider.mId, test.id);
        EXPECT_EQ(slider.mX, 350.0f);
        EXPECT_EQ(slider.mY, test.y);
        EXPECT_EQ(slider.mWidth, 600);
        EXPECT_EQ(slider.mHeight, 20);
        EXPECT_EQ(slider.mMin, 0.0);
        EXPECT_EQ(slider.mMax, 100.0);
        EXPECT_TRUE(slider.mHorizontal);
        EXPECT_TRUE(slider.mShowValue);
        EXPECT_EQ(slider.mTextColor, Color(255, 255, 0, 255));
        EXPECT_EQ(slider.mValueFont, mApp.mpResourceManager->GetFont("FONT_TROPHY_FONT"));
        // mVal is the fraction from 0 to 1, while mMin and mMax only give the range of the shown
        // number.
        EXPECT_DOUBLE_EQ(slider.mVal, test.value);
        EXPECT_TRUE(slider.mVisible);
    }
    struct BoxCase {
        const std::shared_ptr<Checkbox>& box;
        int id;
        float y;
    };
    for (const BoxCase& test : {BoxCase{screen.GetCursorCheckbox(), 5505, 450},
                                BoxCase{screen.GetFullscreenCheckbox(), 5506, 500}}) {
        SCOPED_TRACE(test.id);
        EXPECT_EQ(test.box->mId, test.id);
        EXPECT_EQ(test.box->mX, 930.0f);
        EXPECT_EQ(test.box->mY, test.y);
        EXPECT_EQ(test.box->mWidth, 24);
        EXPECT_EQ(test.box->mHeight, 24);
    }
    const ButtonEx& exit = *screen.GetExitButton();
    EXPECT_EQ(exit.mId, 121212);
    // The button itself is hidden but still takes hits; what the player sees is the exit clip of
    // the panel's scene, on which the button is centred.
    EXPECT_FALSE(exit.mVisible);
    EXPECT_TRUE(exit.mHitWhenHidden);
    const std::shared_ptr<ClipBase> exitClip = screen.GetPanel().mScene->FindObject("_root.exit");
    ASSERT_TRUE(exitClip);
    EXPECT_TRUE(std::dynamic_pointer_cast<Clip>(exitClip)->IsVisible());
    EXPECT_EQ(exit.mX + exit.mWidth / 2.0f, exitClip->GetPosition().x);
    // The sliders, boxes and exit are the manager's widgets.
    const auto& widgets = mApp.mpWidgetManager->mWidgets;
    // The casts give the list one element type, as the controls are of different classes.
    for (const Widget* control : {static_cast<const Widget*>(screen.GetMasterSlider().get()),
                                  static_cast<const Widget*>(screen.GetFullscreenCheckbox().get()),
                                  static_cast<const Widget*>(&exit)})
        EXPECT_NE(std::find(widgets.begin(), widgets.end(), control), widgets.end());

    MemoryImage picture;
    picture.Create(1024, 768);
    mApp.DrawWidgets(picture);
    Platform::WritePng(std::string(LUME_SCREENS_TEST_OUTPUT_DIR) + "/settings-screen.png", picture.GetBits(),
                       1024, 768);
}

TEST_F(SettingsScreenTest, EachSliderSetsItsVolume)
{
    TSettings& screen = Open();
    // A click at three quarters of each track, through the window.
    ClickAt(*screen.GetMasterSlider(), 450, 10);
    // The click was at 450 of 600, so the new value lies above 0.6. The master slider writes the
    // same value to the effects volume and to the mixer, and leaves the music as it was.
    const double master = mApp.GetSfxVolume();
    EXPECT_GT(master, 0.6);
    EXPECT_DOUBLE_EQ(mMixer->mMasterGain, master);
    EXPECT_DOUBLE_EQ(mApp.GetMusicVolume(), 0.3);

    // 150 of 600 is a quarter, which is below both the 0.3 here and the 0.6 checked for the
    // effects slider.
    ClickAt(*screen.GetMusicSlider(), 150, 10);
    EXPECT_LT(mApp.GetMusicVolume(), 0.3);
    EXPECT_DOUBLE_EQ(mApp.GetSfxVolume(), master);

    ClickAt(*screen.GetSoundSlider(), 150, 10);
    EXPECT_LT(mApp.GetSfxVolume(), 0.6);
    // The sound-effects slider leaves the mixer alone.
    EXPECT_DOUBLE_EQ(mMixer->mMasterGain, master);
    // Unlike the options dialog, where releasing the sound slider plays a click.
    EXPECT_TRUE(mSounds->empty()) << "no click on a slider";
}

// The name becomes part of the test's name, so it must be unique and made of letters, digits or
// underscores. hostCalls is the full list expected from the click, so an empty one means that the
// game host is not called.
struct SettingsScreenBoxCase {
    const char* name;
    bool windowed;
    bool unavailable;
    bool cursorBox; // else the full-screen box
    bool windowedAfter;
    std::vector<std::string> hostCalls;
};

// Each case in a fresh application: a click that switches the display makes a
// new window.
class SettingsScreenBoxTest : public SettingsScreenTest,
                              public ::testing::WithParamInterface<SettingsScreenBoxCase> {};

TEST_P(SettingsScreenBoxTest, ABoxClicksThenSetsItsSetting)
{
    const SettingsScreenBoxCase& test = GetParam();
    // Both flags are set before Open(), because the screen reads the display's state while it is
    // built.
    mApp.mbWindowed = test.windowed;
    mApp.mbForceFullscreen = test.unavailable;
    TSettings& screen = Open();
    const Checkbox& box = test.cursorBox ? *screen.GetCursorCheckbox() : *screen.GetFullscreenCheckbox();
    const bool before = box.mChecked;
    ClickCentre(box);
    // Holds even where no window is possible: the box starts checked, the click clears it and the
    // display stays full screen. The options dialog checks its box again in that case.
    EXPECT_NE(box.mChecked, before) << "no fall-back: the box keeps the click";
    EXPECT_EQ(Count("SND_COMMON_MENUCLICK"), 1);
    EXPECT_EQ(mApp.mbWindowed, test.windowedAfter);
    EXPECT_EQ(mGameHost.mCalls, test.hostCalls);
}

// The last argument names each case after its name field, so a failure reads as WindowToFullScreen
// rather than as an index.
INSTANTIATE_TEST_SUITE_P(
    Display, SettingsScreenBoxTest,
    ::testing::Values(SettingsScreenBoxCase{"WindowToFullScreen", true, false, false, false, {}},
                      SettingsScreenBoxCase{"FullScreenToWindow", false, false, false, true, {}},
                      // The switch itself keeps full screen.
                      SettingsScreenBoxCase{"NoWindowPossible", false, true, false, false, {}},
                      SettingsScreenBoxCase{
                          "OwnCursorsOn", false, false, true, false, {"EnableCustomCursors 1"}}),
    [](const ::testing::TestParamInfo<SettingsScreenBoxCase>& info) { return info.param.name; });

TEST_F(SettingsScreenTest, EscapeAndTheExitEachPopTheScreenATenthOfASecondLater)
{
    struct LeaveCase {
        const char* name;
        int keys;         // Escape presses
        bool exitClicked; // a click on the exit button
        // How many "pop later" entries must appear, not how many screens are removed.
        long pops;
    };
    for (const LeaveCase& test : {LeaveCase{"Escape", 1, false, 1}, LeaveCase{"exit button", 0, true, 1},
                                  // each use queues its own pop
                                  LeaveCase{"Escape twice", 2, false, 2}}) {
        SCOPED_TRACE(test.name);
        TSettings& screen = Open();
        const ButtonEx& exit = *screen.GetExitButton();
        for (int i = 0; i < test.keys; ++i)
            mApp.Key(27);
        if (test.exitClicked)
            mApp.Click(int(exit.mX) + exit.mWidth / 2, int(exit.mY) + exit.mHeight / 2);
        // Nothing may be logged after nine steps, and everything must be after eleven, so the
        // delayed pop has to land on the tenth or eleventh step.
        mApp.Step(9);
        EXPECT_TRUE(mApp.mScreenLog.empty());
        mApp.Step(2);
        EXPECT_EQ(std::count(mApp.mScreenLog.begin(), mApp.mScreenLog.end(), "pop later"), test.pops);
        // The pop itself runs at the start of the next step.
        mApp.Step();
        // One even when two pops were queued: there is a single screen to remove, and the second
        // pop finds none left.
        EXPECT_EQ(std::count(mApp.mScreenLog.begin(), mApp.mScreenLog.end(), "popped"), 1);
        EXPECT_TRUE(mApp.mScreens.empty());
    }
}

TEST_F(SettingsScreenTest, HoveringTheExitPlaysItsSound)
{
    TSettings& screen = Open();
    const ButtonEx& exit = *screen.GetExitButton();
    mApp.Move(int(exit.mX) + exit.mWidth / 2, int(exit.mY) + exit.mHeight / 2);
    mApp.Step();
    EXPECT_EQ(Count("SND_COMMON_GUI_OVER"), 1);
    // Hovering alone must not start leaving the screen.
    EXPECT_TRUE(mApp.mScreenLog.empty());
}

TEST_F(SettingsScreenTest, ItWritesNoLocationState)
{
    auto profile = std::make_shared<PlayerProfile>();
    profile->SetFileBase("Profile_01");
    // A profile must be active, so that a location save would have a file to go to; otherwise the
    // missing file would prove nothing.
    SetActiveProfile(profile);
    TSettings& screen = Open();
    // The saves a quit or a covering screen runs, and the close.
    screen.RequestSave();
    screen.SaveIfRequested();
    screen.SaveLocation();
    screen.Close();
    // Well beyond the eleven steps within which a delayed pop appears in the leaving test, so work
    // put off by Close() has had time to run.
    mApp.Step(20);
    const std::filesystem::path state = ProfilePath("Profile_01", ".locsave");
    EXPECT_FALSE(std::filesystem::exists(state)) << state;
    // The active profile is shared beyond this test, so it is cleared for those that follow. The
    // checks above are EXPECTs, which do not return early and skip this line.
    SetActiveProfile(nullptr);
}

} // namespace
} // namespace Lume::Testing
