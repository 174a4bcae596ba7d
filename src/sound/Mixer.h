// The process's one software mixer: 32 effect voices and any number of stream
// voices summed into a 44,100 Hz stereo device, under a master gain.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace Lume {

namespace Platform {
class AudioDevice;
class Backend;
} // namespace Platform

// Something the mixer plays. MixInto runs under the mixer's lock, on the
// device's thread; everything it reads is changed only under that lock.
class VoiceSource {
public:
    virtual ~VoiceSource() = default;
    // Adds frames stereo frames (left, right interleaved) to mix.
    virtual void MixInto(float* mix, int frames) = 0;
};

struct StereoGains {
    float left = 0.0f;
    float right = 0.0f;
};

// The channel gains of an attenuation and a pan in hundredths of a decibel
// (-10000 full left .. 10000 full right). Both are clamped to what a sound
// card takes: attenuation at most 0, pan within +-10000; a channel at or below
// -10000 is silent.
StereoGains ChannelGains(int attenuation, int pan);

class Mixer {
public:
    static constexpr int kSampleRate = 44100;
    static constexpr int kEffectVoices = 32;
    static constexpr uint32_t kFullSystemVolume = 65535;

    // Takes the device; Open starts it.
    explicit Mixer(std::unique_ptr<Platform::AudioDevice> device);
    ~Mixer();
    Mixer(const Mixer&) = delete;
    Mixer& operator=(const Mixer&) = delete;

    // Opens the device at 44,100 Hz stereo and unpauses it; false when it
    // cannot open (the device's LastError says why).
    bool Open();

    // Held by callers while they change what a voice reads, and by the mix.
    std::unique_lock<std::mutex> Lock() { return std::unique_lock<std::mutex>(mMutex); }

    // Each takes the lock itself.
    void SetEffectVoice(int slot, VoiceSource* voice);
    // Empties the slot only while it still holds that voice.
    void ClearEffectVoice(int slot, VoiceSource* voice);
    void AddStreamVoice(VoiceSource* voice);
    void RemoveStreamVoice(VoiceSource* voice);

    // The master gain over effects and music, value / 65,535.
    uint32_t SystemVolume() const;
    void SetSystemVolume(uint32_t value);

    // Lets a device without hardware catch up with the clock.
    void RenderDue();
    Platform::AudioDevice& Device() { return *mDevice; }

    // Fills frames stereo frames: the voices in slot order, then the streams,
    // summed in float, times the master gain, rounded and saturated.
    void Mix(int16_t* out, int frames);

private:
    std::mutex mMutex;
    std::unique_ptr<Platform::AudioDevice> mDevice;
    std::array<VoiceSource*, kEffectVoices> mEffectVoices{};
    std::vector<VoiceSource*> mStreamVoices;
    uint32_t mSystemVolume = kFullSystemVolume;
    std::vector<float> mMixBuffer;
};

// The process-wide mixer, shared by the sound manager and the music player:
// made and opened on the backend's audio device at the first call while none
// is alive, and gone with its last holder. Null, after one log line saying
// why, when the device cannot open.
std::shared_ptr<Mixer> GetAudioDevice(Platform::Backend& backend);

} // namespace Lume
