// Settings kept in the settings store under the application's key: typed
// reads and writes, and the settings read at start-up and written at the end.
#include "app/LumeAppBase.h"

#include "platform/SettingsStore.h"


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
    if (!mpSettingsStore) {
        mpSettingsStore =
            std::make_unique<Platform::FileSettingsStore>(RegistryKeyPath().substr(kRegistryRoot.size()));
        // One file write per batch of changes, not one per value.
        mpSettingsStore->SetBatching(true);
    }
    return mpSettingsStore.get();
}

void LumeAppBase::SetSettingsStore(std::unique_ptr<Platform::SettingsStore> store)
{
    mpSettingsStore = std::move(store);
}

void LumeAppBase::FlushSettings()
{
    if (mpSettingsStore)
        mpSettingsStore->Flush();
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
