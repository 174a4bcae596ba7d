/*
 * Fills a player's profile with the game's trophies from a fixed table, one object for each row. A
 * row's create function picks the class and reads its limits through RowValues from the thresholds
 * scene, while the points come from the application's variables. BuildTrophyTable then adds the
 * description, icon name and id, and hands the trophy to the profile, which takes it if absent.
 * RebuildTrophies first drops what isn't finished, so that the same path makes those trophies
 * anew. A row's position is its trophy's id, so the order of the table matters.
 */
#include "profiles/TrophyTable.h"

#include "app/AppGlobals.h"
#include "app/LumeAppBase.h"
#include "common/Log.h"
#include "clips/Scene.h"
#include "profiles/PlayerProfile.h"
#include "profiles/TrophyKinds.h"

#include <cfloat>
#include <functional>
#include <string>

namespace {

// What the points of a trophy are when its variable is missing.
constexpr int kMissingPoints = -66;

// The values one row reads from the thresholds file, with their defaults.
class RowValues {
public:
    explicit RowValues(const Scene& scene) : mScene(scene) {}

    // The default is both the starting value and an argument, so the result is the default even if
    // the lookup leaves value untouched.
    int Int(const char* name, int defaultValue) const
    {
        int value = defaultValue;
        mScene.GetVarInt(name, value, defaultValue);
        return value;
    }
    float Float(const char* name, float defaultValue) const
    {
        float value = defaultValue;
        mScene.GetVarFloat(name, value, defaultValue);
        return value;
    }

private:
    // Held by reference: the scene must outlive this object, which BuildTrophyTable keeps only for
    // the length of its own call.
    const Scene& mScene;
};

struct TableRow {
    const char* pointsVariable;
    const char* name;
    const char* description;
    const char* icon;
    // Gives rows of different classes one type. It returns TrophyBase so that the caller can fill
    // in the fields the constructors don't take.
    std::function<std::shared_ptr<TrophyBase>(const RowValues&, int points, const std::string& name)> create;
};

// Converts to the base pointer here, so that the lambdas of all rows have the same return type.
template <class T, class... Args>
std::shared_ptr<TrophyBase> Make(Args&&... args)
{
    return std::make_shared<T>(std::forward<Args>(args)...);
}

const TableRow* Rows(std::size_t& count)
{
    using V = const RowValues&;
    using N = const std::string&;
    // Built once, on the first call, and kept until the program ends, so the returned pointer
    // stays valid. The index becomes iID, which is saved with the trophy: a row put in the middle
    // would renumber those after it, so new rows belong at the end.
    static const TableRow rows[] = {
        {"JUNIOR_ARCH_TROPHY", "TROPHIES_ARCH1", "TROPHIES_ARCH1_INFO", "IMAGE_TROP_ARCH1",
         [](V v, int p, N n) { return Make<ArchTrophy>(p, n, v.Int("TROPHIES_ARCH1", 7)); }},
        {"EXPERIENCED_ARCH_TROPHY", "TROPHIES_ARCH2", "TROPHIES_ARCH2_INFO", "IMAGE_TROP_ARCH2",
         [](V v, int p, N n) { return Make<ArchTrophy>(p, n, v.Int("TROPHIES_ARCH2", 14)); }},
        {"MASTER_ARCH_TROPHY", "TROPHIES_ARCH3", "TROPHIES_ARCH3_INFO", "IMAGE_TROP_ARCH3",
         [](V v, int p, N n) { return Make<ArchTrophy>(p, n, v.Int("TROPHIES_ARCH3", 30)); }},
        {"TRAP_MASTER_TROPHY", "TROPHIES_TRAP", "TROPHIES_TRAP_INFO", "IMAGE_TROP_TRAP",
         [](V v, int p, N n) { return Make<AAFATrophy>(p, n, v.Int("TROPHIES_TRAP", 2), "TrapMiniGame"); }},
        {"SLIDERS_MASTER_TROPHY", "TROPHIES_SLIDERS", "TROPHIES_SLIDERS_INFO", "IMAGE_TROP_SLIDERS",
         [](V v, int p, N n) { return Make<SlidersTrophy>(p, n, v.Int("TROPHIES_SLIDERS", 3)); }},
        {"LABIRYNTH_MASTER_TROPHY", "TROPHIES_LABIRYNTH", "TROPHIES_LAB_INFO", "IMAGE_TROP_LABIRYNTH",
         [](V v, int p, N n) {
             // The order is time limit, wins required, visits allowed. Numbers convert silently
             // between float and int, so swapped arguments would still compile. The defaults of 2
             // wins in 2 visits leave nothing to spare: one leave gives 1 < 2 and fails the
             // trophy.
             return Make<EMUTTrophy>(p, n, v.Float("TROPHIES_LABIRYNTH_TIME", 120.0f),
                                     v.Int("TROPHIES_LABIRYNTH_COUNT", 2), v.Int("TROPHIES_LABIRYNTH_OCCURS", 2),
                                     "TLabirynth");
         }},
        {"TUBE_DRAFTING_MASTER_TROPHY", "TROPHIES_TUBE", "TROPHIES_TUBE_INFO", "IMAGE_TROP_TUBE",
         [](V v, int p, N n) {
             // With FLT_MAX as the default there is in effect no time limit, only the limit of 3
             // visits for one win.
             return Make<EMUTTrophy>(p, n, v.Float("TROPHIES_TUBE_TIME", FLT_MAX), v.Int("TROPHIES_TUBE_COUNT", 1),
                                     v.Int("TROPHIES_TUBE_OCCURS", 3), "TRotateGame");
         }},
        {"RIDDLE_MASTER_TROPHY", "TROPHIES_RIDDLE", "TROPHIES_RIDDLE_INFO", "IMAGE_TROP_RIDDLE",
         [](V v, int p, N n) {
             return Make<ELUTTrophy>(p, n, v.Float("TROPHIES_RIDDLE_TIME", 80.0f), v.Int("TROPHIES_RIDDLE_COUNT", 12),
                                     v.Int("TROPHIES_RIDDLE_OCCURS", 12), "TRiddleGame");
         }},
        {"SOUNDS_MASTER_TROPHY", "TROPHIES_SOUNDS", "TROPHIES_SOUNDS_INFO", "IMAGE_TROP_SOUNDS",
         [](V v, int p, N n) { return Make<NoMistakeTrophy>(p, n, v.Int("TROPHIES_SOUNDS", 11), "TH1OrderGame"); }},
        {"CRYSTAL_CANNOISSEUR_TROPHY", "TROPHIES_CRYS", "TROPHIES_CRYS_INFO", "IMAGE_TROP_CRYST",
         [](V v, int p, N n) { return Make<NoMistakeTrophy>(p, n, v.Int("TROPHIES_CRYS", 3), "TMemoBoard"); }},
        {"FISH_EXPERT_TROPHY", "TROPHIES_FISH", "TROPHIES_FISH_INFO", "IMAGE_TROP_FISH",
         [](V v, int p, N n) {
             // 8 clean stages out of 16 solved ones, so by default 8 solved stages may go
             // uncounted.
             return Make<FishTrophy>(p, n, v.Int("TROPHIES_FISH", 8), v.Int("TROPHIES_FISH_OCCURS", 16));
         }},
        {"WHEEL_MASTER_TROPHY", "TROPHIES_WHEEL", "TROPHIES_WHEEL_INFO", "IMAGE_TROP_WHEEL",
         [](V v, int p, N n) {
             return Make<AMUTTrophy>(p, n, v.Float("TROPHIES_WHEEL_TIME", 300.0f), v.Int("TROPHIES_WHEEL_COUNT", 1),
                                     "TMinigameWheels2D");
         }},
        {"JUNIOR_TREASURE_HUNTER_TROPHY", "TROPHIES_HUNTER1", "TROPHIES_HUNTER1_INFO", "IMAGE_TROP_HUNTER1",
         [](V v, int p, N n) { return Make<HoUnderTimeTrophy>(p, n, v.Float("TROPHIES_HUNTER1", 60.0f), 1); }},
        {"MASTER_TREASURE_HUNTER_TROPHY", "TROPHIES_HUNTER2", "TROPHIES_HUNTER2_INFO", "IMAGE_TROP_HUNTER2",
         [](V v, int p, N n) {
             return Make<AllHoUnderTimeTrophy>(p, n, v.Float("TROPHIES_HUNTER2_TIME", 300.0f),
                                               v.Int("TROPHIES_HUNTER2_COUNT", 3));
         }},
        {"MAYA_JUNIOR_TROPHY", "TROPHIES_MAYA1", "TROPHIES_MAYA1_INFO", "IMAGE_TROP_MAYA1",
         [](V v, int p, N n) { return Make<MayaTrophy>(p, n, v.Int("TROPHIES_MAYA1", 10)); }},
        {"MAYA_MASTER_TROPHY", "TROPHIES_MAYA2", "TROPHIES_MAYA2_INFO", "IMAGE_TROP_MAYA2",
         [](V v, int p, N n) { return Make<MayaTrophy>(p, n, v.Int("TROPHIES_MAYA2", 40)); }},
        {"EAGLE_EYE_TROPHY", "TROPHIES_EAGLE", "TROPHIES_EAGLE_INFO", "IMAGE_TROP_EAGLE",
         [](V v, int p, N n) { return Make<TracesTrophy>(p, n, v.Int("TROPHIES_EAGLE", 4)); }},
        {"RUNNER_TROPHY", "TROPHIES_RUNNER", "TROPHIES_RUNNER_INFO", "IMAGE_TROP_RUNNER",
         [](V v, int p, N n) {
             return Make<SpeedTrophy>(p, n, v.Float("TROPHIES_RUNNER_TIME", 120.0f), v.Int("TROPHIES_RUNNER_COUNT", 2));
         }},
        {"SPRINTER_TROPHY", "TROPHIES_SPRINTER", "TROPHIES_SPRINTER_INFO", "IMAGE_TROP_SPRINTER",
         [](V v, int p, N n) {
             return Make<SpeedTrophy>(p, n, v.Float("TROPHIES_SPRINTER_TIME", 300.0f),
                                      v.Int("TROPHIES_SPRINTER_COUNT", 5));
         }},
    };
    count = std::size(rows);
    return rows;
}

// The application's value of a points variable; an application without
// variables answers 1 for every name, and so does no application at all.
int PointsOf(std::int32_t id, const char* variable)
{
    if (Lume::gApplication == nullptr)
        return 1;
    // A missing variable is only logged; the value is returned as it came, so the trophy carries
    // -66 points.
    const int points = Lume::gApplication->GetVariableInt(variable);
    if (points == kMissingPoints)
        Lume::LogFormat("Trophy %d: no points variable '%s'; it counts %d points", id, variable, kMissingPoints);
    return points;
}

} // namespace

