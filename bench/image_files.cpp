// The image readers against the bare libraries decoding the same bytes from
// memory: PNG (RGBA), JPEG (quality 80), JPEG 2000 (lossless), and GIF alone.
#include "resources/GifWriter.h"
#include "resources/ImageEncoders.h"
#include "resources/ImageLib.h"

#include <benchmark/benchmark.h>
#include <png.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <vector>
// jpeglib.h needs FILE and size_t declared first.
#include <jpeglib.h>
#include <openjpeg.h>

namespace {

constexpr int kWidth = 1024;
constexpr int kHeight = 768;
// Widened before the multiplication, so the product (786432) and the totals built from it over
// many iterations are 64-bit.
constexpr int64_t kPixels = int64_t(kWidth) * kHeight;

// Smooth shapes with a little noise, closer to game art than pure noise or flat colour.
std::vector<uint32_t> Picture()
{
    // The fixed seed gives the same noise, and so the same picture, in every run, which keeps
    // timings comparable.
    std::mt19937 random(11);
    std::vector<uint32_t> pixels(static_cast<size_t>(kPixels));
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) {
            const double wave = std::sin(x * 0.013) * std::cos(y * 0.021);
            // One noise value from -4 to 4 is shared by all four channels of a pixel.
            const int noise = int(random() % 9) - 4;
            // Noise and wave can push a channel out of range, so it is clamped before the
            // conversion to unsigned: 255 + 4 gives 255, not 259, which would spill into the
            // neighbouring channel when packed.
            const auto channel = [&](double base) { return uint32_t(std::clamp(int(base) + noise, 0, 255)); };
            const uint32_t r = channel(128 + 120 * wave);
            const uint32_t g = channel(x * 255.0 / kWidth);
            const uint32_t b = channel(y * 255.0 / kHeight);
            // Alpha follows a checkerboard of 64-pixel squares. Where x / 64 + y / 64 is odd it
            // stays between 251 and 255; elsewhere it follows the wave around 96, so it runs from
            // fully clear (96 - 100 is clamped to 0) up to about 200.
            const uint32_t a = channel(((x / 64 + y / 64) % 2) != 0 ? 255 : 96 + 100 * wave);
            pixels[size_t(y) * kWidth + size_t(x)] = a << 24 | r << 16 | g << 8 | b;
        }
    }
    return pixels;
}

// The same encoded pictures in two forms: files in the folder for the ImageLib readers, which take
// a path, and bytes in memory for the bare decoders. The byte counts also give each benchmark its
// throughput.
struct Inputs {
    std::filesystem::path folder;
    std::vector<uint8_t> png, jpeg, j2k, gif;
};

