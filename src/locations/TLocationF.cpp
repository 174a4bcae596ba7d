/*
 * Runs location F, one scene in which three masks decide which of three stairs stand out, and the
 * stairs decide what can be reached. A mask click goes through RotateMask and UpdatePattern to
 * SetStairs, which enables the lockers' pointers and the silver key. A locker opens through a
 * minigame that reports back to mF1MatchingWin; the silver key opens the chest, and the open chest
 * and the taken bowl, in either order, start the gold search. Its end yields the gate's key, and
 * the gate leads to the labyrinth. Flags record the progress, and steps that wait for an animation
 * run as delayed calls.
 */
#include "locations/TLocationF.h"

#include "locations/PatternHint.h"

#include "common/MersenneTwister.h"
#include "common/RuntimeRand.h"

#include "app/LumeAppBase.h"
#include "common/Log.h"
#include "clips/ClipBase.h"
#include "clips/Scene.h"
#include "game/GameHost.h"
#include "game/MenuInterface.h"
#include "game/MinigamePointer.h"
#include "game/TakeUseHints.h"
#include "minigames/Labirynth.h"
#include "minigames/RiddleGame.h"
#include "minigames/TwoMatching.h"
#include "objects/HiddenObjectsList.h"
#include "objects/Inventory.h"
#include "objects/Item.h"
#include "objects/ItemsUseAnimations.h"
#include "objects/ObjectsContainer.h"
#include "resources/ResourceManager.h"
#include "scene/Command.h"
#include "scene/Fader.h"
#include "scene/ImageExRenderable.h"
#include "scene/ValueSerialization.h"
#include "screens/AmbientAnimations.h"
#include "widgets/ButtonEx.h"

#include <cstdio>
#include <limits>
#include <span>

// A handler that this class binds to a delayed call also has its line in the list below. Keep the
// two in step when a new call is queued, since such calls and their arguments can come back from a
// saved state.
LUME_SAVED_SCREEN(TLocationF)

LUME_REGISTER_HANDLER(TLocationF, mF1MaskClick1)
LUME_REGISTER_HANDLER(TLocationF, mF1MaskClick2)
LUME_REGISTER_HANDLER(TLocationF, mF1MaskClick3)
LUME_REGISTER_HANDLER(TLocationF, mF1Locker1Click)
LUME_REGISTER_HANDLER(TLocationF, mF1Locker2Click)
LUME_REGISTER_HANDLER(TLocationF, mF1GateClick)
LUME_REGISTER_HANDLER(TLocationF, mF1ChestClick)
LUME_REGISTER_HANDLER(TLocationF, mF1ChestUse)
LUME_REGISTER_HANDLER(TLocationF, mF1WebUse)
LUME_REGISTER_HANDLER(TLocationF, mF1GateUse)
LUME_REGISTER_HANDLER(TLocationF, mF1StatueUse)
LUME_REGISTER_HANDLER(TLocationF, mF1StairsUse)
LUME_REGISTER_HANDLER(TLocationF, mF1MaskUse1)
LUME_REGISTER_HANDLER(TLocationF, mF1MaskUse2)
LUME_REGISTER_HANDLER(TLocationF, mF1MaskUse3)
LUME_REGISTER_HANDLER(TLocationF, mF1LaunchMatching)
LUME_REGISTER_HANDLER(TLocationF, mF1MatchingWin)
LUME_REGISTER_HANDLER(TLocationF, mF1MatchingWinFin)
LUME_REGISTER_HANDLER(TLocationF, mF1MinigameExit)
LUME_REGISTER_HANDLER(TLocationF, mF1SetProperChest)
LUME_REGISTER_HANDLER(TLocationF, mF1StartHo)
LUME_REGISTER_HANDLER(TLocationF, mF1HOWin)
LUME_REGISTER_HANDLER(TLocationF, mF1OpenGate)
LUME_REGISTER_HANDLER(TLocationF, mF1FlashAnim)
LUME_REGISTER_HANDLER(TLocationF, mF1FishAnim)
LUME_REGISTER_HANDLER(TLocationF, mF1SetMaskRotating)
LUME_REGISTER_HANDLER(TLocationF, mDelayWinNotices)
LUME_REGISTER_HANDLER(TLocationF, mF1FigureClick)
LUME_REGISTER_HANDLER(TLocationF, mF1ChestParticlesOff)
LUME_REGISTER_HANDLER(TLocationF, mF1UnlockInventory)

LUME_REGISTER_LOCATION(TLocationF)

const LocationBase::ItemRecord TLocationF::kItems[15] = {
    {"Bowl", "Bowl", "BowlDef"},
    {nullptr, nullptr, nullptr},
    {"Machete", "Machete", "MacheteDef"},
    {"Gold1", "Gold", "Gold1Def"},
    {"Gold2", "Gold", "Gold2Def"},
    {"Gold3", "Gold", "Gold3Def"},
    {"Gold4", "Gold", "Gold4Def"},
    {"Gold5", "Gold", "Gold5Def"},
    {"Gold6", "Gold", "Gold6Def"},
    {nullptr, nullptr, nullptr},
    {"Oil", "Oil", "OilDef"},
    {"SilverKey", "SilverKey", "SilverKeyDef"},
    {"GoldKeyA", "GoldKeyA", "GoldKeyADef"},
    {"GoldKeyB", "GoldKeyB", "GoldKeyBDef"},
    {nullptr, nullptr, nullptr},
};

namespace {

using LocationFRow = LocationBase::ObjectRecord<TLocationF>;

// The wall's objects, in creation order.
const LocationFRow kLocationFObjects[] = {
    {"_root", "F1Stairs1A", "F1Stairs1ADef", nullptr, &TLocationF::mF1StairsUse, nullptr},
    {"_root", "F1Stairs1B", "F1Stairs1BDef", nullptr, &TLocationF::mF1StairsUse, nullptr, false},
    {"_root", "F1Stairs2A", "F1Stairs2ADef", nullptr, &TLocationF::mF1StairsUse, nullptr},
    {"_root", "F1Stairs2B", "F1Stairs2BDef", nullptr, &TLocationF::mF1StairsUse, nullptr, false},
    {"_root", "F1Stairs3A", "F1Stairs3ADef", nullptr, &TLocationF::mF1StairsUse, nullptr},
    {"_root", "F1Stairs3B", "F1Stairs3BDef", nullptr, &TLocationF::mF1StairsUse, nullptr, false},
    {"_root", "F1Locker1", "F1Locker1Def", &TLocationF::mF1Locker1Click, nullptr, nullptr},
    {"_root", "F1Locker2", "F1Locker2Def", &TLocationF::mF1Locker2Click, nullptr, nullptr},
    {"_root", "F1MaskHook1", "F1MaskHook1Def", &TLocationF::mF1MaskClick1, &TLocationF::mF1MaskUse1, nullptr},
    {"_root", "F1MaskHook2", "F1MaskHook2Def", &TLocationF::mF1MaskClick2, &TLocationF::mF1MaskUse2, nullptr},
    {"_root", "F1MaskHook3", "F1MaskHook3Def", &TLocationF::mF1MaskClick3, &TLocationF::mF1MaskUse3, nullptr},
    {"_root", "F1Web", "F1WebDef", nullptr, &TLocationF::mF1WebUse, nullptr},
    {"_root", "F1Figure", "F1FigureDef", &TLocationF::mF1FigureClick, &TLocationF::mF1StatueUse, nullptr},
    {"_root", "F1Chest", "F1ChestDef", &TLocationF::mF1ChestClick, &TLocationF::mF1ChestUse,
     &TLocationF::mChest, false},
    {"_root", "F1Gate", "F1GateDef", &TLocationF::mF1GateClick, &TLocationF::mF1GateUse, &TLocationF::mGate},
};

// The objects whose members the table cannot name (array entries).
struct LocationFArrayMember {
    // The name to look the object up by; it must match a row of the object table exactly, or the
    // array entry stays null.
    const char* name;
    // Chooses the array: true for mStairs, false for mLockers.
    bool stair;
    // The position in that array, from 0, while the names count from 1: F1Locker2 goes to index 1.
    int index;
};
// Of each stair only the B object is kept. It is created inactive, and SetStairs switches it on
// and off as the stair moves; the A object needs no further handling.
const LocationFArrayMember kLocationFArrayMembers[] = {
    {"F1Stairs1B", true, 0}, {"F1Stairs2B", true, 1}, {"F1Stairs3B", true, 2},
    {"F1Locker1", false, 0}, {"F1Locker2", false, 1},
};

// Accepts a null item and then answers false, so callers may test the held item without a check of
// their own.
bool LocationFIsNamed(const std::shared_ptr<Item>& item, const char* name)
{
    return item && item->GetName() == name;
}

// Fills a pattern that has one %d, so "_root.Mask%d" and 3 give "_root.Mask3". The text is cut at
// 63 characters rather than written past the buffer, and a cut path would simply not be found in
// the scene.
std::string LocationFIndexed(const char* format, int index)
{
    char path[64];
    std::snprintf(path, sizeof(path), format, index);
    return path;
}

} // namespace

