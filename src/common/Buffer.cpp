/*
 * Packs values into a growing byte array as a stream of bits and reads them back in the same
 * order. Separate write and read positions count bits, and miBitLength keeps the furthest point
 * written. Whole bytes, integers and strings go through WriteBits and ReadBits, so they may start
 * in the middle of a byte; the stream carries no type marks, so reads must mirror the writes. The
 * contents can also be turned into printable text and back, or decoded as one UTF-8 text.
 */
#include "common/Buffer.h"

#include "common/Crc32.h"
#include "common/TextEncoding.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace Lume {

namespace {
// The place of a character is its value, 0 for '.' up to 63 for 'z', so six bits pick one.
// Reordering the table would break text made earlier.
constexpr char kTextAlphabet[] = ".-0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
constexpr int kTextBitsPerChar = 6;
constexpr int kTextCountDigits = 8;

// The UTF-16 units of a wide text, with characters above U+FFFF as surrogate pairs.
std::vector<uint16_t> ToUtf16Units(const std::wstring& text)
{
    std::vector<uint16_t> units;
    units.reserve(text.size());
    for (const wchar_t ch : text) {
        const uint32_t code = uint32_t(ch);
        // Units of a 16-bit wchar_t, surrogates included, pass through unchanged.
        if (code <= 0xFFFF) {
            units.push_back(uint16_t(code));
        } else if (code <= 0x10FFFF) {
            // U+1F600 leaves offset 0xF600: the top bits 0x3D give 0xD83D and the low ten bits
            // 0x200 give 0xDE00.
            const uint32_t offset = code - 0x10000;
            units.push_back(uint16_t(0xD800 + (offset >> 10)));
            units.push_back(uint16_t(0xDC00 + (offset & 0x3FF)));
        } else {
            units.push_back(0xFFFD);
        }
    }
    return units;
}

// '+' reads as 0, like '.', and a character outside the alphabet reads as 63.
uint32_t TextCharValue(char ch)
{
    if (ch == '+')
        return 0;
    const char* found = std::find(kTextAlphabet, kTextAlphabet + 64, ch);
    return found != kTextAlphabet + 64 ? uint32_t(found - kTextAlphabet) : 0x3Fu;
}

uint32_t HexDigitValue(char ch)
{
    if (ch >= '0' && ch <= '9')
        return uint32_t(ch - '0');
    if (ch >= 'A' && ch <= 'F')
        return uint32_t(ch - 'A' + 10);
    if (ch >= 'a' && ch <= 'f')
        return uint32_t(ch - 'a' + 10);
    return 0;
}
} // namespace

void Buffer::Clear()
{
    mData.clear();
    miBitLength = 0;
    miReadBitPos = 0;
    miWriteBitPos = 0;
}

void Buffer::Rewind()
{
    miReadBitPos = 0;
}

// Replaces the bytes and the length but leaves both positions where they were.
void Buffer::Assign(const void* bytes, size_t count)
{
    const auto* first = static_cast<const uint8_t*>(bytes);
    mData.assign(first, first + count);
    miBitLength = int32_t(count * 8);
}

// A negative value is measured by its complement, since the sign bit carries the rest: -5 becomes
// 4, which takes 3 bits, plus 1 for the sign. 5 takes 3 bits unsigned, and 0 unsigned takes none.
int Buffer::BitsRequired(int value, bool isSigned)
{
    const uint32_t magnitude = value < 0 ? ~uint32_t(value) : uint32_t(value);
    int bits = 0;
    while (bits < 32 && (magnitude >> bits) != 0)
        ++bits;
    return bits + (isSigned ? 1 : 0);
}

void Buffer::NoteWrite()
{
    miBitLength = std::max(miBitLength, miWriteBitPos);
}

