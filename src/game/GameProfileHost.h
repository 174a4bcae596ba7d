// What the player profile asks of the game: saving the active profile, the
// trophy pop-up queue, and the application's volumes, window mode and cursors.
// The game application installs one (SetProfileHost).
#pragma once

#include "profiles/ProfileHost.h"

namespace Lume {
class LumeAppBase;
}

class GameProfileHost : public ProfileHost {
public:
    // Null: the process-wide application, read at each call.
    explicit GameProfileHost(Lume::LumeAppBase* app = nullptr) : mApp(app) {}

    bool SaveActiveProfile() override;
    void QueueTrophyNotice(const std::wstring& name, std::int32_t id) override;
    void ClearNoticeQueue() override;
    // The game host's notebook, when there is one, reads the active profile again.
    void ReloadNotebook() override;

    float GetMusicVolume() const override;
    void SetMusicVolume(float volume) override;
    float GetEffectsVolume() const override;
    void SetEffectsVolume(float volume) override;
    bool GetWindowed() const override;
    void SetWindowed(bool windowed) override;
    // Through the game host.
    bool GetCustomCursors() const override;
    void SetCustomCursors(bool enabled) override;

private:
    Lume::LumeAppBase* App() const;

    Lume::LumeAppBase* mApp;
};
