// The sliding-block puzzle screen. This holds the part the board needs: the
// screen's class-wide board values and its nested board class
// (SlidersBoard.h). The screen's own set-up, stages and finish grow here.
#pragma once

#include "game/TakeUseGamesBase.h"

#include <memory>
#include <string>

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

protected:
    std::string msInstance;
};
