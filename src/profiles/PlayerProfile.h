// The active player's record: settings, score, play time, the location to
// continue at, trophies, completed games and the variable maps the rest of the
// game keeps its flags in. It listens to its own statistics collector to learn
// which location the player is in.
#pragma once

#include "profiles/GameStatsCollector.h"
#include "profiles/StatsListener.h"
#include "profiles/Trophy.h"

#include <boost/serialization/access.hpp>

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

class PlayerProfile : public StatsListener {
public:
    PlayerProfile();
    ~PlayerProfile() override;
    PlayerProfile(const PlayerProfile&) = delete;
    PlayerProfile& operator=(const PlayerProfile&) = delete;

    void EnsureStatsCollector();
    void OnLevelStart(sLevelInfo* level) override;
    void OnLevelEnd(sLevelInfo*) override {}
    // The collector's listeners become the trophies in order, its owner this profile.
    void RewireStatsListeners();

    bool GetFullscreen() const { return mbFullscreen; }
    void SetFullscreen(bool fullscreen) { mbFullscreen = fullscreen; }
    bool GetCustomCursor() const { return m_customCursor; }
    void SetCustomCursor(bool enabled) { m_customCursor = enabled; }
    float GetSoundVolume() const { return mfSoundVolume; }
    void SetSoundVolume(float volume) { mfSoundVolume = volume; }
    float GetMusicVolume() const { return mfMusicVolume; }
    void SetMusicVolume(float volume) { mfMusicVolume = volume; }
    void AddActiveTime(float seconds) { mfActiveTime += seconds; }

    // Takes the name when it is in the location list, and then saves the
    // profile when it is the active one.
    void SetCurrentLocation(const std::string& className);

    void SetString(const std::string& name, const std::string& text);
    std::string GetString(const std::string& name, const std::string& defaultText) const;
    void SetInt(const std::string& name, std::int32_t value);
    std::int32_t GetInt(const std::string& name, std::int32_t defaultValue) const;
    void SetBool(const std::string& name, bool value);
    bool GetBool(const std::string& name, bool defaultValue) const;
    void SetFloat(const std::string& name, float value);
    float GetFloat(const std::string& name, float defaultValue) const;
    void SetWString(const std::string& name, const std::wstring& text);
    std::wstring GetWString(const std::string& name, const std::wstring& defaultText) const;

    void AddCompleted(const std::string& name);
    bool HasCompleted(const std::string& name) const;

    std::int32_t FindTrophyIndex(std::int32_t id) const;
    void AddTrophy(const std::shared_ptr<Trophy>& trophy);
    void AddTrophyIfAbsent(const std::shared_ptr<Trophy>& trophy);

    std::shared_ptr<GameStatsCollector> GetStatsCollector() const { return m_stats; }
    std::string GetFileBase() const { return msFileBase; }
    // Clears the variables and the location to continue at, deletes the
    // location-state file and saves the profile again through the host; name,
    // settings, score, time, trophies, completed games and wide texts stay.
    // False when the location-state file could not be deleted or the save failed.
    bool ResetGameProgress();
    void SetFileBase(const std::string& fileBase) { msFileBase = fileBase; }

    // A null-terminated array of location class names that must outlive its use.
    static void SetLocationList(const char* const* names);
    // Whether the name is in that list; false while none is set.
    static bool IsLocationName(const std::string& className);

    float mfActiveTime = 0.0f;
    std::int32_t miPoints = 0;
    std::string msCurLocation = "None";
    std::string msFileBase;
    std::wstring mwsName = L"Player";
    bool mbFullscreen = true;
    bool m_customCursor = false;
    float mfSoundVolume = 1.0f;
    float mfMusicVolume = 1.0f;
    std::int32_t miLastTrophyId = -1;
    std::shared_ptr<GameStatsCollector> m_stats;
    std::vector<std::shared_ptr<Trophy>> mTrophies;
    std::vector<std::string> m_completedGames;
    std::map<std::string, std::string> m_vars;
    std::map<std::string, std::wstring> m_wideStrings;

private:
    // The saved fields in their stored order (the name and the wide texts go to
    // the wide file); then the collector is wired to the trophies again.
    friend class boost::serialization::access;
    template <class Archive>
    void serialize(Archive& ar, const unsigned int version);

    const std::string* FindVar(const std::string& name) const;
};

// The profile in use, shared by every reader; empty when there is none.
std::shared_ptr<PlayerProfile> GetActiveProfile();
void SetActiveProfile(std::shared_ptr<PlayerProfile> profile);
