// The showcase's "renderables" page: the scene layer's image and text
// renderables, transform modifiers and updatables in a grid of panels. The
// numbered 4 x 2 cell sheet from the built Game.pak plays forward, reversed
// and paused and is cropped; a checker scrolls with wrap-around; discs are
// drawn additive, a turned cell filtered and unfiltered, base-coloured and
// faded; two cell strips play; texts stand left, centred, right and with a
// fixed advance in the system font; nodes move under a waver, a rotator and a
// scaler; a widget and a particle fountain follow turning nodes.
#pragma once

#include "TimedPages.h"

#include <memory>
#include <string>

namespace Lume::Showcase {

inline constexpr int kRenderablesPageWidth = 1024;
inline constexpr int kRenderablesPageHeight = 600;

// Null, with the reason in error, when the data folder lacks the archives or an image.
std::unique_ptr<TimedPage> MakeRenderablesPage(const std::string& dataFolder, std::string& error);

} // namespace Lume::Showcase
