// The temple wall, the location after the pyramid's inside: one sub-scene
// ("properties\\SceneF1.xml") with three stair segments pushed out by three
// turnable masks, two lockers holding minigames, a chest that slides out of
// the wall, a statue figure, a spider web and a gate. The bowl and the chest's
// golden key start a search for six pieces of gold; the gate leads through
// the labyrinth on to the next location.
#pragma once

#include "graphics/Vector.h"
#include "locations/LocationBase.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>

class HiddenObjectsList;
class MinigamePointer;
class PatternHint;

namespace Lume {
class Image;
}

class TLocationF : public LocationBase {
public:
    static constexpr const char* kSceneFile = "properties\\SceneF1.xml";
    static constexpr const char* kTextsFile = "properties\\localized\\F1.xml";
    static constexpr const char* kCriticalMomentsFile = "properties/CryticMoments/F.xml";
    static constexpr const char* kFontId = "FONT_DEFAULT";
    static constexpr const char* kGoldListName = "FHO";
    static constexpr const char* kBowlCursorImage = "IMAGE_MF_BOWL_CURSOR";
    static constexpr const char* kCrossLineImage = "IMAGE_GUI_CRUSH_LINE";
    static constexpr const char* kWaterSound = "SND_MF_WATER";
    static constexpr const char* kStairsSound = "SND_MF_STAIRS_MOVE";
    static constexpr const char* kMaskSound = "SND_MF_MASK_ROTATE";
    static constexpr const char* kRustyMaskSound = "SND_MF_RUSTY_MASK";
    static constexpr const char* kOilMaskSound = "SND_MF_OIL_MASK";
    static constexpr const char* kChestSlideSound = "SND_MF_CHEST_SLIDE";
    static constexpr const char* kChestTrySound = "SND_COMMON_CHEST_TRY";
    static constexpr const char* kChestOpenSound = "SND_COMMON_CHEST_OPEN_01";
    static constexpr const char* kGateSound = "SOUND_GATE_MOVE";
    static constexpr const char* kKeyInGateSound = "SND_COMMON_HAMER_HIT";
    static constexpr const char* kKeyTurnSound = "SND_MF_KEY_ROTATE";
    static constexpr const char* kWebCutSound = "SND_MF_WEB_CUT";
    static constexpr const char* kGateKeyPath = "_root.Gate.KeyScaler.Key";
    static constexpr const char* kMatchingLevel = "Third";
    static constexpr const char* kRiddleName = "Riddle_F";
    static constexpr const char* kNextLocationClass = "TLocationG";
    static constexpr double kWaterVolume = 0.5;
    // The application's cursor slot of the bowl.
    static constexpr int kBowlCursor = 15;
    static constexpr int kMaskCount = 3;
    static constexpr int kStairCount = 3;
    static constexpr int kGoldCount = 6;
    // A mask turns 180 degrees in 2 s; the stairs and the chest move for 2 s.
    static constexpr float kMaskTurnSpeed = 90.0f;
    static constexpr float kMaskTurnSeconds = 2.0f;
    static constexpr float kStairsSeconds = 2.0f;
    static constexpr std::array<float, kStairCount> kStairSpeeds = {40.0f, 30.0f, 20.0f};
    static constexpr float kChestSpeedX = -40.0f;
    static constexpr float kChestSpeedY = -5.0f;
    static constexpr float kChestSlideSeconds = 2.0f;
    static constexpr float kChestActiveDelay = 1.0f;
    static constexpr int kLockerCount = 2;
    // A won locker's door rises 40 px in 2 s; a pending notice waits 3.5 s more.
    static constexpr float kLockerDoorSpeed = 20.0f;
    static constexpr float kLockerDoorSeconds = 2.0f;
    static constexpr float kWinNoticeDelay = 3.5f;
    // The gold search starts this long after the later of the chest and the bowl.
    static constexpr float kGoldSearchDelay = 2.1f;
    // The gate's key turns once (180 degrees/s for 2 s), then the gate rises 105 px in 3 s.
    static constexpr float kKeyTurnSpeed = 180.0f;
    static constexpr float kKeyTurnSeconds = 2.0f;
    static constexpr float kGateSpeed = 35.0f;
    static constexpr float kGateSeconds = 3.0f;
    // The fish and the flashes wait this long while the wall is not shown.
    static constexpr float kAmbientFallback = 5.0f;
    // Fish jumps tried in one call before the fallback wait.
    static constexpr int kFishTries = 8;
    // Which stair segments each pattern of the masks pushes out.
    static constexpr std::array<std::array<bool, kStairCount>, 8> kStairsOfPattern = {{
        {false, false, false},
        {true, true, false},
        {false, true, false},
        {false, true, false},
        {false, true, true},
        {false, false, false},
        {false, false, true},
        {false, false, false},
    }};

