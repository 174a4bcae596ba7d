// Font faces from the system's font configuration: metrics in font units,
// per-character advances and 8-bit coverage bitmaps. Faces are opened and
// closed under one lock (fonts are made on the loading thread); measuring and
// rendering a face belong to the thread that draws.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Lume::Platform {

struct FaceMetrics {
    int unitsPerEm = 0;
    int ascender = 0;  // font units above the baseline
    int descender = 0; // font units, negative below the baseline
    int underlinePosition = 0;  // font units, negative below the baseline
    int underlineThickness = 0; // font units
};

// One character's coverage: width x height bytes, row after row; the top-left
// pixel lies `left` right of the pen and `top` rows above the baseline.
struct GlyphCoverage {
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;
    std::vector<uint8_t> pixels;
};

class TextFace {
public:
    // The face fontconfig matches for the family, weight and slant; a match of
    // another family falls back to "DejaVu Sans" of the same weight and slant.
    // Null (after one log line naming the face) when nothing can be opened.
    static std::unique_ptr<TextFace> Open(const std::string& family, int pixelSize, bool bold, bool italic);
    ~TextFace();
    TextFace(const TextFace&) = delete;
    TextFace& operator=(const TextFace&) = delete;

    const FaceMetrics& Metrics() const { return mMetrics; }
    const std::string& FamilyName() const { return mFamily; }
    const std::string& StyleName() const { return mStyle; }
    int PixelSize() const { return mPixelSize; }
    bool HasGlyph(char32_t codePoint);
    // Advance in font units; 0 without a glyph.
    int AdvanceUnits(char32_t codePoint);
    // Anti-aliased coverage at the face's pixel size; empty without a glyph.
    GlyphCoverage Render(char32_t codePoint);

private:
    struct Impl;
    explicit TextFace(std::unique_ptr<Impl> impl);

    std::unique_ptr<Impl> mImpl;
    FaceMetrics mMetrics;
    std::string mFamily;
    std::string mStyle;
    int mPixelSize = 0;
};

} // namespace Lume::Platform
