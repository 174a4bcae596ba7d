/*
 * Runs the life of a three-part location: building it, queueing its resource groups, resetting it,
 * switching between D1, D2 and D3, counting picked-up wheels and showing the one-time observation
 * tutorial. The arrow handlers all pass through GoToSubScene, which closes down what belongs to
 * the part being left, changes the current sub-scene and then starts what belongs to the new one.
 * mSetUpDone is false while that happens and after a reset, and HideHintAndMenu reads it so the
 * tutorial opens only in a settled D2. Reset releases the objects, while ResetStateFlags
 * separately puts the puzzle flags and counters back.
 */
#include "locations/TLocationD.h"

#include "app/LumeAppBase.h"
#include "clips/Scene.h"
#include "cutscenes/Cutscene.h"
#include "game/ChangeLocationPtr.h"
#include "game/MenuInterface.h"
#include "game/MinigamePointer.h"
#include "game/TakeUseHints.h"
#include "minigames/RiddleGame.h"
#include "minigames/TwoMatching.h"
#include "minigames/Wheels2D.h"
#include "objects/HiddenObjectsList.h"
#include "objects/Inventory.h"
#include "objects/Item.h"
#include "objects/ObjectsContainer.h"
#include "resources/ResourceManager.h"
#include "scene/Command.h"
#include "scene/ImageExRenderable.h"
#include "scene/TransformTree.h"
#include "widgets/ButtonEx.h"

LUME_SAVED_SCREEN(TLocationD)
LUME_LOCATION_FIELDS_IMPL(TLocationD)

LUME_REGISTER_HANDLER(TLocationD, mShowObservableTutorial)
LUME_REGISTER_HANDLER(TLocationD, mReset)
LUME_REGISTER_HANDLER(TLocationD, mMakeBat)
LUME_REGISTER_HANDLER(TLocationD, mMakeGlowWorm)
LUME_REGISTER_HANDLER(TLocationD, mMakeMovingShadow)
LUME_REGISTER_HANDLER(TLocationD, mMakeEyes)
LUME_REGISTER_HANDLER(TLocationD, mGotoD1)
LUME_REGISTER_HANDLER(TLocationD, mGotoD2)
LUME_REGISTER_HANDLER(TLocationD, mGotoD3)
LUME_REGISTER_HANDLER(TLocationD, mD1AxisClick)
LUME_REGISTER_HANDLER(TLocationD, mD1LaunchWheelsClick)
LUME_REGISTER_HANDLER(TLocationD, mD1TableClick)
LUME_REGISTER_HANDLER(TLocationD, mD1ExitClick)
LUME_REGISTER_HANDLER(TLocationD, mD1CentralCircleClick)
LUME_REGISTER_HANDLER(TLocationD, mD1FireUse)
LUME_REGISTER_HANDLER(TLocationD, mD1CentralCircleUse)
LUME_REGISTER_HANDLER(TLocationD, mD1ScratchUse)
LUME_REGISTER_HANDLER(TLocationD, mD1AxisUse)
LUME_REGISTER_HANDLER(TLocationD, mD1CircleUse)
LUME_REGISTER_HANDLER(TLocationD, mD1ScratchClick)
LUME_REGISTER_HANDLER(TLocationD, mD1BlackRubyFromFire)
LUME_REGISTER_HANDLER(TLocationD, mD1ChangeFireHint)
LUME_REGISTER_HANDLER(TLocationD, mD1WheelsGameExit)
LUME_REGISTER_HANDLER(TLocationD, mD1WheelsGameWon)
LUME_REGISTER_HANDLER(TLocationD, mD1CheckExitTrace)
LUME_REGISTER_HANDLER(TLocationD, mD2PlaySpider)
LUME_REGISTER_HANDLER(TLocationD, mD2CheckRubys)
LUME_REGISTER_HANDLER(TLocationD, mD2OpenDoors)
LUME_REGISTER_HANDLER(TLocationD, mD2EnableCubbys)
LUME_REGISTER_HANDLER(TLocationD, mD2Face2Click)
LUME_REGISTER_HANDLER(TLocationD, mD2Face1Click)
LUME_REGISTER_HANDLER(TLocationD, mD2Cubby1Click)
LUME_REGISTER_HANDLER(TLocationD, mD2Cubby2Click)
LUME_REGISTER_HANDLER(TLocationD, mD2SkeletonClick)
LUME_REGISTER_HANDLER(TLocationD, mD2ReliefsClick)
LUME_REGISTER_HANDLER(TLocationD, mD2Face2Use)
LUME_REGISTER_HANDLER(TLocationD, mD1Face2Use)
LUME_REGISTER_HANDLER(TLocationD, mD2CubbyUse)
LUME_REGISTER_HANDLER(TLocationD, mD2StonyPlateUse)
LUME_REGISTER_HANDLER(TLocationD, mD2SkeletonUse)
LUME_REGISTER_HANDLER(TLocationD, mD2ReliefsUse)
LUME_REGISTER_HANDLER(TLocationD, mD2ReturnRuby)
LUME_REGISTER_HANDLER(TLocationD, mD2Game1Win)
LUME_REGISTER_HANDLER(TLocationD, mD2Game2Win)
LUME_REGISTER_HANDLER(TLocationD, mD2CubbyOpen)
LUME_REGISTER_HANDLER(TLocationD, mD3CubbyClick)
LUME_REGISTER_HANDLER(TLocationD, mD3ButtonClick)
LUME_REGISTER_HANDLER(TLocationD, mD3PaintingsUse)
LUME_REGISTER_HANDLER(TLocationD, mD3CubbyUse)
LUME_REGISTER_HANDLER(TLocationD, mShowCutsceneOnEnd)
LUME_REGISTER_HANDLER(TLocationD, mGoNextScene)
LUME_REGISTER_HANDLER(TLocationD, mD1FireClick)
LUME_REGISTER_HANDLER(TLocationD, mD1RubyChangeMessage)
LUME_REGISTER_HANDLER(TLocationD, mD2BadRubyMessage)
LUME_REGISTER_HANDLER(TLocationD, mD3WheelTakeable)

