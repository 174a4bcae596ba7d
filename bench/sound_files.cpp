// Loading sound files: a 20 MB WAVE with an "xor " key from a mounted archive
// in MB/s beside a memcpy of the same bytes, and a generated 60 s stereo
// 44.1 kHz Ogg and MP3 decoded whole, each beside a bare ov_read / mpg123_read
// loop over the same bytes in memory. "realtime" is seconds of audio decoded
// per second.
#include "SoundWriter.h"
#include "resources/PakFormat.h"
#include "resources/PakInterface.h"
#include "sound/SoundFiles.h"

#include <benchmark/benchmark.h>
#include <mpg123.h>
#include <tremor/ivorbisfile.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

namespace {

using namespace Lume;
namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

// Measures how fast whole sound files are decoded, with a plainer loop beside each decoder as the
// yardstick. The WAVE case builds its own archive in a temporary folder, while the Ogg and MP3
// cases read prepared files into memory, so disk time stays out of their loops. WAVE speed is
// given in MB/s and the compressed formats in seconds of audio per second. The latter relies on
// this constant matching the length of the input files, since nothing here measures it.
constexpr double kEncodedSeconds = 60.0;

// A file that cannot be opened gives an empty vector, not an error.
Bytes ReadInput(const char* name)
{
    std::ifstream in(std::string(LUME_SOUND_BENCH_INPUTS) + "/" + name, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

// 20 MB of 16-bit stereo noise stored with a key, packed into one archive.
struct ArchivedWave {
    ArchivedWave()
    {
        folder = fs::temp_directory_path() / ("lume-sound-bench-" + std::to_string(std::chrono::steady_clock::now().time_since_epoch().count()));
        fs::create_directories(folder);
        // A 16-bit stereo frame takes 4 bytes, so 20e6 / 4 / 44100 asks for about 113.4 seconds.
        // The resize below then makes the size exactly 20,000,000 bytes, however the frame count
        // was rounded.
        const SoundMaking::Pcm noise = SoundMaking::Noise(20e6 / 4 / 44100, 44100, 7);
        Bytes data = SoundMaking::Pcm16Bytes(noise);
        data.resize(20000000);
        const Bytes wave = SoundMaking::WaveFile(data, 2, 44100, 16, 0x5A);
        dataBytes = data.size();
        std::vector<PakDirectoryRecord> records{{"big.wav", int32_t(wave.size()), PakFileTime{0, 0}, 0}};
        Bytes archive = EncodePakDirectory(records, PakObfuscationKey);
        // The file's bytes follow the directory, each XORed with the same key that the directory
        // was encoded with.
        for (const uint8_t byte : wave)
            archive.push_back(byte ^ PakObfuscationKey);
        // The stream is a temporary: it is flushed and closed at the end of this statement, so the
        // archive is complete before it is mounted.
        std::ofstream((folder / "bench.pak").string(), std::ios::binary)
            .write(reinterpret_cast<const char*>(archive.data()), std::streamsize(archive.size()));
        plain = data;
    }
    // The benchmarks hold this object as a static, so the folder goes at program exit, after the
    // local PakInterface is gone.
    ~ArchivedWave() { fs::remove_all(folder); }
    fs::path folder;
    size_t dataBytes = 0;
    Bytes plain;
};

void BM_WaveFromArchive(benchmark::State& state)
{
    // The library may call this function several times while it settles the iteration count; a
    // static builds the 20 MB archive only once.
    static ArchivedWave wave;
    PakInterface archives;
    archives.AddPakFile((wave.folder / "bench.pak").string(), "");
    for (auto _ : state) {
        auto reader = PakByteReader::Open("big.wav");
        auto samples = DecodeWave(*reader);
        benchmark::DoNotOptimize(samples->bytes.data());
    }
    // Only sample bytes count, not the header, so this and the memcpy figure share a base: 10
    // passes in 0.1 s give 2000 MB/s.
    state.counters["MB/s"] =
        benchmark::Counter(double(wave.dataBytes) * double(state.iterations()) / 1e6, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_WaveFromArchive)->Unit(benchmark::kMillisecond);

void BM_WaveMemcpy(benchmark::State& state)
{
    static ArchivedWave wave;
    Bytes target(wave.plain.size());
    for (auto _ : state) {
        std::memcpy(target.data(), wave.plain.data(), target.size());
        benchmark::DoNotOptimize(target.data());
        benchmark::ClobberMemory();
    }
    state.counters["MB/s"] =
        benchmark::Counter(double(target.size()) * double(state.iterations()) / 1e6, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_WaveMemcpy)->Unit(benchmark::kMillisecond);

void SetRealtime(benchmark::State& state)
{
    // kIsRate divides by the elapsed time: 30 passes of 60 s in one second show as 1800.
    state.counters["realtime"] =
        benchmark::Counter(kEncodedSeconds * double(state.iterations()), benchmark::Counter::kIsRate);
}

void BM_DecodeOgg(benchmark::State& state)
{
    static const Bytes ogg = ReadInput("long.ogg");
    for (auto _ : state) {
        MemoryByteReader reader(ogg);
        benchmark::DoNotOptimize(DecodeOgg(reader)->bytes.data());
    }
    SetRealtime(state);
}
BENCHMARK(BM_DecodeOgg)->Unit(benchmark::kMillisecond);

// The read position behind the Ogg callbacks. It does not own the bytes, and position never
// exceeds their size, which the subtraction in the read callback depends on.
struct Memory {
    const Bytes* bytes;
    size_t position = 0;
};

void BM_BareOvRead(benchmark::State& state)
{
    static const Bytes ogg = ReadInput("long.ogg");
    const ov_callbacks callbacks{
        [](void* buffer, size_t size, size_t count, void* source) -> size_t {
            auto* memory = static_cast<Memory*>(source);
            // Clamped to what is left: with 100 bytes remaining, a request for 8500 copies 100,
            // and the next one returns 0, which means end of file.
            const size_t n = std::min(size * count, memory->bytes->size() - memory->position);
            std::memcpy(buffer, memory->bytes->data() + memory->position, n);
            memory->position += n;
            return size ? n / size : 0;
        },
        [](void* source, ogg_int64_t offset, int whence) -> int {
            auto* memory = static_cast<Memory*>(source);
            const int64_t base = whence == SEEK_CUR ? int64_t(memory->position)
                                 : whence == SEEK_END ? int64_t(memory->bytes->size())
                                                      : 0;
            // Seeking exactly to the end is allowed, as vorbisfile does that to find the length.
            // Of 1000 bytes, SEEK_END with -10 gives 990; with +1 it fails and the position stays.
            if (base + offset < 0 || base + offset > int64_t(memory->bytes->size()))
                return -1;
            memory->position = size_t(base + offset);
            return 0;
        },
        [](void*) { return 0; },
        [](void* source) { return long(static_cast<Memory*>(source)->position); }};
    std::vector<char> buffer(65536);
    for (auto _ : state) {
        Memory memory{&ogg};
        OggVorbis_File file;
        if (ov_open_callbacks(&memory, &file, nullptr, 0, callbacks) < 0) {
            state.SkipWithError("cannot open the Ogg input");
            break;
        }
        int stream = 0;
        // ov_read returns 0 at the end and a negative value on an error; either ends the pass.
        while (ov_read(&file, buffer.data(), int(buffer.size()), &stream) > 0)
            benchmark::DoNotOptimize(buffer.data());
        ov_clear(&file);
    }
    SetRealtime(state);
}
BENCHMARK(BM_BareOvRead)->Unit(benchmark::kMillisecond);

void BM_DecodeMp3(benchmark::State& state)
{
    static const Bytes mp3 = ReadInput("long.mp3");
    for (auto _ : state) {
        MemoryByteReader reader(mp3);
        benchmark::DoNotOptimize(DecodeMp3(reader)->bytes.data());
    }
    SetRealtime(state);
}
BENCHMARK(BM_DecodeMp3)->Unit(benchmark::kMillisecond);

void BM_BareMpg123Read(benchmark::State& state)
{
    static const Bytes mp3 = ReadInput("long.mp3");
    mpg123_init();
    std::vector<unsigned char> buffer(65536);
    for (auto _ : state) {
        mpg123_handle* handle = mpg123_new(nullptr, nullptr);
        mpg123_param(handle, MPG123_ADD_FLAGS, MPG123_QUIET, 0);
        mpg123_open_feed(handle);
        // The whole file is fed at once, so a later request for more input means that the end is
        // reached.
        mpg123_feed(handle, mp3.data(), mp3.size());
        size_t done = 0;
        for (;;) {
            const int result = mpg123_read(handle, buffer.data(), buffer.size(), &done);
            benchmark::DoNotOptimize(buffer.data());
            // MPG123_NEW_FORMAT comes before the first audio and must not end the loop, or nothing
            // would be decoded.
            if (result != MPG123_OK && result != MPG123_NEW_FORMAT)
                break;
        }
        mpg123_delete(handle);
    }
    SetRealtime(state);
}
BENCHMARK(BM_BareMpg123Read)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
