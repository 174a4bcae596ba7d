// The golden writer of the profile files.
//   profile_golden --fixtures FOLDER  the golden files: profile-19trophies.xml, its
//                                     _wide_strings.xml and stats-empty.dat
//   profile_golden --seeds FOLDER     fuzzing seeds of fuzz_profile (the fixture and
//                                     cuts of it) and of fuzz_statistics
#include "ProfileFixture.h"
#include "profiles/ProfileFiles.h"
#include "registry/SavedState.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

// The stream's state is the result, so a path that cannot be opened comes back as false rather
// than as an exception.
bool Write(const std::filesystem::path& path, const std::string& bytes)
{
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file << bytes;
    return static_cast<bool>(file);
}

bool Write(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes)
{
    return Write(path, std::string(bytes.begin(), bytes.end()));
}

// The saved state of statistics that were only default-constructed, used both as a golden file and
// as a seed.
std::vector<std::uint8_t> StatisticsBytes()
{
    std::vector<std::uint8_t> bytes;
    const TStatistics statistics;
    Lume::SaveToBytes(bytes, "statistics", [&](Lume::BinaryOArchive& ar) { ar << statistics; });
    return bytes;
}

} // namespace

// Returns 0 on success, 1 when the profile or a file could not be written and 2 for wrong
// arguments, so a calling script can tell them apart.
int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s --fixtures FOLDER | --seeds FOLDER\n", argv[0]);
        return 2;
    }
    const std::string mode = argv[1];
    const std::filesystem::path folder = argv[2];
    std::string record;
    std::string wideStrings;
    // Both documents are made in memory before the folder is created, so a failure here leaves
    // nothing on disk.
    if (!WriteProfileDocuments(*ProfileFixture::MakeProfile(), record, wideStrings)) {
        std::fprintf(stderr, "the fixture profile could not be written\n");
        return 1;
    }
    std::filesystem::create_directories(folder);
    if (mode == "--fixtures") {
        // The chain stops at the first file that fails; those after it are not written.
        const bool ok = Write(folder / "profile-19trophies.xml", record) &&
                        Write(folder / "profile-19trophies_wide_strings.xml", wideStrings) &&
                        Write(folder / "stats-empty.dat", StatisticsBytes());
        return ok ? 0 : 1;
    }
    if (mode != "--seeds") {
        std::fprintf(stderr, "unknown mode %s\n", mode.c_str());
        return 2;
    }
    const std::filesystem::path profiles = folder / "profile";
    const std::filesystem::path statistics = folder / "statistics";
    std::filesystem::create_directories(profiles);
    std::filesystem::create_directories(statistics);
    // The empty-profile seed has a record of length 0 in front of an intact wide file. The cuts
    // below keep the wide file whole as well, and FuzzInput stores the length of the shortened
    // record, so the split stays correct: a record of 1000 bytes gives cut-250, cut-500 and
    // cut-750.
    bool ok = Write(profiles / "golden", ProfileFixture::FuzzInput(record, wideStrings)) &&
              Write(profiles / "empty-profile", ProfileFixture::FuzzInput("", wideStrings)) &&
              Write(statistics / "empty", StatisticsBytes());
    // The record cut short at a few places, each inside another part.
    for (const std::size_t length : {record.size() / 4, record.size() / 2, record.size() * 3 / 4})
        ok = ok && Write(profiles / ("cut-" + std::to_string(length)),
                         ProfileFixture::FuzzInput(record.substr(0, length), wideStrings));
    return ok ? 0 : 1;
}
