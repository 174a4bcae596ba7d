// Named resource groups loaded in the background: the list of groups with their
// extraction operations, counted handles that keep a group loaded, the load
// queue and the worker thread that loads it while the main thread keeps drawing.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace Lume {

class ResourceManager;

// Stores a loaded group's objects in their global handles; true when every
// resource of the group was supplied. May be empty: nothing to extract.
using GroupExtractor = std::function<bool(ResourceManager*)>;

// What the loader needs from the application: the loading screen, the load of
// one group with progress and extraction, the end of a run, and the manager
// that holds the groups' resources.
class GroupLoaderHost {
public:
    virtual ~GroupLoaderHost() = default;
    // Shows the loading screen for `total` resources; called on the main thread
    // before the worker starts.
    virtual bool ShowTitleScreen(int total) = 0;
    // Loads the group resource by resource and then runs the extractor (when
    // not empty); called on the worker thread.
    virtual bool LoadGroupWithProgress(const std::string& group, GroupExtractor extract) = 0;
    // The worker has loaded every queued group; called on the worker thread.
    virtual void GroupsLoaded() = 0;
    virtual ResourceManager* GetGroupResourceManager() = 0;
};

// The host that groups and the worker call; null leaves groups unloadable
// (queued groups are flagged loaded without a load, unloads delete nothing).
GroupLoaderHost* GetGroupLoaderHost();
void SetGroupLoaderHost(GroupLoaderHost* host);

class ResourceGroup {
public:
    ResourceGroup(std::string name, GroupExtractor extractor);
    // Unloads the group whatever its count, unless a load of it is still queued.
    ~ResourceGroup();
    ResourceGroup(const ResourceGroup&) = delete;
    ResourceGroup& operator=(const ResourceGroup&) = delete;

    // Adds the group to the load queue unless it is loaded or queued already.
    bool QueueLoad();
    // Deletes the group's resources when it is loaded, not queued and held by at
    // most one handle (the one being dropped). True when the group ends unloaded.
    bool UnloadIfUnused();

    std::string mName;
    GroupExtractor mExtractor;
    bool mLoaded = false;
    bool mQueued = false;
    // Changed on the main thread only.
    int32_t mRefCount = 0;
};

// A counted handle on a group; empty for a name that no group has.
class ResourceGroupRef {
public:
    ResourceGroupRef() = default;
    explicit ResourceGroupRef(ResourceGroup* group);
    ResourceGroupRef(const ResourceGroupRef& other);
    ResourceGroupRef& operator=(const ResourceGroupRef& other);
    ~ResourceGroupRef();

    // Drops the handle; the group is unloaded when this was its last handle.
    void Reset();
    bool QueueLoad();
    bool Unload();

    ResourceGroup* GetGroup() const { return mGroup; }
    bool IsEmpty() const { return mGroup == nullptr; }

private:
    ResourceGroup* mGroup = nullptr;
};

// The registered groups in registration order. Registration may run on the
// application's loading thread while the main thread looks groups up, so the
// list has its own lock.
class ResourceGroupList {
public:
    ResourceGroupList() = default;
    ~ResourceGroupList();
    ResourceGroupList(const ResourceGroupList&) = delete;
    ResourceGroupList& operator=(const ResourceGroupList&) = delete;

    // False, with the list unchanged, for a null name, an empty extractor or a
    // name already registered.
    bool Register(const char* name, GroupExtractor extractor);
    // Exact, case-sensitive match; null when there is none.
    ResourceGroup* Find(const std::string& name);
    ResourceGroupRef GetRef(const std::string& name);
    // Waits for a running worker, then destroys every group in list order.
    void Clear();

    size_t Size();
    std::vector<std::string> Names();

private:
    std::mutex mMutex;
    std::vector<std::unique_ptr<ResourceGroup>> mGroups;
};

// One load-queue entry: copies of the group's name and extractor, and the group.
struct GroupLoadEntry {
    std::string mGroupName;
    GroupExtractor mExtractor;
    ResourceGroup* mGroup = nullptr;
};

// The one loader of the program. The queue, the pending total and the groups'
// loaded and queued flags are touched by the main thread only while the busy
// flag is clear, and by the worker only while it is set.
struct GroupLoaderState {
    // A program that ends without joining the worker waits for it here.
    ~GroupLoaderState();

    std::vector<GroupLoadEntry> mQueue;
    // Resources of the queued groups, for the loading screen.
    int32_t mPendingTotal = 0;
    std::atomic<bool> mBusy{false};
    // Held by the worker for its whole run; keeps workers from overlapping.
    std::mutex mLoaderLock;
    std::mutex mIdleMutex;
    std::condition_variable mIdle;
    // Joined by the next StartGroupLoading, JoinGroupLoader and ResourceGroupList::Clear.
    std::thread mWorker;
    std::mutex mWorkerMutex;
};

GroupLoaderState& GetGroupLoaderState();

// Starts a worker for the queued groups after showing the loading screen;
// nothing when the queue is empty.
void StartGroupLoading();
// Returns once no worker is busy.
void WaitForGroupLoader();
// Waits for the worker and joins its thread; for owners about to free what it uses.
void JoinGroupLoader();
// The worker's body: loads and extracts each queued group, then ends the run.
void GroupLoaderThreadProc();

} // namespace Lume
