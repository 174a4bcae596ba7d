// The cave of the three statues and the islands beyond it, between locations H
// and J. Three sub-scenes: I1 ("properties\\SceneI1.xml") with the trap pointer,
// two doors, a barrel, three statues, a pile of broken stalactites and a trace;
// I2 ("properties\\SceneI2.xml") with roots, a broken bridge and a plank; I3
// ("properties\\SceneI3.xml") with the islands, a relief and a gate. Two
// hidden-object searches: the stalactites ("properties\\SceneI3_HO2.xml",
// opened from I1) and the island ("properties\\SceneI3_HO.xml", opened in I3).
// It opens the trap game, the sliding-block game behind the I2 door, the
// rotation game behind the I3 door and the hidden-matching game at the gate.
//
// The class, its saved fields and every handler: I1 (the trap, the doors, the
// stalactite search, the barrel, the trace), I2 (the roots, the bridge), I3
// (the root, the island search, the raft, the crossing, the relief, the gate),
// the departure through cutscene 7 to J, the ways between the sub-scenes, the
// ambient sound loops, the fish and the particle timers of I1.
#pragma once

#include "game/HOSubgame.h"
#include "locations/LocationBase.h"

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <string>

class ChangeLocationPtr;
class Cutscene;
class HiddenMatchingElements;
class MinigamePointer;
class TrapMiniGame;

class TLocationI : public LocationBase {
public:
    static constexpr const char* kSceneI1File = "properties\\SceneI1.xml";
    static constexpr const char* kSceneI2File = "properties\\SceneI2.xml";
    static constexpr const char* kSceneI3File = "properties\\SceneI3.xml";
    static constexpr const char* kStalsSearchFile = "properties\\SceneI3_HO2.xml";
    static constexpr const char* kIslandsSearchFile = "properties\\SceneI3_HO.xml";
    static constexpr const char* kCriticalMomentsFile = "properties/CryticMoments/I.xml";
    static constexpr const char* kTextFiles[3] = {
        "properties\\localized\\I1.xml", "properties\\localized\\I2.xml", "properties\\localized\\I3.xml"};
    static constexpr const char* kFontId = "FONT_DEFAULT";
    static constexpr const char* kTrapLevel = "I";
    static constexpr const char* kSlidersInstance = "Third";
    static constexpr const char* kRotateSceneFile = "properties/SceneI_Rotate.xml";
    static constexpr const char* kBarrelSound = "SND_MI_BARREL_CRUSH";
    static constexpr const char* kBushCutSound = "SND_COMMON_BUSH_CUT_01";
    static constexpr const char* kBridgeSound = "SND_MI_MBRIDGE_REPAIR";
    static constexpr const char* kStalsIslandsSound = "SND_MI_STALS_ISLANDS";
    static constexpr const char* kRootsStalsSound = "SND_MI_ROOTS_STALS";
    static constexpr const char* kPlankRaftSound = "SND_MI_PLANK_RAFT";
    static constexpr const char* kSwimSound = "SND_MI_SWIM";
    static constexpr const char* kCutsceneFile = "properties\\Cutscenes\\Cutscene7.xml";
    static constexpr const char* kNextLocationClass = "TLocationJ";
    // The cursor over objects that open something.
    static constexpr int kOpenCursor = 13;
    // The seconds from the search's win to the stalactites dropped in I1.
    static constexpr float kSpawnStalsDelay = 2.0f;
    // The fish's check while neither I2 nor I3 is shown, and the delay used
    // when a jump answers no positive delay.
    static constexpr float kFishIdleCheck = 5.0f;
    static constexpr float kFishShortestDelay = 0.5f;

    // The raft on Island2.
    enum RaftState : std::int32_t { kRaftNothing = 0, kRaftStals = 1, kRaftFinished = 2 };

    // The item records. Groups end with an all-null record.
    static const ItemRecord kBoards[4];
    static const ItemRecord kMachete;
    static const ItemRecord kStalsAll;
    static const ItemRecord kThinRoots;
    static const ItemRecord kLongPlank;
    static const ItemRecord kStones[2];
    static const ItemRecord kThickRoot;

