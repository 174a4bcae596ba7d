#include "graphics/ImageRef.h"

#include "graphics/MemoryImage.h"

namespace Lume {

namespace {

SharedImageEntry* AddReference(SharedImageEntry* entry)
{
    if (entry)
        entry->mRefCount.fetch_add(1);
    return entry;
}

} // namespace

ImageRef::ImageRef(SharedImageEntry* entry) : mSharedImage(AddReference(entry)) {}

ImageRef::ImageRef(const ImageRef& other)
    : mSharedImage(AddReference(other.mSharedImage)), mUnsharedImage(other.mUnsharedImage)
{
}

ImageRef::~ImageRef()
{
    Release();
}

ImageRef& ImageRef::operator=(const ImageRef& other)
{
    if (this == &other)
        return *this;
    // Reference the new entry before dropping the old one, so reassigning a
    // handle to its own entry never passes through a count of 0.
    SharedImageEntry* entry = AddReference(other.mSharedImage);
    Release();
    mSharedImage = entry;
    return *this;
}

ImageRef& ImageRef::operator=(SharedImageEntry* entry)
{
    AddReference(entry);
    Release();
    mSharedImage = entry;
    return *this;
}

ImageRef& ImageRef::operator=(Image* image)
{
    // Deleting an owned image and then holding the same pointer would leave the
    // handle dangling; assigning the image it already holds only drops the entry.
    if (image == mUnsharedImage) {
        ReleaseEntry();
        return *this;
    }
    Release();
    mUnsharedImage = image;
    return *this;
}

void ImageRef::Release()
{
    if (mOwnsUnshared && mUnsharedImage)
        delete mUnsharedImage;
    mUnsharedImage = nullptr;
    ReleaseEntry();
}

void ImageRef::ReleaseEntry()
{
    if (!mSharedImage)
        return;
    // Once the count reaches 0 a clean-up on another thread may delete the entry at
    // any moment, so the flag's address is read before the count is dropped.
    std::atomic<bool>* const dirtyFlag = mSharedImage->mDirtyFlag;
    if (mSharedImage->mRefCount.fetch_sub(1) == 1 && dirtyFlag)
        dirtyFlag->store(true);
    mSharedImage = nullptr;
}

Image* ImageRef::GetSharedImage() const
{
    return mSharedImage ? mSharedImage->mImage : nullptr;
}

Image* ImageRef::GetImage() const
{
    return mUnsharedImage ? mUnsharedImage : GetSharedImage();
}

ImageRef::operator MemoryImage*() const
{
    return dynamic_cast<MemoryImage*>(GetImage());
}

} // namespace Lume
