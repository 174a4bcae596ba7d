// mkdata: draws the sample data set's placeholder images from a list.
//
//   mkdata <list file> <output folder>
//
// Each line of the list describes one image:
//   <path below the output folder> <width>x<height> <gradient|checker|disc> #RRGGBB[AA] #RRGGBB[AA] [label]
// or one generated sound:
//   <path below the output folder> sound <click|chime|beep>
// Blank lines and lines starting with '#' are skipped.
//
//   mkdata --manifests <output folder> <archive prefix> <size list> <stamp file> <manifest>...
//
// draws every image and alpha file and generates every sound that the manifests
// name (see ManifestData.h), then lists the files written in the stamp file.

#include "Encoders.h"
#include "ManifestData.h"
#include "PlaceholderImage.h"
#include "SoundWriter.h"
#include "platform/PngWriter.h"

#include <charconv>
#include <cstdint>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using namespace Lume::Tools;

namespace {

// Bounds each image side and each cell count. It also keeps the int arithmetic of the patterns in
// range, such as x * columns, which stays below 4096 * 4096.
constexpr int kMaxSide = 4096;

// Converts to 0xAARRGGBB: r 0x11, g 0x22, b 0x33, a 0xFF becomes 0xFF112233. Each channel is
// widened to unsigned before the shift, as a promoted int would overflow for an alpha of 128 or
// more.
std::vector<uint32_t> PackedArgb(const RgbaImage& image)
{
    std::vector<uint32_t> packed;
    packed.reserve(image.pixels.size());
    for (const Rgba& p : image.pixels)
        packed.push_back(uint32_t(p.a) << 24 | uint32_t(p.r) << 16 | uint32_t(p.g) << 8 | p.b);
    return packed;
}

// Marks a fault in the text of a list line. ReadList catches just this type to put the file name
// and line number in front.
class ListError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The whole text must be a number: from_chars takes no leading space or plus sign, and the test of
// `end` refuses a tail as in "64px". A value too large for int comes back as an error, not as a
// wrapped number.
int ParseNumber(std::string_view text)
{
    int value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || error != std::errc() || end != text.data() + text.size() || value < 1 || value > kMaxSide)
        throw ListError("\"" + std::string(text) + "\" is not a size from 1 to " + std::to_string(kMaxSide));
    return value;
}

Rgba ParseColour(const std::string& text)
{
    // The length is tested first, so text[0] exists when it is read. With only hex digits after
    // the '#', the stoi calls below cannot throw.
    const bool shapeOk = (text.size() == 7 || text.size() == 9) && text[0] == '#' &&
                         text.find_first_not_of("0123456789abcdefABCDEF", 1) == std::string::npos;
    if (!shapeOk)
        throw ListError("\"" + text + "\" is not a colour #RRGGBB or #RRGGBBAA");
    const auto channel = [&](size_t at) { return uint8_t(std::stoi(text.substr(at, 2), nullptr, 16)); };
    // "#FF8000" gives 255, 128, 0 and, without alpha digits, an opaque 255.
    return {channel(1), channel(3), channel(5), text.size() == 9 ? channel(7) : uint8_t(255)};
}

// Matches exact lower-case names. Cell sheets are handled by ParseLine before it calls this, which
// is why the message lists them although no case here does.
Pattern ParsePattern(const std::string& text)
{
    if (text == "gradient")
        return Pattern::Gradient;
    if (text == "checker")
        return Pattern::Checker;
    if (text == "disc")
        return Pattern::Disc;
    throw ListError("unknown pattern \"" + text + "\" (gradient, checker, disc or cellsCOLUMNSxROWS)");
}

// Answers the text unchanged or throws. The extension is compared exactly, so ".PNG" is refused
// where ".png" is wanted.
std::string CheckPath(const std::string& text, const char* extension = ".png")
{
    const fs::path path(text);
    if (path.is_absolute() || text.find('\\') != std::string::npos)
        throw ListError("\"" + text + "\" must be a relative path with '/'");
    // Looks at whole path levels: "a/../b.png" is refused although it would end up inside, while
    // "a..b.png" is accepted.
    for (const fs::path& level : path)
        if (level == "..")
            throw ListError("\"" + text + "\" must stay inside the output folder");
    if (path.extension() != extension)
        throw ListError("\"" + text + "\" must end in " + extension);
    return text;
}

