// The rotation puzzle's board: the level description read from scene
// variables, the inlet and outlet on the ring, the pieces as built, turned
// and scrambled, and the oil trace that tints the pieces and wins a stage.
#include "minigames/RotateGame.h"

#include "common/Format.h"
#include "common/Log.h"
#include "common/MersenneTwister.h"
#include "common/RuntimeRand.h"
#include "common/StringUtils.h"
#include "clips/Clip.h"
#include "clips/Scene.h"
#include "game/GameTestSupport.h"
#include "graphics/Color.h"
#include "platform/Folders.h"
#include "support/CapturedLog.h"
#include "scene/ImageExRenderable.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdarg>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace Lume::Testing {
namespace {

// Start and Leave do nothing here, so a test drives the board itself: LoadLevel reads the scene
// variables, BuildCells makes the pieces from them, and CheckFlow traces the oil.
class RotateTestScreen : public TRotateGame {
public:
    using TRotateGame::TRotateGame;
    void Start() override {}
    void Leave() override {}
};

// Builds a variable made of named sub-values, the form in which a level gives its "Width" and
// "Height" and a terminal its "x" and "y".
sVar RotateStruct(std::vector<std::pair<std::string, std::wstring>> subs)
{
    sVar var;
    var.mSubVars = std::make_shared<std::vector<sNamedSubVar>>();
    for (auto& [name, value] : subs)
        var.mSubVars->push_back(sNamedSubVar{name, value});
    return var;
}

// A plain variable has text and no sub-values. Piece rows and hint rows take this form; a level
// size given this way has no width or height to read.
sVar RotatePlain(const std::wstring& value)
{
    sVar var;
    var.mValue = value;
    return var;
}

// The fixture owns the scene and hands the screen a plain pointer to it. A test that replaces
// mScene must therefore call SetCurrentScene again before it loads a level.
class RotateBoardTest : public GameTest {
protected:
    RotateBoardTest()
    {
        mScreen = std::make_shared<RotateTestScreen>(&mApp, "properties/SceneTest_Rotate.xml");
        // The weak pointer can be set only once the shared pointer exists, so this can't happen
        // while the screen is being constructed.
        mScreen->mWeakSelf = mScreen;
        mScene = Scene::Create();
        mScene->ResetRoot();
        mScreen->SetCurrentScene(mScene.get());
        // The capture starts last, so lines logged while the screen and the scene are made don't
        // count in a test that expects an empty log.
        mLog.emplace();
    }
    // Members are destroyed in reverse order, so mScene lets go of the scene before mScreen goes.
    // Clearing the pointer first keeps the screen from holding a scene that no longer exists.
    ~RotateBoardTest() override
    {
        mLog.reset();
        mScreen->SetCurrentScene(nullptr);
    }

    // Sets the board size of a stage. Loops call this repeatedly for stage 0 and count on the
    // latest size being the one LoadLevel reads.
    void SetSize(int stage, int width, int height)
    {
        mScene->SetVariable(
            FormatString("Level%d", stage),
            RotateStruct({{"Width", std::to_wstring(width)}, {"Height", std::to_wstring(height)}}));
    }
    // Row names count from 1 while grid rows count from 0: "L0_Y1" describes row 0 of stage 0.
    void SetVar(const std::string& name, const std::wstring& value)
    {
        mScene->SetVariable(name, RotatePlain(value));
    }
    // Places a terminal in ring coordinates, where the board's cells begin at 1 and the ring
    // around them is 0 and size + 1. The values are text so that a case can also pass "1.7" or
    // "nan".
    void SetPoint(const std::string& name, const std::wstring& x, const std::wstring& y)
    {
        mScene->SetVariable(name, RotateStruct({{"x", x}, {"y", y}}));
    }
    // Every piece with a clip showing an image, as the screen gives them.
    void GiveClips()
    {
        // Call this after BuildCells, for the cells then on the board. TintOf and the picture
        // checks read these clips without testing for null.
        for (auto& row : mScreen->mGrid.mppCells)
            for (sRotateCell& cell : row) {
                cell.mPipeClip = Clip::Create("Pipe", mScene);
                cell.mPipeClip->SetContent(std::make_shared<TImageExRenderable>());
            }
    }
    static Color TintOf(const sRotateCell& cell)
    {
        // Both the clip and the cast image are used unchecked, so the cell must have been through
        // GiveClips.
        return std::dynamic_pointer_cast<TImageExRenderable>(cell.mPipeClip->GetContent())->GetBaseColor();
    }
    // Which terminal cell the terminal leans on, as (row, column), or (-1, -1).
    std::pair<int, int> NeighbourOf(const sRotateCell& terminal) const
    {
        // The terminal's opening is also the index of the neighbour it faces. The cell is then
        // found by address, so a null neighbour matches no cell and ends as (-1, -1).
        const sRotateCell* neighbour = terminal.mpNeighbours[std::size_t(terminal.miOpenA)];
        for (int row = 0; row < mScreen->mGrid.miHeight; ++row)
            for (int col = 0; col < mScreen->mGrid.miWidth; ++col)
                if (&mScreen->mGrid.Cell(row, col) == neighbour)
                    return {row, col};
        return {-1, -1};
    }
    // Counts lines equal to the whole text; a line that merely contains it doesn't count.
    int CountLog(const std::string& text) const
    {
        return int(std::count(mLog->Lines().begin(), mLog->Lines().end(), text));
    }

