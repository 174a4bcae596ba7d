// The wheel puzzle's model: the turn rule, the links, the scramble, the
// stage targets, the settings and the stored stage; the table's angles; the
// hint's search and how many arrows it shows.
#include "minigames/Wheels2D.h"
#include "minigames/Wheels2DHint.h"

#include "common/Format.h"
#include "common/Log.h"
#include "common/RuntimeRand.h"
#include "clips/Scene.h"
#include "game/GameTestSupport.h"
#include "profiles/PlayerProfile.h"

#include <gtest/gtest.h>

#include <cstdarg>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace Lume::Testing {
namespace {

class WheelsTestScreen : public TMinigameWheels2D {
public:
    using TMinigameWheels2D::TMinigameWheels2D;
    void Start() override {}
    void Leave() override {}

    void SetPosition(int target, std::vector<int> orientations, std::vector<int> links)
    {
        miTarget = target;
        miWheels = int(orientations.size());
        mviOrientation = std::move(orientations);
        mviLink = std::move(links);
    }
    void SetWheels(int wheels) { miWheels = wheels; }

    bool PlaySound(const std::string& name, int pan, double volume, bool loop, float stopAfter,
                   bool fadeOnStop) override
    {
        (void)loop, (void)stopAfter, (void)fadeOnStop;
        mSounds.push_back(FormatString("%s %d %.2f", name.c_str(), pan, volume));
        return true;
    }
    // Arrows as "wheel order at <seconds since the hint>".
    void ShowHintArrow(int wheel, int order) override
    {
        mArrows.push_back(FormatString("%d %d at %.1f", wheel, order, double(mClock)));
    }
    // Runs the screen's commands for the seconds, in ticks of 0.01 s.
    void RunCommands(float seconds)
    {
        for (int tick = 0; tick < int(seconds * 100.0f + 0.5f); ++tick) {
            GetCommandManager().Update(0.01f);
            mClock += 0.01f;
        }
    }

    std::vector<std::string> mSounds;
    std::vector<std::string> mArrows;
    float mClock = 0.0f;
    void SetMaxWheels(int maxWheels) { miMaxWheels = maxWheels; }
};

class Wheels2DTest : public GameTest {
protected:
    Wheels2DTest()
    {
        SetLogHandler(
            [this](const char* format, va_list args) { mLog.push_back(VFormatString(format, args)); });
    }
    ~Wheels2DTest() override
    {
        SetLogHandler(nullptr);
        SetActiveProfile(nullptr);
    }

    std::shared_ptr<WheelsTestScreen> MakeWheels(const std::string& prefix = "D")
    {
        auto wheels = std::make_shared<WheelsTestScreen>(&mApp, prefix);
        wheels->mWeakSelf = wheels;
        return wheels;
    }

    std::vector<std::string> mLog;
};

// Wheels 1 .. 5 linked 0 -> 2 -> 4 -> 1 -> 3 -> 0.
const std::vector<int> kFiveLinks = {2, 3, 4, 0, 1};

TEST_F(Wheels2DTest, ATurnMovesTheWheelAndItsLinkTheSameWayAndWraps)
{
    struct Case {
        const char* name;
        std::vector<int> before;
        bool forward;
        int wheel;
        std::vector<int> after;
    };
    const std::vector<Case> cases = {
        {"forward", {0, 1, 2, 3, 0}, true, 0, {1, 1, 3, 3, 0}},
        {"forward wraps 3 to 0 on the link", {0, 1, 2, 3, 0}, true, 1, {0, 2, 2, 0, 0}},
        {"backward wraps 0 to 3", {0, 1, 2, 3, 0}, false, 4, {0, 0, 2, 3, 3}},
        {"backward", {2, 2, 2, 2, 2}, false, 3, {1, 2, 2, 1, 2}},
        {"a wheel off the table turns nothing", {2, 2, 2, 2, 2}, true, 5, {2, 2, 2, 2, 2}},
        {"nor does a negative one", {2, 2, 2, 2, 2}, true, -1, {2, 2, 2, 2, 2}},
    };
    const auto wheels = MakeWheels();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        wheels->SetPosition(1, c.before, kFiveLinks);
        wheels->RotateWheel(c.forward, c.wheel, false);
        EXPECT_EQ(wheels->GetOrientations(), c.after);
        EXPECT_EQ(wheels->GetLinks(), kFiveLinks);
    }
}

