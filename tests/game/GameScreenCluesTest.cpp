// A game screen rewarding the player for noticing things: traces and
// observables (points, remarks, the message, the highlight, statistics, the
// bar's note effects, the notebook) and notes joined from several texts.
#include "game/TestScreen.h"

#include "common/Format.h"
#include "clips/Clip.h"
#include "clips/Scene.h"
#include "game/Highlighting.h"
#include "game/Hint.h"
#include "objects/NotebookInfo.h"
#include "profiles/PlayerProfile.h"
#include "resources/ResourceManager.h"
#include "scene/ParticleSystem.h"
#include "scene/Transform.h"
#include "scene/Updatables.h"
#include "widgets/ButtonEx.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace Lume::Testing {
namespace {

using ClueStrings = std::vector<std::string>;

// A bar that also records the note effects.
class CluesMenu : public RecordingMenu {
public:
    void MarkNewNote() override { mCalls.push_back("MarkNewNote"); }
    void FlyToNotebook(float x, float y) override
    {
        // The casts drop any fraction, so 200.0f and 300.0f are recorded as "FlyToNotebook 200
        // 300".
        mCalls.push_back("FlyToNotebook " + std::to_string(int(x)) + " " + std::to_string(int(y)));
    }
};

// Bar() casts a screen's menu to CluesMenu, so this spawner has to be the one installed when a
// screen makes its bar.
class CluesSpawner : public TMenuSpawner {
public:
    std::shared_ptr<TMenuIntereface> CreateMenu(GamesBase* owner) override
    {
        auto menu = std::make_shared<CluesMenu>();
        menu->mOwner = owner;
        return menu;
    }
};

// The test screen recording the sounds it is asked to play, with its points set by the test.
class CluesScreen : public TestScreen {
public:
    using TestScreen::TestScreen;
    using GamesBase::mHighlighting;

    bool PlaySound(const std::string& name, int pan, double volume, bool loop, float stopAfter,
                   bool fadeOnStop) override
    {
        // Recorded before the real call, so a request is listed whatever the playback answers. A
        // line holds name, pan, volume and loop, as in "SND_COMMON_HMMM_01 0 0.80 0"; stopAfter
        // and fadeOnStop are left out.
        mSounds.push_back(FormatString("%s %d %.2f %d", name.c_str(), pan, volume, loop ? 1 : 0));
        return GamesBase::PlaySound(name, pan, volume, loop, stopAfter, fadeOnStop);
    }
    void SetCluePoints(std::int32_t observable, std::int32_t trace)
    {
        mObservablePoints = observable;
        mTracePoints = trace;
    }

    ClueStrings mSounds;
};

class GameScreenCluesTest : public GameScreenTest {
protected:
    GameScreenCluesTest()
    {
        SetMenuSpawner(&mCluesBars);
        InstallGameHost();
        // Message settings are static and outlive a screen, so they are reset both here and in the
        // destructor to keep one test's layout out of the next.
        GamesBase::ResetMessageGlobals();
        GamesBase::SetMessageLayout(0.0f, -580.0f, 0.0f);
        Hint::SetHintFont(mApp.mpResourceManager->GetFont(kTestFont));
        Highlighting::SetSpotImage(mApp.GetImage(kWhiteImage));
        // The effect of the test manifest stands for the game's observable effect.
        GamesBase::ClueResources().observableEffect = kTestParticles;
    }
    ~GameScreenCluesTest() override { GamesBase::ResetMessageGlobals(); }

