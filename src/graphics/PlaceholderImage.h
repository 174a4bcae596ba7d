// The image a drawing context made without one draws into; it ignores every drawing.
#pragma once

namespace Lume {

class Image;

bool IsPlaceholderImage(const Image* image);

} // namespace Lume
