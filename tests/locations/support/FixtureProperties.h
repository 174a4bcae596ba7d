// Sample-data files replaced for one run of the game: a test whose checks need
// a scene of another size than the sample data's gives its own copy.
#pragma once

#include <filesystem>

namespace Lume::Testing {

class Playthrough;

// Every file of the folder packed into an archive in the run's folder and
// mounted over the game's properties archive: from then on the game reads
// "properties\\NAME" from the fixture wherever the folder holds NAME. The run
// must be started; a background group load is waited out first, as mounting
// changes the entry table that the loader reads.
void MountFixtureProperties(Playthrough& run, const std::filesystem::path& folder);

} // namespace Lume::Testing
