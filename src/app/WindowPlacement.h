// Where the main window goes on the desktop: a saved position kept inside the
// usable area, or centred a little above the middle.
#pragma once

#include "platform/Desktop.h"

namespace Lume {

struct WindowPosition {
    int x = 0;
    int y = 0;
};

// The outer frame's top-left corner for a window of outerWidth x outerHeight.
// preferredX -1 means centred.
WindowPosition PlaceWindow(int preferredX, int preferredY, int outerWidth, int outerHeight,
                           const Platform::DesktopArea& workArea);

} // namespace Lume
