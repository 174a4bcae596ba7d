// Location I played as a player plays it from a profile standing there: the
// whole game on the built sample data, its scripts one after another (the
// arrival with a save and a new start of the game, the trap and both doors'
// games won by their solvers, the stalactite search, the stone on the barrel
// and I2's bridge mended with its three boards, I3's thick root and the
// island search, the raft, the crossing, the gate's game won by its solver
// and Cutscene7 skipped) to location J; then the same with the game saved
// and started again after the bridge, in the middle of the island search and
// after the raft. The pictures go to playthrough/ in the build tree.
#include "locations/support/PlaythroughScript.h"

#include "game/MenuInterface.h"
#include "locations/TLocationI.h"
#include "objects/HiddenObjectsList.h"
#include "objects/Inventory.h"
#include "objects/Item.h"
#include "profiles/PlayerProfile.h"
#include "resources/ResourceManager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace Lume::Testing {
namespace {

namespace fs = std::filesystem;

// The scripts of I from its arrival to J, in the order they are played.
constexpr const char* kLocationIPieces[] = {"TLocationI.txt",        "TLocationI-stalactites.txt",
                                            "TLocationI-bridge.txt", "TLocationI-search.txt",
                                            "TLocationI-raft.txt",   "TLocationI-gate.txt"};
enum LocationIPiece : std::size_t { kArrivalAndDoors, kStalactites, kBridge, kSearchBegun, kRaft, kGate };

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

    // Saved on the way out, a new start of the game on the same folders,
    // Play, and I set up again from its saved state.
    void SaveAndComeBack()
    {
        try {
            mRun.Save();
            mRun.Reload();
            mRun.PlayUntilSetUp<TLocationI>(60000, "location I set up after the restart");
            mRun.Wait(2000);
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
                 << ", raft " << location->meRaftState << ", pole " << location->mbRaftStick
                 << ", on the gate's island " << location->mbOnGateIsland << ", message box "
                 << location->IsMessageBoxVisible() << ", tutorial box " << location->IsTutorialBoxVisible()
                 << ", held "
                 << (location->GetHeldItem() ? location->GetHeldItem()->GetName() : std::string("nothing"))
                 << "; bar:";
            for (const std::string& item : Bar(*location))
                more << " " << item;
            more << "; flying in: " << location->GetInventory()->GetIncoming().size();
            if (const auto& list = location->IslandsSearch().GetList())
                more << "; island search left " << list->GetRemaining();
            more << ")";
            return more.str();
        });
    }

    // The pieces from first to last in order, each followed by a save and a
    // restart where restartAfter says so; afterPiece sees I after each piece
    // (after its restart where there is one). The last piece's I is returned,
    // held past its hand-over, or null when a piece failed.
    std::shared_ptr<TLocationI>
    PlayPieces(std::size_t first, std::size_t last, const std::vector<std::size_t>& restartAfter,
               const std::function<void(std::size_t piece, TLocationI& location)>& afterPiece)
    {
        std::shared_ptr<TLocationI> location;
        for (std::size_t piece = first; piece <= last; ++piece) {
            // The first script starts the game again itself: no I may outlive
            // its application, so I is held only across the pieces after it.
            location.reset();
            if (auto* current = dynamic_cast<TLocationI*>(mRun.TopGameScreen());
                current != nullptr && piece != kArrivalAndDoors)
                location = std::dynamic_pointer_cast<TLocationI>(current->GetSharedThis());
            if (!RunScript(kLocationIPieces[piece]))
                return nullptr;
            if (std::find(restartAfter.begin(), restartAfter.end(), piece) != restartAfter.end()) {
                location.reset();
                SaveAndComeBack();
                if (::testing::Test::HasFatalFailure())
                    return nullptr;
            }
            if (auto* now = dynamic_cast<TLocationI*>(mRun.TopGameScreen()); now != nullptr && afterPiece)
                afterPiece(piece, *now);
        }
        return location;
    }

    // Where the last script leaves I: every game won, the raft crossed, the
    // level's end reported once and location J on top in I's place.
    void ExpectHandedOverToJ(const TLocationI& location)
    {
        EXPECT_EQ(mRun.TopScreenName(), "TLocationJ");
        const auto& screens = mRun.App().mScreens;
        EXPECT_TRUE(std::none_of(screens.begin(), screens.end(), [&location](const auto& screen) {
            return screen.get() == &location;
        })) << "I has left the stack";
        const std::vector<std::string> lines = mRun.LogLines();
        EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                                [](const std::string& line) {
                                    return line.find("LevelEnd on 'TLocationI'") != std::string::npos;
                                }),
                  1);
        EXPECT_TRUE(location.mbI3HODone);
        EXPECT_EQ(location.meRaftState, TLocationI::kRaftFinished);
        EXPECT_TRUE(location.mbRaftStick);
        EXPECT_TRUE(location.mbOnGateIsland);
        // The gate's game and Cutscene7 were each pushed over I.
        const std::vector<std::string>& stacks = mRun.Screens();
        for (const char* over : {"TLocationI > HiddenMatchingElements", "TLocationI > Cutscene"})
            EXPECT_TRUE(std::any_of(stacks.begin(), stacks.end(), [over](const std::string& stack) {
                return stack.find(over) != std::string::npos;
            })) << over;
        ASSERT_FALSE(stacks.empty());
        EXPECT_EQ(stacks.back().find("TLocationI"), std::string::npos) << stacks.back();
        for (const char* sound : {"SND_MI_STALS_ISLANDS", "SND_MI_ROOTS_STALS", "SND_MI_PLANK_RAFT",
                                  "SND_MI_SWIM", "SND_COMMON_NEXT_LOCATION"})
            EXPECT_TRUE(mRun.Played(sound)) << sound;
        // The search's win, the raft tied, the relief's observation once, in that order.
        const std::vector<std::wstring>& messages = mRun.Messages();
        auto next = messages.begin();
        for (const wchar_t* text : {L"I found everything!", L"The raft is ready.", L"The relief shows the way."}) {
            next = std::find(next, messages.end(), text);
            EXPECT_TRUE(next != messages.end())
                << ::testing::PrintToString(std::wstring(text)) << " after the one before";
        }
        EXPECT_EQ(std::count(messages.begin(), messages.end(), L"The relief shows the way."), 1);
        EXPECT_FALSE(Logged("Nie mogę załadować"));
        EXPECT_FALSE(Logged("has no definition"));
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

