// The jungle temple court, the location after the wheels: five sub-scenes.
// E1 ("properties\\SceneE1.xml") is the hub, with a stone table under lianas,
// a stone button that takes rocks, three gates with their minigames, a big
// root, stones, footprints and a branch; E2 to E5 are reached from it and lead
// back to it only. The way on to location F runs through the second gate and
// the closing cutscene.
#pragma once

#include "locations/LocationBase.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <span>
#include <string>
#include <utility>
#include <vector>

class ChangeLocationPtr;
class Cutscene;
class HiddenObjectsList;
class ItemSlot;
class MinigamePointer;

class TLocationE : public LocationBase {
public:
    static constexpr const char* kSceneE1File = "properties\\SceneE1.xml";
    static constexpr const char* kTextsE1File = "properties\\localized\\E1.xml";
    static constexpr const char* kMajorHintFiles[2] = {"properties/CryticMoments/E1.xml",
                                                       "properties/CryticMoments/E2.xml"};
    static constexpr const char* kCutsceneFile = "properties\\Cutscenes\\Cutscene4.xml";
    static constexpr const char* kNextLocationClass = "TLocationF";
    static constexpr const char* kWaterSound = "SND_E2_WATER";
    static constexpr const char* kStoneMoveSound = "SND_COMMON_STONE_MOVE";
    static constexpr const char* kRockSound = "SND_COMMON_ROCK_OK";
    static constexpr const char* kGateMoveSound = "SOUND_GATE_MOVE";
    // The button clips sink (and rise) at 7 px/s; the gates rise at 40 px/s for 3 s.
    static constexpr float kButtonSpeed = 7.0f;
    static constexpr float kGateRiseSpeed = -40.0f;
    static constexpr float kGateRiseSeconds = 3.0f;
    static constexpr float kClickPressSeconds = 1.5f;
    static constexpr float kRockPressSeconds = 3.0f;
    static constexpr int kGateCount = 3;
    static constexpr int kSubSceneCount = 5;

    // The sub-scenes, in the order of their records and of mNewSubScene.
    enum SubScene { kE1 = 0, kE2 = 1, kE3 = 2, kE4 = 3, kE5 = 4 };

    // Item records.
    static const ItemRecord kE1StartItems[3];
    static const ItemRecord kMachete;
    static const ItemRecord kRock;
    static const ItemRecord kBetterRock;
    static const ItemRecord kRootStick;
    static const ItemRecord kAxe;
    static const ItemRecord kBowlWater;
    static const ItemRecord kFruits;
    static const ItemRecord kE2StartItems[3];
    static const ItemRecord kFigureRecord;
    static const ItemRecord kE3StartItems[2];
    static const ItemRecord kE4HiddenItems[13];
    static const ItemRecord kE5HiddenItems[17];
    static constexpr const char* kSceneFiles[kSubSceneCount] = {
        "properties\\SceneE1.xml", "properties\\SceneE2.xml", "properties\\SceneE3.xml",
        "properties\\SceneE4.xml", "properties\\SceneE5.xml"};
    static constexpr const char* kTextFiles[kSubSceneCount] = {
        "properties\\localized\\E1.xml", "properties\\localized\\E2.xml", "properties\\localized\\E3.xml",
        "properties\\localized\\E4.xml", "properties\\localized\\E5.xml"};

    explicit TLocationE(Lume::LumeAppBase* app);
    // For a saved location: the sub-scene records, each with an empty scene.
    TLocationE();
    // The inventory and the held item are let go and the sub-scenes reset
    // first, so that nothing in a scene outlives the location through a cycle.
    ~TLocationE() override;

    std::string GetTypeName() const override { return "TLocationE"; }
    // The set-up started, then the groups queued sliders, pair matching,
    // hidden matching, close-ups, and the loader started.
    void AddedToManager(Lume::WidgetManager* manager) override;
    // The objects, arrows, pointers and minigames let go, new empty search
    // lists, the take-and-use reset, the sub-scenes reset, E1 current. The
    // flags, counters, major-hint scenes and the cutscene stay.
    void Reset() override;
    // The E5 search starts when a tutorial box closes over an unstarted E5.
    void OnMessageClosed() override;
    void OnStateLoaded() override;
    void OnItemUsed() override;