LUME_REGISTER_LOCATION(TLocationD)

const LocationBase::ItemRecord TLocationD::kBlackRuby = {"BlackRuby", "BlackRuby", "BlackRubyDef"};
// The three records differ only in the last string, so code that checks for the type "Ruby" treats
// them alike.
const LocationBase::ItemRecord TLocationD::kRubies[3] = {
    {"Ruby", "Ruby", "RubyDef"}, {"Ruby", "Ruby", "Ruby2Def"}, {"Ruby", "Ruby", "Ruby3Def"}};
const LocationBase::ItemRecord TLocationD::kWheel = {"Wheel", "Wheel", "WheelDef"};
const LocationBase::ItemRecord TLocationD::kMachete = {"Machete", "Machete", "MacheteDef"};

// --- Construction -------------------------------------------------------------------

TLocationD::TLocationD(Lume::LumeAppBase* app) : LocationBase(app)
{
    Construct();
}

TLocationD::TLocationD() : LocationBase()
{
    Construct();
}

void TLocationD::Construct()
{
    BuildFrame({&mD1, &mD2, &mD3},
               {"MacroDGame", "RiddleMinigame", "WheelsMinigame2D", "TwoMatchingMinigame"});
    // The indices follow the order of the names given to BuildFrame just above: 0 is "MacroDGame",
    // 3 is "TwoMatchingMinigame". Reordering that list means changing these four lines with it.
    mMacroDGroup = mGroups[0].second;
    mRiddleGroup = mGroups[1].second;
    mWheelsGroup = mGroups[2].second;
    mTwoMatchingGroup = mGroups[3].second;
    Lume::LumeAppBase* owner = AppOrGlobal();
    // Both the application and its resource manager may be absent; the location is then built
    // without setting a font here.
    if (owner != nullptr && owner->mpResourceManager)
        SetFont(owner->mpResourceManager->GetFont(kFontId));
    // BuildFrame made D1's scene; D1 stays current.
    mD2.mScene = Scene::Create();
    mD3.mScene = Scene::Create();
    mSetUpDone = false;
    mbObservationTutorialShown = false;
}

TLocationD::~TLocationD()
{
    mInventory.reset();
    mHeldItem.reset();
    // Each record lets go of its objects, slots and container before its scene is cleared; a
    // record without a scene is accepted.
    for (sSubGame* sub : {&mD1, &mD2, &mD3}) {
        sub->mObjects.clear();
        sub->mItemSlots.clear();
        sub->mObjectsContainer.reset();
        if (sub->mScene)
            sub->mScene->Clear();
    }
}

void TLocationD::AddedToManager(Lume::WidgetManager* manager)
{
    TakeUseGamesBase::AddedToManager(manager);
    ApplyFader();
    OnArrival();
    bool queued = false;
    // QueueLoad stands to the left of the || on purpose. Written the other way round, a true from
    // the first group would short-circuit the test and the remaining three groups would never be
    // queued.
    for (Lume::ResourceGroupRef* group : {&mRiddleGroup, &mWheelsGroup, &mTwoMatchingGroup, &mMacroDGroup})
        queued = group->QueueLoad() || queued;
    // The loader is started at most once, after all four groups have had their turn, and not at
    // all when no QueueLoad returned true.
    if (queued)
        Lume::StartGroupLoading();
}

