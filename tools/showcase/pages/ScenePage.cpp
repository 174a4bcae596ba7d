/*
 * Plays a scene file as a timed page. SetScenePageFile may choose the file beforehand;
 * MakeScenePage then settles its name, enters the data folder and has the page load the archives,
 * manifests, resource groups and finally the scene. After that, Update moves the scene's root clip
 * on and Draw paints it over black. The page replaces two global settings, the image host and the
 * reference resources, so its destructor has to undo them in a fixed order.
 */
#include "ScenePage.h"
#include "SampleArchives.h"

#include "common/MersenneTwister.h"
#include "clips/ClipBase.h"
#include "clips/Scene.h"
#include "clips/SceneOwner.h"
#include "graphics/Graphics.h"
#include "graphics/ImageHost.h"
#include "platform/Folders.h"
#include "platform/HeadlessAudioDevice.h"
#include "resources/ResourceManager.h"
#include "resources/StandaloneResourceHost.h"
#include "scene/ParticleSystem.h"
#include "scene/SavedReferences.h"
#include "sound/DSoundManager.h"
#include "sound/Mixer.h"
#include "widgets/WidgetFontMaker.h"

#include <algorithm>
#include <filesystem>

namespace Lume::Showcase {

namespace {

constexpr uint32_t kBackground = 0xFF000000;
// Fixed seeds, so that every run draws the same pictures.
constexpr uint32_t kParticleSeed = 20261214;
constexpr uint32_t kFrameworkSeed = 4357;

// Empty means the built-in demo scene. Read once, when a page is made.
std::string gSceneFile;

// Makes the particle systems of the scene from the sample effects, started.
class ParticleOwner final : public SceneOwner {
public:
    explicit ParticleOwner(ResourceManager& resources) : mResources(resources) {}

    // The clip the system lands in places it; (x, y) is that clip's translation.
    std::shared_ptr<Pfx::pfxParticleSystem> CreateParticleSystem(const std::string& id, float, float) override
    {
        std::shared_ptr<Pfx::pfxParticleSystem> effect;
        // An unknown id and an effect that gives no particle system both end as null, so no
        // exception reaches the scene that asked.
        try {
            effect = Pfx::AsParticleSystem(mResources.GetParticleThrow(id));
        } catch (const ResourceManagerException&) {
            return nullptr;
        }
        if (!effect)
            return nullptr;
        // Each call copies the effect, so systems made from the same id run independently and the
        // loaded one stays unstarted.
        auto system = std::make_shared<Pfx::pfxParticleSystem>(*effect, true);
        system->Start();
        return system;
    }

private:
    // Not owned. The page lets go of its scene, which calls this owner, before it destroys the
    // manager.
    ResourceManager& mResources;
};

// The scene exists only after Load, so Update and Draw may be called only once Load has returned
// true.
class ScenePage final : public TimedPage {
public:
    ScenePage() : mHost(kScenePageWidth, kScenePageHeight), mPreviousImageHost(GetImageHost())
    {
        mHost.mParticleMaker = &mMaker;
        mHost.mFontMaker = &mFonts;
        mHost.mSoundStore = &mSounds;
        SetImageHost(&mHost);
        mPicture.Create(kScenePageWidth, kScenePageHeight);
    }
    // The scene goes first, while the resources it was loaded with still exist. The global
    // reference is then turned away from this page's manager before that is destroyed, so it never
    // points to a deleted one.
    ~ScenePage() override
    {
        mScene.reset();
        SetReferenceResources(mPreviousResources);
        mResources.reset();
        SetImageHost(mPreviousImageHost);
    }

