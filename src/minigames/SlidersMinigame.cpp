/*
 * Holds the one set of board values, created on first use.
 */
#include "minigames/SlidersMinigame.h"

#include "minigames/SlidersBoard.h"

SlidersMinigame::sBoardValues& SlidersMinigame::BoardValues()
{
    static sBoardValues values;
    return values;
}