TEST_F(LocationIPlaythroughTest, TheCavesGamesSearchesBridgeAndRaftLeadThroughTheGateToJ)
{
    ASSERT_NO_FATAL_FAILURE(ArriveAtI());
    const auto afterPiece = [this](std::size_t piece, TLocationI& location) {
        SCOPED_TRACE(std::string("after ") + kLocationIPieces[piece]);
        if (piece == kArrivalAndDoors) {
            // The trap and both doors: each game pushed over I and gone once won.
            EXPECT_EQ(mRun.TopScreenName(), "TLocationI");
            EXPECT_TRUE(location.mbTrapWon);
            EXPECT_TRUE(location.mbDoorOpen[0]) << "the sliding blocks opened the first door";
            EXPECT_TRUE(location.mbDoorOpen[1]) << "the rotation game opened the second door";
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
            // The sounds of I2 and I3 come with the location's resource group.
            ResourceManager& resources = *mRun.App().mpResourceManager;
            for (const char* sound : {"SND_MI_MBRIDGE_REPAIR", "SND_MI_STALS_ISLANDS", "SND_MI_ROOTS_STALS",
                                      "SND_MI_PLANK_RAFT", "SND_MI_SWIM", "SND_COMMON_BUSH_CUT_01"})
                EXPECT_GE(resources.GetSound(sound), 0) << sound;
        } else if (piece == kStalactites) {
            // The stalactite search, won by clicks on its pieces; back in I1
            // its pile is made, not laid down: it is taken at once and flies
            // to the bar.
            EXPECT_TRUE(location.mbStalsFound);
            EXPECT_TRUE(location.StalsSearch().IsFinished());
            EXPECT_EQ(location.GetCurrentSubGame(), &location.I1());
            ASSERT_TRUE(location.GetMenu());
            EXPECT_FALSE(location.GetMenu()->IsTrophyPopupShown()) << "the search's trophy pop-up was closed";
            const std::vector<BaseObject*> piles = mRun.ObjectsNamed("StalsAll");
            ASSERT_EQ(piles.size(), 1u);
            const auto* pile = dynamic_cast<const Item*>(piles.front());
            ASSERT_NE(pile, nullptr);
            EXPECT_EQ(pile->GetState(), Item::kStateInInventory) << "the pile flew into the bar";
            EXPECT_EQ(SortedBar(location), (std::vector<std::string>{"Machete", "StalsAll"}));
            const std::vector<std::string> lines = mRun.LogLines();
            EXPECT_EQ(
                std::count_if(lines.begin(), lines.end(),
                              [](const std::string& line) { return line.rfind("TROPHY collected", 0) == 0; }),
                2)
                << "the rotation game's and the search's";
        } else if (piece == kBridge) {
            // The stone from I3 crushes the barrel; its three boards and the
            // machete mend I2's bridge and cut its roots; the plank is picked.
            EXPECT_TRUE(location.mbTraceFound);
            EXPECT_TRUE(location.mbBarrelCrushed);
            EXPECT_EQ(location.miBoardsPlaced, 3);
            EXPECT_EQ(location.GetCurrentSubGame(), &location.I2());
            EXPECT_EQ(SortedBar(location),
                      (std::vector<std::string>{"LongPlank", "Machete", "StalsAll", "ThinRoots"}))
                << "the three boards are in the bridge";
            for (const char* sound : {"SND_MI_MBRIDGE_REPAIR", "SND_COMMON_BUSH_CUT_01"})
                EXPECT_TRUE(mRun.Played(sound)) << sound;
        }
    };
    const std::shared_ptr<TLocationI> location = PlayPieces(kArrivalAndDoors, kGate, {}, afterPiece);
    ASSERT_TRUE(location);
    ExpectHandedOverToJ(*location);
    for (const char* picture : {"i-arrival", "i-trap-won", "i-doors-open", "i-stalactites-found", "i2-bridge",
                                "i3-island-search", "i3-raft", "i3-gate-island"})
        EXPECT_TRUE(fs::exists(fs::path(LUME_PLAYTHROUGH_OUTPUT_DIR) / (std::string(picture) + ".png")))
            << picture;
}

