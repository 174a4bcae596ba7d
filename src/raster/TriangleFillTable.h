// The table of 128 triangle-fill routines, chosen by destination format and five feature
// flags, with its start-up fill, registration and selection.
#pragma once

#include <array>
#include <atomic>

#include "raster/FillTypes.h"

namespace Lume {

constexpr int kTriangleFillTableSize = 128;
constexpr int kFillBlockSize = 32;

// Flag bits of an entry within its format's block.
enum FillFlag : int {
    kFillBilinear = 1,
    kFillGlobalColor = 2,
    kFillVertexColor = 4,
    kFillAlpha = 8,
    kFillTextured = 16,
};

// One format's 32 entries, indexed by the flag bits; each feature family places its routines.
using FillBlock = std::array<TriangleFillFunc, kFillBlockSize>;

// Empty until InitSoftwareTriangleTable. Entries are atomic because a particle system built on
// the loader thread re-registers routines while the main thread draws.
extern std::atomic<TriangleFillFunc> gTriangleFillTable[kTriangleFillTableSize];

// 0 for 0x8888 and any unknown code, 32 for 0x888, 64 for 0x565, 96 for 0x555.
int TriangleFillBlock(int formatCode);
int TriangleFillIndex(bool textured, bool alpha, bool vertexColor, bool globalColor, int formatCode,
                      bool bilinear);

// Draws nothing; fills every entry that has no routine of its own.
void EmptyTriangleFill(FillVertex* vertices, void* pixels, int pitch, const FillTexture* texture,
                       const FillColor* color);

// Which routines InitSoftwareTriangleTable installs: the fastest (vector span routines where the
// processor has an instruction set they are built for) or the scalar ones, which draw the same.
enum class FillPath { kFastest, kScalar };

void InitSoftwareTriangleTable(FillPath path = FillPath::kFastest);

// Stores the routine at the index of the flags and format, and returns that index.
int SetSoftwareTriangleFunc(bool textured, bool alpha, bool vertexColor, bool globalColor, int formatCode,
                            bool bilinear, TriangleFillFunc func);

// Calls the entry of the flags and format, if it holds a routine.
void SoftwareDrawTriangle(bool textured, bool alpha, bool vertexColor, bool globalColor, FillVertex* vertices,
                          void* pixels, int pitch, const FillTexture* texture, const FillColor* color,
                          int formatCode, bool bilinear);

} // namespace Lume
