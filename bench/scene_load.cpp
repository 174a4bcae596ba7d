// Scene::Load over a generated 2 MB scene file of 10,000 elements nested up to
// 8 deep (clips, modifiers, clip variables and imports of library clips),
// beside the bare XML parser reading the same file. Every clip is added to its
// parent as a deep copy, so the nesting costs copies as well as parsing.
#include "clips/ClipBase.h"
#include "clips/Scene.h"
#include "resources/XMLParser.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace {

constexpr size_t kTargetBytes = size_t(2) << 20;
constexpr int kElements = 10000;
constexpr int kNesting = 8;

struct SceneFile {
    std::string path;
    size_t size = 0;
    int elements = 0;
};

// One branch of kNesting levels: a clip, a waver, a clip, a rotator... each
// holding the next, the innermost holding clip variables and an import.
void AppendBranch(std::string& text, int branch, int& elements, const std::string& padding)
{
    const std::string id = std::to_string(branch);
    const char* const kinds[] = {"clip", "waver", "clip", "rotator", "clip", "scaler", "clip"};
    for (int level = 0; level < kNesting - 1; ++level) {
        text += std::string(size_t(level + 1) * 2, ' ') + "<" + kinds[level] + " name=\"b" + id + "_" +
                std::to_string(level) + "\" transx=\"" + std::to_string(level * 3) +
                ".5\" transy=\"-2.25\" scale=\"1.0\" rotate=\"" + std::to_string(level) + "\" color=\"0xFFFFFFFF\"" +
                padding + ">\n";
        ++elements;
    }
    const std::string indent(size_t(kNesting) * 2, ' ');
    text += indent + "<int name=\"count\" value=\"" + id + "\"/>\n";
    text += indent + "<float name=\"speed\" value=\"" + id + ".25\"/>\n";
    text += indent + "<string name=\"label\" value=\"branch " + id + " of the generated scene\"/>\n";
    text += indent + "<import id=\"Shared\" name=\"copy\" transx=\"4\" transy=\"5\"/>\n";
    elements += 4;
    for (int level = kNesting - 2; level >= 0; --level)
        text += std::string(size_t(level + 1) * 2, ' ') + "</" + kinds[level] + ">\n";
}

std::string SceneText(const std::string& padding, int& elements)
{
    std::string text = "<?xml version=\"1.0\"?>\n<scene name=\"Generated\">\n<library>\n"
                       "  <clip name=\"Shared\"><int name=\"a\" value=\"1\"/><clip name=\"inner\"/></clip>\n"
                       "</library>\n<root>\n";
    elements = 3;
    for (int branch = 0; elements + 11 <= kElements; ++branch)
        AppendBranch(text, branch, elements, padding);
    return text + "</root>\n</scene>\n";
}

const SceneFile& GeneratedScene()
{
    static const SceneFile scene = [] {
        // Pads the modifier and clip tags with a comment-like attribute until the
        // file is about 2 MB.
        int elements = 0;
        const size_t bare = SceneText("", elements).size();
        const size_t perTag = (kTargetBytes > bare ? kTargetBytes - bare : 0) / size_t(elements * 7 / 11);
        const std::string padding = perTag > 12 ? " note=\"" + std::string(perTag - 9, 'x') + "\"" : "";
        const std::string text = SceneText(padding, elements);
        const std::filesystem::path folder = std::filesystem::temp_directory_path() / "lume-scene-bench";
        std::filesystem::create_directories(folder);
        const std::filesystem::path path = folder / "generated.xml";
        std::ofstream(path, std::ios::binary) << text;
        return SceneFile{path.string(), text.size(), elements};
    }();
    return scene;
}

void BM_SceneLoad(benchmark::State& state)
{
    const SceneFile& file = GeneratedScene();
    for (auto _ : state) {
        const std::shared_ptr<Scene> scene = Scene::Create();
        if (!scene->Load(file.path) || scene->GetLoadStatus() != Scene::LoadStatus::Ok) {
            state.SkipWithError("the generated scene did not load");
            return;
        }
        benchmark::DoNotOptimize(scene->GetRoot()->GetChildCount());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(file.size));
    state.counters["elements"] = double(file.elements);
    state.counters["bytes"] = double(file.size);
}
BENCHMARK(BM_SceneLoad)->Unit(benchmark::kMillisecond);

// The floor: the parser alone handing out the same file's elements.
void BM_BareXMLParser(benchmark::State& state)
{
    const SceneFile& file = GeneratedScene();
    size_t elements = 0;
    for (auto _ : state) {
        Lume::XMLParser parser;
        if (!parser.OpenFile(file.path)) {
            state.SkipWithError("cannot open the generated scene");
            return;
        }
        Lume::XMLElement element;
        while (parser.NextElement(element))
            ++elements;
    }
    benchmark::DoNotOptimize(elements);
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(file.size));
}
BENCHMARK(BM_BareXMLParser)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
