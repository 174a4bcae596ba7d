// Reading game data through the archive layer: pak_fread over a 64 MB archive
// beside memcpy of the same bytes, and how many entries open per second.
#include "resources/PakFormat.h"
#include "resources/PakInterface.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

constexpr size_t kLargeEntries = 256;
constexpr size_t kLargeEntryBytes = size_t(256) << 10; // 256 entries of 256 KB: 64 MB
// BM_PakOpenEntries asks for entry i * 2 + 1, so kOpenedNames may be at most half of kManyEntries:
// with 10000 names the last index is 19999, the last entry there is.
constexpr int kManyEntries = 20000;
constexpr int kOpenedNames = 10000;

// Archives for the run, in a folder removed when the program ends.
class BenchFolder {
public:
    BenchFolder()
    {
        // The random number keeps runs going on at the same time from sharing a folder, and so
        // from overwriting each other's archives.
        mPath = fs::temp_directory_path() / ("lume-bench-pak-" + std::to_string(std::random_device()()));
        fs::create_directories(mPath);
    }
    ~BenchFolder()
    {
        // The error_code overload reports a failed removal instead of throwing filesystem_error
        // out of a destructor; the folder then simply stays behind.
        std::error_code ignored;
        fs::remove_all(mPath, ignored);
    }
    std::string File(const std::string& name) const { return (mPath / name).string(); }

private:
    fs::path mPath;
};

// Built on the first call, so a run filtered down to the memcpy benchmark creates no folder.
const BenchFolder& Folder()
{
    static const BenchFolder folder;
    return folder;
}

// The file is the encoded directory followed directly by the payload. The data must hold the
// entries back to back in record order, its length the sum of the record sizes, as with 20000 x 16
// = 320000 bytes for the small entries.
void WriteArchive(const std::string& path, const std::vector<Lume::PakDirectoryRecord>& records,
                  const std::vector<uint8_t>& data)
{
    const std::vector<uint8_t> directory = Lume::EncodePakDirectory(records);
    // Scrambling works in place, so it is done on a copy: LargeData() is also the source of the
    // memcpy baseline.
    std::vector<uint8_t> scrambled = data;
    Lume::ScramblePakBytes(scrambled.data(), scrambled.size(), Lume::PakObfuscationKey);
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(directory.data()), std::streamsize(directory.size()));
    out.write(reinterpret_cast<const char*>(scrambled.data()), std::streamsize(scrambled.size()));
}

std::string LargeEntryName(size_t index)
{
    return "Images\\Background_" + std::to_string(index) + ".jpg";
}

// The payload of the large archive, unscrambled, for the memcpy baseline.
const std::vector<uint8_t>& LargeData()
{
    static const std::vector<uint8_t> data = [] {
        std::vector<uint8_t> bytes(kLargeEntries * kLargeEntryBytes);
        // The fixed seed gives the same payload on every run.
        std::mt19937 random(7);
        for (uint8_t& byte : bytes)
            byte = uint8_t(random());
        return bytes;
    }();
    return data;
}

// One entry, two spellings. Index 41 is stored as Location_01\Objects\Item_00041.png and opened as
// ../2dGame/data/Game/Location_01/Objects/item_00041.png, so an open has to bridge slashes, letter
// case and the mount prefix. The longer form takes 54 characters and fits the buffer.
std::string ManyEntryName(int index, bool asTheGameWritesIt)
{
    char name[96];
    std::snprintf(name, sizeof name,
                  asTheGameWritesIt ? "../2dGame/data/Game/Location_%02d/Objects/item_%05d.png"
                                    : "Location_%02d\\Objects\\Item_%05d.png",
                  index % 40, index);
    return name;
}

// The layer with both benchmark archives mounted, as the game mounts its data.
Lume::PakInterface& Archives()
{
    // Never deleted, so no destructor of the layer runs at program exit, when the static folder
    // goes.
    static Lume::PakInterface* pak = [] {
        auto* instance = new Lume::PakInterface;
        std::vector<Lume::PakDirectoryRecord> large;
        for (size_t i = 0; i < kLargeEntries; ++i)
            large.push_back({LargeEntryName(i), int32_t(kLargeEntryBytes), {}, 0});
        WriteArchive(Folder().File("large.pak"), large, LargeData());

        std::vector<Lume::PakDirectoryRecord> many;
        for (int i = 0; i < kManyEntries; ++i)
            many.push_back({ManyEntryName(i, false), 16, {}, 0});
        WriteArchive(Folder().File("many.pak"), many, std::vector<uint8_t>(size_t(kManyEntries) * 16, 0x55));

        // Each prefix goes in front of the names stored in that archive; the benchmarks must ask
        // for names that begin with it, give or take case and slashes.
        instance->AddPakFile(Folder().File("large.pak"), "data\\");
        instance->AddPakFile(Folder().File("many.pak"), "..\\2DGAME\\DATA\\GAME\\");
        return instance;
    }();
    return *pak;
}

void BM_PakFreadEveryEntry(benchmark::State& state)
{
    // Called for its effect: pak_fopen takes no layer as an argument, so the archives have to be
    // mounted before the first open.
    Archives();
    std::vector<std::string> names;
    for (size_t i = 0; i < kLargeEntries; ++i)
        names.push_back("data\\" + LargeEntryName(i));
    std::vector<uint8_t> buffer(kLargeEntryBytes);
    for (auto _ : state) {
        for (const std::string& name : names) {
            Lume::PakFile* file = Lume::pak_fopen(name, "rb");
            // The buffer is exactly one entry long, so a single call reads the whole entry. The
            // open and the close are part of the measured time.
            benchmark::DoNotOptimize(Lume::pak_fread(buffer.data(), 1, buffer.size(), file));
            Lume::pak_fclose(file);
        }
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(LargeData().size()));
}
BENCHMARK(BM_PakFreadEveryEntry)->Unit(benchmark::kMillisecond);

void BM_MemcpySameBytes(benchmark::State& state)
{
    const std::vector<uint8_t>& data = LargeData();
    std::vector<uint8_t> buffer(kLargeEntryBytes);
    for (auto _ : state) {
        for (size_t i = 0; i < kLargeEntries; ++i) {
            // Each block lands in the same 256 KB buffer, as in the pak_fread benchmark, so both
            // touch equally little destination memory.
            std::memcpy(buffer.data(), data.data() + i * kLargeEntryBytes, kLargeEntryBytes);
            benchmark::DoNotOptimize(buffer.data());
        }
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(data.size()));
}
BENCHMARK(BM_MemcpySameBytes)->Unit(benchmark::kMillisecond);

// Names spread over the whole archive, spelt as the game's code spells them.
void BM_PakOpenEntries(benchmark::State& state)
{
    Archives();
    std::vector<std::string> names;
    // Every second entry, 1 to 19999. The names are made before the loop, so formatting them is
    // not timed.
    for (int i = 0; i < kOpenedNames; ++i)
        names.push_back(ManyEntryName(i * 2 + 1, true));
    for (auto _ : state) {
        for (const std::string& name : names) {
            Lume::PakFile* file = Lume::pak_fopen(name, "rb");
            benchmark::DoNotOptimize(file);
            Lume::pak_fclose(file);
        }
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kOpenedNames);
}
BENCHMARK(BM_PakOpenEntries)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
