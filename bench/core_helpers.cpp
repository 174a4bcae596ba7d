// The common helpers against the standard implementations they stand beside:
// the random generator, the CRC-32 and UTF-8 decoding.
#include "common/Buffer.h"
#include "common/Crc32.h"
#include "common/MersenneTwister.h"

#include <benchmark/benchmark.h>
#include <iconv.h>
#include <zlib.h>

#include <random>
#include <string>
#include <vector>

namespace {

// Times each helper next to a library routine for the same job, in pairs that get equal input: one
// seed for the generators, the same cached bytes for the checksums and decoders. The inputs are
// built on first use and fetched before the timing loop, so making them is not measured. Rates
// count numbers drawn or input bytes, the same way on both sides of a pair.
constexpr size_t kCrcBytes = size_t(64) << 20;
constexpr size_t kTextBytes = size_t(1) << 20;

const std::vector<uint8_t>& CrcInput()
{
    // Filled once, on the first call, then shared by both checksum benchmarks; the fixed seed
    // gives the same bytes in every run.
    static const std::vector<uint8_t> bytes = [] {
        std::vector<uint8_t> data(kCrcBytes);
        std::mt19937 random(1);
        for (uint8_t& byte : data)
            byte = uint8_t(random());
        return data;
    }();
    return bytes;
}

// About 1 MB of Polish text: ASCII with two-byte characters and a few three-byte ones.
const Lume::Buffer& TextInput()
{
    static const Lume::Buffer buffer = [] {
        const std::string line = "Zażółć gęślą jaźń – pchnąć w tę łódź jeża lub ośm skrzyń fig.\n";
        std::string text;
        // Only whole lines are added, so no multi-byte character is cut at the end.
        while (text.size() + line.size() <= kTextBytes)
            text += line;
        Lume::Buffer result;
        result.Assign(text.data(), text.size());
        return result;
    }();
    return buffer;
}

void MersenneTwisterNext(benchmark::State& state)
{
    Lume::MersenneTwister twister(5489);
    for (auto _ : state)
        benchmark::DoNotOptimize(twister.Next());
    state.SetItemsProcessed(int64_t(state.iterations()));
}
BENCHMARK(MersenneTwisterNext);

void StdMt19937(benchmark::State& state)
{
    std::mt19937 twister(5489);
    for (auto _ : state)
        benchmark::DoNotOptimize(twister());
    state.SetItemsProcessed(int64_t(state.iterations()));
}
BENCHMARK(StdMt19937);

void Crc32Update64MB(benchmark::State& state)
{
    const std::vector<uint8_t>& bytes = CrcInput();
    for (auto _ : state)
        benchmark::DoNotOptimize(Lume::CRC32Update(bytes.size(), 0xFFFFFFFFu, bytes.data()));
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes.size()));
}
BENCHMARK(Crc32Update64MB)->Unit(benchmark::kMillisecond);

void ZlibCrc32_64MB(benchmark::State& state)
{
    const std::vector<uint8_t>& bytes = CrcInput();
    // zlib takes 0 as the starting value and inverts it internally; its length parameter is a
    // uInt, which 64 MB fits.
    for (auto _ : state)
        benchmark::DoNotOptimize(crc32(0, bytes.data(), uInt(bytes.size())));
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes.size()));
}
BENCHMARK(ZlibCrc32_64MB)->Unit(benchmark::kMillisecond);

void BufferUtf8ToWide1MB(benchmark::State& state)
{
    const Lume::Buffer& buffer = TextInput();
    for (auto _ : state)
        benchmark::DoNotOptimize(buffer.Utf8ToWide());
    state.SetBytesProcessed(int64_t(state.iterations()) * buffer.ByteLength());
}
BENCHMARK(BufferUtf8ToWide1MB)->Unit(benchmark::kMicrosecond);

void IconvUtf8ToWide1MB(benchmark::State& state)
{
    const Lume::Buffer& buffer = TextInput();
    iconv_t converter = iconv_open("WCHAR_T", "UTF-8");
    if (converter == iconv_t(-1)) {
        state.SkipWithError("iconv cannot convert UTF-8 to WCHAR_T");
        return;
    }
    for (auto _ : state) {
        // Allocated per pass, as Utf8ToWide builds a new string each time.
        std::wstring text(size_t(buffer.ByteLength()), L'\0');
        // iconv moves these pointers and counts as it converts, so they are set afresh for each
        // pass.
        char* in = reinterpret_cast<char*>(const_cast<uint8_t*>(buffer.Data()));
        size_t inLeft = size_t(buffer.ByteLength());
        char* out = reinterpret_cast<char*>(text.data());
        size_t outLeft = text.size() * sizeof(wchar_t);
        // Puts the converter back in its initial state, since one converter serves all passes.
        iconv(converter, nullptr, nullptr, nullptr, nullptr);
        iconv(converter, &in, &inLeft, &out, &outLeft);
        // One wide character per input byte is room enough, as a UTF-8 character takes at least
        // one byte. The unused tail is cut off: with a 4-byte wchar_t, a two-byte letter alone
        // would leave outLeft at 4, so 2 - 1 = 1 character remains.
        text.resize(text.size() - outLeft / sizeof(wchar_t));
        benchmark::DoNotOptimize(text);
    }
    iconv_close(converter);
    state.SetBytesProcessed(int64_t(state.iterations()) * buffer.ByteLength());
}
BENCHMARK(IconvUtf8ToWide1MB)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
