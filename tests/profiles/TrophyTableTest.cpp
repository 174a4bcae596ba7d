// The trophy table: the nineteen trophies a profile gets, their thresholds
// from the scene variables, their points from the application's variables, and
// the rebuild at the end of a game that keeps only the won ones.
#include "ProfileTestSupport.h"
#include "app/LumeAppBase.h"
#include "clips/Scene.h"
#include "clips/SceneFileServices.h"
#include "platform/Environment.h"
#include "app/NamedVariables.h"
#include "platform/Folders.h"
#include "profiles/PlayerProfile.h"
#include "profiles/TrophyKinds.h"
#include "profiles/TrophyTable.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <memory>
#include <string>
#include <typeindex>
#include <vector>

namespace {

using namespace ProfileTesting;

// What a table row makes, in a form that compares as one value.
struct Made {
    // No trophy has this type, so a Made that was never filled cannot equal a real row.
    // std::type_index has no default constructor and needs some starting value.
    std::type_index type = typeid(void);
    float time = -1.0f; // -1: a counting trophy
    std::int32_t required = 0;
    std::int32_t occurs = -1; // -1: no limit of tries
    std::string minigame;
    std::string name;
    std::string description;
    std::string icon;
    std::int32_t points = 0;
    bool operator==(const Made&) const = default;
};

// GoogleTest finds this function by its argument's type and uses it to print the rows of a failed
// comparison. It has to stay in the same namespace as Made.
void PrintTo(const Made& made, std::ostream* out)
{
    *out << made.type.name() << " " << made.time << "/" << made.required << "/" << made.occurs << " '"
         << made.minigame << "' " << made.name << " " << made.description << " " << made.icon << " " << made.points;
}

// Flattens a trophy of any kind into one comparable value. The shared fields come first, then a
// cast to each middle class fills the threshold, and casts to the final classes fill the tries and
// the minigame. What a kind does not have keeps its default. An EMUTTrophy gets time and required
// from TimeEachTrophy, then occurs and minigame from its own class.
Made Describe(const Trophy& trophy)
{
    // A cast to a reference throws when it fails, so an object that is no TrophyBase fails the
    // test. The pointer casts below give null instead and are skipped.
    const auto& base = dynamic_cast<const TrophyBase&>(trophy);
    Made made;
    // The reference refers to a polymorphic object, so this is the object's own class, not Trophy.
    made.type = typeid(trophy);
    made.name = base.sName;
    made.description = base.sDesc;
    made.icon = base.sIcoName;
    made.points = base.iPoints;
    if (const auto* progress = dynamic_cast<const ProgressTrophy*>(&trophy))
        made.required = progress->iRequired;
    if (const auto* sum = dynamic_cast<const TimeSumTrophy*>(&trophy)) {
        made.time = sum->fRequired;
        made.required = sum->iRequired;
    }
    if (const auto* each = dynamic_cast<const TimeEachTrophy*>(&trophy)) {
        made.time = each->fRequired;
        made.required = each->iRequired;
    }
    if (const auto* fish = dynamic_cast<const FishTrophy*>(&trophy))
        made.occurs = fish->m_occurs;
    if (const auto* emut = dynamic_cast<const EMUTTrophy*>(&trophy)) {
        made.occurs = emut->m_occurs;
        made.minigame = emut->sMinigame;
    }
    if (const auto* elut = dynamic_cast<const ELUTTrophy*>(&trophy)) {
        made.occurs = elut->m_occurs;
        made.minigame = elut->sMinigame;
    }
    if (const auto* noMistake = dynamic_cast<const NoMistakeTrophy*>(&trophy))
        made.minigame = noMistake->sMinigame;
    if (const auto* aafa = dynamic_cast<const AAFATrophy*>(&trophy))
        made.minigame = aafa->sMinigame;
    if (const auto* amut = dynamic_cast<const AMUTTrophy*>(&trophy))
        made.minigame = amut->sMinigame;
    return made;
}

// The expected table in id order, with the same points in every row. A row's index is its trophy's
// id, so a test can change a single expectation: expected[7] is the riddle trophy. A new trophy in
// the middle would shift those indexes.
std::vector<Made> DefaultTable(std::int32_t points)
{
    const auto row = [points](std::type_index type, float time, std::int32_t required, std::int32_t occurs,
                              const char* minigame, const char* name, const char* description, const char* icon) {
        // Filled by position, so the order here must follow the order of the fields in Made, with
        // points last.
        return Made{type, time, required, occurs, minigame, name, description, icon, points};
    };
    return {
        row(typeid(ArchTrophy), -1, 7, -1, "", "TROPHIES_ARCH1", "TROPHIES_ARCH1_INFO", "IMAGE_TROP_ARCH1"),
        row(typeid(ArchTrophy), -1, 14, -1, "", "TROPHIES_ARCH2", "TROPHIES_ARCH2_INFO", "IMAGE_TROP_ARCH2"),
        row(typeid(ArchTrophy), -1, 30, -1, "", "TROPHIES_ARCH3", "TROPHIES_ARCH3_INFO", "IMAGE_TROP_ARCH3"),
        row(typeid(AAFATrophy), -1, 2, -1, "TrapMiniGame", "TROPHIES_TRAP", "TROPHIES_TRAP_INFO", "IMAGE_TROP_TRAP"),
        row(typeid(SlidersTrophy), -1, 3, -1, "", "TROPHIES_SLIDERS", "TROPHIES_SLIDERS_INFO", "IMAGE_TROP_SLIDERS"),
        row(typeid(EMUTTrophy), 120, 2, 2, "TLabirynth", "TROPHIES_LABIRYNTH", "TROPHIES_LAB_INFO",
            "IMAGE_TROP_LABIRYNTH"),
        row(typeid(EMUTTrophy), FLT_MAX, 1, 3, "TRotateGame", "TROPHIES_TUBE", "TROPHIES_TUBE_INFO", "IMAGE_TROP_TUBE"),
        row(typeid(ELUTTrophy), 80, 12, 12, "TRiddleGame", "TROPHIES_RIDDLE", "TROPHIES_RIDDLE_INFO",
            "IMAGE_TROP_RIDDLE"),
        row(typeid(NoMistakeTrophy), -1, 11, -1, "TH1OrderGame", "TROPHIES_SOUNDS", "TROPHIES_SOUNDS_INFO",
            "IMAGE_TROP_SOUNDS"),
        row(typeid(NoMistakeTrophy), -1, 3, -1, "TMemoBoard", "TROPHIES_CRYS", "TROPHIES_CRYS_INFO", "IMAGE_TROP_CRYST"),
        row(typeid(FishTrophy), -1, 8, 16, "", "TROPHIES_FISH", "TROPHIES_FISH_INFO", "IMAGE_TROP_FISH"),
        row(typeid(AMUTTrophy), 300, 1, -1, "TMinigameWheels2D", "TROPHIES_WHEEL", "TROPHIES_WHEEL_INFO",
            "IMAGE_TROP_WHEEL"),
        row(typeid(HoUnderTimeTrophy), 60, 1, -1, "", "TROPHIES_HUNTER1", "TROPHIES_HUNTER1_INFO", "IMAGE_TROP_HUNTER1"),
        row(typeid(AllHoUnderTimeTrophy), 300, 3, -1, "", "TROPHIES_HUNTER2", "TROPHIES_HUNTER2_INFO",
            "IMAGE_TROP_HUNTER2"),
        row(typeid(MayaTrophy), -1, 10, -1, "", "TROPHIES_MAYA1", "TROPHIES_MAYA1_INFO", "IMAGE_TROP_MAYA1"),
        row(typeid(MayaTrophy), -1, 40, -1, "", "TROPHIES_MAYA2", "TROPHIES_MAYA2_INFO", "IMAGE_TROP_MAYA2"),
        row(typeid(TracesTrophy), -1, 4, -1, "", "TROPHIES_EAGLE", "TROPHIES_EAGLE_INFO", "IMAGE_TROP_EAGLE"),
        row(typeid(SpeedTrophy), 120, 2, -1, "", "TROPHIES_RUNNER", "TROPHIES_RUNNER_INFO", "IMAGE_TROP_RUNNER"),
        row(typeid(SpeedTrophy), 300, 5, -1, "", "TROPHIES_SPRINTER", "TROPHIES_SPRINTER_INFO", "IMAGE_TROP_SPRINTER"),
    };
}

// Keeps the profile's own order, so comparing the result with a table checks the order as well as
// the values.
std::vector<Made> Table(const PlayerProfile& profile)
{
    std::vector<Made> made;
    for (const std::shared_ptr<Trophy>& trophy : profile.mTrophies)
        made.push_back(Describe(*trophy));
    return made;
}

std::vector<std::int32_t> Ids(const PlayerProfile& profile)
{
    std::vector<std::int32_t> ids;
    for (const std::shared_ptr<Trophy>& trophy : profile.mTrophies)
        ids.push_back(trophy->GetId());
    return ids;
}

// Defines one threshold in the scene; the value is text, as in a variables file. The assertion
// leaves only this helper when it fails, and the calling test goes on.
void DefineVar(Scene& scene, const char* name, const wchar_t* value)
{
    sVar variable;
    variable.mValue = value;
    ASSERT_TRUE(scene.DefineVariable(name, variable));
}

class TrophyTableTest : public ::testing::Test {
protected:
    std::shared_ptr<PlayerProfile> profile = std::make_shared<PlayerProfile>();
    // Starts without any variables, so a table built from it shows the defaults until a test adds
    // some.
    std::shared_ptr<Scene> thresholds = Scene::Create();
    CapturedLog log;
};

TEST_F(TrophyTableTest, ANewProfileGetsTheNineteenTrophiesWithTheirDefaults)
{
    BuildTrophyTable(profile, *thresholds);
    EXPECT_EQ(Table(*profile), DefaultTable(1));
    // Ids run from 0 to 18 in table order.
    std::vector<std::int32_t> ids(19);
    for (std::int32_t id = 0; id < 19; ++id)
        ids[std::size_t(id)] = id;
    EXPECT_EQ(Ids(*profile), ids);
    for (const std::shared_ptr<Trophy>& trophy : profile->mTrophies) {
        const auto& base = dynamic_cast<const TrophyBase&>(*trophy);
        EXPECT_TRUE(base.IsOpen());
    }
    // The collector hears every trophy.
    EXPECT_EQ(profile->GetStatsCollector()->GetListeners().size(), 19u);

    // Building a second time must not add the trophies again: the count stays 19, not 38.
    BuildTrophyTable(profile, *thresholds);
    EXPECT_EQ(profile->mTrophies.size(), 19u);
}

TEST_F(TrophyTableTest, VariablesOfTheThresholdsFileChangeOnlyTheirOwnValues)
{
    DefineVar(*thresholds, "TROPHIES_ARCH1", L"2");
    DefineVar(*thresholds, "TROPHIES_RIDDLE_TIME", L"45.5");
    DefineVar(*thresholds, "TROPHIES_FISH_OCCURS", L"20");
    BuildTrophyTable(profile, *thresholds);
    // The expectation starts from the full default table, so a variable that leaked into another
    // row or field would show. The three changes belong to ids 0, 7 and 10.
    std::vector<Made> expected = DefaultTable(1);
    expected[0].required = 2;
    // 45.5 is exact in binary, so the parsed float can be compared with ==.
    expected[7].time = 45.5f;
    expected[10].occurs = 20;
    EXPECT_EQ(Table(*profile), expected);
}

TEST_F(TrophyTableTest, PointsComeFromTheApplication)
{
    Lume::LumeAppBase app;
    BuildTrophyTable(profile, *thresholds);
    // An application without variables answers 1 for every name.
    EXPECT_EQ(Table(*profile), DefaultTable(1));
}

// The data files of the table, read from the fixture folder as the game reads
// them from its own.
class TrophyFilesTest : public TrophyTableTest {
protected:
    // The checks are here and not in a constructor because a fatal assertion needs a function it
    // can return from. If one fails, GoogleTest skips the test body but still calls TearDown.
    void SetUp() override
    {
        // The current folder belongs to the whole process. It is stored before the change, so
        // TearDown has it even when the change fails.
        mPreviousFolder = Lume::Platform::CurrentFolder();
        ASSERT_TRUE(Lume::Platform::ChangeFolder(Lume::Platform::EnvironmentValue("LUME_FIXTURES") + "/trophies"));
        Lume::InstallSceneFileServices();
    }
    // Undoes both process-wide settings, the file reader and the current folder, so later tests do
    // not depend on this one having run.
    void TearDown() override
    {
        Lume::SetVariablesFileReader({});
        Lume::Platform::ChangeFolder(mPreviousFolder);
    }

