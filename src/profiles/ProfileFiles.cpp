// The profile's two XML documents and the statistics file. Writing uses Boost's
// own XML archives with their default flags on classic-locale streams, so the
// files are the same bytes whatever the process locale; reading uses the
// guarded readers. Trophies are read through the exports of TrophyKinds.cpp.
#include "profiles/ProfileFiles.h"

#include "common/HostPath.h"
#include "common/Log.h"
#include "common/PathUtils.h"
#include "profiles/PlayerProfile.h"
#include "profiles/ProfileHost.h"
#include "registry/SavedState.h"
#include "registry/XmlArchive.h"

#include <boost/archive/xml_oarchive.hpp>
#include <boost/archive/xml_woarchive.hpp>
#include <boost/serialization/map.hpp>
#include <boost/serialization/nvp.hpp>
#include <boost/serialization/shared_ptr.hpp>
#include <boost/serialization/string.hpp>
#include <boost/serialization/vector.hpp>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <locale>
#include <map>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <system_error>
#include <vector>

using boost::serialization::make_nvp;

namespace {

namespace fs = std::filesystem;

// The suffix tells the files of one base apart: base "Profile_01" gives "Profile_01.xml",
// "Profile_01_wide_strings.xml" and "Profile_01.locsave".
constexpr const char* kRecordSuffix = ".xml";
constexpr const char* kWideSuffix = "_wide_strings.xml";
constexpr const char* kLocationStateSuffix = ".locsave";
constexpr const char* kStatisticsName = "Stats.dat";

// Null selects the platform's atomic write, so nothing has to be installed before the first save.
ProfileFileWriter gWriter = nullptr;

// Mode 0600 lets only the owning user read and write the file.
Lume::Platform::AtomicWriteResult WriteDurably(const std::string& path, std::string_view bytes)
{
    return (gWriter ? gWriter : &Lume::Platform::WriteFileAtomically)(path, bytes, 0600);
}

// Paths are built only from a plain file name: which names exist and how they
// are numbered is the chooser's business. An empty base is a profile that was
// never given files, refused without a word.
bool IsPlainBase(const std::string& base, const char* operation)
{
    if (base.empty())
        return false;
    // Both separators are refused on every host, so "a\b" fails even where a backslash is an
    // ordinary character. A NUL would end the path early wherever it is passed on as a C string.
    const bool plain = base != "." && base != ".." && base.find_first_of("/\\") == std::string::npos &&
                       base.find('\0') == std::string::npos;
    if (!plain)
        Lume::LogFormat("%s: profile name \"%s\" is not a plain file name\n", operation, base.c_str());
    return plain;
}

// With an empty folder ProfilePath would work on the bare file name, with nothing to say where the
// file belongs, so every operation asks here first.
bool HasDataFolder(const char* operation)
{
    if (!Lume::GetAppDataFolder().empty())
        return true;
    Lume::LogFormat("%s: there is no application-data folder\n", operation);
    return false;
}

// Missing is kept apart from Failed because callers treat it as an ordinary state: LoadProfileXml
// then returns before it touches the pop-ups, and LoadStatistics takes it for a first run.
enum class ReadResult { Read, Missing, Failed };

// Reads a whole regular file; anything larger than a saved state may be is
// refused before it is read. Failures other than a missing file are logged.
ReadResult ReadWholeFile(const std::string& path, std::vector<std::uint8_t>& bytes)
{
    std::error_code error;
    const fs::file_status status = fs::status(path, error);
    // Tested before the error code, because status may set that code for a missing path as well;
    // the other order would log every first run as a failure.
    if (status.type() == fs::file_type::not_found)
        return ReadResult::Missing;
    if (error) {
        Lume::LogFormat("%s: cannot be read: %s\n", path.c_str(), error.message().c_str());
        return ReadResult::Failed;
    }
    // status follows links, so a link to a regular file passes. A folder or a pipe stops here,
    // before anything asks for its size or opens it.
    if (status.type() != fs::file_type::regular) {
        Lume::LogFormat("%s: is not a regular file\n", path.c_str());
        return ReadResult::Failed;
    }
    const std::uintmax_t size = fs::file_size(path, error);
    if (error) {
        Lume::LogFormat("%s: cannot be read: %s\n", path.c_str(), error.message().c_str());
        return ReadResult::Failed;
    }
    // A file of exactly the limit is still accepted. The test also bounds the allocation made by
    // the resize below.
    if (size > Lume::kMaxSavedStateBytes) {
        Lume::LogFormat("%s: file of %ju bytes is too large\n", path.c_str(), size);
        return ReadResult::Failed;
    }
    std::ifstream in(path, std::ios::binary);
    // The resize fits the buffer to this file, so a caller may pass one that was used before:
    // after a record of 5000 bytes, a wide file of 300 leaves exactly 300.
    bytes.resize(static_cast<std::size_t>(size));
    // A read that ends short of the measured size counts as failed, so a file cut in the meantime
    // is not taken as whole. An empty file succeeds with no bytes, and the archive reader has to
    // judge it.
    if (!in || !in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()))) {
        Lume::LogFormat("%s: cannot be read: %s\n", path.c_str(), std::strerror(errno));
        return ReadResult::Failed;
    }
    return ReadResult::Read;
}

