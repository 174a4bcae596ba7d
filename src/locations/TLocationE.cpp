/*
 * Builds and runs a location of five sub-scenes that share one menu, one inventory and one set of
 * puzzle flags. SetUp resets everything, loads texts and scenes, fills the two search lists, hangs
 * the shared parts into each scene and then starts the ambient loops. GoToSubScene is the switch
 * between sub-scenes: it decides whether the menu bar shows the inventory or a search list, and
 * whether the water is heard. OnItemUsed and OnMessageClosed feed and start the searches. The
 * heads and sound loops keep themselves alive by queueing their own next call.
 */
#include "locations/TLocationE.h"

#include "app/LumeAppBase.h"
#include "common/Log.h"
#include "common/MersenneTwister.h"
#include "common/RuntimeRand.h"
#include "clips/ClipBase.h"
#include "clips/Scene.h"
#include "cutscenes/Cutscene.h"
#include "game/ChangeLocationPtr.h"
#include "game/GameHost.h"
#include "game/MenuInterface.h"
#include "game/MinigamePointer.h"
#include "minigames/HiddenMatching.h"
#include "minigames/SlidersMinigame.h"
#include "minigames/TwoMatching.h"
#include "objects/HiddenObjectsList.h"
#include "objects/Inventory.h"
#include "objects/Item.h"
#include "objects/ItemContainer.h"
#include "objects/ItemSlot.h"
#include "objects/ItemsUseAnimations.h"
#include "objects/NotebookInfo.h"
#include "objects/ObjectsContainer.h"
#include "resources/ResourceManager.h"
#include "scene/Command.h"
#include "scene/Fader.h"

#include <exception>
#include <limits>

// The members that this code hands to BindMember all have a registration line below. Queued steps
// are saved with the location, so a new step needs its own line as well as a declaration.
LUME_SAVED_SCREEN(TLocationE)
LUME_LOCATION_FIELDS_IMPL(TLocationE)

