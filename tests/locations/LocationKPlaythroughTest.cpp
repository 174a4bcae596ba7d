// Location K played as a player plays it from a profile standing at K: the
// whole game on the built sample data, the script of scripts/TLocationK.txt
// through the hall (the figures, a wrong one swapped out, the pylons, the
// gate, the paintings, the first door's pair game by its registered solver)
// and the lava temple behind that door (its entry cutscene skipped, the
// observations, the water and the fire essences on the altar), up to the
// second door's sliding-block game, then (scripts/TLocationK-end.txt) that game
// and the wheels temple's game by their solvers, the fire on the altar with
// the heads turned, the explosion and the hand-over to location L; and, in
// scripts/TLocationK-resume.txt,
// left in the lava temple after its cutscene and taken up again in a new
// start of the game. The pictures go to playthrough/ in the build tree.
#include "locations/support/PlaythroughScript.h"

#include "app/common/TextEncoding.h"
#include "game/GamesBase.h"
#include "locations/TLocationK.h"
#include "objects/Inventory.h"
#include "objects/Item.h"
#include "profiles/PlayerProfile.h"
#include "resources/ResourceManager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <initializer_list>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace Lume::Testing {
namespace {

namespace fs = std::filesystem;

class LocationKPlaythroughTest : public ::testing::Test {
protected:
    // K on top, else K as set up (it stays under the door games it pushes).
    TLocationK* Hall() const
    {
        auto* top = dynamic_cast<TLocationK*>(mRun.TopGameScreen());
        return top != nullptr ? top : mHall;
    }

    // The game started, a new profile moved on to K, Play, and K set up.
    void ArriveAtK()
    {
        mRun.Start();
        const std::shared_ptr<PlayerProfile> profile = mRun.NewProfileAt("Hall", "TLocationK");
        ASSERT_TRUE(profile);
        // As a profile that played up to K: the trophy tutorial is behind it.
        profile->AddCompleted("Trophy");
        mHall = mRun.PlayUntilSetUp<TLocationK>(60000, "location K set up");
        ASSERT_NE(mHall, nullptr);
        mRun.Wait(1000);
    }

    // The bar's items by place, their states, and the held item: where a
    // failing step stood.
    std::string BarAndHand() const
    {
        std::string out;
        TLocationK* k = Hall();
        if (k == nullptr || !k->GetInventory())
            return out;
        for (int place = 0; place < Inventory::kPlaceCount; ++place) {
            const Inventory::sGroup& group = k->GetInventory()->GetGroup(place);
            if (group.mItems.empty())
                continue;
            out += "\nbar place " + std::to_string(place) + ": '" + group.msName + "'";
            for (const std::shared_ptr<Item>& item : group.mItems)
                out += " state " + std::to_string(item->GetState()) + " at (" +
                       std::to_string(int(item->GetPosition().x)) + ", " +
                       std::to_string(int(item->GetPosition().y)) + ")";
        }
        out += "\nheld: " + (k->GetHeldItem() ? k->GetHeldItem()->GetName() : std::string("nothing"));
        return out;
    }

    bool Logged(const std::string& text) const
    {
        const std::vector<std::string> lines = mRun.LogLines();
        return std::any_of(lines.begin(), lines.end(),
                           [&](const std::string& line) { return line.find(text) != std::string::npos; });
    }

    std::ptrdiff_t CountLogged(const std::string& text) const
    {
        const std::vector<std::string> lines = mRun.LogLines();
        return std::count_if(lines.begin(), lines.end(),
                             [&](const std::string& line) { return line.find(text) != std::string::npos; });
    }

