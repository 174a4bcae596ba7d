// The memory board: a location of the chain of its own (the factory builds it
// by the name "TMemoBoard") with a memory game of gems inside. A tray with 17
// holes shows some gems in their holes; accept lifts the tray, drops it and
// throws the gems on the floor; the player carries each gem back into the hole
// it sat in. Three stages of 2, 3 and 4 gems; then the tray lifts away and the
// exit to location D opens.
//
// MemoBoard.cpp holds the rules, stages, profile keys and the screen;
// MemoBoardMotion.cpp the tray and gem bodies, the drop, the collisions, the
// shake, dragging and the skip flights. Everything runs on the main thread.
#pragma once

#include "game/TakeUseGamesBase.h"
#include "graphics/Vector.h"
#include "resources/ResourceGroups.h"

#include <boost/signals2/connection.hpp>

#include <array>
#include <memory>
#include <string>
#include <utility>
#include <vector>

class ActiveObject;
class BaseObject;
class ChangeLocationPtr;
class Item;
class MinigamePointer;
class ClipBase;
class PathWalker;
class Scene;
class TCommand;

namespace Lume {
class ButtonWidget;
class TImageRenderable;
class TSimplePhysic;
class TTransformTree;
} // namespace Lume

class TMemoBoard : public TakeUseGamesBase {
public:
    static constexpr const char* kTypeName = "TMemoBoard";
    static constexpr const char* kNextLocationClass = "TLocationD";
    static constexpr const char* kGroup = "MemoGame";
    static constexpr const char* kSceneFile = "properties\\SceneMemo.xml";
    static constexpr const char* kLocalizedFile = "properties\\localized\\C.xml";
    static constexpr const char* kQuestionHints = "properties/QuestionHints/Memo.xml";
    static constexpr const char* kTutorialName = "MemoGame";

    static constexpr int kHoleCount = 17;
    static constexpr int kKindCount = 7;
    static constexpr int kMinGems = 2;
    static constexpr int kMaxGems = 4;
    static constexpr int kBoardObjectCount = 18;
    // Button ids: gem i is kGemButtonBase + i.
    static constexpr int kGemButtonBase = 9850;
    static constexpr int kResetButtonId = 9857;
    static constexpr int kAcceptButtonId = 10004;
    static constexpr int kRestartButtonId = 10001;

    // Where the tray sits when a stage is set up.
    static constexpr float kBoardX = 509.0f;
    static constexpr float kBoardY = 285.0f;
    // The shared body settings while the board is shown.
    static constexpr float kFloorY = 565.0f;
    static constexpr float kLeftWall = 357.0f;
    static constexpr float kRightWall = 667.0f;
    // The dragged gem's cursor is kept inside x kLeftWall..kRightWall, y kDragTop..kFloorY.
    static constexpr float kDragTop = 95.0f;
    static constexpr float kLiftSpeed = -6.0f;
    static constexpr float kRiseGravity = 0.0f;
    static constexpr float kBrakeGravity = 8.0f;
    static constexpr float kDropGravity = 98.0f;
    static constexpr float kRestGravity = 9.8f;
    static constexpr float kPrepareDropDelay = 0.4f;
    static constexpr float kDropDelay = 0.75f;
    static constexpr float kAwayPosition = -100000.0f;
    static constexpr float kFlightTime = 0.5f;
    static constexpr float kShakeLeg = 0.05f;
    static constexpr std::array<float, 7> kShakeOffsets = {10.0f, -18.0f, 16.0f, -12.0f, 10.0f, -8.0f, 2.0f};

    // The hole offsets from the tray's centre, in the order the constructor copies.
    static const std::array<std::pair<int, int>, kHoleCount>& HoleTable();

    // Profile keys.
    static constexpr const char* kKeySaved = "MEMO_SAVED";
    static constexpr const char* kKeyInGame = "MEMO_IN_MINIGAME";
    static constexpr const char* kKeyCount = "MEMO_ITEMS_COUNT";
    static constexpr const char* kKeyEnded = "MEMO_MINIGAME_ENDED";
    static constexpr const char* kKeyCrystal = "MEMO_HIDDEN_CRYSTAL_FOUND";
    static constexpr const char* kKeyVerifyTutorial = "MEMO_TUTORIAL_VERIF_DISP";
    static constexpr const char* kKeyPickupTutorial = "MEMO_TUTORIAL_PICKUP_DISP";

