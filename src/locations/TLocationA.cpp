/*
 * Runs the camp: a click or a used item reaches the handler that kLocationAObjects ties to its
 * object, and the handlers move the story on through shared flags and item members. The
 * hidden-object search yields the chest key, the chest gives the machete, the casket's rotation
 * puzzle gives the shed key, and the shed gives the torch; a cut path and the torch together open
 * the way to the next location. SetUp builds all this and then splits between a replay and a
 * four-step tutorial that keeps objects, items and bar buttons closed until its last step. Sounds,
 * birds and sky keep going by queuing themselves again.
 */
#include "locations/TLocationA.h"

#include "app/LumeAppBase.h"
#include "common/Log.h"
#include "common/MersenneTwister.h"
#include "clips/ClipBase.h"
#include "clips/Scene.h"
#include "cutscenes/Cutscene.h"
#include "game/ChangeLocationPtr.h"
#include "game/GameHost.h"
#include "game/MenuInterface.h"
#include "game/MinigamePointer.h"
#include "game/OverlayScreens.h"
#include "game/TakeUseHints.h"
#include "graphics/MemoryImage.h"
#include "minigames/RotateGame.h"
#include "objects/Inventory.h"
#include "objects/Item.h"
#include "objects/ItemsUseAnimations.h"
#include "objects/NotebookInfo.h"
#include "objects/ObjectsContainer.h"
#include "profiles/PlayerProfile.h"
#include "scene/Command.h"
#include "scene/ImageExRenderable.h"
#include "scene/ImageRenderables.h"
#include "widgets/ButtonEx.h"

#include <array>
#include <cstdlib>
#include <exception>
#include <type_traits>

LUME_SAVED_SCREEN(TLocationA)
LUME_LOCATION_FIELDS_IMPL(TLocationA)

LUME_REGISTER_HANDLER(TLocationA, mMakeBirds)
LUME_REGISTER_HANDLER(TLocationA, mMoveSky)
LUME_REGISTER_HANDLER(TLocationA, mEnableTorch)
LUME_REGISTER_HANDLER(TLocationA, mShowCutscene)
LUME_REGISTER_HANDLER(TLocationA, mOnHoCompleted)
LUME_REGISTER_HANDLER(TLocationA, mRelicsTestFunc)
LUME_REGISTER_HANDLER(TLocationA, mShedTestFunc)
LUME_REGISTER_HANDLER(TLocationA, mTentsTestFunc)
LUME_REGISTER_HANDLER(TLocationA, mClothsTestFunc)
LUME_REGISTER_HANDLER(TLocationA, mTableTestFunc)
LUME_REGISTER_HANDLER(TLocationA, mBottleTestFunc)
LUME_REGISTER_HANDLER(TLocationA, mCasketTestFunc)
LUME_REGISTER_HANDLER(TLocationA, mPathTestFunc)
LUME_REGISTER_HANDLER(TLocationA, mLargeChestTst)
LUME_REGISTER_HANDLER(TLocationA, mChestTst)
LUME_REGISTER_HANDLER(TLocationA, mChestClick)
LUME_REGISTER_HANDLER(TLocationA, mTracesTriggerFunc)
LUME_REGISTER_HANDLER(TLocationA, mPathTriggerFunc)
LUME_REGISTER_HANDLER(TLocationA, mClothsTriggerFunc)
LUME_REGISTER_HANDLER(TLocationA, mCasketTrigger)
LUME_REGISTER_HANDLER(TLocationA, mObservation1)
LUME_REGISTER_HANDLER(TLocationA, mObservation2)
LUME_REGISTER_HANDLER(TLocationA, mObservation3)
LUME_REGISTER_HANDLER(TLocationA, mExcavationsClick)
LUME_REGISTER_HANDLER(TLocationA, mObservationHint)
LUME_REGISTER_HANDLER(TLocationA, mOpenCasket)
LUME_REGISTER_HANDLER(TLocationA, mGoToNextLevelNow)
LUME_REGISTER_HANDLER(TLocationA, mMakeAnimalSound)
LUME_REGISTER_HANDLER(TLocationA, mMakeTreesSound)
LUME_REGISTER_HANDLER(TLocationA, mSpawnKey)
LUME_REGISTER_HANDLER(TLocationA, mEnterHoScene)
LUME_REGISTER_HANDLER(TLocationA, TutorialStep1)
LUME_REGISTER_HANDLER(TLocationA, TutorialStep3)

LUME_REGISTER_LOCATION(TLocationA)

