// An image host for tests: an 8888 display unless told otherwise, and a record
// of every registration, 3-D drop and image it was asked to make.
#pragma once

#include "graphics/ImageHost.h"
#include "graphics/MemoryImage.h"
#include "graphics/NativeDisplay.h"

#include <atomic>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

namespace Lume::Test {

// mRecordMutex guards the record vectors, since images may be registered or loaded from several
// threads. The switches and mDuringLoad are read without it, so set them before other threads
// start using the host.
class FakeImageHost : public ImageHost {
public:
    FakeImageHost() { mDisplay.SetPixelFormat(32, 0x00FF0000, 0x0000FF00, 0x000000FF); }
    ~FakeImageHost() override = default;

    void AddMemoryImage(MemoryImage* image) override
    {
        // The base does its own registration before the lock is taken, so mRecordMutex is never
        // held while base code runs.
        ImageHost::AddMemoryImage(image);
        std::lock_guard<std::mutex> lock(mRecordMutex);
        mAdded.push_back(image);
    }
    void RemoveMemoryImage(MemoryImage* image) override
    {
        ImageHost::RemoveMemoryImage(image);
        std::lock_guard<std::mutex> lock(mRecordMutex);
        mRemoved.push_back(image);
    }
    void Remove3DData(MemoryImage* image) override
    {
        std::lock_guard<std::mutex> lock(mRecordMutex);
        m3DDropped.push_back(image);
    }
    bool Is3DAccelerated() const override { return mIs3D; }
    const NativeDisplay& GetNativeDisplay() const override { return mDisplay; }
    CriticalSection& GetDisplayCritSect() override { return mDisplayCritSect; }

    MemoryImage* CreateEmptySurfaceImage() override
    {
        ++mSurfacesMade;
        // Made with a bare new and not deleted by this host, so the image is the caller's to
        // delete.
        return new MemoryImage(this);
    }
    MemoryImage* LoadImageFile(const std::string& path, bool commitBits, uint32_t = 0x00FFFFFF) override
    {
        {
            // The lock ends with this block: the mutex is not recursive, and a mDuringLoad hook
            // that registered an image or loaded another would otherwise deadlock.
            std::lock_guard<std::mutex> lock(mRecordMutex);
            mLoads.push_back(path);
            mLoadCommitFlags.push_back(commitBits);
        }
        if (mDuringLoad)
            mDuringLoad();
        // Tested after the hook, so a failing load is still recorded, and the hook can make the
        // load in progress fail.
        if (mFailLoads)
            return nullptr;
        auto* image = new MemoryImage(this);
        // No file is read; the image carries only its path, so a test can use paths that don't
        // exist.
        image->mFilePath = path;
        return image;
    }

    // Plain records, not owners: a pointer here may outlast its image, so compare it but don't
    // follow it.
    std::vector<MemoryImage*> mAdded;
    std::vector<MemoryImage*> mRemoved;
    std::vector<MemoryImage*> m3DDropped;
    std::vector<std::string> mLoads;
    // Runs parallel to mLoads: entry i is the commit flag of path i, both pushed under one lock.
    std::vector<bool> mLoadCommitFlags;
    std::atomic<int> mSurfacesMade{0};
    bool mIs3D = false;
    bool mFailLoads = false;
    std::function<void()> mDuringLoad;
    NativeDisplay mDisplay;
    CriticalSection mDisplayCritSect;
    std::mutex mRecordMutex;
};

// Installs a host as the process-wide one for the life of a test.
class ScopedImageHost {
public:
    // The previous host is read in the initialiser, before the body replaces it. Nested scopes
    // must therefore end in reverse order.
    explicit ScopedImageHost(ImageHost* host) : mPrevious(GetImageHost()) { SetImageHost(host); }
    ~ScopedImageHost() { SetImageHost(mPrevious); }
    ScopedImageHost(const ScopedImageHost&) = delete;
    ScopedImageHost& operator=(const ScopedImageHost&) = delete;

private:
    ImageHost* mPrevious;
};

} // namespace Lume::Test
