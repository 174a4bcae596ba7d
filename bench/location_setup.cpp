// Locations D and E on the sample data's scene files, as they arrive and save
// on the main thread: a set-up (D: three scenes, about 60 objects, 44 hints;
// E: five scenes, about 50 objects, 28 hidden items, 66 hints) runs as one
// hitch behind the screen fade, and D's state is saved inside a 10 ms frame.
// Timed: each set-up alone; D's state saved to bytes; the same bytes loaded
// (trial read and live read). Beside them, the project's XML parser reading
// each location's scene files. The harness is the location tests' (headless
// window, fake clock, one-colour pictures for the scenes' images); the sample
// properties folder is copied into a temporary folder, which becomes the
// current folder.
#include "game/TestLocation.h"
#include "locations/TLocationD.h"
#include "locations/TLocationE.h"
#include "resources/XMLParser.h"

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// The set-up reachable from outside.
class LocationSetupBenchD : public TLocationD {
public:
    using TLocationD::TLocationD;
    void RunSetUp() { SetUp(); }
};

class LocationSetupBenchE : public TLocationE {
public:
    using TLocationE::TLocationE;
    void RunSetUp() { SetUp(); }
};

class LocationSetupBenchHarness : public Lume::Testing::TakeUseTest {
public:
    LocationSetupBenchHarness()
    {
        mFolder = fs::temp_directory_path() / ("lume-location-setup-" + std::to_string(::getpid()));
        fs::create_directories(mFolder);
        fs::copy(LUME_SAMPLE_PROPERTIES_DIR, mFolder / "properties", fs::copy_options::recursive);
        mPrevious = fs::current_path();
        fs::current_path(mFolder);

        std::vector<std::string> ids = {"IMAGE_ARROW",
                                        "IMAGE_CAMP_MACHETE",
                                        "IMAGE_MINIGAME_POINTER",
                                        "IMAGE_MD1_BACKGROUND",
                                        "IMAGE_MD1_RUBY_RED_ICON",
                                        "IMAGE_MD1_RUBY_BLACK_ICON",
                                        "IMAGE_MD2_BACKGROUND",
                                        "IMAGE_MD2_WHEEL",
                                        "IMAGE_MD3_BACKGROUND",
                                        "IMAGE_GUI_CRUSH_LINE",
                                        "IMAGE_MACRO_E_1_BACKGROUND",
                                        "IMAGE_MACRO_E_1_STONE",
                                        "IMAGE_MACRO_E_1_STONE_LAY",
                                        "IMAGE_MACRO_E_1_STONE_ICO",
                                        "IMAGE_MACRO_E_1_STATUTE",
                                        "IMAGE_MACRO_E_1_STATUTE_LAY",
                                        "IMAGE_MACRO_E_1_STATUTE_ICO",
                                        "IMAGE_MACRO_E_1_SCALE",
                                        "IMAGE_MACRO_E_1_SCALE_LAY",
                                        "IMAGE_MACRO_E_1_SCALE_ICO",
                                        "IMAGE_MACRO_E_1_ANOTHER_ROCK",
                                        "IMAGE_ME2_BROCK",
                                        "IMAGE_ME2_STICK",
                                        "IMAGE_ME4_AXE"};
        std::vector<Lume::Testing::SolidImage> images;
        for (const std::string& id : ids)
            images.push_back({id.c_str(), 20, 20, 0xFF808080u});
        LoadSolidImages("LocationSetupBench", images);
    }
    ~LocationSetupBenchHarness() override
    {
        mLocations.clear();
        DropLocation();
        fs::current_path(mPrevious);
        std::error_code ignored;
        fs::remove_all(mFolder, ignored);
    }
    void TestBody() override {}

    // The location pushed and stepped until its set-up has run; the one
    // before goes first, so that the two never share the object table.
    template <class Location> std::shared_ptr<Location> Arrive()
    {
        mLocations.clear();
        DropLocation();
        auto location = std::make_shared<Location>(&mApp);
        location->mWeakSelf = location;
        location->SetImage(mApp.GetImage(Lume::Testing::kBlackImage));
        mApp.PushScreen(location, false);
        for (int step = 0; step < 200 && location->GetSetUpCount() == 0; ++step)
            mApp.Step(1);
        mApp.Step(1);
        mLocations.push_back(location);
        return location;
    }

    fs::path mFolder;
    fs::path mPrevious;
    std::vector<std::shared_ptr<LocationBase>> mLocations;
};

