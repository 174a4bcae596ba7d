// The cave, the location after the temple gardens: three sub-scenes. H1 is the
// hall with stalactites (cut, they open the melody minigame and the way to
// H2), a chest, a relief, four pedestals and a corridor behind doors that
// open with the third statue; the corridor's trap minigame leads to H3. H2
// holds three chests with minigames and unfinished stairs; H3 a gate with
// key holes, two paintings and a trace. The location leads on to I.
//
// TLocationH.cpp holds the class, its state, the sub-scene switch, the set-up,
// the hint table and every handler: H1, the corridor and the bat, the H2
// chests and stairs, the H3 gem search, gate, key holes, paintings, trace and
// eyes, and the ending with its cutscene and the hand-over to I.
#pragma once

#include "locations/LocationBase.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>

class ChangeLocationPtr;
class Cutscene;
class HiddenObjectsList;
class MinigamePointer;
class TH1OrderGame;
class TrapMiniGame;
class TWaver;

namespace Lume {
class TTransformTree;
}

class TLocationH : public LocationBase {
public:
    static constexpr const char* kH1SceneFile = "properties\\SceneH1.xml";
    static constexpr const char* kH2SceneFile = "properties\\SceneH2.xml";
    static constexpr const char* kH3SceneFile = "properties\\SceneH3.xml";
    static constexpr const char* kH1TextsFile = "properties\\localized\\H1.xml";
    static constexpr const char* kH2TextsFile = "properties\\localized\\H2.xml";
    static constexpr const char* kH3TextsFile = "properties\\localized\\H3.xml";
    static constexpr const char* kCriticalMomentsFile = "properties/CryticMoments/H.xml";
    static constexpr const char* kFontId = "FONT_DEFAULT";
    static constexpr const char* kGemListName = "HHO";
    static constexpr const char* kTrapLevel = "H";
    static constexpr const char* kMacheteSound = "SND_MH_MACHETTE_STALS";
    static constexpr const char* kCounterSound = "SND_ORDER_COUNTER";
    static constexpr const char* kWaterSparkle = "PARTICLE_MARCO_H_WATER_SPARKLE";
    static constexpr const char* kChestTrySound = "SND_COMMON_CHEST_TRY";
    static constexpr const char* kChestOpenSound = "SND_COMMON_CHEST_OPEN_01";
    static constexpr const char* kWrongKeySound = "SND_COMMON_WRONG_KEY";
    static constexpr const char* kFigureSound = "SND_MH_FIGURE_INSERT";
    static constexpr const char* kGateSound = "SOUND_GATE_MOVE";
    static constexpr const char* kBatSound = "SND_COMMON_NETOPEREK";
    static constexpr const char* kStatueSound = "SND_MH_CHEST_OPEN";
    static constexpr const char* kStairsSound = "SND_MH_ROCK_STAIRS";
    static constexpr const char* kSlidersInstance = "Second";
    static constexpr const char* kRotateSceneFile = "properties/SceneH_Rotate1.xml";
    static constexpr const char* kJewelSound = "SND_MH_JEWEL_INSERT";
    static constexpr const char* kKeySound = "SND_MH_KEY_ON_PLACE";
    static constexpr const char* kEyesImage = "IMAGE_CAVES_3_EYES";
    static constexpr const char* kEyesGlowImage = "IMAGE_CAVES_3_EYES_2";
    static constexpr const char* kEndCutsceneFile = "properties\\Cutscenes\\Cutscene6.xml";
    static constexpr const char* kEndNote = "CUTSCENE6_TEXT";
    static constexpr const char* kNextLocationClass = "TLocationI";
    // The eyes' glow rises and falls this long; it starts this long after the
    // eyes open, and they close this long after.
    static constexpr float kEyesGlowSeconds = 0.25f;
    static constexpr float kEyesGlowDelay = 0.5f;
    static constexpr float kEyesCloseDelay = 1.0f;
    // The masks fade this long after the gems are in.
    static constexpr float kMasksFadeDelay = 0.5f;
    // The gate with the gems rises at 35 px/s for 5 s.
    static constexpr float kGateSpeed = -35.0f;
    static constexpr float kGateSeconds = 5.0f;
    // Where the found gems lie in H3.
    static constexpr int kAllGemsX = 512;
    static constexpr int kAllGemsY = 384;
    // The statue appears this long after a chest opens.
    static constexpr float kStatueDelay = 2.2f;
    static constexpr const char* kBatPath = "_root.Bat";
    static constexpr float kWaterLevelDefault = 400.0f;
    // The stalactites shake this long; the fragments fall this long.
    static constexpr float kShakeSeconds = 1.0f;
    static constexpr float kFragmentFallSeconds = 0.6f;
    static constexpr float kMelodyOpenDelay = 3.0f;
    // The doors rise at 65 px/s for 3 s.
    static constexpr float kDoorsSpeed = -65.0f;
    static constexpr float kDoorsSeconds = 3.0f;
    static constexpr float kFirstBatDelay = 5.0f;
    // The highlight at the stalactites: hidden after 2 s, darkness, spot, fade-in.
    static constexpr float kHighlightSeconds = 2.0f;
    static constexpr int kHighlightDarkness = 192;
    static constexpr int kHighlightSpot = 192;
    static constexpr float kHighlightFadeIn = 0.5f;
    static constexpr int kGemCount = 16;

