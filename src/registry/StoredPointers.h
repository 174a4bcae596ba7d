// Pointers read back from a saved state that may have to be redirected to live
// objects. Each reader of such a pointer queues an entry naming the slot it
// filled; after the read the state loader tells, pair by pair, which loaded
// object stands for which live one (ResolveSharedFixups, ResolveRawFixups) and
// then clears the list (ClearPendingFixups).
//
// The entries belong to the read that queued them (PendingFixupsScope, which
// every read of SavedState.h opens): a read never sees the entries of an
// earlier one, and what is still pending when it ends is settled then, while
// its slots still exist, rather than left for the next read to walk.
//
// A slot matches the old object given as the start of the object or as the
// same pointer the slot holds, so a slot holding a base part of the loaded
// object still matches it. A slot is
// redirected to the same base part of the live object, which must be of the
// same class as the loaded one; an entry whose object is of another class
// stays pending.
#pragma once

#include <cstddef>
#include <memory>
#include <type_traits>
#include <typeinfo>
#include <vector>

namespace Lume {

// The address of the most derived object p is part of.
template <typename T>
const void* MostDerivedAddress(const T* p)
{
    if constexpr (std::is_polymorphic_v<T>)
        return p != nullptr ? dynamic_cast<const void*>(p) : nullptr;
    else
        return p;
}

template <typename T>
const std::type_info& DynamicType(const T& object)
{
    return typeid(object);
}

// The live object a loaded one is replaced by.
struct sLiveObject {
    const void* object = nullptr;          // most derived part
    const std::type_info* type = nullptr;  // dynamic class
    std::shared_ptr<const void> owner;     // empty for a raw replacement
};

class sStoredPtrBase {
public:
    virtual ~sStoredPtrBase() = default;
    // A shared or weak slot holding oldObject takes the live object; true when it did.
    virtual bool FixShared(const void* oldObject, const sLiveObject& live) = 0;
    // A raw slot holding oldObject takes the live object; true when it did.
    virtual bool FixRaw(const void* oldObject, const sLiveObject& live) = 0;
    // The object a raw slot points at (most derived part); null when none, and
    // for shared and weak slots, which never dangle.
    virtual const void* GetRawPointee() const { return nullptr; }

