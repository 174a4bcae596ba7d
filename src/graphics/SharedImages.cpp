/*
 * Keeps a map of images by upper-cased file name and variant, and hands out counted handles to its
 * entries. The first request for a key inserts the entry under the display lock and loads after
 * releasing it; later ones wait on mMadeCondition. CleanUp sweeps out entries whose count is 0.
 */
#include "graphics/SharedImages.h"

#include "common/StringUtils.h"
#include "graphics/Image.h"
#include "graphics/ImageHost.h"

namespace Lume {

SharedImages::SharedImages(ImageHost& host) : mHost(host) {}

SharedImages::~SharedImages()
{
    // Images go whatever their counts, so no handle may outlive this object.
    for (auto& [key, entry] : mEntries)
        delete entry.mImage;
}

ImageRef SharedImages::GetSharedImage(const std::string& fileName, const std::string& variant, bool* created,
                                      uint32_t alphaOnlyColor)
{
    ImageRef ref;
    bool inserted = false;
    {
        ScopedLock lock(mHost.GetDisplayCritSect());
        auto [it, isNew] = mEntries.try_emplace(Key(StringToUpper(fileName), StringToUpper(variant)), &mDirty);
        inserted = isNew;
        // Taken under the display lock, so CleanUp cannot erase the entry before this handle
        // counts.
        ref = &it->second;
        if (inserted) {
            std::lock_guard<std::mutex> making(mMakingMutex);
            // Raised before the display lock is released; otherwise a second caller could return
            // before the image exists.
            it->second.mBeingMade = true;
        }
    }
    if (created)
        *created = inserted;

    SharedImageEntry* entry = ref.mSharedImage;
    if (!inserted) {
        std::unique_lock<std::mutex> making(mMakingMutex);
        mMadeCondition.wait(making, [entry] { return !entry->mBeingMade; });
        return ref;
    }

    Image* image = nullptr;
    try {
        image = mHost.MakeSharedImage(fileName, alphaOnlyColor);
    } catch (...) {
        // Waiters must not hang on a load that threw; they see a failed load.
        {
            std::lock_guard<std::mutex> making(mMakingMutex);
            entry->mBeingMade = false;
        }
        mMadeCondition.notify_all();
        // The entry stays in the map, so later requests for this key return it without a new load
        // until CleanUp erases it.
        throw;
    }
    {
        std::lock_guard<std::mutex> making(mMakingMutex);
        entry->mImage = image;
        entry->mBeingMade = false;
    }
    mMadeCondition.notify_all();
    return ref;
}

void SharedImages::CleanUp()
{
    ScopedLock lock(mHost.GetDisplayCritSect());
    // Cleared before the scan: a count that drops to 0 during it raises the flag again.
    if (!mDirty.exchange(false))
        return;
    for (auto it = mEntries.begin(); it != mEntries.end();) {
        if (it->second.mRefCount.load() == 0) {
            delete it->second.mImage;
            it = mEntries.erase(it);
        } else {
            ++it;
        }
    }
}

size_t SharedImages::GetEntryCount() const
{
    ScopedLock lock(mHost.GetDisplayCritSect());
    return mEntries.size();
}

} // namespace Lume