namespace {

using LocationARow = LocationBase::ObjectRecord<TLocationA>;

// The camp's objects in creation order. Every one is made active; the set-up
// then turns off those that wait for the tutorial or the replay.
const LocationARow kLocationAObjects[] = {
    {"_root.tent", "path", "PathDef", &TLocationA::mPathTriggerFunc, &TLocationA::mPathTestFunc,
     &TLocationA::mPath},
    {"_root.tent", "traces", "TracesDef", &TLocationA::mTracesTriggerFunc, nullptr, &TLocationA::mTraces},
    {"_root.tent", "shed", "ShedDef", nullptr, &TLocationA::mShedTestFunc, nullptr},
    {"_root.tent", "tents", "TentsDef", nullptr, &TLocationA::mTentsTestFunc, &TLocationA::mTents},
    {"_root.tent", "cloths", "ClothsDef", &TLocationA::mClothsTriggerFunc, &TLocationA::mClothsTestFunc,
     &TLocationA::mCloths},
    {"_root.tent", "table", "TableDef", nullptr, &TLocationA::mTableTestFunc, nullptr},
    {"_root.tent", "chest", "TentChestDef", nullptr, nullptr, nullptr},
    {"_root.tent", "bottle", "BottleDef", nullptr, &TLocationA::mBottleTestFunc, nullptr},
    {"_root.tent", "casket", "CasketDef", &TLocationA::mCasketTrigger, &TLocationA::mCasketTestFunc,
     &TLocationA::mCasket},
    {"_root.dig", "wallRuins", "WallRuins", &TLocationA::mObservation1, &TLocationA::mRelicsTestFunc,
     &TLocationA::mWallRuins},
    {"_root.dig", "ruins", "Ruins", nullptr, &TLocationA::mRelicsTestFunc, nullptr},
    {"_root.dig", "statues2", "Statues2", &TLocationA::mObservation2, &TLocationA::mRelicsTestFunc,
     &TLocationA::mStatues2},
    {"_root.dig", "statues3", "Statues3", &TLocationA::mObservation2, &TLocationA::mRelicsTestFunc,
     &TLocationA::mStatues3},
    {"_root.dig", "ceramics", "Ceramics", &TLocationA::mObservation3, &TLocationA::mRelicsTestFunc,
     &TLocationA::mCeramics},
    {"_root.dig", "spade", "SpadleDef", nullptr, nullptr, &TLocationA::mSpade},
    {"_root.dig", "spatula1", "SpatulaDef1", nullptr, nullptr, nullptr},
    {"_root.dig", "spatula2", "SpatulaDef2", nullptr, nullptr, nullptr},
    {"_root.dig", "smallbrush", "SmallBrushDef", nullptr, nullptr, nullptr},
    {"_root.dig", "largebrush", "LargeBrushDef", nullptr, nullptr, nullptr},
    {"_root.chests", "LargeChest", "LargeChestDef", nullptr, &TLocationA::mLargeChestTst, nullptr},
    {"_root.chests", "Chest", "ChestDef", &TLocationA::mChestClick, &TLocationA::mChestTst,
     &TLocationA::mChest},
    {"_root", "Excavations", "ExcavationsDef", &TLocationA::mExcavationsClick, nullptr,
     &TLocationA::mExcavations},
};

// The objects the set-up turns off until the tutorial or the replay opens them.
constexpr std::shared_ptr<ActiveObject> TLocationA::*kLocationAWaiting[] = {
    &TLocationA::mCloths,   &TLocationA::mWallRuins, &TLocationA::mPath,     &TLocationA::mTraces,
    &TLocationA::mStatues2, &TLocationA::mStatues3,  &TLocationA::mCeramics,
};

// The objects a replay opens at once.
constexpr std::shared_ptr<ActiveObject> TLocationA::*kLocationAReplayOpens[] = {
    &TLocationA::mWallRuins, &TLocationA::mCloths,   &TLocationA::mPath,     &TLocationA::mTraces,
    &TLocationA::mStatues2,  &TLocationA::mStatues3, &TLocationA::mCeramics, &TLocationA::mExcavations,
};

// Skips a null member, so the member lists above can be walked without checking each object first.
void LocationASetActive(const std::shared_ptr<ActiveObject>& object, bool active)
{
    if (object)
        object->mSetActive(active);
}

// The items the camp gives: object name, type name, definition.
const TakeUseGamesBase::ItemNames kLocationAChestKey = {"ChestKey", "ChestKey", "ChestKeyDef"};
const TakeUseGamesBase::ItemNames kLocationAShedKey = {"ShedKey", "ShedKey", "ShedKeyDef"};
const TakeUseGamesBase::ItemNames kLocationAMachete = {"Machete", "Machete", "MacheteDef"};

// The first call of each ambient sound handler in a process only schedules.
bool gLocationATreesFirstCall = true;
// Both flags belong to the process, not to one location. A second camp made in the same process
// therefore plays a tree and an animal sound at once in its set-up, unless ResetAmbienceFlags ran
// in between.
bool gLocationAAnimalFirstCall = true;

const std::array<const char*, 3> kLocationATreeSounds = {"SND_COMMON_TREES_01", "SND_COMMON_TREES_02",
                                                         "SND_COMMON_TREES_03"};
const std::array<const char*, 6> kLocationAAnimalSounds = {"SND_COMMON_ANIMAL_01", "SND_COMMON_ANIMAL_02",
                                                           "SND_COMMON_ANIMAL_03", "SND_COMMON_BIRD_01",
                                                           "SND_COMMON_BIRD_02",   "SND_COMMON_BIRD_03"};

// A null item matches no type, so the use handlers fall through to eUseNotTaken without a null
// check of their own.
bool LocationAItemIs(const std::shared_ptr<Item>& item, const char* type)
{
    return item && item->msType == type;
}

// The puzzle's one-board flag and leave callback, where the puzzle class has them.
template <class Game> void LocationAConfigureRotate(Game& game, std::function<void()> onExit)
{
    // Tested at compile time on the template parameter, so a puzzle class without this member
    // still compiles and simply goes without the setting.
    if constexpr (requires { game.mbOneStage = true; })
        game.mbOneStage = true;
    if constexpr (requires { game.mOnExit = onExit; })
        game.mOnExit = std::move(onExit);
    else
        (void)onExit;
}

// The puzzle screen, when its class can be made yet; empty (logged) otherwise.
template <class Game> std::shared_ptr<Game> LocationAMakeRotate(Lume::LumeAppBase* app)
{
    // The choice is made at compile time because make_shared on an abstract class would not
    // compile. The caller gets null then and must check for it.
    if constexpr (std::is_abstract_v<Game>) {
        (void)app;
        Lume::LogFormat("TLocationA: the rotation puzzle cannot be opened - its screen is not available");
        return nullptr;
    } else {
        auto game = std::make_shared<Game>(app, "properties/SceneA_Rotate.xml");
        // The weak self pointer can be filled only once a shared pointer owns the object, so it is
        // set here and not by the puzzle's constructor.
        game->mWeakSelf = game;
        return game;
    }
}

void LocationASetText(const std::shared_ptr<ActiveObject>& object, const std::wstring& text)
{
    if (object)
        object->SetMessageText(text);
}

} // namespace

// --- Construction -------------------------------------------------------------------

TLocationA::TLocationA(Lume::LumeAppBase* app) : LocationBase(app)
{
    // The two group members below are taken by position, so the order of the names given here has
    // to agree with indexes 0 and 1.
    BuildFrame({&mMainScene, &mHoSubgame.GetSubGame()}, {"RotateGame", "CampGame"});
    mRotateGroup = mGroups[0].second;
    mCampGroup = mGroups[1].second;
    mbTutorialDone = false;
    mbHelpHintShown = false;
    mbHoDone = false;
}

// Repeats the body of the constructor above, without an app. A change to the frame, the groups or
// the starting flags has to be made in both.
TLocationA::TLocationA() : LocationBase()
{
    BuildFrame({&mMainScene, &mHoSubgame.GetSubGame()}, {"RotateGame", "CampGame"});
    mRotateGroup = mGroups[0].second;
    mCampGroup = mGroups[1].second;
    mbTutorialDone = false;
    mbHelpHintShown = false;
    mbHoDone = false;
}

// Lets go of the objects, item slots, container and inventory before the scene is cleared, because
// the objects of a shared part point into that scene.
TLocationA::~TLocationA()
{
    mMainScene.mObjects.clear();
    mMainScene.mItemSlots.clear();
    mMainScene.mObjectsContainer.reset();
    mInventory.reset();
    mHeldItem.reset();
    if (mMainScene.mScene)
        mMainScene.mScene->Clear();
}

