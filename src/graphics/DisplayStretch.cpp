/*
 * Converts a point from the game's logical screen to client coordinates; one function without
 * state picks scale and offset anew from the DisplayStretch passed in.
 */
#include "graphics/DisplayStretch.h"

namespace Lume {

StretchedPoint GameToWindow(const DisplayStretch& stretch, float x, float y)
{
    if (stretch.nativeSize || stretch.gameWidth <= 0.0f || stretch.gameHeight <= 0.0f ||
        stretch.clientWidth <= 0.0f || stretch.clientHeight <= 0.0f)
        return {x, y};
    const float sx = stretch.clientWidth / stretch.gameWidth;
    const float sy = stretch.clientHeight / stretch.gameHeight;
    // Compared as cross products so that equal aspects stay equal in floats.
    const float clientByGame = stretch.clientWidth * stretch.gameHeight;
    const float gameByClient = stretch.gameWidth * stretch.clientHeight;
    if (clientByGame == gameByClient)
        return {x * sx, y * sy};
    // Game 1024 x 768 in a 1920 x 1080 client: 1474560 exceeds 1105920, sy is 1.40625, the frame
    // is 1440 wide and x gains 240.
    if (clientByGame > gameByClient) {
        const float unused = stretch.clientWidth - stretch.gameWidth * sy;
        return {x * sy + unused / 2.0f, y * sy};
    }
    const float unused = stretch.clientHeight - stretch.gameHeight * sx;
    return {x * sx, y * sx + unused / 2.0f};
}

} // namespace Lume
