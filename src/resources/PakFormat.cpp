/*
 * Turns an archive's header and directory into records and back, with every byte XORed by one key.
 * Reading goes through a cursor that unscrambles bytes as it advances: the key comes from the
 * first byte, the header is checked, the records are collected, and a second pass gives each entry
 * its offset. Encoding writes the same layout in the same order, so its output followed by the
 * scrambled entry data reads back unchanged.
 */
#include "resources/PakFormat.h"

#include <stdexcept>

namespace Lume {

namespace {

// Seconds from 1601-01-01 to 1970-01-01.
constexpr int64_t FileTimeEpochOffset = 11644473600;

// Walks the scrambled bytes front to back, unscrambling each as it is taken. Nothing here checks
// bounds, so the caller must compare Remaining() with what it is about to read.
class DirectoryCursor {
public:
    DirectoryCursor(const uint8_t* bytes, uint64_t size, uint8_t key) : mBytes(bytes), mSize(size), mKey(key)
    {
    }

    uint64_t Position() const { return mPosition; }
    uint64_t Remaining() const { return mSize - mPosition; }
    uint8_t Byte() { return mBytes[mPosition++] ^ mKey; }
    // Lowest byte first: the bytes C0 4A C0 BA give 0xBAC04AC0.
    uint32_t Word()
    {
        uint32_t value = 0;
        for (int shift = 0; shift < 32; shift += 8)
            value |= uint32_t(Byte()) << shift;
        return value;
    }
    std::string Text(size_t length)
    {
        std::string text(length, '\0');
        for (char& c : text)
            c = char(Byte());
        return text;
    }

private:
    const uint8_t* mBytes;
    uint64_t mSize;
    uint8_t mKey;
    uint64_t mPosition = 0;
};

void AppendByte(std::vector<uint8_t>& out, uint8_t value, uint8_t key)
{
    out.push_back(value ^ key);
}

void AppendWord(std::vector<uint8_t>& out, uint32_t value, uint8_t key)
{
    for (int shift = 0; shift < 32; shift += 8)
        AppendByte(out, uint8_t(value >> shift), key);
}

} // namespace

// Whole seconds become ten million steps each and nanoseconds are rounded down to 100: second 0
// with 250 ns gives 116444736000000002. Times before 1601 have no unsigned form and come back as
// zero.
PakFileTime PakFileTimeFromUnix(int64_t seconds, uint32_t nanoseconds)
{
    const int64_t since1601 = seconds + FileTimeEpochOffset;
    if (since1601 < 0)
        return {};
    const uint64_t steps = uint64_t(since1601) * 10000000u + nanoseconds / 100;
    return {uint32_t(steps), uint32_t(steps >> 32)};
}

bool ReadPakDirectory(const uint8_t* bytes, uint64_t size, PakDirectory& directory, std::string& error)
{
    directory = {};
    if (size > PakMaxArchiveSize) {
        error = "the archive is 2 GiB or larger (" + std::to_string(size) + " bytes)";
        return false;
    }
    if (size < 8) {
        error = "the archive is too short for its header (" + std::to_string(size) + " bytes)";
        return false;
    }
    // The first magic byte reveals the key; the rest of the header confirms it.
    const uint8_t key = bytes[0] ^ uint8_t(PakMagic & 0xFF);
    DirectoryCursor cursor(bytes, size, key);
    if (cursor.Word() != PakMagic) {
        error = "not an archive (wrong magic number)";
        return false;
    }
    const uint32_t version = cursor.Word();
    if (version != PakVersion) {
        error = "unsupported archive version " + std::to_string(version);
        return false;
    }

    PakDirectory read;
    read.key = key;
    // A file that ends where a record would begin ends the directory there.
    while (cursor.Remaining() > 0) {
        const uint64_t recordOffset = cursor.Position();
        if (cursor.Byte() & PakEndOfDirectoryFlag)
            break;
        // Peeks at the name length without consuming it, then requires the name plus 12 bytes for
        // the size word and two time words. A 5-byte name needs 18 bytes here, its length byte
        // included. Testing for at least one byte first keeps both the peek and the unsigned
        // subtraction in range.
        if (cursor.Remaining() < 1 || cursor.Remaining() - 1 < size_t(bytes[cursor.Position()] ^ key) + 12u) {
            error = "directory record " + std::to_string(read.records.size()) + " at offset " +
                    std::to_string(recordOffset) + " is cut off by the end of the file";
            return false;
        }
        PakDirectoryRecord record;
        record.name = cursor.Text(cursor.Byte());
        record.size = int32_t(cursor.Word());
        record.time.low = cursor.Word();
        record.time.high = cursor.Word();
        if (record.size < 0) {
            error = "entry \"" + record.name + "\" has a negative size (" + std::to_string(record.size) + ")";
            return false;
        }
        read.records.push_back(std::move(record));
    }
    read.dataStart = cursor.Position();

    // Offsets are not stored; each is the sum of the sizes before it, so this must wait until the
    // directory's end is known. With data starting at 100 and sizes 30 and 20, the entries start
    // at 100 and 130, and the archive must hold at least 150 bytes.
    uint64_t start = read.dataStart;
    for (PakDirectoryRecord& record : read.records) {
        record.start = start;
        start += uint64_t(record.size);
        if (start > size) {
            error = "entry \"" + record.name + "\" (" + std::to_string(record.size) + " bytes at offset " +
                    std::to_string(record.start) + ") runs past the end of the file (" +
                    std::to_string(size) + " bytes)";
            return false;
        }
    }
    // Handed over only after the last check, so a failure above leaves the caller's directory
    // empty.
    directory = std::move(read);
    return true;
}

// The start fields are ignored, since the reader derives them from the order and sizes of the
// records.
std::vector<uint8_t> EncodePakDirectory(const std::vector<PakDirectoryRecord>& records, uint8_t key)
{
    std::vector<uint8_t> out;
    AppendWord(out, PakMagic, key);
    AppendWord(out, PakVersion, key);
    for (const PakDirectoryRecord& record : records) {
        if (record.name.size() > PakMaxNameLength)
            throw std::invalid_argument("entry name longer than 255 bytes: \"" + record.name + "\"");
        if (record.size < 0)
            throw std::invalid_argument("negative size for entry \"" + record.name + "\"");
        // A flag byte without the end bit announces that another record follows.
        AppendByte(out, 0, key);
        AppendByte(out, uint8_t(record.name.size()), key);
        for (const char c : record.name)
            AppendByte(out, uint8_t(c), key);
        AppendWord(out, uint32_t(record.size), key);
        AppendWord(out, record.time.low, key);
        AppendWord(out, record.time.high, key);
    }
    AppendByte(out, PakEndOfDirectoryFlag, key);
    return out;
}

void ScramblePakBytes(uint8_t* bytes, size_t count, uint8_t key)
{
    for (size_t i = 0; i < count; ++i)
        bytes[i] ^= key;
}

} // namespace Lume