// Drops this class's hints, objects, clips and puzzle before the base and the main sub-scene are
// reset, then puts the story flags listed below back to their starting values, with the casket
// locked. SetUp begins with it, so an object or clip from an earlier set-up is not carried into
// the new scene.
void TLocationA::Reset()
{
    mCasketHint.reset();
    mExcavationsHint.reset();
    mTutorialStep = nullptr;
    mWallRuins.reset();
    mPath.reset();
    mTents.reset();
    mSpade.reset();
    mChest.reset();
    mCloths.reset();
    mCasket.reset();
    mStatues2.reset();
    mStatues3.reset();
    mCeramics.reset();
    mTraces.reset();
    mExcavations.reset();
    mRotateGame.reset();
    mBirdsL.reset();
    mBirdsR.reset();
    mBirdsU.reset();
    mCasketPointer.reset();
    mExitArrow.reset();
    mSky1.reset();
    mSky2.reset();
    mMainScene.mObjects.clear();
    mHoSubgame.Reset();
    LocationBase::Reset();
    mMainScene.Reset();
    mbChestOpened = false;
    mbCasketLocked = true;
    mbCasketOpened = false;
    mbReserved = false;
    mbTorchTaken = false;
    mbSignNoteAdded = false;
    mbClothsNoteAdded = false;
    mbPathCleared = false;
    mbTutorialDone = false;
    mbHelpHintShown = false;
    mbTutorialStarted = false;
    mfIdleCountdown = kIdleSeconds;
}

// The hidden-object game is offered the held item first; the base handling follows whether or not
// it was collected there.
void TLocationA::OnItemTaken(bool fromContainer, bool fromScene)
{
    mHoSubgame.TryCollectHeldItem();
    LocationBase::OnItemTaken(fromContainer, fromScene);
}

// --- Arrival --------------------------------------------------------------------------

void TLocationA::OnArrival()
{
    // A profile that has seen the cutscene goes straight to Start. Without a profile nothing can
    // remember it, so the cutscene is queued on each arrival.
    const std::shared_ptr<PlayerProfile> profile = GetActiveProfile();
    if (profile && profile->GetBool(kCutsceneSeen, false)) {
        Start();
        return;
    }
    GetCommandManager().AddCall(Lume::BindMember(&TLocationA::mShowCutscene, this), 0.0f, 0.0f);
    // Marked when the showing is queued, not when it ends, so a cutscene that was left early or
    // could not be made is not tried again for this profile.
    if (profile)
        profile->SetBool(kCutsceneSeen, true);
}

void TLocationA::mShowCutscene()
{
    // The try covers the making of the cutscene alone. A failure there leads straight to Start; an
    // exception from pushing the screen later on is not caught here.
    try {
        mCutscene = std::make_shared<Cutscene>(GetApp(), kCutsceneFile);
    } catch (const std::exception& error) {
        // Without the cutscene's resources the camp is built at once.
        Lume::LogFormat("TLocationA: the opening cutscene cannot be shown - %s", error.what());
        Start();
        return;
    }
    mCutscene->mWeakSelf = mCutscene;
    mCutscene->SetUseFade(true);
    if (Lume::LumeAppBase* app = AppOrGlobal())
        app->PushScreen(mCutscene, false);
    QueueScreenStep(kStepStart, 0.0f);
}

// --- Set-up ---------------------------------------------------------------------------

void TLocationA::SetUp()
{
    // The order matters: the scene is loaded before its objects and clips are looked up, the
    // objects exist before the pointers and handlers that use them, and the branch on the profile
    // comes after every object has its first state. The request to load a saved state stays last,
    // once the camp stands as a new game would have it.
    Reset();
    SetCurrentSubGame(&mMainScene);
    SelectPlayList();
    SetStatisticsCounts(3, 0);
    LoadTexts(kTextsFile);
    LoadTexts(kTutorialTextsFile);
    LoadSubScene(mMainScene, kSceneFile);
    SetCurrentSubGame(&mMainScene);

    CreateObjects<TLocationA>(this, kLocationAObjects);
    // The search site stays closed until TutorialStep3 or the replay branch below turns it on.
    LocationASetActive(mExcavations, false);
    if (mExcavations && mExcavations->GetButton())
        mExcavations->GetButton()->SetOverCursor(kExcavationsCursor);

    // Their notes go into the notebook now; the texts they show are closed.
    if (mCloths)
        mClothsTriggerFunc(*mCloths);
    // The trigger is called as if the object had been clicked. It also gives the path its text
    // through AddSignNote, so it needs the path object made above.
    if (mTraces)
        mTracesTriggerFunc(*mTraces);
    CloseMessages();
    for (const auto member : kLocationAWaiting)
        LocationASetActive(this->*member, false);

    const std::shared_ptr<Scene>& scene = mMainScene.mScene;
    mBirdsL = scene->FindObject("_root.birdsL");
    mBirdsR = scene->FindObject("_root.birdsR");
    mBirdsU = scene->FindObject("_root.birdsU");
    mSky1 = scene->FindObject("_root.sky1");
    mSky2 = scene->FindObject("_root.sky2");

    // The first call both moves the sky and queues the next move. It needs the two halves found
    // just above: with either missing it returns before queuing, and the sky stands still from
    // then on.
    mMoveSky();
    PrepareSky();
    // The remainder is 0 to 4, so the first flock comes 2 to 6 seconds after the set-up.
    AddCommand(Lume::BindMember(&TLocationA::mMakeBirds, this), 0.0f,
               2.0f + static_cast<float>(Lume::RandomNext() % 5));

    // The torch waits in the bar until the shed is opened.
    ShowTorchInBar(false);

    // The casket pointer is enabled later, by the replay branch below or by mOnHoCompleted, and
    // the exit arrow by mPathTestFunc once the path is cut.
    mCasketPointer = CreateMinigamePointer("M1", mCasket, false);
    mExitArrow = CreateChangeLocationPtr("MacroB", "ArrowL", "SND_COMMON_MACRO_PTR", mPath, false);

    mHoSubgame.LoadElements(kHoSceneFile, GetSharedThis());
    mHoSubgame.SetOnFinished(Lume::BindMember(&TLocationA::mOnHoCompleted, this));

    EnterFirstSubScene(mMainScene);

    // The large count keeps ordinary clicks from using this hint up; mOnHoCompleted sets it to 0
    // when the search is done. The chest key's hint names id 10 as the one required before it, so
    // the two are tied by that number.
    mExcavationsHint = AddClickHint(10, &mMainScene, "Excavations", 99999);
    AddUseHint(20, &mMainScene, "ChestKey", "Chest", 1, MakeRequiredHint(10));
    // Works like the excavations hint, with mOpenCasket setting the count to 0. The shed key's
    // hint requires this one and the machete's hint requires the shed key's, in the order in which
    // the items are won.
    mCasketHint = AddClickHint(30, &mMainScene, "casket", 99999);
    AddUseHint(40, &mMainScene, "ShedKey", "shed", 1, MakeRequiredHint(30));
    AddUseHint(50, &mMainScene, "Machete", "path", 1, MakeRequiredHint(40));
    AddClickHint(30, &mMainScene, "path", 1, MakeRequiredHint(50));

    LoadCriticalMoments(kCriticalMomentsFile);

    mMakeAnimalSound();
    mMakeTreesSound();

    // Without a profile (only tests arrive so) the location plays as for a new one.
    const std::shared_ptr<PlayerProfile> profile = GetActiveProfile();
    // A missing profile counts as a tutorial not done, so the location then takes the tutorial
    // branch below.
    mbTutorialDone = profile && ProfileHasCompleted("TLocationA");
    if (!mbTutorialDone)
        mbHelpHintShown = profile && profile->GetBool(kHelpHintShown, false);
    else
        mbHelpHintShown = true;

    // On a replay the casket and the excavations are open from the start, so the player may solve
    // the puzzle before or after the search.
    if (mbTutorialDone) {
        mChestKey.reset();
        if (mCasketPointer)
            mCasketPointer->mMinigamePointerEnable(true);
        for (const auto member : kLocationAReplayOpens)
            LocationASetActive(this->*member, true);
    } else {
        // Step 1 is stored here but not queued. OnMessageClosed queues it when a message is closed
        // before the tutorial has begun.
        mTutorialStep = Lume::BindMember(&TLocationA::TutorialStep1, this);
        // The casket comes back in mOnHoCompleted, not with the end of the tutorial. The glimmer
        // and the three bar buttons closed below come back in TutorialStep4.
        LocationASetActive(mCasket, false);
        SetGlimmerEnabled(false);
        if (mMenu) {
            for (const std::shared_ptr<Lume::ButtonEx>& button :
                 {mMenu->GetNoteButton(), mMenu->GetTrophiesButton(), mMenu->GetQuestionButton()}) {
                if (button)
                    button->SetHitWhenHidden(false);
            }
        }
    }

    DiscoverInNotebook("A");
    RequestLoadState();
}

