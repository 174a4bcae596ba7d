// Location K: the temple. K1 is the hall with the gate, the two secret doors,
// four postuments and four paintings; K2 and K3 are two views of the lava
// temple. Four figures on their postuments raise the essences and open the
// gate; the two door minigames open the ways into K2 and K3.
#pragma once

#include "locations/LocationBase.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>

class ChangeLocationPtr;
class MinigamePointer;
class TMinigameWheels2D;

class TLocationK : public LocationBase {
public:
    static constexpr const char* kSceneK1 = "properties\\SceneK1.xml";
    static constexpr const char* kSceneK2 = "properties\\SceneK2.xml";
    static constexpr const char* kSceneK3 = "properties\\SceneK3.xml";
    static constexpr const char* kCriticalMomentsFile = "properties/CryticMoments/K.xml";
    static constexpr const char* kCutsceneFile = "properties\\Cutscenes\\Cutscene8.xml";
    static constexpr const char* kFontId = "FONT_DEFAULT";
    static constexpr const char* kGateSound = "SOUND_GATE_MOVE";
    static constexpr const char* kLavaSound = "SND_MK_LAVA";
    static constexpr const char* kFigureSound = "SND_MK_FIGURE_INSERT";
    static constexpr const char* kEssenceSpawnSound = "SND_MK_ESSENCE_SPAWN";
    static constexpr const char* kCrystalsSound = "SND_MK_CRYSTALS";
    static constexpr const char* kCrystalsCrushSound = "SND_MK_CRYSTALS_CRUSH";
    static constexpr const char* kDoorLevel = "Fourth";
    static constexpr const char* kNextLocation = "TLocationL";
    static constexpr const char* kWheelsPrefix = "K";
    static constexpr const char* kFireBlowSound = "SND_MK_FIRE_BLOW";
    static constexpr const char* kFireToLavaSound = "SND_MK_FIRE_TO_LAVA";
    static constexpr const char* kBridgeCrushSound = "SND_MK_BRIDGE_CRUSH";
    static constexpr const char* kCapturedSound = "SND_MK_CAPTURED";
    static constexpr const char* kStatueMoveSound = "SND_MK_STATUTE_MOVE";
    // The blow of the water, earth and air essences, by the number the altar passes.
    static constexpr const char* kBlowSounds[3] = {"SND_MK_WATER_BLOW", "SND_MK_EARTH_BLOW",
                                                   "SND_MK_AIR_BLOW"};
    // The essences as the altar of K2 numbers them.
    static constexpr const char* kAltarEssences[4] = {"Fire", "Water", "Air", "Earth"};
    static constexpr float kEssenceGlowSeconds = 2.0f;
    static constexpr float kAltarMessageDelay = 3.0f;
    static constexpr float kBaloonSeconds = 4.0f;
    static constexpr float kHeadTurnSeconds = 2.0f;
    static constexpr float kDefaultHeadRotation = 30.0f;
    static constexpr float kFinishDelay = 6.0f;
    // The ambient loops look again this often while the player is in K1.
    static constexpr float kAmbientRecheck = 5.0f;
    static constexpr float kHandTurnSpeed = 90.0f;
    static constexpr float kHandTurnSeconds = 0.5f;
    static constexpr int kPostumentCount = 4;
    static constexpr int kFlagCount = 16;
    static constexpr float kMessageFade = 0.2f;
    static constexpr float kLightningDelay = 0.6f;
    static constexpr float kWheelsPointerDelay = 0.5f;
    static constexpr float kDoorMoveSeconds = 3.0f;
    // The trace revealed when the gate opens.
    static constexpr float kTraceX = 470.0f;
    static constexpr float kTraceY = 365.0f;

    // The puzzle flags, by index.
    enum Flag : int {
        kAllFigures = 0,
        kPylonsDestroyed = 1,
        kK1GateOpen = 2,
        kHeadsRotated = 3,
        kDoor1Won = 4,
        kDoor2Won = 5,
        kPaintingSeen1 = 6, // to 9
        kObservedK23 = 10,
        kEssenceTaken = 11,
        kCutscenePending = 12,
        kK23GateSeen = 13,
        kWheelsWon = 14,
        kCutsceneSeen = 15,
    };

    // The essence of each button 1..4.
    struct EssenceRecord {
        ItemRecord item;
        const char* particle;
    };
    static const EssenceRecord kEssences[kPostumentCount];

    explicit TLocationK(Lume::LumeAppBase* app);
    // For a saved location: the same sub-scenes, groups and font; no file read.
    TLocationK();
    ~TLocationK() override;

    std::string GetTypeName() const override { return "TLocationK"; }
    void AddedToManager(Lume::WidgetManager* manager) override;
    // The sub-scenes and the take-and-use reset, the object, pointer, hint and
    // minigame members let go, the puzzle state zeroed, K1 current. The groups,
    // the critical moments and the projectile starts stay.
    void Reset() override;

    void ClearPuzzleState();
    // "TLocationK", or "TLocationK_2" once the cutscene was seen.
    void SelectMusic();
    void ChangeSubScene(sSubGame& target);
    // The hint table, appended in order; the five held hints kept.
    void AddHintTable();

