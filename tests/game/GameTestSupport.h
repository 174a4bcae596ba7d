// The game test harness: a headless application with a small test manifest,
// a recording screen stack, steps run as the main loop runs them, input
// through the window, and the reset of the process-wide game values between
// tests. Later game tests reuse and extend it.
#pragma once

#include "app/ScreenManager.h"
#include "game/GameBaseWidget.h"
#include "game/GameHost.h"
#include "objects/NotebookInfo.h"
#include "scene/ParticleSystem.h"
#include "support/AppTestSupport.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace Lume {
class MemoryImage;
class ResourceManager;
class WidgetManager;
namespace Platform {
class HeadlessWindow;
}
} // namespace Lume

namespace Lume::Testing {

// The resource ids of the test manifest (group "GameTest").
inline constexpr const char* kWhiteImage = "IMAGE_TEST_WHITE";   // 4 x 4 white
inline constexpr const char* kBlackImage = "IMAGE_TEST_BLACK";   // 1 x 1 black, the fade image
inline constexpr const char* kButtonImage = "IMAGE_TEST_BUTTON"; // 40 x 20
inline constexpr const char* kCellsImage = "IMAGE_TEST_CELLS";   // 100 x 10, two cells of 50 px
inline constexpr const char* kTestFont = "FONT_TEST";            // bitmap font of "OK"
inline constexpr const char* kSilentSound = "SOUND_TEST_SILENT"; // a silent WAV
inline constexpr const char* kTestParticles = "PARTICLE_TEST";   // a one-second effect

// The localized texts every game test application has; later game issues
// add the ids their screens read.
const std::map<std::string, std::wstring>& TestTexts();

// Seeds every random source the game draws from and resets every process-wide
// value the game layers keep (the resource-name callback, the game host, the
// current game screen, the pop-up queue, the previous clock reading, the
// instance count, the bar spawner, the active profile, the profile and
// particle hosts). Later game issues add theirs here.
void ResetGameProcessState();

// Writes the test manifest's files into folder, loads its group "GameTest"
// into the application's resource manager and sets the texts of TestTexts;
// throws when the manifest or a resource fails.
void LoadGameTestResources(LumeAppBase& app, const std::filesystem::path& folder);

// One-colour images written into folder and loaded into the resource manager
// as the group; false with a failure added when the manifest or a load fails.
struct SolidImage {
    const char* id;
    int width, height;
    uint32_t colour;
};
bool LoadSolidImages(ResourceManager& resources, const std::filesystem::path& folder,
                     const std::string& group, const std::vector<SolidImage>& images);

// The manager's visible widgets drawn in order onto image, each at its place.
void DrawVisibleWidgets(WidgetManager& widgets, MemoryImage& image);
// The same through a drawing context the caller set up.
void DrawVisibleWidgets(WidgetManager& widgets, Graphics& g);
// The pixels of the area (x, y, width, height) through which what lies behind
// a drawing shows: drawn over a black and over a white screen, they differ there.
int PixelsShowingThrough(const std::function<void(MemoryImage&)>& draw, int x, int y, int width, int height);

// The headless application of the game tests: 1024 x 768, the test manifest
// loaded, texts from a table, and a screen stack that records what is asked.
class GameTestApp : public TestApp {
public:
    GameTestApp();
    ~GameTestApp() override;

    // Starts the application, loads the manifest's files written into folder
    // and sets the texts of TestTexts.
    void StartUp(const std::filesystem::path& folder);

    // The screen stack. Later-calls run at the start of the next step.
    void PushScreen(ScreenRef screen, bool removeCurrent) override;
    void PopScreenLater() override;
    void RemoveScreenLater(Widget* screen) override;
    void PopToFirstScreen() override;
    // At once: the screen leaves the manager and the stack.
    void RemoveScreen(Widget* screen) override;

    // n update steps as the main loop runs them: the clock set for the step,
    // later-calls, queued window messages, one whole step, then the elapsed
    // frame (UpdateFrames(1.0) when partial steps are on).
    void Step(int n = 1);
    // Input through the window: injected there, then read and dispatched.
    void Click(int x, int y);
    void Move(int x, int y);
    void Key(uint32_t code);
    // The visible widgets of the manager drawn in order onto the image.
    void DrawWidgets(MemoryImage& image);

