// The stalactite melody on the minigame host: opened from the test opener over
// the built sample data with the real menu bar and a scene whose melodies
// have 3, 4 and 5 notes (fixtures/melodies-of-three-four-five), the
// stalactites struck through the window. The melody text, the tutorial and
// the three melodies to the win, the strike rules, the hint, the skip, the
// stored melodies, the water's timing and the cursor.
#include "minigames/H1OrderGame.h"

#include "app/AppGlobals.h"
#include "common/Format.h"
#include "common/Log.h"
#include "common/RuntimeRand.h"
#include "clips/Clip.h"
#include "clips/ClipBase.h"
#include "clips/Scene.h"
#include "game/Hint.h"
#include "game/TutorialArrow.h"
#include "locations/support/FixtureProperties.h"
#include "minigames/support/MinigameTestSupport.h"
#include "objects/ActiveObject.h"
#include "profiles/PlayerProfile.h"
#include "scene/TransModifiers.h"
#include "widgets/ButtonEx.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace Lume::Testing {
namespace {

using Strings = std::vector<std::string>;
using Melody = TH1OrderGame::Melody;

// --- The melody text ---------------------------------------------------------------------

TEST(H1OrderMelodyText, TokensSplitAtRunsOfSpacesAndBadNotesAreDropped)
{
    Strings log;
    // The handler writes into the local vector, so the lines of each case can be counted after
    // ParseMelody returns.
    SetLogHandler([&](const char* format, va_list args) { log.push_back(VFormatString(format, args)); });
    struct {
        const wchar_t* text;
        Melody notes;
        // Lines the parser must log. A token with a colon costs one line when its number is out of
        // range or does not read; a token without a colon, like the x of "x 3:1", is dropped
        // without a line.
        int logLines;
    } cases[] = {
        {TH1OrderGame::kDefaultMelody,
         {{0, 1.5f}, {2, 0.5f}, {1, 1.0f}, {3, 0.8f}, {2, 0.5f}, {5, 1.5f}, {7, 1.0f}},
         0},
        {L"x 3:1", {{3, 1.0f}}, 0},
        {L"  4:0.2   ", {{4, 0.2f}}, 0},
        {L"", {}, 0},
        // Only the first colon divides: the duration reads up to the second one.
        {L"1:2:5", {{1, 2.0f}}, 0},
        // Outside the eight stalactites, or numbers that do not read.
        {L"8:1 -1:0.5 6:0.4", {{6, 0.4f}}, 2},
        {L"a:1 2:b :3 5:0.1", {{5, 0.1f}}, 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(std::wstring(c.text)));
        log.clear();
        const Melody notes = TH1OrderGame::ParseMelody(c.text);
        // A wrong size stops the test here, because the loop below reads both lists by the same
        // index.
        ASSERT_EQ(notes.size(), c.notes.size());
        for (std::size_t i = 0; i < notes.size(); ++i) {
            EXPECT_EQ(notes[i].first, c.notes[i].first) << i;
            EXPECT_FLOAT_EQ(notes[i].second, c.notes[i].second) << i;
        }
        EXPECT_EQ(int(log.size()), c.logLines);
    }
    // The handler refers to the local log, so it has to be removed before that vector goes.
    SetLogHandler(nullptr);
}

// --- The screen on the host --------------------------------------------------------------

struct sOrderEvent {
    std::string name;
    float time = 0.0f;
    // Only effects fill in the position; a sound is recorded with its name and time, and leaves x
    // and y at zero.
    float x = 0.0f;
    float y = 0.0f;
};

// The screen with its sounds and effects recorded with their game time.
class OrderHostScreen : public TH1OrderGame {
public:
    // The map belongs to the fixture and is held by pointer, so it has to outlive the calls to
    // PlaySoundById.
    OrderHostScreen(LumeAppBase* app, std::map<int, std::string>* soundNames)
        : TH1OrderGame(app), mpSoundNames(soundNames)
    {
    }
    // Records first and then forwards, so the real sound still plays and a call counts whatever
    // the base class answers. An id that the fixture did not look up is recorded as its number in
    // text.
    bool PlaySoundById(int id, int pan, double volume, bool loop, float stopAfter, bool fadeOnStop) override
    {
        const auto found = mpSoundNames->find(id);
        mSounds.push_back(
            {found != mpSoundNames->end() ? found->second : std::to_string(id), gGameTimeSeconds});
        return TH1OrderGame::PlaySoundById(id, pan, volume, loop, stopAfter, fadeOnStop);
    }
    // Records the id, time and place before forwarding, so an effect is listed even when the base
    // class returns no particle system.
    std::shared_ptr<Pfx::pfxParticleSystem> SpawnParticles(const std::string& id, float x, float y,
                                                           bool managerDraws) override
    {
        mEffects.push_back({id, gGameTimeSeconds, x, y});
        return TH1OrderGame::SpawnParticles(id, x, y, managerDraws);
    }
    // Counts over the whole life of the screen. No test empties mSounds, so an expected count
    // includes sounds from earlier melodies.
    int Count(const std::string& name) const
    {
        return int(std::count_if(mSounds.begin(), mSounds.end(),
                                 [&](const sOrderEvent& e) { return e.name == name; }));
    }
    // The stalactite numbers (1..8) struck since the mark, from their sounds.
    std::vector<int> StruckSince(std::size_t mark) const
    {
        // The prefix is 15 characters long, so substr(15) leaves the number: "SND_ORDER_SOUND3"
        // gives 3. These numbers are one higher than the indices that Strike and the melodies use.
        // Names without the prefix, such as "SND_ORDER_PLAY_MELODY", are passed over.
        std::vector<int> struck;
        for (std::size_t i = mark; i < mSounds.size(); ++i)
            if (mSounds[i].name.rfind("SND_ORDER_SOUND", 0) == 0)
                struck.push_back(std::stoi(mSounds[i].name.substr(15)));
        return struck;
    }
    // Searches from the newest sound back and gives null when the name was not heard. The pointer
    // leads into mSounds, so use it before the game runs on: another recorded sound may move the
    // elements.
    const sOrderEvent* Last(const std::string& name) const
    {
        for (auto it = mSounds.rbegin(); it != mSounds.rend(); ++it)
            if (it->name == name)
                return &*it;
        return nullptr;
    }

