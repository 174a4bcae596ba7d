/*
 * Keeps typed values under backslash-separated key paths in memory and saves the whole map when it
 * changes. Reads and changes share one lock; changes go through Modify, which calls the derived
 * class's Save at once or, while batching, leaves that to Flush. The memory store saves into a
 * copy, and the file store into a file below the user's configuration folder, which it loads when
 * constructed. A store without a usable path is disabled, and its reads and changes report false.
 */
#include "platform/SettingsStore.h"

#include "platform/AtomicFile.h"
#include "platform/FileSystem.h"
#include "platform/Folders.h"
#include "platform/Log.h"
#include "platform/SettingsFormat.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <cstdio>
#include <fcntl.h>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>

namespace Lume::Platform {

namespace {

constexpr char kSeparator = '\\';
constexpr const char* kFileName = "settings.conf";
// Far beyond any real settings file; a bigger one is treated as damaged.
constexpr size_t kMaxFileBytes = 4 << 20;

// Changes only A to Z, whatever the locale; bytes of other alphabets stay as they are.
unsigned char LowerAscii(unsigned char c)
{
    return c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c;
}

// The path "\a\\b\" gives "a" and "b"; an empty path gives no levels.
std::vector<std::string> SplitLevels(std::string_view path)
{
    std::vector<std::string> levels;
    size_t start = 0;
    while (start <= path.size()) {
        size_t end = path.find(kSeparator, start);
        if (end == std::string_view::npos)
            end = path.size();
        // Doubled, leading and trailing separators name no level.
        if (end > start)
            levels.emplace_back(path.substr(start, end - start));
        start = end + 1;
    }
    return levels;
}

std::string JoinLevels(const std::vector<std::string>& levels)
{
    std::string path;
    for (const std::string& level : levels) {
        if (!path.empty())
            path += kSeparator;
        path += level;
    }
    return path;
}

// Gives differently written paths one form, so "\a\\b\" and "a\b" find the same key. Letter case
// is left alone; the comparison deals with that.
std::string NormalizeKey(std::string_view keyPath)
{
    return JoinLevels(SplitLevels(keyPath));
}

struct ValueAddress {
    std::string key;
    std::string name;
};

// Splits at the last separator: "a\b\v" is the value "v" in the key "a\b". Without a separator the
// value lies in the root key, and a trailing separator gives the empty value name.
ValueAddress SplitValuePath(std::string_view valuePath)
{
    const size_t last = valuePath.rfind(kSeparator);
    if (last == std::string_view::npos)
        return {"", std::string(valuePath)};
    return {NormalizeKey(valuePath.substr(0, last)), std::string(valuePath.substr(last + 1))};
}

// True for exactly one level below the parent: with the parent "a", the candidate "A\b" counts,
// but "ab" and "a\b\c" do not. The root's children are the names without a separator.
bool IsDirectChild(std::string_view parent, std::string_view candidate)
{
    if (parent.empty())
        return !candidate.empty() && candidate.find(kSeparator) == std::string_view::npos;
    if (candidate.size() <= parent.size() + 1 || candidate[parent.size()] != kSeparator)
        return false;
    // Neither being less than the other means equal apart from ASCII case.
    if (SettingNameLess()(candidate.substr(0, parent.size()), parent) ||
        SettingNameLess()(parent, candidate.substr(0, parent.size())))
        return false;
    return candidate.find(kSeparator, parent.size() + 1) == std::string_view::npos;
}

// Returned for a pipe, device, socket or folder where the file should be.
constexpr int kNotRegularFile = -1;

// errno of the failure, EFBIG for a file beyond kMaxFileBytes, kNotRegularFile,
// 0 on success. Only a regular file is opened: opening a pipe would wait for a
// writer, and opening a device may do anything.
int ReadWholeFile(const std::string& path, std::string& content)
{
    struct stat info {};
    if (stat(path.c_str(), &info) != 0)
        return errno;
    if (!S_ISREG(info.st_mode))
        return kNotRegularFile;
    // O_NONBLOCK keeps open from waiting if a pipe has taken the file's place since the stat
    // above.
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0)
        return errno;
    // Checked again on what was opened, in case the file was swapped meanwhile.
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        close(fd);
        return kNotRegularFile;
    }
    int error = 0;
    char buffer[16384];
    for (;;) {
        const ssize_t count = read(fd, buffer, sizeof buffer);
        // A read interrupted by a signal has lost nothing and is simply repeated.
        if (count < 0 && errno == EINTR)
            continue;
        if (count < 0) {
            error = errno;
            break;
        }
        if (count == 0)
            break;
        // Checked while reading, so a file that grows meanwhile is still stopped; exactly
        // kMaxFileBytes is allowed. On an error content may hold a part of the file.
        if (content.size() + size_t(count) > kMaxFileBytes) {
            error = EFBIG;
            break;
        }
        content.append(buffer, size_t(count));
    }
    close(fd);
    return error;
}

