// The trap board on a harness screen: the stage file read into the board,
// the safety map, the heroine's steps and pushes, the dead-state test, and
// the board's geometry and cell pictures. Boards are drawn as small pictures
// that the tests turn into stage files, so every board goes through the reader.
#include "minigames/Trap.h"
#include "minigames/support/TrapFixtures.h"
#include "minigames/support/TrapSolver.h"

#include "common/Format.h"
#include "common/Log.h"
#include "common/TempFolder.h"
#include "common/TextEncoding.h"
#include "clips/Clip.h"
#include "clips/Scene.h"
#include "game/GameTestSupport.h"
#include "game/Hint.h"
#include "graphics/Image.h"
#include "graphics/ImageAnimInfo.h"
#include "profiles/PlayerProfile.h"
#include "resources/ResourceManager.h"
#include "scene/Fader.h"
#include "scene/ImageExRenderable.h"
#include "scene/Transform.h"
#include "scene/TransformTree.h"
#include "widgets/ButtonEx.h"
#include "widgets/ButtonWidget.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdarg>
#include <deque>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace Lume::Testing {
namespace {

// The screen around the board, logging sounds and the hooks the rules call.
class TrapTestScreen : public TrapMiniGame {
public:
    using TrapMiniGame::TrapMiniGame;
    // Counts the starts without running them, so that the lever can be tested while the board
    // stays as the test set it up.
    void Start() override { ++mStarts; }
    void Leave() override {}
    // Logs the name and reports success; nothing is played.
    bool PlaySound(const std::string& name, int, double, bool, float, bool) override
    {
        mLog.push_back(name);
        return true;
    }
    // The delay goes into the log line with one decimal, as in "SOUND_MINIGAME_TRAP_FIRE_BLOW
    // after 0.5". Tests that look for delayed sounds compare that exact text.
    void PlaySoundDelayed(float delay, const std::string& name, int, double, bool, float, bool) override
    {
        mLog.push_back(FormatString("%s after %.1f", name.c_str(), double(delay)));
    }
    // Logged without the rule behind it, so the board keeps its last position for the checks. The
    // gate test calls the base method by its full name to see the walk out.
    void StageCleared() override { mLog.push_back("StageCleared"); }
    // The hooks are logged; with mLive they also run.
    void DestroyBlockAt(int x, int y) override
    {
        // The entry is written before the base runs, so calls made from inside it come after it in
        // the log.
        mLog.push_back(FormatString("DestroyBlockAt %d,%d", x, y));
        if (mLive)
            TrapMiniGame::DestroyBlockAt(x, y);
    }
    void FlameOnLineAt(int x, int y) override
    {
        mLog.push_back(FormatString("FlameOnLineAt %d,%d", x, y));
        if (mLive)
            TrapMiniGame::FlameOnLineAt(x, y);
    }
    void ShowRestartMessage(int x, int y) override
    {
        mLog.push_back(FormatString("Restart %d,%d", x, y));
        if (mLive)
            TrapMiniGame::ShowRestartMessage(x, y);
    }
    // The last number in the line is the probe flag: "TriggerFires 3,2 0" is the call after a push
    // to column 3, row 2.
    void TriggerFires(int x, int y, bool probe) override
    {
        mLog.push_back(FormatString("TriggerFires %d,%d %d", x, y, probe ? 1 : 0));
        if (mLive)
            TrapMiniGame::TriggerFires(x, y, probe);
    }
    // Logs the pushed figure's old and new cell, 0-based: "Hint 2,2-3,2" is a push one cell to the
    // right.
    void UpdateHintProgress(int fromX, int fromY, int toX, int toY) override
    {
        mLog.push_back(FormatString("Hint %d,%d-%d,%d", fromX, fromY, toX, toY));
        if (mLive)
            TrapMiniGame::UpdateHintProgress(fromX, fromY, toX, toY);
    }
    // The tests switch the tutorial by hand here; the base asks the level and the active profile
    // instead.
    bool IsTutorialActive() const override { return mTutorial; }
    std::shared_ptr<Pfx::pfxParticleSystem> SpawnParticles(const std::string& id, float x, float y,
                                                           bool managerDraws) override
    {
        // Keeps the id, the position rounded to whole units and the fixture's time with two
        // decimals. The base still spawns the particles, with or without mLive.
        mParticles.push_back(
            FormatString("%s %.0f,%.0f @%.2f", id.c_str(), double(x), double(y), double(mClock)));
        return TrapMiniGame::SpawnParticles(id, x, y, managerDraws);
    }
    // The log without the step sounds, which the picture tests check.
    std::vector<std::string> Events() const
    {
        std::vector<std::string> events;
        // The rfind at position 0 is a test for the beginning of the line. The prefix ends in MOV
        // so that it covers MOVE_START, MOVE_LOOP and MOVING.
        for (const std::string& line : mLog)
            if (line.rfind("SOUND_MINIGAME_TRAP_MOV", 0) != 0)
                events.push_back(line);
        return events;
    }

    using TrapMiniGame::mScene;
    using TrapMiniGame::mvBoard;
    using TrapMiniGame::mvHintMoves;
    using TrapMiniGame::mvSafe;
    // Changes the number alone; no stage file is read and the board stays.
    void SetStageForTest(int stage) { miStage = stage; }
    // What a start drops before the stage file is read again.
    void DropStage()
    {
        // The stored moves and the statue records are lists of their own beside the board. A test
        // that reads a second stage into the same screen empties them first, so that its counts
        // and indexes refer to the new stage.
        mvHintMoves.clear();
        mvFireFigures.clear();
    }
    // Sounds and hook calls in the order they were made. A delayed sound stands where it was
    // requested, not where it would be heard.
    std::vector<std::string> mLog;
    int mStarts = 0;
    // Off, the five hooks above are logged and have no effect, which lets a test look at a step by
    // itself. On, fires, crushes, notices and hint progress really happen.
    bool mLive = false;
    bool mTutorial = false;
    // Particle requests with the fixture's clock.
    std::vector<std::string> mParticles;
    // Moved on by the fixture's Run and set back by tests that want times from 0. The game doesn't
    // read it; it is there to stamp the particle requests.
    float mClock = 0.0f;
};

// The scene: the board blocks clip at the screen's centre, the effects and
// the heroine's clips, and the four arrow objects around her.
constexpr const char* kTrapTestScene = R"(<scene name="Trap">
  <root>
    <clip name="Menu"/>
    <clip name="tremble">
      <clip name="BoardBlocks" transx="512" transy="384"/>
      <clip name="BoardEffects" transx="512" transy="384"/>
      <clip name="Character"/>
      <clip name="StageLightnings"/>
      <clip name="LightningsOnStage"/>
      <clip name="stage_1a" transx="900" transy="100"/>
      <clip name="stage_1b" transx="1000" transy="100"/>
      <clip name="stage_2a" transx="900" transy="300"/>
      <clip name="stage_2b" transx="1000" transy="300"/>
      <clip name="stage_3a" transx="900" transy="500"/>
      <clip name="stage_3b" transx="1000" transy="500"/>
      <clip name="Lever" transx="100" transy="600"/>
    </clip>
    <clip name="Arrows">
      <clip name="1" transx="0" transy="-70"/>
      <clip name="2" transx="0" transy="70"/>
      <clip name="3" transx="-70" transy="0"/>
      <clip name="4" transx="70" transy="0"/>
    </clip>
  </root>
  <variables>
    <var name="BoardSize" value="%s"/>
    <var name="BadMove" value="BadMove"/>
    <var name="Restart" value="Restart"/>
    <var name="TUTORIAL_1" value="TUTORIAL_1"/>
    <var name="TUTORIAL_2" value="TUTORIAL_2"/>
    <var name="TUTORIAL_3" value="TUTORIAL_3"/>
    <var name="TUTORIAL_4" value="TUTORIAL_4"/>
    <var name="TUTORIAL_5" value="TUTORIAL_5"/>
    <var name="TUTORIAL_6" value="TUTORIAL_6"/>
    <var name="TUTORIAL_8" value="TUTORIAL_8"/>
    <struct name="LeverBtnDef" Image="IMAGE_MINIGAME_TRAP_ARROW_GLOW" UseMask="1" ID="5"/>
  </variables>
</scene>)";

// Fixture for the trap board. A test usually goes from a picture to stage text, through the real
// reader and SetUpBoard to a board with clips, then calls MoveHero and lets time pass with Run,
// and compares Picture, the event log and the message with what it expects. Loading the scene and
// reading the stage may come in either order, but both must precede SetUpBoard. Tests that build a
// new screen in a loop get empty logs and lists with it.
class TrapTest : public GameTest {
protected:
    TrapTest()
    {
        // The blocks are 100 units wide, so a board of 500 units with five cells, the default
        // here, is drawn at scale 1 and a step moves by 100.
        LoadSolidImages("TrapBoardTest", {{"IMAGE_MINIGAME_TRAP_BLOCK_RED", 100, 100, 0xFFC02020u},
                                          {"IMAGE_MINIGAME_TRAP_BLOCK_WHITE", 100, 100, 0xFFF0F0F0u},
                                          {"IMAGE_MINIGAME_TRAP_END_RED", 100, 100, 0xFF802020u},
                                          {"IMAGE_MINIGAME_TRAP_END_WHITE", 100, 100, 0xFFB0B0B0u},
                                          {"IMAGE_MINIGAME_TRAP_STATUE_1", 80, 80, 0xFF806040u},
                                          {"IMAGE_MINIGAME_TRAP_STATUE_2", 80, 80, 0xFF605040u},
                                          {"IMAGE_MINIGAME_TRAP_STATUE_3", 80, 80, 0xFF404040u},
                                          {"IMAGE_MINIGAME_TRAP_STATUE_4", 80, 80, 0xFFA04020u},
                                          {"IMAGE_MINIGAME_TRAP_STATUE_5", 80, 80, 0xFF40A0F0u},
                                          {"IMAGE_MINIGAME_TRAP_STEP_ANIM", 80, 80, 0xFF20C020u},
                                          {"IMAGE_MINIGAME_TRAP_ARROW_GLOW", 60, 64, 0xFFFFFF80u},
                                          {"IMAGE_LIGHTNING", 100, 20, 0xFFFFFFFFu}});
        // The handler writes into this fixture's list, so it must be taken off again before the
        // fixture goes; the destructor does that.
        SetLogHandler(
            [this](const char* format, va_list args) { mLogLines.push_back(VFormatString(format, args)); });
        // Messages keep their text only with the box's font.
        Hint::SetHintFont(mApp.mpResourceManager->GetFont(kTestFont));
        mScreen = std::make_shared<TrapTestScreen>(&mApp, "T");
        // A weak reference, so that the screen does not keep itself alive.
        mScreen->mWeakSelf = mScreen;
        // The test's game host registers no resource group: the screen's
        // look-up of its group is logged, which the tests below do not ask about.
        mLogLines.clear();
    }
    ~TrapTest() override
    {
        // Font and log handler are global and would outlast the test. The handler in particular
        // refers to mLogLines, which is destroyed after this body.
        Hint::SetHintFont(nullptr);
        SetLogHandler(nullptr);
        mScreen->SetCurrentScene(nullptr);
    }

    std::string Write(const std::string& name, const std::string& text) const
    {
        // Binary mode keeps the bytes as given, without turning line ends. The unnamed stream is
        // closed at the end of this statement, so the file is complete before its path is handed
        // to the reader.
        std::ofstream(mFolder.Path() / name, std::ios::binary) << text;
        return mFolder.GamePath(name);
    }
    bool ReadStage(const std::string& body, int dimension = 5, int stagesLeft = 1)
    {
        // Wraps the elements in the root the reader expects, including its spelling "dimention".
        // Tests of a bad root write their own file instead.
        const std::string text = FormatString("<TrapLevelDefinition dimention=\"%d\" stages_left=\"%d\">\n",
                                              dimension, stagesLeft) +
                                 body + "</TrapLevelDefinition>\n";
        return mScreen->ReadStageFile(Write("stage.xml", text));
    }
    // The scene with the arrow objects up to the count.
    void LoadScene(const std::string& boardSize = "500", int arrows = 4)
    {
        std::string text = FormatString(kTrapTestScene, boardSize.c_str());
        // Arrow clips above the count are renamed, not removed: with a count of 2, clips 3 and 4
        // become x3 and x4. The screen then fails to find them by name while the rest of the scene
        // stays the same.
        for (int n = arrows + 1; n <= 4; ++n) {
            const std::string name = FormatString("<clip name=\"%d\"", n);
            text.replace(text.find(name), name.size(), FormatString("<clip name=\"x%d\"", n));
        }
        // The ASSERT macros need a function without a result and return from this helper alone, so
        // a caller goes on after a failure here.
        ASSERT_TRUE(mScreen->mScene->LoadText(text, "trap_scene.xml"));
        mScreen->SetCurrentScene(mScreen->mScene.get());
    }

