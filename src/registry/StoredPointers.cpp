#include "registry/StoredPointers.h"

#include <algorithm>
#include <unordered_set>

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

// Loaded objects that a stale slot still pointed at when the list was cleared.
std::vector<std::shared_ptr<const void>>& Retained()
{
    static std::vector<std::shared_ptr<const void>> objects;
    return objects;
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
            Retained().push_back(std::move(object));
    }
    // The rest are released here, when kept goes out of scope.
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
    return set;
}

void RestorePendingFixups(PendingFixupsSet set)
{
    DiscardPendingFixups();
    Pending().swap(set.entries);
    Kept().swap(set.kept);
}

int GetPendingFixupCount()
{
    return static_cast<int>(Pending().size());
}

void DropPendingFixupsFrom(std::size_t count)
{
    auto& entries = Pending();
    if (count < entries.size())
        entries.erase(entries.begin() + static_cast<std::ptrdiff_t>(count), entries.end());
}

void KeepLoadedObject(std::shared_ptr<const void> owner)
{
    if (owner)
        Kept().push_back(std::move(owner));
}

} // namespace Lume
