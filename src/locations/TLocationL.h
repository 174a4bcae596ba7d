// Location L, the last one: one sub-scene ("properties\\SceneL1.xml") with a
// toolbox, a doormat hiding a key, outer doors, a fence, a chest with a
// rotation puzzle that yields a door handle, an inner door with a trap puzzle
// and a rat. A profile's first arrival plays Cutscene9 first. The handle on
// the opened inner door ends the game: the profile's progress is reset,
// Cutscene10 and the credits play, and the location leaves the screen stack
// so that the screen beneath it is current again. No location follows.
#pragma once

#include "locations/LocationBase.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class Cutscene;
class MinigamePointer;
class TRotateGame;
class TrapMiniGame;

class TLocationL : public LocationBase {
public:
    static constexpr const char* kSceneFile = "properties\\SceneL1.xml";
    static constexpr const char* kTextsFile = "properties\\localized\\L1.xml";
    static constexpr const char* kArrivalCutscene = "properties\\Cutscenes\\Cutscene9.xml";
    static constexpr const char* kClosingCutscene = "properties\\Cutscenes\\Cutscene10.xml";
    static constexpr const char* kCreditsCutscene = "properties\\Cutscenes\\Credits.xml";
    static constexpr const char* kRotateScene = "properties/SceneL_Rotate.xml";
    static constexpr const char* kTrapLevel = "L";
    static constexpr const char* kCutsceneSeen = "CutsceneL_completed";
    static constexpr float kDoorsOpenDelay = 1.0f;
    static constexpr float kHandleSpawnDelay = 2.2f;
    static constexpr float kInnerDoorOpenDelay = 1.0f;
    static constexpr float kFinalActionAfterMessage = 3.0f;
    static constexpr float kRatPeriod = 40.0f;
    static constexpr float kRatRunSeconds = 16.0f;
    static constexpr float kRatSpeedX = -80.0f;
    static constexpr float kRatSpeedY = 5.0f;
    static constexpr const char* kNotebookLetter = "L";
    // The chest's and the inner door's hints stay open until their puzzle is won.
    static constexpr int kChestHintId = 60;
    static constexpr int kInnerDoorHintId = 70;
    static constexpr int kOpenHintCount = 9999;

    // Objects of sub-scene L1 by index in mL1Objects.
    enum ObjectIndex { kChest = 0, kFence = 1, kDoormat2 = 2, kDoors2 = 3, kFigures = 4, kObjectCount = 5 };
    // The puzzle flags by index in mbFlags.
    enum FlagIndex {
        kLaunching = 0,
        kReserved = 1,
        kChestGameWon = 2,
        kTrapGameStarted = 3,
        kTrapGameWon = 4,
        kFlagCount = 5
    };

    static const ItemRecord kPincers;
    static const ItemRecord kKey;
    static const ItemRecord kDoorHandle;
    static const ItemRecord kMachete;

    explicit TLocationL(Lume::LumeAppBase* app);
    // For a saved location: the same records, groups and font; no file read.
    TLocationL();
    // The inventory and the held item let go first, then the sub-scene.
    ~TLocationL() override;

    std::string GetTypeName() const override { return "TLocationL"; }
    // The sub-scene emptied, the take-and-use reset, the object and hint
    // members let go, the flags and the counter zeroed, the minigames and the
    // closing cutscene let go. The pointers stay until the fence is cut again.
    void Reset() override;

