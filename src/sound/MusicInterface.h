// The music player. This base class is the silent player: every operation
// does nothing and every question answers false, 0 or -1.
#pragma once

#include <string>

namespace Lume {

// A forward declaration is enough because the class is only passed by pointer here.
class ResourceManager;

// Concrete rather than abstract, so it can be created and used directly as the player. A derived
// player overrides only what it supports, and the rest stays silent.
class MusicInterface {
public:
    // Virtual so that a derived player can be deleted through a pointer to this class.
    virtual ~MusicInterface() = default;
    // A signature changed here must change in derived players too. If an overrider is not marked
    // override, a mismatch compiles and calls through this class end up in the empty version.
    virtual bool LoadSong(int songId, const std::string& fileName);
    virtual bool LoadSongResource(int songId, ResourceManager* resources, const std::string& musicId);
    virtual void PlaySong(int songId, int offset, bool noLoop);
    virtual void StopSong(int songId);
    virtual void PauseSong(int songId);
    virtual void ResumeSong(int songId);
    virtual void StopAllSongs();
    virtual float GetSongDuration(int songId);
    virtual void UnloadSong(int songId);
    virtual void UnloadAllSongs();
    virtual void PauseAllSongs();
    virtual void ResumeAllSongs();
    virtual void ResumeAllSongsAfter(float seconds);
    virtual void FadeInSong(int songId, int offset, double step, bool noLoop);
    virtual void FadeOutSong(int songId, bool stopWhenSilent, double step);
    virtual void FadeOutAllSongs(bool stopWhenSilent, double step);
    virtual void SetSongVolume(int songId, double volume);
    virtual void ReservedA();
    virtual bool IsSongPlaying(int songId);
    virtual void SetVolume(double volume);
    virtual void ReservedB();
    // Once per update step.
    virtual void Update();
    virtual int AddResourceToPlayList(const std::string& musicId, ResourceManager* resources);
    virtual void AddSongToPlayList(int songId);
    virtual void StartPlayList(int preferredSongId, int unused);
    virtual void StopPlayList(bool fade);
    virtual void SelectPlayList(const std::string& name);
    virtual void LoadPlayLists(const std::string& fileName);
};

} // namespace Lume
