// The hint list of the take-and-use screen: conditions, hint kinds, the
// list's operations, the markers that show a hint's target, and the idle
// glimmer.
#include "game/TakeUseHints.h"

#include "app/AppGlobals.h"
#include "common/Log.h"
#include "common/RuntimeRand.h"
#include "clips/ClipBase.h"
#include "clips/Scene.h"
#include "game/MenuInterface.h"
#include "objects/ActiveObject.h"
#include "objects/BaseObject.h"
#include "objects/Inventory.h"
#include "objects/Item.h"
#include "objects/ObjectsContainer.h"
#include "scene/CommandBuilders.h"
#include "scene/Path.h"
#include "scene/PathWalker.h"

#include <algorithm>
#include <cstdint>
#include <numbers>
#include <vector>

namespace {

using HintConditionPtr = std::shared_ptr<TakeUseGamesBase::HintCondition>;

// An empty pointer counts as met, so callers need no null check. This shapes the combined
// conditions: an And with one empty side equals its other side, while an Or with an empty side is
// met whatever the other side says.
bool HintsEvaluate(const HintConditionPtr& condition, const std::uint8_t* doneTable)
{
    return !condition || condition->Evaluate(doneTable);
}

// The marker's eight half circles: radius, start angle (degrees), speed.
struct HintsHalfCircle {
    float radius;
    float startAngle;
    // Length along the arc per unit of time, not an angle. Each entry below keeps speed at four
    // times the radius (40/10, 160/40, 240/60), so the half circles all take equally long and the
    // marker seems to turn steadily while it widens.
    float speed;
};
// Start angles alternate between 0 and 180 so that each half circle sets out from the side where
// the one before it ended. Changing the order or dropping an entry would break the joined path.
constexpr HintsHalfCircle kHintsSpiral[] = {
    {10.0f, 0.0f, 40.0f},  {20.0f, 180.0f, 80.0f},  {30.0f, 0.0f, 120.0f}, {40.0f, 180.0f, 160.0f},
    {50.0f, 0.0f, 200.0f}, {50.0f, 180.0f, 200.0f}, {60.0f, 0.0f, 240.0f}, {60.0f, 180.0f, 240.0f}};
// Must equal the first radius of the spiral: the clip starts this far left of the target, which
// puts the target at the centre of the first half circle.
constexpr float kHintsSpiralStartOffset = 10.0f;

// Both circle markers run for the same time: 6 turns of radius 35 at speed 200 and 3 turns at
// speed 100 each take about 6.6 time units.
constexpr float kHintsMinigameRadius = 35.0f;
constexpr float kHintsMinigameSpeed = 200.0f;
constexpr float kHintsMinigameTurns = 6.0f;
constexpr float kHintsInventoryRadius = 35.0f;
constexpr float kHintsInventorySpeed = 100.0f;
constexpr float kHintsInventoryTurns = 3.0f;

// The idle glimmer, shared by every screen of the process.
struct HintsGlimmerState {
    // Drawn from without putting back: UpdateGlimmer removes each reference it picks and gathers
    // anew only once the list is empty or the sub-game has changed, so objects take turns.
    std::vector<BaseObjectRef> candidates;
    // Only compared, never followed.
    const TakeUseGamesBase::sSubGame* gatheredFor = nullptr;
    std::uint32_t lastMs = 0;
    // Applies only to the first wait; after that UpdateGlimmer sets a wait of 10000 to 17000.
    std::uint32_t intervalMs = 3000;
};

// One state built on first use and kept for the life of the process, so switching screens does not
// restart the wait by itself; ResetGlimmer does.
HintsGlimmerState& HintsGlimmer()
{
    static HintsGlimmerState state;
    return state;
}

constexpr std::uint32_t kHintsGlimmerBaseMs = 10000;
constexpr int kHintsGlimmerSteps = 8;
constexpr std::uint32_t kHintsGlimmerStepMs = 1000;

// A null name matches nothing. The test must come first, since comparing a std::string with a null
// pointer is undefined.
bool HintsNameIs(const std::string& expected, const char* name)
{
    return name != nullptr && expected == name;
}

// The next object after `after` named name; null when the walk has ended.
BaseObject* HintsNextNamed(BaseObjectRef& ref, const std::string& name)
{
    // The reference is the walk's cursor: the search goes on from the index it holds. A caller
    // must start with a fresh one and pass the same one each time, or the walk would not advance.
    ref.FindNextByName(ref.GetIndex(), name.c_str());
    return ref.IsValid() ? ref.Get() : nullptr;
}

bool HintsUsable(const BaseObject& object)
{
    return object.IsVisible() && object.IsActive();
}

} // namespace

