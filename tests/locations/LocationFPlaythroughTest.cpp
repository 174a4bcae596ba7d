// The temple wall reached as a player reaches it from a new profile moved on
// to it: the whole game on the built sample data, Play in the main menu, the
// wall's groups loaded, its set-up run. The picture goes to playthrough/ in
// the build tree.
#include "locations/support/Playthrough.h"

#include "game/MinigamePointer.h"
#include "game/TakeUseHints.h"
#include "locations/TLocationF.h"
#include "objects/Inventory.h"
#include "objects/Item.h"
#include "objects/ObjectsContainer.h"
#include "profiles/PlayerProfile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace Lume::Testing {
namespace {

namespace fs = std::filesystem;

class LocationFPlaythroughTest : public ::testing::Test {
protected:
    TLocationF* Wall() const { return dynamic_cast<TLocationF*>(mRun.TopGameScreen()); }

    Playthrough mRun{"playthrough-f", LUME_SAMPLE_DATA_DIR, LUME_PLAYTHROUGH_OUTPUT_DIR};
};

TEST_F(LocationFPlaythroughTest, PlayFromAProfileAtTheWallArrivesWithTheMacheteAndTheGoldOutOfReach)
{
    try {
        mRun.Start();
        // A new profile moved on to the wall, as a profile saved there reads.
        mRun.NewProfile("Wall");
        const std::shared_ptr<PlayerProfile> profile = GetActiveProfile();
        ASSERT_TRUE(profile);
        profile->SetCurrentLocation("TLocationF");
        ASSERT_EQ(profile->msCurLocation, "TLocationF");
        mRun.Play();
        mRun.WaitUntil([this] { return Wall() != nullptr && Wall()->GetSetUpCount() > 0; }, 60000,
                       "the wall set up");
        mRun.Wait(1000, true);
    } catch (const PlaythroughError& error) {
        const std::vector<std::string> lines = mRun.LogLines();
        std::string tail;
        for (std::size_t i = lines.size() > 30 ? lines.size() - 30 : 0; i < lines.size(); ++i)
            tail += "\n  " + lines[i];
        FAIL() << error.what() << "\ntop screen: " << mRun.TopScreenName() << "\nlast log lines:" << tail;
    }
    TLocationF* wall = Wall();
    ASSERT_NE(wall, nullptr);

    std::vector<std::string> held;
    for (int place = 0; place < Inventory::kPlaceCount; ++place)
        for (const std::shared_ptr<Item>& item : wall->GetInventory()->GetGroup(place).mItems)
            held.push_back(item->GetName());
    EXPECT_EQ(held, std::vector<std::string>{"Machete"}) << "the machete alone in the bar";

    std::vector<std::shared_ptr<Item>> lying;
    for (const std::shared_ptr<BaseObject>& object : wall->MainScene().mObjectsContainer->GetObjects())
        if (const auto item = std::dynamic_pointer_cast<Item>(object))
            lying.push_back(item);
    ASSERT_EQ(lying.size(), 7u);
    EXPECT_EQ(lying[0]->GetName(), "Bowl");
    EXPECT_TRUE(lying[0]->mbTakeable);
    for (std::size_t index = 1; index < lying.size(); ++index) {
        EXPECT_EQ(lying[index]->msType, "Gold");
        EXPECT_FALSE(lying[index]->mbTakeable);
        EXPECT_FALSE(lying[index]->IsGlimmering());
        EXPECT_EQ(lying[index]->mColor.mAlpha, 96);
    }
    EXPECT_FALSE(wall->mChest->IsActive());
    for (const auto& stair : wall->mStairs)
        EXPECT_FALSE(stair->IsActive());
    for (const auto& pointer : wall->mLockerPointers) {
        ASSERT_TRUE(pointer);
        EXPECT_FALSE(pointer->IsEnabled());
    }
    const auto& hints = wall->GetHints();
    const auto first = std::find_if(hints.begin(), hints.end(), [](const auto& hint) {
        return !hint->IsDone() && hint->IsConditionMet();
    });
    ASSERT_NE(first, hints.end());
    EXPECT_EQ((*first)->GetId(), 1) << "the web first";

    const std::vector<std::string> lines = mRun.LogLines();
    EXPECT_TRUE(std::none_of(lines.begin(), lines.end(), [](const std::string& line) {
        return line.find("Nie mogę załadować") != std::string::npos;
    }));
    const fs::path picture = mRun.Screenshot("location-f-arrival");
    EXPECT_TRUE(fs::exists(picture));
}

} // namespace
} // namespace Lume::Testing