// --- Handlers the set-up needs --------------------------------------------------------

std::wstring TLocationA::MainText(const char* name) const
{
    // Before the scene is loaded the result is empty, and an empty string is also the fallback
    // handed to the lookup, so callers need no check.
    return mMainScene.mScene ? mMainScene.mScene->GetWString(name, std::wstring()) : std::wstring();
}

// Without a notebook nothing is added. Without an app the note still goes in, but with an empty
// text.
void TLocationA::AddLocationNote(const char* note, const char* textId)
{
    Lume::NotebookInfo* notebook = Lume::GetGameHost().GetNotebookInfo();
    if (notebook == nullptr)
        return;
    Lume::LumeAppBase* app = AppOrGlobal();
    notebook->AddNote(2, "A", note, app != nullptr ? app->GetString(textId) : std::wstring());
}

void TLocationA::mClothsTriggerFunc(ActiveObject& object)
{
    (void)object;
    // The flag makes this a one-time handler. SetUp's own call uses it up, so a later click on the
    // cloths changes nothing here.
    if (mbClothsNoteAdded)
        return;
    mbClothsNoteAdded = true;
    LocationASetText(mTents, MainText("EmptyTentHint"));
    AddLocationNote("A_SignHint0", "A_NOTE_TRACE_1");
}

void TLocationA::mTracesTriggerFunc(ActiveObject& object)
{
    (void)object;
    // The text is set on each call, but the note goes in once, guarded by mbSignNoteAdded.
    LocationASetText(mTraces, MainText("SignHint2"));
    if (!mbSignNoteAdded)
        AddSignNote();
}

void TLocationA::AddSignNote()
{
    // mPathTestFunc empties the path's text when it is cut. Without this test a late note would
    // put the dense-path text back on an open path.
    if (!mbPathCleared)
        LocationASetText(mPath, MainText("PathDenseHint"));
    mbSignNoteAdded = true;
    AddLocationNote("A_SignHint1", "A_NOTE_TRACE_2");
}

// --- Messages and sounds -------------------------------------------------------------

void TLocationA::Message(const char* name)
{
    ShowMessage(MainText(name), kMessageFade);
}

// Puts both flags back, so that the next set-up schedules the ambience without a sound, as in a
// fresh process.
void TLocationA::ResetAmbienceFlags()
{
    gLocationATreesFirstCall = true;
    gLocationAAnimalFirstCall = true;
}

// --- Use handlers that only warn ------------------------------------------------------

eUseResult TLocationA::WarnOfMachete(const std::shared_ptr<Item>& item, const char* text)
{
    // Shared by the objects that take no item. The machete gets a message and eUseWarning, with
    // the item reference left as it was; another item, or none, gives eUseNotTaken and no message.
    if (!LocationAItemIs(item, "Machete"))
        return eUseNotTaken;
    Message(text);
    return eUseWarning;
}

eUseResult TLocationA::mBottleTestFunc(ActiveObject&, std::shared_ptr<Item>& item)
{
    return WarnOfMachete(item, "BottleWarning");
}

eUseResult TLocationA::mTableTestFunc(ActiveObject&, std::shared_ptr<Item>& item)
{
    return WarnOfMachete(item, "FuriedWarning");
}

eUseResult TLocationA::mClothsTestFunc(ActiveObject&, std::shared_ptr<Item>& item)
{
    return WarnOfMachete(item, "FuriedWarning");
}

eUseResult TLocationA::mTentsTestFunc(ActiveObject&, std::shared_ptr<Item>& item)
{
    return WarnOfMachete(item, "FuriedWarning");
}

eUseResult TLocationA::mRelicsTestFunc(ActiveObject&, std::shared_ptr<Item>& item)
{
    return WarnOfMachete(item, "RelicsWarning");
}

// This chest has no item that opens it: the small chest's key and the machete each bring a
// warning, and the rest, the shed key included, is not taken.
eUseResult TLocationA::mLargeChestTst(ActiveObject&, std::shared_ptr<Item>& item)
{
    if (LocationAItemIs(item, "ChestKey"))
        Message("KeyNotFit");
    else if (LocationAItemIs(item, "Machete"))
        Message("ChestWarning");
    else
        return eUseNotTaken;
    return eUseWarning;
}