    // A board from rows of cells: H heroine, s small figure, r statue with
    // rock, # obstacle, ^ v < > fire statues facing that way, f a fire statue
    // without a direction, c / C the first crystal of a pair whose partner is
    // the next c to the right / the next C below (the partner is written too).
    static std::string StageFromPicture(const std::vector<std::string>& rows)
    {
        // The picture must be square, as the number of rows is also taken for the columns. Cells
        // with a letter that the switch doesn't know, '.' among them, write no element and are
        // left for the reader to fill as empty.
        std::string body;
        const int n = int(rows.size());
        // Marks the cells that are the second end of a pair. They are skipped when the scan
        // reaches them, or each would start a new pair and look for a partner beyond.
        std::vector<std::vector<bool>> partner(size_t(n), std::vector<bool>(size_t(n), false));
        for (int y = 0; y < n; ++y) {
            for (int x = 0; x < n; ++x) {
                const char cell = rows[size_t(y)][size_t(x)];
                // The file counts from 1, the picture from 0, so the cell at x 1, y 0 becomes row
                // 1, col 2.
                const std::string at = FormatString("row=\"%d\" col=\"%d\"", y + 1, x + 1);
                switch (cell) {
                case 'H':
                    body += "<Character " + at + "/>\n";
                    break;
                case 's':
                    body += "<FigureSmall " + at + "/>\n";
                    break;
                case 'r':
                    body += "<FigureWithRock " + at + "/>\n";
                    break;
                case '#':
                    body += "<Obstacle " + at + "/>\n";
                    break;
                case 'f':
                    body += "<FigureFire " + at + "/>\n";
                    break;
                case '^':
                case 'v':
                case '<':
                case '>': {
                    // The file's direction letters: g is up, d down, l left and p right.
                    const char* dir = cell == '^' ? "g" : cell == 'v' ? "d" : cell == '<' ? "l" : "p";
                    body += "<FigureFire " + at + " dir=\"" + dir + "\"/>\n";
                    break;
                }
                case 'c':
                case 'C': {
                    if (partner[size_t(y)][size_t(x)])
                        break;
                    // Counts the cells to the next crystal with the same letter, so c...c gives 4.
                    // There is no test for the edge: a picture must contain the partner. Two
                    // different letters keep the horizontal and vertical pairs of one picture
                    // apart.
                    int distance = 1;
                    const bool vertical = cell == 'C';
                    while ((vertical ? rows[size_t(y + distance)][size_t(x)]
                                     : rows[size_t(y)][size_t(x + distance)]) != cell)
                        ++distance;
                    partner[size_t(vertical ? y + distance : y)][size_t(vertical ? x : x + distance)] = true;
                    // One element stands for the whole pair; SetUpBoard puts the second crystal on
                    // the board from the distance.
                    body += FormatString("<Crystals %s distance=\"%d\" vertical=\"%s\"/>\n", at.c_str(),
                                         distance, vertical ? "true" : "false");
                    break;
                }
                default:
                    break;
                }
            }
        }
        return body;
    }
    // The board of the picture set up on the scene, ready for steps.
    void SetUpPicture(const std::vector<std::string>& rows)
    {
        LoadScene();
        ASSERT_TRUE(ReadStage(StageFromPicture(rows), int(rows.size())));
        mScreen->SetUpBoard();
        // MoveHero does nothing while there are no arrow buttons, so a scene that lost them would
        // make every later check meaningless.
        ASSERT_FALSE(mScreen->GetArrowButtons().empty());
    }
    // The board's kinds as a picture: H s r # F (fire statue) c (crystal) and '.'.
    std::vector<std::string> Picture() const
    {
        const int n = mScreen->GetDimension();
        std::vector<std::string> rows(size_t(n), std::string(size_t(n), '.'));
        for (int x = 0; x < n; ++x) {
            for (int y = 0; y < n; ++y) {
                char& cell = rows[size_t(y)][size_t(x)];
                // The board is indexed by column first, the picture by row first. Fire statues
                // come out as F whatever their direction, and both kinds of crystal as c, so an
                // expected picture differs in these letters from the one it was built from.
                switch (mScreen->GetBoard()[size_t(x)][size_t(y)]->miKind) {
                case eSquareCharacter:
                    cell = 'H';
                    break;
                case eSquareFigureSmall:
                    cell = 's';
                    break;
                case eSquareFigureWithRock:
                    cell = 'r';
                    break;
                case eSquareObstacle:
                    cell = '#';
                    break;
                case eSquareFigureFire:
                    cell = 'F';
                    break;
                case eSquareCrystals:
                    cell = 'c';
                    break;
                default:
                    break;
                }
            }
        }
        return rows;
    }
    // The screen's commands for that many seconds of game time.
    void Run(float seconds)
    {
        // Rounded, not cut off, since the quotient of two floats may fall just below a whole
        // number: 0.45 seconds must give 45 steps and not 44.
        const int steps = int(std::lround(seconds / 0.01f));
        for (int i = 0; i < steps; ++i) {
            // The clock moves before the frame, so something requested in the first frame after a
            // reset is stamped 0.01. The expected times of the hint trail depend on this.
            mScreen->mClock += 0.01f;
            mScreen->UpdateFrames(1.0f);
        }
    }
    // The text of the message box, or an empty string when there is no box; a test can't tell the
    // two apart.
    std::string Message() const
    {
        const std::shared_ptr<Hint>& box = mScreen->GetMessageBox();
        return box ? WideToUtf8(box->GetText()) : std::string();
    }

    TempFolder mFolder{"trapboard"};
    std::shared_ptr<TrapTestScreen> mScreen;
    std::vector<std::string> mLogLines;
};

// --- The stage file ---

TEST_F(TrapTest, CellsGoToTheirZeroBasedColumnAndRowWithTheirAttributes)
{
    ASSERT_TRUE(
        ReadStage("<!-- the heroine top left -->\n"
                  "<Character row=\"1\" col=\"1\"/>\n"
                  "<FigureSmall row=\"2\" col=\"4\" not_movable=\"\" destroyed=\"no\" block_fire=\"true\"/>\n"
                  "<FigureWithRock row=\"3\" col=\"2\" block_fire=\"4,2\" banned_places=\"1,2;x;3,4\"/>\n"
                  "<Crystals row=\"5\" col=\"1\" distance=\"3\" vertical=\"false\"/>\n"
                  "<Crystals row=\"1\" col=\"5\" distance=\"2\" vertical=\"true\"/>\n",
                  5, 3));
    EXPECT_EQ(mScreen->GetDimension(), 5);
    EXPECT_EQ(mScreen->GetStagesLeft(), 3);
    const TrapMiniGame::Board& board = mScreen->GetBoard();
    ASSERT_EQ(board.size(), 5u);
    EXPECT_EQ(board[0][0]->miKind, eSquareCharacter);
    EXPECT_EQ(board[0][0]->miRow, 0);
    EXPECT_EQ(board[0][0]->miCol, 0);
    EXPECT_EQ(board[1][1]->miKind, eSquareEmpty);
    // Cells from the file carry their position; the ones filled in by the reader keep -1, which
    // tells them apart from an empty cell that was named in the file.
    EXPECT_EQ(board[1][1]->miRow, -1) << "a cell the builder made";

    // Row 2, col 4 of the file is column 3, row 1 here.
    const Square& small = *board[3][1];
    EXPECT_EQ(small.miKind, eSquareFigureSmall);
    EXPECT_TRUE(small.mbNotMovable);
    EXPECT_TRUE(small.mbDestroyed) << "presence counts";
    // The attribute has two forms: "true" sets the flag and leaves the list empty, while a list of
    // places fills the list and leaves the flag off, as the rock below shows.
    EXPECT_TRUE(small.mbBlockFire);
    EXPECT_TRUE(small.mvBlockFirePlaces.empty());

    const Square& rock = *board[1][2];
    EXPECT_EQ(rock.miKind, eSquareFigureWithRock);
    EXPECT_FALSE(rock.mbBlockFire);
    ASSERT_EQ(rock.mvBlockFirePlaces.size(), 1u);
    // Places are written column first, unlike the row and col attributes, and count from 1: "4,2"
    // is column 3, row 1.
    EXPECT_EQ(rock.mvBlockFirePlaces[0], LumeVector2(3.0f, 1.0f));
    // The middle piece of "1,2;x;3,4" has no comma and is passed over without an error, so two of
    // the three remain.
    ASSERT_EQ(rock.mvBannedPlaces.size(), 2u);
    EXPECT_EQ(rock.mvBannedPlaces[0], LumeVector2(0.0f, 1.0f));
    EXPECT_EQ(rock.mvBannedPlaces[1], LumeVector2(2.0f, 3.0f));
    EXPECT_FALSE(rock.mbNotMovable);

    // Reading stores the distance in the crystal that was written; the partner's cell is filled
    // later, by SetUpBoard.
    EXPECT_EQ(board[0][4]->miDistance, 3);
    EXPECT_FALSE(board[0][4]->mbVertical);
    EXPECT_EQ(board[4][0]->miDistance, 2);
    EXPECT_TRUE(board[4][0]->mbVertical);
    EXPECT_TRUE(mLogLines.empty());
}

TEST_F(TrapTest, DirectionLettersMakeFireStatuesAtTheirCell)
{
    const struct {
        const char* letter;
        int dir;
    } cases[] = {{"g", eTrapUp}, {"d", eTrapDown}, {"l", eTrapLeft}, {"p", eTrapRight}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.letter);
        ASSERT_TRUE(ReadStage(FormatString("<FigureFire row=\"4\" col=\"2\" dir=\"%s\"/>\n", c.letter), 6));
        ASSERT_EQ(mScreen->GetFireFigures().size(), 1u);
        const FireFigure& figure = *mScreen->GetFireFigures().back();
        EXPECT_EQ(figure.miDir, c.dir);
        EXPECT_EQ(figure.miX, 1);
        EXPECT_EQ(figure.miY, 3);
        // Before anything is known to stand on the line, reach and length are the whole board, 6
        // cells here. StartFireFigures shortens the reach when something stops the fire.
        EXPECT_EQ(figure.miRange, 6);
        EXPECT_EQ(figure.miLength, 6);
        EXPECT_EQ(figure.mpGame, mScreen.get());
        EXPECT_EQ(mScreen->FindFireFigure(1, 3).get(), &figure);
        // A new screen for the next letter, so that its list again holds a single statue.
        mScreen = std::make_shared<TrapTestScreen>(&mApp, "T");
    }
}

TEST_F(TrapTest, TheLaterElementOnACellWinsAndTheEarlierStatueRecordStays)
{
    // The obstacle replaces the cell on the board, while the statue's record sits in a separate
    // list that the second element does not touch. FindFireFigure therefore still finds a statue
    // where the board shows an obstacle.
    ASSERT_TRUE(ReadStage("<FigureFire row=\"2\" col=\"2\" dir=\"p\"/>\n<Obstacle row=\"2\" col=\"2\"/>\n"));
    EXPECT_EQ(mScreen->GetBoard()[1][1]->miKind, eSquareObstacle);
    ASSERT_EQ(mScreen->GetFireFigures().size(), 1u);
    EXPECT_TRUE(mScreen->FindFireFigure(1, 1));
}

TEST_F(TrapTest, HintMovesAreStoredAndANestedHintIsAnAlternativeOfTheLatestMove)
{
    ASSERT_TRUE(ReadStage(
        "<Hint number=\"1\" sx=\"2\" sy=\"3\" dx=\"2\" dy=\"1\"/>\n"
        "<Hint sx=\"4\" sy=\"4\" dx=\"1\" dy=\"4\">\n"
        "  <Hint sx=\"4\" sy=\"4\" dx=\"4\" dy=\"2\" over=\"true\"/>\n"
        "  <Hint sx=\"4\" sy=\"4\" dx=\"5\" dy=\"4\" over=\"yes\"/>\n"
        "</Hint>\n"
        "<FigureSmall row=\"1\" col=\"1\"><Hint sx=\"1\" sy=\"1\" dx=\"1\" dy=\"2\"/></FigureSmall>\n"
        "<Hint sx=\"5\" sy=\"5\" dx=\"5\" dy=\"4\"/>\n"));
    // Three main moves are stored; a nested Hint, whatever element it is nested in, joins the
    // latest main move before it. The one inside FigureSmall therefore ends up as the third
    // alternative of the second move.
    const auto& moves = mScreen->GetHintMoves();
    ASSERT_EQ(moves.size(), 3u);
    EXPECT_EQ(moves[0]->miNumber, 1);
    // File cells count from 1 and stored ones from 0: from 2,3 to 2,1 becomes from 1,2 to 1,0.
    EXPECT_EQ(moves[0]->mfSx, 1.0f);
    EXPECT_EQ(moves[0]->mfSy, 2.0f);
    EXPECT_EQ(moves[0]->mfDx, 1.0f);
    EXPECT_EQ(moves[0]->mfDy, 0.0f);
    EXPECT_FALSE(moves[0]->mbDone);
    EXPECT_TRUE(moves[0]->mvAlternatives.empty());
    // A Hint without a number attribute gets 0 and is no error, unlike one without a cell
    // attribute.
    EXPECT_EQ(moves[1]->miNumber, 0);
    ASSERT_EQ(moves[1]->mvAlternatives.size(), 3u) << "two nested in it, one nested in a cell after it";
    EXPECT_TRUE(moves[1]->mvAlternatives[0]->mbOver);
    EXPECT_EQ(moves[1]->mvAlternatives[0]->mfDy, 1.0f);
    // Here the value counts and must be "true"; "yes" leaves the flag off. The flags not_movable
    // and destroyed are set by their mere presence.
    EXPECT_FALSE(moves[1]->mvAlternatives[1]->mbOver);
    EXPECT_EQ(moves[1]->mvAlternatives[2]->mfDy, 1.0f);
    EXPECT_EQ(moves[2]->mfSx, 4.0f);
}

