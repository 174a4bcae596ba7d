// The rotation puzzle screen. This holds the board (the level description
// read from the stage scene's variables, the inlet and outlet on the ring
// around the grid, the building of the cells and the flow check that
// completes a stage) and the screen's life cycle (RotateScreen.cpp): start,
// set-up after the fade, stage completion, skip, leave and the stage index
// kept in the profile; the board's clips and buttons, the stage-finish
// animations, the hint and the tutorial (RotateScreen.cpp, RotateHint.cpp).
#pragma once

#include "game/TakeUseGamesBase.h"
#include "minigames/RotateBoard.h"
#include "resources/ResourceGroups.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

class ActiveObject;
class TCommand;

namespace Lume {
class ButtonWidget;
class Color;
class Image;
} // namespace Lume

class TRotateGame : public TakeUseGamesBase {
public:
    // The delay of a stage's set-up after a reset, and of the reset area's
    // unlock after a set-up; the pause of the stage-finish animation.
    static constexpr float kResetSetUpDelay = 0.1f;
    static constexpr float kResetUnlockDelay = 4.0f;
    static constexpr float kStageFinishTime = 3.0f;
    // The end button's count-down once the tutorial is done.
    static constexpr float kEndButtonCountdown = 60.0f;
    // A piece's quarter turn: its speed and time, and when it counts as still.
    static constexpr float kTurnSpeed = -360.0f;
    static constexpr float kTurnTime = 0.25f;
    static constexpr float kTurnEndTime = 0.24f;
    // The board is always shown this many pixels high.
    static constexpr int kBoardHeight = 420;
    // The first cell's button id; cell (r, c) has kCellButtonBase + r * cols + c.
    static constexpr int kCellButtonBase = 2000;
    // The button ids that leave the screen.
    static constexpr int kLeaveButton1 = 1050;
    static constexpr int kLeaveButton2 = 1051;

    // The largest side a level may give; a larger or non-positive size
    // falls back to the default level.
    static constexpr int kMaxSide = 32;
    static constexpr int kDefaultSide = 5;

    // Looks up the group, makes the scene current, loads the localized texts
    // and the stage scene, and reads the stored stage index.
    TRotateGame(Lume::LumeAppBase* app, const std::string& sceneFile);
    ~TRotateGame() override;

    std::string GetTypeName() const override { return "TRotateGame"; }
    const std::string& GetSceneFile() const { return msSceneFile; }
    // The profile key of the stage index: scene file + "TRotateGame".
    std::string ProfileKey() const;
    void SetFinishCallback(std::function<void()> onFinish) { mOnFinish = std::move(onFinish); }

    // --- Life cycle (RotateScreen.cpp) ---
    // The first set-up queued behind the fade, the group queued, the start sound.
    void AddedToManager(Lume::WidgetManager* manager) override;
    // Stops the oil sound and stores the stage index before the base.
    void RemovedFromManager(Lume::WidgetManager* manager) override;
    // The base's tick, then a redraw: the board is drawn every tick.
    void UpdateTick() override;
    void Draw(Lume::Graphics* g) override;
    // A new set-up of the same stage, with the reset sound.
    void Start() override;
    // The leave: the fade, then the statistics (unless re-opening) and the
    // screen's removal; the exit callback at once.
    void Leave() override;
    // Every stage counted done at once: the location hears the end, the
    // statistics get it as not completed.
    void SkipGame() override;
    // The set-up queued after delay: the fade's time for the first, else 0.1 s.
    void ResetBoard(bool first);
    // The queued set-up of a stage.
    void SetUpBoard();
    // The leave, then the finish callback.
    void Finish();
    // The end-button count-down once the tutorial is done.
    void CheckEndButton();
    // The image of a board piece; logged when missing.
    Lume::Image* LoadBoardImage(const std::string& id);
    // A click on a cell's button turns its piece; 1050 and 1051 leave.
    void OnButtonEvent(int id) override;
    // Sparks along the stage's solution path, one step after the other.
    bool ShowHintNow() override;
    // No held item follows the pointer over the board's buttons.
    void ButtonMouseMove(int id, int x, int y) override { (void)id, (void)x, (void)y; }