    explicit TMemoBoard(Lume::LumeAppBase* app);
    ~TMemoBoard() override;

    std::string GetTypeName() const override { return kTypeName; }

    // --- Screen (MemoBoard.cpp) ---
    // The base, the group, the fader, the scene set-up after the fade, the
    // stage set-up just after it, the group load, the glimmer particle, the
    // notebook entry "C", then the profile.
    void AddedToManager(Lume::WidgetManager* manager) override;
    // The profile written, the base's removal, the glimmer particle back.
    void RemovedFromManager(Lume::WidgetManager* manager) override;
    void UpdateTick() override;
    // The base (commands, particles), then the tray and the gems stepped.
    void UpdateFrames(float frames) override;
    void Draw(Lume::Graphics* g) override;
    void MouseUpAt(int x, int y) override;
    // The base reset; the departure latch opens again.
    void Reset() override;
    // Rest callbacks off, the body settings, the stage set-up after 0.01 s.
    void Start() override;
    // Sounds stopped, the fade, then off the stack with the level end false.
    void Leave() override;
    void SkipGame() override;
    // The application asks the window to close: a held gem falls.
    void DropDragged();
    // A press on a gem button picks it up (or drops the held one).
    void OnButtonEvent(int id) override;
    // Releases: a gem button's drops the held gem; accept, reset and the
    // framework restart act; then the base.
    void ButtonDepress(int id, int button) override;

    void SetUpScene();
    void CreateAcceptButton();
    void CreateSpider();
    void SpiderLoop();
    void BatLoop();
    void ShowAcceptGlow();
    void HideAcceptGlow();
    void PressAccept();
    void ShowResetGlow();
    void HideResetGlow();
    void OnExitClicked();
    void GoToLocationD();

    // --- Rules and stages (MemoBoard.cpp) ---
    void SetUpStage();
    // The tray, then count gems.
    void CreateBoardAndGems(int count);
    void AddGem();
    void StartStage();
    void PickUpGem(int id);
    void DropGem();
    bool IsGemInPlace(int i) const;
    bool IsPointFree(const Lume::LumeVector2& point) const;
    bool FindFreeHole(Lume::LumeVector2& out, const Lume::TRect<int>& bounds) const;
    bool CheckGems(bool show);
    void Verify();
    void OnStageSolved();
    void ClearSolvedStage();
    void ResetStage();
    void FinishMemoGame();
    void OnMemoGameEnded();
    void ReadProfile();
    void WriteProfile();

    // --- The crystal quest, the launch, the tutorial and the hints (MemoBoardQuest.cpp) ---
    static constexpr const char* kCrystalItem = "HiddenCrystal";
    static constexpr float kResetTutorialX = 506.0f;
    static constexpr float kResetTutorialY = 65.0f;
    // The accept button's place while the tray rests at (kBoardX, kBoardY).
    static constexpr float kHintMarkerX = 506.0f;
    static constexpr float kHintMarkerY = 238.0f;
    static constexpr float kHintDistance = 10.0f;
    static constexpr float kPickupTutorialDelay = 1.4f;
    static constexpr float kEndButtonSeconds = 60.0f;
    // Location hint ids.
    static constexpr int kHintChink = 10;
    static constexpr int kHintCrystalSlot = 20;
    static constexpr int kHintLaunch = 30;
    static constexpr int kHintExit = 40;

    // Click handler of "Chink": the crystal goes to the inventory, water runs.
    void TakeCrystal(BaseObject& object);
    // Use handler of "HiddenCrystalSlot": only the crystal is taken.
    eUseResult UseOnCrystalSlot(ActiveObject& object, std::shared_ptr<Item>& item);
    void CreateLaunchSpot();
    // Click handler of "M2": the game starts.
    void LaunchMemoGame(ActiveObject& object);
    void PointAtAcceptButton();
    void ShowPickupTutorial();
    void ShowVerifyTutorial();
    void ShowResetTutorial();
    void OnTutorialDone();
    void CheckEndButton();
    // The chink and the crystal slot, made by the stage set-up until the launch.
    void CreateCrystalQuest();
    // The location hints, once per board.
    void AddLocationHints();
    bool ChooseHint() override;
    // Loads the board's question hints into the bar when it has none yet.
    void LoadMemoQuestionHints();

