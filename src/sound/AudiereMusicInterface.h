// The music player: songs streamed through the process's mixer, with fades,
// pauses and play-lists that choose, repeat and change songs by themselves.
#pragma once

#include "sound/ByteReader.h"
#include "sound/MusicInterface.h"

#include "common/MersenneTwister.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace Lume {

class Mixer;
class SongStream;
struct PakFile;

// A song file read through the archive layer (archive first, then disk).
class TAudiereFile final : public ByteReader {
public:
    enum SeekMode { kSeekBegin = 0, kSeekCurrent = 1, kSeekEnd = 2 };

    // Opens the name in mode "rb"; IsOpen tells whether that worked.
    explicit TAudiereFile(const std::string& name);
    ~TAudiereFile() override;
    TAudiereFile(const TAudiereFile&) = delete;
    TAudiereFile& operator=(const TAudiereFile&) = delete;

    bool IsOpen() const { return mFile != nullptr; }
    // 0 without a file.
    size_t Read(void* buffer, size_t count) override;
    // From the end the distance is |position| back from the end. False
    // without a file, for an unknown mode and when the seek fails.
    bool Seek(int64_t position, int mode);
    bool Seek(int64_t position) override { return Seek(position, kSeekBegin); }
    int64_t Tell() override;
    int64_t Size() override { return mSize; }
    const std::string& Name() const override { return mName; }

private:
    PakFile* mFile = nullptr;
    std::string mName;
    int64_t mSize = 0;
};

struct Song {
    // Owned here; also a stream voice of the mixer while loaded.
    std::unique_ptr<SongStream> mStream;
    float mVolume = 0.0f;
    float mFadeStep = 0.0f;
    float mMaxVolume = 1.0f;
    bool mStopWhenSilent = false;
    int32_t mSampleRate = 0;
    bool mPaused = false;
};

struct PlayListEntry {
    int32_t mSongId = -1;
    int32_t mMinPlays = 1;
    int32_t mMaxPlays = 1;
};

struct PlayList {
    std::vector<PlayListEntry> mEntries;
    bool mShuffle = true;
    bool mFade = true;
    std::string mName;
};

class AudiereMusicInterface;
// Reads a play-list file (a scene file) into the player; installed by the
// scene layer, which sits above this one.
using PlayListFileReader = std::function<void(const std::string& fileName, AudiereMusicInterface& player)>;
void SetPlayListFileReader(PlayListFileReader reader);

class AudiereMusicInterface : public MusicInterface {
public:
    // The mixer is the process-wide one (GetAudioDevice); without one every
    // load fails. The resource manager serves the play-lists' song names.
    explicit AudiereMusicInterface(std::shared_ptr<Mixer> mixer, ResourceManager* resources = nullptr);
    ~AudiereMusicInterface() override;

    bool LoadSong(int songId, const std::string& fileName) override;
    // The same from any byte source (the file name is the reader's name).
    bool LoadSongFrom(int songId, std::unique_ptr<ByteReader> reader);
    bool LoadSongResource(int songId, ResourceManager* resources, const std::string& musicId) override;
    void PlaySong(int songId, int offset, bool noLoop) override;
    void StopSong(int songId) override;
    void PauseSong(int songId) override;
    void ResumeSong(int songId) override;
    void StopAllSongs() override;
    float GetSongDuration(int songId) override;
    void UnloadSong(int songId) override;
    void UnloadAllSongs() override;
    void PauseAllSongs() override;
    void ResumeAllSongs() override;
    void ResumeAllSongsAfter(float seconds) override;
    void FadeInSong(int songId, int offset, double step, bool noLoop) override;
    void FadeOutSong(int songId, bool stopWhenSilent, double step) override;
    void FadeOutAllSongs(bool stopWhenSilent, double step) override;
    void SetSongVolume(int songId, double volume) override;
    void ReservedA() override {}
    bool IsSongPlaying(int songId) override;
    void SetVolume(double volume) override;
    void ReservedB() override {}
    void Update() override;
    int AddResourceToPlayList(const std::string& musicId, ResourceManager* resources) override;
    void AddSongToPlayList(int songId) override;
    void StartPlayList(int preferredSongId, int unused) override;
    void StopPlayList(bool fade) override;
    void SelectPlayList(const std::string& name) override;
    void LoadPlayLists(const std::string& fileName) override;

