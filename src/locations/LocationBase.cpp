/*
 * Runs a location screen from arrival to hand-over and keeps the placeholders through which its
 * scenes show the shared parts. AddedToManager calls OnArrival, which by default is Start: it
 * fades, resets and queues SetUp as a numbered step, and RunScreenStep carries out that step and
 * the later ones. Departures share the mbDeparting latch, and the next location is built before
 * the fade has passed. A placeholder holds its part weakly; after a saved state is read, LoadState
 * binds the placeholders gathered in one list, common to all locations, to this location's parts.
 */
#include "locations/LocationBase.h"

#include "locations/LocationPart.h"
#include "registry/BinaryArchive.h"

#include "app/LumeAppBase.h"
#include "common/Log.h"
#include "clips/ClipBase.h"
#include "clips/Scene.h"
#include "game/GameHost.h"
#include "game/HOSubgame.h"
#include "game/MenuInterface.h"
#include "objects/HiddenObjectsList.h"
#include "objects/Inventory.h"
#include "objects/Item.h"
#include "objects/NotebookInfo.h"
#include "objects/ObjectsContainer.h"
#include "profiles/GameStatsCollector.h"
#include "scene/Command.h"
#include "screens/LocationFactory.h"
#include "sound/MusicInterface.h"

#include <algorithm>
#include <cassert>
#include <utility>

// Lets an archive write and read a LocationPart through a pointer to its base class.
BOOST_CLASS_EXPORT_IMPLEMENT(LocationPart)

// --- Shared parts in a scene ------------------------------------------------------

namespace {

// The placeholders read from a state and not yet bound to their parts.
std::vector<LocationPart*>& LocationLoadedParts()
{
    // Built on first use, so it exists whenever the first placeholder asks for it. The pointers
    // own nothing.
    static std::vector<LocationPart*> parts;
    return parts;
}

} // namespace

LocationPart::LocationPart(Kind kind, std::int32_t subScene, std::weak_ptr<Lume::TRenderable> part)
    : mKind(kind), miSubScene(subScene), mPart(std::move(part))
{
}

LocationPart::~LocationPart()
{
    // A placeholder may die between being read and being bound. Taking it off the list keeps
    // BindLoadedParts from writing through a dead pointer; for one that was never listed this
    // changes nothing.
    std::vector<LocationPart*>& loaded = LocationLoadedParts();
    loaded.erase(std::remove(loaded.begin(), loaded.end(), this), loaded.end());
}

void LocationPart::NoteLoaded()
{
    LocationLoadedParts().push_back(this);
}

void LocationPart::BindLoadedParts(
    const std::function<std::shared_ptr<Lume::TRenderable>(Kind, std::int32_t)>& resolve)
{
    std::vector<LocationPart*> loaded;
    // The swap empties the common list before the parts are resolved, so the next load starts with
    // none of these placeholders in it.
    loaded.swap(LocationLoadedParts());
    for (LocationPart* part : loaded)
        part->mPart = resolve(part->mKind, part->miSubScene);
}

void LocationPart::ForgetLoadedParts()
{
    LocationLoadedParts().clear();
}

void LocationPart::Draw(Lume::Graphics* g, const Lume::LumeTransform2D& m)
{
    // The lock keeps the part alive for the length of the call. When the part is gone or was never
    // bound, the placeholder draws nothing; the three calls below work the same way.
    if (const std::shared_ptr<Lume::TRenderable> part = mPart.lock())
        part->Draw(g, m);
}

void LocationPart::SetColor(const Lume::Color& color)
{
    if (const std::shared_ptr<Lume::TRenderable> part = mPart.lock())
        part->SetColor(color);
}

void LocationPart::Update(float dt)
{
    if (const std::shared_ptr<Lume::TRenderable> part = mPart.lock())
        part->Update(dt);
}

void LocationPart::SetTransform(const Lume::LumeTransform2D& m)
{
    if (const std::shared_ptr<Lume::TRenderable> part = mPart.lock())
        part->SetTransform(m);
}

// --- Construction ---------------------------------------------------------------------

LocationBase::LocationBase(Lume::LumeAppBase* app) : TakeUseGamesBase(app) {}

LocationBase::LocationBase() = default;

LocationBase::~LocationBase() = default;

// --- Item tables -------------------------------------------------------------------

