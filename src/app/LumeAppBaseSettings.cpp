// Settings kept in the settings store under the application's key: typed
// reads and writes, and the settings read at start-up and written at the end.
#include "app/LumeAppBase.h"

#include "platform/SettingsStore.h"

#include <cstring>

namespace Lume {

namespace {
// The level of the user's registry that the settings hang below.
constexpr std::string_view kRegistryRoot = "SOFTWARE\\";
} // namespace

std::string LumeAppBase::RegistryKeyPath() const
{
    std::string path = std::string(kRegistryRoot) + msRegistryKey;
    if (path.back() == '\\' || path.back() == '/')
        path.pop_back();
    return path;
}

Platform::SettingsStore* LumeAppBase::GetSettingsStore()
{
    if (msRegistryKey.empty())
        return nullptr;
    // The store's file lives below the user's config folder, which stands for
    // the registry root, so the path goes in without it.
    if (!mpSettingsStore)
        mpSettingsStore =
            std::make_unique<Platform::FileSettingsStore>(RegistryKeyPath().substr(kRegistryRoot.size()));
    return mpSettingsStore.get();
}

void LumeAppBase::SetSettingsStore(std::unique_ptr<Platform::SettingsStore> store)
{
    mpSettingsStore = std::move(store);
}

bool LumeAppBase::RegistryReadString(const std::string& valueName, std::string& text)
{
    Platform::SettingsStore* store = GetSettingsStore();
    if (store == nullptr || !store->ReadText(valueName, text))
        return false;
    // Some values carry a terminating zero in their bytes.
    text.resize(std::strlen(text.c_str()));
    return true;
}

bool LumeAppBase::RegistryReadInteger(const std::string& valueName, int& value)
{
    Platform::SettingsStore* store = GetSettingsStore();
    int32_t number = 0;
    if (store == nullptr || !store->ReadInteger(valueName, number))
        return false;
    value = number;
    return true;
}

bool LumeAppBase::RegistryReadBoolean(const std::string& valueName, bool& value)
{
    int number = 0;
    if (!RegistryReadInteger(valueName, number))
        return false;
    value = number != 0;
    return true;
}

bool LumeAppBase::RegistryReadData(const std::string& valueName, std::vector<uint8_t>& bytes)
{
    Platform::SettingsStore* store = GetSettingsStore();
    return store != nullptr && store->ReadData(valueName, bytes);
}

bool LumeAppBase::RegistryWriteString(const std::string& valueName, const std::string& text)
{
    Platform::SettingsStore* store = GetSettingsStore();
    return store != nullptr && store->WriteText(valueName, text);
}

bool LumeAppBase::RegistryWriteInteger(const std::string& valueName, int value)
{
    Platform::SettingsStore* store = GetSettingsStore();
    return store != nullptr && store->WriteInteger(valueName, value);
}

bool LumeAppBase::RegistryWriteBoolean(const std::string& valueName, bool value)
{
    return RegistryWriteInteger(valueName, value ? 1 : 0);
}

bool LumeAppBase::RegistryWriteData(const std::string& valueName, const std::vector<uint8_t>& bytes)
{
    Platform::SettingsStore* store = GetSettingsStore();
    return store != nullptr && store->WriteData(valueName, bytes);
}

void LumeAppBase::RegistryEraseValue(const std::string& valueName)
{
    if (Platform::SettingsStore* store = GetSettingsStore())
        store->EraseValue(valueName);
}

bool LumeAppBase::RegistryEraseKey(const std::string& keyName)
{
    Platform::SettingsStore* store = GetSettingsStore();
    return store != nullptr && store->EraseKey(keyName);
}

bool LumeAppBase::RegistryGetSubKeys(const std::string& keyName, std::vector<std::string>& subKeys)
{
    subKeys.clear();
    Platform::SettingsStore* store = GetSettingsStore();
    if (store == nullptr)
        return false;
    std::string keyPath = keyName;
    while (!keyPath.empty() && (keyPath.back() == '\\' || keyPath.back() == '/'))
        keyPath.pop_back();
    return store->SubKeys(keyPath, subKeys);
}

namespace {
// Volumes are kept as whole percentages. The small bias keeps a value such as
// 0.29, which is a hair below 29 % in binary, from losing a point at every save.
int VolumeToPercent(double volume)
{
    return int(volume * 100.0 + 1e-6);
}
} // namespace

void LumeAppBase::LoadSettingsFromRegistry()
{
    mbSettingsRead = true;
    if (!msRegistryKey.empty()) {
        int value = 0;
        if (RegistryReadInteger("MusicVolume", value))
            mdMusicVolume = value / 100.0;
        if (RegistryReadInteger("SfxVolume", value))
            mdSfxVolume = value / 100.0;
        if (RegistryReadInteger("Muted", value))
            miMuteCount = value;
        if (RegistryReadInteger("ScreenMode", value))
            mbWindowed = value == 0;
        if (RegistryReadInteger("PreferredX", value))
            miPreferredX = value;
        if (RegistryReadInteger("PreferredY", value))
            miPreferredY = value;
        if (RegistryReadInteger("CustomCursors", value))
            mbCustomCursorsEnabled = value != 0;
        bool flag = false;
        if (RegistryReadBoolean("WaitForVSync", flag))
            mbWaitForVSync = flag;
        if (RegistryReadInteger("InProgress", value))
            mbNotInProgress = value == 0;
    }
    if (!mbScreenSaver)
        RegistryWriteInteger("InProgress", 1);
}

void LumeAppBase::SaveSettingsToRegistry()
{
    RegistryWriteInteger("MusicVolume", VolumeToPercent(mdMusicVolume));
    RegistryWriteInteger("SfxVolume", VolumeToPercent(mdSfxVolume));
    RegistryWriteInteger("Muted", miMuteCount - miAutoMuteCount > 0 ? 1 : 0);
    RegistryWriteInteger("ScreenMode", mbWindowed ? 0 : 1);
    RegistryWriteInteger("PreferredX", miPreferredX);
    RegistryWriteInteger("PreferredY", miPreferredY);
    RegistryWriteInteger("CustomCursors", mbCustomCursorsEnabled ? 1 : 0);
    RegistryWriteInteger("InProgress", 0);
    RegistryWriteBoolean("WaitForVSync", mbWaitForVSync);
}

} // namespace Lume
