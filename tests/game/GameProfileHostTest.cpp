// What the player profile reaches through the game: the pop-up queue, the
// application's volumes, the game host's cursors and the profile save.
#include "game/GameProfileHost.h"

#include "game/GameHost.h"
#include "game/GameTestSupport.h"
#include "game/GamesBase.h"
#include "profiles/PlayerProfile.h"
#include "profiles/ProfileFiles.h"
#include "profiles/ProfileHost.h"

#include <gtest/gtest.h>

namespace Lume::Testing {
namespace {

// Each test calls mHost, a GameProfileHost on the fixture's application, and reads the effect from
// the far side: the queue, the application, the game host or the profile. The active profile, game
// host and profile host are installed through global setters, so a test must set what it needs
// before the call that depends on it. CursorHost stores the cursor switch in a plain flag, which
// lets a test see that the call arrived.
class CursorHost : public GameHost {
public:
    void EnableCustomCursors(bool enabled) override { mEnabled = enabled; }
    bool UsesCustomCursors() const override { return mEnabled; }

    bool mEnabled = false;
};

class GameProfileHostTest : public GameTest {
protected:
    GameProfileHost mHost{&mApp};
};

TEST_F(GameProfileHostTest, TrophyNoticesGoToTheScreensQueue)
{
    const auto profile = std::make_shared<PlayerProfile>();
    SetActiveProfile(profile);
    // The name goes to the queued notice and the id to the active profile, so a profile has to be
    // active first.
    mHost.QueueTrophyNotice(L"Owl", 12);
    ASSERT_EQ(GamesBase::GetNoticeQueue().size(), 1u);
    EXPECT_EQ(GamesBase::GetNoticeQueue()[0]->name, L"Owl");
    EXPECT_EQ(GamesBase::GetNoticeQueue()[0]->delay, 1.0f);
    EXPECT_EQ(profile->miLastTrophyId, 12);
    mHost.ClearNoticeQueue();
    EXPECT_TRUE(GamesBase::GetNoticeQueue().empty());
}

TEST_F(GameProfileHostTest, VolumesAreTheApplicationsAndCursorsTheGameHosts)
{
    mHost.SetMusicVolume(0.25f);
    mHost.SetEffectsVolume(0.5f);
    // 0.25 and 0.5 are exact in binary, so the float passed in equals the value read back without
    // a tolerance.
    EXPECT_EQ(mApp.GetMusicVolume(), 0.25);
    EXPECT_EQ(mApp.GetSfxVolume(), 0.5);
    EXPECT_EQ(mHost.GetMusicVolume(), 0.25f);
    EXPECT_EQ(mHost.GetEffectsVolume(), 0.5f);

    mHost.SetCustomCursors(true);
    EXPECT_FALSE(mHost.GetCustomCursors()) << "no game host: nothing changes";
    CursorHost cursors;
    SetGameHost(&cursors);
    mHost.SetCustomCursors(true);
    EXPECT_TRUE(cursors.mEnabled);
    EXPECT_TRUE(mHost.GetCustomCursors());
}

TEST_F(GameProfileHostTest, NoProfileOrNoFileBaseSavesNothing)
{
    EXPECT_FALSE(mHost.SaveActiveProfile());
    SetActiveProfile(std::make_shared<PlayerProfile>());
    EXPECT_FALSE(mHost.SaveActiveProfile()) << "an empty file base";
}

TEST_F(GameProfileHostTest, LoadingAProfileReloadsTheApplicationsNotebookFromIt)
{
    mHost.ReloadNotebook();  // no game host: nothing to reload
    RecordingGameHost& game = InstallGameHost();
    NotebookInfo& notebook = game.mNotebook;
    // The load below has to reach mHost for the notebook to be reloaded, as the test makes no
    // reload call after it.
    SetProfileHost(&mHost);

    // The profile on disk: location C discovered and one trace.
    auto saved = std::make_shared<PlayerProfile>();
    // SaveProfileXml receives only a file base, so the profile meant for disk must be the active
    // one while the notebook is filled.
    SetActiveProfile(saved);
    notebook.SetLocationDiscovered("C");
    notebook.AddNote(NotebookInfo::kNoteTrace, "C", "TRACE_BOOT", L"A boot print");
    ASSERT_TRUE(SaveProfileXml("notebook_player"));

    // Another profile is played meanwhile.
    SetActiveProfile(std::make_shared<PlayerProfile>());
    mHost.ReloadNotebook();
    EXPECT_TRUE(notebook.GetNotes().empty());
    // This differs from the saved location on purpose: finding exactly "C" after the load shows
    // that the notebook was replaced, not merged.
    notebook.SetLocationDiscovered("L");

    ASSERT_TRUE(LoadProfileXml("notebook_player"));
    EXPECT_NE(GetActiveProfile(), saved);
    EXPECT_EQ(notebook.GetDiscoveredLocations(), std::vector<std::string>{"C"});
    ASSERT_EQ(notebook.GetNotes().size(), 1u);
    EXPECT_EQ(notebook.GetNotes()[0].mContent, L"A boot print");
}

} // namespace
} // namespace Lume::Testing
