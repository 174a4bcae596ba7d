/*
 * Plays a crossfade of two songs on a headless mixer and hands back the samples with labelled
 * segments for drawing. A fake clock is advanced by hand, and each step moves the clock, updates
 * the player's fades and renders the sound that has fallen due. The mix is left untouched when
 * anything fails to load.
 */
#include "MusicPage.h"

#include "PageHost.h"
#include "SampleArchives.h"

#include "platform/Clock.h"
#include "platform/HeadlessAudioDevice.h"
#include "resources/ResourceManager.h"
#include "sound/AudiereMusicInterface.h"
#include "sound/Mixer.h"

#include <memory>

namespace Lume::Showcase {

namespace {

constexpr int kStepMs = 10;
// A full fade takes 1 / 0.005 = 200 updates, which is kMusicRampSteps; change the two together or
// the segment labels no longer fit the sound.
constexpr double kFadeStep = 0.005;
constexpr int kThemeA = 1;
constexpr int kThemeB = 2;

} // namespace

bool RenderMusicPage(const std::string& dataFolder, SoundPageMix& mix, std::string& error)
{
    SampleArchives archives;
    if (!archives.Open(dataFolder, error))
        return false;
    // The manifest's particle effects are read as the game reads them.
    PageHost pageHost;
    ResourceManager resources(&pageHost.host);
    if (!resources.ParseResourcesFile("properties\\2DGame_res2.xml")) {
        error = resources.GetErrorText();
        return false;
    }

    Platform::FakeClock clock;
    Platform::ScopedClock useClock(clock);
    auto mixer = std::make_shared<Mixer>(std::make_unique<Platform::HeadlessAudioDevice>());
    mixer->Open();
    // The cast holds because the mixer was given this very type of device two lines above.
    auto& device = static_cast<Platform::HeadlessAudioDevice&>(mixer->Device());
    {
        AudiereMusicInterface player(mixer, &resources);
        const struct {
            int songId;
            const char* musicId;
        } songs[] = {{kThemeA, "MUSIC_THEME_A"}, {kThemeB, "MUSIC_THEME_B"}};
        for (const auto& song : songs) {
            if (!player.LoadSongResource(song.songId, &resources, song.musicId)) {
                error = std::string("cannot load the song ") + song.musicId;
                return false;
            }
        }

        // Two samples, left and right, make one frame.
        const auto renderedFrames = [&] { return int(device.Samples().size() / 2); };
        const auto steps = [&](int count) {
            for (int i = 0; i < count; ++i) {
                clock.Advance(kStepMs);
                player.Update();
                mixer->RenderDue();
            }
        };
        const auto part = [&](const char* label, int count) {
            SoundPageSegment shown{label, renderedFrames(), 0};
            steps(count);
            shown.frameCount = renderedFrames() - shown.firstFrame;
            mix.segments.push_back(shown);
        };

        // The lead-in is rendered before the first segment, so that segment starts at a frame
        // above zero.
        steps(kMusicLeadSteps);
        player.FadeInSong(kThemeA, 0, kFadeStep, false);
        part("A FADES IN", kMusicRampSteps);
        // The ramp's 200 steps are already played, so 500 - 200 = 300 remain before the crossfade.
        part("A", kMusicCrossfadeAfterSteps - kMusicRampSteps);
        player.FadeOutSong(kThemeA, true, kFadeStep);
        player.FadeInSong(kThemeB, 0, kFadeStep, false);
        part("A OUT, B IN", kMusicRampSteps);
        part("B", kMusicTailSteps - kMusicRampSteps);
    }
    mix.samples = device.Samples();
    return true;
}

Canvas DrawMusicPage(const SoundPageMix& mix)
{
    return DrawSoundPage(mix,
                         "MUSIC: THEME A FADES IN, AFTER 5 S IT FADES OUT AS THEME B FADES IN (STEP 0.005)");
}

} // namespace Lume::Showcase