LUME_REGISTER_HANDLER(TLocationE, mGotoE1)
LUME_REGISTER_HANDLER(TLocationE, mGotoE2)
LUME_REGISTER_HANDLER(TLocationE, mGotoE3)
LUME_REGISTER_HANDLER(TLocationE, mGotoE4)
LUME_REGISTER_HANDLER(TLocationE, mGotoE5)
LUME_REGISTER_HANDLER(TLocationE, mE1StonesClick)
LUME_REGISTER_HANDLER(TLocationE, mE1ButtonClick)
LUME_REGISTER_HANDLER(TLocationE, mE1EndGateClick)
LUME_REGISTER_HANDLER(TLocationE, mE1FootprintsClick)
LUME_REGISTER_HANDLER(TLocationE, mE1ClickGate1)
LUME_REGISTER_HANDLER(TLocationE, mE1ClickGate3)
LUME_REGISTER_HANDLER(TLocationE, mE1WinSliders)
LUME_REGISTER_HANDLER(TLocationE, mE1TableUse)
LUME_REGISTER_HANDLER(TLocationE, mE1ButtonUse)
LUME_REGISTER_HANDLER(TLocationE, mE1StonesUse)
LUME_REGISTER_HANDLER(TLocationE, mE1TreeUse)
LUME_REGISTER_HANDLER(TLocationE, mE1LianasUse)
LUME_REGISTER_HANDLER(TLocationE, mE1GatesTest)
LUME_REGISTER_HANDLER(TLocationE, mE1BranchUse)
LUME_REGISTER_HANDLER(TLocationE, mE1RootUse)
LUME_REGISTER_HANDLER(TLocationE, mE1ButSlotFun)
LUME_REGISTER_HANDLER(TLocationE, mE1DepressButton)
LUME_REGISTER_HANDLER(TLocationE, mE1FadeTableSigns)
LUME_REGISTER_HANDLER(TLocationE, mSetButtonPressed)
LUME_REGISTER_HANDLER(TLocationE, mE1FadeWallSigns)
LUME_REGISTER_HANDLER(TLocationE, mE1AxeFinal)
LUME_REGISTER_HANDLER(TLocationE, mE2RockHit)
LUME_REGISTER_HANDLER(TLocationE, mE2RockHitLast)
LUME_REGISTER_HANDLER(TLocationE, mE2RimClick)
LUME_REGISTER_HANDLER(TLocationE, mE3CabinetClick)
LUME_REGISTER_HANDLER(TLocationE, mE2RootUse)
LUME_REGISTER_HANDLER(TLocationE, mE2StreamUse)
LUME_REGISTER_HANDLER(TLocationE, mE2Balance1Use)
LUME_REGISTER_HANDLER(TLocationE, mE2TreeUse)
LUME_REGISTER_HANDLER(TLocationE, mE3CabinetUse)
LUME_REGISTER_HANDLER(TLocationE, mE3Statute1Use)
LUME_REGISTER_HANDLER(TLocationE, mE3Statute2Use)
LUME_REGISTER_HANDLER(TLocationE, mE3PedestalUse)
LUME_REGISTER_HANDLER(TLocationE, mE3EnableFigure)
LUME_REGISTER_HANDLER(TLocationE, mE4Shelf1Use)
LUME_REGISTER_HANDLER(TLocationE, mE4Shelf2Use)
LUME_REGISTER_HANDLER(TLocationE, mE4OpenPostument)
LUME_REGISTER_HANDLER(TLocationE, mE5Win)
LUME_REGISTER_HANDLER(TLocationE, mE4SpawnAxe)
LUME_REGISTER_HANDLER(TLocationE, mAnimateAnimalHeads)
LUME_REGISTER_HANDLER(TLocationE, mShowLaterMessage)
LUME_REGISTER_HANDLER(TLocationE, mLeaveLocation)
LUME_REGISTER_HANDLER(TLocationE, mPlayEndCutscene)
LUME_REGISTER_HANDLER(TLocationE, mPlayTreesSound)
LUME_REGISTER_HANDLER(TLocationE, mPlayAnimalsSound)
LUME_REGISTER_HANDLER(TLocationE, mRemoveUsedItem)

LUME_REGISTER_LOCATION(TLocationE)

const LocationBase::ItemRecord TLocationE::kMachete = {"Machete", "Machete", "MacheteDef"};
const LocationBase::ItemRecord TLocationE::kRock = {"Rock", "Rock", "RockDef"};
// Shares its middle string with kRock and differs in the other two, so the two records are not
// interchangeable.
const LocationBase::ItemRecord TLocationE::kBetterRock = {"BetterRock", "Rock", "BetterRockDef"};
const LocationBase::ItemRecord TLocationE::kRootStick = {"RootStick", "RootStick", "RootStickDef"};
const LocationBase::ItemRecord TLocationE::kAxe = {"Axe", "Axe", "AxeDef"};

namespace {

// PlayTreesSound and PlayAnimalsSound pass the lengths of these two arrays as the plain numbers 3
// and 6. A sound added here is not chosen until its number is raised, and one removed without
// lowering it lets the index run past the end.
constexpr const char* kLocationETreeSounds[] = {"SND_COMMON_TREES_01", "SND_COMMON_TREES_02",
                                                "SND_COMMON_TREES_03"};
constexpr const char* kLocationEAnimalSounds[] = {"SND_COMMON_ANIMAL_01", "SND_COMMON_ANIMAL_02",
                                                  "SND_COMMON_ANIMAL_03", "SND_COMMON_BIRD_01",
                                                  "SND_COMMON_BIRD_02",   "SND_COMMON_BIRD_03"};
// The first pass of each sound loop after program start plays nothing.
bool gLocationETreesFirstPass = true;
// Both flags belong to the program, not to a location object, and are not among the saved fields.
// A second TLocationE in the same run therefore starts its loops without the silent pass.
bool gLocationEAnimalsFirstPass = true;

} // namespace

