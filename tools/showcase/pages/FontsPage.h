// The showcase's "fonts" page: the sample bitmap font of the data set at three
// sizes, with and without its tag-switched glow layer, a kerned pair, colour
// codes, and the small two-layer font of the image-font golden test.
#pragma once

#include "graphics/MemoryImage.h"

#include <memory>
#include <string>

namespace Lume::Showcase {

inline constexpr int kFontsPageWidth = 640;
inline constexpr int kFontsPageHeight = 480;

// The sample font is read from "2dGame/data/Game/Fonts/Sample.txt" below the data
// folder; an empty folder means LUME_DATA_DIR, else the executable's folder.
std::unique_ptr<MemoryImage> RenderFontsPage(const std::string& dataFolder);
std::unique_ptr<MemoryImage> RenderFontsPage();

} // namespace Lume::Showcase
