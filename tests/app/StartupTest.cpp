/*
 * Runs the application's start-up against a headless backend and checks what it leaves behind:
 * window position, display mode, stored settings, data folder, message boxes and exit code. Most
 * tests share a fixture that holds a test environment and an application. They set public fields
 * or scripted display results first, then run Init, and then read the state. An end of the process
 * arrives as a thrown ProcessExit, which is turned into a number, so even a fatal start-up can be
 * checked. A few tests need no application and call the placement and naming functions directly.
 */
#include "app/WindowPlacement.h"
#include "platform/AudioDevice.h"
#include "platform/Cursor.h"
#include "graphics/D3DInterface.h"
#include "platform/HeadlessWindow.h"
#include "platform/MessageBox.h"
#include "platform/SettingsStore.h"
#include "platform/SingleInstance.h"
#include "resources/ImageLib.h"

#include "support/AppTestSupport.h"
#include "graphics/BlendingDevice.h"

#include <fstream>
#include <sstream>
#include <stdexcept>
#include <sys/stat.h>

#include <gtest/gtest.h>

namespace Lume {
namespace {

using Platform::DesktopArea;

TEST(WindowPlacement, SavedPositionsStayInsideTheWorkArea)
{
    // With a 648 x 508 window the expected values keep 4 pixels free at the left and top, so the
    // smallest position is 104, 54. At the right and bottom the edge must stay below 1696 and 946,
    // so the largest position is 1695 - 648 = 1047 and 945 - 508 = 437. A position of 5000, 5000
    // ends there, while 300, 200 passes through unchanged.
    const DesktopArea area{100, 50, 1600, 900}; // right edge 1700, bottom 950
    struct Case {
        int x, y;
        int expectedX, expectedY;
    };
    const Case cases[] = {
        {-500, -500, 104, 54},
        {300, 200, 300, 200},
        // A right edge exactly at the limit (1700 - 4) counts as too far.
        {1696 - 648, 200, 1696 - 648 - 1, 200},
        {1695 - 648, 200, 1695 - 648, 200},
        {300, 946 - 508, 300, 946 - 508 - 1},
        {5000, 5000, 1695 - 648, 945 - 508},
    };
    for (const Case& c : cases) {
        const WindowPosition placed = PlaceWindow(c.x, c.y, 648, 508, area);
        EXPECT_EQ(placed.x, c.expectedX) << c.x << "," << c.y;
        EXPECT_EQ(placed.y, c.expectedY) << c.x << "," << c.y;
    }
}

TEST(WindowPlacement, UnsavedPositionIsCentredALittleHigh)
{
    // An x of -1 alone marks the position as unsaved, and the 77 given for y is ignored. The
    // expected x is 10 + 636 = 646. The free height is 1050 - 509 = 541, and 541 * 0.382 = 206.66
    // is cut to 206, so y is 226, where true centring would give 290.
    const WindowPosition placed = PlaceWindow(-1, 77, 648, 509, DesktopArea{10, 20, 1920, 1050});
    EXPECT_EQ(placed.x, 10 + (1920 - 648) / 2);
    EXPECT_EQ(placed.y, 20 + int((1050 - 509) * 0.382));
}

TEST(DisplayResults, Names)
{
    // Besides named codes, the list takes one just above the highest named code here and a
    // negative one, so a lookup that indexes a table without a range check would show up.
    const std::pair<int, const char*> cases[] = {
        {0, "RESULT_OK"},      {3, "RESULT_SURFACE_FAIL"}, {6, "RESULT_INVALID_COLORDEPTH"},
        {7, "RESULT_UNKNOWN"}, {-1, "RESULT_UNKNOWN"},
    };
    for (const auto& [code, name] : cases)
        EXPECT_EQ(DDInterface::ResultToString(code), name);
}

// Start-up reads most of its inputs from the application's fields, so a test changes them before
// it calls InitExitCode. GoogleTest builds a new fixture for each test, so nothing set here
// reaches the next one.
class StartupTest : public ::testing::Test {
protected:
    // Runs Init; the exit code when start-up ended the process, else -1.
    int InitExitCode()
    {
        // Only ProcessExit is caught. Another exception leaves this method and fails the test
        // instead of passing for an exit code.
        try {
            mApp.Init();
        } catch (const Testing::ProcessExit& exit) {
            return exit.code;
        }
        // The tests expect 0 for a quiet end and 1 for a fatal one, so -1 cannot be mistaken for
        // either.
        return -1;
    }
    // A temporary file an interrupted save left in the data folder, and a profile beside it.
    std::pair<std::filesystem::path, std::filesystem::path> WriteSaveLeftovers()
    {
        // The two names choose the data folder, so this has to run before Init. It also changes
        // the product name that a SingleInstance in a test must share.
        mApp.msCompanyName = "Maker";
        mApp.msProductName = "Game";
        const std::filesystem::path folder = mEnvironment.Path() / "data" / "Maker" / "Game";
        std::filesystem::create_directories(folder);
        // The leading dot and the ".tmp-" part with its suffix set this name apart from the
        // finished profile, which a clean-up has to leave alone.
        const std::filesystem::path stale = folder / ".Profile_01.xml.tmp-Ab12Cd";
        const std::filesystem::path kept = folder / "Profile_01.xml";
        std::ofstream(stale) << "half a profile";
        std::ofstream(kept) << "profile";
        return {stale, kept};
    }
    const Platform::LoggedMessageBox* LastMessage() const
    {
        // Gives null when no box was shown, so callers assert on the pointer before they read the
        // text.
        const auto& log = mApp.mBackend->MessageBoxLog();
        return log.empty() ? nullptr : &log.back();
    }