    // The item records the set-up and the handlers use.
    static const ItemRecord kMachete;
    static const ItemRecord kSmallKey;
    static const ItemRecord kKey;
    static const ItemRecord kStatue;
    static const ItemRecord kStones[6];
    static const ItemRecord kAllGems;
    // The sixteen gems of H3's search, in the search's order.
    static const ItemRecord kGems[kGemCount];

    explicit TLocationH(Lume::LumeAppBase* app);
    // For a saved location: the records, groups and font, no file read.
    TLocationH();
    // The inventory and the held item are let go, then H1, H3 and H2.
    ~TLocationH() override;

    std::string GetTypeName() const override { return "TLocationH"; }
    // The game screen's part, the fader, the set-up started, then the five groups.
    void AddedToManager(Lume::WidgetManager* manager) override;
    // The three sub-scenes emptied, the take-and-use reset, the start values,
    // every object, item, pointer and hint let go, a new gem list, H1 current.
    // The critical moments, the minigames and the groups stay.
    void Reset() override;
    // The held item drawn in "_root.Picked" and the bat in "_root.Bat".
    void Draw(Lume::Graphics* g) override;
    // A stone is renamed "Stone"; in H3 a gem goes to the list while the
    // search runs and anything else back to the inventory.
    void OnItemUsed() override;
    // The frame's load, then H3's list placeholder shows the loaded gem list.
    void LoadState(Lume::BinaryIArchive& ar) override;

    // The start values of the flags and counters.
    void InitState();
    // Every change of sub-scene: the bar's mode around H3's search, the
    // first visits noted, the chest pointers enabled on the first entry to H2.
    void SwitchSubScene(sSubGame* target);

