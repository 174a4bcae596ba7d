// What the image readers and writers share: files opened through the archive
// layer are closed on every path out of a reader; writers go to disk directly.
#pragma once

#include "common/HostPath.h"
#include "resources/ImageLib.h"
#include "resources/PakFile.h"

#include <cstdio>
#include <memory>
#include <string>

namespace ImageLib {

using Lume::pak_fclose;
using Lume::pak_fopen;
using Lume::pak_fread;
using Lume::pak_fseek;
using Lume::pak_ftell;
using Lume::PakFile;

struct PakFileCloser {
    void operator()(PakFile* file) const { pak_fclose(file); }
};
using PakFilePtr = std::unique_ptr<PakFile, PakFileCloser>;

inline PakFilePtr OpenImageFile(const std::string& name)
{
    return PakFilePtr(pak_fopen(name, "rb"));
}

// Bytes read, fewer at the end of the file.
inline size_t ReadBytes(PakFile* file, void* buffer, size_t count)
{
    return static_cast<size_t>(pak_fread(buffer, 1, count, file));
}

// Bytes from the current position to the end of the file; 0 when the file cannot tell.
inline size_t RemainingBytes(PakFile* file)
{
    const int32_t here = pak_ftell(file);
    if (here < 0 || pak_fseek(file, 0, SEEK_END) != 0)
        return 0;
    const int32_t end = pak_ftell(file);
    pak_fseek(file, here, SEEK_SET);
    return end > here ? size_t(end - here) : 0;
}

// Little-endian 16-bit field of a file header.
inline int ReadLE16(const unsigned char* bytes)
{
    return bytes[0] | (bytes[1] << 8);
}

// A new file on disk for a writer, or null when the image has no pixels or the
// file cannot be created.
inline std::FILE* CreateImageFile(const std::string& name, const Image* image)
{
    if (!image || !image->mBits || image->mWidth < 1 || image->mHeight < 1)
        return nullptr;
    return std::fopen(Lume::ToHostPath(name).c_str(), "wb");
}

} // namespace ImageLib
