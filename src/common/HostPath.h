// Turns the game's data paths into paths of the host file system. The data was
// made on a file system that ignores case, so each component is looked up that way.
#pragma once

#include <string>

namespace Lume {

// '\\' becomes '/'. A component that does not exist as spelled becomes the
// first entry of its folder, in byte order, that matches it ignoring ASCII
// case; when none does, it and the rest keep their spelling, so that files
// and folders can be created there.
std::string ToHostPath(const std::string& path);

} // namespace Lume
