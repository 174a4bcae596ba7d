// The hidden matching elements: a memory puzzle on a diamond lattice of
// closed cells, each hiding a symbol; two stages, sized by a level table read
// once per process (HiddenMatchingLevels.cpp). This holds the table, the
// element record, the saved stage and the lattice: cell counts, the pairs and
// their symbols, the walk that gives each element its cell, and the board's
// scale, origin and cell centres. The screen (HiddenMatchingScreen.cpp) sets
// up the scene, builds and drops the board, takes the clicks, judges pairs,
// ends stages, finishes, skips and hints on the minigame frame; the tutorial,
// the points and the effects of a found pair are in HiddenMatchingTutorial.cpp.
#pragma once

#include "game/TakeUseGamesBase.h"
#include "graphics/Vector.h"
#include "resources/ResourceGroups.h"

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class ClipBase;
class Scene;

namespace Lume {
class ButtonWidget;
class Image;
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
    static constexpr const char* kSceneFile = "properties\\SceneHiddenMatchingElements.xml";
    static constexpr const char* kLocalizedFile = "properties\\localized\\HiddenMatchingElements.xml";
    static constexpr const char* kQuestionHints = "properties/QuestionHints/HiddenMatchingEl.xml";
    static constexpr const char* kPointsVariable = "HIDDEN_MATCHING_ELEMENTS";
    // Element j's button has the id kButtonBase + j.
    static constexpr int kButtonBase = 100;
    // The bar offers its end button this long after the tutorial.
    static constexpr float kEndButtonCountdown = 60.0f;
    // The board falls in and away over this long.
    static constexpr float kDropTime = 2.5f;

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

    // --- Screen operations (HiddenMatchingScreen.cpp) ---
    // The base's arrival, Start, then the group queued for loading.
    void AddedToManager(Lume::WidgetManager* manager) override;
    // The stage stored under the key (with a profile and a key), then the base's removal.
    void RemovedFromManager(Lume::WidgetManager* manager) override;
    void UpdateTick() override;
    void Draw(Lume::Graphics* g) override;
    // The elements dropped, then Start again.
    void Reset() override;
    // The fade, then SetUpScene once it is over.
    void Start() override;
    // The frame's leave, without statistics.
    void Leave() override;
    // Every cell opened silently and input closed; FinishLater 2.0 s later.
    void SkipGame() override;
    // Always true: the bar charges every hint.
    bool ShowHintNow() override;
    // Element buttons; other ids go to the base.
    void OnButtonEvent(int id) override;

    void SetUpScene();
    void StartStage();
    // Buttons out of their parent, the elements dropped, the board's clips removed.
    void ClearBoard();
    // The lattice walk, then each element's button, hole, plate and hidden
    // symbol; the face on the centre cell; then the board drops in.
    void BuildBoard();
    // Both answer kDropTime.
    float DropBoardIn();
    float DropBoardOut();
    void RevealElement(int index, bool withSound);
    void HideElement(int index);
    // The plate's opening animation, forwards or (closing) reversed.
    void PlayPlate(int index, bool reversed);
    void ShowSymbol(int index);
    // The open pair judged: the match 1.0 s later, or both closed and the
    // board freed 2.0 s later. True for a match.
    bool CheckPair();
    // The first element in board order whose cell still takes a click: not
    // matched, and not in the open pair while it waits to be marked as found.
    // -1 when there is none.
    int FirstClickableElement() const;
    void OnMatch();
    void ClearBusy() { mbBusy = false; }
    void OnStageFinished();
    // Runs once: the leave, then the finish callback with 1.
    void Finish();
    void FinishLater();
    void ShowPairHint();
    Lume::Image* GetSymbolImage(int kind) const;

    // --- Tutorial, points and effects (HiddenMatchingTutorial.cpp) ---
    void RunTutorial(int step, bool matched);
    // The bar's end-button count-down once the tutorial is completed.
    void CheckEndButton();
    // The chain after a found pair. stage is the stage the pair was found in:
    // the last pair's points arrive after the stage has ended, and still
    // count (and fly) for the stage they were found in.
    void PlayMatchEffect(int first, int second, int stage);
    void PlayPointsEffect(int first, int second, int stage);
    void GiveMatchReward(const Lume::LumeVector2& position, int stage);
    void ShowStageCounters();

    const std::shared_ptr<Scene>& GetScene() const { return mScene; }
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

protected:
    Lume::ResourceGroupRef mGroup;
    sSubGame mSubGame;
    std::shared_ptr<Scene> mScene;
};
