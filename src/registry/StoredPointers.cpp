#include "registry/StoredPointers.h"

#include <algorithm>
#include <map>
#include <unordered_set>
#include <utility>

namespace Lume {

namespace {

std::vector<std::shared_ptr<sStoredPtrBase>>& Pending()
{
    static std::vector<std::shared_ptr<sStoredPtrBase>> entries;
    return entries;
}

std::vector<std::shared_ptr<const void>>& Kept()
{
    static std::vector<std::shared_ptr<const void>> objects;
    return objects;
}

// Loaded objects that a raw slot still pointed at when the list was cleared,
// until the read ends and the archive no longer owns them.
std::vector<std::shared_ptr<const void>>& Held()
{
    static std::vector<std::shared_ptr<const void>> objects;
    return objects;
}

// Held objects that nothing else owned when their read ended. They stay for
// the rest of the process and are never destroyed: at exit, a loaded screen
// would go after the display and resources its members still refer to.
std::vector<std::shared_ptr<const void>>& Retained()
{
    static auto* objects = new std::vector<std::shared_ptr<const void>>();
    return *objects;
}

// Whether a PendingFixupsScope is open.
bool gReadOpen = false;

// An object owned elsewhere lives on with its owner; one that only the held
// references own stays for good, since a raw slot points at it. An object may
// be held several times (a slot each), always through its one control block.
void JudgeHeld()
{
    auto held = std::move(Held());
    Held().clear();
    std::map<std::shared_ptr<const void>, long, std::owner_less<>> references;
    for (const auto& object : held)
        ++references[object];
    for (const auto& [object, ours] : references) {
        // The map's key is one reference more.
        if (object.use_count() <= ours + 1)
            Retained().push_back(object);
    }
}

template <typename T>
void DropFrom(std::vector<T>& items, std::size_t count)
{
    if (count < items.size())
        items.erase(items.begin() + static_cast<std::ptrdiff_t>(count), items.end());
}

template <typename Fix>
void Resolve(Fix&& fix)
{
    auto& entries = Pending();
    std::size_t i = 0;
    while (i < entries.size()) {
        if (fix(*entries[i]))
            entries.erase(entries.begin() + static_cast<std::ptrdiff_t>(i));
        else
            ++i;
    }
}

} // namespace

void sStoredPtrBase::AddPending(std::shared_ptr<sStoredPtrBase> entry)
{
    Pending().push_back(std::move(entry));
}

void ResolveSharedFixups(const void* oldObject, const sLiveObject& live)
{
    if (oldObject == nullptr)
        return;
    Resolve([&](sStoredPtrBase& entry) { return entry.FixShared(oldObject, live); });
}

void ResolveRawFixups(const void* oldObject, const sLiveObject& live)
{
    if (oldObject == nullptr)
        return;
    Resolve([&](sStoredPtrBase& entry) { return entry.FixRaw(oldObject, live); });
}

void ClearPendingFixups()
{
    std::unordered_set<const void*> stillPointedAt;
    for (const auto& entry : Pending()) {
        if (const void* pointee = entry->GetRawPointee())
            stillPointedAt.insert(pointee);
    }
    Pending().clear();
    auto kept = std::move(Kept());
    Kept().clear();
    for (auto& object : kept) {
        if (stillPointedAt.count(object.get()) != 0)
            Held().push_back(std::move(object));
    }
    // The rest are released here, when kept goes out of scope.
    if (!gReadOpen)
        JudgeHeld();
}

void DiscardPendingFixups()
{
    Pending().clear();
    auto kept = std::move(Kept());
    Kept().clear();
}

PendingFixupsSet SetAsidePendingFixups()
{
    PendingFixupsSet set;
    set.entries.swap(Pending());
    set.kept.swap(Kept());
    set.held.swap(Held());
    set.readOpen = std::exchange(gReadOpen, false);
    return set;
}

void RestorePendingFixups(PendingFixupsSet set)
{
    DiscardPendingFixups();
    JudgeHeld();
    Pending().swap(set.entries);
    Kept().swap(set.kept);
    Held().swap(set.held);
    gReadOpen = set.readOpen;
}

int GetPendingFixupCount()
{
    return static_cast<int>(Pending().size());
}

void DropPendingFixupsFrom(std::size_t count)
{
    DropFrom(Pending(), count);
}

void KeepLoadedObject(std::shared_ptr<const void> owner)
{
    if (owner)
        Kept().push_back(std::move(owner));
}

int GetKeptLoadedObjectCount()
{
    return static_cast<int>(Kept().size() + Held().size() + Retained().size());
}

PendingFixupsScope::PendingFixupsScope()
{
    if (gReadOpen) {
        mEntriesMark = Pending().size();
        mKeptMark = Kept().size();
        return;
    }
    mOutermost = true;
    mOutside = SetAsidePendingFixups();
    gReadOpen = true;
}

PendingFixupsScope::~PendingFixupsScope()
{
    if (!mOutermost)
        return;
    // The archive is gone: what only the held references own can be told
    // apart. The slots of what is still pending are the read's own.
    gReadOpen = false;
    ClearPendingFixups();
    RestorePendingFixups(std::move(mOutside));
}

void PendingFixupsScope::Settle()
{
    if (mOutermost)
        ClearPendingFixups();
}

void PendingFixupsScope::Discard()
{
    DropFrom(Pending(), mEntriesMark);
    DropFrom(Kept(), mKeptMark);
}

} // namespace Lume