TEST_F(TrapTest, BadStageFilesEndTheReadWithOneLogLineAndKeepWhatWasRead)
{
    // Each file holds one error, mostly after a heroine that is already read. The last case puts
    // her behind the error, to show that the reader stops there and does not go on with the next
    // element.
    const struct {
        const char* name;
        std::string text;
        const char* log;
        bool heroRead;
    } cases[] = {
        {"row outside", "<Character row=\"1\" col=\"1\"/><Obstacle row=\"6\" col=\"1\"/>",
         "Błąd parsowania xml 'row 6 outside 1..5'", true},
        {"col outside", "<Character row=\"1\" col=\"1\"/><Obstacle row=\"1\" col=\"0\"/>",
         "Błąd parsowania xml 'col 0 outside 1..5'", true},
        {"unknown dir", "<Character row=\"1\" col=\"1\"/><FigureFire row=\"2\" col=\"2\" dir=\"x\"/>",
         "Błąd parsowania xml 'dir 'x' is none of g, d, l, p'", true},
        {"nested hint first",
         "<Character row=\"1\" col=\"1\"/><Obstacle row=\"2\" col=\"2\"><Hint sx=\"1\" sy=\"1\" "
         "dx=\"1\" dy=\"2\"/></Obstacle>",
         "Błąd parsowania xml 'a nested Hint comes before any main Hint'", true},
        {"place outside",
         "<Character row=\"1\" col=\"1\"/><FigureSmall row=\"2\" col=\"2\" banned_places=\"6,1\"/>",
         "Błąd parsowania xml 'banned_places place 6,1 outside 1..5'", true},
        {"missing row", "<Character row=\"1\" col=\"1\"/><Obstacle col=\"2\"/>",
         "Błąd parsowania xml 'Brak atrybtu 'row''", true},
        {"missing sx", "<Character row=\"1\" col=\"1\"/><Hint sy=\"1\" dx=\"1\" dy=\"1\"/>",
         "Błąd parsowania xml 'Brak atrybtu 'sx''", true},
        {"bad number", "<Character row=\"1\" col=\"1\"/><Obstacle row=\"2\" col=\"two\"/>",
         "Błąd parsowania wartości liczbowej", true},
        {"place not a number",
         "<Character row=\"1\" col=\"1\"/><FigureSmall row=\"2\" col=\"2\" block_fire=\"a,b\"/>",
         "Błąd parsowania wartości liczbowej", true},
        {"crystal partner off the board",
         "<Character row=\"1\" col=\"1\"/><Crystals row=\"2\" col=\"2\" "
         "distance=\"2147483647\"/>",
         "Błąd parsowania xml 'distance 2147483647 outside -4..4'", true},
        {"other section", "<Character row=\"1\" col=\"1\"/><Statue row=\"2\" col=\"2\"/>",
         "Błąd parsowania xml 'Nieoczekiwana sekcja 'Statue''", true},
        {"hero after the error", "<Obstacle row=\"9\" col=\"1\"/><Character row=\"1\" col=\"1\"/>",
         "Błąd parsowania xml 'row 9 outside 1..5'", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        mScreen = std::make_shared<TrapTestScreen>(&mApp, "T");
        mLogLines.clear();
        EXPECT_FALSE(ReadStage(c.text));
        ASSERT_FALSE(mLogLines.empty());
        // Messages are compared word for word, as they name the attribute, the value and the
        // permitted range. The crystal's distance must be refused by a range of its own, -4..4 on
        // a board of five, since adding such a number to a column would overflow an int.
        EXPECT_EQ(mLogLines[0], c.log);
        // The board is made in full size as soon as the root is read, so after an error it is
        // still a complete board of 5 by 5, with empty cells where nothing was read.
        ASSERT_EQ(mScreen->GetBoard().size(), 5u);
        EXPECT_EQ(mScreen->GetBoard()[0][0]->miKind, c.heroRead ? eSquareCharacter : eSquareEmpty);
    }
}

TEST_F(TrapTest, BadRootsAndAMissingFileLeaveThePreviousBoard)
{
    // The heroine at column 1, row 1 is the mark of the good board. She must still be there after
    // each bad file, so the root has to be checked completely before the old board is given up.
    ASSERT_TRUE(ReadStage("<Character row=\"2\" col=\"2\"/>"));
    const struct {
        const char* name;
        std::string text;
        const char* log;
    } cases[] = {
        {"wrong root", "<Other dimention=\"5\" stages_left=\"1\"/>",
         "Błąd parsowania xml 'Oczekiwałem sekcji 'TrapLevelDefinition' a dostałem 'Other''"},
        {"no size", "<TrapLevelDefinition stages_left=\"1\"/>",
         "Błąd parsowania xml 'Brak atrybtu 'dimention''"},
        {"no stages", "<TrapLevelDefinition dimention=\"5\"/>",
         "Błąd parsowania xml 'Brak atrybtu 'stages_left''"},
        {"size 0", "<TrapLevelDefinition dimention=\"0\" stages_left=\"1\"/>",
         "Błąd parsowania xml 'dimention 0 outside 1..16'"},
        {"size 17", "<TrapLevelDefinition dimention=\"17\" stages_left=\"1\"/>",
         "Błąd parsowania xml 'dimention 17 outside 1..16'"},
    };
    // The sizes 0 and 17 are the nearest values outside the permitted 1..16.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        mLogLines.clear();
        EXPECT_FALSE(mScreen->ReadStageFile(Write("bad.xml", "<?xml version=\"1.0\"?>\n" + c.text)));
        ASSERT_FALSE(mLogLines.empty());
        EXPECT_EQ(mLogLines[0], c.log);
        EXPECT_EQ(mScreen->GetDimension(), 5);
        EXPECT_EQ(mScreen->GetBoard()[1][1]->miKind, eSquareCharacter);
    }
    mLogLines.clear();
    EXPECT_FALSE(mScreen->ReadStageFile(mFolder.GamePath("missing.xml")));
    ASSERT_FALSE(mLogLines.empty());
    EXPECT_EQ(mLogLines[0],
              "Błąd parsowania xml 'Nie mozna otworzyc pliku '" + mFolder.GamePath("missing.xml") + "''");
    EXPECT_EQ(mScreen->GetBoard()[1][1]->miKind, eSquareCharacter);
    // A file with nothing but a comment has no root element, and the read must report failure
    // instead of using one.
    EXPECT_FALSE(mScreen->ReadStageFile(Write("empty.xml", "<!-- nothing -->\n")));
}

TEST_F(TrapTest, StageFilePathAndStoredStage)
{
    // The screen was made for level T without a stored stage, so the name has T and stage 1 in it.
    EXPECT_EQ(mScreen->StageFilePath(),
              "properties\\MinigameInstances\\Trap\\TrapMinigameLevel_T_Stage_1.xml");
    // The key is the level's letter followed by the type's name, which gives every level its own
    // stored stage.
    EXPECT_EQ(mScreen->ProfileKey(), "TTrapMiniGame");
    EXPECT_EQ(mScreen->GetTypeName(), "TrapMiniGame");
}

TEST_F(TrapTest, TheStoredStageComesFromTheActiveProfile)
{
    const struct {
        int stored;
        int stage;
        bool logged;
    } cases[] = {{0, 1, true}, {-5, 1, true}, {1, 1, false}, {2, 2, false}};
    // 0 and -5 are outside the permitted range and give stage 1 with one log line; 1 and 2 are
    // taken as they are, without one.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored);
        const auto profile = std::make_shared<PlayerProfile>();
        profile->SetInt("HTrapMiniGame", c.stored);
        // A value under another level's key, which must not be picked up by the screen of level H.
        profile->SetInt("ITrapMiniGame", 3);
        // The screen takes its stage from the profile while it is constructed, so the profile must
        // be active before that. The log is emptied in between, so that the count below covers the
        // construction alone.
        SetActiveProfile(profile);
        mLogLines.clear();
        const auto screen = std::make_shared<TrapTestScreen>(&mApp, "H");
        EXPECT_EQ(screen->GetStage(), c.stage);
        EXPECT_EQ(screen->StageFilePath(),
                  FormatString("properties\\MinigameInstances\\Trap\\TrapMinigameLevel_H_"
                               "Stage_%d.xml",
                               c.stage));
        EXPECT_EQ(
            std::count(mLogLines.begin(), mLogLines.end(),
                       FormatString(
                           "Minigame: stored value %d of 'HTrapMiniGame' is outside 1..2147483647; 1 is used",
                           c.stored)),
            c.logged ? 1 : 0);
    }
    SetActiveProfile(nullptr);
    EXPECT_EQ(std::make_shared<TrapTestScreen>(&mApp, "H")->GetStage(), 1) << "no profile";
}

// --- Safety ---

TEST_F(TrapTest, SafetyMap)
{
    // In the second picture x marks a cell she may not step on. A fire line covers the cells from
    // its statue up to and including the first statue with rock: in the first board the rock
    // stands at column 6, so columns 0 to 6 are marked and 7 is free.
    const struct {
        const char* name;
        std::vector<std::string> board;
        std::vector<std::string> unsafe;
    } cases[] = {
        {"a line crosses floor, heroine, small figures, obstacles and crystals, ends after a rock",
         {">Hs#C.r.", "....C...", "........", "........", "........", "........", "........", "........"},
         {"xxxxxxx.", "....x...", "........", "........", "........", "........", "........", "........"}},
        {"a line ends at the edge",
         {"..^..", ".....", ".H...", ".....", "....."},
         {"..x..", ".....", ".....", ".....", "....."}},
        {"a statue without a direction casts nothing",
         {"..f..", ".....", "..H..", ".....", "....."},
         {".....", ".....", ".....", ".....", "....."}},
        {"a figure next to her with the cell beyond empty",
         {".....", ".....", ".Hs..", ".....", "....."},
         {".....", ".....", ".....", ".....", "....."}},
        {"a figure next to her with the cell beyond taken",
         {".....", ".....", ".Hr#.", ".....", "....."},
         {".....", ".....", "..xx.", ".....", "....."}},
        {"a figure next to her at the edge",
         {".....", ".....", "...Hs", ".....", "....."},
         {".....", ".....", ".....", ".....", "....."}},
        {"figures below and above her",
         {"..s..", "..H..", "..r..", "..#..", "....."},
         {".....", ".....", "..x..", "..x..", "....."}},
        {"a figure away from her",
         {"s....", ".....", "..H..", ".....", "....r"},
         {"x....", ".....", ".....", ".....", "....x"}},
        {"crystals and the beam between them",
         {"c...c", ".....", "..H..", "C....", "C...."},
         {"xxxxx", ".....", ".....", "x....", "x...."}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        mScreen = std::make_shared<TrapTestScreen>(&mApp, "T");
        // The map takes the heroine into account: a figure next to her is marked when the cell
        // behind it is taken, and one that stands away from her is marked in any case. So it holds
        // for her present cell and must be computed again after a step.
        SetUpPicture(c.board);
        mScreen->ComputeSafety();
        const int n = int(c.board.size());
        // The map tells which steps are refused as deadly, not which succeed. A small figure
        // beside her at the edge is unmarked, and yet the push against the edge in the table of
        // steps does nothing.
        for (int y = 0; y < n; ++y)
            for (int x = 0; x < n; ++x)
                EXPECT_EQ(mScreen->IsSafe(x, y), c.unsafe[size_t(y)][size_t(x)] == '.') << x << ", " << y;
    }
}

// --- Steps ---

TEST_F(TrapTest, Steps)
{
    // Each case gives the board, one step, and then the board, the logged calls and the message
    // that must follow. The hooks don't run here, so a push onto a fire line leaves the figure
    // standing and shows that TriggerFires was called.
    const struct {
        const char* name;
        std::vector<std::string> board;
        int dir;
        std::vector<std::string> after;
        std::vector<std::string> events;
        const char* message;
    } cases[] = {
        {"a step onto the floor",
         {".....", ".....", "..H..", ".....", "....."},
         eTrapUp,
         {".....", "..H..", ".....", ".....", "....."},
         {},
         ""},
        {"a push",
         {".....", ".....", ".Hs..", ".....", "....."},
         eTrapRight,
         {".....", ".....", "..Hs.", ".....", "....."},
         {"TriggerFires 3,2 0", "Hint 2,2-3,2"},
         ""},
        {"a push onto a fire line",
         {"...v.", ".....", ".Hs..", ".....", "....."},
         eTrapRight,
         {"...F.", ".....", "..Hs.", ".....", "....."},
         {"TriggerFires 3,2 0", "Hint 2,2-3,2"},
         ""},
        {"the refused step",
         {">....", ".H...", ".....", ".....", "....."},
         eTrapUp,
         {"F....", ".H...", ".....", ".....", "....."},
         {"SOUND_MINIGAME_TRAP_FIRE_LINE", "FlameOnLineAt 0,0"},
         "BadMove"},
        {"a beam cell refused the same way",
         {"c...c", "..H..", ".....", ".....", "....."},
         eTrapUp,
         {"c...c", "..H..", ".....", ".....", "....."},
         {"SOUND_MINIGAME_TRAP_FIRE_LINE"},
         "BadMove"},
        {"the shield push",
         {"..v..", ".....", "..r..", "..H..", "....."},
         eTrapUp,
         {"..F..", "..r..", "..H..", ".....", "....."},
         {"TriggerFires 2,1 0", "Hint 2,2-2,1"},
         ""},
        {"no shield: the statue would not stop the line",
         {".....", ">.r..", "..H..", ".....", "....."},
         eTrapUp,
         {".....", "F.r..", "..H..", ".....", "....."},
         {},
         ""},
        {"off the board",
         {"H....", ".....", ".....", ".....", "....."},
         eTrapUp,
         {"H....", ".....", ".....", ".....", "....."},
         {},
         ""},
        {"into an obstacle",
         {".....", ".H#..", ".....", ".....", "....."},
         eTrapRight,
         {".....", ".H#..", ".....", ".....", "....."},
         {},
         ""},
        {"into a crystal",
         {".....", ".Hc.c", ".....", ".....", "....."},
         eTrapRight,
         {".....", ".Hc.c", ".....", ".....", "....."},
         {},
         ""},
        {"a push against the edge",
         {".....", ".....", "...Hs", ".....", "....."},
         eTrapRight,
         {".....", ".....", "...Hs", ".....", "....."},
         {},
         ""},
        {"a push against another figure",
         {".....", ".Hsr.", ".....", ".....", "....."},
         eTrapRight,
         {".....", ".Hsr.", ".....", ".....", "....."},
         {},
         ""},
        {"into the exit column",
         {".....", "...H.", ".....", ".....", "....."},
         eTrapRight,
         {".....", "....H", ".....", ".....", "....."},
         {"StageCleared"},
         ""},
        {"onto a deadly exit cell",
         {".....", "...H.", ".....", ".....", "....^"},
         eTrapRight,
         {".....", "...H.", ".....", ".....", "....F"},
         {"SOUND_MINIGAME_TRAP_FIRE_LINE", "FlameOnLineAt 4,4"},
         "BadMove"},
    };
    // Two cases belong together. With the statue above and the rock pushed up towards it, the rock
    // ends between the statue and her, so the step is allowed although her new cell was on the
    // line. With the line coming from the side, the rock leaves the row, she would stand in the
    // fire, and the step is refused without sound or message.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        mScreen = std::make_shared<TrapTestScreen>(&mApp, "T");
        SetUpPicture(c.board);
        // Lets the commands queued by the set-up run out, so that the log emptied next holds the
        // step alone.
        Run(0.1f);
        mScreen->mLog.clear();
        const int heroX = mScreen->GetHeroX();
        const int heroY = mScreen->GetHeroY();
        mScreen->MoveHero(c.dir);
        // Read before a frame has passed. An ordinary step becomes busy in its first frame;
        // reaching the exit does so within MoveHero itself, which leaves no gap for another key.
        const bool busyNow = mScreen->IsBusy();
        // Long enough for the longest case, a refused step, in which she goes onto the cell and
        // comes back.
        Run(1.2f);
        EXPECT_EQ(Picture(), c.after);
        EXPECT_EQ(mScreen->Events(), c.events);
        EXPECT_EQ(Message(), c.message);
        // Her expected cell is taken from the H in the expected picture, so that the stored
        // position is checked against the same source as the board.
        int expectedX = heroX;
        int expectedY = heroY;
        for (int y = 0; y < int(c.after.size()); ++y)
            for (int x = 0; x < int(c.after.size()); ++x)
                if (c.after[size_t(y)][size_t(x)] == 'H')
                    expectedX = x, expectedY = y;
        EXPECT_EQ(mScreen->GetHeroX(), expectedX);
        EXPECT_EQ(mScreen->GetHeroY(), expectedY);
        const bool cleared = !c.events.empty() && c.events.back() == "StageCleared";
        EXPECT_EQ(busyNow, cleared) << "busy at once on reaching the exit";
        EXPECT_FALSE(mScreen->IsBusy()) << "a step is busy for half a second";
    }
}

