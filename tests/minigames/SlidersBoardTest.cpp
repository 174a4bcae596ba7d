// The sliding-block board on a harness screen: the grid it starts from, the
// blocks it accepts and their buttons, and the slide rule with its timing and
// sounds, followed step by step on the screen's command list.
#include "minigames/SlidersBoard.h"

#include "app/common/Format.h"
#include "clips/Clip.h"
#include "clips/Scene.h"
#include "game/GameTestSupport.h"
#include "resources/ResourceManager.h"
#include "widgets/ButtonWidget.h"
#include "widgets/WidgetManager.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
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
    void Start() override {}
    void Leave() override {}
    bool PlaySound(const std::string& name, int pan, double volume, bool loop, float stopAfter,
                   bool fadeOnStop) override
    {
        mSounds.push_back(FormatString("%s %d %.2f loop %d stop %.3f", name.c_str(), pan, volume,
                                       loop ? 1 : 0, double(stopAfter)));
        return true;
    }
    std::vector<std::string> mSounds;
};

class SlidersBoardTest : public GameTest {
protected:
    SlidersBoardTest()
    {
        LoadSolidImages("SlidersBoardTest", {{"IMAGE_MINIGAME_SLIDERS_BLOCK_2", 64, 128, 0xFF806040u},
                                             {"IMAGE_MINIGAME_SLIDERS_BLOCK_3", 64, 192, 0xFF806040u},
                                             {"IMAGE_MINIGAME_SLIDERS_KEY", 32, 32, 0xFFF0D040u},
                                             {"IMAGE_MINIGAME_SLIDERS_ARROW", 32, 32, 0xFFFFFFFFu},
                                             {"IMAGE_MINIGAME_SLIDERS_ARROW2", 32, 32, 0xFFC0C0C0u}});
        SlidersMinigame::BoardValues() = SlidersMinigame::sBoardValues{};
        mScreen = std::make_shared<SlidersTestScreen>(&mApp, "Zero");
        mScreen->mWeakSelf = mScreen;
        mScene = Scene::Create();
        mScene->ResetRoot();
        mScreen->SetCurrentScene(mScene.get());
    }
    ~SlidersBoardTest() override
    {
        mBoard.reset();
        mScreen->SetCurrentScene(nullptr);
    }

    // A 6 x 6 board with its exit under column 3 (row 7).
    Board& NewBoard(int dimension = 6, int exitCol = 3)
    {
        mBoard = std::make_shared<Board>(mScreen.get(), mApp.mpWidgetManager.get(), dimension);
        mBoard->SetExit(dimension + 1, exitCol);
        return *mBoard;
    }
    // The screen's commands for that many seconds of game time.
    void Run(float seconds)
    {
        const int steps = int(std::lround(seconds / 0.01f));
        for (int i = 0; i < steps; ++i)
            mScreen->UpdateFrames(1.0f);
    }
    std::pair<int, int> At(int index) const
    {
        const Board::sSlider& slider = mBoard->GetSliders()[size_t(index)];
        return {slider.miRow, slider.miCol};
    }

    std::shared_ptr<SlidersTestScreen> mScreen;
    std::shared_ptr<Scene> mScene;
    std::shared_ptr<Board> mBoard;
};