    // --- The sub-scene switch and the ambience ---
    void GoToSubScene(sSubGame& target);
    void AnimateAnimalHeads(float delay);
    // Saved steps: the heads' next turn, the message shown later, the
    // departure once its message is closed and the end cutscene after the fade.
    void mAnimateAnimalHeads(float delay) { AnimateAnimalHeads(delay); }
    void mShowLaterMessage() { ShowLaterMessage(); }
    void mLeaveLocation() { LeaveLocation(); }
    void mPlayEndCutscene() { PlayEndCutscene(); }
    void PlayTreesSound();
    void PlayAnimalsSound();
    // The ambient loops' next sounds, saved steps.
    void mPlayTreesSound() { PlayTreesSound(); }
    void mPlayAnimalsSound() { PlayAnimalsSound(); }
    // A used-up item's removal (RemoveUsedItem), a saved step.
    void mRemoveUsedItem(std::weak_ptr<Item> used) { RemoveUsedItem(used); }
    // The first pass of each sound loop after program start is silent; tests
    // start every case as a fresh program would.
    static void ResetAmbientFirstPasses();

    // --- Small members ---
    void ClearPuzzleState();
    void mSetButtonPressed(bool pressed);

    // --- Registered handlers, in registration order ---
    void mGotoE1(ActiveObject& object);
    void mGotoE2(ActiveObject& object);
    void mGotoE3(ActiveObject& object);
    void mGotoE4(ActiveObject& object);
    void mGotoE5(ActiveObject& object);
    void mE1StonesClick(ActiveObject& object);
    void mE1ButtonClick(ActiveObject& object);
    void mE1EndGateClick(ActiveObject& object);
    void mE1FootprintsClick(ActiveObject& object);
    void mE1ClickGate1(ActiveObject& object);
    void mE1ClickGate3(ActiveObject& object);
    void mE1WinSliders(int gate);
    eUseResult mE1TableUse(ActiveObject& object, std::shared_ptr<Item>& item);
    eUseResult mE1ButtonUse(ActiveObject& object, std::shared_ptr<Item>& item);
    eUseResult mE1StonesUse(ActiveObject& object, std::shared_ptr<Item>& item);
    eUseResult mE1TreeUse(ActiveObject& object, std::shared_ptr<Item>& item);
    eUseResult mE1LianasUse(ActiveObject& object, std::shared_ptr<Item>& item);
    eUseResult mE1GatesTest(ActiveObject& object, std::shared_ptr<Item>& item);
    eUseResult mE1BranchUse(ActiveObject& object, std::shared_ptr<Item>& item);
    eUseResult mE1RootUse(ActiveObject& object, std::shared_ptr<Item>& item);
    void mE1ButSlotFun(ItemSlot& slot, std::shared_ptr<Item>& item, bool put);
    void mE1DepressButton(float time);
    void mE1FadeTableSigns(bool lit);
    void mE1FadeWallSigns();
    void mE1AxeFinal();
    // E2 to E5 (TLocationE2.cpp).
    void mE2RockHit(int blow);
    void mE2RockHitLast();
    void mE2RimClick(ActiveObject& object);
    void mE3CabinetClick(ActiveObject& object);
    eUseResult mE2RootUse(ActiveObject& object, std::shared_ptr<Item>& item);
    eUseResult mE2StreamUse(ActiveObject& object, std::shared_ptr<Item>& item);
    eUseResult mE2Balance1Use(ActiveObject& object, std::shared_ptr<Item>& item);
    eUseResult mE2TreeUse(ActiveObject& object, std::shared_ptr<Item>& item);
    eUseResult mE3CabinetUse(ActiveObject& object, std::shared_ptr<Item>& item);
    eUseResult mE3Statute1Use(ActiveObject& object, std::shared_ptr<Item>& item);
    eUseResult mE3Statute2Use(ActiveObject& object, std::shared_ptr<Item>& item);
    eUseResult mE3PedestalUse(ActiveObject& object, std::shared_ptr<Item>& item);
    void mE3EnableFigure();
    eUseResult mE4Shelf1Use(ActiveObject& object, std::shared_ptr<Item>& item);
    eUseResult mE4Shelf2Use(ActiveObject& object, std::shared_ptr<Item>& item);
    void mE4OpenPostument();
    void mE5Win();
    void mE4SpawnAxe();

    // --- Unregistered members of E2 to E5 ---
    // A pair of the statues is complete: the table opens once more.
    void OpenE3Table();
    // The figure on a shelf: the E4 search starts.
    void StartE4HiddenObjects();

    // --- Unregistered members of E1 and the departure ---
    void RevealFootprints(ActiveObject& object, bool award);
    void EnterE3();
    void EnterE4();
    void PressButton(float time, bool raiseAfter, bool unlockAfter, bool signsOffAfter);
    void ActivateTable();
    // A later call within the delay replaces the text that both then show.
    void ShowMessageLater(const std::wstring& text, float delay);
    void LeaveLocation();
    void PlayEndCutscene();
    void GoToLocationF();