TEST_F(TrapTest, AStepIsBusyForHalfASecondAndMovesThePictures)
{
    SetUpPicture({".....", ".....", ".Hs..", ".....", "....."});
    const LumeVector2 startTree = mScreen->GetCharacterTree()->GetPosition();
    mScreen->MoveHero(eTrapRight);
    // MoveHero queues the busy state as a command, so the first frame sets it. It is still set
    // 0.49 seconds after the call and cleared at 0.52.
    EXPECT_FALSE(mScreen->IsBusy());
    Run(0.01f);
    EXPECT_TRUE(mScreen->IsBusy());
    Run(0.48f);
    EXPECT_TRUE(mScreen->IsBusy());
    Run(0.03f);
    EXPECT_FALSE(mScreen->IsBusy());
    Run(0.1f);
    const std::shared_ptr<ClipBase> blocks = mScreen->GetBoardBlocks();
    // Clips are found by the name of their cell, and the step renames them: hers from column 1 to
    // 2, the figure's from 2 to 3. The old name must be free, or the next look-up at that cell
    // would return the wrong picture.
    const std::shared_ptr<ClipBase> hero = blocks->FindChild(TrapMiniGame::CellName(2, 2));
    const std::shared_ptr<ClipBase> figure = blocks->FindChild(TrapMiniGame::CellName(3, 2));
    ASSERT_TRUE(hero);
    ASSERT_TRUE(figure);
    EXPECT_FALSE(blocks->FindChild(TrapMiniGame::CellName(1, 2)));
    const LumeVector2 heroAt = hero->GetPosition();
    const LumeVector2 figureAt = figure->GetPosition();
    EXPECT_NEAR(heroAt.x, mScreen->CellCentreLocal(2, 2).x, 1e-3);
    EXPECT_NEAR(heroAt.y, mScreen->CellCentreLocal(2, 2).y, 1e-3);
    EXPECT_NEAR(figureAt.x, mScreen->CellCentreLocal(3, 2).x, 1e-3);
    // One cell is 500 / 5 = 100 units. The tree with the arrow buttons moves along with her
    // picture.
    EXPECT_NEAR(mScreen->GetCharacterTree()->GetPosition().x - startTree.x, 100.0f, 1e-3);
    // The whole log in call order, including the step sounds that Events leaves out. The sounds of
    // her own step are requested first, the figure's sound last.
    const std::vector<std::string> expected = {
        "SOUND_MINIGAME_TRAP_MOVE_START after 0.0", "SOUND_MINIGAME_TRAP_MOVE_LOOP after 0.1",
        "TriggerFires 3,2 0", "Hint 2,2-3,2", "SOUND_MINIGAME_TRAP_MOVING after 0.0"};
    EXPECT_EQ(mScreen->mLog, expected);
}

// Both directions of beam are tried, as the pair is looked up differently. In the vertical case
// the figure goes from column 1 to 2, between the crystals at rows 0 and 2; in the other it goes
// down into row 2, between columns 0 and 4.
TEST_F(TrapTest, AFigurePushedIntoABeamIsDestroyedHalfASecondLater)
{
    for (const bool vertical : {false, true}) {
        SCOPED_TRACE(vertical);
        mScreen = std::make_shared<TrapTestScreen>(&mApp, "T");
        if (vertical)
            SetUpPicture({"..C..", "Hs...", "..C..", ".....", "....."});
        else
            SetUpPicture({"..H..", "..s..", "c...c", ".....", "....."});
        mScreen->MoveHero(vertical ? eTrapRight : eTrapDown);
        Run(0.45f);
        // The two events so far are the fire trigger and the hint update, both made with the push
        // itself. The third comes with a delay of half a second, when the figure's picture has
        // arrived in the beam.
        EXPECT_TRUE(mScreen->Events().size() == 2) << "not yet destroyed";
        Run(0.1f);
        ASSERT_EQ(mScreen->Events().size(), 3u);
        EXPECT_EQ(mScreen->Events()[2], vertical ? "DestroyBlockAt 2,1" : "DestroyBlockAt 2,2");
    }
}

TEST_F(TrapTest, KeysAndButtons)
{
    // Keys and buttons are numbered in different orders: the key codes 37 to 40 are left, up,
    // right, down, while the buttons 2000 to 2003 are up, down, left, right.
    const struct {
        const char* name;
        bool button;
        int code;
        std::pair<int, int> hero;
        int starts;
    } cases[] = {
        {"key left", false, 37, {1, 2}, 0},        {"key up", false, 38, {2, 1}, 0},
        {"key right", false, 39, {3, 2}, 0},       {"key down", false, 40, {2, 3}, 0},
        {"another key", false, 65, {2, 2}, 0},     {"button 2000", true, 2000, {2, 1}, 0},
        {"button 2001", true, 2001, {2, 3}, 0},    {"button 2002", true, 2002, {1, 2}, 0},
        {"button 2003", true, 2003, {3, 2}, 0},    {"the lever", true, 2004, {2, 2}, 1},
        {"another button", true, 2005, {2, 2}, 0},
    };
    for (const auto& c : cases) {
        // While busy, every input must be dropped, the lever too: no move, no start and no reset
        // sound.
        for (const bool busy : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (busy ? " while busy" : ""));
            mScreen = std::make_shared<TrapTestScreen>(&mApp, "T");
            SetUpPicture({".....", ".....", "..H..", ".....", "....."});
            if (busy)
                mScreen->SetBusy();
            mScreen->mLog.clear();
            if (c.button)
                mScreen->ButtonDepress(c.code, 0);
            else
                mScreen->KeyDown(c.code);
            Run(0.6f);
            const std::pair<int, int> hero{mScreen->GetHeroX(), mScreen->GetHeroY()};
            EXPECT_EQ(hero, busy ? std::make_pair(2, 2) : c.hero);
            EXPECT_EQ(mScreen->mStarts, busy ? 0 : c.starts);
            // The count is turned into a bool, so this asks whether the sound was played at all.
            const bool reset =
                std::count(mScreen->mLog.begin(), mScreen->mLog.end(), "SOUND_MINIGAME_TRAP_RESET");
            EXPECT_EQ(reset, !busy && c.starts == 1);
        }
    }
}

// --- Dead states ---

TEST_F(TrapTest, CanPlace)
{
    // Asks whether the figure s could go to a cell without making the stage unsolvable; nothing is
    // moved. Cells in the attributes are column, row from 1, while toX and toY count from 0, so
    // "3,3" forbids the place 2, 2.
    const struct {
        const char* name;
        std::vector<std::string> board;
        const char* attributes;
        int toX, toY;
        bool expected;
    } cases[] = {
        {"a banned place",
         {".....", "..s..", ".....", ".....", "....."},
         "banned_places=\"3,3;1,1\"",
         2,
         2,
         false},
        {"a place not banned",
         {".....", "..s..", ".....", ".....", "....."},
         "banned_places=\"3,4\"",
         2,
         2,
         true},
        {"block_fire: a statue facing it",
         {".....", "..s..", ".....", ".....", "..^.."},
         "block_fire=\"true\"",
         2,
         2,
         false},
        {"block_fire: a statue facing away",
         {".....", "..s..", ".....", ".....", "..v.."},
         "block_fire=\"true\"",
         2,
         2,
         true},
        {"block_fire: a statue behind a rock",
         {".....", "..s..", ".....", "..r..", "..^.."},
         "block_fire=\"true\"",
         2,
         2,
         true},
        {"block_fire: a statue without a direction",
         {".....", "..s..", ".....", ".....", "..f.."},
         "block_fire=\"true\"",
         2,
         2,
         false},
        {"a listed statue facing it",
         {".....", "..s..", "<....", ".....", "..^.."},
         "block_fire=\"3,5\"",
         2,
         2,
         false},
        {"an unlisted statue facing it",
         {".....", "..s..", ".....", ".....", "..^.."},
         "block_fire=\"1,3\"",
         2,
         2,
         true},
        {"destroyed inside a beam",
         {"..C..", ".s...", "..C..", ".....", "....."},
         "destroyed=\"\"",
         2,
         1,
         false},
        {"destroyed outside a beam",
         {"..C..", "..C..", ".s...", ".....", "....."},
         "destroyed=\"\"",
         2,
         2,
         true},
        {"not movable on the border",
         {".....", ".s...", ".....", ".....", "....."},
         "not_movable=\"\"",
         0,
         1,
         false},
        {"not movable inside", {".....", "...s.", ".....", ".....", "....."}, "not_movable=\"\"", 2, 1, true},
        {"not movable on the border facing fire",
         {".....", ".s..<", ".....", ".....", "....."},
         "not_movable=\"\"",
         0,
         1,
         true},
        {"not movable on the border in a beam",
         {"C....", ".s...", "C....", ".....", "....."},
         "not_movable=\"\"",
         0,
         1,
         true},
        {"off the board", {".....", "s....", ".....", ".....", "....."}, "", -1, 1, false},
    };
    // The rules seen here: a figure with block_fire may not stand where a fire statue faces it
    // unless a rock is between them, and a list narrows this to the named statues. A figure marked
    // destroyed may not enter a beam. An immovable one may not reach the border, except into fire
    // or a beam.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        mScreen = std::make_shared<TrapTestScreen>(&mApp, "T");
        std::string body = StageFromPicture(c.board);
        const size_t figure = body.find("<FigureSmall ");
        ASSERT_NE(figure, std::string::npos);
        // The attributes go into the picture's own FigureSmall element, just before its end.
        // Searching for the end from the element's position keeps them out of the elements before
        // it.
        body.insert(body.find("/>", figure), std::string(" ") + c.attributes);
        ASSERT_TRUE(ReadStage(body));
        LoadScene();
        mScreen->SetUpBoard();
        int fromX = -1;
        int fromY = -1;
        for (int y = 0; y < 5; ++y)
            for (int x = 0; x < 5; ++x)
                if (c.board[size_t(y)][size_t(x)] == 's')
                    fromX = x, fromY = y;
        EXPECT_EQ(mScreen->CanPlace(fromX, fromY, c.toX, c.toY), c.expected);
    }
}

TEST_F(TrapTest, APushIntoADeadStateShowsTheRestartNoticeAndIsMadeAllTheSame)
{
    LoadScene();
    ASSERT_TRUE(
        ReadStage("<Character row=\"2\" col=\"3\"/><FigureSmall row=\"2\" col=\"2\" not_movable=\"\"/>"));
    mScreen->SetUpBoard();
    mScreen->MoveHero(eTrapLeft);
    // Checked without letting time pass: MoveHero decides about the dead state and changes the
    // board at once, and what takes time is the movement of the pictures.
    EXPECT_FALSE(mScreen->IsHintValid());
    // The notice comes before the fire trigger and the hint update, which are made as for any
    // other push.
    const std::vector<std::string> expected = {"Restart 0,1", "TriggerFires 0,1 0", "Hint 1,1-0,1"};
    EXPECT_EQ(mScreen->Events(), expected);
    EXPECT_EQ(mScreen->GetBoard()[0][1]->miKind, eSquareFigureSmall);
    EXPECT_TRUE(mScreen->GetBoard()[0][1]->mbNotMovable) << "the flags move with the figure";
    EXPECT_FALSE(mScreen->GetBoard()[1][1]->mbNotMovable);
}

// --- Rules without a board, a scene or arrows ---

TEST_F(TrapTest, WithoutArrowsOrAFullBoardNothingMoves)
{
    // With a count of 0 all four arrow clips are renamed, so SetUpBoard finds none and makes no
    // buttons.
    LoadScene("500", 0);
    ASSERT_TRUE(ReadStage("<Character row=\"3\" col=\"3\"/>"));
    mScreen->SetUpBoard();
    EXPECT_TRUE(mScreen->GetArrowButtons().empty());
    mScreen->MoveHero(eTrapUp);
    EXPECT_EQ(mScreen->GetBoard()[2][2]->miKind, eSquareCharacter) << "no arrows";
    EXPECT_EQ(mScreen->GetHeroY(), 2);
    // Takes away a whole column. The calls that follow must test for a complete board before they
    // index it, and must return without a logged call.
    mScreen->mvBoard.pop_back();
    EXPECT_FALSE(mScreen->IsBoardComplete());
    mScreen->MoveHero(eTrapUp);
    mScreen->ComputeSafety();
    EXPECT_FALSE(mScreen->CanPlace(0, 0, 0, 1));
    EXPECT_TRUE(mScreen->mLog.empty());
}

TEST_F(TrapTest, OppositeDirection)
{
    // 0 and 1 are opposites, as are 2 and 3. Numbers outside that range, such as 7 and -1, give 3.
    const std::pair<int, int> cases[] = {{0, 1}, {1, 0}, {3, 2}, {2, 3}, {7, 3}, {-1, 3}};
    for (const auto& [dir, opposite] : cases)
        EXPECT_EQ(TrapMiniGame::OppositeDirection(dir), opposite) << dir;
}

// --- Geometry and pictures ---