// No item opens the casket, since only the puzzle does that through mOpenCasket. The machete and
// the chest key get a different text once it is open; the shed key has one text for both cases.
eUseResult TLocationA::mCasketTestFunc(ActiveObject&, std::shared_ptr<Item>& item)
{
    if (LocationAItemIs(item, "Machete")) {
        Message(mbCasketOpened ? "CasketWarningB" : "CasketWarningA");
    } else if (LocationAItemIs(item, "ChestKey")) {
        Sound("SND_COMMON_WRONG_KEY");
        Message(mbCasketOpened ? "CasketOpenedWarning" : "CasketKeyWarning");
    } else if (LocationAItemIs(item, "ShedKey")) {
        Message("CasketKey2Warning");
    } else {
        return eUseNotTaken;
    }
    return eUseWarning;
}

// --- The chest, the shed, the torch and the path --------------------------------------

eUseResult TLocationA::mChestTst(ActiveObject& object, std::shared_ptr<Item>& item)
{
    // The right key is used up, the machete appears and mbChestOpened is set, which silences
    // mChestClick and changes the text for a wrong key later on.
    if (LocationAItemIs(item, "ChestKey")) {
        object.SetMessageText(MainText("OpenedChestContext"));
        // The item came by reference, so this clears the caller's pointer too. Together with the
        // member below, both references to the key known here are gone.
        item.reset();
        mChestKey.reset();
        CreateItemOnScreen(kLocationAMachete, 300, 300, mMachete, true);
        if (mMachete) {
            mMachete->SetUseAnimation(Lume::BindFree(&ItemsUseAnimations::mMacheteAnim));
            // While the tutorial is running the machete can be seen but not taken. TutorialStep4
            // makes it takeable and then lets go of the member, so mMachete has to keep pointing
            // at it until then.
            if (mbTutorialStarted && !mbTutorialDone)
                mMachete->mbTakeable = false;
        }
        SpawnParticlesAtObject("PARTICLE_JEWEL_SPARKLE", "_root.chests.Chest", true);
        Sound("SND_COMMON_CHEST_OPEN_01");
        SetVisible("_root.BoxOpened", true);
        mbChestOpened = true;
        return eUseUsed;
    }
    if (LocationAItemIs(item, "Machete")) {
        Message("ChestWarning2");
        return eUseWarning;
    }
    // The shed key never opens this chest, but the text depends on whether the chest is already
    // open.
    if (LocationAItemIs(item, "ShedKey")) {
        Sound("SND_COMMON_WRONG_KEY");
        Message(mbChestOpened ? "ChestOpenedWarning" : "KeyNotFit");
        return eUseWarning;
    }
    return eUseNotTaken;
}

void TLocationA::mChestClick(ActiveObject&)
{
    // Sounds like a locked lid being tried, so it stops once the chest is open.
    if (!mbChestOpened)
        Sound("SND_COMMON_CHEST_TRY");
}

eUseResult TLocationA::mShedTestFunc(ActiveObject& object, std::shared_ptr<Item>& item)
{
    if (LocationAItemIs(item, "ShedKey")) {
        // The missing use handler is also the saved sign of an opened shed: OnStateLoaded looks
        // for it to decide whether the torch is still owed. Another way of marking the shed as
        // open would have to be followed there.
        object.mOnUse = nullptr;
        object.SetMessageText(MainText("OpenedShedHint"));
        item.reset();
        mShedKey.reset();
        if (mMainScene.mScene) {
            if (const std::shared_ptr<ClipBase> doors = mMainScene.mScene->FindObject("_root.DoorsOpened")) {
                // The doors are shown through their image content. A missing clip or content of
                // another type is passed over, and the shed still counts as opened.
                if (const auto image =
                        std::dynamic_pointer_cast<Lume::TImageExRenderable>(doors->GetContent()))
                    image->SetVisible(true);
            }
        }
        SetMajorHintScene(mCriticalMoments);
        // The torch is given when the hint screen is hidden, not at once, so it lights up in the
        // bar where the player can see it. This callback is not part of a saved state, which is
        // why OnStateLoaded can give the torch as well.
        if (mMajorHintScreen)
            mMajorHintScreen->SetOnHidden(Lume::BindMember(&TLocationA::mEnableTorch, this));
        Sound("SND_COMMON_SHED_OPEN");
        Sound("SND_COMMON_TORCH_GET");
        return eUseUsed;
    }
    if (LocationAItemIs(item, "ChestKey")) {
        Sound("SND_COMMON_BAD_KEY");
        Message("KeyNotFit");
        return eUseWarning;
    }
    if (LocationAItemIs(item, "Machete")) {
        Message("ShedWarning1");
        return eUseWarning;
    }
    return eUseNotTaken;
}

// Does nothing without a menu bar or without its scene, so SetUp and OnStateLoaded may call it in
// either case.
void TLocationA::ShowTorchInBar(bool shown)
{
    if (!mMenu)
        return;
    if (const std::shared_ptr<Scene> barScene = mMenu->GetScene())
        SetVisibleIn("_root.Torch", barScene.get(), shown);
}

void TLocationA::mEnableTorch()
{
    // Set before the bar is looked at, so the way to the next location opens even when there is no
    // bar to show the torch in.
    mbTorchTaken = true;
    ShowTorchInBar(true);
    const std::shared_ptr<Scene> barScene = mMenu ? mMenu->GetScene() : nullptr;
    if (!barScene)
        return;
    if (const std::shared_ptr<ClipBase> torch = barScene->FindObject("_root.Torch")) {
        // The particles start at the torch's world position, read from the bar's own scene.
        const Lume::LumeVector2 at = torch->GetWorldPosition();
        TGameBaseWidget::SpawnParticles("PARTICLE_COMMON_TORCH", at.x, at.y, true);
    }
}

eUseResult TLocationA::mPathTestFunc(ActiveObject& object, std::shared_ptr<Item>& item)
{
    if (!LocationAItemIs(item, "Machete"))
        return eUseNotTaken;
    Message("PathCleared");
    // With the handler gone the path takes no second cut. The click handler stays, because
    // clicking the cleared path is what leaves the camp.
    object.mOnUse = nullptr;
    object.SetMessageText(std::wstring());
    mbPathCleared = true;
    Fade("_root.Jungle", 0.0f, false);
    Sound("SND_COMMON_BUSH_CUT_01");
    // The arrow appears with the cut path even if the torch is still missing; mPathTriggerFunc
    // checks the torch when the path is clicked.
    if (mExitArrow)
        mExitArrow->SetEnabled(true);
    return eUseUsed;
}