// --- Construction -------------------------------------------------------------------

TLocationF::TLocationF(Lume::LumeAppBase* app) : LocationBase(app)
{
    BuildLocationF();
}

TLocationF::TLocationF() : LocationBase()
{
    BuildLocationF();
}

// Shared by both constructors, so that a wall made without an application gets the same frame.
void TLocationF::BuildLocationF()
{
    // The group names and the four assignments below depend on the same order: entry 0 is the wall
    // itself, 1 the labyrinth, 2 the matching game and 3 the riddle. A name inserted in the middle
    // shifts the ones after it.
    BuildFrame({&mSubF1}, {"MacroFGame", "Labirynth", "TwoMatchingMinigame", "RiddleMinigame"});
    mMacroGroup = mGroups[0].second;
    mLabyrinthGroup = mGroups[1].second;
    mMatchingGroup = mGroups[2].second;
    mRiddleGroup = mGroups[3].second;
    Lume::LumeAppBase* owner = AppOrGlobal();
    if (owner != nullptr && owner->mpResourceManager)
        SetFont(owner->mpResourceManager->GetFont(kFontId));
}

// Takes the wall apart from the outside in: first the callbacks that others hold, then the
// inventory and the held item, then the objects, and last the scene they were built from.
TLocationF::~TLocationF()
{
    // A locker's minigame may outlive the wall: it no longer calls back.
    for (const std::shared_ptr<GamesBase>& game : mLockerGames)
        if (game)
            game->SetOnRemoved(nullptr);
    mInventory.reset();
    mHeldItem.reset();
    // The cursor slot belongs to the application. Emptying it keeps the application from holding
    // the image pointer that this wall put there.
    if (Lume::LumeAppBase* app = AppOrGlobal())
        app->SetCursorImage(kBowlCursor, nullptr);
    mSubF1.mObjects.clear();
    mSubF1.mItemSlots.clear();
    mSubF1.mObjectsContainer.reset();
    if (mSubF1.mScene)
        mSubF1.mScene->Clear();
}

// Queues the resource groups once the wall is on the screen, so that the minigames behind the
// lockers and the gate can load ahead of time.
void TLocationF::AddedToManager(Lume::WidgetManager* manager)
{
    TakeUseGamesBase::AddedToManager(manager);
    ApplyFader();
    OnArrival();
    bool queued = mLabyrinthGroup.QueueLoad();
    // QueueLoad stands on the left of the || on purpose: with the operands swapped, a first
    // success would skip the call and leave the remaining groups unqueued.
    queued = mMatchingGroup.QueueLoad() || queued;
    queued = mRiddleGroup.QueueLoad() || queued;
    queued = mMacroGroup.QueueLoad() || queued;
    if (queued)
        Lume::StartGroupLoading();
}

void TLocationF::ScreenShown()
{
    LocationBase::ScreenShown();
    // The loop is stopped before it is started, so that a second showing does not lay one water
    // sound over another.
    StopSound(kWaterSound, false);
    PlayWaterLoop();
}

// Drops the references to the previous run's objects and leaves an empty wall with a new gold
// list. SetUp calls it first; the arrays are shared owners, and any entry kept here would hold an
// old object alive beside its replacement.
void TLocationF::Reset()
{
    if (mCurrentSubGame != nullptr)
        mCurrentSubGame->mObjects.clear();
    LocationBase::Reset();
    for (std::shared_ptr<GamesBase>& game : mLockerGames)
        game.reset();
    for (std::shared_ptr<ActiveObject>& stair : mStairs)
        stair.reset();
    for (std::shared_ptr<ActiveObject>& locker : mLockers)
        locker.reset();
    mChest.reset();
    mGate.reset();
    mGatePointer.reset();
    for (std::shared_ptr<MinigamePointer>& pointer : mLockerPointers)
        pointer.reset();
    mGoldKeyA.reset();
    mBowl.reset();
    mSilverKey.reset();
    mGoldList.reset();
    for (std::shared_ptr<cHintBase>& hint : mLockerHints)
        hint.reset();
    for (std::shared_ptr<PatternHint>& hint : mPatternHints)
        hint.reset();
    // The new list is made only after the base class has reset, and SetUp then fills it and puts
    // it into the scene.
    mGoldList = HiddenObjectsList::Create(GetSharedThis(), kGoldListName);
    for (std::shared_ptr<Item>& gold : mGold)
        gold.reset();
    mSubF1.Reset();
    SetCurrentSubGame(&mSubF1);
}

// --- Saved fields ------------------------------------------------------------------------

void TLocationF::PlaceGoldList()
{
    // Through a placeholder, as the other shared parts: a saved scene names it,
    // not the list, whose own record is one of the fields.
    if (mSubF1.mScene && mGoldList)
        mSubF1.mScene->PlaceObject(
            "_root.List",
            std::make_shared<LocationPart>(LocationPart::Kind::List, SubGameIndexOf(&mSubF1), mGoldList),
            "List", false);
}

void TLocationF::LoadState(Lume::BinaryIArchive& ar)
{
    LocationBase::LoadState(ar);
    // The frame binds list placeholders to the main list; this one shows the loaded gold list.
    if (!IsTrialRead())
        PlaceGoldList();
}

// The saver, the loader and the recorder all walk the same Fields function, so a field added there
// reaches the three of them. The mask positions lie outside it and are handled by hand in each
// method, after the fields.
void TLocationF::SaveFields(Lume::BinaryOArchive& archive)
{
    Lume::LocationFieldSaver fields(archive);
    Fields(fields);
    for (const Lume::LumeVector2& position : mMaskHookPos)
        archive << position;
}

// Reads in exactly the order SaveFields writes: first the fields, then the positions. A change on
// one side alone would shift what follows in the stream.
void TLocationF::LoadFields(Lume::BinaryIArchive& archive)
{
    Lume::LocationFieldLoader fields(archive);
    Fields(fields);
    for (Lume::LumeVector2& position : mMaskHookPos)
        archive >> position;
    // The twin of a trial read plays nothing.
    if (!IsTrialRead())
        PlayWaterLoop();
}