    // Declared before mApp, so the environment is set up before the application is built and is
    // still there while the application is destroyed.
    Testing::AppTestEnvironment mEnvironment{"startup"};
    Testing::TestApp mApp;
};

TEST_F(StartupTest, AWindowPlacedFromTheSavedPosition)
{
    mApp.mDesktop->workArea = {0, 0, 1920, 1080};
    mApp.mDesktop->borders = {4, 30, 4, 4};
    mApp.miPreferredX = -500;
    mApp.miPreferredY = -500;
    ASSERT_EQ(InitExitCode(), -1);
    EXPECT_TRUE(mApp.mbWindowIsWindowed);
    auto* window = dynamic_cast<Platform::HeadlessWindow*>(mApp.mpWindow.get());
    ASSERT_NE(window, nullptr);
    // The saved -500 is pulled in to the 4 pixel margin of the work area. The window reports the
    // position of its content, so the left border of 4 and the top border of 30 come on top,
    // giving 8, 34.
    EXPECT_EQ(window->PositionX(), 4 + 4);
    EXPECT_EQ(window->PositionY(), 4 + 30);
    EXPECT_EQ(mApp.mpWidgetManager->mImage, mApp.mpDisplay->GetScreenImage());
    EXPECT_EQ(mApp.mpWidgetManager->mWidth, 640);
    EXPECT_TRUE(mApp.mbInitialized);
}

TEST_F(StartupTest, CrashInfoDescribesTheRun)
{
    mApp.msProductVersion = "2.5";
    ASSERT_EQ(InitExitCode(), -1);
    // 3725000 ms are 3600 + 120 + 5 seconds, which the report shows as 01:02:05.
    mEnvironment.mClock.Advance(3725000);
    std::string info;
    mApp.GetCrashInfo(info);
    // The comparison stops before the thread id, which differs from run to run. Without that
    // label, find returns npos and the whole text is compared, so the test still fails.
    EXPECT_EQ(info.substr(0, info.find("Primary ThreadId: ")),
              "Product: AppTest\r\nVersion: 2.5\r\nTime Loaded: 01:02:05\r\nFullscreen: No\r\n");
}

TEST_F(StartupTest, AScreenThatDoesNotFitIsFullScreenForTheWholeRun)
{
    mApp.miWidth = 1024;
    mApp.miHeight = 768;
    mApp.mDesktop->workArea = {0, 0, 1024, 770};
    // The width fits exactly, so the height alone decides: 768 plus the 30 pixel title border is
    // 798, more than the 770 available.
    mApp.mDesktop->borders = {0, 30, 0, 0};
    ASSERT_EQ(InitExitCode(), -1);
    EXPECT_FALSE(mApp.mbWindowed);
    EXPECT_TRUE(mApp.mbForceFullscreen);
    EXPECT_FALSE(mApp.mbWindowIsWindowed);
    // Asking for a window later has no effect, because the forced full-screen mode outlasts
    // start-up.
    mApp.SetWindowedMode(true);
    EXPECT_FALSE(mApp.mbWindowIsWindowed);
}

TEST_F(StartupTest, DisplayOutcomes)
{
    struct Case {
        const char* name;
        std::deque<int> results;
        bool windowedAtEnd;
        int exitCode;
    };
    // The results are the codes of successive display initialisations, and once they run out the
    // next one succeeds. With {6, 4}, the window fails on colour depth, full screen fails on
    // exclusive mode, and the third attempt succeeds in a window that is now forced. With {6, 4,
    // 6} that third attempt fails too, and no mode is left to try.
    const Case cases[] = {
        {"colour depth in a window: full screen once", {6}, false, -1},
        {"then exclusive mode fails: back to a window", {6, 4}, true, -1},
        {"then display change fails: back to a window", {6, 5}, true, -1},
        {"then colour depth again: fatal", {6, 4, 6}, true, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Testing::AppTestEnvironment environment("outcomes");
        Testing::TestApp app;
        app.UseScriptedDisplay().mResults = c.results;
        int exitCode = -1;
        try {
            app.Init();
        } catch (const Testing::ProcessExit& exit) {
            exitCode = exit.code;
        }
        EXPECT_EQ(exitCode, c.exitCode);
        EXPECT_EQ(app.mbWindowIsWindowed, c.windowedAtEnd);
        // A run that survives makes one successful attempt after its scripted failures, so {6, 5}
        // gives 3. The fatal run ends on its last scripted failure, so {6, 4, 6} also gives 3.
        EXPECT_EQ(app.mDisplay->mInitCount, int(c.results.size()) + (exitCode == -1 ? 1 : 0));
        if (c.results.size() >= 2) {
            EXPECT_TRUE(app.mbForceWindowed);
        }
        if (exitCode == 1) {
            ASSERT_FALSE(app.mBackend->MessageBoxLog().empty());
            EXPECT_EQ(app.mBackend->MessageBoxLog().back().text,
                      "Please set your desktop color depth to 16 bit.");
        }
    }
}

TEST_F(StartupTest, AFailed3DDeviceSwitches3DOffAndRetries)
{
    Testing::ScriptedDisplay& display = mApp.UseScriptedDisplay();
    display.Set3D(true);
    // The same kind of unnamed failure is fatal when 3-D is off. Here 3-D is on, so start-up has
    // something to give up: it switches 3-D off and the second attempt succeeds.
    display.mResults = {7};
    ASSERT_EQ(InitExitCode(), -1);
    EXPECT_FALSE(mApp.Is3DAccelerated());
    EXPECT_TRUE(mApp.mb3DChanged);
    EXPECT_EQ(mApp.mDisplay->mInitCount, 2);
    EXPECT_EQ(mApp.mpWidgetManager->mImage, mApp.mpDisplay->GetScreenImage());
}

TEST_F(StartupTest, AStored3DChoiceIsTakenAndTestedAgain)
{
    mApp.SetSettingsStore(std::make_unique<Platform::MemorySettingsStore>());
    mApp.msRegistryKey = "LumeTests\\Startup";
    // Set to true so that the later check proves the stored value cleared it.
    mApp.mbAuto3D = true;
    mApp.RegistryWriteBoolean("Is3D", false);
    ASSERT_EQ(InitExitCode(), -1);
    EXPECT_FALSE(mApp.Is3DAccelerated());
    EXPECT_FALSE(mApp.mbAuto3D) << "a stored choice overrides the automatic one";
    EXPECT_TRUE(mApp.mb3DTestWanted);
}

TEST_F(StartupTest, AStored3DChoiceDrawsThroughTheDeviceUntilItFails)
{
    // The capability test that a stored choice asks for passes on this device.
    mApp.UseScriptedDisplay().mTestDevice = [] { return std::make_unique<Testing::BlendingDevice>(); };
    mApp.SetSettingsStore(std::make_unique<Platform::MemorySettingsStore>());
    mApp.msRegistryKey = "LumeTests\\Startup";
    mApp.RegistryWriteBoolean("Is3D", true);
    ASSERT_EQ(InitExitCode(), -1);
    ASSERT_TRUE(mApp.Is3DAccelerated());
    EXPECT_TRUE(mApp.mpDisplay->GetScreenImage()->IsDirect3DTarget());
    // A successful presentation first, so that the failing one below can only come from the
    // reported error.
    EXPECT_TRUE(mApp.mpDisplay->Redraw());

    // Reporting the error only records it; the drawing mode changes at the next Redraw. The stored
    // text joins the label given here with the error's name, which reads DSERR_GENERIC because
    // that constant has the same value as E_FAIL.
    mApp.mpDisplay->mD3DInterface->CheckD3DError(E_FAIL, "DrawPrimitive (Tri) 1");
    std::string stored;
    ASSERT_TRUE(mApp.RegistryReadString("Test3D\\RuntimeError", stored));
    EXPECT_EQ(stored, "DrawPrimitive (Tri) 1: DSERR_GENERIC");
    EXPECT_FALSE(mApp.mpDisplay->Redraw()) << "the next presentation turns 3-D off";
    EXPECT_FALSE(mApp.Is3DAccelerated());
}

TEST_F(StartupTest, OtherFailuresWithout3DAreFatal)
{
    Testing::ScriptedDisplay& display = mApp.UseScriptedDisplay();
    display.mResults = {9};
    display.mScriptedErrorText = "no surface";
    EXPECT_EQ(InitExitCode(), 1);
    ASSERT_NE(LastMessage(), nullptr);
    EXPECT_EQ(LastMessage()->text, "Failed to initialize DirectDraw: RESULT_UNKNOWN no surface");
    EXPECT_EQ(LastMessage()->caption, "FATAL ERROR");
}

TEST_F(StartupTest, ASecondInstanceRaisesTheFirstAndQuits)
{
    const std::string runtimeFolder = (mEnvironment.Path() / "runtime").string();
    // The running copy may be writing: its temporary files stay.
    const auto [stale, kept] = WriteSaveLeftovers();
    // Must come after WriteSaveLeftovers, which renames the product: the application finds the
    // first copy only under the same product name and runtime folder.
    Platform::SingleInstance first(mApp.msProductName, runtimeFolder);
    ASSERT_TRUE(first.IsFirst());
    EXPECT_EQ(InitExitCode(), 0);
    EXPECT_EQ(mApp.mpWindow, nullptr);
    EXPECT_TRUE(first.TakeRaiseRequest());
    EXPECT_TRUE(std::filesystem::exists(stale));
}

TEST_F(StartupTest, AScreenSaverStartsBesideARunningInstance)
{
    Platform::SingleInstance first(mApp.msProductName, (mEnvironment.Path() / "runtime").string());
    // The first instance is held as in the test above, but the switch turns the single-instance
    // check off, so start-up goes on to open a window.
    mApp.msCommandLine = "lume -screensaver";
    EXPECT_EQ(InitExitCode(), -1);
    EXPECT_NE(mApp.mpWindow, nullptr);
    EXPECT_FALSE(mApp.mbSingleInstance);
    EXPECT_EQ(mApp.GetCursor(), 11) << "a screen saver shows no pointer";
}

TEST_F(StartupTest, ShutdownFromAnotherThreadOnlyAsks)
{
    ASSERT_EQ(InitExitCode(), -1);
    // Off the main thread, BeginShutdown only sets the request flag. The join ends the thread
    // before the flags are read, and the second call, from the main thread, does the actual
    // shutdown.
    std::thread other([&] { mApp.BeginShutdown(); });
    other.join();
    EXPECT_TRUE(mApp.mbShutdownRequested);
    EXPECT_FALSE(mApp.mbShutdown);
    mApp.BeginShutdown();
    EXPECT_TRUE(mApp.mbShutdown);
    EXPECT_TRUE(mApp.mbExitToTop);
}

TEST_F(StartupTest, ApplicationDataFolderIsPrivate)
{
    mApp.msCompanyName = "Maker";
    mApp.msProductName = "Game";
    ASSERT_EQ(InitExitCode(), -1);
    const std::filesystem::path folder = mEnvironment.Path() / "data" / "Maker" / "Game";
    // The application keeps its paths with a closing backslash even where the host uses slashes,
    // so file names can be appended directly, as with the demo file below.
    EXPECT_EQ(GetAppDataFolder(), folder.string() + "\\");
    struct stat info {};
    ASSERT_EQ(::stat(folder.c_str(), &info), 0);
    // The mask drops the file type bits and leaves the permissions: full access for the owner,
    // none for group or others.
    EXPECT_EQ(info.st_mode & 0777, 0700u);
    EXPECT_EQ(mApp.msDemoFile, GetAppDataFolder() + "lumeapp.dmo");
}

TEST_F(StartupTest, TheFirstCopyRemovesTemporaryFilesThatInterruptedSavesLeft)
{
    const auto [stale, kept] = WriteSaveLeftovers();
    ASSERT_EQ(InitExitCode(), -1);
    EXPECT_FALSE(std::filesystem::exists(stale));
    // The finished profile must survive, which shows that the clean-up picks files by name and
    // does not empty the folder.
    EXPECT_TRUE(std::filesystem::exists(kept));
}

TEST_F(StartupTest, AnUnusableDataFolderIsOneErrorLineOnStandardError)
{
    // A file where the data folders should be.
    const std::filesystem::path blocker = mEnvironment.Path() / "data";
    // A regular file at this path makes it impossible to create folders below it.
    std::ofstream(blocker) << "in the way";
    mApp.msCompanyName = "Maker";
    mApp.msProductName = "Game";
    testing::internal::CaptureStderr();
    const int exitCode = InitExitCode();
    const std::string errors = testing::internal::GetCapturedStderr();
    EXPECT_EQ(exitCode, -1);
    const std::string folder = (blocker / "Maker").string();
    size_t lines = 0;
    std::istringstream stream(errors);
    // Counts the lines that name the "Maker" folder. A path to "Maker/Game" contains the same
    // text, so a second message for the deeper folder would raise the count to 2.
    for (std::string line; std::getline(stream, line);)
        lines += line.find(folder) != std::string::npos ? 1 : 0;
    EXPECT_EQ(lines, 1u) << errors;
    EXPECT_NE(errors.find("cannot create the data folder"), std::string::npos) << errors;
}

// A window that cannot be opened: no display at all.
class NoDisplayBackend final : public Platform::Backend {
public:
    bool IsHeadless() const override { return false; }
    std::unique_ptr<Platform::Window> OpenWindow(const Platform::WindowOptions&) override
    {
        // The test looks for this text, quotes included, in the message box, so the reason for the
        // failure must reach the player unchanged.
        throw std::runtime_error("no display \"test\"");
    }
    std::unique_ptr<Platform::AudioDevice> CreateAudioDevice() override { return mHeadless.CreateAudioDevice(); }
    std::unique_ptr<Platform::Cursor> CreateSystemCursor(Platform::SystemCursor shape) override
    {
        return mHeadless.CreateSystemCursor(shape);
    }
    std::unique_ptr<Platform::Cursor> CreateMonochromeCursor(const Platform::MonochromeCursorShape& shape) override
    {
        return mHeadless.CreateMonochromeCursor(shape);
    }
    int ShowMessageBox(const std::string& text, const std::string& caption, uint32_t type) override
    {
        // Forwarded so that the headless backend logs the box and returns without waiting for a
        // player.
        return mHeadless.ShowMessageBox(text, caption, type);
    }
    std::string GetClipboardText() override { return ""; }
    bool SetClipboardText(const std::string&) override { return false; }
    bool OpenWebAddress(const std::string&) override { return false; }

    Platform::HeadlessBackend mHeadless;
};

// Start-up failures end the run with status 1 after their message, which shows
// paths in the host's own form.
TEST_F(StartupTest, FatalStartupFailuresExitWithStatusOne)
{
    auto backend = std::make_unique<NoDisplayBackend>();
    // Taken before the move, because the local pointer is empty afterwards. The object itself
    // stays in place, now owned by the application, so the reference can still read its log.
    NoDisplayBackend& noDisplay = *backend;
    mApp.mpBackend = std::move(backend);
    EXPECT_EQ(InitExitCode(), 1);
    ASSERT_EQ(noDisplay.mHeadless.MessageBoxLog().size(), 1u);
    EXPECT_NE(noDisplay.mHeadless.MessageBoxLog()[0].text.find("no display \"test\""), std::string::npos);

    Testing::AppTestEnvironment environment("startup-demo");
    Testing::TestApp app;
    app.msCompanyName = "Maker";
    app.msProductName = "Game";
    // The demo file is given without a folder, and the message shows that it was looked for in the
    // data folder.
    app.msCommandLine = "lume -play -demofile=missing.dmo";
    int exitCode = -1;
    try {
        app.Init();
    } catch (const Testing::ProcessExit& exit) {
        exitCode = exit.code;
    }
    EXPECT_EQ(exitCode, 1);
    ASSERT_EQ(app.mBackend->MessageBoxLog().size(), 1u);
    const std::string shown = app.mBackend->MessageBoxLog()[0].text;
    EXPECT_EQ(shown, "Demo file not found: " + (environment.Path() / "data" / "Maker" / "Game" / "missing.dmo").string());
}

// What "Is3D" holds after a run that changed the 3-D mode, by what was stored
// and what the player answers.
TEST(Startup3DQuestion, AskedOnlyWhenNothingIsStored)
{
    struct Case {
        const char* name;
        bool storedBefore;
        int answer;
        int storedAfter; // -1: not stored
        bool final3D;
    };
    const Case cases[] = {
        // A question, had it been asked, would have been answered no.
        {"stored before: kept up to date", true, IDNO, 1, true},
        {"not stored, answer yes", false, IDYES, 1, true},
        {"not stored, answer no", false, IDNO, -1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Testing::AppTestEnvironment environment("question");
        // Starts as the opposite of the expected value, so the check passes only if the display
        // really writes its final mode here.
        bool final3D = !c.final3D;
        {
            Testing::TestApp app;
            app.msRegistryKey = "LumeTests\\Question";
            // Stores false while the run ends with 3-D on, so a 1 found afterwards proves that the
            // value was updated and not just left alone.
            if (c.storedBefore)
                app.RegistryWriteBoolean("Is3D", false);
            app.UseScriptedDisplay(&final3D);
            app.Init();
            // The mode is changed after Init, as a player would during the run. The question and
            // the write to the store happen when the application is destroyed at the end of this
            // block, so the answer has to be scripted before that.
            app.mpDisplay->Set3D(true);
            app.mb3DChanged = true;
            app.mBackend->ScriptAnswers({c.answer});
        }
        Platform::FileSettingsStore store("LumeTests\\Question");
        // Stays -1 when the store has no such value, which is how "not stored" is told from a
        // stored 0.
        int32_t stored = -1;
        store.ReadInteger("Is3D", stored);
        EXPECT_EQ(stored, c.storedAfter);
        EXPECT_EQ(final3D, c.final3D);
    }
}

} // namespace
} // namespace Lume

namespace Lume {
namespace {

TEST_F(StartupTest, ImagesComeFromFilesAndAreKnownToTheApplication)
{
    const std::string path = (mEnvironment.Path() / "tile.png").string();
    // The second pixel is half transparent with colour in it. Reading it back unchanged shows that
    // the colour is not multiplied by its alpha on the way through the file.
    uint32_t pixels[] = {0xFF102030, 0x80405060, 0x00000000, 0xFFFFFFFF};
    ImageLib::Image source(2, 2, pixels);
    ASSERT_TRUE(ImageLib::WritePNGImage(path, &source));
    source.mBits = nullptr; // lent, not owned

    // The caller owns the image that LoadImageFile returns, while the application only lists it in
    // mImageSet. A file that cannot be found gives null.
    std::unique_ptr<MemoryImage> image(mApp.LoadImageFile(path, true));
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->GetWidth(), 2);
    EXPECT_EQ(image->GetBits()[1], 0x80405060u);
    EXPECT_EQ(image->mFilePath, path);
    EXPECT_EQ(mApp.mImageSet.count(image.get()), 1u);
    // Kept only as a key for the lookup after the image is gone; it must not be dereferenced. The
    // count of 0 shows that a destroyed image takes itself off the application's list.
    MemoryImage* const released = image.get();
    image.reset();
    EXPECT_EQ(mApp.mImageSet.count(released), 0u);
    EXPECT_EQ(mApp.LoadImageFile((mEnvironment.Path() / "missing.png").string(), true), nullptr);

    {
        // The inner block drops the only reference before UpdateApp runs, so that step finds the
        // entry unused and removes it.
        ImageRef shared = mApp.GetSharedImage(path);
        ASSERT_NE(shared.GetImage(), nullptr);
        EXPECT_EQ(mApp.mSharedImages->GetEntryCount(), 1u);
    }
    mApp.UpdateApp();
    EXPECT_EQ(mApp.mSharedImages->GetEntryCount(), 0u) << "an image nobody holds is freed after the step";
}

} // namespace
} // namespace Lume