// Removes a file; a missing one is fine.
bool RemoveFile(const std::string& path, const char* operation)
{
    std::error_code error;
    fs::remove(path, error);
    if (!error || error == std::errc::no_such_file_or_directory)
        return true;
    Lume::LogFormat("%s: cannot delete %s: %s\n", operation, path.c_str(), error.message().c_str());
    return false;
}

// To Boost a null shared_ptr is a valid value, so a well-formed record can bring one in. The
// message counts entries from 0 and goes out with the archive's current offset.
template <class Archive>
void CheckNoEmptyTrophy(Archive& ar, const std::vector<std::shared_ptr<Trophy>>& trophies)
{
    for (std::size_t i = 0; i < trophies.size(); ++i) {
        if (!trophies[i])
            Lume::ArchiveGuard::Refuse("trophy " + std::to_string(i) + " is empty", ar.GetOffset());
    }
}

} // namespace

// One body serves both directions: the & operator writes with a saving archive and reads with a
// loading one. The order and names of the fields are therefore the file format, and changing them
// breaks existing records. The version is ignored, so a field added here would be expected in
// older files too. The name and the wide texts are absent because they go into the second
// document.
template <class Archive>
void PlayerProfile::serialize(Archive& ar, const unsigned int)
{
    ar& make_nvp("mfActiveTime", mfActiveTime);
    ar& make_nvp("miPoints", miPoints);
    ar& make_nvp("msCurLocation", msCurLocation);
    ar& make_nvp("mbFullscreen", mbFullscreen);
    ar& make_nvp("mfSoundVolume", mfSoundVolume);
    ar& make_nvp("mfMusicVolume", mfMusicVolume);
    ar& make_nvp("m_customCursor", m_customCursor);
    ar& make_nvp("mTrophies", mTrophies);
    // Must be if constexpr: Boost's saving archive has no GetOffset, so the call would not compile
    // for it under a plain if.
    if constexpr (Archive::is_loading::value)
        CheckNoEmptyTrophy(ar, mTrophies);
    ar& make_nvp("m_completedGames", m_completedGames);
    ar& make_nvp("m_vars", m_vars);
    // Stays after mTrophies, since loading has put new trophy objects there by now. It runs on
    // every save as well.
    RewireStatsListeners();
}

// The template's body is visible only in this source file, so these two instantiations are what
// other code can link against. A further archive type needs its own line here.
template void PlayerProfile::serialize(boost::archive::xml_oarchive&, const unsigned int);
template void PlayerProfile::serialize(Lume::XmlIArchive&, const unsigned int);

// No separator is added, so the folder text has to end with one. The base is not checked either;
// the operations below call IsPlainBase before they come here.
std::string ProfilePath(const std::string& base, const std::string& suffix)
{
    return Lume::ToHostPath(Lume::GetAppDataFolder() + base + suffix);
}

void SetProfileFileWriter(ProfileFileWriter writer)
{
    gWriter = writer;
}

