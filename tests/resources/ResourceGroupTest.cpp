/*
 * Tests how named resource groups are queued, loaded by a worker thread and unloaded when their
 * handles go. A test takes handles from mList, queues groups, calls StartGroupLoading and then
 * JoinGroupLoader, and looks at the groups, the manager and the recorded calls. The loader's
 * queue, counters and thread sit in one state shared by all tests, reached through
 * GetGroupLoaderState, so the fixture empties it after each test. Resources come from a real
 * ResourceManager on top of a fake host that holds the files in memory.
 */
#include "resources/ResourceGroups.h"

#include "common/Format.h"
#include "common/Log.h"
#include "resources/FakeResourceHost.h"
#include "resources/ResourceManager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace Lume {
namespace {

using Testing::FakeResourceHost;

// Two groups of in-memory images: CampGame has 2 resources, MemoGame 3.
const char* const kManifest = "<ResourceManifest>\n"
                              "<Resources id=\"CampGame\">\n"
                              "<Image id=\"CAMP_A\" path=\"camp_a.png\"/><Image id=\"CAMP_B\" path=\"camp_b.png\"/>\n"
                              "</Resources>\n"
                              "<Resources id=\"MemoGame\">\n"
                              "<Image id=\"MEMO_A\" path=\"memo_a.png\"/><Image id=\"MEMO_B\" path=\"memo_b.png\"/>\n"
                              "<Image id=\"MEMO_C\" path=\"memo_c.png\"/>\n"
                              "</Resources>\n"
                              "</ResourceManifest>\n";

// Records what the loader asks of the application, loading groups into a real manager.
class RecordingGroupHost : public GroupLoaderHost {
public:
    // Makes itself the loader's host for as long as it lives. The destructor waits for the worker
    // before withdrawing, because the worker may still be calling this object.
    explicit RecordingGroupHost(ResourceManager* manager) : mManager(manager) { SetGroupLoaderHost(this); }
    ~RecordingGroupHost() override
    {
        JoinGroupLoader();
        SetGroupLoaderHost(nullptr);
    }

    bool ShowTitleScreen(int total) override
    {
        // Notes whether the worker already exists when the title is requested;
        // TheWorkerLoadsTheQueueInOrder expects that it does not.
        mWorkerRunningAtTitle = GetGroupLoaderState().mWorker.joinable();
        Record("title " + std::to_string(total));
        return true;
    }
    bool LoadGroupWithProgress(const std::string& group, GroupExtractor extract) override
    {
        Record("load " + group);
        if (mDuringLoad)
            mDuringLoad(group);
        bool loaded = mManager->LoadResources(group);
        // The extractor runs only after a successful load, and its result then becomes the result
        // of the whole step.
        if (loaded && extract)
            loaded = extract(mManager);
        return loaded;
    }
    void GroupsLoaded() override { Record("loaded"); }
    ResourceManager* GetGroupResourceManager() override { return mManager; }

    std::vector<std::string> Calls()
    {
        // Returns a copy made under the lock, since the worker may be appending while a test
        // looks.
        std::lock_guard<std::mutex> lock(mMutex);
        return mCalls;
    }
    void Record(const std::string& call)
    {
        std::lock_guard<std::mutex> lock(mMutex);
        mCalls.push_back(call);
    }

