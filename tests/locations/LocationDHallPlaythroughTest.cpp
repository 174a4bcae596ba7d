// Location D's side rooms played on the whole game from a new profile that
// stands in D with three black rubies: the faces, the doors, the riddle chest
// and the pair matching behind the two cubby-holes (won by their solvers),
// then the search for the ten buttons of D3 and the wheel behind its doors.
// Pictures go to playthrough/ in the build tree.
#include "locations/support/PlaythroughScript.h"

#include "locations/TLocationD.h"
#include "objects/HiddenObjectsList.h"
#include "objects/Inventory.h"
#include "objects/Item.h"
#include "objects/ObjectsContainer.h"
#include "screens/LocationFactory.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace Lume::Testing {
namespace {

namespace fs = std::filesystem;

class LocationDHallPlaythroughTest : public ::testing::Test {
protected:
    // A new profile's Play enters the first location: here it is D.
    LocationDHallPlaythroughTest()
    {
        RegisterLocationClass("TLocationA", &LocationBase::MakeArrival<TLocationD>);
    }

    bool RunScript(const std::string& name)
    {
        return RunScriptOrFail(mRun, fs::path(LUME_LOCATIONS_SCRIPTS_DIR) / name, [this] {
            const GamesBase* top = mRun.TopGameScreen();
            std::ostringstream more;
            more << " (message box " << (top != nullptr && top->IsMessageBoxVisible()) << ", tutorial box "
                 << (top != nullptr && top->IsTutorialBoxVisible()) << ", mask sound "
                 << mRun.Played("SOUND_D_RUBY_INTO_MASK") << ")";
            return more.str();
        });
    }

    Playthrough mRun{"playthrough-d-hall", LUME_SAMPLE_DATA_DIR, LUME_PLAYTHROUGH_OUTPUT_DIR};
};

TEST_F(LocationDHallPlaythroughTest, TheRubiesOpenTheDoorsAndTheSideRoomsGiveThreeWheels)
{
    mRun.Start();
    mRun.NewProfile("Ann");
    mRun.Play();
    mRun.WaitUntil([this] { return mRun.TopScreenName() == "TLocationD"; }, 30000, "location D");
    mRun.Wait(2000);
    auto* location = dynamic_cast<TLocationD*>(mRun.TopGameScreen());
    ASSERT_NE(location, nullptr);
    // A player who has met the trophy tutorial before (in the locations before D).
    location->MarkProfileCompleted("Trophy");
    // The three black rubies the fire would have given.
    for (int ruby = 0; ruby < 3; ++ruby) {
        std::shared_ptr<Item> black;
        ASSERT_TRUE(location->GiveItem(TLocationD::kBlackRuby.Names(), black));
    }
    ASSERT_TRUE(RunScript("TLocationD-hall.txt"));
    std::shared_ptr<Item> wheel;
    for (const std::shared_ptr<BaseObject>& object : location->D3().mObjectsContainer->GetObjects())
        if (const auto item = std::dynamic_pointer_cast<Item>(object); item && item->msType == "Wheel")
            wheel = item;
    ASSERT_TRUE(wheel) << "the wheel behind D3's doors";
    // The trophy pop-up holds the screen a while; the first click closes it, the second takes the wheel.
    const LumeVector2 at = wheel->GetPosition();
    mRun.Wait(3000);
    mRun.ClickAt(int(at.x), int(at.y));
    mRun.Wait(1000);
    mRun.ClickAt(int(at.x), int(at.y));
    mRun.Wait(1500);
    EXPECT_EQ(wheel->GetState(), Item::kStateInInventory);

    EXPECT_EQ(location->GetCurrentSubGame(), &location->D3());
    EXPECT_EQ(location->miButtonsPressed, 10);
    EXPECT_FALSE(location->mHOList) << "the list finished and released";
    EXPECT_EQ(location->miWheelsPicked, 3);
    EXPECT_TRUE(location->GetInventory()->IsActive()) << "the bar is back on the inventory";
    int wheels = 0;
    for (int place = 0; place < Inventory::kPlaceCount; ++place)
        for (const std::shared_ptr<Item>& item : location->GetInventory()->GetGroup(place).mItems)
            wheels += item && item->msType == "Wheel" ? 1 : 0;
    EXPECT_EQ(wheels, 3);
    for (const char* picture : {"location-d-doors-open", "location-d-buttons-pressed", "location-d-d3-open"})
        EXPECT_TRUE(fs::exists(fs::path(LUME_PLAYTHROUGH_OUTPUT_DIR) / (std::string(picture) + ".png")))
            << picture;
}

} // namespace
} // namespace Lume::Testing
