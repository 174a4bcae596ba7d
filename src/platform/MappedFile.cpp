/*
 * Maps a regular file read-only and returns an object that owns the view until its destructor
 * unmaps it. Open checks each system call in turn; a failure after the descriptor is obtained
 * closes it before returning null.
 */
#include "platform/MappedFile.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Lume::Platform {

namespace {

void SetError(std::string* error, const std::string& what)
{
    if (error)
        *error = what;
}

} // namespace

std::unique_ptr<MappedFile> MappedFile::Open(const std::string& hostPath, std::string* error)
{
    const int fd = open(hostPath.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        SetError(error, std::strerror(errno));
        return nullptr;
    }
    struct stat info {};
    if (fstat(fd, &info) != 0) {
        // The error text is taken before close, which may overwrite errno.
        SetError(error, std::strerror(errno));
        close(fd);
        return nullptr;
    }
    if (!S_ISREG(info.st_mode)) {
        SetError(error, "not a regular file");
        close(fd);
        return nullptr;
    }
    const uint64_t size = uint64_t(info.st_size);
    void* view = nullptr;
    // mmap refuses a length of zero, so an empty file skips it and still succeeds, with null data
    // and size 0.
    if (size > 0) {
        view = mmap(nullptr, size_t(size), PROT_READ, MAP_PRIVATE, fd, 0);
        if (view == MAP_FAILED) {
            SetError(error, std::strerror(errno));
            close(fd);
            return nullptr;
        }
    }
    // The mapping keeps its own reference to the file.
    close(fd);
    return std::unique_ptr<MappedFile>(new MappedFile(static_cast<const uint8_t*>(view), size));
}

MappedFile::~MappedFile()
{
    // Data is null for an empty file, which has nothing to unmap.
    if (mData)
        munmap(const_cast<uint8_t*>(mData), size_t(mSize));
}

} // namespace Lume::Platform