    // Whether the next run of each ambient sound loop in I2 or I3 is the
    // first of the process (which plays nothing).
    static inline bool sTreesSoundFirst = true;
    static inline bool sAnimalSoundFirst = true;

    explicit TLocationI(Lume::LumeAppBase* app);
    // For a saved location: the same steps on the default base.
    TLocationI();
    // The inventory and held item let go, then the three sub-scene records.
    ~TLocationI() override;

    std::string GetTypeName() const override { return "TLocationI"; }
    // The screen's part, the fader, the set-up started, then the trap,
    // sliders, hidden-matching, rotate and I groups queued and the loader started.
    void AddedToManager(Lume::WidgetManager* manager) override;
    // The sub-scene records and both searches reset, the take-and-use reset,
    // the pointers, arrows and the trap game released, the puzzle state
    // cleared, then the objects, hints, gate pointer and games released. The
    // critical moments and the cutscene stay.
    void Reset() override;
    // The held item offered to the stalactite search, then the island search,
    // then the base; a held stone loses its hint text.
    void OnItemUsed() override;

    // Every flag false, the board count and the raft state 0.
    void ClearPuzzleState();
    void EnterI2();
    // The first entry reveals the trace and enters once its message closes.
    void EnterI3();
    // Nothing once the trace is found; else the trace revealed at the object
    // (without points when alreadyCounted) and the way to I3 freed.
    void RevealI1Trace(ActiveObject* object, bool alreadyCounted);
    // The door's game (0 sliders, 1 rotation; clamped), made once, pushed after the fade.
    void OpenDoorGame(int door);
    // The trap game made once, pushed after the fade (nothing once won).
    void StartTrap();
    // "M1"'s object runs mStartTrap, a call saved by its registered name (the
    // pointer's own handler is not saved, so a loaded "M1" would do nothing).
    void BindTrapPointer();
    void LeaveLocation();
    void GoToLocationJ();

    // --- Registered handlers, in registration order ---
    void mStalsClick(ActiveObject& object);
    // The hidden-object scene entered after the fade, a saved step.
    void mEnterStalsHO();
    void mStartTrap(ActiveObject& object);
    void mGate1Click(ActiveObject& object);
    void mGate2Click(ActiveObject& object);
    void mShelfClick(ActiveObject& object);
    void mGotoI1Click(ActiveObject& object);
    void mI1Trace(ActiveObject& object);
    void mIslands1Click(ActiveObject& object);
    void mIslands2Click(ActiveObject& object);
    void mI3GateClick(ActiveObject& object);
    void mI3GateClickNextLocation(ActiveObject& object);
    void mI3ReliefClick(ActiveObject& object);
    eUseResult mBarrelTest(ActiveObject& object, std::shared_ptr<Item>& item);
    eUseResult mStalsTest(ActiveObject& object, std::shared_ptr<Item>& item);
    eUseResult mTestStatute(ActiveObject& object, std::shared_ptr<Item>& item);
    eUseResult mIslands1Test(ActiveObject& object, std::shared_ptr<Item>& item);
    eUseResult mIslands2Test(ActiveObject& object, std::shared_ptr<Item>& item);
    eUseResult mRootsTest(ActiveObject& object, std::shared_ptr<Item>& item);
    eUseResult mI3RootTest(ActiveObject& object, std::shared_ptr<Item>& item);
    eUseResult mBridgeTest(ActiveObject& object, std::shared_ptr<Item>& item);
    eUseResult mI3BridgeTest(ActiveObject& object, std::shared_ptr<Item>& item);
    eUseResult mI3BigIslandTest(ActiveObject& object, std::shared_ptr<Item>& item);
    eUseResult mI3ReliefTest(ActiveObject& object, std::shared_ptr<Item>& item);
    void mStalsWin();
    void mSpawnAllStals();
    void mI1AllowI3();
    void mWinTrap();
    void mI3StartHO();
    // The hidden-object scene entered after the fade, a saved step.
    void mEnterIslandsHO();
    void mI3WinHO();
    // The plain cursor again, also a moment after the islands' search ends (a saved step).
    void mResetCursor();
    void mMakeAnimalSound();
    void mMakeTreesSound();
    void mOnMinigameExit();
    void mI3OnGateMinigameFinished();
    void mShowCutsceneOnEnd();
    void mWinSliders(int door);
    void mFishAnim(float t);
    void mI1ParticleEff1();
    void mI1ParticleEff2();
    void mI1ParticleEff3();
    void mI1ParticleEff4();
    void mI1ParticleEff5();
    void mI1ParticleEff6();
    void mI1ParticleEff7();

