#include "minigames/RiddleGame.h"

#include "app/LumeAppBase.h"
#include "app/common/Log.h"
#include "minigames/MinigameFrame.h"

#include <algorithm>

namespace {

const sMinigameFrameValues& RiddleFrameValues()
{
    static const sMinigameFrameValues& values = *FindMinigameFrameValues("TRiddleGame");
    return values;
}

} // namespace

TRiddleGame::TRiddleGame(const std::string& riddleName, const std::string& letter, Lume::LumeAppBase* app,
                         bool ownGroup)
    : TakeUseGamesBase(app), msRiddleName(riddleName), msLetter(letter), mbOwnGroup(ownGroup)
{
    if (app) {
        app->LoadProperties("properties\\localized\\" + msRiddleName + ".xml", false);
        app->LoadProperties("properties\\localized\\Riddle_Common.xml", false);
    }
    ReadRiddles();
    mbWon = false;
    mbPrepared = false;
    // The stored index is kept within the riddles read.
    const int32_t last = std::max<int32_t>(int32_t(mRiddles.size()) - 1, 0);
    miRiddle = ReadProgress(ProfileKey(), RiddleFrameValues().keyDefault, 0, last);
}

TRiddleGame::~TRiddleGame() = default;

std::string TRiddleGame::ProfileKey() const
{
    return MinigameProfileKey(RiddleFrameValues(), msLetter);
}

void TRiddleGame::ReadRiddles()
{
    Lume::LumeAppBase* app = GetApp();
    if (!app)
        return;
    for (int n = 1; n <= kMaxRiddles; ++n) {
        const std::string number = std::to_string(n);
        sRiddle riddle;
        riddle.question = app->GetStringDefault("QUEST_" + msLetter + "_" + number, std::wstring());
        if (riddle.question.empty())
            break;
        const std::string answerKey = "ANSWER_" + msLetter + "_" + number;
        riddle.answer = app->GetString(answerKey);
        // The chest has a tooth, and a lock, for each of at most eight letters.
        if (riddle.answer.empty() || riddle.answer.size() > size_t(kTeeth)) {
            Lume::LogFormat("Zagadka: odpowiedź %s ma %d liter (dozwolone 1..%d); zagadka pominięta",
                            answerKey.c_str(), int(riddle.answer.size()), kTeeth);
            continue;
        }
        mRiddles.push_back(std::move(riddle));
    }
}

// Drawing of the texts and the signs belongs to the screen's set-up.
void TRiddleGame::ShowAnswer() {}

void TRiddleGame::ShowQuestion() {}

void TRiddleGame::RiddleSolved(bool report)
{
    (void)report;
    mbBusy = true;
    ++miRiddle;
}