TEST_F(TrapTest, CellGeometryFloorAndStatueTurns)
{
    LoadScene("600");
    ASSERT_TRUE(
        ReadStage("<Character row=\"3\" col=\"1\"/>"
                  "<FigureFire row=\"1\" col=\"1\" dir=\"g\"/><FigureFire row=\"1\" col=\"2\" dir=\"d\"/>"
                  "<FigureFire row=\"1\" col=\"3\" dir=\"l\"/><FigureFire row=\"1\" col=\"4\" dir=\"p\"/>",
                  6));
    mScreen->SetUpBoard();
    // The size comes from the scene's BoardSize variable, so 600 units over six cells make cells
    // of 100 and a scale of 1 with these pictures.
    EXPECT_EQ(mScreen->GetBoardSize(), 600.0f);
    EXPECT_NEAR(mScreen->GetBlockScale(), 1.0f, 1e-6);
    // Local positions are measured from the board's centre: column 0 is at -300 + 50 = -250,
    // column 5 at 250 and row 2 at -50. CellCentre adds the clip's place in the scene, 512 and
    // 384, which gives 262 and 134.
    EXPECT_NEAR(mScreen->CellCentreLocal(0, 0).x, -250.0f, 1e-3);
    EXPECT_NEAR(mScreen->CellCentreLocal(0, 0).y, -250.0f, 1e-3);
    EXPECT_NEAR(mScreen->CellCentreLocal(5, 2).x, 250.0f, 1e-3);
    EXPECT_NEAR(mScreen->CellCentreLocal(5, 2).y, -50.0f, 1e-3);
    EXPECT_NEAR(mScreen->CellCentre(0, 0).x, 262.0f, 1e-3);
    EXPECT_NEAR(mScreen->CellCentre(0, 0).y, 134.0f, 1e-3);

    const std::shared_ptr<ClipBase> blocks = mScreen->GetBoardBlocks();
    // 36 floor tiles and five pieces, the heroine and four statues. The tiles come first, so that
    // the pieces are drawn over them and a tile's index gives its cell.
    ASSERT_EQ(blocks->GetChildCount(), 36 + 5);
    for (int i = 0; i < 36; ++i) {
        // Tiles are made column by column: child 13 is column 2, row 1.
        const int x = i / 6;
        const int y = i % 6;
        const std::shared_ptr<ClipBase> floor = blocks->GetChild(i);
        const auto image = std::dynamic_pointer_cast<TImageExRenderable>(floor->GetRenderable());
        ASSERT_TRUE(image);
        // A chequered floor, red where column and row add up to an even number. The last column
        // has its own pair of pictures for the exit.
        const bool even = (x + y) % 2 == 0;
        const char* id = x == 5
                             ? (even ? "IMAGE_MINIGAME_TRAP_END_RED" : "IMAGE_MINIGAME_TRAP_END_WHITE")
                             : (even ? "IMAGE_MINIGAME_TRAP_BLOCK_RED" : "IMAGE_MINIGAME_TRAP_BLOCK_WHITE");
        EXPECT_EQ(image->GetImage(), mApp.GetImage(id)) << x << ", " << y;
        // Tiles stay unnamed so that a search for a cell's name finds the piece on it and not the
        // floor below.
        EXPECT_TRUE(floor->GetName().empty());
        EXPECT_NEAR(floor->GetPosition().x, mScreen->CellCentreLocal(x, y).x, 1e-3);
        EXPECT_NEAR(floor->GetPosition().y, mScreen->CellCentreLocal(x, y).y, 1e-3);
    }
    // Turns for up, down, left and right: at 0 the statue's picture faces left.
    const float turns[] = {270.0f, 90.0f, 0.0f, 180.0f};
    for (int x = 0; x < 4; ++x) {
        const std::shared_ptr<ClipBase> statue = blocks->FindChild(TrapMiniGame::CellName(x, 0));
        ASSERT_TRUE(statue) << x;
        // The expected angle goes through a transform too, so both are stored in the same form.
        // The remainder then treats angles that differ by a full turn as equal.
        TTransform reference;
        reference.SetRotation(turns[x]);
        EXPECT_NEAR(std::remainder(statue->GetRotation() - reference.GetRotation(), 360.0f), 0.0f, 1e-3) << x;
    }
    const std::shared_ptr<ClipBase> hero = blocks->FindChild(TrapMiniGame::CellName(0, 2));
    ASSERT_TRUE(hero);
    EXPECT_EQ(mScreen->GetHeroX(), 0);
    EXPECT_EQ(mScreen->GetHeroY(), 2);
}

TEST_F(TrapTest, CrystalPairsAreCompletedWithTheirBeam)
{
    LoadScene();
    ASSERT_TRUE(ReadStage("<Character row=\"6\" col=\"3\"/>"
                          "<Crystals row=\"2\" col=\"3\" distance=\"3\" vertical=\"false\"/>"
                          "<Crystals row=\"3\" col=\"1\" distance=\"2\" vertical=\"true\"/>",
                          6));
    // The partner's cell is still empty after reading; SetUpBoard fills it.
    ASSERT_EQ(mScreen->GetBoard()[0][4]->miKind, eSquareEmpty);
    mScreen->SetUpBoard();
    const TrapMiniGame::Board& board = mScreen->GetBoard();
    EXPECT_EQ(board[5][1]->miKind, eSquareCrystals);
    // The partner holds the distance with the opposite sign, so that each end leads to the other:
    // from column 5, -3 leads back to column 2.
    EXPECT_EQ(board[5][1]->miDistance, -3);
    EXPECT_FALSE(board[5][1]->mbVertical);
    EXPECT_EQ(board[0][4]->miKind, eSquareCrystals);
    EXPECT_EQ(board[0][4]->miDistance, -2);
    EXPECT_TRUE(board[0][4]->mbVertical);
    // Either end gives the same name, first crystal first, so the one beam of a pair can be found
    // from whichever crystal is hit.
    EXPECT_EQ(mScreen->CrystalPairName(2, 1), "21-51");
    EXPECT_EQ(mScreen->CrystalPairName(5, 1), "21-51");
    EXPECT_EQ(mScreen->CrystalPairName(0, 4), "02-04");

    const std::shared_ptr<ClipBase> effects = mScreen->GetScene()->FindObject("_root.tremble.BoardEffects");
    ASSERT_TRUE(effects);
    // One beam for each pair, placed at the first crystal's cell under the pair's name.
    ASSERT_EQ(effects->GetChildCount(), 2);
    const std::shared_ptr<ClipBase> beam = effects->FindChild("21-51");
    ASSERT_TRUE(beam);
    EXPECT_NEAR(beam->GetPosition().x, mScreen->CellCentreLocal(2, 1).x, 1e-3);
    EXPECT_NEAR(beam->GetPosition().y, mScreen->CellCentreLocal(2, 1).y, 1e-3);
    EXPECT_TRUE(effects->FindChild("02-04"));
    // Both ends have their pictures.
    const std::shared_ptr<ClipBase> blocks = mScreen->GetBoardBlocks();
    for (const auto& [x, y] : {std::pair{2, 1}, std::pair{5, 1}, std::pair{0, 2}, std::pair{0, 4}})
        EXPECT_TRUE(blocks->FindChild(TrapMiniGame::CellName(x, y))) << x << ", " << y;
}

TEST_F(TrapTest, ArrowButtons)
{
    LoadScene();
    ASSERT_TRUE(ReadStage("<Character row=\"3\" col=\"2\"/>"));
    mScreen->SetUpBoard();
    const auto& buttons = mScreen->GetArrowButtons();
    ASSERT_EQ(buttons.size(), 4u);
    // Ids run from 2000 in the order of the arrow clips 1 to 4, and ButtonDepress turns them back
    // into directions. The glow shows when the pointer is over a button or presses it; otherwise
    // there is no picture.
    for (int n = 0; n < 4; ++n) {
        EXPECT_EQ(buttons[size_t(n)]->mId, 2000 + n);
        EXPECT_EQ(buttons[size_t(n)]->mOverImage, mApp.GetImage("IMAGE_MINIGAME_TRAP_ARROW_GLOW"));
        EXPECT_EQ(buttons[size_t(n)]->mDownImage, mApp.GetImage("IMAGE_MINIGAME_TRAP_ARROW_GLOW"));
        EXPECT_EQ(buttons[size_t(n)]->mNormalImage, nullptr);
        EXPECT_FALSE(buttons[size_t(n)]->mAlphaHitTest);
    }
    // Column 1 is 100 units left of the centre, so the tree stands at 512 - 100 = 412. The arrows
    // clip sits inside other coordinates and takes the local position without the offset.
    const LumeVector2 hero = mScreen->CellCentreLocal(1, 2);
    EXPECT_NEAR(mScreen->GetCharacterTree()->GetPosition().x, 512.0f + hero.x, 1e-3);
    EXPECT_NEAR(mScreen->GetCharacterTree()->GetPosition().y, 384.0f + hero.y, 1e-3);
    const std::shared_ptr<ClipBase> arrows = mScreen->GetScene()->FindObject("_root.Arrows");
    EXPECT_NEAR(arrows->GetPosition().x, hero.x, 1e-3);

    mScreen = std::make_shared<TrapTestScreen>(&mApp, "T");
    LoadScene("500", 2);
    ASSERT_TRUE(ReadStage("<Character row=\"3\" col=\"2\"/>"));
    mScreen->SetUpBoard();
    EXPECT_EQ(mScreen->GetArrowButtons().size(), 2u) << "the loop ends at the missing third arrow";
}

TEST_F(TrapTest, TheHeroineTurnsToFaceHerStepButNotOnAStepBack)
{
    SetUpPicture({">....", ".....", "..H..", ".....", "....."});
    // Looks her clip up anew on each call, as its name changes with her cell. Without a clip it
    // returns NaN, which fails the EXPECT_NEAR checks below instead of passing as some angle.
    const auto rotation = [this] {
        const std::shared_ptr<ClipBase> hero = mScreen->GetBoardBlocks()->FindChild(
            TrapMiniGame::CellName(mScreen->GetHeroX(), mScreen->GetHeroY()));
        return hero ? hero->GetRotation() : std::nanf("");
    };
    // The remainder brings a turn into -180 to 180, so going from 0 to 270 counts as -90.
    const auto turned = [](float before, float after) { return std::remainder(after - before, 360.0f); };
    const float start = rotation();
    mScreen->MoveHero(eTrapUp);
    Run(0.6f);
    EXPECT_EQ(mScreen->GetHeroFacing(), eTrapUp);
    EXPECT_NEAR(turned(start, rotation()), 0.0f, 1e-3) << "she faced up already";
    mScreen->MoveHero(eTrapLeft);
    Run(0.6f);
    EXPECT_EQ(mScreen->GetHeroFacing(), eTrapLeft);
    const float left = rotation();
    EXPECT_NEAR(std::fabs(turned(start, left)), 90.0f, 1e-3);
    // Up into the fire line: she turns up onto the cell and comes back without turning.
    mScreen->MoveHero(eTrapUp);
    // She stands at column 1, row 1 and the fire line runs along row 0. The time covers the way up
    // and the way back.
    Run(1.2f);
    EXPECT_EQ(mScreen->GetHeroX(), 1);
    EXPECT_EQ(mScreen->GetHeroY(), 1);
    EXPECT_EQ(mScreen->GetHeroFacing(), eTrapUp);
    EXPECT_NEAR(std::fabs(turned(left, rotation())), 90.0f, 1e-3);
    EXPECT_NEAR(turned(start, rotation()), 0.0f, 1e-3) << "facing up again, as at the start";
}

TEST_F(TrapTest, BoardShakes)
{
    LoadScene();
    const std::shared_ptr<ClipBase> tremble = mScreen->GetScene()->FindObject("_root.tremble");
    ASSERT_TRUE(tremble);
    const LumeVector2 start = tremble->GetPosition();
    mScreen->ShakeTremble("_root.tremble", 0.0f);
    EXPECT_TRUE(mScreen->IsShaking());
    float reach = 0.0f;
    // 160 steps are the 1.6 seconds of the whole shake: 5 × 0.1 + 5 × 0.2 + 0.1. The largest
    // distance on either axis is kept, as single moves are too short to be checked at a fixed
    // moment.
    for (int step = 0; step < 160; ++step) {
        Run(0.01f);
        reach = std::max({reach, std::fabs(tremble->GetPosition().x - start.x),
                          std::fabs(tremble->GetPosition().y - start.y)});
    }
    EXPECT_NEAR(reach, 1.5f, 1e-3) << "every move 1.5 units";
    EXPECT_TRUE(mScreen->IsShaking()) << "five fast cycles, five slow ones and the closing move: 1.6 s";
    Run(0.02f);
    EXPECT_FALSE(mScreen->IsShaking());
    // The closing move must lead back to the exact start, or repeated shakes would shift the board
    // little by little.
    EXPECT_NEAR(tremble->GetPosition().x, start.x, 1e-3);
    EXPECT_NEAR(tremble->GetPosition().y, start.y, 1e-3);

    // With 20 cycles, half are fast and half slow, which gives 1 + 2 + 0.1 = 3.1 seconds as the
    // result. A call with a delay returns the delay instead.
    EXPECT_FLOAT_EQ(mScreen->ShakeClip("_root.tremble", 20, 160.0f, 0.0f), 10 * 0.1f + 10 * 0.2f + 0.1f);
    EXPECT_FLOAT_EQ(mScreen->ShakeClip("_root.tremble", 20, 160.0f, 1.0f), 1.0f)
        << "queued again after the delay";
    // Covers the first shake of 3.1 seconds and the one queued by the delayed call.
    Run(6.5f);
    EXPECT_FALSE(mScreen->IsShaking());
    EXPECT_NEAR(tremble->GetPosition().x, start.x, 1e-3);
}

// A child of that exact name (names with dots cannot be found by path).
bool HasChild(const ClipBase& clip, const std::string& name)
{
    for (int k = 0; k < clip.GetChildCount(); ++k)
        if (clip.GetChild(k)->GetName() == name)
            return true;
    return false;
}

