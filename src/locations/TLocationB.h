// The temple entrance, the location after the excavation camp: one main
// sub-scene ("properties\\SceneB.xml") with two stone snakes whose four eyes
// take coloured crystals, a tree trunk, a small statue, a stone locker with a
// hidden hole, the children's trace and a gate; behind the gate a
// hidden-object search ("properties\\SceneB_HO.xml") and a sliding-block lock.
// It leads to the memory board.
#pragma once

#include "game/HOSubgame.h"
#include "locations/LocationBase.h"

#include <array>
#include <functional>
#include <memory>
#include <string>

class ChangeLocationPtr;
class Cutscene;
class ItemSlot;
class MinigamePointer;
class SlidersMinigame;

namespace Lume {
class TTransformTree;
}

class TLocationB : public LocationBase {
public:
    static constexpr const char* kSceneFile = "properties\\SceneB.xml";
    static constexpr const char* kHoSceneFile = "properties\\SceneB_HO.xml";
    static constexpr const char* kCriticalMomentsFile = "properties/CryticMoments/B.xml";
    static constexpr const char* kTextsFile = "properties\\localized\\B.xml";
    static constexpr const char* kTutorialTextsFile = "properties\\localized\\Tutorial.xml";
    static constexpr const char* kFontId = "FONT_DEFAULT";
    // The profile's bool: the one-time help text was shown.
    static constexpr const char* kHelpHintShown = "bHelpHintShowed";
    static constexpr const char* kSparkleParticle = "PARTICLE_ENTRANCE_SIGN_SPARKLE";
    static constexpr const char* kBadCrystalParticle = "PARTICLE_ENTRANCE_CRYS_BAD";
    static constexpr const char* kCutsceneFile = "properties\\Cutscenes\\Cutscene2.xml";
    static constexpr const char* kNextLocationClass = "TMemoBoard";
    static constexpr const char* kSlidersInstance = "Zero";
    static constexpr const char* kGateSound = "SOUND_GATE_MOVE";
    // The gate and the sliders rise at 40 px/s for 4 s; the gate is clickable again 0.1 s later.
    static constexpr float kGateRiseSpeed = -40.0f;
    static constexpr float kGateRiseSeconds = 4.0f;
    static constexpr float kGateReactivateSeconds = 4.1f;
    static constexpr float kSlidersGateDelay = 1.0f;
    static constexpr float kTracePromptWait = 2.5f;
    // The gate's cursor once every eye holds its crystal.
    static constexpr int kLitGateCursor = 13;
    // The count that keeps a crystal's pick hint open until it is picked again.
    static constexpr int kCrystalHintRearmed = 9999;

    // The eyes, in their saved order.
    enum Eye { kGreenEye = 0, kBlueEye = 1, kOrangeEye = 2, kWhiteEye = 3 };

    // The item records: the group placed by the set-up (ended by an all-null
    // record), then the one-item groups.
    static const ItemRecord kPlacedItems[5];
    static const ItemRecord kMachete;
    static const ItemRecord kWhiteCrystal;
    static const ItemRecord kOrangeCrystal;
    static const ItemRecord kGreenCrystal;
    static const ItemRecord kStoneTooth;

    explicit TLocationB(Lume::LumeAppBase* app);
    // For a saved location: the sub-scene records only; the loaded state and
    // the set-up give the rest.
    TLocationB();
    // The inventory, the held item and the main sub-scene are let go first,
    // so that nothing in the scene outlives the location through a cycle.
    ~TLocationB() override;

    std::string GetTypeName() const override { return "TLocationB"; }
    // The bat's first flight queued, the set-up started, then the sliders'
    // group and the entrance's group queued and the loader started.
    void AddedToManager(Lume::WidgetManager* manager) override;
    // Releases the objects, eyes, arrow, pointer and critical moments, resets
    // the search and the main sub-scene, the flags and counters back to their
    // start; then the critical-moments scene is made and loaded anew. The
    // hints, the pending call, the minigame, the cutscene and the two "done"
    // flags stay.
    void Reset() override;
    // The held item goes to the search's list while it runs, then the usual take.
    void OnItemTaken(bool fromContainer, bool fromScene) override;

