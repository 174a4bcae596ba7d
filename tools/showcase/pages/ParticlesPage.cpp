/*
 * Runs three particle systems side by side and draws them over guide lines. MakeParticlesPage
 * makes the data folder current while Load mounts the archives, fetches the two effects, spawns
 * the systems and seeds both random generators. After that, Update advances the particle manager
 * and Draw repaints the panels, the mask outline and the path before rendering the particles on
 * top. The guides are placed by the same arithmetic as the emitters, written out once in Load and
 * again in Draw, so the two have to be changed together.
 */
#include "ParticlesPage.h"
#include "SampleArchives.h"

#include "common/MersenneTwister.h"
#include "graphics/Graphics.h"
#include "graphics/ImageHost.h"
#include "platform/Folders.h"
#include "resources/ResourceManager.h"
#include "resources/StandaloneResourceHost.h"
#include "scene/ParticleSystem.h"

#include <algorithm>
#include <cmath>
#include <filesystem>

namespace Lume::Showcase {

namespace {

constexpr uint32_t kBackground = 0xFF141A24;
constexpr uint32_t kPanel = 0xFF1E2634;
constexpr int kColumnWidth = kParticlesPageWidth / 3;
constexpr int kMargin = 8;
// Fixed seeds, so that every run draws the same pictures.
constexpr uint32_t kParticleSeed = 20261214;
constexpr uint32_t kFrameworkSeed = 4357;

// The triangle the masked fountain is seen through, around its emitter.
const std::vector<TPoint<int>> kMask = {{-70, -200}, {70, -200}, {0, 20}};

class ParticlesPage final : public TimedPage {
public:
    ParticlesPage() : mHost(kParticlesPageWidth, kParticlesPageHeight), mPreviousImageHost(GetImageHost())
    {
        mHost.mParticleMaker = &mMaker;
        SetImageHost(&mHost);
        mPicture.Create(kParticlesPageWidth, kParticlesPageHeight);
    }
    ~ParticlesPage() override
    {
        // The systems are removed before the resources they were spawned from, and those go while
        // this page's host is still installed.
        mManager.RemoveAll();
        mResources.reset();
        SetImageHost(mPreviousImageHost);
    }

    bool Load(std::string& error)
    {
        if (!mArchives.Mount(std::filesystem::current_path().string(), error))
            return false;
        mResources = std::make_unique<ResourceManager>(&mHost);
        if (!mResources->ParseResourcesFile("properties\\2DGame_res2.xml")) {
            error = mResources->GetErrorText();
            return false;
        }
        std::shared_ptr<Pfx::pfxParticleSystem> fountain, path;
        // GetParticleThrow reports a missing effect by an exception; it is turned into the error
        // text here, so that Load fails in one way only.
        try {
            fountain = Pfx::AsParticleSystem(mResources->GetParticleThrow("PARTICLE_FOUNTAIN"));
            path = Pfx::AsParticleSystem(mResources->GetParticleThrow("PARTICLE_PATH"));
        } catch (const ResourceManagerException& e) {
            error = e.mMessage;
            return false;
        }
        // An effect may be there without its texture, so both are checked before anything is
        // spawned.
        if (!fountain || !fountain->GetTexture() || !path || !path->GetTexture()) {
            error = "the sample effects did not load (see the log)";
            return false;
        }

        const float baseline = float(kParticlesPageHeight - 40);
        mManager.SpawnSystem(fountain.get(), kColumnWidth * 0.5f, baseline);
        // The mask is set on a copy, which leaves the plain fountain unmasked. The copy ends with
        // Load, so the page relies on SpawnSystem not holding on to the pointer.
        Pfx::pfxParticleSystem masked(*fountain, true);
        masked.GetInfo().mMask = kMask;
        // The mask is in the emitter's own space: it moves with the emitter.
        mManager.SpawnSystem(&masked, kColumnWidth * 1.5f, baseline);
        // The walker is kept because Draw reads its path. Its offset is (2 * 300 + 30, 320 - 60) =
        // (630, 260), the origin Draw uses for the path's points.
        mWalker = mManager.SpawnSystem(path.get(), 0, 0);
        mWalker->SetOffset(kColumnWidth * 2.0f + 30.0f, baseline - 60.0f);
        mWalker->StartPath(path->GetInfo().miPathMode);

        // Seeding comes last, so random numbers drawn while loading or spawning cannot shift the
        // sequence the updates see.
        Pfx::SeedRandom(kParticleSeed);
        Lume::SeedRandom(kFrameworkSeed);
        return true;
    }