// Puts the lowest bits first and splits the value at byte borders. Writing 6 bits at bit 5 of a
// byte stores the low 3 in bits 5 to 7 and the other 3 in bits 0 to 2 of the next byte.
void Buffer::WriteBits(uint32_t value, int count)
{
    while (count > 0) {
        const int bitInByte = miWriteBitPos % 8;
        if (bitInByte == 0)
            mData.push_back(0);
        const size_t byteIndex = size_t(miWriteBitPos / 8);
        // Only reachable when the write position was moved off the end; keep it in bounds.
        if (byteIndex >= mData.size())
            mData.resize(byteIndex + 1);
        const int chunk = std::min(8 - bitInByte, count);
        // The bits are merged with OR, which relies on new bytes starting at zero. Masking to the
        // chunk drops value bits above count.
        mData[byteIndex] |= uint8_t((value & ((1u << chunk) - 1u)) << bitInByte);
        value >>= chunk;
        miWriteBitPos += chunk;
        count -= chunk;
    }
    NoteWrite();
}

void Buffer::WriteByte(uint8_t value)
{
    WriteBits(value, 8);
}

void Buffer::WriteBool(bool value)
{
    WriteByte(value ? 1 : 0);
}

// The low byte goes first whatever the machine's byte order: 0x1234 is stored as 34 12.
void Buffer::WriteInt16(int16_t value)
{
    const auto bits = uint16_t(value);
    WriteByte(uint8_t(bits & 0xFF));
    WriteByte(uint8_t(bits >> 8));
}

void Buffer::WriteInt32(int32_t value)
{
    const auto bits = uint32_t(value);
    for (int shift = 0; shift < 32; shift += 8)
        WriteByte(uint8_t((bits >> shift) & 0xFF));
}

void Buffer::WriteBytes(const void* bytes, size_t count)
{
    const auto* cursor = static_cast<const uint8_t*>(bytes);
    for (size_t i = 0; i < count; ++i)
        WriteByte(cursor[i]);
}

void Buffer::WriteString(const std::string& text)
{
    WriteInt16(int16_t(uint16_t(text.size())));
    WriteBytes(text.data(), text.size());
}

void Buffer::AlignWriteToByte()
{
    // Rounds up to the next byte border: 13 becomes 16, and 16 stays. The skipped bits keep the
    // zeros their byte was created with.
    miWriteBitPos = (miWriteBitPos + 7) / 8 * 8;
}

void Buffer::AlignReadToByte()
{
    miReadBitPos = (miReadBitPos + 7) / 8 * 8;
}

// The count in front is in UTF-16 units, not bytes. Each unit is encoded by itself, so U+00E9
// becomes C3 A9, while a character above U+FFFF goes out as two surrogates of three bytes each.
void Buffer::WriteUtf8String(const std::wstring& text)
{
    AlignWriteToByte();
    const std::vector<uint16_t> units = ToUtf16Units(text);
    WriteInt16(int16_t(uint16_t(units.size())));
    for (const uint16_t unit : units) {
        if (unit < 0x80) {
            WriteByte(uint8_t(unit));
        } else if (unit < 0x800) {
            WriteByte(uint8_t(0xC0 | (unit >> 6)));
            WriteByte(uint8_t(0x80 | (unit & 0x3F)));
        } else {
            WriteByte(uint8_t(0xE0 | (unit >> 12)));
            WriteByte(uint8_t(0x80 | ((unit >> 6) & 0x3F)));
            WriteByte(uint8_t(0x80 | (unit & 0x3F)));
        }
    }
}

void Buffer::WriteByteVector(const std::vector<uint8_t>& bytes)
{
    WriteInt32(int32_t(bytes.size()));
    WriteBytes(bytes.data(), bytes.size());
}

// No length is stored; ReadLine finds the end by the line feed and drops the carriage return.
void Buffer::WriteLine(const std::string& text)
{
    WriteBytes(text.data(), text.size());
    WriteBytes("\r\n", 2);
}