    // --- Registered handlers, in registration order ---
    void mCheesTrigger(ActiveObject& object);
    void mH1ChestClick(ActiveObject& object);
    void mH3Trace(ActiveObject& object);
    void mH1Observation1(ActiveObject& object);
    void mH3Observation2(ActiveObject& object);
    void mStalactitesClick(ActiveObject& object);
    void mGoToH1(ActiveObject& object);
    void mGoToH2(ActiveObject& object);
    void mGoToH3(ActiveObject& object);
    void mGateClick(ActiveObject& object);
    void mChest1Minigame(ActiveObject& object);
    void mChest2Minigame(ActiveObject& object);
    void mChest3Minigame(ActiveObject& object);
    eUseResult mStalactitesTest(ActiveObject& object, std::shared_ptr<Item>& item);
    eUseResult mThickStalactitesTest(ActiveObject& object, std::shared_ptr<Item>& item);
    eUseResult mRelicsTestFunc(ActiveObject& object, std::shared_ptr<Item>& item);
    eUseResult mGateTest(ActiveObject& object, std::shared_ptr<Item>& item);
    eUseResult mChestH1Test(ActiveObject& object, std::shared_ptr<Item>& item);
    eUseResult mPedestalTst1(ActiveObject& object, std::shared_ptr<Item>& item);
    eUseResult mPedestalTst2(ActiveObject& object, std::shared_ptr<Item>& item);
    eUseResult mPedestalTst3(ActiveObject& object, std::shared_ptr<Item>& item);
    eUseResult mPedestalTst4(ActiveObject& object, std::shared_ptr<Item>& item);
    eUseResult mReliefTest(ActiveObject& object, std::shared_ptr<Item>& item);
    eUseResult mStairsTest(ActiveObject& object, std::shared_ptr<Item>& item);
    eUseResult mGateKeyTest1(ActiveObject& object, std::shared_ptr<Item>& item);
    eUseResult mGateKeyTest2(ActiveObject& object, std::shared_ptr<Item>& item);
    eUseResult mGateKeyTest3(ActiveObject& object, std::shared_ptr<Item>& item);
    eUseResult mH2ChestsTest1(ActiveObject& object, std::shared_ptr<Item>& item);
    eUseResult mH2ChestsTest2(ActiveObject& object, std::shared_ptr<Item>& item);
    eUseResult mH2ChestsTest3(ActiveObject& object, std::shared_ptr<Item>& item);
    void mChestCallback3(int result, bool won);
    void mChestCallback2();
    void mChestCallback1(bool won);
    // The corridor's trap won (once): the way to H3.
    void mCheesWin();
    // A minigame of this location closes: the bar back to the inventory.
    void mHReturnFromMinigame();
    // The melody made once, then pushed over this location after the fade.
    void mLaunchOrderMinigame();
    // H3's own masks fading in, a saved step of the keys gate.
    void mFadeInMasks();
    void mOnHiddenCompleted();
    void mSpawnItemsAfterHO();
    void mMakeEyes();
    // A bat flies once the delay is not above 0; the next run is queued.
    void mMakeBat(float delay);
    void mH2SpawnFigure(float x, float y);
    // A melody stage done: its stalactite hidden, one fewer left, saved.
    void mStalProgressFun(int stagesOpen);
    // The waver on the stalactites and the fragments; empty removes it.
    void mSetStalWaver(std::shared_ptr<TWaver> waver);
    // A fragment of the stalactite stops shaking as it begins to fall (H1's
    // clip at path), a saved step.
    void mH1FragmentFalls(std::string path);
    void mFinalAction();
    void mShowCutsceneOnEnd();
    void mGoNextScene();

    // --- Unregistered members ---
    void OnStalactitesDone();
    // The statue on pedestal n (1 to 4).
    eUseResult TestPedestal(ActiveObject& object, std::shared_ptr<Item>& item, int pedestal);
    // Once: the doors rise and the corridor's pointer comes on.
    void OpenH1Doors();
    eUseResult TestH2Chest(ActiveObject& object, std::shared_ptr<Item>& item, int chest);
    void OpenChestMinigame(int chest);
    void OnChestOpened(int chest);
    // Once: the trace note, counted unless alreadyCounted.
    void RevealH3Trace(ActiveObject& object, bool alreadyCounted);
    eUseResult TestGateKey(ActiveObject& object, std::shared_ptr<Item>& item, int hole);
    // The gems in (once): the masks fade, their sparkles, the key holes open.
    void InsertGateGems();
    // The set-up's hint table, 50 entries.
    void AddHintTable();