// Describes the saved layout without writing it. It adds one record for each mask position,
// because SaveFields writes that many vectors after the fields.
std::vector<Lume::LocationFieldRecord> TLocationF::RecordFields()
{
    Lume::LocationFieldRecorder fields;
    Fields(fields);
    std::vector<Lume::LocationFieldRecord> records = fields.Records();
    for (std::size_t index = 0; index < mMaskHookPos.size(); ++index)
        records.push_back({"mMaskHookPos", "vector"});
    return records;
}

// --- Set-up ---------------------------------------------------------------------------

void TLocationF::SetUp()
{
    // Old references go before anything new is loaded. The scene must then be loaded before the
    // gold list is filled, because the list's text and its place both come from the scene.
    Reset();
    SelectPlayList();
    SetStatisticsCounts(1, 0);
    LoadTexts(kTextsFile);
    LoadSubScene(mSubF1, kSceneFile);

    Lume::LumeAppBase* app = AppOrGlobal();
    // Gives null when there is no application or no resource manager, and the code that uses the
    // bowl image checks for that.
    const auto image = [app](const char* id) -> Lume::Image* {
        return app != nullptr && app->mpResourceManager ? app->mpResourceManager->GetImage(id).GetImage()
                                                        : nullptr;
    };
    // The list counts items of type "Gold" and calls mF1HOWin when all are found. It is placed
    // into the scene now but started only by mF1StartHo.
    if (mGoldList) {
        mGoldList->AddHiddenType(SceneText("HO_Gold"), "Gold", kGoldCount);
        mGoldList->SetLayoutFlag(false);
        mGoldList->SetColumnSize(1);
        mGoldList->SetOnCompleted(Lume::BindMember(&TLocationF::mF1HOWin, this));
        mGoldList->mbStrikeFound = true;
        mGoldList->mColor = Lume::Color(255, 255, 255, 255);
        HiddenObjectsList::SetStrikeImage(image(kCrossLineImage));
        mGoldList->LayoutColumns();
        PlaceGoldList();
    }

    // The progress flags go back to a closed wall here, ahead of the request for a saved state at
    // the end of the set-up, so that loaded values are not wiped out.
    miMaskState = {};
    miPattern = 0;
    mbStairsOut = {};
    mbMaskRotating = {};
    mbLockerOpen = {};
    mbChestRevealed = false;
    mbBowlTaken = false;
    mbChestOpen = false;
    mbMaskOiled = false;
    mbKeyInGate = false;
    mbKeyTurned = false;
    mbGoldSearch = false;

    SetCurrentSubGame(&mSubF1);
    std::shared_ptr<Item> machete;
    GiveItem(Machete().Names(), machete);
    if (machete)
        machete->SetUseAnimation(&ItemsUseAnimations::mMacheteAnim);
    GoToSubGame(&mSubF1);

    // The rows marked false, the three B stairs and the chest, are created inactive; SetStairs and
    // mF1SetProperChest turn them on later.
    CreateObjects<TLocationF>(this, kLocationFObjects);
    for (const LocationFArrayMember& entry : kLocationFArrayMembers) {
        // The objects are found by name once the table has been created. A name that is not found
        // leaves a null entry, which the stair and locker code tests before use.
        std::shared_ptr<ActiveObject> object = ObjectNamed(entry.name);
        if (entry.stair)
            mStairs[std::size_t(entry.index)] = std::move(object);
        else
            mLockers[std::size_t(entry.index)] = std::move(object);
    }
    // The lockers use pointers M2 and M3, because M1 is the gate's and is made when the gate
    // opens. Both start disabled until the right stair is out.
    mLockerPointers[0] = CreateMinigamePointer("M2", mLockers[0], false);
    mLockerPointers[1] = CreateMinigamePointer("M3", mLockers[1], false);

    for (const ItemRecord& record : ItemGroup(kItems, kBowlGroup)) {
        const std::shared_ptr<Item> bowl = CreateItemFromDef(record.Names());
        if (!bowl)
            continue;
        PlaceItemOnScreen(bowl, 0.0f, 0.0f, true);
        if (bowl->GetButton())
            bowl->GetButton()->SetHandCursor(false);
    }
    std::size_t goldIndex = 0;
    for (const ItemRecord& record : ItemGroup(std::span(kItems).subspan(kFirstGold), 0)) {
        // The index moves on even when an item cannot be made, so a missing gold leaves its own
        // entry null and the others keep their places.
        std::shared_ptr<Item>& gold = mGold[goldIndex++];
        gold = CreateItemFromDef(record.Names());
        if (!gold)
            continue;
        // Until the search starts the golds are mere decoration: not takeable, without glimmer and
        // with a fourth colour channel of 96 out of 255. mF1StartHo reverses these settings.
        gold->UpdateHitTest(false, false);
        gold->mbTakeable = false;
        gold->SetGlimmering(false);
        gold->mColor = Lume::Color(255, 255, 255, 96);
        PlaceItemOnScreen(gold, 0.0f, 0.0f, true);
        if (gold->GetButton())
            gold->GetButton()->SetHandCursor(false);
    }

    ShowMajorHint(true);
    if (mMenu)
        mMenu->ResetHint();
    GoToSubGame(&mSubF1);

    AddHintTable();
    LoadCriticalMoments(kCriticalMomentsFile);

    mBowlCursor = image(kBowlCursorImage);
    if (app != nullptr)
        app->SetCursorImage(kBowlCursor, mBowlCursor);

    // Notes where each hook stands. The positions go into the saved state with the other fields; a
    // hook that is not found keeps its earlier value.
    for (int mask = 0; mask < kMaskCount; ++mask) {
        const std::shared_ptr<ClipBase> hook =
            mSubF1.mScene->FindObject(LocationFIndexed("_root.F1MaskHook%d", mask + 1));
        if (hook)
            mMaskHookPos[std::size_t(mask)] = hook->GetWorldPosition();
    }

    DiscoverInNotebook("F");
    StopSound(kWaterSound, false);
    PlayWaterLoop();
    // Starts the two ambient chains. Each call queues its own successor, so one start here is
    // enough, and a second one would run two chains side by side.
    mF1FishAnim(2.0f);
    mF1FlashAnim(1.0f);
    // The saved state is asked for at the very end, when the objects, hints and pointers it may
    // refer to exist.
    RequestLoadState();
    RequestSaveState();
}

