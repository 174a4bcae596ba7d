// The commands of the pak tool: build an archive from a folder, list one, and
// unpack one into a folder. Each returns an empty string on success and
// otherwise a message that names the file at fault.
#pragma once

#include <iosfwd>
#include <string>

namespace Lume::PakTool {

// Every regular file under the folder becomes an entry named by its path below
// the folder with '\\' separators; entries are in byte order of their names.
std::string CreateArchive(const std::string& archivePath, const std::string& folder);

// One line per entry: the name, a tab and the size in bytes.
std::string ListArchive(const std::string& archivePath, std::ostream& out);

// Writes every entry below the folder. Absolute names and names that climb with
// ".." are refused before anything is written.
std::string ExtractArchive(const std::string& archivePath, const std::string& folder);

} // namespace Lume::PakTool
