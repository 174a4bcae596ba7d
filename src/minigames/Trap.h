// The trap puzzle: a square board seen from above on which the heroine walks
// to the exit column, pushing figures and keeping off the fire statues'
// lines and the beams between crystal pairs. This holds the board model, the
// step rules (TrapBoard.cpp), the stage file (TrapStageFile.cpp) and the
// board's geometry and cell pictures (TrapPictures.cpp) and the screen's
// life cycle on the minigame frame (Trap.cpp): start, set-up after the
// fade, the passage to the next stage, skip, leave and the stored stage; the
// fire statues' shots and the crushed crystals (TrapFire.cpp); the hint, the
// restart notice and the tutorial (TrapHints.cpp).
#pragma once

#include "game/GamesBase.h"
#include "graphics/Vector.h"
#include "resources/ResourceGroups.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

class ClipBase;
class TrapMiniGame;

namespace Lume {
class ButtonEx;
class ButtonWidget;
class Image;
class TImageExRenderable;
class TRenderable;
class TTransformTree;
class XMLElement;
class XMLParser;
} // namespace Lume

namespace Pfx {
class pfxParticleSystem;
}

// The cell kinds, one bit each; the stage file's element names select them.
enum SquareKind {
    eSquareEmpty = 2,
    eSquareCharacter = 4,
    eSquareFigureFire = 8,
    eSquareFigureSmall = 16,
    eSquareObstacle = 32,
    eSquareCrystals = 64,
    eSquareFigureWithRock = 128,
};

// Directions; the stage file spells them "g", "d", "l" and "p".
enum TrapDir {
    eTrapUp = 0,
    eTrapDown = 1,
    eTrapLeft = 2,
    eTrapRight = 3,
};

// One cell. miRow, miCol, miDistance and mbVertical stay with the cell when
// its content moves; the kind, the three flags and the place lists move with
// the content.
struct Square {
    int miKind = eSquareEmpty;
    // As read from the file (0-based); -1 in the cells the board builder makes.
    int miRow = -1;
    int miCol = -1;
    // A crystal: its partner's offset along the pair's axis (negative on the partner).
    int miDistance = 0;
    bool mbVertical = false;
    // The dead-state flags of a movable figure (TrapMiniGame::CanPlace).
    bool mbNotMovable = false;
    bool mbDestroyed = false;
    bool mbBlockFire = false;
    // 0-based (column, row) places, compared exactly.
    std::vector<Lume::LumeVector2> mvBlockFirePlaces;
    std::vector<Lume::LumeVector2> mvBannedPlaces;
};

// One fire statue of the stage.
struct FireFigure {
    int miShots = 0;
    int miX = 0;
    int miY = 0;
    int miRange = 0;
    int miLength = 0;
    int miHitX = 0;
    int miHitY = 0;
    bool mbHit = false;
    bool mbChanged = false;
    int miDir = eTrapUp;
    std::shared_ptr<Pfx::pfxParticleSystem> mFlame;
    TrapMiniGame* mpGame = nullptr;
};

// One stored push of the stage's solution: the block at (mfSx, mfSy) goes to
// (mfDx, mfDy); the alternatives are other acceptable pushes for this step.
struct TrapGameHint {
    int miNumber = 0;
    float mfSx = 0.0f;
    float mfSy = 0.0f;
    float mfDx = 0.0f;
    float mfDy = 0.0f;
    bool mbDone = false;
    bool mbOver = false;
    std::vector<std::shared_ptr<TrapGameHint>> mvAlternatives;
};

class TrapMiniGame : public GamesBase {
public:
    using Column = std::vector<std::shared_ptr<Square>>;
    using Board = std::vector<Column>;

