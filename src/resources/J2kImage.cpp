/*
 * Decodes JPEG 2000 files through OpenJPEG into opaque ARGB images. ReadJ2K tells a bare
 * codestream from a JP2 file by its first bytes, locates the codestream and checks the stated size
 * and tile grid, and only then rewinds the file and hands it to the codec. The codec pulls its
 * data through the stream callbacks, which reach the file by way of a DecodeState in ReadJ2K's
 * frame. ConvertToImage finally maps the decoded components to pixels. Nothing is read unless
 * LoadJ2KCodec has been called and FreeJ2KCodec has not yet followed.
 */
#include "common/Log.h"
#include "resources/ImageFiles.h"
#include "resources/ImageLib.h"

#include <openjpeg.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <memory>

namespace ImageLib {

namespace {

// JPEG 2000 is decoded in-process; the token only marks the span between
// LoadJ2KCodec and FreeJ2KCodec in which the application allows it.
int gCodecToken;
// Atomic, so loading and freeing may happen on another thread than reading. ReadJ2K looks at it
// once on entry, so freeing does not stop a decode already under way.
std::atomic<void*> gCodec{nullptr};

constexpr size_t kStreamBufferSize = 64 * 1024;
constexpr unsigned char kCodestreamMagic[] = {0xFF, 0x4F, 0xFF, 0x51};
constexpr unsigned char kJp2Signature[] = {0x00, 0x00, 0x00, 0x0C, 0x6A, 0x50,
                                           0x20, 0x20, 0x0D, 0x0A, 0x87, 0x0A};

// User data of the stream and message callbacks. Both pointers are borrowed from ReadJ2K and must
// stay valid until the codec and stream are destroyed.
struct DecodeState {
    PakFile* file;
    const std::string* name;
};

OPJ_SIZE_T ReadStream(void* buffer, OPJ_SIZE_T count, void* user)
{
    // OpenJPEG takes size_t(-1), not 0, as the end of the stream. A short read is passed on as it
    // is, and the codec asks again for the rest.
    const size_t got = ReadBytes(static_cast<DecodeState*>(user)->file, buffer, count);
    return got == 0 ? OPJ_SIZE_T(-1) : got;
}

OPJ_OFF_T SkipStream(OPJ_OFF_T count, void* user)
{
    PakFile* file = static_cast<DecodeState*>(user)->file;
    // The distance is measured from the positions before and after, so the codec learns how far
    // the file really moved, not how far it asked to go.
    const long before = long(pak_ftell(file));
    if (pak_fseek(file, long(count), SEEK_CUR) != 0)
        return -1;
    return OPJ_OFF_T(long(pak_ftell(file)) - before);
}

OPJ_BOOL SeekStream(OPJ_OFF_T offset, void* user)
{
    PakFile* file = static_cast<DecodeState*>(user)->file;
    // Success also requires that the position afterwards is the one requested; a seek that stops
    // elsewhere is reported as failed.
    return pak_fseek(file, long(offset), SEEK_SET) == 0 && long(pak_ftell(file)) == long(offset);
}

void LogCodecMessage(const char* message, void* user)
{
    const std::string& name = *static_cast<DecodeState*>(user)->name;
    std::string text = message ? message : "";
    // OpenJPEG ends its messages with a newline, which would break up the log line.
    while (!text.empty() && text.back() == '\n')
        text.pop_back();
    Lume::LogFormat("JPEG 2000 %s: %s", Lume::ToHostPath(name).c_str(), text.c_str());
}

struct CodecDeleter {
    void operator()(opj_codec_t* codec) const { opj_destroy_codec(codec); }
};
struct StreamDeleter {
    void operator()(opj_stream_t* stream) const { opj_stream_destroy(stream); }
};
struct ImageDeleter {
    void operator()(opj_image_t* image) const { opj_image_destroy(image); }
};

// Judges by content, not by extension, so a bare codestream named ".jp2" is still decoded. The
// file is rewound in either case, and format is left untouched when the result is false.
bool DetectFormat(PakFile* file, OPJ_CODEC_FORMAT& format)
{
    unsigned char magic[sizeof(kJp2Signature)] = {};
    const size_t got = ReadBytes(file, magic, sizeof(magic));
    pak_fseek(file, 0, SEEK_SET);
    // Four bytes settle a bare codestream, while a JP2 file must supply all twelve signature
    // bytes.
    if (got >= sizeof(kCodestreamMagic) &&
        std::memcmp(magic, kCodestreamMagic, sizeof(kCodestreamMagic)) == 0) {
        format = OPJ_CODEC_J2K;
        return true;
    }
    if (got == sizeof(kJp2Signature) && std::memcmp(magic, kJp2Signature, sizeof(kJp2Signature)) == 0) {
        format = OPJ_CODEC_JP2;
        return true;
    }
    return false;
}

uint32_t ReadBE32(const unsigned char* bytes)
{
    return uint32_t(bytes[0]) << 24 | uint32_t(bytes[1]) << 16 | uint32_t(bytes[2]) << 8 | bytes[3];
}

bool ReadAt(PakFile* file, long offset, unsigned char* buffer, size_t count)
{
    return pak_fseek(file, offset, SEEK_SET) == 0 && ReadBytes(file, buffer, count) == count;
}

// Where the codestream starts: at the beginning of a bare codestream, inside the
// first contiguous-codestream box of a JP2 file; -1 when the boxes do not lead to one.
long FindCodestream(PakFile* file, OPJ_CODEC_FORMAT format, long length)
{
    if (format == OPJ_CODEC_J2K)
        return 0;
    long at = 0;
    // Each box starts with a 4-byte length that includes the header, then a 4-byte type. With a
    // 12-byte box at 0 and a 20-byte box at 12, the third header is read at 32.
    while (length - at >= 8) {
        unsigned char box[16];
        if (!ReadAt(file, at, box, 8))
            return -1;
        uint64_t size = ReadBE32(box);
        long header = 8;
        // A length of 1 means that the real length follows the type as 8 more bytes, which makes
        // the header 16 bytes long.
        if (size == 1) {
            if (length - at < 16 || !ReadAt(file, at + 8, box + 8, 8))
                return -1;
            size = uint64_t(ReadBE32(box + 8)) << 32 | ReadBE32(box + 12);
            header = 16;
        } else if (size == 0) {
            size = uint64_t(length - at); // the last box runs to the end of the file
        }
        // Tested before the length is checked, so a codestream box is accepted even if its stated
        // length does not fit the file.
        if (std::memcmp(box + 4, "jp2c", 4) == 0)
            return at + header;
        // A length below the header size could leave the loop on the same box forever. The upper
        // bound keeps the next position within the file, so the cast to long loses nothing.
        if (size < uint64_t(header) || size > uint64_t(length - at))
            return -1;
        at += long(size);
    }
    return -1;
}

// Every tile has at least one tile-part: its start-of-tile segment (12 bytes) and
// start-of-data marker (2).
constexpr uint64_t kMinTilePartBytes = 14;

// Checks the image and tile grid the main header states before the codec reads
// it. The codec sets up every tile of the grid while it reads the header, so a
// file of a hundred bytes stating a tall image in thousands of tiles would cost
// it seconds before the image's size could be refused. The grid must also fit the
// file: a file too short for one tile-part per tile is refused.
bool CheckStatedImage(PakFile* file, long start, long length, const std::string& name)
{
    // SOC, SIZ marker, Lsiz, Rsiz, then Xsiz, Ysiz, XOsiz, YOsiz, XTsiz, YTsiz,
    // XTOsiz, YTOsiz (4 bytes each) and Csiz (2).
    const std::string path = Lume::ToHostPath(name);
    // The 42 bytes are 2 for SOC, 2 for the SIZ marker, 2 each for Lsiz and Rsiz, 32 for the eight
    // grid values and 2 for Csiz. This places Lsiz at offset 4 and Csiz at offset 40.
    unsigned char siz[42];
    if (length - start < long(sizeof(siz)) || !ReadAt(file, start, siz, sizeof(siz)) ||
        std::memcmp(siz, kCodestreamMagic, sizeof(kCodestreamMagic)) != 0) {
        Lume::LogFormat("JPEG 2000 %s: no image header at the start of the codestream", path.c_str());
        return false;
    }
    const uint32_t segment = uint32_t(siz[4]) << 8 | siz[5];
    const uint32_t components = uint32_t(siz[40]) << 8 | siz[41];
    const uint32_t x1 = ReadBE32(siz + 8), y1 = ReadBE32(siz + 12);
    const uint32_t x0 = ReadBE32(siz + 16), y0 = ReadBE32(siz + 20);
    const uint32_t tileWidth = ReadBE32(siz + 24), tileHeight = ReadBE32(siz + 28);
    const uint32_t tileX0 = ReadBE32(siz + 32), tileY0 = ReadBE32(siz + 36);
    // The segment has 38 fixed bytes and 3 for each component, so an RGB image must state 47.
    if (components < 1 || components > 16384 || segment != 38 + 3 * components) {
        Lume::LogFormat("JPEG 2000 %s: bad image header (%u components in a %u-byte segment)", path.c_str(),
                        components, segment);
        return false;
    }
    // The comparisons come first because the subtractions are unsigned: an end before its start
    // would wrap to a huge side.
    if (x1 <= x0 || y1 <= y0 || x1 - x0 > uint32_t(kMaxImageSide) || y1 - y0 > uint32_t(kMaxImageSide)) {
        Lume::LogFormat("JPEG 2000 %s: the header states an image of %u x %u pixels (1 to %d a side)",
                        path.c_str(), x1 > x0 ? x1 - x0 : 0, y1 > y0 ? y1 - y0 : 0, kMaxImageSide);
        return false;
    }
    // The tile grid may start before the image, but its first tile must reach into it. Testing the
    // origins first keeps these subtractions from wrapping too.
    if (tileWidth == 0 || tileHeight == 0 || tileX0 > x0 || tileY0 > y0 || x0 - tileX0 >= tileWidth ||
        y0 - tileY0 >= tileHeight) {
        Lume::LogFormat("JPEG 2000 %s: bad tile grid (%u x %u tiles from %u, %u)", path.c_str(), tileWidth,
                        tileHeight, tileX0, tileY0);
        return false;
    }
    // Both divisions round up. An image ending at 1000 x 600 with 256 x 256 tiles from 0, 0 gives
    // 4 * 3 = 12 tiles, which need at least 168 bytes. The 64-bit arithmetic holds the product of
    // two 32-bit counts.
    const uint64_t tiles = (uint64_t(x1 - tileX0) + tileWidth - 1) / tileWidth *
                           ((uint64_t(y1 - tileY0) + tileHeight - 1) / tileHeight);
    // What remains after SOC, the SIZ marker and the segment, 51 bytes for three components. The
    // min stops the subtraction at zero when the segment claims more than the file has.
    const uint64_t room = uint64_t(length - start) - std::min<uint64_t>(uint64_t(length - start), 4 + segment);
    if (tiles > room / kMinTilePartBytes) {
        Lume::LogFormat("JPEG 2000 %s: the header states %llu tiles of %u x %u, more than the file's %ld bytes "
                        "can hold",
                        path.c_str(), static_cast<unsigned long long>(tiles), tileWidth, tileHeight, length);
        return false;
    }
    return true;
}

// One component sample brought to 0..255, signed samples moved up by half the range.
int SampleTo8Bits(int value, const opj_image_comp_t& component)
{
    // The clamp keeps the shifts below within range whatever precision the file states.
    const int precision = int(std::clamp<OPJ_UINT32>(component.prec, 1, 31));
    int64_t v = value;
    if (component.sgnd)
        v += int64_t(1) << (precision - 1);
    // Higher precisions drop their low bits: 12-bit 4095 becomes 255. Lower ones are stretched so
    // that their maximum reaches 255: 4-bit 7 becomes 7 * 255 / 15 = 119. The final clamp catches
    // samples outside the stated precision.
    if (precision > 8)
        v >>= precision - 8;
    else if (precision < 8)
        v = v * 255 / ((int64_t(1) << precision) - 1);
    return int(std::clamp<int64_t>(v, 0, 255));
}

// A component may be subsampled; each of its samples covers dx × dy image pixels.
class ComponentReader {
public:
    // Keeps a reference to the component, so a reader must not outlive the decoded image.
    ComponentReader(const opj_image_t& image, const opj_image_comp_t& component)
        : mComponent(component), mImageX0(image.x0), mImageY0(image.y0)
    {
    }

