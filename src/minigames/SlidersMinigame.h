// The sliding-block puzzle screen: the screen's class-wide board values, its
// nested board class (SlidersBoard.h), the loading of a stage's level file
// into a new board (SlidersLevel.cpp) and the screen's life cycle on the
// minigame frame (SlidersScreen.cpp): start, set-up after the fade, stages,
// reset, finish, skip, leave and the stage kept in the profile, and the
// tutorial; the hint search is in SlidersHint.h.
#pragma once

#include "game/TakeUseGamesBase.h"
#include "resources/ResourceGroups.h"

#include <functional>
#include <memory>
#include <string>

class ActiveObject;
class Clip;

namespace Lume {
class XMLParser;
}

class SlidersMinigame : public TakeUseGamesBase {
public:
    class SlidersGame;

    // The scene values shared by every board of the screen (read at each
    // set-up, kept for the run): one cell in the board clip's units, the
    // interior's width on screen, the slide speed in cells per second, and
    // the number of floor tile pictures.
    struct sBoardValues {
        float BoardCellSize = 64.0f;
        float BoardSize = 420.0f;
        float SlidingSpeed = 8.0f;
        int NoOfDifferentTiles = 1;
    };
    static sBoardValues& BoardValues();

    SlidersMinigame(Lume::LumeAppBase* app, const std::string& instance);
    ~SlidersMinigame() override;

    std::string GetTypeName() const override { return "SlidersMinigame"; }
    const std::string& GetInstance() const { return msInstance; }
    // "SlidersMinigame" + instance + "_LAST_STAGE".
    std::string ProfileKey() const;
    void SetFinishCallback(std::function<void()> onFinish) { mfOnFinish = std::move(onFinish); }

    // --- Life cycle (SlidersScreen.cpp) ---
    // The stages an instance plays.
    static constexpr int kStages = 3;
    static constexpr float kEndButtonCountdown = 60.0f;
    // The start, then the group looked up and queued.
    void AddedToManager(Lume::WidgetManager* manager) override;
    // The base first, then the stage stored.
    void RemovedFromManager(Lume::WidgetManager* manager) override;
    void Draw(Lume::Graphics* g) override;
    // The screen's sub-game made current and emptied, with a new scene.
    void Reset() override;
    // The fade, the reset, the set-up after the fade.
    void Start() override;
    // The leave: the fade, then the statistics as they stand now and the removal.
    void Leave() override;
    // Finished unsolved.
    void SkipGame() override;
    // The queued set-up: scene, bar, values, reset button, the current stage.
    void SetUpScene();
    // The completed stages' counters shown.
    void ShowStageCounters();
    // The location's callback, the finish sound, the leave.
    void Finish(bool solved);
    void OnResetClicked();
    // The end-button count-down once the tutorial is done.
    void OnTutorialDone();
    // The board's hint; false without a board.
    bool ChooseHint() override;
    // Every press reaches the board, whose arrows slide its blocks.
    void OnButtonEvent(int id) override;
    // One step of the tutorial, 0 .. 5, each started by the box or the arrow
    // of the step before; nothing once the profile has completed it, and
    // nothing for another number.
    void ShowTutorialStep(int step);
    // Where the tutorial's cubby and reset texts stand.
    static constexpr float kTutorialCubbyY = 526.0f;
    static constexpr float kTutorialResetX = 512.0f;
    static constexpr float kTutorialResetY = 75.0f;
    bool IsSolved() const { return mbSolved; }
    bool AreAllStagesDone() const { return mbAllStagesDone; }

    // --- Level files ---
    // The limits of a level: the board's side, the blocks' lengths and count.
    static constexpr int kMinDimension = 2;
    static constexpr int kMaxDimension = 7;
    static constexpr int kMinLength = 2;
    static constexpr int kMaxLength = 3;
    static constexpr int kMaxSliders = 20;
    // The swap of the old board for the new one after a stage or a reset.
    static constexpr float kBoardSwapTime = 0.5f;

    // "properties\\MinigameInstances\\SlidersMinigameLevels\\SlidersMinigameLevel_<instance>_<stage>.xml".
    std::string LevelFilePath() const;
    // Keeps a copy of the old board on show for delay seconds, reads the
    // current stage's file into a new board and, when it was read whole,
    // binds the key's arrival, refreshes the bar, starts the board's effect,
    // reports the stage start and makes the reset button active.
    void LoadLevel(float delay);
    // True when the root was read and the board built; any error is logged
    // and what was built before it stays.
    bool ParseLevelFile();
    void ParseSliders(Lume::XMLParser& parser);
    // The floor tiles and the exit's lock picture under "_root.BoardBackground".
    void BuildBoardBackground(int dimension, int exitCol);
    // A new board under "_root.Board" as "SlidersBoardTransform", scaled to
    // BoardSize, with its exit under exitCol.
    void CreateGame(int dimension, int exitCol);
    void MoveOldBoardAside();
    void RemoveOldBoard();
    void SendNewBoardBack();
    void BringNewBoardForward();
    // The key has entered the cubby: it flies to the stage's counter and,
    // after the counter's fade, the next stage or the finish.
    virtual void OnKeyInCubby(bool solved);

    int GetStage() const { return miStage; }
    void SetStage(int stage) { miStage = stage; }
    const std::shared_ptr<SlidersGame>& GetGame() const { return mpGame; }
    const std::shared_ptr<Clip>& GetBoardBackground() const { return mpBoardBackground; }
    const std::string& GetLevelFile() const { return msLevelFile; }
    void SetResetButton(std::shared_ptr<ActiveObject> button) { mpResetButton = std::move(button); }

protected:
    std::string msInstance;
    std::shared_ptr<ActiveObject> mpResetButton;
    std::shared_ptr<SlidersGame> mpGame;
    int miStage = 1;
    std::shared_ptr<Clip> mpBoardBackground;
    std::string msLevelFile;

    sSubGame mSubGame;
    Lume::ResourceGroupRef mGroup;
    bool mbSolved = false;
    bool mbAllStagesDone = false;
    float mfStageCounterFadeTime = 2.0f;
    // What follows the counter's fade (the next stage or the finish), until it
    // runs or a skip calls it off.
    std::shared_ptr<TCommand> mpStageStep;
    std::function<void()> mfOnFinish;
    // The instance "TEMP" plays without the tutorial.
    bool mbTemp = false;
};
