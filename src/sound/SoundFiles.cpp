/*
 * Turns WAVE, Ogg Vorbis, MP3 and Sun audio data into PCM, either whole as a SampleData or piece
 * by piece through a SoundSource. The sources keep a reference to the reader and read at its
 * position, so the reader must outlive them and must not be moved by others meanwhile. The Read
 * functions at the end open a file, decode it whole and hand the result to the manager. Bad data
 * is reported by throwing SoundFileError through Fail, while a reader that could not be opened
 * gives a plain false.
 */
#include "sound/SoundFiles.h"

#include "common/HostPath.h"
#include "platform/FileSystem.h"
#include "sound/DSoundManager.h"

#include <mpg123.h>
#include <tremor/ivorbisfile.h>

#include <algorithm>
#include <cstring>
#include <limits>
#include <mutex>

namespace Lume {

namespace {

// Applied to decoded Ogg, MP3 and mu-law data. It is 64 bits wide so that comparing it with large
// byte counts cannot wrap.
constexpr int64_t kMaxDataSize = std::numeric_limits<int32_t>::max();

[[noreturn]] void Fail(ByteReader& reader, const std::string& what)
{
    throw SoundFileError(reader.Name(), what);
}

// A short read counts as a failure; what completes the message "end of file in ...".
void ReadExactly(ByteReader& reader, void* buffer, size_t count, const char* what)
{
    if (reader.Read(buffer, count) != count)
        Fail(reader, std::string("end of file in ") + what);
}

uint32_t ReadLe32(ByteReader& reader, const char* what)
{
    uint8_t b[4];
    ReadExactly(reader, b, 4, what);
    // Built byte by byte, so the host's byte order does not matter: 44 AC 00 00 in hex gives
    // 44100. The casts come before the shifts because a byte promoted to int could overflow at 24
    // bits.
    return uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24;
}

uint16_t ReadLe16(ByteReader& reader, const char* what)
{
    uint8_t b[2];
    ReadExactly(reader, b, 2, what);
    return uint16_t(b[0] | b[1] << 8);
}

// The formats the mixer plays.
void CheckFormat(ByteReader& reader, const SoundFormat& format)
{
    // Rates from 100 to 100000 pass, both ends included. The parsers cap huge rates at 1 << 30
    // before storing them as int, which is far above this range, so such a rate is refused here
    // instead of turning negative.
    if ((format.channels != 1 && format.channels != 2) ||
        (format.bitsPerSample != 8 && format.bitsPerSample != 16) || format.sampleRate < 100 ||
        format.sampleRate > 100000)
        Fail(reader, "cannot play " + std::to_string(format.channels) + " channels, " +
                         std::to_string(format.bitsPerSample) + " bits, " + std::to_string(format.sampleRate) +
                         " Hz");
}

// Every frame of a source into one sample, growing as it decodes so that a
// length claimed by the file is never allocated up front.
std::shared_ptr<SampleData> DecodeAll(ByteReader& reader, SoundSource& source, int64_t expectedBytes)
{
    const SoundFormat format = source.Format();
    auto samples = std::make_shared<SampleData>();
    samples->channels = format.channels;
    samples->sampleRate = format.sampleRate;
    samples->bitsPerSample = format.bitsPerSample;
    const int64_t frameBytes = format.BytesPerFrame();
    const int64_t chunkFrames = 16384;
    size_t used = 0;
    for (;;) {
        // Makes room for a full chunk behind the bytes already used, 65536 bytes for 16-bit
        // stereo. The resize may move the buffer, so its address is taken anew on each turn.
        samples->bytes.resize(used + size_t(chunkFrames * frameBytes));
        const int64_t got = source.ReadFrames(samples->bytes.data() + used, chunkFrames);
        used += size_t(got * frameBytes);
        // Only zero frames end the loop; a short chunk is followed by another read.
        if (got == 0)
            break;
        if (int64_t(used) > kMaxDataSize)
            Fail(reader, "decoded data is larger than 2 GiB");
    }
    // Cuts off the unused room of the last chunk.
    samples->bytes.resize(used);
    // A negative expectation means that the length is not known well enough to insist on it.
    if (expectedBytes >= 0 && int64_t(used) != expectedBytes)
        Fail(reader, "decoded " + std::to_string(used) + " of " + std::to_string(expectedBytes) + " bytes");
    if (used == 0)
        Fail(reader, "no sample data");
    return samples;
}

// ---- WAVE ----

bool IsAbsoluteDataName(const std::string& name)
{
    // Catches a leading slash or backslash and a drive prefix such as "C:".
    return !name.empty() && (name[0] == '\\' || name[0] == '/' || (name.size() >= 2 && name[1] == ':'));
}

// Keeps no frame counter: the reader's own position is the play position. A partial frame at the
// end of the data is never delivered.
class WaveSource final : public SoundSource {
public:
    WaveSource(ByteReader& reader, SoundFormat format, int64_t dataStart, int64_t dataSize, uint8_t key)
        : mReader(reader), mFormat(format), mDataStart(dataStart), mDataSize(dataSize), mKey(key)
    {
    }
    SoundFormat Format() const override { return mFormat; }
    int64_t FrameCount() override { return mDataSize / mFormat.BytesPerFrame(); }
    int64_t ReadFrames(void* buffer, int64_t frames) override
    {
        const int64_t frameBytes = mFormat.BytesPerFrame();
        // Counts whole frames only. With data at 44, 10 bytes long and 4 bytes per frame, the end
        // is 44 + 8 = 52; at position 48, 4 bytes are left.
        const int64_t left = mDataStart + FrameCount() * frameBytes - mReader.Tell();
        const int64_t want = std::max<int64_t>(0, std::min(frames * frameBytes, left));
        const size_t got = mReader.Read(buffer, size_t(want));
        // The same key applies to every byte wherever it lies, so a seek has no key position to
        // restore.
        if (mKey != 0) {
            auto* bytes = static_cast<uint8_t*>(buffer);
            for (size_t i = 0; i < got; ++i)
                bytes[i] ^= mKey;
        }
        if (int64_t(got) != want)
            Fail(mReader, "end of file in the sample data");
        return int64_t(got) / frameBytes;
    }
    void SeekFrame(int64_t frame) override
    {
        // The frame count itself is allowed; a read from there returns 0 frames.
        frame = std::clamp<int64_t>(frame, 0, FrameCount());
        mReader.Seek(mDataStart + frame * mFormat.BytesPerFrame());
    }

private:
    ByteReader& mReader;
    SoundFormat mFormat;
    int64_t mDataStart;
    int64_t mDataSize;
    uint8_t mKey;
};

// What the chunk walk found; key stays 0 when no "xor " chunk came before the data.
struct WaveChunks {
    SoundFormat format;
    uint8_t key = 0;
    int64_t dataStart = 0;
    int64_t dataSize = 0;
};

// Returns with the reader at the first byte of sample data, which both callers rely on, as neither
// seeks before reading. Chunks that follow "data" are not looked at, so "fmt ", "dep " and "xor "
// count only when they come first.
WaveChunks WalkWaveChunks(ByteReader& reader)
{
    char magic[4];
    if (reader.Read(magic, 4) != 4 || std::memcmp(magic, "RIFF", 4) != 0)
        Fail(reader, "not a RIFF file");
    // The RIFF size is passed over; the walk is bounded by the size of the file.
    ReadLe32(reader, "the RIFF header");
    if (reader.Read(magic, 4) != 4 || std::memcmp(magic, "WAVE", 4) != 0)
        Fail(reader, "not a WAVE file");
    WaveChunks chunks;
    while (reader.Tell() < reader.Size()) {
        char tag[4];
        ReadExactly(reader, tag, 4, "a chunk tag");
        const int64_t size = ReadLe32(reader, "a chunk size");
        // The start of the chunk's body, from which the next chunk is found however much of this
        // one gets parsed.
        const int64_t position = reader.Tell();
        if (std::memcmp(tag, "fmt ", 4) == 0) {
            const int formatTag = ReadLe16(reader, "the \"fmt \" chunk");
            if (formatTag != 1)
                Fail(reader, "format tag " + std::to_string(formatTag) + " is not PCM");
            chunks.format.channels = ReadLe16(reader, "the \"fmt \" chunk");
            chunks.format.sampleRate = int(std::min<uint32_t>(ReadLe32(reader, "the \"fmt \" chunk"), 1u << 30));
            // Byte rate and block alignment are read only to reach the bits per sample; the frame
            // size is computed from channels and bits instead.
            ReadLe32(reader, "the \"fmt \" chunk");
            ReadLe16(reader, "the \"fmt \" chunk");
            chunks.format.bitsPerSample = ReadLe16(reader, "the \"fmt \" chunk");
        } else if (std::memcmp(tag, "dep ", 4) == 0) {
            // This chunk names another file and holds the write time it had; the sound is refused
            // if the time differs now.
            const size_t length = ReadLe16(reader, "the \"dep \" chunk");
            std::string name(length, '\0');
            ReadExactly(reader, name.data(), length, "the \"dep \" chunk");
            // Shortened only after all of it was read, so that the two time words below are taken
            // from the right place.
            name.resize(std::min<size_t>(length, 255));
            const uint32_t low = ReadLe32(reader, "the \"dep \" chunk");
            const uint32_t high = ReadLe32(reader, "the \"dep \" chunk");
            // The low word comes first in the file: low 2 and high 1 make 4294967298.
            const uint64_t stored = uint64_t(high) << 32 | low;
            uint64_t actual = 0;
            // An absolute name is not looked up, and like a file whose time cannot be had it
            // counts as time 0. The chunk then passes only if the stored time is 0 too.
            if (IsAbsoluteDataName(name) || !Platform::FileWriteTime(ToHostPath(name), actual))
                actual = 0;
            if (stored != actual)
                Fail(reader, "\"" + name + "\" has changed since the sound was made (time " +
                                 std::to_string(actual) + ", stored " + std::to_string(stored) + ")");
        } else if (std::memcmp(tag, "xor ", 4) == 0) {
            ReadExactly(reader, &chunks.key, 1, "the \"xor \" chunk");
        } else if (std::memcmp(tag, "data", 4) == 0) {
            // Checked before the size is used, so no caller gets a format with a zero frame size
            // to divide by.
            CheckFormat(reader, chunks.format);
            // Compares with what is left after the chunk header, so a false size cannot cause a
            // huge allocation in DecodeWave.
            if (size > reader.Size() - position)
                Fail(reader, "\"data\" size " + std::to_string(size) + " runs past the end of the file");
            chunks.dataStart = position;
            chunks.dataSize = size;
            return chunks;
        }
        // Measured from the start of the body, so unknown chunks and the unread rest of known ones
        // are skipped alike.
        if (!reader.Seek(position + size))
            break;
    }
    Fail(reader, "end of file before the \"data\" chunk");
}

// ---- Ogg Vorbis ----

size_t OggRead(void* buffer, size_t size, size_t count, void* source)
{
    // Guards the division below. The result counts whole items, as fread does, not bytes.
    if (size == 0)
        return 0;
    return static_cast<ByteReader*>(source)->Read(buffer, size * count) / size;
}

int OggSeek(void* source, ogg_int64_t offset, int whence)
{
    if (!source)
        return -1;
    auto* reader = static_cast<ByteReader*>(source);
    // Any whence other than SEEK_CUR and SEEK_END counts from the start.
    const int64_t base = whence == SEEK_CUR ? reader->Tell() : whence == SEEK_END ? reader->Size() : 0;
    return reader->Seek(base + offset) ? 0 : -1;
}

int OggClose(void*)
{
    // The reader belongs to the caller, so there is nothing to close when ov_clear calls this.
    return 0;
}

long OggTell(void* source)
{
    return long(static_cast<ByteReader*>(source)->Tell());
}

// Decodes through callbacks that get the reader as their data pointer. The output is 16-bit
// whatever the stream.
class OggSource final : public SoundSource {
public:
    explicit OggSource(ByteReader& reader) : mReader(reader)
    {
        const ov_callbacks callbacks{OggRead, OggSeek, OggClose, OggTell};
        const int result = ov_open_callbacks(&reader, &mFile.file, nullptr, 0, callbacks);
        if (result < 0)
            Fail(reader, "not an Ogg Vorbis stream (error " + std::to_string(result) + ")");
        // Set only after a successful open, as ov_clear must run just for a file that was opened.
        mFile.open = true;
        const vorbis_info* info = ov_info(&mFile.file, -1);
        if (!info)
            Fail(reader, "no Vorbis stream information");
        mFormat.channels = info->channels;
        mFormat.sampleRate = int(std::clamp<long>(info->rate, 0, 1 << 30));
        mFormat.bitsPerSample = 16;
        CheckFormat(reader, mFormat);
        // With -1 the total covers all the streams of a chained file.
        mFrames = ov_pcm_total(&mFile.file, -1);
        if (mFrames < 0)
            Fail(reader, "the stream length cannot be found");
        // Opening a chained file leaves the decoder in its second stream;
        // a seek to frame 0 starts with the first.
        if (ov_streams(&mFile.file) > 1 && ov_pcm_seek(&mFile.file, 0) != 0)
            Fail(reader, "cannot seek to the first stream");
    }
    SoundFormat Format() const override { return mFormat; }
    int64_t FrameCount() override { return mFrames; }
    int64_t ReadFrames(void* buffer, int64_t frames) override
    {
        const int64_t frameBytes = mFormat.BytesPerFrame();
        const int64_t wanted = frames * frameBytes;
        int64_t done = 0;
        // ov_read usually returns far less than it is asked for, so the buffer is filled in
        // several calls.
        while (done < wanted) {
            int stream = 0;
            // The request is an int, so it is held to 1048576 bytes at a time.
            const int ask = int(std::min<int64_t>(wanted - done, 1 << 20));
            const long got = ov_read(&mFile.file, static_cast<char*>(buffer) + done, ask, &stream);
            if (got == 0)
                break;
            if (got < 0)
                Fail(mReader, "damaged Vorbis data (error " + std::to_string(got) + ")");
            // Each stream of a chain has its own header. A different channel count would change
            // how samples interleave in the middle of the buffer, so it is refused.
            const vorbis_info* info = ov_info(&mFile.file, stream);
            if (!info || info->channels != mFormat.channels)
                Fail(mReader, "chained streams change the channel count");
            done += got;
        }
        if (done % frameBytes != 0)
            Fail(mReader, "decoded a partial frame");
        return done / frameBytes;
    }
    void SeekFrame(int64_t frame) override
    {
        if (ov_pcm_seek(&mFile.file, std::clamp<int64_t>(frame, 0, mFrames)) != 0)
            Fail(mReader, "cannot seek");
    }

private:
    // Cleared by its own destructor, so also when the constructor throws.
    struct OpenFile {
        OggVorbis_File file{};
        bool open = false;
        ~OpenFile()
        {
            if (open)
                ov_clear(&file);
        }
    };