// --- Construction -------------------------------------------------------------------

TLocationE::TLocationE(Lume::LumeAppBase* app) : LocationBase(app)
{
    // The groups are picked out of mGroups by position below, so the order of these names must
    // stay in step with the four assignments that follow.
    BuildFrame({&mE1, &mE2, &mE3, &mE4, &mE5},
               {"MacroEGame", "SlidersGame", "TwoMatchingMinigame", "HiddenMatchingElements"});
    mMacroGroup = mGroups[0].second;
    mSlidersGroup = mGroups[1].second;
    mTwoMatchingGroup = mGroups[2].second;
    mHiddenMatchingGroup = mGroups[3].second;
    if (Lume::LumeAppBase* owner = AppOrGlobal(); owner != nullptr && owner->mpResourceManager)
        SetFont(owner->mpResourceManager->GetFont("FONT_DEFAULT"));
    // Only missing scenes are created, so one that is already there is kept. mSubScenes can be
    // used here because its initializer has run before the constructor body.
    for (sSubGame* sub : mSubScenes)
        if (!sub->mScene)
            sub->mScene = Scene::Create();
    SetCurrentSubGame(&mE1);
    // Neither Reset nor ClearPuzzleState touches this flag, so setting the same object up again
    // does not bring the axe hint back.
    mAxeHintShown = false;
}

TLocationE::TLocationE() : LocationBase()
{
    // No frame is built and no resource group or font is fetched here. The order of the five must
    // match mSubScenes, whose index also selects the scene file and the entry in mNewSubScene.
    SetSubGames(&mE1, &mE2, &mE3, &mE4, &mE5);
    for (sSubGame* sub : mSubScenes)
        sub->mScene = Scene::Create();
    SetCurrentSubGame(&mE1);
}

TLocationE::~TLocationE()
{
    mInventory.reset();
    mHeldItem.reset();
    // The scenes are cleared as well as the records reset, because PlaceLocationEParts has hung
    // parts made from the shared menu, inventory and container pointers into each of them.
    for (sSubGame* sub : mSubScenes) {
        sub->Reset();
        if (sub->mScene)
            sub->mScene->Clear();
    }
}

void TLocationE::AddedToManager(Lume::WidgetManager* manager)
{
    TakeUseGamesBase::AddedToManager(manager);
    OnArrival();
    bool queued = false;
    // QueueLoad stands on the left of the "or" so that it runs for each group. With queued first,
    // the first group that had something to load would short-circuit the rest. The loader is
    // started once, after all four, and only if at least one call returned true.
    for (Lume::ResourceGroupRef* group :
         {&mSlidersGroup, &mTwoMatchingGroup, &mHiddenMatchingGroup, &mMacroGroup})
        queued = group->QueueLoad() || queued;
    if (queued)
        Lume::StartGroupLoading();
}