// Past the last stored byte the loop stops, and the bits not read stay zero.
int32_t Buffer::ReadBits(int count, bool isSigned)
{
    uint32_t value = 0;
    uint32_t lastBit = 0;
    for (int i = 0; i < count; ++i) {
        const size_t byteIndex = size_t(miReadBitPos / 8);
        if (byteIndex >= mData.size())
            break;
        lastBit = (mData[byteIndex] >> (miReadBitPos % 8)) & 1u;
        value |= lastBit << i;
        ++miReadBitPos;
    }
    // Copies the sign bit upward: the 4 bits 1011 become -5. A full 32-bit value needs no
    // extension, and shifting by 32 would be undefined.
    if (isSigned && lastBit && count < 32)
        value |= ~0u << count;
    return int32_t(value);
}

// The position is rounded up, so a byte that would run over the end gives 0 and moves nothing.
// With two bytes stored, a read at bit 8 works and one at bit 9 gives 0. The caller cannot tell
// this from a stored zero.
uint8_t Buffer::ReadByte()
{
    if (size_t((miReadBitPos + 7) / 8) >= mData.size())
        return 0;
    return uint8_t(ReadBits(8, false));
}

bool Buffer::ReadBool()
{
    return ReadByte() != 0;
}

int16_t Buffer::ReadInt16()
{
    const uint32_t low = ReadByte();
    const uint32_t high = ReadByte();
    return int16_t(uint16_t(low | (high << 8)));
}

int32_t Buffer::ReadInt32()
{
    uint32_t value = 0;
    for (int shift = 0; shift < 32; shift += 8)
        value |= uint32_t(ReadByte()) << shift;
    return int32_t(value);
}

void Buffer::ReadBytes(void* out, size_t count)
{
    auto* cursor = static_cast<uint8_t*>(out);
    for (size_t i = 0; i < count; ++i)
        cursor[i] = ReadByte();
}

std::string Buffer::ReadString()
{
    const int length = ReadInt16();
    // A zero or negative count gives an empty string, and only the count has been consumed.
    if (length <= 0)
        return {};
    std::string text(size_t(length), '\0');
    ReadBytes(text.data(), text.size());
    return text;
}

std::wstring Buffer::ReadUtf8String()
{
    AlignReadToByte();
    // The cast undoes the signed read, so counts from 32768 to 65535 stay positive.
    const int count = uint16_t(ReadInt16());
    std::wstring text;
    const size_t endByte = std::min(mData.size(), size_t(ByteLength()));
    size_t position = size_t(miReadBitPos / 8);
    while (int(text.size()) < count && position < endByte) {
        const uint8_t* cursor = mData.data() + position;
        wchar_t ch;
        const int used = DecodeUTF8Char(cursor, endByte - position, ch);
        // A sequence that cannot be decoded ends the text early; the read position then stays on
        // its first byte.
        if (used == 0)
            break;
        text.push_back(ch);
        position += size_t(used);
    }
    miReadBitPos = int32_t(position * 8);
    return text;
}

void Buffer::ReadByteVector(std::vector<uint8_t>& out)
{
    const int32_t length = ReadInt32();
    // The length comes from a file; refuse one the stream cannot hold rather
    // than allocating whatever it claims.
    const int32_t bytesLeft = std::max(0, miBitLength - miReadBitPos) / 8;
    if (length < 0 || length > bytesLeft) {
        out.clear();
        // Moves to the end so that the bytes of the refused block are not taken for the next
        // field; the maximum keeps the position from going back.
        miReadBitPos = std::max(miReadBitPos, miBitLength);
        return;
    }
    out.resize(size_t(length));
    ReadBytes(out.data(), out.size());
}

// A zero byte ends the line as well, and since ReadByte gives 0 at the end of the data, the loop
// stops there too. An empty line and the end therefore look the same.
std::string Buffer::ReadLine()
{
    std::string line;
    for (;;) {
        const uint8_t byte = ReadByte();
        if (byte == '\n' || byte == 0)
            break;
        if (byte != '\r')
            line.push_back(char(byte));
    }
    return line;
}