// The path is used as given, without the plain-name check, so the caller answers for it.
Lume::Platform::AtomicWriteResult WriteProfileFile(const std::string& path, std::string_view bytes)
{
    return WriteDurably(path, bytes);
}

// --- Documents in memory ---------------------------------------------------

bool WriteProfileDocuments(PlayerProfile& profile, std::string& record, std::string& wideStrings)
{
    // Both strings are emptied here and whatever was filled is emptied again on failure, so an
    // answer of false leaves two empty strings and no half of a profile.
    record.clear();
    wideStrings.clear();
    try {
        std::ostringstream out;
        out.imbue(std::locale::classic());
        {
            // The inner block matters: the archive writes its closing tag in its destructor, so
            // taking the text while it still lives would give a truncated document.
            boost::archive::xml_oarchive archive(out);
            // Boost casts the const away to call the non-const serialize, so RewireStatsListeners
            // runs on the live profile, not on a copy.
            const PlayerProfile& saved = profile;
            archive << make_nvp("profile", saved);
        }
        record = std::move(out).str();
        // XML allows no NUL character; the reader refuses a file holding one.
        if (record.find('\0') != std::string::npos)
            throw std::invalid_argument("a text holds a NUL character");
    } catch (const std::exception& error) {
        Lume::LogFormat("Save failed\n");
        Lume::LogFormat("profile record: %s\n", error.what());
        record.clear();
        return false;
    }
    try {
        std::wostringstream out;
        out.imbue(std::locale::classic());
        {
            boost::archive::xml_woarchive archive(out);
            const PlayerProfile& saved = profile;
            // The name has to stay first, because ReadStoredProfileName reads this element and
            // then stops.
            archive << make_nvp("name", saved.mwsName);
            archive << make_nvp("wide_strings", saved.m_wideStrings);
        }
        // The wide stream holds characters, not bytes, so encoding is a step of its own. It sits
        // inside the try so that an exception from it also ends as a failed save.
        wideStrings = Lume::EncodeUtf8(std::move(out).str());
        if (wideStrings.find('\0') != std::string::npos)
            throw std::invalid_argument("a text holds a NUL character");
    } catch (const std::exception& error) {
        Lume::LogFormat("Save failed - wide strings\n");
        Lume::LogFormat("profile wide strings: %s\n", error.what());
        // The record was built without trouble, but it is dropped so that a caller cannot store it
        // without its wide texts.
        record.clear();
        wideStrings.clear();
        return false;
    }
    return true;
}

// Fields go straight into the given profile, so a failure midway can leave it partly filled. Pass
// a fresh one and discard it on false.
bool ReadProfileRecord(std::span<const std::uint8_t> bytes, const std::string& source, PlayerProfile& profile)
{
    const bool read = Lume::LoadXmlFromBytes(bytes, source, [&](Lume::XmlIArchive& archive) {
        archive >> make_nvp("profile", profile);
        archive.ReadEnd();
    });
    if (!read)
        Lume::LogFormat("Load failed\n");
    return read;
}

bool ReadProfileWideStrings(std::span<const std::uint8_t> bytes, const std::string& source, PlayerProfile& profile)
{
    // Unlike the record, this document is read into locals and moved over only at the end, so a
    // failure leaves the profile's name and wide texts as they were.
    std::wstring name;
    std::map<std::string, std::wstring> wideStrings;
    const bool read = Lume::LoadWideXmlFromBytes(bytes, source, [&](Lume::XmlWIArchive& archive) {
        archive >> make_nvp("name", name);
        archive >> make_nvp("wide_strings", wideStrings);
        archive.ReadEnd();
    });
    if (!read) {
        Lume::LogFormat("Load failed - wide strings\n");
        return false;
    }
    profile.mwsName = std::move(name);
    profile.m_wideStrings = std::move(wideStrings);
    return true;
}

// --- Files -------------------------------------------------------------------