// --- Conditions -----------------------------------------------------------------------

bool TakeUseGamesBase::RequiredHint::Evaluate(const std::uint8_t* doneTable) const
{
    // The table is null when the hint's owner is gone (see IsConditionMet); a required hint then
    // counts as not done.
    if (doneTable == nullptr || miHintId < 0 || miHintId >= int(kHintDoneSize))
        return false;
    return doneTable[miHintId] != 0;
}

bool TakeUseGamesBase::HintNeg::Evaluate(const std::uint8_t* doneTable) const
{
    // With a null table the negation of a required hint is true, because the inner condition
    // answers false. A condition can thus be met without an owner.
    return !HintsEvaluate(mCondition, doneTable);
}

bool TakeUseGamesBase::And::Evaluate(const std::uint8_t* doneTable) const
{
    return HintsEvaluate(mFirst, doneTable) && HintsEvaluate(mSecond, doneTable);
}

bool TakeUseGamesBase::Or::Evaluate(const std::uint8_t* doneTable) const
{
    return HintsEvaluate(mFirst, doneTable) || HintsEvaluate(mSecond, doneTable);
}

HintConditionPtr MakeRequiredHint(int hintId)
{
    return std::make_shared<TakeUseGamesBase::RequiredHint>(hintId);
}

HintConditionPtr MakeHintNeg(HintConditionPtr c)
{
    return std::make_shared<TakeUseGamesBase::HintNeg>(std::move(c));
}

HintConditionPtr MakeAnd(HintConditionPtr first, HintConditionPtr second)
{
    return std::make_shared<TakeUseGamesBase::And>(std::move(first), std::move(second));
}

// Each call wraps the earlier condition one level deeper, so a chain built this way uses up the
// nesting that HintConditionReadDepth allows when a saved game is read. A null condition leaves
// just the required hint.
HintConditionPtr MakeAndRequired(HintConditionPtr condition, int hintId)
{
    return MakeAnd(std::move(condition), MakeRequiredHint(hintId));
}

HintConditionPtr MakeOr(HintConditionPtr first, HintConditionPtr second)
{
    return std::make_shared<TakeUseGamesBase::Or>(std::move(first), std::move(second));
}

// Pass a real condition here: a null one counts as met, so the result would hold from the start
// and hintId would never be looked at.
HintConditionPtr MakeOrRequired(HintConditionPtr condition, int hintId)
{
    return MakeOr(std::move(condition), MakeRequiredHint(hintId));
}

// --- cHintBase ------------------------------------------------------------------------

TakeUseGamesBase::cHintBase::cHintBase() = default;

// The count is only stored: neither the done flag nor the owner's table is touched. A hint made
// with count 0 is therefore still open, and its first event takes it to -1 and marks it done.
TakeUseGamesBase::cHintBase::cHintBase(int kind, const std::shared_ptr<TakeUseGamesBase>& owner, int id,
                                       int count, sSubGame* sub)
    : miId(id), miCount(count), mOwner(owner), miKind(kind)
{
    // Without a sub-game the scene stays empty, and IsInCurrentScene then holds only while the
    // owner has no current scene.
    if (sub != nullptr)
        mScene = sub->mScene;
    if (id < 0 || id > kMaxId) {
        Lume::LogFormat("Hint ID=%d is out of <0,%d> range !", id, kMaxId);
        // Clamped hints all share the last entry of the done table, so finishing or reopening one
        // of them changes what a condition on id 4095 sees.
        miId = kMaxId;
    }
}