    template <class Archive> void Fields(Archive& ar)
    {
        LUME_FIELD(mbTrapWon);
        LUME_FIELD(miStalactitesLeft);
        LUME_FIELD(mbStalactitesDone);
        LUME_FIELD(mbH1ChestOpen);
        LUME_FIELD(mbGemSearchStarted);
        LUME_FIELD(mbGemSearchDone);
        LUME_FIELD(mbObservation2Found);
        LUME_FIELD(mbTraceFound);
        LUME_FIELD(mbDoorsOpen);
        LUME_FIELD(miStatuesPlaced);
        LUME_FIELD(miChest1Result);
        LUME_FIELD(miChest2Result);
        LUME_FIELD(miChest3Result);
        for (bool& open : mbChestOpen)
            ar.Field("mbChestOpen", open);
        LUME_FIELD(mbNewH1);
        LUME_FIELD(mbNewH2);
        LUME_FIELD(mbNewH3);
        LUME_FIELD(meGateState);
        LUME_FIELD(miKeysLeft);
        LUME_FIELD(miStairsBuilt);
        LUME_FIELD(mGemList);
        for (std::shared_ptr<Item>& gem : mGems)
            ar.Field("mGems", gem);
        for (std::int32_t& spare : miSpare)
            ar.Field("miSpare", spare);
        LUME_FIELD(mThinStalHint);
        for (std::shared_ptr<cHintBase>& hint : mChestHints)
            ar.Field("mChestHints", hint);
        LUME_FIELD(mSmallKey);
        ar.Field("mArrows", mArrows[0]);
        ar.Field("mArrows", mArrows[1]);
        LUME_FIELD(mExtraArrow1);
        LUME_FIELD(mExtraArrow2);
        LUME_FIELD(mArrowI);
        for (std::shared_ptr<MinigamePointer>& pointer : mChestPointers)
            ar.Field("mChestPointers", pointer);
        LUME_FIELD(mCorridorPointer);
        LUME_FIELD(mGate);
        for (std::shared_ptr<ActiveObject>& hole : mKeyHoles)
            ar.Field("mKeyHoles", hole);
        LUME_FIELD(mThickStal);
        LUME_FIELD(mCorridor);
        for (std::shared_ptr<ActiveObject>& chest : mChests)
            ar.Field("mChests", chest);
        LUME_FIELD(mH3TraceObject);
        LUME_FIELD(mThinStal);
        LUME_FIELD(mBat);
        for (bool& placed : mbKeyPlaced)
            ar.Field("mbKeyPlaced", placed);
    }
    // The list above; the two extra arrows are read and dropped.
    LUME_LOCATION_FIELDS()

    sSubGame& H1() { return mH1; }
    sSubGame& H2() { return mH2; }
    sSubGame& H3() { return mH3; }
    const Lume::ResourceGroupRef& GetMacroGroup() const { return mMacroGroup; }
    const Lume::ResourceGroupRef& GetRotateGroup() const { return mRotateGroup; }
    const Lume::ResourceGroupRef& GetTrapGroup() const { return mTrapGroup; }
    const Lume::ResourceGroupRef& GetSlidersGroup() const { return mSlidersGroup; }
    const Lume::ResourceGroupRef& GetHiddenMatchingGroup() const { return mHiddenMatchingGroup; }