    // The largest board a stage file may ask for.
    static constexpr int kMaxDimension = 16;
    // The seconds of one step, and the delay of a step back.
    static constexpr float kStepTime = 0.5f;
    // The arrow buttons' ids are kArrowIdBase + 1 .. 4; the lever's id.
    static constexpr int kArrowIdBase = 1999;
    static constexpr int kLeverId = 2004;
    // The end button's count-down; the pause from a cleared stage to the
    // next, and from the passage to the next stage's set-up.
    static constexpr float kEndButtonCountdown = 6.0f;
    static constexpr float kStageClearedTime = 5.5f;
    static constexpr float kNextStageSetUpDelay = 1.5f;
    // The walk-out's first step stops this short of two cells.
    static constexpr float kWalkOutShort = 30.0f;
    // A fireball: the wind-up before it flies; the time from its launch to the statue's next shot.
    static constexpr float kShotWindUp = 0.5f;
    static constexpr float kShotRepeat = 1.0f;
    // The hint's trail: one particle a cell, this far apart.
    static constexpr float kHintTrailStep = 0.5f;

    // The stored stage is read from the active profile (a value below 1 is
    // taken as 1, and logged); the localized texts are loaded when present.
    TrapMiniGame(Lume::LumeAppBase* app, const std::string& level);
    ~TrapMiniGame() override;

    std::string GetTypeName() const override { return "TrapMiniGame"; }
    // The key of the stored stage: level name + "TrapMiniGame".
    std::string ProfileKey() const;
    void SetFinishCallback(std::function<void()> onWon) { mOnWon = std::move(onWon); }

    // Assigned by the opening location after construction.
    std::function<void()> mOnWon;
    std::function<void()> mOnExit;

    // --- Life cycle (Trap.cpp) ---
    // The start, then the group queued.
    void AddedToManager(Lume::WidgetManager* manager) override;
    // Stores the stage before the base.
    void RemovedFromManager(Lume::WidgetManager* manager) override;
    void Draw(Lume::Graphics* g) override;
    // The current stage again: the old stage's state and pending calls
    // dropped, the fade, the set-up after it.
    void Start() override;
    // The leave: the fade, the removal and the statistics; the exit callback at once.
    void Leave() override;
    // The whole level ends as if its last stage were won.
    void SkipGame() override;
    // The passage to the next stage: its set-up 1.5 s later.
    void Reset() override;
    // The queued set-up: scene, bar, stage, question hints, restart control.
    void SetUpScene();
    // The current stage's file, board and pictures.
    void LoadStage();
    // The stage is over: the level's end on the last stage, else the next stage.
    void AdvanceStage(bool clean);

    // --- Input (TrapBoard.cpp): refused while a step or a shake runs or without arrows ---
    // The arrow keys step unless the tutorial runs; other keys reach the base.
    void KeyDown(int key) override;
    // The arrow buttons step; the lever restarts the stage; others reach the base.
    void ButtonDepress(int id, int button) override;

    // --- Board and move rules (TrapBoard.cpp) ---
    static int OppositeDirection(int dir);
    // True when mvBoard holds at least miDimension columns of miDimension cells.
    bool IsBoardComplete() const;
    bool IsOnBoard(int x, int y) const;
    // Empty for a cell off the board.
    std::shared_ptr<Square> At(int x, int y) const;
    std::shared_ptr<FireFigure> FindFireFigure(int x, int y) const;
    bool ScanForKind(int dir, int x, int y, int wantMask, int stopMask, Lume::LumeVector2& found) const;
    void ComputeSafety();
    bool IsSafe(int x, int y) const;
    void MoveHero(int dir);
    void MoveOnBoard(int fromX, int fromY, int toX, int toY, bool hero, float delay, bool pushAnim = false,
                     bool backAnim = false);
    bool CanPlace(int fromX, int fromY, int toX, int toY) const;
    // The bound setters of the busy flag.
    void SetBusy() { mbBusy = true; }
    void ClearBusy() { mbBusy = false; }
    void ClearShaking() { mbShaking = false; }

    // --- The stage file (TrapStageFile.cpp) ---
    // "properties\\MinigameInstances\\Trap\\TrapMinigameLevel_<level>_Stage_<stage>.xml".
    std::string StageFilePath() const;
    // True when the root was read with all its sections; any error is logged
    // and what was read before it stays.
    bool ReadStageFile(const std::string& path);
    void CreateBoard(int dimension);
    void ReadSections(Lume::XMLParser& parser);
    void ReadSquare(const Lume::XMLElement& element, Square& square);
    void ReadHintMove(const Lume::XMLElement& element, const std::shared_ptr<TrapGameHint>& move,
                      bool alternative);
    // Two 1-based integers "column,row" as a 0-based place; false for
    // anything but two pieces. A piece that is no number throws.
    static bool ParsePlace(const std::wstring& text, Lume::LumeVector2& place);
    void PlaceSquare(const std::shared_ptr<Square>& square);