    // Play-list reading over any clip tree whose clips answer GetName,
    // GetPosition (x, y), GetChildCount and GetChild.
    template <class Clip> void ReadPlayList(const Clip& clip);
    template <class Clip> void ReadPlayListEntry(PlayList& list, const Clip& clip);
    // Loads the music resource under a fresh random song id and appends
    // {id, 1, 1}; null when it cannot load.
    PlayListEntry* LoadEntrySong(std::vector<PlayListEntry>& entries, const std::string& musicId,
                                 ResourceManager* resources);
    void StorePlayList(const std::string& name, const PlayList& list);

    // What the tests and the showcase look at.
    float GetSongVolume(int songId) const;
    float GetSongFadeStep(int songId) const;
    bool IsSongLoaded(int songId) const { return mSongs.count(songId) != 0; }
    const PlayList& CurrentList() const { return mCurrentList; }
    const PlayList* FindPlayList(const std::string& name) const;
    int32_t CurrentSongId() const { return mCurrentSongId; }
    bool ListRunning() const { return mListRunning; }
    float SongTimeLeft() const { return mSongTimeLeft; }
    float MasterVolume() const { return mMasterVolume; }

private:
    Song* FindSong(int songId);
    void ApplyVolume(Song& song);
    void PlayListIndex(size_t index);
    void AdvancePlayList();
    void PlayRandomSong();
    void PlayNextSong();
    void FadeOutCurrentSong();
    void EndCurrentSong();

    std::shared_ptr<Mixer> mDevice;
    ResourceManager* mResources;
    std::map<int, Song> mSongs;
    float mMasterVolume = 1.0f;
    float mResumeCountdown = 0.0f;
    PlayList mCurrentList{{}, true, true, "DEFAULT"};
    bool mListRunning = false;
    int32_t mCurrentSongId = -1;
    float mSongTimeLeft = 0.0f;
    std::map<std::string, PlayList> mPlayLists;
};

template <class Clip> void AudiereMusicInterface::ReadPlayList(const Clip& clip)
{
    PlayList list;
    list.mName = std::string(clip.GetName());
    const int count = clip.GetChildCount();
    for (int i = 0; i < count; ++i) {
        const auto child = clip.GetChild(i);
        if (!child)
            continue;
        const std::string name(child->GetName());
        if (name == "InOrder" || name == "inorder" || name == "Inorder")
            list.mShuffle = false;
        else if (name == "nofade" || name == "NoFade" || name == "Nofade")
            list.mFade = false;
        else
            ReadPlayListEntry(list, *child);
    }
    mPlayLists[list.mName] = list;
}

template <class Clip> void AudiereMusicInterface::ReadPlayListEntry(PlayList& list, const Clip& clip)
{
    PlayListEntry* entry = LoadEntrySong(list.mEntries, std::string(clip.GetName()), mResources);
    if (!entry)
        return;
    const auto position = clip.GetPosition();
    const double x = double(position.x);
    const double y = double(position.y);
    // Plays are whole numbers; the clamp keeps huge positions defined.
    if (x > 0)
        entry->mMinPlays = int32_t(std::trunc(std::min(x, 2147483647.0)));
    if (y > 0)
        entry->mMaxPlays = int32_t(std::trunc(std::min(y, 2147483647.0)));
    if (entry->mMinPlays < 1)
        entry->mMinPlays = 1;
    if (entry->mMaxPlays < entry->mMinPlays)
        entry->mMaxPlays = entry->mMinPlays;
}

} // namespace Lume