TEST_F(TrapTest, StageLightningsFlickerForTheStagesToCome)
{
    auto anim = std::make_unique<ImageAnimInfo>();
    anim->mTotalAnimTime = 100;
    mApp.GetImage("IMAGE_LIGHTNING")->mAnimInfo = std::move(anim);
    // With one stage left a single lightning runs, with three left all of them do.
    for (const int stagesLeft : {1, 3}) {
        SCOPED_TRACE(stagesLeft);
        mScreen = std::make_shared<TrapTestScreen>(&mApp, "T");
        LoadScene();
        ASSERT_TRUE(ReadStage("<Character row=\"3\" col=\"1\"/>", 5, stagesLeft));
        mScreen->StartStageBolts();
        const std::shared_ptr<ClipBase> beams =
            mScreen->GetScene()->FindObject("_root.tremble.StageLightnings");
        const std::shared_ptr<ClipBase> sparks =
            mScreen->GetScene()->FindObject("_root.tremble.LightningsOnStage");
        ASSERT_TRUE(beams && sparks);
        // Runs of shown and hidden time of each lightning, in steps of 0.01 s.
        std::vector<int> shownRuns[3], hiddenRuns[3];
        // All three begin as hidden, so the first entry in hiddenRuns is the wait before a
        // lightning's first appearance.
        bool shown[3] = {false, false, false};
        int run[3] = {0, 0, 0};
        for (int step = 0; step < 6000; ++step) {
            Run(0.01f);
            if (step == 3000)
                mScreen->SetStageCleared();
            for (int i = 0; i < 3; ++i) {
                // A lightning is a beam clip named by its number and two sparks named "1." and
                // "2." with that number. They must appear and disappear in the same frame.
                const bool now = HasChild(*beams, std::to_string(i));
                EXPECT_EQ(HasChild(*sparks, "1." + std::to_string(i)), now);
                EXPECT_EQ(HasChild(*sparks, "2." + std::to_string(i)), now);
                // While nothing changes the run grows; at a change the finished run goes to the
                // list of the old state and a new one begins at 1, since the present step already
                // belongs to it.
                if (now == shown[i]) {
                    ++run[i];
                    continue;
                }
                (shown[i] ? shownRuns[i] : hiddenRuns[i]).push_back(run[i]);
                shown[i] = now;
                run[i] = 1;
            }
        }
        for (int i = 0; i < 3; ++i) {
            SCOPED_TRACE(i);
            // The last lightnings are the ones that run: with one stage left 3 - 1 = 2, so number
            // 2 alone.
            const bool runs = i >= 3 - stagesLeft;
            EXPECT_EQ(!shownRuns[i].empty(), runs);
            if (!runs)
                continue;
            // The first hidden run is the start's stagger; the last runs may be cut by the end of the watch.
            EXPECT_NEAR(hiddenRuns[i].front(), 20 * i, 2);
            // The last entry is left out here, as clearing the stage may have cut it short. Times
            // are random between 1 and 6 seconds shown and 0.1 and 0.6 seconds hidden, with one
            // step more for the frame in which a run ends.
            for (size_t k = 0; k + 1 < shownRuns[i].size(); ++k)
                EXPECT_TRUE(shownRuns[i][k] >= 100 && shownRuns[i][k] <= 601) << shownRuns[i][k];
            for (size_t k = 1; k < hiddenRuns[i].size(); ++k)
                EXPECT_TRUE(hiddenRuns[i][k] >= 10 && hiddenRuns[i][k] <= 61) << hiddenRuns[i][k];
        }
        // Stage 1 is cleared at 30 s: its lightning is over at its next step, the others go on.
        if (stagesLeft == 3) {
            EXPECT_FALSE(HasChild(*beams, "0"));
            EXPECT_FALSE(shown[0]);
            // The stage is cleared at step 3000, and a lightning just lit may stay for up to 601
            // more steps, so it must have been hidden for at least the last 2399.
            EXPECT_GE(run[0], 6000 - 3000 - 601);
        }
    }
}

TEST_F(TrapTest, TheLeverIsAHiddenButtonThatTakesClicks)
{
    EXPECT_FALSE(mScreen->SpawnLever()) << "no scene";
    LoadScene();
    const std::shared_ptr<ButtonEx> lever = mScreen->SpawnLever();
    ASSERT_TRUE(lever);
    EXPECT_EQ(lever->mId, TrapMiniGame::kLeverId);
    // The button has no picture of its own to show, so it is hidden and yet set to take clicks.
    EXPECT_FALSE(lever->mVisible);
    EXPECT_TRUE(lever->GetHitWhenHidden());
    EXPECT_FALSE(lever->mAlphaHitTest) << "the definition's mask is not used";
}

TEST_F(TrapTest, WithoutTheBoardBlocksClipPicturesGoToAnErrorClip)
{
    // Without a scene the call returns an empty clip named ERROR and not a null pointer, so code
    // that adds pictures can use the result unchecked.
    const std::shared_ptr<ClipBase> none = mScreen->GetBoardBlocks();
    ASSERT_TRUE(none);
    EXPECT_EQ(none->GetName(), "ERROR");
    EXPECT_EQ(none->GetChildCount(), 0);
}

// --- The sample and fixture stages, played by a search written apart from the board's rules ---

TEST_F(TrapTest, EverySampleAndFixtureStageIsReadAndPlayedToTheExit)
{
    const std::filesystem::path sample = LUME_TRAP_STAGE_DIR;
    const std::filesystem::path fixture = TrapFixtureStageFolder();
    // Each row is a stage file with the number of stages left and of crystal pairs that it must
    // contain. The folder is held by reference, so the two paths above must live as long as the
    // table.
    const struct {
        const std::filesystem::path& folder;
        const char* level;
        int stage;
        int stagesLeft;
        size_t crystalPairs;
    } stages[] = {
        {sample, "H", 1, 1, 0},  {sample, "I", 1, 1, 0},  {sample, "L", 1, 1, 0},
        {fixture, "H", 1, 3, 0}, {fixture, "H", 2, 2, 1}, {fixture, "H", 3, 1, 0},
        {fixture, "I", 1, 2, 0}, {fixture, "I", 2, 1, 0}, {fixture, "L", 1, 1, 0},
    };
    for (const auto& stage : stages) {
        const std::string name = FormatString("TrapMinigameLevel_%s_Stage_%d.xml", stage.level, stage.stage);
        SCOPED_TRACE((stage.folder / name).string());
        mScreen = std::make_shared<TrapTestScreen>(&mApp, stage.level);
        mLogLines.clear();
        LoadScene();
        ASSERT_TRUE(mScreen->ReadStageFile((stage.folder / name).string()));
        EXPECT_TRUE(mLogLines.empty());
        EXPECT_EQ(mScreen->GetDimension(), 5);
        EXPECT_EQ(mScreen->GetStagesLeft(), stage.stagesLeft);
        EXPECT_FALSE(mScreen->GetHintMoves().empty());
        mScreen->SetUpBoard();
        ASSERT_EQ(mScreen->GetArrowButtons().size(), 4u);
        // The statues shoot for real: stage 2 of H opens only when a fireball crushes its crystal pair.
        mScreen->mLive = true;
        // Called after SetUpBoard, so that the partners of the crystals are already in place when
        // the statues measure their reach.
        mScreen->StartFireFigures();

        // The model is copied from the board as it was set up, then kept in step with it by the
        // same moves. The path is found on the model alone, before the real board moves.
        TrapModel model = TrapModelOf(*mScreen);
        EXPECT_EQ(model.heroX, 0) << "the heroine starts in the first column";
        EXPECT_EQ(model.crystals.size(), stage.crystalPairs);

        const std::optional<std::vector<int>> path = SolveTrap(model);
        ASSERT_TRUE(path);
        EXPECT_GE(path->size(), 5u) << "no stage is a straight walk";
        for (const int dir : *path) {
            mScreen->MoveHero(dir);
            Run(0.6f);
            // The model takes the outcome of a shot at once, the board needs time for it. The next
            // step waits up to five more seconds, or she might walk into a beam that the model has
            // already removed.
            for (int wait = 0; wait < 50 && mScreen->IsFirePending(); ++wait)
                Run(0.1f);
            ASSERT_FALSE(mScreen->IsFirePending());
            // The result is used without a test, since each direction comes from a path the search
            // found on this same model.
            model = *model.Step(dir);
            EXPECT_EQ(mScreen->GetHeroX(), model.heroX);
            EXPECT_EQ(mScreen->GetHeroY(), model.heroY);
        }
        const std::vector<std::string> events = mScreen->Events();
        ASSERT_FALSE(events.empty());
        EXPECT_EQ(events.back(), "StageCleared");
        // The exit is reported once, by the last step, and not again while the remaining commands
        // run out.
        EXPECT_EQ(std::count(events.begin(), events.end(), "StageCleared"), 1);
        // The cells are compared at the end by kind; her position was compared after every step.
        for (int x = 0; x < model.n; ++x)
            for (int y = 0; y < model.n; ++y)
                EXPECT_EQ(mScreen->GetBoard()[size_t(x)][size_t(y)]->miKind, model.Kind(x, y))
                    << x << ", " << y;
        EXPECT_EQ(TrapModelOf(*mScreen).crystals, model.crystals);
        mScreen->mLive = false;
    }
}