// The stream is a temporary, so the file is flushed and closed by the end of the statement and can
// be read as soon as this returns.
void WriteBytes(const std::filesystem::path& path, const std::vector<uint8_t>& bytes)
{
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

// A file that cannot be opened yields an empty vector rather than an error.
std::vector<uint8_t> ReadBytes(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

// The files are made once, written by the image library where it can and by the
// bare encoders otherwise.
const Inputs& GetInputs()
{
    // Built on the first call and kept for the rest of the program. Each benchmark calls GetInputs
    // before its timed loop, so the encoding is not measured.
    static const Inputs inputs = [] {
        Inputs made;
        made.folder = std::filesystem::temp_directory_path() / "lume-bench-images";
        std::filesystem::create_directories(made.folder);
        const std::vector<uint32_t> pixels = Picture();
        ImageLib::Image image(kWidth, kHeight, const_cast<uint32_t*>(pixels.data()));
        ImageLib::WritePNGImage((made.folder / "picture.png").string(), &image);
        ImageLib::WriteJPEGImage((made.folder / "picture.jpg").string(), &image);
        // The image only borrowed the vector's buffer. Its pointer is cleared before it goes out
        // of scope so that it has no hold on memory the vector owns.
        image.mBits = nullptr;
        made.png = ReadBytes(made.folder / "picture.png");
        made.jpeg = ReadBytes(made.folder / "picture.jpg");

        // The encoder gets whole planes one after another, all red, then all green, then all blue,
        // with alpha dropped. Pixel 0 lands at 0, 786432 and 1572864.
        std::vector<uint8_t> planes(size_t(kPixels) * 3);
        for (size_t i = 0; i < size_t(kPixels); ++i) {
            planes[i] = uint8_t(pixels[i] >> 16);
            planes[size_t(kPixels) + i] = uint8_t(pixels[i] >> 8);
            planes[2 * size_t(kPixels) + i] = uint8_t(pixels[i]);
        }
        made.j2k = LumeTest::EncodeJ2k(kWidth, kHeight, 3, planes, false);
        WriteBytes(made.folder / "picture.j2k", made.j2k);

        // 256 colours from the top bits of each channel.
        LumeTest::GifFile gif;
        gif.screenWidth = kWidth;
        gif.screenHeight = kHeight;
        // Each palette index is read as three bits of red, three of green and two of blue. The
        // factors 36 and 85 stretch them over the byte range: 7 * 36 = 252 and 3 * 85 = 255.
        for (uint32_t i = 0; i < 256; ++i)
            gif.globalPalette.push_back((i >> 5) * 36 << 16 | ((i >> 2) & 7) * 36 << 8 | (i & 3) * 85);
        std::vector<uint8_t> indices(static_cast<size_t>(kPixels));
        // Packs the top bits in the palette's layout. Pixel 0xFF8040C0 gives 0x80 | 0x08 | 0x03 =
        // 139, whose palette entry is red 144, green 72, blue 255.
        for (size_t i = 0; i < indices.size(); ++i)
            indices[i] =
                uint8_t((pixels[i] >> 16 & 0xE0) | (pixels[i] >> 11 & 0x1C) | (pixels[i] >> 6 & 0x03));
        gif.frames.push_back(LumeTest::GifFrame{kWidth, kHeight, indices, false, {}});
        made.gif = LumeTest::BuildGif(gif);
        WriteBytes(made.folder / "picture.gif", made.gif);
        return made;
    }();
    return inputs;
}

// The reader gets a path, so its time includes opening and reading the file, which the bare
// decoders do not do. Items are decoded pixels, while bytes are the encoded size, so the two rates
// differ by the compression ratio.
void ReadWithImageLib(benchmark::State& state, ImageLib::Image* (*reader)(const std::string&),
                      const char* file, size_t fileBytes)
{
    const std::string path = (GetInputs().folder / file).string();
    // Called for every format, ahead of the loop, so that loading the codec is never part of a
    // timing.
    ImageLib::LoadJ2KCodec();
    for (auto _ : state) {
        // The reader hands over ownership of the image, so freeing it falls inside the timed
        // iteration as well.
        std::unique_ptr<ImageLib::Image> image(reader(path));
        if (!image) {
            // SkipWithError does not leave the loop by itself, hence the break.
            state.SkipWithError("decode failed");
            break;
        }
        benchmark::DoNotOptimize(image->mBits[0]);
    }
    state.SetItemsProcessed(state.iterations() * kPixels);
    state.SetBytesProcessed(state.iterations() * int64_t(fileBytes));
}

void BM_ImageLib_PNG(benchmark::State& state)
{
    ReadWithImageLib(state, ImageLib::ReadPNG, "picture.png", GetInputs().png.size());
}

void BM_ImageLib_JPEG(benchmark::State& state)
{
    ReadWithImageLib(state, ImageLib::ReadJPEG, "picture.jpg", GetInputs().jpeg.size());
}

void BM_ImageLib_J2K(benchmark::State& state)
{
    ReadWithImageLib(state, ImageLib::ReadJ2K, "picture.j2k", GetInputs().j2k.size());
}

void BM_ImageLib_GIF(benchmark::State& state)
{
    ReadWithImageLib(state, ImageLib::ReadGIF, "picture.gif", GetInputs().gif.size());
}

// A read cursor over bytes it does not own, used by the libpng and OpenJPEG callbacks. Each
// iteration makes a new one so that decoding starts again at position 0.
struct MemoryReader {
    const uint8_t* data;
    size_t size;
    size_t position;
};

void BM_Bare_libpng(benchmark::State& state)
{
    const std::vector<uint8_t>& bytes = GetInputs().png;
    // Allocated once outside the loop, so the time covers decoding but not making the output
    // buffer.
    std::vector<uint32_t> pixels(static_cast<size_t>(kPixels));
    for (auto _ : state) {
        MemoryReader reader{bytes.data(), bytes.size(), 0};
        png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
        png_infop info = png_create_info_struct(png);
        // libpng reports a fatal error by jumping back here, so this must be in place before the
        // first reading call.
        if (setjmp(png_jmpbuf(png))) {
            png_destroy_read_struct(&png, &info, nullptr);
            state.SkipWithError("decode failed");
            break;
        }
        png_set_read_fn(png, &reader, [](png_structp p, png_bytep out, png_size_t length) {
            auto* source = static_cast<MemoryReader*>(png_get_io_ptr(p));
            std::memcpy(out, source->data + source->position, length);
            source->position += length;
        });
        png_read_info(png, info);
        // Swaps red and blue so that, on a little-endian machine, the bytes form the 0xAARRGGBB
        // words used elsewhere. It has to come before png_read_update_info, which puts the
        // requested transformations into effect.
        png_set_bgr(png);
        png_read_update_info(png, info);
        for (int y = 0; y < kHeight; ++y)
            png_read_row(png, reinterpret_cast<png_bytep>(pixels.data() + size_t(y) * kWidth), nullptr);
        png_read_end(png, nullptr);
        png_destroy_read_struct(&png, &info, nullptr);
        benchmark::DoNotOptimize(pixels[0]);
    }
    state.SetItemsProcessed(state.iterations() * kPixels);
    state.SetBytesProcessed(state.iterations() * int64_t(bytes.size()));
}

void BM_Bare_libjpeg(benchmark::State& state)
{
    const std::vector<uint8_t>& bytes = GetInputs().jpeg;
    std::vector<uint8_t> rgb(size_t(kPixels) * 3);
    for (auto _ : state) {
        jpeg_decompress_struct info{};
        jpeg_error_mgr errors{};
        // The error manager is attached before jpeg_create_decompress because that call can
        // already report errors through it.
        info.err = jpeg_std_error(&errors);
        jpeg_create_decompress(&info);
        jpeg_mem_src(&info, bytes.data(), static_cast<unsigned long>(bytes.size()));
        jpeg_read_header(&info, TRUE);
        jpeg_start_decompress(&info);
        // jpeg_read_scanlines advances output_scanline itself, which both ends the loop and places
        // the next row: scanline 2 starts at byte 2 * 1024 * 3 = 6144.
        while (info.output_scanline < info.output_height) {
            JSAMPROW row = rgb.data() + size_t(info.output_scanline) * kWidth * 3;
            jpeg_read_scanlines(&info, &row, 1);
        }
        jpeg_finish_decompress(&info);
        jpeg_destroy_decompress(&info);
        benchmark::DoNotOptimize(rgb[0]);
    }
    state.SetItemsProcessed(state.iterations() * kPixels);
    state.SetBytesProcessed(state.iterations() * int64_t(bytes.size()));
}

void BM_Bare_libopenjp2(benchmark::State& state)
{
    const std::vector<uint8_t>& bytes = GetInputs().j2k;
    for (auto _ : state) {
        MemoryReader reader{bytes.data(), bytes.size(), 0};
        opj_stream_t* stream = opj_stream_create(64 * 1024, OPJ_TRUE);
        // No free function is given, since the reader lives on the stack and outlasts the stream.
        opj_stream_set_user_data(stream, &reader, nullptr);
        opj_stream_set_user_data_length(stream, bytes.size());
        opj_stream_set_read_function(stream, [](void* out, OPJ_SIZE_T count, void* user) -> OPJ_SIZE_T {
            auto* source = static_cast<MemoryReader*>(user);
            // A request may exceed what is left, so the read is cut short at the end of the data.
            // Once nothing remains, OpenJPEG expects -1, not 0, as the end-of-stream signal.
            const size_t take = std::min(count, source->size - source->position);
            if (take == 0)
                return OPJ_SIZE_T(-1);
            std::memcpy(out, source->data + source->position, take);
            source->position += take;
            return take;
        });
        opj_stream_set_skip_function(stream, [](OPJ_OFF_T count, void* user) -> OPJ_OFF_T {
            static_cast<MemoryReader*>(user)->position += size_t(count);
            return count;
        });
        opj_stream_set_seek_function(stream, [](OPJ_OFF_T offset, void* user) -> OPJ_BOOL {
            static_cast<MemoryReader*>(user)->position = size_t(offset);
            return OPJ_TRUE;
        });
        // OPJ_CODEC_J2K selects the raw codestream, without the JP2 container.
        opj_codec_t* codec = opj_create_decompress(OPJ_CODEC_J2K);
        opj_dparameters_t parameters;
        opj_set_default_decoder_parameters(&parameters);
        opj_setup_decoder(codec, &parameters);
        opj_image_t* image = nullptr;
        // The calls depend on each other in this order, and the first failure stops the chain. The
        // result stays in separate component planes, so packing into pixels is not part of this
        // time.
        const bool decoded = opj_read_header(stream, codec, &image) && opj_decode(codec, stream, image) &&
                             opj_end_decompress(codec, stream);
        if (image)
            benchmark::DoNotOptimize(image->comps[0].data[0]);
        // Released before the result is checked, so a failed decode frees the same objects as a
        // good one. The image may still be null here, which opj_image_destroy accepts.
        opj_image_destroy(image);
        opj_destroy_codec(codec);
        opj_stream_destroy(stream);
        if (!decoded) {
            state.SkipWithError("decode failed");
            break;
        }
    }
    state.SetItemsProcessed(state.iterations() * kPixels);
    state.SetBytesProcessed(state.iterations() * int64_t(bytes.size()));
}

} // namespace

// Each ImageLib reader is registered next to its bare library so the pairs appear together in the
// results.
BENCHMARK(BM_ImageLib_PNG)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Bare_libpng)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ImageLib_JPEG)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Bare_libjpeg)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ImageLib_J2K)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Bare_libopenjp2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ImageLib_GIF)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
