// The showcase's "music" page: the two sample songs of Game.pak, named by the
// sample manifest, crossfaded by the music player on a headless mixer, with
// both channels' envelopes drawn as on the sound page.
#pragma once

#include "Canvas.h"
#include "pages/SoundPage.h"

#include <string>

namespace Lume::Showcase {

// Updates of the player, 10 ms apart, in each part of the page.
constexpr int kMusicLeadSteps = 10;
constexpr int kMusicRampSteps = 200;
constexpr int kMusicCrossfadeAfterSteps = 500;
constexpr int kMusicTailSteps = 500;

// Theme A fades in (step 0.005: 2 s); 5 s after it started it fades out,
// stopping when silent, while theme B fades in; B plays on for 5 s. The same
// samples on every run: the page runs on a clock of its own. False, with the
// reason in error, when the archives or the songs cannot be read.
bool RenderMusicPage(const std::string& dataFolder, SoundPageMix& mix, std::string& error);
Canvas DrawMusicPage(const SoundPageMix& mix);

} // namespace Lume::Showcase