TakeUseGamesBase::cHintBase::~cHintBase() = default;

// The default for all three events is to decline, so a kind overrides just the events it counts,
// and the list walk moves on to the next hint.
bool TakeUseGamesBase::cHintBase::OnPick(const char* name)
{
    (void)name;
    return false;
}

bool TakeUseGamesBase::cHintBase::OnClick(const char* name)
{
    (void)name;
    return false;
}

bool TakeUseGamesBase::cHintBase::OnUse(const char* itemName, const char* targetName)
{
    (void)itemName, (void)targetName;
    return false;
}

// Works in both directions: SetCount(2) on a finished hint clears its flag and table entry, which
// reopens it and can close hints that require it.
void TakeUseGamesBase::cHintBase::SetCount(int n)
{
    miCount = n;
    SetDone(n <= 0);
}

bool TakeUseGamesBase::cHintBase::IsConditionMet() const
{
    if (!mCondition)
        return true;
    const std::shared_ptr<TakeUseGamesBase> owner = mOwner.lock();
    // No owner means no table. The condition is still evaluated, as one made of negations may
    // hold.
    if (!owner)
        return mCondition->Evaluate(nullptr);
    return mCondition->Evaluate(owner->mHintDone.data());
}

bool TakeUseGamesBase::cHintBase::IsInCurrentScene() const
{
    const std::shared_ptr<TakeUseGamesBase> owner = mOwner.lock();
    if (!owner)
        return false;
    // Compares addresses only. A scene that has been destroyed locks to null, so it matches only
    // when the current scene is null as well.
    return mScene.lock().get() == owner->GetCurrentScene();
}

void TakeUseGamesBase::cHintBase::SetDone(bool done)
{
    // The flag is set before the id and owner checks, so the hint itself knows it is done even
    // when it has no table entry to write, as with the default id -1.
    mbDone = done;
    if (miId < 0 || miId > kMaxId)
        return;
    if (const std::shared_ptr<TakeUseGamesBase> owner = mOwner.lock())
        owner->mHintDone[std::size_t(miId)] = done ? 1 : 0;
}

// Asked before counting as well as before showing: an event in another scene, or one that comes
// before the condition is met, is not counted. A true answer also proves that the owner is alive.
bool TakeUseGamesBase::cHintBase::IsOpen() const
{
    return !mbDone && IsConditionMet() && IsInCurrentScene();
}

// Call only for an accepted event. With count 2 the first event leaves 1 and the hint stays open;
// the second leaves 0 and sets both the flag and the table entry.
void TakeUseGamesBase::cHintBase::CountDown()
{
    --miCount;
    SetDone(miCount < 1);
}

// --- Pick hints -----------------------------------------------------------------------

TakeUseGamesBase::cPickHint::cPickHint(const std::shared_ptr<TakeUseGamesBase>& owner, int id, sSubGame* sub,
                                       const std::string& objectName, int count)
    : cHintBase(kKindPick, owner, id, count, sub), msObjectName(objectName)
{
}

bool TakeUseGamesBase::cPickHint::OnPick(const char* name)
{
    // Requiring an open hint here lets a finished hint decline, so that a later hint for the same
    // name can take the next pick.
    if (!HintsNameIs(msObjectName, name) || !IsOpen())
        return false;
    CountDown();
    return true;
}

bool TakeUseGamesBase::cPickHint::Show()
{
    if (!IsOpen())
        return false;
    // No null check is needed, since IsOpen has just found the owner.
    const std::shared_ptr<TakeUseGamesBase> owner = mOwner.lock();
    BaseObjectRef ref;
    // Several objects may share the name, so the walk goes on past hidden, inactive or non-item
    // ones until one can be marked.
    while (BaseObject* object = HintsNextNamed(ref, msObjectName)) {
        const auto* item = dynamic_cast<const Item*>(object);
        if (!HintsUsable(*object) || item == nullptr)
            continue;
        const std::shared_ptr<ItemContainer> container = item->GetContainer();
        // Only the owner's own inventory rules an item out. One in another container, or in none,
        // is still there to be picked and can be marked.
        if (container && owner->mInventory && container.get() == owner->mInventory.get())
            continue;
        const Lume::LumeVector2 at = item->GetPosition();
        owner->SpawnHintMarker(GetPickHintParticle(), at.x, at.y);
        return true;
    }
    // Nothing could be marked; answering false lets ChooseHint try the next hint.
    return false;
}

