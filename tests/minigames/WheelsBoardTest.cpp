// The stone-ring board's model: the turn rule with its stone frames, the
// busy rings, the scramble, the ring buttons and the close button, the timer,
// the layout table and the resource ids of each board.
#include "minigames/WheelsBoard.h"

#include "minigames/support/WheelsBoardSolver.h"

#include "common/Format.h"
#include "common/MersenneTwister.h"
#include "game/GameTestSupport.h"
#include "graphics/MemoryImage.h"
#include "scene/ImageRenderables.h"
#include "scene/ParticleRenderable.h"
#include "scene/ParticleSystem.h"
#include "scene/TransformTree.h"
#include "screens/LocationFactory.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace Lume::Testing {
namespace {

// The board with its starts counted and its particles recorded.
class RingsTestScreen : public TWheelsBoard {
public:
    using TWheelsBoard::TWheelsBoard;
    void Start() override
    {
        ++mStarts;
        TWheelsBoard::Start();
    }

    void SetRings(int rings) { miRings = rings; }
    sRing& Ring(int ring) { return mRings[size_t(ring)]; }
    void SetAllPositions(int position)
    {
        for (int r = 0; r < miRings; ++r)
            mRings[size_t(r)].miPosition = position;
    }
    void SetReady(bool ready) { mbReady = ready; }
    // One tree per ring showing stone strips of its own images.
    void AddRingTrees(std::vector<std::unique_ptr<MemoryImage>>& images)
    {
        // The images vector keeps ownership and the board gets raw pointers, so the caller has to
        // keep the vector alive while rings are turned or refreshed. The new trees show no strip
        // yet, which ShownStone reports as -1.
        mvRingTrees.clear();
        mvRingImages.clear();
        for (int r = 0; r < miRings; ++r) {
            mvRingTrees.push_back(std::make_shared<TTransformTree>());
            mvRingImages.emplace_back();
            for (int k = 0; k < miStonesPerRing; ++k) {
                images.push_back(std::make_unique<MemoryImage>());
                mvRingImages.back().push_back(images.back().get());
            }
        }
    }
    // The stone frame the ring's tree shows, and whether it plays reversed.
    std::pair<int, bool> ShownStone(int ring) const
    {
        const auto cells =
            std::dynamic_pointer_cast<TImageCellRenderable>(mvRingTrees[size_t(ring)]->GetRenderable());
        if (!cells)
            return {-1, false};
        const std::vector<Image*>& strips = mvRingImages[size_t(ring)];
        // The frame number is the strip's index, found by comparing pointers, which works because
        // AddRingTrees gives each strip an image of its own. An image from elsewhere gives -1, as
        // does a tree without image cells.
        const auto found = std::find(strips.begin(), strips.end(), cells->mImage);
        EXPECT_FALSE(cells->mbHorizontalCells);
        return {found == strips.end() ? -1 : int(found - strips.begin()), cells->mbReverse};
    }

    std::shared_ptr<Pfx::pfxParticleSystem> SpawnParticles(const std::string& id, float x, float y,
                                                           bool managerDraws) override
    {
        // %g drops trailing zeros, so 522.0f is recorded as 522 and a test can compare whole
        // strings such as "PARTICLE_SIGN1_WIN 522 258".
        mParticles.push_back(FormatString("%s %g %g%s", id.c_str(), double(x), double(y),
                                          managerDraws ? "" : " drawn elsewhere"));
        if (id != "PARTICLE_FLYS")
            return nullptr;
        // The flies live 1.5 s, their particles at most 0.5 s.
        mFlies = std::make_shared<Pfx::pfxParticleSystem>();
        // The two times add up to the 2 s that the interval test counts on: with a pause of 3 to
        // 18 s, the flies return 5 to 20 s after they last came.
        mFlies->GetInfo().mfSystemLife = 1.5f;
        mFlies->GetInfo().mfLifeMax = 0.5f;
        return mFlies;
    }

    int mStarts = 0;
    std::vector<std::string> mParticles;
    std::shared_ptr<Pfx::pfxParticleSystem> mFlies;
};

// The stand-in of location E that the last board hands over to.
class LocationETestScreen : public GamesBase {
public:
    using GamesBase::GamesBase;
    void Start() override {}
    void Leave() override {}
};

class WheelsBoardTest : public GameTest {
protected:
    // The board is neither set up nor started here: a test calls SetUpRings for a known solved
    // position, or Start or PushScreen for a scrambled one. mWeakSelf is filled by hand, since
    // make_shared does not touch it.
    std::shared_ptr<RingsTestScreen> MakeBoard(int rings = 4)
    {
        auto board = std::make_shared<RingsTestScreen>(&mApp);
        board->mWeakSelf = board;
        board->SetRings(rings);
        return board;
    }

