// The application's shared images: one image per file name and variant, made
// on first request and deleted by the clean-up once no handle refers to it.
#pragma once

#include "graphics/ImageRef.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <cstddef>
#include <map>
#include <mutex>
#include <string>
#include <utility>

namespace Lume {

class ImageHost;

class SharedImages {
public:
    explicit SharedImages(ImageHost& host);
    SharedImages(const SharedImages&) = delete;
    SharedImages& operator=(const SharedImages&) = delete;
    ~SharedImages();

    // Names are matched without regard to case. The first caller for a name makes
    // the image outside the display's lock, so drawing goes on during a load; other
    // callers for that name wait until it is made. `created` tells whether this call
    // made the entry. An image read from an alpha file alone takes alphaOnlyColor.
    // Must not be called with the display's lock held.
    ImageRef GetSharedImage(const std::string& fileName, const std::string& variant, bool* created = nullptr,
                            uint32_t alphaOnlyColor = 0x00FFFFFF);

    // Deletes the images and entries that no handle refers to any more, when a
    // handle has dropped a count to 0 since the last clean-up.
    void CleanUp();

    bool IsDirty() const { return mDirty.load(); }
    size_t GetEntryCount() const;

private:
    using Key = std::pair<std::string, std::string>;

    ImageHost& mHost;
    std::map<Key, SharedImageEntry> mEntries;
    std::atomic<bool> mDirty{false};
    // Guards the being-made state of every entry.
    std::mutex mMakingMutex;
    std::condition_variable mMadeCondition;
};

} // namespace Lume
