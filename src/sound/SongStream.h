// One song as a streaming voice of the mixer: an open file and its decoder,
// decoded on demand while the mix runs, resampled to the mixer's rate and
// played centred at one gain. Every member but Open is called under the
// mixer's lock.
#pragma once

#include "sound/ByteReader.h"
#include "sound/Mixer.h"
#include "sound/SoundFiles.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Lume {

class SongStream final : public VoiceSource {
public:
    // Tells the format from the first bytes ("OggS": Ogg Vorbis; "RIFF" ...
    // "WAVE": WAVE; otherwise MP3 when a frame is found) and checks it: at
    // most 2 channels and at least one frame. Null after one log line naming
    // the file and the reason.
    static std::unique_ptr<SongStream> Open(std::unique_ptr<ByteReader> reader);

    void MixInto(float* mix, int frames) override;

    void Play(bool repeat);
    // Keeps the position (a pause).
    void Stop() { mPlaying = false; }
    void Rewind() { SeekFrame(0); }
    void SeekFrame(int64_t frame);
    void SetGain(float gain) { mGain = gain; }
    float Gain() const { return mGain; }
    bool Playing() const { return mPlaying; }
    bool Repeating() const { return mRepeat; }
    int64_t Length() const { return mLength; }
    int SampleRate() const { return mFormat.sampleRate; }
    const std::string& Name() const { return mReader->Name(); }

private:
    SongStream(std::unique_ptr<ByteReader> reader, std::unique_ptr<SoundSource> source, int64_t length);
    bool NextFrame(float& left, float& right);
    bool Refill();
    int64_t ReadChunk();
    void Finish();

    std::unique_ptr<ByteReader> mReader;
    std::unique_ptr<SoundSource> mSource;
    SoundFormat mFormat;
    int64_t mLength;
    double mStep;

    std::vector<uint8_t> mChunk;
    int64_t mChunkFrames = 0;
    int64_t mChunkPos = 0;
    // The two source frames the output lies between and how far past the first.
    bool mPrimed = false;
    bool mHasNext = false;
    float mCurrent[2] = {0.0f, 0.0f};
    float mNext[2] = {0.0f, 0.0f};
    double mFraction = 0.0;

    float mGain = 0.0f;
    bool mPlaying = false;
    bool mRepeat = false;
};

} // namespace Lume