// --- Click hints ----------------------------------------------------------------------

TakeUseGamesBase::cClickHint::cClickHint(const std::shared_ptr<TakeUseGamesBase>& owner, int id,
                                         sSubGame* sub, const std::string& objectName, int count)
    : cHintBase(kKindClickOrUse, owner, id, count, sub), msObjectName(objectName)
{
}

bool TakeUseGamesBase::cClickHint::OnClick(const char* name)
{
    if (!HintsNameIs(msObjectName, name) || !IsOpen())
        return false;
    CountDown();
    return true;
}

bool TakeUseGamesBase::cClickHint::Show()
{
    // Unlike the pick and use hints, this one takes the first object of that name without asking
    // whether it is visible or active.
    if (!IsOpen())
        return false;
    BaseObjectRef ref;
    // A missing object is no error: the hint counts as shown.
    if (BaseObject* object = ref.FindByName(msObjectName.c_str()).Get()) {
        const Lume::LumeVector2 at = object->GetPosition();
        mOwner.lock()->SpawnHintMarker(GetHintParticle(), at.x, at.y);
    }
    return true;
}

// --- Use hints ------------------------------------------------------------------------

TakeUseGamesBase::cUseHint::cUseHint(const std::shared_ptr<TakeUseGamesBase>& owner, int id, sSubGame* sub,
                                     const std::string& itemName, const std::string& targetName, int count)
    : cHintBase(kKindClickOrUse, owner, id, count, sub), msItemName(itemName), msTargetName(targetName)
{
}

bool TakeUseGamesBase::cUseHint::OnUse(const char* itemName, const char* targetName)
{
    // Both names must match in their roles; using the target on the item does not count.
    if (!HintsNameIs(msItemName, itemName) || !HintsNameIs(msTargetName, targetName) || !IsOpen())
        return false;
    CountDown();
    return true;
}

bool TakeUseGamesBase::cUseHint::Show()
{
    if (!IsOpen())
        return false;
    const std::shared_ptr<TakeUseGamesBase> owner = mOwner.lock();
    const Item* found = nullptr;
    BaseObjectRef ref;
    while (BaseObject* object = HintsNextNamed(ref, msItemName)) {
        const auto* item = dynamic_cast<const Item*>(object);
        if (!HintsUsable(*object) || item == nullptr)
            continue;
        const std::shared_ptr<ItemContainer> container = item->GetContainer();
        // The owner may have no inventory; then only an item in the hand can qualify.
        const bool inInventory = container && owner->mInventory && container.get() == owner->mInventory.get();
        // An item lying in the scene has no container either: only the held one is taken.
        const bool held = !container && item->GetState() == Item::kStateHeld;
        if (inInventory || held) {
            found = item;
            break;
        }
    }
    // The player does not have the item yet, so this hint steps aside and ChooseHint can reach
    // another, such as the pick hint for that item.
    if (found == nullptr)
        return false;
    BaseObjectRef targetRef;
    BaseObject* target = targetRef.FindByName(msTargetName.c_str()).Get();
    // The target is looked up before any marker is spawned, so the item is never marked alone. The
    // answer is still true, which ends the search in ChooseHint with nothing drawn.
    if (target == nullptr)
        return true;
    const Lume::LumeVector2 itemAt = found->GetPosition();
    owner->SpawnCircleMarker(GetInventoryHintParticle(), itemAt.x, itemAt.y, kHintsInventoryRadius,
                             kHintsInventorySpeed, kHintsInventoryTurns, false);
    const Lume::LumeVector2 targetAt = target->GetPosition();
    owner->SpawnHintMarker(GetHintParticle(), targetAt.x, targetAt.y);
    return true;
}