// Drops the pointers into the old scenes before the scenes themselves are reset, then leaves five
// owned scenes and two new search lists. The lists come back without types or labels, so SetUp has
// to fill them again. Puzzle flags are left alone; ClearPuzzleState handles those.
void TLocationE::Reset()
{
    mE1ButtonSlot.reset();
    for (std::shared_ptr<ActiveObject>& gate : mE1Gates)
        gate.reset();
    mE1Lianas.reset();
    mE1Table.reset();
    mE1Footprints.reset();
    mE3Pedestal.reset();
    for (std::shared_ptr<ActiveObject>& shelf : mE4Shelves)
        shelf.reset();
    mE4HiddenItems.clear();
    for (std::shared_ptr<MinigamePointer>& pointer : mMinigamePointers)
        pointer.reset();
    for (std::shared_ptr<ChangeLocationPtr>* arrow : {&mArrowE2, &mArrowE5, &mArrowG1, &mArrowG2, &mArrowG3})
        arrow->reset();
    for (std::shared_ptr<ChangeLocationPtr>& arrow : mBackArrows)
        arrow.reset();
    mFigure.reset();
    if (mCurrentSubGame != nullptr)
        mCurrentSubGame->mItemSlots.clear();
    const std::shared_ptr<TakeUseGamesBase> self = GetSharedThis();
    mHOListE5 = HiddenObjectsList::Create(self, "E5HO");
    mHOListE4 = HiddenObjectsList::Create(self, "E4HO");
    for (const std::shared_ptr<HiddenObjectsList>& list : {mHOListE5, mHOListE4})
        if (list)
            list->mFoundColor = Lume::Color(192, 192, 255, 255);
    for (std::shared_ptr<TakeUseGamesBase>& minigame : mGateMinigames)
        minigame.reset();
    LocationBase::Reset();
    // The sub-scenes are reset after the base class, and each gets its owner again because its
    // scene may have just been created. E1 is made current last, which the placing of the parts in
    // SetUp relies on.
    for (sSubGame* sub : mSubScenes) {
        sub->Reset();
        if (!sub->mScene)
            sub->mScene = Scene::Create();
        sub->mScene->SetOwner(this);
    }
    SetCurrentSubGame(&mE1);
}

// The fourteen single flags are listed by hand, so a new one must be added here, and to Fields if
// it is to be saved. All values go to false or 0; the starting values that differ, such as the
// covered table and the 5 hammer blows, are set by SetUp right after this call.
void TLocationE::ClearPuzzleState()
{
    for (bool* flag : {&mTableCovered, &mButtonPressed, &mTableSignsLit, &mScaleOnBalance, &mRockOnBalance,
                       &mE2RootCut, &mStatue1Hand, &mStatue2Hat, &mStatue2Fruits, &mStatue1Bowl, &mE5Done,
                       &mE4SearchActive, &mFootprintsFound, &mGateMinigameOpened})
        *flag = false;
    mGateOpen.fill(false);
    mNewSubScene.fill(false);
    mTableOpenings = 0;
    mHammerBlowsLeft = 0;
    mAxeBlows = 0;
}

void TLocationE::mSetButtonPressed(bool pressed)
{
    mButtonPressed = pressed;
}

// --- Set-up ---------------------------------------------------------------------------

