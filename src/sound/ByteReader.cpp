/*
 * Implements byte sources over an archive-layer file, a host file and a memory block, so that
 * decoders can read all three alike. The file readers are made through Open, which returns null on
 * failure, so their other methods rely on an open handle and close it on destruction. Sizes are
 * measured once when a file is opened, and Seek checks against that stored size.
 */
#include "sound/ByteReader.h"

#include "common/HostPath.h"
#include "resources/PakFile.h"

#include <algorithm>
#include <cstring>

namespace Lume {

std::unique_ptr<PakByteReader> PakByteReader::Open(const std::string& name)
{
    PakFile* file = pak_fopen(name, "rb");
    if (!file)
        return nullptr;
    return std::unique_ptr<PakByteReader>(new PakByteReader(file, name));
}

PakByteReader::PakByteReader(PakFile* file, std::string name) : mFile(file), mName(std::move(name))
{
    // If the end cannot be reached or told, the size is 0 and Seek then accepts only position 0.
    if (pak_fseek(mFile, 0, SEEK_END) == 0)
        mSize = std::max<int64_t>(0, pak_ftell(mFile));
    pak_fseek(mFile, 0, SEEK_SET);
}

PakByteReader::~PakByteReader()
{
    pak_fclose(mFile);
}

size_t PakByteReader::Read(void* buffer, size_t count)
{
    return count == 0 ? 0 : pak_fread(buffer, 1, count, mFile);
}

bool PakByteReader::Seek(int64_t position)
{
    // The end itself is a valid position; a read from there finds no bytes.
    if (position < 0 || position > mSize)
        return false;
    return pak_fseek(mFile, long(position), SEEK_SET) == 0;
}

int64_t PakByteReader::Tell()
{
    return pak_ftell(mFile);
}

std::unique_ptr<HostFileByteReader> HostFileByteReader::Open(const std::string& name)
{
    std::FILE* file = std::fopen(ToHostPath(name).c_str(), "rb");
    if (!file)
        return nullptr;
    return std::unique_ptr<HostFileByteReader>(new HostFileByteReader(file, name));
}

HostFileByteReader::HostFileByteReader(std::FILE* file, std::string name) : mFile(file), mName(std::move(name))
{
    if (std::fseek(mFile, 0, SEEK_END) == 0)
        mSize = std::max<int64_t>(0, std::ftell(mFile));
    std::fseek(mFile, 0, SEEK_SET);
}

HostFileByteReader::~HostFileByteReader()
{
    std::fclose(mFile);
}

size_t HostFileByteReader::Read(void* buffer, size_t count)
{
    return count == 0 ? 0 : std::fread(buffer, 1, count, mFile);
}

bool HostFileByteReader::Seek(int64_t position)
{
    if (position < 0 || position > mSize)
        return false;
    return std::fseek(mFile, long(position), SEEK_SET) == 0;
}

int64_t HostFileByteReader::Tell()
{
    return std::ftell(mFile);
}

size_t MemoryByteReader::Read(void* buffer, size_t count)
{
    // Seek and Read keep mPosition at or below mSize, so the subtraction cannot wrap. With 10
    // bytes, position 8 and a count of 5, 2 bytes are copied.
    const size_t n = std::min(count, mSize - mPosition);
    if (n > 0)
        std::memcpy(buffer, mData + mPosition, n);
    mPosition += n;
    return n;
}

bool MemoryByteReader::Seek(int64_t position)
{
    // The sign is tested first, since a negative position would turn into a huge value in the
    // unsigned comparison.
    if (position < 0 || uint64_t(position) > mSize)
        return false;
    mPosition = size_t(position);
    return true;
}

} // namespace Lume