    ResourceManager* mManager;
    // Hook that runs before the actual load. It is read without the lock, so a test sets it before
    // starting the loader.
    std::function<void(const std::string&)> mDuringLoad;
    bool mWorkerRunningAtTitle = false;

private:
    std::mutex mMutex;
    std::vector<std::string> mCalls;
};

class ResourceGroupTest : public ::testing::Test {
protected:
    ResourceGroupTest()
    {
        // The names match the paths in kManifest; a path missing from this table makes its group
        // fail to load, which AFailedLoadStillEndsLoaded uses.
        for (const char* path : {"camp_a.png", "camp_b.png", "memo_a.png", "memo_b.png", "memo_c.png"})
            mHost.mFiles[path] = {};
        EXPECT_TRUE(mManager.ParseResourcesText(kManifest, "groups.xml")) << mManager.GetErrorText();
        SetLogHandler([this](const char* format, va_list args) {
            std::lock_guard<std::mutex> lock(mLogMutex);
            mLog.push_back(VFormatString(format, args));
        });
        // Each extractor notes its group's name. It captures a pointer to a string literal, which
        // stays valid for the whole run.
        for (const char* name : {"CampGame", "MemoGame"})
            EXPECT_TRUE(mList.Register(name, [this, name](ResourceManager*) {
                mExtracted.push_back(name);
                return true;
            }));
    }
    ~ResourceGroupTest() override
    {
        // Clears the list while the manager and the hosts still exist, as this waits for the
        // worker and unloads groups. The log handler goes afterwards because it captures this
        // fixture.
        mList.Clear();
        SetLogHandler(nullptr);
    }

    // Queues the group through a handle that is dropped afterwards, runs the worker and waits for it.
    void LoadNow(const std::string& name)
    {
        // A failed ASSERT leaves this helper only; the calling test carries on.
        ASSERT_TRUE(mList.GetRef(name).QueueLoad());
        StartGroupLoading();
        JoinGroupLoader();
    }

    int LogCount(const std::string& line)
    {
        std::lock_guard<std::mutex> lock(mLogMutex);
        return int(std::count(mLog.begin(), mLog.end(), line));
    }