// Reads five required fields and takes the rest of the line as the label. Checks run from left to
// right, so the first fault is the one reported.
Placeholder ParseLine(const std::string& line)
{
    std::istringstream fields(line);
    std::string path, size, pattern, first, second;
    if (!(fields >> path >> size >> pattern >> first >> second))
        throw ListError("expected: path WIDTHxHEIGHT pattern colour colour [label]");
    Placeholder placeholder;
    placeholder.path = CheckPath(path);
    // Splits at the first 'x'; a second one, as in "64x32x8", ends up in the height and is refused
    // by ParseNumber.
    const size_t cross = size.find('x');
    if (cross == std::string::npos)
        throw ListError("\"" + size + "\" is not a size WIDTHxHEIGHT");
    placeholder.width = ParseNumber(std::string_view(size).substr(0, cross));
    placeholder.height = ParseNumber(std::string_view(size).substr(cross + 1));
    // A sheet of numbered cells names its grid: "cells4x2".
    if (pattern.rfind("cells", 0) == 0) {
        const std::string grid = pattern.substr(5);
        const size_t by = grid.find('x');
        if (by == std::string::npos)
            throw ListError("\"" + pattern + "\" is not a cell sheet cellsCOLUMNSxROWS");
        placeholder.columns = ParseNumber(std::string_view(grid).substr(0, by));
        placeholder.rows = ParseNumber(std::string_view(grid).substr(by + 1));
        // Gives every cell at least one pixel each way, so the cell width and height that
        // DrawPlaceholder derives are never zero.
        if (placeholder.columns > placeholder.width || placeholder.rows > placeholder.height)
            throw ListError("\"" + pattern + "\" has more cells than " + size + " has pixels");
        placeholder.pattern = Pattern::Cells;
    } else {
        placeholder.pattern = ParsePattern(pattern);
    }
    placeholder.first = ParseColour(first);
    placeholder.second = ParseColour(second);
    // The label may contain spaces; only those before it are dropped. It stays empty when the line
    // ends after the second colour.
    std::getline(fields >> std::ws, placeholder.label);
    return placeholder;
}

// One sound line of the list: the checked path below the output folder, and the name by which
// MakeSound picks the generator.
struct SampleSound {
    std::string path;
    std::string name;
};

// The sample sounds: a noise burst stored with an "xor " key, a two-tone chime
// and a µ-law beep.
Lume::SoundMaking::Bytes MakeSound(const std::string& name)
{
    namespace SM = Lume::SoundMaking;
    if (name == "click")
        return SM::WaveFile(SM::Pcm16Bytes(SM::Noise(0.05, 22050, 20261214)), 1, 22050, 16, 0x5A);
    if (name == "chime")
        return SM::EncodeOgg(SM::Chime(1.0, 22050, 660.0, 990.0));
    if (name == "beep")
        return SM::AuFile(SM::MuLawBytes(SM::Tone(0.3, 8000, 1, 880.0)), 1, 8000, 1);
    throw ListError("\"" + name + "\" is not a sound: click, chime or beep");
}

