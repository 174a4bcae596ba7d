/*
 * Plays streamed songs through a shared mixer and runs play-lists on top of them. Loading puts a
 * song in mSongs and registers its stream with the mixer as a raw pointer, so a song has to be
 * deregistered before it is erased. Calls that start, stop, seek or change the gain of a stream
 * hold the mixer's lock, while volumes and fade steps are plain fields that Update turns into
 * gain. Update also drives the play-lists: it counts down the current song's time, fades or stops
 * it, and starts the next entry. No fade, list change or delayed resume progresses unless Update
 * is called regularly.
 */
#include "sound/AudiereMusicInterface.h"

#include "sound/Mixer.h"
#include "sound/SongStream.h"

#include "common/Log.h"
#include "resources/PakFile.h"
#include "resources/ResourceManager.h"

#include <cstdio>
#include <cstdlib>
#include <mutex>

namespace Lume {

namespace {

// Each Update counts as this much time, whatever the clock says, so song times and the resume
// delay are right only at about 100 calls a second.
constexpr float kUpdateSeconds = 0.01f;
// Volume change per Update for list fades. From 1.0 down to silence takes about 200 updates, or 2
// seconds, which matches the 2.0 second window in which Update begins the fade-out.
constexpr double kListFadeStep = 0.005;

std::mutex gReaderMutex;
PlayListFileReader gPlayListFileReader;

} // namespace

void SetPlayListFileReader(PlayListFileReader reader)
{
    std::lock_guard<std::mutex> lock(gReaderMutex);
    gPlayListFileReader = std::move(reader);
}

// --- TAudiereFile ---

TAudiereFile::TAudiereFile(const std::string& name) : mFile(pak_fopen(name, "rb")), mName(name)
{
    // The size is measured once by seeking to the end, then the position goes back to the start
    // for the first Read. If the seek fails, the size stays 0.
    if (mFile && pak_fseek(mFile, 0, SEEK_END) == 0) {
        mSize = std::max<int64_t>(0, pak_ftell(mFile));
        pak_fseek(mFile, 0, SEEK_SET);
    }
}

TAudiereFile::~TAudiereFile()
{
    if (mFile)
        pak_fclose(mFile);
}

size_t TAudiereFile::Read(void* buffer, size_t count)
{
    if (!mFile)
        return 0;
    return pak_fread(buffer, 1, count, mFile);
}

bool TAudiereFile::Seek(int64_t position, int mode)
{
    if (!mFile)
        return false;
    int result;
    switch (mode) {
    case kSeekBegin:
        result = pak_fseek(mFile, long(position), SEEK_SET);
        break;
    case kSeekCurrent:
        result = pak_fseek(mFile, long(position), SEEK_CUR);
        break;
    case kSeekEnd:
        // The archive layer counts an end offset backwards from the end.
        result = pak_fseek(mFile, long(std::llabs(position)), SEEK_END);
        break;
    default:
        return false;
    }
    return result == 0;
}

int64_t TAudiereFile::Tell()
{
    return mFile ? int64_t(pak_ftell(mFile)) : 0;
}

// --- songs ---

AudiereMusicInterface::AudiereMusicInterface(std::shared_ptr<Mixer> mixer, ResourceManager* resources)
    : mDevice(std::move(mixer)), mResources(resources)
{
}

// The songs go first because unloading them still needs mDevice to take their voices off the
// mixer.
AudiereMusicInterface::~AudiereMusicInterface()
{
    UnloadAllSongs();
    mPlayLists.clear();
    mCurrentList = PlayList{};
    mDevice.reset();
}

Song* AudiereMusicInterface::FindSong(int songId)
{
    auto found = mSongs.find(songId);
    return found == mSongs.end() ? nullptr : &found->second;
}

float AudiereMusicInterface::GetSongVolume(int songId) const
{
    auto found = mSongs.find(songId);
    return found == mSongs.end() ? 0.0f : found->second.mVolume;
}

float AudiereMusicInterface::GetSongFadeStep(int songId) const
{
    auto found = mSongs.find(songId);
    return found == mSongs.end() ? 0.0f : found->second.mFadeStep;
}

// Called without the mixer's lock held.
void AudiereMusicInterface::ApplyVolume(Song& song)
{
    auto lock = mDevice->Lock();
    song.mStream->SetGain(mMasterVolume * song.mVolume);
}

// Only opens the file; LoadSongFrom does the decoding and registration, and takes over the reader.
bool AudiereMusicInterface::LoadSong(int songId, const std::string& fileName)
{
    if (!mDevice)
        return false;
    auto file = std::make_unique<TAudiereFile>(fileName);
    if (!file->IsOpen()) {
        LogFormat("Song not loaded: %s: the file cannot be opened\n", fileName.c_str());
        return false;
    }
    return LoadSongFrom(songId, std::move(file));
}

bool AudiereMusicInterface::LoadSongFrom(int songId, std::unique_ptr<ByteReader> reader)
{
    if (!mDevice || !reader)
        return false;
    std::unique_ptr<SongStream> stream = SongStream::Open(std::move(reader));
    if (!stream)
        return false;
    // An id already in use keeps its old song, and the stream just opened is dropped. The result
    // is still true because the id is playable.
    if (mSongs.count(songId) != 0)
        return true;
    Song song;
    song.mSampleRate = stream->SampleRate();
    song.mStream = std::move(stream);
    // The mixer gets the address of the stream object itself, which stays the same when the owning
    // pointer moves into the map.
    SongStream* voice = song.mStream.get();
    mSongs.emplace(songId, std::move(song));
    mDevice->AddStreamVoice(voice);
    return true;
}

// Turns the resource manager's exception for the music id into a plain false, so callers have one
// failure path.
bool AudiereMusicInterface::LoadSongResource(int songId, ResourceManager* resources, const std::string& musicId)
{
    if (!resources || !mDevice)
        return false;
    std::string path;
    try {
        path = resources->GetMusicThrow(musicId);
    } catch (const ResourceManagerException&) {
        return false;
    }
    return LoadSong(songId, path);
}

// Starts at full volume and cancels a running fade, which would otherwise go on changing the
// volume at the next Update. An offset of -1 keeps the stream's present position.
void AudiereMusicInterface::PlaySong(int songId, int offset, bool noLoop)
{
    Song* song = FindSong(songId);
    if (!song)
        return;
    song->mVolume = song->mMaxVolume;
    song->mFadeStep = 0.0f;
    auto lock = mDevice->Lock();
    song->mStream->SetGain(mMasterVolume * song->mVolume);
    if (offset != -1)
        song->mStream->SeekFrame(offset);
    song->mStream->Play(!noLoop);
}

// The fade rises from whatever volume the song has now: 0 for a newly loaded song, or a middle
// value when a fade-out is turned round. Update does the rising and ends it at mMaxVolume.
void AudiereMusicInterface::FadeInSong(int songId, int offset, double step, bool noLoop)
{
    Song* song = FindSong(songId);
    if (!song)
        return;
    song->mFadeStep = float(step);
    auto lock = mDevice->Lock();
    song->mStream->SetGain(mMasterVolume * song->mVolume);
    if (offset != -1)
        song->mStream->SeekFrame(offset);
    song->mStream->Play(!noLoop);
}

// Takes a positive step and stores it negated, since Update adds mFadeStep to the volume. The call
// returns at once and the song goes on sounding until Update has brought it to silence.
void AudiereMusicInterface::FadeOutSong(int songId, bool stopWhenSilent, double step)
{
    Song* song = FindSong(songId);
    if (!song)
        return;
    song->mStopWhenSilent = stopWhenSilent;
    song->mFadeStep = float(-step);
}

void AudiereMusicInterface::FadeOutAllSongs(bool stopWhenSilent, double step)
{
    for (auto& [id, song] : mSongs) {
        song.mStopWhenSilent = stopWhenSilent;
        song.mFadeStep = float(-step);
    }
}

void AudiereMusicInterface::StopSong(int songId)
{
    Song* song = FindSong(songId);
    if (!song)
        return;
    auto lock = mDevice->Lock();
    song->mStream->Stop();
    song->mStream->Rewind();
}

void AudiereMusicInterface::StopAllSongs()
{
    // Songs can be loaded only with a mixer present, so a non-empty map also means that mDevice
    // may be locked.
    if (mSongs.empty())
        return;
    auto lock = mDevice->Lock();
    for (auto& [id, song] : mSongs) {
        song.mVolume = 0.0f;
        song.mStream->SetGain(0.0f);
        song.mStream->Stop();
        song.mStream->Rewind();
    }
}

// Stops without rewinding, so the song can go on from the same place. Only a playing song is
// marked as paused, which keeps ResumeAllSongs from starting songs that were already silent.
void AudiereMusicInterface::PauseSong(int songId)
{
    Song* song = FindSong(songId);
    if (!song)
        return;
    auto lock = mDevice->Lock();
    if (song->mStream->Playing()) {
        song->mStream->Stop();
        song->mPaused = true;
    }
}

// Unlike ResumeAllSongs this does not look at mPaused: a loaded song is started even if it was
// never paused. The stream's own repeat setting is passed back so that looping survives the pause.
void AudiereMusicInterface::ResumeSong(int songId)
{
    Song* song = FindSong(songId);
    if (!song)
        return;
    auto lock = mDevice->Lock();
    song->mStream->Play(song->mStream->Repeating());
    song->mPaused = false;
}

void AudiereMusicInterface::PauseAllSongs()
{
    if (mSongs.empty())
        return;
    auto lock = mDevice->Lock();
    for (auto& [id, song] : mSongs) {
        if (song.mStream->Playing()) {
            song.mStream->Stop();
            song.mPaused = true;
        }
    }
}

void AudiereMusicInterface::ResumeAllSongs()
{
    if (mSongs.empty())
        return;
    auto lock = mDevice->Lock();
    for (auto& [id, song] : mSongs) {
        if (song.mPaused) {
            song.mStream->Play(song.mStream->Repeating());
            song.mPaused = false;
        }
    }
}

// Update counts this down and then calls ResumeAllSongs; 0.5 takes about 50 updates. A later call
// replaces the time still left, and zero or less cancels a pending resume.
void AudiereMusicInterface::ResumeAllSongsAfter(float seconds)
{
    mResumeCountdown = seconds;
}

void AudiereMusicInterface::SetSongVolume(int songId, double volume)
{
    Song* song = FindSong(songId);
    if (!song)
        return;
    song->mVolume = float(volume);
    ApplyVolume(*song);
}

// The master volume is stored even with no songs loaded, and is multiplied in whenever a song's
// gain is set. A master of 0.5 and a song at 0.8 give a gain of 0.4.
void AudiereMusicInterface::SetVolume(double volume)
{
    mMasterVolume = float(volume);
    if (mSongs.empty())
        return;
    auto lock = mDevice->Lock();
    for (auto& [id, song] : mSongs)
        song.mStream->SetGain(mMasterVolume * song.mVolume);
}

// The stream's length divided by its sample rate: 441000 at 44100 gives 10 seconds. An unknown
// song or a rate of zero or less gives 0.
float AudiereMusicInterface::GetSongDuration(int songId)
{
    Song* song = FindSong(songId);
    if (!song || song->mSampleRate <= 0)
        return 0.0f;
    return float(song->mStream->Length()) / float(song->mSampleRate);
}

bool AudiereMusicInterface::IsSongPlaying(int songId)
{
    Song* song = FindSong(songId);
    if (!song)
        return false;
    auto lock = mDevice->Lock();
    return song->mStream->Playing();
}

void AudiereMusicInterface::UnloadSong(int songId)
{
    auto found = mSongs.find(songId);
    if (found == mSongs.end())
        return;
    // The voice must leave the mixer before the erase destroys the stream it points to.
    mDevice->RemoveStreamVoice(found->second.mStream.get());
    mSongs.erase(found);
}

void AudiereMusicInterface::UnloadAllSongs()
{
    for (auto& [id, song] : mSongs)
        mDevice->RemoveStreamVoice(song.mStream.get());
    mSongs.clear();
}

void AudiereMusicInterface::Update()
{
    for (auto& [id, song] : mSongs) {
        if (song.mFadeStep == 0.0f)
            continue;
        // The comparisons below are strict, so a fade that lands exactly on a limit takes one more
        // step before it is clamped and ended.
        song.mVolume += song.mFadeStep;
        bool advance = false;
        if (song.mVolume > song.mMaxVolume) {
            song.mVolume = song.mMaxVolume;
            song.mFadeStep = 0.0f;
        } else if (song.mVolume < 0.0f) {
            song.mVolume = 0.0f;
            song.mFadeStep = 0.0f;
            if (song.mStopWhenSilent) {
                auto lock = mDevice->Lock();
                if (song.mStream->Playing()) {
                    song.mStream->Stop();
                    song.mStream->Rewind();
                    // Only the current list song's fade-out leads to the next entry. The change
                    // waits in a flag until the lock's block has ended, because starting a song
                    // takes the mixer's lock again.
                    advance = id == mCurrentSongId;
                }
            }
        }
        if (advance)
            AdvancePlayList();
        ApplyVolume(song);
    }

    // The time of a paused current song stands still, so a pause does not shorten its turn in the
    // list.
    if (Song* current = FindSong(mCurrentSongId); current && !current->mPaused)
        mSongTimeLeft -= kUpdateSeconds;

    if (mListRunning) {
        // A fading list starts its fade-out in the last two seconds, and the next song follows
        // once that fade reaches silence. A list without fades cuts over when the time has run
        // out.
        if (mCurrentList.mFade) {
            if (mSongTimeLeft >= 0.0f && mSongTimeLeft <= 2.0f)
                FadeOutCurrentSong();
        } else if (mSongTimeLeft <= 0.0f) {
            EndCurrentSong();
        }
    }

    if (mResumeCountdown > 0.0f) {
        mResumeCountdown -= kUpdateSeconds;
        if (mResumeCountdown <= 0.0f) {
            ResumeAllSongs();
            mResumeCountdown = 0.0f;
        }
    }
}

// --- play-lists ---

PlayListEntry* AudiereMusicInterface::LoadEntrySong(std::vector<PlayListEntry>& entries,
                                                    const std::string& musicId, ResourceManager* resources)
{
    // Draws until the id is free. The largest possible sum, 2147383647 + 100000 = 2147483647,
    // still fits in 32 bits.
    int32_t songId;
    do
        songId = RandomInt(2147383647) + 100000;
    while (mSongs.count(songId) != 0);
    if (!LoadSongResource(songId, resources, musicId))
        return nullptr;
    // The returned pointer is good only until the vector grows again, so callers use it at once.
    entries.push_back(PlayListEntry{songId, 1, 1});
    return &entries.back();
}

void AudiereMusicInterface::StorePlayList(const std::string& name, const PlayList& list)
{
    mPlayLists[name] = list;
}

const PlayList* AudiereMusicInterface::FindPlayList(const std::string& name) const
{
    auto found = mPlayLists.find(name);
    return found == mPlayLists.end() ? nullptr : &found->second;
}

int AudiereMusicInterface::AddResourceToPlayList(const std::string& musicId, ResourceManager* resources)
{
    PlayListEntry* entry = LoadEntrySong(mCurrentList.mEntries, musicId, resources);
    return entry ? entry->mSongId : -1;
}

void AudiereMusicInterface::AddSongToPlayList(int songId)
{
    if (mSongs.count(songId) != 0)
        mCurrentList.mEntries.push_back(PlayListEntry{songId, 1, 1});
}

// Starts at the preferred song if the list holds it, otherwise at a random entry. A running or
// empty list is left alone.
void AudiereMusicInterface::StartPlayList(int preferredSongId, int)
{
    if (mListRunning || mCurrentList.mEntries.empty())
        return;
    const auto& entries = mCurrentList.mEntries;
    for (size_t i = 0; i < entries.size(); ++i) {
        if (entries[i].mSongId == preferredSongId) {
            PlayListIndex(i);
            return;
        }
    }
    PlayListIndex(size_t(RandomInt(int(entries.size()))));
}

void AudiereMusicInterface::StopPlayList(bool fade)
{
    if (fade)
        FadeOutCurrentSong();
    else
        StopSong(mCurrentSongId);
    mListRunning = false;
    // Cleared last, since the calls above need the id. With no current song, the end of the fade
    // in Update no longer matches and does not start another entry.
    mCurrentSongId = -1;
}

void AudiereMusicInterface::SelectPlayList(const std::string& name)
{
    auto found = mPlayLists.find(name);
    if (found == mPlayLists.end() || found->second.mName == mCurrentList.mName)
        return;
    // The list is replaced before the fade-out begins, so when the old song falls silent
    // AdvancePlayList already picks from the new list. With no current song it picks at once.
    mCurrentList = found->second;
    if (mCurrentSongId >= 0)
        FadeOutCurrentSong();
    else
        AdvancePlayList();
}

void AudiereMusicInterface::LoadPlayLists(const std::string& fileName)
{
    PlayListFileReader reader;
    {
        std::lock_guard<std::mutex> lock(gReaderMutex);
        // The reader is copied under the lock and called after its release, so a slow reader, or
        // one that installs another, does not block on this mutex.
        reader = gPlayListFileReader;
    }
    if (!reader) {
        LogFormat("No play-list file reader; %s not read\n", fileName.c_str());
        return;
    }
    reader(fileName, *this);
}

void AudiereMusicInterface::PlayListIndex(size_t index)
{
    const PlayListEntry entry = mCurrentList.mEntries[index];
    mListRunning = true;
    mCurrentSongId = entry.mSongId;
    if (mCurrentList.mFade || mSongTimeLeft > 0.0f)
        FadeInSong(entry.mSongId, 0, kListFadeStep, false);
    else
        PlaySong(entry.mSongId, 0, false);
    // Songs are started looping, and this time is what ends them: at least mMinPlays times the
    // duration, so 2 plays of a 90-second song give 180 seconds or more.
    mSongTimeLeft =
        GetSongDuration(entry.mSongId) * float(entry.mMinPlays + RandomInt(entry.mMaxPlays - entry.mMinPlays));
}

void AudiereMusicInterface::AdvancePlayList()
{
    mListRunning = false;
    if (mCurrentList.mShuffle)
        PlayRandomSong();
    else
        PlayNextSong();
}

// When every entry holds the current song no draw can differ; the first
// draw is taken then, as for a list of one.
void AudiereMusicInterface::PlayRandomSong()
{
    const auto& entries = mCurrentList.mEntries;
    if (entries.empty())
        return;
    bool anyOther = false;
    for (const PlayListEntry& entry : entries)
        anyOther = anyOther || entry.mSongId != mCurrentSongId;
    size_t index = size_t(RandomInt(int(entries.size())));
    if (entries.size() > 1 && anyOther) {
        while (entries[index].mSongId == mCurrentSongId)
            index = size_t(RandomInt(int(entries.size())));
    }
    PlayListIndex(index);
}

void AudiereMusicInterface::PlayNextSong()
{
    const auto& entries = mCurrentList.mEntries;
    if (entries.empty())
        return;
    // Stays 0 when the current song is not in the list, as after a change of list; the entry after
    // the last is also the first.
    size_t index = 0;
    for (size_t i = 0; i < entries.size(); ++i) {
        if (entries[i].mSongId == mCurrentSongId) {
            index = i + 1 == entries.size() ? 0 : i + 1;
            break;
        }
    }
    PlayListIndex(index);
}

// Clearing mListRunning keeps Update from starting the fade again on its next call. mCurrentSongId
// stays set, because Update compares it when the song falls silent to go on with the list.
void AudiereMusicInterface::FadeOutCurrentSong()
{
    FadeOutSong(mCurrentSongId, true, kListFadeStep);
    mListRunning = false;
    mSongTimeLeft = -1.0f;
}

void AudiereMusicInterface::EndCurrentSong()
{
    // Stopped before advancing, because advancing replaces mCurrentSongId and may restart this
    // very song.
    StopSong(mCurrentSongId);
    AdvancePlayList();
}

} // namespace Lume
