#include "minigames/SlidersMinigame.h"

#include "minigames/SlidersBoard.h"

SlidersMinigame::sBoardValues& SlidersMinigame::BoardValues()
{
    static sBoardValues values;
    return values;
}

SlidersMinigame::SlidersMinigame(Lume::LumeAppBase* app, const std::string& instance)
    : TakeUseGamesBase(app), msInstance(instance)
{
}

SlidersMinigame::~SlidersMinigame() = default;
