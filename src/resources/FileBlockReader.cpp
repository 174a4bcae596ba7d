#include "resources/FileBlockReader.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "resources/PakFile.h"

namespace Lume {

namespace {
// Large enough that a scene file costs a handful of archive reads.
constexpr size_t kBlockSize = 64 * 1024;
} // namespace

FileBlockReader::FileBlockReader() = default;

FileBlockReader::~FileBlockReader()
{
    Close();
}

bool FileBlockReader::Open(const std::string& fileName, const char* mode)
{
    Close();
    mFile = pak_fopen(fileName.c_str(), mode);
    if (mFile == nullptr)
        return false;
    mBlock.resize(kBlockSize);
    mPos = mEnd = 0;
    return true;
}

void FileBlockReader::Close()
{
    if (mFile != nullptr)
        pak_fclose(mFile);
    mFile = nullptr;
    mPos = mEnd = 0;
}

bool FileBlockReader::Refill()
{
    if (mFile == nullptr)
        return false;
    mPos = 0;
    mEnd = pak_fread(mBlock.data(), 1, mBlock.size(), mFile);
    return mEnd > 0;
}

size_t FileBlockReader::Peek(uint8_t* out, size_t count)
{
    if (mFile == nullptr)
        return 0;
    if (mEnd - mPos < count) {
        // Keep what is buffered and top it up, so a short first read cannot hide bytes.
        std::memmove(mBlock.data(), mBlock.data() + mPos, mEnd - mPos);
        mEnd -= mPos;
        mPos = 0;
        while (mEnd < count) {
            const size_t got = pak_fread(mBlock.data() + mEnd, 1, mBlock.size() - mEnd, mFile);
            if (got == 0)
                break;
            mEnd += got;
        }
    }
    const size_t available = std::min(count, mEnd - mPos);
    std::memcpy(out, mBlock.data() + mPos, available);
    return available;
}

void FileBlockReader::Rewind()
{
    if (mFile == nullptr)
        return;
    pak_fseek(mFile, 0, SEEK_SET);
    mPos = mEnd = 0;
}

bool FileBlockReader::ReadWideChar(wchar_t& ch)
{
    if (mFile == nullptr)
        return false;
    ch = pak_fgetwc(mFile);
    // The archive layer answers 0xFFFF at the end and for a broken surrogate pair.
    return ch != wchar_t(0xFFFF);
}

} // namespace Lume