    // The item table: the bowl; the machete; the six golds; the handlers' items.
    static const ItemRecord kItems[15];
    static constexpr int kBowlGroup = 0;
    // The golds' loop starts at "Gold1" and runs to the next all-null record.
    static constexpr std::size_t kFirstGold = 3;
    static const ItemRecord& Machete() { return kItems[2]; }
    static const ItemRecord& Oil() { return kItems[10]; }
    static const ItemRecord& SilverKey() { return kItems[11]; }
    static const ItemRecord& GoldKeyA() { return kItems[12]; }
    static const ItemRecord& GoldKeyB() { return kItems[13]; }

    explicit TLocationF(Lume::LumeAppBase* app);
    // For a saved location: the records, groups and font, no file read.
    TLocationF();
    // The bowl leaves the application's cursors; the scene is let go first.
    ~TLocationF() override;

    std::string GetTypeName() const override { return "TLocationF"; }
    // The game screen's part, the screen fader, the set-up started, then the
    // labyrinth's, the two lockers' and the wall's groups queued and loaded.
    void AddedToManager(Lume::WidgetManager* manager) override;
    // Shown again (a minigame closed over it): the water loop restarted, one.
    void ScreenShown() override;
    // The objects, pointers, items, hints and lists let go, a new gold list,
    // the sub-scene emptied and current. The ints, flags, hook positions, the
    // bowl image and the critical moments stay.
    void Reset() override;
    // The frame's load, then the gold list placed again (the loaded one).
    void LoadState(Lume::BinaryIArchive& ar) override;

    // --- Registered handlers, in registration order ---
    void mF1MaskClick1(ActiveObject& object);
    void mF1MaskClick2(ActiveObject& object);
    void mF1MaskClick3(ActiveObject& object);
    void mF1Locker1Click(ActiveObject& object);
    void mF1Locker2Click(ActiveObject& object);
    void mF1GateClick(ActiveObject& object);
    void mF1ChestClick(ActiveObject& object);
    eUseResult mF1ChestUse(ActiveObject& object, std::shared_ptr<Item>& item);
    eUseResult mF1WebUse(ActiveObject& object, std::shared_ptr<Item>& item);
    eUseResult mF1GateUse(ActiveObject& object, std::shared_ptr<Item>& item);
    eUseResult mF1StatueUse(ActiveObject& object, std::shared_ptr<Item>& item);
    // The machete's warning; anything else is not taken.
    eUseResult mF1StairsUse(ActiveObject& object, std::shared_ptr<Item>& item);
    eUseResult mF1MaskUse1(ActiveObject& object, std::shared_ptr<Item>& item);
    eUseResult mF1MaskUse2(ActiveObject& object, std::shared_ptr<Item>& item);
    eUseResult mF1MaskUse3(ActiveObject& object, std::shared_ptr<Item>& item);
    void mF1LaunchMatching(int locker);
    void mF1MatchingWin(int locker);
    void mF1MatchingWinFin(int locker);
    // The notices held back while a locker opens, a saved step.
    void mDelayWinNotices();
    void mF1MinigameExit();
    // The revealed chest becomes clickable.
    void mF1SetProperChest();
    void mF1StartHo();
    // The chest's particles stopped once it has slid out; the inventory
    // given back before the gold search. Saved steps.
    void mF1ChestParticlesOff();
    void mF1UnlockInventory();
    void mF1HOWin();
    void mF1OpenGate();
    void mF1FlashAnim(float delay);
    void mF1FishAnim(float delay);
    void mF1SetMaskRotating(bool rotating, int mask);
    // The statue figure's click, once per arrival.
    void mF1FigureClick(ActiveObject& object);

