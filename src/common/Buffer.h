// A growable byte array written and read as a stream of bits, least
// significant bit first; it carries demo streams and file contents.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace Lume {

class Buffer {
public:
    Buffer() = default;
    virtual ~Buffer() = default;
    Buffer(const Buffer&) = default;
    Buffer& operator=(const Buffer&) = default;

    // Positions and sizes.
    void Clear();
    // Moves the read position back to the start; the write position stays.
    void Rewind();
    // Replaces the data with a copy of count bytes; the positions are kept.
    void Assign(const void* bytes, size_t count);
    int ByteLength() const { return (miBitLength + 7) / 8; }
    int BitLength() const { return miBitLength; }
    bool AtEnd() const { return miReadBitPos >= miBitLength; }
    bool PastEnd() const { return miReadBitPos > miBitLength; }
    // Lets a reader look ahead and put a record back when it is not its own.
    int32_t ReadBitPosition() const { return miReadBitPos; }
    void SetReadBitPosition(int32_t position) { miReadBitPos = position; }
    // Null when the buffer holds no bytes.
    const uint8_t* Data() const { return mData.empty() ? nullptr : mData.data(); }
    // Bits needed to hold value (or its complement when negative), plus a sign bit when asked.
    static int BitsRequired(int value, bool isSigned);

    // Writing; every write appends at the end of the stream.
    void WriteBits(uint32_t value, int count);
    void WriteByte(uint8_t value);
    void WriteBool(bool value);
    void WriteInt16(int16_t value);
    void WriteInt32(int32_t value);
    void WriteBytes(const void* bytes, size_t count);
    // 16-bit byte length, then the bytes.
    void WriteString(const std::string& text);
    // Byte-aligned: 16-bit count of UTF-16 units, then each unit as 1 to 3 bytes of UTF-8.
    void WriteUtf8String(const std::wstring& text);
    // 32-bit byte count, then the bytes.
    void WriteByteVector(const std::vector<uint8_t>& bytes);
    // The text followed by "\r\n".
    void WriteLine(const std::string& text);

    // Reading; past the end, reads give zeros.
    int32_t ReadBits(int count, bool isSigned);
    uint8_t ReadByte();
    bool ReadBool();
    int16_t ReadInt16();
    int32_t ReadInt32();
    void ReadBytes(void* out, size_t count);
    std::string ReadString();
    std::wstring ReadUtf8String();
    // An impossible length yields an empty vector and moves the read position to the end.
    void ReadByteVector(std::vector<uint8_t>& out);
    // Up to "\n" or a 0 byte, without "\r".
    std::string ReadLine();

    // The whole data decoded as UTF-8, without a leading byte-order mark.
    std::wstring Utf8ToWide() const;
    uint32_t Crc32(uint32_t initial) const;

    // Printable transport form: 8 hex digits of the bit count, then 6 bits per character.
    std::string ToText();
    void FromText(const std::string& text);

private:
    void AlignWriteToByte();
    void AlignReadToByte();
    void NoteWrite();

    std::vector<uint8_t> mData;
    int32_t miBitLength = 0;
    int32_t miReadBitPos = 0;
    int32_t miWriteBitPos = 0;
};

} // namespace Lume