void TLocationE::SetUp()
{
    // Must come first: it makes the empty search lists and the owned scenes that the steps below
    // fill.
    Reset();
    SelectPlayList();
    SetStatisticsCounts(2, 1);
    // The texts are optional: a missing file is skipped.
    for (const char* file : kTextFiles)
        LoadTexts(file, false);
    // One index selects both the sub-scene and its file, so kSceneFiles must keep the order of
    // mSubScenes.
    for (std::size_t index = 0; index < mSubScenes.size(); ++index) {
        sSubGame& sub = *mSubScenes[index];
        if (!sub.mScene)
            sub.mScene = Scene::Create();
        sub.mScene->SetOwner(this);
        // A scene that fails to parse has logged why; the set-up goes on with what was read.
        sub.mScene->Load(kSceneFiles[index]);
    }
    // Runs after the scenes are loaded because the labels of the search list are read from the
    // scene's own variables. This list gets four kinds with a count of 4 each, the E4 list four
    // kinds with a count of 3 each.
    if (mHOListE5)
        SetUpSearchList(*mHOListE5, mE5.mScene.get(),
                        {{"HO_R", "R"}, {"HO_RR", "RR"}, {"HO_G", "G"}, {"HO_Y", "Y"}}, 4);
    if (mHOListE4)
        SetUpSearchList(
            *mHOListE4, mE4.mScene.get(),
            {{"HO_Bat", "Bat"}, {"HO_Bird", "Bird"}, {"HO_Spider", "Spider"}, {"HO_Snake", "Snake"}}, 3);
    PlaceLocationEParts(mE1, nullptr);
    PlaceLocationEParts(mE2, nullptr);
    PlaceLocationEParts(mE3, nullptr);
    PlaceLocationEParts(mE4, mHOListE4);
    PlaceLocationEParts(mE5, mHOListE5);
    if (mHOListE5)
        mHOListE5->SetOnCompleted(Lume::BindMember(&TLocationE::mE5Win, this));

    // The flags are cleared before the SetUpE calls, so whatever those set is kept. The two
    // starting values below have to follow the clearing or they would be wiped.
    ClearPuzzleState();
    mTableCovered = true;
    mHammerBlowsLeft = 5;
    SetUpE1();
    SetUpE2();
    SetUpE3();
    SetUpE4();
    SetUpE5();

    // All five are marked new before the switch to E1, because GoToSubScene clears the mark of the
    // sub-scene it ends in. In the other order E1 would be marked as new again after it had been
    // shown.
    mNewSubScene.fill(true);
    ShowMajorHint(true);
    if (mMenu)
        mMenu->ResetHint();
    GoToSubScene(mE1);
    AddLocationEHints();
    // These scenes are created afresh on each set-up, since Reset leaves the old ones in place.
    // Entry 1 is the one OnItemUsed shows for the axe.
    for (std::size_t index = 0; index < mMajorHintScenes.size(); ++index) {
        mMajorHintScenes[index] = Scene::Create();
        mMajorHintScenes[index]->SetOwner(this);
        mMajorHintScenes[index]->Load(kMajorHintFiles[index]);
    }
    DiscoverInNotebook("E1");
    PlayAnimalsSound();
    PlayTreesSound();
    AnimateAnimalHeads(4.0f);
    // The load is requested before the save. The other order would ask to store the freshly built
    // state ahead of reading the stored one.
    RequestLoadState();
    RequestSaveState();
}

void TLocationE::SetUpSearchList(HiddenObjectsList& list, const Scene* scene,
                                 std::initializer_list<std::pair<const char*, const char*>> kinds, int count)
{
    // Without a scene or a label the kind is still added, with an empty text and its full count,
    // so a missing text does not change how many finds the search needs.
    for (const auto& [variable, type] : kinds)
        list.AddHiddenType(scene != nullptr ? scene->GetWString(variable, std::wstring()) : std::wstring(),
                           type, count);
    list.SetLayoutFlag(false);
    list.SetColumnSize(1);
    list.mbStrikeFound = true;
    list.mColor = Lume::Color(255, 255, 255, 255);
    // The strike image is set on the class, not on this list, so the calls for E5 and E4 set the
    // same image twice.
    if (Lume::LumeAppBase* app = AppOrGlobal(); app != nullptr && app->mpResourceManager)
        HiddenObjectsList::SetStrikeImage(
            app->mpResourceManager->GetImage("IMAGE_GUI_CRUSH_LINE").GetImage());
    // Laid out last, after the kinds, the column size and the other settings are in place.
    list.LayoutColumns();
}

void TLocationE::PlaceLocationEParts(sSubGame& sub, const std::shared_ptr<HiddenObjectsList>& list)
{
    if (!sub.mScene)
        return;
    Scene& scene = *sub.mScene;
    // A missing part is skipped, so its place in the scene is left as loaded. Each scene gets its
    // own LocationPart around the shared widget, not the widget itself.
    const auto place = [&scene](const char* path, LocationPart::Kind kind, std::int32_t subScene,
                                std::shared_ptr<Lume::TRenderable> part, const char* name,
                                bool keepTransform) {
        if (part)
            scene.PlaceObject(path, std::make_shared<LocationPart>(kind, subScene, part), name,
                              keepTransform);
    };
    // The list stands in the scene itself, as every hung list does.
    if (list)
        scene.PlaceObject("_root.List", list, "List", true);
    place("_root.Menu", LocationPart::Kind::Menu, 0, mMenu, "Menu", false);
    place("_root.Inventory", LocationPart::Kind::Inventory, 0, mInventory, "Inventory", true);
    // E1 is current while the parts are placed: its objects container stands in all five scenes.
    place("_root.Items", LocationPart::Kind::Items, SubGameIndexOf(&mE1), mE1.mObjectsContainer, "Items",
          false);
    scene.PlaceObject(kPickedPath, nullptr, "Picked", false);
}

