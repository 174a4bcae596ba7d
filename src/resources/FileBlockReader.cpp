#include "resources/FileBlockReader.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

// TEMPORARY stand-in for the archive layer's stdio-like functions until they land;
// plain files only. Remove once resources/PakInterface.h exists.
struct PakFile {
    std::FILE* mStream = nullptr;
    int mWideOrder = 0; // 0 unknown, 1 little-endian, 2 big-endian
};

namespace {

PakFile* pak_fopen(const char* name, const char* mode)
{
    std::string hostName(name);
    std::replace(hostName.begin(), hostName.end(), '\\', '/');
    std::FILE* stream = std::fopen(hostName.c_str(), mode);
    if (stream == nullptr)
        return nullptr;
    return new PakFile{stream};
}

int pak_fclose(PakFile* file)
{
    const int result = std::fclose(file->mStream);
    delete file;
    return result;
}

int pak_fseek(PakFile* file, long offset, int origin)
{
    return std::fseek(file->mStream, offset, origin);
}

size_t pak_fread(void* buffer, size_t size, size_t count, PakFile* file)
{
    return std::fread(buffer, size, count, file->mStream);
}

wchar_t pak_fgetwc(PakFile* file)
{
    auto readUnit = [file](unsigned& unit) {
        uint8_t bytes[2];
        if (std::fread(bytes, 1, 2, file->mStream) != 2)
            return false;
        unit = file->mWideOrder == 2 ? (bytes[0] << 8 | bytes[1]) : (bytes[1] << 8 | bytes[0]);
        return true;
    };
    const bool atStart = std::ftell(file->mStream) == 0;
    unsigned unit = 0;
    if (!readUnit(unit))
        return 0xFFFF;
    if (atStart && (unit == 0xFEFF || unit == 0xFFFE)) {
        file->mWideOrder = unit == 0xFEFF ? 1 : 2;
        if (!readUnit(unit))
            return 0xFFFF;
    }
    if ((unit & 0xFC00) == 0xD800) {
        unsigned trail = 0;
        if (!readUnit(trail) || (trail & 0xFC00) != 0xDC00)
            return 0xFFFF;
        return wchar_t(0x10000 + ((unit - 0xD800) << 10) + (trail - 0xDC00));
    }
    return wchar_t(unit);
}

} // namespace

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