    // --- Registered handlers, in registration order ---
    void mL1ToolboxClick(ActiveObject& object);
    void mL1DoormatClick(ActiveObject& object);
    void mL1ChestClick(ActiveObject& object);
    void mL1ChestGameWin(ActiveObject& chest, int levelsSolved, bool allSolved);
    void mL1SpawnDoorhandle(int x, int y);
    void mL1LaunchMinigame1(ActiveObject& chest);
    void mL1LaunchMinigame2(ActiveObject& door);
    void mL1Doors2Click(ActiveObject& door);
    void mL1DoorsClick(ActiveObject& object);
    void mOnMinigameExit();
    void mL1TrapGameWin();
    void mL1RatAnim();
    // The rat back where its run started, saved with the run's move.
    void mL1RatHome(float x, float y);
    eUseResult mL1DoorsUse(ActiveObject& object, std::shared_ptr<Item>& item);
    eUseResult mL1Doors2Use(ActiveObject& object, std::shared_ptr<Item>& item);
    eUseResult mL1FenceUse(ActiveObject& object, std::shared_ptr<Item>& item);
    eUseResult mL1DoormatUse(ActiveObject& object, std::shared_ptr<Item>& item);
    eUseResult mL1FiguresUse(ActiveObject& object, std::shared_ptr<Item>& item);
    eUseResult mL1ChestUse(ActiveObject& object, std::shared_ptr<Item>& item);
    eUseResult mL1ToolboxUse(ActiveObject& object, std::shared_ptr<Item>& item);
    void mShowCutscene();
    void mFinalAction();
    void mShowCutsceneOnEnd();
    void mShowCredits();
    void mGoNextScene();
    void mDoors2Open();

    template <class Archive> void Fields(Archive& ar)
    {
        for (std::shared_ptr<ActiveObject>& object : mL1Objects)
            ar.Field("mL1Objects", object);
        for (std::shared_ptr<MinigamePointer>& pointer : mL1MinigamePointers)
            ar.Field("mL1MinigamePointers", pointer);
        for (std::shared_ptr<cHintBase>& hint : mL1Hints)
            ar.Field("mL1Hints", hint);
        for (bool& flag : mbFlags)
            ar.Field("mbFlags", flag);
        LUME_FIELD(miChestLevelsSolved);
    }
    LUME_LOCATION_FIELDS()

    sSubGame& MainScene() { return mL1; }
    const std::shared_ptr<TRotateGame>& GetRotateGame() const { return mRotateGame; }
    const std::shared_ptr<TrapMiniGame>& GetTrapGame() const { return mTrapGame; }
    const std::shared_ptr<Cutscene>& GetEndCutscene() const { return mEndCutscene; }

    // --- Members (the sub-scene and the groups come first; see below) ---
    std::array<std::shared_ptr<cHintBase>, 2> mL1Hints;
    std::array<std::shared_ptr<ActiveObject>, kObjectCount> mL1Objects;
    std::array<std::shared_ptr<MinigamePointer>, 2> mL1MinigamePointers;
    std::array<bool, kFlagCount> mbFlags{};
    std::int32_t miChestLevelsSolved = 0;

protected:
    // Cutscene9 on a profile's first arrival (and always without a profile),
    // the set-up after it; otherwise the set-up at once.
    void OnArrival() override;
    // The fresh state of L1 (its texts, scene, objects, hints and rat), then
    // the profile's saved state asked for at the next update.
    void SetUp() override;

private:
    void BuildLocationL();
    // The eight objects of L1 with their handlers; one lacking its
    // definition is logged and left out.
    void CreateLocationLObjects();
    void AddHintTable();
    // The current scene's text of that name; empty when missing.
    std::wstring SceneText(const char* name) const;
    void ShowSceneText(const char* name);
    // A cutscene of the file with its fade, or empty (logged) when it cannot be made.
    std::shared_ptr<Cutscene> MakeCutscene(const char* file);
    // The screen pushed over this location after the fade, while it lives.
    void PushAfterFade(const std::shared_ptr<GamesBase>& screen);
    // Asks the application to take the cutscene off the stack at its next
    // turn; the cutscene is held until this location goes, so a request that
    // runs after the cutscene left finds nothing and changes nothing.
    void RemoveCutsceneLater(const std::shared_ptr<Cutscene>& cutscene);

    sSubGame mL1;
    Lume::ResourceGroupRef mMacroGroup;
    Lume::ResourceGroupRef mRotateGroup;
    Lume::ResourceGroupRef mTrapGroup;
    std::shared_ptr<TrapMiniGame> mTrapGame;
    std::shared_ptr<TRotateGame> mRotateGame;
    std::shared_ptr<Cutscene> mEndCutscene;
    std::shared_ptr<Cutscene> mArrivalCutscene;
    std::vector<std::shared_ptr<Cutscene>> mRemovedCutscenes;
};

LUME_LOCATION_KEY(TLocationL)
