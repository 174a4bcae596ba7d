/*
 * Enters the data folder, checks that both archives exist and mounts them by paths relative to it;
 * the destructor undoes both steps.
 */
#include "SampleArchives.h"

#include "platform/Folders.h"

#include <filesystem>

namespace Lume::Showcase {

SampleArchives::~SampleArchives()
{
    // The archives go first, while the folder their relative paths were given in is still current.
    mArchives.reset();
    if (mEntered)
        Platform::ChangeFolder(mPreviousFolder);
}

bool SampleArchives::Open(const std::string& dataFolder, std::string& error)
{
    mPreviousFolder = Platform::CurrentFolder();
    if (!Platform::ChangeFolder(dataFolder)) {
        error = "cannot enter the data folder " + dataFolder;
        return false;
    }
    // Set before mounting, so the destructor goes back even when an archive is missing.
    mEntered = true;
    return Mount(dataFolder, error);
}

bool SampleArchives::Mount(const std::string& shownFolder, std::string& error)
{
    for (const char* archive : {"2dGame/data/Game.pak", "Properties.pak"}) {
        if (!std::filesystem::is_regular_file(archive)) {
            error = "missing " + (std::filesystem::path(shownFolder) / archive).string();
            return false;
        }
    }
    // A fresh object replaces an earlier mount instead of adding the archives to it twice.
    mArchives.emplace();
    mArchives->AddPakFile("2dGame\\data\\Game.pak", "..\\2DGAME\\DATA\\GAME\\");
    mArchives->AddPakFile("Properties.pak", "properties\\");
    return true;
}

} // namespace Lume::Showcase
