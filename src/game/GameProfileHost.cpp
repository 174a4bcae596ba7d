/*
 * Passes the profile's requests on to three places: the static functions of GamesBase for saving
 * and pop-ups, the installed game host for the notebook and the cursors, and the application for
 * the volumes and the window mode. Without an application the volume and window getters answer 0
 * or false and their setters do nothing.
 */
#include "game/GameProfileHost.h"

#include "app/AppGlobals.h"
#include "app/LumeAppBase.h"
#include "game/GameHost.h"
#include "game/GamesBase.h"
#include "objects/NotebookInfo.h"

Lume::LumeAppBase* GameProfileHost::App() const
{
    // An application given at construction wins over the global one, which may be set after this
    // object is made.
    return mApp != nullptr ? mApp : Lume::gApplication;
}

bool GameProfileHost::SaveActiveProfile()
{
    return GamesBase::SaveActiveProfile();
}

void GameProfileHost::QueueTrophyNotice(const std::wstring& name, std::int32_t id)
{
    GamesBase::QueueTrophyNotice(name, id);
}

void GameProfileHost::ClearNoticeQueue()
{
    GamesBase::ClearNoticeQueue();
}

void GameProfileHost::ReloadNotebook()
{
    if (Lume::NotebookInfo* notebook = Lume::GetGameHost().GetNotebookInfo())
        notebook->LoadFromProfile();
}

float GameProfileHost::GetMusicVolume() const
{
    Lume::LumeAppBase* app = App();
    return app != nullptr ? static_cast<float>(app->GetMusicVolume()) : 0.0f;
}

void GameProfileHost::SetMusicVolume(float volume)
{
    if (Lume::LumeAppBase* app = App())
        app->SetMusicVolume(volume);
}

float GameProfileHost::GetEffectsVolume() const
{
    Lume::LumeAppBase* app = App();
    return app != nullptr ? static_cast<float>(app->GetSfxVolume()) : 0.0f;
}

void GameProfileHost::SetEffectsVolume(float volume)
{
    if (Lume::LumeAppBase* app = App())
        app->SetSfxVolume(volume);
}

bool GameProfileHost::GetWindowed() const
{
    Lume::LumeAppBase* app = App();
    return app != nullptr && app->mbWindowed;
}

void GameProfileHost::SetWindowed(bool windowed)
{
    // The current acceleration setting is handed back unchanged, so that just the window mode
    // differs.
    if (Lume::LumeAppBase* app = App())
        app->SwitchScreenMode(windowed, app->Is3DAccelerated(), false);
}

bool GameProfileHost::GetCustomCursors() const
{
    return Lume::GetGameHost().UsesCustomCursors();
}

void GameProfileHost::SetCustomCursors(bool enabled)
{
    Lume::GetGameHost().EnableCustomCursors(enabled);
}