// The search's model against the board where a push sets something off: the
// board's fireballs and beams run their course, the model takes the end at once.
TEST_F(TrapTest, TheSearchModelCrushesWhatTheBoardCrushesAfterAPush)
{
    // The expected pictures show the board after the fire. In the first case the small figure
    // lands at column 1, between the statue and the crystal at column 3: the shot it sets off
    // passes it, crushes the pair and leaves the figure standing.
    const struct {
        const char* name;
        std::vector<std::string> picture;
        int dir;
        std::vector<std::string> after;
    } cases[] = {
        {"a small figure pushed onto a statue's line before a crystal: the pair is shot away",
         {">..C.", ".s...", ".H...", "...C.", "....."},
         eTrapUp,
         {"Fs...", ".H...", ".....", ".....", "....."}},
        {"the line met at the partner's end: the whole pair goes",
         {"...C.", ".....", "...C.", ".Hs..", "...^."},
         eTrapRight,
         {".....", ".....", ".....", "..Hs.", "...F."}},
        {"a statue with rock pushed there instead: it stops the fire, the pair stays",
         {">..C.", ".r...", ".H...", "...C.", "....."},
         eTrapUp,
         {"Fr.c.", ".H...", ".....", "...c.", "....."}},
        {"a small figure beyond the crystal: the line ends at the crystal",
         {">.C..", "...s.", "...H.", "..C..", "....."},
         eTrapUp,
         {"F.cs.", "...H.", ".....", "..c..", "....."}},
        {"a small figure pushed across a beam into it: the figure is crushed, the pair stays",
         {"..C..", "Hs...", ".....", "..C..", "....."},
         eTrapRight,
         {"..c..", ".H...", ".....", "..c..", "....."}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The screen is used again for each case, so the moves and statues of the one before must
        // go first.
        mScreen->DropStage();
        SetUpPicture(c.picture);
        mScreen->mLive = true;
        mScreen->StartFireFigures();
        // Planned from the board before the move; MoveHero changes the cells at once, and a model
        // taken later would already contain the push.
        const std::optional<TrapModel> planned = TrapModelOf(*mScreen).Step(c.dir);
        ASSERT_TRUE(planned);

        mScreen->MoveHero(c.dir);
        // Long enough for the half second of wind-up, the flight, the crush and the shake after
        // it.
        Run(3.0f);
        EXPECT_FALSE(mScreen->IsFirePending());
        EXPECT_FALSE(mScreen->IsShaking()) << "the crush's shake is over";
        EXPECT_EQ(Picture(), c.after);
        const TrapModel board = TrapModelOf(*mScreen);
        EXPECT_EQ(planned->kinds, board.kinds);
        EXPECT_EQ(planned->crystals, board.crystals);
        EXPECT_EQ(std::make_pair(planned->heroX, planned->heroY), std::make_pair(board.heroX, board.heroY));
        mScreen->mLive = false;
    }
}

// --- Fire statues and crystals ---

// The shots so far: each winds up with the blow sound.
int TrapShots(const std::vector<std::string>& log)
{
    // Counts wind-ups, not fireballs: the sound is requested when a shot is decided, and the
    // fireball follows half a second later.
    return int(std::count(log.begin(), log.end(), "SOUND_MINIGAME_TRAP_FIRE_BLOW after 0.5"));
}

TEST_F(TrapTest, AStatueShootsOnceForEachNewThingOnItsLineWithinReach)
{
    // The moves push figures onto a statue's line one after another. In the second case the
    // figures land 2 and 3 cells away and give a shot each. In the last the rock at distance 3 is
    // shot at and shortens the reach to 3, so the figure at distance 4 is out of reach and gives
    // none.
    const struct {
        const char* name;
        std::vector<std::string> picture;
        std::vector<int> moves;
        int shots;
        int range;
        int hitSounds;
    } cases[] = {
        {"a small figure pushed onto the line",
         {"..v..", ".....", "Hs...", ".....", "....."},
         {eTrapRight},
         1,
         5,
         0},
        {"a second figure at another distance",
         {".....", ">....", "..ss.", "..H..", "....."},
         {eTrapUp, eTrapDown, eTrapRight, eTrapUp},
         2,
         5,
         0},
        {"a push into the statue's row with nothing new on its line",
         {"..v..", "...s.", "...H.", "..s..", "....."},
         {eTrapUp},
         0,
         5,
         0},
        {"a statue with rock at distance 3, then a small figure at 4",
         {"..v..", ".....", ".....", "Hr...", ".s..."},
         {eTrapRight, eTrapLeft, eTrapDown, eTrapRight},
         1,
         3,
         1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        mScreen->mLog.clear();
        mScreen->DropStage();
        SetUpPicture(c.picture);
        mScreen->mLive = true;
        mScreen->StartFireFigures();
        for (const int dir : c.moves) {
            const int heroX = mScreen->GetHeroX();
            const int heroY = mScreen->GetHeroY();
            mScreen->MoveHero(dir);
            // Each planned move must really be made; a blocked one would leave the number of shots
            // looking right for the wrong reason.
            EXPECT_TRUE(mScreen->GetHeroX() != heroX || mScreen->GetHeroY() != heroY) << "move " << dir;
            Run(0.6f);
        }
        // Time for the last shot to launch, land and repeat, so that a shot too many would be
        // seen.
        Run(3.0f);
        EXPECT_EQ(TrapShots(mScreen->mLog), c.shots);
        ASSERT_EQ(mScreen->GetFireFigures().size(), 1u);
        const FireFigure& statue = *mScreen->GetFireFigures()[0];
        EXPECT_EQ(statue.miShots, c.shots);
        EXPECT_EQ(statue.miRange, c.range);
        // No shot may be left due at the end.
        EXPECT_FALSE(statue.mbChanged);
        EXPECT_EQ(std::count(mScreen->mLog.begin(), mScreen->mLog.end(),
                             "SOUND_MINIGAME_TRAP_FIREBALL_HIT_STATUE after 1.0"),
                  c.hitSounds);
        mScreen->mLive = false;
    }
}

TEST_F(TrapTest, TheFireballFliesAfterTheWindUpAndAChangeInFlightGivesOneMoreShotAtTheRepeat)
{
    SetUpPicture({"..v..", ".....", "Hs...", ".....", "....."});
    mScreen->mLive = true;
    mScreen->StartFireFigures();
    const FireFigure& statue = *mScreen->GetFireFigures()[0];
    // A mouth lies 144 / 2.5 block units from the cell's centre, the way the statue faces.
    ASSERT_FLOAT_EQ(mScreen->GetBlockScale(), 1.0f);
    // The distance of 144 / 2.5 = 57.6 units goes along one axis alone, negative for up and left.
    // The other coordinate stays at the cell's centre.
    for (const int dir : {eTrapUp, eTrapDown, eTrapLeft, eTrapRight}) {
        FireFigure facing;
        facing.miX = 2;
        facing.miY = 2;
        facing.miDir = dir;
        const LumeVector2 mouth = mScreen->MouthPosition(facing);
        const LumeVector2 centre = mScreen->CellCentreLocal(2, 2);
        EXPECT_NEAR(mouth.x - centre.x, dir == eTrapLeft ? -57.6f : dir == eTrapRight ? 57.6f : 0.0f, 1e-3);
        EXPECT_NEAR(mouth.y - centre.y, dir == eTrapUp ? -57.6f : dir == eTrapDown ? 57.6f : 0.0f, 1e-3);
    }

    mScreen->MoveHero(eTrapRight);
    // The shot is counted when it is decided, in the same call as the push; the mark stays on
    // until the fireball leaves.
    EXPECT_TRUE(statue.mbChanged) << "due, winding up";
    EXPECT_EQ(statue.miShots, 1);
    Run(0.45f);
    EXPECT_TRUE(mScreen->mParticles.empty()) << "no fireball during the wind-up";
    Run(0.1f);
    ASSERT_EQ(mScreen->mParticles.size(), 1u);
    EXPECT_EQ(mScreen->mParticles[0].rfind("PARTICLE_TRAP_FIRE_FIGURE ", 0), 0u);
    // The stamp has two decimals, so this accepts 0.50 to 0.59.
    EXPECT_NE(mScreen->mParticles[0].find("@0.5"), std::string::npos) << mScreen->mParticles[0];
    EXPECT_FALSE(statue.mbChanged) << "cleared at the launch";

    // While the fireball flies a second figure comes onto the line.
    mScreen->mvBoard[2][3]->miKind = eSquareFigureSmall;
    mScreen->TriggerFires(2, 3, false);
    EXPECT_TRUE(statue.mbChanged);
    EXPECT_EQ(statue.miShots, 1) << "not at once: the flight's repeat fires it";
    // The first fireball left about 0.5 seconds after the push. This run ends at 1.45, just before
    // the repeat, and the next one at 1.55, just after it.
    Run(0.9f);
    EXPECT_EQ(statue.miShots, 1);
    Run(0.1f);
    EXPECT_EQ(statue.miShots, 2) << "fired 1.0 s after the launch";
    Run(2.0f);
    EXPECT_EQ(statue.miShots, 2) << "one more shot, no more";
    EXPECT_EQ(TrapShots(mScreen->mLog), 2);
    ASSERT_EQ(mScreen->mParticles.size(), 2u);
    // Decided at about 1.5 seconds, the second fireball also winds up for half a second and leaves
    // at about 2.0.
    EXPECT_NE(mScreen->mParticles[1].find("@2.0"), std::string::npos) << mScreen->mParticles[1];
}

TEST_F(TrapTest, AShotThatFindsACrystalCrushesThePairAndOpensTheBeam)
{
    SetUpPicture({".....", ">..C.", ".s...", ".H.C.", "....."});
    mScreen->mLive = true;
    mScreen->StartFireFigures();
    const FireFigure& statue = *mScreen->GetFireFigures()[0];
    EXPECT_EQ(statue.miRange, 3) << "the crystal sets the reach at the start";
    const std::shared_ptr<ClipBase> effects = mScreen->mScene->FindObject("_root.tremble.BoardEffects");
    ASSERT_TRUE(effects && effects->FindChild("31-33"));
    mScreen->ComputeSafety();
    EXPECT_FALSE(mScreen->IsSafe(3, 2)) << "the beam";

    // She pushes the small figure up to column 1 of the statue's row. The crystal was there from
    // the start and drew no shot; the new figure sets one off.
    mScreen->MoveHero(eTrapUp);
    EXPECT_EQ(statue.miShots, 1);
    // The crystal three cells away goes 3 / 5 + 0.5 s after the shot.
    Run(1.05f);
    // The crush is due at 3 / 5 + 0.5 = 1.1 seconds, so the crystals still stand at 1.05 and are
    // gone at 1.15.
    EXPECT_EQ(mScreen->GetBoard()[3][1]->miKind, eSquareCrystals);
    Run(0.1f);
    EXPECT_EQ(mScreen->GetBoard()[3][1]->miKind, eSquareEmpty);
    EXPECT_EQ(mScreen->GetBoard()[3][3]->miKind, eSquareEmpty) << "its partner";
    // The distance is cleared at both ends, as a leftover value would still point to a partner.
    EXPECT_EQ(mScreen->GetBoard()[3][1]->miDistance, 0);
    EXPECT_EQ(mScreen->GetBoard()[3][3]->miDistance, 0);
    // The old clips give up their cell names as soon as the pair is crushed, so a piece that comes
    // to the cell is not mistaken for the crystal.
    EXPECT_FALSE(mScreen->mScene->FindObject("_root.tremble.BoardBlocks.3/1")) << "renamed at once";
    EXPECT_FALSE(mScreen->mScene->FindObject("_root.tremble.BoardBlocks.3/3"));
    EXPECT_TRUE(effects->FindChild("31-33")) << "the beam goes a second later";
    EXPECT_TRUE(mScreen->IsShaking());
    EXPECT_EQ(
        std::count(mScreen->mLog.begin(), mScreen->mLog.end(), "SOUND_MINIGAME_TRAP_CRYSTAL_CRUSH after 1.1"),
        1);
    EXPECT_EQ(std::count(mScreen->mLog.begin(), mScreen->mLog.end(), "SOUND_MINIGAME_TRAP_BRIDGE_CRUSH"), 1);
    Run(1.0f);
    EXPECT_FALSE(effects->FindChild("31-33"));
    // The map does not follow the board by itself; it has to be computed again before the cell
    // counts as free.
    mScreen->ComputeSafety();
    EXPECT_TRUE(mScreen->IsSafe(3, 2)) << "the beam cell is walkable";
    const auto crushed =
        std::count_if(mScreen->mParticles.begin(), mScreen->mParticles.end(),
                      [](const std::string& p) { return p.rfind("PARTICLE_TRAP_STATUE_DESTROY", 0) == 0; });
    EXPECT_EQ(crushed, 1);
}

TEST_F(TrapTest, AtTheStartAStatueWithRockInReachSoundsOnceAndNothingShoots)
{
    SetUpPicture({"v....", ".....", ".....", "r....", ".H..."});
    mScreen->mLive = true;
    mScreen->StartFireFigures();
    Run(3.0f);
    const FireFigure& statue = *mScreen->GetFireFigures()[0];
    // The start measures the line: the rock at row 3 shortens the reach from 5 to 3 and is
    // recorded as the hit. It was there from the beginning, so it is no new thing and draws no
    // shot.
    EXPECT_EQ(statue.miRange, 3);
    EXPECT_TRUE(statue.mbHit);
    EXPECT_EQ(statue.miHitX, 0);
    EXPECT_EQ(statue.miHitY, 3);
    EXPECT_EQ(statue.miShots, 0);
    EXPECT_EQ(std::count(mScreen->mLog.begin(), mScreen->mLog.end(),
                         "SOUND_MINIGAME_TRAP_FIREBALL_HIT_STATUE after 1.0"),
              1);
    EXPECT_EQ(TrapShots(mScreen->mLog), 0);
}

TEST_F(TrapTest, AFigurePushedIntoABeamIsCrushedAndTheCrystalsStay)
{
    // The pair stands at columns 1 and 4 of the top row, and the push brings the figure to column
    // 2 between them. No statue is involved, so StartFireFigures is not needed.
    SetUpPicture({".c..c", "..s..", "..H..", ".....", "....."});
    mScreen->mLive = true;
    mScreen->MoveHero(eTrapUp);
    Run(0.45f);
    EXPECT_EQ(mScreen->GetBoard()[2][0]->miKind, eSquareFigureSmall);
    Run(0.1f);
    EXPECT_EQ(mScreen->GetBoard()[2][0]->miKind, eSquareEmpty);
    EXPECT_EQ(mScreen->GetBoard()[1][0]->miKind, eSquareCrystals);
    EXPECT_EQ(mScreen->GetBoard()[4][0]->miKind, eSquareCrystals);
    Run(1.5f);
    // The beam belongs to the two crystals and stays with them. The wait before this is longer
    // than the second a crushed pair's beam takes to go.
    EXPECT_TRUE(mScreen->mScene->FindObject("_root.tremble.BoardEffects.10-40"));
    EXPECT_TRUE(mScreen->mScene->FindObject("_root.tremble.BoardBlocks.1/0"));
    EXPECT_EQ(std::count(mScreen->mLog.begin(), mScreen->mLog.end(), "SOUND_MINIGAME_TRAP_BRIDGE_CRUSH"), 1);
    ASSERT_EQ(mScreen->mParticles.size(), 1u);
    EXPECT_EQ(mScreen->mParticles[0].rfind("PARTICLE_TRAP_STATUE_DESTROY", 0), 0u);
}

// --- Hints ---

// The stored moves, 0-based: "sx,sy>dx,dy" with "+" when done.
std::string TrapHintList(const std::vector<std::shared_ptr<TrapGameHint>>& moves)
{
    // Gives the list as one string, so a failed comparison shows all the moves with their order
    // and marks.
    std::string text;
    for (const auto& move : moves)
        text += FormatString("%s%d,%d>%d,%d%s", text.empty() ? "" : " ", int(move->mfSx), int(move->mfSy),
                             int(move->mfDx), int(move->mfDy), move->mbDone ? "+" : "");
    return text;
}

TEST_F(TrapTest, TheStoredMovesFollowThePushes)
{
    // The hints are in the file's form and count from 1, the pushes and the expected lists from 0.
    // A move from 2,1 to 2,4 is therefore 1,0>1,3, and after two pushes along it 1,2>1,3 is left.
    const struct {
        const char* name;
        const char* hints;                      // 1-based, as in the file
        std::vector<std::array<int, 4>> pushes; // 0-based from, to
        const char* after;
    } cases[] = {
        {"a stored move ticked when made",
         R"(<Hint number="1" sx="2" sy="2" dx="2" dy="3"/>)",
         {{1, 1, 1, 2}},
         "1,1>1,2+"},
        {"two of three cells along the line",
         R"(<Hint number="1" sx="2" sy="1" dx="2" dy="4"/>)",
         {{1, 0, 1, 1}, {1, 1, 1, 2}},
         "1,2>1,3"},
        {"the rest then made",
         R"(<Hint number="1" sx="2" sy="1" dx="2" dy="4"/>)",
         {{1, 0, 1, 1}, {1, 1, 1, 2}, {1, 2, 1, 3}},
         "1,2>1,3+"},
        {"a vertical move's block pushed sideways",
         R"(<Hint number="1" sx="2" sy="2" dx="2" dy="4"/>)",
         {{1, 1, 2, 1}},
         "2,1>1,1 1,1>1,3"},
        {"a horizontal move's block pushed sideways",
         R"(<Hint number="1" sx="2" sy="2" dx="4" dy="2"/>)",
         {{1, 1, 1, 2}},
         "1,2>1,1 1,1>3,1"},
        {"the corrective move made",
         R"(<Hint number="1" sx="2" sy="2" dx="2" dy="4"/>)",
         {{1, 1, 2, 1}, {2, 1, 1, 1}},
         "2,1>1,1+ 1,1>1,3"},
        {"an alternative with over settles the next move",
         R"(<Hint number="1" sx="2" sy="2" dx="2" dy="4"><Hint number="2" sx="2" sy="2" dx="2" dy="3" over="true"/></Hint>
            <Hint number="3" sx="2" sy="3" dx="2" dy="4"/>)",
         {{1, 1, 1, 2}},
         "1,1>1,3+ 1,2>1,3+"},
        {"the next move replaced by its first alternative",
         R"(<Hint number="1" sx="2" sy="2" dx="2" dy="4"><Hint number="2" sx="2" sy="2" dx="2" dy="3" over="true"/></Hint>
            <Hint number="3" sx="4" sy="4" dx="4" dy="1"><Hint number="4" sx="4" sy="4" dx="5" dy="4"/></Hint>)",
         {{1, 1, 1, 2}},
         "1,1>1,3+ 3,3>4,3"},
        {"an alternative without over leaves the next move",
         R"(<Hint number="1" sx="2" sy="2" dx="2" dy="4"><Hint number="2" sx="2" sy="2" dx="2" dy="3"/></Hint>
            <Hint number="3" sx="2" sy="3" dx="2" dy="4"/>)",
         {{1, 1, 1, 2}},
         "1,1>1,3+ 1,2>1,3"},
        {"a push of another block",
         R"(<Hint number="1" sx="2" sy="2" dx="2" dy="4"/>)",
         {{3, 3, 3, 2}},
         "1,1>1,3"},
    };
    // A push across the line of a stored move puts a corrective move in front of it: after 1,1 to
    // 2,1 the list begins with 2,1>1,1. A matching alternative marks the main move as made; with
    // over it also settles the next move, or replaces that move by its first alternative if it has
    // one.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        mScreen->DropStage();
        ASSERT_TRUE(ReadStage(c.hints));
        // Calls the rule in the base by name, without the logging override, so it runs although
        // mLive is off.
        for (const auto& push : c.pushes)
            mScreen->TrapMiniGame::UpdateHintProgress(push[0], push[1], push[2], push[3]);
        EXPECT_EQ(TrapHintList(mScreen->GetHintMoves()), c.after);
    }
}

