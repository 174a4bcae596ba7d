// The sliding-block board on a harness screen: the grid it starts from, the
// blocks it accepts and their buttons, and the slide rule with its timing and
// sounds, followed step by step on the screen's command list.
#include "minigames/SlidersBoard.h"
#include "minigames/SlidersHint.h"

#include "common/Format.h"
#include "common/Log.h"
#include "clips/Clip.h"
#include "clips/Scene.h"
#include "game/GameTestSupport.h"
#include "game/TestScreen.h"
#include "objects/ActiveObject.h"
#include "platform/Folders.h"
#include "resources/ResourceManager.h"
#include "scene/Command.h"
#include "scene/Fader.h"
#include "scene/ImageExRenderable.h"
#include "widgets/ButtonWidget.h"
#include "widgets/WidgetManager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <deque>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace Lume::Testing {
namespace {

using Board = SlidersMinigame::SlidersGame;

// The screen around the board, logging the sounds it is asked for as
// "<name> <pan> <volume> loop <0/1> stop <seconds>".
class SlidersTestScreen : public SlidersMinigame {
public:
    using SlidersMinigame::SlidersMinigame;
    // Start and Leave are emptied, so the tests decide themselves when a level is loaded, by
    // calling SetStage and LoadLevel.
    void Start() override {}
    void Leave() override {}
    // The sound is written down instead of played and reported as started. fadeOnStop is left out
    // of the line, so a test that compares sounds says nothing about it.
    bool PlaySound(const std::string& name, int pan, double volume, bool loop, float stopAfter,
                   bool fadeOnStop) override
    {
        // The fixed number of decimals lets the tests compare whole strings: a plain slide reads
        // "SOUND_SLIDERS_MOVING_BLOCK 0 1.00 loop 0 stop 0.000".
        mSounds.push_back(FormatString("%s %d %.2f loop %d stop %.3f", name.c_str(), pan, volume,
                                       loop ? 1 : 0, double(stopAfter)));
        return true;
    }
    void PlaySoundDelayed(float delay, const std::string& name, int pan, double volume, bool loop,
                          float stopAfter, bool fadeOnStop) override
    {
        // A delayed sound goes into the same list at the moment it is asked for, not when it is
        // due, and is told apart by "after" and its delay. Its loop, stop and fade arguments are
        // not written.
        mSounds.push_back(FormatString("%s %d %.2f after %.2f", name.c_str(), pan, volume, double(delay)));
    }
    // One counter holds two facts: a solved call adds 1, an unsolved one 100. A value of exactly 1
    // therefore proves one solved call and no unsolved one, while 101 would mean one of each.
    void OnKeyInCubby(bool solved) override { mKeyInCubby += solved ? 1 : 100; }
    int mKeyInCubby = 0;
    // The board goes, as a new screen would start without one.
    void TakeGame() { mpGame.reset(); }
    // Sounds add up over a whole test, across several boards or loads, until the test clears the
    // list.
    std::vector<std::string> mSounds;
};

// Builds boards directly through AddSlider, without a level file, so the grid and slide rules can
// be tested apart from the loader. Tests get a board from NewBoard, let game time pass with Run
// and read block positions with At.
class SlidersBoardTest : public GameTest {
protected:
    SlidersBoardTest()
    {
        // The pictures are 64 px wide and 64 px long per cell covered, so a block of length 2 is
        // 64 x 128. The clip positions expected further down are counted in these 64 px cells,
        // before the board is scaled.
        LoadSolidImages("SlidersBoardTest", {{"IMAGE_MINIGAME_SLIDERS_BLOCK_2", 64, 128, 0xFF806040u},
                                             {"IMAGE_MINIGAME_SLIDERS_BLOCK_3", 64, 192, 0xFF806040u},
                                             {"IMAGE_MINIGAME_SLIDERS_KEY", 32, 32, 0xFFF0D040u},
                                             {"IMAGE_MINIGAME_SLIDERS_ARROW", 32, 32, 0xFFFFFFFFu},
                                             {"IMAGE_MINIGAME_SLIDERS_ARROW2", 32, 32, 0xFFC0C0C0u}});
        // The board values are reached through a static call and so are shared by the tests. They
        // are put back to their defaults here, because one test changes SlidingSpeed and would
        // otherwise alter the timing of those run after it.
        SlidersMinigame::BoardValues() = SlidersMinigame::sBoardValues{};
        mScreen = std::make_shared<SlidersTestScreen>(&mApp, "Zero");
        // The weak self pointer is set by hand, as the shared pointer it refers to does not exist
        // until make_shared has returned.
        mScreen->mWeakSelf = mScreen;
        mScene = Scene::Create();
        mScene->ResetRoot();
        mScreen->SetCurrentScene(mScene.get());
    }
    ~SlidersBoardTest() override
    {
        // The board was given raw pointers to the screen and the widget manager, so it goes first,
        // while both still exist.
        mBoard.reset();
        // Members are destroyed in reverse order of declaration, so mScene would go before
        // mScreen. Clearing the raw scene pointer here keeps the screen from holding one to a
        // scene that is gone.
        mScreen->SetCurrentScene(nullptr);
    }

    // A 6 x 6 board with its exit under column 3 (row 7).
    Board& NewBoard(int dimension = 6, int exitCol = 3)
    {
        // A second call builds the new board first and then drops this fixture's hold on the old
        // one, so a reference from an earlier call must not be used afterwards.
        mBoard = std::make_shared<Board>(mScreen.get(), mApp.mpWidgetManager.get(), dimension);
        // Playing cells run from 1 to dimension, with a ring of wall at 0 and dimension + 1. The
        // exit is thus a cell of the bottom wall: row 7 on a 6 x 6 board.
        mBoard->SetExit(dimension + 1, exitCol);
        return *mBoard;
    }
    // The screen's commands for that many seconds of game time.
    void Run(float seconds)
    {
        // One update of 1.0 frame stands for 0.01 s. Rounding instead of cutting off keeps 0.45 s
        // at 45 steps even if the float division lands just below it. A negative time gives no
        // steps.
        const int steps = int(std::lround(seconds / 0.01f));
        for (int i = 0; i < steps; ++i)
            mScreen->UpdateFrames(1.0f);
    }
    // Reads the block's place in the board's own data, not the place of its clip. That place
    // changes as soon as a slide begins, so tests can check the destination before the clip has
    // arrived.
    std::pair<int, int> At(int index) const
    {
        const Board::sSlider& slider = mBoard->GetSliders()[size_t(index)];
        return {slider.miRow, slider.miCol};
    }

