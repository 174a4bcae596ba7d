// The hidden matching elements: the process-wide level table and its reader,
// the saved stage, and the lattice: cell counts, pairs, the face cell, the
// board's scale and origin, and the cell centres with the gap kept from the
// first board.
#include "minigames/HiddenMatching.h"

#include "common/Format.h"
#include "common/Log.h"
#include "game/GameTestSupport.h"
#include "game/TestScreen.h"
#include "profiles/PlayerProfile.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdarg>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace Lume::Testing {
namespace {

using Levels = std::array<HiddenMatchingElements::LevelSize, HiddenMatchingElements::kLevelCount>;
using Strings = std::vector<std::string>;

// Expected centres and origins are built from 60 * root 2, which is half the column pitch and the
// full line pitch when the scale is 1 and the gap is left out.
constexpr float kRoot2 = 1.41421356f;

// Start and Leave are emptied so that a test drives the board itself, calling SetStageGeometry,
// MakePairs and PlaceElementsOnLattice in that order.
class HiddenTestScreen : public HiddenMatchingElements {
public:
    using HiddenMatchingElements::HiddenMatchingElements;
    void Start() override {}
    void Leave() override {}
};

// The level table, its read flag and the gap outlive any one screen, so the fixture resets them on
// both sides of a test. Without that, a table read in one test would stop the next one from
// reading its own.
class HiddenMatchingTest : public GameScreenTest {
protected:
    HiddenMatchingTest()
    {
        HiddenMatchingElements::ResetProcessValues();
        // The handler captures this and writes to mLog, so it must not stay installed longer than
        // the fixture lives.
        SetLogHandler(
            [this](const char* format, va_list args) { mLog.push_back(VFormatString(format, args)); });
    }
    ~HiddenMatchingTest() override
    {
        // Taken off in the destructor body, while mLog still exists; members are destroyed only
        // after the body has run.
        SetLogHandler(nullptr);
        HiddenMatchingElements::ResetProcessValues();
    }

    // The stream is a temporary, so the file is flushed and closed before the path is returned and
    // can be read at once. Writing the same name again replaces the old content.
    std::string WriteLevels(const std::string& name, const std::string& text) const
    {
        const std::filesystem::path path = mEnvironment.Path() / name;
        std::ofstream(path, std::ios::binary) << text;
        return path.string();
    }
    // Looks for a part of a line, so a case can quote just the stable piece of a message and leave
    // out the file path.
    bool Logged(const std::string& part) const
    {
        for (const std::string& line : mLog)
            if (line.find(part) != std::string::npos)
                return true;
        return false;
    }
    // Columns come first here, while the xml cases give row before col: row="3" col="4" prints as
    // "4 x 3".
    static std::string Table()
    {
        const Levels& levels = HiddenMatchingElements::Levels();
        return FormatString("1: %d x %d, 2: %d x %d", levels[0].miCols, levels[0].miRows, levels[1].miCols,
                            levels[1].miRows);
    }

