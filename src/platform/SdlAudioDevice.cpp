/*
 * Plays 16-bit samples through SDL. Open stores the format and the callback, then opens a device
 * that starts paused; once SetPaused(false) is called, SDL's audio thread runs Fill, which asks
 * the callback for samples. Both are stored before the device opens, and Close clears the callback
 * only after the device is gone, because Fill reads them without a lock.
 */
#include "platform/SdlAudioDevice.h"

#include <SDL.h>

#include <cstring>

namespace Lume::Platform {

SdlAudioDevice::SdlAudioDevice() : mSubsystemReady(SDL_InitSubSystem(SDL_INIT_AUDIO) == 0) {}

SdlAudioDevice::~SdlAudioDevice()
{
    Close();
    // SDL counts the users of a subsystem, so only an init that succeeded is given back.
    if (mSubsystemReady)
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

bool SdlAudioDevice::Open(const AudioFormat& format, AudioCallback callback)
{
    Close();
    if (!mSubsystemReady) {
        mLastError = std::string("SDL audio could not start: ") + SDL_GetError();
        return false;
    }
    if (!callback || format.sampleRate <= 0 || format.channels <= 0 || format.channels > 8) {
        mLastError = "unsupported audio format or no callback";
        return false;
    }
    mLastError.clear();
    mFormat = format;
    mCallback = std::move(callback);
    SDL_AudioSpec wanted{};
    wanted.freq = format.sampleRate;
    wanted.format = AUDIO_S16SYS;
    wanted.channels = Uint8(format.channels);
    wanted.samples = 1024;
    wanted.callback = &SdlAudioDevice::Fill;
    wanted.userdata = this;
    // No changes allowed: SDL converts to whatever the hardware takes.
    mDevice = SDL_OpenAudioDevice(nullptr, 0, &wanted, nullptr, 0);
    if (mDevice == 0) {
        mLastError = SDL_GetError();
        mCallback = nullptr;
        return false;
    }
    return true;
}

void SdlAudioDevice::Close()
{
    if (mDevice != 0) {
        // Returns only once the callback has finished for good.
        SDL_CloseAudioDevice(mDevice);
        mDevice = 0;
    }
    mCallback = nullptr;
}

void SdlAudioDevice::SetPaused(bool paused)
{
    if (mDevice != 0)
        SDL_PauseAudioDevice(mDevice, paused ? 1 : 0);
}

void SdlAudioDevice::Fill(void* self, uint8_t* stream, int length)
{
    auto* device = static_cast<SdlAudioDevice*>(self);
    // Whatever the callback leaves unwritten plays as silence.
    std::memset(stream, 0, size_t(length));
    // A frame is one sample per channel: 4096 bytes of stereo give 4096 / 2 / 2 = 1024 frames.
    const int frames = length / int(sizeof(int16_t)) / device->mFormat.channels;
    device->mCallback(reinterpret_cast<int16_t*>(stream), frames);
}

} // namespace Lume::Platform