    bool IsUsable() const
    {
        return mComponent.data && mComponent.w > 0 && mComponent.h > 0 && mComponent.dx > 0 &&
               mComponent.dy > 0;
    }

    // When this holds, a sample's index equals the pixel's index, and Data() can be walked in step
    // with the destination.
    bool IsPlain8Bit(OPJ_UINT32 width, OPJ_UINT32 height) const
    {
        return mComponent.dx == 1 && mComponent.dy == 1 && mComponent.x0 == mImageX0 &&
               mComponent.y0 == mImageY0 && mComponent.w == width && mComponent.h == height &&
               mComponent.prec == 8 && mComponent.sgnd == 0;
    }
    const OPJ_INT32* Data() const { return mComponent.data; }

    // Takes pixel coordinates relative to the image's corner. IsUsable must have been true, since
    // a zero step would divide by zero and an empty component has no sample to clamp to.
    int At(int x, int y) const
    {
        const size_t cx = Sample(mImageX0 + OPJ_UINT32(x), mComponent.dx, mComponent.x0, mComponent.w);
        const size_t cy = Sample(mImageY0 + OPJ_UINT32(y), mComponent.dy, mComponent.y0, mComponent.h);
        return SampleTo8Bits(mComponent.data[cy * mComponent.w + cx], mComponent);
    }

private:
    // Edge samples may start before the image origin; they cover its first pixels.
    static size_t Sample(OPJ_UINT32 position, OPJ_UINT32 step, OPJ_UINT32 origin, OPJ_UINT32 count)
    {
        // With step 2 and both origins 0, pixels 4 and 5 share sample 2. With image origin 1 and
        // component origin 1, pixel 0 gives 1 / 2 - 1 = -1, which the clamp turns into sample 0.
        // The signed type is needed for that case.
        const int64_t index = int64_t(position / step) - int64_t(origin);
        return size_t(std::clamp<int64_t>(index, 0, int64_t(count) - 1));
    }