    // Runs the board's commands for the seconds, in ticks of 0.01 s.
    static void RunCommands(TWheelsBoard& board, float seconds)
    {
        // Adding 0.5 before the cut to int rounds to the nearest tick, so 0.69 s gives 69 ticks
        // even if the float product falls just short of 69.
        for (int tick = 0; tick < int(seconds * 100.0f + 0.5f); ++tick)
            board.GetCommandManager().Update(0.01f);
    }
};

// Turning forward lowers the position by one and turning backward raises it, both modulo 4. The
// frame goes up when a forward turn follows a forward one and down when a backward turn follows a
// backward one, but stays on a change of direction, because the same strip is then played the
// other way. From position 2 and frame 2, forward after forward gives 1 and 3.
TEST_F(WheelsBoardTest, TurnRuleMovesPositionAndStoneFrame)
{
    struct Case {
        const char* name;
        bool lastForward;
        int position, frame;
        bool forward;
        int positionAfter, frameAfter;
        bool lastForwardAfter;
    };
    const std::vector<Case> cases = {
        {"forward after forward", true, 2, 2, true, 1, 3, true},
        {"forward wraps both", true, 0, 3, true, 3, 0, true},
        {"forward after backward keeps the frame", false, 1, 2, true, 0, 2, true},
        {"backward after forward keeps the frame", true, 3, 1, false, 0, 1, false},
        {"backward after backward", false, 1, 1, false, 2, 0, false},
        {"backward wraps the frame", false, 2, 0, false, 3, 3, false},
    };
    const auto board = MakeBoard();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TWheelsBoard::sRing& ring = board->Ring(2);
        ring.mbLastForward = c.lastForward;
        ring.miPosition = c.position;
        ring.miFrame = c.frame;
        EXPECT_FLOAT_EQ(board->TurnRing(2, c.forward, true), 0.7f);
        EXPECT_EQ(ring.miPosition, c.positionAfter);
        EXPECT_EQ(ring.miFrame, c.frameAfter);
        EXPECT_EQ(ring.mbLastForward, c.lastForwardAfter);
    }
}

TEST_F(WheelsBoardTest, TheNextRingTurnsTheOtherWayAndTheLastTurnsRingZero)
{
    SeedRandom(5);
    for (int rings = 4; rings <= 6; ++rings) {
        SCOPED_TRACE(testing::Message() << rings << " rings");
        const auto board = MakeBoard(rings);
        board->SetUpRings();
        const int symbol = board->GetSymbol();
        // SetUpRings leaves every ring on the middle symbol, which is the solved state, so the
        // positions below can be given relative to symbol.
        ASSERT_TRUE(board->IsBoardSolved());
        // Ring 0 forward: it goes one position down, ring 1 one up.
        EXPECT_FLOAT_EQ(board->RotateRing(0, 360.0f, true), 0.7f);
        // One down is written as plus 3 modulo 4 to stay out of the negatives: symbol 0 gives 3,
        // where taking 1 away would give -1 in C++.
        EXPECT_EQ(board->GetRing(0).miPosition, (symbol + 3) % 4);
        EXPECT_EQ(board->GetRing(1).miPosition, (symbol + 1) % 4);
        for (int r = 2; r < rings; ++r)
            EXPECT_EQ(board->GetRing(r).miPosition, symbol);
        // The last ring forward turns ring 0 backward, back to the symbol.
        board->RotateRing(rings - 1, 360.0f, true);
        EXPECT_EQ(board->GetRing(rings - 1).miPosition, (symbol + 3) % 4);
        EXPECT_EQ(board->GetRing(0).miPosition, symbol);
        EXPECT_FALSE(board->IsBoardSolved());
    }
}