void TLocationD::Start()
{
    // Commands queued before (ambient runs of an earlier arrival) are dropped.
    // A start from inside a command's run cannot empty the list under it: the
    // list then drops its commands at the end of the pass, before the set-up
    // is queued below.
    TCommandManager& commands = GetCommandManager();
    if (!commands.IsUpdating())
        commands.Clear();
    LocationBase::Start();
}

// Apart from the puzzle state, this body also leaves mCutscene and mbEyesMissing untouched. A new
// object pointer added to the class needs its own release here, or it would keep the old object
// past the reset.
void TLocationD::Reset()
{
    LocationBase::Reset();
    for (std::shared_ptr<ActiveObject>* object : {&mExit, &mTable, &mCentralCircle, &mD2GotoD1, &mStonyPlate1,
                                                  &mStonyPlate2, &mCuby1, &mCuby2, &mSkeleton, &mLastButton})
        object->reset();
    for (std::shared_ptr<MinigamePointer>* pointer : {&mWheelsPointer, &mCuby1Pointer, &mCuby2Pointer})
        pointer->reset();
    for (std::shared_ptr<ChangeLocationPtr>* arrow :
         {&mArrowD1ToD2, &mArrowD1ToD3, &mArrowD2ToD1, &mArrowD3ToD1, &mArrowToE})
        arrow->reset();
    for (std::shared_ptr<cHintBase>* hint : {&mCuby1Hint, &mCuby2Hint, &mWheelsHint})
        hint->reset();
    mShadowCommand.reset();
    mWheelsGame.reset();
    // A search still running is dropped without a report: the player did not fail it.
    if (mHOList)
        mHOList->Discard();
    mHOList.reset();
    mBat.reset();
    mRiddleGame.reset();
    mTwoMatchingGame.reset();
    mFireSlots.clear();
    mCircles.clear();
    mPaintings.clear();
    mGlowWormPath.clear();
    mSetUpDone = false;
    // Clearing this lets HideHintAndMenu try the tutorial again after a reset; the completion mark
    // in the profile still prevents a repeat.
    mbObservationTutorialShown = false;
    mD1.Reset();
    mD2.Reset();
    mD3.Reset();
    SetCurrentSubGame(&mD1);
}

// Gives the virtual Reset a registered handler name.
void TLocationD::mReset()
{
    Reset();
}

void TLocationD::DrawLayers(Lume::Graphics* g)
{
    // Done on each draw and before the base draws, so a replaced mBat appears in the same frame,
    // in whichever sub-scene is current. A scene without "_root.Bat" is left alone.
    if (Scene* scene = GetCurrentScene(); scene != nullptr && scene->FindObject("_root.Bat"))
        scene->SetObjectContent("_root.Bat", mBat);
    LocationBase::DrawLayers(g);
}

void TLocationD::ResetStateFlags()
{
    mbWheelsReady = false;
    mbScratchTraceFound = false;
    mbSkeletonObserved = false;
    mbReliefsObserved = false;
    mbGateOpen = false;
    mbLeaving = false;
    mbD1NotVisited = false;
    mbD2NotVisited = false;
    mbD3NotVisited = false;
    // Axis 1 starts with its wheel, which leaves three axes to fill. miWheelsOnAxes still starts
    // at 0, so that first wheel is not part of the count.
    mbAxisHasWheel = {true, false, false, false};
    miBlackRubiesTaken = 0;
    miWheelsOnAxes = 0;
    miButtonsPressed = 0;
    miWheelsPicked = 0;
}

// --- Wheels and the observation tutorial ---------------------------------------------

void TLocationD::OnItemUsed()
{
    // The null test must come first, since the other two read through mHeldItem. A wheel in any
    // other state is not counted, so the counter follows pickups out of the scene and not every
    // handling of a wheel.
    if (!mHeldItem || mHeldItem->msType != "Wheel" || mHeldItem->GetState() != Item::kStateInScene)
        return;
    ++miWheelsPicked;
    CheckWheelsCollected();
}

void TLocationD::OnStateLoaded()
{
    LocationBase::OnStateLoaded();
    // Set on every slot without checking whether the loaded state already brought a handler.
    for (const std::shared_ptr<ActiveObject>& slot : mFireSlots)
        SetClickHandler(slot, Lume::BindMember(&TLocationD::mD1FireClick, this));
}