    template <class Archive> void Fields(Archive& ar)
    {
        LUME_FIELD(mAxeHintShown);
        LUME_FIELD(mFigure);
        LUME_FIELD(mE1ButtonSlot);
        LUME_FIELD(mE1Table);
        LUME_FIELD(mE1Footprints);
        LUME_FIELD(mE1Gates[0]);
        LUME_FIELD(mE1Gates[1]);
        LUME_FIELD(mE1Gates[2]);
        LUME_FIELD(mMinigamePointers[0]);
        LUME_FIELD(mMinigamePointers[1]);
        LUME_FIELD(mMinigamePointers[2]);
        LUME_FIELD(mArrowE2);
        LUME_FIELD(mArrowE5);
        LUME_FIELD(mArrowG1);
        LUME_FIELD(mArrowG2);
        LUME_FIELD(mArrowG3);
        LUME_FIELD(mBackArrows[0]);
        LUME_FIELD(mBackArrows[1]);
        LUME_FIELD(mBackArrows[2]);
        LUME_FIELD(mBackArrows[3]);
        LUME_FIELD(mSpareArrow);
        LUME_FIELD(mE3Pedestal);
        LUME_FIELD(mE1Lianas);
        LUME_FIELD(mHOListE5);
        LUME_FIELD(mHOListE4);
        LUME_FIELD(mE4HiddenItems);
        LUME_FIELD(mE4Shelves[0]);
        LUME_FIELD(mE4Shelves[1]);
        LUME_FIELD(mTableCovered);
        LUME_FIELD(mButtonPressed);
        LUME_FIELD(mTableSignsLit);
        LUME_FIELD(mScaleOnBalance);
        LUME_FIELD(mRockOnBalance);
        LUME_FIELD(mE2RootCut);
        LUME_FIELD(mStatue1Hand);
        LUME_FIELD(mStatue2Hat);
        LUME_FIELD(mStatue2Fruits);
        LUME_FIELD(mStatue1Bowl);
        LUME_FIELD(mE5Done);
        LUME_FIELD(mE4SearchActive);
        LUME_FIELD(mFootprintsFound);
        LUME_FIELD(mGateMinigameOpened);
        LUME_FIELD(mGateOpen[0]);
        LUME_FIELD(mGateOpen[1]);
        LUME_FIELD(mGateOpen[2]);
        LUME_FIELD(mNewSubScene[0]);
        LUME_FIELD(mNewSubScene[1]);
        LUME_FIELD(mNewSubScene[2]);
        LUME_FIELD(mNewSubScene[3]);
        LUME_FIELD(mNewSubScene[4]);
        LUME_FIELD(mTableOpenings);
        LUME_FIELD(mHammerBlowsLeft);
        LUME_FIELD(mAxeBlows);
    }
    LUME_LOCATION_FIELDS()

    sSubGame& SubGameOf(SubScene which) { return *mSubScenes[std::size_t(which)]; }
    const Lume::ResourceGroupRef& GetMacroGroup() const { return mMacroGroup; }