// Builds the chain of hints by id. The pattern hints and the locker hints are also kept in
// members, because UpdatePattern refreshes the former and mF1MatchingWinFin ends the latter.
void TLocationF::AddHintTable()
{
    sSubGame* sub = &mSubF1;
    const auto required = [](int id) { return MakeRequiredHint(id); };
    // Used for hints that are of use only for a stretch: after the first hint is done and until
    // the second is.
    const auto requiredAndNot = [](int id, int notId) {
        return MakeAnd(MakeRequiredHint(id), MakeHintNeg(MakeRequiredHint(notId)));
    };
    // Asks for the six gold hints, 100 to 150 in tens, and for none of 155 to 158 to be done. As
    // the four final pattern hints share this condition, finishing any one of them withdraws the
    // rest.
    const auto goldFound = [] {
        std::shared_ptr<HintCondition> condition = MakeRequiredHint(100);
        for (const int id : {110, 120, 130, 140, 150})
            condition = MakeAndRequired(condition, id);
        for (const int id : {155, 156, 157, 158})
            condition = MakeAnd(condition, MakeHintNeg(MakeRequiredHint(id)));
        return condition;
    };

    AddUseHint(1, sub, "Machete", "F1Web", 1);
    mPatternHints[0] = AddPatternHint(5, sub, 4, requiredAndNot(1, 30));
    // The second locker comes first in the order of play, so index 1 is filled before index 0: its
    // oil, used in hint 30, is what the first locker's hint waits for.
    mLockerHints[1] = AddClickHint(10, sub, "F1Locker2", 99999, required(1));
    AddUseHint(30, sub, "Oil", "F1MaskHook3", 1, required(10));
    mPatternHints[1] = AddPatternHint(50, sub, 1, requiredAndNot(1, 70));
    mLockerHints[0] = AddClickHint(60, sub, "F1Locker1", 99999, required(30));
    AddPickHint(70, sub, "SilverKey", 1, required(60));
    // Pattern 2 stands ahead of the chest's hint because 2 is one of the two patterns at which
    // UpdatePattern reveals the chest.
    mPatternHints[2] = AddPatternHint(80, sub, 2, requiredAndNot(1, 90));
    AddUseHint(90, sub, "SilverKey", "F1Chest", 1, required(70));
    AddPickHint(95, sub, "Bowl", 1);
    // The ids follow from the number: gold 1 gets 90 + 10 = 100 and gold 6 gets 90 + 60 = 150, the
    // same ids that goldFound lists. All of them wait for the opened chest, 90, and the bowl, 95.
    for (int gold = 1; gold <= kGoldCount; ++gold)
        AddPickHint(90 + gold * 10, sub, LocationFIndexed("Gold%d", gold), 1,
                    MakeAndRequired(required(90), 95));
    mPatternHints[3] = AddPatternHint(155, sub, 4, goldFound());
    mPatternHints[4] = AddPatternHint(156, sub, 2, goldFound());
    mPatternHints[5] = AddPatternHint(157, sub, 3, goldFound());
    mPatternHints[6] = AddPatternHint(158, sub, 1, goldFound());
    AddUseHint(160, sub, "GoldKeyB", "F1Gate", 1);
    AddClickHint(170, sub, "F1Gate", 999, required(160));
}

// Registers the hint and also returns it, so that the caller can keep it for later updates. It
// needs the wall to be owned by a shared pointer already.
std::shared_ptr<PatternHint> TLocationF::AddPatternHint(int id, sSubGame* sub, int pattern,
                                                        std::shared_ptr<HintCondition> condition)
{
    auto hint = std::make_shared<PatternHint>(GetSharedThis(), sub, id, pattern);
    AddHint(hint, std::move(condition));
    return hint;
}

// --- Small helpers ------------------------------------------------------------------------

std::wstring TLocationF::SceneText(const char* name) const
{
    // Gives an empty text both when no scene is loaded and when the scene lacks the name.
    return mSubF1.mScene ? mSubF1.mScene->GetWString(name, std::wstring()) : std::wstring();
}

// Searches the wall's objects from the front and returns the first match, or null. Entries that
// are null are passed over.
std::shared_ptr<ActiveObject> TLocationF::ObjectNamed(const char* name) const
{
    for (const std::shared_ptr<ActiveObject>& object : mSubF1.mObjects)
        if (object && object->GetName() == name)
            return object;
    return nullptr;
}

void TLocationF::PlayWaterLoop()
{
    // The sound loops, and the largest float as its duration lets it run until it is stopped.
    // Compare the gate, which loops its sound for the seconds of its movement only.
    PlaySound(kWaterSound, 0, kWaterVolume, true, std::numeric_limits<float>::max(), false);
}

// --- The bowl cursor ---------------------------------------------------------------------

void TLocationF::UpdateLocation()
{
    // The cursor is managed here only during the gold search; outside it nothing is touched, which
    // is why mF1HOWin has to put the normal cursor back itself.
    if (mBowlCursor == nullptr || !mbGoldSearch)
        return;
    Lume::LumeAppBase* app = AppOrGlobal();
    if (app == nullptr)
        return;
    const bool menuOpen = mMenu && mMenu->IsMenuOpen();
    const bool trophyShown = mMenu && mMenu->IsTrophyPopupShown();
    const bool noticeShown = mMenu && mMenu->IsTooltipVisible();
    // The image is put in again if the application's slot has been emptied in the meantime.
    if (app->GetCursorImage(kBowlCursor) == nullptr)
        app->SetCursorImage(kBowlCursor, mBowlCursor);
    // The bowl gives way to cursor 0 while a menu, a trophy or a notice is shown, or when custom
    // cursors are off. Since the choice is made anew at each update, the bowl returns by itself
    // once they close.
    const bool bowl = !menuOpen && !trophyShown && !noticeShown && Lume::GetGameHost().UsesCustomCursors();
    app->SetCursor(bowl ? kBowlCursor : 0);
}

// --- The masks -----------------------------------------------------------------------------

void TLocationF::mF1MaskClick1(ActiveObject&)
{
    RotateMask(0);
}

void TLocationF::mF1MaskClick2(ActiveObject&)
{
    RotateMask(1);
}

void TLocationF::mF1MaskClick3(ActiveObject&)
{
    RotateMask(2);
}

eUseResult TLocationF::mF1MaskUse1(ActiveObject& object, std::shared_ptr<Item>& item)
{
    return UseOnMask(item, object, 0);
}

eUseResult TLocationF::mF1MaskUse2(ActiveObject& object, std::shared_ptr<Item>& item)
{
    return UseOnMask(item, object, 1);
}

eUseResult TLocationF::mF1MaskUse3(ActiveObject& object, std::shared_ptr<Item>& item)
{
    return UseOnMask(item, object, 2);
}

// Turns one mask and carries the new state through to the stairs. The index counts from 0, the
// clip names from 1.
void TLocationF::RotateMask(int mask)
{
    if (mask < 0 || mask >= kMaskCount)
        return;
    const std::size_t index = std::size_t(mask);
    // The third mask is stuck until oil is used on it; before that a click makes only the rusty
    // sound and changes no state.
    if (mask == 2 && !mbMaskOiled) {
        PlaySound(kRustyMaskSound, 0, 1.0, false, 0.0f, false);
        return;
    }
    // A click on a mask that is still turning is ignored, or its state would run ahead of the
    // picture.
    if (mbMaskRotating[index])
        return;
    const std::string path = LocationFIndexed("_root.Mask%d", mask + 1);
    if (mSubF1.mScene && mSubF1.mScene->FindObject(path)) {
        RotateTransform(mSubF1.mScene->FindTransform(path), kMaskTurnSpeed, kMaskTurnSeconds, 0.0f, false);
        // The state flips between 0 and 1: 0 becomes 1, and 1 becomes (1 + 1) % 2 = 0.
        miMaskState[index] = (miMaskState[index] + 1) % 2;
        mbMaskRotating[index] = true;
        // Clears the turning flag after the same time that the rotation takes. The stairs do not
        // wait for it: UpdatePattern runs at once, while the mask is still moving.
        AddCommand(Lume::BindMember(&TLocationF::mF1SetMaskRotating, this, false, mask), 0.0f,
                   kMaskTurnSeconds);
        UpdatePattern();
    }
    PlaySound(kMaskSound, 0, 1.0, false, 0.0f, false);
}

void TLocationF::mF1SetMaskRotating(bool rotating, int mask)
{
    // The index may come from a saved state.
    if (mask >= 0 && mask < kMaskCount)
        mbMaskRotating[std::size_t(mask)] = rotating;
}