    static void AddPending(std::shared_ptr<sStoredPtrBase> entry);
};

namespace StoredPtrDetail {

// The same base part of another object of the same class.
template <typename C>
C* Rebase(const C* slotValue, const sLiveObject& live)
{
    const char* start = static_cast<const char*>(MostDerivedAddress(slotValue));
    const auto shift = reinterpret_cast<const char*>(slotValue) - start;
    return const_cast<C*>(reinterpret_cast<const C*>(static_cast<const char*>(live.object) + shift));
}

// The old object is named by its address only (it may be gone by now): the
// start of the slot's object, or the slot's own pointer.
template <typename C>
bool Matches(const C* slotValue, const void* oldObject, const sLiveObject& live)
{
    return slotValue != nullptr &&
           (MostDerivedAddress(slotValue) == oldObject || static_cast<const void*>(slotValue) == oldObject) &&
           live.object != nullptr && DynamicType(*slotValue) == *live.type;
}

} // namespace StoredPtrDetail

template <typename C>
class sStoredPtr : public sStoredPtrBase {
public:
    explicit sStoredPtr(C** slot) : mSlot(slot) {}
    bool FixShared(const void*, const sLiveObject&) override { return false; }
    bool FixRaw(const void* oldObject, const sLiveObject& live) override
    {
        if (!StoredPtrDetail::Matches<C>(*mSlot, oldObject, live))
            return false;
        *mSlot = StoredPtrDetail::Rebase<C>(*mSlot, live);
        return true;
    }
    const void* GetRawPointee() const override { return MostDerivedAddress<C>(*mSlot); }

private:
    C** mSlot;
};

template <typename C>
class sStoredSPtr : public sStoredPtrBase {
public:
    explicit sStoredSPtr(std::shared_ptr<C>* slot) : mSlot(slot) {}
    bool FixShared(const void* oldObject, const sLiveObject& live) override
    {
        if (!live.owner || !StoredPtrDetail::Matches<C>(mSlot->get(), oldObject, live))
            return false;
        C* rebased = StoredPtrDetail::Rebase<C>(mSlot->get(), live);
        *mSlot = std::shared_ptr<C>(std::const_pointer_cast<void>(live.owner), rebased);
        return true;
    }
    bool FixRaw(const void*, const sLiveObject&) override { return false; }

private:
    std::shared_ptr<C>* mSlot;
};

template <typename C>
class sStoredWPtr : public sStoredPtrBase {
public:
    explicit sStoredWPtr(std::weak_ptr<C>* slot) : mSlot(slot) {}
    bool FixShared(const void* oldObject, const sLiveObject& live) override
    {
        const std::shared_ptr<C> locked = mSlot->lock();
        if (!live.owner || !StoredPtrDetail::Matches<C>(locked.get(), oldObject, live))
            return false;
        C* rebased = StoredPtrDetail::Rebase<C>(locked.get(), live);
        *mSlot = std::shared_ptr<C>(std::const_pointer_cast<void>(live.owner), rebased);
        return true;
    }
    bool FixRaw(const void*, const sLiveObject&) override { return false; }

private:
    std::weak_ptr<C>* mSlot;
};

// The walkers. Each entry that accepts the pair leaves the list; the others
// stay. The old object is never read: earlier resolutions may have released it.
void ResolveSharedFixups(const void* oldObject, const sLiveObject& live);
void ResolveRawFixups(const void* oldObject, const sLiveObject& live);

template <typename T, typename U>
void ResolveSharedFixups(const T* oldObject, const std::shared_ptr<U>& live)
{
    sLiveObject replacement;
    if (live) {
        replacement.object = MostDerivedAddress<U>(live.get());
        replacement.type = &DynamicType(*live);
        replacement.owner = std::shared_ptr<const void>(live, replacement.object);
    }
    ResolveSharedFixups(static_cast<const void*>(oldObject), replacement);
}

template <typename T, typename U>
void ResolveRawFixups(const T* oldObject, U* live)
{
    sLiveObject replacement;
    if (live != nullptr) {
        replacement.object = MostDerivedAddress<U>(live);
        replacement.type = &DynamicType(*live);
    }
    ResolveRawFixups(static_cast<const void*>(oldObject), replacement);
}

// Empties the list. The objects kept for slots (KeepLoadedObject) are released
// here, except those a raw slot still pending points at: these are held until
// the read ends, when the archive no longer owns them; then one that something
// else owns (a scene its location keeps) lives on with its owner, and one
// nothing else owns stays allocated for good rather than leave the slot
// dangling. The loaded objects holding the slots must still exist.
void ClearPendingFixups();
// Empties the list and releases every object the load kept, pending or not:
// the objects that a failed load read are all discarded.
void DiscardPendingFixups();

int GetPendingFixupCount();
// Drops, unread, the entries queued after the first `count`: those of a read
// that stopped part way, whose slots are about to go.
void DropPendingFixupsFrom(std::size_t count);

// The pending list and the objects kept for it, set aside while another load
// runs on its own list (a trial read), then put back.
struct PendingFixupsSet {
    std::vector<std::shared_ptr<sStoredPtrBase>> entries;
    std::vector<std::shared_ptr<const void>> kept;
    std::vector<std::shared_ptr<const void>> held;
    bool readOpen = false;
};
// Answers the list and the kept objects and leaves both empty.
PendingFixupsSet SetAsidePendingFixups();
// Discards what is pending now (as DiscardPendingFixups) and puts the set back.
void RestorePendingFixups(PendingFixupsSet set);

// Holds an object a raw slot was read to point at until the pending list is
// cleared. The owner shares ownership with the shared pointers of the same
// archive that reach the object, so nothing is released twice.
void KeepLoadedObject(std::shared_ptr<const void> owner);
// Loaded objects kept for slots, held until their read ends, and retained for
// good because only a raw slot still points at them.
int GetKeptLoadedObjectCount();

// One read's share of the pending list. The outermost scope sets aside what
// is pending outside it (no resolution of the read reaches those entries) and
// puts it back when it ends; a scope opened inside another joins it, so that a
// caller may resolve the fix-ups of several reads together, after them (the
// reads of one such scope share its list: a failed one drops what was queued
// after it began).
//
// The read settles its entries while its archive still exists (Settle, which
// clears the list as ClearPendingFixups does) or, when it failed, drops them
// with every object it kept (Discard); the end of the outermost scope, when
// the archive is gone, decides about the objects a raw slot still points at
// and settles whatever is still pending. Entries must not outlive their slots:
// a reader whose slots go before the read ends settles or drops them itself.
class PendingFixupsScope {
public:
    PendingFixupsScope();
    ~PendingFixupsScope();
    PendingFixupsScope(const PendingFixupsScope&) = delete;
    PendingFixupsScope& operator=(const PendingFixupsScope&) = delete;

    // The outermost scope clears the list now; a joined one leaves it to the outer.
    void Settle();
    // The entries queued and the objects kept since this scope opened are dropped unread.
    void Discard();

private:
    bool mOutermost = false;
    std::size_t mEntriesMark = 0;
    std::size_t mKeptMark = 0;
    PendingFixupsSet mOutside;
};

} // namespace Lume
