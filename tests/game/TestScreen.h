// The game test harness, part 2: a game screen that runs the whole screen
// protocol, a menu bar that records what its screen asks of it (made by a test
// spawner), and a test fixture with an active test profile whose statistics
// events are recorded.
#pragma once

#include "game/GameTestSupport.h"
#include "game/GamesBase.h"
#include "game/MenuInterface.h"
#include "profiles/ProfileTestSupport.h"

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

class PlayerProfile;
class Scene;

namespace Lume::Testing {

// The scene file every TestScreen loads in its set-up.
std::string TestScreenScenePath();

// A game screen as the game's screens are built: added to the window it
// starts (reset, fade in, and once the cover is up its set-up loads
// tests/game/fixtures/test_screen.xml with the screen as owner); it leaves by
// fading and then handing over to the screen stack. A mouse release moves the
// scene's "Ball" to the cursor over half a second, as a tracked command.
class TestScreen : public GamesBase {
public:
    static constexpr float kBallMoveTime = 0.5f;

    explicit TestScreen(LumeAppBase* app) : GamesBase(app) {}

    void AddedToManager(WidgetManager* manager) override;
    void Start() override;
    void Leave() override;
    void Draw(Graphics* g) override;
    void MouseUpAt(int x, int y) override;
    void SaveLocation() override { ++mLocationSaves; }
    std::string GetTypeName() const override { return "TestScreen"; }

    // The scene the set-up loaded; the screen's current scene until a reset.
    const std::shared_ptr<Scene>& GetLoadedScene() const { return mLoadedScene; }
    // The ball's position in the scene, or (-1, -1) without a scene.
    LumeVector2 BallPosition() const;

    // The hint state the notices wait for; set by the hint screens later.
    void SetHintActive(bool active) { mHintActive = active; }

    // Off: arriving runs only GamesBase's part, so a test sees it alone.
    bool mStartOnArrival = true;
    int mStarts = 0;
    int mSetUps = 0;
    int mLeaves = 0;
    int mLocationSaves = 0;
    std::vector<std::string>* mDrawLog = nullptr;

private:
    void SetUp();

    std::shared_ptr<Scene> mLoadedScene;
};

// A menu bar that records the calls of its screen and answers as a test says.
class RecordingMenu : public TMenuIntereface {
public:
    // Logged: "LoadLayout", "ShowTrophy <text>", "BlockInput <seconds>",
    // "CloseAll", "AddPoints <n>", "OnLocationHint", "RemoveButtons",
    // "DisableButtons 0/1". Counted: ticks, scene
    // time, overlays drawn.
    void LoadLayout() override { mCalls.push_back("LoadLayout"); }
    void ShowTrophy(const std::wstring& name) override;
    void BlockInput(float seconds) override;
    void CloseAll() override { mCalls.push_back("CloseAll"); }
    void AddPoints(int points) override { mCalls.push_back("AddPoints " + std::to_string(points)); }
    void OnLocationHint() override { mCalls.push_back("OnLocationHint"); }
    void RemoveButtons() override { mCalls.push_back("RemoveButtons"); }
    void DisableButtons(bool disabled) override
    {
        mCalls.push_back(disabled ? "DisableButtons 1" : "DisableButtons 0");
    }
    void UpdateTick() override { ++mTicks; }
    void UpdateScene(float seconds) override { mSceneTime += seconds; }
    // Fills (0, 0, 4, 4) with the overlay colour and logs "bar overlay" in the
    // draw log when one is given.
    void DrawOverlay(Graphics* g) override;