void TLocationD::CheckWheelsCollected()
{
    // An exact comparison, so the scene changes on the step from 2 to 3; a further pickup would
    // make the count 4 and change nothing.
    if (miWheelsPicked == 3)
        SetMajorHintScene(mCriticalMoments);
}

void TLocationD::HideHintAndMenu()
{
    LocationBase::HideHintAndMenu();
    // GoToSubScene calls this method while mSetUpDone is false, so leaving D2 does not open the
    // tutorial. The flag below is set even if the tutorial declined to show, which limits it to
    // one attempt until the next Reset.
    if (!mbObservationTutorialShown && mSetUpDone && GetCurrentSubGame() == &mD2) {
        mShowObservableTutorial(0);
        mbObservationTutorialShown = true;
    }
}

// Step 0 points the arrow at the skeleton and hands over step 1 as the callback; step 1 closes the
// tutorial and records it as completed; step 2 only records it. Without a skeleton, or once the
// profile has the mark, every step does nothing.
void TLocationD::mShowObservableTutorial(int step)
{
    if (!mSkeleton || ProfileHasCompleted(kObservationTutorial))
        return;
    switch (step) {
    case 0: {
        PointTutorialArrowAt(mSkeleton->GetButton().get(),
                             Lume::BindMember(&TLocationD::mShowObservableTutorial, this, 1), 0);
        Lume::LumeAppBase* app = AppOrGlobal();
        ShowTutorialStart(app != nullptr ? app->GetString(kObservationTutorialText) : std::wstring(), nullptr,
                          false, true);
        break;
    }
    case 1:
        CloseTutorial();
        MarkProfileCompleted(kObservationTutorial);
        break;
    case 2:
        MarkProfileCompleted(kObservationTutorial);
        break;
    default:
        break;
    }
}

// --- Sub-scenes ------------------------------------------------------------------------

void TLocationD::ShowInventoryPanel()
{
    // The inventory is switched off before the menu changes mode, and this method does not switch
    // it on again itself.
    if (mInventory)
        mInventory->mSetActive(false);
    if (mMenu) {
        mMenu->ChangeMode(0, InventoryBackOnCall());
    }
}

void TLocationD::ShowListPanel()
{
    if (mMenu) {
        mMenu->ChangeMode(1, ListShownCall(mHOList));
    }
}

void TLocationD::GoToSubScene(sSubGame& target)
{
    sSubGame* const from = GetCurrentSubGame();
    if (from == &target)
        return;
    // Held false until the last line, so calls made during the switch see an unsettled location.
    // The early return above leaves the flag as it was.
    mSetUpDone = false;
    ShowMessage(std::wstring(), kMessageFade);
    HideHintAndMenu();
    if (from == &mD1) {
        // The fire sound and the walking shadow belong to D1 alone. The command is stopped before
        // its pointer is dropped, because releasing the pointer by itself need not end a queued
        // command.
        StopSound(kFireSound, true);
        if (mShadowCommand) {
            mShadowCommand->Stop();
            mShadowCommand.reset();
        }
    }
    // Leaving D3 brings the inventory panel back whether or not the search is still running; the
    // list object is kept for the next visit.
    if (from == &mD3 && mHOList) {
        mHOList->mSetActive(false);
        ShowInventoryPanel();
    }
    // Only a running search replaces the inventory with the list. The held item is returned first,
    // while the inventory is still active.
    if (&target == &mD3 && mHOList && mHOList->IsRunning()) {
        ReturnHeldItem();
        if (mInventory)
            mInventory->mSetActive(false);
        mHOList->mSetActive(false);
        ShowListPanel();
    }
    // Everything above still works on the old sub-scene as the current one; everything below
    // relies on the new one.
    GoToSubGame(&target);
    if (&target == &mD1) {
        PlaySound(kFireSound, 0, 1.0, true, kFireSoundSeconds, false);
        // Once the gate is open the shadow no longer walks. For example, going from D3 to D1 after
        // that restarts the fire sound only.
        if (!mbGateOpen)
            mMakeMovingShadow();
    }
    if (&target == &mD1)
        mbD1NotVisited = false;
    else if (&target == &mD2)
        mbD2NotVisited = false;
    else
        mbD3NotVisited = false;
    mSetUpDone = true;
}

void TLocationD::mGotoD1(ActiveObject&)
{
    GoToSubScene(mD1);
}

void TLocationD::mGotoD2(ActiveObject&)
{
    // Runs on every call, even when D2 is already current and the switch below returns at once.
    DiscoverInNotebook("D2");
    GoToSubScene(mD2);
}

void TLocationD::mGotoD3(ActiveObject&)
{
    DiscoverInNotebook("D3");
    GoToSubScene(mD3);
}
