// The minigame test host: a test minigame built only from the frame's pieces,
// the test screen that opens minigames as a location does, and a fixture on
// the playthrough driver's game application (the whole game on the built
// sample data, with its real menu bar) that knows the test group, with
// profiles of the three kinds and input through the window.
#pragma once

#include "clips/Scene.h"
#include "game/Hint.h"
#include "game/TakeUseGamesBase.h"
#include "game/TestScreen.h"
#include "locations/support/Playthrough.h"
#include "minigames/MinigameFrame.h"
#include "objects/ActiveObject.h"
#include "profiles/ProfileTestSupport.h"
#include "resources/ResourceGroups.h"
#include "resources/ResourceManager.h"
#include "scene/Fader.h"
#include "screens/MenuWidget.h"

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

class PlayerProfile;

namespace Lume::Testing {

// The fixture scenes of the host (tests/minigames/fixtures).
std::string MinigameFixturePath(const std::string& name);

// How many entries of the list equal entry.
int CountOf(const std::vector<std::string>& list, const std::string& entry);

// A minigame made of the frame's pieces. It looks its group "TestMinigame" up
// when made and queues it when added to the window; it then fades and, once
// covered, sets up: the scene test_minigame.xml with the bar at "_root.Menu",
// the level file TestLevel.xml (root "TestLevelDefinition", "Cell" sections
// with "row" and "col"), the "Win" button, the bar's mode 2 with its
// end-button count-down, the question hints as set 0, the restart control,
// "SND_COMMON_MG_START" and, when due, the tutorial "TTestMinigame". Its
// progress (default 1, 1..3) is kept under "TestTTestMinigame". A win or a
// skip runs the finish callback, plays "SND_COMMON_MG_FINISH" and leaves.
class TTestMinigame : public TakeUseGamesBase {
public:
    static constexpr const char* kKey = "TestTTestMinigame";
    static constexpr const char* kTutorial = "TTestMinigame";
    static constexpr const char* kGroup = "TestMinigame";
    static constexpr int kDefaultLevel = 1;
    static constexpr int kMaxLevel = 3;

    explicit TTestMinigame(LumeAppBase* app);
    ~TTestMinigame() override;

    std::string GetTypeName() const override { return "TTestMinigame"; }
    void AddedToManager(WidgetManager* manager) override;
    void RemovedFromManager(WidgetManager* manager) override;
    void Start() override;
    void Leave() override;
    void SkipGame() override;
    // The hint: the minigame's hint particle at the "Win" button.
    bool ShowHintNow() override;
    void Draw(Graphics* g) override;
    bool PlaySound(const std::string& name, int pan = 0, double volume = 1.0, bool loop = false,
                   float stopAfter = 0.0f, bool fadeOnStop = false) override;
    std::shared_ptr<Pfx::pfxParticleSystem> SpawnParticles(const std::string& id, float x, float y,
                                                           bool managerDraws) override;

    void SetFinishCallback(std::function<void()> callback) { mOnFinish = std::move(callback); }
    // The win test succeeded: callback, sound, leave.
    void Win();
    // The button of the "Win" object; null before the set-up.
    Widget* WinButton() const;

    struct sParticle {
        std::string id;
        float x = 0.0f;
        float y = 0.0f;
        float time = 0.0f;
    };

    int miLevel = kDefaultLevel;
    bool mbSkipped = false;
    int mHints = 0;
    int mRightClicks = 0;
    // The level's cells as read, (row, col); the result of the last read.
    std::vector<std::pair<int, int>> mCells;
    bool mbLevelRead = false;
    // The set-up calls ShowMajorHint(true) at its end.
    bool mbShowMajorHint = false;
    // The set-up's form of waiting for the fade.
    eSetUpForm mSetUpForm = eSetUpForm::DelayedCall;
    Lume::ResourceGroupRef mGroup;

