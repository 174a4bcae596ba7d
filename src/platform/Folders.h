// Where the program lives and where it keeps the player's files.
#pragma once

#include <string>

namespace Lume::Platform {

// Full path of the running executable ("/proc/self/exe" resolved), "" if unknown.
std::string ExecutablePath();
// Folder of the running executable, without a trailing separator.
std::string ExecutableFolder();
// The process's current folder, "" if it cannot be read.
std::string CurrentFolder();
bool ChangeFolder(const std::string& path);

// $XDG_DATA_HOME (default ~/.local/share).
std::string UserDataHome();
// $XDG_CONFIG_HOME (default ~/.config).
std::string UserConfigHome();

// Per-user application-data folder: UserDataHome()/company/product, created
// with mode 0700 when missing. Throws std::runtime_error naming the folder
// when it cannot be created.
std::string ApplicationDataFolder(const std::string& company, const std::string& product);

// Creates every missing level of a host path with the given mode; true when the
// folder exists afterwards.
bool CreateFolders(const std::string& path, unsigned mode = 0700);

} // namespace Lume::Platform
