// Small memory images for pixel-exact drawing tests: made from a list of
// pixels, and read back as one; random pixels of every kind of alpha; the
// transformed blits held to their scalar code for one scope.
#pragma once

#include "graphics/BlitKernels.h"
#include "graphics/MemoryImage.h"

#include <gtest/gtest.h>
#include <hwy/targets.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Lume::TestSupport {

using Pixels = std::vector<uint32_t>;

// Rows of the given width (one row when 0), the alpha flags worked out from the pixels.
inline std::unique_ptr<MemoryImage> MakeImage(const Pixels& pixels, int width = 0)
{
    auto image = std::make_unique<MemoryImage>(nullptr);
    width = width > 0 ? width : int(pixels.size());
    image->SetBits(pixels.data(), width, int(pixels.size()) / width, true);
    return image;
}

inline Pixels PixelsOf(MemoryImage& image)
{
    const uint32_t* bits = image.GetBits();
    return Pixels(bits, bits + size_t(image.mWidth) * size_t(image.mHeight));
}

// Rows of the given width: inside within the truncated rectangle, outside elsewhere.
inline Pixels MarkedArea(int width, int height, const TRect<float>& rect, uint32_t inside, uint32_t outside)
{
    Pixels pixels(size_t(width) * size_t(height), outside);
    const TRect<int> r = FloatRectToIntRect(rect);
    for (int y = r.mY; y < r.mY + r.mHeight; ++y)
        for (int x = r.mX; x < r.mX + r.mWidth; ++x)
            pixels[size_t(y) * size_t(width) + size_t(x)] = inside;
    return pixels;
}

// For sweeps that poison what a blit must not read with red and mark the clip
// on a clear destination: after may differ from before only inside the clip,
// and nowhere may red have come in.
inline testing::AssertionResult StayedInside(const Pixels& before, const Pixels& after)
{
    for (size_t i = 0; i < before.size(); ++i) {
        if (before[i] == 0 && after[i] != 0)
            return testing::AssertionFailure() << "wrote outside the clip at " << i;
        if (before[i] != 0 && (after[i] & 0x00FF0000) != 0)
            return testing::AssertionFailure() << "read a poisoned pixel, at " << i;
    }
    return testing::AssertionSuccess();
}

// Clear, opaque or anything between, each a third of the time, in random colours.
template <typename Random> uint32_t RandomPixel(Random& random)
{
    const uint32_t alphas[] = {0, 255, uint32_t(random() % 256)};
    return (alphas[random() % 3] << 24) | (random() & 0xFFFFFF);
}

// Sets the path the transformed blits draw with for one scope.
class BlitPathScope {
public:
    explicit BlitPathScope(BlitPath path) { SetBlitPath(path); }
    ~BlitPathScope() { SetBlitPath(BlitPath::kFastest); }
    BlitPathScope(const BlitPathScope&) = delete;
    BlitPathScope& operator=(const BlitPathScope&) = delete;
};

// Calls test(name) once for each instruction set the processor has and the blit kernels are
// built for, with dispatch held to it; returns how many that was.
template <typename Test> int ForEachVectorTarget(Test test)
{
    int tested = 0;
    for (const int64_t target : hwy::SupportedAndGeneratedTargets()) {
        hwy::SetSupportedTargetsForTest(target);
        if (FastestBlitKernels() == nullptr)
            continue;
        ++tested;
        test(std::string(hwy::TargetName(target)));
    }
    hwy::SetSupportedTargetsForTest(0);
    return tested;
}

} // namespace Lume::TestSupport
