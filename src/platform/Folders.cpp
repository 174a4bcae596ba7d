/*
 * Finds folders on a POSIX host and creates missing ones. User folders are put together as strings
 * from the environment, and of the functions here ApplicationDataFolder alone goes on to create
 * its result, through CreateFolders. UserDataHome and UserConfigHome can therefore name a folder
 * that does not exist. Nothing is cached, so a later change of environment or current folder shows
 * in the next call.
 */
#include "platform/Folders.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace Lume::Platform {

namespace {

std::string HomeFolder()
{
    const char* home = std::getenv("HOME");
    return home && *home ? home : "/tmp";
}

std::string EnvFolder(const char* name, const char* fallbackBelowHome)
{
    const char* value = std::getenv(name);
    // The base-directory rules ignore relative paths.
    if (value && value[0] == '/')
        return value;
    return HomeFolder() + "/" + fallbackBelowHome;
}

} // namespace

std::string ExecutablePath()
{
    std::vector<char> buffer(256);
    for (;;) {
        const ssize_t length = readlink("/proc/self/exe", buffer.data(), buffer.size());
        if (length < 0)
            return "";
        // readlink cuts a long path short without an error and adds no terminator, so a result
        // that fills the buffer may be incomplete: the size doubles, 256 to 512 and on, until room
        // is left over.
        if (size_t(length) < buffer.size())
            return std::string(buffer.data(), size_t(length));
        buffer.resize(buffer.size() * 2);
    }
}

std::string ExecutableFolder()
{
    const std::string path = ExecutablePath();
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    // The root keeps its slash: "/run" gives "/", while "/opt/game/run" gives "/opt/game".
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string CurrentFolder()
{
    std::vector<char> buffer(256);
    while (!getcwd(buffer.data(), buffer.size())) {
        if (errno != ERANGE)
            return "";
        buffer.resize(buffer.size() * 2);
    }
    return buffer.data();
}

bool ChangeFolder(const std::string& path)
{
    return chdir(path.c_str()) == 0;
}

std::string UserDataHome()
{
    return EnvFolder("XDG_DATA_HOME", ".local/share");
}

std::string UserConfigHome()
{
    return EnvFolder("XDG_CONFIG_HOME", ".config");
}

bool CreateFolders(const std::string& path, unsigned mode)
{
    if (path.empty())
        return false;
    size_t pos = 0;
    while (pos != std::string::npos) {
        pos = path.find('/', pos + 1);
        const std::string level = path.substr(0, pos);
        if (level.empty())
            continue;
        // mkdir makes one level at a time, so "/a/b/c" tries "/a", "/a/b" and "/a/b/c" in turn; a
        // level that exists already is no failure.
        if (mkdir(level.c_str(), mode) != 0 && errno != EEXIST)
            return false;
    }
    struct stat info {};
    // mkdir reports EEXIST for a plain file too, so this check is what proves that a folder stands
    // there.
    return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

std::string ApplicationDataFolder(const std::string& company, const std::string& product)
{
    std::string folder = UserDataHome();
    if (!company.empty())
        folder += "/" + company;
    if (!product.empty())
        folder += "/" + product;
    if (!CreateFolders(folder, 0700))
        throw std::runtime_error("cannot create the data folder \"" + folder + "\": " + std::strerror(errno));
    return folder;
}

} // namespace Lume::Platform