    void Update(float seconds) override { mManager.Update(seconds); }

    MemoryImage& Draw() override
    {
        uint32_t* bits = mPicture.GetBits();
        std::fill_n(bits, size_t(kParticlesPageWidth) * size_t(kParticlesPageHeight), kBackground);
        // Each panel is inset by the margin on all sides: the middle column starts at 300 + 8 =
        // 308 and is 300 - 16 = 284 wide, which leaves 16 pixels between neighbours.
        for (int column = 0; column < 3; ++column)
            for (int y = kMargin; y < kParticlesPageHeight - kMargin; ++y)
                std::fill_n(bits + size_t(y) * kParticlesPageWidth + column * kColumnWidth + kMargin,
                            kColumnWidth - 2 * kMargin, kPanel);
        mPicture.BitsChanged();

        Graphics g(&mPicture);
        // The mask's outline and the path's points, under the particles.
        g.SetColor(Color(90, 110, 140));
        // The masked emitter's position, (450, 320); the mask's lower tip at (0, 20) therefore
        // lands on (450, 340).
        float ox = kColumnWidth * 1.5f;
        float oy = float(kParticlesPageHeight - 40);
        for (size_t i = 0; i < kMask.size(); ++i) {
            const TPoint<int>& a = kMask[i];
            // The remainder closes the outline: after the last corner, index 2, comes (2 + 1) % 3
            // = 0.
            const TPoint<int>& b = kMask[(i + 1) % kMask.size()];
            g.DrawLine(int(ox) + a.mX, int(oy) + a.mY, int(ox) + b.mX, int(oy) + b.mY);
        }
        ox = kColumnWidth * 2.0f + 30.0f;
        oy = float(kParticlesPageHeight - 100);
        const std::vector<TPoint<int>>& path = mWalker->GetInfo().mPath;
        for (size_t i = 0; i < path.size(); ++i) {
            // Moving back by 2 centres the 5 by 5 square on the point.
            g.FillRect(int(ox) + path[i].mX - 2, int(oy) + path[i].mY - 2, 5, 5);
            // The path stays open, so three points give two lines. Comparing i + 1 with the size,
            // rather than i with size - 1, avoids unsigned wrap-around.
            if (i + 1 < path.size())
                g.DrawLine(int(ox) + path[i].mX, int(oy) + path[i].mY, int(ox) + path[i + 1].mX,
                           int(oy) + path[i + 1].mY);
        }
        mManager.Render(&g);
        return mPicture;
    }

private:
    StandaloneResourceHost mHost;
    ImageHost* mPreviousImageHost;
    Pfx::ParticleSystemMaker mMaker;
    SampleArchives mArchives;
    std::unique_ptr<ResourceManager> mResources;
    Pfx::pfxParticleManager mManager;
    std::shared_ptr<Pfx::pfxParticleSystem> mWalker;
    MemoryImage mPicture{nullptr};
};

} // namespace

std::unique_ptr<TimedPage> MakeParticlesPage(const std::string& dataFolder, std::string& error)
{
    const std::string previousFolder = Platform::CurrentFolder();
    if (!Platform::ChangeFolder(dataFolder)) {
        error = "cannot enter the data folder " + dataFolder;
        return nullptr;
    }
    auto page = std::make_unique<ParticlesPage>();
    const bool loaded = page->Load(error);
    // Restored before the result is checked, so that a failed load does not leave the process in
    // the data folder.
    Platform::ChangeFolder(previousFolder);
    if (!loaded)
        return nullptr;
    return page;
}

} // namespace Lume::Showcase
