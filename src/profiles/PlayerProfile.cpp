/*
 * Holds the player's variables as text in maps and follows level events to keep the location to
 * continue at. Typed setters write the text, and the number and bool getters accept it only when
 * all of it is valid, else they return the caller's default. The profile shares ownership of its
 * collector, while the collector calls back through a plain owner pointer that
 * RewireStatsListeners sets and the destructor clears. A level start with a listed location name
 * is recorded and, for the active profile, saved through the host.
 */
#include "profiles/PlayerProfile.h"

#include "common/Log.h"
#include "profiles/ProfileHost.h"

#include <algorithm>
#include <charconv>
#include <system_error>
#include <utility>

namespace {

const char* const* gLocationList = nullptr;
std::shared_ptr<PlayerProfile> gActiveProfile;

// Number text is locale-free: the same bytes whatever the process locale says.
template <typename T>
bool ParseWhole(const std::string& text, T& value)
{
    // Parsing must use up the whole text: "12" passes, while "12abc", " 12", "+12", an empty text
    // and a number out of range fail.
    const char* const end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, value);
    return error == std::errc() && stop == end && !text.empty();
}

void LogInvalidVar(const std::string& name, const std::string& text, const char* type)
{
    Lume::LogFormat("Profile variable '%s' holds '%s', which is not a valid %s; the default is used", name.c_str(),
                    text.c_str(), type);
}

} // namespace

PlayerProfile::PlayerProfile()
{
    // Only creates the collector. Level events reach this profile once RewireStatsListeners has
    // made it the owner.
    EnsureStatsCollector();
}

PlayerProfile::~PlayerProfile()
{
    // The collector is shared and may outlive the profile, so the plain pointer must not stay
    // behind. The check leaves an owner that has since taken over in place.
    if (m_stats && m_stats->GetOwner() == this)
        m_stats->SetOwner(nullptr);
}

void PlayerProfile::EnsureStatsCollector()
{
    if (!m_stats)
        m_stats = std::make_shared<GameStatsCollector>();
}

void PlayerProfile::OnLevelStart(sLevelInfo* level)
{
    if (level)
        SetCurrentLocation(level->className);
}

void PlayerProfile::RewireStatsListeners()
{
    EnsureStatsCollector();
    // Without clearing first, trophies already registered would be called twice per event. It also
    // drops listeners that are not in mTrophies.
    m_stats->ClearListeners();
    for (const std::shared_ptr<Trophy>& trophy : mTrophies)
        m_stats->AddListener(trophy);
    m_stats->SetOwner(this);
}

void PlayerProfile::SetLocationList(const char* const* names)
{
    gLocationList = names;
}

bool PlayerProfile::IsLocationName(const std::string& className)
{
    if (!gLocationList)
        return false;
    for (const char* const* entry = gLocationList; *entry; ++entry) {
        if (className == *entry)
            return true;
    }
    return false;
}

void PlayerProfile::SetCurrentLocation(const std::string& className)
{
    // A level whose class is not a listed location leaves the last recorded one as the place to
    // continue.
    if (!IsLocationName(className))
        return;
    msCurLocation = className;
    // A profile that is not active only changes in memory, and so does the active one while no
    // host is set.
    if (GetActiveProfile().get() == this) {
        if (ProfileHost* host = GetProfileHost())
            host->SaveActiveProfile();
    }
}

const std::string* PlayerProfile::FindVar(const std::string& name) const
{
    const auto found = m_vars.find(name);
    // The pointer leads into the map, so it must not be kept past the removal of that entry.
    return found == m_vars.end() ? nullptr : &found->second;
}

void PlayerProfile::SetString(const std::string& name, const std::string& text)
{
    m_vars[name] = text;
}

std::string PlayerProfile::GetString(const std::string& name, const std::string& defaultText) const
{
    const std::string* text = FindVar(name);
    return text ? *text : defaultText;
}

void PlayerProfile::SetInt(const std::string& name, std::int32_t value)
{
    // The longest value, "-2147483648", takes 11 characters. No terminator is written, so the end
    // comes from result.ptr.
    char buffer[16];
    const auto result = std::to_chars(buffer, buffer + sizeof(buffer), value);
    m_vars[name].assign(buffer, result.ptr);
}

