/*
 * Converts between DemoFileContents and the bytes of a demo file. Encoding appends the fields to a
 * Buffer in a fixed order and decoding reads them back in that order through a ByteCursor, so a
 * field added on one side needs the same place on the other. The marker block is built apart from
 * the rest and stored behind its own byte length, which lets the decoder cut it out and parse it
 * with a second cursor. Decoding stops at the first field that does not fit, and the output may
 * then be partly filled.
 */
#include "app/DemoFile.h"

#include "common/Buffer.h"

#include <algorithm>

namespace Lume {

namespace {

const char* const kInvalidDemoFile = "Invalid demo file.";

// Little-endian reads over the file's bytes that never pass their end.
class ByteCursor {
public:
    explicit ByteCursor(std::string_view bytes) : mBytes(bytes) {}

    // Cannot wrap below zero: each read checks Left() before it moves mPosition.
    size_t Left() const { return mBytes.size() - mPosition; }

    // Takes at most 4 bytes, lowest first: 34 12 (hex) with byteCount 2 gives 0x34 | 0x12 << 8 =
    // 0x1234. A read that does not fit moves nothing and leaves value as it was.
    bool ReadUInt(int byteCount, uint32_t& value)
    {
        if (Left() < size_t(byteCount))
            return false;
        value = 0;
        for (int i = 0; i < byteCount; ++i)
            value |= uint32_t(uint8_t(mBytes[mPosition++])) << (8 * i);
        return true;
    }

    bool ReadInt32(int32_t& value)
    {
        uint32_t bits = 0;
        if (!ReadUInt(4, bits))
            return false;
        value = int32_t(bits);
        return true;
    }

    // The text is a view into the cursor's bytes, not a copy, so it must be copied if it is to
    // outlive them.
    bool ReadText(size_t count, std::string_view& text)
    {
        if (Left() < count)
            return false;
        text = mBytes.substr(mPosition, count);
        mPosition += count;
        return true;
    }

private:
    std::string_view mBytes;
    size_t mPosition = 0;
};

// The markers of a block; false when the block cannot hold the count it gives.
bool DecodeMarkers(std::string_view block, std::vector<DemoMarker>& markers)
{
    markers.clear();
    // An empty block reads as a count of 0.
    ByteCursor cursor(block);
    int32_t count = 0;
    if (!block.empty() && (!cursor.ReadInt32(count) || count < 0))
        return false;
    // Each marker takes at least 6 bytes (2 of length, 4 of update), so a huge count ends with the
    // block, and no memory is reserved from the count.
    while (cursor.Left() > 0 && int32_t(markers.size()) < count) {
        uint32_t nameLength = 0;
        std::string_view name;
        DemoMarker marker;
        if (!cursor.ReadUInt(2, nameLength) || !cursor.ReadText(nameLength, name) ||
            !cursor.ReadInt32(marker.update))
            return false;
        marker.name = std::string(name);
        markers.push_back(std::move(marker));
    }
    // Catches a block that ends cleanly between markers but too early: a count of 3 with two whole
    // markers fails here.
    return int32_t(markers.size()) == count;
}

} // namespace

std::vector<uint8_t> EncodeDemoMarkers(const std::vector<DemoMarker>& markers)
{
    Buffer block;
    block.WriteInt32(int32_t(markers.size()));
    for (const DemoMarker& marker : markers) {
        // Cut to 65535 bytes, the most a 16-bit length can state.
        block.WriteString(marker.name.substr(0, 0xFFFF));
        block.WriteInt32(marker.update);
    }
    return std::vector<uint8_t>(block.Data(), block.Data() + block.ByteLength());
}

std::string EncodeDemoFile(uint32_t seed, std::string_view productVersion,
                           const std::vector<uint8_t>& markerBlock, int32_t demoLength, const uint8_t* stream,
                           size_t streamBytes)
{
    Buffer file;
    file.WriteInt32(int32_t(DemoFileMagic));
    file.WriteInt32(int32_t(DemoFileVersion));
    file.WriteInt32(int32_t(seed));
    const size_t versionLength = std::min<size_t>(productVersion.size(), 0xFFFF);
    // The casts keep the bit pattern: a length of 40000 is stored as 0x9C40, which the unsigned
    // 2-byte read of the decoder turns back into 40000.
    file.WriteInt16(int16_t(uint16_t(versionLength)));
    file.WriteBytes(productVersion.data(), versionLength);
    file.WriteInt32(int32_t(markerBlock.size()));
    file.WriteBytes(markerBlock.data(), markerBlock.size());
    file.WriteInt32(demoLength);
    file.WriteBytes(stream, streamBytes);
    return std::string(reinterpret_cast<const char*>(file.Data()), size_t(file.ByteLength()));
}

std::string EncodeDemoFile(const DemoFileContents& contents)
{
    // contents.version is not used: the file gets DemoFileVersion even if the contents were
    // decoded from an older one.
    return EncodeDemoFile(contents.seed, contents.productVersion, EncodeDemoMarkers(contents.markers),
                          contents.demoLength, contents.stream.data(), contents.stream.size());
}

bool DecodeDemoFile(std::string_view bytes, const std::string& productVersion, DemoFileContents& contents,
                    std::string& error)
{
    // Set first so that every plain "return false" below carries it; a version mismatch replaces
    // it and success clears it.
    error = kInvalidDemoFile;
    ByteCursor cursor(bytes);
    uint32_t magic = 0;
    uint32_t version = 0;
    uint32_t versionLength = 0;
    std::string_view storedVersion;
    if (!cursor.ReadUInt(4, magic) || magic != DemoFileMagic)
        return false;
    if (!cursor.ReadUInt(4, version) || !cursor.ReadUInt(4, contents.seed))
        return false;
    // The whole version is read, however long: a shorter read would take the
    // rest of it for the fields that follow.
    if (!cursor.ReadUInt(2, versionLength) || !cursor.ReadText(versionLength, storedVersion))
        return false;
    if (storedVersion != productVersion) {
        error = "This demo file appears to be for '" + std::string(storedVersion) + "'";
        return false;
    }
    contents.productVersion = std::string(storedVersion);
    contents.version = version;

    contents.markers.clear();
    // Below version 2 the demo length follows the product version directly, and the markers stay
    // empty.
    if (version >= 2) {
        int32_t blockLength = 0;
        std::string_view block;
        // The block must leave at least one byte after it, since the demo length and stream
        // follow. This check also means the ReadText below cannot fail.
        if (!cursor.ReadInt32(blockLength) || blockLength < 0 || size_t(blockLength) >= cursor.Left())
            return false;
        cursor.ReadText(size_t(blockLength), block);
        if (!DecodeMarkers(block, contents.markers))
            return false;
    }
    // An empty stream is refused. The largest one, 268435455 bytes, has 2147483640 bits, still
    // below 2^31.
    if (!cursor.ReadInt32(contents.demoLength) || contents.demoLength < 0 || cursor.Left() == 0 ||
        cursor.Left() > MaxDemoStreamBytes)
        return false;
    std::string_view stream;
    cursor.ReadText(cursor.Left(), stream);
    contents.stream.assign(stream.begin(), stream.end());
    error.clear();
    return true;
}

} // namespace Lume
