// The pair-matching screen's playthrough solver: the pair to click next on
// the live board; and a level set of a test's own for the screen to read.
#pragma once

#include <filesystem>
#include <string>

class TwoMatchingMinigame;

namespace Lume {
class ButtonWidget;
}

namespace Lume::Testing {

// The buttons of the board's equal pair (the model's FindMatchingPair), first
// then second; false without a board, past the last level, or when a button
// is missing.
bool NextPairButtons(const TwoMatchingMinigame& screen, ButtonWidget*& first, ButtonWidget*& second);

// Copies a level-set file into the game's working folder as the set named
// name. The sample archive has no set of that name, so a screen made with it
// reads the copy from the folder (a name the archive has would read the
// archive's set).
void InstallPairsLevelSet(const std::filesystem::path& workingFolder, const std::filesystem::path& file,
                          const std::string& name);

} // namespace Lume::Testing