    // --- Geometry and pictures (TrapPictures.cpp) ---
    // Column "/" row.
    static std::string CellName(int x, int y);
    // The crystal at (x, y) and its partner, column and row digits each, the
    // lower-indexed cell first, joined by "-".
    std::string CrystalPairName(int x, int y) const;
    // The cell's centre in the board blocks clip, whose origin is the board's centre.
    Lume::LumeVector2 CellCentreLocal(int x, int y) const;
    // The same in the scene.
    Lume::LumeVector2 CellCentre(int x, int y) const;
    // "_root.tremble.BoardBlocks", or a new empty clip named "ERROR".
    std::shared_ptr<ClipBase> GetBoardBlocks() const;
    std::shared_ptr<ClipBase> AddCellObject(int x, int y, std::shared_ptr<Lume::TRenderable> renderable,
                                            bool named);
    std::shared_ptr<ClipBase> AddCellImage(bool named, Lume::Image* image, int x, int y);
    // Floor, cell contents, crystal pairs with their beams, the heroine and
    // her arrow buttons.
    void SetUpBoard();
    void CreateArrows();
    // The beam to the crystal's partner, named by the pair; empty when no beam was made.
    std::shared_ptr<ClipBase> CreateCrystalBeam(int x, int y);
    // The content's picture moving from one cell to the next (a step, a push, a step back).
    void AnimateCellMove(const std::shared_ptr<ClipBase>& object, int fromX, int fromY, int toX, int toY,
                         bool hero, float delay, bool pushAnim, bool backAnim);
    // The heroine's move with her sprite's animation, turning first to face
    // the move unless she steps back.
    void AnimateHeroStep(const std::shared_ptr<ClipBase>& object, Lume::LumeVector2 velocity, float duration,
                         float delay, bool push, bool stepBack);
    void SetHeroStepAnim();
    void SetHeroStepBackAnim();
    void SetHeroPushAnim();
    void StopHeroAnim();
    // The square wobble of a destruction and of the stage's end; the shaking
    // flag is set until it is over.
    void ShakeTremble(const std::string& clip, float delay);
    // count cycles, the first half at speed, the rest at half speed; the total time.
    float ShakeClip(const std::string& clip, int count, float speed, float delay);
    int GetHeroFacing() const { return miHeroFacing; }
    // The arrow buttons breathe: a second's scale up and down, again and again.
    void PulseArrows();
    // The lever's button on "tremble.Lever" from "LeverBtnDef": id 2004,
    // hidden and clickable while hidden.
    std::shared_ptr<Lume::ButtonEx> SpawnLever();
    // The stage lightnings: one per stage still to come, flickering until the
    // stage it stands for is cleared.
    void StartStageBolts();
    void StageBolt(int index, Lume::LumeVector2 a, Lume::LumeVector2 b, float delay);
    void SetStageCleared() { mbStageCleared = true; }

    // --- The stage flow's end, the shots, the destruction and the hints (virtual: the tests watch them) ---
    // The heroine reached the exit column: the walk to the stage's gate and the next stage after a pause.
    virtual void StageCleared();

    // --- Fire statues and crystals (TrapFire.cpp) ---
    // The statues in column x or row y looked at again; a newly due shot is fired (never when probing).
    virtual void TriggerFires(int x, int y, bool probe);
    // The statue's line walked from its mouth: reach, length and the due flag; true when a shot is due.
    bool EvaluateFireLine(FireFigure& figure, bool probe);
    // One shot when due: the wind-up, a crystal on the line destroyed when the fireball gets there.
    void Shoot(const std::shared_ptr<FireFigure>& figure);
    // The fireball of a shot, (stepX, stepY) the statue's direction.
    void FireballFlight(const std::shared_ptr<FireFigure>& figure, int stepX, int stepY);
    // The stage's statues probed, then their mouth flames made.
    void StartFireFigures();
    void CreateMouthFlame(int x, int y);
    // The statue's mouth in the board blocks clip.
    Lume::LumeVector2 MouthPosition(const FireFigure& figure) const;
    virtual void FlameOnLineAt(int x, int y);
    // The cell's content crushed: its picture fades, a crystal takes its partner and its beam.
    virtual void DestroyBlockAt(int x, int y);