// Answers the images and appends the sounds to `sounds`, each in list order. The first faulty line
// ends the reading with an exception.
std::vector<Placeholder> ReadList(const std::string& listPath, std::vector<SampleSound>& sounds)
{
    std::ifstream in(listPath);
    if (!in)
        throw std::runtime_error("cannot open \"" + listPath + "\"");
    std::vector<Placeholder> placeholders;
    std::string line;
    // Skipped lines are counted too, so the number in a message matches the line in the file.
    for (int number = 1; std::getline(in, line); ++number) {
        // A list with Windows line ends keeps its '\r' where the platform's text mode does not
        // remove it; it would otherwise end up in the last field.
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        const size_t first = line.find_first_not_of(" \t");
        if (first == std::string::npos || line[first] == '#')
            continue;
        try {
            std::istringstream fields(line);
            std::string path, kind, name;
            // A sound line without a name fails this test, falls through to ParseLine and is
            // reported there as an incomplete image line.
            if (fields >> path >> kind >> name && kind == "sound") {
                // The result is dropped: the call only checks the name while the line number is
                // still known. main generates the sound again when it writes the file.
                MakeSound(name);
                const std::string extension = name == "click" ? ".wav" : name == "chime" ? ".ogg" : ".au";
                sounds.push_back({CheckPath(path, extension.c_str()), name});
                continue;
            }
            placeholders.push_back(ParseLine(line));
        } catch (const ListError& error) {
            throw std::runtime_error(listPath + ":" + std::to_string(number) + ": " + error.what());
        }
    }
    return placeholders;
}

} // namespace

// Exit codes are as in main: 2 for wrong usage, 1 for a failure, 0 for success. At least one
// manifest is required, hence the minimum of 7 arguments.
int WriteManifestFiles(int argc, char** argv)
{
    if (argc < 7) {
        std::fprintf(stderr, "usage: mkdata --manifests <output folder> <archive prefix> <size list> <stamp file> "
                             "<manifest>...\n");
        return 2;
    }
    try {
        ManifestDataOptions options;
        options.outputFolder = argv[2];
        options.archivePrefix = argv[3];
        options.sizeList = argv[4];
        options.manifests.assign(argv + 6, argv + argc);
        const std::vector<std::string> written = WriteManifestData(options);
        // The stamp is opened only after WriteManifestData has returned, so a run that fails there
        // leaves an earlier stamp untouched.
        std::ofstream stamp(argv[5]);
        for (const std::string& path : written)
            stamp << path << '\n';
        // A stream that could not be opened stays in its failed state through the writes, so this
        // one test covers that as well.
        if (!stamp)
            throw std::runtime_error(std::string("cannot write \"") + argv[5] + "\"");
    } catch (const std::exception& error) {
        std::fprintf(stderr, "mkdata: %s\n", error.what());
        return 1;
    }
    return 0;
}

int main(int argc, char** argv)
{
    if (argc >= 2 && std::string(argv[1]) == "--manifests")
        return WriteManifestFiles(argc, argv);
    if (argc != 3) {
        std::fprintf(stderr, "usage: mkdata <list file> <output folder>\n");
        return 2;
    }
    try {
        const fs::path output(argv[2]);
        std::vector<SampleSound> sounds;
        // The whole list is read before the first file is written, so a faulty line leaves the
        // output folder as it was.
        const std::vector<Placeholder> placeholders = ReadList(argv[1], sounds);
        for (const SampleSound& sound : sounds) {
            const fs::path target = output / sound.path;
            fs::create_directories(target.parent_path());
            const Lume::SoundMaking::Bytes bytes = MakeSound(sound.name);
            // Binary mode keeps Windows from turning each byte 0x0A into two bytes.
            std::ofstream out(target, std::ios::binary);
            out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
            if (!out)
                throw std::runtime_error("cannot write \"" + target.string() + "\"");
        }
        for (const Placeholder& placeholder : placeholders) {
            const fs::path target = output / placeholder.path;
            // The error code form does not throw for a file system error, so the message below can
            // name the folder.
            std::error_code error;
            fs::create_directories(target.parent_path(), error);
            if (error)
                throw std::runtime_error("cannot create the folder \"" + target.parent_path().string() +
                                         "\": " + error.message());
            const RgbaImage image = DrawPlaceholder(placeholder);
            Lume::Platform::WritePng(target.string(), PackedArgb(image).data(), image.width, image.height,
                                     Lume::Platform::PngAlpha::Keep);
        }
    } catch (const std::exception& error) {
        std::fprintf(stderr, "mkdata: %s\n", error.what());
        return 1;
    }
    return 0;
}
