// A resource host for the manager's tests: images made in memory by path (or
// read from files), a sound store, a font maker and a particle maker that
// record what they are asked and fail where told to.
#pragma once

#include "graphics/Font.h"
#include "graphics/MemoryImage.h"
#include "resources/ResourceHost.h"
#include "resources/StandaloneResourceHost.h"

#include <algorithm>
#include <array>
#include <functional>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <vector>

namespace Lume::Testing {

// Keeps sounds, fonts, particles and images in memory, so a test can name the paths that should
// fail and later read back what was asked for. FakeResourceHost owns the three fakes and points
// the inherited mSoundStore, mFontMaker and mParticleMaker at them, so it must outlive whatever
// uses those pointers. Sound calls and the load list are guarded by mutexes. The font and particle
// fakes, mFiles and mDuringLoad have no lock, so set them up before other threads start loading.
class FakeSoundStore : public SoundStore {
public:
    // A slot is free while its path is empty, and asking does not reserve it: two calls with no
    // LoadSound between them give the same id. With ids 0 and 1 loaded the answer is 2.
    int FindFreeId() override
    {
        std::lock_guard<std::mutex> lock(mMutex);
        for (int id = 0; id < mCapacity; ++id)
            if (mPaths[size_t(id)].empty())
                return id;
        return -1;
    }
    bool LoadSound(unsigned id, const std::string& fileName) override
    {
        std::lock_guard<std::mutex> lock(mMutex);
        // Recorded before the failure check, so a refused load also appears in mCalls, and the
        // slot keeps the path it had.
        mCalls.push_back("load " + std::to_string(id) + " " + fileName);
        if (mFailPaths.count(fileName))
            return false;
        mPaths[id] = fileName;
        return true;
    }
    void UnloadSound(unsigned id) override
    {
        std::lock_guard<std::mutex> lock(mMutex);
        mCalls.push_back("unload " + std::to_string(id));
        // An empty path is what lets FindFreeId hand this id out again.
        mPaths[id].clear();
    }
    bool SetSoundBaseVolume(unsigned id, double volume) override
    {
        std::lock_guard<std::mutex> lock(mMutex);
        // std::to_string writes six decimals, so volume 0.5 on id 2 is recorded as "volume 2
        // 0.500000".
        mCalls.push_back("volume " + std::to_string(id) + " " + std::to_string(volume));
        return true;
    }
    bool SetSoundBasePan(unsigned id, int pan) override
    {
        std::lock_guard<std::mutex> lock(mMutex);
        mCalls.push_back("pan " + std::to_string(id) + " " + std::to_string(pan));
        return true;
    }

    std::mutex mMutex;
    // Lower it to make the store run out early; it must not exceed 256, the size of mPaths.
    int mCapacity = 256;
    std::array<std::string, 256> mPaths;
    std::set<std::string> mFailPaths;
    std::vector<std::string> mCalls;
};

class FakeFont : public Font {
public:
    Font* Duplicate() override
    {
        // The copy constructor carries over kind, source, size, shadow and the same strip pointer.
        // Tags and the prepared flag are then reset, so a test sees only what was done to the
        // duplicate itself.
        auto* copy = new FakeFont(*this);
        copy->mDuplicateOf = this;
        copy->mTags.clear();
        copy->mPrepared = false;
        return copy;
    }

    std::string mKind;
    std::string mSource;
    bool mHasData = true;
    std::vector<std::string> mTags;
    bool mPrepared = false;
    // The font Duplicate was called on, which may itself be a duplicate; null for a font fresh
    // from the maker.
    Font* mDuplicateOf = nullptr;
    Image* mStrip = nullptr;
    int mPointSize = 0;
    bool mShadow = false;
};

class FakeFontMaker : public FontMaker {
public:
    Font* MakeSystemFont(const std::string& face, int pointSize, bool, bool, bool, bool shadow) override
    {
        auto* font = Make("system", face);
        font->mPointSize = pointSize;
        font->mShadow = shadow;
        return font;
    }
    Font* MakeImageFont(const std::string& descriptorPath) override { return Make("image", descriptorPath); }
    Font* MakeStripImageFont(Image* image, const std::string& descriptorPath) override
    {
        auto* font = Make("strip", descriptorPath);
        font->mStrip = image;
        return font;
    }
    // Both "image" and "strip" fonts count as image fonts. The casts here and below are unchecked,
    // so the font must be a FakeFont.
    bool IsImageFont(Font* font) override { return static_cast<FakeFont*>(font)->mKind != "system"; }
    bool HasFontData(Font* font) override { return static_cast<FakeFont*>(font)->mHasData; }
    void AddTag(Font* font, const std::string& tag) override { static_cast<FakeFont*>(font)->mTags.push_back(tag); }
    void Prepare(Font* font) override { static_cast<FakeFont*>(font)->mPrepared = true; }

