// Location I played as a player plays it from a profile standing there: the
// whole game on the built sample data, its scripts one after another (the
// arrival with a save and a new start of the game, the trap and both doors'
// games won by their solvers, the stalactite search, the stone on the barrel
// and I2's bridge mended with its three boards). The pictures go
// to playthrough/ in the build tree.
#include "locations/support/PlaythroughScript.h"

#include "game/MenuInterface.h"
#include "locations/TLocationI.h"
#include "objects/Inventory.h"
#include "objects/Item.h"
#include "profiles/PlayerProfile.h"
#include "resources/ResourceManager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace Lume::Testing {
namespace {

namespace fs = std::filesystem;

class LocationIPlaythroughTest : public ::testing::Test {
protected:
    // The game started, a new profile moved on to I, Play, and I set up.
    void ArriveAtI()
    {
        try {
            mRun.Start();
            const std::shared_ptr<PlayerProfile> profile = mRun.NewProfileAt("Cave", "TLocationI");
            ASSERT_TRUE(profile);
            // As a profile that played up to I: the trophy and search tutorials are behind it.
            profile->AddCompleted("Trophy");
            profile->AddCompleted("HOTutorial");
            mRun.PlayUntilSetUp<TLocationI>(60000, "location I set up");
        } catch (const PlaythroughError& error) {
            FAIL() << error.what() << "\ntop screen: " << mRun.TopScreenName();
        }
    }

    // The script; a failing step fails the test with the log's tail and
    // where I stood.
    bool RunScript(const std::string& name)
    {
        return RunScriptOrFail(mRun, fs::path(LUME_LOCATIONS_SCRIPTS_DIR) / name, [this] {
            auto* location = dynamic_cast<TLocationI*>(mRun.TopGameScreen());
            std::ostringstream more;
            if (location == nullptr)
                return more.str();
            const TakeUseGamesBase::sSubGame* sub = location->GetCurrentSubGame();
            more << " (sub-scene "
                 << (sub == &location->I1()                           ? "I1"
                     : sub == &location->I2()                         ? "I2"
                     : sub == &location->I3()                         ? "I3"
                     : sub == &location->StalsSearch().GetSubGame()   ? "stalactite search"
                     : sub == &location->IslandsSearch().GetSubGame() ? "island search"
                                                                      : "other")
                 << ", stalactites found " << location->mbStalsFound << ", trace " << location->mbTraceFound
                 << ", boards " << location->miBoardsPlaced << ", island search done " << location->mbI3HODone
                 << ", raft " << location->meRaftState << ", message box " << location->IsMessageBoxVisible()
                 << ", tutorial box " << location->IsTutorialBoxVisible() << ", held "
                 << (location->GetHeldItem() ? location->GetHeldItem()->GetName() : std::string("nothing"))
                 << "; bar:";
            for (const std::string& item : Bar(*location))
                more << " " << item;
            more << "; flying in: " << location->GetInventory()->GetIncoming().size() << ")";
            return more.str();
        });
    }

    // The names of the items in the bar, place by place.
    static std::vector<std::string> Bar(const TLocationI& location)
    {
        std::vector<std::string> bar;
        for (int place = 0; place < Inventory::kPlaceCount; ++place)
            for (const std::shared_ptr<Item>& item : location.GetInventory()->GetGroup(place).mItems)
                if (item)
                    bar.push_back(item->GetName());
        return bar;
    }

    // The same, sorted by name.
    static std::vector<std::string> SortedBar(const TLocationI& location)
    {
        std::vector<std::string> bar = Bar(location);
        std::sort(bar.begin(), bar.end());
        return bar;
    }

    bool Logged(const std::string& text) const
    {
        const std::vector<std::string> lines = mRun.LogLines();
        return std::any_of(lines.begin(), lines.end(),
                           [&](const std::string& line) { return line.find(text) != std::string::npos; });
    }