void TLocationA::mPathTriggerFunc(ActiveObject&)
{
    // Two conditions guard the exit, in this order: an uncut path ignores the click, and a cut
    // path without the torch shows a warning. With both met the change of location is queued half
    // a second ahead.
    if (!mbPathCleared)
        return;
    if (!mbTorchTaken) {
        Message("NeedTorchWarning");
        return;
    }
    ScheduleNextLevel(0.5f);
}

void TLocationA::ScheduleNextLevel(float delay)
{
    AddCommand(Lume::BindMember(&TLocationA::mGoToNextLevelNow, this), 0.0f, delay);
}

void TLocationA::mGoToNextLevelNow()
{
    GoToNextLocation("TLocationB");
}

// --- Observations ---------------------------------------------------------------------

void TLocationA::ShowObservation(ActiveObject& object, const char* note, const char* noteText,
                                 const char* message)
{
    // Taking the click handler away makes each object reveal its observation once.
    object.mOnClick = nullptr;
    Lume::LumeAppBase* app = AppOrGlobal();
    const Lume::LumeVector2 at = object.GetPosition();
    RevealObservable(at.x, at.y, "A", note, app != nullptr ? app->GetString(noteText) : std::wstring(),
                     MainText(message), kMessageFade);
    // The general lesson on observations waits until this observation's own text is closed, so the
    // two boxes do not overlap.
    mOnMessageClosed = Lume::BindMember(&TLocationA::mObservationHint, this);
}

void TLocationA::mObservation1(ActiveObject& object)
{
    ShowObservation(object, "A_Observation1", "A_NOTE_OBS_1", "Observation1");
}

// Both statue objects use this handler and so give the same note id and text, while each loses
// only its own click handler.
void TLocationA::mObservation2(ActiveObject& object)
{
    ShowObservation(object, "A_Observation2", "A_NOTE_OBS_2", "Observation2");
}

void TLocationA::mObservation3(ActiveObject& object)
{
    ShowObservation(object, "A_Observation3", "A_NOTE_OBS_3", "Observation3");
}

void TLocationA::mObservationHint()
{
    // The mark in the profile limits the lesson to one showing per profile, whichever observation
    // is found first.
    if (ProfileHasCompleted("ObservationTutorial"))
        return;
    // No arrow follows this text: a click anywhere closes it (and unlocks the
    // bar), as the start box closes.
    ShowTutorialStart(MainText("TutorialHint9"), nullptr, true, true);
    MarkProfileCompleted("ObservationTutorial");
}

// --- The casket and its puzzle --------------------------------------------------------

void TLocationA::mCasketTrigger(ActiveObject&)
{
    // mOpenCasket clears the lock, so the puzzle cannot be entered again after it is solved.
    if (!mbCasketLocked)
        return;
    // The puzzle screen is made on the first click and kept, so leaving it and clicking again
    // brings back the same object and not a new one.
    if (!mRotateGame) {
        mRotateGame = LocationAMakeRotate<TRotateGame>(AppOrGlobal());
        if (!mRotateGame)
            return;
        // The puzzle may outlive the camp on the screen stack: it calls back only while the camp lives.
        const std::weak_ptr<TakeUseGamesBase> self = GetSharedThis();
        mRotateGame->mOnStage = [self](int, bool allDone) {
            // The static cast holds because the weak pointer was taken from this very TLocationA.
            if (const std::shared_ptr<TakeUseGamesBase> camp = self.lock())
                static_cast<TLocationA&>(*camp).OnRotateGameFinished(allDone);
        };
        LocationAConfigureRotate(*mRotateGame, [self] {
            if (const std::shared_ptr<TakeUseGamesBase> camp = self.lock())
                static_cast<TLocationA&>(*camp).OnRotateGameLeft();
        });
    }
    mfIdleCountdown = kIdleSeconds;
    // FadeIn returns how long the fade lasts, and the puzzle is pushed after that time, when the
    // camp is covered.
    const float t = FadeIn();
    PushScreenAfter(mRotateGame, t);
}

void TLocationA::OnRotateGameFinished(bool allDone)
{
    // A report without allDone is ignored. The casket opens from a command of the camp 0.1 seconds
    // later and not from inside the puzzle's callback.
    if (allDone)
        AddCommand(Lume::BindMember(&TLocationA::mOpenCasket, this), 0.0f, 0.1f);
}

void TLocationA::OnRotateGameLeft()
{
    // The wait starts afresh on leaving the puzzle, so the help text does not come up the moment
    // the player is back.
    mfIdleCountdown = kIdleSeconds;
}

void TLocationA::mOpenCasket()
{
    // The pointer doubles as the sign that the casket is still to be opened. It is dropped at the
    // end, so a second call stops here and makes no second shed key.
    if (!mCasketPointer)
        return;
    mbCasketLocked = false;
    LocationASetText(mCasket, std::wstring());
    CreateItemOnScreen(kLocationAShedKey, 980, 390, mShedKey, true);
    mbCasketOpened = true;
    if (mCasket)
        mCasket->mOnClick = nullptr;
    // As with the machete, the key stays fixed in place during the tutorial, and TutorialStep4
    // frees it through mShedKey.
    if (mbTutorialStarted && !mbTutorialDone) {
        mfIdleCountdown = kIdleSeconds;
        if (mShedKey)
            mShedKey->mbTakeable = false;
    }
    // A count of 0 finishes the casket hint and so lets the shed key's hint, which requires it,
    // come into play.
    if (mCasketHint)
        mCasketHint->SetCount(0);
    Sound("SND_COMMON_CHEST_OPEN_02");
    SetVisible("_root.casket", true);
    mCasketPointer->mMinigamePointerEnable(false);
    mCasketPointer.reset();
}

// --- The hidden-object search ---------------------------------------------------------

void TLocationA::mExcavationsClick(ActiveObject&)
{
    if (!mbHoDone)
        EnterHoSearch();
}

void TLocationA::EnterHoSearch()
{
    const float t = FadeIn();
    // The command carries an empty call and serves as a timer: the search is entered from its
    // finish callback, after the fade of t. If no command was made, the camp stays as it is.
    const std::shared_ptr<TCommand> command = QueueDelayedCall({}, t);
    if (!command)
        return;
    command->AddFinishCallback(Lume::BindMember(&TLocationA::mEnterHoScene, this));
}

void TLocationA::mEnterHoScene()
{
    GoToSubGame(&mHoSubgame.GetSubGame());
    mHoSubgame.SetActiveScene(&mHoSubgame.GetSubGame());
}