    // Recorders: game time of every set-up, sounds by name, particles, tutorial texts.
    std::vector<float> mSetUpTimes;
    std::vector<std::string> mSounds;
    std::vector<sParticle> mParticles;
    std::vector<std::wstring> mTutorialTexts;

private:
    void SetUp();
    void ShowTutorial();

    sSubGame mSub;
    std::function<void()> mOnFinish;
};

// A take-and-use test screen with one clickable object, "Launch" (scene
// opener.xml), whose click runs a location's side of opening a minigame: the
// minigame made once by the test's factory and kept, its callbacks bound to
// recorders, the screen's fade, and after it the minigame pushed over the
// screen (kept, hidden and disabled).
class MinigameOpener : public TakeUseGamesBase {
public:
    struct sCall {
        std::string name;
        int argument = 0;
        float time = 0.0f;
    };
    // Makes the minigame and binds its callbacks through the opener's recorders.
    using Factory = std::function<std::shared_ptr<GamesBase>(MinigameOpener& opener)>;

    MinigameOpener(LumeAppBase* app, Factory factory);
    ~MinigameOpener() override;

    std::string GetTypeName() const override { return "MinigameOpener"; }
    void AddedToManager(WidgetManager* manager) override;
    void Start() override;
    void Leave() override;
    void Draw(Graphics* g) override;

    // A callback recording (name, argument, game time) when it runs.
    std::function<void()> Recorder(const std::string& name);
    std::function<void(int)> IntRecorder(const std::string& name);
    // What "Launch" does.
    void mLaunch(ActiveObject& object);

    ActiveObject* LaunchObject() const;
    const std::shared_ptr<GamesBase>& GetMinigame() const { return mMinigame; }
    int mSetUps = 0;
    int mMinigamesMade = 0;
    std::vector<sCall> mCalls;

private:
    void SetUp();

    Factory mFactory;
    sSubGame mSub;
    std::shared_ptr<GamesBase> mMinigame;
};

// The host's view of the playthrough driver's game application, named as the
// game test harness's application is, so that the minigame tests written on
// that harness read the same: steps, the screen stack and the requests made
// of it, the resources, texts and cursors.
class MinigameHostApp {
public:
    explicit MinigameHostApp(Playthrough& run);

    PlaythroughApp& App() { return mRun.App(); }
    // n driver steps of 10 ms.
    void Step(int n = 1) { mRun.Wait(n * Playthrough::kStepMs); }
    void PushScreen(ScreenRef screen, bool removeCurrent)
    {
        App().PushScreen(std::move(screen), removeCurrent);
    }
    void RemoveScreen(Widget* screen) { App().RemoveScreen(screen); }
    Platform::HeadlessWindow& Window() { return App().Window(); }
    // The game's one-pixel black picture, the fade picture of its screens.
    Image* FadeImage();
    // The loaded picture of that id; null when there is none.
    Image* GetImage(const std::string& id);
    std::wstring GetString(const std::string& id) const { return mRun.App().GetString(id); }
    void SetString(const std::string& id, const std::wstring& text) { App().SetString(id, text); }
    void LoadVariables(const std::string& name) { App().LoadVariables(name); }
    // The pointer moved there (the message is read at the next step).
    void Move(int x, int y);
    int GetCursor() const { return mRun.App().GetCursor(); }
    void SetCursor(int id) { App().SetCursor(id); }
    Image* GetCursorImage(int index) const { return mRun.App().GetCursorImage(index); }
    void SetCursorImage(int index, Image* image) { App().SetCursorImage(index, image); }
    // The visible widgets of the window drawn in order onto the picture.
    void DrawWidgets(MemoryImage& picture);