TakeUseGamesBase::ItemNames LocationBase::ItemRecord::Names() const
{
    // A std::string must not be built from a null pointer, so null is turned into an empty string
    // first.
    const auto text = [](const char* value) { return value != nullptr ? std::string(value) : std::string(); };
    return {text(name), text(type), text(definition)};
}

// Walks over one end record per skipped group, then measures the run up to the next one. In a
// table A, B, end, C, end, group 0 is A and B, group 1 starts at index 3 and holds C, and group 2
// is empty. The span points into the table, which must outlive it.
std::span<const LocationBase::ItemRecord> LocationBase::ItemGroup(std::span<const ItemRecord> table,
                                                                  int group)
{
    std::size_t start = 0;
    for (int skipped = 0; skipped < group; ++skipped) {
        while (start < table.size() && !table[start].IsEnd())
            ++start;
        // The table ran out before enough end records were found, so there is no such group.
        if (start >= table.size())
            return {};
        ++start;
    }
    std::size_t end = start;
    while (end < table.size() && !table[end].IsEnd())
        ++end;
    return table.subspan(start, end - start);
}

void LocationBase::BuildFrame(std::initializer_list<sSubGame*> subGames,
                              std::initializer_list<const char*> groups)
{
    // With asserts compiled out, records past the fifth are dropped by the loop below, and an
    // empty list leaves the screen without a first scene or current sub-scene.
    assert(subGames.size() >= 1 && subGames.size() <= kMaxLocationSubGames);
    std::array<sSubGame*, kMaxLocationSubGames> records{};
    std::size_t count = 0;
    for (sSubGame* sub : subGames) {
        if (count < records.size())
            records[count++] = sub;
    }
    // Slots without a record are passed as null.
    SetSubGames(records[0], records[1], records[2], records[3], records[4]);
    mGroups.clear();
    for (const char* group : groups)
        mGroups.emplace_back(group, Lume::GetGameHost().FindGroupExtractor(group));
    if (records[0] != nullptr) {
        // Only the first record gets its scene here; LoadSubScene makes one for any other record
        // that lacks it.
        records[0]->mScene = Scene::Create();
        SetCurrentSubGame(records[0]);
    }
}

// --- Screen operations ------------------------------------------------------------------

void LocationBase::AddedToManager(Lume::WidgetManager* manager)
{
    TakeUseGamesBase::AddedToManager(manager);
    OnArrival();
    bool queued = false;
    for (auto& group : mGroups)
        queued = group.second.QueueLoad() || queued;
    if (queued)
        Lume::StartGroupLoading();
}

void LocationBase::Start()
{
    const float coverTime = FadeIn();
    ResetBeforeSetUp();
    // Opened here as well as in Reset, because a class may override ResetBeforeSetUp with
    // something that never calls Reset.
    mbDeparting = false;
    QueueScreenStep(kStepSetUp, coverTime);
}

void LocationBase::Reset()
{
    TakeUseGamesBase::Reset();
    mbDeparting = false;
}

void LocationBase::UpdateTick()
{
    TakeUseGamesBase::UpdateTick();
    // Items in flight move before the class's own timers run in UpdateLocation.
    if (mInventory)
        mInventory->UpdateIncomingItems();
    UpdateLocation();
    MarkDirty();
}

void LocationBase::Draw(Lume::Graphics* g)
{
    if (mCurrentSubGame == nullptr || !mCurrentSubGame->mScene)
        return;
    // The scene keeps its own reference to the content; the placeholder is
    // emptied before anything else can draw or save the scene.
    const std::shared_ptr<Scene> scene = mCurrentSubGame->mScene;
    if (mHeldItem)
        scene->SetObjectContent(kPickedPath, std::shared_ptr<Lume::TRenderable>(mHeldItem));
    DrawLayers(g);
    // Asked whether or not an item is held, so content left there from elsewhere is cleared too.
    if (scene->FindObject(kPickedPath))
        scene->SetObjectContent(kPickedPath, std::shared_ptr<Lume::TClipContent>());
    TakeUseGamesBase::Draw(g);
}

void LocationBase::DrawLayers(Lume::Graphics* g)
{
    // Relies on Draw having checked that there is a current sub-scene with a scene. Particles and
    // overlays come after the clip and so lie over it.
    std::shared_ptr<ClipBase> root = mCurrentSubGame->mScene->GetRoot();
    DrawClipPtr(root, g);
    DrawParticles(g);
    DrawOverlays(g);
}