void TLocationA::mOnHoCompleted()
{
    // The chest key is made in the callback handed over here, while the flag, the hint and the
    // casket below are changed at once.
    ReturnFromSearch(mMainScene, mHoSubgame, [this] { mSpawnKey(); });
    mbHoDone = true;
    // The site is switched off for good and its button loses the special cursor that SetUp gave
    // it, as there is nothing left to search.
    if (mExcavations) {
        mExcavations->mSetActive(false);
        if (mExcavations->GetButton())
            mExcavations->GetButton()->SetOverCursor(0);
    }
    if (mExcavationsHint)
        mExcavationsHint->SetCount(0);
    // The casket's pointer follows 2 seconds later, which leaves time for the return to the camp
    // and the new key.
    if (mCasketPointer)
        QueueDelayedCall(
            Lume::BindMember(&MinigamePointer::mMinigamePointerEnable, mCasketPointer.get(), true), 2.0f);
    LocationASetActive(mCasket, true);
}

void TLocationA::mSpawnKey()
{
    CreateItemOnScreen(kLocationAChestKey, 0, 0, mChestKey, true);
    RefreshHeldItem();
    // The member is let go because nothing in the tutorial has to unlock this key later, unlike
    // the machete and the shed key.
    mChestKey.reset();
}

// --- Tutorial -------------------------------------------------------------------------

void TLocationA::OnMessageClosed()
{
    // The first closed message starts the tutorial, and the flag set below keeps later ones from
    // starting it again. A replay never gets past this line.
    if (mbTutorialStarted || mbTutorialDone)
        return;
    mTutorialStep = Lume::BindMember(&TLocationA::TutorialStep1, this);
    AddCommand(mTutorialStep, 0.0f, 0.5f);
    mbTutorialStarted = true;
}

void TLocationA::OnStateLoaded()
{
    // The torch's close callback is not saved: an open shed without the torch gives it now.
    const std::shared_ptr<ActiveObject> shed = [this] {
        // The shed is looked up by name because its row in kLocationAObjects has no member to hold
        // it.
        for (const std::shared_ptr<ActiveObject>& object : mMainScene.mObjects)
            if (object && object->GetName() == "shed")
                return object;
        return std::shared_ptr<ActiveObject>();
    }();
    // An opened shed has no use handler, as mShedTestFunc removes it. mEnableTorch sets
    // mbTorchTaken, so the call below then shows the torch.
    if (shed && !shed->mOnUse && !mbTorchTaken)
        mEnableTorch();
    // The load made the bar anew, its torch shown: a torch not given yet waits.
    ShowTorchInBar(mbTorchTaken);

    // The tutorial does not resume in the middle. The casket, the excavations, the pointer and the
    // bar buttons are closed again as in SetUp, and step 1 is queued 2 seconds ahead.
    if (mbTutorialDone)
        return;
    mTutorialStep = nullptr;
    LocationASetActive(mCasket, false);
    LocationASetActive(mExcavations, false);
    if (mCasketPointer)
        mCasketPointer->mMinigamePointerEnable(false);
    if (mMenu) {
        for (const std::shared_ptr<Lume::ButtonEx>& button :
             {mMenu->GetNoteButton(), mMenu->GetTrophiesButton(), mMenu->GetQuestionButton()}) {
            if (button)
                button->SetHitWhenHidden(false);
        }
    }
    AddCommand(Lume::BindMember(&TLocationA::TutorialStep1, this), 0.0f, 2.0f);
}

void TLocationA::PointAt(const std::shared_ptr<ActiveObject>& object)
{
    // The arrow is given whatever mTutorialStep holds now, so a step has to store its successor
    // there before it calls this.
    PointTutorialArrowAtObject(object.get(), mTutorialStep, 0);
}

// Steps 1 and 3 show a box and an arrow and wait for the player; steps 2 and 4 close them. Each
// step stores the next one in mTutorialStep, so the order of the whole chain lies in these
// assignments.
void TLocationA::TutorialStep1()
{
    ShowTutorialStart(MainText("TutorialHint1"), nullptr, false, true);
    mTutorialStep = Lume::BindMember(&TLocationA::TutorialStep2, this);
    PointAt(mChest);
}

void TLocationA::TutorialStep2()
{
    CloseTutorial();
    mTutorialStep = Lume::BindMember(&TLocationA::TutorialStep3, this);
    // Nothing is on screen between the two boxes, so step 3 comes from a timer of 2 seconds and
    // not from an arrow.
    AddCommand(mTutorialStep, 0.0f, 2.0f);
}

void TLocationA::TutorialStep3()
{
    ShowTutorialStart(MainText("TutorialHint2"), nullptr, false, true);
    // The site has to be active before the arrow points at it, since the player is now asked to
    // click it.
    LocationASetActive(mExcavations, true);
    mIsExclusiveHitTarget = true;
    mTutorialStep = Lume::BindMember(&TLocationA::TutorialStep4, this);
    PointAt(mExcavations);
}

void TLocationA::TutorialStep4()
{
    // Undoes the locks of the tutorial branch in SetUp, except for the casket, which stays closed
    // until the search is finished. The profile mark makes the next set-up a replay.
    CloseTutorial();
    mTutorialStep = nullptr;
    for (const auto member : kLocationAWaiting)
        LocationASetActive(this->*member, true);
    // The list holds the addresses of the members, so the reset clears the members themselves and
    // not copies of them. An item not won yet is null and is skipped.
    for (std::shared_ptr<Item>* item : {&mShedKey, &mMachete}) {
        if (*item) {
            (*item)->mbTakeable = true;
            item->reset();
        }
    }
    if (mMenu) {
        for (const std::shared_ptr<Lume::ButtonEx>& button :
             {mMenu->GetNoteButton(), mMenu->GetTrophiesButton(), mMenu->GetQuestionButton()}) {
            if (button)
                button->SetHitWhenHidden(true);
        }
    }
    MarkProfileCompleted("TLocationA");
    mfIdleCountdown = kIdleSeconds;
    // From here on items won later are made takeable at once, and UpdateLocation begins to count
    // down to the help text.
    mbTutorialDone = true;
    SetGlimmerEnabled(true);
}

// --- The help text --------------------------------------------------------------------

