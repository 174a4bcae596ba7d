// Location K's crystal hall played as a player plays it from a profile
// standing at K: the whole game on the built sample data, the script of
// scripts/TLocationK.txt through the figures (a wrong one swapped out), the
// pylons, the gate, the paintings, the first door's pair game (by its
// registered solver) and an essence. The pictures go to playthrough/ in the
// build tree.
#include "locations/support/PlaythroughScript.h"

#include "game/GamesBase.h"
#include "locations/TLocationK.h"
#include "objects/Inventory.h"
#include "objects/Item.h"
#include "profiles/PlayerProfile.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <initializer_list>
#include <memory>
#include <string>

namespace Lume::Testing {
namespace {

namespace fs = std::filesystem;

class LocationKPlaythroughTest : public ::testing::Test {
protected:
    TLocationK* Hall() const { return dynamic_cast<TLocationK*>(mRun.TopGameScreen()); }

    // The game started, a new profile moved on to K, Play, and K set up.
    void ArriveAtK()
    {
        mRun.Start();
        const std::shared_ptr<PlayerProfile> profile = mRun.NewProfileAt("Hall", "TLocationK");
        ASSERT_TRUE(profile);
        // As a profile that played up to K: the trophy tutorial is behind it.
        profile->AddCompleted("Trophy");
        ASSERT_NE(mRun.PlayUntilSetUp<TLocationK>(60000, "location K set up"), nullptr);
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

    Playthrough mRun{"playthrough-k", LUME_SAMPLE_DATA_DIR, LUME_PLAYTHROUGH_OUTPUT_DIR};
};

TEST_F(LocationKPlaythroughTest, TheFiguresThePylonsTheGateThePaintingsTheFirstDoorAndAnEssence)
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
             TLocationK::kEssenceTaken})
        EXPECT_TRUE(hall->Flag(flag)) << "flag " << flag;
    EXPECT_FALSE(hall->Flag(TLocationK::kDoor2Won)) << "the sliders door waits for its solver";
    for (const char* picture : {"k1-figures", "k1-gate-open"})
        EXPECT_TRUE(fs::exists(fs::path(LUME_PLAYTHROUGH_OUTPUT_DIR) / (std::string(picture) + ".png")))
            << picture;
}

} // namespace
} // namespace Lume::Testing