    bool Load(const std::string& fileName, std::string& error)
    {
        if (!mArchives.Mount(std::filesystem::current_path().string(), error))
            return false;
        mResources = std::make_unique<ResourceManager>(&mHost);
        // Parsing only makes the resources known; the groups are loaded further down, once all
        // three manifests have been read.
        for (const char* manifest :
             {"properties\\KesaTovi_res.xml", "properties\\2DGame_res2.xml", "properties\\SceneDemo_res.xml"}) {
            if (!mResources->ParseResourcesFile(manifest)) {
                error = mResources->GetErrorText();
                return false;
            }
        }
        // The fonts and the scene's images, as a screen loads its groups before its scene.
        for (const char* group : {"Init", "SceneDemo"}) {
            if (!mResources->LoadResources(group)) {
                error = mResources->GetErrorText();
                return false;
            }
        }
        // The old manager has to be read before it is replaced, or the destructor would have
        // nothing to put back. The new one is in place before the scene file is read.
        mPreviousResources = GetReferenceResources();
        SetReferenceResources(mResources.get());
        mOwner = std::make_unique<ParticleOwner>(*mResources);

        Pfx::SeedRandom(kParticleSeed);
        Lume::SeedRandom(kFrameworkSeed);
        mScene = Scene::Create();
        // Set before the file is loaded, so that a clip asking for a particle system finds its
        // owner.
        mScene->SetOwner(mOwner.get());
        // A file that does not load has said why in the log; what was read is shown.
        mScene->Load(fileName);
        // True therefore means that the resources are ready, not that the scene file was read in
        // full.
        return true;
    }

    void Update(float seconds) override
    {
        // Asked for at each call instead of being stored, so a root that the scene has exchanged
        // is picked up.
        std::shared_ptr<ClipBase> root = mScene->GetRoot();
        UpdateClipPtr(root, seconds);
    }

    MemoryImage& Draw() override
    {
        std::fill_n(mPicture.GetBits(), size_t(kScenePageWidth) * size_t(kScenePageHeight), kBackground);
        mPicture.BitsChanged();
        Graphics g(&mPicture);
        std::shared_ptr<ClipBase> root = mScene->GetRoot();
        DrawClipPtr(root, &g);
        mPicture.CommitBits();
        return mPicture;
    }

private:
    StandaloneResourceHost mHost;
    // Built from mHost, so it has to stay declared after it.
    WidgetFontMaker mFonts{mHost};
    // The mixer runs on a headless device, so the scene's sounds need no real audio output.
    DSoundManager mSounds{std::make_shared<Mixer>(std::make_unique<Platform::HeadlessAudioDevice>()), false};
    ImageHost* mPreviousImageHost;
    ResourceManager* mPreviousResources = nullptr;
    Pfx::ParticleSystemMaker mMaker;
    SampleArchives mArchives;
    std::unique_ptr<ResourceManager> mResources;
    std::unique_ptr<ParticleOwner> mOwner;
    std::shared_ptr<Scene> mScene;
    MemoryImage mPicture{nullptr};
};

} // namespace

// Has to be called before MakeScenePage; a page that already exists keeps its scene.
void SetScenePageFile(const std::string& fileName)
{
    gSceneFile = fileName;
}

std::unique_ptr<TimedPage> MakeScenePage(const std::string& dataFolder, std::string& error)
{
    // A file on disk is named from the folder the showcase started in.
    std::string fileName = gSceneFile.empty() ? kSceneDemoFile : gSceneFile;
    // With an error code, exists reports failure as false instead of throwing, and the name is
    // then passed on unchanged. A file that is found is made absolute now, because the folder
    // change below would give a relative name another meaning.
    std::error_code failure;
    if (!gSceneFile.empty() && std::filesystem::exists(gSceneFile, failure))
        fileName = std::filesystem::absolute(gSceneFile, failure).string();

    const std::string previousFolder = Platform::CurrentFolder();
    if (!Platform::ChangeFolder(dataFolder)) {
        error = "cannot enter the data folder " + dataFolder;
        return nullptr;
    }
    // Made and loaded inside the data folder, since Load mounts the archives from the current
    // folder; the old folder is back before success is checked.
    auto page = std::make_unique<ScenePage>();
    const bool loaded = page->Load(fileName, error);
    Platform::ChangeFolder(previousFolder);
    if (!loaded)
        return nullptr;
    return page;
}

} // namespace Lume::Showcase
