/*
 * Moves groups between unloaded, queued and loaded. QueueLoad collects entries, StartGroupLoading
 * passes the queue to a worker thread, and the worker flags each group as loaded and then clears
 * the busy flag. The main-thread operations on a group first wait for that flag, so they block
 * during a run instead of locking each field. Handles only count; the decision to unload is made
 * in UnloadIfUnused.
 */
#include "resources/ResourceGroups.h"

#include "common/Log.h"
#include "resources/ResourceManager.h"

#include <exception>
#include <vector>
#include <utility>

namespace Lume {

namespace {

// Atomic because the worker reads it as well as the thread that sets it.
std::atomic<GroupLoaderHost*> sGroupLoaderHost{nullptr};

ResourceManager* HostManager()
{
    GroupLoaderHost* host = GetGroupLoaderHost();
    return host ? host->GetGroupResourceManager() : nullptr;
}

} // namespace

GroupLoaderHost* GetGroupLoaderHost()
{
    return sGroupLoaderHost.load();
}

void SetGroupLoaderHost(GroupLoaderHost* host)
{
    sGroupLoaderHost.store(host);
}

GroupLoaderState::~GroupLoaderState()
{
    // Destroying a std::thread that is still joinable would terminate the program.
    if (mWorker.joinable())
        mWorker.join();
}

GroupLoaderState& GetGroupLoaderState()
{
    static GroupLoaderState state;
    return state;
}

// --- ResourceGroup ---

ResourceGroup::ResourceGroup(std::string name, GroupExtractor extractor)
    : mName(std::move(name)), mExtractor(std::move(extractor))
{
}

ResourceGroup::~ResourceGroup()
{
    // With the count at zero, handles that still exist can't keep the resources loaded.
    mRefCount = 0;
    // This also waits for the worker, so the queue and the queued flag can be touched below.
    UnloadIfUnused();
    // A queued entry would outlive the group it points to.
    if (mQueued) {
        GroupLoaderState& state = GetGroupLoaderState();
        std::erase_if(state.mQueue, [this](const GroupLoadEntry& entry) { return entry.mGroup == this; });
        ResourceManager* const manager = HostManager();
        // Takes back what QueueLoad added for this group; an empty queue resets the total
        // outright.
        if (state.mQueue.empty())
            state.mPendingTotal = 0;
        else if (manager)
            state.mPendingTotal -= manager->GetNumResources(mName);
    }
}

bool ResourceGroup::QueueLoad()
{
    // Until the worker is idle, neither the flags nor the queue may be read here.
    WaitForGroupLoader();
    if (mLoaded || mQueued)
        return true;
    GroupLoaderState& state = GetGroupLoaderState();
    if (ResourceManager* manager = HostManager())
        state.mPendingTotal += manager->GetNumResources(mName);
    // The entry doesn't own the group, which is why the group's destructor removes it from the
    // queue.
    state.mQueue.push_back(GroupLoadEntry{mName, mExtractor, this});
    mQueued = true;
    return true;
}

bool ResourceGroup::UnloadIfUnused()
{
    WaitForGroupLoader();
    if (!mLoaded)
        return true;
    // The limit is one, not zero, because Reset calls this before it decrements. With two handles,
    // dropping the first sees 2 and keeps the group; dropping the second sees 1 and unloads it.
    if (mRefCount > 1 || mQueued)
        return false;
    if (ResourceManager* manager = HostManager())
        manager->DeleteResources(mName);
    mLoaded = false;
    return true;
}

// --- ResourceGroupRef ---

ResourceGroupRef::ResourceGroupRef(ResourceGroup* group) : mGroup(group)
{
    if (mGroup)
        ++mGroup->mRefCount;
}

ResourceGroupRef::ResourceGroupRef(const ResourceGroupRef& other) : ResourceGroupRef(other.mGroup) {}

ResourceGroupRef& ResourceGroupRef::operator=(const ResourceGroupRef& other)
{
    if (this == &other)
        return *this;
    // If both handles share a group, its count is at least 2 during Reset, so assigning one to the
    // other doesn't unload it.
    ResourceGroup* const group = other.mGroup;
    Reset();
    mGroup = group;
    if (mGroup)
        ++mGroup->mRefCount;
    return *this;
}

ResourceGroupRef::~ResourceGroupRef()
{
    Reset();
}

void ResourceGroupRef::Reset()
{
    if (!mGroup)
        return;
    // The handle being dropped still counts while the group decides.
    mGroup->UnloadIfUnused();
    --mGroup->mRefCount;
    mGroup = nullptr;
}

bool ResourceGroupRef::QueueLoad()
{
    return mGroup ? mGroup->QueueLoad() : false;
}

bool ResourceGroupRef::Unload()
{
    return mGroup ? mGroup->UnloadIfUnused() : false;
}

// --- ResourceGroupList ---

ResourceGroupList::~ResourceGroupList()
{
    Clear();
}

bool ResourceGroupList::Register(const char* name, GroupExtractor extractor)
{
    // Comparing a std::string with a null pointer is undefined, so the name is checked before the
    // search.
    if (!name || !extractor)
        return false;
    // Held over both the search and the insertion, so two threads can't register the same name at
    // once.
    std::lock_guard<std::mutex> lock(mMutex);
    for (const auto& group : mGroups)
        if (group->mName == name)
            return false;
    mGroups.push_back(std::make_unique<ResourceGroup>(name, std::move(extractor)));
    return true;
}

ResourceGroup* ResourceGroupList::Find(const std::string& name)
{
    std::lock_guard<std::mutex> lock(mMutex);
    for (const auto& group : mGroups)
        if (group->mName == name)
            return group.get();
    return nullptr;
}

// An unknown name gives an empty handle, whose QueueLoad and Unload return false.
ResourceGroupRef ResourceGroupList::GetRef(const std::string& name)
{
    return ResourceGroupRef(Find(name));
}

void ResourceGroupList::Clear()
{
    // The worker holds pointers to queued groups.
    JoinGroupLoader();
    std::vector<std::unique_ptr<ResourceGroup>> groups;
    {
        std::lock_guard<std::mutex> lock(mMutex);
        // The groups are moved out under the lock and destroyed after it is released, because
        // their destructors wait for the loader and call into the host.
        groups.swap(mGroups);
    }
    // Reset one by one, since a vector doesn't promise the order in which it destroys its
    // elements.
    for (auto& group : groups)
        group.reset();
}

size_t ResourceGroupList::Size()
{
    std::lock_guard<std::mutex> lock(mMutex);
    return mGroups.size();
}

std::vector<std::string> ResourceGroupList::Names()
{
    std::lock_guard<std::mutex> lock(mMutex);
    std::vector<std::string> names;
    names.reserve(mGroups.size());
    for (const auto& group : mGroups)
        names.push_back(group->mName);
    return names;
}

// --- The loader ---

void WaitForGroupLoader()
{
    GroupLoaderState& state = GetGroupLoaderState();
    std::unique_lock<std::mutex> lock(state.mIdleMutex);
    // Returns at once when idle, and the predicate guards against spurious wakeups. It must not be
    // reached from the worker or from ShowTitleScreen: the busy flag is set there, and the wait
    // would never end.
    state.mIdle.wait(lock, [&state] { return !state.mBusy.load(); });
}

void JoinGroupLoader()
{
    WaitForGroupLoader();
    GroupLoaderState& state = GetGroupLoaderState();
    std::lock_guard<std::mutex> lock(state.mWorkerMutex);
    // A thread can't join itself, hence the comparison of ids.
    if (state.mWorker.joinable() && state.mWorker.get_id() != std::this_thread::get_id())
        state.mWorker.join();
}

void StartGroupLoading()
{
    // A finished worker stays joinable, and assigning a new thread over a joinable one would
    // terminate the program.
    JoinGroupLoader();
    GroupLoaderState& state = GetGroupLoaderState();
    if (state.mQueue.empty())
        return;
    // Set before the thread exists, so there is no gap in which the queue looks free.
    state.mBusy = true;
    if (GroupLoaderHost* host = GetGroupLoaderHost())
        host->ShowTitleScreen(state.mPendingTotal);
    std::lock_guard<std::mutex> lock(state.mWorkerMutex);
    state.mWorker = std::thread(GroupLoaderThreadProc);
}

void GroupLoaderThreadProc()
{
    GroupLoaderState& state = GetGroupLoaderState();
    std::lock_guard<std::mutex> loaderLock(state.mLoaderLock);
    GroupLoaderHost* const host = GetGroupLoaderHost();
    for (size_t index = 0; index < state.mQueue.size(); ++index) {
        const GroupLoadEntry entry = state.mQueue[index];
        if (entry.mGroup->mLoaded)
            continue;
        if (host) {
            // An exception escaping a thread ends the program; a group that throws
            // counts as a failed load, as a missing resource does.
            try {
                // The result is not used: a group that failed is flagged as loaded too, so a later
                // unload still deletes whatever part of it arrived.
                host->LoadGroupWithProgress(entry.mGroupName, entry.mExtractor);
            } catch (const std::exception& error) {
                LogFormat("Loading group %s failed: %s\n", entry.mGroupName.c_str(), error.what());
            }
        }
        entry.mGroup->mLoaded = true;
        entry.mGroup->mQueued = false;
    }
    state.mQueue.clear();
    if (host)
        host->GroupsLoaded();
    state.mPendingTotal = 0;
    {
        // Changing the flag under the mutex keeps a waiter from missing the notification between
        // testing the flag and going to sleep.
        std::lock_guard<std::mutex> idle(state.mIdleMutex);
        state.mBusy = false;
    }
    state.mIdle.notify_all();
    LogFormat("Loading ended");
}

} // namespace Lume
