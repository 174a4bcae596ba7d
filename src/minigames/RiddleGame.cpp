/*
 * Fills the chest's riddle list from numbered question and answer texts, leaving it as it is
 * without an application.
 */
#include "minigames/RiddleGame.h"

#include "app/LumeAppBase.h"
#include "common/Log.h"

void TRiddleGame::ReadRiddles()
{
    Lume::LumeAppBase* app = GetApp();
    if (!app)
        return;
    for (int n = 1; n <= kMaxRiddles; ++n) {
        const std::string number = std::to_string(n);
        sRiddle riddle;
        riddle.question = app->GetStringDefault("QUEST_" + msLetter + "_" + number, std::wstring());
        // The first missing question ends the list: with questions 1 and 3 only, just riddle 1 is
        // read.
        if (riddle.question.empty())
            break;
        const std::string answerKey = "ANSWER_" + msLetter + "_" + number;
        riddle.answer = app->GetString(answerKey);
        // The chest has a tooth, and a lock, for each of at most eight letters.
        if (riddle.answer.empty() || riddle.answer.size() > size_t(kTeeth)) {
            Lume::LogFormat("Zagadka: odpowiedź %s ma %d liter (dozwolone 1..%d); zagadka pominięta",
                            answerKey.c_str(), int(riddle.answer.size()), kTeeth);
            // Later riddles move up: if riddle 2 is dropped, riddle 3 takes index 1.
            continue;
        }
        mRiddles.push_back(std::move(riddle));
    }
}
