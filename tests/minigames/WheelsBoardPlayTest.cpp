// The stone-ring board played through the minigame host on the built sample
// data: the opener builds and pushes the board, the solver's turns are
// pressed on the ring buttons through the window, the three boards follow one
// another and the last hands over to the location registered as "TLocationE".
// The 4- and 6-ring boards are written as stones-4.png and stones-6.png.
#include "minigames/WheelsBoard.h"

#include "common/Format.h"
#include "common/MersenneTwister.h"
#include "clips/Scene.h"
#include "graphics/Graphics.h"
#include "graphics/MemoryImage.h"
#include "minigames/support/MinigameTestSupport.h"
#include "minigames/support/WheelsBoardSolver.h"
#include "platform/PngWriter.h"
#include "registry/FunctionInfo.h"
#include "resources/ResourceManager.h"
#include "scene/ImageRenderables.h"
#include "scene/TransformTree.h"
#include "screens/LocationMakersScope.h"
#include "widgets/ButtonEx.h"
#include "widgets/ButtonWidget.h"
#include "widgets/WidgetManager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace Lume::Testing {
namespace {

// The board with the effects it spawns recorded (and spawned).
class PlayedWheelsBoard : public TWheelsBoard {
public:
    using TWheelsBoard::TWheelsBoard;
    std::shared_ptr<Pfx::pfxParticleSystem> SpawnParticles(const std::string& id, float x, float y,
                                                           bool managerDraws) override
    {
        mParticles.push_back(FormatString("%s %g %g", id.c_str(), double(x), double(y)));
        return TWheelsBoard::SpawnParticles(id, x, y, managerDraws);
    }
    std::vector<std::string> mParticles;
};

// Stands in for location E.
class LocationEStandIn : public GamesBase {
public:
    using GamesBase::GamesBase;
    std::string GetTypeName() const override { return "TLocationE"; }
    void Start() override {}
    void Leave() override {}
};

std::vector<int> Positions(const TWheelsBoard& board)
{
    std::vector<int> positions;
    for (int r = 0; r < board.GetRings(); ++r)
        positions.push_back(board.GetRing(r).miPosition);
    return positions;
}

class WheelsBoardPlayTest : public MinigameHostTest {
protected:
    WheelsBoardPlayTest()
    {
        // The board's pictures are read from the group at once.
        if (!mApp.mpResourceManager->LoadResources(TWheelsBoard::kGroup))
            throw std::runtime_error(mApp.mpResourceManager->GetErrorText());
    }

    // The opener pushed and "Launch" pressed: the board is on top and playable.
    PlayedWheelsBoard& OpenBoard()
    {
        PushOpener([this](MinigameOpener&) {
            auto board = std::make_shared<PlayedWheelsBoard>(&mApp.App());
            board->SetImage(mApp.FadeImage());
            mBoard = board;
            return board;
        });
        PressLaunch();
        if (!StepUntil([&] { return mBoard && mBoard->IsReady(); }))
            throw std::runtime_error("the board never became playable");
        return *mBoard;
    }

    // A press on the ring's button through the window: left forward, right backward.
    void PressRing(int ring, bool forward)
    {
        ButtonWidget* button = mBoard->GetRingButton(ring);
        ASSERT_NE(button, nullptr) << "ring " << ring;
        const float x = float(button->mX) + float(button->mWidth) / 2.0f;
        const float y = float(button->mY) + float(button->mHeight) / 2.0f;
        // The pointer comes onto the ring before the press.
        mApp.Move(int(x), int(y));
        if (forward)
            ClickAt(x, y);
        else
            RightClickAt(x, y);
    }

    // While the start hint shows the screen's click blockers, which answer
    // with ring 0's id, lie over the board: a click on the hint's line turns
    // no ring. Then the steps until the hint has gone.
    void WaitOutStartHint()
    {
        ASSERT_TRUE(mBoard->IsMessageBoxVisible());
        const std::vector<int> positions = Positions(*mBoard);
        const GamesBase::sMessageRect rect = mBoard->GetMessageRect();
        mApp.Move(int(rect.x + rect.width / 2.0f), int(rect.y + rect.height / 2.0f));
        ClickAt(rect.x + rect.width / 2.0f, rect.y + rect.height / 2.0f);
        EXPECT_EQ(Positions(*mBoard), positions);
        ASSERT_TRUE(StepUntil([&] { return !mBoard->IsMessageBoxVisible(); }, 4000));
    }

