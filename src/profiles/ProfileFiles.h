// The player's profile on disk: "<base>.xml" holds the record and
// "<base>_wide_strings.xml" the name and the wide-text variables, both in the
// application-data folder. A base is a plain file name ("Profile_01"); anything
// with a separator, "." or ".." is refused.
#pragma once

#include <string>

class PlayerProfile;

// The application-data folder + base + suffix.
std::string ProfilePath(const std::string& base, const std::string& suffix);

// Writes the active profile under the base; true only when both files are in place.
bool SaveProfileXml(const std::string& base);
// Reads a profile and makes it the active one; the previous one stays on failure.
bool LoadProfileXml(const std::string& base);
// Removes ".locsave", the wide file, then ".xml"; a missing file is fine.
bool DeleteProfileFiles(const std::string& base);
// Reads only the player's name from the wide file.
bool ReadStoredProfileName(const std::string& base, std::wstring& name);

// The run-wide statistics file, "Stats.dat" in the application-data folder.
bool LoadStatistics();
bool SaveStatistics();
