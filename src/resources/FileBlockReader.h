// Buffered reading of a game-data file (archive entry or loose file) for the text
// parsers: bytes come out one at a time but are fetched from the file in blocks.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace Lume {

struct PakFile;

class FileBlockReader {
public:
    FileBlockReader();
    ~FileBlockReader();
    FileBlockReader(const FileBlockReader&) = delete;
    FileBlockReader& operator=(const FileBlockReader&) = delete;

    bool Open(const std::string& fileName, const char* mode);
    void Close();
    bool IsOpen() const { return mFile != nullptr; }

    // The next byte, or -1 at the end of the file.
    int ReadByte()
    {
        if (mPos == mEnd && !Refill())
            return -1;
        return mBlock[mPos++];
    }

    // Copies up to `count` bytes from the read position without consuming them;
    // answers how many were available.
    size_t Peek(uint8_t* out, size_t count);

    // Moves back to the start of the file and drops whatever was buffered.
    void Rewind();

    // One UTF-16 character through the archive layer's wide-character read, which
    // takes a leading byte-order mark as the file's order; false at the end. Only
    // valid straight after Rewind and when no byte reads are mixed in.
    bool ReadWideChar(wchar_t& ch);

private:
    bool Refill();

    PakFile* mFile = nullptr;
    std::vector<uint8_t> mBlock;
    size_t mPos = 0;
    size_t mEnd = 0;
};

} // namespace Lume
