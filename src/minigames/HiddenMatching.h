// The hidden matching elements: a memory puzzle on a diamond lattice of
// closed cells, each hiding a symbol; two stages, sized by a level table read
// once per process (HiddenMatchingLevels.cpp). This holds the table, the
// element record, the saved stage and the lattice: cell counts, the pairs and
// their symbols, the walk that gives each element its cell, and the board's
// scale, origin and cell centres. The screen's set-up, clips, clicks,
// effects, tutorial and scoring grow here.
#pragma once

#include "game/TakeUseGamesBase.h"
#include "graphics/Vector.h"

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class ClipBase;

namespace Lume {
class ButtonWidget;
class XMLParser;
} // namespace Lume

class HiddenMatchingElements : public TakeUseGamesBase {
public:
    static constexpr const char* kTypeName = "HiddenMatchingElements";
    static constexpr const char* kLevelsFile =
        "properties\\MinigameInstances\\HiddenMatchingElements\\LevelsDefinition.xml";
    static constexpr int kLevelCount = 2;
    // Symbol kinds are 0 .. kKindCount - 1.
    static constexpr int kKindCount = 12;
    // The board's origin before centring, in screen pixels.
    static constexpr float kOriginX = 190.0f;
    static constexpr float kOriginY = 35.0f;
    // Boards with a side above this are scaled down to fit it.
    static constexpr int kFitSide = 4;
    // The longest side a level file may give (a board of 481 cells).
    static constexpr int kMaxSide = 16;

    // One cell's content. Its clips and button go with it.
    struct Element {
        int miKind = 0;
        int miLine = 0;
        int miCol = 0;
        bool mbMatched = false;
        std::shared_ptr<Lume::ButtonWidget> mButton;
        std::shared_ptr<ClipBase> mHole;
        std::shared_ptr<ClipBase> mPlate;
        std::shared_ptr<ClipBase> mSymbol;
    };

    // One entry of the level table: level nr is entry nr - 1.
    struct LevelSize {
        int32_t miCols = 0;
        int32_t miRows = 0;
    };

    // --- The level table (HiddenMatchingLevels.cpp) ---
    // Process-wide, zero until read.
    static std::array<LevelSize, kLevelCount>& Levels();
    // Set once the file was read to its end (an XML syntax error counts).
    static bool& LevelsRead();
    // Reads kLevelsFile once per process; true when its root was found and
    // its levels read. Errors are logged; what was read before them stays.
    static bool LoadLevels();
    // The same for any file (tests, fuzzing); the read flag is honoured.
    static bool LoadLevelsFrom(const std::string& path);
    // The "Level" elements up to the end of the file; throws to end the read.
    static void ReadLevelSection(Lume::XMLParser& parser);
    // The table zeroed, the flag cleared and the cell gap forgotten, as at
    // the start of the process.
    static void ResetProcessValues();

    // With an active profile the saved stage is read from the key
    // <current location>HiddenMatchingElements; a value outside 0 .. 1 is
    // clamped to it with a log line.
    explicit HiddenMatchingElements(Lume::LumeAppBase* app);
    ~HiddenMatchingElements() override;

    std::string GetTypeName() const override { return kTypeName; }
    void SetFinishCallback(std::function<void(int)> callback) { mFinishCallback = std::move(callback); }

    // --- The lattice ---
    // R x C + (R - 1)(C - 1): 2R - 1 lines, the odd ones a cell shorter; 0
    // for a side below 1.
    static int CellCount(int cols, int rows);
    // The stage's level size from the table entry miStage, the scale (4 / the
    // longer side when a side is above 4, else kept) and the centred origin.
    void SetStageGeometry();
    // The centre of cell (column, line) in screen pixels. The gap between
    // cells is 5 x the scale at the first call of the process, kept after.
    Lume::LumeVector2 GetCellPosition(int col, int line);
    // A new set of elements: two of each drawn kind, the centre cell kept for
    // the face on an odd lattice.
    void MakePairs();
    // Shuffles the elements and walks the lattice line by line, giving each
    // element its cell, unmatched; the face takes the cell where half the
    // elements are placed. Answers the face's (column, line), or (-1, -1).
    std::pair<int, int> PlaceElementsOnLattice();

    // --- Members ---
    std::vector<std::shared_ptr<Element>> mvElements;
    int miCols = 0;
    int miRows = 0;
    float mfScale = 1.0f;
    float mfOriginX = kOriginX;
    float mfOriginY = kOriginY;
    float mfElementSize = 120.0f;
    bool mbBusy = false;
    bool mbCentreCell = false;
    int miPairsLeft = 0;
    int miStage = 0;
    std::string msProgressKey;
    bool mbFirstRevealed = false;
    int miFirstIndex = 0;
    int miSecondIndex = 0;
    std::function<void(bool)> mOnPairChecked;
    bool mbFinished = false;
    std::function<void(int)> mFinishCallback;
};
