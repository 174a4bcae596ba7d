// The handle through which images are handed around: a counted reference to a
// shared image, or a plain pointer to an unshared image that the handle may own.
#pragma once

#include <atomic>

namespace Lume {

class Image;
class MemoryImage;

// One shared image, kept by its map while any handle refers to it. The count
// changes without a lock on whichever thread copies or drops a handle.
struct SharedImageEntry {
    SharedImageEntry() = default;
    explicit SharedImageEntry(std::atomic<bool>* dirtyFlag) : mDirtyFlag(dirtyFlag) {}
    SharedImageEntry(const SharedImageEntry&) = delete;
    SharedImageEntry& operator=(const SharedImageEntry&) = delete;

    // Owned by the entry; null until made, and for a file that failed to load.
    Image* mImage = nullptr;
    std::atomic<int> mRefCount{0};
    // The clean-up flag of the map the entry belongs to, raised when the count reaches 0.
    std::atomic<bool>* mDirtyFlag = nullptr;
    // True while one caller makes the image; others for the same name wait for it.
    bool mBeingMade = false;
};

class ImageRef {
public:
    ImageRef() = default;
    explicit ImageRef(SharedImageEntry* entry);
    // Shares the entry and the unshared image, but never owns the image.
    ImageRef(const ImageRef& other);
    ~ImageRef();

    // Takes only the other's entry: an unshared image is never passed on by assignment.
    ImageRef& operator=(const ImageRef& other);
    ImageRef& operator=(SharedImageEntry* entry);
    // The owns flag keeps its value; the holder sets it after assigning an image it hands over.
    ImageRef& operator=(Image* image);

    // Deletes an owned unshared image and drops the reference to the entry.
    void Release();

    Image* GetSharedImage() const;
    // The unshared image when there is one, else the shared one.
    Image* GetImage() const;
    operator Image*() const { return GetImage(); }
    operator MemoryImage*() const;

    SharedImageEntry* mSharedImage = nullptr;
    Image* mUnsharedImage = nullptr;
    bool mOwnsUnshared = false;

private:
    void ReleaseEntry();
};

} // namespace Lume
