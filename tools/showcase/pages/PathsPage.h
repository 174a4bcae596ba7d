// The showcase's "paths" page: sprites walked along a line, two arcs (both
// circle forms) and a two-segment Bezier curve, each with its trace as dots;
// a looping walker; three bodies falling and bouncing, one with its side
// walls off; rotate, scale, move and two-axis scale commands; and a fader
// shown by a fade command and then dimmed by a change command. Everything
// runs as timed commands of one command queue.
#pragma once

#include "TimedPages.h"

#include <memory>
#include <string>

namespace Lume::Showcase {

inline constexpr int kPathsPageWidth = 960;
inline constexpr int kPathsPageHeight = 560;

// Null, with the reason in error, when the data folder lacks the archives or a sprite.
std::unique_ptr<TimedPage> MakePathsPage(const std::string& dataFolder, std::string& error);

} // namespace Lume::Showcase