LocationSetupBenchHarness& Harness()
{
    static LocationSetupBenchHarness* harness = new LocationSetupBenchHarness();
    return *harness;
}

void BM_LocationDSetUp(benchmark::State& state)
{
    const std::shared_ptr<LocationSetupBenchD> location = Harness().Arrive<LocationSetupBenchD>();
    std::size_t objects = 0;
    for (auto _ : state) {
        location->RunSetUp();
        objects =
            location->D1().mObjects.size() + location->D2().mObjects.size() + location->D3().mObjects.size();
    }
    state.counters["objects"] = double(objects);
    state.counters["hints"] = double(location->GetHints().size());
}
BENCHMARK(BM_LocationDSetUp)->Unit(benchmark::kMillisecond);

void BM_LocationDSaveState(benchmark::State& state)
{
    const std::shared_ptr<TLocationD> location = Harness().Arrive<TLocationD>();
    std::vector<std::uint8_t> bytes;
    for (auto _ : state) {
        bytes.clear();
        if (!location->SaveStateToBytes(bytes)) {
            state.SkipWithError("the state was not saved");
            return;
        }
    }
    state.counters["bytes"] = double(bytes.size());
}
BENCHMARK(BM_LocationDSaveState)->Unit(benchmark::kMillisecond);

void BM_LocationDLoadState(benchmark::State& state)
{
    const std::shared_ptr<TLocationD> location = Harness().Arrive<TLocationD>();
    std::vector<std::uint8_t> bytes;
    if (!location->SaveStateToBytes(bytes)) {
        state.SkipWithError("the state was not saved");
        return;
    }
    for (auto _ : state) {
        if (location->LoadStateFromBytes(bytes, "bench") != TakeUseGamesBase::LoadResult::Loaded) {
            state.SkipWithError("the state was not loaded");
            return;
        }
    }
    state.counters["bytes"] = double(bytes.size());
}
BENCHMARK(BM_LocationDLoadState)->Unit(benchmark::kMillisecond);

// The floor of the set-up's file reading: the parser alone over the scenes.
void ParseLocationSceneFiles(benchmark::State& state, const std::vector<std::string>& names)
{
    const fs::path folder = fs::path(LUME_SAMPLE_PROPERTIES_DIR);
    std::vector<std::string> files;
    for (const std::string& name : names)
        files.push_back((folder / name).string());
    std::size_t elements = 0;
    std::int64_t bytes = 0;
    for (const std::string& file : files)
        bytes += std::int64_t(fs::file_size(file));
    for (auto _ : state) {
        for (const std::string& file : files) {
            Lume::XMLParser parser;
            if (!parser.OpenFile(file)) {
                state.SkipWithError("cannot open a scene file");
                return;
            }
            Lume::XMLElement element;
            while (parser.NextElement(element))
                ++elements;
        }
    }
    benchmark::DoNotOptimize(elements);
    state.SetBytesProcessed(std::int64_t(state.iterations()) * bytes);
}

void BM_LocationDSceneFilesParsed(benchmark::State& state)
{
    ParseLocationSceneFiles(state, {"SceneD1.xml", "SceneD2.xml", "SceneD3.xml"});
}
BENCHMARK(BM_LocationDSceneFilesParsed)->Unit(benchmark::kMillisecond);

// Location E: five scenes, about 50 objects, 28 hidden items, 66 hints.
void BM_LocationESetUp(benchmark::State& state)
{
    const std::shared_ptr<LocationSetupBenchE> location = Harness().Arrive<LocationSetupBenchE>();
    std::size_t objects = 0;
    for (auto _ : state) {
        location->RunSetUp();
        objects = 0;
        for (const TakeUseGamesBase::sSubGame* sub :
             {&location->mE1, &location->mE2, &location->mE3, &location->mE4, &location->mE5})
            objects += sub->mObjects.size();
    }
    state.counters["objects"] = double(objects);
    state.counters["hints"] = double(location->GetHints().size());
}
BENCHMARK(BM_LocationESetUp)->Unit(benchmark::kMillisecond);

void BM_LocationESceneFilesParsed(benchmark::State& state)
{
    ParseLocationSceneFiles(state,
                            {"SceneE1.xml", "SceneE2.xml", "SceneE3.xml", "SceneE4.xml", "SceneE5.xml"});
}
BENCHMARK(BM_LocationESceneFilesParsed)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
