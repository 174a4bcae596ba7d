// One horizontal run of pixels, the unit in which polygon fills hand their
// scan lines to an image.
#pragma once

namespace Lume {

struct Span {
    int y = 0;
    int x = 0;
    int width = 0;
};

} // namespace Lume