    // The number n of "<prefix><n>" when it is 1..4; else 0, with a log line.
    static int NumberAfter(const std::string& name, std::size_t prefixLength);

    bool Flag(int index) const { return mbFlags[std::size_t(index)]; }
    void SetFlag(int index, bool value) { mbFlags[std::size_t(index)] = value; }

    // --- Registered handlers, in registration order ---
    void mGoToK1();
    void mGoToK2();
    void mGoToK3();
    void mGotoK1(ActiveObject& object);
    void mGotoK2(ActiveObject& object);
    void mGotoK3(ActiveObject& object);
    void mK2K3CutscenFinished();
    void mShowLavaBlow(float time);
    void mMoveKidnapperHand(float time);
    void mK1GateClick(ActiveObject& object);
    void mK1DoorClick(ActiveObject& object);
    void mK1PaintingClick(ActiveObject& object);
    void mK1OnFigureOK(ItemSlot& slot, std::shared_ptr<Item>& item, bool put);
    void mK1OnAnyFigure(ItemSlot& slot, std::shared_ptr<Item>& item, bool put);
    void mK1PostumentClick(ActiveObject& object);
    eUseResult mK1GateUse(ActiveObject& object, std::shared_ptr<Item>& item);
    eUseResult mK1Pylon1Use(ActiveObject& object, std::shared_ptr<Item>& item);
    eUseResult mK1Pylon2Use(ActiveObject& object, std::shared_ptr<Item>& item);
    eUseResult mK1PedestalUse(ActiveObject& object, std::shared_ptr<Item>& item);
    eUseResult mK1DecoUse(ActiveObject& object, std::shared_ptr<Item>& item);
    eUseResult mK1OrnamentsUse(ActiveObject& object, std::shared_ptr<Item>& item);
    eUseResult mK1PaintingsUse(ActiveObject& object, std::shared_ptr<Item>& item);
    void mK1DisableLightning();
    void mK1EndLightning();
    void mK1StartDoorMinigame(int door);
    void mK1DoorMinigameWin(int door);
    eUseResult mK1DestroyPylons();
    void mK23HeadDecoClick(ActiveObject& object);
    void mK23TargetClick(ActiveObject& object);
    void mK23GateClick(ActiveObject& object);
    eUseResult mK23HeadDecoUse(ActiveObject& object, std::shared_ptr<Item>& item);
    eUseResult mK23BigHeadUse(ActiveObject& object, std::shared_ptr<Item>& item);
    eUseResult mK23TargetUse(ActiveObject& object, std::shared_ptr<Item>& item);
    void mmK2AltarClick(ActiveObject& object);
    eUseResult mK2AltarUse(ActiveObject& object, std::shared_ptr<Item>& item);
    eUseResult mK2Altar(std::shared_ptr<Item>& item);
    void mK2FinishScene();
    void mK2ClearEssence(int essence);
    void mK2ClearEssences();
    void mK2LaunchParticles(bool fire);
    void mK2LaunchParticles2(int essence);
    void mK2StopParticles2(int essence);
    // The altar's messages after their delay, saved steps.
    void mK2FireOnAltarMessage();
    void mK2NothingHappenedMessage();
    void mK2PauseParticles();
    void mK2Explosion();
    void mK2ExplosionActions1();
    void mK2ExplosionActions2();
    void mKRotateHeads();
    void mShowBaloonK3(bool show);
    void mShowBaloonK2(int baloon, bool show);
    void mK3AltarClick(ActiveObject& object);
    eUseResult mK3AltarUse(ActiveObject& object, std::shared_ptr<Item>& item);
    void mK3LaunchWheelsgame();
    void mK3WheelsGameWon();
    void mK3WheelsGameExit(int progress);
    void mKReturnFromMinigame();

    template <class Archive> void Fields(Archive& ar)
    {
        for (std::shared_ptr<MinigamePointer>& pointer : mK1MinigamePointers)
            ar.Field("mK1MinigamePointers", pointer);
        for (std::shared_ptr<ChangeLocationPtr>& arrow : mK1Arrows)
            ar.Field("mK1Arrows", arrow);
        LUME_FIELD(mK1Gate);
        for (std::shared_ptr<ActiveObject>& door : mK1SecretDoors)
            ar.Field("mK1SecretDoors", door);
        for (std::shared_ptr<ActiveObject>& pylon : mK1Pylons)
            ar.Field("mK1Pylons", pylon);
        for (std::shared_ptr<ItemSlot>& postument : mK1Postuments)
            ar.Field("mK1Postuments", postument);
        for (std::shared_ptr<ActiveObject>& button : mK1EssenceButtons)
            ar.Field("mK1EssenceButtons", button);
        for (std::shared_ptr<ActiveObject>& target : mTargets)
            ar.Field("mTargets", target);
        LUME_FIELD(mK2GotoK1);
        LUME_FIELD(mK2ArrowK1);
        LUME_FIELD(mK3MinigamePointer);
        for (std::shared_ptr<cHintBase>& hint : mDoorHints)
            ar.Field("mDoorHints", hint);
        LUME_FIELD(mK3AltarHint);
        LUME_FIELD(mK1GateHint);
        for (std::shared_ptr<cHintBase>& hint : mEssenceHints)
            ar.Field("mEssenceHints", hint);
        LUME_FIELD(mK2AltarObject);
        LUME_FIELD(mK3Altar);
        LUME_FIELD(miFiguresPlaced);
        for (bool& flag : mbFlags)
            ar.Field("mbFlags", flag);
    }
    LUME_LOCATION_FIELDS()

