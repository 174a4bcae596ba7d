// The excavation camp, the first location of the game: one main sub-scene
// ("properties\\SceneA.xml") with tents, a dig site, two chests, a path into
// the jungle, a sky and birds; a hidden-object search of the excavations
// ("properties\\SceneA_HO.xml"); the rotation puzzle on the casket; an opening
// cutscene seen once per profile; a tutorial run once per profile. It leads to
// "TLocationB".
#pragma once

#include "game/HOSubgame.h"
#include "locations/LocationBase.h"

#include <functional>
#include <memory>
#include <string>

class ChangeLocationPtr;
class ClipBase;
class Cutscene;
class MinigamePointer;
class TRotateGame;

class TLocationA : public LocationBase {
public:
    static constexpr const char* kSceneFile = "properties\\SceneA.xml";
    static constexpr const char* kHoSceneFile = "properties\\SceneA_HO.xml";
    static constexpr const char* kCriticalMomentsFile = "properties/CryticMoments/A.xml";
    static constexpr const char* kTextsFile = "properties\\localized\\A.xml";
    static constexpr const char* kTutorialTextsFile = "properties\\localized\\Tutorial.xml";
    static constexpr const char* kCutsceneFile = "properties\\Cutscenes\\Cutscene1.xml";
    // The profile's bool: the opening cutscene was queued once.
    static constexpr const char* kCutsceneSeen = "CutsceneA_completed";
    // The profile's bool: the one-time help text was shown.
    static constexpr const char* kHelpHintShown = "bHelpHintShowed";
    static constexpr int kExcavationsCursor = 13;

    explicit TLocationA(Lume::LumeAppBase* app);
    TLocationA();
    // The links into the scene are broken first (the main sub-scene's object
    // lists and container, the inventory, the held item, the main scene), so
    // that nothing in the scene outlives the location through a cycle.
    ~TLocationA() override;

    std::string GetTypeName() const override { return "TLocationA"; }
    // Releases the objects, hints, clips, pointers and the tutorial step, the
    // rotation puzzle and the search; flags back to their defaults. The three
    // item pointers, the cutscene, the critical-moments scene and mbHoDone stay.
    void Reset() override;
    void KeyDown(int key) override { LocationBase::KeyDown(key); }
    // The held item goes to the search's list while it runs, then the usual take.
    void OnItemTaken(bool fromContainer, bool fromScene) override;
    // The scrolling sky's picture widened ahead of the first frame that draws it.
    void PrepareSky();

    // --- Registered handlers, in registration order ---
    void mMakeBirds();
    void mMoveSky();
    void mEnableTorch();
    // The opening cutscene pushed over the location, the set-up started behind it.
    void mShowCutscene();
    void mOnHoCompleted();
    eUseResult mRelicsTestFunc(ActiveObject& object, std::shared_ptr<Item>& item);
    eUseResult mShedTestFunc(ActiveObject& object, std::shared_ptr<Item>& item);
    eUseResult mTentsTestFunc(ActiveObject& object, std::shared_ptr<Item>& item);
    eUseResult mClothsTestFunc(ActiveObject& object, std::shared_ptr<Item>& item);
    eUseResult mTableTestFunc(ActiveObject& object, std::shared_ptr<Item>& item);
    eUseResult mBottleTestFunc(ActiveObject& object, std::shared_ptr<Item>& item);
    eUseResult mCasketTestFunc(ActiveObject& object, std::shared_ptr<Item>& item);
    eUseResult mPathTestFunc(ActiveObject& object, std::shared_ptr<Item>& item);
    eUseResult mLargeChestTst(ActiveObject& object, std::shared_ptr<Item>& item);
    eUseResult mChestTst(ActiveObject& object, std::shared_ptr<Item>& item);
    void mChestClick(ActiveObject& object);
    // The traces' text, and the sign note once.
    void mTracesTriggerFunc(ActiveObject& object);
    void mPathTriggerFunc(ActiveObject& object);
    // Once: the empty tent's text and the note "A_SignHint0".
    void mClothsTriggerFunc(ActiveObject& object);
    void mCasketTrigger(ActiveObject& object);
    void mObservation1(ActiveObject& object);
    void mObservation2(ActiveObject& object);
    void mObservation3(ActiveObject& object);
    void mExcavationsClick(ActiveObject& object);
    void mObservationHint();
    void mOpenCasket();
    void mGoToNextLevelNow();
    void mMakeAnimalSound();
    void mMakeTreesSound();
    void mSpawnKey();