// Serves all three masks. The order of the tests matters: oil on the third mask is consumed before
// the warnings are tried, and the first matching warning ends the search, so at most one is shown.
eUseResult TLocationF::UseOnMask(std::shared_ptr<Item>& item, ActiveObject& object, int mask)
{
    if (!item)
        return eUseNotTaken;
    if (mask == 2 && LocationFIsNamed(item, "Oil")) {
        // Emptying the caller's reference gives the item up; the result eUseUsed then reports that
        // it was used.
        item.reset();
        mbMaskOiled = true;
        ShowMessage(SceneText("OiledHint"), kMessageFade);
        // The text that belonged to the rusty mask no longer applies and is removed.
        object.SetMessageText(std::wstring());
        PlaySound(kOilMaskSound, 0, 1.0, false, 0.0f, false);
        return eUseUsed;
    }
    // Oil is refused with a warning on the first two masks only, since the third has handled it
    // above.
    if (mask != 2 && WarnIfItemIs(item, "Oil", "OilMaskWarning", false))
        return eUseWarning;
    if (WarnIfItemIs(item, "GoldKeyA", "GoldKeyAMaskWarning", false) ||
        WarnIfItemIs(item, "GoldKeyB", "GoldKeyBMaskWarning", false) ||
        WarnIfItemIs(item, "Machete", "MacheteMaskWarning", false))
        return eUseWarning;
    return eUseNotTaken;
}

eUseResult TLocationF::mF1StairsUse(ActiveObject&, std::shared_ptr<Item>& item)
{
    return WarnIfItemIs(item, "Machete", "MacheteStairsWarning", false) ? eUseWarning : eUseNotTaken;
}

// --- The pattern and the stairs --------------------------------------------------------------

void TLocationF::UpdatePattern()
{
    // The three states form a number, the first mask counting 4, the second 2 and the third 1.
    // With the states 1, 0, 1 it is 4 + 0 + 1 = 5. The result lies between 0 and 7, so the table
    // of stairs needs eight rows.
    miPattern = (miMaskState[0] & 1) * 4 + (miMaskState[1] & 1) * 2 + (miMaskState[2] & 1);
    const std::array<bool, kStairCount>& targets = kStairsOfPattern[std::size_t(miPattern)];
    SetStairs(targets[0], targets[1], targets[2]);
    // The chest appears when only the second mask is turned (2) or all three are (7), and just
    // once, because RevealChest sets the flag tested here.
    if ((miPattern == 2 || miPattern == 7) && !mbChestRevealed)
        RevealChest();
    // The hints are refreshed last, when the pattern and the stairs are already up to date.
    for (const std::shared_ptr<PatternHint>& hint : mPatternHints)
        if (hint)
            hint->Update();
}

// Brings the stairs to the wanted positions but acts only on those that change. A stair that
// already stands right gets no movement and no sound, so it cannot be pushed further out.
void TLocationF::SetStairs(bool first, bool second, bool third)
{
    const std::array<bool, kStairCount> targets = {first, second, third};
    for (std::size_t stair = 0; stair < targets.size(); ++stair) {
        const bool out = targets[stair];
        if (mbStairsOut[stair] == out)
            continue;
        // The first stair governs more than itself: its shadow, the pointer of the first locker
        // and whether the silver key behind that locker can be taken.
        if (stair == 0) {
            SetStairsShadow(!out);
            if (!mbLockerOpen[0] && mLockerPointers[0])
                mLockerPointers[0]->mMinigamePointerEnable(out);
            if (mSilverKey)
                mSilverKey->mbTakeable = out;
        }
        // The third stair leads to the second locker. An open locker is left out in both cases,
        // since its pointer was switched off for good when it was won.
        if (stair == 2 && !mbLockerOpen[1] && mLockerPointers[1])
            mLockerPointers[1]->mMinigamePointerEnable(out);
        PlaySound(kStairsSound, 0, 1.0, false, 0.0f, false);
        const std::string path = LocationFIndexed("_root.Stairs%d", int(stair) + 1);
        if (mSubF1.mScene && mSubF1.mScene->FindObject(path)) {
            // Moving in uses the same speed with the opposite sign for the same time, so the stair
            // returns by just the distance it came.
            const float speed = out ? kStairSpeeds[stair] : -kStairSpeeds[stair];
            MoveTransform(mSubF1.mScene->FindTransform(path), speed, 0.0f, kStairsSeconds, 0.0f, false);
        }
        if (mStairs[stair])
            mStairs[stair]->mSetActive(out);
        // Recorded even when the clip is missing, because the rules for the lockers and the gate
        // read this flag and not the clip's position.
        mbStairsOut[stair] = out;
    }
}

// Runs the shadow's fader once in the direction asked for. The first stair coming out calls it
// with false, going in with true. Nothing happens when the clip is missing or its content is no
// fader.
void TLocationF::SetStairsShadow(bool rising)
{
    Scene* scene = GetCurrentScene();
    const std::shared_ptr<ClipBase> clip =
        scene != nullptr ? scene->FindObject("_root.StairsShadow") : nullptr;
    const auto fader = clip ? std::dynamic_pointer_cast<Lume::TFaderInf>(clip->GetContent()) : nullptr;
    if (!fader)
        return;
    // Repeat, loop and finished are cleared first, so that Restart gives one single run even after
    // an earlier fade has ended.
    fader->SetRepeatCount(0);
    fader->SetLoop(false);
    fader->SetFinished(false);
    fader->SetRising(rising);
    fader->Restart();
}

void TLocationF::mF1ChestParticlesOff()
{
    for (const char* particles : {"_root.ChestPar1", "_root.ChestPar2"})
        SetParticlesPaused(particles, true);
}

void TLocationF::mF1UnlockInventory()
{
    if (mInventory)
        mInventory->SetLocked(false);
}

// Plays the chest's appearance once. The parts are timed by the slide: the particles stop and the
// fades of Chest1 and Chest2 begin when kChestSlideSeconds have passed.
void TLocationF::RevealChest()
{
    if (mSubF1.mScene && mSubF1.mScene->FindObject("_root.Chest1"))
        MoveTransform(mSubF1.mScene->FindTransform("_root.Chest1"), kChestSpeedX, kChestSpeedY,
                      kChestSlideSeconds, 0.0f, false);
    for (const char* particles : {"_root.ChestPar1", "_root.ChestPar2"})
        FireParticles(particles);
    QueueDelayedCall(Lume::BindMember(&TLocationF::mF1ChestParticlesOff, this), kChestSlideSeconds);
    FadeObjectDelayed("_root.Chest1", 0.0f, false, kChestSlideSeconds);
    FadeObjectDelayed("_root.Chest2", 0.0f, false, kChestSlideSeconds);
    PlaySound(kChestSlideSound, 0, 1.0, false, 0.0f, false);
    Fade("_root.EyesGlow1", 0.0f, false);
    // The chest object was created inactive and can be clicked or used only after this further
    // delay.
    AddCommand(Lume::BindMember(&TLocationF::mF1SetProperChest, this), 0.0f, kChestActiveDelay);
    // Set at once, not when the slide ends, so that another mask turn in the meantime does not
    // start the slide again.
    mbChestRevealed = true;
}

void TLocationF::mF1SetProperChest()
{
    if (mChest)
        mChest->mSetActive(true);
}

// --- The lockers -------------------------------------------------------------------------------

void TLocationF::mF1Locker1Click(ActiveObject&)
{
    LockerClick(0);
}

void TLocationF::mF1Locker2Click(ActiveObject&)
{
    LockerClick(1);
}

// Checks the reach before anything else: without its stair the locker gives only the message. A
// click on a locker that is already open does nothing.
void TLocationF::LockerClick(int locker)
{
    if (locker < 0 || locker >= kLockerCount)
        return;
    if (!mbStairsOut[LockerStair(locker)]) {
        ShowMessage(SceneText("TooHighHint"), kMessageFade);
        return;
    }
    if (!mbLockerOpen[std::size_t(locker)])
        mF1LaunchMatching(locker);
}