    // --- Gem effects (MemoBoardEffects.cpp) ---
    static constexpr float kStarOffset = 40.0f;
    static constexpr float kStarSpeed = 300.0f;
    static constexpr float kStageImageFade = 1.0f;
    void FlyStarsToGems(const char* particle);
    void SpawnParticleOnGems(const char* particle, int n);
    void ShowGems();
    void HideGems();
    void ShowGlows();
    void PlaceGlow(int gem);
    void HideGlows();
    void SparkleLoop();
    // The two images of a stage (1..3) shown, faded in over kStageImageFade when fade.
    void ShowStageImages(int stage, bool fade);

    // --- Motion (MemoBoardMotion.cpp) ---
    void LiftBoard(float vy);
    void StopBoard();
    void PrepareDrop();
    void DropBoard();
    void OnBoardLanded(Lume::TSimplePhysic* body, int type);
    void OnBoardRested();
    void OnGemCollision(Lume::TSimplePhysic* body, int type);
    void KickGem(Lume::TSimplePhysic* body, int type);
    void BangBoard();
    static void AddShakePath(PathWalker& walker);
    float AutoPlaceGems();
    void MoveGemsAway();
    void PlaceAcceptButton();
    // The cursor kept in the drag rectangle (each warp through SetCursorPosition), then the gem on it.
    void DragHeldGem();
    // Bodies' signals off: the tray's collision and rest callbacks, every gem's collision callbacks.
    void DisconnectBoardCallbacks();
    void DisconnectGemCallbacks();

    // The tray centre, (kBoardX, kBoardY) without a tray.
    Lume::LumeVector2 BoardCentre() const;
    // Entry i of mvHoles plus the tray centre.
    Lume::LumeVector2 TargetPoint(int i) const;
    // The point lies inside the bounds, edges included, with the point truncated.
    static bool BoundsHold(const Lume::TRect<int>& bounds, const Lume::LumeVector2& point);

    // --- Members: the memory game ---
    int miGemCount = kMaxGems;
    std::array<int, kKindCount> miKinds{};
    std::vector<std::pair<int, int>> mvHoles;
    std::shared_ptr<Lume::TSimplePhysic> mBoardBody;
    std::vector<std::shared_ptr<Lume::TTransformTree>> mvGemNodes;
    std::vector<std::shared_ptr<Lume::TSimplePhysic>> mvGemBodies;
    std::vector<std::shared_ptr<Lume::TImageRenderable>> mvGemImages;
    std::vector<std::shared_ptr<Lume::ButtonWidget>> mvGemButtons;
    std::shared_ptr<Lume::TSimplePhysic> mDragged;
    std::array<std::shared_ptr<ActiveObject>, kBoardObjectCount> mvBoardObjects{};
    bool mbBoardActive = false;
    bool mbInMemoGame = false;
    bool mbEnded = false;
    bool mbCrystalPlaced = false;
    bool mbShuffleHoles = true;
    bool mbSolved = false;
    bool mbVerifyTutorialShown = false;
    bool mbPickupTutorialShown = false;
    bool mbVerifyTutorialOpen = false;
    bool mbHintsAdded = false;
    int miFreeMistakes = 1;
    std::shared_ptr<TCommand> mNextStageCommand;

    // --- Members: the crystal quest ---
    std::shared_ptr<ActiveObject> mChink;
    std::shared_ptr<ActiveObject> mCrystalSlot;
    std::shared_ptr<ActiveObject> mLaunchSpot;
    std::shared_ptr<MinigamePointer> mLaunchPointer;

    // --- Members: motion ---
    std::shared_ptr<Lume::TTransformTree> mBoardNode;
    std::shared_ptr<ClipBase> mBangClip;
    std::shared_ptr<Lume::TTransformTree> mBangNode;
    std::vector<boost::signals2::connection> mBoardConnections;
    std::vector<std::vector<boost::signals2::connection>> mvGemConnections;

    // --- Members: the screen ---
    Lume::ResourceGroupRef mGroup;
    std::shared_ptr<Scene> mScene;
    sSubGame mSubGame;
    std::shared_ptr<Lume::TTransformTree> mGemsTree;
    std::shared_ptr<ActiveObject> mAcceptButton;
    std::shared_ptr<ActiveObject> mResetButton;
    std::shared_ptr<ActiveObject> mExit;
    std::shared_ptr<ChangeLocationPtr> mExitPointer;
    std::shared_ptr<Lume::TTransformTree> mSpiderNode;
    std::shared_ptr<Lume::TTransformTree> mBatNode;
    std::string msPrevGlimmer;
    // One departure per arrival; not saved.
    bool mbDeparting = false;
};
