// Typed settings kept under a key path, in place of a registry: text, binary and
// 32-bit values in keys whose levels are separated by '\\'. The file store keeps
// them in one private file below $XDG_CONFIG_HOME; the memory store serves tests.
#pragma once

#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace Lume::Platform {

// The numbers are the registry's own type codes, which demo files record.
enum class SettingType : uint32_t {
    Text = 1,
    Binary = 3,
    Integer = 4, // 4 bytes, little-endian
};

struct SettingValue {
    SettingType type = SettingType::Binary;
    std::vector<uint8_t> bytes;

    bool operator==(const SettingValue&) const = default;
};

// Case-insensitive (ASCII) ordering: key and value names match regardless of
// case, as registry names do, and keep the spelling of their first write.
struct SettingNameLess {
    bool operator()(std::string_view a, std::string_view b) const;
};

using SettingValues = std::map<std::string, SettingValue, SettingNameLess>;
// Every key by its path below the store's key ("" is the store's key itself,
// sub-keys are "A" and "A\\B"). A key's parents are always present.
using SettingKeys = std::map<std::string, SettingValues, SettingNameLess>;

// Value paths name a value with optional sub-keys before its last '\\':
// "Test3D\\RuntimeError" is the value "RuntimeError" in the sub-key "Test3D".
// A store made with an empty key path is disabled: every operation fails.
class SettingsStore {
public:
    // Longest text a text read accepts; longer values fail the read.
    static constexpr size_t kMaxTextBytes = 1023;

    virtual ~SettingsStore() = default;
    SettingsStore(const SettingsStore&) = delete;
    SettingsStore& operator=(const SettingsStore&) = delete;

    bool IsEnabled() const { return mEnabled; }

    bool Read(std::string_view valuePath, SettingValue& value) const;
    // Each typed read fails on a value of another type.
    bool ReadText(std::string_view valuePath, std::string& text) const;
    bool ReadInteger(std::string_view valuePath, int32_t& number) const;
    bool ReadData(std::string_view valuePath, std::vector<uint8_t>& bytes) const;

    // Creates the missing keys on the way. Fails, changing nothing, when the
    // value is malformed (an integer not of 4 bytes) or cannot be kept.
    bool Write(std::string_view valuePath, const SettingValue& value);
    bool WriteText(std::string_view valuePath, std::string_view text);
    bool WriteInteger(std::string_view valuePath, int32_t number);
    bool WriteData(std::string_view valuePath, const std::vector<uint8_t>& bytes);

    bool EraseValue(std::string_view valuePath);
    // Removes a sub-key and its values; a key that still has sub-keys is kept.
    bool EraseKey(std::string_view keyPath);
    // Names of the direct sub-keys, in name order; false when the key is missing.
    bool SubKeys(std::string_view keyPath, std::vector<std::string>& names) const;

    // While batching, changes are kept in memory and reach the file only at
    // Flush, all together; a write then fails only when it is malformed.
    // Without batching (the default) every change is kept at once.
    void SetBatching(bool batching);
    // Keeps the changes made since the last flush; true when there were none or
    // they were kept. A failed flush keeps them for the next one after a change.
    bool Flush();

protected:
    explicit SettingsStore(bool enabled) : mEnabled(enabled) {}

    // Keeps the current keys after a change; false when they could not be kept,
    // and the change is then undone.
    virtual bool Save(const SettingKeys& keys) = 0;

    // Used by stores that load their keys before any other call.
    void ReplaceKeys(SettingKeys keys) { mKeys = std::move(keys); }

private:
    template <typename Change>
    bool Modify(Change&& change);

    const bool mEnabled;
    mutable std::mutex mLock;
    SettingKeys mKeys;
    bool mBatching = false;
    bool mUnsaved = false;
};

// Settings held in memory only, for tests.
class MemorySettingsStore final : public SettingsStore {
public:
    explicit MemorySettingsStore(std::string_view keyPath = "Test");

    const SettingKeys& Keys() const { return mSaved; }

protected:
    bool Save(const SettingKeys& keys) override;

private:
    SettingKeys mSaved;
};

// Settings in one file, $XDG_CONFIG_HOME/<key path levels>/settings.conf, mode
// 0600, rewritten atomically after every change or batch. A file that cannot be
// parsed, or is no regular file (a pipe, device or folder), is renamed aside
// with a ".bad" suffix and the store starts empty. A batch still unsaved is
// kept when the store is destroyed.
class FileSettingsStore final : public SettingsStore {
public:
    explicit FileSettingsStore(std::string_view keyPath);
    ~FileSettingsStore() override;

    // Host path of the settings file of a key path; "" when the key path is
    // empty or names a level that cannot be a folder ("." or "..", or with '/').
    static std::string FilePath(std::string_view keyPath);

    const std::string& Path() const { return mPath; }

protected:
    bool Save(const SettingKeys& keys) override;

private:
    void Load();

    std::string mPath;
    // Set when an existing file could not be read: it must not be overwritten.
    bool mReadOnly = false;
    // A folder that cannot be written is reported once, not at every save.
    bool mSaveFailureLogged = false;
};

} // namespace Lume::Platform
