// The resource host a page loads the sample data through.
#pragma once

#include "graphics/ImageHost.h"
#include "platform/HeadlessAudioDevice.h"
#include "resources/StandaloneResourceHost.h"
#include "scene/ParticleSystem.h"
#include "sound/DSoundManager.h"
#include "sound/Mixer.h"
#include "widgets/WidgetFontMaker.h"

#include <memory>

namespace Lume::Showcase {

// A host with the widgets' fonts, a silent sound store and the particle maker, so the
// manifests' effects are read as the game reads them. The effects' textures load through
// the image host: while it lives this host is that one, and the one before comes back
// afterwards.
class PageHost {
public:
    // A host for a page that draws no images of its own (the screen size unset).
    PageHost() { Install(); }
    PageHost(int width, int height) : host(width, height) { Install(); }
    PageHost(const PageHost&) = delete;
    PageHost& operator=(const PageHost&) = delete;
    ~PageHost() { SetImageHost(mPreviousImageHost); }

    ImageHost* const mPreviousImageHost = GetImageHost();
    StandaloneResourceHost host;
    WidgetFontMaker fonts{host};
    DSoundManager sounds{std::make_shared<Mixer>(std::make_unique<Platform::HeadlessAudioDevice>()), false};
    Pfx::ParticleSystemMaker particles;

private:
    void Install()
    {
        SetImageHost(&host);
        host.mFontMaker = &fonts;
        host.mParticleMaker = &particles;
        host.mSoundStore = &sounds;
    }
};

} // namespace Lume::Showcase
