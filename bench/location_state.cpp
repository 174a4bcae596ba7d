// A location's state, as a location saves it at every start on the main
// thread: the test location grown to a full object table (its sub-scene
// objects up to the table's 128 entries with the items and slots) and 100
// more hints (105 in all). Timed: SaveStateToBytes; the durable write of those bytes with the
// platform's atomic writer (file and folder synced) into a temporary folder;
// LoadStateFromBytes (trial read and live read). Beside them, with the same
// byte count: the serialization library's stock binary archive saving and
// loading a float vector, and a plain write of the bytes without a sync.
// Counter "bytes" is the state's size. The extra objects have no clip in
// the scene (the set-up logs that for each); they are saved all the same.
#include "game/LocationStateHarness.h"
#include "game/TakeUseHints.h"
#include "objects/BaseObject.h"
#include "platform/AtomicFile.h"

#include <benchmark/benchmark.h>
#include <boost/archive/binary_iarchive.hpp>
#include <boost/archive/binary_oarchive.hpp>
#include <boost/serialization/vector.hpp>

#include <fcntl.h>
#include <unistd.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

namespace {

using Lume::Testing::LocationStateHarness;
using Lume::Testing::TestLocation;

class LocationStateBenchSetUp {
public:
    LocationStateBenchSetUp()
    {
        mLocation = mHarness.MakeLocation();
        LocationStateHarness::HoldHammer(*mLocation);
        for (int i = 0; ClicableMap[kClicableMapSize - 1] == nullptr && i < kClicableMapSize; ++i) {
            const std::string name = "Extra" + std::to_string(i);
            if (!mLocation->CreateActiveObject("_root", name.c_str(), float(i % 16) * 20.0f,
                                               float(i / 16) * 20.0f, 16, 16, L"", nullptr))
                break;
        }
        for (int i = 0; i < 100; ++i)
            mLocation->AddPickHint(100 + i, &mLocation->First(), "Door", 1, MakeHintNeg(MakeRequiredHint(i)));
        mLocation->SaveStateToBytes(mBytes);
    }

    LocationStateHarness mHarness;
    std::shared_ptr<TestLocation> mLocation;
    std::vector<std::uint8_t> mBytes;
};

LocationStateBenchSetUp& LocationStateBench()
{
    static LocationStateBenchSetUp* setUp = new LocationStateBenchSetUp();
    return *setUp;
}

std::filesystem::path LocationStateBenchFolder()
{
    static const std::filesystem::path folder = [] {
        std::filesystem::path path = std::filesystem::temp_directory_path() /
                                     ("lume-location-state-bench-" + std::to_string(::getpid()));
        std::filesystem::create_directories(path);
        return path;
    }();
    return folder;
}

void BM_LocationStateSave(benchmark::State& state)
{
    LocationStateBenchSetUp& setUp = LocationStateBench();
    std::vector<std::uint8_t> bytes;
    for (auto _ : state) {
        if (!setUp.mLocation->SaveStateToBytes(bytes))
            state.SkipWithError("the state did not save");
        benchmark::DoNotOptimize(bytes.data());
    }
    state.counters["bytes"] = double(bytes.size());
    int entries = 0;
    for (const BaseObject* object : ClicableMap)
        entries += object != nullptr ? 1 : 0;
    state.counters["table_entries"] = entries;
    state.counters["hints"] = double(setUp.mLocation->GetHints().size());
}
BENCHMARK(BM_LocationStateSave)->Unit(benchmark::kMillisecond);

void BM_LocationStateDurableWrite(benchmark::State& state)
{
    LocationStateBenchSetUp& setUp = LocationStateBench();
    const std::string path = (LocationStateBenchFolder() / "Profile_01.locsave").string();
    const std::string_view bytes(reinterpret_cast<const char*>(setUp.mBytes.data()), setUp.mBytes.size());
    for (auto _ : state) {
        if (!Lume::Platform::WriteFileAtomically(path, bytes))
            state.SkipWithError("the state was not written");
    }
    std::filesystem::remove(path);
    state.counters["bytes"] = double(bytes.size());
}
BENCHMARK(BM_LocationStateDurableWrite)->Unit(benchmark::kMillisecond);

void BM_LocationStatePlainWrite(benchmark::State& state)
{
    LocationStateBenchSetUp& setUp = LocationStateBench();
    const std::string path = (LocationStateBenchFolder() / "plain.locsave").string();
    for (auto _ : state) {
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (fd < 0 || ::write(fd, setUp.mBytes.data(), setUp.mBytes.size()) != ssize_t(setUp.mBytes.size()))
            state.SkipWithError("the bytes were not written");
        if (fd >= 0)
            ::close(fd);
    }
    std::filesystem::remove(path);
    state.counters["bytes"] = double(setUp.mBytes.size());
}
BENCHMARK(BM_LocationStatePlainWrite)->Unit(benchmark::kMillisecond);

void BM_LocationStateLoad(benchmark::State& state)
{
    LocationStateBenchSetUp& setUp = LocationStateBench();
    for (auto _ : state) {
        if (setUp.mLocation->LoadStateFromBytes(setUp.mBytes, "bench.locsave") !=
            TakeUseGamesBase::LoadResult::Loaded)
            state.SkipWithError("the state did not load");
    }
    state.counters["bytes"] = double(setUp.mBytes.size());
}
BENCHMARK(BM_LocationStateLoad)->Unit(benchmark::kMillisecond);

std::vector<float> LocationStateBenchFloats()
{
    return std::vector<float>(LocationStateBench().mBytes.size() / sizeof(float), 0.5f);
}

void BM_StockBinaryArchiveSaveFloats(benchmark::State& state)
{
    const std::vector<float> floats = LocationStateBenchFloats();
    for (auto _ : state) {
        std::ostringstream stream;
        boost::archive::binary_oarchive ar(stream);
        ar << floats;
        benchmark::DoNotOptimize(stream.tellp());
    }
    state.counters["bytes"] = double(floats.size() * sizeof(float));
}
BENCHMARK(BM_StockBinaryArchiveSaveFloats)->Unit(benchmark::kMillisecond);

void BM_StockBinaryArchiveLoadFloats(benchmark::State& state)
{
    const std::vector<float> floats = LocationStateBenchFloats();
    std::ostringstream out;
    {
        boost::archive::binary_oarchive ar(out);
        ar << floats;
    }
    const std::string bytes = out.str();
    for (auto _ : state) {
        std::istringstream stream(bytes);
        boost::archive::binary_iarchive ar(stream);
        std::vector<float> read;
        ar >> read;
        benchmark::DoNotOptimize(read.data());
    }
    state.counters["bytes"] = double(bytes.size());
}
BENCHMARK(BM_StockBinaryArchiveLoadFloats)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