void LocationBase::SaveLocation()
{
    if (IsAwaitingSavedState()) {
        Lume::LogFormat("%s: the saved state is not read yet - not saved", GetTypeName().c_str());
        return;
    }
    SaveLocationState();
}

void LocationBase::Leave()
{
    if (!TakeDepartureLatch("Leave"))
        return;
    StartHook();
    const float coverTime = FadeIn();
    const std::shared_ptr<TCommand> command = QueueDelayedCall({}, coverTime);
    command->AddFinishCallback(ScreenStepCall(kStepPopScreen));
    // The value "0" is not "1", so RunScreenStep reports the level end as not completed.
    command->AddFinishCallback(ScreenStepCall(kStepReportLevelEnd, "0"));
}

// --- The hand-over --------------------------------------------------------------------

bool LocationBase::TakeDepartureLatch(const char* what)
{
    if (mbDeparting) {
        Lume::LogFormat("%s: %s ignored - the location is already leaving", GetTypeName().c_str(), what);
        return false;
    }
    // From here on further departures are refused until Start, Reset or a failed hand-over opens
    // the latch.
    mbDeparting = true;
    return true;
}

std::shared_ptr<GamesBase> LocationBase::BuildNextLocation(const std::string& nextClass)
{
    std::shared_ptr<GamesBase> next = MakeLocation(nextClass, AppOrGlobal());
    if (!next) {
        // The factory names a table class it has no maker for; any other name is ours to report.
        if (FindLocationClass(nextClass) < 0)
            Lume::LogFormat("Location class '%s' is not a location\n", nextClass.c_str());
        return nullptr;
    }
    // The factory's maker may have set the self reference already, as MakeArrival does; it is
    // filled in only when missing.
    if (next->mWeakSelf.expired())
        next->mWeakSelf = next;
    // Kept as a weak reference, so the caller must hold the returned pointer or the new location
    // is destroyed.
    mNextLocation = next;
    return next;
}

void LocationBase::FinishHandOver(const std::shared_ptr<GamesBase>& next, bool reportLevelEnd)
{
    Lume::GetGameHost().ChangeScreen(next);
    // The next screen is asked for before this one's removal. The removal is deferred, so this
    // object can still report the level end below.
    if (Lume::LumeAppBase* app = AppOrGlobal())
        app->RemoveScreenLater(this);
    if (reportLevelEnd)
        ReportLevelEnd(true);
}

bool LocationBase::GoToNextLocation(const std::string& nextClass, bool withSound)
{
    if (!TakeDepartureLatch("the hand-over"))
        return false;
    if (withSound)
        PlaySound(kNextLocationSound, 0, 1.0, false, 0.0f, false);
    const float coverTime = FadeIn();
    // Built now rather than after the fade, so that an unknown class is found out while the player
    // can still stay here.
    std::shared_ptr<GamesBase> next = BuildNextLocation(nextClass);
    if (!next) {
        // Nothing to go to: the fade passes and the player may try again.
        mbDeparting = false;
        return false;
    }
    HandOverAfter(std::move(next), nextClass, coverTime);
    return true;
}

std::shared_ptr<TCommand> LocationBase::HandOverAfter(std::shared_ptr<GamesBase> next, const std::string& nextClass,
                                                      float delay)
{
    // Holds the built location through the delay. The step itself carries only the class name,
    // which can be saved, while this pointer is not.
    mHandOverTarget = std::move(next);
    const std::shared_ptr<TCommand> command = QueueDelayedCall({}, delay);
    command->AddFinishCallback(ScreenStepCall(kStepHandOver, nextClass));
    return command;
}

std::shared_ptr<GamesBase> LocationBase::RebuildHandOverTarget(const std::string& nextClass)
{
    return BuildNextLocation(nextClass);
}