// --- Location hints -------------------------------------------------------------------

TakeUseGamesBase::cLocationHint::cLocationHint(const std::shared_ptr<TakeUseGamesBase>& owner,
                                               sSubGame* where, const std::string& pointerName,
                                               sSubGame* target)
    : cHintBase(kKindLocation, owner, kLocationHintId, kLocationHintCount, where), msPointerName(pointerName)
{
    // With no target the scene stays empty, and Show then accepts an open hint of any scene.
    if (target != nullptr)
        mTargetScene = target->mScene;
}

bool TakeUseGamesBase::cLocationHint::Show()
{
    const std::shared_ptr<TakeUseGamesBase> owner = mOwner.lock();
    // IsOpen cannot be used here: it demands a match with the current scene, which a hint meant
    // for every sub-scene has no scene to give.
    if (!owner || mbDone || !IsConditionMet())
        return false;
    // Without a sub-scene of its own it applies everywhere.
    if (mScene.lock() && !IsInCurrentScene())
        return false;
    const std::shared_ptr<Scene> targetScene = mTargetScene.lock();
    // Looks for work left to do in the target scene. Location hints are left out, or they would
    // keep one another alive with nothing to do. The current scene is not checked, because the
    // target normally lies elsewhere.
    const bool open = std::any_of(owner->mHints.begin(), owner->mHints.end(), [&](const auto& hint) {
        if (!hint || hint->GetKind() == kKindLocation || hint->IsDone() || !hint->IsConditionMet())
            return false;
        return !targetScene || hint->GetScene() == targetScene;
    });
    if (!open)
        return false;
    BaseObjectRef ref;
    if (BaseObject* pointer = ref.FindByName(msPointerName.c_str()).Get()) {
        const Lume::LumeVector2 at = pointer->GetPosition();
        owner->SpawnHintMarker(GetHintParticle(), at.x, at.y);
    }
    return true;
}

// --- The screen's hint list -----------------------------------------------------------

std::shared_ptr<TakeUseGamesBase::cHintBase>
TakeUseGamesBase::AddPickHint(int id, sSubGame* sub, const std::string& objectName, int count,
                              std::shared_ptr<HintCondition> condition)
{
    // The list owns the hint while the hint holds its owner weakly, so the two do not keep each
    // other alive. The returned pointer lets the caller adjust the hint later, for example through
    // SetCount.
    auto hint = std::make_shared<cPickHint>(GetSharedThis(), id, sub, objectName, count);
    AddHint(hint, std::move(condition));
    return hint;
}

std::shared_ptr<TakeUseGamesBase::cHintBase>
TakeUseGamesBase::AddClickHint(int id, sSubGame* sub, const std::string& objectName, int count,
                               std::shared_ptr<HintCondition> condition)
{
    auto hint = std::make_shared<cClickHint>(GetSharedThis(), id, sub, objectName, count);
    AddHint(hint, std::move(condition));
    return hint;
}

std::shared_ptr<TakeUseGamesBase::cHintBase>
TakeUseGamesBase::AddUseHint(int id, sSubGame* sub, const std::string& itemName,
                             const std::string& targetName, int count,
                             std::shared_ptr<HintCondition> condition)
{
    auto hint = std::make_shared<cUseHint>(GetSharedThis(), id, sub, itemName, targetName, count);
    AddHint(hint, std::move(condition));
    return hint;
}

std::shared_ptr<TakeUseGamesBase::cHintBase>
TakeUseGamesBase::AddLocationHint(sSubGame* where, const std::string& pointerName, sSubGame* target,
                                  std::shared_ptr<HintCondition> condition)
{
    auto hint = std::make_shared<cLocationHint>(GetSharedThis(), where, pointerName, target);
    AddHint(hint, std::move(condition));
    return hint;
}

