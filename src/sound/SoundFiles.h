// Readers of the sound-effect files: RIFF WAVE (with the "dep " and "xor "
// chunks), Ogg Vorbis, Sun audio and MP3. Each decodes one whole file into a
// new SampleData; the streaming sources under them also feed the music player.
#pragma once

#include "sound/ByteReader.h"
#include "sound/SampleData.h"

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>

namespace Lume {

class DSoundManager;

// A file that exists but cannot be read as a sound; the text names the file
// and what was wrong.
class SoundFileError : public std::runtime_error {
public:
    SoundFileError(const std::string& file, const std::string& what)
        : std::runtime_error(file + ": " + what)
    {
    }
};

struct SoundFormat {
    int channels = 1;
    int sampleRate = 22050;
    int bitsPerSample = 16;
    int BytesPerFrame() const { return channels * bitsPerSample / 8; }
};

// A decoder of one file: its format, its length in frames and its frames in
// order. Errors in the data throw SoundFileError.
class SoundSource {
public:
    virtual ~SoundSource() = default;
    virtual SoundFormat Format() const = 0;
    virtual int64_t FrameCount() = 0;
    // Up to frames frames into buffer; the number read, 0 at the end.
    virtual int64_t ReadFrames(void* buffer, int64_t frames) = 0;
    virtual void SeekFrame(int64_t frame) = 0;
};

// The chunk walk of a WAVE file up to its "data" chunk; the frames are then
// read with the "xor " key applied. The reader must outlive the source.
std::unique_ptr<SoundSource> OpenWaveSource(ByteReader& reader);
// Tremor on the reader, as one sequence of every logical stream.
std::unique_ptr<SoundSource> OpenOggSource(ByteReader& reader);
// libmpg123 on the reader, signed 16-bit output.
std::unique_ptr<SoundSource> OpenMp3Source(ByteReader& reader);

// Whole-file decoders; they throw SoundFileError and never return null.
std::shared_ptr<SampleData> DecodeWave(ByteReader& reader);
std::shared_ptr<SampleData> DecodeOgg(ByteReader& reader);
std::shared_ptr<SampleData> DecodeAu(ByteReader& reader);
std::shared_ptr<SampleData> DecodeMp3(ByteReader& reader);

// One µ-law byte as a signed 16-bit sample.
int16_t DecodeMuLaw(uint8_t byte);

// The readers of LoadSound's table: false when the file does not exist; a
// decoded sound is stored under id; a bad file throws SoundFileError.
bool ReadWaveFile(DSoundManager& manager, unsigned id, const std::string& path);
bool ReadMp3File(DSoundManager& manager, unsigned id, const std::string& path);
bool ReadOggFile(DSoundManager& manager, unsigned id, const std::string& path);
bool ReadAuFile(DSoundManager& manager, unsigned id, const std::string& path);

} // namespace Lume
