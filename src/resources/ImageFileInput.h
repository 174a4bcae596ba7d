// What the image readers share: opening a file through the archive layer so that
// it is closed on every path out of a reader.
#pragma once

#include "resources/PakFile.h"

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

} // namespace ImageLib
