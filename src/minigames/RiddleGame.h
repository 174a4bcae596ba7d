// The riddle chest. This holds the riddles read from the chest's texts, the
// four-letter wheels of the answer's positions (RiddleLetters.cpp), turning,
// the solved test and the hint's fix of one position; the screen
// (RiddleScreen.cpp): start, set-up after the fade, the teeth, the letter
// buttons, the question and answer texts, the signs, the next riddle, the
// finish with the chest's opening, skip, leave and the riddle index kept in
// the profile; and the hint and the first-time tutorial (RiddleHint.cpp).
#pragma once

#include "game/TakeUseGamesBase.h"

#include "resources/ResourceGroups.h"

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class ClipBase;

namespace Lume {
class ButtonWidget;
class TRenderableString;
} // namespace Lume

class TRiddleGame : public TakeUseGamesBase {
public:
    struct sRiddle {
        std::wstring answer;
        std::wstring question;
    };

    // The end button's count-down.
    static constexpr float kEndButtonCountdown = 60.0f;
    // The chest's teeth: the longest answer it shows.
    static constexpr int kTeeth = 8;
    // Candidate letters per position; row 0 is the one shown.
    static constexpr int kRows = 4;
    static constexpr int kColumns = 20;
    // The riddles a chest asks at most.
    static constexpr int kMaxRiddles = 4;
    // A new riddle is prepared again while it comes out solved, this often in all.
    static constexpr int kMaxPreparations = 100;
    // The letter buttons over the teeth, left to right.
    static constexpr int kFirstLetterButton = 6531;
    // The pause before the next riddle, and the chest's opening before the leave.
    static constexpr float kNextRiddleDelay = 3.0f;
    static constexpr float kOpenChestTime = 6.0f;
    // The teeth slide apart for this long; the item shows after it.
    static constexpr float kTeethMoveTime = 4.5f;
    // How far the outer pair of teeth slides; pair k (1..4) slides k times this.
    static constexpr float kTeethPairDrop = 47.0f;
    // A hint's fix comes this long after the press.
    static constexpr float kHintFixDelay = 1.0f;
    // The hint spark's spiral: its speed, and its start from a tooth's corner.
    static constexpr float kHintSpiralSpeed = 40.0f;
    static constexpr float kHintSparkX = 30.0f;
    static constexpr float kHintSparkY = 27.0f;
    // The question's wrap width; the answer's letters sit this far into a tooth.
    static constexpr int kQuestionWrap = 510;
    static constexpr int kLetterInset = 32;
    // The tooth width when the tooth picture is missing.
    static constexpr int kDefaultToothWidth = 64;
    static constexpr const char* kTutorialName = "AncientChest";

    // Loads the chest's localized texts ("properties\\localized\\" + riddle
    // name + ".xml", then "properties\\localized\\Riddle_Common.xml"), reads
    // its riddles and, with an active profile, the stored riddle index.
    TRiddleGame(const std::string& riddleName, const std::string& letter, Lume::LumeAppBase* app,
                bool ownGroup);
    ~TRiddleGame() override;

    std::string GetTypeName() const override { return "TRiddleGame"; }

    // The profile key of the riddle index: letter + "TRiddleGame".
    std::string ProfileKey() const;
    // Told once, with true, when the chest is solved or skipped.
    void SetFinishCallback(std::function<void(bool)> onFinish) { mOnFinish = std::move(onFinish); }

    // --- Life cycle (RiddleScreen.cpp) ---
    // The set-up queued behind the fade; the own group queued.
    void AddedToManager(Lume::WidgetManager* manager) override;
    // Stores the riddle index (at most 3) before the base.
    void RemovedFromManager(Lume::WidgetManager* manager) override;
    // Redrawn every tick.
    void UpdateTick() override;
    void Draw(Lume::Graphics* g) override;
    // The base's buttons, then a letter button's click (LetterButtonClicked).
    void ButtonDepress(int id, int button) override;
    // The set-up after the fade.
    void Start() override;
    // The leave: the fade, then the removal and the statistics.
    void Leave() override;
    // Finishes at once, as a win does for the location.
    void SkipGame() override;
    // The queued set-up of the chest at the stored riddle.
    void SetUp();
    // The riddle after a solved one: a new riddle and input again.
    void StartNextRiddle();
    // The chest is done (won or skipped): the location is told, the chest
    // opens and the screen leaves once it has.
    void Finish(bool won);
    // The end-button count-down once the tutorial is done.
    void CheckEndButton();