    // --- Hints, the restart notice and the tutorial (TrapHints.cpp) ---
    // Refused (false) during a step or a shake.
    bool ShowHintNow() override;
    void ShowHint();
    virtual void UpdateHintProgress(int fromX, int fromY, int toX, int toY);
    void TrackHintDeviation(int fromX, int fromY, int toX, int toY);
    // The main move's start copied into its alternatives.
    static void SyncHintAlternatives(TrapGameHint& move);
    virtual void ShowRestartMessage(int x, int y);
    // Level "H" until the profile has done the puzzle; always without a profile.
    virtual bool IsTutorialActive() const;
    void ShowTutorialStep(int step);
    // The bar's paused timers resumed, else its end-button count-down started.
    void ReleaseOrStartCountdown();

    // --- State, read by the screen and the tests ---
    int GetDimension() const { return miDimension; }
    const Board& GetBoard() const { return mvBoard; }
    int GetHeroX() const { return miHeroX; }
    int GetHeroY() const { return miHeroY; }
    int GetStage() const { return miStage; }
    int GetStagesLeft() const { return miStagesLeft; }
    const std::string& GetLevel() const { return msLevel; }
    bool IsBusy() const { return mbBusy; }
    bool IsShaking() const { return mbShaking; }
    bool IsHintValid() const { return mbHintValid; }
    // A statue's shot winds up or its fireball flies.
    bool IsFirePending() const { return !mvFiguresShooting.empty(); }
    float GetBoardSize() const { return mfBoardSize; }
    float GetBlockScale() const { return mfBlockScale; }
    const std::vector<std::shared_ptr<FireFigure>>& GetFireFigures() const { return mvFireFigures; }
    const std::vector<std::shared_ptr<TrapGameHint>>& GetHintMoves() const { return mvHintMoves; }
    const std::vector<std::shared_ptr<Lume::ButtonWidget>>& GetArrowButtons() const { return mvArrowButtons; }
    const std::shared_ptr<Lume::TTransformTree>& GetCharacterTree() const { return mCharacterTree; }
    const std::shared_ptr<Scene>& GetScene() const { return mScene; }

protected:
    // The scene the screen shows, or null.
    Scene* TrapScene() const;
    Lume::Image* TrapImage(const std::string& id) const;

    std::shared_ptr<Scene> mScene;
    bool mbStageCleared = false;
    int miDimension = 0;
    float mfBoardSize = 500.0f;
    float mfBlockScale = 1.0f;
    int miStagesLeft = 0;
    int miStage = 1;
    std::string msLevel;
    bool mbFirstStart = true;
    bool mbNoRestart = true;
    bool mbNotSkipped = true;
    Board mvBoard;
    std::shared_ptr<Lume::TTransformTree> mCharacterTree;
    std::shared_ptr<ClipBase> mArrowsClip;
    std::vector<std::shared_ptr<Lume::ButtonWidget>> mvArrowButtons;
    std::vector<std::shared_ptr<FireFigure>> mvFireFigures;
    int miHeroX = 0;
    int miHeroY = 0;
    bool mbBusy = false;
    int miHeroFacing = eTrapUp;
    std::shared_ptr<Lume::TImageExRenderable> mHeroSprite;
    std::vector<std::shared_ptr<TrapGameHint>> mvHintMoves;
    bool mbHintValid = true;
    std::vector<std::vector<bool>> mvSafe;
    bool mbShaking = false;
    std::shared_ptr<TCommand> mStageBoltCommands[3];
    bool mbArrowPulseStarted = false;
    // The statues whose shot is winding up or whose fireball is in the air;
    // a change seen meanwhile is fired by the flight's repeat.
    std::vector<const FireFigure*> mvFiguresShooting;
    // Element depth below the root while the sections are read.
    int miReadDepth = 0;
    Lume::ResourceGroupRef mGroup;
};