    std::vector<ScreenRef>& mScreens;
    std::unique_ptr<ResourceManager>& mpResourceManager;
    std::unique_ptr<WidgetManager>& mpWidgetManager;
    // The stack's requests, in the harness's words (PlaythroughApp::mScreenCalls).
    std::vector<std::string>& mScreenLog;

private:
    Playthrough& mRun;
};

// The host fixture on the playthrough driver: the whole game started on a
// copy of the built sample data, in its temporary folders and on the fake
// clock, up to its main menu; the opener pushed over the menu (the game's
// first screen stays under it), the test's resource groups registered with
// the game's own (the test minigame's "TestMinigame", which needs no files),
// profiles, and input through the window. The object table must be empty
// once the game has closed.
class MinigameHostTest : public ::testing::Test {
protected:
    MinigameHostTest();
    // The game closed, then the object table checked empty.
    ~MinigameHostTest() override;

    // A resource group of the test's, known to the game's group look-up (a
    // name the game has already is refused).
    void RegisterTestGroup(const std::string& name, std::function<bool(ResourceManager*)> load);

    // Profiles: none, a new one, or one with completed names and values; a
    // profile's statistics events land in mStatsEvents.
    void UseNoProfile();
    std::shared_ptr<PlayerProfile> UseProfile(const std::vector<std::string>& completed = {},
                                              const std::map<std::string, int>& values = {});
    // The statistics event names recorded since the last call.
    std::vector<std::string> TakeStatsEvents();
    // A game test screen with the fade picture, not added anywhere; the same
    // pushed over the top screen (which adds it to the window, so it starts).
    std::shared_ptr<TestScreen> MakeTestScreen();
    std::shared_ptr<TestScreen> PushTestScreen();
    // Sound effects of that id the game made since the test began.
    int SoundsMade(const char* id);

    // The opener pushed over the game's top screen and run until its set-up
    // has built "Launch".
    MinigameOpener& PushOpener();
    // The same with an opener that makes its minigame with the given factory.
    MinigameOpener& PushOpener(MinigameOpener::Factory factory);
    // The open minigame, as the test minigame.
    TTestMinigame* Minigame() const;
    // The names of the opener's recorded calls, in order.
    std::vector<std::string> CallNames() const;

    // Input through the window, each followed by one step. A click moves the
    // pointer to its point in one jump (the driver's own clicks move it as a
    // hand does, 8 pixels a step).
    void ClickAt(float x, float y);
    void PressButton(const Widget& widget);
    void PressLaunch();
    void PressWin();
    void PressEnd();
    void PressRestart();
    void PressKey(uint32_t key);
    void RightClickAt(float x, float y);
    // Left button down at from, moved in that many steps to to, released there.
    void Drag(const LumeVector2& from, const LumeVector2& to, int steps);
    // The bar's hint button.
    void PressHint();
    // Closes the tutorial text shown with a click on the blocker that takes it.
    void AdvanceTutorial();
    // Until the condition holds (counting the step that made it); false when it never did.
    bool StepUntil(const std::function<bool()>& done, int most = 500);
    // The minigame is on top, set up and past its fade's input block.
    bool RunUntilPlaying(int most = 500);
    // The opener is on top again and uncovered.
    bool RunUntilBack(int most = 500);
    // The game runs for that long, in 10 ms steps (the game's run, not the
    // test framework's).
    void Run(float seconds);
    // "name argument" of every callback the opener recorded, in order.
    std::vector<std::string> CallsWithArguments() const;
    // The text shown once the boxes have faded in (0.3 s): the tutorial box,
    // else the message box, else empty.
    std::wstring ShownTutorialText(const GamesBase& screen);
    // The screens drawn into a 1024 x 768 picture on black, written as PNG.
    void WritePicture(const std::string& path);

    Playthrough mRun;
    MinigameHostApp mApp;
    ProfileTesting::EventLog mStatsEvents;
    // The game's sounds before the test began.
    std::size_t mSoundsBefore = 0;
    std::shared_ptr<MinigameOpener> mOpener;
    // Every TTestMinigame the opener's factory made.
    std::vector<std::weak_ptr<TTestMinigame>> mMade;
    // Applied to every new test minigame.
    std::function<void(TTestMinigame&)> mConfigure;
};

} // namespace Lume::Testing