    ByteReader& mReader;
    OpenFile mFile;
    SoundFormat mFormat;
    int64_t mFrames = 0;
};

// ---- MP3 ----

ssize_t Mp3Read(void* source, void* buffer, size_t count)
{
    return ssize_t(static_cast<ByteReader*>(source)->Read(buffer, count));
}

off_t Mp3Seek(void* source, off_t offset, int whence)
{
    auto* reader = static_cast<ByteReader*>(source);
    const int64_t base = whence == SEEK_CUR ? reader->Tell() : whence == SEEK_END ? reader->Size() : 0;
    // mpg123 expects the new absolute position here, whereas the Ogg callback answers 0 for
    // success.
    return reader->Seek(base + offset) ? off_t(reader->Tell()) : off_t(-1);
}

class Mp3Source final : public SoundSource {
public:
    explicit Mp3Source(ByteReader& reader) : mReader(reader)
    {
        static std::once_flag initialised;
        // The library is set up once per process, even when several threads open their first MP3
        // together.
        std::call_once(initialised, [] { mpg123_init(); });
        int error = MPG123_OK;
        mHandle.reset(mpg123_new(nullptr, &error));
        if (!mHandle)
            Fail(reader, std::string("the MP3 decoder cannot start: ") + mpg123_plain_strerror(error));
        mpg123_param(mHandle.get(), MPG123_ADD_FLAGS, MPG123_QUIET, 0);
        // Clears the list of output formats; the loop below then admits mono and stereo at each
        // supported rate, in signed 16-bit only. The decoder can therefore give nothing that
        // SampleData has no form for.
        mpg123_format_none(mHandle.get());
        const long* rates = nullptr;
        size_t rateCount = 0;
        mpg123_rates(&rates, &rateCount);
        for (size_t i = 0; i < rateCount; ++i)
            mpg123_format(mHandle.get(), rates[i], MPG123_MONO | MPG123_STEREO, MPG123_ENC_SIGNED_16);
        // The callbacks have to be in place before the handle is opened. The null cleanup function
        // leaves the reader with its owner.
        if (mpg123_replace_reader_handle(mHandle.get(), Mp3Read, Mp3Seek, nullptr) != MPG123_OK ||
            mpg123_open_handle(mHandle.get(), &reader) != MPG123_OK)
            Fail(reader, std::string("cannot open MP3 data: ") + mpg123_strerror(mHandle.get()));
        // Has to decode up to the first frame to know the format, so data without MP3 audio fails
        // here.
        ReadFormat();
        // Walks the whole file so that the length below is counted; without the scan it may be an
        // estimate.
        if (mpg123_scan(mHandle.get()) != MPG123_OK)
            Fail(reader, std::string("cannot scan MP3 data: ") + mpg123_strerror(mHandle.get()));
        // The library reports an unknown length as a negative number, which becomes 0 frames.
        mFrames = std::max<int64_t>(0, mpg123_length(mHandle.get()));
    }
    SoundFormat Format() const override { return mFormat; }
    int64_t FrameCount() override { return mFrames; }
    int64_t ReadFrames(void* buffer, int64_t frames) override
    {
        const int64_t frameBytes = mFormat.BytesPerFrame();
        const size_t wanted = size_t(frames * frameBytes);
        size_t total = 0;
        while (total < wanted) {
            size_t done = 0;
            const int result =
                mpg123_read(mHandle.get(), static_cast<unsigned char*>(buffer) + total, wanted - total, &done);
            // Added before the result is examined, so bytes delivered together with an end or
            // format report are not lost.
            total += done;
            if (result == MPG123_DONE)
                break;
            // Such a report is fatal only if channels or rate really differ from before; otherwise
            // reading goes on behind the bytes gathered so far.
            if (result == MPG123_NEW_FORMAT) {
                const SoundFormat before = mFormat;
                ReadFormat();
                if (before.channels != mFormat.channels || before.sampleRate != mFormat.sampleRate)
                    Fail(mReader, "the MP3 format changes within the file");
                continue;
            }
            if (result != MPG123_OK)
                Fail(mReader, std::string("damaged MP3 data: ") + mpg123_strerror(mHandle.get()));
            // Success without any bytes would otherwise repeat this loop forever.
            if (done == 0)
                break;
        }
        return int64_t(total) / frameBytes;
    }
    void SeekFrame(int64_t frame) override
    {
        if (mpg123_seek(mHandle.get(), off_t(std::max<int64_t>(0, frame)), SEEK_SET) < 0)
            Fail(mReader, "cannot seek");
    }

private:
    // Overwrites mFormat before checking it, which is why ReadFrames keeps a copy to compare with.
    void ReadFormat()
    {
        long rate = 0;
        int channels = 0;
        int encoding = 0;
        if (mpg123_getformat(mHandle.get(), &rate, &channels, &encoding) != MPG123_OK)
            Fail(mReader, std::string("no MP3 audio: ") + mpg123_strerror(mHandle.get()));
        mFormat.channels = channels;
        mFormat.sampleRate = int(std::clamp<long>(rate, 0, 1 << 30));
        mFormat.bitsPerSample = 16;
        if (encoding != MPG123_ENC_SIGNED_16)
            Fail(mReader, "the MP3 decoder gave no 16-bit output");
        CheckFormat(mReader, mFormat);
    }

