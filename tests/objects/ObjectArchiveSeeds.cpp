// Writes the fuzzing seeds of the object archives:
//   object_archive_seeds --seeds FOLDER   the round-trip fixture's archive, an
//                                         empty fixture's, and the fixture's
//                                         archive cut short at a few places
#include "ObjectArchiveFixture.h"
#include "registry/SavedState.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

bool WriteSeed(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes)
{
    // Binary mode keeps the bytes from being altered as line ends, and truncation removes the tail
    // of a longer seed left by an earlier run. If the file can't be opened, the write does nothing
    // and the result is false.
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(file);
}

} // namespace

// Returns 0 when all seeds were written, 1 when saving or writing failed and 2 for wrong
// arguments.
int main(int argc, char** argv)
{
    if (argc != 3 || std::string(argv[1]) != "--seeds") {
        std::fprintf(stderr, "usage: %s --seeds FOLDER\n", argv[0]);
        return 2;
    }
    const std::filesystem::path folder = argv[2];
    std::vector<std::uint8_t> golden;
    std::vector<std::uint8_t> empty;
    {
        const ObjectArchiveGolden::Environment environment;
        golden = ObjectArchiveGolden::GoldenBytes(environment);
        // Made without an environment, so its archive holds five null pointers.
        const ObjectArchiveGolden::Fixture nothing;
        Lume::SaveToBytes(empty, "empty", [&](Lume::BinaryOArchive& ar) { nothing.Save(ar); });
    }
    // Checked before the folder is created, so a failed save leaves nothing on disk.
    if (golden.empty() || empty.empty()) {
        std::fprintf(stderr, "the fixture could not be saved\n");
        return 1;
    }
    std::filesystem::create_directories(folder);
    bool ok = WriteSeed(folder / "golden", golden) && WriteSeed(folder / "empty", empty);
    // An archive of 1000 bytes gives cut-250, cut-500 and cut-750. After the first failed write,
    // ok stays false and the remaining seeds are skipped.
    for (const std::size_t length : {golden.size() / 4, golden.size() / 2, golden.size() * 3 / 4})
        ok = ok && WriteSeed(folder / ("cut-" + std::to_string(length)),
                             std::vector<std::uint8_t>(golden.begin(), golden.begin() + static_cast<long>(length)));
    return ok ? 0 : 1;
}