    std::map<int, std::string>* mpSoundNames;
    // Only grows, which is what lets a test keep its size as a mark and later read what came after
    // it.
    std::vector<sOrderEvent> mSounds;
    // Tests clear this list just before the action they examine, so unlike mSounds it may not hold
    // the whole history.
    std::vector<sOrderEvent> mEffects;
};

// Opens the screen by way of the opener and drives it through its real buttons. Helpers that go
// through Screen() dereference it without a check, except for the two waits, so a test first calls
// PushOrderOpener and then Launch or one of the waits.
class H1OrderScreenTest : public MinigameHostTest {
protected:
    H1OrderScreenTest()
    {
        // The group has to be loaded before the sounds are looked up below. A throw from the
        // constructor fails the test before its body runs.
        if (!mApp.mpResourceManager->LoadResources(TH1OrderGame::kGroupName))
            throw std::runtime_error("the stalactite melody's group does not load");
        // Strikes into a melody's middle want longer melodies than the sample data's.
        MountFixtureProperties(mRun, MinigameFixturePath("melodies-of-three-four-five"));
        // The game has turned its own cursors on by its menu.
        if (!mApp.App().UsesCustomCursors())
            throw std::runtime_error("the game's own cursors are off");
        // The screen plays sounds by id, while the tests speak of names. The table built here
        // turns the ids back into names, and a missing sound throws at once instead of showing up
        // later as a count of zero.
        Strings names{"SND_ORDER_PLAY_MELODY", "SND_ORDER_BAD_MOVE", "SND_ORDER_COUNTER",
                      "SND_COMMON_MG_START", "SND_COMMON_MG_FINISH"};
        for (int i = 1; i <= 8; ++i)
            names.push_back("SND_ORDER_SOUND" + std::to_string(i));
        for (const std::string& name : names) {
            const int id = mApp.mpResourceManager->GetSound(name);
            if (id < 0)
                throw std::runtime_error("no sound " + name);
            mSoundNames[id] = name;
        }
        // The handler holds this fixture, so the destructor has to take it away again.
        SetLogHandler(
            [this](const char* format, va_list args) { mLog.push_back(VFormatString(format, args)); });
        // A fixed seed makes the random draws of a test start from the same state on each run; the
        // water test sets further seeds itself.
        RuntimeSrand(1);
    }
    // Runs before the base class is destroyed, so mApp can still be used to empty the cursor slot
    // and return to the standard pointer.
    ~H1OrderScreenTest() override
    {
        SetLogHandler(nullptr);
        mApp.SetCursorImage(TH1OrderGame::kCursorIndex, nullptr);
        mApp.SetCursor(0);
    }