    template <class Archive> void Fields(Archive& ar)
    {
        LUME_FIELD(mI1MinigamePointers[0]);
        LUME_FIELD(mI1MinigamePointers[1]);
        LUME_FIELD(mI1MinigamePointers[2]);
        LUME_FIELD(mDoorArrows[0]);
        LUME_FIELD(mDoorArrows[1]);
        LUME_FIELD(mI2ArrowI1);
        LUME_FIELD(mI3ArrowI1);
        LUME_FIELD(mArrowJ);
        LUME_FIELD(mI1Trigg);
        LUME_FIELD(mbStalsFound);
        LUME_FIELD(mbDoorOpen[0]);
        LUME_FIELD(mbDoorOpen[1]);
        LUME_FIELD(mbTrapWon);
        LUME_FIELD(mbReserved1);
        LUME_FIELD(mbTrapOpened);
        LUME_FIELD(mbTraceFound);
        LUME_FIELD(mbI3Allowed);
        LUME_FIELD(miBoardsPlaced);
        LUME_FIELD(mbReserved2);
        LUME_FIELD(mbI3HODone);
        LUME_FIELD(meRaftState);
        LUME_FIELD(mbRaftStick);
        LUME_FIELD(mbOnGateIsland);
        LUME_FIELD(mbBarrelCrushed);
        LUME_FIELD(mDoors[0]);
        LUME_FIELD(mDoors[1]);
        LUME_FIELD(mPlankTrigg);
        LUME_FIELD(mBigRockTrigg);
        LUME_FIELD(mBrokenStals);
        LUME_FIELD(mI3Island);
        LUME_FIELD(mIsland2);
        LUME_FIELD(mMovedRaft);
        LUME_FIELD(mI3Stairs);
        LUME_FIELD(mStatues[0]);
        LUME_FIELD(mStatues[1]);
        LUME_FIELD(mStatues[2]);
        LUME_FIELD(mI3Gate);
        LUME_FIELD(mI3Relief);
        LUME_FIELD(mTraceObject);
        LUME_FIELD(mTrapHint);
        LUME_FIELD(mStalsHint);
        LUME_FIELD(mDoorHints[0]);
        LUME_FIELD(mDoorHints[1]);
        LUME_FIELD(mGateMinigamePointer);
        LUME_FIELD(mStalsHO);
        LUME_FIELD(mIslandsHO);
    }
    LUME_LOCATION_FIELDS()

    sSubGame& I1() { return mI1; }
    sSubGame& I2() { return mI2; }
    sSubGame& I3() { return mI3; }
    HOSubgame& StalsSearch() { return mStalsHO; }
    HOSubgame& IslandsSearch() { return mIslandsHO; }
    const Lume::ResourceGroupRef& GetMacroGroup() const { return mMacroGroup; }
    const Lume::ResourceGroupRef& GetTrapGroup() const { return mTrapGroup; }
    const Lume::ResourceGroupRef& GetRotateGroup() const { return mRotateGroup; }
    const Lume::ResourceGroupRef& GetSlidersGroup() const { return mSlidersGroup; }
    const Lume::ResourceGroupRef& GetHiddenMatchingGroup() const { return mHiddenMatchingGroup; }

