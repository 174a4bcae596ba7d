// The golden writer of the saved-calls fixture.
//   saved_calls_golden --hex FILE      the fixture's archive as hex (the committed golden file)
//   saved_calls_golden --seeds FOLDER  fuzzing seeds: the fixture, the empty fixture and
//                                      the fixture's records cut at each reference
#include "SavedCallsFixture.h"
#include "registry/SavedState.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

bool Write(const std::filesystem::path& path, const std::string& bytes)
{
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file << bytes;
    return static_cast<bool>(file);
}

std::string AsString(const std::vector<std::uint8_t>& bytes)
{
    return std::string(bytes.begin(), bytes.end());
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s --hex FILE | --seeds FOLDER\n", argv[0]);
        return 2;
    }
    const std::string mode = argv[1];
    SavedCallsGolden::Environment environment;
    const std::vector<std::uint8_t> golden = SavedCallsGolden::GoldenBytes(environment);
    if (golden.empty()) {
        std::fprintf(stderr, "the fixture could not be saved\n");
        return 1;
    }
    if (mode == "--hex")
        return Write(argv[2], SavedCallsGolden::ToHex(golden)) ? 0 : 1;
    if (mode != "--seeds") {
        std::fprintf(stderr, "unknown mode %s\n", mode.c_str());
        return 2;
    }
    const std::filesystem::path folder = argv[2];
    std::filesystem::create_directories(folder);
    const SavedCallsGolden::Fixture empty;
    std::vector<std::uint8_t> emptyBytes;
    Lume::SaveToBytes(emptyBytes, "empty", [&](Lume::BinaryOArchive& ar) { empty.Save(ar); });
    bool ok = Write(folder / "golden", AsString(golden)) && Write(folder / "empty", AsString(emptyBytes));
    // The golden archive cut short at a few places, each a different field.
    for (const std::size_t length : {golden.size() / 4, golden.size() / 2, golden.size() * 3 / 4})
        ok = ok && Write(folder / ("cut-" + std::to_string(length)),
                         AsString(std::vector<std::uint8_t>(golden.begin(), golden.begin() + length)));
    return ok ? 0 : 1;
}
