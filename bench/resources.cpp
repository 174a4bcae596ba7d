// The resource manager: parsing the sample "2DGame_res2.xml" beside pugixml
// reading the same file (MB/s), and loading the group "CommonGame" from the
// built archives beside ImageLib::GetImage reading the same image files.
// Sounds are accepted by a store that reads nothing, so that the load measures
// the images.
#include "resources/ImageLib.h"
#include "resources/PakInterface.h"
#include "resources/ResourceManager.h"
#include "resources/StandaloneResourceHost.h"
#include "platform/Folders.h"

#include "SampleResourceBench.h"

#include <benchmark/benchmark.h>
#include <pugixml.hpp>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace Lume;
using Bench::AcceptingSounds;
using Bench::Archives;

const std::string kManifest = LUME_SAMPLE_PROPERTIES_DIR "/2DGame_res2.xml";

class Lister : public ResourceManager {
public:
    using ResourceManager::ResourceManager;
    std::vector<std::string> ImagePaths(const std::string& group)
    {
        std::vector<std::string> paths;
        for (const BaseRes* res : mResGroupMap[group])
            if (res->mType == ResType_Image)
                paths.push_back(res->mPath);
        return paths;
    }
};

void BM_ParseManifest(benchmark::State& state)
{
    const auto bytes = std::filesystem::file_size(kManifest);
    for (auto _ : state) {
        ResourceManager manager;
        if (!manager.ParseResourcesFile(kManifest))
            state.SkipWithError(manager.GetErrorText().c_str());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes));
}
BENCHMARK(BM_ParseManifest)->Unit(benchmark::kMicrosecond);

void BM_ParseManifestPugixml(benchmark::State& state)
{
    const auto bytes = std::filesystem::file_size(kManifest);
    for (auto _ : state) {
        pugi::xml_document document;
        if (!document.load_file(kManifest.c_str()))
            state.SkipWithError("pugixml failed");
        benchmark::DoNotOptimize(document.first_child());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes));
}
BENCHMARK(BM_ParseManifestPugixml)->Unit(benchmark::kMicrosecond);

Archives& MountedArchives()
{
    static Archives archives;
    return archives;
}

void BM_LoadCommonGame(benchmark::State& state)
{
    MountedArchives();
    for (auto _ : state) {
        StandaloneResourceHost host;
        AcceptingSounds sounds;
        host.mSoundStore = &sounds;
        ResourceManager manager(&host);
        state.PauseTiming();
        manager.ParseResourcesFile("properties\\2DGame_res2.xml");
        state.ResumeTiming();
        if (!manager.LoadResources("CommonGame"))
            state.SkipWithError(manager.GetErrorText().c_str());
    }
}
BENCHMARK(BM_LoadCommonGame)->Unit(benchmark::kMillisecond);

void BM_LoadCommonGameImageLib(benchmark::State& state)
{
    MountedArchives();
    Lister lister;
    lister.ParseResourcesFile("properties\\2DGame_res2.xml");
    const std::vector<std::string> paths = lister.ImagePaths("CommonGame");
    for (auto _ : state) {
        for (const std::string& path : paths) {
            std::unique_ptr<ImageLib::Image> image(ImageLib::GetImage(path));
            if (!image)
                state.SkipWithError(("unreadable " + path).c_str());
        }
    }
}
BENCHMARK(BM_LoadCommonGameImageLib)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();

// Closing note (first measurement, a Debug build with AddressSanitizer on a
// machine under a load average of 30, so only the ratios mean anything; CPU time):
//   BM_ParseManifest            33.3 ms   0.67 MB/s
//   BM_ParseManifestPugixml      2.1 ms  10.6 MB/s    parsing is 16x pugixml's time
//   BM_LoadCommonGame           2687 ms
//   BM_LoadCommonGameImageLib   2038 ms               loading is 1.32x the bare reads
// The parse keeps a copy of every element's attributes per record and builds
// the records; pugixml builds only its tree. To be measured again in Release.
