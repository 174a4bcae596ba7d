// The player's profile on disk: "<base>.xml" holds the record and
// "<base>_wide_strings.xml" the name and the wide-text variables, both in the
// application-data folder. A base is a plain file name ("Profile_01"); anything
// with a separator, "." or ".." is refused. Both documents are built in memory
// and written through the durable write, the wide one first; a file is read
// whole, checked as it is read, into a fresh profile that becomes active only
// when everything was read.
#pragma once

#include "platform/AtomicFile.h"

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

class PlayerProfile;

// The application-data folder + base + suffix, as a host path.
std::string ProfilePath(const std::string& base, const std::string& suffix);

// Writes the active profile under the base; true only when both files are in place.
bool SaveProfileXml(const std::string& base);
// Reads a profile and makes it the active one; the previous one stays on failure.
bool LoadProfileXml(const std::string& base);
// Removes ".locsave", the wide file, then ".xml"; a missing file is fine.
bool DeleteProfileFiles(const std::string& base);
// Reads only the player's name from the wide file.
bool ReadStoredProfileName(const std::string& base, std::wstring& name);

// The two documents of a profile in memory. WriteProfileDocuments fills both or
// answers false with the save's log line; the readers fill a fresh profile, the
// wide one its name too, and answer false with the load's log lines. source
// names the file in those lines.
bool WriteProfileDocuments(PlayerProfile& profile, std::string& record, std::string& wideStrings);
bool ReadProfileRecord(std::span<const std::uint8_t> bytes, const std::string& source, PlayerProfile& profile);
bool ReadProfileWideStrings(std::span<const std::uint8_t> bytes, const std::string& source, PlayerProfile& profile);

// The durable write every profile and statistics file goes through. Tests put
// one in that fails; null puts Lume::Platform::WriteFileAtomically back.
using ProfileFileWriter = Lume::Platform::AtomicWriteResult (*)(const std::string& path, std::string_view bytes,
                                                                 unsigned mode);
void SetProfileFileWriter(ProfileFileWriter writer);
// Writes a file of the profile (its location state too) through that durable write.
Lume::Platform::AtomicWriteResult WriteProfileFile(const std::string& path, std::string_view bytes);

// The application-wide statistics, shared by all profiles; no fields yet.
class TStatistics {
public:
    template <class Archive>
    void serialize(Archive&, const unsigned int)
    {
    }
};

// "Stats.dat" in the application-data folder. A missing file is the first run;
// a damaged one is deleted with one log line, so that the next save writes a
// fresh one. A failed save logs and leaves the old file.
std::string StatisticsPath();
bool LoadStatistics(TStatistics& statistics);
bool SaveStatistics(const TStatistics& statistics);