TEST_F(TrapTest, TheHintShowsTheNextPushAsATrailOrTheLastMoveTextOrRestart)
{
    // The text is the same as its key, so the message can be compared without a real string table.
    mApp.SetString("TRAP_LAST_MOVE_HINT", L"TRAP_LAST_MOVE_HINT");
    SetUpPicture({"H....", ".....", ".....", ".....", "....."});
    // Picks the hint particles from all requests and cuts off the id, which leaves the position
    // and the time.
    const auto trail = [this] {
        std::vector<std::string> spots;
        for (const std::string& particle : mScreen->mParticles)
            if (particle.rfind("PARTICLE_TRAP_HINT ", 0) == 0)
                spots.push_back(particle.substr(std::string("PARTICLE_TRAP_HINT ").size()));
        return spots;
    };
    // A move already made and one with equal cells are passed over; the
    // trail runs from the block to its destination, a cell every 0.5 s.
    mScreen->DropStage();
    ASSERT_TRUE(ReadStage(R"(<Character row="1" col="1"/>
        <Hint number="1" sx="1" sy="3" dx="1" dy="4"/><Hint number="2" sx="3" sy="3" dx="3" dy="3"/>
        <Hint number="3" sx="4" sy="2" dx="2" dy="2"/>)"));
    // The first move is marked as made and the second starts and ends on the same cell, so the
    // third is the one to show.
    mScreen->mvHintMoves[0]->mbDone = true;
    mScreen->mClock = 0.0f;
    EXPECT_TRUE(mScreen->ShowHintNow());
    Run(1.5f);
    const LumeVector2 a = mScreen->CellCentre(3, 1);
    const LumeVector2 b = mScreen->CellCentre(2, 1);
    const LumeVector2 c = mScreen->CellCentre(1, 1);
    // From column 3 to column 1 there are three cells, one every half second. The first comes in
    // the first frame after the clock was set to 0, hence 0.01.
    EXPECT_EQ(trail(), (std::vector<std::string>{FormatString("%.0f,%.0f @0.01", double(a.x), double(a.y)),
                                                 FormatString("%.0f,%.0f @0.51", double(b.x), double(b.y)),
                                                 FormatString("%.0f,%.0f @1.01", double(c.x), double(c.y))}));
    EXPECT_EQ(Message(), "");

    // Two of three cells made: two particles.
    mScreen->mParticles.clear();
    mScreen->DropStage();
    ASSERT_TRUE(ReadStage(R"(<Hint number="1" sx="2" sy="1" dx="2" dy="4"/>)"));
    mScreen->TrapMiniGame::UpdateHintProgress(1, 0, 1, 1);
    mScreen->TrapMiniGame::UpdateHintProgress(1, 1, 1, 2);
    EXPECT_TRUE(mScreen->ShowHintNow());
    Run(1.5f);
    // The two pushes moved the start of the stored move to row 2, so the trail has rows 2 and 3
    // and not the whole four cells.
    EXPECT_EQ(trail().size(), 2u);

    // Refused, with nothing shown, during a step or a shake.
    mScreen->mParticles.clear();
    mScreen->SetBusy();
    EXPECT_FALSE(mScreen->ShowHintNow());
    // Cleared so that the next refusal can come from the shake alone.
    mScreen->ClearBusy();
    mScreen->ShakeTremble("_root.tremble", 0.0f);
    EXPECT_FALSE(mScreen->ShowHintNow());
    // Lets the shake of 1.6 seconds end, and shows that a refused hint was not put off until
    // later.
    Run(2.0f);
    EXPECT_TRUE(trail().empty());
    EXPECT_FALSE(mScreen->IsShaking());

    // A stored move off the board (the file may say anything) is passed over.
    mScreen->DropStage();
    // A float of 1e30 does not fit an int, and converting it would be undefined. The range must be
    // tested on the float, both when a push is compared with the move and when the hint is shown.
    ASSERT_TRUE(ReadStage(R"(<Hint number="1" sx="1e30" sy="2" dx="2" dy="-7"/>)"));
    mScreen->TrapMiniGame::UpdateHintProgress(1, 1, 1, 2);
    EXPECT_TRUE(mScreen->ShowHintNow());
    EXPECT_EQ(Message(), "TRAP_LAST_MOVE_HINT");
    Run(1.0f);
    EXPECT_TRUE(trail().empty());

    // No stored move left, or none in the file: the last-move text at once.
    mScreen->ShowMessage(L"-", 0.0f);
    mScreen->DropStage();
    ASSERT_TRUE(ReadStage(""));
    EXPECT_TRUE(mScreen->ShowHintNow());
    EXPECT_EQ(Message(), "TRAP_LAST_MOVE_HINT");
    Run(1.0f);
    EXPECT_TRUE(trail().empty());
}

TEST_F(TrapTest, ADeadStateShowsTheRestartNoticeWithABlinkingHandAndTheHintOnlySaysRestart)
{
    mScreen->DropStage();
    ASSERT_TRUE(ReadStage(R"(<Character row="3" col="1"/><FigureSmall row="2" col="1" not_movable=""/>
        <Hint number="1" sx="1" sy="2" dx="1" dy="1"/>)"));
    LoadScene();
    mScreen->SetUpBoard();
    mScreen->mLive = true;
    const std::shared_ptr<ClipBase> blocks = mScreen->GetBoardBlocks();
    // The number of clips before the push; a clip added by the notice then has exactly this index.
    const int children = blocks->GetChildCount();
    // Pushed up against the board's top edge, it can never move again.
    mScreen->MoveHero(eTrapUp);
    EXPECT_FALSE(mScreen->IsHintValid());
    EXPECT_EQ(Message(), "Restart");
    ASSERT_EQ(blocks->GetChildCount(), children + 1);
    const std::shared_ptr<ClipBase> hand = blocks->GetChild(children);
    // The hand has no name, so a look-up by cell doesn't take it for a piece.
    EXPECT_EQ(hand->GetName(), "");
    const LumeVector2 cell = mScreen->CellCentreLocal(0, 0);
    EXPECT_NEAR(hand->GetPosition().x, cell.x, 1e-3);
    EXPECT_NEAR(hand->GetPosition().y, cell.y, 1e-3);
    const auto fader = std::dynamic_pointer_cast<TFaderInf>(hand->GetRenderable());
    ASSERT_TRUE(fader);
    // One second to appear and one to vanish, beginning with the rise.
    EXPECT_FLOAT_EQ(fader->GetRiseTime(), 1.0f);
    EXPECT_FLOAT_EQ(fader->GetFallTime(), 1.0f);
    EXPECT_TRUE(fader->GetRising());

    Run(3.0f);
    // Closes the first notice, so that the text found next must come from the hint.
    mScreen->CloseMessages();
    EXPECT_TRUE(mScreen->ShowHintNow());
    EXPECT_EQ(Message(), "Restart") << "the stored push is not shown";
    Run(3.0f);
    EXPECT_EQ(std::count_if(mScreen->mParticles.begin(), mScreen->mParticles.end(),
                            [](const std::string& p) { return p.rfind("PARTICLE_TRAP_HINT", 0) == 0; }),
              0);
}

// --- The tutorial ---

TEST_F(TrapTest, TheTutorialRunsOnLevelHUntilTheProfileHasDoneThePuzzle)
{
    // The tutorial is for level H and ends once the profile has completed the puzzle. Without a
    // profile nothing can be completed, so it stays on.
    const struct {
        const char* level;
        bool profile;
        bool completed;
        bool active;
    } cases[] = {{"H", false, false, true},
                 {"H", true, false, true},
                 {"H", true, true, false},
                 {"I", false, false, false},
                 {"L", true, false, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(FormatString("%s profile %d completed %d", c.level, c.profile, c.completed));
        std::shared_ptr<PlayerProfile> profile;
        if (c.profile) {
            profile = std::make_shared<PlayerProfile>();
            if (c.completed)
                profile->AddCompleted("TrapMiniGame");
        }
        SetActiveProfile(profile);
        // Uses the base class itself, as the test screen answers this question from a flag.
        EXPECT_EQ(TrapMiniGame(&mApp, c.level).IsTutorialActive(), c.active);
    }
    SetActiveProfile(nullptr);
}

TEST_F(TrapTest, TheTutorialStepsOfBothStages)
{
    const auto profile = std::make_shared<PlayerProfile>();
    SetActiveProfile(profile);
    mScreen->AddedToManager(nullptr);
    SetUpPicture({".....", ".....", "H....", ".....", "....."});
    // Switched on after the set-up, so that the steps shown are the ones this test asks for.
    mScreen->mTutorial = true;
    const auto tutorial = [this] {
        const std::shared_ptr<Hint>& box = mScreen->GetTutorialBox();
        return box ? WideToUtf8(box->GetText()) : std::string();
    };
    // A copy that keeps the four buttons, so each can be checked after any of the steps.
    const std::vector<std::shared_ptr<ButtonWidget>> arrows = mScreen->GetArrowButtons();
    ASSERT_EQ(arrows.size(), 4u);

    // The start box's close runs the next step; the others show in the message box.
    mScreen->ShowTutorialStep(0);
    EXPECT_EQ(tutorial(), "TUTORIAL_1");
    // Closing the start box calls the next step, whose text goes to the message box; the test does
    // not call step 1 itself.
    mScreen->CloseTutorialBox();
    EXPECT_EQ(Message(), "TUTORIAL_2");
    EXPECT_TRUE(arrows[0]->mIsExclusiveHitTarget) << "the arrow points at the first button";
    // Pointing at a button may shift its anchor for the arrow, so the place is noted before and
    // compared after.
    const float x = arrows[3]->mX;
    const float y = arrows[3]->mY;
    mScreen->ShowTutorialStep(2);
    EXPECT_EQ(Message(), "TUTORIAL_3");
    EXPECT_TRUE(arrows[3]->mIsExclusiveHitTarget);
    EXPECT_FLOAT_EQ(arrows[3]->mX, x) << "its anchor back where it was";
    EXPECT_FLOAT_EQ(arrows[3]->mY, y);
    mScreen->ShowTutorialStep(3);
    EXPECT_EQ(Message(), "TUTORIAL_4");
    // The last text of stage 1 must not complete the puzzle: the tutorial would be off in stage 2,
    // which has texts of its own.
    EXPECT_FALSE(profile->HasCompleted("TrapMiniGame"));

    // Stage 2; its step 3 also follows a crushed crystal pair and the restart notice.
    mScreen->SetStageForTest(2);
    mScreen->ShowTutorialStep(0);
    EXPECT_EQ(tutorial(), "TUTORIAL_5");
    mScreen->CloseTutorialBox();
    EXPECT_EQ(Message(), "TUTORIAL_6");
    mScreen->ShowTutorialStep(3);
    EXPECT_EQ(Message(), "TUTORIAL_8");
    EXPECT_FALSE(profile->HasCompleted("TrapMiniGame"));
    // The last step of stage 2 shows nothing that is checked here; its effect is that the puzzle
    // is marked as completed in the profile.
    mScreen->ShowTutorialStep(4);
    EXPECT_TRUE(profile->HasCompleted("TrapMiniGame"));

    // Later stages, and a screen without the tutorial, show nothing.
    for (const int stage : {3, 1}) {
        // Two separate reasons for silence: stage 3 with the tutorial on has no steps, and stage 1
        // with the tutorial off may not show the ones it has.
        mScreen->SetStageForTest(stage);
        mScreen->mTutorial = stage == 3;
        // A dash is put into both boxes first, so that any step that shows a text would overwrite
        // it.
        mScreen->ShowTutorialStart(L"-", nullptr, false, true);
        mScreen->ShowTutorialText(L"-", nullptr, true);
        for (int step = 0; step <= 4; ++step)
            mScreen->ShowTutorialStep(step);
        EXPECT_EQ(tutorial(), "-") << stage;
        EXPECT_EQ(Message(), "-") << stage;
    }
    SetActiveProfile(nullptr);
}

TEST_F(TrapTest, AClearedStageWalksHerOutThroughItsGate)
{
    // Two stages left: the second gate, a last step of 120 units.
    ASSERT_TRUE(ReadStage(StageFromPicture({".....", ".....", "...H.", ".....", "....."}), 5, 2));
    LoadScene();
    mScreen->SetUpBoard();
    const std::shared_ptr<ClipBase> hero = mScreen->mScene->FindObject("_root.tremble.BoardBlocks.3/2");
    ASSERT_TRUE(hero);
    const LumeVector2 start = hero->GetPosition();
    // The gate's ends are at y 300; her cell's centre is at 384 in the scene.
    const float dy = 300.0f - hero->GetWorldPosition().y;
    // The test screen's own StageCleared does no more than log, so the base method is called by
    // name.
    mScreen->TrapMiniGame::StageCleared();
    EXPECT_TRUE(mScreen->GetArrowButtons().empty()) << "no more input this stage";
    // Times count from the call, offsets from her starting place. She stands still for half a
    // second, goes 85 units right, then up to the gate's height and on to 145. The two corners
    // have a wider slack, as a frame may already belong to the next leg.
    const struct {
        float at;
        float x;
        float y;
        float slack;
    } checks[] = {{0.5f, 0.0f, 0.0f, 0.01f},
                  {1.0f, 85.0f, 0.0f, 2.5f},
                  {1.5f, 85.0f, dy, 2.5f},
                  {2.1f, 145.0f, dy, 0.01f}};
    float now = 0.0f;
    for (const auto& check : checks) {
        SCOPED_TRACE(check.at);
        // The table holds absolute times, so each run covers just the difference to the one
        // before.
        Run(check.at - now);
        now = check.at;
        EXPECT_NEAR(hero->GetPosition().x - start.x, check.x, check.slack);
        EXPECT_NEAR(hero->GetPosition().y - start.y, check.y, check.slack);
    }
}

TEST_F(TrapTest, InTheSecondTutorialStageTheRestartNoticesCloseBringsTheLeverText)
{
    mScreen->SetStageForTest(2);
    mScreen->mTutorial = true;
    // The notice has to be really shown here, not just logged, since its closing is what brings
    // the next text.
    mScreen->mLive = true;
    SetUpPicture({".....", ".....", "H....", ".....", "....."});
    mScreen->ShowRestartMessage(2, 2);
    EXPECT_EQ(Message(), "Restart");
    // Closing the notice runs step 3 of stage 2, whose text is TUTORIAL_8; nothing else in this
    // test asks for it.
    mScreen->CloseMessages();
    EXPECT_EQ(Message(), "TUTORIAL_8");
}

} // namespace
} // namespace Lume::Testing