TEST_F(WheelsBoardTest, StoneImagesFollowTheTurnsAndPlayBackwardTurnsReversed)
{
    const auto board = MakeBoard();
    SeedRandom(1);
    board->SetUpRings();
    std::vector<std::unique_ptr<MemoryImage>> images;
    board->AddRingTrees(images);
    const int symbol = board->GetSymbol();
    const int position = board->GetRing(1).miPosition;

    // Two forward turns of ring 1 show its strips two frames on, played forward.
    board->TurnRing(1, true, false);
    // SetUpRings starts the frame at the symbol with the last turn counted as forward, so the very
    // first forward turn already moves the frame on: symbol 3 shows strip 0.
    EXPECT_EQ(board->ShownStone(1), std::make_pair((symbol + 1) % 4, false));
    board->TurnRing(1, true, false);
    EXPECT_EQ(board->ShownStone(1), std::make_pair((symbol + 2) % 4, false));
    EXPECT_EQ(board->GetRing(1).miPosition, (position + 2) % 4); // two steps down

    // Forward then backward: the same position, the same strip played back.
    board->TurnRing(1, false, false);
    EXPECT_EQ(board->ShownStone(1), std::make_pair((symbol + 2) % 4, true));
    board->TurnRing(1, true, false);
    board->TurnRing(1, false, false);
    // Counted from the start, two forward turns give minus 2; then backward, forward and backward
    // give minus 1, minus 2 and minus 1, which is plus 3 modulo 4. The frame stays at symbol + 2
    // because each of those three turns changes direction.
    EXPECT_EQ(board->GetRing(1).miPosition, (position + 3) % 4);
    EXPECT_EQ(board->ShownStone(1), std::make_pair((symbol + 2) % 4, true));

    // An instant turn changes no picture; a refresh shows the record.
    board->TurnRing(3, false, true);
    // The instant turn leaves the tree without a strip, hence -1, but does record the direction.
    // After the refresh ring 3 has its old frame, since backward followed forward, and plays
    // reversed; ring 0 was not turned and plays forward.
    EXPECT_EQ(board->ShownStone(3).first, -1);
    board->RefreshRingImages();
    EXPECT_EQ(board->ShownStone(3), std::make_pair(symbol, true));
    EXPECT_EQ(board->ShownStone(0), std::make_pair(symbol, false));
}

// A turn moves two rings, so a refusal has to come before either is changed: RotateRing then
// returns 0 and the positions stay as they were.
TEST_F(WheelsBoardTest, ARingOrItsNextRingStillTurningRefuses)
{
    const auto board = MakeBoard();
    SeedRandom(2);
    board->SetUpRings();
    // Ring 1 turns ring 2 with it; both are busy for the turn's 0.7 s.
    EXPECT_FLOAT_EQ(board->RotateRing(1, 360.0f, false), 0.7f);
    EXPECT_EQ(board->GetRing(1).miBusy, 1);
    EXPECT_EQ(board->GetRing(2).miBusy, 1);
    const int position0 = board->GetRing(0).miPosition;
    const int position1 = board->GetRing(1).miPosition;
    struct Refused {
        int ring;
        const char* why;
    };
    // The three cases meet the busy rings 1 and 2 differently: ring 1 and its next ring are both
    // busy, ring 2 is busy while ring 3 is free, and ring 0 is free while ring 1 is busy.
    for (const Refused& refused : {Refused{1, "itself busy"}, Refused{2, "itself busy, next free"},
                                   Refused{0, "its next ring busy"}}) {
        EXPECT_FLOAT_EQ(board->RotateRing(refused.ring, 360.0f, false), 0.0f) << refused.why;
        EXPECT_EQ(board->GetRing(0).miPosition, position0) << refused.why;
        EXPECT_EQ(board->GetRing(1).miPosition, position1) << refused.why;
    }
    // Ring 3 turns ring 0: both free.
    EXPECT_FLOAT_EQ(board->RotateRing(3, -360.0f, false), 0.7f);

    // One tick short of 0.7 s the rings are still busy. The next two ticks reach 0.71 s, which
    // leaves a tick for float rounding in the summed time. Ring 3 began its turn at the same
    // moment, so all four rings are free by then.
    RunCommands(*board, 0.69f);
    EXPECT_EQ(board->GetRing(1).miBusy, 1);
    RunCommands(*board, 0.02f);
    for (int r = 0; r < 4; ++r)
        EXPECT_EQ(board->GetRing(r).miBusy, 0) << "ring " << r;
    EXPECT_FLOAT_EQ(board->RotateRing(0, 360.0f, false), 0.7f);
}