    // --- Members, in declaration order (the sub-scenes and the groups are
    // private and come first; the critical moments are the frame's) ---
    bool mbTrapWon = false;
    std::int32_t miStalactitesLeft = 4;
    bool mbStalactitesDone = false;
    bool mbH1ChestOpen = false;
    bool mbGemSearchStarted = false;
    bool mbGemSearchDone = false;
    bool mbObservation2Found = false;
    bool mbTraceFound = false;
    bool mbDoorsOpen = false;
    std::int32_t miStatuesPlaced = 1;
    std::int32_t miChest1Result = 0;
    std::int32_t miChest2Result = 0;
    std::int32_t miChest3Result = 0;
    std::array<bool, 3> mbChestOpen{};
    bool mbNewH1 = false;
    bool mbNewH2 = false;
    bool mbNewH3 = false;
    // 0: the gate closed; 1: the gems in, keys wanted; 2: the gate unlocked.
    std::int32_t meGateState = 0;
    std::int32_t miKeysLeft = 3;
    std::int32_t miStairsBuilt = 0;
    std::shared_ptr<HiddenObjectsList> mGemList;
    std::array<std::shared_ptr<Item>, kGemCount> mGems;
    // Saved and loaded, not otherwise used.
    std::array<std::int32_t, 4> miSpare{};
    std::shared_ptr<cHintBase> mThinStalHint;
    std::array<std::shared_ptr<cHintBase>, 3> mChestHints;
    std::shared_ptr<Item> mSmallKey;
    // [0] "ArrowH2" on the thick stalactite, [1] "ArrowH3" on the corridor.
    std::array<std::shared_ptr<ChangeLocationPtr>, 2> mArrows;
    // Never set; saved as empty pointers.
    std::shared_ptr<ChangeLocationPtr> mExtraArrow1;
    std::array<std::shared_ptr<ActiveObject>, 3> mChests;
    std::shared_ptr<ChangeLocationPtr> mExtraArrow2;
    std::shared_ptr<ChangeLocationPtr> mArrowI;
    std::array<std::shared_ptr<MinigamePointer>, 3> mChestPointers;
    std::shared_ptr<MinigamePointer> mCorridorPointer;
    std::shared_ptr<TrapMiniGame> mTrapGame;
    std::shared_ptr<TH1OrderGame> mOrderGame;
    std::shared_ptr<ActiveObject> mGate;
    std::array<std::shared_ptr<ActiveObject>, 3> mKeyHoles;
    std::shared_ptr<ActiveObject> mThickStal;
    std::shared_ptr<ActiveObject> mCorridor;
    std::shared_ptr<ActiveObject> mH3TraceObject;
    std::shared_ptr<ActiveObject> mThinStal;
    std::shared_ptr<Lume::TTransformTree> mBat;
    std::array<bool, 3> mbKeyPlaced{};
    std::array<std::shared_ptr<TakeUseGamesBase>, 3> mChestGames;
    std::shared_ptr<Cutscene> mCutscene;

protected:
    // The set-up: texts, the three scenes, their objects, arrows and items, the
    // gems, the hint table, the critical moments, the bat, music and statistics.
    void SetUp() override;

private:
    // Both constructors: the records, the groups, the font, three empty scenes.
    void BuildLocationH();
    // The text of that name in the sub-scene's scene; empty when missing.
    static std::wstring SceneText(const sSubGame& sub, const char* name);
    // The localized text of that id; empty without an application.
    std::wstring LocalText(const char* id) const;
    // Shows or hides an image of H1's scene; nothing when it is missing.
    void ShowH1Image(const std::string& path, bool visible);
    // The fade, then the screen pushed over this location.
    void PushAfterFade(const std::shared_ptr<GamesBase>& screen);
    // The gem list through H3's placeholder "_root.List".
    void PlaceGemList();
    // The first gate click: the gems lit and takeable, the list in the bar.
    void StartGemSearch();
    // The eyes in one of H3's "_root.Eyes1..3"; false when an image is missing.
    bool ShowEyes();

    sSubGame mH1;
    sSubGame mH2;
    sSubGame mH3;
    Lume::ResourceGroupRef mMacroGroup;
    Lume::ResourceGroupRef mRotateGroup;
    Lume::ResourceGroupRef mTrapGroup;
    Lume::ResourceGroupRef mSlidersGroup;
    Lume::ResourceGroupRef mHiddenMatchingGroup;
};

LUME_LOCATION_KEY(TLocationH)
