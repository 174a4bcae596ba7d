// The showcase's "sound" page: a generated tone played through the sound
// manager and the mixer on a headless device, panned, pitched and faded, with
// the envelopes of both channels drawn as a picture.
#pragma once

#include "Canvas.h"

#include <cstdint>
#include <string>
#include <vector>

namespace Lume::Showcase {

struct SoundPageSegment {
    std::string label;
    // In output frames (44,100 a second), from the start of the mix.
    int firstFrame = 0;
    int frameCount = 0;
};

struct SoundPageMix {
    // Interleaved left, right at 44,100 Hz.
    std::vector<int16_t> samples;
    std::vector<SoundPageSegment> segments;
};

// The same samples on every run: the page runs on a clock of its own. With a
// data folder, the sample sounds click, chime and beep of its Game.pak follow
// the tone, each loaded with LoadSound.
SoundPageMix RenderSoundPage(const std::string& dataFolder = "");
inline constexpr const char* kSoundPageTitle =
    "SOUND: 440 HZ TONE AT 22050 HZ, MIXED AT 44100 HZ IN 10 MS STEPS";
// Both channels' peaks in 10 ms columns under the title, the segments shaded and labelled.
Canvas DrawSoundPage(const SoundPageMix& mix, const std::string& title = kSoundPageTitle);
// A 16-bit stereo RIFF WAVE file; false when it cannot be written.
bool WriteSoundPageWav(const std::string& path, const SoundPageMix& mix);
// Plays the mix on the SDL audio device and returns when it has been heard;
// false (with the reason in error) when the device cannot open.
bool PlaySoundPage(const SoundPageMix& mix, std::string& error);

} // namespace Lume::Showcase
