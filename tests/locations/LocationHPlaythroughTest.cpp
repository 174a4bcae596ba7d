// The cave reached as a player reaches it from a new profile moved on to it:
// the whole game on the built sample data, Play in the main menu, the set-up
// run; then the machete on the thin stalactite, the melody solved through its
// screen, and the thick stalactite into H2, all through the window; and the
// scripts scripts/TLocationH.txt (the melody and the stairs, on to the chest
// games), scripts/TLocationH-end.txt (the chests, the trap, the gem search
// begun), scripts/TLocationH-gate.txt (the gems, the keys, the gate open) and
// scripts/TLocationH-exit.txt (the ending and location I). Then the same
// pieces with the game saved and started again after the melody, during the
// gem search and after the second key, going on to the same hand-over. The
// pictures go to playthrough/ in the build tree.
#include "locations/support/Playthrough.h"

#include "common/TextEncoding.h"
#include "clips/ClipBase.h"
#include "clips/Scene.h"
#include "locations/LocationPart.h"
#include "locations/TLocationH.h"
#include "locations/TLocationI.h"
#include "locations/support/PlaythroughScript.h"
#include "minigames/H1OrderGame.h"
#include "objects/HiddenObjectsList.h"
#include "objects/Inventory.h"
#include "objects/Item.h"
#include "objects/ObjectsContainer.h"
#include "profiles/PlayerProfile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <filesystem>
#include <functional>
#include <iterator>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

namespace Lume::Testing {
namespace {

namespace fs = std::filesystem;

// H's script pieces, in the order they are played.
constexpr const char* kHPieces[] = {
    "TLocationH-melody.txt", "TLocationH-stairs.txt",    "TLocationH-end.txt", "TLocationH-gems.txt",
    "TLocationH-keys.txt",   "TLocationH-third-key.txt", "TLocationH-exit.txt"};
constexpr std::size_t kHAfterMelody = 0;
constexpr std::size_t kHMidSearch = 3;
constexpr std::size_t kHAfterSecondKey = 4;

class LocationHPlaythroughTest : public ::testing::Test {
protected:
    TLocationH* Cave() const { return dynamic_cast<TLocationH*>(mRun.TopGameScreen()); }
    // The location anywhere on the stack, under the screens pushed over it.
    TLocationH* CaveOnStack()
    {
        for (const auto& screen : mRun.App().mScreens)
            if (auto* cave = dynamic_cast<TLocationH*>(screen.get()))
                return cave;
        return nullptr;
    }

    static std::string SubSceneName(TLocationH& cave)
    {
        return cave.GetCurrentSubGame() == &cave.H1()   ? "H1"
               : cave.GetCurrentSubGame() == &cave.H2() ? "H2"
               : cave.GetCurrentSubGame() == &cave.H3() ? "H3"
                                                        : "none";
    }

    // Where H stood when a step failed.
    std::string Where()
    {
        TLocationH* cave = CaveOnStack();
        if (cave == nullptr)
            return "\nno cave on the stack";
        return "\nsub-scene " + SubSceneName(*cave) + ", stairs " + std::to_string(cave->miStairsBuilt) +
               ", chests open " + std::to_string(cave->mbChestOpen[0]) +
               std::to_string(cave->mbChestOpen[1]) + std::to_string(cave->mbChestOpen[2]) + ", statues " +
               std::to_string(cave->miStatuesPlaced) + ", trap won " + std::to_string(cave->mbTrapWon) +
               ", gate state " + std::to_string(int(cave->meGateState)) + ", held " +
               (cave->GetHeldItem() ? cave->GetHeldItem()->GetName() : std::string("nothing"));
    }

    bool RunPiece(const std::string& name)
    {
        return RunScriptOrFail(mRun, fs::path(LUME_LOCATIONS_SCRIPTS_DIR) / name, [this] { return Where(); });
    }

    // The game started, a new profile moved on to H, Play, and H set up.
    void ArriveAtH()
    {
        try {
            mRun.Start();
            const std::shared_ptr<PlayerProfile> profile = mRun.NewProfileAt("Cave", "TLocationH");
            ASSERT_TRUE(profile);
            // As a profile that played the earlier locations: the trophy tutorial is behind it.
            profile->AddCompleted("Trophy");
            mRun.PlayUntilSetUp<TLocationH>(60000, "the cave set up");
        } catch (const PlaythroughError& error) {
            FAIL() << error.what() << "\ntop screen: " << mRun.TopScreenName();
        }
    }