// Each level becomes one folder, so a name that would lead elsewhere, contain a slash or be cut
// short at a zero byte is refused.
bool IsUsableFolderName(const std::string& level)
{
    return level != "." && level != ".." && level.find('/') == std::string::npos &&
           level.find('\0') == std::string::npos;
}

} // namespace

// Orders names without regard to ASCII case and puts a shorter name before a longer one that
// begins with it: "AB" and "ab" are equivalent, and both precede "abc". Bytes compare as unsigned,
// so those above 0x7F sort after ASCII.
bool SettingNameLess::operator()(std::string_view a, std::string_view b) const
{
    const size_t common = std::min(a.size(), b.size());
    for (size_t i = 0; i < common; ++i) {
        const unsigned char left = LowerAscii(static_cast<unsigned char>(a[i]));
        const unsigned char right = LowerAscii(static_cast<unsigned char>(b[i]));
        if (left != right)
            return left < right;
    }
    return a.size() < b.size();
}

// Leaves value untouched when it returns false. The copy is made under the lock, so later changes
// cannot reach it.
bool SettingsStore::Read(std::string_view valuePath, SettingValue& value) const
{
    if (!mEnabled)
        return false;
    const ValueAddress address = SplitValuePath(valuePath);
    std::lock_guard<std::mutex> guard(mLock);
    const auto key = mKeys.find(address.key);
    if (key == mKeys.end())
        return false;
    const auto found = key->second.find(address.name);
    if (found == key->second.end())
        return false;
    value = found->second;
    return true;
}

bool SettingsStore::ReadText(std::string_view valuePath, std::string& text) const
{
    // A value of another type or an overlong text counts as missing, and the caller's text stays
    // as it was.
    SettingValue value;
    if (!Read(valuePath, value) || value.type != SettingType::Text || value.bytes.size() > kMaxTextBytes)
        return false;
    text.assign(value.bytes.begin(), value.bytes.end());
    return true;
}

bool SettingsStore::ReadInteger(std::string_view valuePath, int32_t& number) const
{
    SettingValue value;
    if (!Read(valuePath, value) || value.type != SettingType::Integer || value.bytes.size() != 4)
        return false;
    // Lowest byte first, matching WriteInteger: 2C 01 00 00 is 300.
    const uint32_t bits = uint32_t(value.bytes[0]) | uint32_t(value.bytes[1]) << 8 |
                          uint32_t(value.bytes[2]) << 16 | uint32_t(value.bytes[3]) << 24;
    number = int32_t(bits);
    return true;
}

bool SettingsStore::ReadData(std::string_view valuePath, std::vector<uint8_t>& bytes) const
{
    SettingValue value;
    if (!Read(valuePath, value) || value.type != SettingType::Binary)
        return false;
    bytes = std::move(value.bytes);
    return true;
}