    Platform::HeadlessWindow& Window();
    Image* GetImage(const std::string& id);

    std::vector<std::string> mScreenLog;
    std::vector<ScreenRef> mScreens;
    long mSteps = 0;
    // Set: a removal activates the new top screen, as the game application's does.
    bool mActivateAfterRemoval = false;

private:
    void Pump();
    void RunLaterCalls();
    void ShowTop();

    Pfx::ParticleSystemMaker mParticleMaker;
    std::vector<std::function<void()>> mLaterCalls;
};

// A game host that records what the screens ask of it ("CloseTopScreenAndQuit",
// "ChangeScreen", "AfterSplash", "DropTitleScreen", "EnableCustomCursors 0/1",
// "FindGroupExtractor <name>")
// and lends a notebook holding the game's table, as the game application does.
class RecordingGameHost : public GameHost {
public:
    RecordingGameHost() { FillNotebookTable(mNotebook); }

    void CloseTopScreenAndQuit() override { mCalls.push_back("CloseTopScreenAndQuit"); }
    // Logged as "QuitAfterCover <seconds>", with the screen kept in mQuitScreen.
    void QuitAfterCover(Widget* screen, float coverTime) override
    {
        mQuitScreen = screen;
        mCalls.push_back("QuitAfterCover " + std::to_string(coverTime));
    }
    void ChangeScreen(std::shared_ptr<Widget> screen) override
    {
        (void)screen;
        mCalls.push_back("ChangeScreen");
    }
    void AfterSplash() override { mCalls.push_back("AfterSplash"); }
    void DropTitleScreen() override { mCalls.push_back("DropTitleScreen"); }
    NotebookInfo* GetNotebookInfo() override { return &mNotebook; }
    // No group is registered here: an empty handle, as for an unknown name.
    ResourceGroupRef FindGroupExtractor(const std::string& name) override
    {
        mCalls.push_back("FindGroupExtractor " + name);
        return {};
    }
    void EnableCustomCursors(bool enabled) override
    {
        mCustomCursors = enabled;
        mCalls.push_back(enabled ? "EnableCustomCursors 1" : "EnableCustomCursors 0");
    }
    bool UsesCustomCursors() const override { return mCustomCursors; }

    NotebookInfo mNotebook;
    std::vector<std::string> mCalls;
    Widget* mQuitScreen = nullptr;
    bool mCustomCursors = false;
};

// A game screen whose Start and Leave record the starting and closing flags
// (and run a hook a test may set), and that records the button ids it hears.
class TestWidget : public TGameBaseWidget {
public:
    explicit TestWidget(LumeAppBase* app) : TGameBaseWidget(app) {}

    void Start() override
    {
        mStarts.push_back(IsStarting());
        if (mOnStart)
            mOnStart();
    }
    void Leave() override
    {
        mLeaves.push_back(IsClosing());
        if (mOnLeave)
            mOnLeave();
    }
    void OnEscape() override { ++mEscapes; }
    void ButtonDepress(int id, int button) override
    {
        mDepressed.push_back(id);
        TGameBaseWidget::ButtonDepress(id, button);
    }

    std::vector<bool> mStarts;
    std::vector<bool> mLeaves;
    int mEscapes = 0;
    std::vector<int> mDepressed;
    std::function<void()> mOnStart;
    std::function<void()> mOnLeave;
};

// A test with the game application started in its own folders.
class GameTest : public ::testing::Test {
protected:
    GameTest();
    ~GameTest() override;

    // A TestWidget over the whole screen, with the fade image unless told
    // otherwise, added to the widget manager.
    std::shared_ptr<TestWidget> AddTestWidget(bool withFadeImage = true);

    // One-colour images written into the test folder and loaded into the
    // resource manager as the group.
    using SolidImage = Testing::SolidImage;
    void LoadSolidImages(const std::string& group, const std::vector<SolidImage>& images);

    // Installs mGameHost as the game host (the reset between tests removes it).
    RecordingGameHost& InstallGameHost();

    AppTestEnvironment mEnvironment{"game"};
    GameTestApp mApp;
    RecordingGameHost mGameHost;
};

} // namespace Lume::Testing