TEST_F(LocationIPlaythroughTest, SavedAfterTheBridgeMidSearchAndAfterTheRaftItGoesOnToTheSameHandOver)
{
    ASSERT_NO_FATAL_FAILURE(ArriveAtI());
    // After each restart I comes back where it was, with its bar or its
    // search's list in the panel.
    std::vector<std::size_t> checked;
    const auto cameBack = [&checked](std::size_t piece, TLocationI& location) {
        SCOPED_TRACE(std::string("reloaded after ") + kLocationIPieces[piece]);
        if (piece == kBridge) {
            checked.push_back(piece);
            EXPECT_EQ(location.GetCurrentSubGame(), &location.I2());
            EXPECT_TRUE(location.mbBarrelCrushed);
            EXPECT_EQ(location.miBoardsPlaced, 3);
            EXPECT_EQ(SortedBar(location),
                      (std::vector<std::string>{"LongPlank", "Machete", "StalsAll", "ThinRoots"}));
            EXPECT_TRUE(location.GetInventory()->IsActive());
        } else if (piece == kSearchBegun) {
            checked.push_back(piece);
            EXPECT_EQ(location.GetCurrentSubGame(), &location.IslandsSearch().GetSubGame());
            EXPECT_FALSE(location.mbI3HODone);
            ASSERT_TRUE(location.IslandsSearch().GetList());
            EXPECT_EQ(location.IslandsSearch().GetList()->GetRemaining(), 1) << "the first piece stays found";
            EXPECT_FALSE(location.GetInventory()->IsActive()) << "the panel shows the search's list";
        } else if (piece == kRaft) {
            checked.push_back(piece);
            EXPECT_EQ(location.GetCurrentSubGame(), &location.I3());
            EXPECT_TRUE(location.mbI3HODone);
            EXPECT_EQ(location.meRaftState, TLocationI::kRaftFinished);
            EXPECT_TRUE(location.mbRaftStick);
            EXPECT_FALSE(location.mbOnGateIsland);
            EXPECT_TRUE(location.GetInventory()->IsActive()) << "the panel shows the bar";
            EXPECT_EQ(SortedBar(location), (std::vector<std::string>{"Machete"})) << "the raft took the rest";
        }
    };
    const std::shared_ptr<TLocationI> location =
        PlayPieces(kArrivalAndDoors, kGate, {kBridge, kSearchBegun, kRaft}, cameBack);
    EXPECT_EQ(checked, (std::vector<std::size_t>{kBridge, kSearchBegun, kRaft}));
    ASSERT_TRUE(location);
    ExpectHandedOverToJ(*location);
    // I's state read back: the arrival's restart and the three here. (J
    // refuses I's file and still logs the line; that one is not I's.)
    const std::vector<std::string> lines = mRun.LogLines();
    int readBack = 0;
    for (std::size_t line = 0; line < lines.size(); ++line)
        if (lines[line] == "Wczytano stan gry!" &&
            (line == 0 || lines[line - 1].find("próba załadowania stanu") == std::string::npos))
            ++readBack;
    EXPECT_EQ(readBack, 4);
}

} // namespace
} // namespace Lume::Testing
