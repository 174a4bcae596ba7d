/*
 * Supplies the do-nothing bodies of the music player. Commands return at once and queries give a
 * fixed negative answer, so calling code can run without music and without testing for it. The
 * methods keep no state, ignore their arguments and need no order of calls.
 */
#include "sound/MusicInterface.h"

namespace Lume {

bool MusicInterface::LoadSong(int, const std::string&)
{
    // Loading reports failure rather than pretending, in step with IsSongPlaying, which stays
    // false after PlaySong.
    return false;
}
bool MusicInterface::LoadSongResource(int, ResourceManager*, const std::string&)
{
    return false;
}
void MusicInterface::PlaySong(int, int, bool) {}
void MusicInterface::StopSong(int) {}
void MusicInterface::PauseSong(int) {}
void MusicInterface::ResumeSong(int) {}
void MusicInterface::StopAllSongs() {}
float MusicInterface::GetSongDuration(int)
{
    // Zero seconds, so code that waits for a song's length does not wait here.
    return 0.0f;
}
void MusicInterface::UnloadSong(int) {}
void MusicInterface::UnloadAllSongs() {}
void MusicInterface::PauseAllSongs() {}
void MusicInterface::ResumeAllSongs() {}
void MusicInterface::ResumeAllSongsAfter(float) {}
void MusicInterface::FadeInSong(int, int, double, bool) {}
void MusicInterface::FadeOutSong(int, bool, double) {}
void MusicInterface::FadeOutAllSongs(bool, double) {}
void MusicInterface::SetSongVolume(int, double) {}
void MusicInterface::ReservedA() {}
bool MusicInterface::IsSongPlaying(int)
{
    return false;
}
void MusicInterface::SetVolume(double) {}
void MusicInterface::ReservedB() {}
void MusicInterface::Update() {}
int MusicInterface::AddResourceToPlayList(const std::string&, ResourceManager*)
{
    return -1;
}
void MusicInterface::AddSongToPlayList(int) {}
void MusicInterface::StartPlayList(int, int) {}
void MusicInterface::StopPlayList(bool) {}
void MusicInterface::SelectPlayList(const std::string&) {}
void MusicInterface::LoadPlayLists(const std::string&) {}

} // namespace Lume