    // Face names or descriptor paths whose fonts come back without data. Make still returns a font
    // for them, and reads the set only then, so later changes leave existing fonts as they are.
    std::set<std::string> mMissing;

private:
    FakeFont* Make(const std::string& kind, const std::string& source)
    {
        auto* font = new FakeFont;
        font->mKind = kind;
        font->mSource = source;
        font->mHasData = mMissing.count(source) == 0;
        return font;
    }
};

class FakeParticleSystem : public ParticleSystemBase {
public:
    // Holds a pointer to the maker's set, not a copy: a path added after construction still makes
    // LoadFromFile fail, and the maker must outlive the system.
    explicit FakeParticleSystem(const std::set<std::string>* unreadable) : mUnreadable(unreadable) {}
    bool LoadFromFile(const std::string& path) override
    {
        mLoadedPath = path;
        return mUnreadable->count(path) == 0;
    }

    const std::set<std::string>* mUnreadable;
    std::string mLoadedPath;
};

class FakeParticleMaker : public ParticleMaker {
public:
    std::shared_ptr<ParticleSystemBase> MakeParticleSystem() override
    {
        return std::make_shared<FakeParticleSystem>(&mUnreadable);
    }

    std::set<std::string> mUnreadable;
};

// An image made in memory for a path: one colour, fully opaque.
struct FakeImageFile {
    int width = 8;
    int height = 8;
    uint32_t color = 0xFF808080;
};

class FakeResourceHost : public StandaloneResourceHost {
public:
    FakeResourceHost()
    {
        mSoundStore = &mSounds;
        mFontMaker = &mFonts;
        mParticleMaker = &mParticles;
    }

    // Paths in mFiles are made in memory; any other path is read from the file system.
    MemoryImage* LoadImageFile(const std::string& path, bool commitBits, uint32_t alphaOnlyColor) override
    {
        {
            // The lock ends with this block, before mDuringLoad runs, so the hook may call Loads()
            // or start another load without deadlocking.
            std::lock_guard<std::mutex> lock(mLoadMutex);
            mLoads.push_back(path);
        }
        // Runs before the lookup, so the hook can still add or change the entry for this very
        // path.
        if (mDuringLoad)
            mDuringLoad(path);
        const auto found = mFiles.find(path);
        if (found == mFiles.end())
            return StandaloneResourceHost::LoadImageFile(path, commitBits, alphaOnlyColor);
        // commitBits and alphaOnlyColor have no effect on images made here; they matter only on
        // the fallback above.
        auto* image = new MemoryImage(this);
        image->Create(found->second.width, found->second.height);
        std::fill_n(image->GetBits(), size_t(found->second.width) * size_t(found->second.height),
                    found->second.color);
        image->BitsChanged();
        return image;
    }

    std::vector<std::string> Loads()
    {
        // Returns a copy made under the lock, so the caller can walk it while other threads go on
        // loading.
        std::lock_guard<std::mutex> lock(mLoadMutex);
        return mLoads;
    }

    std::map<std::string, FakeImageFile> mFiles;
    std::function<void(const std::string&)> mDuringLoad;
    FakeSoundStore mSounds;
    FakeFontMaker mFonts;
    FakeParticleMaker mParticles;

private:
    std::mutex mLoadMutex;
    std::vector<std::string> mLoads;
};

// A manifest of one group around the given elements.
inline std::string Manifest(const std::string& elements, const std::string& group = "G")
{
    // Both arguments go in unescaped, so they must already be valid XML text.
    return "<ResourceManifest>\n<Resources id=\"" + group + "\">\n" + elements + "\n</Resources>\n</ResourceManifest>\n";
}

} // namespace Lume::Testing