// Appends, and the order matters: events and ChooseHint both walk from the front, so an earlier
// hint wins over a later one.
void TakeUseGamesBase::AddHint(std::shared_ptr<cHintBase> hint, std::shared_ptr<HintCondition> condition)
{
    if (!hint)
        return;
    // Replaces any condition the hint already had, even with an empty one. It must come before the
    // push, which moves the pointer away.
    hint->SetCondition(std::move(condition));
    mHints.push_back(std::move(hint));
}

// One pick counts for one hint at most. With two open hints of count 1 for the same item, the
// first pick finishes the first hint and the second pick finishes the other.
void TakeUseGamesBase::CountPick(const std::string& itemName)
{
    for (const std::shared_ptr<cHintBase>& hint : mHints)
        if (hint && hint->OnPick(itemName.c_str()))
            return;
}

void TakeUseGamesBase::CountUse(const std::string& itemName, const std::string& objectName)
{
    for (const std::shared_ptr<cHintBase>& hint : mHints)
        if (hint && hint->OnUse(itemName.c_str(), objectName.c_str()))
            return;
}

void TakeUseGamesBase::OnObjectClickedForHints(ActiveObject& object)
{
    for (const std::shared_ptr<cHintBase>& hint : mHints)
        if (hint && hint->OnClick(object.GetName().c_str()))
            return;
}

// True only when a hint other than a location hint was shown. False covers two cases: nothing
// could be shown, or a location hint was, which the menu is told about separately.
bool TakeUseGamesBase::ChooseHint()
{
    // Show may run a derived kind's code: the list is walked by a copy.
    const std::vector<std::shared_ptr<cHintBase>> hints = mHints;
    for (const std::shared_ptr<cHintBase>& hint : hints) {
        if (!hint || !hint->Show())
            continue;
        if (hint->GetKind() != cHintBase::kKindLocation)
            return true;
        if (mMenu)
            mMenu->OnLocationHint();
        return false;
    }
    return false;
}

// --- Markers --------------------------------------------------------------------------

std::shared_ptr<ClipBase> TakeUseGamesBase::SpawnHintMarker(const std::string& particleId, float x, float y)
{
    const std::shared_ptr<ClipBase> clip = SpawnSceneParticleClip(particleId, x - kHintsSpiralStartOffset, y);
    if (!clip)
        return nullptr;
    // The walker holds the clip weakly, so a queued path does not keep the clip alive.
    auto walker = std::make_shared<PathWalker>(std::weak_ptr<Lume::TTransform>(clip));
    for (const HintsHalfCircle& half : kHintsSpiral)
        walker->Add(CirclePath(half.radius, half.startAngle, 180.0f, half.speed));
    Lume::QueuePathWalkerCommand(walker, GetCommandManager(), 0.0f);
    return clip;
}

std::shared_ptr<ClipBase> TakeUseGamesBase::SpawnCircleMarker(const std::string& particleId, float x, float y,
                                                              float radius, float speed, float turns,
                                                              bool rotate)
{
    // Starts at the left edge of the circle, so that the path runs around (x, y) rather than
    // beside it.
    const std::shared_ptr<ClipBase> clip = SpawnSceneParticleClip(particleId, x - radius, y);
    if (!clip)
        return nullptr;
    auto walker = std::make_shared<PathWalker>(std::weak_ptr<Lume::TTransform>(clip));
    walker->Add(CirclePath(radius, 0.0f, turns * 360.0f, speed));
    Lume::QueuePathWalkerCommand(walker, GetCommandManager(), 0.0f);
    // Turns the clip along with its motion: speed / radius is the angle in radians per unit of
    // time, so speed 100 at radius 35 gives about 164 degrees, negated for the direction. A zero
    // radius would divide by zero. The duration is read after the path was added, as it depends on
    // it.
    if (rotate && radius != 0.0f)
        RotateTransform(clip, -(speed / radius) * 180.0f / std::numbers::pi_v<float>,
                        walker->GetTotalDuration(), 0.0f, true);
    return clip;
}

std::shared_ptr<ClipBase> TakeUseGamesBase::SpawnHintParticleAt(float x, float y)
{
    return SpawnHintMarker(GetHintParticle(), x, y);
}

