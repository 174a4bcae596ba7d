// Builds GIF files for tests and benchmarks: a plain LZW encoder of the GIF
// flavour, and the blocks around it.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

namespace LumeTest {

struct GifFrame {
    int width = 0;
    int height = 0;
    // Colour indices, rows top to bottom; interlaced frames are reordered when written.
    std::vector<uint8_t> indices;
    bool interlaced = false;
    // 0xRRGGBB entries; a local table is written when not empty.
    std::vector<uint32_t> localPalette;
};

struct GifFile {
    int screenWidth = 0;
    int screenHeight = 0;
    std::vector<uint32_t> globalPalette;
    int transparentIndex = -1;
    int minCodeSize = 8;
    // True: when the table fills, keep coding without new entries instead of
    // sending a clear code (valid, if unusual, GIF).
    bool deferClear = false;
    std::vector<GifFrame> frames;
};

std::vector<uint8_t> BuildGif(const GifFile& file);

// Code stream of the indices, as data sub-blocks ending with the empty block.
std::vector<uint8_t> EncodeLzw(const std::vector<uint8_t>& indices, int minCodeSize, bool deferClear);

// Packs (code, width) pairs least significant bit first into data sub-blocks.
std::vector<uint8_t> PackCodes(const std::vector<std::pair<int, int>>& codes);

} // namespace LumeTest
