// The riddle chest's letter wheels: the riddles it reads from its texts and
// the stored riddle index, the candidate letters of a new riddle, turning a
// position through its button, the hint's fix and the wrong letters.
#include "minigames/RiddleGame.h"

#include "common/Format.h"
#include "common/Log.h"
#include "common/RuntimeRand.h"
#include "game/GameTestSupport.h"
#include "profiles/PlayerProfile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdarg>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

namespace Lume::Testing {
namespace {

// The chest with its sounds logged as "<name> <pan> <volume>", and the
// letters set by hand for a test.
class RiddleTestScreen : public TRiddleGame {
public:
    using TRiddleGame::TRiddleGame;
    // Starting and leaving are emptied, so the tests call the letter logic directly without
    // running the base class's own start and leave.
    void Start() override {}
    void Leave() override {}
    // Records the call as text and reports success, so nothing is played. Loop, stop time and fade
    // are dropped, and the volume is rounded to two decimals.
    bool PlaySound(const std::string& name, int pan, double volume, bool loop, float stopAfter,
                   bool fadeOnStop) override
    {
        mSounds.push_back(FormatString("%s %d %.2f", name.c_str(), pan, volume));
        return true;
    }

    // Rows of the current riddle, each as long as the answer.
    void SetRiddle(const std::wstring& answer, const std::vector<std::wstring>& rows)
    {
        // The answer and its length are set together because the offset, the solved check and the
        // wrong letters are judged against them. The riddle list and index stay as they were.
        mAnswer = answer;
        miAnswerLength = int32_t(answer.size());
        // Clearing first means that rows a test leaves out hold zero characters, not letters from
        // an earlier call. The copy below has no bounds check, so callers pass at most kRows rows
        // that fit the letter array.
        mLetters = {};
        for (size_t row = 0; row < rows.size(); ++row)
            for (size_t i = 0; i < rows[row].size(); ++i)
                mLetters[row][i] = rows[row][i];
        // Locks and the busy state are reset here, so a test that wants either must set it after
        // SetRiddle.
        mLocked.fill(false);
        mbBusy = false;
    }
    void Lock(int position) { mLocked[position] = true; }
    void SetBusy(bool busy) { mbBusy = busy; }
    // Writes the index directly, with no limit applied, so a test can place the chest past its
    // last riddle.
    void SetRiddleIndex(int index) { miRiddle = index; }
    std::wstring Column(int position) const
    {
        // Read from the shown row 0 downwards. An unset row adds a zero character, so the result
        // has kRows characters in any case.
        std::wstring column;
        for (int row = 0; row < kRows; ++row)
            column.push_back(mLetters[row][position]);
        return column;
    }

    std::vector<std::string> mSounds;
};

// Must match the format written by PlaySound above: name, pan 0 and volume 1 with two decimals.
constexpr const char* kSwitchSound = "SOUND_ANCIENT_CHEST_SWITCH_LETTER 0 1.00";

class RiddleLettersTest : public GameTest {
protected:
    RiddleLettersTest()
    {
        // The handler captures this fixture and formats each message at once, because the va_list
        // is valid only during the call.
        SetLogHandler(
            [this](const char* format, va_list args) { mLog.push_back(VFormatString(format, args)); });
    }
    // The handler is removed while mLog still exists; left in place, it would write into a
    // destroyed fixture.
    ~RiddleLettersTest() override { SetLogHandler(nullptr); }

    // The chest "F" with these question/answer pairs as texts QUEST_F_n and
    // ANSWER_F_n (n from 1); an empty question is left out.
    std::shared_ptr<RiddleTestScreen>
    MakeChest(const std::vector<std::pair<std::wstring, std::wstring>>& riddles)
    {
        // Texts are only added here, never removed. A test that builds several chests on the same
        // mApp has to empty the old questions itself, or a shorter list would continue into them.
        for (size_t n = 0; n < riddles.size(); ++n) {
            const std::string number = std::to_string(n + 1);
            if (!riddles[n].first.empty())
                mApp.SetString("QUEST_F_" + number, riddles[n].first);
            // The answer is stored even when its question is left out, so a stop at that number
            // comes from the missing question alone.
            mApp.SetString("ANSWER_F_" + number, riddles[n].second);
        }
        // The texts are in place before the chest is built, because tests look at its riddles
        // right after construction.
        return std::make_shared<RiddleTestScreen>("Riddle_F", "F", &mApp, true);
    }

