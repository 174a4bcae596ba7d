// Placeholder bodies until the profile files are written: nothing is read or saved.
#include "profiles/ProfileFiles.h"

std::string ProfilePath(const std::string& base, const std::string& suffix) { return base + suffix; }
bool SaveProfileXml(const std::string&) { return false; }
bool LoadProfileXml(const std::string&) { return false; }
bool DeleteProfileFiles(const std::string&) { return false; }
bool ReadStoredProfileName(const std::string&, std::wstring&) { return false; }
bool LoadStatistics() { return false; }
bool SaveStatistics() { return false; }
