// Writes the location-state fuzzing seeds: a mid-play state, a small one and
// a mid-play state file written by the profile's save.
//   location_state_seeds FOLDER
#include "game/LocationStateHarness.h"

#include <cstdio>
#include <filesystem>
#include <fstream>

namespace {

bool LocationSeedsWrite(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes)
{
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    return !bytes.empty() && static_cast<bool>(file);
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s FOLDER\n", argv[0]);
        return 2;
    }
    const std::filesystem::path folder = argv[1];
    std::filesystem::create_directories(folder);
    bool written = false;
    {
        Lume::Testing::LocationStateHarness harness;
        written = LocationSeedsWrite(folder / "mid_play", harness.MidPlayState()) &&
                  LocationSeedsWrite(folder / "small", harness.SmallState()) &&
                  LocationSeedsWrite(folder / "saved_file", harness.SavedFileState());
    }
    if (!written) {
        std::fprintf(stderr, "the location states could not be written\n");
        return 1;
    }
    return 0;
}