    std::shared_ptr<RotateTestScreen> mScreen;
    std::shared_ptr<Scene> mScene;
    // Optional, so that the capture can begin at the end of the constructor and be ended first in
    // the destructor.
    std::optional<Lume::Testing::CapturedLog> mLog;
};

// Kinds are 0 for no token, 1 for an elbow and 2 for a straight piece. Only the exact token "D"
// gives 2, while "d", "DD" and "Dx" give 1. Blanks, tabs and line ends separate tokens, and tokens
// beyond the width are dropped: "X X D D D D" on four columns gives 1, 1, 2, 2.
TEST_F(RotateBoardTest, RowTokensGiveTheKindsAndTheOpeningsAsBuilt)
{
    struct Case {
        const wchar_t* row;
        std::vector<int> kinds;
    };
    // In the last row the first token is "D" followed by the character U+0100, whose low byte is
    // zero. It must stay a two-character token of kind 1, which it wouldn't if characters were cut
    // to bytes.
    const std::vector<Case> cases = {
        {L"D D D D", {2, 2, 2, 2}},    {L"d DD X D", {1, 1, 1, 2}}, {L"  D\tX  \r\nD", {2, 1, 2, 0}},
        {L"D", {2, 0, 0, 0}},          {L"", {0, 0, 0, 0}},         {L"X X D D D D", {1, 1, 2, 2}},
        {L"D\x0100 Dx", {1, 1, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(WStringToString(c.row));
        SetSize(0, 4, 1);
        SetVar("L0_Y1", c.row);
        mScreen->LoadLevel(0);
        ASSERT_EQ(mScreen->miCols, 4);
        ASSERT_EQ(mScreen->miRows, 1);
        EXPECT_EQ(mScreen->mGrid.mppKinds[0], std::vector<int32_t>(c.kinds.begin(), c.kinds.end()));

        // A missing token draws the piece from the application's generator.
        SeedRandom(1234);
        std::vector<bool> elbows;
        // A number is drawn just for kind 0, and an odd one means an elbow. For the row "D" that
        // makes three draws, for columns 1 to 3 in this order, and BuildCells has to draw in the
        // same way to match.
        for (const int kind : c.kinds)
            elbows.push_back(kind == 0 ? RandomNext() % 2 == 1 : kind == 1);
        SeedRandom(1234);
        // The generator was seeded again just before, because working out the expected pieces had
        // already used up its first numbers.
        mScreen->BuildCells();
        for (int col = 0; col < 4; ++col) {
            const sRotateCell& cell = mScreen->mGrid.Cell(0, col);
            // Directions run clockwise: 0 up, 1 right, 2 down, 3 left. As built, an elbow opens
            // left and up (3 and 0) and a straight piece down and up (2 and 0).
            EXPECT_EQ(cell.miOpenA, elbows[std::size_t(col)] ? 3 : 2) << col;
            EXPECT_EQ(cell.miOpenB, 0) << col;
            EXPECT_FALSE(cell.mbTurning);
        }
    }
}

// Hint steps map a step number to (column, row). In the second row 'x' is skipped but still takes
// up column 0, so 3 lands at (1, 1) and 2 at (2, 1), replacing the 2 found at (1, 0). The 0 gives
// its cell no step.
TEST_F(RotateBoardTest, HintRowsNumberThePathAndBadTokensAreSkipped)
{
    SetSize(0, 3, 2);
    SetVar("L0_Y1_HINT", L"1  2 0 9");
    SetVar("L0_Y2_HINT", L"x 3 2");
    // A leftover step 7 is planted to prove that loading a sized level clears the old steps before
    // it reads the new ones.
    mScreen->mHintSteps[7] = {1.0f, 1.0f};
    mScreen->LoadLevel(0);
    // The later cell keeps a repeated number; the step beyond the last column is off the board.
    const std::map<int32_t, std::pair<float, float>> expected = {
        {1, {0.0f, 0.0f}}, {2, {2.0f, 1.0f}}, {3, {1.0f, 1.0f}}};
    EXPECT_EQ(mScreen->mHintSteps, expected);
    EXPECT_EQ(CountLog("properties/SceneTest_Rotate.xml: L0_Y2_HINT: 'x' is no hint step number; skipped"),
              1);

    // Without hint rows there are no steps.
    SetSize(1, 3, 2);
    mScreen->LoadLevel(1);
    EXPECT_TRUE(mScreen->mHintSteps.empty());
}

// A terminal's direction points from the ring into the board, so one above a column opens down (2)
// and one to the right of a row opens left (3). Corners go to the first rule that fits, and
// coordinates are truncated and clamped to 0 .. 4 and 0 .. 3 before the rules are tried.
TEST_F(RotateBoardTest, TerminalsSitOnTheRingInTheRuleOrder)
{
    // A board of 3 columns by 2 rows: x = 1 .. 3, y = 1 .. 2.
    struct Case {
        const wchar_t* x;
        const wchar_t* y;
        bool placed;
        int row, col, direction;
    };
    const std::vector<Case> cases = {
        {L"0", L"0", true, 0, 0, 2},    // above column 0: the top rule comes first
        {L"0", L"2", true, 1, 0, 1},    // left of row 1
        {L"4", L"1", true, 0, 2, 3},    // right of row 0
        {L"2", L"3", true, 1, 1, 0},    // below column 1
        {L"0", L"3", true, 1, 0, 0},    // below column 0
        {L"3", L"0", true, 0, 2, 2},    // above the last column
        {L"2", L"2", false, -1, -1, 0}, // inside the board
        {L"4", L"0", false, -1, -1, 0}, // above the column right of the board
        {L"4", L"3", false, -1, -1, 0}, // below it
        {L"-5", L"1", true, 0, 0, 1},   // clamped to x = 0
        {L"9", L"2", true, 1, 2, 3},    // clamped to x = 4
        {L"1.7", L"-3", true, 0, 0, 2}, // truncated and clamped to (1, 0)
        {L"2.9", L"99", true, 1, 1, 0}, // to (2, 3)
        {L"nan", L"0", true, 0, 0, 2},  // no number counts as 0
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(WStringToString(c.x) + ", " + WStringToString(c.y));
        mLog->Clear();
        SetSize(0, 3, 2);
        SetPoint("L0_Start", c.x, c.y);
        // Both terminals get the same point, so one case checks the placing of each, and the
        // shared cell shows which of them was linked last.
        SetPoint("L0_End", c.x, c.y);
        mScreen->LoadLevel(0);
        mScreen->BuildCells();
        for (const sRotateCell* terminal : {&mScreen->mStart, &mScreen->mEnd}) {
            // A point that no rule accepts leaves the terminal with four null neighbours, not with
            // links from the previous case.
            if (!c.placed) {
                EXPECT_EQ(NeighbourOf(*terminal), std::make_pair(-1, -1));
                for (const sRotateCell* neighbour : terminal->mpNeighbours)
                    EXPECT_EQ(neighbour, nullptr);
                continue;
            }
            EXPECT_EQ(terminal->miOpenA, c.direction);
            EXPECT_EQ(terminal->miOpenB, c.direction);
            EXPECT_EQ(NeighbourOf(*terminal), std::make_pair(c.row, c.col));
        }
        // The two Polish messages say that the start point and the end point can't be set up. Each
        // is logged once for its own terminal, and neither appears when the point is accepted.
        EXPECT_EQ(CountLog("Nie mogę zainicjować punktu startowego"), c.placed ? 0 : 1);
        EXPECT_EQ(CountLog("Nie mogę zainicjować punktu końcowego"), c.placed ? 0 : 1);
        // The inlet is its own mpFrom whether or not it could be placed.
        EXPECT_EQ(mScreen->mStart.mpFrom, &mScreen->mStart);
        if (c.placed) {
            // The last one placed is linked back after the cells were rebuilt.
            const sRotateCell& cell = mScreen->mGrid.Cell(c.row, c.col);
            // The cell's link back lies in the opposite slot. A terminal above the cell opens
            // down, 2, so the cell holds it in slot (2 + 2) % 4 = 0, its upper side.
            EXPECT_EQ(cell.mpNeighbours[std::size_t((c.direction + 2) % 4)], &mScreen->mEnd);
        }
    }
}

// With no points given, the inlet stands above and the outlet below board column 0, which is x = 1
// on the ring. Leaving them out is allowed and logs nothing.
TEST_F(RotateBoardTest, TerminalsDefaultToAboveAndBelowTheSecondColumnOfTheRing)
{
    SetSize(0, 3, 2);
    mScreen->LoadLevel(0);
    EXPECT_EQ(NeighbourOf(mScreen->mStart), std::make_pair(0, 0));
    EXPECT_EQ(mScreen->mStart.miOpenA, 2);
    EXPECT_EQ(NeighbourOf(mScreen->mEnd), std::make_pair(1, 0));
    EXPECT_EQ(mScreen->mEnd.miOpenA, 0);
    EXPECT_TRUE(mLog->Lines().empty());
}

// Sides of 1 to 32 cells are accepted. A size outside that range is logged, while a level without
// a width and height falls back to the same 5 x 5 board silently.
TEST_F(RotateBoardTest, AMissingOrUnusableLevelSizeGivesTheDefaultBoard)
{
    struct Case {
        const char* name;
        int width, height;
        const char* log;
    };
    const std::vector<Case> cases = {
        {"missing", -1, -1, nullptr},
        {"zero width", 0, 3,
         "properties/SceneTest_Rotate.xml: Level0: a board of 0 x 3 cells is not 1 to 32 "
         "cells a side; the default board is used"},
        {"too high", 3, 33,
         "properties/SceneTest_Rotate.xml: Level0: a board of 3 x 33 cells is not 1 to 32 "
         "cells a side; the default board is used"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        mLog->Clear();
        // A fresh scene for each case keeps the size set by one case from reaching the next.
        mScene = Scene::Create();
        mScene->ResetRoot();
        mScreen->SetCurrentScene(mScene.get());
        if (c.width >= 0)
            SetSize(0, c.width, c.height);
        else
            SetVar("Level0", L"5");
        mScreen->mHintSteps = {{4, {1.0f, 2.0f}}};
        mScreen->LoadLevel(0);
        ASSERT_EQ(mScreen->miCols, 5);
        ASSERT_EQ(mScreen->miRows, 5);
        // The non-zero kinds form one chain of eleven pieces from the inlet left of row 2 to the
        // outlet right of it: (2,0), (2,1), (1,1), (0,1), (0,2), (1,2), (1,3), (2,3), (3,3),
        // (3,4), (2,4). Each is straight or an elbow as its place needs, so changing one kind
        // breaks the solution.
        const std::vector<std::vector<int32_t>> kinds = {
            {0, 1, 1, 0, 0}, {0, 2, 1, 1, 0}, {2, 1, 0, 2, 1}, {0, 0, 0, 1, 1}, {0, 0, 0, 0, 0}};
        EXPECT_EQ(mScreen->mGrid.mppKinds, kinds);
        EXPECT_EQ(NeighbourOf(mScreen->mStart), std::make_pair(2, 0));
        EXPECT_EQ(mScreen->mStart.miOpenA, 1);
        EXPECT_EQ(NeighbourOf(mScreen->mEnd), std::make_pair(2, 4));
        EXPECT_EQ(mScreen->mEnd.miOpenA, 3);
        EXPECT_EQ(mScreen->mStart.mpFrom, &mScreen->mStart);
        // The default board keeps the hint steps it found.
        EXPECT_EQ(mScreen->mHintSteps.size(), 1u);
        if (c.log != nullptr)
            EXPECT_EQ(CountLog(c.log), 1);
        else
            EXPECT_TRUE(mLog->Lines().empty());
    }
}

// Oil passes between two pieces when each opens towards the other and neither is turning. With
// "13", "30", "13" it enters the second piece from the left but finds its other opening pointing
// up, so the tints are "110". Reaching the outlet's cell isn't enough: the piece there must also
// open towards the outlet.
TEST_F(RotateBoardTest, TheOilRunsOnlyThroughFacingOpeningsOfPiecesAtRest)
{
    // Each case: a board of openings ("AB" per cell, "*" after a turning
    // piece), the inlet and outlet, whether the oil reaches the outlet and
    // which pieces it tints.
    struct Case {
        const char* name;
        int width, height;
        std::vector<std::string> cells;
        int startX, startY, endX, endY;
        bool won;
        std::string tinted;
    };
    const std::vector<Case> cases = {
        {"a straight row", 3, 1, {"13", "31", "13"}, 0, 1, 4, 1, true, "111"},
        {"a piece across the row", 3, 1, {"13", "02", "13"}, 0, 1, 4, 1, false, "100"},
        {"a piece open to the oil only", 3, 1, {"13", "30", "13"}, 0, 1, 4, 1, false, "110"},
        {"a turning piece", 3, 1, {"13", "13*", "13"}, 0, 1, 4, 1, false, "100"},
        {"the first piece turning", 3, 1, {"13*", "13", "13"}, 0, 1, 4, 1, false, "000"},
        {"the inlet's piece turned away", 2, 1, {"02", "13"}, 0, 1, 3, 1, false, "00"},
        {"a bend to an outlet above", 2, 2, {"13", "30", "02", "02"}, 0, 1, 2, 0, true, "1100"},
        {"a bend to an outlet below", 2, 2, {"01", "32", "02", "02"}, 1, 0, 2, 3, true, "1101"},
        {"down the edge to the outlet below", 2, 2, {"02", "13", "20", "13"}, 1, 0, 1, 3, true, "1010"},
        {"an opening off the board", 2, 2, {"03", "13", "20", "13"}, 1, 0, 1, 3, false, "1000"},
        {"a snake back to the left", 2, 2, {"31", "32", "13", "03"}, 0, 1, 0, 2, true, "1111"},
        {"an outlet facing away", 2, 1, {"13", "13"}, 0, 1, 2, 0, false, "11"},
        {"past the outlet's piece off the board", 2, 2, {"13", "32", "02", "02"}, 0, 1, 3, 2, false, "1101"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetSize(0, c.width, c.height);
        SetPoint("L0_Start", std::to_wstring(c.startX), std::to_wstring(c.startY));
        SetPoint("L0_End", std::to_wstring(c.endX), std::to_wstring(c.endY));
        mScreen->LoadLevel(0);
        // No rows are given, so the pieces are drawn at random. That doesn't matter, since the
        // loop below overwrites every opening, but it has to run after this call.
        mScreen->BuildCells();
        GiveClips();
        for (int i = 0; i < c.width * c.height; ++i) {
            // Cells are listed row by row: on a board two wide, index 3 is row 1, column 1.
            sRotateCell& cell = mScreen->mGrid.Cell(i / c.width, i % c.width);
            const std::string& openings = c.cells[std::size_t(i)];
            cell.miOpenA = openings[0] - '0';
            cell.miOpenB = openings[1] - '0';
            cell.mbTurning = openings.size() > 2;
            // A colour that the trace doesn't use. A piece that CheckFlow failed to repaint would
            // keep it and fail the colour check below.
            cell.SetPipeColor(Color(1, 2, 3, 4));
        }
        // A won case leaves the stage marked done and the level advanced, so both are put back
        // before the next trace.
        mScreen->mbStageDone = false;
        mScreen->miLevel = 0;
        mLog->Clear();
        mScreen->CheckFlow();
        EXPECT_EQ(mScreen->mbStageDone, c.won);
        EXPECT_EQ(CountLog(" -== OK ==- "), c.won ? 1 : 0);
        std::string tinted;
        for (int i = 0; i < c.width * c.height; ++i) {
            // Oiled pieces turn (180, 230, 50) and all the others white. The result is one digit
            // per cell in row order, to compare with the expected string.
            const Color tint = TintOf(mScreen->mGrid.Cell(i / c.width, i % c.width));
            EXPECT_TRUE(tint == Color(180, 230, 50, 255) || tint == Color(255, 255, 255, 255)) << i;
            tinted += tint == Color(180, 230, 50, 255) ? '1' : '0';
        }
        EXPECT_EQ(tinted, c.tinted);
    }
}

// On a board of one cell the straight piece is built upright, while the inlet is on its left and
// the outlet on its right. An odd number of quarter turns lays it across and joins them.
TEST_F(RotateBoardTest, AStageIsCompletedOnceAndReportedToTheLocation)
{
    SetSize(0, 1, 1);
    SetVar("L0_Y1", L"D");
    SetPoint("L0_Start", L"0", L"1");
    SetPoint("L0_End", L"2", L"1");
    std::vector<std::pair<int, bool>> reports;
    // The callback gets the number of stages completed so far, not the index of the stage just
    // won, and whether that was the last one.
    mScreen->mOnStage = [&](int stage, bool allDone) { reports.emplace_back(stage, allDone); };
    mScreen->miLevelCount = 2;
    mScreen->LoadLevel(0);

    // A seed whose scramble leaves the upright piece lying across: the first
    // check of the set-up already wins.
    uint32_t seed = 1;
    for (;; ++seed) {
        RuntimeSrand(seed);
        // An odd first number stands for an odd number of quarter turns, which is what this board
        // needs.
        if (RuntimeRand() % 2 == 1)
            break;
    }
    // The search has already used the seed's first number, so the generator is seeded again for
    // Scramble to draw that same number.
    RuntimeSrand(seed);
    mScreen->BuildCells();
    GiveClips();
    mScreen->mGrid.Cell(0, 0).Scramble();
    mScreen->CheckFlow();
    // The second check finds the path again and logs it, hence two log lines, but mbStageDone
    // stops it from advancing the level or reporting twice.
    mScreen->CheckFlow();
    EXPECT_EQ(reports, (std::vector<std::pair<int, bool>>{{1, false}}));
    EXPECT_EQ(mScreen->miLevel, 1);
    EXPECT_TRUE(mScreen->mbStageDone);
    EXPECT_FALSE(mScreen->mbAllDone);
    EXPECT_EQ(CountLog(" -== OK ==- "), 2);

    // The last stage.
    mScreen->mbStageDone = false;
    // With the done mark cleared, the same board wins again as stage index 1. The level goes from
    // 1 to 2, which equals miLevelCount, so the report says that all is done.
    mScreen->CheckFlow();
    EXPECT_EQ(reports.back(), std::make_pair(2, true));
    EXPECT_TRUE(mScreen->mbAllDone);
}

// Row "X D" gives one elbow and one straight piece, so both shapes go through every check.
TEST_F(RotateBoardTest, TurnsAndScramblesMoveTheOpeningsAndThePictureTogether)
{
    SetSize(0, 2, 1);
    SetVar("L0_Y1", L"X D");
    mScreen->LoadLevel(0);
    mScreen->BuildCells();
    GiveClips();
    for (int col = 0; col < 2; ++col) {
        sRotateCell& cell = mScreen->mGrid.Cell(0, col);
        const int openA = cell.miOpenA;
        const int openB = cell.miOpenB;
        // A turn adds 1 to both openings modulo 4, so an elbow goes from 3 and 0 to 0 and 1, and
        // the fourth turn restores it.
        for (int turn = 1; turn <= 4; ++turn) {
            cell.Turn();
            EXPECT_EQ(cell.miOpenA, (openA + turn) % 4);
            EXPECT_EQ(cell.miOpenB, (openB + turn) % 4);
            // Directions are taken modulo 4, so a caller may pass a value past 3. The next check
            // holds because a piece has just one opening besides miOpenA and can't open on both of
            // its sides.
            EXPECT_TRUE(cell.OpensTowards(cell.miOpenA + 4));
            EXPECT_FALSE(cell.OpensTowards(cell.miOpenA + 1) && cell.OpensTowards(cell.miOpenA + 3));
        }
    }

    // Each scramble turns the picture by -90 degrees per quarter turn of the
    // openings, so the picture keeps showing where the piece opens.
    RuntimeSrand(99);
    std::vector<int> seen;
    for (int col = 0; col < 2; ++col) {
        sRotateCell& cell = mScreen->mGrid.Cell(0, col);
        // This reference clip receives the expected rotations. They add up over the twelve rounds,
        // so a single wrong turn of the piece's picture would show from then on.
        const std::shared_ptr<Clip> expected = Clip::Create("Expected", mScene);
        for (int i = 0; i < 12; ++i) {
            const int before = cell.miOpenA;
            // The gap between the openings is the piece's shape: 1 for an elbow (3 to 0) and 2 for
            // a straight piece (2 to 0). A scramble must not change it.
            const int distance = (cell.miOpenB - cell.miOpenA + 4) % 4;
            cell.Scramble();
            // The number of turns is read back from the opening: going from 3 to 1 is (1 - 3 + 4)
            // % 4 = 2 turns, so the picture must have moved by -180 degrees.
            const int turns = (cell.miOpenA - before + 4) % 4;
            seen.push_back(turns);
            EXPECT_EQ((cell.miOpenB - cell.miOpenA + 4) % 4, distance);
            expected->Rotate(float(turns) * -90.0f);
            const LumeTransform2D got = cell.mPipeClip->GetLocalTransform();
            const LumeTransform2D want = expected->GetLocalTransform();
            // Matrices are compared rather than angles, since rotations a full circle apart are
            // the same picture.
            for (int r = 0; r < 2; ++r)
                for (int k = 0; k < 2; ++k)
                    EXPECT_NEAR(got.m[r][k], want.m[r][k], 1e-5f) << col << " " << i;
        }
    }
    // The seed gives every number of turns.
    for (int turns = 0; turns < 4; ++turns)
        EXPECT_NE(std::count(seen.begin(), seen.end(), turns), 0) << turns;
}

// The sample stages, and those of the fixtures the screen's tests and the
// solver's play: each reads without a log line, its hint rows number a
// chain of neighbouring pieces from the inlet's piece to the outlet's, and
// turning each piece of the chain until it opens towards both ends of its
// link lets the oil through.
TEST_F(RotateBoardTest, EverySampleStageIsSolvedAlongItsHintPath)
{
    // The sample scenes are named by relative paths, so the current folder is changed for the test
    // and remembered here.
    const std::string previousFolder = Platform::CurrentFolder();
    ASSERT_TRUE(Platform::ChangeFolder(LUME_SAMPLE_DATA_DIR));
    // Location A's casket plays stage 1 only, whatever the scene's count.
    struct Case {
        std::string file;
        std::vector<int> stages;
        // Marks a scene whose own stage count may differ from the stages listed, which turns off
        // the count check below.
        bool oneStage = false;
    };
    const std::string fixtures = LUME_MINIGAME_FIXTURES_DIR;
    const std::vector<Case> cases = {
        {"properties/SceneA_Rotate.xml", {1}, true},   {"properties/SceneH_Rotate1.xml", {0}},
        {"properties/SceneI_Rotate.xml", {0}},         {"properties/SceneL_Rotate.xml", {0}},
        {fixtures + "/rotate_two_stages.xml", {0, 1}}, {fixtures + "/rotate_three_stages.xml", {0, 1, 2}},
    };
    for (const Case& c : cases) {
        mScene = Scene::Create();
        ASSERT_TRUE(mScene->Load(c.file)) << c.file;
        mScreen->SetCurrentScene(mScene.get());
        int levels = 0;
        mScene->GetVarInt("Levels", levels, 1);
        if (!c.oneStage) {
            EXPECT_EQ(levels, int(c.stages.size())) << c.file;
        }
        for (const int stage : c.stages) {
            SCOPED_TRACE(FormatString("%s stage %d", c.file.c_str(), stage));
            mLog->Clear();
            mScreen->LoadLevel(stage);
            EXPECT_EQ(mLog->Lines(), std::vector<std::string>{});
            // A missing level would load the default board without a log line, so the empty log
            // alone doesn't prove that the stage was read from the file.
            ASSERT_NE(mScene->FindVariable(FormatString("Level%d", stage).c_str()), nullptr);
            mScreen->BuildCells();
            ASSERT_FALSE(mScreen->mHintSteps.empty());

            // The chain of cells, then for each the directions to its two ends.
            std::vector<std::pair<int, int>> path;
            int expectedStep = 1;
            // The map is sorted by step number, so this loop also proves that the steps run 1, 2,
            // 3 and so on without a gap.
            for (const auto& [step, cell] : mScreen->mHintSteps) {
                ASSERT_EQ(step, expectedStep++);
                // Hint steps hold (column, row); the path holds (row, column), the order that Cell
                // and NeighbourOf use.
                path.emplace_back(int(cell.second), int(cell.first));
            }
            ASSERT_EQ(NeighbourOf(mScreen->mStart), path.front());
            ASSERT_EQ(NeighbourOf(mScreen->mEnd), path.back());
            // Gives the direction from one cell to a cell beside it: (2, 0) to (2, 1) is 1, right.
            // Cells that don't touch give -1, which the checks below reject as a broken chain.
            const auto towards = [](std::pair<int, int> from, std::pair<int, int> to) {
                const int dr = to.first - from.first;
                const int dc = to.second - from.second;
                return dr == -1 && dc == 0   ? 0
                       : dr == 0 && dc == 1  ? 1
                       : dr == 1 && dc == 0  ? 2
                       : dr == 0 && dc == -1 ? 3
                                             : -1;
            };
            for (std::size_t i = 0; i < path.size(); ++i) {
                // The first piece has no cell before it, so it must open towards the inlet: an
                // inlet on the left opens right, 1, and the piece needs its opposite, 3. The last
                // piece faces the outlet in the same way.
                const int in =
                    i == 0 ? sRotateCell::Opposite(mScreen->mStart.miOpenA) : towards(path[i], path[i - 1]);
                const int out = i + 1 == path.size() ? sRotateCell::Opposite(mScreen->mEnd.miOpenA)
                                                     : towards(path[i], path[i + 1]);
                ASSERT_GE(in, 0) << i;
                ASSERT_GE(out, 0) << i;
                sRotateCell& cell = mScreen->mGrid.Cell(path[i].first, path[i].second);
                int turns = 0;
                // Four turns bring a piece back to where it began, so reaching 4 means its shape
                // can't fit. An elbow at 3 and 0 that needs 1 and 2 fits after two turns, but a
                // straight piece in a bend never does.
                while (!(cell.OpensTowards(in) && cell.OpensTowards(out)) && turns < 4) {
                    cell.Turn();
                    ++turns;
                }
                ASSERT_LT(turns, 4) << "no turn of piece " << i + 1 << " fits its place on the path";
            }
            // The win of the stage before leaves this set, and CheckFlow has to set it anew for
            // the check to mean anything.
            mScreen->mbStageDone = false;
            mScreen->CheckFlow();
            EXPECT_TRUE(mScreen->mbStageDone);
        }
    }
    mScreen->SetCurrentScene(nullptr);
    // The current folder belongs to the whole process, so it is put back for the tests that run
    // after this one.
    Platform::ChangeFolder(previousFolder);
}

} // namespace
} // namespace Lume::Testing
