/*
 * Decodes PNG files into 32-bit images and writes such images back, using libpng. Each direction
 * runs its libpng calls in a helper function that sets the jump target, while the caller creates
 * and destroys the libpng structures and owns the file. A context in the caller's frame carries
 * the name for messages, the input file and the image being filled. Any libpng error is logged,
 * jumps back into the helper and ends as false, after which the caller cleans up.
 */
#include "common/Log.h"
#include "resources/ImageFiles.h"
#include "resources/ImageLib.h"

#include <png.h>

#include <cstdio>
#include <memory>

namespace ImageLib {

namespace {

// Lives in the caller's frame, so that what the decoder sets survives a longjmp.
struct PngContext {
    const std::string* name;
    PakFile* file;
    // Filled in by DecodePng and then owned by ReadPNG, also when decoding fails halfway; stays
    // null when writing.
    Image* image;
};

void LogPngError(png_structp png, png_const_charp message)
{
    const auto* context = static_cast<const PngContext*>(png_get_error_ptr(png));
    Lume::LogFormat("PNG %s: %s", Lume::ToHostPath(*context->name).c_str(), message);
    // libpng requires that an error handler does not return, so control leaves through the jump
    // set up in DecodePng or EncodePng.
    png_longjmp(png, 1);
}

void LogPngWarning(png_structp png, png_const_charp message)
{
    const auto* context = static_cast<const PngContext*>(png_get_error_ptr(png));
    Lume::LogFormat("PNG %s: %s", Lume::ToHostPath(*context->name).c_str(), message);
}

void ReadFromPakFile(png_structp png, png_bytep data, png_size_t length)
{
    auto* context = static_cast<PngContext*>(png_get_io_ptr(png));
    // A short read means a truncated file; png_error does not return, so the decoder never works
    // on a partly filled buffer.
    if (ReadBytes(context->file, data, length) != length)
        png_error(png, "Read Error");
}

// Only plain data lives in this frame: a libpng error jumps back into it.
bool DecodePng(png_structp png, png_infop info, PngContext* context)
{
    if (setjmp(png_jmpbuf(png)))
        return false;

    png_set_read_fn(png, context, ReadFromPakFile);
    // Must come before png_read_info, so that oversized dimensions are refused while the header is
    // read.
    png_set_user_limits(png, kMaxImageSide, kMaxImageSide);
    png_read_info(png, info);

    png_uint_32 width = 0, height = 0;
    int bitDepth = 0, colorType = 0, interlaceType = 0;
    png_get_IHDR(png, info, &width, &height, &bitDepth, &colorType, &interlaceType, nullptr, nullptr);

    // Together these bring every PNG colour type to four bytes per pixel in the order blue, green,
    // red, alpha: palettes, low-depth greys and transparency are expanded, 16-bit channels cut to
    // 8, and opaque alpha added where there is none.
    png_set_expand(png);
    png_set_strip_16(png);
    png_set_filler(png, 0xFF, PNG_FILLER_AFTER);
    png_set_gray_to_rgb(png);
    png_set_bgr(png);
    const int passes = png_set_interlace_handling(png);
    png_read_update_info(png, info);

    // Rows are decoded straight into the image, so a row must fill exactly width pixels, 12 bytes
    // for a width of 3; a longer one would write beyond it.
    if (png_get_rowbytes(png, info) != size_t(width) * 4)
        png_error(png, "unexpected row layout");
    context->image = AllocateImage(int(width), int(height));
    if (!context->image)
        png_error(png, "image too large");

    // An interlaced image takes several passes over the same rows, each adding pixels to what
    // earlier passes left there, so the rows must be kept between passes.
    for (int pass = 0; pass < passes; ++pass)
        for (png_uint_32 y = 0; y < height; ++y)
            png_read_row(png, reinterpret_cast<png_bytep>(context->image->mBits + size_t(y) * width),
                         nullptr);
    png_read_end(png, nullptr);
    return true;
}

bool EncodePng(png_structp png, png_infop info, FILE* stream, const Image* image)
{
    if (setjmp(png_jmpbuf(png)))
        return false;

    png_init_io(png, stream);
    png_color_8 significantBits = {};
    significantBits.red = significantBits.green = significantBits.blue = significantBits.alpha = 8;
    png_set_sBIT(png, info, &significantBits);
    // The pixels lie in memory blue first; this has libpng swap them into the RGBA order declared
    // for the file.
    png_set_bgr(png);
    png_set_IHDR(png, info, png_uint_32(image->mWidth), png_uint_32(image->mHeight), 8,
                 PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int y = 0; y < image->mHeight; ++y)
        png_write_row(png,
                      reinterpret_cast<png_const_bytep>(image->mBits + size_t(y) * size_t(image->mWidth)));
    png_write_end(png, info);
    return true;
}

} // namespace

Image* ReadPNG(const std::string& name)
{
    PakFilePtr file = OpenImageFile(name);
    if (!file)
        return nullptr;

    PngContext context{&name, file.get(), nullptr};
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &context, LogPngError, LogPngWarning);
    if (!png)
        return nullptr;
    png_infop info = png_create_info_struct(png);
    const bool decoded = info && DecodePng(png, info, &context);
    png_destroy_read_struct(&png, info ? &info : nullptr, nullptr);

    // Takes over whatever was allocated, so a partly decoded image is freed on failure.
    std::unique_ptr<Image> image(context.image);
    return decoded ? image.release() : nullptr;
}

bool WritePNGImage(const std::string& name, const Image* image)
{
    FILE* stream = CreateImageFile(name, image);
    if (!stream)
        return false;

    PngContext context{&name, nullptr, nullptr};
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &context, LogPngError, LogPngWarning);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    const bool written = info && EncodePng(png, info, stream, image);
    png_destroy_write_struct(&png, &info);
    // The close comes first in the condition so that it happens even after a failed encode, and an
    // error while flushing the last data also counts as failure.
    return std::fclose(stream) == 0 && written;
}

} // namespace ImageLib
