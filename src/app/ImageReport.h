// The image report: an HTML page listing every live image with its memory use,
// a 64 x 64 thumbnail and a full-size copy ("_dump/imagelist.html").
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace ImageLib {
class Image;
}

namespace Lume {

class MemoryImage;

// Bytes one image holds in each of its representations.
struct ImageMemory {
    int64_t bits = 0;
    int64_t palettized = 0;
    int64_t surface = 0;
    int64_t texture = 0;
    int64_t native = 0;
    int64_t rlAlpha = 0;
    int64_t rlAdditive = 0;
    // Pixel-format code of the texture record (1, 2, 4 or 8); 0 without one.
    int textureFormat = 0;

    int64_t Total() const { return bits + palettized + surface + texture + native + rlAlpha + rlAdditive; }
};

// surfaceBytes: what a display surface of the image holds, 0 without one.
ImageMemory AccountImage(const MemoryImage& image, int64_t surfaceBytes);


// The 64 x 64 thumbnail of width x height pixels, sampled at the centres of
// the cells; null when there are no pixels.
std::unique_ptr<ImageLib::Image> MakeThumbnail(const uint32_t* pixels, int width, int height);

// Writes width x height pixels as a PNG file without copying them; false on failure.
bool WritePixelsAsPNG(const std::string& hostPath, int width, int height, uint32_t* pixels);

struct ImageReportEntry {
    MemoryImage* image = nullptr;
    int64_t surfaceBytes = 0;
};

// Writes the page, thumbnails and copies into hostFolder (which exists and is
// empty). Images are listed by total memory, largest first, ties in the order
// given. headerTime is the asctime text of the report's time.
void WriteImageReportFiles(const std::string& hostFolder, const std::vector<ImageReportEntry>& images,
                           const std::string& headerTime);

} // namespace Lume
