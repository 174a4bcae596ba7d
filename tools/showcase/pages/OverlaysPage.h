// The showcase's "overlays" page: over a patterned backdrop, a tooltip box, a
// framed box and a word-wrapped box fading in, a highlight with two spots
// fading in, a framed tutorial arrow with a mouse picture bobbing at a button,
// and a cross, all from the sample data.
#pragma once

#include "TimedPages.h"

#include <memory>
#include <string>

namespace Lume::Showcase {

inline constexpr int kOverlaysPageWidth = 1024;
inline constexpr int kOverlaysPageHeight = 768;

std::unique_ptr<TimedPage> MakeOverlaysPage(const std::string& dataFolder, std::string& error);

} // namespace Lume::Showcase