    Playthrough mRun{"playthrough-i", LUME_SAMPLE_DATA_DIR, LUME_PLAYTHROUGH_OUTPUT_DIR};
};

TEST_F(LocationIPlaythroughTest, TheCaveComesBackAfterARestartItsGamesAreWonAndTheStalactiteSearchIsFound)
{
    ASSERT_NO_FATAL_FAILURE(ArriveAtI());
    ASSERT_TRUE(RunScript("TLocationI.txt"));
    {
        // The trap and both doors: each game pushed over I and gone once won.
        ASSERT_EQ(mRun.TopScreenName(), "TLocationI");
        const auto* location = dynamic_cast<TLocationI*>(mRun.TopGameScreen());
        ASSERT_NE(location, nullptr);
        EXPECT_TRUE(location->mbTrapWon);
        EXPECT_TRUE(location->mbDoorOpen[0]) << "the sliding blocks opened the first door";
        EXPECT_TRUE(location->mbDoorOpen[1]) << "the rotation game opened the second door";
        const std::vector<std::string>& stacks = mRun.Screens();
        ASSERT_FALSE(stacks.empty());
        for (const char* game : {"TrapMiniGame", "SlidersMinigame", "TRotateGame"}) {
            EXPECT_TRUE(std::any_of(stacks.begin(), stacks.end(), [game](const std::string& stack) {
                return stack.find(std::string("TLocationI > ") + game) != std::string::npos;
            })) << game;
            EXPECT_EQ(stacks.back().find(game), std::string::npos) << stacks.back();
        }
        const std::vector<std::string> lines = mRun.LogLines();
        EXPECT_EQ(std::count(lines.begin(), lines.end(), "Wczytano stan gry!"), 1)
            << "the restart read I's state";
        EXPECT_FALSE(Logged("Nie mogę załadować"));
        EXPECT_FALSE(Logged("has no definition"));
        // The sounds of I2 and I3 come with the location's resource group.
        ResourceManager& resources = *mRun.App().mpResourceManager;
        for (const char* sound : {"SND_MI_MBRIDGE_REPAIR", "SND_MI_STALS_ISLANDS", "SND_MI_ROOTS_STALS",
                                  "SND_MI_PLANK_RAFT", "SND_MI_SWIM", "SND_COMMON_BUSH_CUT_01"})
            EXPECT_GE(resources.GetSound(sound), 0) << sound;
    }

    // The stalactite search, won by clicks on its pieces; back in I1 its
    // pile is made, not laid down: it is taken at once and flies to the bar.
    ASSERT_TRUE(RunScript("TLocationI-stalactites.txt"));
    ASSERT_EQ(mRun.TopScreenName(), "TLocationI");
    auto* location = dynamic_cast<TLocationI*>(mRun.TopGameScreen());
    ASSERT_NE(location, nullptr);
    EXPECT_TRUE(location->mbStalsFound);
    EXPECT_TRUE(location->StalsSearch().IsFinished());
    EXPECT_EQ(location->GetCurrentSubGame(), &location->I1());
    ASSERT_TRUE(location->GetMenu());
    EXPECT_FALSE(location->GetMenu()->IsTrophyPopupShown()) << "the search's trophy pop-up was closed";
    const std::vector<BaseObject*> piles = mRun.ObjectsNamed("StalsAll");
    ASSERT_EQ(piles.size(), 1u);
    const auto* pile = dynamic_cast<const Item*>(piles.front());
    ASSERT_NE(pile, nullptr);
    EXPECT_EQ(pile->GetState(), Item::kStateInInventory) << "the pile flew into the bar";
    EXPECT_EQ(SortedBar(*location), (std::vector<std::string>{"Machete", "StalsAll"}));
    const std::vector<std::string> lines = mRun.LogLines();
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                            [](const std::string& line) { return line.rfind("TROPHY collected", 0) == 0; }),
              2)
        << "the rotation game's and the search's";
    for (const char* picture :
         {"i-arrival.png", "i-trap-won.png", "i-doors-open.png", "i-stalactites-found.png"})
        EXPECT_TRUE(fs::exists(fs::path(LUME_PLAYTHROUGH_OUTPUT_DIR) / picture)) << picture;

    // The stone from I3 crushes the barrel; its three boards and the machete
    // mend I2's bridge and cut its roots; the plank is picked.
    ASSERT_TRUE(RunScript("TLocationI-bridge.txt"));
    location = dynamic_cast<TLocationI*>(mRun.TopGameScreen());
    ASSERT_NE(location, nullptr);
    EXPECT_TRUE(location->mbTraceFound);
    EXPECT_TRUE(location->mbBarrelCrushed);
    EXPECT_EQ(location->miBoardsPlaced, 3);
    EXPECT_EQ(location->GetCurrentSubGame(), &location->I2());
    EXPECT_EQ(SortedBar(*location),
              (std::vector<std::string>{"LongPlank", "Machete", "StalsAll", "ThinRoots"}))
        << "the three boards are in the bridge";
    for (const char* sound : {"SND_MI_MBRIDGE_REPAIR", "SND_COMMON_BUSH_CUT_01"})
        EXPECT_TRUE(mRun.Played(sound)) << sound;
    EXPECT_TRUE(fs::exists(fs::path(LUME_PLAYTHROUGH_OUTPUT_DIR) / "i2-bridge.png"));
}

} // namespace
} // namespace Lume::Testing
