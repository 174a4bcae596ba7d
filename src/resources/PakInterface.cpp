/*
 * Keeps one table of upper-case names from all mounted archives and opens, reads, seeks and
 * searches through it, going to disk when a name is not there. Mounting parses an archive first
 * and then enters its records under the mutex; opening normalizes the name, looks it up and gives
 * the handle a share of the entry. From then on a handle works without the lock, unscrambling
 * bytes from the mapped archive at its own position. Handles without an entry are passed on to the
 * C runtime. Searches report archive matches first and disk matches after them.
 */
#include "resources/PakInterface.h"

#include "common/HostPath.h"
#include "common/Log.h"
#include "common/PathUtils.h"
#include "common/StringUtils.h"
#include "platform/DirectoryListing.h"
#include "platform/MappedFile.h"

#include <algorithm>
#include <atomic>
#include <string_view>

namespace Lume {

namespace {

std::atomic<PakInterface*> gPublished{nullptr};

bool IsSeparator(char c)
{
    return c == '\\' || c == '/';
}

// Case is ignored, but only plain reading counts: "r+" or a null mode sends the open to disk.
bool IsReadMode(const char* mode)
{
    const std::string upper = StringToUpper(mode ? mode : "");
    return upper == "R" || upper == "RB" || upper == "RT";
}

std::string WithBackslashes(std::string path)
{
    std::replace(path.begin(), path.end(), '/', '\\');
    return path;
}

// Drops the current folder from the front of an absolute name under it.
std::string RelativeToCurrentFolder(const std::string& name)
{
    std::string folder = GetCurrentDir();
    if (folder.empty())
        return name;
    // The closing separator makes the comparison end at a component boundary, so the folder
    // C:\GAME does not match C:\GAMES\X.
    if (!IsSeparator(folder.back()))
        folder += '\\';
    // Compared without regard to case or slash direction, while the part returned keeps its
    // original spelling.
    if (name.size() < folder.size() || StringToUpper(WithBackslashes(name.substr(0, folder.size()))) !=
                                           StringToUpper(WithBackslashes(folder)))
        return name;
    return name.substr(folder.size());
}

// True when the output ends with a component that ".." can remove: one that is
// neither empty nor itself "..".
bool CanStepUp(const std::string& out)
{
    // The size test also keeps end - 1 below from wrapping. For "A\B\" end is 3, the previous
    // separator is at 1, and the component is "B".
    if (out.size() < 2 || out.back() != '\\')
        return false;
    const size_t end = out.size() - 1;
    const size_t previous = out.rfind('\\', end - 1);
    const size_t start = previous == std::string::npos ? 0 : previous + 1;
    const std::string_view component(out.data() + start, end - start);
    return !component.empty() && component != "..";
}

// Points at bytes that are still scrambled; each reader applies the archive's key itself.
const uint8_t* EntryBytes(const PakFile* file)
{
    return file->entry->archive->Data() + file->entry->start;
}

PakFindRecord DiskRecord(const Platform::DirectoryEntry& entry)
{
    // The modification time is the one time taken from the listing, so it fills all three time
    // fields.
    PakFindRecord record;
    record.attributes = entry.isDirectory ? PakAttributeDirectory : PakAttributeNormal;
    record.creationTime = PakFileTimeFromUnix(entry.modifiedSeconds, entry.modifiedNanoseconds);
    record.lastAccessTime = record.creationTime;
    record.lastWriteTime = record.creationTime;
    record.sizeHigh = uint32_t(entry.size >> 32);
    record.sizeLow = uint32_t(entry.size);
    record.name = entry.name;
    return record;
}

// Lists the disk matches of the criteria and reports the first.
bool StartDiskSearch(PakFindData& search, PakFindRecord& record)
{
    // Set before listing, so that later calls to FindNextFile step through these matches and never
    // return to the archive table, even when the list is empty.
    search.onDisk = true;
    const size_t slash = search.criteria.rfind('\\');
    const std::string folder = slash == std::string::npos ? "" : search.criteria.substr(0, slash);
    const std::string pattern =
        slash == std::string::npos ? search.criteria : search.criteria.substr(slash + 1);
    for (const Platform::DirectoryEntry& entry : Platform::ListDirectory(ToHostPath(folder), pattern))
        search.diskMatches.push_back(DiskRecord(entry));
    search.nextDiskMatch = 0;
    if (search.diskMatches.empty())
        return false;
    record = search.diskMatches[search.nextDiskMatch++];
    return true;
}

} // namespace

const uint8_t* PakArchive::Data() const
{
    return file->Data();
}

PakInterface::PakInterface()
{
    // The exchange succeeds only while nothing is published, so a second instance works but stays
    // unpublished.
    PakInterface* expected = nullptr;
    gPublished.compare_exchange_strong(expected, this);
}

PakInterface::~PakInterface()
{
    // Withdraws the pointer only if it is this instance. Another instance still alive is not put
    // in its place.
    PakInterface* expected = this;
    gPublished.compare_exchange_strong(expected, nullptr);
}

PakInterface* GetPakInterface()
{
    return gPublished.load();
}

// Produces the form in which FOpen and the searches look up keys. "data\sub\..\x.txt" becomes
// "DATA\X.TXT": on reaching "..", the output "data\sub\" is cut back to "data\" and the separator
// after the dots is skipped too. A ".." with nothing left to remove is kept, so "a\..\..\b" gives
// "..\B".
std::string PakInterface::NormalizeName(const std::string& original)
{
    std::string name = original;
    if (name.size() >= 2 && name[0] == '.' && name[1] == '\\')
        name.erase(0, 2);
    if ((name.size() >= 2 && name[1] == ':') || (!name.empty() && IsSeparator(name[0])))
        name = RelativeToCurrentFolder(name);

    std::string out;
    out.reserve(name.size());
    for (size_t i = 0; i < name.size();) {
        const char c = name[i];
        // Looks at the input rather than the output, so a doubled separator is still recognised
        // after a folded ".." has shortened the output.
        const bool afterSeparator = i > 0 && IsSeparator(name[i - 1]);
        if (IsSeparator(c)) {
            if (!afterSeparator)
                out += '\\';
            ++i;
            continue;
        }
        const bool parentComponent = c == '.' && afterSeparator && i + 1 < name.size() &&
                                     name[i + 1] == '.' && (i + 2 == name.size() || IsSeparator(name[i + 2]));
        if (parentComponent && CanStepUp(out)) {
            out.pop_back();
            const size_t previous = out.rfind('\\');
            out.erase(previous == std::string::npos ? 0 : previous + 1);
            i += 2;
            if (i < name.size())
                ++i;
            continue;
        }
        out += c;
        ++i;
    }
    return StringToUpper(out);
}

// The prefix is joined to the names as it stands, so a folder prefix must bring its own trailing
// backslash. Keys are upper-cased but not normalized; names and prefix must already be in the form
// NormalizeName yields for FOpen to find them.
bool PakInterface::AddPakFile(const std::string& archiveName, const std::string& prefix)
{
    std::unique_ptr<Platform::MappedFile> file = Platform::MappedFile::Open(ToHostPath(archiveName));
    // A missing archive is not an error: its names then resolve on disk.
    if (!file)
        return false;
    PakDirectory directory;
    std::string error;
    if (!ReadPakDirectory(file->Data(), file->Size(), directory, error)) {
        LogFormat("Cannot mount archive \"%s\": %s", archiveName.c_str(), error.c_str());
        return false;
    }

    auto archive = std::make_unique<PakArchive>();
    archive->key = directory.key;
    archive->file = std::move(file);
    // Entries keep this plain pointer. It stays valid when the owning pointer moves into
    // mArchives, because the archive object itself does not move.
    const PakArchive* mounted = archive.get();
    const std::string upperPrefix = StringToUpper(prefix);
    // Taken only after the file has been parsed, so opens on other threads do not wait for that
    // work.
    std::lock_guard<std::mutex> lock(mMutex);
    // The archive's own entry lets its raw bytes be read through this layer.
    mEntries[StringToUpper(archiveName)] = std::make_shared<const PakEntry>(
        PakEntry{mounted, archiveName, {}, 0, int32_t(mounted->file->Size())});
    // The narrowing of the offset loses nothing: the reader has refused archives above 0x7FFFFFFF
    // bytes and entries that run past the end.
    for (const PakDirectoryRecord& record : directory.records) {
        mEntries[upperPrefix + StringToUpper(record.name)] = std::make_shared<const PakEntry>(
            PakEntry{mounted, record.name, record.time, int32_t(record.start), record.size});
    }
    mArchives.push_back(std::move(archive));
    return true;
}

// Sharing the entry while the lock is held is what lets the handle outlive a later replacement in
// the table. Other modes skip the table, and the disk open receives the name as given, not the
// normalized key.
PakFile* PakInterface::FOpen(const std::string& name, const char* mode)
{
    if (IsReadMode(mode)) {
        const std::string key = NormalizeName(name);
        std::lock_guard<std::mutex> lock(mMutex);
        const auto found = mEntries.find(key);
        if (found != mEntries.end()) {
            PakFile* file = new PakFile;
            file->entry = found->second;
            return file;
        }
    }
    return OpenDiskFile(name, mode);
}

int PakInterface::FClose(PakFile* file)
{
    if (!file)
        return EOF;
    if (file->stream)
        std::fclose(file->stream);
    delete file;
    return 0;
}

// For entries the result is clamped to 0..size and the call succeeds. With size 100, SEEK_END and
// offset 10 give 90, while offset -5 gives 105 and is cut to 100. An unknown origin leaves the
// position where it was.
int PakInterface::FSeek(PakFile* file, long offset, int origin)
{
    if (!file)
        return -1;
    if (!file->entry)
        return SeekDiskFile(file, offset, origin);
    const int64_t size = file->entry->size;
    // Beyond this any offset ends at one end of the entry; it keeps the sums in range.
    const int64_t step = std::clamp<int64_t>(offset, -(int64_t(1) << 32), int64_t(1) << 32);
    int64_t position = file->position;
    switch (origin) {
    case SEEK_SET:
        position = step;
        break;
    case SEEK_CUR:
        position += step;
        break;
    case SEEK_END:
        position = size - step;
        break;
    default:
        break;
    }
    file->position = int32_t(std::clamp<int64_t>(position, 0, size));
    return 0;
}

int32_t PakInterface::FTell(PakFile* file)
{
    if (!file)
        return -1;
    return file->entry ? file->position : int32_t(std::ftell(file->stream));
}

size_t PakInterface::FRead(void* buffer, size_t elementSize, size_t count, PakFile* file)
{
    if (!file)
        return 0;
    if (!file->entry)
        return std::fread(buffer, elementSize, count, file->stream);
    if (elementSize == 0)
        return 0;
    // An archive mounted later may have replaced the entry with a shorter one.
    const size_t available = size_t(std::max(0, file->entry->size - file->position));
    // Comparing by division avoids overflow in elementSize * count. With 10 bytes left, elements
    // of 4 and a count of 3, all 10 bytes are copied and consumed but 2 is returned; a count of 2
    // copies just 8.
    const size_t bytes = count > available / elementSize ? available : elementSize * count;
    const uint8_t* source = EntryBytes(file) + file->position;
    uint8_t* target = static_cast<uint8_t*>(buffer);
    const uint8_t key = file->entry->archive->key;
    for (size_t i = 0; i < bytes; ++i)
        target[i] = source[i] ^ key;
    file->position += int32_t(bytes);
    return bytes / elementSize;
}

// The bytes "A\r\nB" come back as A, newline, B. The loop is needed because several carriage
// returns may follow one another, possibly up to the end.
int PakInterface::FGetC(PakFile* file)
{
    if (!file)
        return EOF;
    if (!file->entry)
        return std::fgetc(file->stream);
    const uint8_t key = file->entry->archive->key;
    while (file->position < file->entry->size) {
        const uint8_t byte = EntryBytes(file)[file->position++] ^ key;
        if (byte != '\r')
            return byte;
    }
    return EOF;
}

wchar_t PakInterface::FGetWC(PakFile* file)
{
    if (!file)
        return wchar_t(0xFFFF);
    // Only a read from position 0 may consume a byte-order signature, so seeking back to the start
    // makes it eligible again.
    return ReadWideChar(file, FTell(file) == 0);
}

int PakInterface::UnGetC(int character, PakFile* file)
{
    if (!file)
        return EOF;
    if (!file->entry)
        return std::ungetc(character, file->stream);
    // For entries the character is not stored; the position steps back one byte and the next read
    // sees the archive's own byte. After FGetC that is the byte just returned, since skipped
    // carriage returns lie before it.
    if (file->position > 0)
        --file->position;
    return character;
}

// Reads up to and including a newline, or size - 1 characters, not counting dropped carriage
// returns: "ab\r\ncd" with size 8 gives "ab\n". Null means the entry ended before anything was
// stored, and the buffer is then untouched.
char* PakInterface::FGetS(char* buffer, int size, PakFile* file)
{
    if (!file || size <= 0)
        return nullptr;
    if (!file->entry)
        return std::fgets(buffer, size, file->stream);
    const uint8_t key = file->entry->archive->key;
    int stored = 0;
    while (stored < size - 1) {
        if (file->position >= file->entry->size) {
            if (stored == 0)
                return nullptr;
            break;
        }
        const char c = char(EntryBytes(file)[file->position++] ^ key);
        if (c == '\r')
            continue;
        buffer[stored++] = c;
        if (c == '\n')
            break;
    }
    buffer[stored] = '\0';
    return buffer;
}

// An entry reports its end as soon as the position reaches its size, whereas a disk stream does so
// only after a read has run into the end.
int PakInterface::FEof(PakFile* file)
{
    if (!file)
        return 1;
    if (!file->entry)
        return std::feof(file->stream);
    return file->position >= file->entry->size ? 1 : 0;
}

// Splits the criteria at the first star and walks the keys between prefix and suffix. "DATA\*.TXT"
// also finds DATA\SUB\A.TXT, because the star spans backslashes. Criteria without a star match
// nothing here and are left to the disk search.
bool PakInterface::FindInArchives(PakFindData& search, PakFindRecord& record) const
{
    const size_t star = search.criteria.find('*');
    if (star == std::string::npos)
        return false;
    const std::string prefix = search.criteria.substr(0, star);
    const std::string suffix = search.criteria.substr(star + 1);

    std::lock_guard<std::mutex> lock(mMutex);
    auto it = mEntries.end();
    if (search.lastFound.empty()) {
        it = mEntries.lower_bound(prefix);
    } else {
        // Resuming by key instead of a kept iterator lets the lock go between calls; entries
        // mounted meanwhile are reported if they sort after this key.
        it = mEntries.find(search.lastFound);
        if (it == mEntries.end())
            return false;
        ++it;
    }
    // Keys that begin with the prefix sit together in key order.
    for (; it != mEntries.end() && it->first.compare(0, prefix.size(), prefix) == 0; ++it) {
        const std::string& key = it->first;
        // An empty suffix and ".*" both accept every key under the prefix, including names without
        // a dot.
        const bool suffixMatches = suffix.empty() || suffix == ".*" ||
                                   (key.size() >= suffix.size() &&
                                    key.compare(key.size() - suffix.size(), suffix.size(), suffix) == 0);
        if (!suffixMatches)
            continue;
        const PakEntry& entry = *it->second;
        // Only the part of the key covered by the suffix is searched for a backslash: for
        // "*\A.TXT" and DATA\A.TXT that is the last 6 characters, so the match is marked as a
        // directory. The minimum keeps the subtraction from wrapping when ".*" has accepted a
        // one-character key.
        const size_t tail = std::min(suffix.size(), key.size());
        record.attributes =
            key.find('\\', key.size() - tail) != std::string::npos ? PakAttributeDirectory : 0;
        record.creationTime = entry.time;
        record.lastAccessTime = entry.time;
        record.lastWriteTime = entry.time;
        record.sizeLow = uint32_t(entry.size);
        const size_t slash = entry.name.rfind('\\');
        record.name = slash == std::string::npos ? entry.name : entry.name.substr(slash + 1);
        search.lastFound = key;
        return true;
    }
    return false;
}

PakFindData* PakInterface::FindFirstFile(const std::string& pattern, PakFindRecord* record)
{
    auto search = std::make_unique<PakFindData>();
    search->criteria = NormalizeName(pattern);
    // The disk is listed only if no archive entry matches. A search without any match is freed
    // here; otherwise the caller owns it and must pass it to FindClose.
    if (FindInArchives(*search, *record) || StartDiskSearch(*search, *record))
        return search.release();
    return nullptr;
}

bool PakInterface::FindNextFile(PakFindData* search, PakFindRecord* record)
{
    if (!search)
        return false;
    // When the archive entries run out, the same call moves on to the disk. Nothing compares the
    // two sets, so a name present in both is reported twice.
    if (!search->onDisk)
        return FindInArchives(*search, *record) || StartDiskSearch(*search, *record);
    if (search->nextDiskMatch >= search->diskMatches.size())
        return false;
    *record = search->diskMatches[search->nextDiskMatch++];
    return true;
}

bool PakInterface::FindClose(PakFindData* search)
{
    delete search;
    return true;
}

} // namespace Lume