    void PushOrderOpener()
    {
        // The opener calls this function to make the screen. The screen's finish callback is
        // recorded under "stage" with its number, which after a finished melody is one more than
        // miMelodiesLeft: "stage 3" with two left, "stage 1" with none.
        PushOpener([this](MinigameOpener& opener) {
            auto screen = std::make_shared<OrderHostScreen>(&mApp.App(), &mSoundNames);
            screen->SetImage(mApp.FadeImage());
            screen->SetFinishCallback(opener.IntRecorder("stage"));
            return screen;
        });
    }
    OrderHostScreen* Screen() const
    {
        // Null before an opener is pushed and while it has made no screen. The opener keeps the
        // screen after it closes, so tests can still read its records then.
        return mOpener ? dynamic_cast<OrderHostScreen*>(mOpener->GetMinigame().get()) : nullptr;
    }
    TMenuWidget& Bar() const
    {
        // Needs a screen that already exists; a menu that is missing or of another type throws.
        auto* bar = dynamic_cast<TMenuWidget*>(Screen()->GetMenu().get());
        if (bar == nullptr)
            throw std::runtime_error("the screen has no bar");
        return *bar;
    }
    // Until the set-up has built the stalactites; the game time then.
    float WaitForSetUp()
    {
        // The first stalactite stands for all of them. The screen may still be covered at this
        // point, which is why delays counted from the set-up are timed with this helper and not
        // with WaitPlaying.
        if (!StepUntil([&] { return Screen() != nullptr && Screen()->mvStalactites[0] != nullptr; }))
            throw std::runtime_error("the stalactite melody was not set up");
        return gGameTimeSeconds;
    }
    // On top, uncovered, with its bar settled.
    OrderHostScreen& WaitPlaying()
    {
        // The order of the tests matters: the list of screens must not be empty before back() is
        // read, and GetMenu() must answer before Bar() is called, which throws without a bar.
        const bool playing = StepUntil([&] {
            OrderHostScreen* screen = Screen();
            if (screen == nullptr || mApp.mScreens.empty() || mApp.mScreens.back().get() != screen ||
                !screen->mvStalactites[0])
                return false;
            const std::shared_ptr<TWidgetFader>& fader = screen->GetScreenFader();
            return screen->GetMenu() && !(fader && fader->mVisible) && !Bar().IsInputBlocked() &&
                   !Bar().IsModeChanging();
        });
        if (!playing)
            throw std::runtime_error("the stalactite melody did not start");
        return *Screen();
    }
    OrderHostScreen& Launch()
    {
        // Game time passes before this returns, so without the tutorial the demonstration's delay
        // is already running.
        PressLaunch();
        return WaitPlaying();
    }
    // Stalactite index (0..7) struck through the window.
    void Strike(int index)
    {
        // Takes the index, not the number in the clip's name: Strike(0) is heard as
        // "SND_ORDER_SOUND1".
        Widget* button = Screen()->StalactiteButton(index);
        if (button == nullptr)
            throw std::runtime_error("no button for stalactite " + std::to_string(index + 1));
        PressButton(*button);
    }
    // The object of that name struck through the window.
    void StrikeObject(const std::string& name)
    {
        // Searches by object name instead of by index, so a test that uses it also checks that
        // "Stal3" really is the stalactite of note 2.
        for (const std::shared_ptr<ActiveObject>& object : Screen()->mvStalactites)
            if (object && object->GetName() == name && object->GetButton()) {
                PressButton(*object->GetButton());
                return;
            }
        throw std::runtime_error("no object " + name);
    }
    void WaitIdle()
    {
        // Returns at once when the screen is not busy. The limit of 3000 steps leaves room for the
        // delay and a whole demonstration.
        if (!StepUntil([&] { return !Screen()->mbBusy; }, 3000))
            throw std::runtime_error("the stalactites stay busy");
    }
    // The current melody struck from its first note, after its demonstration.
    void RepeatMelody()
    {
        // Strikes are ignored while the screen is busy, so the demonstration has to end first.
        WaitIdle();
        // A copy, because the last strike completes the melody and the screen then moves on to the
        // next one while this loop is still finishing.
        const Melody melody = Screen()->CurrentMelody();
        for (const TH1OrderGame::Note& note : melody)
            Strike(note.first);
    }
    std::shared_ptr<ClipBase> Find(const std::string& path) const
    {
        // Null without a current scene, so callers have to check before using the clip.
        return Screen()->GetCurrentScene() ? Screen()->GetCurrentScene()->FindObject(path) : nullptr;
    }
    bool Visible(const std::string& path) const
    {
        // Also false when the path leads to nothing or to something other than a Clip.
        const auto* clip = dynamic_cast<const Clip*>(Find(path).get());
        return clip != nullptr && clip->IsVisible();
    }
    bool Swinging(int index) const
    {
        // A stalactite swings while its clip carries a TWaver modifier. Index 0 belongs to
        // "Stal1Img".
        const std::shared_ptr<ClipBase> clip = Find(FormatString("_root.Stal%dImg", index + 1));
        return clip && std::dynamic_pointer_cast<TWaver>(clip->GetModifier()) != nullptr;
    }
    bool Logged(const std::string& part) const
    {
        return std::any_of(mLog.begin(), mLog.end(),
                           [&](const std::string& line) { return line.find(part) != std::string::npos; });
    }
    std::string OutputPath(const std::string& name) const
    {
        return std::string(LUME_ORDER_TEST_OUTPUT_DIR) + "/" + name;
    }

