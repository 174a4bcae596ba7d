/*
 * Reads and writes JPEG files with libjpeg, turning its error exits into plain return values.
 * ReadJPEG and WriteJPEGImage own the libjpeg struct, the error manager and the buffers;
 * DecodeJpeg and EncodeJpeg do the work and set the jump target. A fatal error is logged and jumps
 * back there, and the outer function then frees everything whether or not the work succeeded.
 * Input comes from a PakFile through a custom source manager, while output goes to a host FILE.
 * Grey, YCbCr and RGB files decode straight into the image; others pass through a scanline buffer
 * and ConvertRow.
 */
#include "common/Log.h"
#include "resources/ImageFiles.h"
#include "resources/ImageLib.h"

#include <algorithm>
#include <bit>
#include <csetjmp>
#include <cstdio>
#include <memory>
// jpeglib.h needs FILE and size_t declared first.
#include <jerror.h>
#include <jpeglib.h>

namespace ImageLib {

namespace {

constexpr size_t kSourceBlockSize = 4096;
constexpr int kJpegQuality = 80;
constexpr JDIMENSION kRowsPerRead = 16;
// The libjpeg-turbo output layout whose bytes in memory form 0xAARRGGBB pixels.
constexpr J_COLOR_SPACE kPixelColorSpace =
    std::endian::native == std::endian::little ? JCS_EXT_BGRA : JCS_EXT_ARGB;

// The standard manager must stay the first member: libjpeg hands back a pointer to it, and the
// callbacks cast that to the whole struct. The name is borrowed and must outlive the libjpeg
// calls.
struct JpegErrorManager {
    jpeg_error_mgr standard;
    std::jmp_buf jump;
    const std::string* name;
};

// Also receives libjpeg's warnings, which are logged without ending the work.
void LogJpegMessage(j_common_ptr info)
{
    char text[JMSG_LENGTH_MAX];
    info->err->format_message(info, text);
    const auto* errors = reinterpret_cast<const JpegErrorManager*>(info->err);
    Lume::LogFormat("JPEG %s: %s", Lume::ToHostPath(*errors->name).c_str(), text);
}

// libjpeg requires that error_exit does not return. The jump runs no destructors, so the functions
// between setjmp and here must hold no C++ objects that need one.
[[noreturn]] void JumpOnJpegError(j_common_ptr info)
{
    info->err->output_message(info);
    std::longjmp(reinterpret_cast<JpegErrorManager*>(info->err)->jump, 1);
}

void InstallErrorManager(JpegErrorManager& errors, const std::string& name)
{
    // Fills in every handler, so the two replacements have to be assigned after it.
    jpeg_std_error(&errors.standard);
    errors.standard.error_exit = JumpOnJpegError;
    errors.standard.output_message = LogJpegMessage;
    errors.name = &name;
}

// As with the error manager, the libjpeg part must come first for the casts in the callbacks to
// hold.
struct PakSource {
    jpeg_source_mgr manager;
    PakFile* file;
    JOCTET* buffer;
    bool started;
};

void InitSource(j_decompress_ptr info)
{
    reinterpret_cast<PakSource*>(info->src)->started = false;
}

boolean FillInputBuffer(j_decompress_ptr info)
{
    auto* source = reinterpret_cast<PakSource*>(info->src);
    size_t count = ReadBytes(source->file, source->buffer, kSourceBlockSize);
    if (count == 0) {
        // An empty file is a fatal error, and ERREXIT does not return. Once some data has been
        // delivered, running out is only a warning, so a truncated file can still yield an image.
        if (!source->started)
            ERREXIT(info, JERR_INPUT_EMPTY);
        // Cut short: an end-of-image marker lets libjpeg finish with what it has.
        WARNMS(info, JWRN_JPEG_EOF);
        source->buffer[0] = 0xFF;
        source->buffer[1] = JPEG_EOI;
        count = 2;
    }
    source->manager.next_input_byte = source->buffer;
    source->manager.bytes_in_buffer = count;
    source->started = true;
    return TRUE;
}

void SkipInputData(j_decompress_ptr info, long count)
{
    if (count <= 0)
        return;
    jpeg_source_mgr* source = info->src;
    // With 1000 bytes buffered and 5000 to skip, one refill of 4096 leaves 4000 to go, and 96
    // bytes stay buffered. Past the end of the file each refill still supplies two bytes, so the
    // loop ends.
    while (count > long(source->bytes_in_buffer)) {
        count -= long(source->bytes_in_buffer);
        FillInputBuffer(info);
    }
    source->next_input_byte += count;
    source->bytes_in_buffer -= size_t(count);
}

void TermSource(j_decompress_ptr) {}

void InstallPakSource(j_decompress_ptr info, PakFile* file)
{
    // Needs the memory manager made by jpeg_create_decompress. The permanent pool lasts until
    // jpeg_destroy_decompress, which frees the struct and its buffer, so neither is deleted by
    // hand.
    auto* source = static_cast<PakSource*>(
        info->mem->alloc_small(reinterpret_cast<j_common_ptr>(info), JPOOL_PERMANENT, sizeof(PakSource)));
    source->buffer = static_cast<JOCTET*>(
        info->mem->alloc_small(reinterpret_cast<j_common_ptr>(info), JPOOL_PERMANENT, kSourceBlockSize));
    source->file = file;
    source->started = false;
    source->manager.init_source = InitSource;
    source->manager.fill_input_buffer = FillInputBuffer;
    source->manager.skip_input_data = SkipInputData;
    source->manager.resync_to_restart = jpeg_resync_to_restart;
    source->manager.term_source = TermSource;
    // An empty buffer makes libjpeg call FillInputBuffer for its first byte.
    source->manager.bytes_in_buffer = 0;
    source->manager.next_input_byte = nullptr;
    info->src = &source->manager;
}

uint8_t ScaleByInk(int level, int black)
{
    // Both values are amounts of light, 255 being full: level 200 under black 128 gives 200 * 128
    // / 255 = 100.
    return uint8_t(level * black / 255);
}

// Four output components are CMYK; files with an Adobe marker store the inks inverted.
uint32_t CmykToPixel(const JSAMPLE* ink, bool inverted)
{
    int c = ink[0], m = ink[1], y = ink[2], k = ink[3];
    // After this step all four values count light and not ink, so zero ink has become 255.
    // Inverted files already store them that way.
    if (!inverted) {
        c = 255 - c;
        m = 255 - m;
        y = 255 - y;
        k = 255 - k;
    }
    return 0xFF000000u | uint32_t(ScaleByInk(c, k)) << 16 | uint32_t(ScaleByInk(m, k)) << 8 |
           uint32_t(ScaleByInk(y, k));
}

// Accepts 1, 3 or 4 components; DecodeJpeg refuses other counts before it gets here. The adobe
// flag matters only for 4.
void ConvertRow(const JSAMPLE* row, int components, bool adobe, int width, uint32_t* dest)
{
    for (int x = 0; x < width; ++x, row += components) {
        if (components == 1)
            dest[x] = 0xFF000000u + uint32_t(row[0]) * 0x010101u;
        else if (components == 4)
            dest[x] = CmykToPixel(row, adobe);
        else
            dest[x] = 0xFF000000u | uint32_t(row[0]) << 16 | uint32_t(row[1]) << 8 | uint32_t(row[2]);
    }
}

// Everything that must outlive a libjpeg error jump is reached through these
// pointers into the caller's frame.
bool DecodeJpeg(jpeg_decompress_struct* info, JpegErrorManager* errors, PakFile* file, Image** result,
                JSAMPLE** scanline)
{
    // Any libjpeg error below comes back here as a second, nonzero return. It must be set before
    // the first libjpeg call, since JumpOnJpegError needs a valid target.
    if (setjmp(errors->jump))
        return false;

    jpeg_create_decompress(info);
    InstallPakSource(info, file);
    jpeg_read_header(info, TRUE);
    // libjpeg sizes its own buffers from the header, so refuse huge images first.
    if (info->image_width > JDIMENSION(kMaxImageSide) || info->image_height > JDIMENSION(kMaxImageSide))
        ERREXIT1(info, JERR_IMAGE_TOO_BIG, kMaxImageSide);
    // libjpeg-turbo can convert these three to its pixel layouts, but not CMYK or YCCK, which keep
    // their default output. The choice needs the header and must be made before
    // jpeg_start_decompress.
    const bool direct = info->jpeg_color_space == JCS_GRAYSCALE || info->jpeg_color_space == JCS_YCbCr ||
                        info->jpeg_color_space == JCS_RGB;
    if (direct)
        info->out_color_space = kPixelColorSpace;
    jpeg_start_decompress(info);

    const int width = int(info->output_width);
    const int components = info->output_components;
    if (components != 1 && components != 3 && components != 4)
        ERREXIT(info, JERR_BAD_J_COLORSPACE);
    *result = AllocateImage(width, int(info->output_height));
    if (!*result)
        ERREXIT1(info, JERR_OUT_OF_MEMORY, 0);

    if (direct) {
        // libjpeg-turbo writes opaque pixels straight into the rows.
        JSAMPROW rows[kRowsPerRead];
        // jpeg_read_scanlines may deliver fewer rows than requested, so the loop follows
        // output_scanline. For a height of 100 the last request is capped at 4 rows, which keeps
        // the pointers inside the image.
        while (info->output_scanline < info->output_height) {
            const JDIMENSION first = info->output_scanline;
            const JDIMENSION count = std::min<JDIMENSION>(kRowsPerRead, info->output_height - first);
            for (JDIMENSION i = 0; i < count; ++i)
                rows[i] = reinterpret_cast<JSAMPROW>((*result)->mBits + size_t(first + i) * size_t(width));
            jpeg_read_scanlines(info, rows, count);
        }
    } else {
        *scanline = new (std::nothrow) JSAMPLE[size_t(width) * size_t(components)];
        if (!*scanline)
            ERREXIT1(info, JERR_OUT_OF_MEMORY, 0);
        while (info->output_scanline < info->output_height) {
            // Worked out before the read, because jpeg_read_scanlines advances output_scanline.
            uint32_t* dest = (*result)->mBits + size_t(info->output_scanline) * size_t(width);
            JSAMPROW row = *scanline;
            jpeg_read_scanlines(info, &row, 1);
            ConvertRow(*scanline, components, info->saw_Adobe_marker, width, dest);
        }
    }
    jpeg_finish_decompress(info);
    return true;
}

bool EncodeJpeg(jpeg_compress_struct* info, JpegErrorManager* errors, FILE* stream, const Image* image,
                JSAMPLE** scanline)
{
    if (setjmp(errors->jump))
        return false;

    jpeg_create_compress(info);
    jpeg_stdio_dest(info, stream);
    info->image_width = JDIMENSION(image->mWidth);
    info->image_height = JDIMENSION(image->mHeight);
    // Three bytes a pixel: the alpha is dropped. The colour space must be set before
    // jpeg_set_defaults, which derives its settings from it, and the quality after, or the
    // defaults would replace it.
    info->input_components = 3;
    info->in_color_space = JCS_RGB;
    jpeg_set_defaults(info);
    jpeg_set_quality(info, kJpegQuality, TRUE);
    jpeg_start_compress(info, TRUE);

    *scanline = new (std::nothrow) JSAMPLE[size_t(image->mWidth) * 3];
    if (!*scanline)
        ERREXIT1(info, JERR_OUT_OF_MEMORY, 0);
    while (info->next_scanline < info->image_height) {
        const uint32_t* pixel = image->mBits + size_t(info->next_scanline) * size_t(image->mWidth);
        JSAMPLE* out = *scanline;
        for (int x = 0; x < image->mWidth; ++x) {
            *out++ = JSAMPLE(pixel[x] >> 16);
            *out++ = JSAMPLE(pixel[x] >> 8);
            *out++ = JSAMPLE(pixel[x]);
        }
        JSAMPROW row = *scanline;
        jpeg_write_scanlines(info, &row, 1);
    }
    // Writes out the remaining data and the end marker, so it must come before the stream is
    // closed.
    jpeg_finish_compress(info);
    return true;
}

} // namespace

Image* ReadJPEG(const std::string& name)
{
    PakFilePtr file = OpenImageFile(name);
    if (!file)
        return nullptr;

    // Zeroed so that jpeg_destroy_decompress finds a null memory manager if creation itself fails.
    jpeg_decompress_struct info{};
    JpegErrorManager errors{};
    InstallErrorManager(errors, name);
    info.err = &errors.standard;
    Image* result = nullptr;
    JSAMPLE* scanline = nullptr;
    const bool decoded = DecodeJpeg(&info, &errors, file.get(), &result, &scanline);
    jpeg_destroy_decompress(&info);
    delete[] scanline;

    // After an error the partly filled image is freed here instead of being returned.
    std::unique_ptr<Image> image(result);
    return decoded ? image.release() : nullptr;
}

bool WriteJPEGImage(const std::string& name, const Image* image)
{
    FILE* stream = CreateImageFile(name, image);
    if (!stream)
        return false;

    jpeg_compress_struct info{};
    JpegErrorManager errors{};
    InstallErrorManager(errors, name);
    info.err = &errors.standard;
    JSAMPLE* scanline = nullptr;
    const bool written = EncodeJpeg(&info, &errors, stream, image, &scanline);
    jpeg_destroy_compress(&info);
    delete[] scanline;
    // The stream is closed even when encoding failed. A failing close counts as a failed write,
    // since buffered data may only reach the disk then.
    return std::fclose(stream) == 0 && written;
}

} // namespace ImageLib