    // The path's text while it is dense, and the note "A_SignHint1".
    void AddSignNote();
    // The hand-over to "TLocationB" after the delay.
    void ScheduleNextLevel(float delay);
    // The rotation puzzle's end of a stage: solved, the casket opens 0.1 s later.
    void OnRotateGameFinished(bool allDone);
    // The player left the puzzle: only the idle countdown starts again.
    void OnRotateGameLeft();
    // The fade, then the hidden-object search's sub-scene.
    void EnterHoSearch();
    // The hidden-object scene entered after the fade, a saved step.
    void mEnterHoScene();
    // The tutorial: the chest, then the excavations, then the camp opens. The
    // first and third steps wait in timed commands, which a save keeps.
    void TutorialStep1();
    void TutorialStep3();

    // A message box closed: the first one starts the tutorial 0.5 s later.
    void OnMessageClosed() override;
    // A state read during the tutorial restarts it from its first step 2 s
    // later; an open shed whose torch was never given gives it now.
    void OnStateLoaded() override;

    // The two ambient sound handlers' first calls only schedule, once per
    // process; this sets both flags again (tests and a fresh run use it).
    static void ResetAmbienceFlags();
    static constexpr float kIdleSeconds = 30.0f;
    float GetIdleCountdown() const { return mfIdleCountdown; }

    template <class Archive> void Fields(Archive& ar)
    {
        LUME_FIELD(mCasketHint);
        LUME_FIELD(mExcavationsHint);
        LUME_FIELD(mbReserved);
        LUME_FIELD(mbChestOpened);
        LUME_FIELD(mbCasketOpened);
        LUME_FIELD(mbCasketLocked);
        LUME_FIELD(mbTorchTaken);
        LUME_FIELD(mbSignNoteAdded);
        LUME_FIELD(mbClothsNoteAdded);
        LUME_FIELD(mbPathCleared);
        LUME_FIELD(mbTutorialDone);
        LUME_FIELD(mbHelpHintShown);
        LUME_FIELD(mbTutorialStarted);
        LUME_FIELD(mWallRuins);
        LUME_FIELD(mPath);
        LUME_FIELD(mTents);
        LUME_FIELD(mSpade);
        LUME_FIELD(mChest);
        LUME_FIELD(mCloths);
        LUME_FIELD(mCasket);
        LUME_FIELD(mStatues2);
        LUME_FIELD(mStatues3);
        LUME_FIELD(mCeramics);
        LUME_FIELD(mTraces);
        LUME_FIELD(mExcavations);
        LUME_FIELD(mChestKey);
        LUME_FIELD(mShedKey);
        LUME_FIELD(mMachete);
        LUME_FIELD(mSpareCommand);
        LUME_FIELD(mBirdsL);
        LUME_FIELD(mBirdsR);
        LUME_FIELD(mBirdsU);
        LUME_FIELD(mCasketPointer);
        LUME_FIELD(mExitArrow);
        LUME_FIELD(mSky1);
        LUME_FIELD(mSky2);
        LUME_FIELD(mbHoDone);
        LUME_FIELD(mHoSubgame);
    }
    LUME_LOCATION_FIELDS()

    sSubGame& MainScene() { return mMainScene; }
    HOSubgame& GetHoSubgame() { return mHoSubgame; }
    const Lume::ResourceGroupRef& GetCampGroup() const { return mCampGroup; }
    const Lume::ResourceGroupRef& GetRotateGroup() const { return mRotateGroup; }
    const std::shared_ptr<Cutscene>& GetCutscene() const { return mCutscene; }
    const std::function<void()>& GetTutorialStep() const { return mTutorialStep; }

