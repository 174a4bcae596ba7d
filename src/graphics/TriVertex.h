// One corner of a textured triangle: position, texture coordinates and an
// optional vertex colour. Triangles are stored as three vertices one after another.
#pragma once

#include <cstdint>

namespace Lume {

struct TriVertex {
    float x = 0.0f;
    float y = 0.0f;
    float u = 0.0f;
    float v = 0.0f;
    // Packed 0xAARRGGBB; 0 means the vertex has no colour of its own.
    uint32_t color = 0;
};

} // namespace Lume
