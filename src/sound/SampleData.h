// The decoded PCM of one loaded sound, immutable once made and shared by
// every instance that plays it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace Lume {

struct SampleData {
    // Unsigned 8-bit or signed little-endian 16-bit samples, interleaved.
    std::vector<uint8_t> bytes;
    int bitsPerSample = 16;
    int channels = 1;
    int sampleRate = 22050;

    bool IsValid() const
    {
        return (bitsPerSample == 8 || bitsPerSample == 16) && (channels == 1 || channels == 2) &&
               sampleRate > 0;
    }
    int BytesPerFrame() const { return channels * bitsPerSample / 8; }
    int FrameCount() const { return IsValid() ? int(bytes.size() / size_t(BytesPerFrame())) : 0; }
    // Byte size over bytes per second, as the duration of a buffer is measured.
    float Duration() const
    {
        return IsValid() ? float(double(bytes.size()) / double(BytesPerFrame() * sampleRate)) : 0.0f;
    }
};

} // namespace Lume