bool SaveProfileXml(const std::string& base)
{
    const char* operation = "Saving the profile";
    if (!IsPlainBase(base, operation) || !HasDataFolder(operation))
        return false;
    // Having no active profile is answered with false and without a log line.
    const std::shared_ptr<PlayerProfile> profile = GetActiveProfile();
    if (!profile)
        return false;
    ProfileHost* host = GetProfileHost();
    // The record is built from the profile, so the host's current settings have to be copied in
    // before that. Fullscreen is stored as the opposite of the host's windowed flag. Without a
    // host the profile's own values are saved.
    if (host) {
        profile->SetMusicVolume(host->GetMusicVolume());
        profile->SetSoundVolume(host->GetEffectsVolume());
        profile->SetFullscreen(!host->GetWindowed());
        profile->SetCustomCursor(host->GetCustomCursors());
    }

    std::string record;
    std::string wideStrings;
    // Both documents are complete in memory before the first write, so an error while building
    // either one touches no file.
    if (!WriteProfileDocuments(*profile, record, wideStrings))
        return false;
    // Wide texts first: an interruption between the two leaves at worst wide
    // texts that the old record does not use.
    const auto wideWritten = WriteDurably(ProfilePath(base, kWideSuffix), wideStrings);
    if (!wideWritten) {
        Lume::LogFormat("Save failed - wide strings\n");
        Lume::LogFormat("%s\n", wideWritten.message.c_str());
        return false;
    }
    // If this write fails on a first save, a wide file exists without a record, and LoadProfileXml
    // treats that as no profile at all.
    const auto recordWritten = WriteDurably(ProfilePath(base, kRecordSuffix), record);
    if (!recordWritten) {
        Lume::LogFormat("Save failed\n");
        Lume::LogFormat("%s\n", recordWritten.message.c_str());
        return false;
    }
    // Set only after both writes, so a failed save under a new base does not tie the profile to
    // files that are not there.
    profile->SetFileBase(base);
    if (host)
        host->ReloadNotebook();
    return true;
}

bool LoadProfileXml(const std::string& base)
{
    const char* operation = "Loading the profile";
    if (!IsPlainBase(base, operation) || !HasDataFolder(operation))
        return false;
    const std::string recordPath = ProfilePath(base, kRecordSuffix);
    std::vector<std::uint8_t> bytes;
    const ReadResult recordRead = ReadWholeFile(recordPath, bytes);
    // Silent on purpose for the caller: no log line, and the pop-ups and the active profile stay
    // untouched.
    if (recordRead == ReadResult::Missing)
        return false;

    // The file is there: pop-ups queued for the previous profile go.
    ProfileHost* host = GetProfileHost();
    if (host)
        host->ClearNoticeQueue();
    if (recordRead == ReadResult::Failed) {
        Lume::LogFormat("Load failed\n");
        return false;
    }
    // Everything is read into this object, and the active profile is not replaced until both
    // documents have been accepted.
    auto fresh = std::make_shared<PlayerProfile>();
    if (!ReadProfileRecord(bytes, recordPath, *fresh))
        return false;

    const std::string widePath = ProfilePath(base, kWideSuffix);
    const ReadResult wideRead = ReadWholeFile(widePath, bytes);
    // A record without its wide file is an error, not an absent profile. ReadWholeFile says
    // nothing about a missing file, so the reason is logged here.
    if (wideRead == ReadResult::Missing)
        Lume::LogFormat("%s: missing, so the profile cannot be loaded\n", widePath.c_str());
    if (wideRead != ReadResult::Read) {
        Lume::LogFormat("Load failed - wide strings\n");
        return false;
    }
    if (!ReadProfileWideStrings(bytes, widePath, *fresh))
        return false;

    // Neither document stores the base, so it comes from the argument, and it is set before others
    // can see the profile.
    fresh->SetFileBase(base);
    // Comes before the calls to the host, so that whatever asks for the active profile during them
    // gets the new one.
    SetActiveProfile(fresh);
    if (host) {
        host->ReloadNotebook();
        host->SetMusicVolume(fresh->GetMusicVolume());
        host->SetEffectsVolume(fresh->GetSoundVolume());
        host->SetCustomCursors(fresh->GetCustomCursor());
        // The two flags are opposites, so equal values mean that the host disagrees with the
        // profile. Fullscreen true with windowed true calls SetWindowed(false); fullscreen true
        // with windowed false makes no call, which spares a needless mode switch.
        if (fresh->GetFullscreen() == host->GetWindowed())
            host->SetWindowed(!fresh->GetFullscreen());
    }
    return true;
}