    // A screen pushed, arrived, uncovered and with its scene loaded.
    std::shared_ptr<CluesScreen> Screen()
    {
        auto screen = std::make_shared<CluesScreen>(&mApp);
        // The screen is made directly by make_shared, so its weak reference to itself is filled in
        // by hand before it is pushed.
        screen->mWeakSelf = screen;
        screen->SetImage(mApp.GetImage(kBlackImage));
        mApp.PushScreen(screen, false);
        mApp.Step(60);
        // Observable and trace points differ, so "AddPoints 7" and "AddPoints 10" tell which kind
        // of clue was rewarded.
        screen->SetCluePoints(7, 10);
        // Cleared last, so the calls made while the screen arrived do not appear in a test's
        // expected list.
        Bar(*screen).mCalls.clear();
        return screen;
    }
    // The cast is to a reference, so a bar of another type throws std::bad_cast instead of giving
    // a null pointer.
    static CluesMenu& Bar(const GamesBase& screen) { return dynamic_cast<CluesMenu&>(*screen.GetMenu()); }
    const std::vector<sNotebookNote>& Notes() const { return mGameHost.mNotebook.GetNotes(); }

    CluesSpawner mCluesBars;
};

// Both rows run on one screen, profile and notebook, so their order matters. The first brings the
// points to 10; the second, already counted, must leave them at 10 and send no event, yet still
// plays the remark, shows the message and adds its own note, which makes two notes at the end.
TEST_F(GameScreenCluesTest, ATraceGivesPointsRemarkMessageHighlightEventAndNoteOnlyOnce)
{
    const std::shared_ptr<PlayerProfile> profile = ActivateTestProfile();
    const std::shared_ptr<CluesScreen> screen = Screen();
    // Taking the events here discards those collected so far, so the first row sees only its own.
    TakeStatsEvents();

    const struct {
        const char* what;
        const char* name;
        bool alreadyCounted;
        ClueStrings bar;
        int points;
        ClueStrings events;
    } cases[] = {
        {"first time", "TRACE_BOOT", false, {"MarkNewNote", "AddPoints 10", "FlyToNotebook 200 300"}, 10,
         {"TraceFound"}},
        {"already counted", "TRACE_GLOVE", true, {"MarkNewNote", "FlyToNotebook 200 300"}, 10, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Bar(*screen).mCalls.clear();
        screen->mSounds.clear();
        const float seconds = screen->RevealTrace(200.0f, 300.0f, "C", c.name, L"A print", L"Look", 0.5f,
                                                  c.alreadyCounted);
        // The time follows the length of the message: L"Look" has 4 characters.
        EXPECT_EQ(seconds, float(GamesBase::MessageSecondsFor(4)));
        EXPECT_EQ(Bar(*screen).mCalls, c.bar);
        EXPECT_EQ(profile->miPoints, c.points);
        EXPECT_EQ(TakeStatsEvents(), c.events);
        EXPECT_EQ(screen->mSounds, ClueStrings{"SND_COMMON_HMMM_01 0 0.80 0"});
        EXPECT_TRUE(screen->IsMessageBoxVisible());
        EXPECT_TRUE(screen->GetBlockers()[0]->GetHitWhenHidden()) << "screen blocker 1 catches clicks";
        ASSERT_EQ(screen->mHighlighting->GetSpotCount(), 1);
        const std::shared_ptr<TTransform> spot = screen->mHighlighting->GetSpot(0);
        EXPECT_EQ(spot->GetPosition(), LumeVector2(200.0f, 300.0f));
        EXPECT_EQ(spot->GetScale().x, 256.0f / 4.0f);
        ASSERT_FALSE(Notes().empty());
        EXPECT_EQ(Notes().back().msName, c.name);
        EXPECT_EQ(Notes().back().miType, NotebookInfo::kNoteTrace);
        // The notebook stores a location as a number: "C" gives 2 here, while "A" gives 0 and "D2"
        // gives 4 in the tests below.
        EXPECT_EQ(Notes().back().miLocation, 2);
        EXPECT_EQ(Notes().back().mContent, L"A print");
        mApp.Step(60);
        EXPECT_EQ(screen->mHighlighting->ComputeAlpha(), 192) << "faded in to its maximum";
    }
    EXPECT_EQ(Notes().size(), 2u);

    // The message over: the blocker lets clicks through again.
    mApp.Step(400);
    EXPECT_FALSE(screen->IsMessageBoxVisible());
    EXPECT_FALSE(screen->GetBlockers()[0]->GetHitWhenHidden());
}

// The message drops by 100 only when x lies strictly between 300 and 700 and y is below 100. So
// (301, 99) moves it, while (300, 50), (700, 50) and (500, 100) sit on the limits and do not.
TEST_F(GameScreenCluesTest, ATraceNearTheTopCentreMovesOnlyItsOwnMessageDown)
{
    const std::shared_ptr<CluesScreen> screen = Screen();
    screen->ShowMessage(L"Plain", 0.0f);
    // A plain message gives the height that the drops are measured from, so it has to be read
    // before the first trace.
    const float usual = screen->GetMessageRect().y;
    const struct {
        float x, y;
        float drop;
    } cases[] = {{500, 50, 100}, {301, 99, 100}, {699, 0, 100}, {300, 50, 0}, {700, 50, 0}, {500, 100, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(FormatString("(%g, %g)", c.x, c.y));
        screen->RevealTrace(c.x, c.y, "A", "T", L"", L"Trace", 0.0f, true);
        EXPECT_EQ(screen->GetMessageRect().y, usual + c.drop);
        // The rectangle is read again after a plain message, which shows that the drop does not
        // carry over to the next one or add up from case to case.
        screen->ShowMessage(L"Next", 0.0f);
        EXPECT_EQ(screen->GetMessageRect().y, usual) << "the next message is back in place";
    }
}

TEST_F(GameScreenCluesTest, AnObservableCountsEveryTimeAndKeepsOneNote)
{
    const std::shared_ptr<PlayerProfile> profile = ActivateTestProfile();
    const std::shared_ptr<CluesScreen> screen = Screen();
    GamesBase::ClueResources().observableRemark2 = "SND_COMMON_HINT";
    TakeStatsEvents();
    // The manager may already hold systems, so the later check is made against this count, not
    // against zero.
    const int managed = screen->GetParticleManager()->GetCount();

    // The same name is revealed twice: points, event, remarks and effect come each time, 7 + 7 =
    // 14 points in all, but the notebook keeps a single note.
    for (int reveal = 0; reveal < 2; ++reveal)
        EXPECT_EQ(screen->RevealObservable(400.0f, 250.0f, "D2", "OBS_TREE", L"A tree", L"Hmm", 0.0f),
                  float(GamesBase::MessageSecondsFor(3)));
    EXPECT_EQ(Bar(*screen).mCalls, (ClueStrings{"MarkNewNote", "AddPoints 7", "FlyToNotebook 400 250", "MarkNewNote",
                                                "AddPoints 7", "FlyToNotebook 400 250"}));
    EXPECT_EQ(profile->miPoints, 14);
    EXPECT_EQ(TakeStatsEvents(), (ClueStrings{"ObservableFound", "ObservableFound"}));
    const ClueStrings pair{"SND_COMMON_HMMM_02 0 1.00 0", "SND_COMMON_HINT 0 1.00 0"};
    // A reveal plays two remarks in a fixed order, the second being the one set above, so two
    // reveals give four sounds.
    EXPECT_EQ(screen->mSounds, (ClueStrings{pair[0], pair[1], pair[0], pair[1]}));
    ASSERT_EQ(Notes().size(), 1u);
    EXPECT_EQ(Notes()[0].miType, NotebookInfo::kNoteObservation);
    EXPECT_EQ(Notes()[0].msName, "OBS_TREE");
    EXPECT_EQ(Notes()[0].miLocation, 4);

    // The effect: under a clip at (x, y) below "_root", drawn with the scene.
    const std::shared_ptr<ClipBase> clip = screen->GetCurrentScene()->FindObject("_root.__ObsParticleClipOBS_TREE");
    // The clip's name ends in the observable's name, so the second reveal finds the same clip and
    // adds its effect as another child.
    ASSERT_TRUE(clip);
    EXPECT_EQ(clip->GetWorldPosition(), LumeVector2(400.0f, 250.0f));
    ASSERT_EQ(clip->GetChildCount(), 2) << "one effect per reveal";
    const auto controller = std::dynamic_pointer_cast<TParticleControler>(clip->GetChild(0)->GetContent());
    ASSERT_TRUE(controller);
    EXPECT_TRUE(screen->GetParticleManager()->Contains(controller->GetParticleSystem().get()));
    // The effects hang in the scene but are also registered with the screen's particle manager,
    // one for each reveal.
    EXPECT_EQ(screen->GetParticleManager()->GetCount(), managed + 2);

    // Without a message no remark is played.
    screen->mSounds.clear();
    // An empty message text also gives a display time of 0 seconds.
    EXPECT_EQ(screen->RevealObservable(400.0f, 250.0f, "D2", "OBS_QUIET", L"", L"", 0.0f), 0.0f);
    EXPECT_TRUE(screen->mSounds.empty());
}

TEST_F(GameScreenCluesTest, WithoutASceneTheObservableEffectIsTheParticleManagers)
{
    const std::shared_ptr<CluesScreen> screen = Screen();
    screen->SetCurrentScene(nullptr);
    const int managed = screen->GetParticleManager()->GetCount();
    screen->RevealObservable(120.0f, 80.0f, "A", "OBS_SKY", L"Sky", L"Up there", 0.0f);
    // Asserted, not just expected, because the next lookup uses the old count as an index and
    // needs the new system to be there.
    ASSERT_EQ(screen->GetParticleManager()->GetCount(), managed + 1);
    float x = 0.0f, y = 0.0f;
    screen->GetParticleManager()->GetSystem(managed)->GetPosition(x, y);
    // With no clip to carry it, the system itself holds the position of the reveal.
    EXPECT_EQ(LumeVector2(x, y), LumeVector2(120.0f, 80.0f));
    // No profile: no points stored, yet the note is made.
    ASSERT_EQ(Notes().size(), 1u);
    EXPECT_EQ(Notes()[0].msName, "OBS_SKY");
}

// Part texts are looked up as the name plus a number from 1, and each part found is followed by a
// line break, the last one too: "t1\nt2\n". Reading stops at the first missing or empty text, so
// EMPTY_LETTER2 is not reached, and a name without any part makes no note.
TEST_F(GameScreenCluesTest, AMultiPartNoteJoinsTheTextsUpToTheFirstMissingOne)
{
    const std::shared_ptr<CluesScreen> screen = Screen();
    screen->AddMultiPartNote("LETTER", "A");
    screen->AddMultiPartNote("NO_SUCH_LETTER", "A");
    mApp.SetString("EMPTY_LETTER1", L"");
    mApp.SetString("EMPTY_LETTER2", L"never read");
    screen->AddMultiPartNote("EMPTY_LETTER", "A");
    ASSERT_EQ(Notes().size(), 1u);
    EXPECT_EQ(Notes()[0].msName, "LETTER");
    EXPECT_EQ(Notes()[0].mContent, L"t1\nt2\n");
    EXPECT_EQ(Notes()[0].miType, NotebookInfo::kNoteLetter);
    EXPECT_EQ(Notes()[0].miLocation, 0);

    // Without the game's notebook nothing happens.
    SetGameHost(nullptr);
    screen->AddMultiPartNote("LETTER", "B");
    screen->RevealTrace(10.0f, 10.0f, "B", "T", L"", L"", 0.0f, true);
    // Notes() reads the fixture's own game host, not the installed one, so the count can still be
    // checked after the host is removed.
    EXPECT_EQ(Notes().size(), 1u);
}

} // namespace
} // namespace Lume::Testing