    // --- The chest's pictures (RiddleScreen.cpp) ---
    // The width of one tooth: the cel width of the first tooth's picture.
    int ToothWidth() const;
    // The eight tooth clips under "_root.Teeth".
    void AddTeeth();
    // Eight invisible, hit-testable buttons over the teeth at "_root.Answer".
    void CreateLetterButtons();
    void ClearLetterButtons();
    // The question text and its shadow of every riddle, in riddle order.
    void BuildQuestionTexts();
    // Sign n (0..3) lights up with its particle; ShowSolvedSign lights it at once.
    void LightSign(int n);
    void ShowSolvedSign(int n);
    // The teeth slide apart and the item shows; answers the time it takes.
    float OpenChest();

    // --- Hint and tutorial (RiddleHint.cpp) ---
    // Refused (false) while busy; otherwise GiveHint.
    bool ShowHintNow() override;
    // Fixes 1, 2 or 3 wrong positions, by the number of wrong letters.
    void GiveHint();
    // The spark's spiral over the tooth of position p, and the fix 1.0 s later.
    void HintLetter(int position);
    // The tutorial's steps 0..2, shown once per profile for all chests.
    void TutorialStep(int step);
    // The chest shows no start hint.
    void ShowStartHint() override;

    // --- The letter model ---
    // Question, answer and letters of riddle miRiddle; nothing for an index
    // past the riddles read.
    void PrepareRiddle();
    // Starts riddle miRiddle: with scramble, prepared again while it comes out
    // solved (at most kMaxPreparations times); the locks are cleared.
    void NewRiddle(bool scramble);
    // Row 0 spells the answer (an empty answer counts as solved).
    bool IsSolved() const;
    // The hint's fix: position shows letter, the row that held it gets the
    // old one, the position is locked; the sound, and the solved test.
    void SetLetter(wchar_t letter, int position, bool report);
    // The shown letters that are wrong, in position order.
    std::wstring WrongLetters() const;
    // Turns the wheel of position p by one (row 1 comes to row 0); the given
    // first letter, a locked position and positions outside the answer stay.
    void TurnLetter(int position);
    // A click on letter button id (kFirstLetterButton .. + 7): the answer
    // position under that tooth turns; ignored while busy.
    void LetterButtonClicked(int id);
    // The first tooth of the centred answer: (8 - length) / 2.
    int AnswerOffset() const { return (kTeeth - miAnswerLength) / 2; }

    // --- Screen hooks the model calls ---
    void ShowAnswer();
    void ShowQuestion();
    // The current riddle is solved: input stops and the next riddle is due.
    void RiddleSolved(bool report);

    const std::vector<sRiddle>& GetRiddles() const { return mRiddles; }
    int GetRiddleIndex() const { return miRiddle; }
    const std::wstring& GetAnswer() const { return mAnswer; }
    const std::wstring& GetQuestion() const { return mQuestion; }
    int GetAnswerLength() const { return miAnswerLength; }
    wchar_t GetLetter(int row, int position) const { return mLetters[row][position]; }
    // The shown letters of the answer's positions.
    std::wstring ShownLetters() const;
    bool IsLocked(int position) const { return mLocked[position]; }
    bool IsBusy() const { return mbBusy; }
    bool IsWon() const { return mbWon; }
    const std::vector<std::shared_ptr<Lume::ButtonWidget>>& GetLetterButtons() const
    {
        return mLetterButtons;
    }
    const std::array<std::shared_ptr<ClipBase>, kTeeth>& GetTeeth() const { return mTeeth; }
    const std::vector<std::shared_ptr<Lume::TRenderableString>>& GetQuestionTexts() const
    {
        return mQuestionTexts;
    }
    Scene* GetChestScene() const { return mSubGame.mScene.get(); }

protected:
    void ReadRiddles();

    std::string msRiddleName;
    std::string msLetter;
    bool mbOwnGroup = false;

    std::vector<sRiddle> mRiddles;
    int32_t miRiddle = 0;
    std::wstring mQuestion;
    std::wstring mAnswer;
    int32_t miAnswerLength = 0;
    std::array<std::array<wchar_t, kColumns>, kRows> mLetters{};
    std::array<bool, kTeeth> mLocked{};

    bool mbBusy = false;
    bool mbPrepared = false;
    bool mbWon = false;

    std::array<std::shared_ptr<ClipBase>, kTeeth> mTeeth{};
    std::vector<std::shared_ptr<Lume::ButtonWidget>> mLetterButtons;
    std::vector<std::shared_ptr<Lume::TRenderableString>> mQuestionTexts;

    std::function<void(bool)> mOnFinish;
    Lume::ResourceGroupRef mGroup;
    sSubGame mSubGame;
};
