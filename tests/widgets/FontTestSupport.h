// What the image-font tests share: a host that records error boxes and serves
// shared images (given ones, or files read from disk, each loaded once), small
// images made in memory, and descriptor files written into a temporary folder.
#pragma once

#include "graphics/ImageRef.h"
#include "graphics/MemoryImage.h"
#include "resources/ImageLib.h"
#include "widgets/WidgetHost.h"

#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace Lume::Testing {

// The lock covers messages, requests and the image cache inside the methods below. Tests that read
// the public fields directly do so without it, so no other thread may be using the host by then.
class FontHost : public WidgetHost {
public:
    FontHost() = default;
    // The cache entries hold their images as bare pointers, so these are deleted here before the
    // map drops the entries. References given out point at the entries and can't be used once the
    // host is gone.
    ~FontHost() override
    {
        for (auto& [key, entry] : mEntries)
            delete entry->mImage;
    }

    bool Is3DAccelerated() const override { return false; }
    void SetCursor(int id) override { mCursor = id; }
    int GetCursor() const override { return mCursor; }
    bool UsesCustomCursors() const override { return false; }
    int DrawWidth() const override { return 800; }
    int DrawHeight() const override { return 600; }

    void FatalMessageNarrow(const std::string& text) override
    {
        std::lock_guard guard(mLock);
        mMessages.push_back(text);
    }

    // Name and variant together form the key, so one file asked for under two variants is loaded
    // twice. Every request is logged, cached or not, while mLoads counts just the new entries that
    // got an image. A failed load is cached as an entry with a null image, so the same key is not
    // tried again and reports created as false the second time.
    ImageRef GetSharedImage(const std::string& fileName, const std::string& variant, bool* created) override
    {
        std::lock_guard guard(mLock);
        mRequests.push_back(fileName);
        const std::string key = fileName + "|" + variant;
        auto found = mEntries.find(key);
        const bool isNew = found == mEntries.end();
        if (isNew) {
            auto entry = std::make_unique<SharedImageEntry>();
            entry->mImage = MakeImage(fileName);
            if (entry->mImage != nullptr)
                ++mLoads;
            found = mEntries.emplace(key, std::move(entry)).first;
        }
        if (created != nullptr)
            *created = isNew;
        return ImageRef(found->second.get());
    }

    // Serves the image (owned by the caller, copied here) under the path.
    void AddImage(const std::string& path, MemoryImage& image) { mGiven[path] = &image; }

    // Returns a copy made under the lock, so the caller can go through it while messages still
    // arrive.
    std::vector<std::string> Messages()
    {
        std::lock_guard guard(mLock);
        return mMessages;
    }

    std::mutex mLock;
    std::vector<std::string> mMessages;
    std::vector<std::string> mRequests;
    int mLoads = 0;
    int mCursor = 0;

private:
    // Given images win over files of the same path. The result is a new image that the entry takes
    // over, or null when nothing could be read; the decoded file is freed on return, after its
    // pixels were passed on.
    Image* MakeImage(const std::string& path)
    {
        const auto given = mGiven.find(path);
        if (given != mGiven.end())
            return new MemoryImage(*given->second);
        std::unique_ptr<ImageLib::Image> file(ImageLib::GetImage(path, false));
        if (!file)
            return nullptr;
        auto* image = new MemoryImage(nullptr);
        image->SetBits(file->GetBits(), file->GetWidth(), file->GetHeight(), true);
        return image;
    }

    std::map<std::string, std::unique_ptr<SharedImageEntry>> mEntries;
    // Not owned: a given image must stay alive until its path is first requested, when it is
    // copied.
    std::map<std::string, MemoryImage*> mGiven;
};

// A width x height image of one colour, unregistered.
inline std::unique_ptr<MemoryImage> SolidImage(int width, int height, uint32_t argb)
{
    auto image = std::make_unique<MemoryImage>(nullptr);
    image->Create(width, height);
    std::fill_n(image->GetBits(), size_t(width) * size_t(height), argb);
    // The pixels were written through the bare pointer, so the image has to be told afterwards.
    image->BitsChanged();
    return image;
}

// Creates the parent folders as needed and replaces an existing file. Binary mode keeps line ends
// and single bytes such as 0xE9 as given, and the stream closes on return, so a font can read the
// file at once.
inline void WriteTextFile(const std::filesystem::path& path, const std::string& text)
{
    std::filesystem::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
}

} // namespace Lume::Testing
