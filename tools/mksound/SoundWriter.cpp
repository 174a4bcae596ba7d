/*
 * Generates PCM from formulas and wraps sample bytes in WAVE or Sun audio containers, all in
 * memory. The generators compute each sample as a double around -1..1 and pass it through Clip. A
 * Pcm then becomes raw bytes through Pcm16Bytes, Pcm8Bytes or MuLawBytes, and WaveFile or AuFile
 * puts the headers around them. The containers do not check that the format they are given matches
 * the data, so the caller must keep the two in step.
 */
#include "SoundWriter.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace Lume::SoundMaking {

namespace {

constexpr double kPi = 3.14159265358979323846;

// Full scale is 32767 both ways: 0.5 gives 16384 and -1.0 gives -32767. Louder values are held at
// the limits instead of wrapping round to the opposite sign.
int16_t Clip(double value)
{
    return int16_t(std::clamp(std::lround(value * 32767.0), -32768L, 32767L));
}

} // namespace

Pcm Tone(double seconds, int sampleRate, int channels, double frequency, double amplitude)
{
    Pcm pcm;
    pcm.channels = channels;
    pcm.sampleRate = sampleRate;
    const int64_t frames = std::llround(seconds * sampleRate);
    pcm.samples.reserve(size_t(frames * channels));
    for (int64_t i = 0; i < frames; ++i) {
        const int16_t value = Clip(amplitude * std::sin(2.0 * kPi * frequency * double(i) / sampleRate));
        for (int c = 0; c < channels; ++c)
            pcm.samples.push_back(value);
    }
    return pcm;
}

// The result is mono, from the default channel count of Pcm.
Pcm Chime(double seconds, int sampleRate, double first, double second)
{
    Pcm pcm;
    pcm.sampleRate = sampleRate;
    const int64_t frames = std::llround(seconds * sampleRate);
    for (int64_t i = 0; i < frames; ++i) {
        const double t = double(i) / sampleRate;
        double value = 0.4 * std::exp(-3.0 * t) * std::sin(2.0 * kPi * first * t);
        // Time since the second note's start, so that its sine and its decay both begin at zero.
        // The two peaks of 0.4 add up to 0.8 at most and are never clipped.
        const double late = t - seconds / 2;
        if (late >= 0)
            value += 0.4 * std::exp(-4.0 * late) * std::sin(2.0 * kPi * second * late);
        pcm.samples.push_back(Clip(value));
    }
    return pcm;
}

Pcm Chord(double seconds, int sampleRate, int channels, const std::vector<double>& frequencies,
          double amplitude)
{
    Pcm pcm;
    pcm.channels = channels;
    pcm.sampleRate = sampleRate;
    // Without notes the result has the format but no frames, and the division below is avoided.
    if (frequencies.empty())
        return pcm;
    const int64_t frames = std::llround(seconds * sampleRate);
    const double share = amplitude / double(frequencies.size());
    pcm.samples.reserve(size_t(frames * channels));
    for (int64_t i = 0; i < frames; ++i) {
        const double t = double(i) / sampleRate;
        for (int c = 0; c < channels; ++c) {
            double value = 0.0;
            for (size_t note = 0; note < frequencies.size(); ++note) {
                // Each note after the root sounds at 1.5 times its share on one side, 0.5 on the other.
                const bool leaning = channels == 2 && note > 0;
                // Odd notes lean to channel 1 and even ones to channel 0. For three notes the left
                // weights are 1, 0.5 and 1.5 and the right ones 1, 1.5 and 0.5, so both sides sum
                // to three shares, the full amplitude.
                const double weight = leaning ? ((int(note) % 2 == c) ? 1.5 : 0.5) : 1.0;
                value += weight * share * std::sin(2.0 * kPi * frequencies[note] * t);
            }
            pcm.samples.push_back(Clip(value));
        }
    }
    return pcm;
}

Pcm Noise(double seconds, int sampleRate, uint32_t seed)
{
    Pcm pcm;
    pcm.sampleRate = sampleRate;
    const int64_t frames = std::llround(seconds * sampleRate);
    // Zero must be replaced: the xor and shift steps would keep it at zero for ever.
    uint32_t state = seed ? seed : 1;
    for (int64_t i = 0; i < frames; ++i) {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        // Falls in a straight line from 1 at the first frame to 1/frames at the last.
        const double fade = 1.0 - double(i) / double(frames);
        // Dividing by 2 to the 31st and subtracting 1 maps the 32-bit state onto -1 up to just
        // below 1.
        pcm.samples.push_back(Clip(0.6 * fade * (double(state) / 2147483648.0 - 1.0)));
    }
    return pcm;
}

Bytes Pcm16Bytes(const Pcm& pcm)
{
    Bytes bytes;
    bytes.reserve(pcm.samples.size() * 2);
    for (const int16_t sample : pcm.samples)
        AppendLe16(bytes, uint16_t(sample));
    return bytes;
}

Bytes Pcm8Bytes(const Pcm& pcm)
{
    Bytes bytes;
    // Keeps the high byte and moves silence to 128: -32768 becomes 0, 0 becomes 128 and 32767
    // becomes 255.
    for (const int16_t sample : pcm.samples)
        bytes.push_back(uint8_t((sample >> 8) + 128));
    return bytes;
}