    // --- Stage-finish animation (RotateScreen.cpp) ---
    // Moves hinge a's clips and its tube to the hinge's column of this stage.
    void PlaceHinge(int hinge);
    // The hinge shown open; the next one starts to glow.
    void OpenHinge(int hinge, bool instant);
    void TintTube(const std::string& clipName, const Lume::Color& color);
    void PlayStageFinish();
    void PourSpoutOil();
    void EndSpoutOil();
    void PourOutletOil();
    void EndOutletOil();

    // --- Tutorial (RotateHint.cpp) ---
    void StartTutorial();
    void TutorialPointPipe();
    void TutorialAfterPipe();
    void TutorialPointReset();
    void TutorialAfterReset();
    void TutorialPointHinge();
    void TutorialPointQuestion();
    void TutorialPointBottom();
    void EndTutorial();

    // The level description of a stage (0-based) from the current scene's
    // variables; the default level when "Level<stage>" is missing.
    void LoadLevel(int stage);
    void LoadDefaultLevel();
    // Attaches the terminal to the ring around the board at (x, y), the board
    // covering 1 .. width by 1 .. height; false, and the terminal left without
    // neighbours, when the point is not on the ring.
    bool PlaceTerminal(sRotateCell& terminal, int x, int y);
    // Makes the terminal's neighbour point back at it.
    void LinkTerminal(sRotateCell& terminal);
    // The cell's piece from its kind (a random one for kind 0), with its
    // in-grid neighbours and its openings as built, before any scramble.
    void BuildCell(int row, int col);
    // Every cell in row order, then both terminals linked: a board without
    // clips, so nothing is scrambled.
    void BuildCells();
    // Resets every piece to white, traces the oil from the inlet and completes
    // the stage when it reaches the outlet.
    void CheckFlow();
    // Counts the stage done once: the stage index moves on and the opening
    // location hears (stage, all done).
    void CompleteStage(bool withEffects);

    sRotateGrid mGrid;
    sRotateCell mStart;
    sRotateCell mEnd;
    int32_t miCols = 0;
    int32_t miRows = 0;
    // Hint step number → cell as (column, row).
    std::map<int32_t, std::pair<float, float>> mHintSteps;

    int32_t miLevel = 0;
    int32_t miLevelCount = 1;
    bool mbAllDone = false;
    bool mbStageDone = false;
    // One-stage mode; set by the opening location after construction.
    bool mbOneStage = false;
    bool mbTutorial = false;
    // The tutorial's chain is running: set by its first step, cleared when a
    // set-up stops it.
    bool mbTutorialMode = false;
    bool mbBoardLocked = false;
    bool mbResetLocked = false;
    bool mbFirstSetUp = true;
    int32_t miCellWidth = 0;
    int32_t miCellHeight = 0;
    std::shared_ptr<ActiveObject> mResetArea;
    // The first cell's button, the tutorial's target; the buttons of the
    // current board, which leave the window at the next set-up.
    std::shared_ptr<Lume::ButtonWidget> mFirstButton;
    std::vector<std::shared_ptr<Lume::ButtonWidget>> mCellButtons;
    std::function<void(int, bool)> mOnStage;
    std::function<void()> mOnExit;
    std::function<void()> mOnFinish;
    Lume::ResourceGroupRef mGroup;

    void OnResetAreaClicked();

protected:
    // The set-up's board: cells, clips, scramble, buttons, scaling.
    void BuildBoard(int x0, int y0);
    void RemoveCellButtons();
    // Ends a running tutorial: its pending callbacks, box and arrow.
    void StopTutorial();

    // The queued set-up of the next stage, called off by a skip.
    std::shared_ptr<TCommand> mNextStage;
    std::string msSceneFile;
    sSubGame mSubGame;
};
