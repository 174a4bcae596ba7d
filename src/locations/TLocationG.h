// The dungeon and the cenote, the location after the labyrinth: two
// sub-scenes. G1, the dungeon ("properties\\SceneG1.xml", where the location
// opens), holds the riddle doors, a wheel with three figure slots, two
// paintings, four lianas and the door to the cenote. G2, the cenote
// ("properties\\SceneG2.xml"), holds the water, a stone with a lever, planks
// and a raft, two columns, a statue, the children's trace, the hidden-object
// list "GHO" and the tunnel that ends the location. A bat flies now and then
// while the player stands in the dungeon.
#pragma once

#include "locations/LocationBase.h"

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

class ChangeLocationPtr;
class ClipBase;
class Cutscene;
class HiddenObjectsList;
class ItemSlot;
class MinigamePointer;
class TRiddleGame;

namespace Lume {
class TFaderInf;
class TImageExRenderable;
class TTransformTree;
} // namespace Lume

class TLocationG : public LocationBase {
public:
    static constexpr const char* kDungeonSceneFile = "properties\\SceneG1.xml";
    static constexpr const char* kCenoteSceneFile = "properties\\SceneG2.xml";
    static constexpr const char* kDungeonTextsFile = "properties\\localized\\G1.xml";
    static constexpr const char* kCenoteTextsFile = "properties\\localized\\G2.xml";
    static constexpr const char* kCriticalMomentsFile = "properties/CryticMoments/G.xml";
    static constexpr const char* kListName = "GHO";
    static constexpr const char* kCrushLineImage = "IMAGE_GUI_CRUSH_LINE";
    static constexpr const char* kFireSound = "SOUND_D_FIRE";
    static constexpr const char* kBatSound = "SND_COMMON_NETOPEREK";
    static constexpr const char* kFireParticle = "RIDDLE_PARTICLE_FIRE_LAMP";
    static constexpr const char* kFireParticlePath = "_root.Particles.Dust";
    static constexpr const char* kRopeParticlePath = "_root.Face.RopePar";
    static constexpr const char* kBatPath = "_root.FlyingBat";
    // The first pick hint of the hidden objects; the i-th object's is this + i.
    static constexpr int kFirstObjectHint = 1000;
    // The riddle pointer is enabled this long after the set-up.
    static constexpr float kPointerDelay = 0.001f;
    // The first fish jump after the set-up.
    static constexpr float kFirstFishJump = 5.0f;
    // The fish timer's wait while no sub-scene is current.
    static constexpr float kFishIdleSeconds = 5.0f;

    // The dungeon's puzzles.
    static constexpr const char* kRiddleName = "Riddle_G";
    static constexpr const char* kRiddleLetter = "G";
    // The crank comes out this long after the riddle is solved.
    static constexpr float kCrankDelay = 0.1f;
    // The wheel turns once (90 degrees a second) while the closers slide and the teeth move.
    static constexpr float kWheelTurnSpeed = 90.0f;
    static constexpr float kWheelTurnSeconds = 4.0f;
    // The six circles pulse this far apart in their cycles.
    static constexpr float kCirclePhase = 0.6f;
    // The face's teeth move down this many pixels a second.
    static constexpr float kTeethSpeed = 5.0f;

    // The cenote's puzzles: the defaults of the scene's variables.
    static constexpr float kLeverSeconds = 0.5f;
    static constexpr float kRaftMoveSeconds = 2.0f;
    // No move is shorter than this.
    static constexpr float kShortestMove = 0.01f;
    static constexpr float kRaftShowSeconds = 0.3f;
    static constexpr const char* kRaftDustPath = "_root.Raft.dust";
    static constexpr float kRaftDustSeconds = 1.5f;

    // The ending.
    static constexpr const char* kEndNote = "CUTSCENE5_TEXT";
    static constexpr const char* kEndCutsceneFile = "properties\\Cutscenes\\Cutscene5.xml";
    static constexpr const char* kNextLocationClass = "TLocationH";

    // The menu bar's panels.
    static constexpr int kInventoryPanel = 0;
    static constexpr int kListPanel = 1;

    // The item records.
    static const ItemRecord kMachete;
    // The hidden objects, in list order, ended by an all-null record.
    static const ItemRecord kHiddenObjects[11];
    // The three figures, ended by an all-null record.
    static const ItemRecord kFigures[4];
    static const ItemRecord kLever;
    static const ItemRecord kRope;
    static const ItemRecord kCrank;

    explicit TLocationG(Lume::LumeAppBase* app);
    // For a saved location: the sub-scene records only.
    TLocationG();
    // The inventory and the held item are let go, both sub-scenes reset and
    // the dungeon made current, so that nothing in a scene outlives the
    // location through a cycle.
    ~TLocationG() override;

