// A resource host for programs without an application object (tools, tests,
// benchmarks): a standalone display host that reads image files, with its own
// shared images and a sound store and makers that the owner sets.
#pragma once

#include "graphics/SharedImages.h"
#include "graphics/StandaloneDisplayHost.h"
#include "resources/ResourceHost.h"

namespace Lume {

class StandaloneResourceHost : public StandaloneDisplayHost, public ResourceHost {
public:
    StandaloneResourceHost();
    StandaloneResourceHost(int width, int height);
    ~StandaloneResourceHost() override;

    bool Is3DAccelerated() const override { return mIs3D; }
    // The attached display's, or the host's own before one is attached.
    CriticalSection& GetDisplayCritSect() override;
    MemoryImage* CreateEmptySurfaceImage() override;
    ImageRef GetSharedImage(const std::string& path, const std::string& variant = "", bool* created = nullptr,
                            uint32_t alphaOnlyColor = 0x00FFFFFF) override;
    MemoryImage* LoadImageFile(const std::string& path, bool commitBits,
                               uint32_t alphaOnlyColor = 0x00FFFFFF) override;
    SoundStore* GetSoundStore() override { return mSoundStore; }
    FontMaker* GetFontMaker() override { return mFontMaker; }
    ParticleMaker* GetParticleMaker() override { return mParticleMaker; }

    // Not owned; null until set.
    SoundStore* mSoundStore = nullptr;
    FontMaker* mFontMaker = nullptr;
    ParticleMaker* mParticleMaker = nullptr;
    bool mIs3D = false;
    CriticalSection mOwnCritSect;
    SharedImages mSharedImages;
};

} // namespace Lume