    // What H keeps across a save: taken before the save and after the new start.
    struct KeptState {
        std::vector<bool> flags;
        std::vector<int> counts;
        std::string subScene;
        std::vector<std::string> bar;
        bool inventoryActive = false;
        bool gemListActive = false;
        int gemsLeft = -1;
        std::vector<std::string> gemsLying;
        std::array<bool, 3> keysPlaced{};
        // H2's and H3's "_root.Items" show H1's objects, H3's "_root.List" the gem list.
        std::array<bool, 3> partsShown{};
        bool operator==(const KeptState&) const = default;
        friend void PrintTo(const KeptState& kept, std::ostream* out)
        {
            *out << "flags";
            for (const bool flag : kept.flags)
                *out << (flag ? " 1" : " 0");
            *out << ", counts";
            for (const int count : kept.counts)
                *out << " " << count;
            *out << ", in " << kept.subScene << ", bar:";
            for (const std::string& item : kept.bar)
                *out << " " << item;
            *out << ", inventory " << kept.inventoryActive << ", gem list " << kept.gemListActive << " with "
                 << kept.gemsLeft << " left, lying:";
            for (const std::string& gem : kept.gemsLying)
                *out << " " << gem;
            *out << ", keys " << kept.keysPlaced[0] << kept.keysPlaced[1] << kept.keysPlaced[2]
                 << ", parts shown " << kept.partsShown[0] << kept.partsShown[1] << kept.partsShown[2];
        }
    };
    static KeptState Kept(TLocationH& cave)
    {
        KeptState kept;
        kept.flags = {cave.mbTrapWon,       cave.mbStalactitesDone,
                      cave.mbH1ChestOpen,   cave.mbGemSearchStarted,
                      cave.mbGemSearchDone, cave.mbObservation2Found,
                      cave.mbTraceFound,    cave.mbDoorsOpen,
                      cave.mbChestOpen[0],  cave.mbChestOpen[1],
                      cave.mbChestOpen[2],  cave.mbNewH1,
                      cave.mbNewH2,         cave.mbNewH3};
        kept.counts = {cave.miStalactitesLeft, cave.miStatuesPlaced, cave.miChest1Result,
                       cave.miChest2Result,    cave.miChest3Result,  cave.miStairsBuilt,
                       int(cave.meGateState),  cave.miKeysLeft};
        kept.subScene = SubSceneName(cave);
        for (int place = 0; place < Inventory::kPlaceCount; ++place)
            for (const std::shared_ptr<Item>& item : cave.GetInventory()->GetGroup(place).mItems)
                if (item)
                    kept.bar.push_back(item->GetName());
        kept.inventoryActive = cave.GetInventory()->IsActive();
        if (cave.mGemList) {
            kept.gemListActive = cave.mGemList->IsActive();
            kept.gemsLeft = cave.mGemList->GetRemaining();
        }
        for (const std::shared_ptr<BaseObject>& object : cave.H3().mObjectsContainer->GetObjects())
            if (const auto item = std::dynamic_pointer_cast<Item>(object))
                for (const LocationBase::ItemRecord& gem : TLocationH::kGems)
                    if (item->GetName() == gem.name && item->GetState() == Item::kStateInScene)
                        kept.gemsLying.push_back(item->GetName());
        std::sort(kept.gemsLying.begin(), kept.gemsLying.end());
        kept.keysPlaced = cave.mbKeyPlaced;
        const auto shown = [](TLocationH::sSubGame& sub,
                              const char* path) -> std::shared_ptr<Lume::TRenderable> {
            const std::shared_ptr<ClipBase> clip = sub.mScene ? sub.mScene->FindObject(path) : nullptr;
            const auto part = clip ? std::dynamic_pointer_cast<LocationPart>(clip->GetContent()) : nullptr;
            return part ? part->GetPart() : nullptr;
        };
        const std::shared_ptr<Lume::TRenderable> h1Objects = cave.H1().mObjectsContainer;
        kept.partsShown = {shown(cave.H2(), "_root.Items") == h1Objects,
                           shown(cave.H3(), "_root.Items") == h1Objects,
                           cave.mGemList && shown(cave.H3(), "_root.List") == cave.mGemList};
        return kept;
    }

