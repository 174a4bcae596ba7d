/*
 * Both public writers go through AtomicFileWrite, which creates a temporary file beside the
 * target, sets its mode, writes, optionally flushes, closes it and renames it over the target. The
 * first step that fails is remembered with its errno, and the steps after it are skipped except
 * for closing and unlinking the temporary file. RemoveStaleTemporaryFiles finds leftovers by name,
 * so IsTemporaryName and the pattern given to mkostemp must change together.
 */
#include "platform/AtomicFile.h"

#include <cerrno>
#include <cctype>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <algorithm>
#include <vector>

namespace Lume::Platform {

namespace {

// A temporary file is named "." + the file's name + this + six letters or digits.
constexpr std::string_view kTemporaryMark = ".tmp-";
constexpr size_t kTemporaryRandomLength = 6;

// Measures from the end, since the file's own name may contain dots or even the mark. The shortest
// match has 1 + 1 + 5 + 6 = 13 characters: in ".a.tmp-Xy12Z9" the mark starts at 13 - 6 - 5 = 2
// and the random part at 7.
bool IsTemporaryName(std::string_view name)
{
    const size_t least = 1 + 1 + kTemporaryMark.size() + kTemporaryRandomLength;
    if (name.size() < least || name.front() != '.')
        return false;
    const std::string_view random = name.substr(name.size() - kTemporaryRandomLength);
    const std::string_view mark = name.substr(name.size() - kTemporaryRandomLength - kTemporaryMark.size(),
                                              kTemporaryMark.size());
    return mark == kTemporaryMark && std::all_of(random.begin(), random.end(), [](char c) {
               return std::isalnum(static_cast<unsigned char>(c)) != 0;
           });
}

// "/save.dat" gives "/", "data/save.dat" gives "data", and a bare "save.dat" gives the current
// folder.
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
    // write may take fewer bytes than asked, so the loop drops what was taken and goes on with the
    // rest.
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
    // The temporary file has to share the target's folder because rename cannot cross file
    // systems.
    std::string pattern = folder + "/." + NameOf(path) + std::string(kTemporaryMark) + "XXXXXX";
    std::vector<char> tempName(pattern.begin(), pattern.end());
    // mkostemp replaces the six X characters in place, so it needs a writable, zero-terminated
    // buffer.
    tempName.push_back('\0');

    const int fd = mkostemp(tempName.data(), O_CLOEXEC);
    if (fd < 0)
        return Failure(path, "creating a temporary file", errno);

    const char* failedStep = nullptr;
    int error = 0;
    auto fail = [&](const char* step) {
        failedStep = step;
        // Saved at once, since the close and unlink that follow may change errno.
        error = errno;
    };

    // mkostemp creates the file as 0600, so the wanted mode is set here. The mask drops writing by
    // others: 0666 becomes 0664.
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

int RemoveStaleTemporaryFiles(const std::string& folder)
{
    DIR* listing = opendir(folder.c_str());
    if (listing == nullptr)
        return 0;
    const int folderFd = dirfd(listing);
    int removed = 0;
    while (const dirent* entry = readdir(listing)) {
        if (!IsTemporaryName(entry->d_name))
            continue;
        struct stat facts {};
        // A symbolic link is judged as itself, not by its target, and so fails the regular-file
        // test.
        if (fstatat(folderFd, entry->d_name, &facts, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(facts.st_mode))
            continue;
        if (unlinkat(folderFd, entry->d_name, 0) == 0)
            ++removed;
    }
    closedir(listing);
    return removed;
}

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