// Bits above the low 16 are dropped without notice; AppendLe32 masks its low half anyway.
void AppendLe16(Bytes& bytes, uint32_t value)
{
    bytes.push_back(uint8_t(value));
    bytes.push_back(uint8_t(value >> 8));
}

void AppendLe32(Bytes& bytes, uint32_t value)
{
    AppendLe16(bytes, value & 0xFFFF);
    AppendLe16(bytes, value >> 16);
}

void AppendBe32(Bytes& bytes, uint32_t value)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        bytes.push_back(uint8_t(value >> shift));
}

// Reads exactly four characters, so shorter tags must be padded with spaces, as in "fmt ".
void AppendTag(Bytes& bytes, const char* tag)
{
    // Byte by byte: g++ 12 misreads a range insert into an empty vector as an overflow.
    for (int i = 0; i < 4; ++i)
        bytes.push_back(uint8_t(tag[i]));
}

Bytes Chunk(const char* tag, const Bytes& content)
{
    Bytes bytes;
    AppendTag(bytes, tag);
    // The size counts the content alone, not the eight bytes of tag and size.
    AppendLe32(bytes, uint32_t(content.size()));
    bytes.insert(bytes.end(), content.begin(), content.end());
    return bytes;
}

Bytes FormatChunk(int formatTag, int channels, int sampleRate, int bitsPerSample)
{
    Bytes bytes;
    // Bytes in one frame over all channels: 2 channels of 16 bits give 4, and at 22050 Hz a byte
    // rate of 88200.
    const int blockAlign = channels * bitsPerSample / 8;
    AppendLe16(bytes, uint32_t(formatTag));
    AppendLe16(bytes, uint32_t(channels));
    AppendLe32(bytes, uint32_t(sampleRate));
    AppendLe32(bytes, uint32_t(blockAlign * sampleRate));
    AppendLe16(bytes, uint32_t(blockAlign));
    AppendLe16(bytes, uint32_t(bitsPerSample));
    return bytes;
}

Bytes DependencyChunk(const std::string& name, uint64_t fileTime)
{
    Bytes bytes;
    // The length goes in front of the name, which has no terminator; it has 16 bits to fit in.
    AppendLe16(bytes, uint32_t(name.size()));
    for (const char c : name)
        bytes.push_back(uint8_t(c));
    AppendLe32(bytes, uint32_t(fileTime));
    AppendLe32(bytes, uint32_t(fileTime >> 32));
    return bytes;
}

Bytes RiffWave(const std::vector<Bytes>& chunks)
{
    Bytes body;
    AppendTag(body, "WAVE");
    for (const Bytes& chunk : chunks)
        body.insert(body.end(), chunk.begin(), chunk.end());
    Bytes bytes;
    AppendTag(bytes, "RIFF");
    // Counts "WAVE" and all chunks, but not the tag "RIFF" or this field.
    AppendLe32(bytes, uint32_t(body.size()));
    bytes.insert(bytes.end(), body.begin(), body.end());
    return bytes;
}

Bytes WaveFile(const Bytes& data, int channels, int sampleRate, int bitsPerSample, uint8_t key)
{
    std::vector<Bytes> chunks{Chunk("fmt ", FormatChunk(1, channels, sampleRate, bitsPerSample))};
    Bytes stored = data;
    if (key != 0) {
        for (uint8_t& byte : stored)
            byte ^= key;
        // Placed ahead of "data" so that a reader going front to back knows the key before it
        // meets the bytes. Only the sample bytes are XORed, not the headers.
        chunks.push_back(Chunk("xor ", Bytes{key}));
    }
    chunks.push_back(Chunk("data", stored));
    return RiffWave(chunks);
}

Bytes AuFile(const Bytes& data, uint32_t encoding, int sampleRate, int channels)
{
    Bytes bytes;
    AppendTag(bytes, ".snd");
    // The offset of the data: six fields of four bytes, the tag included.
    AppendBe32(bytes, 24);
    AppendBe32(bytes, uint32_t(data.size()));
    AppendBe32(bytes, encoding);
    AppendBe32(bytes, uint32_t(sampleRate));
    AppendBe32(bytes, uint32_t(channels));
    bytes.insert(bytes.end(), data.begin(), data.end());
    return bytes;
}

Bytes MuLawBytes(const Pcm& pcm)
{
    // The G.711 encoder: bias, segment, four mantissa bits, all inverted.
    Bytes bytes;
    for (const int16_t sample : pcm.samples) {
        // Widened to int so that negating -32768 does not overflow.
        int value = sample;
        const int sign = value < 0 ? 0x80 : 0x00;
        // The limit is 32767 less the bias 0x84, so the sum fits in 15 bits. The bias also sets at
        // least bit 7, which is the leading bit of segment 0.
        value = std::min(std::abs(value), 32635) + 0x84;
        int segment = 7;
        // Finds the highest set bit. Sample 1000 becomes 1132, whose top bit is 0x400: segment 3,
        // mantissa 1, and 0x31 inverted is stored as 0xCE. Silence is stored as 0xFF.
        for (int mask = 0x4000; (value & mask) == 0 && segment > 0; mask >>= 1)
            --segment;
        const int mantissa = (value >> (segment + 3)) & 0x0F;
        bytes.push_back(uint8_t(~(sign | segment << 4 | mantissa)));
    }
    return bytes;
}

} // namespace Lume::SoundMaking