    bool IsMenuOpen() const override
    {
        mMenuOpenAsked = true;
        return mMenuOpen;
    }
    // Both logged in mModeCalls ("SetMode <n>", "ChangeMode <n>"); a change
    // takes effect when the test ends it with EndModeChange.
    void SetMode(int mode) override
    {
        mMode = mode;
        mModeCalls.push_back("SetMode " + std::to_string(mode));
    }
    void ChangeMode(int mode, Callback onChanged) override
    {
        mModeCalls.push_back("ChangeMode " + std::to_string(mode));
        mPendingMode = mode;
        mOnModeChanged = std::move(onChanged);
    }
    // The pending change's mode set and its callback run.
    void EndModeChange()
    {
        mMode = mPendingMode;
        if (const Callback onChanged = std::exchange(mOnModeChanged, nullptr))
            onChanged();
    }
    // The limit of every count-down started, in order.
    void StartTimer(Callback onTimeOut, float limit) override
    {
        (void)onTimeOut;
        mTimerLimits.push_back(limit);
    }
    bool IsTooltipVisible() const override { return mTooltipVisible; }
    int GetMode() const override { return mMode; }
    // Its mode, as an int32.
    void SaveState(Lume::BinaryOArchive& ar) override;
    void LoadState(Lume::BinaryIArchive& ar) override;
    bool IsTrophyPopupShown() const override { return mTrophyShown; }
    bool IsQuestionScreenVisible() const override { return mQuestionVisible; }
    bool AreButtonsLocked() const override { return mButtonsLocked; }

    static constexpr std::uint32_t kOverlayColor = 0xFFFF0000u;

    GamesBase* mOwner = nullptr;
    std::vector<std::string> mCalls;
    std::vector<std::string>* mDrawLog = nullptr;
    int mTicks = 0;
    float mSceneTime = 0.0f;
    int mOverlaysDrawn = 0;
    bool mMenuOpen = false;
    mutable bool mMenuOpenAsked = false;
    bool mTrophyShown = false;
    bool mQuestionVisible = false;
    bool mButtonsLocked = false;
    std::int32_t mMode = 0;
    std::vector<std::string> mModeCalls;
    std::vector<float> mTimerLimits;
    std::int32_t mPendingMode = 0;
    Callback mOnModeChanged;
    bool mTooltipVisible = false;

private:
    friend class boost::serialization::access;
    template <class Archive> void serialize(Archive& ar, const unsigned int)
    {
        ar& boost::serialization::base_object<TMenuIntereface>(*this);
    }
};

// Gives every new game screen a RecordingMenu, or none when told so.
class TestMenuSpawner : public TMenuSpawner {
public:
    std::shared_ptr<TMenuIntereface> CreateMenu(GamesBase* owner) override;

    bool mGiveBars = true;
    std::vector<std::shared_ptr<RecordingMenu>> mMenus;
};

using StatsEventLog = ProfileTesting::EventLog;

// A profile named "Tester", not made active, whose statistics events, for any
// screen, land in events as ("stats", event).
std::shared_ptr<PlayerProfile> MakeRecordedTestProfile(StatsEventLog& events);
// The event names recorded in events since the last call; events is emptied.
std::vector<std::string> TakeEventNames(StatsEventLog& events);

// A game test with the test spawner installed and the process-wide game
// values reset around it.
class GameScreenTest : public GameTest {
protected:
    GameScreenTest();
    ~GameScreenTest() override;

    // A new TestScreen pushed on the stack (which adds it to the window, so it
    // starts); its bar is the last the spawner made, when it made one.
    std::shared_ptr<TestScreen> PushTestScreen();
    // A TestScreen constructed and not added anywhere.
    std::shared_ptr<TestScreen> MakeTestScreen();
    // The bar of a screen, when the spawner gave it one.
    static RecordingMenu* BarOf(const GamesBase& screen);

    // An active profile named "Tester" whose statistics events, for any
    // screen, land in mStatsEvents as ("stats", event).
    std::shared_ptr<PlayerProfile> ActivateTestProfile();
    // The event names recorded since the last call.
    std::vector<std::string> TakeStatsEvents();

    TestMenuSpawner mSpawner;
    StatsEventLog mStatsEvents;
};

} // namespace Lume::Testing

BOOST_CLASS_EXPORT_KEY2(Lume::Testing::RecordingMenu, "RecordingMenu")
