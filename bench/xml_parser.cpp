// The XML parser over a generated 5 MB scene-like file, in UTF-8 and UTF-16, beside
// pugixml parsing the same file and reading the same bytes through the archive
// layer's pak_fread alone.
#include "resources/PakFile.h"
#include "resources/XMLParser.h"

#include <benchmark/benchmark.h>
#include <pugixml.hpp>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

constexpr size_t kSceneBytes = size_t(5) << 20;

// Objects with attributes, nested modifiers, text with entities, comments and a
// few non-ASCII characters, as a scene file has them.
std::u16string SceneText(size_t units)
{
    // Every object is fixed text apart from its number, so each run builds the same scene and
    // timings stay comparable between runs.
    std::u16string text = u"<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<Scene name=\"Entrance\">\n";
    // The length is tested once per object, so the text passes the limit by up to one object, plus
    // the closing Scene tag. The limit counts UTF-16 units, not bytes.
    for (int index = 0; text.size() < units; ++index) {
        std::u16string id;
        // Decimal digits are ASCII, so widening each char gives the matching UTF-16 unit.
        for (const char ch : std::to_string(index))
            id += char16_t(ch);
        text += u"  <!-- object " + id + u" -->\n";
        text += u"  <Object name=\"obj_" + id + u"\" x=\"" + id + u".5\" y=\"-12.25\" image=\"IMAGE_ENTRANCE_" + id +
                u"\" visible=\"true\">\n";
        text += u"    <Fader time=\"0.5\" from=\"0\" to=\"1\"/>\n";
        text += u"    <Text font=\"FONT_DEFAULT\">Zażółć gęślą jaźń &amp; the café's door</Text>\n";
        text += u"  </Object>\n";
    }
    return text + u"</Scene>\n";
}

// Takes every unit as a whole character, so the text must hold no surrogate pairs; SceneText
// produces none.
std::string EncodeUtf8(const std::u16string& text)
{
    std::string bytes = "\xEF\xBB\xBF";
    for (const char16_t unit : text) {
        if (unit < 0x80) {
            bytes += char(unit);
        } else if (unit < 0x800) {
            // Two bytes carry 5 and 6 bits: U+017C gives 0xC0 | 5 and 0x80 | 0x3C, the bytes C5
            // BC.
            bytes += char(0xC0 | (unit >> 6));
            bytes += char(0x80 | (unit & 0x3F));
        } else {
            // Three bytes carry 4, 6 and 6 bits, so U+20AC becomes E2 82 AC.
            bytes += char(0xE0 | (unit >> 12));
            bytes += char(0x80 | ((unit >> 6) & 0x3F));
            bytes += char(0x80 | (unit & 0x3F));
        }
    }
    return bytes;
}

// Writes the low byte first, as the FF FE mark announces. The shifts fix that order whatever the
// machine's own: U+0041 becomes 41 00.
std::string EncodeUtf16(const std::u16string& text)
{
    std::string bytes = "\xFF\xFE";
    for (const char16_t unit : text) {
        bytes += char(unit & 0xFF);
        bytes += char(unit >> 8);
    }
    return bytes;
}

struct SceneFile {
    std::string path;
    size_t size;
};

// The statics are filled on the first call, which writes both files whichever one is asked for.
// Later calls return references that stay valid until the program exits.
const SceneFile& Scene(bool utf16)
{
    static const std::filesystem::path folder = [] {
        const std::filesystem::path path = std::filesystem::temp_directory_path() / "lume-xml-bench";
        std::filesystem::create_directories(path);
        return path;
    }();
    auto write = [](const std::filesystem::path& path, const std::string& bytes) {
        // The temporary stream closes at the end of this statement, so the bytes are flushed
        // before the size is returned. Binary mode keeps line breaks untranslated, so bytes.size()
        // matches the file.
        std::ofstream(path, std::ios::binary) << bytes;
        return SceneFile{path.string(), bytes.size()};
    };
    // Each file about 5 MB: mostly ASCII in UTF-8, two bytes a character in UTF-16.
    static const SceneFile utf8File = write(folder / "scene-utf8.xml", EncodeUtf8(SceneText(kSceneBytes)));
    static const SceneFile utf16File = write(folder / "scene-utf16.xml", EncodeUtf16(SceneText(kSceneBytes / 2)));
    return utf16 ? utf16File : utf8File;
}

void ParseScene(benchmark::State& state, bool utf16)
{
    // Fetched before the timed loop, so generating and writing the files stays out of the
    // measurement.
    const SceneFile& scene = Scene(utf16);
    size_t elements = 0;
    for (auto _ : state) {
        // A new parser for each pass puts opening and tearing down the file in the measured time.
        Lume::XMLParser parser;
        if (!parser.OpenFile(scene.path)) {
            state.SkipWithError("cannot open the scene file");
            return;
        }
        Lume::XMLElement element;
        while (parser.NextElement(element))
            ++elements;
        // NextElement's false ends the loop either way; this check tells a parse error from the
        // end of the file.
        if (parser.HasFailed()) {
            state.SkipWithError("the scene file did not parse");
            return;
        }
    }
    // The count runs over all passes; handing it to the library keeps the compiler from dropping
    // the work as unused.
    benchmark::DoNotOptimize(elements);
    // The rate counts bytes on disk, so at an equal MB/s the UTF-16 run handles about half as many
    // characters.
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(scene.size));
}

void BM_XMLParserUtf8(benchmark::State& state)
{
    ParseScene(state, false);
}
BENCHMARK(BM_XMLParserUtf8)->Unit(benchmark::kMillisecond);

void BM_XMLParserUtf16(benchmark::State& state)
{
    ParseScene(state, true);
}
BENCHMARK(BM_XMLParserUtf16)->Unit(benchmark::kMillisecond);

// The yardstick: pugixml loading the same file with its default options (entities
// and line breaks handled), UTF-16 converted as it loads.
void BM_PugixmlLoadFile(benchmark::State& state)
{
    const SceneFile& scene = Scene(state.range(0) != 0);
    for (auto _ : state) {
        // Declared inside the loop, so freeing the whole tree is timed along with building it.
        pugi::xml_document document;
        const pugi::xml_parse_result result = document.load_file(scene.path.c_str());
        if (!result) {
            state.SkipWithError("pugixml cannot parse the scene file");
            return;
        }
        benchmark::DoNotOptimize(document.first_child());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(scene.size));
}
BENCHMARK(BM_PugixmlLoadFile)->ArgName("utf16")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// The floor: the same bytes in 64 KB blocks through pak_fread, nothing decoded.
void BM_PakFreadOnly(benchmark::State& state)
{
    const SceneFile& scene = Scene(state.range(0) != 0);
    // Allocated once, outside the loop, so the passes time reading alone.
    std::vector<char> block(64 * 1024);
    for (auto _ : state) {
        Lume::PakFile* file = Lume::pak_fopen(scene.path, "rb");
        if (file == nullptr) {
            state.SkipWithError("cannot open the scene file");
            return;
        }
        size_t total = 0;
        // An item size of 1 lets the result be summed as bytes, a short last block included; zero
        // ends the loop.
        while (const size_t got = Lume::pak_fread(block.data(), 1, block.size(), file))
            total += got;
        Lume::pak_fclose(file);
        benchmark::DoNotOptimize(total);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(scene.size));
}
BENCHMARK(BM_PakFreadOnly)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

} // namespace

// Defines main, so it has to stand outside the unnamed namespace.
BENCHMARK_MAIN();
