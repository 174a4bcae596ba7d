// Location L played as a player plays it from a profile standing there: the
// whole game on the built sample data, the script of scripts/TLocationL.txt
// through the toolbox, the doormat, the outer doors, the fence and the chest's
// rotation game (by its registered solver). The pictures go to playthrough/ in
// the build tree.
#include "locations/support/PlaythroughScript.h"

#include "locations/TLocationL.h"
#include "objects/Inventory.h"
#include "objects/Item.h"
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

class LocationLPlaythroughTest : public ::testing::Test {
protected:
    TLocationL* Yard() const { return dynamic_cast<TLocationL*>(mRun.TopGameScreen()); }

    bool Logged(const std::string& text) const
    {
        const std::vector<std::string> lines = mRun.LogLines();
        return std::any_of(lines.begin(), lines.end(),
                           [&](const std::string& line) { return line.find(text) != std::string::npos; });
    }

    Playthrough mRun{"playthrough-l", LUME_SAMPLE_DATA_DIR, LUME_PLAYTHROUGH_OUTPUT_DIR};
};

TEST_F(LocationLPlaythroughTest, TheToolboxTheDoormatTheFenceAndTheChestGameGiveTheDoorHandle)
{
    mRun.Start();
    const std::shared_ptr<PlayerProfile> profile = mRun.NewProfileAt("Yard", "TLocationL");
    ASSERT_TRUE(profile);
    // As a profile that played up to L: the trophy and rotation tutorials are behind it.
    profile->AddCompleted("Trophy");
    profile->AddCompleted("TRotateGame");
    mRun.Play();
    ASSERT_TRUE(RunScriptOrFail(mRun, fs::path(LUME_LOCATIONS_SCRIPTS_DIR) / "TLocationL.txt"));
    TLocationL* yard = Yard();
    ASSERT_NE(yard, nullptr);
    EXPECT_TRUE(profile->GetBool(TLocationL::kCutsceneSeen, false));
    EXPECT_TRUE(yard->mbFlags[TLocationL::kChestGameWon]);
    ASSERT_TRUE(yard->mL1Objects[TLocationL::kFence]);
    EXPECT_FALSE(yard->mL1Objects[TLocationL::kFence]->IsActive());
    std::vector<std::string> held;
    for (int place = 0; place < Inventory::kPlaceCount; ++place)
        for (const std::shared_ptr<Item>& item : yard->GetInventory()->GetGroup(place).mItems)
            held.push_back(item->GetName());
    EXPECT_NE(std::find(held.begin(), held.end(), "DoorHandle"), held.end())
        << ::testing::PrintToString(held) << mRun.LogTail(60);
    EXPECT_FALSE(Logged("Nie mogę załadować"));
    for (const char* picture : {"l1-start", "l1-fence-cut"})
        EXPECT_TRUE(fs::exists(fs::path(LUME_PLAYTHROUGH_OUTPUT_DIR) / (std::string(picture) + ".png")))
            << picture;
}

} // namespace
} // namespace Lume::Testing
