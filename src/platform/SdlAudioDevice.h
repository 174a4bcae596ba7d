// The SDL2 audio output: SDL's audio thread calls the stream's callback.
#pragma once

#include "platform/AudioDevice.h"

#include <cstdint>

namespace Lume::Platform {

class SdlAudioDevice final : public AudioDevice {
public:
    SdlAudioDevice();
    ~SdlAudioDevice() override;
    SdlAudioDevice(const SdlAudioDevice&) = delete;
    SdlAudioDevice& operator=(const SdlAudioDevice&) = delete;

    bool Open(const AudioFormat& format, AudioCallback callback) override;
    void Close() override;
    void SetPaused(bool paused) override;
    bool IsOpen() const override { return mDevice != 0; }
    AudioFormat Format() const override { return mFormat; }

private:
    static void Fill(void* self, uint8_t* stream, int length);

    bool mSubsystemReady = false;
    uint32_t mDevice = 0;
    AudioFormat mFormat;
    AudioCallback mCallback;
};

} // namespace Lume::Platform
