// Builds sound files in memory: generated PCM (tones, chimes, noise) and the
// WAVE and Sun audio containers around it. Shared by mksound, mkdata and the
// tests, which make their malformed variants from these bytes.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace Lume::SoundMaking {

using Bytes = std::vector<uint8_t>;

// Interleaved signed 16-bit frames with their format.
struct Pcm {
    int channels = 1;
    int sampleRate = 22050;
    std::vector<int16_t> samples;
    int64_t FrameCount() const { return channels > 0 ? int64_t(samples.size()) / channels : 0; }
};

// A sine of the given frequency and amplitude (0..1) in every channel.
Pcm Tone(double seconds, int sampleRate, int channels, double frequency, double amplitude = 0.5);
// Two sines, the second starting half-way, each fading out.
Pcm Chime(double seconds, int sampleRate, double first, double second);
// Sines of the given frequencies summed to the amplitude, in every channel;
// in stereo the notes above the first lean to alternate sides.
Pcm Chord(double seconds, int sampleRate, int channels, const std::vector<double>& frequencies,
          double amplitude = 0.5);
// Uniform noise from a fixed-seed generator, fading out.
Pcm Noise(double seconds, int sampleRate, uint32_t seed);

// PCM as little-endian 16-bit bytes, or as unsigned 8-bit bytes.
Bytes Pcm16Bytes(const Pcm& pcm);
Bytes Pcm8Bytes(const Pcm& pcm);

void AppendLe16(Bytes& bytes, uint32_t value);
void AppendLe32(Bytes& bytes, uint32_t value);
void AppendBe32(Bytes& bytes, uint32_t value);
void AppendTag(Bytes& bytes, const char* tag);

// One chunk: tag, size and content, with no pad byte.
Bytes Chunk(const char* tag, const Bytes& content);
// The content of a "fmt " chunk.
Bytes FormatChunk(int formatTag, int channels, int sampleRate, int bitsPerSample);
// The content of a "dep " chunk: the name, then the time in two little-endian halves.
Bytes DependencyChunk(const std::string& name, uint64_t fileTime);
// "RIFF", the size, "WAVE", then the chunks as given.
Bytes RiffWave(const std::vector<Bytes>& chunks);
// A plain WAVE file: "fmt " then "data"; bytes XORed with key when it is not 0,
// with an "xor " chunk before "data".
Bytes WaveFile(const Bytes& data, int channels, int sampleRate, int bitsPerSample, uint8_t key = 0);

// A Sun audio header (24 bytes, offset 24) followed by data.
Bytes AuFile(const Bytes& data, uint32_t encoding, int sampleRate, int channels);
// PCM to µ-law bytes.
Bytes MuLawBytes(const Pcm& pcm);

} // namespace Lume::SoundMaking
