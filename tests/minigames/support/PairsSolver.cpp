/*
 * Picks the live board's next matching pair as non-owning button pointers, and separately puts a
 * level-set file into the working folder.
 */
#include "minigames/support/PairsSolver.h"

#include "minigames/TwoMatchingModel.h"
#include "widgets/ButtonWidget.h"

namespace Lume::Testing {

bool NextPairButtons(const TwoMatchingMinigame& screen, ButtonWidget*& first, ButtonWidget*& second)
{
    // Cleared first, so every false return leaves both outputs null.
    first = nullptr;
    second = nullptr;
    const std::shared_ptr<TwoMatchingMinigame::TwoMatchingGame>& game = screen.GetGame();
    TwoMatchingMinigame::TwoMatchingGame::Elem* a = nullptr;
    TwoMatchingMinigame::TwoMatchingGame::Elem* b = nullptr;
    // Order matters: a and b are dereferenced only once a pair is reported.
    if (!game || !game->FindMatchingPair(a, b) || !a->mButton || !b->mButton)
        return false;
    first = a->mButton.get();
    second = b->mButton.get();
    return true;
}

void InstallPairsLevelSet(const std::filesystem::path& workingFolder, const std::filesystem::path& file,
                          const std::string& name)
{
    namespace fs = std::filesystem;
    const fs::path folder = workingFolder / "properties" / "MinigameInstances" / "TwoMatchingLevels";
    // copy_file creates no missing parent folders; existing ones are no error here.
    fs::create_directories(folder);
    // Installing the same name again replaces the earlier copy instead of throwing.
    fs::copy_file(file, folder / (name + ".xml"), fs::copy_options::overwrite_existing);
}

} // namespace Lume::Testing