    const opj_image_comp_t& mComponent;
    OPJ_UINT32 mImageX0;
    OPJ_UINT32 mImageY0;
};

uint8_t ClampToByte(int value)
{
    return uint8_t(std::clamp(value, 0, 255));
}

// Full-range YCbCr as sYCC defines it, in 16.16 fixed point.
uint32_t SyccToPixel(int y, int cb, int cr)
{
    // Adding 32768 rounds before the shift. For y 100, cb 128, cr 228 the centred values are 0 and
    // 100, so r = 100 + 140, g = 100 - 71 and b = 100, giving 0xFFF01D64.
    cb -= 128;
    cr -= 128;
    const int r = y + ((91881 * cr + 32768) >> 16);
    const int g = y - ((22554 * cb + 46802 * cr + 32768) >> 16);
    const int b = y + ((116130 * cb + 32768) >> 16);
    return 0xFF000000u | uint32_t(ClampToByte(r)) << 16 | uint32_t(ClampToByte(g)) << 8 | ClampToByte(b);
}

// Fewer than three components are shown as grey from the first one; with three or more, the first
// three are the colour and the rest are ignored. Returns null for an empty or oversized image or
// an unusable component.
Image* ConvertToImage(const opj_image_t& decoded)
{
    if (decoded.numcomps < 1 || decoded.x1 <= decoded.x0 || decoded.y1 <= decoded.y0)
        return nullptr;
    const OPJ_UINT32 width = decoded.x1 - decoded.x0;
    const OPJ_UINT32 height = decoded.y1 - decoded.y0;
    if (width > OPJ_UINT32(kMaxImageSide) || height > OPJ_UINT32(kMaxImageSide))
        return nullptr;
    const bool colour = decoded.numcomps >= 3;
    const ComponentReader first(decoded, decoded.comps[0]);
    // For grey images all three readers refer to component 0, so the checks and the fast path
    // below work unchanged.
    const ComponentReader second(decoded, decoded.comps[colour ? 1 : 0]);
    const ComponentReader third(decoded, decoded.comps[colour ? 2 : 0]);
    if (!first.IsUsable() || !second.IsUsable() || !third.IsUsable())
        return nullptr;

    std::unique_ptr<Image> image(AllocateImage(int(width), int(height)));
    if (!image)
        return nullptr;
    // Only a colour space the codec reports as sYCC is converted; other three-component images are
    // taken as RGB.
    const bool sycc = colour && decoded.color_space == OPJ_CLRSPC_SYCC;
    uint32_t* dest = image->mBits;
    if (!sycc && first.IsPlain8Bit(width, height) && second.IsPlain8Bit(width, height) &&
        third.IsPlain8Bit(width, height)) {
        // The usual case: full-size 8-bit planes, read without per-sample mapping.
        const OPJ_INT32* r = first.Data();
        const OPJ_INT32* g = second.Data();
        const OPJ_INT32* b = third.Data();
        const size_t count = size_t(width) * size_t(height);
        for (size_t i = 0; i < count; ++i)
            dest[i] = 0xFF000000u | uint32_t(ClampToByte(r[i])) << 16 | uint32_t(ClampToByte(g[i])) << 8 |
                      ClampToByte(b[i]);
        return image.release();
    }
    for (int y = 0; y < int(height); ++y) {
        for (int x = 0; x < int(width); ++x) {
            const int a = first.At(x, y);
            // Multiplying by 0x010101 repeats the grey value in all three colour bytes: 0x80 gives
            // 0xFF808080.
            if (!colour)
                *dest++ = 0xFF000000u + uint32_t(a) * 0x010101u;
            else if (sycc)
                *dest++ = SyccToPixel(a, second.At(x, y), third.At(x, y));
            else
                *dest++ = 0xFF000000u | uint32_t(a) << 16 | uint32_t(second.At(x, y)) << 8 |
                          uint32_t(third.At(x, y));
        }
    }
    return image.release();
}

} // namespace

void* LoadJ2KCodec()
{
    gCodec.store(&gCodecToken);
    return &gCodecToken;
}

// The exchange clears the token in one step, so of several calls after a load only the first
// returns 1. Loads are not counted: one free ends any number of them.
int FreeJ2KCodec()
{
    return gCodec.exchange(nullptr) != nullptr ? 1 : 0;
}

Image* ReadJ2K(const std::string& name)
{
    if (!gCodec.load())
        return nullptr;
    PakFilePtr file = OpenImageFile(name);
    if (!file)
        return nullptr;
    OPJ_CODEC_FORMAT format = OPJ_CODEC_UNKNOWN;
    if (!DetectFormat(file.get(), format))
        return nullptr;

    // The length bounds the box walk and the tile check, and is later given to the codec stream as
    // well.
    pak_fseek(file.get(), 0, SEEK_END);
    const long length = long(pak_ftell(file.get()));
    pak_fseek(file.get(), 0, SEEK_SET);
    if (length <= 0)
        return nullptr;
    const long start = FindCodestream(file.get(), format, length);
    if (start < 0) {
        Lume::LogFormat("JPEG 2000 %s: no codestream box", Lume::ToHostPath(name).c_str());
        return nullptr;
    }
    if (!CheckStatedImage(file.get(), start, length, name))
        return nullptr;
    // The checks moved the position. The codec parses from the start of the file, which for JP2
    // means the boxes and not the codestream found above.
    pak_fseek(file.get(), 0, SEEK_SET);

    DecodeState state{file.get(), &name};
    std::unique_ptr<opj_stream_t, StreamDeleter> stream(opj_stream_create(kStreamBufferSize, OPJ_TRUE));
    std::unique_ptr<opj_codec_t, CodecDeleter> codec(opj_create_decompress(format));
    if (!stream || !codec)
        return nullptr;
    opj_stream_set_user_data(stream.get(), &state, nullptr);
    // OpenJPEG cannot ask a custom stream for its size; it uses this length to work out how many
    // bytes are left.
    opj_stream_set_user_data_length(stream.get(), OPJ_UINT64(length));
    opj_stream_set_read_function(stream.get(), ReadStream);
    opj_stream_set_skip_function(stream.get(), SkipStream);
    opj_stream_set_seek_function(stream.get(), SeekStream);
    // Installed before the decoder is set up, so that messages from every later step reach the log
    // with the file's name.
    opj_set_error_handler(codec.get(), LogCodecMessage, &state);
    opj_set_warning_handler(codec.get(), LogCodecMessage, &state);

    opj_dparameters_t parameters;
    opj_set_default_decoder_parameters(&parameters);
    if (!opj_setup_decoder(codec.get(), &parameters))
        return nullptr;

    opj_image_t* header = nullptr;
    const bool headerRead = opj_read_header(stream.get(), codec.get(), &header);
    // Takes ownership before the result is tested, so a header image left by a failed read is
    // freed as well.
    std::unique_ptr<opj_image_t, ImageDeleter> decoded(header);
    if (!headerRead || !decoded)
        return nullptr;
    if (!opj_decode(codec.get(), stream.get(), decoded.get()) ||
        !opj_end_decompress(codec.get(), stream.get()))
        return nullptr;
    return ConvertToImage(*decoded);
}

} // namespace ImageLib
