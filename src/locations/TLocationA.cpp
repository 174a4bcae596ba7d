#include "locations/TLocationA.h"

#include "app/LumeAppBase.h"
#include "app/common/Log.h"
#include "app/common/MersenneTwister.h"
#include "clips/ClipBase.h"
#include "clips/Scene.h"
#include "clips/cutscene/Cutscene.h"
#include "game/ChangeLocationPtr.h"
#include "game/GameHost.h"
#include "game/MenuInterface.h"
#include "game/MinigamePointer.h"
#include "game/TakeUseHints.h"
#include "objects/Inventory.h"
#include "objects/Item.h"
#include "objects/NotebookInfo.h"
#include "objects/ObjectsContainer.h"
#include "profiles/PlayerProfile.h"
#include "scene/Command.h"
#include "scene/ImageExRenderable.h"
#include "widgets/ButtonEx.h"

#include <exception>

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

void LocationASetActive(const std::shared_ptr<ActiveObject>& object, bool active)
{
    if (object)
        object->mSetActive(active);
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
    BuildFrame({&mMainScene, &mHoSubgame.GetSubGame()}, {"RotateGame", "CampGame"});
    mRotateGroup = mGroups[0].second;
    mCampGroup = mGroups[1].second;
    mbTutorialDone = false;
    mbHelpHintShown = false;
    mbHoDone = false;
}

TLocationA::TLocationA() : LocationBase()
{
    BuildFrame({&mMainScene, &mHoSubgame.GetSubGame()}, {"RotateGame", "CampGame"});
    mRotateGroup = mGroups[0].second;
    mCampGroup = mGroups[1].second;
    mbTutorialDone = false;
    mbHelpHintShown = false;
    mbHoDone = false;
}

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
}

void TLocationA::OnItemTaken(bool fromContainer, bool fromScene)
{
    mHoSubgame.TryCollectHeldItem();
    LocationBase::OnItemTaken(fromContainer, fromScene);
}

// --- Arrival --------------------------------------------------------------------------

void TLocationA::OnArrival()
{
    const std::shared_ptr<PlayerProfile> profile = GetActiveProfile();
    if (profile && profile->GetBool(kCutsceneSeen, false)) {
        Start();
        return;
    }
    GetCommandManager().AddCall(Lume::BindMember(&TLocationA::mShowCutscene, this), 0.0f, 0.0f);
    if (profile)
        profile->SetBool(kCutsceneSeen, true);
}

void TLocationA::mShowCutscene()
{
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
    GetCommandManager().AddCall([this] { Start(); }, 0.0f, 0.0f);
}

// --- Set-up ---------------------------------------------------------------------------

void TLocationA::SetUp()
{
    Reset();
    SetCurrentSubGame(&mMainScene);
    SelectPlayList();
    SetStatisticsCounts(3, 0);
    LoadTexts(kTextsFile);
    LoadTexts(kTutorialTextsFile);
    LoadSubScene(mMainScene, kSceneFile);
    SetCurrentSubGame(&mMainScene);

    CreateObjects<TLocationA>(this, kLocationAObjects);
    LocationASetActive(mExcavations, false);
    if (mExcavations && mExcavations->GetButton())
        mExcavations->GetButton()->SetOverCursor(kExcavationsCursor);

    // Their notes go into the notebook now; the texts they show are closed.
    if (mCloths)
        mClothsTriggerFunc(*mCloths);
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

    mMoveSky();
    AddCommand(Lume::BindMember(&TLocationA::mMakeBirds, this), 0.0f,
               2.0f + static_cast<float>(Lume::RandomNext() % 5));

    // The torch waits in the bar until the shed is opened.
    if (mMenu) {
        if (const std::shared_ptr<Scene> barScene = mMenu->GetScene()) {
            if (const std::shared_ptr<ClipBase> torch = barScene->FindObject("_root.Torch")) {
                if (const auto image =
                        std::dynamic_pointer_cast<Lume::TImageExRenderable>(torch->GetContent()))
                    image->SetVisible(false);
            }
        }
    }

    mCasketPointer = CreateMinigamePointer("M1", mCasket, false);
    mExitArrow = CreateChangeLocationPtr("MacroB", "ArrowL", "SND_COMMON_MACRO_PTR", mPath, false);

    mHoSubgame.LoadElements(kHoSceneFile, GetSharedThis());
    mHoSubgame.SetOnFinished(Lume::BindMember(&TLocationA::mOnHoCompleted, this));

    EnterFirstSubScene(mMainScene);

    mExcavationsHint = AddClickHint(10, &mMainScene, "Excavations", 99999);
    AddUseHint(20, &mMainScene, "ChestKey", "Chest", 1, MakeRequiredHint(10));
    mCasketHint = AddClickHint(30, &mMainScene, "casket", 99999);
    AddUseHint(40, &mMainScene, "ShedKey", "shed", 1, MakeRequiredHint(30));
    AddUseHint(50, &mMainScene, "Machete", "path", 1, MakeRequiredHint(40));
    AddClickHint(30, &mMainScene, "path", 1, MakeRequiredHint(50));

    LoadCriticalMoments(kCriticalMomentsFile);

    mMakeAnimalSound();
    mMakeTreesSound();

    // Without a profile (only tests arrive so) the location plays as for a new one.
    const std::shared_ptr<PlayerProfile> profile = GetActiveProfile();
    mbTutorialDone = profile && ProfileHasCompleted("TLocationA");
    if (!mbTutorialDone)
        mbHelpHintShown = profile && profile->GetBool(kHelpHintShown, false);
    else
        mbHelpHintShown = true;

    if (mbTutorialDone) {
        mChestKey.reset();
        if (mCasketPointer)
            mCasketPointer->mMinigamePointerEnable(true);
        for (const auto member : kLocationAReplayOpens)
            LocationASetActive(this->*member, true);
    } else {
        mTutorialStep = Lume::BindMember(&TLocationA::TutorialStep1, this);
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
    return mMainScene.mScene ? mMainScene.mScene->GetWString(name, std::wstring()) : std::wstring();
}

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
    if (mbClothsNoteAdded)
        return;
    mbClothsNoteAdded = true;
    LocationASetText(mTents, MainText("EmptyTentHint"));
    AddLocationNote("A_SignHint0", "A_NOTE_TRACE_1");
}

