// The showcase's "particles" page: both sample effects loaded as particle
// resources from the built archives and run side by side: an additive
// fountain (gravity, three colours), the same fountain seen through a
// triangular mask, and a spark emitter walking a three-point path.
#pragma once

#include "TimedPages.h"

#include <memory>
#include <string>

namespace Lume::Showcase {

inline constexpr int kParticlesPageWidth = 900;
inline constexpr int kParticlesPageHeight = 360;

// Null, with the reason in error, when the data folder lacks the archives or an effect.
std::unique_ptr<TimedPage> MakeParticlesPage(const std::string& dataFolder, std::string& error);

} // namespace Lume::Showcase