    // Filled by the constructor; the screens read it through a pointer.
    std::map<int, std::string> mSoundNames;
    Strings mLog;
};

// A profile that has not completed "TH1OrderGame" gets the tutorial, which holds the first
// demonstration back until a strike. After that the test goes through all three melodies to the
// win and the leave.
TEST_F(H1OrderScreenTest, ANewProfileFollowsTheTutorialAndRepeatsTheThreeMelodiesToTheWin)
{
    const std::shared_ptr<PlayerProfile> profile = UseProfile();
    PushOrderOpener();
    TakeStatsEvents();
    OrderHostScreen& screen = Launch();
    EXPECT_EQ(screen.Count("SND_COMMON_MG_START"), 1);
    EXPECT_EQ(Bar().GetMode(), 2);
    // The reported stage is 4 minus the melodies left, here 4 - 3 = 1.
    EXPECT_EQ(screen.miStageReported, 1);
    EXPECT_EQ(mApp.GetCursorImage(TH1OrderGame::kCursorIndex), screen.mpCursorImage);
    ASSERT_NE(screen.mpCursorImage, nullptr);

    // The tutorial: nothing is demonstrated until the first strike.
    EXPECT_EQ(ShownTutorialText(screen), L"Strike a stalactite to hear its note.");
    EXPECT_FALSE(screen.mbStarted);
    // This press only moves the tutorial on to its second text; it does not count as a strike.
    PressButton(*screen.GetBlockers()[4]);
    EXPECT_EQ(ShownTutorialText(screen), L"Listen: the stalactites play a melody.");
    const std::shared_ptr<TutorialArrow>& arrow = screen.GetTutorialArrow(2);
    ASSERT_NE(arrow, nullptr);
    const Widget& first = *screen.StalactiteButton(0);
    // The arrow has to point at the middle of the button: its left edge plus half its width,
    // within one pixel.
    EXPECT_NEAR(arrow->GetTargetX(), first.mX + float(first.mWidth) / 2.0f, 1.0f);
    EXPECT_NEAR(arrow->GetTargetY(), first.mY + float(first.mHeight) / 2.0f, 1.0f);
    // As long as the usual delay before a demonstration, so the silence shows that it waits for
    // the strike and not merely for time.
    Run(2.0f);
    EXPECT_TRUE(screen.StruckSince(0).empty());

    // The first strike: the recorded melody with every stalactite swinging;
    // the note-by-note demonstration 2.0 s later.
    std::size_t mark = screen.mSounds.size();
    Strike(0);
    const float struck = gGameTimeSeconds;
    EXPECT_EQ(screen.Count("SND_ORDER_PLAY_MELODY"), 1);
    EXPECT_TRUE(screen.StruckSince(mark).empty()) << "the first strike only starts the music";
    for (int i = 0; i < 8; ++i)
        EXPECT_TRUE(Swinging(i)) << i;
    EXPECT_TRUE(screen.mbBusy);
    ASSERT_TRUE(StepUntil([&] { return !screen.StruckSince(mark).empty(); }, 300));
    EXPECT_NEAR(gGameTimeSeconds - struck, 2.0f, 0.02f);
    WritePicture(OutputPath("melody-demo.png"));
    WaitIdle();
    // "Sequence1" holds the indices 0, 2, 1, which are heard as 1, 3, 2.
    EXPECT_EQ(screen.StruckSince(mark), (std::vector<int>{1, 3, 2})) << "\"Sequence1\"";

    // Its end: the third text with the arrow on stalactite 1, whose click is
    // a strike; then the last text, whose closing ends the tutorial.
    EXPECT_EQ(ShownTutorialText(screen), L"Now strike them in the same order.");
    EXPECT_NEAR(arrow->GetTargetX(), first.mX + float(first.mWidth) / 2.0f, 1.0f);
    EXPECT_FALSE(profile->HasCompleted("TH1OrderGame"));
    // Drops the events up to here, so that the count below covers just the one strike.
    TakeStatsEvents();
    mark = screen.mSounds.size();
    Strike(0);
    EXPECT_EQ(screen.StruckSince(mark), std::vector<int>{1});
    EXPECT_EQ(CountOf(TakeStatsEvents(), "MoveCorrect"), 1);
    EXPECT_EQ(ShownTutorialText(screen), L"Now strike the stalactites in the order of the melody.");
    AdvanceTutorial();
    Run(0.3f);
    EXPECT_TRUE(profile->HasCompleted("TH1OrderGame"));
    EXPECT_TRUE(Bar().IsFilling() || Bar().GetTimeLeft() > 0.0f) << "the 60 s count-down runs";

    // The rest of the first melody, then the second and the third: after each
    // the top water layer sinks and the location hears the melodies left.
    Strike(2);
    // The tutorial's strike already counted as the first note of 0, 2, 1, so this third one
    // completes the melody.
    Strike(1);
    // Reading the calls does not empty the list, so each later expectation repeats the earlier
    // entries.
    EXPECT_EQ(CallsWithArguments(), Strings{"stage 3"});
    EXPECT_EQ(screen.miMelodiesLeft, 2);
    // The water waits 0.5 s before it sinks, so after a second the picture shows it on its way.
    Run(1.0f);
    WritePicture(OutputPath("melody-water.png"));
    RepeatMelody();
    EXPECT_EQ(CallsWithArguments(), (Strings{"stage 3", "stage 2"}));
    RepeatMelody();
    // Both the finish sound, 0.5 s later, and the leave, 2.0 s later, are measured from this last
    // strike.
    const float won = gGameTimeSeconds;
    EXPECT_EQ(CallsWithArguments(), (Strings{"stage 3", "stage 2", "stage 1"}));
    EXPECT_EQ(screen.miMelodiesLeft, 0);
    ASSERT_TRUE(StepUntil([&] { return screen.Count("SND_COMMON_MG_FINISH") == 1; }, 100));
    EXPECT_NEAR(gGameTimeSeconds - won, 0.5f, 0.02f);
    const std::vector<std::string> events = TakeStatsEvents();
    EXPECT_EQ(CountOf(events, "StageSolved"), 3);
    EXPECT_EQ(CountOf(events, "MoveIncorrect"), 0);
    // The finish sound came at about 0.5 s, so this reaches about 1.9 s, just before the leave is
    // due.
    Run(1.4f);
    EXPECT_EQ(mApp.mScreens.back().get(), &screen) << "the leave starts 2.0 s after the last note";
    ASSERT_TRUE(StepUntil([&] { return mApp.mScreens.back().get() != &screen; }, 500));
    EXPECT_GE(gGameTimeSeconds - won, 2.0f);
    ASSERT_TRUE(RunUntilBack());
    EXPECT_EQ(CountOf(TakeStatsEvents(), "MinigameWon"), 1);
    // The fallback -9 is not a count of melodies, so a missing key cannot pass for the stored 0.
    EXPECT_EQ(profile->GetInt("H1Order", -9), 0);
    EXPECT_EQ(mApp.GetCursor(), 0);
    // A win ends its reports at "stage 1"; "stage 0" comes only from the skip.
    EXPECT_EQ(CallsWithArguments(), (Strings{"stage 3", "stage 2", "stage 1", "exit 0"}));
    EXPECT_TRUE(std::filesystem::exists(OutputPath("melody-demo.png")));
    EXPECT_TRUE(std::filesystem::exists(OutputPath("melody-water.png")));
}

TEST_F(H1OrderScreenTest, WithoutTheTutorialTheDemonstrationStartsAtOnceAndTheFirstStrikeCounts)
{
    // The names given here are the tutorials the profile has already completed.
    UseProfile({"TH1OrderGame"});
    PushOrderOpener();
    PressLaunch();
    // Taken before WaitPlaying, because the 2.0 s run from the set-up and not from the moment the
    // screen is uncovered.
    const float setUp = WaitForSetUp();
    OrderHostScreen& screen = WaitPlaying();
    EXPECT_TRUE(screen.mbStarted);
    ASSERT_TRUE(StepUntil([&] { return !screen.StruckSince(0).empty(); }, 300));
    EXPECT_NEAR(gGameTimeSeconds - setUp, 2.0f, 0.02f);
    EXPECT_EQ(screen.Count("SND_ORDER_PLAY_MELODY"), 0);

    // Strikes during the demonstration are ignored: only its own notes sound.
    Strike(5);
    Strike(7);
    EXPECT_TRUE(screen.mvInput.empty());
    // So is a hint.
    EXPECT_FALSE(screen.ShowHintNow());
    WaitIdle();
    EXPECT_EQ(screen.StruckSince(0), (std::vector<int>{1, 3, 2}));
    // Neither 5 nor 7 belongs to the melody 0, 2, 1, so a strike that was taken as input would
    // have sounded as a bad move.
    EXPECT_EQ(screen.Count("SND_ORDER_BAD_MOVE"), 0);
    TakeStatsEvents();
    const std::size_t mark = screen.mSounds.size();
    Strike(0);
    EXPECT_EQ(screen.StruckSince(mark), std::vector<int>{1});
    // The input holds indices, so the strike heard as 1 is stored as 0.
    EXPECT_EQ(screen.mvInput, std::vector<int32_t>{0});
    EXPECT_EQ(CountOf(TakeStatsEvents(), "MoveCorrect"), 1);
}

TEST_F(H1OrderScreenTest, AWrongFourthStrikeDemonstratesTheSameMelodyAgain)
{
    // One melody left selects index (3 - 1) % 3 = 2, the five-note melody, which leaves room for a
    // mistake in its middle.
    UseProfile({"TH1OrderGame"}, {{"H1Order", 1}});
    PushOrderOpener();
    OrderHostScreen& screen = Launch();
    WaitIdle();
    const Melody melody = screen.CurrentMelody();
    ASSERT_EQ(melody.size(), 5u) << "\"Sequence3\"";
    for (int i = 0; i < 3; ++i)
        Strike(melody[std::size_t(i)].first);
    EXPECT_EQ(screen.mvInput.size(), 3u);
    TakeStatsEvents();
    screen.mEffects.clear();
    // The next index, wrapped to stay within 0..7, differs from the right one: 3 gives 4, and 7
    // gives 0.
    const int wrong = (melody[3].first + 1) % 8;
    std::size_t mark = screen.mSounds.size();
    Strike(wrong);
    const float struck = gGameTimeSeconds;
    EXPECT_EQ(screen.StruckSince(mark), std::vector<int>{wrong + 1}) << "the wrong one sounds too";
    ASSERT_FALSE(screen.mEffects.empty());
    EXPECT_EQ(screen.mEffects.back().name, "PARTICLE_MARCO_H_SOUND_EFFECT_BAD");
    EXPECT_EQ(screen.Count("SND_ORDER_BAD_MOVE"), 1);
    EXPECT_EQ(CountOf(TakeStatsEvents(), "MoveIncorrect"), 1);
    EXPECT_TRUE(screen.mvInput.empty());
    EXPECT_TRUE(screen.mbBusy);

    // A new mark after the wrong stalactite's own sound, which would otherwise be taken for the
    // first note of the demonstration.
    mark = screen.mSounds.size();
    ASSERT_TRUE(StepUntil([&] { return !screen.StruckSince(mark).empty(); }, 300));
    EXPECT_NEAR(gGameTimeSeconds - struck, 2.0f, 0.02f);
    WaitIdle();
    std::vector<int> expected;
    for (const TH1OrderGame::Note& note : melody)
        expected.push_back(note.first + 1);
    EXPECT_EQ(screen.StruckSince(mark), expected) << "the same melody from its start";
    // A mistake reports nothing to the location.
    EXPECT_TRUE(CallsWithArguments().empty());
}

TEST_F(H1OrderScreenTest, AHintAfterThreeStrikesOfASevenNoteMelodyPlaysTheLastFourByTheirObjects)
{
    UseProfile({"TH1OrderGame"});
    PushOrderOpener();
    OrderHostScreen& screen = Launch();
    WaitIdle();
    // The code's own melody, struck by the objects' names.
    screen.mvSequences[0] = TH1OrderGame::ParseMelody(TH1OrderGame::kDefaultMelody);
    // With three melodies left the current one is index 0, the one just replaced. It has to be
    // started again for the new notes to take effect.
    screen.StartMelody(true);
    WaitIdle();
    // The default melody has the indices 0, 2, 1, 3, 2, 5, 7. These three names are its first
    // notes, which leaves Stal4, Stal3, Stal6 and Stal8 for the hint.
    for (const char* name : {"Stal1", "Stal3", "Stal2"})
        StrikeObject(name);
    ASSERT_EQ(screen.mvInput.size(), 3u);

    const std::size_t mark = screen.mSounds.size();
    EXPECT_TRUE(screen.ShowHintNow());
    const float asked = gGameTimeSeconds;
    EXPECT_TRUE(screen.mbBusy);
    WaitIdle();
    EXPECT_EQ(screen.StruckSince(mark), (std::vector<int>{4, 3, 6, 8}));
    // Each note's duration is the pause after it: 2.0, then 0.8, 0.5, 1.5
    // (each queued note starts its wait in the pass after the one that queued it).
    std::vector<float> times;
    for (std::size_t i = mark; i < screen.mSounds.size(); ++i)
        if (screen.mSounds[i].name.rfind("SND_ORDER_SOUND", 0) == 0)
            times.push_back(screen.mSounds[i].time - asked);
    ASSERT_EQ(times.size(), 4u);
    // Running sums of the pauses: 2.0, then 2.0 + 0.8 = 2.8, 2.8 + 0.5 = 3.3 and 3.3 + 1.5 = 4.8.
    // The last note's own 1.0 s has no note after it. The tolerance below grows with k, since each
    // queued note may add one pass.
    const float expected[] = {2.0f, 2.8f, 3.3f, 4.8f};
    for (std::size_t k = 0; k < 4; ++k)
        EXPECT_NEAR(times[k], expected[k], 0.02f + 0.01f * float(k)) << k;
    EXPECT_EQ(screen.mvInput.size(), 3u) << "the input is kept";

    for (const char* name : {"Stal4", "Stal3", "Stal6", "Stal8"})
        StrikeObject(name);
    // The three strikes kept from before the hint and these four make up the seven notes, so the
    // melody counts as finished.
    EXPECT_EQ(CallsWithArguments(), Strings{"stage 3"});
}

TEST_F(H1OrderScreenTest, TheSkipTellsEveryValueDownToZeroAndLeavesOnce)
{
    struct {
        const char* name;
        int stored;
        // Melodies repeated before the skip; the skip comes 1.8 s after the
        // last, so that its leave is still fading when the win's leave falls due.
        int repeated;
        // The skip reports from the melodies left down to 0. With three left that is 3, 2, 1, 0;
        // after a win only 0 remains, behind the "stage 1" that the last melody reported itself.
        Strings calls;
        const char* won;
        // Skipping a fresh game leaves the stored 3 as it was, while the melody that won the
        // second case has already brought 1 down to 0.
        int storedAfter;
    } cases[] = {
        {"from a fresh game", 3, 0, {"stage 3", "stage 2", "stage 1", "stage 0", "exit 0"}, "StageFailed", 3},
        // The bar's end button pressed while the win waits for its leave.
        {"while the win waits", 1, 1, {"stage 1", "stage 0", "exit 0"}, "StageSolved", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::shared_ptr<PlayerProfile> profile = UseProfile({"TH1OrderGame"}, {{"H1Order", c.stored}});
        PushOrderOpener();
        OrderHostScreen& screen = Launch();
        for (int i = 0; i < c.repeated; ++i)
            RepeatMelody();
        Run(1.8f);
        // Removes the events of the repeated melodies, so that the count after the skip covers
        // only the leave.
        TakeStatsEvents();
        screen.SkipGame();
        EXPECT_TRUE(screen.mbBusy);
        ASSERT_TRUE(RunUntilBack());
        // Time for a second leave to show itself as an extra call, as the win's own leave falls
        // due 0.2 s after the skip.
        Run(2.0f);
        EXPECT_EQ(CallsWithArguments(), c.calls);
        const std::vector<std::string> events = TakeStatsEvents();
        EXPECT_EQ(CountOf(events, c.won), 1) << "one leave";
        EXPECT_EQ(profile->GetInt("H1Order", -9), c.storedAfter) << "the skip keeps the melodies left";
        // The finish sound belongs to the win, so the skip adds none: zero in the first case, and
        // one in the second from the melody repeated before it.
        EXPECT_EQ(screen.Count("SND_COMMON_MG_FINISH"), c.repeated);
        mOpener->mCalls.clear();
    }
}

TEST_F(H1OrderScreenTest, TheStoredMelodiesChooseTheWaterTheStageAndTheMelody)
{
    struct {
        int stored;
        // The stored value brought into 0..3: -4 becomes 0 and 9 becomes 3, each with a log line.
        int left;
        bool clampLogged;
        std::vector<bool> waterShown; // Stal1Bkg .. Stal3Bkg
    } cases[] = {
        {3, 3, false, {true, true, true}},   {2, 2, false, {true, true, false}},
        {1, 1, false, {true, false, false}}, {-4, 0, true, {true, false, false}},
        {9, 3, true, {true, true, true}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored);
        mLog.clear();
        UseProfile({"TH1OrderGame"}, {{"H1Order", c.stored}});
        PushOrderOpener();
        OrderHostScreen& screen = Launch();
        EXPECT_EQ(screen.miMelodiesLeft, c.left);
        EXPECT_EQ(Logged("of 'H1Order' is outside 0..3"), c.clampLogged);
        // As many layers show as there are melodies left, but at least one: with none left the
        // first still shows.
        for (int k = 1; k <= 3; ++k)
            EXPECT_EQ(Visible(FormatString("_root.Stal%dBkg", k)), c.waterShown[std::size_t(k - 1)]) << k;
        EXPECT_EQ(screen.miStageReported, 4 - c.left);
        WaitIdle();
        // Three left gives index 0, two give 1 and one gives 2. With none left the remainder turns
        // 3 back into 0, so the first melody is played.
        const Melody& expected = screen.mvSequences[std::size_t((3 - c.left) % 3)];
        std::vector<int> notes;
        for (const TH1OrderGame::Note& note : expected)
            notes.push_back(note.first + 1);
        // Nothing has been struck yet, so the whole record up to here is the demonstration.
        EXPECT_EQ(screen.StruckSince(0), notes);
        screen.SkipGame();
        ASSERT_TRUE(RunUntilBack());
    }
}

TEST_F(H1OrderScreenTest, ClosingAfterTwoMelodiesStoresOneAndTheNextOpeningPlaysTheThird)
{
    const std::shared_ptr<PlayerProfile> profile = UseProfile({"TH1OrderGame"});
    PushOrderOpener();
    OrderHostScreen& screen = Launch();
    RepeatMelody();
    RepeatMelody();
    EXPECT_EQ(CallsWithArguments(), (Strings{"stage 3", "stage 2"}));
    // An ordinary leave, neither win nor skip, which has to store the one melody left.
    screen.Leave();
    ASSERT_TRUE(RunUntilBack());
    EXPECT_EQ(profile->GetInt("H1Order", -9), 1);

    // The same opener shows the same screen again, so the reference above stays valid and its
    // records go on.
    PressLaunch();
    WaitPlaying();
    EXPECT_EQ(mOpener->mMinigamesMade, 1);
    // One melody left makes this 4 - 1 = 3.
    EXPECT_EQ(screen.miStageReported, 3);
    EXPECT_FALSE(Visible("_root.Stal2Bkg"));
    RepeatMelody();
    EXPECT_EQ(CallsWithArguments(), (Strings{"stage 3", "stage 2", "exit 0", "stage 1"}));
}

TEST_F(H1OrderScreenTest, TheWaterSinksAtOneOfFourSpeedsAndTheCounterFollowsItsDistance)
{
    std::map<int, int> speeds;
    for (const unsigned seed : {1u, 2u, 3u, 5u, 8u, 13u}) {
        SCOPED_TRACE(seed);
        UseProfile({"TH1OrderGame"});
        PushOrderOpener();
        OrderHostScreen& screen = Launch();
        WaitIdle();
        const std::shared_ptr<ClipBase> water = Find("_root.Stal3Bkg");
        ASSERT_NE(water, nullptr);
        const LumeVector2 before = water->GetPosition();
        // Seeded after the opening and the demonstration, so whatever they drew does not shift the
        // speed drawn for this melody.
        RuntimeSrand(seed);
        const Melody melody = screen.CurrentMelody();
        for (const TH1OrderGame::Note& note : melody)
            Strike(note.first);
        const float done = gGameTimeSeconds;
        ASSERT_EQ(CallsWithArguments().back(), "stage 3");
        // Stops just short of the 0.5 s wait, when the water must not have moved.
        Run(0.45f);
        EXPECT_FLOAT_EQ(water->GetPosition().y, before.y) << "the water waits 0.5 s";
        Run(0.65f);
        const float speed = (water->GetPosition().y - before.y) / 0.5f;
        const int rounded = int(std::lround(speed));
        EXPECT_NEAR(speed, float(rounded), 0.5f);
        EXPECT_TRUE(rounded == 200 || rounded == 210 || rounded == 220 || rounded == 230) << speed;
        ++speeds[rounded];
        // Distance to the level at 700 divided by the speed, plus the wait. Water that starts at
        // 300 and sinks at 200 a second would arrive after 400 / 200 + 0.5 = 2.5 s.
        const float expected = std::fabs(before.y - 700.0f) / float(rounded) + 0.5f;
        ASSERT_TRUE(StepUntil([&] { return screen.Count("SND_ORDER_COUNTER") == 1; }, 500));
        EXPECT_NEAR(screen.Last("SND_ORDER_COUNTER")->time - done, expected, 0.02f);
        const auto sparkle =
            std::find_if(screen.mEffects.begin(), screen.mEffects.end(),
                         [](const sOrderEvent& e) { return e.name == "PARTICLE_MARCO_H_WATER_SPARKLE"; });
        ASSERT_NE(sparkle, screen.mEffects.end());
        EXPECT_NEAR(sparkle->time - done, expected, 0.02f);
        EXPECT_FLOAT_EQ(sparkle->x, before.x);
        EXPECT_FLOAT_EQ(sparkle->y, 700.0f) << "at the scene's \"WaterLevel\"";
        screen.SkipGame();
        ASSERT_TRUE(RunUntilBack());
    }
    // The six seeds must give at least two different speeds; which seed gives which speed is left
    // open.
    EXPECT_GT(speeds.size(), 1u) << "the speed is drawn";
}

TEST_F(H1OrderScreenTest, AStalactiteOrWaterClipMissingFromTheSceneOnlyLosesItsAnimation)
{
    UseProfile({"TH1OrderGame"});
    PushOrderOpener();
    OrderHostScreen& screen = Launch();
    WaitIdle();
    const Melody melody = screen.CurrentMelody();
    ASSERT_FALSE(melody.empty());
    // The last note of 0, 2, 1 is index 1, so "Stal2Img" is removed. It occurs once in the melody,
    // which is why exactly one effect is missing below.
    const int missing = melody.back().first;
    const std::shared_ptr<ClipBase> root = screen.GetCurrentScene()->GetRoot();
    ASSERT_TRUE(root->RemoveChild(FormatString("Stal%dImg", missing + 1)));
    // With three melodies left this is the top layer, the one that would sink when the melody is
    // finished.
    ASSERT_TRUE(root->RemoveChild("Stal3Bkg"));
    // Drops the effects of the demonstration, which played while the clip was still there.
    screen.mEffects.clear();
    const std::size_t mark = screen.mSounds.size();
    for (const TH1OrderGame::Note& note : melody)
        Strike(note.first);
    std::vector<int> expected;
    for (const TH1OrderGame::Note& note : melody)
        expected.push_back(note.first + 1);
    EXPECT_EQ(screen.StruckSince(mark), expected) << "the stalactite without its clip still sounds";
    EXPECT_EQ(screen.mEffects.size(), melody.size() - 1) << "but shows no effect";
    EXPECT_EQ(CallsWithArguments(), Strings{"stage 3"});
    Run(2.0f);
    EXPECT_EQ(screen.Count("SND_ORDER_COUNTER"), 0) << "no water, no counter";
    EXPECT_EQ(screen.miMelodiesLeft, 2);
    // The next demonstration and its strikes have to run with both clips still gone.
    RepeatMelody();
    EXPECT_EQ(CallsWithArguments(), (Strings{"stage 3", "stage 2"})) << "the game goes on";
}

TEST_F(H1OrderScreenTest, TheMacheteShowsOnlyWhileNothingNeedsTheStandardPointer)
{
    UseProfile({"TH1OrderGame"});
    PushOrderOpener();
    {
        OrderHostScreen& screen = Launch();
        struct {
            const char* name;
            // Switches the named state on or off. The last case inverts its flag, since the state
            // it names is the custom cursors being off.
            std::function<void(bool)> set;
        } cases[] = {
            {"pause menu open", [&](bool on) { Bar().SetMenuOpen(on); }},
            {"trophy pop-up", [&](bool on) { Bar().ShowTrophyPopup(on); }},
            {"custom cursors off", [&](bool on) { mApp.App().EnableCustomCursors(!on); }},
        };
        Run(0.05f);
        EXPECT_EQ(mApp.GetCursor(), TH1OrderGame::kCursorIndex) << "during play";
        for (const auto& c : cases) {
            SCOPED_TRACE(c.name);
            c.set(true);
            // The pointer has to follow within 0.02 s, both when the state begins and when it
            // ends.
            Run(0.02f);
            EXPECT_EQ(mApp.GetCursor(), 0);
            c.set(false);
            Run(0.02f);
            EXPECT_EQ(mApp.GetCursor(), TH1OrderGame::kCursorIndex);
        }
        // The question screen, opened from the bar.
        Bar().OnQuestionClicked();
        Run(0.05f);
        ASSERT_TRUE(Bar().IsQuestionScreenVisible());
        EXPECT_EQ(mApp.GetCursor(), 0);

        // The picture taken away is given again.
        mApp.SetCursorImage(TH1OrderGame::kCursorIndex, nullptr);
        // The screen fills the empty slot again even though the question screen is still open and
        // the standard pointer is in use.
        Run(0.02f);
        EXPECT_EQ(mApp.GetCursorImage(TH1OrderGame::kCursorIndex), screen.mpCursorImage);

        screen.SkipGame();
        ASSERT_TRUE(RunUntilBack());
        EXPECT_EQ(mApp.GetCursor(), 0) << "after removal";
        // Leaving changes only the pointer in use; the picture stays in its slot as long as the
        // screen is merely closed.
        EXPECT_NE(mApp.GetCursorImage(TH1OrderGame::kCursorIndex), nullptr);
    }
    {
        // A second instance that is never shown. It is destroyed at the closing brace, after which
        // the slot that the first screen left filled has to be empty.
        auto destroyed = std::make_shared<TH1OrderGame>(&mApp.App());
    }
    EXPECT_EQ(mApp.GetCursorImage(TH1OrderGame::kCursorIndex), nullptr) << "after destruction";
}

} // namespace
} // namespace Lume::Testing
