// The process-wide archive file system: mounts game-data archives and serves
// stdio-like reads of their entries, falling back to disk for every other name.
#pragma once

#include "resources/PakFile.h"
#include "resources/PakFormat.h"

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace Lume {

namespace Platform {
class MappedFile;
}

constexpr uint32_t PakAttributeDirectory = 0x10;
constexpr uint32_t PakAttributeNormal = 0x80;

// One mounted archive; the view stays mapped for the life of the interface.
struct PakArchive {
    std::unique_ptr<Platform::MappedFile> file;
    uint8_t key = 0;
    const uint8_t* Data() const;
};

struct PakEntry {
    const PakArchive* archive = nullptr;
    // As stored in the directory: case kept, no mount prefix.
    std::string name;
    PakFileTime time;
    int32_t start = 0;
    int32_t size = 0;
};

// What a search reports for each match.
struct PakFindRecord {
    uint32_t attributes = 0;
    PakFileTime creationTime;
    PakFileTime lastAccessTime;
    PakFileTime lastWriteTime;
    uint32_t sizeHigh = 0;
    uint32_t sizeLow = 0;
    // The part of the name after its last backslash.
    std::string name;
};

// A search in progress: first the archive entries in key order, then the disk.
struct PakFindData {
    std::string criteria;
    // Key of the last archive entry reported; empty before the first.
    std::string lastFound;
    bool onDisk = false;
    std::vector<PakFindRecord> diskMatches;
    size_t nextDiskMatch = 0;
};

class PakInterfaceBase {
public:
    virtual PakFile* FOpen(const std::string& name, const char* mode) = 0;
    virtual int FClose(PakFile* file) = 0;
    virtual int FSeek(PakFile* file, long offset, int origin) = 0;
    virtual int32_t FTell(PakFile* file) = 0;
    virtual size_t FRead(void* buffer, size_t elementSize, size_t count, PakFile* file) = 0;
    virtual int FGetC(PakFile* file) = 0;
    virtual wchar_t FGetWC(PakFile* file) = 0;
    virtual int UnGetC(int character, PakFile* file) = 0;
    virtual char* FGetS(char* buffer, int size, PakFile* file) = 0;
    virtual int FEof(PakFile* file) = 0;
    // Null when nothing matches.
    virtual PakFindData* FindFirstFile(const std::string& pattern, PakFindRecord* record) = 0;
    virtual bool FindNextFile(PakFindData* search, PakFindRecord* record) = 0;
    virtual bool FindClose(PakFindData* search) = 0;

protected:
    ~PakInterfaceBase() = default;
};

// Each open handle keeps its own position and its own entry, and mapped archives
// are only read, so different handles may be read on different threads at once
// (songs are decoded on the mixing thread). Mounting changes the entry table
// under a lock; an open handle whose entry is replaced goes on reading the
// entry it opened.
class PakInterface final : public PakInterfaceBase {
public:
    // The first instance alive becomes the one GetPakInterface returns.
    PakInterface();
    ~PakInterface();
    PakInterface(const PakInterface&) = delete;
    PakInterface& operator=(const PakInterface&) = delete;

    // Mounts an archive; its entries are found under the prefix followed by
    // their names. A later archive's entry replaces an earlier one of the same
    // key. On failure nothing of the archive is registered.
    bool AddPakFile(const std::string& archiveName, const std::string& prefix);

    // Upper case, '\\' separators, no doubled separators, "x\\.." folded away,
    // and names under the current folder made relative to it.
    static std::string NormalizeName(const std::string& name);

    PakFile* FOpen(const std::string& name, const char* mode) override;
    int FClose(PakFile* file) override;
    // Origin 2 counts a positive offset back from the end.
    int FSeek(PakFile* file, long offset, int origin) override;
    int32_t FTell(PakFile* file) override;
    size_t FRead(void* buffer, size_t elementSize, size_t count, PakFile* file) override;
    // Entries skip carriage returns.
    int FGetC(PakFile* file) override;
    wchar_t FGetWC(PakFile* file) override;
    int UnGetC(int character, PakFile* file) override;
    // Entries drop carriage returns.
    char* FGetS(char* buffer, int size, PakFile* file) override;
    int FEof(PakFile* file) override;
    PakFindData* FindFirstFile(const std::string& pattern, PakFindRecord* record) override;
    bool FindNextFile(PakFindData* search, PakFindRecord* record) override;
    bool FindClose(PakFindData* search) override;

    // The next archive entry after search.lastFound that matches its criteria.
    bool FindInArchives(PakFindData& search, PakFindRecord& record) const;

private:
    // Guards the two tables; the archives themselves stay mapped until the end.
    mutable std::mutex mMutex;
    std::vector<std::unique_ptr<PakArchive>> mArchives;
    std::map<std::string, std::shared_ptr<const PakEntry>> mEntries;
};

// The published instance, or null when none exists.
PakInterface* GetPakInterface();

} // namespace Lume