// Decodes the whole array from its first byte, whatever the read position, and leaves the position
// alone. Fast paths take ASCII and two-byte letters; the rest goes to DecodeUTF8Sequence.
std::wstring Buffer::Utf8ToWide() const
{
    // At most one character a byte: fill a string of that length, then trim it.
    std::wstring text(mData.size(), L'\0');
    wchar_t* const first = text.data();
    wchar_t* out = first;
    const uint8_t* cursor = mData.data();
    const uint8_t* const end = cursor + mData.size();
    while (cursor != end) {
        // ASCII eight bytes at a time while no byte has its top bit set.
        while (end - cursor >= 8 && *cursor < 0x80) {
            uint64_t word;
            // memcpy lets the eight bytes start at an unaligned address. The mask tests the top
            // bit of each byte, so the machine's byte order does not matter.
            std::memcpy(&word, cursor, sizeof(word));
            if ((word & 0x8080808080808080u) != 0)
                break;
            for (int i = 0; i < 8; ++i)
                out[i] = wchar_t(cursor[i]);
            cursor += 8;
            out += 8;
        }
        while (cursor != end && *cursor < 0x80)
            *out++ = wchar_t(*cursor++);
        if (cursor == end)
            break;
        // Two-byte letters, the bulk of accented text, and the ASCII after them.
        while (end - cursor >= 2 && cursor[0] >= 0xC2 && cursor[0] < 0xE0 && (cursor[1] & 0xC0) == 0x80) {
            *out++ = wchar_t((cursor[0] & 0x1F) << 6 | (cursor[1] & 0x3F));
            cursor += 2;
            while (cursor != end && *cursor < 0x80)
                *out++ = wchar_t(*cursor++);
        }
        if (cursor == end || *cursor < 0x80)
            continue;
        uint32_t value = 0;
        const int length = DecodeUTF8Sequence(cursor, size_t(end - cursor), value);
        // A malformed sequence ends decoding, and the text before it is kept.
        if (length == 0)
            break;
        // A byte-order mark is dropped only as the first character (compared on
        // the 16 bits kept).
        if (cursor != mData.data() || (value & 0xFFFF) != 0xFEFF)
            *out++ = wchar_t(value & 0xFFFF);
        cursor += length;
    }
    text.resize(size_t(out - first));
    return text;
}

// Covers each stored byte in full, with the unused bits of a last partial byte, wherever the read
// position is.
uint32_t Buffer::Crc32(uint32_t initial) const
{
    return CRC32Update(mData.size(), initial, mData.data());
}

// Writes the bit count as eight hex digits, then one character for every six bits. 16 bits give
// "00000010" and three characters, the last holding 4 real bits and zeros above them.
std::string Buffer::ToText()
{
    char countDigits[kTextCountDigits + 1];
    std::snprintf(countDigits, sizeof countDigits, "%08X", uint32_t(miWriteBitPos));
    std::string text = countDigits;
    // ReadBits works from the shared read position, so it is borrowed here and put back
    // afterwards.
    const int32_t savedReadPos = miReadBitPos;
    miReadBitPos = 0;
    const int charCount = (miWriteBitPos + kTextBitsPerChar - 1) / kTextBitsPerChar;
    text.reserve(text.size() + size_t(charCount));
    for (int i = 0; i < charCount; ++i)
        text.push_back(kTextAlphabet[ReadBits(kTextBitsPerChar, false)]);
    miReadBitPos = savedReadPos;
    return text;
}

// Replaces the contents; text shorter than the eight count digits leaves the buffer empty.
// Decoding stops at the end of the text or of the count, whichever comes first.
void Buffer::FromText(const std::string& text)
{
    Clear();
    if (text.size() < size_t(kTextCountDigits))
        return;
    uint32_t bitsLeft = 0;
    for (int i = 0; i < kTextCountDigits; ++i)
        bitsLeft = (bitsLeft << 4) | HexDigitValue(text[size_t(i)]);
    for (size_t i = kTextCountDigits; i < text.size() && bitsLeft > 0; ++i) {
        // The last character gives only the bits still owed: 16 bits are taken as 6, 6 and 4, so
        // the padding never enters the buffer.
        const int count = int(std::min<uint32_t>(kTextBitsPerChar, bitsLeft));
        WriteBits(TextCharValue(text[i]), count);
        bitsLeft -= uint32_t(count);
    }
    Rewind();
}

} // namespace Lume