std::shared_ptr<ClipBase> TakeUseGamesBase::SpawnMinigameHint(float x, float y)
{
    return SpawnCircleMarker(GetMinigameHintParticle(), x, y, kHintsMinigameRadius, kHintsMinigameSpeed,
                             kHintsMinigameTurns, false);
}

void TakeUseGamesBase::SpawnHintParticleTrail(const Lume::LumeVector2& from, const Lume::LumeVector2& to)
{
    // The start gets the steady circle and the end the widening spiral, both with the minigame
    // particle, so the two ends can be told apart.
    SpawnMinigameHint(from.x, from.y);
    SpawnHintMarker(GetMinigameHintParticle(), to.x, to.y);
}

// --- The idle glimmer -----------------------------------------------------------------

void TakeUseGamesBase::ResetGlimmer()
{
    // Also puts the last time back to 0, so the next glimmer is due as soon as the clock stands at
    // 3000 or more.
    HintsGlimmer() = HintsGlimmerState();
}

void TakeUseGamesBase::UpdateGlimmer()
{
    HintsGlimmerState& glimmer = HintsGlimmer();
    if (mCurrentSubGame == nullptr || !mbGlimmerEnabled)
        return;
    // Unsigned differences: the 32-bit clock may wrap between two glimmers.
    const auto now = static_cast<std::uint32_t>(Lume::gGameTimeMs);
    // For example, from 0xFFFFF000 to 0x00000800 the difference is 6144, as it should be. An early
    // return leaves lastMs alone, so a glimmer that is overdue happens on the first update that
    // gets past these checks.
    if (now - glimmer.lastMs < glimmer.intervalMs || mCurrentSubGame->mObjects.empty())
        return;
    if (glimmer.candidates.empty() || glimmer.gatheredFor != mCurrentSubGame) {
        glimmer.candidates.clear();
        glimmer.gatheredFor = mCurrentSubGame;
        // The duplicate check is needed because an object may appear both in the sub-game's list
        // and in its container; listed twice, it would glimmer twice a round.
        const auto offer = [&glimmer](const BaseObject* object) {
            if (object == nullptr || !object->IsGlimmering() || !HintsUsable(*object))
                return;
            const BaseObjectRef ref(object->GetIndex());
            if (std::find(glimmer.candidates.begin(), glimmer.candidates.end(), ref) ==
                glimmer.candidates.end())
                glimmer.candidates.push_back(ref);
        };
        for (const std::shared_ptr<ActiveObject>& object : mCurrentSubGame->mObjects)
            offer(object.get());
        if (mCurrentSubGame->mObjectsContainer)
            for (const std::shared_ptr<BaseObject>& object : mCurrentSubGame->mObjectsContainer->Objects())
                offer(object.get());
    }
    // Set even when no candidate was found, so a scene with nothing to glimmer is searched again
    // only after a full wait and not on every update.
    glimmer.lastMs = now;
    // A random number of whole steps is added to the base: a draw of 13 leaves 5, which gives
    // 15000.
    glimmer.intervalMs =
        kHintsGlimmerBaseMs + std::uint32_t(Lume::RuntimeRand() % kHintsGlimmerSteps) * kHintsGlimmerStepMs;
    if (glimmer.candidates.empty())
        return;
    const auto position = std::size_t(Lume::RuntimeRand()) % glimmer.candidates.size();
    // Copied out before the erase, which shifts the later elements and would leave a reference
    // pointing at another candidate.
    const BaseObjectRef chosen = glimmer.candidates[position];
    glimmer.candidates.erase(glimmer.candidates.begin() + std::ptrdiff_t(position));
    BaseObject* object = chosen.Get();
    // Checked again because the candidates may have been gathered many glimmers ago: the object
    // can be gone or hidden by now. Its turn is then skipped, and the next one comes after the new
    // wait.
    if (object != nullptr && HintsUsable(*object))
        object->SpawnParticles(GetGlimmerParticle().c_str(), true);
}