    // --- Members, in declaration order ---
    sSubGame mE1;
    sSubGame mE2;
    sSubGame mE3;
    sSubGame mE4;
    sSubGame mE5;
    Lume::ResourceGroupRef mMacroGroup;
    Lume::ResourceGroupRef mSlidersGroup;
    Lume::ResourceGroupRef mTwoMatchingGroup;
    Lume::ResourceGroupRef mHiddenMatchingGroup;
    std::array<std::shared_ptr<Scene>, 2> mMajorHintScenes;
    // The 22 puzzle flags.
    bool mTableCovered = false;
    bool mButtonPressed = false;
    bool mTableSignsLit = false;
    bool mScaleOnBalance = false;
    bool mRockOnBalance = false;
    bool mE2RootCut = false;
    bool mStatue1Hand = false;
    bool mStatue2Hat = false;
    bool mStatue2Fruits = false;
    bool mStatue1Bowl = false;
    bool mE5Done = false;
    bool mE4SearchActive = false;
    bool mFootprintsFound = false;
    bool mGateMinigameOpened = false;
    std::array<bool, kGateCount> mGateOpen{};
    std::array<bool, kSubSceneCount> mNewSubScene{};
    std::int32_t mTableOpenings = 0;
    std::int32_t mHammerBlowsLeft = 0;
    std::int32_t mAxeBlows = 0;
    bool mAxeHintShown = false;
    std::shared_ptr<Item> mFigure;
    std::shared_ptr<ItemSlot> mE1ButtonSlot;
    std::shared_ptr<ActiveObject> mE1Table;
    std::shared_ptr<ActiveObject> mE1Footprints;
    std::array<std::shared_ptr<ActiveObject>, kGateCount> mE1Gates;
    std::array<std::shared_ptr<MinigamePointer>, kGateCount> mMinigamePointers;
    std::shared_ptr<ChangeLocationPtr> mArrowE2;
    std::shared_ptr<ChangeLocationPtr> mArrowE5;
    std::shared_ptr<ChangeLocationPtr> mArrowG1;
    std::shared_ptr<ChangeLocationPtr> mArrowG2;
    std::shared_ptr<ChangeLocationPtr> mArrowG3;
    std::array<std::shared_ptr<ChangeLocationPtr>, 4> mBackArrows;
    // Never set; it keeps its place in the saved layout.
    std::shared_ptr<ChangeLocationPtr> mSpareArrow;
    std::shared_ptr<ActiveObject> mE3Pedestal;
    std::shared_ptr<ActiveObject> mE1Lianas;
    std::shared_ptr<HiddenObjectsList> mHOListE5;
    std::shared_ptr<HiddenObjectsList> mHOListE4;
    std::vector<std::shared_ptr<Item>> mE4HiddenItems;
    std::array<std::shared_ptr<ActiveObject>, 2> mE4Shelves;
    std::shared_ptr<Cutscene> mCutscene;
    std::array<std::shared_ptr<TakeUseGamesBase>, kGateCount> mGateMinigames;
    // The text ShowMessageLater's commands show.
    std::wstring mLaterMessage;

protected:
    // Only the take-and-use reset before the set-up: the set-up runs the class's own.
    void ResetBeforeSetUp() override { Reset(); }
    void SetUp() override;

private:
    // The E1 scene's text of that name; empty when missing.
    std::wstring SceneText(const char* name) const;
    // The application's localized text; empty without an application.
    std::wstring LocalizedText(const char* id) const;
    // Shows or hides (fades) a clip of the E1 scene; nothing when it is missing.
    void ShowE1Clip(const std::string& path, bool visible);
    void FadeE1Clip(const std::string& path);
    // The fader of the E1 clip, restarted rising or falling; nothing without one.
    void RestartE1Fader(const std::string& path, bool rising);
    // A warning from the pairs (item name, scene text id) tried in order: 2 on the first match, else 0.
    eUseResult WarnFor(const std::shared_ptr<Item>& item,
                       std::initializer_list<std::pair<const char*, const char*>> warnings);
    // Gate 1, 2 or 3 (index 0..2) opens its minigame, made on first use.
    void OpenGateMinigame(int gate);
    void ShowLaterMessage();
    // The used-up item taken away from wherever it now is.
    void RemoveUsedItem(const std::weak_ptr<Item>& used);
    void QueueSoundLoop(void (TLocationE::*loop)());
    void PlayAmbientSound(bool& firstPass, const char* const* sounds, std::uint32_t count);
    // The menu bar back to the inventory panel, the inventory active at its end.
    void ChangeBarToInventory();
    void SetUpE1();
    void SetUpE2();
    void SetUpE3();
    void SetUpE4();
    void SetUpE5();
    void SetUpSearchList(HiddenObjectsList& list, const Scene* scene,
                         std::initializer_list<std::pair<const char*, const char*>> kinds, int count);
    void PlaceLocationEParts(sSubGame& sub, const std::shared_ptr<HiddenObjectsList>& list);
    void AddLocationEHints();
    // True when the current scene defines it; otherwise logged (the scene and
    // the definition) and false: the object or item is left out.
    bool DefinitionPresent(const char* definition) const;
    void CreateLocationEObjects(std::span<const ObjectRecord<TLocationE>> rows);
    // The record's item when the current scene defines it.
    std::shared_ptr<Item> MakeLocationEItem(const ItemRecord& record, const char* clipPath = nullptr);
    // The back arrow of the current sub-scene on its GotoE1 object.
    void CreateBackArrow(std::size_t index, const char* owner);
    // The sub-scene's text of that name; empty when missing.
    std::wstring TextOf(const sSubGame& sub, const char* name) const;
    void SayFrom(const sSubGame& sub, const char* name);
    void ShowClipIn(sSubGame& sub, const std::string& path, bool visible);
    // The clip of the sub-scene moved at that speed; nothing when it is missing.
    void MoveClipIn(sSubGame& sub, const std::string& path, float vx, float vy, float seconds);
    void FillStatuePlace(const char* effectVariable, const std::string& place, const char* sound);
    eUseResult LayFigure(std::shared_ptr<Item>& item);
    // The menu bar back to the inventory panel, the inventory made active at its end.
    void ChangeBarToInventoryAfter();
    // The current sub-scene's object of that name; empty when there is none.
    std::shared_ptr<ActiveObject> CurrentObjectNamed(const std::string& name) const;

    std::array<sSubGame*, kSubSceneCount> mSubScenes{&mE1, &mE2, &mE3, &mE4, &mE5};
};

LUME_LOCATION_KEY(TLocationE)
