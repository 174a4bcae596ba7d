// The resource-id table: loading the group "MacroEGame" (176 records) from the
// built archives and extracting it into its handles, and the name-to-id lookup
// of every name beside a std::unordered_map holding the same names.
#include "platform/Folders.h"
#include "resources/PakInterface.h"
#include "resources/ResourceIds.h"
#include "resources/ResourceManager.h"
#include "resources/StandaloneResourceHost.h"

#include "SampleResourceBench.h"

#include <benchmark/benchmark.h>

#include <string>
#include <unordered_map>
#include <vector>

namespace {

using namespace Lume;
using Bench::AcceptingSounds;
using Bench::Archives;

void BM_LoadAndExtractMacroEGame(benchmark::State& state)
{
    static Archives archives;
    for (auto _ : state) {
        StandaloneResourceHost host;
        AcceptingSounds sounds;
        host.mSoundStore = &sounds;
        ResourceManager manager(&host);
        state.PauseTiming();
        manager.ParseResourcesFile("properties\\KesaTovi_res.xml");
        manager.ParseResourcesFile("properties\\2DGame_res2.xml");
        state.ResumeTiming();
        if (!manager.LoadResources("MacroEGame") || !ExtractMacroEGameResources(&manager))
            state.SkipWithError(manager.GetErrorText().c_str());
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * 176);
}
BENCHMARK(BM_LoadAndExtractMacroEGame)->Unit(benchmark::kMillisecond);

std::vector<std::string> AllNames()
{
    std::vector<std::string> names;
    for (ResourceId id = 0; id < ResourceIdCount; ++id)
        names.emplace_back(ResourceNameFromId(id));
    return names;
}

void BM_ResourceIdFromName(benchmark::State& state)
{
    const std::vector<std::string> names = AllNames();
    for (auto _ : state)
        for (const std::string& name : names)
            benchmark::DoNotOptimize(ResourceIdFromName(name.c_str()));
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(names.size()));
}
BENCHMARK(BM_ResourceIdFromName)->Unit(benchmark::kMicrosecond);

void BM_UnorderedMapFromName(benchmark::State& state)
{
    const std::vector<std::string> names = AllNames();
    std::unordered_map<std::string, ResourceId> map;
    for (ResourceId id = 0; id < ResourceIdCount; ++id)
        map.emplace(names[size_t(id)], id);
    for (auto _ : state)
        for (const std::string& name : names)
            benchmark::DoNotOptimize(map.find(name)->second);
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(names.size()));
}
BENCHMARK(BM_UnorderedMapFromName)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();

// Closing note (first measurement, a Debug build with AddressSanitizer on a shared
// machine under load, so only the ratios mean anything; CPU time):
//   BM_LoadAndExtractMacroEGame   1225 ms   176 records, ~144 records/s
//   BM_ResourceIdFromName          556 us   1910 names, 3.4 M lookups/s
//   BM_UnorderedMapFromName        369 us   1910 names, 5.2 M lookups/s
// The binary search over the generated name index takes 1.5x the hash map's time
// and needs no map built at run time; the group load is almost all image decoding.
