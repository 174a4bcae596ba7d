// Location K played as a player plays it from a profile standing at K: the
// whole game on the built sample data, the script of scripts/TLocationK.txt
// through the hall (the figures, a wrong one swapped out, the pylons, the
// gate, the paintings, the first door's pair game by its registered solver)
// and the lava temple behind that door (its entry cutscene skipped, the
// observations, the water and the fire essences on the altar), up to the
// second door's sliding-block game, then (scripts/TLocationK-wheels.txt) that
// game and the wheels temple's game by their solvers, and
// (scripts/TLocationK-end.txt) the fire on the altar with the heads turned, the
// explosion and the hand-over to location L; and the same game left and taken
// up again in a new start of the game twice: in the lava temple after its
// cutscene (scripts/TLocationK-resume.txt) and in the wheels temple after its
// game, going on to the same hand-over. The pictures go to playthrough/ in the
// build tree.
#include "locations/support/PlaythroughScript.h"

#include "common/TextEncoding.h"
#include "game/GamesBase.h"
#include "locations/TLocationK.h"
#include "objects/Inventory.h"
#include "objects/Item.h"
#include "profiles/PlayerProfile.h"
#include "resources/ResourceManager.h"
#include "sound/AudiereMusicInterface.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <initializer_list>
#include <memory>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

namespace Lume::Testing {
namespace {

namespace fs = std::filesystem;

class LocationKPlaythroughTest : public ::testing::Test {
protected:
    // K on top, else the K under the door games it pushes; null once K is gone.
    TLocationK* Hall()
    {
        auto* top = dynamic_cast<TLocationK*>(mRun.TopGameScreen());
        if (top != nullptr)
            return top;
        const auto& screens = mRun.App().mScreens;
        for (auto screen = screens.rbegin(); screen != screens.rend(); ++screen)
            if (auto* k = dynamic_cast<TLocationK*>(screen->get()))
                return k;
        return nullptr;
    }

    // What K keeps across a save: compared before the save and after the
    // new start.
    struct KeptState {
        std::array<bool, TLocationK::kFlagCount> flags{};
        int figuresPlaced = 0;
        std::string subScene;
        std::vector<std::string> bar;
        bool operator==(const KeptState&) const = default;
        friend void PrintTo(const KeptState& kept, std::ostream* out)
        {
            *out << "flags";
            for (const bool flag : kept.flags)
                *out << (flag ? " 1" : " 0");
            *out << ", figures " << kept.figuresPlaced << ", in " << kept.subScene << ", bar:";
            for (const std::string& item : kept.bar)
                *out << " " << item;
        }
    };
    static KeptState Kept(TLocationK& k)
    {
        KeptState kept;
        for (int flag = 0; flag < TLocationK::kFlagCount; ++flag)
            kept.flags[std::size_t(flag)] = k.Flag(flag);
        kept.figuresPlaced = k.miFiguresPlaced;
        kept.subScene = k.GetCurrentSubGame() == &k.K1()   ? "K1"
                        : k.GetCurrentSubGame() == &k.K2() ? "K2"
                        : k.GetCurrentSubGame() == &k.K3() ? "K3"
                                                           : "none";
        for (int place = 0; place < Inventory::kPlaceCount; ++place)
            for (const std::shared_ptr<Item>& item : k.GetInventory()->GetGroup(place).mItems)
                if (item)
                    kept.bar.push_back(item->GetName());
        return kept;
    }

    // The music's current play-list ("" without the game's music player).
    std::string PlayList()
    {
        const auto* music = dynamic_cast<const AudiereMusicInterface*>(mRun.App().mpMusic.get());
        return music != nullptr ? music->CurrentList().mName : std::string();
    }

    // The ids of the sounds of K's end, read while K (and its resources) is here.
    std::vector<std::pair<std::string, int>> SoundIds(std::initializer_list<const char*> sounds)
    {
        std::vector<std::pair<std::string, int>> ids;
        for (const char* sound : sounds) {
            ids.emplace_back(sound, mRun.App().mpResourceManager->GetSound(sound));
            EXPECT_GE(ids.back().second, 0) << sound;
        }
        return ids;
    }

    // TLocationK-end.txt played from the wheels temple with the heads turned:
    // K, held only by k from here, is gone and L is up in its place, the
    // level's end reported once and endSounds played.
    void PlayTheEndToL(const std::weak_ptr<TakeUseGamesBase>& k,
                       const std::vector<std::pair<std::string, int>>& endSounds)
    {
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
        const std::vector<int> played = mRun.Sounds();
        for (const auto& [sound, id] : endSounds)
            EXPECT_NE(std::find(played.begin(), played.end(), id), played.end()) << sound;
    }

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
    std::string BarAndHand()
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
    for (const wchar_t* message : {L"Nothing happened.", L"The fire fell into the lava and went out."})
        EXPECT_NE(std::find(mRun.Messages().begin(), mRun.Messages().end(), message), mRun.Messages().end())
            << "message " << Lume::WideToUtf8(message);
    // The second door's game is up and not won.
    EXPECT_EQ(mRun.TopScreenName(), "SlidersMinigame");
    EXPECT_FALSE(hall->Flag(TLocationK::kDoor2Won));

