/*
 * Sums the registered voices into 16-bit stereo whenever the device asks for frames. Voices are
 * raw pointers owned elsewhere, so each must be removed before it is destroyed. One non-recursive
 * mutex covers the voice lists and the mixing, and callers borrow it through Lock to change a
 * voice. GetAudioDevice shares a single open mixer among its holders.
 */
#include "sound/Mixer.h"

#include "platform/AudioDevice.h"
#include "platform/Backend.h"
#include "platform/Log.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace Lume {

namespace {

constexpr int kSilence = -10000;

float ChannelGain(int hundredthsOfDecibel)
{
    if (hundredthsOfDecibel <= kSilence)
        return 0.0f;
    // Amplitude is ten to the power of decibels over 20, hence 2000 for hundredths: -600 gives
    // about 0.5.
    return float(std::pow(10.0, double(hundredthsOfDecibel) / 2000.0));
}

} // namespace

StereoGains ChannelGains(int attenuation, int pan)
{
    const int level = std::min(attenuation, 0);
    const int balance = std::clamp(pan, -10000, 10000);
    // Pan only ever quietens the opposite side: 3000 lowers the left channel by 30 dB and leaves
    // the right at full level. Clamping first also keeps the negation from overflowing.
    return {ChannelGain(level + std::min(0, -balance)), ChannelGain(level + std::min(0, balance))};
}

Mixer::Mixer(std::unique_ptr<Platform::AudioDevice> device) : mDevice(std::move(device)) {}

Mixer::~Mixer()
{
    // Closing waits for a running fill to end, so nothing mixes into a dead mixer.
    mDevice->Close();
}

bool Mixer::Open()
{
    Platform::AudioFormat format;
    format.sampleRate = kSampleRate;
    format.channels = 2;
    // The callback captures this, so the mixer must stay at one address and close the device
    // before its members go.
    if (!mDevice->Open(format, [this](int16_t* samples, int frames) { Mix(samples, frames); }))
        return false;
    mDevice->SetPaused(false);
    return true;
}

void Mixer::SetEffectVoice(int slot, VoiceSource* voice)
{
    if (slot < 0 || slot >= kEffectVoices)
        return;
    const std::lock_guard lock(mMutex);
    mEffectVoices[size_t(slot)] = voice;
}

void Mixer::ClearEffectVoice(int slot, VoiceSource* voice)
{
    if (slot < 0 || slot >= kEffectVoices)
        return;
    const std::lock_guard lock(mMutex);
    // The slot may already belong to a newer voice, which an older one's late removal must not
    // silence.
    if (mEffectVoices[size_t(slot)] == voice)
        mEffectVoices[size_t(slot)] = nullptr;
}

void Mixer::AddStreamVoice(VoiceSource* voice)
{
    const std::lock_guard lock(mMutex);
    mStreamVoices.push_back(voice);
}

void Mixer::RemoveStreamVoice(VoiceSource* voice)
{
    const std::lock_guard lock(mMutex);
    std::erase(mStreamVoices, voice);
}

uint32_t Mixer::SystemVolume() const
{
    return mSystemVolume;
}

void Mixer::SetSystemVolume(uint32_t value)
{
    const std::lock_guard lock(mMutex);
    mSystemVolume = std::min(value, kFullSystemVolume);
}

void Mixer::RenderDue()
{
    // Call this without holding the lock: a device that renders here calls Mix, which takes it.
    mDevice->RenderDue();
}

void Mixer::Mix(int16_t* out, int frames)
{
    const std::lock_guard lock(mMutex);
    const size_t samples = size_t(frames) * 2;
    // Only ever grows, so steady requests cause no allocation while mixing.
    if (mMixBuffer.size() < samples)
        mMixBuffer.resize(samples);
    float* mix = mMixBuffer.data();
    std::fill_n(mix, samples, 0.0f);
    for (VoiceSource* voice : mEffectVoices)
        if (voice != nullptr)
            voice->MixInto(mix, frames);
    for (VoiceSource* voice : mStreamVoices)
        voice->MixInto(mix, frames);
    const float master = float(double(mSystemVolume) / double(kFullSystemVolume));
    for (size_t i = 0; i < samples; ++i) {
        const long value = std::lrint(mix[i] * master);
        // Loud voices can sum past 16 bits: two samples of 30000 at full master give 60000, stored
        // as 32767 rather than wrapping.
        out[i] = int16_t(std::clamp<long>(value, -32768, 32767));
    }
}

std::shared_ptr<Mixer> GetAudioDevice(Platform::Backend& backend)
{
    static std::mutex sMutex;
    // A weak reference lets the mixer die with its last holder; the mutex keeps two first callers
    // from opening two devices.
    static std::weak_ptr<Mixer> sMixer;
    const std::lock_guard lock(sMutex);
    if (std::shared_ptr<Mixer> mixer = sMixer.lock())
        return mixer;
    std::unique_ptr<Platform::AudioDevice> device = backend.CreateAudioDevice();
    if (!device) {
        Platform::LogLine("Sound is off: the backend has no audio device");
        return nullptr;
    }
    auto mixer = std::make_shared<Mixer>(std::move(device));
    if (!mixer->Open()) {
        const std::string reason = mixer->Device().LastError();
        Platform::LogLine("Sound is off: the audio device could not open (" +
                          (reason.empty() ? std::string("no reason given") : reason) + ")");
        return nullptr;
    }
    // Stored only after a successful open, so a failed attempt leaves nothing behind and the next
    // call tries again.
    sMixer = mixer;
    return mixer;
}

} // namespace Lume