void TLocationA::mTracesTriggerFunc(ActiveObject& object)
{
    (void)object;
    LocationASetText(mTraces, MainText("SignHint2"));
    if (!mbSignNoteAdded)
        AddSignNote();
}

void TLocationA::AddSignNote()
{
    if (!mbPathCleared)
        LocationASetText(mPath, MainText("PathDenseHint"));
    mbSignNoteAdded = true;
    AddLocationNote("A_SignHint1", "A_NOTE_TRACE_2");
}

// --- Handlers of the camp's play; they come with the camp's puzzles ---------------------

void TLocationA::mMakeBirds() {}
void TLocationA::mMoveSky() {}
void TLocationA::mEnableTorch() {}
void TLocationA::mOnHoCompleted() {}
void TLocationA::mObservationHint() {}
void TLocationA::mOpenCasket() {}
void TLocationA::mGoToNextLevelNow() {}
void TLocationA::mMakeAnimalSound() {}
void TLocationA::mMakeTreesSound() {}
void TLocationA::mSpawnKey() {}
void TLocationA::TutorialStep1() {}

eUseResult TLocationA::mRelicsTestFunc(ActiveObject&, std::shared_ptr<Item>&)
{
    return eUseNotTaken;
}
eUseResult TLocationA::mShedTestFunc(ActiveObject&, std::shared_ptr<Item>&)
{
    return eUseNotTaken;
}
eUseResult TLocationA::mTentsTestFunc(ActiveObject&, std::shared_ptr<Item>&)
{
    return eUseNotTaken;
}
eUseResult TLocationA::mClothsTestFunc(ActiveObject&, std::shared_ptr<Item>&)
{
    return eUseNotTaken;
}
eUseResult TLocationA::mTableTestFunc(ActiveObject&, std::shared_ptr<Item>&)
{
    return eUseNotTaken;
}
eUseResult TLocationA::mBottleTestFunc(ActiveObject&, std::shared_ptr<Item>&)
{
    return eUseNotTaken;
}
eUseResult TLocationA::mCasketTestFunc(ActiveObject&, std::shared_ptr<Item>&)
{
    return eUseNotTaken;
}
eUseResult TLocationA::mPathTestFunc(ActiveObject&, std::shared_ptr<Item>&)
{
    return eUseNotTaken;
}
eUseResult TLocationA::mLargeChestTst(ActiveObject&, std::shared_ptr<Item>&)
{
    return eUseNotTaken;
}
eUseResult TLocationA::mChestTst(ActiveObject&, std::shared_ptr<Item>&)
{
    return eUseNotTaken;
}

void TLocationA::mChestClick(ActiveObject&) {}
void TLocationA::mPathTriggerFunc(ActiveObject&) {}
void TLocationA::mCasketTrigger(ActiveObject&) {}
void TLocationA::mObservation1(ActiveObject&) {}
void TLocationA::mObservation2(ActiveObject&) {}
void TLocationA::mObservation3(ActiveObject&) {}
void TLocationA::mExcavationsClick(ActiveObject&) {}
