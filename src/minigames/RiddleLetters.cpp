// The letter wheels of the riddle chest: preparing a riddle, turning, the
// solved test and the hint's fix of one position.
#include "minigames/RiddleGame.h"

#include "common/MersenneTwister.h"
#include "common/RuntimeRand.h"

#include <algorithm>

namespace {

// Keeps a column of letters for each answer position, with row 0 as the letter on show.
// PrepareRiddle fills the columns; TurnLetter and SetLetter reorder one, redraw and then test row
// 0 against the answer. A match goes to RiddleSolved, which sets mbBusy, and LetterButtonClicked
// drops clicks while that is set.
constexpr const char* kRiddleLettersSwitchSound = "SOUND_ANCIENT_CHEST_SWITCH_LETTER";

} // namespace

void TRiddleGame::PrepareRiddle()
{
    if (miRiddle < 0 || miRiddle >= int32_t(mRiddles.size()))
        return;
    const sRiddle& riddle = mRiddles[size_t(miRiddle)];
    mQuestion = riddle.question;
    mAnswer = riddle.answer;
    miAnswerLength = std::min<int32_t>(int32_t(mAnswer.size()), kTeeth);
    mLetters = {};

    // The different letters in the order they first occur.
    std::wstring different;
    for (int i = 0; i < miAnswerLength; ++i)
        if (different.find(mAnswer[size_t(i)]) == std::wstring::npos)
            different.push_back(mAnswer[size_t(i)]);
    const size_t count = different.size();

    for (int i = 0; i < miAnswerLength; ++i) {
        // Each position shuffles the order the previous one left.
        Lume::RuntimeShuffle(different.begin(), different.end());
        // With fewer than four different letters the rows repeat them.
        bool holdsAnswer = false;
        for (int row = 0; row < kRows; ++row) {
            // ANNA has two different letters, so the rows of a position read A N A N or N A N A.
            mLetters[row][i] = different[size_t(row) % count];
            holdsAnswer = holdsAnswer || mLetters[row][i] == mAnswer[size_t(i)];
        }
        // Only with more different letters than rows can the shuffle miss the right one. It then
        // replaces a random row, so the position can still be solved.
        if (!holdsAnswer)
            mLetters[Lume::RandomInt(kRows)][i] = mAnswer[size_t(i)];
    }
    // Position 0 is given away: all its rows hold the right letter, and TurnLetter refuses to turn
    // it.
    if (miAnswerLength > 0)
        for (int row = 0; row < kRows; ++row)
            mLetters[row][0] = mAnswer[0];
}

void TRiddleGame::NewRiddle(bool scramble)
{
    ReportStageStart();
    if (miRiddle >= int32_t(mRiddles.size()))
        return;
    if (scramble) {
        // An answer like AAA, or an empty one, counts as solved however it is shuffled, so this
        // count ends the loop.
        int preparations = 0;
        do {
            PrepareRiddle();
            ++preparations;
        } while (IsSolved() && preparations < kMaxPreparations);
    }
    mLocked.fill(false);
    ShowAnswer();
    ShowQuestion();
}

bool TRiddleGame::IsSolved() const
{
    for (int i = 0; i < miAnswerLength; ++i)
        if (mLetters[0][i] != mAnswer[size_t(i)])
            return false;
    return true;
}

void TRiddleGame::SetLetter(wchar_t letter, int position, bool report)
{
    if (position < 0 || position >= miAnswerLength)
        return;
    // The old letter goes to the row the new one came from, so the column keeps its letters: A B C
    // D set to C becomes C B A D.
    const wchar_t old = mLetters[0][position];
    mLetters[0][position] = letter;
    for (int row = 1; row < kRows; ++row) {
        if (mLetters[row][position] == letter) {
            mLetters[row][position] = old;
            break;
        }
    }
    mLocked[position] = true;
    ShowAnswer();
    PlaySound(kRiddleLettersSwitchSound, 0, 1.0);
    if (IsSolved())
        RiddleSolved(report);
}

std::wstring TRiddleGame::WrongLetters() const
{
    std::wstring wrong;
    for (int i = 0; i < miAnswerLength; ++i)
        if (mLetters[0][i] != mAnswer[size_t(i)])
            wrong.push_back(mLetters[0][i]);
    return wrong;
}

std::wstring TRiddleGame::ShownLetters() const
{
    return std::wstring(mLetters[0].begin(), mLetters[0].begin() + miAnswerLength);
}

void TRiddleGame::TurnLetter(int position)
{
    if (position <= 0 || position >= miAnswerLength || mLocked[position])
        return;
    const wchar_t first = mLetters[0][position];
    for (int row = 0; row + 1 < kRows; ++row)
        mLetters[row][position] = mLetters[row + 1][position];
    mLetters[kRows - 1][position] = first;
    ShowAnswer();
    PlaySound(kRiddleLettersSwitchSound, 0, 1.0);
    if (IsSolved())
        RiddleSolved(true);
}

void TRiddleGame::LetterButtonClicked(int id)
{
    if (id < kFirstLetterButton || id >= kFirstLetterButton + kTeeth || mbBusy)
        return;
    // Buttons count teeth, positions count letters: with an offset of 2, button 3 turns position
    // 1. TurnLetter drops the teeth beside the word.
    TurnLetter(id - kFirstLetterButton - AnswerOffset());
}