// --- Small helpers ------------------------------------------------------------------------

std::wstring TLocationE::SceneText(const char* name) const
{
    return mE1.mScene ? mE1.mScene->GetWString(name, std::wstring()) : std::wstring();
}

std::wstring TLocationE::LocalizedText(const char* id) const
{
    const Lume::LumeAppBase* app = AppOrGlobal();
    return app != nullptr ? app->GetString(id) : std::wstring();
}

void TLocationE::ShowE1Clip(const std::string& path, bool visible)
{
    SetVisibleIn(path, mE1.mScene.get(), visible);
}

void TLocationE::FadeE1Clip(const std::string& path)
{
    SceneControlHelper::FadeIn(path, mE1.mScene.get(), 0.0f, false);
}

void TLocationE::RestartE1Fader(const std::string& path, bool rising)
{
    if (!mE1.mScene)
        return;
    // Looks for the fader in the content of the clip, not in the clip: a missing clip, an empty
    // one and one with other content all end in the return below. The direction is set before the
    // restart so that the new run uses it.
    const std::shared_ptr<ClipBase> clip = mE1.mScene->FindObject(path);
    const auto fader = clip ? std::dynamic_pointer_cast<Lume::TFaderInf>(clip->GetContent()) : nullptr;
    if (!fader)
        return;
    fader->SetRising(rising);
    fader->Restart();
}

eUseResult TLocationE::WarnFor(const std::shared_ptr<Item>& item,
                               std::initializer_list<std::pair<const char*, const char*>> warnings)
{
    // Stops at the first match, so one call gives at most one warning and the order of the pairs
    // decides between them.
    for (const auto& [name, text] : warnings)
        if (WarnIfItemIs(item, name, text, false))
            return eUseWarning;
    return eUseNotTaken;
}

std::shared_ptr<ActiveObject> TLocationE::CurrentObjectNamed(const std::string& name) const
{
    if (mCurrentSubGame == nullptr)
        return nullptr;
    // Searches the current sub-scene only, so the result depends on when it is called. If two
    // objects share the name, the first in the list is returned.
    for (const std::shared_ptr<ActiveObject>& object : mCurrentSubGame->mObjects)
        if (object && object->GetName() == name)
            return object;
    return nullptr;
}

void TLocationE::ChangeBarToInventory()
{
    // Switched off first, and left off until the callback passed to ChangeMode switches it on
    // again.
    if (mInventory)
        mInventory->mSetActive(false);
    if (mMenu && mInventory)
        mMenu->ChangeMode(0, InventoryBackOnCall());
}

// --- The sub-scene switch --------------------------------------------------------------

