// Song bytes loaded by the music player through a memory reader, played
// looping from a seek and mixed for 2 s on a headless device. A refused
// song is the player's answer.
#include "FuzzSupport.h"
#include "platform/Clock.h"
#include "platform/HeadlessAudioDevice.h"
#include "sound/AudiereMusicInterface.h"
#include "sound/Mixer.h"

#include <memory>
#include <vector>

using namespace Lume;

namespace {

class OwnedReader final : public ByteReader {
public:
    OwnedReader(const uint8_t* data, size_t size) : mBytes(data, data + size), mReader(mBytes, "fuzz.song") {}
    size_t Read(void* buffer, size_t count) override { return mReader.Read(buffer, count); }
    bool Seek(int64_t position) override { return mReader.Seek(position); }
    int64_t Tell() override { return mReader.Tell(); }
    int64_t Size() override { return mReader.Size(); }
    const std::string& Name() const override { return mReader.Name(); }

private:
    std::vector<uint8_t> mBytes;
    MemoryByteReader mReader;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool quiet = (Fuzz::SilenceLogs(), true);
    (void)quiet;
    Platform::FakeClock clock(1000);
    Platform::ScopedClock clockScope(clock);
    auto mixer = std::make_shared<Mixer>(std::make_unique<Platform::HeadlessAudioDevice>());
    mixer->Open();
    auto& device = static_cast<Platform::HeadlessAudioDevice&>(mixer->Device());
    AudiereMusicInterface player(mixer);
    if (!player.LoadSongFrom(1, std::make_unique<OwnedReader>(data, size)))
        return 0;
    player.PlaySong(1, 1000, false);
    for (int block = 0; block < 20; ++block) {
        device.Render(Mixer::kSampleRate / 10);
        device.ClearSamples();
        player.Update();
    }
    return 0;
}