    // The pieces in order, with the game saved and started again after each
    // piece in restartAfter; checkSaved sees H just before each save.
    void PlayThePieces(const std::vector<std::size_t>& restartAfter,
                       const std::function<void(std::size_t piece, TLocationH& cave)>& checkSaved = {})
    {
        for (std::size_t piece = 0; piece < std::size(kHPieces); ++piece) {
            ASSERT_TRUE(RunPiece(kHPieces[piece]));
            if (std::find(restartAfter.begin(), restartAfter.end(), piece) == restartAfter.end())
                continue;
            SCOPED_TRACE("saved after " + std::string(kHPieces[piece]));
            TLocationH* cave = Cave();
            ASSERT_NE(cave, nullptr) << "the cave on top to be saved";
            if (checkSaved)
                checkSaved(piece, *cave);
            const KeptState saved = Kept(*cave);
            // The old H ends with its application: nothing of it is held past that.
            cave = nullptr;
            const std::ptrdiff_t loadsBefore = CountLogged("Wczytano stan gry!");
            try {
                mRun.Save();
                mRun.Reload();
                mRun.PlayUntilSetUp<TLocationH>(60000, "the cave set up after the restart");
                mRun.Wait(1000);
            } catch (const PlaythroughError& error) {
                FAIL() << error.what() << "\ntop screen: " << mRun.TopScreenName();
            }
            EXPECT_EQ(CountLogged("Wczytano stan gry!"), loadsBefore + 1) << "H read its saved state";
            cave = Cave();
            ASSERT_NE(cave, nullptr) << "the cave on top after the restart";
            EXPECT_EQ(Kept(*cave), saved);
        }
    }

    // Where the ending leaves the game: the real I on top in H's place, the
    // screens passed through Cutscene6 over H, H's level ended once.
    void ExpectHandedOverToI()
    {
        EXPECT_EQ(mRun.TopScreenName(), "TLocationI");
        EXPECT_NE(dynamic_cast<TLocationI*>(mRun.TopGameScreen()), nullptr);
        EXPECT_EQ(CaveOnStack(), nullptr) << "H gone";
        const std::vector<std::string>& screens = mRun.Screens();
        EXPECT_NE(std::find(screens.begin(), screens.end(), "TMenuScreen > TLocationH > Cutscene"),
                  screens.end())
            << ::testing::PrintToString(screens);
        ASSERT_FALSE(screens.empty());
        EXPECT_EQ(screens.back(), "TMenuScreen > TLocationI") << ::testing::PrintToString(screens);
        EXPECT_EQ(CountLogged("LevelEvent : LevelEnd on 'TLocationH'"), 1);
        EXPECT_TRUE(mRun.App().Logged("AddedToManager - TLocationI"));
        EXPECT_TRUE(fs::exists(fs::path(LUME_PLAYTHROUGH_OUTPUT_DIR) / "i-after-h.png"));
        EXPECT_EQ(CountLogged("Nie mogę załadować"), 0) << mRun.LogTail();
    }