    // --- Members, in declaration order ---
    std::shared_ptr<cHintBase> mCasketHint;
    std::shared_ptr<cHintBase> mExcavationsHint;
    bool mbReserved = false;
    bool mbChestOpened = false;
    bool mbCasketOpened = false;
    bool mbCasketLocked = true;
    bool mbTorchTaken = false;
    bool mbSignNoteAdded = false;
    bool mbClothsNoteAdded = false;
    bool mbPathCleared = false;
    bool mbTutorialDone = false;
    bool mbHelpHintShown = false;
    bool mbTutorialStarted = false;
    std::shared_ptr<ActiveObject> mWallRuins;
    std::shared_ptr<ActiveObject> mPath;
    std::shared_ptr<ActiveObject> mTents;
    std::shared_ptr<ActiveObject> mSpade;
    std::shared_ptr<ActiveObject> mChest;
    std::shared_ptr<ActiveObject> mCloths;
    std::shared_ptr<ActiveObject> mCasket;
    std::shared_ptr<ActiveObject> mStatues2;
    std::shared_ptr<ActiveObject> mStatues3;
    std::shared_ptr<ActiveObject> mCeramics;
    std::shared_ptr<ActiveObject> mTraces;
    std::shared_ptr<ActiveObject> mExcavations;
    std::shared_ptr<Item> mChestKey;
    std::shared_ptr<Item> mShedKey;
    std::shared_ptr<Item> mMachete;
    // Nothing sets it; it keeps its place in the saved layout.
    std::shared_ptr<TCommand> mSpareCommand;
    std::shared_ptr<TRotateGame> mRotateGame;
    std::shared_ptr<ClipBase> mBirdsL;
    std::shared_ptr<ClipBase> mBirdsR;
    std::shared_ptr<ClipBase> mBirdsU;
    std::shared_ptr<MinigamePointer> mCasketPointer;
    std::shared_ptr<ChangeLocationPtr> mExitArrow;
    std::shared_ptr<ClipBase> mSky1;
    std::shared_ptr<ClipBase> mSky2;
    bool mbHoDone = false;

protected:
    // With a profile that saw the opening cutscene the set-up starts at once;
    // otherwise the cutscene is queued and, with a profile, marked as seen.
    void OnArrival() override;
    void SetUp() override;
    // The search's cursor while it runs, then the help text's countdown.
    void UpdateLocation() override;

private:
    // The tutorial's steps that the arrow's button runs.
    void TutorialStep2();
    void TutorialStep4();
    // The torch's place in the bar shown or left empty.
    void ShowTorchInBar(bool shown);
    // The arrow at the object; the stored step runs when its button is pressed.
    void PointAt(const std::shared_ptr<ActiveObject>& object);
    // The scene text shown as a message with the usual fade.
    void Message(const char* name);
    // The machete used where it only warns: that warning; any other item is not taken.
    eUseResult WarnOfMachete(const std::shared_ptr<Item>& item, const char* text);
    void Sound(const char* id) { PlaySound(id, 0, 1.0); }
    void ShowObservation(ActiveObject& object, const char* note, const char* noteText, const char* message);
    // The scene text of that name in the main scene; empty when missing.
    std::wstring MainText(const char* name) const;
    // The note of type 2 for location "A" with the localized text.
    void AddLocationNote(const char* note, const char* textId);

    sSubGame mMainScene;
    HOSubgame mHoSubgame;
    Lume::ResourceGroupRef mCampGroup;
    Lume::ResourceGroupRef mRotateGroup;
    std::function<void()> mTutorialStep;
    std::shared_ptr<Cutscene> mCutscene;
    // Seconds of idle play left before the help text; not saved.
    float mfIdleCountdown = kIdleSeconds;
};

LUME_LOCATION_KEY(TLocationA)
