// What the profile needs of the layers above it: saving the active profile,
// the trophy pop-up queue, the notebook and the application's settings. The
// game framework implements it and the game application installs it; with
// none installed every call does nothing.
#pragma once

#include <cstdint>
#include <string>

class ProfileHost {
public:
    virtual ~ProfileHost() = default;

    virtual bool SaveActiveProfile() = 0;
    virtual void QueueTrophyNotice(const std::wstring& name, std::int32_t id) = 0;
    virtual void ClearNoticeQueue() = 0;
    virtual void ReloadNotebook() = 0;

    virtual float GetMusicVolume() const = 0;
    virtual void SetMusicVolume(float volume) = 0;
    virtual float GetEffectsVolume() const = 0;
    virtual void SetEffectsVolume(float volume) = 0;
    virtual bool GetWindowed() const = 0;
    virtual void SetWindowed(bool windowed) = 0;
    virtual bool GetCustomCursors() const = 0;
    virtual void SetCustomCursors(bool enabled) = 0;
};

// Not owned; null removes it.
void SetProfileHost(ProfileHost* host);
ProfileHost* GetProfileHost();