    // --- The lockers, the chest, the gold search and the gate ---
    // Locker 0 or 1: "TooHighHint" while its stair is in, else its minigame
    // unless it was won.
    void LockerClick(int locker);
    // The held item: the gold list first, then the bowl, the silver key and a gold.
    void OnItemUsed() override;
    // With the bowl taken and the chest open: the bar unlocked after 0.1 s and
    // the search started after 2.1 s.
    void TryStartGoldSearch();
    // The item leaves its container (the bar); the reference is cleared.
    void DropItemRef(std::shared_ptr<Item>& item);
    // The hand-over: the held item back, the bar locked, the state saved, the
    // next location made through the factory and the labyrinth leading to it
    // shown after the fade, this location removed and its level completed.
    // False (nothing done) when the latch is closed, the next location class
    // is unknown or the labyrinth cannot be made.
    bool LeaveToLabyrinth();

    // --- The masks and the stairs ---
    // Mask i (0 to 2) turns half round and flips its state; mask 3 only once
    // oiled, and no mask while it is turning.
    void RotateMask(int mask);
    eUseResult UseOnMask(std::shared_ptr<Item>& item, ActiveObject& object, int mask);
    // The pattern from the masks' states, the stairs moved to it, the chest
    // revealed by patterns 2 and 7, and the pattern hints brought up to date.
    void UpdatePattern();
    // Each segment not yet where its target says moves there.
    void SetStairs(bool first, bool second, bool third);
    // The shadow under stair 1 fades in (rising) or out once.
    void SetStairsShadow(bool rising);
    // The chest slides out of the wall; clickable a second later.
    void RevealChest();
    // A pattern hint owned by this location, added to the hint list.
    std::shared_ptr<PatternHint> AddPatternHint(int id, sSubGame* sub, int pattern,
                                                std::shared_ptr<HintCondition> condition);

    template <class Archive> void Fields(Archive& ar)
    {
        for (std::shared_ptr<ActiveObject>& stair : mStairs)
            ar.Field("mStairs", stair);
        for (std::shared_ptr<ActiveObject>& locker : mLockers)
            ar.Field("mLockers", locker);
        LUME_FIELD(mChest);
        LUME_FIELD(mGate);
        LUME_FIELD(mGatePointer);
        for (std::shared_ptr<MinigamePointer>& pointer : mLockerPointers)
            ar.Field("mLockerPointers", pointer);
        for (std::shared_ptr<Item>& gold : mGold)
            ar.Field("mGold", gold);
        LUME_FIELD(mGoldKeyA);
        LUME_FIELD(mBowl);
        LUME_FIELD(mSilverKey);
        LUME_FIELD(mGoldList);
        for (std::shared_ptr<cHintBase>& hint : mLockerHints)
            ar.Field("mLockerHints", hint);
        for (std::shared_ptr<PatternHint>& hint : mPatternHints)
            ar.Field("mPatternHints", hint);
        for (std::int32_t& state : miMaskState)
            ar.Field("miMaskState", state);
        LUME_FIELD(miPattern);
        for (bool& out : mbStairsOut)
            ar.Field("mbStairsOut", out);
        for (bool& rotating : mbMaskRotating)
            ar.Field("mbMaskRotating", rotating);
        for (bool& open : mbLockerOpen)
            ar.Field("mbLockerOpen", open);
        LUME_FIELD(mbChestRevealed);
        LUME_FIELD(mbBowlTaken);
        LUME_FIELD(mbChestOpen);
        LUME_FIELD(mbMaskOiled);
        LUME_FIELD(mbKeyInGate);
        LUME_FIELD(mbKeyTurned);
        LUME_FIELD(mbGoldSearch);
    }
    // The list above, then the three hook positions; a load then starts the water loop.
    LUME_LOCATION_FIELDS()

