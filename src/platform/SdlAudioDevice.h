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
    std::string LastError() const override { return mLastError; }
    // SDL's own thread pulls the stream.
    void RenderDue() override {}

private:
    static void Fill(void* self, uint8_t* stream, int length);

    bool mSubsystemReady = false;
    uint32_t mDevice = 0;
    AudioFormat mFormat;
    AudioCallback mCallback;
    std::string mLastError;
};

} // namespace Lume::Platform
