/*
 * Decodes a song chunk by chunk as the mixer asks for output, and resamples it by linear
 * interpolation. Open picks a decoder and refuses unusable files. After Play, MixInto pulls frames
 * through NextFrame, which calls Refill and ReadChunk when the chunk runs out. SeekFrame drops all
 * buffered frames, so the next MixInto has to prime itself again. Exceptions from the decoder are
 * caught here and end in a log line or in the end of the song.
 */
#include "sound/SongStream.h"

#include "common/Log.h"

#include <cstring>

namespace Lume {

namespace {

constexpr int64_t kChunkFrames = 2048;

std::unique_ptr<SoundSource> OpenAnySource(ByteReader& reader)
{
    uint8_t head[12] = {};
    const size_t got = reader.Read(head, sizeof head);
    // The decoders parse from byte 0, so the bytes read for the test must be given back.
    if (!reader.Seek(0))
        throw SoundFileError(reader.Name(), "cannot seek back to the start");
    if (got >= 4 && std::memcmp(head, "OggS", 4) == 0)
        return OpenOggSource(reader);
    if (got >= 12 && std::memcmp(head, "RIFF", 4) == 0 && std::memcmp(head + 8, "WAVE", 4) == 0)
        return OpenWaveSource(reader);
    // MP3 has no signature test here: whether the decoder accepts the data decides, and its own
    // error gives way to a general one.
    try {
        return OpenMp3Source(reader);
    } catch (const SoundFileError&) {
        throw SoundFileError(reader.Name(), "not an Ogg Vorbis, WAVE or MP3 song");
    }
}

} // namespace

std::unique_ptr<SongStream> SongStream::Open(std::unique_ptr<ByteReader> reader)
{
    if (!reader)
        return nullptr;
    try {
        std::unique_ptr<SoundSource> source = OpenAnySource(*reader);
        const SoundFormat format = source->Format();
        if (format.channels < 1 || format.channels > 2)
            throw SoundFileError(reader->Name(), std::to_string(format.channels) + " channels (at most 2 play)");
        if (format.sampleRate <= 0)
            throw SoundFileError(reader->Name(), "no sample rate");
        const int64_t length = source->FrameCount();
        if (length <= 0)
            throw SoundFileError(reader->Name(), "no frames");
        // Moving the pointer leaves the ByteReader at its address, so the reference held by the
        // source stays valid.
        return std::unique_ptr<SongStream>(new SongStream(std::move(reader), std::move(source), length));
    } catch (const SoundFileError& error) {
        LogFormat("Song not loaded: %s\n", error.what());
    } catch (const std::exception& error) {
        LogFormat("Song not loaded: %s: %s\n", reader->Name().c_str(), error.what());
    }
    return nullptr;
}

// mFormat reads the member mSource, which is initialised before it. mStep is source frames per
// output frame: a song at half the mixer's rate gets 0.5.
SongStream::SongStream(std::unique_ptr<ByteReader> reader, std::unique_ptr<SoundSource> source, int64_t length)
    : mReader(std::move(reader)), mSource(std::move(source)), mFormat(mSource->Format()), mLength(length),
      mStep(double(mFormat.sampleRate) / double(Mixer::kSampleRate))
{
    mChunk.resize(size_t(kChunkFrames * mFormat.BytesPerFrame()));
}

void SongStream::Play(bool repeat)
{
    mRepeat = repeat;
    mPlaying = true;
}

void SongStream::SeekFrame(int64_t frame)
{
    try {
        mSource->SeekFrame(frame < 0 ? 0 : frame);
    } catch (const std::exception& error) {
        LogFormat("Song %s cannot seek: %s\n", Name().c_str(), error.what());
    }
    // Done even when the seek failed, so no frame decoded earlier is heard afterwards.
    mChunkFrames = 0;
    mChunkPos = 0;
    mPrimed = false;
    mHasNext = false;
    mFraction = 0.0;
}

// A damaged stream ends where its good data ends.
int64_t SongStream::ReadChunk()
{
    try {
        return mSource->ReadFrames(mChunk.data(), kChunkFrames);
    } catch (const std::exception&) {
        return 0;
    }
}

bool SongStream::Refill()
{
    mChunkPos = 0;
    mChunkFrames = ReadChunk();
    if (mChunkFrames > 0)
        return true;
    if (!mRepeat)
        return false;
    // The end of a repeating song: go on from frame 0 without a gap.
    try {
        mSource->SeekFrame(0);
    } catch (const std::exception&) {
    }
    mChunkFrames = ReadChunk();
    if (mChunkFrames > 0)
        return true;
    LogFormat("Song %s yields no frames after a rewind; stopped\n", Name().c_str());
    // Ends the retries: with repeat off, the next Refill without data just returns false.
    mRepeat = false;
    return false;
}

bool SongStream::NextFrame(float& left, float& right)
{
    if (mChunkPos >= mChunkFrames && !Refill())
        return false;
    int16_t values[2] = {0, 0};
    std::memcpy(values, mChunk.data() + size_t(mChunkPos * mFormat.BytesPerFrame()),
                size_t(mFormat.BytesPerFrame()));
    ++mChunkPos;
    left = float(values[0]);
    // A mono song goes to both sides.
    right = mFormat.channels == 2 ? float(values[1]) : left;
    return true;
}

// Leaves the song at frame 0, so the next Play starts from the beginning.
void SongStream::Finish()
{
    mPlaying = false;
    SeekFrame(0);
}

void SongStream::MixInto(float* mix, int frames)
{
    if (!mPlaying)
        return;
    if (!mPrimed) {
        if (!NextFrame(mCurrent[0], mCurrent[1])) {
            Finish();
            return;
        }
        // The frame after the current one is needed to interpolate; a song of one frame has none.
        mHasNext = NextFrame(mNext[0], mNext[1]);
        mFraction = 0.0;
        mPrimed = true;
    }
    for (int i = 0; i < frames; ++i) {
        const float fraction = float(mFraction);
        // Past the last frame the target is zero, so the song ramps down instead of breaking off.
        const float nextLeft = mHasNext ? mNext[0] : 0.0f;
        const float nextRight = mHasNext ? mNext[1] : 0.0f;
        // Added, not assigned, so what is already in the buffer is kept. Between 100 and 200 at
        // fraction 0.25 this adds 125 times the gain.
        mix[2 * i] += (mCurrent[0] + (nextLeft - mCurrent[0]) * fraction) * mGain;
        mix[2 * i + 1] += (mCurrent[1] + (nextRight - mCurrent[1]) * fraction) * mGain;
        mFraction += mStep;
        // A loop because a step can pass several source frames: from fraction 0, a step of 2.0
        // advances twice.
        while (mFraction >= 1.0) {
            mFraction -= 1.0;
            if (!mHasNext) {
                Finish();
                return;
            }
            mCurrent[0] = mNext[0];
            mCurrent[1] = mNext[1];
            mHasNext = NextFrame(mNext[0], mNext[1]);
        }
    }
}

} // namespace Lume
