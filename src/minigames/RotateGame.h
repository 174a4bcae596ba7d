// The rotation puzzle screen. This holds what the board needs: the
// board's members, the level description read from the stage scene's
// variables, the inlet and outlet on the ring around the grid, the building
// of the cells and the flow check that completes a stage. The screen's own
// set-up, clicks, stage finish and leave grow here.
#pragma once

#include "game/TakeUseGamesBase.h"
#include "minigames/RotateBoard.h"

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <utility>

class TRotateGame : public TakeUseGamesBase {
public:
    // The largest side a level may give; a larger or non-positive size
    // falls back to the default level.
    static constexpr int kMaxSide = 32;
    static constexpr int kDefaultSide = 5;

    TRotateGame(Lume::LumeAppBase* app, const std::string& sceneFile);
    ~TRotateGame() override;

    std::string GetTypeName() const override { return "TRotateGame"; }
    const std::string& GetSceneFile() const { return msSceneFile; }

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
    std::function<void(int, bool)> mOnStage;

protected:
    std::string msSceneFile;
};
