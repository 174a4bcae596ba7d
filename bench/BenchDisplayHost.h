// The application as a display sees it, for benchmarks: a 1024 x 768 32-bit
// draw buffer whose every image counts as a resource.
#pragma once

#include "graphics/StandaloneDisplayHost.h"

namespace Lume::Bench {

class BenchDisplayHost : public StandaloneDisplayHost {
public:
    static constexpr int kWidth = 1024;
    static constexpr int kHeight = 768;

    BenchDisplayHost() : StandaloneDisplayHost(kWidth, kHeight) {}
    bool IsResourceImage(const Image*) const override { return true; }
};

} // namespace Lume::Bench