    std::string mPreviousFolder;
};

TEST_F(TrophyFilesTest, TheThresholdsFileChangesOnlyItsThreeValues)
{
    // No scene is passed here, so the thresholds come from the file in the fixture folder. The
    // three changed values are the same as in the test that defines them by hand.
    BuildTrophyTable(profile);
    std::vector<Made> expected = DefaultTable(1);
    expected[0].required = 2;
    expected[7].time = 45.5f;
    expected[10].occurs = 20;
    EXPECT_EQ(Table(*profile), expected);
}

TEST_F(TrophyFilesTest, AMissingPointsVariableCountsMinus66AndIsLogged)
{
    Lume::LumeAppBase app;
    app.LoadVariables("PointsMap");
    // Drops whatever loading the variables may have logged, so the comparison at the end sees only
    // lines from building the table.
    log.Clear();
    BuildTrophyTable(profile);
    // Expected points by trophy id. Index 3 holds -66, the value counted for the trophy whose
    // variable is missing.
    const std::int32_t points[] = {500, 1000, 2000, -66, 750, 1000, 750, 1500, 1000, 750,
                                   1000, 1000, 500, 1500, 500, 2000, 1000, 1000, 2000};
    // Fatal, because the loop below indexes the trophies by the length of this array.
    ASSERT_EQ(profile->mTrophies.size(), std::size(points));
    for (std::size_t id = 0; id < std::size(points); ++id)
        EXPECT_EQ(dynamic_cast<const TrophyBase&>(*profile->mTrophies[id]).iPoints, points[id]) << id;
    // The whole log is compared, so a second line, for instance about another trophy's points,
    // would fail the test too.
    EXPECT_EQ(log.Lines(), std::vector<std::string>{"Trophy 3: no points variable 'TRAP_MASTER_TROPHY'; it counts -66 points"});
}

// Sets up two won trophies, one failed and one merely begun. The won ones must survive as the same
// objects and move to the front in their old order; the others are made anew with their defaults.
TEST_F(TrophyTableTest, RebuildKeepsTheWonTrophiesInFrontAndStartsTheOthersAgain)
{
    BuildTrophyTable(profile, *thresholds);
    auto& trap = dynamic_cast<AAFATrophy&>(*profile->mTrophies[3]);
    auto& sliders = dynamic_cast<SlidersTrophy&>(*profile->mTrophies[4]);
    auto& labyrinth = dynamic_cast<EMUTTrophy&>(*profile->mTrophies[5]);
    auto& arch = dynamic_cast<ArchTrophy&>(*profile->mTrophies[0]);
    trap.iTotal = 2;
    trap.bFinished = true;
    labyrinth.bFinished = true;
    // Differs from the default of 2 tries, so the kept object is no longer equal to its table row.
    labyrinth.m_occurs = 0;
    sliders.iTotal = 1;
    sliders.bFailed = true;
    // 5 of 7 is progress without a win, so it must be lost in the rebuild.
    arch.iTotal = 5;
    const std::shared_ptr<Trophy> keptTrap = profile->mTrophies[3];
    const std::shared_ptr<Trophy> keptLabyrinth = profile->mTrophies[5];
    // Holding the old object keeps it alive through the rebuild, so a new trophy cannot get the
    // same address. Without that the inequality below would prove little.
    const std::shared_ptr<Trophy> oldSliders = profile->mTrophies[4];

    RebuildTrophies(profile);
    // First the won ids 3 and 5, then the remaining seventeen in ascending order.
    std::vector<std::int32_t> ids = {3, 5, 0, 1, 2, 4};
    for (std::int32_t id = 6; id < 19; ++id)
        ids.push_back(id);
    EXPECT_EQ(Ids(*profile), ids);
    EXPECT_EQ(profile->mTrophies[0], keptTrap);
    EXPECT_EQ(profile->mTrophies[1], keptLabyrinth);
    // Position 5 now holds id 4, the sliders trophy, and it must be a new object.
    EXPECT_NE(profile->mTrophies[5], oldSliders);
    std::vector<Made> expected = DefaultTable(1);
    // Starts after the two kept trophies. The expected row is found by id, not by position:
    // position 2 holds id 0 and is compared with expected[0].
    for (std::size_t index = 2; index < ids.size(); ++index) {
        const auto& trophy = dynamic_cast<const TrophyBase&>(*profile->mTrophies[index]);
        EXPECT_TRUE(trophy.IsOpen()) << ids[index];
        EXPECT_EQ(Describe(trophy), expected[std::size_t(ids[index])]) << ids[index];
    }
    // Describe does not include the running count, so it is checked here: the arch trophy went
    // from 5 back to 0, the sliders from 1 to 0.
    EXPECT_EQ(dynamic_cast<ArchTrophy&>(*profile->mTrophies[2]).iTotal, 0);
    EXPECT_EQ(dynamic_cast<SlidersTrophy&>(*profile->mTrophies[5]).iTotal, 0);
}

} // namespace