    std::ptrdiff_t CountLogged(const std::string& text) const
    {
        const std::vector<std::string> lines = mRun.LogLines();
        return std::count_if(lines.begin(), lines.end(),
                             [&](const std::string& line) { return line.find(text) != std::string::npos; });
    }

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

TEST_F(LocationHPlaythroughTest, TheScriptWinsTheChestsFindsTheGemsOpensTheGateAndHandsOverToI)
{
    ASSERT_NO_FATAL_FAILURE(ArriveAtH());
    ASSERT_TRUE(RunPiece("TLocationH.txt"));
    EXPECT_EQ(mRun.TopScreenName(), "TRotateGame");
    TLocationH* cave = CaveOnStack();
    ASSERT_NE(cave, nullptr) << "the cave beneath chest 3's game";
    EXPECT_EQ(cave->GetCurrentSubGame(), &cave->H2());
    EXPECT_EQ(cave->miStairsBuilt, 4);
    EXPECT_TRUE(mRun.Played(TLocationH::kStairsSound));
    const std::vector<std::wstring>& messages = mRun.Messages();
    EXPECT_NE(std::find(messages.begin(), messages.end(), L"The stairs are complete."), messages.end());
    ASSERT_TRUE(cave->mChestGames[2]);
    EXPECT_EQ(cave->mChestGames[2]->GetTypeName(), "TRotateGame");
    EXPECT_TRUE(fs::exists(fs::path(LUME_PLAYTHROUGH_OUTPUT_DIR) / "h2-chests.png"));

    ASSERT_TRUE(RunPiece("TLocationH-end.txt"));
    EXPECT_EQ(mRun.TopScreenName(), "TLocationH");
    cave = CaveOnStack();
    ASSERT_NE(cave, nullptr) << "the cave back on top";
    EXPECT_TRUE(cave->mbChestOpen[0] && cave->mbChestOpen[1] && cave->mbChestOpen[2]);
    EXPECT_EQ(cave->miStatuesPlaced, 4);
    EXPECT_TRUE(cave->mbTrapWon);
    EXPECT_EQ(cave->GetCurrentSubGame(), &cave->H3());
    EXPECT_TRUE(cave->mbGemSearchStarted);
    EXPECT_TRUE(mRun.App().Logged("LevelEvent : LevelRemove on 'TRotateGame'"));
    EXPECT_TRUE(fs::exists(fs::path(LUME_PLAYTHROUGH_OUTPUT_DIR) / "h3-gem-search.png"));

    // The gems, the keys and the gate, while H still lives (its sounds go with it).
    ASSERT_TRUE(RunPiece("TLocationH-gate.txt"));
    cave = Cave();
    ASSERT_NE(cave, nullptr) << "the cave on top with the gate open";
    EXPECT_EQ(cave->GetCurrentSubGame(), &cave->H3());
    EXPECT_TRUE(cave->mbGemSearchDone);
    EXPECT_EQ(cave->meGateState, 2);
    EXPECT_EQ(cave->miKeysLeft, 0);
    EXPECT_EQ(cave->mbKeyPlaced, (std::array<bool, 3>{true, true, true}));
    EXPECT_TRUE(cave->mbH1ChestOpen);
    EXPECT_EQ(cave->GetHeldItem(), nullptr);
    for (const char* sound : {TLocationH::kJewelSound, TLocationH::kKeySound, TLocationH::kGateSound})
        EXPECT_TRUE(mRun.Played(sound)) << sound;
    for (const wchar_t* text : {L"The gate needs keys.", L"The gate is unlocked."})
        EXPECT_NE(std::find(messages.begin(), messages.end(), text), messages.end()) << text;
    for (const char* picture : {"h3-gems-found", "h3-gate-open"})
        EXPECT_TRUE(fs::exists(fs::path(LUME_PLAYTHROUGH_OUTPUT_DIR) / (std::string(picture) + ".png")))
            << picture;

    // The ending: Cutscene6 over H, then I in H's place and H's level ended once.
    ASSERT_TRUE(RunPiece("TLocationH-exit.txt"));
    ExpectHandedOverToI();
}

TEST_F(LocationHPlaythroughTest,
       SavedAfterTheMelodyDuringTheGemSearchAndAfterTheSecondKeyItGoesOnToTheSameHandOverToI)
{
    ASSERT_NO_FATAL_FAILURE(ArriveAtH());
    // Each save point checked as it stands before the save; PlayThePieces
    // compares what H keeps before the save and after the new start.
    std::vector<std::size_t> saves;
    const auto checkSaved = [&saves](std::size_t piece, TLocationH& cave) {
        saves.push_back(piece);
        if (piece == kHAfterMelody) {
            EXPECT_EQ(SubSceneName(cave), "H1");
            EXPECT_TRUE(cave.mbStalactitesDone);
            EXPECT_EQ(cave.miStalactitesLeft, 0);
            EXPECT_EQ(cave.miStairsBuilt, 0);
        } else if (piece == kHMidSearch) {
            EXPECT_EQ(SubSceneName(cave), "H3");
            EXPECT_TRUE(cave.mbGemSearchStarted);
            EXPECT_FALSE(cave.mbGemSearchDone);
            ASSERT_TRUE(cave.mGemList);
            EXPECT_TRUE(cave.mGemList->IsRunning());
            EXPECT_EQ(cave.mGemList->GetRemaining(), 8);
            EXPECT_TRUE(cave.mGemList->IsActive()) << "the bar shows the list";
            EXPECT_FALSE(cave.GetInventory()->IsActive());
        } else if (piece == kHAfterSecondKey) {
            EXPECT_EQ(SubSceneName(cave), "H3");
            EXPECT_TRUE(cave.mbGemSearchDone);
            EXPECT_EQ(cave.meGateState, 1);
            EXPECT_EQ(cave.miKeysLeft, 1);
            EXPECT_EQ(cave.mbKeyPlaced, (std::array<bool, 3>{true, true, false}));
            EXPECT_TRUE(cave.GetInventory()->IsActive());
        }
    };
    ASSERT_NO_FATAL_FAILURE(PlayThePieces({kHAfterMelody, kHMidSearch, kHAfterSecondKey}, checkSaved));
    EXPECT_EQ(saves, (std::vector<std::size_t>{kHAfterMelody, kHMidSearch, kHAfterSecondKey}));
    // The gate took the gems and, after the last restart, its third key.
    for (const wchar_t* text : {L"The gate needs keys.", L"The gate is unlocked."})
        EXPECT_NE(std::find(mRun.Messages().begin(), mRun.Messages().end(), text), mRun.Messages().end())
            << Lume::WideToUtf8(text);
    EXPECT_EQ(CountLogged("a damaged location state"), 0);
    ExpectHandedOverToI();
}

} // namespace
} // namespace Lume::Testing
