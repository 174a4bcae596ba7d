/*
 * Claims a per-user lock with flock and, as its holder, listens on a named pipe beside it. The
 * constructor settles which role the process has, and no call blocks on the pipe. A later instance
 * writes one byte through RequestRaise, and the first one collects it by polling TakeRaiseRequest.
 * A set-up step that fails is logged, and the process then still counts as first.
 */
#include "platform/SingleInstance.h"

#include "platform/Clock.h"
#include "platform/Folders.h"
#include "platform/Log.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Lume::Platform {

namespace {

// 50 tries with 20 ms between them make the wait of about one second.
constexpr uint32_t kRaiseRetryMs = 20;
constexpr int kRaiseRetries = 50;

// Turns the name into a single path component, so "a/b" becomes "a_b" and cannot lead into another
// folder.
std::string FileNameFor(std::string_view name)
{
    std::string safe(name.empty() ? std::string_view("Lume") : name);
    for (char& c : safe)
        if (c == '/' || c == '\0')
            c = '_';
    if (safe == "." || safe == "..")
        safe = "Lume";
    return safe;
}

} // namespace

std::string SingleInstance::DefaultFolder()
{
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    // An unset, empty or relative value is passed over, as a relative one would depend on the
    // working directory.
    if (runtime && runtime[0] == '/')
        return runtime;
    return UserConfigHome();
}

SingleInstance::SingleInstance(std::string_view name, const std::string& folder)
{
    const std::string base = folder + "/" + FileNameFor(name);
    mLockPath = base + ".lock";
    mPipePath = base + ".notify";

    if (!CreateFolders(folder, 0700)) {
        LogLine("single-instance check skipped: cannot create \"" + folder + "\": " + std::strerror(errno));
        return;
    }
    // Close-on-exec matters here: a child program that inherited the descriptor would hold the
    // lock after this process ended.
    mLockFd = open(mLockPath.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (mLockFd < 0) {
        LogLine("single-instance check skipped: cannot open \"" + mLockPath + "\": " + std::strerror(errno));
        return;
    }
    int result;
    do
        result = flock(mLockFd, LOCK_EX | LOCK_NB);
    while (result != 0 && errno == EINTR);
    if (result != 0) {
        // Saved first because close may overwrite errno, which decides the role below.
        const int error = errno;
        close(mLockFd);
        mLockFd = -1;
        // Another process has the lock. With both descriptors at -1, the destructor then leaves
        // that process's pipe alone.
        if (error == EWOULDBLOCK)
            mFirst = false;
        else
            LogLine("single-instance check skipped: cannot lock \"" + mLockPath + "\": " + std::strerror(error));
        return;
    }

    // The lock makes this process the pipe's only owner, so a pipe left by an
    // instance that crashed can be replaced safely.
    unlink(mPipePath.c_str());
    if (mkfifo(mPipePath.c_str(), 0600) != 0) {
        LogLine("cannot create \"" + mPipePath + "\": " + std::strerror(errno) +
                "; later instances cannot bring this one to the front");
        return;
    }
    // A non-blocking open for reading succeeds at once, without waiting for a writer.
    mPipeFd = open(mPipePath.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (mPipeFd < 0)
        LogLine("cannot open \"" + mPipePath + "\": " + std::strerror(errno));
}

SingleInstance::~SingleInstance()
{
    // The pipe goes while the lock is still held. After the lock is released, a new first instance
    // could already have made its own pipe at this path, and unlink would remove that one.
    if (mPipeFd >= 0) {
        unlink(mPipePath.c_str());
        close(mPipeFd);
    }
    // The lock file stays: removing it would let two instances lock different files.
    if (mLockFd >= 0)
        close(mLockFd);
}

bool SingleInstance::RequestRaise()
{
    for (int attempt = 0; attempt < kRaiseRetries; ++attempt) {
        // Without a reader, opening fails with ENXIO instead of blocking.
        const int fd = open(mPipePath.c_str(), O_WRONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC);
        if (fd >= 0) {
            struct stat info {};
            const char request = 'R';
            // A full pipe already holds a request, which is as good as this one.
            const bool sent = fstat(fd, &info) == 0 && S_ISFIFO(info.st_mode) &&
                              (write(fd, &request, 1) == 1 || errno == EAGAIN);
            close(fd);
            return sent;
        }
        // A missing pipe or one without a reader may mean that the first instance is still
        // starting; other errors would not pass with time.
        if (errno != ENOENT && errno != ENXIO)
            break;
        GetClock().Sleep(kRaiseRetryMs);
    }
    return false;
}

bool SingleInstance::TakeRaiseRequest()
{
    if (mPipeFd < 0)
        return false;
    bool requested = false;
    char buffer[64];
    for (;;) {
        // Drains the pipe, so that many requests give a single true. The loop ends on 0, when no
        // writer has the pipe open, or on EAGAIN, when one does but sent nothing more.
        const ssize_t count = read(mPipeFd, buffer, sizeof buffer);
        if (count > 0) {
            requested = true;
            continue;
        }
        if (count < 0 && errno == EINTR)
            continue;
        return requested;
    }
}

} // namespace Lume::Platform
