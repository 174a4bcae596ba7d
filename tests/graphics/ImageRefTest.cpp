/*
 * Checks how image handles and the table of shared images keep an image alive. A request looks up
 * a name and variant, makes the image through the host on first use and returns a handle that
 * counts as one reference on the entry. Dropping the last reference only marks the table dirty; a
 * later CleanUp deletes the image. The fake host records loads, surfaces and removals, which the
 * tests read back. Handles can also hold an image outside the table, owned or merely borrowed.
 */
#include "graphics/FakeImageHost.h"

#include "graphics/ImageRef.h"
#include "graphics/SharedImages.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

namespace Lume {
namespace {

using Test::FakeImageHost;

class SharedImagesTest : public testing::Test {
protected:
    bool WasDeleted(Image* image) const
    {
        // Compares addresses only, so it can be asked about an image that is already deleted.
        return std::find(mHost.mRemoved.begin(), mHost.mRemoved.end(), image) != mHost.mRemoved.end();
    }

    // Must come before mShared, which is built on it.
    FakeImageHost mHost;
    SharedImages mShared{mHost};
};

TEST_F(SharedImagesTest, NamesMatchWithoutCase)
{
    bool created = false;
    const ImageRef first = mShared.GetSharedImage("Images\\Tree.png", "", &created);
    EXPECT_TRUE(created);
    const ImageRef second = mShared.GetSharedImage("IMAGES\\tree.PNG", "", &created);
    EXPECT_FALSE(created);
    EXPECT_EQ(first.mSharedImage, second.mSharedImage);
    EXPECT_EQ(first.mSharedImage->mRefCount, 2);
    // One load for both requests, under the spelling of the first.
    EXPECT_EQ(mHost.mLoads, std::vector<std::string>{"Images\\Tree.png"});
    EXPECT_EQ(mHost.mLoadCommitFlags, std::vector<bool>{false});
    EXPECT_NE(first.GetImage(), nullptr);

    // The variant is part of the key: the same name with another variant gets its own entry.
    const ImageRef variant = mShared.GetSharedImage("images\\tree.png", "dark", &created);
    EXPECT_TRUE(created);
    EXPECT_NE(variant.mSharedImage, first.mSharedImage);
}

TEST_F(SharedImagesTest, CleanUpDeletesOnlyUnreferencedImages)
{
    const ImageRef kept = mShared.GetSharedImage("kept", "");
    Image* droppedImage = nullptr;
    {
        const ImageRef dropped = mShared.GetSharedImage("dropped", "");
        const ImageRef copy(dropped);
        EXPECT_EQ(dropped.mSharedImage->mRefCount, 2);
        // Kept as a raw pointer because the handles end with this block, while the image's fate is
        // checked after it.
        droppedImage = dropped.GetImage();
        // Both entries are still referenced, so this removes nothing.
        mShared.CleanUp();
        EXPECT_EQ(mShared.GetEntryCount(), 2u);
    }
    // The last reference is gone, but deletion waits for the next CleanUp.
    EXPECT_TRUE(mShared.IsDirty());
    EXPECT_FALSE(WasDeleted(droppedImage));

    mShared.CleanUp();
    EXPECT_FALSE(mShared.IsDirty());
    EXPECT_TRUE(WasDeleted(droppedImage));
    EXPECT_FALSE(WasDeleted(kept.GetImage()));
    EXPECT_EQ(mShared.GetEntryCount(), 1u);

    bool created = false;
    mShared.GetSharedImage("dropped", "", &created);
    EXPECT_TRUE(created) << "a cleaned-up name is made again";
}

TEST_F(SharedImagesTest, BangNamesAreEmptySurfacesAndFailedLoadsAreNull)
{
    const ImageRef surface = mShared.GetSharedImage("!screen", "");
    EXPECT_EQ(mHost.mSurfacesMade, 1);
    EXPECT_TRUE(mHost.mLoads.empty());
    EXPECT_NE(surface.GetImage(), nullptr);

    mHost.mFailLoads = true;
    bool created = false;
    const ImageRef missing = mShared.GetSharedImage("missing.png", "", &created);
    EXPECT_TRUE(created);
    // A failed load still leaves an entry, so the handle is attached to one that has no image.
    EXPECT_NE(missing.mSharedImage, nullptr);
    EXPECT_EQ(missing.GetImage(), nullptr);
    EXPECT_EQ(static_cast<MemoryImage*>(missing), nullptr);
    EXPECT_EQ(mShared.GetSharedImage("MISSING.PNG", "").GetImage(), nullptr);
}

TEST_F(SharedImagesTest, ConcurrentRequestsForANewNameLoadOnce)
{
    std::mutex gateMutex;
    std::condition_variable gateChanged;
    bool loading = false;
    bool release = false;
    // Holds the loading thread inside the load until the test sets release. Waiting gives up
    // gateMutex, so the test can take it to see loading and to set release.
    mHost.mDuringLoad = [&] {
        std::unique_lock<std::mutex> lock(gateMutex);
        loading = true;
        gateChanged.notify_all();
        gateChanged.wait(lock, [&] { return release; });
    };

    ImageRef first;
    ImageRef second;
    std::thread loader([&] { first = mShared.GetSharedImage("slow.png", ""); });
    {
        std::unique_lock<std::mutex> lock(gateMutex);
        gateChanged.wait(lock, [&] { return loading; });
    }
    // Read on the waiter's own thread as soon as its request returns. Reading second after the
    // joins would hide a request that came back before the image was there.
    Image* secondOnReturn = nullptr;
    std::thread waiter([&] {
        second = mShared.GetSharedImage("SLOW.png", "");
        secondOnReturn = second.GetImage();
    });
    // Give the second request time to find the entry still being made.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));

    // The load runs outside the display's lock: another thread can draw meanwhile.
    std::thread drawer([&] { ScopedLock lock(mHost.GetDisplayCritSect()); });
    // Joined while the load is still held at the gate. If the loader kept the display's lock, this
    // join would never return.
    drawer.join();

    {
        std::lock_guard<std::mutex> lock(gateMutex);
        release = true;
    }
    gateChanged.notify_all();
    loader.join();
    waiter.join();

    EXPECT_EQ(mHost.mLoads.size(), 1u);
    // Stops here on null; otherwise two null images would pass the next comparison.
    ASSERT_NE(first.GetImage(), nullptr);
    EXPECT_EQ(secondOnReturn, first.GetImage()) << "the second caller must get the image, not wait for it later";
    EXPECT_EQ(first.mSharedImage->mRefCount, 2);
}

TEST_F(SharedImagesTest, CountsSurviveHandlesCopiedOnManyThreads)
{
    // root keeps one reference throughout, so the count can't reach zero and the table must not
    // turn dirty.
    const ImageRef root = mShared.GetSharedImage("busy.png", "");
    const int start = root.mSharedImage->mRefCount;
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t)
        threads.emplace_back([&root] {
            // Lives for the whole loop, so assignment is exercised both on an empty handle and on
            // one already holding the entry. Its reference goes when the thread ends, before the
            // final count is read.
            ImageRef assigned;
            for (int i = 0; i < 100000 / 8; ++i) {
                const ImageRef copy(root);
                assigned = copy;
            }
        });
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(root.mSharedImage->mRefCount, start);
    EXPECT_FALSE(mShared.IsDirty());
}

TEST(ImageRef, UnsharedImages)
{
    // On the heap because the owning handle deletes it.
    auto* image = new MemoryImage(nullptr);
    {
        ImageRef owner;
        owner = image;
        // Assigning a raw pointer only borrows it; ownership is switched on by hand.
        owner.mOwnsUnshared = true;
        {
            const ImageRef copy(owner);
            // A copy points at the same image without owning it, so only one handle deletes it.
            EXPECT_FALSE(copy.mOwnsUnshared);
            EXPECT_EQ(copy.GetImage(), image);
        }
        image->mWidth = 3; // still alive after the copy went away

        ImageRef target;
        target = owner;
        EXPECT_EQ(target.GetImage(), nullptr) << "assignment passes on only the shared entry";

        owner = image;
        EXPECT_EQ(owner.GetImage(), image) << "reassigning the held image must not delete it";
        owner = owner;
        EXPECT_EQ(owner.GetImage(), image);
        EXPECT_TRUE(owner.mOwnsUnshared);
    }
    // The owner deleted the image; ASan reports a leak otherwise.
}

TEST(ImageRef, EntryReferences)
{
    // Entry and images are on the stack, so losing the last reference must not delete them here.
    SharedImageEntry entry;
    MemoryImage shared(nullptr);
    MemoryImage unshared(nullptr);
    entry.mImage = &shared;
    {
        ImageRef ref(&entry);
        EXPECT_EQ(entry.mRefCount, 1);
        // Taking an unshared image gives up the entry's reference.
        ref = &unshared;
        EXPECT_EQ(entry.mRefCount, 0);

        ref = &entry;
        // With both set, the unshared image wins in GetImage and in the conversion, while
        // GetSharedImage still reaches the entry's own.
        ref.mUnsharedImage = &unshared;
        EXPECT_EQ(ref.GetImage(), &unshared);
        EXPECT_EQ(ref.GetSharedImage(), &shared);
        EXPECT_EQ(static_cast<MemoryImage*>(ref), &unshared);

        ref = ref;
        EXPECT_EQ(entry.mRefCount, 1);
        EXPECT_EQ(ref.GetImage(), &unshared) << "self-assignment changes nothing";

        const ImageRef other(&entry);
        // Assignment replaces the unshared image too; the two references are ref and other.
        ref = other;
        EXPECT_EQ(entry.mRefCount, 2);
        EXPECT_EQ(ref.GetImage(), &shared);
    }
    EXPECT_EQ(entry.mRefCount, 0);

    ImageRef empty;
    // Releasing a handle that holds nothing is allowed.
    empty.Release();
    EXPECT_EQ(empty.GetImage(), nullptr);
}

} // namespace
} // namespace Lume