TEST_F(WheelsBoardTest, ScramblePicksNeverRepeatARingInARow)
{
    for (int rings = 4; rings <= 6; ++rings) {
        std::vector<int> counts(size_t(rings), 0);
        for (uint32_t seed = 1; seed <= 10000; ++seed) {
            SeedRandom(seed);
            const std::vector<int> picks = WheelsBoardScramblePicks(rings, 4 * rings * 2);
            ASSERT_EQ(picks.size(), size_t(8 * rings));
            for (size_t i = 0; i < picks.size(); ++i) {
                ASSERT_GE(picks[i], 0);
                ASSERT_LT(picks[i], rings);
                if (i > 0)
                    ASSERT_NE(picks[i], picks[i - 1]) << "seed " << seed << " pick " << i;
                ++counts[size_t(picks[i])];
            }
        }
        // With 8 picks per ring and 10000 seeds, an even spread gives each ring 80000 picks, so
        // the limit of 10000 fails if a ring is badly neglected, not through chance.
        for (int r = 0; r < rings; ++r)
            EXPECT_GT(counts[size_t(r)], 10000) << rings << " rings, ring " << r;
    }
}

TEST_F(WheelsBoardTest, AScrambledBoardIsNeverHandedOverSolved)
{
    const auto board = MakeBoard();
    // Counts the seeds whose first scramble ended solved. If it stayed 0, the second scramble
    // would not have been exercised and the test would prove little.
    int solvedFirstTime = 0;
    for (uint32_t seed = 1; seed <= 10000; ++seed) {
        SeedRandom(seed);
        // The board is reused and the previous seed left it ready. Without this reset the update
        // loop would end at once and the checks would look at a board that had not been handed
        // over.
        board->SetReady(false);
        board->SetUpRings();
        board->ScrambleBoard();
        // The scramble turns without animation: nothing is busy.
        for (int r = 0; r < 4; ++r)
            ASSERT_EQ(board->GetRing(r).miBusy, 0);
        if (board->IsBoardSolved())
            ++solvedFirstTime;
        // The board is handed over on the next update, scrambled again while solved.
        for (int update = 0; update < 100 && !board->IsReady(); ++update)
            board->GetCommandManager().Update(0.01f);
        ASSERT_TRUE(board->IsReady()) << "seed " << seed;
        ASSERT_FALSE(board->IsBoardSolved()) << "seed " << seed;
    }
    // Some scrambles came out solved and were scrambled again.
    EXPECT_GT(solvedFirstTime, 0);
}