    Strings mLog;
};

// --- The level table ----------------------------------------------------------------------

TEST_F(HiddenMatchingTest, TheLevelTableIsReadAsTheFileSays)
{
    const std::string kRoot = "<?xml version=\"1.0\"?>\n<!-- levels -->\n<HiddenMatchingElements>\n";
    const std::string kEnd = "</HiddenMatchingElements>\n";
    // result is what LoadLevelsFrom returns and read is the flag afterwards; they differ only for
    // the syntax error. A null log means that nothing at all may be logged.
    const struct {
        const char* name;
        std::string text;
        bool result;
        bool read;
        // Shows how far a failing read got, since values are stored as they are met and not rolled
        // back. With row="4" col="17" on level 1, the 4 is stored and the 17 refused, which leaves
        // "1: 7 x 4".
        std::string table;
        const char* log;
    } cases[] = {
        {"two levels",
         kRoot + "<Level nr=\"1\" row=\"3\" col=\"3\"/>\n<Level nr=\"2\" row=\"3\" col=\"4\"/>\n" + kEnd,
         true, true, "1: 3 x 3, 2: 4 x 3", nullptr},
        {"a later level of the same nr wins",
         kRoot + "<Level nr=\"1\" row=\"3\" col=\"3\"/>\n<Level nr=\"1\" row=\"4\" col=\"5\"/>\n" + kEnd,
         true, true, "1: 5 x 4, 2: 7 x 7", nullptr},
        {"nr 3 and 0 are read and ignored",
         kRoot +
             "<Level nr=\"3\" row=\"9\" col=\"9\"/>\n<Level nr=\"0\"/>\n<Level nr=\"2\" row=\"2\" "
             "col=\"1\"/>\n" +
             kEnd,
         true, true, "1: 7 x 7, 2: 1 x 2", nullptr},
        {"other attributes, end tags and nesting play no part",
         kRoot +
             "<Level nr=\"1\" row=\"2\" col=\"2\" name=\"x\"><Level nr=\"2\" row=\"5\" "
             "col=\"6\"></Level></Level>\n" +
             kEnd,
         true, true, "1: 2 x 2, 2: 6 x 5", nullptr},
        {"a level without col keeps its rows and the old columns",
         kRoot + "<Level nr=\"1\" row=\"2\"/>\n<Level nr=\"2\" row=\"5\" col=\"5\"/>\n" + kEnd, false, false,
         "1: 7 x 2, 2: 7 x 7", "Błąd parsowania xml 'Brak atrybtu 'col''"},
        {"nr missing", kRoot + "<Level row=\"2\" col=\"2\"/>\n" + kEnd, false, false, "1: 7 x 7, 2: 7 x 7",
         "Brak atrybtu 'nr'"},
        {"rows missing", kRoot + "<Level nr=\"2\" col=\"2\"/>\n" + kEnd, false, false, "1: 7 x 7, 2: 7 x 7",
         "Brak atrybtu 'row'"},
        {"text that is no number",
         kRoot + "<Level nr=\"1\" row=\"4\" col=\"4\"/>\n<Level nr=\"2\" row=\"three\" col=\"3\"/>\n" + kEnd,
         false, false, "1: 4 x 4, 2: 7 x 7", "Błąd parsowania wartości liczbowej"},
        {"another section inside the root",
         kRoot + "<Level nr=\"1\" row=\"4\" col=\"4\"/>\n<Stage nr=\"2\" row=\"3\" col=\"3\"/>\n" + kEnd,
         false, false, "1: 4 x 4, 2: 7 x 7", "Błąd parsowania xml 'Nieoczekiwana sekcja 'Stage''"},
        {"a side past 16", kRoot + "<Level nr=\"1\" row=\"4\" col=\"17\"/>\n" + kEnd, false, false,
         "1: 7 x 4, 2: 7 x 7", "Błąd parsowania xml 'col 17 outside 0..16'"},
        {"a negative side", kRoot + "<Level nr=\"2\" row=\"-1\" col=\"3\"/>\n" + kEnd, false, false,
         "1: 7 x 7, 2: 7 x 7", "Błąd parsowania xml 'row -1 outside 0..16'"},
        {"sides of 0 and 16", kRoot + "<Level nr=\"1\" row=\"0\" col=\"16\"/>\n" + kEnd, true, true,
         "1: 16 x 0, 2: 7 x 7", nullptr},
        {"a wrong root", "<Levels><Level nr=\"1\" row=\"4\" col=\"4\"/></Levels>", false, false,
         "1: 7 x 7, 2: 7 x 7",
         "Błąd parsowania xml 'Oczekiwałem sekcji 'HiddenMatchingElements' a dostałem 'Levels''"},
        // Kept as designed: the file counts as read and is not read again.
        {"a syntax error after the first level",
         kRoot + "<Level nr=\"1\" row=\"4\" col=\"4\"/>\n<Level nr=\"2\" row=\"3\" col=\"3\"\n" + kEnd, false,
         true, "1: 4 x 4, 2: 7 x 7", "Błąd składni xml w pliku"},
        {"no root at all", "<!-- nothing -->", false, false, "1: 7 x 7, 2: 7 x 7", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Clears the read flag; otherwise the first case that succeeds would make the later loads
        // return without opening their file.
        HiddenMatchingElements::ResetProcessValues();
        // No case writes a 7, so a 7 in the printed table marks a side that the load left alone.
        HiddenMatchingElements::Levels() = {{{7, 7}, {7, 7}}};
        mLog.clear();
        const std::string path = WriteLevels("LevelsDefinition.xml", c.text);
        EXPECT_EQ(HiddenMatchingElements::LoadLevelsFrom(path), c.result);
        EXPECT_EQ(HiddenMatchingElements::LevelsRead(), c.read);
        EXPECT_EQ(Table(), c.table);
        if (c.log != nullptr)
            EXPECT_TRUE(Logged(c.log)) << (mLog.empty() ? "nothing logged" : mLog.front());
        else
            EXPECT_TRUE(mLog.empty()) << mLog.front();
        // True only for the syntax error case, the one that fails and still counts as read.
        if (c.read && !c.result)
            EXPECT_TRUE(Logged(path)) << "the syntax error names the file";
    }
}

// Runs four loads in a row on the same process-wide state: a missing file, a bad value, a good
// file and a changed file. The order matters, as later expectations rest on what the earlier loads
// stored.
TEST_F(HiddenMatchingTest, TheTableIsReadOncePerProcessAndAgainAfterAnError)
{
    const std::string missing = (mEnvironment.Path() / "NoSuchFile.xml").string();
    EXPECT_FALSE(HiddenMatchingElements::LoadLevelsFrom(missing));
    EXPECT_EQ(Table(), "1: 0 x 0, 2: 0 x 0");
    EXPECT_TRUE(Logged("Błąd parsowania xml 'Nie mozna otworzyc pliku '" + missing + "''"));
    // A file that can't be opened leaves the flag unset, which is what lets the next load try
    // again.
    EXPECT_FALSE(HiddenMatchingElements::LevelsRead());

    // After an error the next opening reads again, from the values stored.
    const std::string path =
        WriteLevels("LevelsDefinition.xml", "<HiddenMatchingElements><Level nr=\"1\" row=\"3\" "
                                            "col=\"3\"/><Level nr=\"2\" row=\"x\" col=\"4\"/>"
                                            "</HiddenMatchingElements>");
    // Level 1 is stored as 3 x 3 before the "x" in level 2 ends the read.
    EXPECT_FALSE(HiddenMatchingElements::LoadLevelsFrom(path));
    WriteLevels("LevelsDefinition.xml", "<HiddenMatchingElements><Level nr=\"2\" row=\"3\" col=\"4\"/>"
                                        "</HiddenMatchingElements>");
    EXPECT_TRUE(HiddenMatchingElements::LoadLevelsFrom(path));
    // The second file defines level 2 only, so the 3 x 3 of level 1 is left over from the failed
    // read before it: a new read doesn't clear the table first.
    EXPECT_EQ(Table(), "1: 3 x 3, 2: 4 x 3");

    // Once read, a changed file is not read again.
    WriteLevels("LevelsDefinition.xml", "<HiddenMatchingElements><Level nr=\"1\" row=\"5\" col=\"5\"/>"
                                        "</HiddenMatchingElements>");
    // False here doesn't mean an error: the file is valid, but the flag is set and nothing is
    // read. A caller has to ask LevelsRead to tell the two apart.
    EXPECT_FALSE(HiddenMatchingElements::LoadLevelsFrom(path));
    EXPECT_FALSE(HiddenMatchingElements::LoadLevels());
    EXPECT_EQ(Table(), "1: 3 x 3, 2: 4 x 3");
}

TEST_F(HiddenMatchingTest, TheSampleTableHasTheTwoBoards)
{
    EXPECT_TRUE(HiddenMatchingElements::LoadLevelsFrom(
        std::string(LUME_SAMPLE_PROPERTIES_DIR) +
        "/MinigameInstances/HiddenMatchingElements/LevelsDefinition.xml"));
    EXPECT_EQ(Table(), "1: 2 x 1, 2: 2 x 1");
    EXPECT_TRUE(mLog.empty()) << mLog.front();
}

// --- The saved stage ----------------------------------------------------------------------

TEST_F(HiddenMatchingTest, TheSavedStageComesFromTheLocationsKeyWithinTheTable)
{
    // The table has two levels, so the stage is held within 0..1: a stored 2 or 5 becomes 1 and -3
    // becomes 0. The log line is expected only when the value had to be changed.
    const struct {
        int stored;
        int stage;
        bool logged;
    } cases[] = {{0, 0, false}, {1, 1, false}, {2, 1, true}, {5, 1, true}, {-3, 0, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored);
        mLog.clear();
        const std::shared_ptr<PlayerProfile> profile = ActivateTestProfile();
        // Set before the screen is made, because the constructor builds the key from the location
        // and reads the stage with it.
        profile->msCurLocation = "TLocationE";
        profile->SetInt("TLocationEHiddenMatchingElements", c.stored);
        // A second location holds 1, so a screen reading the wrong key would show stage 1 where
        // the stored 0 expects 0.
        profile->SetInt("TLocationIHiddenMatchingElements", 1);
        HiddenTestScreen screen(&mApp);
        EXPECT_EQ(screen.msProgressKey, "TLocationEHiddenMatchingElements");
        EXPECT_EQ(screen.miStage, c.stage);
        EXPECT_EQ(Logged("stored stage"), c.logged);
    }
    // With no active profile there is no location to build a key from: the key stays empty and the
    // stage is 0.
    SetActiveProfile(nullptr);
    HiddenTestScreen screen(&mApp);
    EXPECT_TRUE(screen.msProgressKey.empty());
    EXPECT_EQ(screen.miStage, 0);
}

// --- The lattice --------------------------------------------------------------------------

TEST_F(HiddenMatchingTest, TheLatticeGivesCellsPairsTheFaceScaleAndOrigin)
{
    const struct {
        int cols, rows;
        // Even lines hold cols cells and odd lines cols - 1, over 2 * rows - 1 lines. For 3 x 3
        // that is 3 + 2 + 3 + 2 + 3 = 13 cells, so 6 pairs and one cell over. The sum cols * rows
        // + (cols - 1) * (rows - 1) gives the same, except for 0 x 0, where it would yield 1 and 0
        // is expected.
        int cells, pairs;
        int faceCol, faceLine;
        // The scale is 4 divided by the longer side once that passes 4, so 5 x 3 gives 0.8. Yet
        // its origin uses unscaled steps, 195 + (4 - 5) * 60 * root 2 across, because one side is
        // below 4.
        float scale, originX, originY;
    } cases[] = {
        // Smaller than 4 a side: centred without the scale.
        {3, 3, 13, 6, 1, 2, 1.0f, 195.0f + 60.0f * kRoot2, 40.0f + 60.0f * kRoot2},
        {4, 4, 25, 12, 1, 3, 1.0f, 190.0f, 35.0f},
        {5, 3, 23, 11, 2, 2, 0.8f, 195.0f - 60.0f * kRoot2, 40.0f + 60.0f * kRoot2},
        {4, 3, 18, 9, -1, -1, 1.0f, 195.0f, 40.0f + 60.0f * kRoot2},
        // Both sides 4 or more: the longer side fits 4, the shorter is centred at the scale.
        {6, 5, 50, 25, -1, -1, 4.0f / 6.0f, 190.0f, 40.0f + 60.0f * kRoot2 * 4.0f / 6.0f},
        {5, 6, 50, 25, -1, -1, 4.0f / 6.0f, 195.0f + 60.0f * kRoot2 * 4.0f / 6.0f, 35.0f},
        {5, 5, 41, 20, 2, 4, 0.8f, 190.0f, 35.0f},
        {1, 1, 1, 0, 0, 0, 1.0f, 195.0f + 180.0f * kRoot2, 40.0f + 180.0f * kRoot2},
        // A level the file did not define: no cell, no pair.
        {0, 0, 0, 0, -1, -1, 1.0f, 195.0f + 240.0f * kRoot2, 40.0f + 240.0f * kRoot2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(FormatString("%d columns x %d rows", c.cols, c.rows));
        HiddenMatchingElements::Levels()[0] = {c.cols, c.rows};
        // Made anew for each case, as a screen keeps its scale when the next board has no side
        // above 4.
        HiddenTestScreen screen(nullptr);
        screen.SetStageGeometry();
        EXPECT_EQ(HiddenMatchingElements::CellCount(c.cols, c.rows), c.cells);
        EXPECT_FLOAT_EQ(screen.mfScale, c.scale);
        EXPECT_NEAR(screen.mfOriginX, c.originX, 1e-3f);
        EXPECT_NEAR(screen.mfOriginY, c.originY, 1e-3f);

        screen.MakePairs();
        EXPECT_EQ(screen.miPairsLeft, c.pairs);
        // Asserted rather than expected, because the loop below reads elements i and i + 1 and
        // needs an even count.
        ASSERT_EQ(screen.mvElements.size(), std::size_t(2 * c.pairs));
        // MakePairs sets this for an odd cell count, and PlaceElementsOnLattice clears it again
        // once the face cell has been chosen.
        EXPECT_EQ(screen.mbCentreCell, c.cells % 2 != 0);
        std::map<int, int> kinds;
        for (std::size_t i = 0; i < screen.mvElements.size(); i += 2) {
            EXPECT_EQ(screen.mvElements[i]->miKind, screen.mvElements[i + 1]->miKind) << "made in pairs";
            EXPECT_GE(screen.mvElements[i]->miKind, 0);
            EXPECT_LT(screen.mvElements[i]->miKind, HiddenMatchingElements::kKindCount);
        }

        const std::pair<int, int> face = screen.PlaceElementsOnLattice();
        EXPECT_EQ(face, std::make_pair(c.faceCol, c.faceLine));
        EXPECT_FALSE(screen.mbCentreCell);
        // Every cell of the lattice once: the elements and the face.
        std::set<std::pair<int, int>> taken;
        // The -1, -1 of an even board must stay out of the set, or it would count as one cell too
        // many.
        if (face.first >= 0)
            taken.insert(face);
        for (const auto& element : screen.mvElements) {
            EXPECT_GE(element->miLine, 0);
            EXPECT_LT(element->miLine, 2 * c.rows - 1);
            EXPECT_LT(element->miCol, element->miLine % 2 == 0 ? c.cols : c.cols - 1);
            EXPECT_FALSE(element->mbMatched);
            taken.insert({element->miCol, element->miLine});
        }
        // Two elements on one cell, or an element on the face cell, would make the set smaller
        // than the cell count.
        EXPECT_EQ(int(taken.size()), c.cells);
    }
}

TEST_F(HiddenMatchingTest, TheScaleStaysForTheObjectsNextStageAndTheGapForTheProcess)
{
    // Stage 0 has a side above 4 and sets the scale to 4 / 5 = 0.8. Stage 1, 3 columns by 4 rows,
    // has none and so shows whether the scale is left as it was.
    HiddenMatchingElements::Levels() = {{{5, 5}, {3, 4}}};
    HiddenTestScreen screen(nullptr);
    screen.SetStageGeometry();
    EXPECT_FLOAT_EQ(screen.mfScale, 0.8f);
    // The first cell's centre lies 60 units times the scale from the origin: 190 + 48 = 238 across
    // and 35 + 48 = 83 down.
    const LumeVector2 first = screen.GetCellPosition(0, 0);
    EXPECT_FLOAT_EQ(first.x, 190.0f + 60.0f * 0.8f);
    EXPECT_FLOAT_EQ(first.y, 35.0f + 60.0f * 0.8f);

    screen.miStage = 1;
    screen.SetStageGeometry();
    EXPECT_FLOAT_EQ(screen.mfScale, 0.8f) << "no side above 4: the earlier stage's scale is kept";

    // A new board at scale 1 still has the gap of the first one: 5 x 0.8.
    HiddenTestScreen later(nullptr);
    later.SetStageGeometry();
    // Scale and origin are overwritten after SetStageGeometry, which would otherwise set them for
    // 5 x 5 again. With 1 and 0, 0 the expected centres are plain sums of pitch and gap.
    later.mfScale = 1.0f;
    later.mfOriginX = 0.0f;
    later.mfOriginY = 0.0f;
    // A gap worked out afresh for scale 1 would be 5, so a 4 here proves that the first board's
    // value is still in use.
    const float gap = 4.0f;
    const float pitch = 120.0f * kRoot2 + gap;
    const struct {
        int col, line;
        float x, y;
    } cells[] = {
        {0, 0, 60.0f, 60.0f},
        {2, 0, 60.0f + 2.0f * pitch, 60.0f},
        {0, 1, 60.0f + pitch / 2.0f, 60.0f + 60.0f * kRoot2 + gap},
        {1, 3, 60.0f + pitch * 1.5f, 60.0f + 3.0f * (60.0f * kRoot2 + gap)},
    };
    for (const auto& c : cells) {
        SCOPED_TRACE(FormatString("cell %d of line %d", c.col, c.line));
        const LumeVector2 p = later.GetCellPosition(c.col, c.line);
        EXPECT_NEAR(p.x, c.x, 1e-3f);
        EXPECT_NEAR(p.y, c.y, 1e-3f);
    }
}

} // namespace
} // namespace Lume::Testing