    sSubGame& K1() { return mK1; }
    sSubGame& K2() { return mK2; }
    sSubGame& K3() { return mK3; }
    const Lume::ResourceGroupRef& GetMacroGroup() const { return mMacroGroup; }
    const Lume::ResourceGroupRef& GetWheelsGroup() const { return mWheelsGroup; }
    const Lume::ResourceGroupRef& GetTwoMatchingGroup() const { return mTwoMatchingGroup; }
    const Lume::ResourceGroupRef& GetSlidersGroup() const { return mSlidersGroup; }

    // --- Members (the sub-scenes, the groups and the critical moments come first; see below) ---
    std::array<Lume::LumeVector2, 2> mProjectileStart{};
    std::shared_ptr<TMinigameWheels2D> mWheelsGame;
    std::array<std::shared_ptr<MinigamePointer>, 3> mK1MinigamePointers;
    std::array<std::shared_ptr<ChangeLocationPtr>, 2> mK1Arrows;
    std::shared_ptr<ActiveObject> mK1Gate;
    std::array<std::shared_ptr<ActiveObject>, 2> mK1SecretDoors;
    std::array<std::shared_ptr<ActiveObject>, 2> mK1Pylons;
    std::array<std::shared_ptr<ItemSlot>, kPostumentCount> mK1Postuments;
    std::array<std::shared_ptr<ActiveObject>, kPostumentCount> mK1EssenceButtons;
    std::array<std::shared_ptr<ActiveObject>, 2> mTargets;
    std::shared_ptr<ActiveObject> mK2GotoK1;
    std::shared_ptr<ChangeLocationPtr> mK2ArrowK1;
    std::shared_ptr<MinigamePointer> mK3MinigamePointer;
    std::array<std::shared_ptr<cHintBase>, 2> mDoorHints;
    std::shared_ptr<cHintBase> mK3AltarHint;
    std::shared_ptr<cHintBase> mK1GateHint;
    std::array<std::shared_ptr<cHintBase>, 1> mEssenceHints;
    std::shared_ptr<ActiveObject> mK2AltarObject;
    std::shared_ptr<ActiveObject> mK3Altar;
    std::array<std::shared_ptr<TakeUseGamesBase>, 2> mDoorMinigames;
    std::int32_t miFiguresPlaced = 0;
    std::array<bool, kFlagCount> mbFlags{};

protected:
    void SetUp() override;
    void OnStateLoaded() override;

private:
    void BuildLocationK();
    // The minigame pushed over this location once the screen fade is up.
    void PushAfterFade(const std::shared_ptr<TakeUseGamesBase>& minigame);
    // Whether K2 or K3 is the current sub-scene.
    bool InLavaTemple() const;
    // An ambient loop queued again into call: after the recheck time while the
    // player is outside the temple, else after delay; false when it is to act now.
    bool WaitAmbientLoop(void (TLocationK::*loop)(float), std::weak_ptr<TCommand>& call, float delay);
    // The six essence effects of the scene paused.
    void PauseEssenceEffects(Scene* scene);
    // "_root.Effect<Up><n>": the form with "Up" while the heads have not turned.
    std::string EssenceEffectPath(int essence) const;
    std::wstring K2Text(const std::string& name) const;
    // The set-up's parts, in order.
    void SetUpK1();
    void SetUpK2();
    void SetUpK3();
    // True when the current sub-scene's scene defines it; else false, logged.
    bool DefinitionPresent(const std::string& definition) const;
    // The object "<name>" of the current sub-scene from "<name>Def" with the
    // handlers given; empty (logged) without its definition.
    std::shared_ptr<ActiveObject>
    CreateKObject(const std::string& name, void (TLocationK::*click)(ActiveObject&),
                  eUseResult (TLocationK::*use)(ActiveObject&, std::shared_ptr<Item>&));
    std::wstring SceneText(const std::string& name) const;
    std::wstring LocalText(const std::string& id) const;

    // The ambient loops' next calls: a second set-up drops them before it starts the loops again.
    std::weak_ptr<TCommand> mLavaBlowCall;
    std::weak_ptr<TCommand> mHandCall;
    sSubGame mK1;
    sSubGame mK2;
    sSubGame mK3;
    Lume::ResourceGroupRef mMacroGroup;
    Lume::ResourceGroupRef mWheelsGroup;
    Lume::ResourceGroupRef mTwoMatchingGroup;
    Lume::ResourceGroupRef mSlidersGroup;
};

LUME_LOCATION_KEY(TLocationK)
