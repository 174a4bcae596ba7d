// The hidden matching elements' level table. The input is read as the table's
// file with the read flag cleared, then both stages are laid out on a screen
// without an application: the scale and origin, the pairs, the lattice walk
// and every element's cell centre.
#include "FuzzSupport.h"
#include "minigames/HiddenMatching.h"

#include <cmath>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Lume::Fuzz::SilenceLogsOnce();
    const std::string path = Lume::Fuzz::WriteInput(data, size, "LevelsDefinition.xml");
    HiddenMatchingElements::ResetProcessValues();
    HiddenMatchingElements::LoadLevelsFrom(path);

    Lume::Fuzz::IdleScreen<HiddenMatchingElements> screen(nullptr);
    for (int stage = 0; stage < HiddenMatchingElements::kLevelCount; ++stage) {
        screen.miStage = stage;
        screen.SetStageGeometry();
        screen.MakePairs();
        const int cells = HiddenMatchingElements::CellCount(screen.miCols, screen.miRows);
        // Every cell holds an element or the face.
        if (int(screen.mvElements.size()) != cells - cells % 2)
            __builtin_trap();
        screen.PlaceElementsOnLattice();
        for (const auto& element : screen.mvElements) {
            const Lume::LumeVector2 centre = screen.GetCellPosition(element->miCol, element->miLine);
            if (!std::isfinite(centre.x) || !std::isfinite(centre.y))
                __builtin_trap();
        }
    }
    return 0;
}