// Button 0 turns the ring forward and buttons 1 and 2 turn it backward; either way the next ring
// goes the opposite way. An id past the last ring changes nothing.
TEST_F(WheelsBoardTest, RingButtonsTurnTheirRingAndTheCloseButtonRestartsOnlyWhilePlayable)
{
    struct Case {
        const char* name;
        int rings;
        int id, button;
        bool ready;
        int turned;   // the ring whose position went down by one, -1 none
        int backward; // the ring whose position went down by one after a backward turn, -1 none
        int starts;
    };
    const std::vector<Case> cases = {
        {"left press on ring 0", 4, 0, 0, true, 0, -1, 0},
        {"right press on ring 2", 4, 2, 1, true, -1, 2, 0},
        {"middle press on the last ring", 5, 4, 2, true, -1, 4, 0},
        {"left press on the last of six", 6, 5, 0, true, 5, -1, 0},
        {"no ring 4 on a 4-ring board", 4, 4, 0, true, -1, -1, 0},
        {"close while playable", 4, TWheelsBoard::kCloseButton, 0, true, -1, -1, 1},
        {"close while not playable", 4, TWheelsBoard::kCloseButton, 0, false, -1, -1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto board = MakeBoard(c.rings);
        SeedRandom(9);
        board->SetUpRings();
        // Readiness is set by hand because a Start would scramble the rings. This way they all
        // stand on the symbol and the effect of one press can be read off exactly.
        board->SetReady(c.ready);
        const int symbol = board->GetSymbol();
        board->ButtonDepress(c.id, c.button);
        EXPECT_EQ(board->mStarts, c.starts);
        // A restart sets the rings up anew, so their positions can no longer be compared with the
        // old symbol.
        if (c.starts > 0)
            continue;
        for (int r = 0; r < c.rings; ++r) {
            int expected = symbol;
            if (r == c.turned)
                expected = (symbol + 3) % 4;
            else if (c.turned >= 0 && r == (c.turned + 1) % c.rings)
                expected = (symbol + 1) % 4;
            // Example: a middle press on ring 4 of 5 raises ring 4 by one, and (4 + 1) % 5 makes
            // ring 0 the one that drops by one.
            if (r == c.backward)
                expected = (symbol + 1) % 4;
            else if (c.backward >= 0 && r == (c.backward + 1) % c.rings)
                expected = (symbol + 3) % 4;
            EXPECT_EQ(board->GetRing(r).miPosition, expected) << "ring " << r;
        }
    }
}

TEST_F(WheelsBoardTest, TimerRestartsTheBoardAfterItsTicksKeepingTheRings)
{
    const auto board = MakeBoard(5);
    SeedRandom(4);
    board->Start();
    RunCommands(*board, 0.05f);
    ASSERT_TRUE(board->IsReady());
    EXPECT_FLOAT_EQ(board->GetTimeLeft(), 300.0f);

    // 300 s in float steps of 0.01 reach 0 or below on the 30,002nd tick.
    for (int tick = 1; tick < 30002; ++tick) {
        // Computed exactly, 30000 ticks would do. Repeated float subtraction leaves a small rest,
        // so 30001 ticks pass without a restart and the next one brings it. A change in how the
        // time is summed would shift this number.
        board->CountDownTick();
        ASSERT_EQ(board->mStarts, 1) << "tick " << tick;
    }
    EXPECT_GT(board->GetTimeLeft(), 0.0f);
    board->CountDownTick();
    EXPECT_EQ(board->mStarts, 2);
    EXPECT_FLOAT_EQ(board->GetTimeLeft(), 300.0f);
    EXPECT_FALSE(board->IsReady());
    // Running out of time repeats the same board: the ring count is neither raised, as after a
    // win, nor set back to 4.
    EXPECT_EQ(board->GetRings(), 5);
    // A board not in play does not count down.
    board->CountDownTick();
    EXPECT_FLOAT_EQ(board->GetTimeLeft(), 300.0f);
    RunCommands(*board, 0.05f);
    EXPECT_TRUE(board->IsReady());
    EXPECT_FALSE(board->IsBoardSolved());
}

TEST_F(WheelsBoardTest, ThreeBoardsInARowThenLocationE)
{
    // The maker registered below holds a reference to the local locationE. The table copied here
    // is put back at the end, so that no later test calls a maker whose variable is gone.
    const LocationMakerTable makers = GetLocationMakers();
    std::shared_ptr<GamesBase> locationE;
    RegisterLocationClass("TLocationE", [&locationE](LumeAppBase* app) {
        locationE = std::make_shared<LocationETestScreen>(app);
        return locationE;
    });
    SeedRandom(17);
    const auto board = MakeBoard(4);
    mApp.PushScreen(board, false);

    for (int rings = 4; rings <= 6; ++rings) {
        SCOPED_TRACE(testing::Message() << rings << " rings");
        for (int step = 0; step < 10 && !board->IsReady(); ++step)
            mApp.Step();
        ASSERT_TRUE(board->IsReady());
        ASSERT_EQ(board->GetRings(), rings);
        ASSERT_FALSE(board->IsBoardSolved());
        const int symbol = board->GetSymbol();
        board->mParticles.clear();

        // Played through the ring buttons, each turn waited out.
        const std::vector<sRingTurn> turns = SolveWheelsBoard(*board);
        ASSERT_FALSE(turns.empty());
        for (size_t turn = 0; turn < turns.size(); ++turn) {
            ASSERT_TRUE(board->IsReady());
            board->ButtonDepress(turns[turn].ring, turns[turn].forward ? 0 : 1);
            // A turn lasts 0.7 s, or 70 steps of 0.01 s, and one step more makes sure the rings
            // are free again, as a press on a busy ring would be refused. The last turn gets a
            // single step, so that hardly any of the wait after the win is used up.
            mApp.Step(turn + 1 < turns.size() ? 71 : 1);
        }
        // The last turn won at once: the board left play and counts one more ring.
        EXPECT_FALSE(board->IsReady());
        EXPECT_EQ(board->GetRings(), rings + 1);
        // Symbols count from 0 but the effect names from 1, so symbol 0 expects
        // PARTICLE_SIGN1_WIN. After the board with 6 rings the star effect comes on top.
        std::vector<std::string> particles = {FormatString("PARTICLE_SIGN%d_WIN 522 258", symbol + 1)};
        if (rings == 6)
            particles.push_back("PARTICLE_SPARKLE_STARS 522 258");
        EXPECT_EQ(board->mParticles, particles);

        // The next board (or location E) comes 5.0 s after the win, not before.
        const int starts = board->mStarts;
        mApp.mScreenLog.clear();
        // With the single step after the last turn this makes 4.99 s, just short of the 5.0 s; the
        // three steps that follow reach 5.02 s.
        mApp.Step(498);
        EXPECT_EQ(board->mStarts, starts);
        EXPECT_TRUE(mApp.mScreenLog.empty());
        mApp.Step(3);
        if (rings < 6) {
            EXPECT_EQ(board->mStarts, starts + 1);
            EXPECT_EQ(board->GetRings(), rings + 1);
        }
    }
    EXPECT_EQ(board->GetRings(), 7);
    ASSERT_NE(locationE, nullptr);
    mApp.Step();
    // The order matters: the board marks itself for removal, the location is pushed, and the board
    // is taken off last, so the stack does not run empty in between.
    EXPECT_EQ(mApp.mScreenLog, (std::vector<std::string>{"remove later", "push keep", "removed"}));
    ASSERT_FALSE(mApp.mScreens.empty());
    EXPECT_EQ(mApp.mScreens.back(), locationE);
    EXPECT_EQ(std::find(mApp.mScreens.begin(), mApp.mScreens.end(), board), mApp.mScreens.end());
    SetLocationMakers(makers);
}

TEST_F(WheelsBoardTest, ClosingLeavesTheStackAfterTheFadeWithoutAnotherScreen)
{
    const auto board = MakeBoard(5);
    SeedRandom(8);
    mApp.PushScreen(board, false);
    mApp.Step(5);
    ASSERT_TRUE(board->IsReady());
    // Drops the entries of the push, so the log holds the closing alone. The 100 steps give the
    // fade 1 s to finish.
    mApp.mScreenLog.clear();
    board->Close();
    mApp.Step(100);
    EXPECT_EQ(mApp.mScreenLog, (std::vector<std::string>{"pop later", "popped"}));
    EXPECT_TRUE(mApp.mScreens.empty());
}

TEST_F(WheelsBoardTest, FliesAndTheBatComeBackAtRandomIntervals)
{
    LoadSolidImages("Bat", {{"IMAGE_NETOPEREK", 40, 20, 0xFF202020u}});
    const auto board = MakeBoard();
    SeedRandom(31);
    mApp.PushScreen(board, false);
    // The flies come with the screen, drawn by the scene.
    ASSERT_FALSE(board->mParticles.empty());
    EXPECT_EQ(board->mParticles[0], "PARTICLE_FLYS 1084 350 drawn elsewhere");
    const auto flies = std::dynamic_pointer_cast<TParticleRenderable>(board->GetFlies()->GetRenderable());
    ASSERT_NE(flies, nullptr);
    EXPECT_EQ(flies->GetSystem(), board->mFlies);

    std::vector<float> fliesAt = {0.0f};
    std::vector<float> batStarts;
    std::vector<float> batEnds;
    size_t particles = board->mParticles.size();
    bool flying = false;
    // 12000 steps are 120 s, well below the board's 300 s, so its timer cannot run out meanwhile.
    // With gaps of at most 20 s the flies come at least six times, at the latest at 0, 20, 40, 60,
    // 80 and 100 s, hence the 6 asked for below.
    for (int step = 1; step <= 12000; ++step) {
        mApp.Step();
        const float now = float(step) * 0.01f;
        for (; particles < board->mParticles.size(); ++particles) {
            if (board->mParticles[particles].rfind("PARTICLE_FLYS", 0) == 0)
                fliesAt.push_back(now);
        }
        // The bat is non-null just while it flies, so a change marks the start or the end of a
        // flight. Starts and ends therefore alternate, beginning with a start.
        if (flying != (board->GetBat() != nullptr)) {
            flying = !flying;
            (flying ? batStarts : batEnds).push_back(now);
        }
    }
    // Again after the effect's 2 s and 3 to 18 s more.
    ASSERT_GE(fliesAt.size(), 6u);
    for (size_t i = 1; i < fliesAt.size(); ++i) {
        EXPECT_GE(fliesAt[i] - fliesAt[i - 1], 5.0f - 0.02f) << "flies " << i;
        EXPECT_LE(fliesAt[i] - fliesAt[i - 1], 20.0f + 0.02f) << "flies " << i;
    }
    // The first bat 3 to 13 s after the arrival; each next one 3 to 13 s after
    // the flight before it ended.
    ASSERT_GE(batStarts.size(), 8u);
    EXPECT_GE(batStarts[0], 3.0f - 0.02f);
    EXPECT_LE(batStarts[0], 13.0f + 0.02f);
    // Start i is measured from end i - 1, not from the previous start, because the pause runs from
    // the end of a flight. That end is in the list, as a second start cannot be noted before it.
    for (size_t i = 1; i < batStarts.size(); ++i) {
        EXPECT_GE(batStarts[i] - batEnds[i - 1], 3.0f - 0.02f) << "bat " << i;
        EXPECT_LE(batStarts[i] - batEnds[i - 1], 13.0f + 0.02f) << "bat " << i;
    }
}

// Ring numbers are zero-based in RingCentre but one-based in the image ids, so ring 0 of the
// 4-ring board has its first stone under IMAGE_WHEELS_STONE_4_1_1.
TEST_F(WheelsBoardTest, LayoutAndResourceIdsOfEachBoard)
{
    struct Board {
        int rings;
        std::vector<std::pair<float, float>> centres;
        const char* monument;
    };
    const std::vector<Board> boards = {
        {4, {{-115, -180}, {115, -180}, {-165, 0}, {165, 0}}, "IMAGE_WHEELS_MONUMENT_1"},
        {5, {{0, -205}, {-160, -145}, {160, -145}, {-125, 14}, {125, 14}}, "IMAGE_WHEELS_MONUMENT_2"},
        {6,
         {{-75, -200}, {75, -200}, {-185, -115}, {185, -115}, {-120, 20}, {120, 20}},
         "IMAGE_WHEELS_MONUMENT_3"},
    };
    for (const Board& b : boards) {
        SCOPED_TRACE(testing::Message() << b.rings << " rings");
        EXPECT_EQ(TWheelsBoard::MonumentImageId(b.rings), b.monument);
        for (int r = 0; r < b.rings; ++r) {
            const TWheelsBoard::sCentre centre = TWheelsBoard::RingCentre(b.rings, r);
            EXPECT_EQ(centre.x, b.centres[size_t(r)].first) << "ring " << r;
            EXPECT_EQ(centre.y, b.centres[size_t(r)].second) << "ring " << r;
        }
        // Index b.rings is one past the last ring. It has to give zeros and not a centre from
        // another board's layout.
        const TWheelsBoard::sCentre outside = TWheelsBoard::RingCentre(b.rings, b.rings);
        EXPECT_EQ(outside.x, 0.0f);
        EXPECT_EQ(outside.y, 0.0f);
        const std::string rings = std::to_string(b.rings);
        EXPECT_EQ(TWheelsBoard::StoneImageId(b.rings, 1, 1), "IMAGE_WHEELS_STONE_" + rings + "_1_1");
        EXPECT_EQ(TWheelsBoard::StoneImageId(b.rings, b.rings, 4),
                  "IMAGE_WHEELS_STONE_" + rings + "_" + rings + "_4");
        EXPECT_EQ(TWheelsBoard::ButtonOverImageId(b.rings, b.rings),
                  "IMAGE_WHEELS_STONE_BUTTON_OVER_" + rings + "_" + rings);
    }
    EXPECT_EQ(TWheelsBoard::SymbolImageId(0), "IMAGE_WHEELS_MIDDLE_SYMBOL_1");
    EXPECT_EQ(TWheelsBoard::SymbolImageId(3), "IMAGE_WHEELS_MIDDLE_SYMBOL_4");
    EXPECT_EQ(TWheelsBoard::WinParticleId(0), "PARTICLE_SIGN1_WIN");
    EXPECT_EQ(TWheelsBoard::WinParticleId(3), "PARTICLE_SIGN4_WIN");
    // Ring counts outside 4 to 6 have no layout and give 0. The 7 does occur: it is the count
    // after the last win.
    EXPECT_EQ(TWheelsBoard::RingCentre(7, 0).x, 0.0f);
    EXPECT_EQ(TWheelsBoard::RingCentre(3, 0).x, 0.0f);
}

} // namespace
} // namespace Lume::Testing