    std::string GetTypeName() const override { return "TLocationG"; }
    // The game screen's part, the first bat flight queued (5 to 15 s, not
    // tracked), Start, then the riddle's group and the dungeon's group queued
    // and the loader started.
    void AddedToManager(Lume::WidgetManager* manager) override;
    // The fire sound stopped, then the whole game-screen removal.
    void RemovedFromManager(Lume::WidgetManager* manager) override;
    // Both sub-scenes reset, the take-and-use reset, every object member
    // released, the counter and flags back to their start, the riddle game
    // released, and a new list "GHO". The critical moments and the closing
    // cutscene stay.
    void Reset() override;
    // A held "Rope" pauses the face's rope particles; in the cenote the held
    // item is offered to the list.
    void OnItemUsed() override;
    // The start hint of the cenote closed: the search starts there.
    void OnMessageClosed() override;

    // Moves the player to the dungeon or the cenote, turning the menu bar
    // between the inventory and the list while the search is not completed,
    // and enters the sub-scene as discovered in the notebook on its due visit.
    void SwitchSubScene(sSubGame& target);

    // --- Registered handlers, in registration order ---
    void mFigureOk(ItemSlot& slot, std::shared_ptr<Item>& item, bool in);
    void mFigureAlign(ItemSlot& slot, std::shared_ptr<Item>& item, bool in);
    eUseResult mLockedSlotTest(ActiveObject& object, const std::shared_ptr<Item>& item);
    eUseResult mOpenedSlotTest(ActiveObject& object, const std::shared_ptr<Item>& item);
    void mSwitchToCenote(ActiveObject& object);
    void mWhellPressed(ActiveObject& object);
    void mSwitchToDungeon(ActiveObject& object);
    void mObservation1(ActiveObject& object);
    void mObservation2(ActiveObject& object);
    void mRiddle(ActiveObject& object);
    void mMoveStone(ActiveObject& object);
    void mUseRaft(ActiveObject& object);
    void mUseWaterRaft(ActiveObject& object);
    // The raft's arrival on the water, saved steps: the ripples start over,
    // the raft bobs and rocks, the statue's message goes.
    void mRestartRaftRipples();
    void mRaftAfloat();
    void mClearStatueMessage();
    void mTunnelClick(ActiveObject& object);
    void mTraceClick(ActiveObject& object);
    eUseResult mCrankTest(ActiveObject& object, std::shared_ptr<Item>& item);
    eUseResult mPlanksTest(ActiveObject& object, std::shared_ptr<Item>& item);
    eUseResult mColumnTest(ActiveObject& object, std::shared_ptr<Item>& item);
    eUseResult mLianasTest(ActiveObject& object, std::shared_ptr<Item>& item);
    eUseResult mStatuteTest(ActiveObject& object, std::shared_ptr<Item>& item);
    eUseResult mRockTest(ActiveObject& object, std::shared_ptr<Item>& item);
    eUseResult mTunnelDef(ActiveObject& object, std::shared_ptr<Item>& item);
    void mRiddleResult(bool solved);
    void mSpawnWheel();
    // One bat flight while the dungeon is current (the next one 3 to 13 s
    // later); elsewhere only a tracked look again 40 to 64 s later. A class of
    // its own may fly it differently.
    virtual void mMakeAnimBat();
    // The search completed: the major hint, the bar turned to the inventory
    // (the figures come once it has turned), the lever free to take.
    void mHOCompleted();
    // The three figures placed in the cenote, the inventory active again.
    void mSpawnFoundItems();
    void mFishAnim(float delay);
    void mShowCutsceneOnEnd();

    // The riddle's minigame (made once) pushed over the location after the fade.
    void OpenRiddleGame();
    // The children's trace revealed; automatic (by the raft ride) earns nothing.
    void RevealChildrenTrace(bool automatic);
    // The next-location sound, the fade, then the closing cutscene; once per arrival.
    void StartEnding();
    // The cutscene has ended: the hand-over to location H.
    void GoToNextLocation();