void BuildTrophyTable(const std::shared_ptr<PlayerProfile>& profile, const Scene& thresholds)
{
    if (!profile)
        return;
    const RowValues values(thresholds);
    std::size_t count = 0;
    const TableRow* rows = Rows(count);
    for (std::size_t index = 0; index < count; ++index) {
        const TableRow& row = rows[index];
        const auto id = std::int32_t(index);
        // The trophy is made for each row, even if the profile already has it; AddTrophyIfAbsent
        // decides whether it is kept.
        const std::shared_ptr<TrophyBase> trophy = row.create(values, PointsOf(id, row.pointsVariable), row.name);
        trophy->sDesc = row.description;
        trophy->sIcoName = row.icon;
        trophy->iID = id;
        profile->AddTrophyIfAbsent(trophy);
    }
}

void BuildTrophyTable(const std::shared_ptr<PlayerProfile>& profile)
{
    if (!profile)
        return;
    // A missing or broken file leaves every default in force.
    const std::shared_ptr<Scene> thresholds = Scene::Create();
    thresholds->Load("properties\\Trophies.xml");
    BuildTrophyTable(profile, *thresholds);
}

// Finished trophies stay as they are. Others, failed ones included, are replaced by new ones with
// no progress and the current limits and points.
void RebuildTrophies(const std::shared_ptr<PlayerProfile>& profile)
{
    if (!profile)
        return;
    std::vector<std::shared_ptr<Trophy>>& trophies = profile->mTrophies;
    // Goes from the back, since erase shifts only entries already visited. The test compares
    // before it decrements: 3 entries give 2, 1, 0, and an empty list never enters the body.
    for (std::size_t index = trophies.size(); index-- > 0;) {
        // A null entry or one that isn't a TrophyBase gives a null pointer here and is removed as
        // well.
        const auto* trophy = dynamic_cast<const TrophyBase*>(trophies[index].get());
        if (trophy == nullptr || !trophy->bFinished)
            trophies.erase(trophies.begin() + std::ptrdiff_t(index));
    }
    BuildTrophyTable(profile);
}