    // --- Registered handlers, in registration order ---
    void trunkuse(ActiveObject& object);
    void statuteuse(ActiveObject& object);
    void leftsnakeclick(ActiveObject& object);
    void rightsnakeclick(ActiveObject& object);
    void gateclick(ActiveObject& object);
    void childrentrace(ActiveObject& object);
    void blueeye(ItemSlot& slot, std::shared_ptr<Item>& item, bool in);
    void orangeEye(ItemSlot& slot, std::shared_ptr<Item>& item, bool in);
    void greenEye(ItemSlot& slot, std::shared_ptr<Item>& item, bool in);
    void whiteEye(ItemSlot& slot, std::shared_ptr<Item>& item, bool in);
    // Counts the crystals in the eyes, marks a wrong one, and keeps the
    // crystals' pick hints in step with where the crystals are.
    void eyeInOut(ItemSlot& slot, std::shared_ptr<Item>& item, bool in);
    eUseResult leftsnakeint(ActiveObject& object, std::shared_ptr<Item>& item);
    eUseResult rightsnakeinit(ActiveObject& object, std::shared_ptr<Item>& item);
    eUseResult wallholeuse(ActiveObject& object, std::shared_ptr<Item>& item);
    void showtrace(ActiveObject& object, bool fromGate);
    void makeanimalsound();
    // One flight of the bat; a class of its own may fly it differently.
    virtual void makeanimbat();
    void mOnHoCompleted();
    void mActivateSlidersGate();
    // The gate over the sliders opening, a saved step after they are solved.
    void mOpenSlidersGate() { OpenSlidersGate(); }
    // Saved steps: the menu given back after the trace prompt, the hand-over
    // after its delay, and the next blink of a snake's eyes.
    void mFinishTracePrompt() { FinishTracePrompt(); }
    void mGoToNextLocation() { GoToNextLocation(); }
    void mBlinkSnakeEyes(bool left) { BlinkSnakeEyes(left); }
    // The cutscene after the hand-over's fade, a saved step.
    void mPlayCutscene2() { PlayCutscene2(); }

    // --- The gate sequence and the hand-over ---
    void EnterHoSubgame();
    // The hidden-object scene entered after the fade, a saved step.
    void mEnterHoScene();
    // The sliders made once, then pushed over this location after the fade.
    void OpenSlidersMinigame();
    void OnSlidersFinished();
    void OpenSlidersGate();
    // The trace message closed: the player is shown the notebook button.
    void ShowTraceTutorial();
    void CloseTracePrompt();
    // The menu buttons enabled again, then the pending call.
    void FinishTracePrompt();
    void ScheduleNextLocation(float delay);
    // Takes the departure latch: a second departure while this one runs is ignored.
    void GoToNextLocation();
    void PlayCutscene2();
    // The frame's hand-over after the cutscene, to the memory board.
    void GoToMemoBoard();

    // The correct-crystal counter; at four every eye locks and the gate lights.
    void CountCorrectCrystal(bool in);
    void LightGate();
    void BlinkSnakeEyes(bool left);
    void ShowHelpHintOnce();

    template <class Archive> void Fields(Archive& ar)
    {
        LUME_FIELD(mBatSprite);
        LUME_FIELD(mBlueEyeFirst);
        LUME_FIELD(mGreenEyeFirst);
        LUME_FIELD(mOrangeEyeFirst);
        LUME_FIELD(mWhiteEyeFirst);
        LUME_FIELD(mTraceFound);
        LUME_FIELD(mHelpHintShowed);
        LUME_FIELD(mArrowToC);
        LUME_FIELD(mSnake1);
        LUME_FIELD(mSnake2);
        LUME_FIELD(mGateButt);
        LUME_FIELD(mChildrenTrace);
        LUME_FIELD(mCommand1);
        LUME_FIELD(mCommand2);
        LUME_FIELD(mPendingCall);
        LUME_FIELD(mEyeSlots[kGreenEye]);
        LUME_FIELD(mEyeSlots[kBlueEye]);
        LUME_FIELD(mEyeSlots[kOrangeEye]);
        LUME_FIELD(mEyeSlots[kWhiteEye]);
        LUME_FIELD(mHoleOpened);
        LUME_FIELD(mHoDone);
        LUME_FIELD(mCorrectCrystals);
        LUME_FIELD(mInsertedCrystals);
        LUME_FIELD(mSlidersDone);
        LUME_FIELD(mGatePointer);
        LUME_FIELD(mBlueCrysHint);
        LUME_FIELD(mOrangeCrysHint);
        LUME_FIELD(mWhiteCrysHint);
        LUME_FIELD(mHoSubgame);
    }
    LUME_LOCATION_FIELDS()