    template <class Archive> void Fields(Archive& ar)
    {
        LUME_FIELD(mArrowToCenote);
        LUME_FIELD(mArrowToDungeon);
        LUME_FIELD(mArrowToH);
        LUME_FIELD(mBatTree);
        LUME_FIELD(mPlanksTrigger);
        LUME_FIELD(mChildrenTrace);
        LUME_FIELD(mFigureSlots[0]);
        LUME_FIELD(mFigureSlots[1]);
        LUME_FIELD(mFigureSlots[2]);
        LUME_FIELD(mRaftBorder);
        LUME_FIELD(mRiddleDoor);
        LUME_FIELD(mLeverOk);
        LUME_FIELD(mRaftWaterButton);
        LUME_FIELD(mStatute);
        LUME_FIELD(mWater);
        LUME_FIELD(mTunnel);
        LUME_FIELD(mRiddlePointer);
        LUME_FIELD(mWheelButton);
        LUME_FIELD(mWheelOkImage);
        LUME_FIELD(mRiddleImage);
        LUME_FIELD(mTeethClip);
        LUME_FIELD(mWheelClip);
        LUME_FIELD(mRiddleHint);
        LUME_FIELD(mHOList);
        LUME_FIELD(mLeverItem);
        LUME_FIELD(miFiguresInPlace);
        LUME_FIELD(mbStoneMoved);
        LUME_FIELD(mbRaftOnWater);
        LUME_FIELD(mbTraceRevealed);
        LUME_FIELD(mbObservation1Done);
        LUME_FIELD(mbHOCompleted);
        LUME_FIELD(mbDungeonDiscoveryDue);
        LUME_FIELD(mbCenoteDiscoveryDue);
        LUME_FIELD(mbPointerArmed);
    }
    LUME_LOCATION_FIELDS()

    sSubGame& Dungeon() { return mSubDungeon; }
    sSubGame& Cenote() { return mSubCenote; }
    const Lume::ResourceGroupRef& GetDungeonGroup() const { return mDungeonGroup; }
    const Lume::ResourceGroupRef& GetRiddleGroup() const { return mRiddleGroup; }

    // --- Members, in declaration order (the sub-scene records, the groups
    // and the critical moments come first; see below) ---
    std::shared_ptr<ChangeLocationPtr> mArrowToCenote;
    std::shared_ptr<ChangeLocationPtr> mArrowToDungeon;
    std::shared_ptr<ChangeLocationPtr> mArrowToH;
    std::shared_ptr<Lume::TTransformTree> mBatTree;
    std::shared_ptr<ActiveObject> mPlanksTrigger;
    std::shared_ptr<ActiveObject> mChildrenTrace;
    std::array<std::shared_ptr<ItemSlot>, 3> mFigureSlots;
    std::shared_ptr<ActiveObject> mRaftBorder;
    std::shared_ptr<ActiveObject> mRiddleDoor;
    std::shared_ptr<ActiveObject> mLeverOk;
    std::shared_ptr<ActiveObject> mRaftWaterButton;
    std::shared_ptr<ActiveObject> mStatute;
    std::shared_ptr<ActiveObject> mWater;
    std::shared_ptr<ActiveObject> mTunnel;
    std::shared_ptr<MinigamePointer> mRiddlePointer;
    std::shared_ptr<ActiveObject> mWheelButton;
    std::shared_ptr<Lume::TImageExRenderable> mWheelOkImage;
    std::shared_ptr<Lume::TImageExRenderable> mRiddleImage;
    std::shared_ptr<ClipBase> mTeethClip;
    std::shared_ptr<ClipBase> mWheelClip;
    std::shared_ptr<cHintBase> mRiddleHint;
    std::shared_ptr<HiddenObjectsList> mHOList;
    std::shared_ptr<Item> mLeverItem;
    std::int32_t miFiguresInPlace = 0;
    bool mbStoneMoved = false;
    bool mbRaftOnWater = false;
    bool mbTraceRevealed = false;
    bool mbObservation1Done = false;
    bool mbHOCompleted = false;
    bool mbDungeonDiscoveryDue = false;
    bool mbCenoteDiscoveryDue = false;
    bool mbPointerArmed = false;
    std::shared_ptr<TRiddleGame> mRiddleGame;
    std::shared_ptr<Cutscene> mEndCutscene;

protected:
    // Only the take-and-use reset: the set-up runs the class's own.
    void ResetBeforeSetUp() override { LocationBase::Reset(); }
    void SetUp() override;

private:
    // The menu bar set to one panel at once and turned to the other, with
    // onTurned run once it has turned.
    void TurnBar(int from, int to, std::function<void()> onTurned);
    // The inventory and the list off, the bar turned to the list, and the
    // list on again once it shows.
    void TurnBarToList();
    void SetInventoryActive(bool active);
    // The current scene's text (empty when missing), and the same shown as a message.
    std::wstring SceneText(const char* key) const;
    void ShowSceneText(const char* key);
    std::wstring AppText(const char* key) const;
    // The current scene's looping fader or extended image at path; empty when missing.
    std::shared_ptr<Lume::TFaderInf> LoopFaderAt(const char* path);
    std::shared_ptr<Lume::TImageExRenderable> CurrentImageAt(const char* path);
    // A time variable of the current scene, never below the shortest move.
    float SceneSeconds(const char* name, float fallback);
    Lume::LumeVector2 ScenePoint(const char* name, float x, float y);

    sSubGame mSubDungeon;
    sSubGame mSubCenote;
    Lume::ResourceGroupRef mDungeonGroup;
    Lume::ResourceGroupRef mRiddleGroup;
};

LUME_LOCATION_KEY(TLocationG)
