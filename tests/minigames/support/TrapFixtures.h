// The trap's stage fixtures (tests/minigames/fixtures/trap): level H of three
// stages (the tutorial's two stages, the fire statue's shot across a crystal
// pair on the second), level I of two and level L of one. The sample levels
// the game ships are shorter; the tests of the passage from stage to stage,
// of the tutorial's second stage and of the shot play these instead.
#pragma once

#include "resources/PakInterface.h"
#include "resources/PakTestFiles.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace Lume::Testing {

inline std::filesystem::path TrapFixtureStageFolder()
{
    return LUME_TRAP_FIXTURE_DIR;
}

// The fixture stages packed into an archive in folder and mounted over the
// running game's properties: from now on the game reads its trap stages from
// there (a stage file only the sample data has is still read from the sample).
inline void MountTrapFixtureStages(const std::filesystem::path& folder)
{
    std::vector<PakTestEntry> entries;
    for (const std::filesystem::directory_entry& file :
         std::filesystem::directory_iterator(TrapFixtureStageFolder())) {
        std::ifstream in(file.path(), std::ios::binary);
        entries.push_back({"MinigameInstances\\Trap\\" + file.path().filename().string(),
                           std::string(std::istreambuf_iterator<char>(in), {})});
    }
    ASSERT_FALSE(entries.empty());
    const std::filesystem::path archive = folder / "trap-fixture-stages.pak";
    std::ofstream(archive, std::ios::binary) << PakArchiveBytes(entries);
    ASSERT_NE(GetPakInterface(), nullptr);
    ASSERT_TRUE(GetPakInterface()->AddPakFile(archive.string(), "properties\\"));
}

} // namespace Lume::Testing