// Runs one change under the lock and saves the result. The change must return false before
// altering anything, because only a failed save is rolled back. Save is called with the lock held,
// so an override must not call back into the methods that take it.
template <typename Change>
bool SettingsStore::Modify(Change&& change)
{
    if (!mEnabled)
        return false;
    std::lock_guard<std::mutex> guard(mLock);
    // A copy of the whole map, so that memory falls back to its former state when the save fails.
    SettingKeys before = mKeys;
    if (!change(mKeys))
        return false;
    // While batching, true means only that the change is in memory.
    if (mBatching) {
        mUnsaved = true;
        return true;
    }
    if (Save(mKeys))
        return true;
    mKeys = std::move(before);
    return false;
}

void SettingsStore::SetBatching(bool batching)
{
    // Switching the mode saves nothing by itself. Batched changes wait for Flush or for the next
    // change made outside a batch, as every save writes the whole map.
    std::lock_guard<std::mutex> guard(mLock);
    mBatching = batching;
}

bool SettingsStore::Flush()
{
    std::lock_guard<std::mutex> guard(mLock);
    // Without batched changes this is a success that never reaches Save.
    if (!mUnsaved)
        return true;
    mUnsaved = false;
    return Save(mKeys);
}

bool SettingsStore::Write(std::string_view valuePath, const SettingValue& value)
{
    // Readers and the text format take four bytes for granted in an integer, so other sizes are
    // turned away before they get into the map.
    const bool known = value.type == SettingType::Text || value.type == SettingType::Binary ||
                       (value.type == SettingType::Integer && value.bytes.size() == 4);
    if (!known)
        return false;
    const ValueAddress address = SplitValuePath(valuePath);
    return Modify([&](SettingKeys& keys) {
        // Every level on the way exists, as the registry creates them.
        const std::vector<std::string> levels = SplitLevels(address.key);
        std::vector<std::string> parents;
        // Writing "a\b\v" creates the root, "a" and "a\b". EraseKey relies on this chain when it
        // looks only for direct children.
        keys.try_emplace("");
        for (const std::string& level : levels) {
            parents.push_back(level);
            keys.try_emplace(JoinLevels(parents));
        }
        SettingValues& values = keys[address.key];
        // An existing name keeps its first spelling; only its value is replaced.
        const auto [where, inserted] = values.try_emplace(address.name, value);
        if (!inserted)
            where->second = value;
        return true;
    });
}

bool SettingsStore::WriteText(std::string_view valuePath, std::string_view text)
{
    return Write(valuePath, {SettingType::Text, std::vector<uint8_t>(text.begin(), text.end())});
}

bool SettingsStore::WriteInteger(std::string_view valuePath, int32_t number)
{
    const uint32_t bits = uint32_t(number);
    return Write(valuePath, {SettingType::Integer,
                             {uint8_t(bits), uint8_t(bits >> 8), uint8_t(bits >> 16), uint8_t(bits >> 24)}});
}

bool SettingsStore::WriteData(std::string_view valuePath, const std::vector<uint8_t>& bytes)
{
    return Write(valuePath, {SettingType::Binary, bytes});
}

bool SettingsStore::EraseValue(std::string_view valuePath)
{
    const ValueAddress address = SplitValuePath(valuePath);
    return Modify([&](SettingKeys& keys) {
        const auto key = keys.find(address.key);
        // Erasing a value that does not exist returns false, so nothing is saved.
        return key != keys.end() && key->second.erase(address.name) > 0;
    });
}

bool SettingsStore::EraseKey(std::string_view keyPath)
{
    const std::string path = NormalizeKey(keyPath);
    // The root key cannot be erased.
    if (path.empty())
        return false;
    return Modify([&](SettingKeys& keys) {
        const auto key = keys.find(path);
        if (key == keys.end())
            return false;
        // A key with sub-keys is kept; the caller has to erase those first. Its own values do not
        // prevent the erasure and go with it.
        for (const auto& [candidate, values] : keys)
            if (IsDirectChild(key->first, candidate))
                return false;
        keys.erase(key);
        return true;
    });
}