void LocationBase::RunScreenStep(int step, const std::string& value)
{
    switch (step) {
    case kStepSetUp:
        // Counted before the call, so SetUp already sees its own run: 1 on the first arrival.
        ++miSetUps;
        SetUp();
        break;
    case kStepStart:
        Start();
        break;
    case kStepPopScreen:
        if (Lume::LumeAppBase* app = AppOrGlobal())
            app->PopScreenLater();
        break;
    case kStepRemoveScreen:
        if (Lume::LumeAppBase* app = AppOrGlobal())
            app->RemoveScreenLater(this);
        break;
    case kStepReportLevelEnd:
        ReportLevelEnd(value == "1");
        break;
    case kStepHandOver: {
        // The member is emptied as it is read, so this location does not go on holding the next
        // one. After a load it is empty already, and the location is built again from the class
        // name in value.
        std::shared_ptr<GamesBase> next = std::exchange(mHandOverTarget, nullptr);
        if (!next)
            next = RebuildHandOverTarget(value);
        if (next)
            FinishHandOver(next);
        break;
    }
    default:
        // Numbers not handled above belong to the base class.
        TakeUseGamesBase::RunScreenStep(step, value);
        break;
    }
}

bool LocationBase::GoToNextLocationAfterCutscene(const std::string& nextClass, Lume::Widget* cutscene,
                                                 bool latchHeld, bool reportLevelEnd)
{
    // The class closed the latch before its cutscene, so asking for it again would refuse this
    // very hand-over.
    if (latchHeld)
        mbDeparting = true;
    else if (!TakeDepartureLatch("the hand-over after the cutscene"))
        return false;
    std::shared_ptr<GamesBase> next = BuildNextLocation(nextClass);
    Lume::LumeAppBase* app = AppOrGlobal();
    // The cutscene is removed even when the next location could not be built, so that it does not
    // stay on top of this screen.
    if (cutscene != nullptr && app != nullptr)
        app->RemoveScreenLater(cutscene);
    if (!next) {
        // Opened even if the caller held the latch, so that another departure can be tried.
        mbDeparting = false;
        return false;
    }
    // Draw returns at once without a current sub-scene, so nothing of this location shows until it
    // is removed.
    mCurrentSubGame = nullptr;
    // Nothing to wait for, and under the cutscene this screen is disabled: a
    // command of its own would not run before it is shown again.
    FinishHandOver(next, reportLevelEnd);
    return true;
}

// --- Set-up steps -------------------------------------------------------------------

void LocationBase::SelectPlayList()
{
    Lume::LumeAppBase* app = AppOrGlobal();
    if (app != nullptr && app->mpMusic)
        app->mpMusic->SelectPlayList(GetTypeName());
}

void LocationBase::SetStatisticsCounts(int observables, int traces)
{
    // The collector may be absent, in which case the counts are simply not recorded.
    if (const std::shared_ptr<GameStatsCollector> stats = GetStatistics()) {
        stats->SetObservablesNum(observables);
        stats->SetTracesNum(traces);
    }
}

void LocationBase::LoadTexts(const std::string& file, bool required)
{
    if (Lume::LumeAppBase* app = AppOrGlobal())
        app->LoadProperties(file, required);
}

void LocationBase::LoadSubScene(sSubGame& sub, const std::string& file, const SharedParts& parts)
{
    // The first record already has a scene from BuildFrame, and that one is kept.
    if (!sub.mScene)
        sub.mScene = Scene::Create();
    sub.mScene->SetOwner(this);
    // A scene that fails to parse has logged why; the location goes on with what was read.
    sub.mScene->Load(file);
    // Placed after the load, because the paths name places in the scene that was read.
    PlaceSharedParts(sub, parts);
}

void LocationBase::LoadSubScene(sSubGame& sub, const std::string& file)
{
    LoadSubScene(sub, file, SharedParts{});
}

// Puts a LocationPart in the scene for each shared part that exists, so the scene does not own the
// menu, inventory or lists. The record must have its scene by now, and the parts must have been
// made: one that is still null is left out.
void LocationBase::PlaceSharedParts(sSubGame& sub, const SharedParts& parts)
{
    Scene& scene = *sub.mScene;
    // Stored in each placeholder so that, after a load, an Items placeholder finds the container
    // of its own sub-scene.
    const std::int32_t index = SubGameIndexOf(&sub);
    const auto place = [&scene, index](const std::string& path, LocationPart::Kind kind,
                                       std::shared_ptr<Lume::TRenderable> part, const char* name,
                                       bool keepTransform) {
        if (!path.empty() && part)
            scene.PlaceObject(path, std::make_shared<LocationPart>(kind, index, part), name, keepTransform);
    };
    place(parts.menu, LocationPart::Kind::Menu, mMenu, "Menu", false);
    place(parts.inventory, LocationPart::Kind::Inventory, mInventory, "Inventory", true);
    place(parts.items, LocationPart::Kind::Items, sub.mObjectsContainer, "Items", false);
    place(parts.list, LocationPart::Kind::List, mMainHOList, "List", false);
    // Placed without content; Draw puts the held item in for the length of one drawing.
    if (!parts.picked.empty())
        scene.PlaceObject(parts.picked, nullptr, "Picked", false);
}

