/*
 * Encodes raw samples to PNG, JPEG and JPEG 2000 in memory, and builds TGA headers. Each library
 * delivers its output differently: libpng calls back with pieces that are appended to a vector,
 * libjpeg fills a buffer it allocates itself, and OpenJPEG writes, skips and seeks in a
 * MemoryStream. The second EncodeJ2k only splits planar 8-bit data into a J2kLayout for the first.
 * Sizes and sample counts given by the caller must agree, because the sample buffers are walked by
 * those sizes.
 */
#include "resources/ImageEncoders.h"

#include <png.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
// jpeglib.h needs FILE and size_t declared first.
#include <jpeglib.h>
#include <openjpeg.h>

namespace LumeTest {

std::vector<uint8_t> EncodePng(const PngLayout& layout)
{
    std::vector<uint8_t> out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    // With no error handler installed, libpng reports errors by jumping back here, so whatever had
    // reached out is dropped and the caller gets an empty vector.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return {};
    }
    png_set_write_fn(
        png, &out,
        [](png_structp p, png_bytep data, png_size_t length) {
            auto* bytes = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(p));
            bytes->insert(bytes->end(), data, data + length);
        },
        nullptr);
    png_set_IHDR(png, info, png_uint_32(layout.width), png_uint_32(layout.height), layout.bitDepth,
                 layout.colorType, layout.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    std::vector<png_color> palette;
    for (uint32_t rgb : layout.palette)
        palette.push_back(png_color{png_byte(rgb >> 16), png_byte(rgb >> 8), png_byte(rgb)});
    if (!palette.empty())
        png_set_PLTE(png, info, palette.data(), int(palette.size()));
    // The bytes are passed as one alpha value per palette entry; the argument for a single
    // transparent colour stays null.
    if (!layout.transparency.empty())
        png_set_tRNS(png, info, layout.transparency.data(), int(layout.transparency.size()), nullptr);
    // Writes the chunks that precede the image data, so the palette and transparency have to be
    // set by now.
    png_write_info(png, info);
    // Rows are tightly packed, and their size is derived instead of passed: 768 bytes over 12 rows
    // give 64 each. It must match what libpng works out from the header, or the row pointers below
    // would be wrong.
    const size_t rowBytes = layout.rows.size() / size_t(layout.height);
    std::vector<png_bytep> rows;
    for (int y = 0; y < layout.height; ++y)
        rows.push_back(const_cast<png_bytep>(layout.rows.data() + size_t(y) * rowBytes));
    // Takes the whole image at once, so libpng runs the Adam7 passes itself when interlacing is
    // on.
    png_write_image(png, rows.data());
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return out;
}

