#include "platform/AtomicFile.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace Lume::Platform {

namespace {

std::string FolderOf(const std::string& path)
{
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string NameOf(const std::string& path)
{
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

AtomicWriteResult Failure(const std::string& path, const char* step, int error)
{
    return {error, "cannot write \"" + path + "\": " + step + " failed: " + std::strerror(error)};
}

bool WriteAll(int fd, std::string_view bytes)
{
    while (!bytes.empty()) {
        const ssize_t written = write(fd, bytes.data(), bytes.size());
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        bytes.remove_prefix(size_t(written));
    }
    return true;
}

// The rename is only durable once the folder's entry is on disk too.
int SyncFolder(const std::string& folder)
{
    const int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return errno;
    int error = 0;
    // Some file systems cannot sync a folder; the rename itself has happened.
    if (fsync(fd) != 0 && errno != EINVAL && errno != EROFS)
        error = errno;
    close(fd);
    return error;
}

AtomicWriteResult AtomicFileWrite(const std::string& path, std::string_view bytes, unsigned mode, bool flush)
{
    if (path.empty() || path.back() == '/')
        return Failure(path, "naming the file", EINVAL);

    const std::string folder = FolderOf(path);
    std::string pattern = folder + "/." + NameOf(path) + ".tmp-XXXXXX";
    std::vector<char> tempName(pattern.begin(), pattern.end());
    tempName.push_back('\0');

    const int fd = mkostemp(tempName.data(), O_CLOEXEC);
    if (fd < 0)
        return Failure(path, "creating a temporary file", errno);

    const char* failedStep = nullptr;
    int error = 0;
    auto fail = [&](const char* step) {
        failedStep = step;
        error = errno;
    };

    if (fchmod(fd, mode & 0775) != 0)
        fail("setting the permissions");
    else if (!WriteAll(fd, bytes))
        fail("writing");
    else if (flush && fsync(fd) != 0)
        fail("flushing to disk");

    // A failing close can be the first report of a delayed write error.
    if (close(fd) != 0 && !failedStep)
        fail("closing");

    if (!failedStep && rename(tempName.data(), path.c_str()) != 0)
        fail("renaming over the old file");

    if (failedStep) {
        unlink(tempName.data());
        return Failure(path, failedStep, error);
    }

    if (!flush)
        return {};
    if (const int syncError = SyncFolder(folder))
        return Failure(path, "flushing the folder", syncError);
    return {};
}

} // namespace

AtomicWriteResult WriteFileAtomically(const std::string& path, std::string_view bytes, unsigned mode)
{
    return AtomicFileWrite(path, bytes, mode, true);
}

AtomicWriteResult WriteFileAtomicallyWithoutFlush(const std::string& path, std::string_view bytes,
                                                  unsigned mode)
{
    return AtomicFileWrite(path, bytes, mode, false);
}

} // namespace Lume::Platform
