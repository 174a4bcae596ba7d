// Whole-picture pages that the showcase renders on its own with --page, one
// per part of the framework that draws through the engine's own images.
#pragma once

#include "graphics/MemoryImage.h"

#include <memory>
#include <string>
#include <vector>

namespace Lume::Showcase {

std::vector<std::string> PageNames();
// Null for a name that is no page.
std::unique_ptr<MemoryImage> RenderPage(const std::string& name);

} // namespace Lume::Showcase