    // The order of these members matters. They are destroyed from the bottom up, so the list goes
    // first, then mGroupHost, which joins the worker, then the manager it loads into, and last the
    // host the manager uses.
    FakeResourceHost mHost;
    ResourceManager mManager{&mHost};
    RecordingGroupHost mGroupHost{&mManager};
    std::vector<std::string> mExtracted;
    std::mutex mLogMutex;
    std::vector<std::string> mLog;
    ResourceGroupList mList;
    GroupLoaderState& mState = GetGroupLoaderState();
};

TEST_F(ResourceGroupTest, QueueingCountsAGroupOnce)
{
    ResourceGroupRef first = mList.GetRef("CampGame");
    ResourceGroupRef second = mList.GetRef("CampGame");
    EXPECT_EQ(first.GetGroup()->mRefCount, 2);
    EXPECT_TRUE(first.QueueLoad());
    EXPECT_TRUE(second.QueueLoad());
    // Two requests make one entry. The pending total counts resources, not entries or handles:
    // CampGame has two images, hence 2.
    ASSERT_EQ(mState.mQueue.size(), 1u);
    EXPECT_EQ(mState.mQueue[0].mGroupName, "CampGame");
    EXPECT_EQ(mState.mQueue[0].mGroup, first.GetGroup());
    EXPECT_EQ(mState.mPendingTotal, 2);
    EXPECT_TRUE(first.GetGroup()->mQueued);

    StartGroupLoading();
    JoinGroupLoader();
    ASSERT_TRUE(first.GetGroup()->mLoaded);
    // A loaded group queues nothing more.
    EXPECT_TRUE(second.QueueLoad());
    EXPECT_TRUE(mState.mQueue.empty());
    EXPECT_EQ(mState.mPendingTotal, 0);
}

TEST_F(ResourceGroupTest, TheLastHandleOfALoadedGroupUnloadsIt)
{
    LoadNow("CampGame");
    ResourceGroupRef first = mList.GetRef("CampGame");
    // Copying a handle raises the count to 2. The temporary handle inside LoadNow is already gone
    // and does not count.
    ResourceGroupRef second = first;
    ASSERT_TRUE(mManager.IsGroupLoaded("CampGame"));

    second.Reset();
    EXPECT_TRUE(first.GetGroup()->mLoaded);
    EXPECT_TRUE(mManager.IsGroupLoaded("CampGame"));
    EXPECT_EQ(first.GetGroup()->mRefCount, 1);

    // Kept because Reset empties the handle. The group belongs to the list and can still be
    // inspected afterwards.
    ResourceGroup* const group = first.GetGroup();
    first.Reset();
    EXPECT_TRUE(first.IsEmpty());
    EXPECT_FALSE(group->mLoaded);
    EXPECT_FALSE(mManager.IsGroupLoaded("CampGame"));
    EXPECT_EQ(group->mRefCount, 0);
}

TEST_F(ResourceGroupTest, DroppingTheLastHandleOfAQueuedGroupUnloadsNothing)
{
    ResourceGroup* const group = mList.Find("CampGame");
    {
        // The handle dies at the end of this block, before loading starts, so the count reaches 0
        // while there is nothing to unload. The queue entry stays, and the group ends up loaded
        // with no handle.
        ResourceGroupRef handle = mList.GetRef("CampGame");
        ASSERT_TRUE(handle.QueueLoad());
    }
    EXPECT_TRUE(group->mQueued);
    EXPECT_EQ(group->mRefCount, 0);
    StartGroupLoading();
    JoinGroupLoader();
    EXPECT_TRUE(group->mLoaded);
    EXPECT_FALSE(group->mQueued);
    EXPECT_EQ(group->mRefCount, 0);
    EXPECT_TRUE(mManager.IsGroupLoaded("CampGame"));
}

TEST_F(ResourceGroupTest, Assignment)
{
    LoadNow("CampGame");
    ResourceGroupRef camp = mList.GetRef("CampGame");
    ResourceGroupRef memo = mList.GetRef("MemoGame");
    ResourceGroup* const campGroup = camp.GetGroup();

    // Self-assignment through a reference. If it released the group before taking it again, the
    // count would pass through 0 and unload the group.
    ResourceGroupRef& self = camp;
    camp = self;
    EXPECT_EQ(campGroup->mRefCount, 1);
    EXPECT_TRUE(campGroup->mLoaded);

    // The old group loses its one handle, so its count goes from 1 to 0 and it is unloaded, while
    // MemoGame goes from 1 to 2.
    camp = memo;
    EXPECT_FALSE(campGroup->mLoaded);
    EXPECT_FALSE(mManager.IsGroupLoaded("CampGame"));
    EXPECT_EQ(campGroup->mRefCount, 0);
    EXPECT_EQ(camp.GetGroup(), memo.GetGroup());
    EXPECT_EQ(memo.GetGroup()->mRefCount, 2);
}

TEST_F(ResourceGroupTest, UnknownNamesAndRefusedRegistrations)
{
    ResourceGroupRef notebook = mList.GetRef("Notebook");
    // An unknown name gives an empty handle, on which queueing and unloading simply return false.
    EXPECT_TRUE(notebook.IsEmpty());
    EXPECT_FALSE(notebook.QueueLoad());
    EXPECT_FALSE(notebook.Unload());
    EXPECT_TRUE(mState.mQueue.empty());
    // Lookups are exact.
    EXPECT_EQ(mList.Find("campgame"), nullptr);
    EXPECT_EQ(mList.Find("CampGam"), nullptr);

    // A name already taken, a null name and an empty extractor are each refused, and the list of
    // names stays as it was.
    EXPECT_FALSE(mList.Register("CampGame", [](ResourceManager*) { return true; }));
    EXPECT_FALSE(mList.Register(nullptr, [](ResourceManager*) { return true; }));
    EXPECT_FALSE(mList.Register("Notebook", GroupExtractor()));
    EXPECT_EQ(mList.Names(), (std::vector<std::string>{"CampGame", "MemoGame"}));
}

TEST_F(ResourceGroupTest, StartingWithAnEmptyQueueDoesNothing)
{
    StartGroupLoading();
    EXPECT_TRUE(mGroupHost.Calls().empty());
    EXPECT_FALSE(mState.mBusy);
    EXPECT_FALSE(mState.mWorker.joinable());
    EXPECT_EQ(LogCount("Loading ended"), 0);
}

TEST_F(ResourceGroupTest, TheWorkerLoadsTheQueueInOrder)
{
    ResourceGroupRef camp = mList.GetRef("CampGame");
    ResourceGroupRef memo = mList.GetRef("MemoGame");
    ASSERT_TRUE(camp.QueueLoad());
    ASSERT_TRUE(memo.QueueLoad());
    StartGroupLoading();
    JoinGroupLoader();

    // The title gets the sum of both groups, 2 + 3 = 5, and "loaded" comes once, after the last
    // group.
    EXPECT_EQ(mGroupHost.Calls(),
              (std::vector<std::string>{"title 5", "load CampGame", "load MemoGame", "loaded"}));
    EXPECT_FALSE(mGroupHost.mWorkerRunningAtTitle);
    // mExtracted has no lock of its own, so it is read after the join.
    EXPECT_EQ(mExtracted, (std::vector<std::string>{"CampGame", "MemoGame"}));
    EXPECT_TRUE(mState.mQueue.empty());
    EXPECT_EQ(mState.mPendingTotal, 0);
    EXPECT_FALSE(mState.mBusy);
    for (const ResourceGroupRef* handle : {&camp, &memo}) {
        EXPECT_TRUE(handle->GetGroup()->mLoaded) << handle->GetGroup()->mName;
        EXPECT_FALSE(handle->GetGroup()->mQueued) << handle->GetGroup()->mName;
        EXPECT_TRUE(mManager.IsGroupLoaded(handle->GetGroup()->mName));
    }
    EXPECT_EQ(LogCount("Loading ended"), 1);
}

TEST_F(ResourceGroupTest, AFailedLoadStillEndsLoaded)
{
    // One missing file of three makes the whole group fail. mLoaded is set all the same: it says
    // that the loader is done with the group, not that all its resources are there.
    mHost.mFiles.erase("memo_b.png");
    LoadNow("MemoGame");
    EXPECT_TRUE(mList.Find("MemoGame")->mLoaded);
    EXPECT_FALSE(mList.Find("MemoGame")->mQueued);
    // The extractor does not run after a failed load.
    EXPECT_TRUE(mExtracted.empty());
}

TEST_F(ResourceGroupTest, ClearingTheListWaitsForTheWorkerAndUnloadsWhateverTheCount)
{
    std::atomic<bool> loading{false};
    mGroupHost.mDuringLoad = [&loading](const std::string&) {
        loading = true;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    };
    ASSERT_TRUE(mList.GetRef("CampGame").QueueLoad());
    // Handles the application would still hold at its end.
    mList.Find("CampGame")->mRefCount = 2;
    ASSERT_TRUE(mList.GetRef("MemoGame").QueueLoad());
    StartGroupLoading();
    // Waits until the first load is under way, and the 50 ms pause in the hook keeps it there, so
    // Clear meets a busy worker with MemoGame still queued.
    while (!loading)
        std::this_thread::yield();

    mList.Clear();
    EXPECT_FALSE(mState.mBusy);
    EXPECT_FALSE(mState.mWorker.joinable());
    EXPECT_EQ(mList.Size(), 0u);
    // Both groups appear, so Clear lets the worker finish the queue before it unloads them.
    EXPECT_EQ(mGroupHost.Calls(),
              (std::vector<std::string>{"title 5", "load CampGame", "load MemoGame", "loaded"}));
    EXPECT_FALSE(mManager.IsGroupLoaded("CampGame"));
    EXPECT_FALSE(mManager.IsGroupLoaded("MemoGame"));
}

TEST_F(ResourceGroupTest, ClearingTheListDropsItsQueuedEntries)
{
    ASSERT_TRUE(mList.GetRef("CampGame").QueueLoad());
    mList.Clear();
    EXPECT_TRUE(mState.mQueue.empty());
    EXPECT_EQ(mState.mPendingTotal, 0);
    // Starting after the clear shows that no entry was left behind: the host is not asked for
    // anything.
    StartGroupLoading();
    EXPECT_TRUE(mGroupHost.Calls().empty());
}

} // namespace
} // namespace Lume