    // The board drawn as a frame is, written under the build tree.
    std::unique_ptr<MemoryImage> DrawBoard(const std::string& name)
    {
        auto picture = std::make_unique<MemoryImage>();
        picture->Create(1024, 768);
        std::fill_n(picture->GetBits(), 1024 * 768, 0xFF000000u);
        picture->BitsChanged();
        Graphics g(picture.get());
        mBoard->Draw(&g);
        const std::string path = std::string(LUME_WHEELS_TEST_OUTPUT_DIR) + "/" + name;
        Platform::WritePng(path, picture->GetBits(), 1024, 768, Platform::PngAlpha::Keep);
        EXPECT_TRUE(std::filesystem::exists(path));
        return picture;
    }

    LocationMakersScope mMakers;
    std::shared_ptr<PlayedWheelsBoard> mBoard;
};

TEST_F(WheelsBoardPlayTest, ThreeBoardsPlayedThroughTheWindowThenLocationE)
{
    std::shared_ptr<GamesBase> locationE;
    RegisterLocationClass("TLocationE", [&locationE](LumeAppBase* app) {
        locationE = std::make_shared<LocationEStandIn>(app);
        return locationE;
    });
    SeedRandom(88);
    PlayedWheelsBoard& board = OpenBoard();
    ASSERT_EQ(mApp.mScreens.back(), mBoard);
    EXPECT_FALSE(mOpener->mVisible);
    // Location D's group, looked up by the board and queued when it was added.
    EXPECT_FALSE(board.GetGroup().IsEmpty());
    EXPECT_EQ(CountOf(mApp.App().mGroupLookUps, "MacroDGame"), 1);

    for (int rings = 4; rings <= 6; ++rings) {
        SCOPED_TRACE(testing::Message() << rings << " rings");
        ASSERT_TRUE(StepUntil([&] { return board.IsReady(); }));
        // Handed over scrambled, with the scene, the bar and a button per ring.
        ASSERT_EQ(board.GetRings(), rings);
        ASSERT_FALSE(board.IsBoardSolved());
        ASSERT_NE(board.GetBoardScene(), nullptr);
        EXPECT_NE(board.GetBoardScene()->FindObject("_root.Menu"), nullptr);
        EXPECT_NE(board.GetBoardScene()->FindObject("_root.Wheels"), nullptr);
        for (int r = 0; r < rings; ++r) {
            const ButtonWidget* button = board.GetRingButton(r);
            ASSERT_NE(button, nullptr) << "ring " << r;
            EXPECT_FALSE(button->mDisabled) << "ring " << r;
            EXPECT_EQ(button->mWidth, 100) << "ring " << r;
            // The button stands on its ring's centre of the layout.
            const TWheelsBoard::sCentre centre = TWheelsBoard::RingCentre(rings, r);
            EXPECT_EQ(button->mX + button->mWidth / 2, int(512 + centre.x)) << "ring " << r;
            EXPECT_EQ(button->mY + button->mHeight / 2, int(384 + centre.y)) << "ring " << r;
        }
        EXPECT_EQ(board.GetRingButton(rings), nullptr);
        if (rings != 5) {
            const std::unique_ptr<MemoryImage> picture = DrawBoard(FormatString("stones-%d.png", rings));
            // Every ring's stone is drawn on its centre: the stone's colour there.
            for (int r = 0; r < rings; ++r) {
                const TWheelsBoard::sCentre centre = TWheelsBoard::RingCentre(rings, r);
                EXPECT_EQ(picture->GetBits()[int(384 + centre.y) * 1024 + int(512 + centre.x)], 0xFF908878u)
                    << "ring " << r;
            }
        }

        WaitOutStartHint();

        const int symbol = board.GetSymbol();
        board.mParticles.clear();
        const std::vector<sRingTurn> turns = SolveWheelsBoard(board);
        ASSERT_FALSE(turns.empty());
        for (size_t turn = 0; turn < turns.size(); ++turn) {
            ASSERT_TRUE(board.IsReady()) << "turn " << turn;
            const int before = board.GetRing(turns[turn].ring).miPosition;
            PressRing(turns[turn].ring, turns[turn].forward);
            EXPECT_EQ(board.GetRing(turns[turn].ring).miPosition,
                      (before + (turns[turn].forward ? 3 : 1)) % 4)
                << "turn " << turn;
            // The turn's 0.7 s are waited out before the next press.
            if (turn + 1 < turns.size())
                mApp.Step(70);
        }
        // Won at once, the sign's effect at the symbol + (10, -20).
        EXPECT_FALSE(board.IsReady());
        EXPECT_EQ(board.GetRings(), rings + 1);
        std::vector<std::string> particles = {FormatString("PARTICLE_SIGN%d_WIN 522 258", symbol + 1)};
        if (rings == 6)
            particles.push_back("PARTICLE_SPARKLE_STARS 522 258");
        EXPECT_EQ(board.mParticles, particles);
        for (int r = 0; r < rings; ++r)
            EXPECT_TRUE(board.GetRingButton(r) == nullptr || board.GetRingButton(r)->mDisabled)
                << "ring " << r;

        // The next board or location E 5.0 s after the win, not sooner.
        mApp.mScreenLog.clear();
        mApp.Step(495);
        EXPECT_TRUE(mApp.mScreenLog.empty());
        EXPECT_EQ(mApp.mScreens.back(), mBoard);
        if (rings < 6)
            EXPECT_FALSE(board.IsReady());
        mApp.Step(10);
    }
    // The stand-in is on top and the board has left the stack.
    ASSERT_NE(locationE, nullptr);
    // The removal asked first runs after the push, in the game's next pass.
    EXPECT_EQ(mApp.mScreenLog, (std::vector<std::string>{"remove later", "push keep", "remove"}));
    EXPECT_EQ(mApp.mScreens.back(), locationE);
    EXPECT_EQ(std::find(mApp.mScreens.begin(), mApp.mScreens.end(), mBoard), mApp.mScreens.end());
}

TEST_F(WheelsBoardPlayTest, ARestartRebuildsTheBoardWithOneButtonPerRing)
{
    SeedRandom(3);
    PlayedWheelsBoard& board = OpenBoard();
    ButtonWidget* first = board.GetRingButton(0);
    ASSERT_NE(first, nullptr);
    ASSERT_TRUE(mApp.mpWidgetManager->HasWidget(first));
    // The close button restarts the playable board: new buttons, the old ones out of the window.
    board.ButtonDepress(TWheelsBoard::kCloseButton, 0);
    ASSERT_TRUE(StepUntil([&] { return board.IsReady(); }));
    EXPECT_NE(board.GetRingButton(0), first);
    EXPECT_FALSE(mApp.mpWidgetManager->HasWidget(first));
    int ringButtons = 0;
    for (const Widget* widget : mApp.mpWidgetManager->mWidgets)
        if (const auto* button = dynamic_cast<const ButtonWidget*>(widget);
            button && dynamic_cast<const ButtonEx*>(widget) == nullptr &&
            button->mButtonListener == static_cast<ButtonListener*>(&board))
            ++ringButtons;
    EXPECT_EQ(ringButtons, 4);
    // And a ring still turns through the window.
    WaitOutStartHint();
    const int before = board.GetRing(2).miPosition;
    PressRing(2, true);
    EXPECT_EQ(board.GetRing(2).miPosition, (before + 3) % 4);
}

TEST_F(WheelsBoardPlayTest, EachStoneStripTurnsItsMarkerToItsPosition)
{
    // The marker k quarter turns clockwise from the top of a 100 x 100 cel
    // (0 and 4 top, 1 right, 2 bottom, 3 left); strip k starts at k - 1 and ends at k.
    const int markers[5][2] = {{50, 21}, {79, 50}, {50, 79}, {21, 50}, {50, 21}};
    for (int k = 1; k <= 4; ++k) {
        SCOPED_TRACE(testing::Message() << "stone " << k);
        auto* strip = dynamic_cast<MemoryImage*>(
            mApp.mpResourceManager->GetImage(TWheelsBoard::StoneImageId(5, 3, k)).GetImage());
        ASSERT_NE(strip, nullptr);
        ASSERT_EQ(strip->GetCelWidth(), 100);
        ASSERT_EQ(strip->GetCelHeight(), 100);
        ASSERT_EQ(strip->GetHeight(), 700);
        const auto pixel = [&](int cel, const int at[2]) {
            return strip->GetBits()[(cel * 100 + at[1]) * 100 + at[0]];
        };
        EXPECT_EQ(pixel(0, markers[k - 1]), 0xFFF8F0C0u);
        EXPECT_EQ(pixel(6, markers[k]), 0xFFF8F0C0u);
        EXPECT_NE(pixel(6, markers[k - 1]), 0xFFF8F0C0u);
    }
}

TEST_F(WheelsBoardPlayTest, NoRegisteredFunctionBelongsToTheBoard)
{
    ASSERT_NE(nsFunctionInfo::FunctionInfoRegistry, nullptr);
    for (const nsFunctionInfo::cFunctionInfoBase* info : *nsFunctionInfo::FunctionInfoRegistry)
        EXPECT_NE(info->GetName().rfind("TWheelsBoard::", 0), 0u) << info->GetName();
}

} // namespace
} // namespace Lume::Testing