std::vector<uint8_t> EncodeJpeg(int width, int height, int components, const std::vector<uint8_t>& samples,
                                int quality, bool adobe)
{
    jpeg_compress_struct info{};
    jpeg_error_mgr errors{};
    // The error manager has to be in place before jpeg_create_compress, which may already report
    // through it.
    info.err = jpeg_std_error(&errors);
    jpeg_create_compress(&info);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    // Starting from a null buffer makes libjpeg allocate one with malloc and grow it as needed. It
    // belongs to this function, so it outlives jpeg_destroy_compress and is freed after the copy.
    jpeg_mem_dest(&info, &buffer, &size);
    info.image_width = JDIMENSION(width);
    info.image_height = JDIMENSION(height);
    info.input_components = components;
    info.in_color_space = components == 1 ? JCS_GRAYSCALE : components == 3 ? JCS_RGB : JCS_CMYK;
    // Derives its settings from in_color_space, so that must be set first; the later calls then
    // override single defaults.
    jpeg_set_defaults(&info);
    if (components == 4) {
        // Selecting CMYK turns the Adobe marker on, so the flag is assigned afterwards. The
        // samples go in unchanged either way; inverting inks is up to the caller.
        jpeg_set_colorspace(&info, JCS_CMYK);
        info.write_Adobe_marker = adobe ? TRUE : FALSE;
    }
    jpeg_set_quality(&info, quality, TRUE);
    jpeg_start_compress(&info, TRUE);
    // jpeg_write_scanlines advances next_scanline, which ends the loop. For 16 RGB pixels per row,
    // scanline 2 starts at byte 96.
    while (info.next_scanline < info.image_height) {
        JSAMPROW row =
            const_cast<JSAMPROW>(samples.data() + size_t(info.next_scanline) * size_t(width * components));
        jpeg_write_scanlines(&info, &row, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    std::vector<uint8_t> out(buffer, buffer + size);
    std::free(buffer);
    return out;
}

// Sizes are stored low byte first, so a width of 300 becomes 2C 01. The ID length and colour map
// fields are zero, so pixel data can follow the header directly.
std::vector<uint8_t> TgaHeader(int width, int height, int depth, int descriptor)
{
    return {0,
            0,
            2,
            0,
            0,
            0,
            0,
            0,
            0,
            0,
            0,
            0,
            uint8_t(width),
            uint8_t(width >> 8),
            uint8_t(height),
            uint8_t(height >> 8),
            uint8_t(depth),
            uint8_t(descriptor)};
}

namespace {

// The position may lie beyond the end of bytes after a skip or seek; the vector grows only on the
// next write.
struct MemoryStream {
    std::vector<uint8_t> bytes;
    size_t position = 0;
};

OPJ_SIZE_T WriteToMemory(void* buffer, OPJ_SIZE_T count, void* user)
{
    auto* stream = static_cast<MemoryStream*>(user);
    // Growing fills any skipped gap with zeros, while a write after seeking back replaces bytes in
    // place and keeps the length.
    if (stream->bytes.size() < stream->position + count)
        stream->bytes.resize(stream->position + count);
    std::memcpy(stream->bytes.data() + stream->position, buffer, count);
    stream->position += count;
    return count;
}

OPJ_OFF_T SkipInMemory(OPJ_OFF_T count, void* user)
{
    static_cast<MemoryStream*>(user)->position += size_t(count);
    return count;
}

OPJ_BOOL SeekInMemory(OPJ_OFF_T offset, void* user)
{
    static_cast<MemoryStream*>(user)->position = size_t(offset);
    return OPJ_TRUE;
}

} // namespace

std::vector<uint8_t> EncodeJ2k(const J2kLayout& layout)
{
    std::vector<opj_image_cmptparm_t> parameters;
    for (const J2kPlane& plane : layout.planes) {
        opj_image_cmptparm_t component = {};
        component.dx = OPJ_UINT32(plane.step);
        component.dy = OPJ_UINT32(plane.step);
        // Rounds up so that a partly covered edge still gets a sample: width 17 with step 2 gives
        // 9. The plane's samples must not exceed w * h, the room its component has.
        component.w = OPJ_UINT32((layout.width + plane.step - 1) / plane.step);
        component.h = OPJ_UINT32((layout.height + plane.step - 1) / plane.step);
        component.prec = OPJ_UINT32(plane.precision);
        component.sgnd = plane.isSigned ? 1 : 0;
        parameters.push_back(component);
    }
    const OPJ_COLOR_SPACE colorSpace = layout.sycc                 ? OPJ_CLRSPC_SYCC
                                       : layout.planes.size() == 1 ? OPJ_CLRSPC_GRAY
                                                                   : OPJ_CLRSPC_SRGB;
    opj_image_t* image = opj_image_create(OPJ_UINT32(parameters.size()), parameters.data(), colorSpace);
    // opj_image_create receives only the component sizes, so the extent of the image is set here,
    // with the origin left at zero.
    image->x1 = OPJ_UINT32(layout.width);
    image->y1 = OPJ_UINT32(layout.height);
    for (size_t c = 0; c < layout.planes.size(); ++c)
        std::copy(layout.planes[c].samples.begin(), layout.planes[c].samples.end(), image->comps[c].data);

    opj_cparameters_t settings;
    opj_set_default_encoder_parameters(&settings);
    settings.tcp_numlayers = 1;
    settings.tcp_rates[0] = 0; // lossless
    settings.cp_disto_alloc = 1;
    // The colour transform combines three components sample by sample, so they must be equally
    // large. Plane 1's step stands for all three here.
    const bool plainColour = layout.planes.size() == 3 && !layout.sycc && layout.planes[1].step == 1;
    settings.tcp_mct = plainColour ? 1 : 0;
    if (layout.tileSide > 0) {
        settings.tile_size_on = OPJ_TRUE;
        settings.cp_tdx = layout.tileSide;
        settings.cp_tdy = layout.tileSide;
    }
    // Small images (and tiles) allow fewer wavelet levels than the default.
    const int smallest = std::min({layout.width, layout.height, layout.tileSide > 0 ? layout.tileSide : INT_MAX});
    // Halves the largest scale until it fits. A 16 x 12 image has smallest / 2 = 6, so the default
    // of 6 resolutions drops to 3, as 1 << 2 is the first value not above 6.
    while (settings.numresolution > 1 && (1 << (settings.numresolution - 1)) > smallest / 2)
        --settings.numresolution;
    opj_codec_t* codec = opj_create_compress(layout.jp2Container ? OPJ_CODEC_JP2 : OPJ_CODEC_J2K);
    opj_setup_encoder(codec, &settings, image);

    MemoryStream memory;
    opj_stream_t* stream = opj_stream_create(1 << 16, OPJ_FALSE);
    // No free function is given, because memory is a local that outlives the stream.
    opj_stream_set_user_data(stream, &memory, nullptr);
    opj_stream_set_write_function(stream, WriteToMemory);
    opj_stream_set_skip_function(stream, SkipInMemory);
    opj_stream_set_seek_function(stream, SeekInMemory);
    // A failing step skips the later ones, but the cleanup below runs in either case and partial
    // output is discarded.
    const bool encoded = opj_start_compress(codec, image, stream) && opj_encode(codec, stream) &&
                         opj_end_compress(codec, stream);
    opj_stream_destroy(stream);
    opj_destroy_codec(codec);
    opj_image_destroy(image);
    return encoded ? memory.bytes : std::vector<uint8_t>{};
}

std::vector<uint8_t> EncodeJ2k(int width, int height, int components, const std::vector<uint8_t>& planes,
                               bool jp2Container)
{
    J2kLayout layout{width, height, {}, jp2Container, false};
    // For 16 x 12 a plane has 192 samples, so plane 2 starts at offset 384.
    const size_t planeSize = size_t(width) * size_t(height);
    for (int c = 0; c < components; ++c) {
        const auto first = planes.begin() + long(size_t(c) * planeSize);
        layout.planes.push_back(J2kPlane{8, false, 1, std::vector<int>(first, first + long(planeSize))});
    }
    return EncodeJ2k(layout);
}

} // namespace LumeTest