// The chain stops at the first file that cannot be removed, so the record survives and the profile
// can still be found. Calling again is fine, since files already gone count as removed.
bool DeleteProfileFiles(const std::string& base)
{
    const char* operation = "Deleting the profile";
    if (!IsPlainBase(base, operation) || !HasDataFolder(operation))
        return false;
    // The record goes last: it is what marks the number as taken.
    return RemoveFile(ProfilePath(base, kLocationStateSuffix), operation) &&
           RemoveFile(ProfilePath(base, kWideSuffix), operation) &&
           RemoveFile(ProfilePath(base, kRecordSuffix), operation);
}

bool ReadStoredProfileName(const std::string& base, std::wstring& name)
{
    const char* operation = "Reading the profile name";
    if (!IsPlainBase(base, operation) || !HasDataFolder(operation))
        return false;
    const std::string path = ProfilePath(base, kWideSuffix);
    std::vector<std::uint8_t> bytes;
    if (ReadWholeFile(path, bytes) != ReadResult::Read)
        return false;
    std::wstring stored;
    // ReadEnd is not called, because the wide texts still follow the name. The caller's string is
    // assigned only after success.
    if (!Lume::LoadWideXmlFromBytes(bytes, path,
                                    [&](Lume::XmlWIArchive& archive) { archive >> make_nvp("name", stored); }))
        return false;
    name = std::move(stored);
    return true;
}

// Clears the variables and the current location, then removes the saved location state. Trophies,
// points, completed games and wide texts are not cleared here.
bool PlayerProfile::ResetGameProgress()
{
    m_vars.clear();
    msCurLocation.clear();
    // The profile is saved first: when that fails, the old profile still
    // names a location whose state file is there. Without a host nothing
    // saves profiles, and the state goes as before.
    ProfileHost* host = GetProfileHost();
    if (host && !host->SaveActiveProfile())
        return false;
    // An empty base means that the profile never had a state file, so there is nothing to remove
    // and the reset still succeeds.
    if (IsPlainBase(msFileBase, "Resetting the game") && HasDataFolder("Resetting the game"))
        return RemoveFile(ProfilePath(msFileBase, kLocationStateSuffix), "Resetting the game");
    return true;
}

// --- Statistics --------------------------------------------------------------

std::string StatisticsPath()
{
    return Lume::ToHostPath(Lume::GetAppDataFolder() + kStatisticsName);
}

bool LoadStatistics(TStatistics& statistics)
{
    if (!HasDataFolder("Loading the statistics"))
        return false;
    const std::string path = StatisticsPath();
    std::vector<std::uint8_t> bytes;
    const ReadResult read = ReadWholeFile(path, bytes);
    if (read == ReadResult::Missing)
        return false;
    // A separate object keeps the caller's statistics unchanged unless the whole file was decoded.
    TStatistics fresh;
    // Decoding is tried only on a complete read. The source text is worded so that the loader's
    // message also announces the removal below.
    if (read == ReadResult::Read &&
        Lume::LoadFromBytes(bytes, path + " is damaged and is deleted",
                            [&](Lume::BinaryIArchive& archive) { archive >> fresh; })) {
        statistics = fresh;
        return true;
    }
    // Nothing in it is worth keeping; the next save writes a fresh one.
    RemoveFile(path, "Loading the statistics");
    return false;
}

bool SaveStatistics(const TStatistics& statistics)
{
    if (!HasDataFolder("Saving the statistics"))
        return false;
    const std::string path = StatisticsPath();
    std::vector<std::uint8_t> bytes;
    // The archive is finished in memory first, so a failure here never reaches the existing file.
    if (!Lume::SaveToBytes(bytes, path, [&](Lume::BinaryOArchive& archive) { archive << statistics; }))
        return false;
    // The explicit length matters: the archive is binary, and a zero byte in it must not end the
    // data.
    const auto written =
        WriteDurably(path, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
    if (!written) {
        Lume::LogFormat("Saving the statistics: %s\n", written.message.c_str());
        return false;
    }
    return true;
}