// Makes the matching game for locker 0 and the riddle for locker 1. A failed construction is
// logged and returned as null, and the caller then stays on the wall.
std::shared_ptr<GamesBase> TLocationF::MakeLockerGame(int locker)
{
    Lume::LumeAppBase* app = AppOrGlobal();
    // The minigame may stay on the screen stack a moment longer than the wall:
    // it reports the win only while the wall lives. Its result is not passed on.
    const std::weak_ptr<TakeUseGamesBase> self = GetSharedThis();
    const auto onFinish = [self, locker](bool) {
        if (const std::shared_ptr<TakeUseGamesBase> wall = self.lock())
            static_cast<TLocationF&>(*wall).mF1MatchingWin(locker);
    };
    try {
        if (locker == 0) {
            auto matching = std::make_shared<TwoMatchingMinigame>(app, kMatchingLevel);
            // The weak self reference is set from outside, because an object has no shared owner
            // yet while make_shared runs its constructor.
            matching->mWeakSelf = matching;
            matching->SetFinishCallback(onFinish);
            return matching;
        }
        auto riddle = std::make_shared<TRiddleGame>(kRiddleName, "F", app, true);
        riddle->mWeakSelf = riddle;
        riddle->SetFinishCallback(onFinish);
        return riddle;
    } catch (const std::exception& error) {
        Lume::LogFormat("TLocationF: the minigame of locker %d cannot be made - %s", locker + 1,
                        error.what());
        return nullptr;
    }
}

void TLocationF::mF1LaunchMatching(int locker)
{
    // The index may come from a saved call.
    if (locker < 0 || locker >= kLockerCount)
        return;
    // A reference to the stored entry, so a new game is kept there and a later click pushes the
    // same object again. Only an empty entry leads to a new one, which also gives a failed
    // construction another try.
    std::shared_ptr<GamesBase>& game = mLockerGames[std::size_t(locker)];
    if (!game)
        game = MakeLockerGame(locker);
    if (!game)
        return;
    // Attached at each launch, so that leaving the game brings the inventory and the water sound
    // back; the destructor removes it again.
    game->SetOnRemoved(Lume::BindMember(&TLocationF::mF1MinigameExit, this));
    StopSound(kMaskSound, false);
    StopSound(kStairsSound, false);
    StopSound(kWaterSound, false);
    // FadeIn returns its length, and the game is pushed after that time, when the fade is done.
    const float t = FadeIn();
    PushScreenAfter(game, t);
}

// Runs when a locker's game leaves the screen, won or not. The bar is switched off first and the
// menu's mode change is given the call that brings it back.
void TLocationF::mF1MinigameExit()
{
    if (mInventory)
        mInventory->mSetActive(false);
    if (mMenu) {
        mMenu->SetMode(2);
        mMenu->ChangeMode(0, InventoryBackOnCall());
    }
    // The launch stopped the water, so it has to be started again here.
    PlayWaterLoop();
}

// The game's finish callback ends here. The open flag makes a repeated report harmless: only the
// first one moves the door and queues the prize.
void TLocationF::mF1MatchingWin(int locker)
{
    if (locker < 0 || locker >= kLockerCount || mbLockerOpen[std::size_t(locker)])
        return;
    mbLockerOpen[std::size_t(locker)] = true;
    // The locker takes no more clicks or uses once it is won.
    if (mLockers[std::size_t(locker)])
        mLockers[std::size_t(locker)]->mSetActive(false);
    const std::string door = LocationFIndexed("_root.LockerDoor%d", locker + 1);
    if (mSubF1.mScene && mSubF1.mScene->FindObject(door)) {
        MoveTransform(mSubF1.mScene->FindTransform(door), 0.0f, -kLockerDoorSpeed, kLockerDoorSeconds, 0.0f,
                      false);
        // The gate's sound is looped for exactly the time the door moves.
        PlaySound(kGateSound, 0, 1.0, true, kLockerDoorSeconds, false);
    }
    AddCommand(Lume::BindMember(&TLocationF::mDelayWinNotices, this), 0.0f, 0.2f);
    // The first locker's prize follows almost at once, after 0.1, and the second's after 2.0; the
    // notices are delayed in between, at 0.2.
    AddCommand(Lume::BindMember(&TLocationF::mF1MatchingWinFin, this, locker), 0.0f,
               locker == 0 ? 0.1f : 2.0f);
}

void TLocationF::mDelayWinNotices()
{
    DelayNotices(kWinNoticeDelay);
}

// Hands out the prize and closes the books on the locker: hint, pointer and, for the first one,
// the key's place on the screen.
void TLocationF::mF1MatchingWinFin(int locker)
{
    if (locker < 0 || locker >= kLockerCount)
        return;
    if (locker == 0) {
        mSilverKey = CreateItem(SilverKey().Names(), "_root");
        if (mSilverKey) {
            // The key can be taken only while the first stair is out. This sets the state for now,
            // and SetStairs follows it up at later changes as long as mSilverKey is held.
            mSilverKey->mbTakeable = mbStairsOut[0];
            mSilverKey->UpdateHitTest(false, true);
        }
    } else {
        std::shared_ptr<Item> oil;
        CreateItemOnScreen(Oil().Names(), 0, 0, oil, true);
        // It goes into the bar with its gather sound for both of its own.
        std::string pickSound;
        std::string dropSound;
        if (oil) {
            // The two sounds are put aside and replaced only for the call to RefreshHeldItem, then
            // put back, so the oil sounds normal when it is handled later.
            pickSound = oil->msPickSound;
            dropSound = oil->msDropSound;
            oil->msPickSound = oil->msGatherSound;
            oil->msDropSound = oil->msGatherSound;
        }
        RefreshHeldItem();
        if (oil) {
            oil->msPickSound = pickSound;
            oil->msDropSound = dropSound;
        }
    }
    // A count of 0 ends the locker's click hint, which was created with 99999.
    if (mLockerHints[std::size_t(locker)])
        mLockerHints[std::size_t(locker)]->SetCount(0);
    if (mLockerPointers[std::size_t(locker)])
        mLockerPointers[std::size_t(locker)]->mMinigamePointerEnable(false);
    if (locker == 0 && mSilverKey)
        PlaceItemOnScreen(mSilverKey, 0.0f, 0.0f, true);
}

// --- The chest and the gold search ---------------------------------------------------------------

void TLocationF::mF1ChestClick(ActiveObject&)
{
    // The sound of trying the lid belongs to a chest that is visible and still closed; the message
    // is shown in any case.
    if (mbChestRevealed && !mbChestOpen)
        PlaySound(kChestTrySound, 0, 1.0, false, 0.0f, false);
    ShowMessage(SceneText(mbChestOpen ? "ChestOpenHint" : "ChestCloseHint"), kMessageFade);
}