TEST_F(SlidersBoardTest, TheGridIsWalledWithTheExitInTheBottomWall)
{
    for (const int dimension : {2, 5, 7}) {
        SCOPED_TRACE(dimension);
        const int exitCol = dimension / 2 + 1;
        Board& board = NewBoard(dimension, exitCol);
        for (const Board::Grid* grid : {&board.GetCells(), &board.GetGoalCells()}) {
            ASSERT_EQ(grid->size(), size_t(dimension + 2));
            for (int row = 0; row < dimension + 2; ++row) {
                ASSERT_EQ((*grid)[size_t(row)].size(), size_t(dimension + 2));
                for (int col = 0; col < dimension + 2; ++col) {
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
    EXPECT_TRUE(board.AddSlider(1, 1, 2, 2, true, 2, false));
    EXPECT_FALSE(board.AddSlider(1, 2, 1, 2, false, 2, false)) << "over block 0";
    EXPECT_FALSE(board.AddSlider(6, 1, 6, 1, false, 2, false)) << "into the wall";
    EXPECT_FALSE(board.AddSlider(6, 3, 6, 3, false, 2, true)) << "into the exit";
    EXPECT_FALSE(board.AddSlider(20, 20, 1, 1, false, 2, false)) << "outside the grid";
    EXPECT_FALSE(board.AddSlider(-1, 1, 1, 1, false, 2, false)) << "outside the grid";
    EXPECT_TRUE(board.AddSlider(3, 4, 4, 5, false, 3, true));
    ASSERT_EQ(board.GetSliders().size(), 2u);
    const Board::sSlider& second = board.GetSliders()[1];
    EXPECT_EQ(second.mpBackButton->mId, 201);
    EXPECT_EQ(second.mpForwardButton->mId, 401);
    for (const int row : {3, 4, 5})
        EXPECT_EQ(board.GetCells()[size_t(row)][4], 1) << row;
    for (const int row : {4, 5, 6})
        EXPECT_EQ(board.GetGoalCells()[size_t(row)][5], 1) << "goal row " << row;
    EXPECT_EQ(board.GetGoalCells()[2][2], 0);
    EXPECT_EQ(board.GetGoalCells()[2][3], 0);
    EXPECT_EQ(board.KeyIndex(), 1);
    EXPECT_TRUE(board.GetKeyClip());
    EXPECT_TRUE(board.GetKeyImage());
}

TEST_F(SlidersBoardTest, TheBlockClipSitsAtTheBlocksCentreOnTheBoard)
{
    Board& board = NewBoard();
    ASSERT_TRUE(board.AddSlider(2, 1, 2, 1, true, 3, false));
    ASSERT_TRUE(board.AddSlider(3, 5, 3, 5, false, 2, false));
    EXPECT_EQ(board.GetSliders()[0].mpClip->GetPosition(), LumeVector2(2.0f * 64.0f, 2.0f * 64.0f));
    EXPECT_EQ(board.GetSliders()[1].mpClip->GetPosition(), LumeVector2(5.0f * 64.0f, 3.5f * 64.0f));
    EXPECT_EQ(board.GetBoardClip()->GetPosition(), LumeVector2(-35.0f, -35.0f)) << "half a 70 px cell";
}

TEST_F(SlidersBoardTest, ButtonIdsPickTheBlockAndTheDirection)
{
    const struct {
        int id;
        int block;
        std::pair<int, int> to;
    } cases[] = {
        {150, -1, {}}, {600, -1, {}}, {219, -1, {}}, {201, 1, {1, 3}}, {402, 2, {5, 5}}, {400, 0, {2, 5}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        Board& board = NewBoard();
        ASSERT_TRUE(board.AddSlider(2, 1, 2, 1, true, 2, false));
        ASSERT_TRUE(board.AddSlider(3, 3, 3, 3, false, 2, false));
        ASSERT_TRUE(board.AddSlider(4, 5, 4, 5, false, 2, false));
        const Board::Grid before = board.GetCells();
        board.OnButton(c.id);
        if (c.block < 0) {
            EXPECT_EQ(board.GetCells(), before);
            EXPECT_TRUE(mScreen->mSounds.empty());
        } else {
            EXPECT_EQ(At(c.block), c.to);
        }
        mScreen->mSounds.clear();
        Run(1.0f);
    }
}

TEST_F(SlidersBoardTest, ABlockSlidesUntilTheNextCellIsTaken)
{
    SlidersMinigame::BoardValues().SlidingSpeed = 8.0f;
    const struct {
        const char* name;
        int row, col;
        bool horizontal;
        int length;
        bool key;
        int direction;
        std::pair<int, int> to;
        int travel;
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
        ASSERT_TRUE(board.AddSlider(1, 5, 1, 5, true, 2, false)) << "a bystander";
        int calls = 0;
        board.SetOnKeyInCubby([&calls] { ++calls; });
        mScreen->mSounds.clear();
        const LumeVector2 from = board.GetSliders()[0].mpClip->GetPosition();
        board.Slide(0, c.direction);

        EXPECT_EQ(At(0), c.to);
        const float seconds = float(c.travel) / 8.0f;
        if (c.travel == 0) {
            EXPECT_TRUE(mScreen->mSounds.empty());
            EXPECT_FALSE(board.IsSliding());
        } else {
            ASSERT_EQ(mScreen->mSounds.size(), 1u);
            EXPECT_EQ(mScreen->mSounds[0],
                      c.intoCubby ? FormatString("SOUND_SLIDERS_KEYBLOCK_TO_CUBBY 0 1.00 loop 1 stop %.3f",
                                                 double(seconds))
                                  : "SOUND_SLIDERS_MOVING_BLOCK 0 1.00 loop 0 stop 0.000");
            EXPECT_TRUE(board.IsSliding());
        }
        for (const Board::sSlider& slider : board.GetSliders()) {
            EXPECT_EQ(slider.mpBackButton->mDisabled, c.intoCubby);
            EXPECT_EQ(slider.mpForwardButton->mDisabled, c.intoCubby);
        }
        Run(seconds - 0.02f);
        EXPECT_EQ(calls, 0) << "not before the key is in";
        Run(0.04f);
        EXPECT_EQ(calls, c.intoCubby ? 1 : 0);
        EXPECT_FALSE(board.IsSliding());
        const LumeVector2 to = board.GetSliders()[0].mpClip->GetPosition();
        const LumeVector2 moved(to.x - from.x, to.y - from.y);
        const float distance = float(c.direction * c.travel) * 64.0f;
        EXPECT_NEAR(moved.x, c.horizontal ? distance : 0.0f, 0.01f);
        EXPECT_NEAR(moved.y, c.horizontal ? 0.0f : distance, 0.01f);
        for (int k = 0; k < c.length; ++k) {
            const int row = c.to.first + (c.horizontal ? 0 : k);
            const int col = c.to.second + (c.horizontal ? k : 0);
            EXPECT_EQ(board.GetCells()[size_t(row)][size_t(col)], 0)
                << "the grid keeps the block on the board";
        }
        EXPECT_EQ(board.GetCells()[7][3], Board::eCellExit);
    }
}

TEST_F(SlidersBoardTest, APressDuringASlideRunsOnceTheSlideIsOver)
{
    Board& board = NewBoard();
    ASSERT_TRUE(board.AddSlider(2, 1, 2, 1, true, 2, false));
    ASSERT_TRUE(board.AddSlider(4, 1, 4, 1, false, 2, false));
    board.Slide(0, 1); // four cells: 0.5 s
    board.Slide(1, -1);
    EXPECT_EQ(At(1), std::make_pair(4, 1)) << "waits";
    Run(0.45f);
    EXPECT_EQ(At(1), std::make_pair(4, 1)) << "retried every 0.2 s while the first block moves";
    Run(0.2f);
    EXPECT_EQ(At(1), std::make_pair(1, 1)) << "through the cell the first block left";
    EXPECT_EQ(mScreen->mSounds.size(), 2u);
}

TEST_F(SlidersBoardTest, TheBoardTakesItsArrowsAwayWhenItGoes)
{
    Board& board = NewBoard();
    ASSERT_TRUE(board.AddSlider(2, 1, 2, 1, true, 2, false));
    const std::shared_ptr<ButtonWidget> back = board.GetSliders()[0].mpBackButton;
    EXPECT_EQ(back->mParent, mApp.mpWidgetManager.get());
    mBoard.reset();
    EXPECT_EQ(back->mParent, nullptr);
}

} // namespace
} // namespace Lume::Testing