void TLocationE::GoToSubScene(sSubGame& target)
{
    sSubGame* const current = GetCurrentSubGame();
    // Going to the current sub-scene does nothing at all: no bar change, no mark cleared, no
    // change to the water sound.
    if (current == &target)
        return;
    // Only an unfinished search has the list in the menu bar, so only then must the bar be changed
    // back on leaving. After the E5 win, with mE5Done set, this step is skipped.
    if ((current == &mE5 && !mE5Done) || (current == &mE4 && mE4SearchActive))
        ChangeBarToInventory();
    // Stays null when the target has no search under way; the bar then keeps the inventory.
    std::shared_ptr<HiddenObjectsList> search;
    if (&target == &mE5 && !mE5Done)
        search = mHOListE5;
    else if (&target == &mE4 && mE4SearchActive)
        search = mHOListE4;
    if (search) {
        // The held item goes back before the inventory is switched off. Otherwise it would still
        // be in hand inside the search, where OnItemUsed offers whatever is held to the search
        // list.
        ReturnHeldItem();
        if (mInventory)
            mInventory->mSetActive(false);
        // The list is inactive while the bar changes; the call made from ListShownCall is handed
        // to ChangeMode to follow up on it.
        search->mSetActive(false);
        if (mMenu)
            mMenu->ChangeMode(1, ListShownCall(search));
    }
    GoToSubGame(&target);
    // Compares with the sub-scene that is current after the call, not with the target, so a switch
    // that did not take place leaves the target marked as new.
    for (std::size_t index = 0; index < mSubScenes.size(); ++index)
        if (GetCurrentSubGame() == mSubScenes[index])
            mNewSubScene[index] = false;
    // The water also waits for the first back arrow to exist. In every other case it is stopped,
    // so leaving E2 needs no sound handling of its own.
    if (GetCurrentSubGame() == &mE2 && mBackArrows[0])
        PlaySound(kWaterSound, 0, 0.5, true, std::numeric_limits<float>::max(), false);
    else
        StopSound(kWaterSound, true);
}

// --- Ambience ------------------------------------------------------------------------------

void TLocationE::ResetAmbientFirstPasses()
{
    gLocationETreesFirstPass = true;
    gLocationEAnimalsFirstPass = true;
}

// A delay above 0 only queues a call with 0, and that later call does the moving. Outside E1 and
// E2 the delay is forced to 5, so a turn that falls due there is put off by 5 seconds again and
// again until the player is back in one of the two.
void TLocationE::AnimateAnimalHeads(float delay)
{
    const sSubGame* current = GetCurrentSubGame();
    if (current != &mE1 && current != &mE2)
        delay = 5.0f;
    if (delay > 0.0f) {
        QueueDelayedCall(Lume::BindMember(&TLocationE::mAnimateAnimalHeads, this, 0.0f), delay);
        return;
    }
    // Reached only in E1 or E2 with no delay left.
    Scene* scene = GetCurrentScene();
    int count = 0;
    float shift[2] = {0.0f, 0.0f};
    float moveTime = 0.5f;
    float stayTime = 0.5f;
    if (scene != nullptr) {
        static constexpr float kNoShift[2] = {0.0f, 0.0f};
        scene->GetVarInt("AnimalHeadsCount", count, 0);
        scene->GetVarPoint("AnimalHeadsShift", shift, kNoShift);
        scene->GetVarFloat("AnimalHeadsMoveTime", moveTime, 0.5f);
        scene->GetVarFloat("AnimalHeadsStayTime", stayTime, 0.5f);
    }
    // A move time of 0 or less would divide by zero: no head moves then.
    if (count > 0 && scene != nullptr && moveTime > 0.0f) {
        // The clips are numbered from 1. With a count of 3, a draw of 7 gives 7 % 3 + 1 = 2, so
        // the clip is AnimalHead2. A number without a clip just skips the move.
        const int head = Lume::RuntimeRand() % count + 1;
        const std::string path = "_root.AnimalHead" + std::to_string(head);
        if (const std::shared_ptr<Lume::TTransform> transform = scene->FindTransform(path)) {
            // Speed is distance over time, so the head covers exactly the shift. With a shift of
            // 10 and a move time of 0.5 it moves at 20 for 0.5 s, waits 0.5 s, and from second 1.0
            // moves at -20 for 0.5 s, back to where it began.
            const float vx = shift[0] / moveTime;
            const float vy = shift[1] / moveTime;
            MoveTransform(transform, vx, vy, moveTime, 0.0f, true);
            MoveTransform(transform, -vx, -vy, moveTime, moveTime + stayTime, true);
        }
    }
    // Queues the next turn even when no head moved. With both times at 0.5 the fixed part is 2 *
    // 0.5 + 0.5 + 5 = 6.5 s, of which the movement takes 1.5 s, so one turn ends before the next
    // starts. A negative move time counts as 0.
    AnimateAnimalHeads(Lume::RandomFloat(5.0f) + 2.0f * std::max(moveTime, 0.0f) + stayTime + 5.0f);
}