TEST_F(Wheels2DTest, FourTurnsEitherWayRestoreEveryWheel)
{
    const auto wheels = MakeWheels();
    const std::vector<int> start = {0, 1, 2, 3, 1};
    for (bool forward : {true, false}) {
        for (int wheel = 0; wheel < 5; ++wheel) {
            wheels->SetPosition(1, start, kFiveLinks);
            for (int turn = 1; turn <= 4; ++turn) {
                wheels->RotateWheel(forward, wheel, false);
                if (turn < 4)
                    EXPECT_NE(wheels->GetOrientations(), start) << "wheel " << wheel << " turn " << turn;
            }
            EXPECT_EQ(wheels->GetOrientations(), start)
                << "wheel " << wheel << (forward ? " forward" : " back");
        }
    }
}

TEST_F(Wheels2DTest, SolvedOnlyWhenEveryWheelInPlayShowsTheTarget)
{
    const auto wheels = MakeWheels();
    wheels->SetPosition(2, {2, 2, 2, 2, 0}, kFiveLinks);
    EXPECT_FALSE(wheels->IsSolved());
    // The fifth wheel is not yet in play.
    wheels->SetWheels(4);
    EXPECT_TRUE(wheels->IsSolved());
    wheels->SetPosition(3, {2, 2, 2, 2}, kFiveLinks);
    EXPECT_FALSE(wheels->IsSolved());
}

TEST_F(Wheels2DTest, LinksAreDerangementsWithoutPairsAndEveryOneOccurs)
{
    const auto wheels = MakeWheels();
    for (int count = 4; count <= 7; ++count) {
        SCOPED_TRACE(testing::Message() << count << " wheels");
        RuntimeSrand(uint32_t(count));
        wheels->SetWheels(count);
        std::set<std::vector<int>> seen;
        for (int draw = 0; draw < 10000; ++draw) {
            wheels->BuildLinks();
            const std::vector<int>& links = wheels->GetLinks();
            ASSERT_EQ(links.size(), size_t(count));
            std::vector<int> sorted = links;
            std::sort(sorted.begin(), sorted.end());
            for (int i = 0; i < count; ++i) {
                ASSERT_EQ(sorted[size_t(i)], i) << "not a permutation";
                ASSERT_NE(links[size_t(i)], i) << "wheel " << i << " linked to itself";
                ASSERT_NE(links[size_t(links[size_t(i)])], i)
                    << "wheels " << i << " and " << links[size_t(i)] << " linked to each other";
            }
            seen.insert(links);
        }
        // Four wheels allow only the six 4-cycles: all of them come up.
        if (count == 4)
            EXPECT_EQ(seen.size(), 6u);
        else
            EXPECT_GT(seen.size(), 20u);
    }
}

TEST_F(Wheels2DTest, ScrambleOfOneIsOneBackwardTurnFromTheSolvedPosition)
{
    const auto wheels = MakeWheels();
    RuntimeSrand(7);
    for (int draw = 0; draw < 1000; ++draw) {
        // Whatever the wheels showed before, the scramble starts from the target.
        wheels->SetPosition(2, {0, 1, 3, 0, 1}, kFiveLinks);
        wheels->Scramble(1);
        const std::vector<int>& orientations = wheels->GetOrientations();
        ASSERT_EQ(orientations.size(), 5u);
        std::vector<int> turned;
        for (int i = 0; i < 5; ++i) {
            if (orientations[size_t(i)] != 2) {
                ASSERT_EQ(orientations[size_t(i)], 1) << "wheel " << i << " not one step back";
                turned.push_back(i);
            }
        }
        ASSERT_EQ(turned.size(), 2u);
        // The two wheels are a wheel and its link.
        EXPECT_TRUE(kFiveLinks[size_t(turned[0])] == turned[1] || kFiveLinks[size_t(turned[1])] == turned[0]);
        EXPECT_EQ(wheels->GetLinks(), kFiveLinks);
    }
}