    // On through the second door and the wheels to the explosion and L. K's
    // sounds go with its resources: their ids are taken while K is here.
    const std::weak_ptr<TakeUseGamesBase> k = hall->GetSharedThis();
    // The heads turn, the bridge falls, the kidnapper is caught.
    const std::vector<std::pair<std::string, int>> endSounds =
        SoundIds({TLocationK::kStatueMoveSound, TLocationK::kBridgeCrushSound, TLocationK::kCapturedSound});
    hall = nullptr;
    ASSERT_TRUE(RunScriptOrFail(mRun, fs::path(LUME_LOCATIONS_SCRIPTS_DIR) / "TLocationK-wheels.txt",
                                [this] { return BarAndHand(); }));
    hall = Hall();
    ASSERT_NE(hall, nullptr);
    EXPECT_TRUE(hall->Flag(TLocationK::kWheelsWon));
    EXPECT_TRUE(hall->Flag(TLocationK::kHeadsRotated));
    EXPECT_EQ(PlayList(), "TLocationK_2");
    hall = nullptr;
    ASSERT_NO_FATAL_FAILURE(PlayTheEndToL(k, endSounds));
    for (const char* picture : {"k1-figures", "k1-gate-open", "k2-arrival", "k2-fire-to-lava", "k3-arrival",
                                "k3-heads-turned", "k2-fire-in-flight", "k2-explosion", "l-after-k"})
        EXPECT_TRUE(fs::exists(fs::path(LUME_PLAYTHROUGH_OUTPUT_DIR) / (std::string(picture) + ".png")))
            << picture;
}

TEST_F(LocationKPlaythroughTest, LeftAfterTheLavaTemplesCutsceneAndAfterTheWheelsItGoesOnToTheSameHandOverToL)
{
    ASSERT_NO_FATAL_FAILURE(ArriveAtK());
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
    EXPECT_NE(std::find(mRun.Messages().begin(), mRun.Messages().end(), L"The fire fell into the lava and went out."),
              mRun.Messages().end());
    EXPECT_EQ(
        std::count_if(mRun.Screens().begin(), mRun.Screens().end(),
                      [](const std::string& stack) { return stack.ends_with("TLocationK > Cutscene"); }),
        1);
    EXPECT_EQ(mRun.TopScreenName(), "SlidersMinigame");
    EXPECT_EQ(PlayList(), "TLocationK_2") << "the temple's music after the first restart";

    // The second door's game and the wheels; then left in the wheels temple
    // with the heads turned and taken up again in a new start of the game.
    ASSERT_TRUE(RunScriptOrFail(mRun, fs::path(LUME_LOCATIONS_SCRIPTS_DIR) / "TLocationK-wheels.txt",
                                [this] { return BarAndHand(); }));
    hall = Hall();
    ASSERT_EQ(mRun.TopGameScreen(), hall);
    EXPECT_TRUE(mRun.Played(TLocationK::kStatueMoveSound)) << "the heads turned";
    const KeptState saved = Kept(*hall);
    EXPECT_EQ(saved.subScene, "K3");
    for (const int flag :
         std::initializer_list<int>{TLocationK::kDoor2Won, TLocationK::kWheelsWon, TLocationK::kHeadsRotated})
        EXPECT_TRUE(hall->Flag(flag)) << "flag " << flag;
    // The old K ends with its application: nothing of it is held past that.
    hall = nullptr;
    const std::ptrdiff_t loadsBefore = CountLogged("Wczytano stan gry!");
    try {
        mRun.Save();
        mRun.Reload();
        mRun.PlayUntilSetUp<TLocationK>(60000, "location K set up after the restart");
        mRun.Wait(2000);
        mRun.Screenshot("k3-resumed-after-wheels");
    } catch (const PlaythroughError& error) {
        FAIL() << error.what() << "\ntop screen: " << mRun.TopScreenName();
    }
    EXPECT_EQ(CountLogged("Wczytano stan gry!"), loadsBefore + 1) << "K read its saved state";
    EXPECT_FALSE(Logged("a damaged location state"));
    hall = Hall();
    ASSERT_EQ(mRun.TopGameScreen(), hall);
    const KeptState restored = Kept(*hall);
    EXPECT_EQ(restored, saved);
    EXPECT_EQ(PlayList(), "TLocationK_2");

    // On to the same hand-over as the uninterrupted game.
    const std::weak_ptr<TakeUseGamesBase> k = hall->GetSharedThis();
    const std::vector<std::pair<std::string, int>> endSounds =
        SoundIds({TLocationK::kBridgeCrushSound, TLocationK::kCapturedSound});
    hall = nullptr;
    ASSERT_NO_FATAL_FAILURE(PlayTheEndToL(k, endSounds));
    EXPECT_TRUE(fs::exists(fs::path(LUME_PLAYTHROUGH_OUTPUT_DIR) / "k3-resumed-after-wheels.png"));
}

} // namespace
} // namespace Lume::Testing