// The silver key opens the chest and is used up. After that no item draws a warning here any more.
eUseResult TLocationF::mF1ChestUse(ActiveObject& object, std::shared_ptr<Item>& item)
{
    if (!item)
        return eUseNotTaken;
    if (LocationFIsNamed(item, "SilverKey")) {
        item.reset();
        mGoldKeyA = CreateItemFromDef(GoldKeyA().Names());
        if (mGoldKeyA) {
            // The gold key starts from the chest's position before it goes to the inventory.
            const Lume::LumeVector2 at = object.GetPosition();
            mGoldKeyA->SetPosition(at.x, at.y);
            mGoldKeyA->StartFloatingParticle();
            mGoldKeyA->PlayPickSound();
            if (mInventory) {
                // A copy of the reference goes to PutItem, so mGoldKeyA still points to the key
                // when mF1HOWin has to remove it.
                std::shared_ptr<Item> flying = mGoldKeyA;
                mInventory->PutItem(flying);
            }
        }
        Scene* scene = GetCurrentScene();
        const std::shared_ptr<ClipBase> closed =
            scene != nullptr ? scene->FindObject("_root.Chest2") : nullptr;
        if (const auto fader =
                closed ? std::dynamic_pointer_cast<Lume::TFaderInf>(closed->GetContent()) : nullptr) {
            fader->SetRising(false);
            fader->Restart();
        }
        Fade("_root.Chest3", 0.0f, false);
        // The message depends on whether the bowl is already taken, that is, on whether the search
        // can start now.
        ShowMessage(SceneText(mbBowlTaken ? "GoldKeyFoundA" : "GoldKeyFoundB"), kMessageFade);
        for (const std::shared_ptr<Item>& gold : mGold)
            if (gold)
                gold->SetMessageText(SceneText("GoldHint2"));
        // The flag must be set before TryStartGoldSearch, which tests it; the other way round,
        // opening the chest last would never start the search.
        mbChestOpen = true;
        TryStartGoldSearch();
        PlaySound(kChestOpenSound, 0, 1.0, false, 0.0f, false);
        return eUseUsed;
    }
    if (mbChestOpen)
        return eUseNotTaken;
    if (WarnIfItemIs(item, "Machete", "MacheteChestWarning", false) ||
        WarnIfItemIs(item, "Oil", "OilChestWarning", false) ||
        WarnIfItemIs(item, "Bowl", "BowlChestWarning", false))
        return eUseWarning;
    return eUseNotTaken;
}

// The gold list is asked first, and an item it accepts needs nothing more. The remaining branches
// treat the bowl, the silver key and a gold taken outside the search.
void TLocationF::OnItemUsed()
{
    if (!mHeldItem)
        return;
    if (mGoldList && GiveHeldItemToList(*mGoldList))
        return;
    if (LocationFIsNamed(mHeldItem, "Bowl")) {
        mBowl = mHeldItem;
        mbBowlTaken = true;
        if (mbChestOpen)
            ShowMessage(SceneText("BowlHint1"), kMessageFade);
        // The bowl may be the second of the two conditions, so the start is tried here as well as
        // at the chest.
        TryStartGoldSearch();
    } else if (LocationFIsNamed(mHeldItem, "SilverKey")) {
        // Once the key is taken the reference goes, and SetStairs no longer changes whether it can
        // be taken.
        mSilverKey.reset();
    } else if (mHeldItem->msType == "Gold") {
        ShowMessage(SceneText(mbBowlTaken ? "GoldHint2" : "GoldHint1"), kMessageFade);
    }
}

// Called from the chest and from the bowl; whichever comes second finds both flags set. The
// inventory is unlocked after 0.1, and the search itself waits for kGoldSearchDelay.
void TLocationF::TryStartGoldSearch()
{
    if (!mbBowlTaken || !mbChestOpen)
        return;
    AddCommand(Lume::BindMember(&TLocationF::mF1UnlockInventory, this), 0.0f, 0.1f);
    AddCommand(Lume::BindMember(&TLocationF::mF1StartHo, this), 0.0f, kGoldSearchDelay);
}

void TLocationF::mF1StartHo()
{
    // A second start (the bowl taken again within the delay) would restart the
    // list's clock and find the golds already let go.
    if (mbGoldSearch || !mGoldList || mGoldList->IsRunning() || mGoldList->IsFinished())
        return;
    for (std::shared_ptr<Item>& gold : mGold) {
        if (!gold)
            continue;
        // Undoes what SetUp did to hide the gold: the text goes, taking and glimmer are allowed
        // and the colour is full again. The entry is then released, so the wall no longer holds on
        // to a gold that the player collects.
        gold->SetMessageText(std::wstring());
        gold->mbTakeable = true;
        gold->SetGlimmering(true);
        gold->mColor = Lume::Color(255, 255, 255, 255);
        gold.reset();
    }
    if (mInventory) {
        mInventory->SetLocked(false);
        mInventory->mSetActive(false);
    }
    mGoldList->Start();
    // The list runs but stays inactive; the menu's mode change below is given the call that shows
    // it.
    mGoldList->mSetActive(false);
    if (Lume::LumeAppBase* app = AppOrGlobal())
        app->SetCursor(kBowlCursor);
    // From here on UpdateLocation keeps the bowl cursor, and the gate ignores clicks until the
    // search is over.
    mbGoldSearch = true;
    if (mMenu) {
        mMenu->SetMode(0);
        mMenu->ChangeMode(1, ListShownCall(mGoldList));
    }
}

// Exchanges the search's tools for the gate's key. The inventory is active while the old items go
// and the new one arrives, and then inactive until the menu's mode change brings it back.
void TLocationF::mF1HOWin()
{
    if (mInventory)
        mInventory->mSetActive(true);
    DropItemRef(mGoldKeyA);
    DropItemRef(mBowl);
    // The key appears where the list stands, with the position cut to whole numbers, or at the
    // default position if there is no list.
    const Lume::LumeVector2 at = mGoldList ? mGoldList->GetPosition() : Lume::LumeVector2();
    CreateAndPlaceItem(GoldKeyB().Names(), int(at.x), int(at.y), true);
    if (mInventory)
        mInventory->mSetActive(false);
    // Cleared before the cursor is set back, because UpdateLocation would otherwise put the bowl
    // there again.
    mbGoldSearch = false;
    if (Lume::LumeAppBase* app = AppOrGlobal())
        app->SetCursor(0);
    if (mMenu) {
        mMenu->ChangeMode(0, InventoryBackOnCall());
    }
    SetMajorHintScene(mCriticalMoments);
    for (const std::shared_ptr<PatternHint>& hint : mPatternHints)
        if (hint)
            hint->Update();
}

// Takes the item out of the container that holds it, by its index there, and then gives up the
// wall's own reference. An item without a container just loses the reference, and null is
// accepted.
void TLocationF::DropItemRef(std::shared_ptr<Item>& item)
{
    if (!item)
        return;
    if (const std::shared_ptr<ItemContainer> container = item->GetContainer())
        container->RemoveItem(item->GetIndex());
    item.reset();
}

// --- The gate and the way on ----------------------------------------------------------------------

eUseResult TLocationF::mF1GateUse(ActiveObject& object, std::shared_ptr<Item>& item)
{
    // The reach is tested even before the item: without the second stair the answer is the same
    // for any item, and the item is kept.
    if (!mbStairsOut[1]) {
        ShowMessage(SceneText("TooHighHint"), kMessageFade);
        return eUseWarning;
    }
    if (!item)
        return eUseNotTaken;
    if (LocationFIsNamed(item, "GoldKeyB")) {
        item.reset();
        // The key's clip becomes visible in the lock, and from now on a click on the gate can turn
        // it.
        SetVisible(kGateKeyPath, true);
        PlaySound(kKeyInGateSound, 0, 1.0, false, 0.0f, false);
        object.SetMessageText(std::wstring());
        mbKeyInGate = true;
        return eUseUsed;
    }
    if (WarnIfItemIs(item, "GoldKeyA", "GateGoldKeyAWarning", false) ||
        WarnIfItemIs(item, "SilverKey", "GateSilverKeyWarning", false) ||
        WarnIfItemIs(item, "Bowl", "BowlGateWarning", false) ||
        WarnIfItemIs(item, "Machete", "MacheteGateWarning", false))
        return eUseWarning;
    return eUseNotTaken;
}

