// The cave reached as a player reaches it from a new profile moved on to it:
// the whole game on the built sample data, Play in the main menu, the set-up
// run; then the machete on the thin stalactite, the melody solved through its
// screen, and the thick stalactite into H2, all through the window. The
// pictures go to playthrough/ in the build tree.
#include "locations/support/Playthrough.h"

#include "locations/TLocationH.h"
#include "minigames/H1OrderGame.h"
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

class LocationHPlaythroughTest : public ::testing::Test {
protected:
    TLocationH* Cave() const { return dynamic_cast<TLocationH*>(mRun.TopGameScreen()); }

    Playthrough mRun{"playthrough-h", LUME_SAMPLE_DATA_DIR, LUME_PLAYTHROUGH_OUTPUT_DIR};
};

TEST_F(LocationHPlaythroughTest, TheMacheteTheMelodyAndTheThickStalactiteLeadIntoH2)
{
    try {
        mRun.Start();
        mRun.NewProfileAt("Cave", "TLocationH");
        mRun.PlayUntilSetUp<TLocationH>(60000, "the cave set up");
        mRun.Wait(1000, true);
        mRun.Screenshot("location-h-arrival");
        mRun.CloseBox();
        mRun.TakeFromBar("Machete");
        mRun.UseHeldOn("ThinStal");
        mRun.Wait(500, true);
        mRun.Screenshot("location-h-cut");
        mRun.WaitUntil([this] { return mRun.TopScreenName() == "TH1OrderGame"; }, 6000, "the melody shown");
        mRun.SolveMinigame();
        mRun.WaitUntil([this] { return mRun.TopScreenName() == "TLocationH"; }, 20000, "back in the cave");
        mRun.Wait(1000, true);
        mRun.ClickObject("ThickStal");
        mRun.Wait(500, true);
        mRun.Screenshot("location-h-h2");
    } catch (const PlaythroughError& error) {
        FAIL() << error.what() << "\ntop screen: " << mRun.TopScreenName()
               << "\nlast log lines:" << mRun.LogTail();
    }
    TLocationH* cave = Cave();
    ASSERT_NE(cave, nullptr) << "the cave on top";
    EXPECT_EQ(cave->miStalactitesLeft, 0);
    EXPECT_TRUE(cave->mbStalactitesDone);
    EXPECT_EQ(cave->GetCurrentSubGame(), &cave->H2());
    EXPECT_TRUE(mRun.Played(TLocationH::kMacheteSound));
    const std::vector<std::string> lines = mRun.LogLines();
    for (const std::string& line : lines)
        EXPECT_EQ(line.find("Nie mogę załadować"), std::string::npos) << line;
}

} // namespace
} // namespace Lume::Testing