std::int32_t PlayerProfile::GetInt(const std::string& name, std::int32_t defaultValue) const
{
    const std::string* text = FindVar(name);
    if (!text)
        return defaultValue;
    std::int32_t value = 0;
    if (!ParseWhole(*text, value)) {
        LogInvalidVar(name, *text, "int");
        return defaultValue;
    }
    return value;
}

void PlayerProfile::SetBool(const std::string& name, bool value)
{
    // One character assigned, not a literal chosen at run time: g++ 12 warns of
    // a false overlap when a string is assigned one of two literals in Release.
    m_vars[name].assign(1, value ? '1' : '0');
}

bool PlayerProfile::GetBool(const std::string& name, bool defaultValue) const
{
    const std::string* text = FindVar(name);
    if (!text)
        return defaultValue;
    // Only the exact texts "1" and "0" count; "true" is logged as invalid and gives the default.
    if (*text == "1")
        return true;
    if (*text == "0")
        return false;
    LogInvalidVar(name, *text, "bool");
    return defaultValue;
}

void PlayerProfile::SetFloat(const std::string& name, float value)
{
    // Nine significant digits bring every float back exactly.
    char buffer[32];
    // For example, 0.1f is stored as "0.100000001", which parses back to the same float.
    const auto result = std::to_chars(buffer, buffer + sizeof(buffer), value, std::chars_format::general, 9);
    m_vars[name].assign(buffer, result.ptr);
}

float PlayerProfile::GetFloat(const std::string& name, float defaultValue) const
{
    const std::string* text = FindVar(name);
    if (!text)
        return defaultValue;
    float value = 0.0f;
    if (!ParseWhole(*text, value)) {
        LogInvalidVar(name, *text, "float");
        return defaultValue;
    }
    return value;
}

void PlayerProfile::SetWString(const std::string& name, const std::wstring& text)
{
    m_wideStrings[name] = text;
}

std::wstring PlayerProfile::GetWString(const std::string& name, const std::wstring& defaultText) const
{
    // Wide texts have a map of their own, so one name can hold a wide text and an ordinary
    // variable independently.
    const auto found = m_wideStrings.find(name);
    return found == m_wideStrings.end() ? defaultText : found->second;
}

void PlayerProfile::AddCompleted(const std::string& name)
{
    m_completedGames.push_back(name);
}

bool PlayerProfile::HasCompleted(const std::string& name) const
{
    return std::find(m_completedGames.begin(), m_completedGames.end(), name) != m_completedGames.end();
}

std::int32_t PlayerProfile::FindTrophyIndex(std::int32_t id) const
{
    // Runs from the end, so the last of several trophies with the same id wins. The test comes
    // before the decrement takes effect in the body: three entries visit 2, 1, 0, and an empty
    // list visits none.
    for (std::size_t index = mTrophies.size(); index-- > 0;) {
        if (mTrophies[index] && mTrophies[index]->GetId() == id)
            return static_cast<std::int32_t>(index);
    }
    return -1;
}

void PlayerProfile::AddTrophy(const std::shared_ptr<Trophy>& trophy)
{
    if (!trophy)
        return;
    mTrophies.push_back(trophy);
    EnsureStatsCollector();
    // Appending to both lists keeps the listeners in trophy order without a full rewire. Ids are
    // not compared here; AddTrophyIfAbsent does that.
    m_stats->AddListener(trophy);
}

void PlayerProfile::AddTrophyIfAbsent(const std::shared_ptr<Trophy>& trophy)
{
    if (trophy && FindTrophyIndex(trophy->GetId()) == -1)
        AddTrophy(trophy);
}

std::shared_ptr<PlayerProfile> GetActiveProfile()
{
    // Returns a shared copy, so a caller's profile stays alive even if another is made active
    // meanwhile.
    return gActiveProfile;
}

void SetActiveProfile(std::shared_ptr<PlayerProfile> profile)
{
    gActiveProfile = std::move(profile);
}
