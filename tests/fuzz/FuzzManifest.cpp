// The resource manifest reader: the input is parsed as a manifest, and every
// group it defined is loaded on a host whose images, sounds and fonts are
// made in memory, so that the loaders run on whatever the records say.
#include "FuzzSupport.h"
#include "graphics/Font.h"
#include "graphics/MemoryImage.h"
#include "resources/ResourceManager.h"
#include "resources/StandaloneResourceHost.h"

#include <set>

using namespace Lume;

namespace {

class NullFont : public Font {
public:
    Font* Duplicate() override { return new NullFont(*this); }
};

class MemorySounds : public SoundStore {
public:
    int FindFreeId() override
    {
        for (int id = 0; id < 256; ++id)
            if (!mUsed.count(id))
                return id;
        return -1;
    }
    bool LoadSound(unsigned id, const std::string& fileName) override
    {
        if (fileName.size() % 3 == 0)
            return false;
        mUsed.insert(int(id));
        return true;
    }
    void UnloadSound(unsigned id) override { mUsed.erase(int(id)); }
    bool SetSoundBaseVolume(unsigned, double) override { return true; }
    bool SetSoundBasePan(unsigned, int) override { return true; }

    std::set<int> mUsed;
};

class MemoryFonts : public FontMaker {
public:
    Font* MakeSystemFont(const std::string&, int, bool, bool, bool, bool) override { return new NullFont; }
    Font* MakeImageFont(const std::string& path) override { return path.size() % 2 ? new NullFont : nullptr; }
    Font* MakeStripImageFont(Image*, const std::string&) override { return new NullFont; }
    bool IsImageFont(Font*) override { return true; }
    bool HasFontData(Font*) override { return true; }
    void AddTag(Font*, const std::string&) override {}
    void Prepare(Font*) override {}
};

class MemoryParticle : public ParticleSystemBase {
public:
    bool LoadFromFile(const std::string& path) override { return path.size() % 2 == 0; }
};

class MemoryParticles : public ParticleMaker {
public:
    std::shared_ptr<ParticleSystemBase> MakeParticleSystem() override { return std::make_shared<MemoryParticle>(); }
};

// Images of a size taken from the path, so that alpha files and grids meet
// both matching and mismatching sizes; paths of a length divisible by 5 fail.
class MemoryHost : public StandaloneResourceHost {
public:
    MemoryHost()
    {
        mSoundStore = &mSounds;
        mFontMaker = &mFonts;
        mParticleMaker = &mParticles;
    }
    MemoryImage* LoadImageFile(const std::string& path, bool, uint32_t) override
    {
        if (path.size() % 5 == 0)
            return nullptr;
        auto* image = new MemoryImage(this);
        image->Create(int(1 + path.size() % 7), int(1 + path.size() % 4));
        return image;
    }

    MemorySounds mSounds;
    MemoryFonts mFonts;
    MemoryParticles mParticles;
};

class GroupLister : public ResourceManager {
public:
    using ResourceManager::ResourceManager;
    std::vector<std::string> Groups() const
    {
        std::vector<std::string> names;
        for (const auto& [name, list] : mResGroupMap)
            names.push_back(name);
        return names;
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool quiet = (Fuzz::SilenceLogs(), true);
    (void)quiet;
    MemoryHost host;
    GroupLister manager(&host);
    manager.ParseResourcesText(std::string(reinterpret_cast<const char*>(data), size), "fuzz.xml");
    for (const std::string& group : manager.Groups()) {
        manager.LoadResources(group);
        std::string dump;
        manager.DumpCurrentResGroup(dump);
        manager.GetNumResources(group);
        manager.DeleteResources(group);
    }
    return 0;
}
