// A whole file mapped read-only into memory, for archives that are read in place.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

namespace Lume::Platform {

class MappedFile {
public:
    // Maps the regular file at a host path; null when it cannot be opened or
    // mapped, with the reason in *error when asked for.
    static std::unique_ptr<MappedFile> Open(const std::string& hostPath, std::string* error = nullptr);

    ~MappedFile();
    MappedFile(const MappedFile&) = delete;
    MappedFile& operator=(const MappedFile&) = delete;

    // Null for an empty file.
    const uint8_t* Data() const { return mData; }
    uint64_t Size() const { return mSize; }

private:
    MappedFile(const uint8_t* data, uint64_t size) : mData(data), mSize(size) {}

    const uint8_t* mData;
    uint64_t mSize;
};

} // namespace Lume::Platform