TEST_F(Wheels2DTest, ScrambleNeverHandsOverASolvedPosition)
{
    // A complexity of 0 (a bad setting) still turns once; with 4 turns a batch
    // often comes back to the target and another batch follows.
    const auto wheels = MakeWheels();
    for (int complexity : {0, 1, 2, 4, 8}) {
        SCOPED_TRACE(testing::Message() << "complexity " << complexity);
        RuntimeSrand(uint32_t(11 + complexity));
        for (int draw = 0; draw < 2000; ++draw) {
            wheels->SetPosition(0, {0, 0, 0, 0}, {1, 2, 3, 0});
            wheels->Scramble(complexity);
            ASSERT_FALSE(wheels->IsSolved());
            ASSERT_EQ(wheels->GetOrientations().size(), 4u);
        }
    }
}

TEST_F(Wheels2DTest, ScrambleWithoutLinksLeavesTheSolvedPositionInsteadOfLooping)
{
    const auto wheels = MakeWheels();
    wheels->SetPosition(1, {0, 0, 0, 0}, {});
    wheels->Scramble(3);
    EXPECT_EQ(wheels->GetOrientations(), (std::vector<int>{1, 1, 1, 1}));
}

TEST_F(Wheels2DTest, StagesTakeTheTargetsAndColoursInTurn)
{
    const auto wheels = MakeWheels();
    // Stages of 4, 5, 6 and 7 wheels.
    const std::vector<std::pair<int, uint32_t>> stages = {
        {1, 0xFFDC00EFu}, {2, 0xFF21FAF2u}, {3, 0xFF8AE106u}, {0, 0xFFFCD25Au}, {1, 0xFFDC00EFu}};
    for (size_t stage = 0; stage < stages.size(); ++stage) {
        EXPECT_EQ(wheels->GetTarget(), stages[stage].first) << "stage " << stage;
        EXPECT_EQ(wheels->GetTargetColor(), stages[stage].second) << "stage " << stage;
        wheels->AdvanceTarget();
    }
}

sVar WheelsVar(const std::wstring& value)
{
    sVar var;
    var.mValue = value;
    return var;
}