bool SettingsStore::SubKeys(std::string_view keyPath, std::vector<std::string>& names) const
{
    // Cleared first, so a failed call leaves an empty list and not old names.
    names.clear();
    if (!mEnabled)
        return false;
    const std::string path = NormalizeKey(keyPath);
    std::lock_guard<std::mutex> guard(mLock);
    const auto key = mKeys.find(path);
    if (key == mKeys.end())
        return false;
    for (const auto& [candidate, values] : mKeys)
        if (IsDirectChild(key->first, candidate))
            names.push_back(candidate.substr(candidate.rfind(kSeparator) + 1));
    return true;
}

// The path only decides whether the store is enabled; one made of nothing but separators disables
// it.
MemorySettingsStore::MemorySettingsStore(std::string_view keyPath) : SettingsStore(!NormalizeKey(keyPath).empty())
{
}

bool MemorySettingsStore::Save(const SettingKeys& keys)
{
    mSaved = keys;
    return true;
}

// The key "A\B" becomes A/B/settings.conf below the configuration folder. An empty result means
// the key cannot have a file, and the constructor then disables the store.
std::string FileSettingsStore::FilePath(std::string_view keyPath)
{
    const std::vector<std::string> levels = SplitLevels(keyPath);
    if (levels.empty())
        return "";
    std::string path = UserConfigHome();
    for (const std::string& level : levels) {
        if (!IsUsableFolderName(level))
            return "";
        path += "/" + level;
    }
    return path + "/" + kFileName;
}

FileSettingsStore::FileSettingsStore(std::string_view keyPath)
    : SettingsStore(!FilePath(keyPath).empty()), mPath(FilePath(keyPath))
{
    if (mPath.empty()) {
        // An empty key disables the store silently; only a key that was given but cannot be used
        // is logged.
        if (!SplitLevels(keyPath).empty())
            LogLine("settings disabled: the key \"" + std::string(keyPath) + "\" cannot name a folder");
        return;
    }
    Load();
}

void FileSettingsStore::Load()
{
    std::string text;
    const int readError = ReadWholeFile(mPath, text);
    // No file yet, or no folder yet, is the normal first start with empty settings.
    if (readError == ENOENT)
        return;
    std::string problem;
    if (readError == EFBIG) {
        problem = "settings file \"" + mPath + "\" is too large";
    } else if (readError == kNotRegularFile) {
        problem = "settings file \"" + mPath + "\" is not a regular file";
    } else if (readError != 0) {
        // The content may be perfectly good, so the file is neither moved nor overwritten; the
        // store starts empty and each Save is refused.
        mReadOnly = true;
        LogLine("cannot read the settings file \"" + mPath + "\": " + std::strerror(readError) +
                "; settings will not be saved");
        return;
    } else {
        try {
            // Parsing finishes before the keys are replaced, so a damaged file leaves none of its
            // values behind.
            ReplaceKeys(ParseSettings(text, mPath));
            return;
        } catch (const std::runtime_error& error) {
            problem = error.what();
        }
    }

    // Keep the damaged file for whoever wants to look at it; one that cannot
    // be moved is not saved over either.
    if (MoveFileAside(mPath, problem + "; settings start empty").empty())
        mReadOnly = true;
}

FileSettingsStore::~FileSettingsStore()
{
    // Batched changes must be saved here: by the time the base destructor runs, this class's Save
    // and path are gone.
    Flush();
}

bool FileSettingsStore::Save(const SettingKeys& keys)
{
    if (mReadOnly)
        return false;
    // FilePath puts a slash before the file name, so there is always a folder part.
    const std::string folder = mPath.substr(0, mPath.rfind('/'));
    std::string problem;
    // The modes give access to the user alone: 0700 for the folders and 0600 for the file.
    if (!CreateFolders(folder, 0700)) {
        problem = "cannot create the settings folder \"" + folder + "\": " + std::strerror(errno);
    } else {
        const AtomicWriteResult result = WriteFileAtomically(mPath, FormatSettings(keys), 0600);
        if (result)
            return true;
        problem = result.message;
    }
    // Each change may try to save again, so only the first failure is logged to keep a full disk
    // from flooding the log.
    if (!mSaveFailureLogged)
        LogLine(problem + "; later failures to save the settings are not reported");
    mSaveFailureLogged = true;
    return false;
}

} // namespace Lume::Platform
