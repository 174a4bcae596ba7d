// The sound output: an open stream of interleaved signed 16-bit samples that a
// callback fills whenever the device wants more.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace Lume::Platform {

struct AudioFormat {
    int sampleRate = 44100;
    int channels = 2;
};

// Fills frames * channels samples. The buffer arrives silent. It runs on the
// device's own thread, so it must not block.
using AudioCallback = std::function<void(int16_t* samples, int frames)>;

class AudioDevice {
public:
    virtual ~AudioDevice() = default;
    // Opens the stream paused; false (and nothing open) when the device cannot
    // be opened. Opening again closes the previous stream first.
    virtual bool Open(const AudioFormat& format, AudioCallback callback) = 0;
    virtual void Close() = 0;
    virtual void SetPaused(bool paused) = 0;
    virtual bool IsOpen() const = 0;
    virtual AudioFormat Format() const = 0;
    // Why the last Open failed, for a log line; empty when it did not fail.
    virtual std::string LastError() const = 0;
    // A device without hardware pulls, here and now, the frames that have
    // fallen due by the platform clock since its opening or its last call; a
    // device on real hardware is pulled by its own thread and does nothing.
    virtual void RenderDue() = 0;
};

} // namespace Lume::Platform