TEST_F(Wheels2DTest, SettingsTakeDefaultsAndLimitsWithALogLine)
{
    struct Case {
        const char* name;
        std::map<std::string, std::wstring> vars;
        int maxWheels;
        float rotation, nextStage;
        int complexity;
        float reset;
        size_t logLines;
    };
    const std::map<std::string, std::wstring> sample = {{"MaxWheels", L"6"},
                                                        {"WheelsRotationTime", L"0.5"},
                                                        {"NextStageTime", L"1.0"},
                                                        {"Complexity", L"3"},
                                                        {"ResetTime", L"1.0"}};
    auto with = [&](const std::string& name, const std::wstring& value) {
        auto vars = sample;
        vars[name] = value;
        return vars;
    };
    const std::vector<Case> cases = {
        {"sample", sample, 6, 0.5f, 1.0f, 3, 1.0f, 0},
        {"none", {}, 5, 0.5f, 1.0f, 3, 1.0f, 5},
        {"MaxWheels 9", with("MaxWheels", L"9"), 7, 0.5f, 1.0f, 3, 1.0f, 1},
        {"MaxWheels 3", with("MaxWheels", L"3"), 4, 0.5f, 1.0f, 3, 1.0f, 1},
        {"MaxWheels text", with("MaxWheels", L"six"), 5, 0.5f, 1.0f, 3, 1.0f, 1},
        {"MaxWheels with a tail", with("MaxWheels", L"6x"), 5, 0.5f, 1.0f, 3, 1.0f, 1},
        {"Complexity 0", with("Complexity", L"0"), 6, 0.5f, 1.0f, 1, 1.0f, 1},
        {"Complexity -4", with("Complexity", L"-4"), 6, 0.5f, 1.0f, 1, 1.0f, 1},
        {"Complexity huge", with("Complexity", L"2000000000"), 6, 0.5f, 1.0f, 1000, 1.0f, 1},
        {"rotation 0", with("WheelsRotationTime", L"0"), 6, 0.01f, 1.0f, 3, 1.0f, 1},
        {"next stage negative", with("NextStageTime", L"-2"), 6, 0.5f, 0.01f, 3, 1.0f, 1},
        {"reset not finite", with("ResetTime", L"inf"), 6, 0.5f, 1.0f, 3, 1.0f, 1},
        {"reset empty", with("ResetTime", L""), 6, 0.5f, 1.0f, 3, 1.0f, 1},
        {"reset 2.5", with("ResetTime", L"2.5"), 6, 0.5f, 1.0f, 3, 2.5f, 0},
        {"reset huge", with("ResetTime", L"1e7"), 6, 0.5f, 1.0f, 3, 60.0f, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::shared_ptr<Scene> scene = Scene::Create();
        for (const auto& [name, value] : c.vars)
            scene->SetVariable(name, WheelsVar(value));
        const auto wheels = MakeWheels();
        mLog.clear();
        wheels->ReadSettings(*scene);
        EXPECT_EQ(wheels->GetMaxWheels(), c.maxWheels);
        EXPECT_FLOAT_EQ(wheels->GetRotationTime(), c.rotation);
        EXPECT_FLOAT_EQ(wheels->GetNextStageTime(), c.nextStage);
        EXPECT_EQ(wheels->GetComplexity(), c.complexity);
        EXPECT_FLOAT_EQ(wheels->GetResetTime(), c.reset);
        EXPECT_EQ(mLog.size(), c.logLines) << (mLog.empty() ? "" : mLog.front());
    }
}

TEST_F(Wheels2DTest, StoredStageIsReadUnderThePrefixAndHeldToTheStages)
{
    struct Case {
        std::string prefix;
        std::optional<int> stored; // none: no profile
        int maxWheels;
        int read, clamped;
        bool logged;
    };
    const std::vector<Case> cases = {
        {"D", std::nullopt, 6, 4, 4, false},
        {"D", 6, 6, 6, 6, false},
        {"K", 5, 7, 5, 5, false},
        {"D", 9, 6, 9, 6, true},
        {"D", 7, 6, 7, 6, true},
        {"D", 2, 6, 2, 4, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.prefix << " stored " << (c.stored ? *c.stored : -99));
        SetActiveProfile(nullptr);
        if (c.stored) {
            auto profile = std::make_shared<PlayerProfile>();
            profile->SetInt(c.prefix + "TMinigameWheels2D_LAST_WHEELS_NR", *c.stored);
            SetActiveProfile(profile);
        }
        const auto wheels = MakeWheels(c.prefix);
        EXPECT_EQ(wheels->GetSavedWheels(), c.read);
        wheels->SetMaxWheels(c.maxWheels);
        mLog.clear();
        wheels->ClampSavedWheels();
        EXPECT_EQ(wheels->GetSavedWheels(), c.clamped);
        ASSERT_EQ(mLog.size(), c.logged ? 1u : 0u);
        if (c.logged)
            EXPECT_NE(mLog[0].find(c.prefix + "TMinigameWheels2D_LAST_WHEELS_NR"), std::string::npos)
                << mLog[0];
    }
}

// --- Angles ---

TEST_F(Wheels2DTest, TurnAnglesAndTheShortestWay)
{
    EXPECT_NEAR(Wheels2DTurnAngle(-45.0f), 45.0f, 1e-3);
    EXPECT_NEAR(Wheels2DTurnAngle(45.0f), 315.0f, 1e-3);
    EXPECT_NEAR(Wheels2DTurnAngle(0.0f), 0.0f, 1e-3);
    struct Case {
        float current;
        int orientation;
        float turn;
    };
    const std::vector<Case> cases = {
        {45.0f, 3, -90.0f},   // 45 -> 315 the short way
        {350.0f, 0, 55.0f},   // 350 -> 45 across 0
        {45.0f, 1, 90.0f},    // plain
        {315.0f, 0, 90.0f},   // 315 -> 45
        {135.0f, 3, 180.0f},  // exactly half a turn goes as it is
        {300.0f, 1, -165.0f}, // 300 -> 135 back
    };
    for (const Case& c : cases) {
        const float target = Wheels2DOrientationAngle(c.orientation);
        EXPECT_NEAR(Wheels2DShortestTurn(c.current, target), c.turn, 1e-3)
            << c.current << " to orientation " << c.orientation;
    }
}

TEST_F(Wheels2DTest, ArmsCloseUpForTheNextWheel)
{
    // With 4 wheels the arms stand at 45, 135, 225, 315; with 5 at 36 ... 324,
    // and the new fifth arm is set straight to its place.
    const std::vector<float> fourWheels = {45.0f, 135.0f, 225.0f, 315.0f};
    const std::vector<float> fiveWheels = {36.0f, 108.0f, 180.0f, 252.0f, 324.0f};
    const std::vector<float> turns = {-9.0f, -27.0f, -45.0f, -63.0f};
    for (int arm = 1; arm <= 5; ++arm)
        EXPECT_NEAR(Wheels2DArmAngle(arm, 5), fiveWheels[size_t(arm - 1)], 1e-3) << "arm " << arm;
    for (int arm = 1; arm <= 4; ++arm) {
        EXPECT_NEAR(Wheels2DArmAngle(arm, 4), fourWheels[size_t(arm - 1)], 1e-3);
        EXPECT_NEAR(Wheels2DArmTurn(fourWheels[size_t(arm - 1)], arm, 5), turns[size_t(arm - 1)], 1e-3);
    }
    EXPECT_NEAR(360.0f - 180.0f / 5.0f, Wheels2DArmAngle(5, 5), 1e-3);
    // An arm already in place does not move.
    EXPECT_NEAR(Wheels2DArmTurn(36.0f, 1, 5), 0.0f, 1e-3);
}

TEST_F(Wheels2DTest, ResetWhirlIssuesAFullTurnEveryTenthOfASecond)
{
    const std::vector<float> delays = Wheels2DSpinDelays(1.0f);
    ASSERT_EQ(delays.size(), 6u);
    for (size_t i = 0; i < delays.size(); ++i)
        EXPECT_NEAR(delays[i], 0.1f * float(i), 1e-5);
    EXPECT_EQ(Wheels2DSpinDelays(0.0f).size(), 1u);
    EXPECT_TRUE(Wheels2DSpinDelays(-1.0f).empty());
    EXPECT_EQ(Wheels2DSpinDelays(0.4f).size(), 3u);
    // Past the longest reset time the whirl is that of the longest one.
    const size_t longest = Wheels2DSpinDelays(TMinigameWheels2D::kLongestTime).size();
    for (const float huge : {1e9f, std::numeric_limits<float>::max(), std::numeric_limits<float>::infinity()})
        EXPECT_EQ(Wheels2DSpinDelays(huge).size(), longest) << huge;
}

// --- The hint ---

// Plays the hint's moves as forward turns and answers whether they solve.
bool HintSolves(WheelsTestScreen& wheels, const std::vector<uint8_t>& moves)
{
    for (uint8_t wheel : moves)
        wheels.RotateWheel(true, wheel, false);
    return wheels.IsSolved();
}

TEST_F(Wheels2DTest, HintOneTurnFromTheGoalIsThatTurn)
{
    const auto wheels = MakeWheels();
    // Wheel 3 (index 2) and its link, wheel 5, one forward turn short of 1.
    wheels->SetPosition(1, {1, 1, 0, 1, 0}, kFiveLinks);
    const std::vector<uint8_t> moves = wheels->FindHintMovesNow();
    EXPECT_EQ(moves, std::vector<uint8_t>{2});
    EXPECT_EQ(HintArrowCount(moves.size()), 1);
    EXPECT_FLOAT_EQ(HintArrowRadius(1), 26.0f);
}

TEST_F(Wheels2DTest, HintGoesForwardRoundForAWheelPastTheTarget)
{
    const auto wheels = MakeWheels();
    // One step past the target: one backward turn would do, the hint takes
    // three forward turns of the same wheel.
    wheels->SetPosition(1, {1, 1, 2, 1, 2}, kFiveLinks);
    const std::vector<uint8_t> moves = wheels->FindHintMovesNow();
    EXPECT_EQ(moves, (std::vector<uint8_t>{2, 2, 2}));
    EXPECT_EQ(HintArrowCount(moves.size()), 2);
}

// Every position the turns can reach from the solved one (a scramble's
// positions), as orientation lists; a breadth-first walk apart from the model.
std::vector<std::vector<int>> WheelsReachable(int target, const std::vector<int>& links)
{
    const size_t count = links.size();
    std::set<std::vector<int>> seen = {std::vector<int>(count, target)};
    std::vector<std::vector<int>> queue(seen.begin(), seen.end());
    for (size_t next = 0; next < queue.size(); ++next) {
        for (size_t wheel = 0; wheel < count; ++wheel) {
            std::vector<int> turned = queue[next];
            turned[wheel] = (turned[wheel] + 1) % 4;
            turned[size_t(links[wheel])] = (turned[size_t(links[wheel])] + 1) % 4;
            if (seen.insert(turned).second)
                queue.push_back(turned);
        }
    }
    return queue;
}

TEST_F(Wheels2DTest, HintSolvesEveryScrambledPositionOfFiveWheelsWithForwardTurns)
{
    const auto wheels = MakeWheels();
    const std::vector<std::vector<int>> positions = WheelsReachable(3, kFiveLinks);
    // A turn moves two wheels, so only half the 1,024 positions can be reached.
    ASSERT_EQ(positions.size(), 512u);
    for (const std::vector<int>& start : positions) {
        wheels->SetPosition(3, start, kFiveLinks);
        const bool solved = wheels->IsSolved();
        const std::vector<uint8_t> moves = wheels->FindHintMovesNow();
        if (solved) {
            EXPECT_TRUE(moves.empty());
            continue;
        }
        ASSERT_FALSE(moves.empty()) << testing::PrintToString(start);
        ASSERT_TRUE(HintSolves(*wheels, moves)) << testing::PrintToString(start);
    }
}

TEST_F(Wheels2DTest, HintFindsNothingWhereNoForwardTurnsReach)
{
    const auto wheels = MakeWheels();
    // A target no wheel can show: the search runs out of positions.
    wheels->SetPosition(4, {0, 1, 2, 3}, {1, 2, 3, 0});
    EXPECT_TRUE(wheels->FindHintMovesNow().empty());
    // Links that keep two wheels together (a broken table): wheels 1 and 2
    // always turn together, so 1 and 2 showing different values never match.
    wheels->SetPosition(0, {0, 1, 0, 0}, {1, 0, 3, 2});
    EXPECT_TRUE(wheels->FindHintMovesNow().empty());
}

TEST_F(Wheels2DTest, HintShowsOneArrowASecondForTheFirstTurnsOfThePath)
{
    struct Case {
        const char* name;
        int target;
        std::vector<int> position;
        std::vector<std::string> arrows; // wheel, order, seconds
    };
    // kFiveLinks: wheel 1 turns 3, 2 turns 4, 3 turns 5, 4 turns 1, 5 turns 2.
    const std::vector<Case> cases = {
        {"one turn: one arrow at once", 1, {1, 1, 0, 1, 0}, {"3 1 at 0.0"}},
        {"three turns: two arrows", 1, {1, 1, 2, 1, 2}, {"3 1 at 0.0", "3 2 at 1.0"}},
        {"solved: nothing", 2, {2, 2, 2, 2, 2}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto wheels = MakeWheels();
        wheels->SetPosition(c.target, c.position, kFiveLinks);
        const bool shown = wheels->ChooseHint();
        EXPECT_EQ(shown, !c.arrows.empty());
        EXPECT_EQ(wheels->mSounds,
                  shown ? std::vector<std::string>{"SND_COMMON_HINT 0 1.00"} : std::vector<std::string>{});
        wheels->RunCommands(5.0f);
        EXPECT_EQ(wheels->mArrows, c.arrows);
    }
}

TEST_F(Wheels2DTest, HintArrowCountFollowsThePathLength)
{
    // Positions whose found path has 4, 5 and 6 or more turns show 3, 3 and 4
    // arrows, at 0, 1, 2 (and 3) s, each on the path's next wheel.
    const auto wheels = MakeWheels();
    std::set<size_t> lengths;
    for (const std::vector<int>& start : WheelsReachable(0, kFiveLinks)) {
        wheels->SetPosition(0, start, kFiveLinks);
        const std::vector<uint8_t> moves = wheels->FindHintMovesNow();
        const size_t length = std::min<size_t>(moves.size(), 6);
        if (length < 4 || lengths.count(length) != 0)
            continue;
        lengths.insert(length);
        SCOPED_TRACE(testing::Message() << moves.size() << " turns from " << testing::PrintToString(start));
        wheels->mArrows.clear();
        wheels->mClock = 0.0f;
        ASSERT_TRUE(wheels->ChooseHint());
        wheels->RunCommands(5.0f);
        const size_t arrows = length == 6 ? 4 : 3;
        ASSERT_EQ(wheels->mArrows.size(), arrows);
        for (size_t j = 0; j < arrows; ++j)
            EXPECT_EQ(wheels->mArrows[j], FormatString("%d %d at %zu.0", moves[j] + 1, int(j) + 1, j));
    }
    EXPECT_EQ(lengths, (std::set<size_t>{4, 5, 6}));
}

TEST_F(Wheels2DTest, HintArrowsForPathLengths)
{
    // Paths of 1 .. 7 turns show 1, 1, 2, 3, 3, 4, 4 arrows on circles of
    // 26, 39, 52 and 65 pixels.
    const std::vector<int> arrows = {0, 1, 1, 2, 3, 3, 4, 4, 4};
    for (size_t moves = 0; moves < arrows.size(); ++moves)
        EXPECT_EQ(HintArrowCount(moves), arrows[moves]) << moves << " moves";
    const std::vector<float> radii = {26.0f, 39.0f, 52.0f, 65.0f};
    for (int order = 1; order <= 4; ++order)
        EXPECT_FLOAT_EQ(HintArrowRadius(order), radii[size_t(order - 1)]);
}

TEST_F(Wheels2DTest, HintOnSevenWheelsSolvesScrambles)
{
    // Seven wheels have 8,192 reachable positions against a pool of 10,000
    // nodes: a long scramble still gives a solving path.
    const auto wheels = MakeWheels();
    const std::vector<int> links = {2, 3, 4, 5, 6, 0, 1};
    RuntimeSrand(3);
    for (int draw = 0; draw < 10; ++draw) {
        wheels->SetPosition(0, std::vector<int>(7, 0), links);
        wheels->Scramble(30);
        const std::vector<uint8_t> moves = wheels->FindHintMovesNow();
        ASSERT_FALSE(moves.empty()) << "draw " << draw;
        EXPECT_TRUE(HintSolves(*wheels, moves)) << "draw " << draw;
    }
}

// The hint's turns on the stages' positions as the game deals them (links
// built and the wheels scrambled by the seeded runtime generator, the sample
// scene's complexity of 3 and longer scrambles), 4 to 7 wheels, and one
// position no forward turns solve, as the search finds them now. Among the shortest paths the open list's
// order decides which one is taken, so a faster look-up of known positions must leave every path exactly as
// it is.
TEST_F(Wheels2DTest, TheHintsTurnsOnDealtPositionsStayAsPinned)
{
    struct Case {
        int target;
        const char* links; // each wheel's link, wheel 1 first
        const char* start; // each wheel's orientation
        const char* turns; // the hint's wheels (0-based) in playing order
    };
    const Case cases[] = {
        {0, "2031", "2323", "003"},
        {0, "3201", "1032", "002"},
        {0, "2031", "3131", "0333"},
        {0, "3201", "0013", "0222"},
        {0, "2310", "0211", "110003"},
        {0, "3012", "1313", "010333"},
        {1, "32041", "10033", "133"},
        {1, "12340", "03000", "013"},
        {1, "23401", "13203", "440003"},
        {1, "34120", "31032", "002111"},
        {1, "23401", "10202", "1222"},
        {1, "20341", "13302", "24441011"},
        {2, "425013", "100212", "011"},
        {2, "324501", "211020", "133"},
        {2, "420153", "320111", "0225"},
        {2, "341502", "011011", "0015"},
        {2, "530214", "111302", "121144"},
        {2, "503412", "321303", "000233"},
        {3, "3514260", "1222332", "026"},
        {3, "1602534", "1222323", "025"},
        {3, "4201635", "3132332", "363555"},
        {3, "4651230", "0232321", "63624044"},
        {3, "5602134", "2202300", "2346662000"},
        {3, "1502643", "1030023", "0523335115"},
        // An odd sum of quarter turns from the goal: the search runs dry.
        {0, "23401", "10000", ""},
    };
    const auto digits = [](const char* text) {
        std::vector<int> values;
        for (const char* c = text; *c != '\0'; ++c)
            values.push_back(*c - '0');
        return values;
    };
    const auto wheels = MakeWheels();
    for (const Case& c : cases) {
        SCOPED_TRACE(FormatString("links %s from %s", c.links, c.start));
        wheels->SetPosition(c.target, digits(c.start), digits(c.links));
        const std::vector<uint8_t> moves = wheels->FindHintMovesNow();
        std::string turns;
        for (uint8_t wheel : moves)
            turns += char('0' + wheel);
        EXPECT_EQ(turns, c.turns);
        EXPECT_EQ(HintSolves(*wheels, moves), !moves.empty());
    }
}

} // namespace
} // namespace Lume::Testing
