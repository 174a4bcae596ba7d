// The built sample archives, mounted from the data folder for a page that reads them.
#pragma once

#include "resources/PakInterface.h"

#include <optional>
#include <string>

namespace Lume::Showcase {

// While it lives the data folder is the current folder, as in the game, and its two
// archives are mounted in the game's order; the folder before comes back afterwards.
class SampleArchives {
public:
    SampleArchives() = default;
    SampleArchives(const SampleArchives&) = delete;
    SampleArchives& operator=(const SampleArchives&) = delete;
    ~SampleArchives();

    // False, with error saying which, when the folder cannot be entered or an archive is
    // missing from it.
    bool Open(const std::string& dataFolder, std::string& error);
    // Mounts the two archives of the current folder, leaving the folder as it is; false,
    // with error naming the missing archive under shownFolder, when one is not there.
    bool Mount(const std::string& shownFolder, std::string& error);

private:
    std::string mPreviousFolder;
    bool mEntered = false;
    std::optional<PakInterface> mArchives;
};

} // namespace Lume::Showcase