void TLocationA::UpdateLocation()
{
    // The cursor of the search is updated on each call; the rest runs only after the tutorial,
    // until the help text has been shown, and with a menu bar present.
    mHoSubgame.UpdateCursor();
    if (!mbTutorialDone || mbHelpHintShown || !mMenu)
        return;
    // Each call takes off a fixed 0.01, so 100 calls use up one unit of kIdleSeconds, whatever
    // real time lies between them.
    mfIdleCountdown -= 0.01f;
    // The bar is busy while it changes mode, blocks input or an item flies into it.
    const bool barBusy = mMenu->IsModeChanging() || mMenu->IsInputBlocked() ||
                         (mInventory && !mInventory->GetIncoming().empty());
    // An interruption starts the full wait again and does not merely pause it, so the help text
    // needs an unbroken quiet stretch.
    if (barBusy || IsTutorialBoxVisible() || IsMessageBoxVisible()) {
        mfIdleCountdown = kIdleSeconds;
        return;
    }
    if (mfIdleCountdown > 0.0f)
        return;
    // Set before the text is shown and also stored in the profile, so the help comes up once per
    // profile and not again on a later visit.
    mbHelpHintShown = true;
    if (const std::shared_ptr<PlayerProfile> profile = GetActiveProfile())
        profile->SetBool(kHelpHintShown, true);
    RefreshHeldItem();
    Lume::LumeAppBase* app = AppOrGlobal();
    ShowTutorialTextAt(app != nullptr ? app->GetString("A_TUTORIAL_HINT_10") : std::wstring(), 50.0f, 50.0f,
                       nullptr, true);
}

// --- Ambience -------------------------------------------------------------------------

void TLocationA::mMakeTreesSound()
{
    if (!gLocationATreesFirstCall) {
        const char* sound = kLocationATreeSounds[Lume::RandomNext() % kLocationATreeSounds.size()];
        // The remainder is 0 to 2, so the last argument is 0.4, 0.5 or 0.6.
        PlaySound(sound, 0, double(std::rand() % 3 + 4) / 10.0);
    }
    // The handler queues itself again 3 to 12 seconds ahead, on the silent first call too; without
    // this the ambience would end after one sound.
    AddCommand(Lume::BindMember(&TLocationA::mMakeTreesSound, this), 0.0f,
               3.0f + float(Lume::RandomNext() % 10));
    gLocationATreesFirstCall = false;
}

void TLocationA::mMakeAnimalSound()
{
    // Has a flag of its own, so the tree sounds and the animal sounds start and repeat
    // independently, with the same range of delays.
    if (!gLocationAAnimalFirstCall) {
        const char* sound = kLocationAAnimalSounds[Lume::RandomNext() % kLocationAAnimalSounds.size()];
        PlaySound(sound, 0, double(std::rand() % 3 + 4) / 10.0);
    }
    AddCommand(Lume::BindMember(&TLocationA::mMakeAnimalSound, this), 0.0f,
               3.0f + float(Lume::RandomNext() % 10));
    gLocationAAnimalFirstCall = false;
}

void TLocationA::mMakeBirds()
{
    const std::uint32_t side = Lume::RandomNext() % 2;
    // If the chosen flock is missing from the scene, nothing flies this time, but the sound is
    // still played and the next flight is still queued.
    if (side == 1 && mBirdsR) {
        const float vy = -(5.0f + 2.0f * float(Lume::RandomNext() % 5));
        const float vx = 90.0f + 4.0f * float(Lume::RandomNext() % 10);
        // The last flight left the clip at its far end, so it is put back at its start first. The
        // flight takes 7 seconds and the next is at least 12 away, so it is over by then. At the
        // lowest speed of 90 the flock goes from x 200 to 200 + 90 * 7 = 830.
        mBirdsR->GetTransform()->SetTranslation(200.0f, 40.0f);
        MoveTransform(mBirdsR->GetTransform(), vx, vy, 7.0f, 0.0f, true);
    } else if (side == 0 && mBirdsL) {
        const float vy = -(5.0f + 2.0f * float(Lume::RandomNext() % 5));
        // This flock flies the other way at 90 to 106, a narrower range than the 90 to 126 of the
        // other one.
        const float vx = -(90.0f + 4.0f * float(Lume::RandomNext() % 5));
        mBirdsL->GetTransform()->SetTranslation(650.0f, 40.0f);
        MoveTransform(mBirdsL->GetTransform(), vx, vy, 7.0f, 0.0f, true);
    }
    Sound("SND_COMMON_BIRDS");
    AddCommand(Lume::BindMember(&TLocationA::mMakeBirds, this), 0.0f, 12.0f + float(Lume::RandomNext() % 5));
}

void TLocationA::PrepareSky()
{
    // The sky scrolls by half pixels from the first frame on, and a drawing between whole pixels
    // reads 32-bit pixels: the palettized picture the two halves share is widened here rather
    // than by that frame.
    for (const std::shared_ptr<ClipBase>& sky : {mSky1, mSky2}) {
        const std::shared_ptr<ClipBase> picture = sky ? sky->FindChild("Pic") : nullptr;
        const auto image =
            picture ? std::dynamic_pointer_cast<Lume::TImageRenderable>(picture->GetContent()) : nullptr;
        // Only a picture in memory that still has a colour table needs the work. GetBits is called
        // for the widening it brings about, and its result is not used.
        if (auto* const memory = image ? dynamic_cast<Lume::MemoryImage*>(image->GetImage()) : nullptr;
            memory != nullptr && memory->mColorTable)
            memory->GetBits();
    }
}

void TLocationA::mMoveSky()
{
    if (!mSky1 || !mSky2)
        return;
    float width = 1919.0f;
    float speed = 50.0f;
    // The scene may set its own width and speed; the values above stay in force when there is no
    // current scene.
    if (Scene* scene = GetCurrentScene()) {
        scene->GetVarFloat("SkyWidth", width, 1919.0f);
        scene->GetVarFloat("SkySpeed", speed, 50.0f);
    }
    // A floor of 1 keeps the division below from meeting zero or a negative speed, which would
    // give no usable period.
    if (speed <= 1.0f)
        speed = 1.0f;
    // With the defaults this is 1919 / 50, or about 38.4 seconds.
    const float period = width / speed;
    for (const std::shared_ptr<ClipBase>& sky : {mSky1, mSky2}) {
        // Each half jumps back by one width and then moves forward by speed * period, which is the
        // same width. It ends where it stood before the jump, so the loop repeats without
        // drifting.
        sky->GetTransform()->Translate(-width, 0.0f);
        MoveTransform(sky->GetTransform(), speed, 0.0f, period, 0.0f, true);
    }
    // The next round starts after exactly one period, when the move above has ended. A shorter
    // delay would jump before the width is covered, and a longer one would let the sky pause.
    AddCommand(Lume::BindMember(&TLocationA::mMoveSky, this), 0.0f, period);
}
