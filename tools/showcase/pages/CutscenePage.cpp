#include "CutscenePage.h"
#include "SampleArchives.h"

#include "app/LumeAppBase.h"
#include "common/TextEncoding.h"
#include "cutscenes/Cutscene.h"
#include "graphics/Graphics.h"
#include "graphics/ImageHost.h"
#include "platform/Folders.h"
#include "platform/HeadlessAudioDevice.h"
#include "resources/ResourceManager.h"
#include "resources/StandaloneResourceHost.h"
#include "scene/ParticleSystem.h"
#include "sound/DSoundManager.h"
#include "sound/Mixer.h"
#include "widgets/WidgetFontMaker.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>

namespace Lume::Showcase {

namespace {

constexpr uint32_t kBackground = 0xFF000000u;

std::string gCutsceneFile;

// The application the cutscene belongs to: its screen size, its resources,
// and a message box that prints instead of asking.
class CutsceneApplication : public LumeAppBase {
public:
    CutsceneApplication()
    {
        msCompanyName = "Lume";
        miWidth = kCutscenePageWidth;
        miHeight = kCutscenePageHeight;
    }
    int MessageBoxWide(const std::wstring& text, const std::wstring& caption, uint32_t) override
    {
        std::fprintf(stderr, "showcase: %s: %s\n", WideToUtf8(caption).c_str(), WideToUtf8(text).c_str());
        return 0;
    }
};

class CutscenePage final : public TimedPage {
public:
    CutscenePage() : mPreviousImageHost(GetImageHost())
    {
        mHost.mParticleMaker = &mMaker;
        mHost.mFontMaker = &mFonts;
        mHost.mSoundStore = &mSounds;
        SetImageHost(&mHost);
        mPicture.Create(kCutscenePageWidth, kCutscenePageHeight);
    }
    ~CutscenePage() override
    {
        mCutscene.reset();
        // The resources go while the host that loaded them is still here.
        mApplication.mpResourceManager.reset();
        SetImageHost(mPreviousImageHost);
    }

    bool Load(const std::string& fileName, std::string& error)
    {
        if (!mArchives.Mount(std::filesystem::current_path().string(), error))
            return false;
        // The texts the cutscene's "L#" ids name.
        mApplication.LoadProperties("properties\\localized\\Common.xml", false);
        mApplication.mpResourceManager = std::make_unique<ResourceManager>(&mHost);
        ResourceManager& resources = *mApplication.mpResourceManager;
        for (const char* manifest :
             {"properties\\KesaTovi_res.xml", "properties\\2DGame_res2.xml", "properties\\SceneDemo_res.xml"}) {
            if (!resources.ParseResourcesFile(manifest)) {
                error = resources.GetErrorText();
                return false;
            }
        }
        // The fonts and the black fade picture, and the pictures of the sample.
        for (const char* group : {"Init", "SceneDemo"}) {
            if (!resources.LoadResources(group)) {
                error = "group " + std::string(group) + ": " + resources.GetErrorText();
                return false;
            }
        }

        // As the title screen plays it: read, without its own fading, started
        // at once. A file that does not load has said why in the log.
        mCutscene = std::make_shared<Cutscene>(&mApplication, fileName);
        mCutscene->SetUseFade(false);
        mCutscene->SetOnFinished([] {});
        if (mCutscene->Load())
            mCutscene->Start();
        return true;
    }

    void Update(float seconds) override
    {
        if (mCutscene->IsPlaying())
            mCutscene->UpdateFrames(seconds / 0.01f);
    }

    MemoryImage& Draw() override
    {
        std::fill_n(mPicture.GetBits(), size_t(kCutscenePageWidth) * size_t(kCutscenePageHeight), kBackground);
        mPicture.BitsChanged();
        Graphics g(&mPicture);
        mCutscene->Draw(&g);
        mPicture.CommitBits();
        return mPicture;
    }

private:
    CutsceneApplication mApplication;
    StandaloneResourceHost mHost{kCutscenePageWidth, kCutscenePageHeight};
    Pfx::ParticleSystemMaker mMaker;
    WidgetFontMaker mFonts{mHost};
    DSoundManager mSounds{std::make_shared<Mixer>(std::make_unique<Platform::HeadlessAudioDevice>()), false};
    ImageHost* mPreviousImageHost;
    SampleArchives mArchives;
    std::shared_ptr<Cutscene> mCutscene;
    MemoryImage mPicture{nullptr};
};

} // namespace

void SetCutscenePageFile(const std::string& fileName)
{
    gCutsceneFile = fileName;
}

std::unique_ptr<TimedPage> MakeCutscenePage(const std::string& dataFolder, std::string& error)
{
    // A file on disk is named from the folder the showcase started in.
    std::string fileName = gCutsceneFile.empty() ? kCutsceneDemoFile : gCutsceneFile;
    std::error_code failure;
    if (!gCutsceneFile.empty() && std::filesystem::exists(gCutsceneFile, failure))
        fileName = std::filesystem::absolute(gCutsceneFile, failure).string();

    const std::string previousFolder = Platform::CurrentFolder();
    if (!Platform::ChangeFolder(dataFolder)) {
        error = "cannot enter the data folder " + dataFolder;
        return nullptr;
    }
    auto page = std::make_unique<CutscenePage>();
    const bool loaded = page->Load(fileName, error);
    Platform::ChangeFolder(previousFolder);
    if (!loaded)
        return nullptr;
    return page;
}

} // namespace Lume::Showcase