    ByteReader& mReader;
    struct HandleDeleter {
        void operator()(mpg123_handle* handle) const
        {
            mpg123_close(handle);
            mpg123_delete(handle);
        }
    };
    // Freed by its own destructor, so also when the constructor throws.
    std::unique_ptr<mpg123_handle, HandleDeleter> mHandle;
    SoundFormat mFormat;
    int64_t mFrames = 0;
};

template <typename Read>
bool ReadInto(DSoundManager& manager, unsigned id, std::unique_ptr<ByteReader> reader, Read decode)
{
    if (!reader)
        return false;
    // Decoding comes first, so if it throws, the manager is never called. The exception passes on
    // to the caller; false means only that there was no reader.
    manager.SetSampleData(id, decode(*reader));
    return true;
}

} // namespace

std::unique_ptr<SoundSource> OpenWaveSource(ByteReader& reader)
{
    // The walk ends at the first sample, so the new source can be read without a seek.
    const WaveChunks chunks = WalkWaveChunks(reader);
    return std::make_unique<WaveSource>(reader, chunks.format, chunks.dataStart, chunks.dataSize, chunks.key);
}

std::unique_ptr<SoundSource> OpenOggSource(ByteReader& reader)
{
    return std::make_unique<OggSource>(reader);
}

std::unique_ptr<SoundSource> OpenMp3Source(ByteReader& reader)
{
    return std::make_unique<Mp3Source>(reader);
}

std::shared_ptr<SampleData> DecodeWave(ByteReader& reader)
{
    const WaveChunks chunks = WalkWaveChunks(reader);
    auto samples = std::make_shared<SampleData>();
    samples->channels = chunks.format.channels;
    samples->sampleRate = chunks.format.sampleRate;
    samples->bitsPerSample = chunks.format.bitsPerSample;
    // The size was checked against what is left in the file.
    samples->bytes.resize(size_t(chunks.dataSize));
    ReadExactly(reader, samples->bytes.data(), samples->bytes.size(), "the sample data");
    // A key of 0 would leave the bytes as they are, so the pass is skipped.
    if (chunks.key != 0)
        for (uint8_t& byte : samples->bytes)
            byte ^= chunks.key;
    return samples;
}

std::shared_ptr<SampleData> DecodeOgg(ByteReader& reader)
{
    OggSource source(reader);
    // The exact size is known before decoding: 60 seconds of 44100 Hz stereo are 2646000 frames of
    // 4 bytes, or 10584000 bytes. Too long a stream is refused early, and DecodeAll insists on
    // this count.
    const int64_t expected = source.FrameCount() * source.Format().BytesPerFrame();
    if (expected > kMaxDataSize)
        Fail(reader, "decoded data would be larger than 2 GiB");
    return DecodeAll(reader, source, expected);
}

std::shared_ptr<SampleData> DecodeMp3(ByteReader& reader)
{
    Mp3Source source(reader);
    // Passes -1, so the decoded length is taken as it comes.
    return DecodeAll(reader, source, -1);
}

// Expands one mu-law byte to 16 bits. The upper half of the byte range is positive and the lower
// half mirrors it, so setting the top bit lets one table of rules serve both. There are eight
// bands of 16 codes, whose step doubles from 2 to 256. Byte 200 gives (221 - 200) * 16 = 336,
// times 4 is 1344; byte 72 becomes 200 as well and gives -1344.
int16_t DecodeMuLaw(uint8_t byte)
{
    const int sign = byte >= 128 ? 1 : -1;
    const int c = byte | 0x80;
    int magnitude;
    if (c >= 240)
        magnitude = (255 - c) * 2;
    else if (c >= 224)
        magnitude = (247 - c) * 4;
    else if (c >= 208)
        magnitude = (235 - c) * 8;
    else if (c >= 192)
        magnitude = (221 - c) * 16;
    else if (c >= 176)
        magnitude = (206 - c) * 32;
    else if (c >= 160)
        magnitude = 12192 - 64 * c;
    else if (c >= 144)
        magnitude = 22368 - 128 * c;
    else // 128..143; 128 continues the 129..143 rule
        magnitude = 40672 - 256 * c;
    // The largest magnitude is 40672 - 256 * 128 = 7904, and 4 times that is 31616, which fits in
    // 16 bits.
    return int16_t(magnitude * sign * 4);
}

std::shared_ptr<SampleData> DecodeAu(ByteReader& reader)
{
    // Six big-endian words of 4 bytes each, the first being the ".snd" mark.
    uint8_t header[24];
    if (reader.Read(header, 4) != 4 || std::memcmp(header, ".snd", 4) != 0)
        Fail(reader, "not a Sun audio file");
    ReadExactly(reader, header + 4, 20, "the Sun audio header");
    const auto word = [&](int index) {
        const uint8_t* b = header + index * 4;
        return uint32_t(b[0]) << 24 | uint32_t(b[1]) << 16 | uint32_t(b[2]) << 8 | uint32_t(b[3]);
    };
    const int64_t offset = word(1);
    const int64_t size = word(2);
    const uint32_t encoding = word(3);
    // 1 is mu-law, which expands to 16 bits; 2 is signed 8-bit PCM, which keeps its size.
    if (encoding != 1 && encoding != 2)
        Fail(reader, "encoding " + std::to_string(encoding) + " is not supported");
    SoundFormat format;
    format.sampleRate = int(std::min<uint32_t>(word(4), 1u << 30));
    format.channels = int(std::min<uint32_t>(word(5), 1u << 30));
    format.bitsPerSample = encoding == 1 ? 16 : 8;
    CheckFormat(reader, format);
    // Must come before the size check, whose subtraction would otherwise go negative.
    if (offset > reader.Size())
        Fail(reader, "data offset " + std::to_string(offset) + " is past the end of the file");
    if (size > reader.Size() - offset)
        Fail(reader, "data size " + std::to_string(size) + " runs past the end of the file");
    // Each mu-law byte becomes two bytes, so the limit is tested on the doubled size.
    if (encoding == 1 && size * 2 > kMaxDataSize)
        Fail(reader, "decoded data would be larger than 2 GiB");
    // The header may be longer than the 24 bytes read, so the data is found by its offset.
    if (!reader.Seek(offset))
        Fail(reader, "cannot seek to the data");
    std::vector<uint8_t> encoded(size_t(size), 0);
    ReadExactly(reader, encoded.data(), encoded.size(), "the sample data");
    auto samples = std::make_shared<SampleData>();
    samples->channels = format.channels;
    samples->sampleRate = format.sampleRate;
    samples->bitsPerSample = format.bitsPerSample;
    if (encoding == 1) {
        samples->bytes.resize(encoded.size() * 2);
        for (size_t i = 0; i < encoded.size(); ++i) {
            // Unsigned, so that the shift brings in no sign bits. -1344 is FAC0 in hex and is
            // stored as C0, then FA.
            const uint16_t value = uint16_t(DecodeMuLaw(encoded[i]));
            samples->bytes[2 * i] = uint8_t(value & 0xFF);
            samples->bytes[2 * i + 1] = uint8_t(value >> 8);
        }
    } else {
        // Signed 8-bit samples to the unsigned form the mixer plays.
        for (uint8_t& byte : encoded)
            byte ^= 0x80;
        samples->bytes = std::move(encoded);
    }
    return samples;
}

bool ReadWaveFile(DSoundManager& manager, unsigned id, const std::string& path)
{
    return ReadInto(manager, id, PakByteReader::Open(path), DecodeWave);
}

bool ReadMp3File(DSoundManager& manager, unsigned id, const std::string& path)
{
    // Goes through HostFileByteReader, while the other three formats are opened with
    // PakByteReader.
    return ReadInto(manager, id, HostFileByteReader::Open(path), DecodeMp3);
}

bool ReadOggFile(DSoundManager& manager, unsigned id, const std::string& path)
{
    return ReadInto(manager, id, PakByteReader::Open(path), DecodeOgg);
}

bool ReadAuFile(DSoundManager& manager, unsigned id, const std::string& path)
{
    return ReadInto(manager, id, PakByteReader::Open(path), DecodeAu);
}

} // namespace Lume