std::int32_t LocationBase::SubGameIndexOf(const sSubGame* sub) const
{
    if (mSubGames) {
        for (std::size_t index = 0; index < mSubGames->size(); ++index)
            if ((*mSubGames)[index] == sub)
                return static_cast<std::int32_t>(index);
    }
    // SharedPart answers this index with an empty pointer for Items.
    return -1;
}

// Only Items depends on the sub-scene; the other kinds are shared by the whole screen. The index
// comes from a saved state and is checked against the live records before use. An empty result
// leaves the placeholder showing nothing.
std::shared_ptr<Lume::TRenderable> LocationBase::SharedPart(LocationPart::Kind kind,
                                                            std::int32_t subScene) const
{
    switch (kind) {
    case LocationPart::Kind::Menu:
        return mMenu;
    case LocationPart::Kind::Inventory:
        return mInventory;
    case LocationPart::Kind::List:
        return mMainHOList;
    case LocationPart::Kind::Items:
        if (mSubGames && subScene >= 0 && std::size_t(subScene) < mSubGames->size() &&
            (*mSubGames)[std::size_t(subScene)])
            return (*mSubGames)[std::size_t(subScene)]->mObjectsContainer;
        return nullptr;
    }
    return nullptr;
}

void LocationBase::LoadState(Lume::BinaryIArchive& ar)
{
    // Placeholders read by an earlier read that failed must not be bound here.
    LocationPart::ForgetLoadedParts();
    // The base load comes first, so that the parts handed out by SharedPart are the ones in place
    // after the read.
    TakeUseGamesBase::LoadState(ar);
    // A trial read binds nothing, and its placeholders are dropped from the list so that they do
    // not wait for a later load.
    if (IsTrialRead())
        LocationPart::ForgetLoadedParts();
    else
        LocationPart::BindLoadedParts(
            [this](LocationPart::Kind kind, std::int32_t subScene) { return SharedPart(kind, subScene); });
}

void LocationBase::LoadCriticalMoments(const std::string& file)
{
    // A new scene each time, so a second call replaces the earlier one instead of adding to it.
    mCriticalMoments = Scene::Create();
    mCriticalMoments->SetOwner(this);
    mCriticalMoments->Load(file);
}

void LocationBase::DiscoverInNotebook(const std::string& letter)
{
    if (Lume::NotebookInfo* notebook = Lume::GetGameHost().GetNotebookInfo())
        notebook->SetLocationDiscovered(letter);
}

void LocationBase::EnterFirstSubScene(sSubGame& first)
{
    ShowMajorHint(true);
    // Has to be set before GoToSubGame, which starts the walk whose sound it turns off.
    first.mbNoWalkSnd = true;
    if (mMenu)
        mMenu->ResetHint();
    GoToSubGame(&first);
}

void LocationBase::ReturnFromSearch(sSubGame& subGame, HOSubgame& search,
                                    const std::function<void()>& onReturned)
{
    // The sub-scene is entered before the search is told of it and before onReturned runs, so the
    // class's own code already finds it entered.
    GoToSubGame(&subGame);
    search.SetActiveScene(&subGame);
    if (onReturned)
        onReturned();
    if (!mInventory)
        return;
    // Switched off before the bar starts to change; the call passed to ChangeMode switches it on
    // again when the change ends.
    mInventory->mSetActive(false);
    if (mMenu)
        mMenu->ChangeMode(0, InventoryBackOnCall());
}

std::function<void()> LocationBase::InventoryBackOnCall() const
{
    if (!mInventory)
        return {};
    // Held by the bar, which the location owns, until the change ends; a plain
    // pointer read back from a save would keep the inventory to the program's end.
    return Lume::BindMember(&Inventory::mSetActive, mInventory, true);
}

std::function<void()> LocationBase::ListShownCall(const std::shared_ptr<HiddenObjectsList>& list)
{
    if (!list)
        return {};
    // The list is bound as a shared pointer, so it stays alive for as long as the call is kept.
    return Lume::BindMember(&HiddenObjectsList::mSetActive, list, true);
}