void TLocationE::PlayAmbientSound(bool& firstPass, const char* const* sounds, std::uint32_t count)
{
    const sSubGame* current = GetCurrentSubGame();
    if (current != &mE1 && current != &mE2 && current != &mE5)
        return;
    // Tested after the sub-scene, so a pass that falls in E3 or E4 does not use up the silent one.
    if (firstPass) {
        firstPass = false;
        return;
    }
    // The volume is drawn before the sound is chosen.
    const double volume = double(Lume::RuntimeRand() % 3 + 4) / 10.0;
    // The volume is 0.4, 0.5 or 0.6, from a remainder of 0 to 2 plus 4, divided by 10. The
    // remainder by count keeps the index inside the array.
    PlaySound(sounds[Lume::RandomNext() % count], 0, volume, false, 0.0f, false);
}

void TLocationE::QueueSoundLoop(void (TLocationE::*loop)())
{
    // The time is 3 plus a remainder of 0 to 9, so 3 to 12. The loop passed in must be one of the
    // registered members, as the queued step is saved.
    AddCommand(Lume::BindMember(loop, this), 0.0f, float(3 + Lume::RandomNext() % 10));
}

void TLocationE::PlayTreesSound()
{
    // The next call is queued whether or not a sound was played, so the loop survives the silent
    // sub-scenes and is heard again on return.
    PlayAmbientSound(gLocationETreesFirstPass, kLocationETreeSounds, 3);
    QueueSoundLoop(&TLocationE::mPlayTreesSound);
}

void TLocationE::PlayAnimalsSound()
{
    PlayAmbientSound(gLocationEAnimalsFirstPass, kLocationEAnimalSounds, 6);
    QueueSoundLoop(&TLocationE::mPlayAnimalsSound);
}

// --- Hooks ----------------------------------------------------------------------------------

void TLocationE::OnMessageClosed()
{
    // Closing further boxes while the search runs, or after it has finished, does not start it
    // again, and boxes closed in other sub-scenes have no effect on it.
    if (GetCurrentSubGame() == &mE5 && !mE5Done && mHOListE5 && !mHOListE5->IsRunning() &&
        !mHOListE5->IsFinished())
        mHOListE5->Start();
}

void TLocationE::OnStateLoaded()
{
    // The back arrow's button of E4 stays: taking it away after a load would
    // leave a player who saved in E4 without a way out.
    OpenMajorHint(false);
}

void TLocationE::OnItemUsed()
{
    LocationBase::OnItemUsed();
    // Checked after the base class has run, since that call may leave nothing in hand.
    if (!mHeldItem)
        return;
    const sSubGame* current = GetCurrentSubGame();
    // Swaps the picture of the balance in E2: the two clips numbered 4 go and the one numbered 2
    // appears.
    if (current == &mE2 && mHeldItem->GetName() == kBetterRock.name) {
        SetVisibleIn("_root.Balance4", mE2.mScene.get(), false);
        SetVisibleIn("_root.Rope4", mE2.mScene.get(), false);
        SetVisibleIn("_root.Balance2", mE2.mScene.get(), true);
    } else if (current == &mE5) {
        if (mHOListE5)
            mHOListE5->CollectItem(mHeldItem);
    } else if (current == &mE4) {
        // The first axe only: the glow is hidden and the second hint scene shown, then the flag
        // blocks a repeat. The axe still goes on to the search list below like any other item.
        if (mHeldItem->GetName() == kAxe.name && !mAxeHintShown) {
            SetVisibleIn("_root.AxeGlow", mE4.mScene.get(), false);
            SetMajorHintScene(mMajorHintScenes[1]);
            mAxeHintShown = true;
        }
        if (mHOListE4 && mHeldItem)
            mHOListE4->CollectItem(mHeldItem);
    }
}