    sSubGame& MainScene() { return mSceneB; }
    HOSubgame& GetHoSubgame() { return mHoSubgame; }
    const Lume::ResourceGroupRef& GetEntranceGroup() const { return mEntranceGroup; }
    const Lume::ResourceGroupRef& GetSlidersGroup() const { return mSlidersGroup; }

    // --- Members, in declaration order (the main sub-scene, the search, the
    // groups and the critical moments come first; see below) ---
    std::shared_ptr<Lume::TTransformTree> mBatSprite;
    std::int32_t mCorrectCrystals = 0;
    std::int32_t mInsertedCrystals = 0;
    bool mBlueEyeFirst = true;
    bool mGreenEyeFirst = false;
    bool mOrangeEyeFirst = true;
    bool mWhiteEyeFirst = true;
    bool mTraceFound = false;
    bool mHelpHintShowed = false;
    std::shared_ptr<ChangeLocationPtr> mArrowToC;
    std::shared_ptr<ActiveObject> mSnake1;
    std::shared_ptr<ActiveObject> mSnake2;
    std::shared_ptr<ActiveObject> mGateButt;
    std::shared_ptr<ActiveObject> mChildrenTrace;
    std::shared_ptr<cHintBase> mBlueCrysHint;
    std::shared_ptr<cHintBase> mOrangeCrysHint;
    std::shared_ptr<cHintBase> mWhiteCrysHint;
    // Nothing sets them; they keep their places in the saved layout.
    std::shared_ptr<TCommand> mCommand1;
    std::shared_ptr<TCommand> mCommand2;
    std::function<void()> mPendingCall;
    std::array<std::shared_ptr<ItemSlot>, 4> mEyeSlots;
    bool mHoleOpened = false;
    bool mHoDone = false;
    bool mSlidersDone = false;
    std::shared_ptr<MinigamePointer> mGatePointer;
    std::shared_ptr<SlidersMinigame> mSliders;
    std::shared_ptr<Cutscene> mCutscene;

protected:
    // The bat's first flight, then the set-up.
    void OnArrival() override;
    // Only the take-and-use reset: the set-up runs the class's own.
    void ResetBeforeSetUp() override { LocationBase::Reset(); }
    void SetUp() override;
    // The search's cursor, then the help text's idle countdown.
    void UpdateLocation() override;

private:
    // The scene text of that name in the main scene; empty when missing.
    std::wstring SceneText(const char* name) const;
    // Shows or hides the main scene's clip; nothing when it is missing.
    void ShowClip(const char* path, bool visible);
    // An eye under "_root" that takes any crystal and succeeds with its own,
    // told of changes through eyeInOut; swapping allowed.
    std::shared_ptr<ItemSlot> CreateEye(const char* name, const char* definition, const char* crystal,
                                        void (TLocationB::*onSuccess)(ItemSlot&, std::shared_ptr<Item>&,
                                                                      bool));
    // The success callbacks' shared body.
    void EyeCompleted(ItemSlot& slot, bool& firstTime, const char* glowPath, const char* logLine);
    // The snakes' one glow, while the snake's eyes are closed.
    void GlowOnce(const std::shared_ptr<ActiveObject>& snake, const char* faderPath);
    // A made item placed at (x, y), or at its definition's place when both are 0.
    void PlaceNewItem(const ItemRecord& record, float x, float y);

    sSubGame mSceneB;
    HOSubgame mHoSubgame;
    Lume::ResourceGroupRef mEntranceGroup;
    Lume::ResourceGroupRef mSlidersGroup;
};

LUME_LOCATION_KEY(TLocationB)
