/*
 * Vets an address, then starts the desktop's opener on it from a grandchild process.
 * LaunchWebBrowser checks the address, finds the opener on the search path and forks twice.
 * Success is judged from two signals: the middle child's exit code tells whether the second fork
 * worked, and a close-on-exec pipe tells whether the exec did.
 */
#include "platform/WebAddress.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace Lume::Platform {

namespace {

// The prefix must already be lower case, since only the text's letters are folded.
bool StartsWithNoCase(std::string_view text, std::string_view prefix)
{
    if (text.size() < prefix.size())
        return false;
    for (size_t i = 0; i < prefix.size(); ++i) {
        char c = text[i];
        if (c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
        if (c != prefix[i])
            return false;
    }
    return true;
}

// The opener is looked up before forking, so the child only has to exec.
std::string FindOpener()
{
    const char* path = std::getenv("PATH");
    std::string_view folders = path && *path ? path : "/usr/local/bin:/usr/bin:/bin";
    while (!folders.empty()) {
        const size_t colon = folders.find(':');
        const std::string_view folder = folders.substr(0, colon);
        folders = colon == std::string_view::npos ? std::string_view() : folders.substr(colon + 1);
        // Empty and relative entries are skipped, so the current folder is not searched: of
        // "bin::/usr/bin" only "/usr/bin" is tried.
        if (folder.empty() || folder[0] != '/')
            continue;
        std::string candidate = std::string(folder) + "/xdg-open";
        if (access(candidate.c_str(), X_OK) == 0)
            return candidate;
    }
    return {};
}

} // namespace

bool IsOpenableWebAddress(std::string_view address)
{
    size_t hostStart;
    if (StartsWithNoCase(address, "http://"))
        hostStart = 7;
    else if (StartsWithNoCase(address, "https://"))
        hostStart = 8;
    else
        return false;
    if (address.size() <= hostStart || address[hostStart] == '/')
        return false;
    for (const char c : address) {
        // Where char is signed, bytes from 0x80 up would be negative and fail the test below as
        // control characters; the cast lets UTF-8 text through.
        const auto byte = uint8_t(c);
        if (byte <= 0x20 || byte == 0x7F)
            return false;
    }
    return true;
}

bool LaunchWebBrowser(const std::string& address)
{
    if (!IsOpenableWebAddress(address))
        return false;
    const std::string opener = FindOpener();
    if (opener.empty())
        return false;
    // The pipe closes on a successful exec; a failed one writes its errno.
    int status[2];
    if (pipe2(status, O_CLOEXEC) != 0)
        return false;
    char* const argv[] = {const_cast<char*>(opener.c_str()), const_cast<char*>(address.c_str()), nullptr};
    const pid_t child = fork();
    if (child < 0) {
        close(status[0]);
        close(status[1]);
        return false;
    }
    if (child == 0) {
        // Forking twice hands the opener to init, so no zombie is left behind.
        close(status[0]);
        const pid_t grandchild = fork();
        if (grandchild == 0) {
            setsid();
            execve(argv[0], argv, environ);
            const int error = errno;
            [[maybe_unused]] const ssize_t written = write(status[1], &error, sizeof error);
            // Leaves without running exit handlers or flushing the stdio buffers copied from the
            // parent.
            _exit(127);
        }
        _exit(grandchild < 0 ? 1 : 0);
    }
    // The parent must drop its own write end, or the read below would never see the end of the
    // pipe.
    close(status[1]);
    int childStatus = 0;
    while (waitpid(child, &childStatus, 0) < 0 && errno == EINTR) {
    }
    int execError = 0;
    ssize_t got;
    while ((got = read(status[0], &execError, sizeof execError)) < 0 && errno == EINTR) {
    }
    close(status[0]);
    // Zero bytes read means the pipe closed without an error report. That also happens when the
    // second fork fails, so the exit code has to be checked as well.
    return WIFEXITED(childStatus) && WEXITSTATUS(childStatus) == 0 && got == 0;
}

} // namespace Lume::Platform