    sSubGame& MainScene() { return mSubF1; }
    const Lume::ResourceGroupRef& GetMacroGroup() const { return mMacroGroup; }
    const Lume::ResourceGroupRef& GetLabyrinthGroup() const { return mLabyrinthGroup; }
    const Lume::ResourceGroupRef& GetMatchingGroup() const { return mMatchingGroup; }
    const Lume::ResourceGroupRef& GetRiddleGroup() const { return mRiddleGroup; }

    // --- Members, in declaration order (the sub-scene, the groups and the
    // critical moments first; see below) ---
    std::array<Lume::LumeVector2, kMaskCount> mMaskHookPos{};
    Lume::Image* mBowlCursor = nullptr;
    std::array<std::shared_ptr<GamesBase>, 2> mLockerGames;
    std::array<std::shared_ptr<ActiveObject>, kStairCount> mStairs;
    std::array<std::shared_ptr<ActiveObject>, 2> mLockers;
    std::shared_ptr<ActiveObject> mChest;
    std::shared_ptr<ActiveObject> mGate;
    std::shared_ptr<MinigamePointer> mGatePointer;
    std::array<std::shared_ptr<MinigamePointer>, 2> mLockerPointers;
    std::array<std::shared_ptr<Item>, kGoldCount> mGold;
    std::shared_ptr<Item> mGoldKeyA;
    std::shared_ptr<Item> mBowl;
    std::shared_ptr<Item> mSilverKey;
    std::shared_ptr<HiddenObjectsList> mGoldList;
    std::array<std::shared_ptr<cHintBase>, 2> mLockerHints;
    std::array<std::shared_ptr<PatternHint>, 7> mPatternHints;
    // Set to 0 by the constructors too, so that a state written before the
    // first set-up holds no stray values.
    std::array<std::int32_t, kMaskCount> miMaskState{};
    std::int32_t miPattern = 0;
    std::array<bool, kStairCount> mbStairsOut{};
    std::array<bool, kMaskCount> mbMaskRotating{};
    std::array<bool, 2> mbLockerOpen{};
    bool mbChestRevealed = false;
    bool mbBowlTaken = false;
    bool mbChestOpen = false;
    bool mbMaskOiled = false;
    bool mbKeyInGate = false;
    bool mbKeyTurned = false;
    bool mbGoldSearch = false;

protected:
    void SetUp() override;
    // The bowl cursor while the gold search runs.
    void UpdateLocation() override;

private:
    // Both constructors: the groups and the font.
    void BuildLocationF();
    // The scene text of that name; empty when missing.
    std::wstring SceneText(const char* name) const;
    // The gold list's placeholder "_root.List" in the sub-scene.
    void PlaceGoldList();
    // The water loop: tracked, never stopping by itself.
    void PlayWaterLoop();
    // The set-up's hint table.
    void AddHintTable();
    // The sub-scene's object of that name; empty when there is none.
    std::shared_ptr<ActiveObject> ObjectNamed(const char* name) const;
    // The stair a locker stands on: stair 1 for locker 0, stair 3 for locker 1.
    static std::size_t LockerStair(int locker) { return locker == 0 ? 0 : 2; }
    // The locker's minigame, its finish callback set; empty (logged) when it cannot be made.
    std::shared_ptr<GamesBase> MakeLockerGame(int locker);
    // The labyrinth screen leading on to next; empty (logged) when it cannot be made.
    static std::shared_ptr<GamesBase> MakeLabyrinth(Lume::LumeAppBase* app, std::shared_ptr<GamesBase> next);
    // The hand-over step of a loaded state: the labyrinth on to G again.
    std::shared_ptr<GamesBase> RebuildHandOverTarget(const std::string& nextClass) override;

    sSubGame mSubF1;
    Lume::ResourceGroupRef mMacroGroup;
    Lume::ResourceGroupRef mLabyrinthGroup;
    Lume::ResourceGroupRef mMatchingGroup;
    Lume::ResourceGroupRef mRiddleGroup;
};

LUME_LOCATION_KEY(TLocationF)