// The gate works in steps. Without the second stair, during the gold search or without the key it
// does not move. The first click after that turns the key, and a later one finds mbKeyTurned set
// and leads on.
void TLocationF::mF1GateClick(ActiveObject&)
{
    if (!mbStairsOut[1]) {
        ShowMessage(SceneText("TooHighHint"), kMessageFade);
        return;
    }
    if (mbGoldSearch)
        return;
    if (!mbKeyInGate) {
        ShowMessage(SceneText("GateHint1"), kMessageFade);
        return;
    }
    if (mbKeyTurned) {
        LeaveToLabyrinth();
        return;
    }
    PlaySound(kKeyTurnSound, 0, 1.0, false, 0.0f, false);
    if (mSubF1.mScene && mSubF1.mScene->FindObject(kGateKeyPath))
        RotateTransform(mSubF1.mScene->FindTransform(kGateKeyPath), kKeyTurnSpeed, kKeyTurnSeconds, 0.0f,
                        false);
    // The gate starts to rise only after the time the key takes to turn.
    AddCommand(Lume::BindMember(&TLocationF::mF1OpenGate, this), 0.0f, kKeyTurnSeconds);
    mbKeyTurned = true;
}

void TLocationF::mF1OpenGate()
{
    // The pointer is made only now and is enabled at once, since the way through is open from here
    // on.
    mGatePointer = CreateMinigamePointer("M1", mGate, true);
    if (mSubF1.mScene && mSubF1.mScene->FindObject("_root.Gate"))
        MoveTransform(mSubF1.mScene->FindTransform("_root.Gate"), 0.0f, -kGateSpeed, kGateSeconds, 0.0f,
                      false);
    PlaySound(kGateSound, 0, 1.0, true, kGateSeconds, false);
}

// Prepares the labyrinth and the location after it before anything is changed, and returns true
// only if the hand-over was really arranged. An early failure leaves the wall playable.
bool TLocationF::LeaveToLabyrinth()
{
    Lume::LumeAppBase* app = AppOrGlobal();
    // A negative answer means that no such location class is registered.
    if (FindLocationClass(kNextLocationClass) < 0) {
        // Nothing to go on to: the gate stays open for another try.
        Lume::LogFormat("TLocationF: no location \"%s\" to go on to", kNextLocationClass);
        return false;
    }
    // Already on the way: the latch logs the refusal.
    if (IsDeparting())
        return TakeDepartureLatch("the way to the labyrinth");
    // The labyrinth before the departure begins: without it the gate stays
    // open for another try, the bar in the player's hands.
    std::shared_ptr<GamesBase> labyrinth = MakeLabyrinth(app, MakeLocation(kNextLocationClass, app));
    if (!labyrinth) {
        Lume::LogFormat("TLocationF: the way to the labyrinth stays open");
        return false;
    }
    TakeDepartureLatch("the way to the labyrinth");
    // The held item is refreshed before the inventory is locked and the location saved, so that
    // the save holds the settled state.
    RefreshHeldItem();
    if (mInventory)
        mInventory->SetLocked(true);
    SaveLocation();
    StartHook();
    const float t = FadeIn();
    return HandOverAfter(std::move(labyrinth), kNextLocationClass, t) != nullptr;
}

// Builds the same labyrinth with the same following location as LeaveToLabyrinth does. Any other
// class name is left to the base class. Both places must agree, or a rebuilt hand-over would lead
// elsewhere.
std::shared_ptr<GamesBase> TLocationF::RebuildHandOverTarget(const std::string& nextClass)
{
    if (nextClass != kNextLocationClass)
        return LocationBase::RebuildHandOverTarget(nextClass);
    Lume::LumeAppBase* app = AppOrGlobal();
    return MakeLabyrinth(app, MakeLocation(kNextLocationClass, app));
}

// --- The web, the statue and the figure -----------------------------------------------------------

eUseResult TLocationF::mF1WebUse(ActiveObject& object, std::shared_ptr<Item>& item)
{
    // Also covers a null item. The machete's reference is not emptied, so unlike the oil or the
    // keys it is not given up here.
    if (!LocationFIsNamed(item, "Machete"))
        return eUseNotTaken;
    ShowMessage(SceneText("WebCutHint"), kMessageFade);
    // Once inactive, the web takes no further uses while its picture fades.
    object.mSetActive(false);
    Fade("_root.Web", 0.0f, false);
    PlaySound(kWebCutSound, 0, 1.0, false, 0.0f, false);
    return eUseUsed;
}

eUseResult TLocationF::mF1StatueUse(ActiveObject&, std::shared_ptr<Item>& item)
{
    return WarnIfItemIs(item, "Machete", "MacheteStatuteWarning", false) ||
                   WarnIfItemIs(item, "Oil", "OilStatuteWarning", false)
               ? eUseWarning
               : eUseNotTaken;
}

void TLocationF::mF1FigureClick(ActiveObject& object)
{
    Lume::LumeAppBase* app = AppOrGlobal();
    const Lume::LumeVector2 at = object.GetPosition();
    RevealObservable(at.x, at.y, "F", "F_Observation1",
                     app != nullptr ? app->GetString("F1_NOTE_OBS") : std::wstring(),
                     SceneText("Observation1"), kMessageFade);
    // The observation is revealed once; with the handler gone, later clicks have nothing to call.
    object.mOnClick = nullptr;
}

// --- Ambience ---------------------------------------------------------------------------------------

void TLocationF::mF1FishAnim(float delay)
{
    // A positive delay is simply waited out, as with the 2.0 at the start. The queued call passes
    // 0.0, and that makes the next round start a jump, whose returned time becomes the new delay.
    if (GetCurrentSubGame() == &mSubF1) {
        // A scene whose jump times come out at or below zero must not hold the frame.
        for (int tries = 0; delay <= 0.0f && tries < kFishTries; ++tries)
            delay = AnimateFishJump(*this);
        // If no try gave a usable time, the fallback keeps the chain alive at a slower pace
        // instead of calling again at once.
        if (delay <= 0.0f)
            delay = kAmbientFallback;
    } else {
        delay = kAmbientFallback;
    }
    QueueDelayedCall(Lume::BindMember(&TLocationF::mF1FishAnim, this, 0.0f), delay);
}

// With a positive delay it only waits; with zero, which is what the queued call passes, it flashes
// one mask and plans the next flash.
void TLocationF::mF1FlashAnim(float delay)
{
    if (GetCurrentSubGame() != &mSubF1) {
        delay = kAmbientFallback;
    } else if (delay <= 0.0f) {
        // The remainder is taken before 1 is added, so the number runs from 1 to kMaskCount like
        // the clip names.
        const int mask = Lume::RuntimeRand() % kMaskCount + 1;
        const std::shared_ptr<ClipBase> clip =
            mSubF1.mScene ? mSubF1.mScene->FindObject(LocationFIndexed("_root.MaskFlash%d", mask)) : nullptr;
        if (const auto flash =
                clip ? std::dynamic_pointer_cast<Lume::TImageExRenderable>(clip->GetContent()) : nullptr) {
            flash->RestartAnim();
            flash->Play();
        }
        // Calls itself with the added 1.0 so that the delay is above zero. The inner call
        // therefore takes the waiting branch, and the recursion goes one level deep.
        mF1FlashAnim(Lume::RandomFloat(4.0f) + 1.0f);
        return;
    }
    QueueDelayedCall(Lume::BindMember(&TLocationF::mF1FlashAnim, this, 0.0f), delay);
}

std::shared_ptr<GamesBase> TLocationF::MakeLabyrinth(Lume::LumeAppBase* app, std::shared_ptr<GamesBase> next)
{
    try {
        auto labyrinth = std::make_shared<TLabirynth>(app);
        labyrinth->mWeakSelf = labyrinth;
        // The labyrinth takes over the location that follows it. If its construction throws, the
        // location is dropped with the argument and the caller gets null.
        labyrinth->mNextScreen = std::move(next);
        return labyrinth;
    } catch (const std::exception& error) {
        Lume::LogFormat("TLocationF: the labyrinth cannot be made - %s", error.what());
        return nullptr;
    }
}
