/*
 * Fills the caller's list from one fixed table that pairs a group name with the function
 * extracting that group's resources. The functions are only handed over here, not called.
 */
#include "resources/GameGroups.h"

#include "resources/ResourceGroups.h"
#include "resources/ResourceIds.h"

namespace Lume {

void RegisterGameGroups(ResourceGroupList& list)
{
    struct Entry {
        const char* mName;
        bool (*mExtract)(ResourceManager*);
    };
    // Row order is registration order, so moving a row changes the sequence the list receives. A
    // new group needs a row here and a function taking a ResourceManager pointer and returning
    // bool.
    static const Entry kGroups[] = {
        {"CampGame", ExtractCampGameResources},
        {"EntranceGame", ExtractEntranceGameResources},
        {"MemoGame", ExtractMemoGameResources},
        {"MacroDGame", ExtractMacroDGameResources},
        {"MacroEGame", ExtractMacroEGameResources},
        {"DungeonGame", ExtractDungeonGameResources},
        {"MacroHGame", ExtractMacroHGameResources},
        {"RotateGame", ExtractRotateGameResources},
        {"MacroIGame", ExtractMacroIGameResources},
        {"MacroKGame", ExtractMacroKGameResources},
        {"MacroLGame", ExtractMacroLGameResources},
        {"MacroFGame", ExtractMacroFGameResources},
        {"MacroJGame", ExtractMacroJGameResources},
        {"Labirynth", ExtractLabirynthResources},
        {"SlidersGame", ExtractSlidersGameResources},
        {"TrapMiniGame", ExtractTrapMiniGameResources},
        {"HiddenMatchingElements", ExtractHiddenMatchingElementsResources},
        {"WheelsMinigame2D", ExtractWheelsMinigame2DResources},
        {"RiddleMinigame", ExtractRiddleMinigameResources},
        {"TwoMatchingMinigame", ExtractTwoMatchingMinigameResources},
    };
    // Runs top to bottom: "CampGame" is registered first, "TwoMatchingMinigame" last.
    for (const Entry& group : kGroups)
        list.Register(group.mName, GroupExtractor(group.mExtract));
}

} // namespace Lume
