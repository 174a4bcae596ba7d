/*
 * Packs a folder into a newly named archive in the run's folder, waits for the background group
 * loader, then mounts the archive under the properties prefix, throwing PlaythroughError at the
 * first step that fails.
 */
#include "locations/support/FixtureProperties.h"

#include "locations/support/Playthrough.h"
#include "pak/PakTool.h"
#include "resources/PakInterface.h"
#include "resources/ResourceGroups.h"

#include <string>

namespace Lume::Testing {

void MountFixtureProperties(Playthrough& run, const std::filesystem::path& folder)
{
    if (!std::filesystem::is_directory(folder))
        throw PlaythroughError("no fixture folder " + folder.string());
    PakInterface* pak = GetPakInterface();
    if (pak == nullptr)
        throw PlaythroughError("the game has no archives to mount the fixture " + folder.string() + " over");
    // One archive per mount, so that a second fixture does not overwrite a mounted one.
    int number = 1;
    std::filesystem::path archive;
    // The number rises until no file has the name: with fixture-properties-1.pak present, the
    // second pass settles on fixture-properties-2.pak. The test relies on CreateArchive having
    // left a file there for each earlier mount.
    do {
        archive = run.Folder() / ("fixture-properties-" + std::to_string(number++) + ".pak");
    } while (std::filesystem::exists(archive));
    const std::string error = PakTool::CreateArchive(archive.string(), folder.string());
    if (!error.empty())
        throw PlaythroughError("the fixture " + folder.string() + " was not packed: " + error);
    WaitForGroupLoader();
    if (!pak->AddPakFile(archive.string(), "properties\\"))
        throw PlaythroughError("the fixture archive " + archive.string() + " was not mounted");
}

} // namespace Lume::Testing