    // --- Members, in declaration order (the sub-scene records, the group
    // handles and the searches first, see below; the critical-moments scene
    // is the frame's) ---
    std::array<std::shared_ptr<MinigamePointer>, 3> mI1MinigamePointers;
    std::array<std::shared_ptr<ChangeLocationPtr>, 2> mDoorArrows;
    std::shared_ptr<ChangeLocationPtr> mI2ArrowI1;
    std::shared_ptr<ChangeLocationPtr> mI3ArrowI1;
    std::shared_ptr<ChangeLocationPtr> mArrowJ;
    std::shared_ptr<ActiveObject> mI1Trigg;
    std::shared_ptr<TrapMiniGame> mTrapGame;
    bool mbStalsFound = false;
    std::array<bool, 2> mbDoorOpen{false, false};
    bool mbTrapWon = false;
    bool mbReserved1 = false;
    bool mbTrapOpened = false;
    bool mbTraceFound = false;
    bool mbI3Allowed = false;
    std::int32_t miBoardsPlaced = 0;
    bool mbReserved2 = false;
    std::array<std::shared_ptr<ActiveObject>, 2> mDoors;
    std::shared_ptr<ActiveObject> mPlankTrigg;
    std::shared_ptr<ActiveObject> mBigRockTrigg;
    std::shared_ptr<ActiveObject> mBrokenStals;
    std::shared_ptr<ActiveObject> mI3Island;
    std::shared_ptr<ActiveObject> mIsland2;
    std::shared_ptr<ActiveObject> mMovedRaft;
    std::shared_ptr<ActiveObject> mI3Stairs;
    std::array<std::shared_ptr<ActiveObject>, 3> mStatues;
    std::shared_ptr<ActiveObject> mI3Gate;
    std::shared_ptr<ActiveObject> mI3Relief;
    std::shared_ptr<ActiveObject> mTraceObject;
    bool mbI3HODone = false;
    std::int32_t meRaftState = kRaftNothing;
    bool mbRaftStick = false;
    bool mbOnGateIsland = false;
    std::shared_ptr<cHintBase> mTrapHint;
    std::shared_ptr<cHintBase> mStalsHint;
    std::array<std::shared_ptr<cHintBase>, 2> mDoorHints;
    // [0] the sliding-block game, [1] the rotation game.
    std::array<std::shared_ptr<TakeUseGamesBase>, 2> mDoorGames;
    std::shared_ptr<HiddenMatchingElements> mGateGame;
    std::shared_ptr<MinigamePointer> mGateMinigamePointer;
    bool mbBarrelCrushed = false;
    std::shared_ptr<Cutscene> mCutscene;

protected:
    // The set-up behind the opening fade.
    void SetUp() override { SetUpScene(); }
    // Both searches' cursors.
    void UpdateLocation() override;

private:
    // The construction steps both constructors share.
    void Construct();
    // The record's item made and placed at the object's world position, with
    // the held item set aside meanwhile.
    void CutAndPlace(ActiveObject& object, const ItemRecord& record);
    void SetUpScene();
    // Whether the current scene defines it; a missing one is logged with its
    // sub-scene, and the set-up leaves its object out.
    bool DefinitionPresent(const char* definition) const;
    // The rows whose definition the current scene has.
    void CreateLocationIObjects(std::span<const ObjectRecord<TLocationI>> rows);
    // The object from its definition, empty (logged) when the scene lacks it.
    std::shared_ptr<ActiveObject> ObjectIfDefined(const char* name, const char* definition);
    // The record's item placed in the current scene when the scene defines it.
    void PlaceItemIfDefined(const ItemRecord& record);
    // The scene text of that name in the current scene; empty when missing.
    std::wstring CurrentSceneText(const char* name) const;
    // True while I2 or I3 is the current sub-scene.
    bool InI2OrI3() const;
    // One ambient loop: silent in I1 and on the process's first run in I2/I3,
    // else one of the sounds (count of them) at a drawn volume; queued again.
    void AmbientSound(const char* const* sounds, unsigned count, bool& firstRun, void (TLocationI::*self)());
    // One particle timer: queued again after period, then (in I1 only) the
    // effects at their places, each after its delay.
    struct ParticleEffect {
        const char* id;
        const char* path;
        float delay;
    };
    void ParticleTimer(void (TLocationI::*self)(), float period,
                       std::initializer_list<ParticleEffect> effects);

    sSubGame mI1;
    sSubGame mI2;
    sSubGame mI3;
    Lume::ResourceGroupRef mMacroGroup;
    Lume::ResourceGroupRef mTrapGroup;
    Lume::ResourceGroupRef mRotateGroup;
    Lume::ResourceGroupRef mSlidersGroup;
    Lume::ResourceGroupRef mHiddenMatchingGroup;
    HOSubgame mStalsHO;
    HOSubgame mIslandsHO;
};

LUME_LOCATION_KEY(TLocationI)
