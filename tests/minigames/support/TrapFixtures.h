// The trap's stage fixtures (tests/minigames/fixtures/trap): level H of three
// stages (the tutorial's two stages, the fire statue's shot across a crystal
// pair on the second), level I of two and level L of one. The sample levels
// the game ships are shorter; the tests of the passage from stage to stage,
// of the tutorial's second stage and of the shot play these instead, mounted
// over the game's properties with MountFixtureProperties.
#pragma once

#include <filesystem>

namespace Lume::Testing {

// The folder laid out as the game's properties ("MinigameInstances\Trap\...").
inline std::filesystem::path TrapFixtureFolder()
{
    return LUME_TRAP_FIXTURE_DIR;
}

// The stage files themselves.
inline std::filesystem::path TrapFixtureStageFolder()
{
    return TrapFixtureFolder() / "MinigameInstances" / "Trap";
}

} // namespace Lume::Testing