    // The order matters for teardown: the board is declared last and goes first, ahead of the
    // scene and the screen it works with.
    std::shared_ptr<SlidersTestScreen> mScreen;
    std::shared_ptr<Scene> mScene;
    std::shared_ptr<Board> mBoard;
};

TEST_F(SlidersBoardTest, TheGridIsWalledWithTheExitInTheBottomWall)
{
    // The sizes are the two ends of the range the level loader accepts, 2 and 7, and one between
    // them.
    for (const int dimension : {2, 5, 7}) {
        SCOPED_TRACE(dimension);
        // Integer division puts the exit near the middle: column 2 for size 2, 3 for size 5 and 4
        // for size 7.
        const int exitCol = dimension / 2 + 1;
        Board& board = NewBoard(dimension, exitCol);
        // The starting grid and the goal grid must look the same while no block has been added,
        // walls and exit included.
        for (const Board::Grid* grid : {&board.GetCells(), &board.GetGoalCells()}) {
            ASSERT_EQ(grid->size(), size_t(dimension + 2));
            for (int row = 0; row < dimension + 2; ++row) {
                ASSERT_EQ((*grid)[size_t(row)].size(), size_t(dimension + 2));
                for (int col = 0; col < dimension + 2; ++col) {
                    // This is also true for the exit cell, which lies in the bottom wall row, so
                    // the expected value below asks for the exit before it asks for the wall.
                    const bool wall = row == 0 || col == 0 || row == dimension + 1 || col == dimension + 1;
                    const bool exit = row == dimension + 1 && col == exitCol;
                    EXPECT_EQ((*grid)[size_t(row)][size_t(col)], exit   ? Board::eCellExit
                                                                 : wall ? Board::eCellWall
                                                                        : Board::eCellEmpty)
                        << row << ", " << col;
                }
            }
        }
        EXPECT_EQ(board.GetExitRow(), dimension + 1);
        EXPECT_EQ(board.GetExitCol(), exitCol);
    }
}

TEST_F(SlidersBoardTest, ABlockOnATakenCellIsRefusedWithoutUsingUpAnIndex)
{
    Board& board = NewBoard();
    // The arguments are row, column, goal row, goal column, horizontal, length and key. This block
    // covers row 1, columns 1-2, and its goal is row 2, columns 2-3.
    EXPECT_TRUE(board.AddSlider(1, 1, 2, 2, true, 2, false));
    EXPECT_FALSE(board.AddSlider(1, 2, 1, 2, false, 2, false)) << "over block 0";
    // An upright block of length 2 starting in row 6 would reach row 7, the bottom wall. A block
    // has to fit with its whole length, not just with its first cell.
    EXPECT_FALSE(board.AddSlider(6, 1, 6, 1, false, 2, false)) << "into the wall";
    // Even the key can't be placed on the exit cell: it enters the exit by sliding, not by being
    // added there.
    EXPECT_FALSE(board.AddSlider(6, 3, 6, 3, false, 2, true)) << "into the exit";
    EXPECT_FALSE(board.AddSlider(20, 20, 1, 1, false, 2, false)) << "outside the grid";
    EXPECT_FALSE(board.AddSlider(-1, 1, 1, 1, false, 2, false)) << "outside the grid";
    // This block stands in column 4, rows 3-5, with its goal in column 5, rows 4-6. It is the
    // second one accepted and gets index 1 in spite of the five refusals before it.
    EXPECT_TRUE(board.AddSlider(3, 4, 4, 5, false, 3, true));
    ASSERT_EQ(board.GetSliders().size(), 2u);
    const Board::sSlider& second = board.GetSliders()[1];
    // Button ids are a base plus the block's index: 200 + 1 for back and 400 + 1 for forward. An
    // index used up by a refused block would show here as a higher id.
    EXPECT_EQ(second.mpBackButton->mId, 201);
    EXPECT_EQ(second.mpForwardButton->mId, 401);
    // A taken cell holds the index of the block on it, so the cells in column 4 read 1.
    for (const int row : {3, 4, 5})
        EXPECT_EQ(board.GetCells()[size_t(row)][4], 1) << row;
    for (const int row : {4, 5, 6})
        EXPECT_EQ(board.GetGoalCells()[size_t(row)][5], 1) << "goal row " << row;
    // Block 0's goal cells hold its index 0, which shows that 0 is a block in these grids and not
    // an empty cell.
    EXPECT_EQ(board.GetGoalCells()[2][2], 0);
    EXPECT_EQ(board.GetGoalCells()[2][3], 0);
    // A key block was refused earlier in this test. The index must point to the accepted one, so a
    // refused key leaves no trace here either.
    EXPECT_EQ(board.KeyIndex(), 1);
    EXPECT_TRUE(board.GetKeyClip());
    EXPECT_TRUE(board.GetKeyImage());
}

TEST_F(SlidersBoardTest, TheBlockClipSitsAtTheBlocksCentreOnTheBoard)
{
    Board& board = NewBoard();
    ASSERT_TRUE(board.AddSlider(2, 1, 2, 1, true, 3, false));
    ASSERT_TRUE(board.AddSlider(3, 5, 3, 5, false, 2, false));
    // Block 0 covers columns 1-3 of row 2, so its centre is column 2, row 2, which gives (128,
    // 128) in 64 px cells.
    EXPECT_EQ(board.GetSliders()[0].mpClip->GetPosition(), LumeVector2(2.0f * 64.0f, 2.0f * 64.0f));
    // Block 1 covers rows 3-4 of column 5. Its centre lies between the rows at 3.5, which gives
    // (320, 224).
    EXPECT_EQ(board.GetSliders()[1].mpClip->GetPosition(), LumeVector2(5.0f * 64.0f, 3.5f * 64.0f));
    // A cell is 420 / 6 = 70 px on the screen. Cell n is centred at n cells in the clip, so moving
    // the clip back by half a cell puts cell 1 at 35 px from the anchor instead of 70, and wall
    // column 0 outside it.
    EXPECT_EQ(board.GetBoardClip()->GetPosition(), LumeVector2(-35.0f, -35.0f)) << "half a 70 px cell";
}

TEST_F(SlidersBoardTest, ButtonIdsPickTheBlockAndTheDirection)
{
    // Ids 150, 600 and 219 name no block on this board of three: 219 would be the back button of
    // block 19. The others split into base and index: 201 is block 1 back, 402 is block 2 forward
    // and 400 is block 0 forward.
    const struct {
        int id;
        int block;
        std::pair<int, int> to;
    } cases[] = {
        {150, -1, {}}, {600, -1, {}}, {219, -1, {}}, {201, 1, {1, 3}}, {402, 2, {5, 5}}, {400, 0, {2, 5}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        // A fresh board for each id, so that one case's slide does not change the start of the
        // next.
        Board& board = NewBoard();
        ASSERT_TRUE(board.AddSlider(2, 1, 2, 1, true, 2, false));
        ASSERT_TRUE(board.AddSlider(3, 3, 3, 3, false, 2, false));
        ASSERT_TRUE(board.AddSlider(4, 5, 4, 5, false, 2, false));
        // A copy, not a reference: it has to keep the cells as they were before the press.
        const Board::Grid before = board.GetCells();
        board.OnButton(c.id);
        if (c.block < 0) {
            EXPECT_EQ(board.GetCells(), before);
            EXPECT_TRUE(mScreen->mSounds.empty());
        } else {
            // Block 1 goes up from row 3 to row 1, since block 0 ends at column 2 and leaves
            // column 3 free. Block 2 goes down one row, and block 0 goes right until it covers
            // columns 5-6.
            EXPECT_EQ(At(c.block), c.to);
        }
        // The log is emptied so that this case's sound is not taken for one of the next, and a
        // second of game time lets the slide end before its board is replaced.
        mScreen->mSounds.clear();
        Run(1.0f);
    }
}

TEST_F(SlidersBoardTest, ABlockSlidesUntilTheNextCellIsTaken)
{
    // The speed is in cells per second, so a slide of n cells takes n / 8 s: 3 cells take 0.375 s
    // and 5 take 0.625 s.
    SlidersMinigame::BoardValues().SlidingSpeed = 8.0f;
    const struct {
        const char* name;
        int row, col;
        bool horizontal;
        int length;
        bool key;
        int direction;
        // The block's place in the grid after the slide. For a key that goes out this is the last
        // place in front of the exit, since the grid does not follow it further.
        std::pair<int, int> to;
        // The cells the clip travels, which for a key going out is more than its change of row.
        // From row 2 to row 5 is 3 cells, and 2 more take the block of length 2 through the exit,
        // 5 in all.
        int travel;
        // Set where the key goes out. These cases use the other sound, disable the arrows and call
        // the callback.
        bool intoCubby;
    } cases[] = {
        {"length 3 across an empty row", 2, 1, true, 3, false, 1, {2, 4}, 3, false},
        {"against the wall", 1, 2, false, 2, false, -1, {1, 2}, 0, false},
        {"a plain block stops before the exit", 3, 3, false, 2, false, 1, {5, 3}, 2, false},
        {"a plain block next to the exit stays", 5, 3, false, 2, false, 1, {5, 3}, 0, false},
        {"the key next to the exit enters it", 5, 3, false, 2, true, 1, {5, 3}, 2, true},
        {"the key runs and enters the exit", 2, 3, false, 2, true, 1, {5, 3}, 5, true},
        {"the key away from the exit", 4, 3, false, 2, true, -1, {1, 3}, 3, false},
        {"the key in another column", 2, 4, false, 2, true, 1, {5, 4}, 3, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Board& board = NewBoard();
        ASSERT_TRUE(board.AddSlider(c.row, c.col, c.row, c.col, c.horizontal, c.length, c.key));
        // The second block lies in row 1, columns 5-6, out of the way of the slides in the table.
        // It is there to show that a key going out disables the buttons of the other blocks too.
        ASSERT_TRUE(board.AddSlider(1, 5, 1, 5, true, 2, false)) << "a bystander";
        int calls = 0;
        // The callback counts its calls, so that one that comes too early or twice is noticed as
        // well as one that is missing.
        board.SetOnKeyInCubby([&calls] { ++calls; });
        mScreen->mSounds.clear();
        // Taken before the slide, because the clip's movement is checked as a difference and not
        // as a place.
        const LumeVector2 from = board.GetSliders()[0].mpClip->GetPosition();
        board.Slide(0, c.direction);

        // The new place is in the data straight after Slide returns, while the clip still has its
        // way to go.
        EXPECT_EQ(At(0), c.to);
        const float seconds = float(c.travel) / 8.0f;
        // A block that can't move makes no sound and does not start a slide, so a press on it does
        // not hold up the others.
        if (c.travel == 0) {
            EXPECT_TRUE(mScreen->mSounds.empty());
            EXPECT_FALSE(board.IsSliding());
        } else {
            ASSERT_EQ(mScreen->mSounds.size(), 1u);
            // On the way out the sound loops and is told to stop after the slide's own duration,
            // so its length follows the distance. The plain sound plays once and gets no stop
            // time.
            EXPECT_EQ(mScreen->mSounds[0],
                      c.intoCubby ? FormatString("SOUND_SLIDERS_KEYBLOCK_TO_CUBBY 0 1.00 loop 1 stop %.3f",
                                                 double(seconds))
                                  : "SOUND_SLIDERS_MOVING_BLOCK 0 1.00 loop 0 stop 0.000");
            EXPECT_TRUE(board.IsSliding());
        }
        for (const Board::sSlider& slider : board.GetSliders()) {
            // The buttons are disabled when the key's last slide begins, not when it ends, so no
            // other block can be sent off in the meantime.
            EXPECT_EQ(slider.mpBackButton->mDisabled, c.intoCubby);
            EXPECT_EQ(slider.mpForwardButton->mDisabled, c.intoCubby);
        }
        // Stops about two frames before the slide's end to see that the callback has not come yet.
        // For a travel of 0 the time is negative and no update is run.
        Run(seconds - 0.02f);
        EXPECT_EQ(calls, 0) << "not before the key is in";
        // Four more frames pass the end by about two, which leaves room for rounding in either
        // direction.
        Run(0.04f);
        EXPECT_EQ(calls, c.intoCubby ? 1 : 0);
        EXPECT_FALSE(board.IsSliding());
        const LumeVector2 to = board.GetSliders()[0].mpClip->GetPosition();
        const LumeVector2 moved(to.x - from.x, to.y - from.y);
        // In 64 px cells of the board's clip, not in screen pixels. The direction is -1 for up and
        // left, so three cells back give -192.
        const float distance = float(c.direction * c.travel) * 64.0f;
        EXPECT_NEAR(moved.x, c.horizontal ? distance : 0.0f, 0.01f);
        EXPECT_NEAR(moved.y, c.horizontal ? 0.0f : distance, 0.01f);
        for (int k = 0; k < c.length; ++k) {
            const int row = c.to.first + (c.horizontal ? 0 : k);
            const int col = c.to.second + (c.horizontal ? k : 0);
            // The cells still hold index 0 at the end, even for the key that has left: its way
            // through the exit is a movement of the clip alone.
            EXPECT_EQ(board.GetCells()[size_t(row)][size_t(col)], 0)
                << "the grid keeps the block on the board";
        }
        // The exit cell is not overwritten by the key that passes through it.
        EXPECT_EQ(board.GetCells()[7][3], Board::eCellExit);
    }
}

TEST_F(SlidersBoardTest, APressDuringASlideRunsOnceTheSlideIsOver)
{
    Board& board = NewBoard();
    ASSERT_TRUE(board.AddSlider(2, 1, 2, 1, true, 2, false));
    ASSERT_TRUE(board.AddSlider(4, 1, 4, 1, false, 2, false));
    // Block 0 goes from columns 1-2 to columns 5-6, which frees cell (2, 1) in the column of block
    // 1.
    board.Slide(0, 1); // four cells: 0.5 s
    // The grid already shows the way up as free, yet this slide must wait: what holds it back is
    // the running slide, not the cells.
    board.Slide(1, -1);
    EXPECT_EQ(At(1), std::make_pair(4, 1)) << "waits";
    // At 0.45 s the tries at 0.2 s and 0.4 s have both met a running slide, which ends at 0.5 s.
    Run(0.45f);
    EXPECT_EQ(At(1), std::make_pair(4, 1)) << "retried every 0.2 s while the first block moves";
    // The next try, at 0.6 s, falls within this stretch. Block 1 then goes up from row 4 to row 1,
    // and its new row can be read at once.
    Run(0.2f);
    EXPECT_EQ(At(1), std::make_pair(1, 1)) << "through the cell the first block left";
    // Two slides, two sounds: the tries that had to wait make none.
    EXPECT_EQ(mScreen->mSounds.size(), 2u);
}

TEST_F(SlidersBoardTest, TheBoardTakesItsArrowsAwayWhenItGoes)
{
    Board& board = NewBoard();
    ASSERT_TRUE(board.AddSlider(2, 1, 2, 1, true, 2, false));
    // The test's own shared pointer keeps the button alive after the board is gone, so that its
    // parent can still be read.
    const std::shared_ptr<ButtonWidget> back = board.GetSliders()[0].mpBackButton;
    EXPECT_EQ(back->mParent, mApp.mpWidgetManager.get());
    mBoard.reset();
    // The board has to take its buttons out of the widget manager itself. The manager outlives it,
    // and buttons left there would stay on the screen without a board.
    EXPECT_EQ(back->mParent, nullptr);
}

// --- Level files -------------------------------------------------------------------

// The test bar, counting the refreshes its screen asks for.
class SlidersTestBar : public RecordingMenu {
public:
    // Counts the call in place of doing the work, so a test can tell a finished load (one refresh)
    // from one that broke off (none).
    void Refresh() override { ++mRefreshes; }
    int mRefreshes = 0;
};
// Hands out a counting bar for the menu a screen asks for, and keeps hold of the latest one so
// that the tests can read its counter.
class SlidersTestBars : public TMenuSpawner {
public:
    std::shared_ptr<TMenuIntereface> CreateMenu(GamesBase* owner) override
    {
        (void)owner;
        mLast = std::make_shared<SlidersTestBar>();
        return mLast;
    }
    std::shared_ptr<SlidersTestBar> mLast;
};

// A sliders screen with the board's places, reading level files written into the
// test folder (its working folder while the test runs), logging what it logs.
class SlidersLevelTest : public GameScreenTest {
protected:
    SlidersLevelTest()
    {
        // The picture sizes matter for the lock: its heights differ by board size, 30, 36 and 42
        // px for sizes 5, 6 and 7, so a test that checks its place also shows which picture was
        // used.
        LoadSolidImages("SlidersLevelTest", {{"IMAGE_MINIGAME_SLIDERS_BLOCK_2", 64, 128, 0xFF806040u},
                                             {"IMAGE_MINIGAME_SLIDERS_BLOCK_3", 64, 192, 0xFF806040u},
                                             {"IMAGE_MINIGAME_SLIDERS_KEY", 32, 32, 0xFFF0D040u},
                                             {"IMAGE_MINIGAME_SLIDERS_ARROW", 32, 32, 0xFFFFFFFFu},
                                             {"IMAGE_MINIGAME_SLIDERS_ARROW2", 32, 32, 0xFFC0C0C0u},
                                             {"IMAGE_MINIGAME_SLIDERS_TILE_1", 64, 64, 0xFF404040u},
                                             {"IMAGE_MINIGAME_SLIDERS_KEY_LOCK_5", 40, 30, 0xFFA08020u},
                                             {"IMAGE_MINIGAME_SLIDERS_KEY_LOCK_6", 40, 36, 0xFFA08020u},
                                             {"IMAGE_MINIGAME_SLIDERS_KEY_LOCK_7", 40, 42, 0xFFA08020u}});
        SlidersMinigame::BoardValues() = SlidersMinigame::sBoardValues{};
        // Remembered for the destructor: the working folder belongs to the whole process, and
        // later tests would otherwise look for their files in this one's.
        mPreviousFolder = Platform::CurrentFolder();
        // Level files are opened by a path relative to the working folder, so that folder has to
        // be the one WriteLevel writes into.
        Platform::ChangeFolder(mEnvironment.Path().string());
        std::filesystem::create_directories(mEnvironment.Path() / "properties" / "MinigameInstances" /
                                            "SlidersMinigameLevels");
        // In place before the screen is made, so that the bar created for it is the counting one.
        SetMenuSpawner(&mBars);
        mScreen = std::make_shared<SlidersTestScreen>(&mApp, "Test");
        mScreen->mWeakSelf = mScreen;
        mResetButton = ActiveObject::Create("ResetButton", "_root", nullptr);
        // Starts out inactive, so that a finished load can be seen switching it on and a failed
        // one leaving it as it was.
        mResetButton->mSetActive(false);
        mScreen->SetResetButton(mResetButton);
        mScene = Scene::Create();
        mScene->SetOwner(mScreen.get());
        // Holds the places the loader works with: Board and BoardBackground for the new board, and
        // the two Temp clips for the copy of the old one. Decor stands between them, so that a
        // change in their order shows in RootOrder.
        EXPECT_TRUE(mScene->LoadText("<scene name=\"Sliders\"><root>"
                                     "<clip name=\"BoardBackgroundTemp\" transx=\"300\" transy=\"150\"/>"
                                     "<clip name=\"BoardTemp\" transx=\"300\" transy=\"150\"/>"
                                     "<clip name=\"Decor\"/>"
                                     "<clip name=\"BoardBackground\" transx=\"300\" transy=\"150\"/>"
                                     "<clip name=\"Board\" transx=\"300\" transy=\"150\"/>"
                                     "</root></scene>",
                                     "sliders_test.xml"));
        mScreen->SetCurrentScene(mScene.get());
        // On the stack, so that the statistics have a level for the stage reports.
        ActivateTestProfile();
        mApp.PushScreen(mScreen, false);
        // The handler captures this, so it must be taken out again before the fixture goes.
        SetLogHandler(
            [this](const char* format, va_list args) { mLog.push_back(VFormatString(format, args)); });
    }
    ~SlidersLevelTest() override
    {
        // Goes first: the handler writes into mLog, which is a member and is gone once the fixture
        // has been destroyed.
        SetLogHandler(nullptr);
        mScreen->SetCurrentScene(nullptr);
        SetMenuSpawner(nullptr);
        Platform::ChangeFolder(mPreviousFolder);
    }

    // "Test" in the file name is the instance name given to the screen, and the number is the
    // stage. The stream is a temporary that closes at the end of the statement, so the file is
    // complete before a load reads it. An earlier file of the same stage is replaced.
    void WriteLevel(int stage, const std::string& text)
    {
        std::ofstream(mEnvironment.Path() / "properties" / "MinigameInstances" / "SlidersMinigameLevels" /
                      ("SlidersMinigameLevel_Test_" + std::to_string(stage) + ".xml"))
            << text;
    }
    // Writes the body as stage 1 and loads it at once. Tests pass their own root attributes to
    // check faulty ones; the spelling "dimention" is the one the loader reads. The log is emptied
    // just before the load, so afterwards mLog holds the lines of this load. The time 0 asks for a
    // swap without a wait.
    void Load(const std::string& body, const char* root = "dimention=\"6\" exitPosition=\"3\"")
    {
        WriteLevel(1, std::string("<?xml version=\"1.0\"?>\n<SlidersLevelDefinition ") + root + ">\n" + body +
                          "</SlidersLevelDefinition>\n");
        mLog.clear();
        mScreen->SetStage(1);
        mScreen->LoadLevel(0.0f);
    }
    // Compares whole lines, so a message with another number or ending does not count.
    bool Logged(const std::string& line) const
    {
        return std::find(mLog.begin(), mLog.end(), line) != mLog.end();
    }
    // The names of the root's children from the first to the last. A later child is drawn above an
    // earlier one, so this is the drawing order from back to front.
    std::vector<std::string> RootOrder() const
    {
        std::vector<std::string> names;
        const std::shared_ptr<ClipBase> root = mScene->GetRoot();
        for (int i = 0; i < root->GetChildCount(); ++i)
            names.push_back(root->GetChild(i)->GetName());
        return names;
    }

    std::string mPreviousFolder;
    SlidersTestBars mBars;
    std::shared_ptr<SlidersTestScreen> mScreen;
    std::shared_ptr<ActiveObject> mResetButton;
    std::shared_ptr<Scene> mScene;
    std::vector<std::string> mLog;
};

// Block 0 lies in row 1, columns 1-2, with its goal one column further. The key, block 1, stands
// in column 3 at rows 4-5, with its goal at rows 5-6, right above the exit.
constexpr const char* kTwoSliders =
    "<slider row=\"1\" col=\"1\" goalRow=\"1\" goalCol=\"2\" isHorizontal=\"true\" length=\"2\"/>\n"
    "<slider row=\"4\" col=\"3\" goalRow=\"5\" goalCol=\"3\" length=\"2\" isKey=\"true\"/>\n";

TEST_F(SlidersLevelTest, ALevelFileBuildsTheBoardItsTilesAndTheLock)
{
    // Takes out what the set-up has left, so that the call after the load returns the load's
    // events alone.
    TakeStatsEvents();
    Load(kTwoSliders);
    EXPECT_EQ(mScreen->GetLevelFile(),
              "properties\\MinigameInstances\\SlidersMinigameLevels\\SlidersMinigameLevel_Test_1.xml");
    // A level that reads without a problem logs nothing at all.
    EXPECT_TRUE(mLog.empty()) << mLog.front();
    const std::shared_ptr<Board>& board = mScreen->GetGame();
    ASSERT_TRUE(board);
    EXPECT_EQ(board->GetDimension(), 6);
    EXPECT_EQ(board->GetExitRow(), 7);
    EXPECT_EQ(board->GetExitCol(), 3);
    ASSERT_EQ(board->GetSliders().size(), 2u);
    EXPECT_TRUE(board->GetSliders()[0].mbHorizontal);
    EXPECT_FALSE(board->GetSliders()[1].mbHorizontal);
    EXPECT_EQ(board->KeyIndex(), 1);
    // The key's goal starts at row 5, and the cell holds the key's index 1.
    EXPECT_EQ(board->GetGoalCells()[5][3], 1);
    EXPECT_EQ(TakeStatsEvents(), std::vector<std::string>{"StageStart"});
    EXPECT_TRUE(mResetButton->IsActive());
    ASSERT_TRUE(mBars.mLast);
    // One refresh for the whole load, not one for each block.
    EXPECT_EQ(mBars.mLast->mRefreshes, 1);

    // Interior cell (r, c) is centred at ((c - 0.5) p, (r - 0.5) p) from the board's anchor, p = 70.
    const std::shared_ptr<ClipBase> shown = mScene->FindObject("_root.Board.SlidersBoardTransform");
    ASSERT_TRUE(shown);
    EXPECT_EQ(shown, board->GetBoardClip());
    const LumeVector2 key = board->GetSliders()[1].mpClip->GetWorldPosition();
    // The centre of column 3 is 2.5 cells from the anchor, so x is 300 + 175 = 475. Rows 4 and 5
    // meet 4 cells down, so y is 150 + 280 = 430.
    EXPECT_NEAR(key.x, 300.0f + 2.5f * 70.0f, 0.01f);
    EXPECT_NEAR(key.y, 150.0f + 4.0f * 70.0f, 0.01f) << "the middle of rows 4 and 5";

    const std::shared_ptr<ClipBase> container = mScene->FindObject("_root.BoardBackground")->GetChild(0);
    ASSERT_TRUE(container);
    // A tile for each of the 6 x 6 playing cells, none for the walls, and the lock as the last
    // child, at index 36.
    ASSERT_EQ(container->GetChildCount(), 36 + 1);
    const LumeVector2 tile = container->GetChild(0)->GetWorldPosition();
    EXPECT_NEAR(tile.x, 300.0f + 0.5f * 70.0f, 0.01f);
    EXPECT_NEAR(tile.y, 150.0f + 0.5f * 70.0f, 0.01f);
    const std::shared_ptr<ClipBase> lock = container->GetChild(36);
    EXPECT_NEAR(lock->GetPosition().x, 3.0f * 70.0f, 0.01f);
    // 420 is six rows of 70 px, 35 is the half cell by which the container's cells are set off,
    // and 18 is half the 36 px height of the lock picture for size 6. The lock's upper edge thus
    // touches the board's lower one.
    EXPECT_NEAR(lock->GetPosition().y, 420.0f + 35.0f + 18.0f, 0.01f);
    EXPECT_EQ(RootOrder(), (std::vector<std::string>{"BoardBackground", "Board", "BoardBackgroundTemp",
                                                     "BoardTemp", "Decor"}))
        << "the new board behind everything until the swap";
    // Even with a swap time of 0 the clips are put in order by a later update and not inside
    // LoadLevel, so one is run before the order is read again.
    mApp.Step(1);
    mScreen->UpdateFrames(1.0f);
    EXPECT_EQ(RootOrder(), (std::vector<std::string>{"BoardBackgroundTemp", "BoardBackground", "BoardTemp",
                                                     "Board", "Decor"}))
        << "each right above its old copy";
}

TEST_F(SlidersLevelTest, FlagsAreOnlyForExactlyTrue)
{
    // Both blocks must come out upright, at columns 1 and 2. Had "True" been taken as set, the
    // first would lie across both columns and the second would be refused, so the count of 2
    // already speaks against it.
    Load("<slider row=\"1\" col=\"1\" goalRow=\"1\" goalCol=\"1\" isHorizontal=\"True\" length=\"2\"/>\n"
         "<slider row=\"1\" col=\"2\" goalRow=\"1\" goalCol=\"2\" isHorizontal=\"1\" length=\"2\" "
         "isKey=\"1\"/>\n");
    ASSERT_EQ(mScreen->GetGame()->GetSliders().size(), 2u);
    for (const Board::sSlider& slider : mScreen->GetGame()->GetSliders()) {
        EXPECT_FALSE(slider.mbHorizontal);
        EXPECT_FALSE(slider.mbKey);
    }
}

TEST_F(SlidersLevelTest, ABadFileEndsTheLoadWithOneLogLineAndKeepsWhatWasBuilt)
{
    // The messages count sliders from 1, while the board counts blocks from 0. The rows at either
    // end of int are there because adding the length to 2147483647 would overflow: the check has
    // to refuse such a value without wrapping round to one that seems to fit.
    const struct {
        const char* name;
        const char* root;
        const char* body;
        const char* line;
        // Blocks read before the fault stay on the board. Without a goalCol on the second slider
        // the first is kept, giving 1, and a slider with content counts too, as it is built before
        // its inner section is met.
        int sliders; // -1: no board at all
    } cases[] = {
        {"no goalCol", "dimention=\"6\" exitPosition=\"3\"",
         "<slider row=\"1\" col=\"1\" goalRow=\"1\" goalCol=\"1\" length=\"2\"/>\n"
         "<slider row=\"1\" col=\"3\" goalRow=\"1\" length=\"2\"/>\n",
         "Błąd parsowania xml 'Brak atrybtu 'goalCol''", 1},
        {"dimension not a number", "dimention=\"six\" exitPosition=\"3\"", "",
         "Błąd parsowania wartości liczbowej", -1},
        {"dimension too large", "dimention=\"9\" exitPosition=\"3\"", "",
         "Błąd parsowania xml 'dimention 9 outside 2..7'", -1},
        {"exit outside", "dimention=\"5\" exitPosition=\"6\"", "",
         "Błąd parsowania xml 'exitPosition 6 outside 1..5'", -1},
        {"no exit", "dimention=\"5\"", "", "Błąd parsowania xml 'Brak atrybtu 'exitPosition''", -1},
        {"length 4", "dimention=\"6\" exitPosition=\"3\"",
         "<slider row=\"1\" col=\"1\" goalRow=\"1\" goalCol=\"1\" length=\"4\"/>\n",
         "Błąd parsowania xml 'slider 1: length 4 outside 2..3'", 0},
        {"block off the board", "dimention=\"6\" exitPosition=\"3\"",
         "<slider row=\"6\" col=\"1\" goalRow=\"1\" goalCol=\"1\" length=\"2\"/>\n",
         "Błąd parsowania xml 'slider 1 at row 6, col 1 leaves the 6x6 board'", 0},
        {"goal off the board", "dimention=\"6\" exitPosition=\"3\"",
         "<slider row=\"1\" col=\"1\" goalRow=\"1\" goalCol=\"6\" isHorizontal=\"true\" length=\"2\"/>\n",
         "Błąd parsowania xml 'slider 1: goal at row 1, col 6 leaves the 6x6 board'", 0},
        {"row at the end of int", "dimention=\"6\" exitPosition=\"3\"",
         "<slider row=\"2147483647\" col=\"1\" goalRow=\"1\" goalCol=\"1\" length=\"2\"/>\n",
         "Błąd parsowania xml 'slider 1 at row 2147483647, col 1 leaves the 6x6 board'", 0},
        {"col at the end of int, across", "dimention=\"6\" exitPosition=\"3\"",
         "<slider row=\"1\" col=\"2147483647\" goalRow=\"1\" goalCol=\"1\" isHorizontal=\"true\" "
         "length=\"3\"/>\n",
         "Błąd parsowania xml 'slider 1 at row 1, col 2147483647 leaves the 6x6 board'", 0},
        {"goal at the start of int", "dimention=\"6\" exitPosition=\"3\"",
         "<slider row=\"1\" col=\"1\" goalRow=\"-2147483648\" goalCol=\"1\" length=\"2\"/>\n",
         "Błąd parsowania xml 'slider 1: goal at row -2147483648, col 1 leaves the 6x6 board'", 0},
        {"a slider with content", "dimention=\"6\" exitPosition=\"3\"",
         "<slider row=\"1\" col=\"1\" goalRow=\"1\" goalCol=\"1\" length=\"2\"><x/></slider>\n",
         "Błąd parsowania xml 'Nieoczekiwana sekcja 'x''", 1},
        {"another section", "dimention=\"6\" exitPosition=\"3\"", "<block/>\n",
         "Błąd parsowania xml 'Nieoczekiwana sekcja 'block''", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Drops the board of the case before, so that a board found after a -1 case can only come
        // from this load.
        mScreen->TakeGame();
        TakeStatsEvents();
        Load(c.body, c.root);
        EXPECT_TRUE(Logged(c.line)) << (mLog.empty() ? "nothing logged" : mLog.front());
        if (c.sliders < 0) {
            EXPECT_FALSE(mScreen->GetGame());
        } else {
            ASSERT_TRUE(mScreen->GetGame());
            EXPECT_EQ(int(mScreen->GetGame()->GetSliders().size()), c.sliders);
        }
        // The stage start, the reset button and the bar's refresh belong to the end of a load that
        // went through, so a load that broke off must show none of them, even when it leaves a
        // board behind.
        EXPECT_TRUE(TakeStatsEvents().empty()) << "no stage start";
        EXPECT_FALSE(mResetButton->IsActive()) << "the reset button as it was";
        // The counter is not reset between the cases, so 0 here covers the cases before this one
        // as well.
        EXPECT_EQ(mBars.mLast->mRefreshes, 0);
    }
}

TEST_F(SlidersLevelTest, TwentyOneSlidersAreTooMany)
{
    std::string body;
    // All 21 name the same cells, so the board can take no more than the first. The limit must
    // therefore count the sections read and not the blocks accepted, and an overlap must not end
    // the reading early.
    for (int i = 0; i < 21; ++i)
        body += "<slider row=\"1\" col=\"1\" goalRow=\"1\" goalCol=\"1\" length=\"2\"/>\n";
    Load(body);
    EXPECT_TRUE(Logged("Błąd parsowania xml 'more than 20 sliders'"));
}

TEST_F(SlidersLevelTest, TheKeyFliesOffTheBoardToTheCounterAndFades)
{
    Load(kTwoSliders);
    Board& board = *mScreen->GetGame();
    const std::shared_ptr<ClipBase> keyClip = board.GetKeyClip();
    ASSERT_TRUE(keyClip);
    // Read before the flight, because the key's picture then leaves this clip.
    const LumeVector2 start = keyClip->GetWorldPosition();
    mScreen->mSounds.clear();
    board.FlyKeyTo(900.0f, 100.0f);

    const std::shared_ptr<ClipBase> flying = mScene->FindObject("_root.FlyingKey");
    ASSERT_TRUE(flying);
    const std::shared_ptr<ClipBase> image = mScene->FindObject("_root.FlyingKey.KeyImage");
    ASSERT_TRUE(image);
    // Compares addresses: the picture itself is moved into the flying clip, not copied.
    EXPECT_EQ(image->GetContent().get(), static_cast<TClipContent*>(board.GetKeyImage().get()));
    EXPECT_EQ(keyClip->GetChildCount(), 0) << "the key left the block";
    // 70 / 64 is the scale the key has on a 6 x 6 board, and 0.8 of it is 0.875. The flying clip
    // hangs under the root, outside the board's clip, so it needs the board's scale in its own.
    EXPECT_NEAR(flying->GetScale().x, 0.8f * 70.0f / 64.0f, 1e-4f);
    // The flight begins exactly where the key was shown, so nothing jumps when it changes clips.
    EXPECT_NEAR(flying->GetWorldPosition().x, start.x, 0.01f);
    EXPECT_NEAR(flying->GetWorldPosition().y, start.y, 0.01f);
    EXPECT_EQ(mScreen->mSounds, (std::vector<std::string>{"SOUND_SLIDERS_KEY_FLYING 0 1.00 loop 0 stop 0.000",
                                                          "SOUND_SLIDERS_KEY_ON_PLACE 0 1.00 after 1.55"}));

    // After 76 updates the key is at its target; the 50 that follow carry the fade to its middle.
    for (int i = 0; i < 76; ++i)
        mScreen->UpdateFrames(1.0f);
    EXPECT_NEAR(flying->GetWorldPosition().x, 900.0f, 0.05f);
    EXPECT_NEAR(flying->GetWorldPosition().y, 100.0f, 0.05f);
    for (int i = 0; i < 50; ++i)
        mScreen->UpdateFrames(1.0f);
    ASSERT_TRUE(board.GetKeyImage()->GetFader());
    EXPECT_NEAR(board.GetKeyImage()->GetFader()->GetAlpha(), 0.5f, 0.02f)
        << "half faded a second after landing";

    Load("<slider row=\"1\" col=\"1\" goalRow=\"1\" goalCol=\"1\" length=\"2\"/>\n");
    // The flying clip belongs to the scene and not to the board, so it is taken out by hand.
    // Otherwise the search below would find the clip of the first flight.
    mScene->RemoveObject("_root.FlyingKey");
    mScreen->GetGame()->FlyKeyTo(900.0f, 100.0f);
    EXPECT_FALSE(mScene->FindObject("_root.FlyingKey")) << "a board without a key";
}

TEST_F(SlidersLevelTest, AReloadKeepsTheOldBoardAboveTheNewOneForTheSwap)
{
    Load(kTwoSliders);
    // Holding the first board keeps its memory in use, so the new one can't get the same address
    // and the comparison below is a real one.
    const std::shared_ptr<Board> first = mScreen->GetGame();
    // Lets the swap of the first load finish, so that the next load starts from a settled scene.
    mScreen->UpdateFrames(1.0f);
    mScreen->LoadLevel(SlidersMinigame::kBoardSwapTime);
    EXPECT_NE(mScreen->GetGame(), first);
    // The old board is moved into the Temp clip rather than removed, so it stays visible while the
    // new one takes the place in Board.
    EXPECT_EQ(mScene->FindObject("_root.BoardTemp")->GetChildCount(), 1) << "the old board's copy";
    EXPECT_EQ(mScene->FindObject("_root.BoardBackgroundTemp")->GetChildCount(), 1);
    EXPECT_EQ(mScene->FindObject("_root.Board")->GetChildCount(), 1) << "only the new board";
    // After 49 updates the old copy must still be there, and after 51 it must be gone. The update
    // between is left unchecked, as rounding may put the end on either side of it.
    for (int i = 0; i < 49; ++i)
        mScreen->UpdateFrames(1.0f);
    EXPECT_EQ(mScene->FindObject("_root.BoardTemp")->GetChildCount(), 1) << "still swapping";
    mScreen->UpdateFrames(1.0f);
    mScreen->UpdateFrames(1.0f);
    EXPECT_EQ(mScene->FindObject("_root.BoardTemp")->GetChildCount(), 0);
    EXPECT_EQ(mScene->FindObject("_root.BoardBackgroundTemp")->GetChildCount(), 0);
}

// --- The sample levels ---------------------------------------------------------------

// A slide: the block's index and its direction.
using SlidersMove = std::pair<int, int>;
using SlidersPosition = std::vector<std::pair<int, int>>;

// The slide rule again, written apart from the board's: from the blocks'
// positions, every slide that moves something, and the one that takes the key out.
struct SlidersSearch {
    // Keeps a reference, so the search must not outlive its board. The blocks' places are read
    // when Solve is called, not here.
    explicit SlidersSearch(const Board& board) : mBoard(board) {}

    // Rebuilds the cells from nothing for one list of positions, in which entry i belongs to block
    // i. The walls come first, then the exit, then the blocks with their indices, as on the board
    // itself.
    Board::Grid GridOf(const SlidersPosition& position) const
    {
        Board::Grid grid;
        Board::InitCells(grid, mBoard.GetDimension());
        grid[size_t(mBoard.GetExitRow())][size_t(mBoard.GetExitCol())] = Board::eCellExit;
        for (size_t i = 0; i < position.size(); ++i) {
            const Board::sSlider& block = mBoard.GetSliders()[i];
            // The position is the block's upper or left cell; the others follow to the right or
            // downwards.
            for (int k = 0; k < block.miLength; ++k)
                grid[size_t(position[i].first + (block.mbHorizontal ? 0 : k))]
                    [size_t(position[i].second + (block.mbHorizontal ? k : 0))] = uint8_t(i);
        }
        return grid;
    }
    // The shortest list of slides ending with the key's slide into the exit, within limit slides.
    std::optional<std::vector<SlidersMove>> Solve(int limit) const
    {
        // The search starts from where the blocks are now, so it also works on a board that has
        // already been played on.
        SlidersPosition start;
        for (const Board::sSlider& block : mBoard.GetSliders())
            start.emplace_back(block.miRow, block.miCol);
        // For every position reached, the one it came from and the slide that led there. The start
        // has no slide, which is marked by block -1 and ends the walk back.
        std::map<SlidersPosition, std::pair<SlidersPosition, SlidersMove>> seen{{start, {{}, {-1, 0}}}};
        // Positions wait in the order they were found, with their number of slides. Those with
        // fewer slides are looked at first, which is why the first way out found is a shortest
        // one.
        std::deque<std::pair<SlidersPosition, int>> queue{{start, 0}};
        while (!queue.empty()) {
            // Copies the entry, because pop_front destroys the one in the queue.
            const auto [position, depth] = queue.front();
            queue.pop_front();
            const Board::Grid grid = GridOf(position);
            for (size_t i = 0; i < position.size(); ++i) {
                const Board::sSlider& block = mBoard.GetSliders()[i];
                for (const int direction : {1, -1}) {
                    // The cell at the front of the movement: the last one when going forward, the
                    // first when going back. For length 3 that is an offset of 2 or 0.
                    const int lead = direction > 0 ? block.miLength - 1 : 0;
                    const int row = position[i].first + (block.mbHorizontal ? 0 : lead);
                    const int col = position[i].second + (block.mbHorizontal ? lead : 0);
                    const int stepRow = block.mbHorizontal ? 0 : direction;
                    const int stepCol = block.mbHorizontal ? direction : 0;
                    int free = 0;
                    // Counts the empty cells ahead. The loop needs no check of the bounds, because
                    // the ring of walls and the exit are not empty and stop it.
                    while (grid[size_t(row + stepRow * (free + 1))][size_t(col + stepCol * (free + 1))] ==
                           Board::eCellEmpty)
                        ++free;
                    // What stopped the block: a wall, another block or the exit.
                    const uint8_t next =
                        grid[size_t(row + stepRow * (free + 1))][size_t(col + stepCol * (free + 1))];
                    // Comes before the check for no free cell, because a key right in front of the
                    // exit has 0 free cells and can still go out.
                    if (block.mbKey && next == Board::eCellExit) {
                        std::vector<SlidersMove> moves{{int(i), direction}};
                        // Walks from this position back to the start and puts each slide in front,
                        // so the list ends up in playing order with the key's way out last.
                        for (SlidersPosition at = position; seen.at(at).second.first >= 0;
                             at = seen.at(at).first)
                            moves.insert(moves.begin(), seen.at(at).second);
                        return moves;
                    }
                    // The new position would cost depth + 1 slides, and the key needs at least one
                    // more to get out. With a limit of 6, a position at depth 4 may still lead on
                    // to one at depth 5, but from there only a way out counts.
                    if (free == 0 || depth + 2 > limit)
                        continue;
                    SlidersPosition moved = position;
                    (block.mbHorizontal ? moved[i].second : moved[i].first) += direction * free;
                    // emplace leaves a known position as it is and reports false. The first way
                    // found to a position is thus kept and no position is queued twice, which also
                    // brings the search to an end.
                    if (seen.emplace(moved, std::make_pair(position, SlidersMove(int(i), direction))).second)
                        queue.emplace_back(moved, depth + 1);
                }
            }
        }
        // No way out within the limit. This does not mean that the board can't be solved with more
        // slides.
        return std::nullopt;
    }

    const Board& mBoard;
};

TEST_F(SlidersLevelTest, EverySampleLevelReadsCleanlyAndIsPlayedOutWithinSixSlides)
{
    // The fixture's destructor goes back to the earlier folder, so the test does not have to.
    ASSERT_TRUE(Platform::ChangeFolder(LUME_SAMPLE_DATA_DIR));
    for (const char* instance : {"Zero", "First", "Second", "Third", "Fourth", "TEMP"}) {
        for (int stage = 1; stage <= 3; ++stage) {
            SCOPED_TRACE(FormatString("%s %d", instance, stage));
            // Each level gets a screen of its own on the fixture's scene. The instance name and
            // the stage together pick the level file.
            auto screen = std::make_shared<SlidersTestScreen>(&mApp, instance);
            screen->mWeakSelf = screen;
            mScene->SetOwner(screen.get());
            screen->SetCurrentScene(mScene.get());
            screen->SetStage(stage);
            mLog.clear();
            screen->LoadLevel(0.0f);
            // The sample effect is not loaded here; the file must read without a problem.
            for (const std::string& line : mLog)
                EXPECT_EQ(line.find("parsowania"), std::string::npos) << line;
            ASSERT_TRUE(screen->GetGame());
            Board& board = *screen->GetGame();
            // The sample levels grow with the stage: 5, 6 and 7 cells to a side.
            EXPECT_EQ(board.GetDimension(), stage + 4);
            EXPECT_GE(board.GetSliders().size(), 3u);
            EXPECT_LE(board.GetSliders().size(), 8u);
            EXPECT_GE(board.KeyIndex(), 0);

            // The search is written apart from the board's own rule. Playing its list on the real
            // board below checks the two against each other.
            const std::optional<std::vector<SlidersMove>> moves = SlidersSearch(board).Solve(6);
            ASSERT_TRUE(moves);
            // The slides go through OnButton, as a player's presses would, with the id made from
            // the base and the block's index.
            for (const auto& [index, direction] : *moves) {
                board.OnButton(direction > 0 ? Board::kForwardButtonBase + index
                                             : Board::kBackButtonBase + index);
                // Waits for the slide to end, since a press during it would be put off. The bound
                // of 200 updates, 2 s, keeps a slide that does not end from hanging the test.
                for (int step = 0; step < 200 && board.IsSliding(); ++step)
                    screen->UpdateFrames(1.0f);
            }
            screen->UpdateFrames(1.0f);
            // Exactly 1: a second report, or one of an unsolved board, would give another number.
            EXPECT_EQ(screen->mKeyInCubby, 1) << "the key is out";
            // The local screen goes at the end of this round, so it lets go of the scene, and the
            // scene gets back the fixture's screen as its owner instead of keeping a raw pointer
            // to one that is gone.
            screen->SetCurrentScene(nullptr);
            mScene->SetOwner(mScreen.get());
        }
    }
}

// --- The hint -------------------------------------------------------------------------

// On the 6 x 6 board with its exit under column 3: block 0 lies in row 1 at
// columns 1-2 (goal columns 4-5), the key 1 stands in column 3 at rows 2-3
// (goal rows 5-6), block 2 lies in row 4 at columns 5-6 (goal columns 1-2)
// and block 3 stands in column 4 at rows 3-5 (at its goal).
Board& NewHintFixture(Board& board)
{
    // The order of the calls gives the blocks their indices 0 to 3, which the tests below rely on.
    board.AddSlider(1, 1, 1, 4, true, 2, false);
    board.AddSlider(2, 3, 5, 3, false, 2, true);
    board.AddSlider(4, 5, 4, 1, true, 2, false);
    board.AddSlider(3, 4, 3, 4, false, 3, false);
    return board;
}

std::string SlidersMoveText(const sSlidersMove& move)
{
    // Writes a slide as block, way and distance: "1+3" is block 1 three cells forward, "0-4" block
    // 0 four cells back.
    return FormatString("%d%c%d", move.miSlider, move.mbForward ? '+' : '-', move.miDistance);
}

TEST_F(SlidersBoardTest, TheHintStateKeepsEachBlocksPlaceAndComparesOnlyThose)
{
    Board& board = NewHintFixture(NewBoard());
    // The empty braces stand for a state that no slide has led to.
    const sSlidersState start = sSlidersState::FromGrid({}, board, board.GetCells());
    // Six playing cells and a wall on either side.
    EXPECT_EQ(start.miSide, 8);
    // The cells lie in one array with a fixed 9 to a row, whatever the board's size, as the
    // largest board has 7 + 2. Row 2, column 3 is therefore at 21, and holds the key's index 1.
    EXPECT_EQ(start.macCells[2 * 9 + 3], 1);
    EXPECT_EQ(start.macCells[7 * 9 + 3], Board::eCellExit);
    // Even blocks in the low half, odd ones in the high half, 15 for none.
    const uint8_t places[10] = {0x21, 0x35, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
    // A block moves along one line, so its column or its row is enough to place it. 0x21 is block
    // 0 at column 1 and block 1 at row 2; 0x35 is block 2 at column 5 and block 3 at row 3. Ten
    // bytes hold 20 blocks, the most a level may have.
    EXPECT_EQ(std::vector<uint8_t>(start.macPositions, start.macPositions + 10),
              std::vector<uint8_t>(places, places + 10));
    EXPECT_EQ(start.Position(3), 3);
    // The board has blocks 0 to 3, so index 4 gives the value for none.
    EXPECT_EQ(start.Position(4), 15);

    // Block 0 forward and the key forward, in either order, meet in one state.
    const auto slide = [](sSlidersState state, std::initializer_list<std::pair<int, int>> moves) {
        for (const auto& [block, step] : moves) {
            int distance = 0;
            // Changes the state's own cells and gives back how far the block went. The positions
            // are not yet up to date after it, so a new state is made from the changed cells.
            EXPECT_TRUE(state.SlideInCells(state.macCells, block, step, distance));
            state = sSlidersState::FromCells({block, step > 0, distance}, state.miSide, *state.mpGameRef,
                                             state.macCells);
        }
        return state;
    };
    // Block 0 goes four cells to columns 5-6 and the key three cells to rows 5-6. Neither crosses
    // the other's way, so both orders end with the same places.
    const sSlidersState first = slide(start, {{0, 1}, {1, 1}});
    const sSlidersState second = slide(start, {{1, 1}, {0, 1}});
    EXPECT_TRUE(first.SameAs(second));
    EXPECT_FALSE(first.SameAs(start));
    // The move tells which slide came last: the key's in the first order, block 0's in the second.
    // If it were compared, the search would take one position for two.
    EXPECT_EQ(first.mMove.miSlider, 1);
    EXPECT_EQ(second.mMove.miSlider, 0) << "the move is no part of the comparison";

    // The key slides towards the exit and stops in front of it: above the exit is the goal.
    sSlidersState goal = sSlidersState::FromGrid({1, true, 3}, board, board.GetGoalCells());
    // The key covers rows 5-6 and stays on the board, unlike in a real slide, where it would go on
    // through the exit.
    EXPECT_EQ(first.macCells[6 * 9 + 3], 1);
    EXPECT_EQ(first.macCells[7 * 9 + 3], Board::eCellExit);
    // Block 0 stands at column 5 and not at its goal column 4, and block 2 has not moved at all.
    // The key's place above the exit is what counts for a match.
    EXPECT_TRUE(first.MatchesGoal(goal));
    EXPECT_FALSE(start.MatchesGoal(goal));
    EXPECT_TRUE(goal.MatchesGoal(goal)) << "the goal grid holds the key at its goal";

    // Per block: distance along its line, 2 per taken cell in between, 20 when
    // not there: 0: 3 + 20; key: 3 + 20; 2: 4 + 2 (block 3 in between) + 20; 3: 0.
    EXPECT_FLOAT_EQ(start.EstimateToGoal(goal), 23.0f + 23.0f + 26.0f);
    // A block at its goal adds neither distance nor the extra 20, so the goal's own estimate is 0.
    EXPECT_FLOAT_EQ(goal.EstimateToGoal(goal), 0.0f);
}

TEST_F(SlidersBoardTest, AHintStateWithoutAKeyNeverMeetsTheGoal)
{
    Board& board = NewBoard();
    // Stands in column 3 at rows 5-6, the same place as a key that has reached the exit, but is
    // not marked as one.
    board.AddSlider(5, 3, 5, 3, false, 2, false);
    sSlidersState goal = sSlidersState::FromGrid({-1, true, 3}, board, board.GetGoalCells());
    const sSlidersState start = sSlidersState::FromGrid({}, board, board.GetCells());
    // The cell above the exit holds index 0, so the state does have a block there; it is the
    // missing key that keeps it from matching.
    EXPECT_EQ(start.macCells[6 * 9 + 3], 0);
    EXPECT_FALSE(start.MatchesGoal(goal)) << "a block above the exit is no key";
}

TEST_F(SlidersBoardTest, SuccessorsAreEveryBlockBackThenForwardWithoutTheParent)
{
    Board& board = NewHintFixture(NewBoard());
    const sSlidersState start = sSlidersState::FromGrid({}, board, board.GetCells());
    // Lists the slides out of a state in the order they are produced. With a parent given, the
    // slide that leads back to it is left out; with nullptr none is.
    const auto successors = [](const sSlidersState& state, const sSlidersState* parent) {
        TStateSearch<sSlidersState> search;
        EXPECT_TRUE(state.ListSuccessors(search, parent));
        std::vector<std::string> moves;
        for (const auto* node : search.GetSuccessors())
            moves.push_back(SlidersMoveText(node->mState.mMove));
        return moves;
    };
    // Block 2 is held by block 3 and the wall; the key stops in front of the exit.
    EXPECT_EQ(successors(start, nullptr), (std::vector<std::string>{"0+4", "1-1", "1+3", "3-2", "3+1"}));

    int distance = 0;
    sSlidersState moved = start;
    // Works on a copy of the start, which must stay as it is because it serves as the parent
    // below.
    ASSERT_TRUE(moved.SlideInCells(moved.macCells, 0, 1, distance));
    moved = sSlidersState::FromCells({0, true, distance}, moved.miSide, board, moved.macCells);
    EXPECT_EQ(successors(moved, &start), (std::vector<std::string>{"1-1", "1+3", "3-2", "3+1"}))
        << "block 0 back is where it came from";
    // The slide back exists and comes first when no parent is given, so its absence above is due
    // to the parent and not to the cells.
    EXPECT_EQ(successors(moved, nullptr).front(), "0-4");
}

TEST(SlidersHint, ArrowCountFollowsTheListsLength)
{
    // Short lists get few arrows, with steps at 4, 6 and 7 slides. From there the number stays at
    // 4, as many as the scene has arrows, even for 12 slides.
    const std::pair<size_t, int> table[] = {{0, 0}, {1, 1}, {3, 1}, {4, 2}, {5, 2}, {6, 3}, {7, 4}, {12, 4}};
    for (const auto& [moves, arrows] : table)
        EXPECT_EQ(SlidersHintArrowCount(moves), arrows) << moves << " moves";
}

// The level's screen with the four hint arrows of the scene.
class SlidersHintTest : public SlidersLevelTest {
protected:
    SlidersHintTest()
    {
        // The arrows hang directly under the root and start at (0, 0). A test can therefore tell
        // that an arrow was not used from its place still being 0.
        for (int n = 1; n <= 4; ++n)
            mScene->AddClipCopy("_root", Clip::Create(FormatString("Hint%d", n), mScene));
    }
    int HintSounds() const
    {
        // Counts the lines that begin with the name, whatever pan and volume follow it. The tests
        // below expect this sound when a hint can't be given and none when one is shown.
        return int(
            std::count_if(mScreen->mSounds.begin(), mScreen->mSounds.end(),
                          [](const std::string& line) { return line.rfind("SND_COMMON_HINT", 0) == 0; }));
    }
    // The screen's commands for that many seconds, in steps of 0.01 s.
    void RunScreen(float seconds)
    {
        for (int i = 0; i < int(std::lround(seconds / 0.01f)); ++i)
            mScreen->UpdateFrames(1.0f);
    }
    LumeVector2 ArrowAt(int n) const
    {
        // The place within the root. The tests compare it with world positions, which works
        // because the arrow has no other clip above it than the root.
        return mScene->FindObject(FormatString("_root.Hint%d", n))->GetPosition();
    }
    float ArrowTurn(int n) const
    {
        return mScene->FindObject(FormatString("_root.Hint%d", n))->GetTransform()->GetRotation();
    }
};

TEST_F(SlidersHintTest, OneSlideFromTheGoalShowsTheKeyGlidingThreeCellsForward)
{
    // The key stands at rows 4-5: its real slide is one cell, the arrow shows three.
    Load("<slider row=\"1\" col=\"1\" goalRow=\"1\" goalCol=\"1\" isHorizontal=\"true\" length=\"2\"/>\n"
         "<slider row=\"4\" col=\"3\" goalRow=\"5\" goalCol=\"3\" length=\"2\" isKey=\"true\"/>\n");
    Board& board = *mScreen->GetGame();
    eSearchState result = eSearchIdle;
    const std::vector<sSlidersMove> moves = FindSlidersHintMoves(board, result);
    EXPECT_EQ(result, eSearchFound);
    ASSERT_EQ(moves.size(), 1u);
    // The search is content once the key is above the exit, but the key's last slide is reported
    // as three cells forward so that the arrow has some way to go.
    EXPECT_EQ(SlidersMoveText(moves[0]), "1+3");

    // True means that the hint was dealt with, which is why the sound for a hint that failed must
    // not come.
    EXPECT_TRUE(mScreen->ChooseHint());
    EXPECT_EQ(HintSounds(), 0);
    ASSERT_EQ(board.GetHintCommands().size(), 5u) << "the glide and four emitter switches";
    // The key's centre is ((3 - 0.5) 70, (4.5 - 0.5) 70) from the anchor (300, 150); the
    // arrow starts at its lower cell's centre, 35 further down, turned to point down.
    EXPECT_NEAR(ArrowAt(1).x, 300.0f + 175.0f, 0.01f);
    // The key's centre is 4 cells of 70 px below the anchor, and half a cell more leads to the
    // centre of its lower cell: 150 + 280 + 35 = 465.
    EXPECT_NEAR(ArrowAt(1).y, 150.0f + 280.0f + 35.0f, 0.01f);
    // The size of the turn is checked without its sign.
    EXPECT_NEAR(std::fabs(ArrowTurn(1)), 90.0f, 0.01f);
    // 3 cells of 70 px at 200 px/s: 1.05 s, ending (1, 210) further.
    RunScreen(1.2f);
    EXPECT_NEAR(ArrowAt(1).x, 475.0f + 1.0f, 0.05f);
    EXPECT_NEAR(ArrowAt(1).y, 465.0f + 210.0f, 0.05f);
    EXPECT_EQ(ArrowAt(2).x, 0.0f) << "one arrow only";
}

TEST_F(SlidersHintTest, ArrowsComeOneASecondAndASecondHintStopsTheFirst)
{
    // These levels come from the test fixtures and not from the samples, because their solutions
    // are long enough for more than one arrow.
    ASSERT_TRUE(Platform::ChangeFolder(std::string(LUME_MINIGAME_FIXTURES_DIR) + "/sliders"));
    // "Second" stage 1 of the long levels: a list of four slides or more, two arrows or more.
    auto screen = std::make_shared<SlidersTestScreen>(&mApp, "Second");
    screen->mWeakSelf = screen;
    mScene->SetOwner(screen.get());
    screen->SetCurrentScene(mScene.get());
    screen->SetStage(1);
    screen->LoadLevel(0.0f);
    ASSERT_TRUE(screen->GetGame());
    Board& board = *screen->GetGame();
    eSearchState result = eSearchIdle;
    const std::vector<sSlidersMove> moves = FindSlidersHintMoves(board, result);
    ASSERT_EQ(result, eSearchFound);
    // For this level the list has five slides, as pinned at the end of the file, which gives two
    // arrows and so ten commands.
    const int arrows = SlidersHintArrowCount(moves.size());
    ASSERT_GE(arrows, 2) << moves.size() << " moves";

    ASSERT_TRUE(board.ShowHint());
    // A copy of the list: the next hint replaces the board's own, and the test has to look at the
    // old commands after that.
    const std::vector<std::shared_ptr<TCommand>> first = board.GetHintCommands();
    ASSERT_EQ(first.size(), size_t(arrows) * 5);
    // The board keeps its 420 px for each size, so a cell is 84 px at size 5, 70 at 6 and 60 at 7.
    const float cell = 420.0f / float(board.GetDimension());
    for (int n = 1; n <= arrows; ++n) {
        SCOPED_TRACE(n);
        const sSlidersMove& move = moves[size_t(n - 1)];
        const Board::sSlider& block = board.GetSliders()[size_t(move.miSlider)];
        const LumeVector2 centre = block.mpClip->GetWorldPosition();
        // The way from the block's centre to the centre of its leading cell, where the arrow
        // starts. For length 2 it is half a cell and for length 3 a whole one, with the sign
        // turned round for a slide back.
        const float h = (float(block.miLength) * 0.5f - 0.5f) * cell * (move.mbForward ? 1.0f : -1.0f);
        EXPECT_NEAR(ArrowAt(n).x, centre.x + (block.mbHorizontal ? h : 0.0f), 0.01f);
        EXPECT_NEAR(ArrowAt(n).y, centre.y + (block.mbHorizontal ? 0.0f : h), 0.01f);
        // Arrow n waits n - 1 seconds, then glides its slide at 200 px/s.
        const size_t at = size_t(n - 1) * 5;
        // Distance in pixels over 200 px per second: two cells of 70 px would take 0.7 s.
        const float duration = float(move.miDistance) * cell / 200.0f;
        // Three of an arrow's five commands are due when its turn comes and two when its glide
        // ends. Arrow 2 starts at 1 s whether or not arrow 1 has arrived, since the delays depend
        // on its number alone.
        EXPECT_NEAR(first[at]->GetDelay(), float(n - 1), 1e-4f);
        EXPECT_NEAR(first[at + 1]->GetDelay(), float(n - 1), 1e-4f);
        EXPECT_NEAR(first[at + 2]->GetDelay(), float(n - 1) + duration, 1e-4f);
        EXPECT_NEAR(first[at + 3]->GetDelay(), float(n - 1), 1e-4f);
        EXPECT_NEAR(first[at + 4]->GetDelay(), float(n - 1) + duration, 1e-4f);
    }

    // Half a second on, arrow 1 is under way; the second hint stops every
    // command of the first and places arrow 1 at its start again.
    const LumeVector2 start = ArrowAt(1);
    for (int i = 0; i < 50; ++i)
        screen->UpdateFrames(1.0f);
    // Adding up both axes makes the check work for a block lying or standing. After half a second
    // at 200 px/s the arrow must be well past 10 px.
    EXPECT_GT(std::fabs(ArrowAt(1).x - start.x) + std::fabs(ArrowAt(1).y - start.y), 10.0f);
    ASSERT_TRUE(board.ShowHint());
    // A stopped command loses its functions, so it does nothing even if the screen's list still
    // holds it. Otherwise the old glide would go on pulling the arrow away from the new one.
    for (const std::shared_ptr<TCommand>& command : first)
        EXPECT_TRUE(!command->GetFunction() && !command->GetProgressFunction()) << "nothing of it runs again";
    EXPECT_NEAR(ArrowAt(1).x, start.x, 0.01f);
    EXPECT_NEAR(ArrowAt(1).y, start.y, 0.01f);
    EXPECT_EQ(board.GetHintCommands().size(), first.size());
    // The test still holds the old commands, so a different address means a newly made command.
    EXPECT_NE(board.GetHintCommands().front(), first.front());
    screen->SetCurrentScene(nullptr);
    mScene->SetOwner(mScreen.get());
}

TEST_F(SlidersHintTest, KeyAboveTheExitShowsNothingAndABoardWithoutAKeyFails)
{
    // The key stands at rows 5-6, directly above the exit. The goal is already met, so the list of
    // slides is empty, which counts as success without arrows or sound.
    Load("<slider row=\"5\" col=\"3\" goalRow=\"5\" goalCol=\"3\" length=\"2\" isKey=\"true\"/>\n");
    EXPECT_TRUE(mScreen->ChooseHint());
    EXPECT_TRUE(mScreen->GetGame()->GetHintCommands().empty());
    EXPECT_EQ(HintSounds(), 0);

    Load("<slider row=\"5\" col=\"3\" goalRow=\"5\" goalCol=\"3\" length=\"2\"/>\n"
         "<slider row=\"1\" col=\"1\" goalRow=\"1\" goalCol=\"1\" isHorizontal=\"true\" length=\"3\"/>\n");
    // The upright block in the exit's column is not marked as the key, so no position can meet the
    // goal. The search fails, and the player hears the sound instead of seeing an arrow.
    EXPECT_FALSE(mScreen->ChooseHint());
    EXPECT_EQ(HintSounds(), 1);
    EXPECT_TRUE(mScreen->GetGame()->GetHintCommands().empty());

    // An empty board has nothing to show.
    Load("");
    EXPECT_TRUE(mScreen->ChooseHint());
    // Still 1 from the board before: loading does not empty the list of sounds, and the empty
    // board adds none.
    EXPECT_EQ(HintSounds(), 1);
}

TEST_F(SlidersLevelTest, OnEverySampleLevelTheHintsSlidesAreLegalAndBringTheKeyHome)
{
    ASSERT_TRUE(Platform::ChangeFolder(LUME_SAMPLE_DATA_DIR));
    for (const char* instance : {"Zero", "First", "Second", "Third", "Fourth", "TEMP"}) {
        for (int stage = 1; stage <= 3; ++stage) {
            SCOPED_TRACE(FormatString("%s %d", instance, stage));
            auto screen = std::make_shared<SlidersTestScreen>(&mApp, instance);
            screen->mWeakSelf = screen;
            mScene->SetOwner(screen.get());
            screen->SetCurrentScene(mScene.get());
            screen->SetStage(stage);
            screen->LoadLevel(0.0f);
            ASSERT_TRUE(screen->GetGame());
            Board& board = *screen->GetGame();
            eSearchState result = eSearchIdle;
            const std::vector<sSlidersMove> moves = FindSlidersHintMoves(board, result);
            ASSERT_EQ(result, eSearchFound);
            ASSERT_FALSE(moves.empty());
            // Whatever the level, the hint ends with the key going three cells forward, which is
            // the arrow's way and not the real distance.
            EXPECT_EQ(SlidersMoveText(moves.back()), FormatString("%d+3", board.KeyIndex()));
            // Every slide pressed on the board moves its block as far as the hint
            // says; the last one stands for the key's own way out, pressed below.
            for (size_t i = 0; i + 1 < moves.size(); ++i) {
                const sSlidersMove& move = moves[i];
                // A reference into the board, so reading it again after the slide gives the new
                // place, while before below is a copied number.
                const Board::sSlider& block = board.GetSliders()[size_t(move.miSlider)];
                const int before = block.mbHorizontal ? block.miCol : block.miRow;
                board.OnButton(move.mbForward ? Board::kForwardButtonBase + move.miSlider
                                              : Board::kBackButtonBase + move.miSlider);
                for (int step = 0; step < 200 && board.IsSliding(); ++step)
                    screen->UpdateFrames(1.0f);
                const int after = block.mbHorizontal ? block.miCol : block.miRow;
                // The hint works on its own cells and the board on its grid, so equal distances
                // show that both follow the same slide rule.
                EXPECT_EQ(after - before, move.mbForward ? move.miDistance : -move.miDistance)
                    << "slide " << i << ": " << SlidersMoveText(move);
            }
            // The key now stands in the exit's column with nothing between it and the exit.
            const Board::sSlider& key = board.GetSliders()[size_t(board.KeyIndex())];
            // The exit is in the bottom wall, so a key that lies across could not go through it.
            ASSERT_FALSE(key.mbHorizontal);
            EXPECT_EQ(key.miCol, board.GetExitCol());
            // From the cell just below the key down to the last row above the exit. If the key
            // already stands there, the loop has nothing to check.
            for (int row = key.miRow + key.miLength; row < board.GetExitRow(); ++row)
                EXPECT_EQ(board.GetCells()[size_t(row)][size_t(key.miCol)], Board::eCellEmpty) << row;
            // The hint's slides brought the key to the exit but not through it, so nothing may
            // have been reported yet.
            EXPECT_EQ(screen->mKeyInCubby, 0);
            // Then the key's own slide takes it out.
            board.OnButton(Board::kForwardButtonBase + board.KeyIndex());
            for (int step = 0; step < 200 && board.IsSliding(); ++step)
                screen->UpdateFrames(1.0f);
            screen->UpdateFrames(1.0f);
            EXPECT_EQ(screen->mKeyInCubby, 1);
            screen->SetCurrentScene(nullptr);
            mScene->SetOwner(mScreen.get());
        }
    }
}

// The hint's slides on every level of the long set, as the search finds them
// now. The search's choice among equal-cost paths depends on the open list's
// order, so a faster look-up of known positions must leave every list exactly
// as it is.
TEST_F(SlidersLevelTest, TheHintsSlidesOnEveryLongLevelStayAsPinned)
{
    struct Case {
        const char* instance;
        int stage;
        const char* slides; // block, way, distance; the key's last slide ends it
    };
    // "0+2 3+1 1+3" reads: block 0 two cells forward, block 3 one cell forward, then block 1, the
    // key, three forward for the arrow. Another list of the same cost would solve the level too,
    // but fails here.
    const Case cases[] = {
        {"Zero", 1, "0+2 3+1 1+3"},
        {"Zero", 2, "3+2 4+1 5-2 6+3"},
        {"Zero", 3, "4+1 1-3 0-4 1+3 2+2 4+2 3+3"},
        {"First", 1, "0+2 5+1 4-1 2+3 1+3"},
        {"First", 2, "3+3 6-2 7-2 2-3 1+3"},
        {"First", 3, "0+2 3+2 1+4 5-4 6-2 3+3"},
        {"Second", 1, "4+2 0+1 6-2 3-2 5+3"},
        {"Second", 2, "6-3 4-3 1-2 0+3"},
        {"Second", 3, "0-2 3-4 7-2 2+1 6+3"},
        {"Third", 1, "4+1 1-1 2-2 3+3"},
        {"Third", 2, "5+2 6+2 4-1 3+3"},
        {"Third", 3, "6-4 5-3 7-3 4+2 0+3"},
        {"Fourth", 1, "4-1 0-3 2+3"},
        {"Fourth", 2, "5-3 0+3 3+1 6+3"},
        {"Fourth", 3, "3+3 0+2 5+2 6-1 1+4 4+3"},
        {"TEMP", 1, "4+3 5+2 3+3"},
        {"TEMP", 2, "1+1 3+1 4-1 7-2 5+4 3+3"},
        {"TEMP", 3, "0+2 2+1 3+3 4+1 1+3"},
    };
    // The same set of levels the arrow test uses, not the samples.
    ASSERT_TRUE(Platform::ChangeFolder(std::string(LUME_MINIGAME_FIXTURES_DIR) + "/sliders"));
    for (const Case& c : cases) {
        SCOPED_TRACE(FormatString("%s %d", c.instance, c.stage));
        auto screen = std::make_shared<SlidersTestScreen>(&mApp, c.instance);
        screen->mWeakSelf = screen;
        mScene->SetOwner(screen.get());
        screen->SetCurrentScene(mScene.get());
        screen->SetStage(c.stage);
        screen->LoadLevel(0.0f);
        ASSERT_TRUE(screen->GetGame());
        eSearchState result = eSearchIdle;
        const std::vector<sSlidersMove> moves = FindSlidersHintMoves(*screen->GetGame(), result);
        // A plain expectation, so that a level without a solution is reported and the levels after
        // it are still compared.
        EXPECT_EQ(result, eSearchFound);
        std::string slides;
        // Joins the slides with a single space and none in front of the first, to match the pinned
        // text exactly.
        for (const sSlidersMove& move : moves)
            slides += (slides.empty() ? "" : " ") + SlidersMoveText(move);
        EXPECT_EQ(slides, c.slides);
        screen->SetCurrentScene(nullptr);
        mScene->SetOwner(mScreen.get());
    }
}

} // namespace
} // namespace Lume::Testing