    // The chest's own log lines.
    std::vector<std::string> RiddleLog() const
    {
        std::vector<std::string> lines;
        // Searching backwards from position 0 can match only at the start of the line, so this is
        // a prefix test that drops other log lines.
        for (const std::string& line : mLog)
            if (line.rfind("Zagadka:", 0) == 0)
                lines.push_back(line);
        return lines;
    }

    std::vector<std::string> mLog;
};

std::vector<std::wstring> Answers(const TRiddleGame& chest)
{
    std::vector<std::wstring> answers;
    for (const TRiddleGame::sRiddle& riddle : chest.GetRiddles())
        answers.push_back(riddle.answer);
    return answers;
}

// A missing question ends the list, while an unusable answer only leaves a gap. With answers 1 and
// 2 refused, riddles 3 and 4 become entries 0 and 1.
TEST_F(RiddleLettersTest, ReadsRiddlesUntilTheFirstMissingQuestionAndSkipsUnusableAnswers)
{
    struct Case {
        const char* name;
        std::vector<std::pair<std::wstring, std::wstring>> texts;
        std::vector<std::wstring> answers;
        std::vector<std::string> log;
    };
    const std::vector<Case> cases = {
        {"four riddles",
         {{L"Q1", L"LABEL"}, {L"Q2", L"CHEST"}, {L"Q3", L"LANTERNS"}, {L"Q4", L"ŻÓŁWIE"}},
         {L"LABEL", L"CHEST", L"LANTERNS", L"ŻÓŁWIE"},
         {}},
        {"a fifth riddle is not read",
         {{L"Q1", L"A"}, {L"Q2", L"B"}, {L"Q3", L"C"}, {L"Q4", L"D"}, {L"Q5", L"E"}},
         {L"A", L"B", L"C", L"D"},
         {}},
        {"three riddles",
         {{L"Q1", L"LABEL"}, {L"Q2", L"CHEST"}, {L"Q3", L"GATE"}},
         {L"LABEL", L"CHEST", L"GATE"},
         {}},
        {"a missing question stops the reading",
         {{L"Q1", L"LABEL"}, {L"", L"CHEST"}, {L"Q3", L"GATE"}},
         {L"LABEL"},
         {}},
        {"an empty and a nine-letter answer are skipped",
         {{L"Q1", L""}, {L"Q2", L"NINELETTR"}, {L"Q3", L"GATE"}, {L"Q4", L"EIGHTLET"}},
         {L"GATE", L"EIGHTLET"},
         {"Zagadka: odpowiedź ANSWER_F_1 ma 0 liter (dozwolone 1..8); zagadka pominięta",
          "Zagadka: odpowiedź ANSWER_F_2 ma 9 liter (dozwolone 1..8); zagadka pominięta"}},
        {"no riddles", {}, {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The log belongs to the fixture and would otherwise still hold the previous case's
        // messages.
        mLog.clear();
        // The texts of the previous case are emptied.
        for (int n = 1; n <= 5; ++n) {
            mApp.SetString("QUEST_F_" + std::to_string(n), L"");
            mApp.SetString("ANSWER_F_" + std::to_string(n), L"");
        }
        const auto chest = MakeChest(c.texts);
        EXPECT_EQ(Answers(*chest), c.answers);
        EXPECT_EQ(RiddleLog(), c.log);
        EXPECT_EQ(chest->GetRiddleIndex(), 0);
    }
}

// The stored value is limited to 0 up to the last riddle: with three riddles, 3 and 7 both give 2,
// and -1 gives 0. With no riddles or no profile the index is 0.
TEST_F(RiddleLettersTest, TheStoredRiddleIndexIsKeptWithinTheRiddlesRead)
{
    struct Case {
        int riddles;
        std::optional<int> stored; // none: no active profile
        int index;
    };
    const std::vector<Case> cases = {
        {4, std::nullopt, 0}, {4, 0, 0}, {4, 2, 2}, {4, 3, 3}, {4, 7, 3},
        {4, -1, 0},           {3, 3, 2}, {3, 7, 2}, {0, 2, 0},
    };
    const std::vector<std::pair<std::wstring, std::wstring>> all = {
        {L"Q1", L"LABEL"}, {L"Q2", L"CHEST"}, {L"Q3", L"GATE"}, {L"Q4", L"ŻÓŁWIE"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.riddles << " riddles, stored " << (c.stored ? *c.stored : -99));
        // Removes the previous case's profile, so a case without a stored value really runs with
        // none. A new profile must be active before the chest is built.
        SetActiveProfile(nullptr);
        if (c.stored) {
            auto profile = std::make_shared<PlayerProfile>();
            profile->SetInt("FTRiddleGame", *c.stored);
            SetActiveProfile(profile);
        }
        // Emptying the questions is enough, since reading stops at the first missing one; leftover
        // answers do no harm.
        for (int n = 1; n <= 4; ++n)
            mApp.SetString("QUEST_F_" + std::to_string(n), L"");
        const auto chest = MakeChest(
            std::vector<std::pair<std::wstring, std::wstring>>(all.begin(), all.begin() + c.riddles));
        EXPECT_EQ(chest->GetRiddleIndex(), c.index);
        EXPECT_EQ(chest->ProfileKey(), "FTRiddleGame");
    }
    // Leaves no profile active once the test is done.
    SetActiveProfile(nullptr);
}

TEST_F(RiddleLettersTest, EveryColumnHoldsItsAnswerLetterAndColumnZeroTheFirstLetter)
{
    // The answers of the sample chests' kind: a repeated letter, eight
    // letters, Polish letters, exact case, and fewer than four different
    // letters.
    const std::vector<std::wstring> answers = {L"LABEL", L"LANTERNS", L"ŻÓŁWIE", L"Żółw", L"CHEST",
                                               L"ABBA",  L"AAAA",     L"A",      L"ABC"};
    for (const std::wstring& answer : answers) {
        SCOPED_TRACE(testing::Message()
                     << "answer of " << answer.size() << " letters, first " << int(answer[0]));
        for (int n = 1; n <= 4; ++n)
            mApp.SetString("QUEST_F_" + std::to_string(n), L"");
        const auto chest = MakeChest({{L"Q", answer}});
        // The distinct letters in order of first appearance, such as LABE for LABEL. They are the
        // only letters a column may contain.
        std::wstring different;
        for (wchar_t letter : answer)
            if (different.find(letter) == std::wstring::npos)
                different.push_back(letter);
        // Many seeds are tried because the candidates are random; seeding before each preparation
        // makes a failing seed repeatable.
        for (int seed = 1; seed <= 1000; ++seed) {
            RuntimeSrand(uint32_t(seed));
            chest->PrepareRiddle();
            // These two stop the test on failure, as the checks below index the columns by the
            // answer's length.
            ASSERT_EQ(chest->GetAnswer(), answer);
            ASSERT_EQ(chest->GetAnswerLength(), int(answer.size()));
            // Four copies of the first letter mean that no turn could change what position 0
            // shows.
            EXPECT_EQ(chest->Column(0), std::wstring(4, answer[0])) << "seed " << seed;
            // Position 0 was checked above. In the row check below, find returns the first match,
            // so a letter whose first match is its own row has no copy above it. ABBA and ABC have
            // too few distinct letters for that check.
            for (int i = 1; i < int(answer.size()); ++i) {
                const std::wstring column = chest->Column(i);
                EXPECT_NE(column.find(answer[size_t(i)]), std::wstring::npos)
                    << "seed " << seed << " position " << i;
                for (wchar_t letter : column)
                    EXPECT_NE(different.find(letter), std::wstring::npos)
                        << "seed " << seed << " position " << i;
                // Four different letters give four different rows.
                if (different.size() >= 4)
                    for (int row = 1; row < 4; ++row)
                        EXPECT_EQ(column.find(column[size_t(row)]), size_t(row))
                            << "seed " << seed << " position " << i;
            }
        }
    }
}

// In AAAA each candidate is an A, so no preparation can leave it unsolved. Those cases also show
// that NewRiddle returns instead of trying forever.
TEST_F(RiddleLettersTest, ANewRiddleIsShownSolvedOnlyWhenItCannotBeOtherwise)
{
    // "ABBA" has two different letters and can come out solved; "AAAA" and
    // "A" always do, and are kept after the last preparation.
    const std::vector<std::pair<std::wstring, bool>> cases = {
        {L"LABEL", false}, {L"ABBA", false}, {L"LANTERNS", false}, {L"AAAA", true}, {L"A", true}};
    for (const auto& [answer, solved] : cases) {
        SCOPED_TRACE(testing::Message() << "answer of " << answer.size() << " letters");
        for (int n = 1; n <= 4; ++n)
            mApp.SetString("QUEST_F_" + std::to_string(n), L"");
        const auto chest = MakeChest({{L"Question?", answer}});
        for (int seed = 1; seed <= 1000; ++seed) {
            RuntimeSrand(uint32_t(seed));
            // Locked anew for each seed, so the check below proves that NewRiddle released it. For
            // the one-letter answer this position lies beyond the answer and is released too.
            chest->Lock(1);
            chest->NewRiddle(true);
            ASSERT_EQ(chest->IsSolved(), solved) << "seed " << seed;
            EXPECT_FALSE(chest->IsLocked(1));
            EXPECT_EQ(chest->GetQuestion(), L"Question?");
            EXPECT_EQ(chest->WrongLetters().empty(), solved);
        }
        // Starting a riddle makes no sound, even when it comes out solved.
        EXPECT_TRUE(chest->mSounds.empty());
    }
}

TEST_F(RiddleLettersTest, NewRiddleWithoutScrambleKeepsTheLettersButClearsTheLocks)
{
    const auto chest = MakeChest({{L"Q", L"GATE"}});
    // Hand-set letters that differ from the answer, so a new preparation or a changed column would
    // show up in the top row.
    chest->SetRiddle(L"GATE", {L"GXTE", L"GAXX", L"GEEA", L"GTAT"});
    chest->Lock(2);
    chest->NewRiddle(false);
    EXPECT_EQ(chest->ShownLetters(), L"GXTE");
    EXPECT_FALSE(chest->IsLocked(2));

    // Past the riddles read nothing is started.
    chest->SetRiddleIndex(1);
    // The earlier call cleared this lock. Finding it still set afterwards shows that NewRiddle
    // returned before touching anything.
    chest->Lock(2);
    chest->NewRiddle(true);
    EXPECT_EQ(chest->ShownLetters(), L"GXTE");
    EXPECT_TRUE(chest->IsLocked(2));
}

// A button's tooth is its id minus 6531, and its position is the tooth minus the answer's offset.
// Button 6534 is tooth 3, and with offset 2 it turns position 1.
TEST_F(RiddleLettersTest, LetterButtonsTurnThePositionUnderTheirTooth)
{
    // A four-letter answer stands on teeth 2 to 5 (buttons 6533 to 6536).
    struct Case {
        const char* name;
        std::vector<int> clicks;
        int locked; // -1: none
        bool busy;
        std::wstring shown;
        size_t sounds;
    };
    // No case spells GATE on the way, since solving would move the index and block further clicks.
    // Position 2 runs X, E, A, T, so one click shows E and four bring back X.
    const std::vector<Case> cases = {
        {"teeth left of the answer", {6531, 6532}, -1, false, L"GXXE", 0},
        {"teeth right of the answer", {6537, 6538}, -1, false, L"GXXE", 0},
        {"ids outside the buttons", {6530, 6539, 0}, -1, false, L"GXXE", 0},
        {"the given first letter", {6533}, -1, false, L"GXXE", 0},
        {"the second letter", {6534}, -1, false, L"GAXE", 1},
        {"the last letter", {6536}, -1, false, L"GXXX", 1},
        {"four clicks restore a position", {6535, 6535, 6535, 6535}, -1, false, L"GXXE", 4},
        {"a locked position", {6534, 6535}, 1, false, L"GXEE", 1},
        {"while busy", {6534, 6535}, -1, true, L"GXXE", 0},
    };
    const auto chest = MakeChest({{L"Q", L"GATE"}});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The chest is shared by the cases, so its letters are restored each time. This must come
        // before the busy state and the lock, which SetRiddle resets.
        chest->SetRiddle(L"GATE", {L"GXXE", L"GAEX", L"GEAA", L"GTTT"});
        chest->SetBusy(c.busy);
        if (c.locked >= 0)
            chest->Lock(c.locked);
        chest->mSounds.clear();
        ASSERT_EQ(chest->AnswerOffset(), 2);
        for (int id : c.clicks)
            chest->LetterButtonClicked(id);
        EXPECT_EQ(chest->ShownLetters(), c.shown);
        // The count covers accepted turns only; a refused click is silent.
        EXPECT_EQ(chest->mSounds, std::vector<std::string>(c.sounds, kSwitchSound));
        EXPECT_EQ(chest->GetRiddleIndex(), 0);
    }
}

TEST_F(RiddleLettersTest, TurningMovesEveryRowUpByOne)
{
    const auto chest = MakeChest({{L"Q", L"GATE"}});
    chest->SetRiddle(L"GATE", {L"GXTE", L"GAEX", L"GEAA", L"GTXT"});
    // The column X, A, E, T becomes A, E, T, X: the shown letter wraps round to the bottom row.
    chest->TurnLetter(1);
    EXPECT_EQ(chest->Column(1), L"AETX");
    // The first turn already made the top row read GATE, yet a direct call still turns the column.
    // Contrast this with button clicks, which are ignored once the riddle is solved.
    chest->TurnLetter(1);
    EXPECT_EQ(chest->Column(1), L"ETXA");
}

TEST_F(RiddleLettersTest, AnEightLetterAnswerFillsEveryTooth)
{
    const auto chest = MakeChest({{L"Q", L"LANTERNS"}});
    // Position 1 has A in row 1 and position 7 has S there, so one click on each completes the
    // word.
    chest->SetRiddle(L"LANTERNS", {L"LXNTERNX", L"LAXXXXXS", L"LNAAAAAA", L"LTTTTTTT"});
    // Eight letters leave no free teeth, so the button's tooth is the position itself.
    ASSERT_EQ(chest->AnswerOffset(), 0);
    chest->LetterButtonClicked(6531); // the given first letter
    EXPECT_EQ(chest->ShownLetters(), L"LXNTERNX");
    EXPECT_TRUE(chest->mSounds.empty());
    chest->LetterButtonClicked(6532);
    EXPECT_EQ(chest->ShownLetters(), L"LANTERNX");
    chest->LetterButtonClicked(6538);
    EXPECT_EQ(chest->ShownLetters(), L"LANTERNS");
    // The last riddle solved: the chest opens after the two switch sounds.
    EXPECT_EQ(std::count(chest->mSounds.begin(), chest->mSounds.end(), kSwitchSound), 2);
}

TEST_F(RiddleLettersTest, TheClickThatSpellsTheAnswerSolvesTheRiddleAndStopsInput)
{
    const auto chest = MakeChest({{L"Q1", L"LABEL"}, {L"Q2", L"GATE"}});
    // The repeated L: both are compared as letters only.
    chest->SetRiddle(L"LABEL", {L"LABEX", L"LXXXL", L"LLLLA", L"LEEEB"});
    // First button, plus offset 1 for five letters, plus position 4. That column is X, L, A, B, so
    // one click brings up the final L.
    chest->LetterButtonClicked(6531 + 1 + 4);
    EXPECT_EQ(chest->ShownLetters(), L"LABEL");
    EXPECT_TRUE(chest->IsSolved());
    EXPECT_TRUE(chest->IsBusy());
    // The index has moved to the next riddle while the solved word is still shown, so the two do
    // not refer to the same riddle at this moment.
    EXPECT_EQ(chest->GetRiddleIndex(), 1);
    // A second accepted click would replace the final L with A and add another sound; the busy
    // state prevents both.
    chest->LetterButtonClicked(6531 + 1 + 4);
    EXPECT_EQ(chest->ShownLetters(), L"LABEL");
    EXPECT_EQ(chest->mSounds, std::vector<std::string>(1, kSwitchSound));
}

TEST_F(RiddleLettersTest, SetLetterFixesAPositionAndSwapsTheLetterItTook)
{
    struct Case {
        const char* name;
        std::vector<std::wstring> rows;
        wchar_t letter;
        int position;
        std::wstring column; // the position's four rows afterwards
        bool solved;
    };
    // Position 1 reads X, A, E, E from the top. Asking for E takes it from row 2 and puts the X
    // there, giving E, A, X, E.
    const std::vector<std::wstring> open = {L"GXTX", L"GAEX", L"GEAA", L"GEXT"};
    const std::vector<Case> cases = {
        {"the letter from row 1", open, L'A', 1, L"AXEE", false},
        {"the first of two rows holding it", open, L'E', 1, L"EAXE", false},
        {"a letter no row holds: the old one is dropped", open, L'Q', 1, L"QAEE", false},
        {"the last wrong letter", {L"GATX", L"GAEX", L"GEXA", L"GEET"}, L'E', 3, L"EXAT", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The second riddle gives a solved case somewhere to advance to, so the index can go from
        // 0 to 1.
        const auto chest = MakeChest({{L"Q1", L"GATE"}, {L"Q2", L"LABEL"}});
        chest->SetRiddle(L"GATE", c.rows);
        chest->SetLetter(c.letter, c.position, true);
        EXPECT_EQ(chest->Column(c.position), c.column);
        EXPECT_TRUE(chest->IsLocked(c.position));
        EXPECT_EQ(chest->mSounds, std::vector<std::string>(1, kSwitchSound));
        EXPECT_EQ(chest->IsSolved(), c.solved);
        EXPECT_EQ(chest->GetRiddleIndex(), c.solved ? 1 : 0);
        EXPECT_EQ(chest->IsBusy(), c.solved);
        // A fixed position no longer turns.
        chest->mSounds.clear();
        // Solving leaves the chest busy. Clearing that makes the lock the only thing under test.
        chest->SetBusy(false);
        chest->TurnLetter(c.position);
        EXPECT_EQ(chest->Column(c.position), c.column);
        EXPECT_TRUE(chest->mSounds.empty());
    }
}

// For LABEL shown as LBBEA, positions 1 and 4 differ, which gives BA. Repeated wrong letters are
// kept, and case counts, so a lower-case letter is wrong against its capital.
TEST_F(RiddleLettersTest, WrongLettersAreTheWronglyShownLettersInPositionOrder)
{
    const std::vector<std::tuple<std::wstring, std::wstring, std::wstring>> cases = {
        {L"LABEL", L"LABEL", L""},  {L"LABEL", L"LBBEA", L"BA"}, {L"LABEL", L"LLLLE", L"LLLE"},
        {L"ŻÓŁW", L"Żółw", L"ółw"}, {L"A", L"A", L""},
    };
    const auto chest = MakeChest({{L"Q", L"GATE"}});
    for (size_t k = 0; k < cases.size(); ++k) {
        const auto& [answer, shown, wrong] = cases[k];
        SCOPED_TRACE(testing::Message() << "case " << k);
        // Only the top row is given, as wrong letters are judged on the shown row. The answer set
        // here replaces GATE for the comparison.
        chest->SetRiddle(answer, {shown});
        EXPECT_EQ(chest->WrongLetters(), wrong);
    }
}

} // namespace
} // namespace Lume::Testing