    Playthrough mRun{"playthrough-k", LUME_SAMPLE_DATA_DIR, LUME_PLAYTHROUGH_OUTPUT_DIR};
    TLocationK* mHall = nullptr;
};

TEST_F(LocationKPlaythroughTest, TheHallTheLavaTempleTheWheelsTempleAndTheExplosionLeadToL)
{
    ASSERT_NO_FATAL_FAILURE(ArriveAtK());
    ASSERT_TRUE(RunScriptOrFail(mRun, fs::path(LUME_LOCATIONS_SCRIPTS_DIR) / "TLocationK.txt",
                                [this] { return BarAndHand(); }));
    TLocationK* hall = Hall();
    ASSERT_NE(hall, nullptr);
    EXPECT_EQ(hall->miFiguresPlaced, 4);
    for (const int flag : std::initializer_list<int>{
             TLocationK::kAllFigures, TLocationK::kPylonsDestroyed, TLocationK::kK1GateOpen,
             TLocationK::kDoor1Won, TLocationK::kPaintingSeen1, TLocationK::kPaintingSeen1 + 2,
             TLocationK::kCutsceneSeen, TLocationK::kK23GateSeen, TLocationK::kObservedK23})
        EXPECT_TRUE(hall->Flag(flag)) << "flag " << flag;
    EXPECT_FALSE(hall->Flag(TLocationK::kCutscenePending));
    EXPECT_FALSE(hall->Flag(TLocationK::kEssenceTaken)) << "both essences went onto the altar";
    EXPECT_FALSE(hall->Flag(TLocationK::kHeadsRotated));
    // The entry cutscene was shown over K once.
    EXPECT_EQ(
        std::count_if(mRun.Screens().begin(), mRun.Screens().end(),
                      [](const std::string& stack) { return stack.ends_with("TLocationK > Cutscene"); }),
        1);
    // The water essence did nothing; the fire fell into the lava.
    for (const char* sound :
         {TLocationK::kBlowSounds[0], TLocationK::kFireBlowSound, TLocationK::kFireToLavaSound})
        EXPECT_TRUE(mRun.Played(sound)) << sound;
    EXPECT_FALSE(mRun.Played(TLocationK::kBridgeCrushSound));
    for (const wchar_t* message : {L"NothingHappened", L"K2_FIRE_ON_ALTAR"})
        EXPECT_NE(std::find(mRun.Messages().begin(), mRun.Messages().end(), message), mRun.Messages().end())
            << "message " << Lume::WideToUtf8(message);
    // The second door's game is up and not won.
    EXPECT_EQ(mRun.TopScreenName(), "SlidersMinigame");
    EXPECT_FALSE(hall->Flag(TLocationK::kDoor2Won));

    // On through the second door and the wheels to the explosion and L. K's
    // sounds go with its resources: their ids are taken while K is here.
    const std::weak_ptr<TakeUseGamesBase> k = hall->GetSharedThis();
    std::vector<std::pair<std::string, int>> endSounds;
    for (const char* sound :
         {TLocationK::kStatueMoveSound, TLocationK::kBridgeCrushSound, TLocationK::kCapturedSound}) {
        endSounds.emplace_back(sound, mRun.App().mpResourceManager->GetSound(sound));
        ASSERT_GE(endSounds.back().second, 0) << sound;
    }
    hall = nullptr;
    mHall = nullptr;
    ASSERT_TRUE(RunScriptOrFail(mRun, fs::path(LUME_LOCATIONS_SCRIPTS_DIR) / "TLocationK-end.txt",
                                [this] { return BarAndHand(); }));
    // Let the last deferred calls run: K is gone and L is up in its place.
    mRun.Wait(1000);
    EXPECT_TRUE(k.expired()) << "K is gone after the hand-over";
    ASSERT_FALSE(mRun.Screens().empty());
    const std::string& last = mRun.Screens().back();
    EXPECT_NE(last.find("TLocationL"), std::string::npos) << last;
    EXPECT_EQ(last.find("TLocationK"), std::string::npos) << "K gone: " << last;
    EXPECT_EQ(CountLogged("LevelEvent : LevelEnd on 'TLocationK'"), 1) << mRun.LogTail(60);
    EXPECT_EQ(CountLogged("AddedToManager - TLocationL"), 1);
    EXPECT_FALSE(Logged("Nie mogę załadować"));
    // The heads turned, the bridge fell, the kidnapper was caught.
    const std::vector<int> played = mRun.Sounds();
    for (const auto& [sound, id] : endSounds)
        EXPECT_NE(std::find(played.begin(), played.end(), id), played.end()) << sound;
    for (const char* picture : {"k1-figures", "k1-gate-open", "k2-arrival", "k2-fire-to-lava", "k3-arrival",
                                "k3-heads-turned", "k2-fire-in-flight", "k2-explosion", "l-after-k"})
        EXPECT_TRUE(fs::exists(fs::path(LUME_PLAYTHROUGH_OUTPUT_DIR) / (std::string(picture) + ".png")))
            << picture;
}

TEST_F(LocationKPlaythroughTest, LeftInTheLavaTempleAfterItsCutsceneAndTakenUpAgainInANewStart)
{
    ASSERT_NO_FATAL_FAILURE(ArriveAtK());
    // The first K goes with the reload.
    mHall = nullptr;
    ASSERT_TRUE(RunScriptOrFail(mRun, fs::path(LUME_LOCATIONS_SCRIPTS_DIR) / "TLocationK-resume.txt",
                                [this] { return BarAndHand(); }));
    TLocationK* hall = Hall();
    ASSERT_NE(hall, nullptr);
    EXPECT_EQ(hall->miFiguresPlaced, 4);
    for (const int flag : std::initializer_list<int>{TLocationK::kK1GateOpen, TLocationK::kDoor1Won,
                                                     TLocationK::kCutsceneSeen})
        EXPECT_TRUE(hall->Flag(flag)) << "flag " << flag;
    EXPECT_FALSE(hall->Flag(TLocationK::kCutscenePending)) << "no second cutscene after the reload";
    EXPECT_FALSE(hall->Flag(TLocationK::kEssenceTaken)) << "the fire essence went onto the altar";
    EXPECT_EQ(hall->GetCurrentSubGame(), &hall->K1());
    EXPECT_TRUE(mRun.Played(TLocationK::kFireToLavaSound));
    EXPECT_NE(std::find(mRun.Messages().begin(), mRun.Messages().end(), L"K2_FIRE_ON_ALTAR"),
              mRun.Messages().end());
    EXPECT_EQ(
        std::count_if(mRun.Screens().begin(), mRun.Screens().end(),
                      [](const std::string& stack) { return stack.ends_with("TLocationK > Cutscene"); }),
        1);
}

} // namespace
} // namespace Lume::Testing
