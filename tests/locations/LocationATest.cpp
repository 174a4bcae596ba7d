// The excavation camp (TLocationA) on the sample data's own files: how it is
// built, its registered handlers, its opening, the scene its set-up builds for
// a new and a returning player, its reset, and its saved state.

#include "locations/TLocationA.h"
#include "locations/support/LocationTestSupport.h"

#include "common/MersenneTwister.h"
#include "common/TempFolder.h"
#include "clips/ClipBase.h"
#include "clips/Scene.h"
#include "clips/SceneVariables.h"
#include "cutscenes/Cutscene.h"
#include "game/ChangeLocationPtr.h"
#include "game/MinigamePointer.h"
#include "game/TakeUseHints.h"
#include "objects/Inventory.h"
#include "objects/Item.h"
#include "objects/NotebookInfo.h"
#include "platform/Folders.h"
#include "profiles/PlayerProfile.h"
#include "profiles/ProfileFiles.h"
#include "resources/ResourceManager.h"
#include "support/CapturedLog.h"
#include "scene/Command.h"
#include "graphics/MemoryImage.h"
#include "scene/ImageExRenderable.h"
#include "scene/ImageRenderables.h"
#include "widgets/ButtonEx.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace Lume::Testing {
namespace {

namespace fs = std::filesystem;

// Chooses the profile that Play makes active before a camp arrives. New and Returning both have
// the opening cutscene marked as seen; Returning also has TLocationA among its completed
// locations, and that entry is what makes the set-up build a replay instead of a tutorial.
enum class LocationAPlayer { None, New, Returning };

// Base of the camp's fixtures, with two ways in: ArriveA for tests that need the camp already
// built, and PushA for tests that watch the opening step by step. mFolder is made from the
// inherited mEnvironment, so it exists before a test body runs and is gone before the environment
// is torn down.
class LocationATest : public StaticLocationMakers, public LocationTest {
protected:
    // The sample data's properties folder is the current one, as the game's data folder is.
    SamplePropertiesFolder mFolder{mEnvironment.Path() / "camp"};

    // The cutscene's backdrop, which the game's common group holds.
    void LoadCutsceneBackdrop() { LoadSolidImages("CampTest", {{"IMAGE_BLACK_PIXEL", 1, 1, 0xFF000000u}}); }

    // The active profile: none, one new to the camp (opening cutscene seen,
    // tutorial not done) or one that finished the camp before.
    std::shared_ptr<PlayerProfile> Play(LocationAPlayer player)
    {
        // The active profile outlives a single case, so None has to clear it. In the set-up test
        // the returning player's case comes just before the one without a profile, which would
        // otherwise still find the camp completed. The result is null here, and callers check it
        // before setting flags.
        if (player == LocationAPlayer::None) {
            GamesBase::ClearActiveProfile();
            return nullptr;
        }
        // The cutscene counts as seen from the start, so an arrival goes straight to the set-up. A
        // test that wants the cutscene sets kCutsceneSeen back to false after this call and before
        // the camp is pushed.
        std::shared_ptr<PlayerProfile> profile = UseProfile();
        profile->SetBool(TLocationA::kCutsceneSeen, true);
        // This entry is the same one the tutorial's last step writes to a profile, so a returning
        // player here matches one who played the tutorial to its end.
        if (player == LocationAPlayer::Returning)
            profile->AddCompleted("TLocationA");
        return profile;
    }

    std::shared_ptr<TLocationA> ArriveA()
    {
        // The static cast holds because the object handed to Arrive was made as a TLocationA on
        // this same line. Any change that makes Arrive return some other screen would need a
        // checked cast here.
        return std::static_pointer_cast<TLocationA>(Arrive(std::make_shared<TLocationA>(&mApp)));
    }

    // The location pushed and one step run: its opening has happened.
    std::shared_ptr<TLocationA> PushA()
    {
        // The camp is pushed by hand here, so the weak self reference and the image are set by
        // hand too. Both must be in place before PushScreen and the first step, since the opening
        // runs in that step.
        auto location = std::make_shared<TLocationA>(&mApp);
        location->mWeakSelf = location;
        location->SetImage(mApp.GetImage(kBlackImage));
        mApp.PushScreen(location, false);
        // A step is a hundredth of a second, so Run(100) is one second of play throughout these
        // tests. This first step only queues the cutscene and marks it as seen; the cutscene
        // screen itself is up one step later, which is why callers run another step before they
        // look for it.
        Run(1);
        return location;
    }
};

// --- Construction, registration, factory ---------------------------------------------

TEST_F(LocationATest, BothConstructorsBuildTheFrameAndNoScene)
{
    struct Case {
        const char* name;
        // Construction is wrapped in a function so that it happens inside the loop, after the
        // recorded host calls are cleared. Building the locations in the table itself would mix
        // the calls of both constructors.
        std::function<std::shared_ptr<TLocationA>()> make;
    };
    const Case cases[] = {
        {"arrival", [this] { return std::make_shared<TLocationA>(&mApp); }},
        {"for loading", [] { return std::make_shared<TLocationA>(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        mHost.mCalls.clear();
        const std::shared_ptr<TLocationA> location = c.make();
        // The calls are compared as a whole list, so an extra request or a swapped order fails
        // too. The same two groups, in the same order, must then stand in GetGroups.
        EXPECT_EQ(mHost.mCalls,
                  (std::vector<std::string>{"FindGroupExtractor RotateGame", "FindGroupExtractor CampGame"}));
        ASSERT_EQ(location->GetGroups().size(), 2u);
        EXPECT_EQ(location->GetGroups()[0].first, "RotateGame");
        EXPECT_EQ(location->GetGroups()[1].first, "CampGame");
        const auto& subGames = *location->GetSubGames();
        // The main scene comes first, the search second, and a null entry follows them. The camp
        // starts on the main scene, and the search's sub-game exists from construction on, long
        // before its elements are read by the set-up.
        EXPECT_EQ(subGames[0], &location->MainScene());
        EXPECT_EQ(subGames[1], &location->GetHoSubgame().GetSubGame());
        EXPECT_EQ(subGames[2], nullptr);
        EXPECT_EQ(location->GetCurrentSubGame(), &location->MainScene());
        ASSERT_TRUE(location->MainScene().mScene);
        EXPECT_FALSE(location->MainScene().mScene->FindObject("_root.tent"));
        EXPECT_TRUE(location->MainScene().mObjectsContainer);
        EXPECT_TRUE(location->MainScene().mObjects.empty());
        // The casket's lock is the one flag checked here that starts as true. Code that clears the
        // camp must therefore set it back to true instead of zeroing it with the rest; the reset
        // test below checks the same.
        EXPECT_TRUE(location->mbCasketLocked);
        EXPECT_FALSE(location->mbTutorialDone || location->mbHelpHintShown || location->mbHoDone ||
                     location->mbReserved || location->mbChestOpened);
        EXPECT_EQ(location->GetSetUpCount(), 0);
        EXPECT_EQ(location->GetTypeName(), "TLocationA");
    }
}

TEST_F(LocationATest, TheFactoryBuildsTheCampForANewOrContinuedGame)
{
    // The class must sit at index 0 of the location table. The assertions on the index and on the
    // entry come first because the index is cast to an unsigned type and the entry is called right
    // after.
    const int index = FindLocationClass("TLocationA");
    ASSERT_EQ(index, 0);
    ASSERT_TRUE(mStaticMakers[std::size_t(index)]);
    // The maker returns a pointer to the common base, so the dynamic cast is what proves that a
    // camp was built and not some other location.
    const std::shared_ptr<GamesBase> made = mStaticMakers[std::size_t(index)](&mApp);
    EXPECT_NE(std::dynamic_pointer_cast<TLocationA>(made), nullptr);
}

TEST_F(LocationATest, TheThirtyHandlersAreRegisteredInOrder)
{
    // The first thirty rows are the table and three saved steps follow, which makes 33 in all. The
    // comparison is by position, so a new handler put in the middle fails here even when its name
    // and signature are right.
    const std::vector<RegisteredHandler> expected = {
        {"TLocationA::mMakeBirds", "void()"},
        {"TLocationA::mMoveSky", "void()"},
        {"TLocationA::mEnableTorch", "void()"},
        {"TLocationA::mShowCutscene", "void()"},
        {"TLocationA::mOnHoCompleted", "void()"},
        {"TLocationA::mRelicsTestFunc", "use"},
        {"TLocationA::mShedTestFunc", "use"},
        {"TLocationA::mTentsTestFunc", "use"},
        {"TLocationA::mClothsTestFunc", "use"},
        {"TLocationA::mTableTestFunc", "use"},
        {"TLocationA::mBottleTestFunc", "use"},
        {"TLocationA::mCasketTestFunc", "use"},
        {"TLocationA::mPathTestFunc", "use"},
        {"TLocationA::mLargeChestTst", "use"},
        {"TLocationA::mChestTst", "use"},
        {"TLocationA::mChestClick", "click"},
        {"TLocationA::mTracesTriggerFunc", "click"},
        {"TLocationA::mPathTriggerFunc", "click"},
        {"TLocationA::mClothsTriggerFunc", "click"},
        {"TLocationA::mCasketTrigger", "click"},
        {"TLocationA::mObservation1", "click"},
        {"TLocationA::mObservation2", "click"},
        {"TLocationA::mObservation3", "click"},
        {"TLocationA::mExcavationsClick", "click"},
        {"TLocationA::mObservationHint", "void()"},
        {"TLocationA::mOpenCasket", "void()"},
        {"TLocationA::mGoToNextLevelNow", "void()"},
        {"TLocationA::mMakeAnimalSound", "void()"},
        {"TLocationA::mMakeTreesSound", "void()"},
        {"TLocationA::mSpawnKey", "void()"},
        // Beyond the table, saved steps: the hidden-object scene entered after the
        // fade, the tutorial's steps that wait in timed commands.
        {"TLocationA::mEnterHoScene", "void()"},
        {"TLocationA::TutorialStep1", "void()"},
        {"TLocationA::TutorialStep3", "void()"},
    };
    const std::vector<RegisteredHandler> handlers = RegisteredHandlers<TLocationA>("TLocationA");
    EXPECT_EQ(handlers, expected);
    // Handlers are counted by signature from what was registered, not from the list above. The 14
    // plain ones are 5 at the head of the table, 6 at its end and the 3 saved steps; with 9 click
    // and 10 use handlers that gives 33.
    std::map<std::string, int> counts;
    for (const RegisteredHandler& handler : handlers)
        ++counts[handler.second];
    EXPECT_EQ(counts, (std::map<std::string, int>{{"void()", 14}, {"click", 9}, {"use", 10}}));
}

// --- Opening -------------------------------------------------------------------------------

TEST_F(LocationATest, TheOpeningCutsceneShowsOncePerProfile)
{
    // seenBefore has an effect only where there is a profile to store it in. Without a profile
    // nothing can remember the cutscene, so the row expects it to show.
    struct Case {
        const char* name;
        LocationAPlayer player;
        bool seenBefore;
        bool cutscene;
    };
    const Case cases[] = {
        {"seen before", LocationAPlayer::New, true, false},
        {"first arrival", LocationAPlayer::New, false, true},
        {"no profile", LocationAPlayer::None, false, true},
    };
    // The cutscene needs this picture. Without it the camp logs a line and goes on with no
    // cutscene, as the next test shows, and the two rows that expect one would fail.
    LoadCutsceneBackdrop();
    // The cutscene removes itself at its end; the camp under it plays on.
    mApp.mActivateAfterRemoval = true;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::shared_ptr<PlayerProfile> profile = Play(c.player);
        if (profile)
            profile->SetBool(TLocationA::kCutsceneSeen, c.seenBefore);
        // Screens are counted relative to what was there before the push: one more for the camp
        // alone, two more when the cutscene lies on top of it. Screens that the fixture or an
        // earlier case left behind then do not matter.
        const std::size_t screensBefore = mApp.mScreens.size();
        const std::shared_ptr<TLocationA> location = PushA();
        // Marked as seen when it is queued, before it plays.
        if (profile)
            EXPECT_TRUE(profile->GetBool(TLocationA::kCutsceneSeen, false));
        // The second step is the one that brings up the cutscene queued in the first.
        Run(1);
        EXPECT_EQ(bool(location->GetCutscene()), c.cutscene);
        if (c.cutscene) {
            ASSERT_EQ(mApp.mScreens.size(), screensBefore + 2);
            EXPECT_EQ(mApp.mScreens.back(), location->GetCutscene());
            EXPECT_TRUE(location->GetCutscene()->GetUseFade());
        } else {
            EXPECT_EQ(mApp.mScreens.size(), screensBefore + 1);
        }
        // Either way the camp is built, at the latest once the cutscene is gone.
        for (int step = 0; step < 1000 && location->GetSetUpCount() == 0; ++step)
            Run(1);
        // The loop above stops at the first set-up or after 1000 steps, ten seconds of play. A
        // cutscene that never ends therefore fails on this line instead of hanging the test.
        EXPECT_EQ(location->GetSetUpCount(), 1);
        EXPECT_TRUE(location->mCasket);
        for (auto it = mApp.mScreens.rbegin(); it != mApp.mScreens.rend();) {
            Widget* screen = it->get();
            ++it;
            mApp.RemoveScreen(screen);
        }
        Run(1);
    }
}

TEST_F(LocationATest, WithoutTheCutscenesResourcesTheCampIsBuiltAtOnce)
{
    // With no profile the cutscene is due, and its backdrop is deliberately not loaded in this
    // test. That leads the camp down the path where it cannot show the cutscene.
    Play(LocationAPlayer::None);
    // The log is captured from before the push, because the line looked for below is written while
    // the opening runs.
    CapturedLog log;
    const std::shared_ptr<TLocationA> location = PushA();
    Run(1);
    EXPECT_FALSE(location->GetCutscene());
    EXPECT_EQ(mApp.mScreens.back(), location);
    // rfind with position 0 tests for a prefix only. The text after the dash gives the reason and
    // is left open, so its wording may change without breaking the test.
    const auto line = std::find_if(log.Lines().begin(), log.Lines().end(), [](const std::string& text) {
        return text.rfind("TLocationA: the opening cutscene cannot be shown - ", 0) == 0;
    });
    EXPECT_NE(line, log.Lines().end());
    for (int step = 0; step < 100 && location->GetSetUpCount() == 0; ++step)
        Run(1);
    EXPECT_EQ(location->GetSetUpCount(), 1);
    DropLocation();
}

// --- Set-up ----------------------------------------------------------------------------

struct LocationAObjectRow {
    const char* name;
    const char* click;
    const char* use;
    // Null for objects the camp keeps no member for; those are found by name alone. Where a member
    // is given, it must point at the same object as the scene's list, not at a copy.
    std::shared_ptr<ActiveObject> TLocationA::*member;
    // Activity after the set-up for a new player; a returning one finds every object active.
    bool activeForNewPlayer;
};

// The rows stand in the order the set-up creates the objects, 22 in all, and the test compares by
// position. Names are case-sensitive: "chest" and "Chest" are two different objects, and only the
// second takes handlers. Of the nine objects inactive for a new player, the tutorial test sees
// Excavations come on at step 3 and seven others at the last step; the ninth is the casket.
const LocationAObjectRow kLocationAExpectedObjects[] = {
    {"path", "TLocationA::mPathTriggerFunc", "TLocationA::mPathTestFunc", &TLocationA::mPath, false},
    {"traces", "TLocationA::mTracesTriggerFunc", "", &TLocationA::mTraces, false},
    {"shed", "", "TLocationA::mShedTestFunc", nullptr, true},
    {"tents", "", "TLocationA::mTentsTestFunc", &TLocationA::mTents, true},
    {"cloths", "TLocationA::mClothsTriggerFunc", "TLocationA::mClothsTestFunc", &TLocationA::mCloths, false},
    {"table", "", "TLocationA::mTableTestFunc", nullptr, true},
    {"chest", "", "", nullptr, true},
    {"bottle", "", "TLocationA::mBottleTestFunc", nullptr, true},
    {"casket", "TLocationA::mCasketTrigger", "TLocationA::mCasketTestFunc", &TLocationA::mCasket, false},
    {"wallRuins", "TLocationA::mObservation1", "TLocationA::mRelicsTestFunc", &TLocationA::mWallRuins, false},
    {"ruins", "", "TLocationA::mRelicsTestFunc", nullptr, true},
    {"statues2", "TLocationA::mObservation2", "TLocationA::mRelicsTestFunc", &TLocationA::mStatues2, false},
    {"statues3", "TLocationA::mObservation2", "TLocationA::mRelicsTestFunc", &TLocationA::mStatues3, false},
    {"ceramics", "TLocationA::mObservation3", "TLocationA::mRelicsTestFunc", &TLocationA::mCeramics, false},
    {"spade", "", "", &TLocationA::mSpade, true},
    {"spatula1", "", "", nullptr, true},
    {"spatula2", "", "", nullptr, true},
    {"smallbrush", "", "", nullptr, true},
    {"largebrush", "", "", nullptr, true},
    {"LargeChest", "", "TLocationA::mLargeChestTst", nullptr, true},
    {"Chest", "TLocationA::mChestClick", "TLocationA::mChestTst", &TLocationA::mChest, true},
    {"Excavations", "TLocationA::mExcavationsClick", "", &TLocationA::mExcavations, false},
};

TEST_F(LocationATest, TheSetUpBuildsTheCampObjectsWithTheirHandlers)
{
    // Both players get the same objects and handlers. What differs is the activity, so the same
    // table serves both cases.
    struct Case {
        const char* name;
        LocationAPlayer player;
    };
    for (const Case& c :
         {Case{"new player", LocationAPlayer::New}, Case{"returning player", LocationAPlayer::Returning}}) {
        SCOPED_TRACE(c.name);
        Play(c.player);
        const std::shared_ptr<TLocationA> location = ArriveA();
        std::vector<std::string> names;
        for (const std::shared_ptr<ActiveObject>& object : location->MainScene().mObjects)
            names.push_back(object->GetName());
        // Objects after the listed ones are allowed, but the listed ones must come first. The
        // check is fatal because the loop below indexes names by row.
        ASSERT_GE(names.size(), std::size(kLocationAExpectedObjects));
        for (std::size_t i = 0; i < std::size(kLocationAExpectedObjects); ++i) {
            const LocationAObjectRow& row = kLocationAExpectedObjects[i];
            SCOPED_TRACE(row.name);
            EXPECT_EQ(names[i], row.name);
            const std::shared_ptr<ActiveObject> object = ObjectNamed(location->MainScene(), row.name);
            ASSERT_TRUE(object);
            EXPECT_EQ(BoundHandlerName(object->mOnClick), row.click);
            EXPECT_EQ(BoundHandlerName(object->mOnUse), row.use);
            if (row.member != nullptr)
                EXPECT_EQ((*location).*(row.member), object);
            // For a returning player the first half is true for every row, so every object must be
            // active. For a new player the row's own column decides.
            EXPECT_EQ(object->IsActive(), c.player == LocationAPlayer::Returning || row.activeForNewPlayer);
            ASSERT_TRUE(object->GetButton());
            // Excavations alone has a cursor of its own. It is taken away again when the search
            // ends, where the cursor is expected to be 0.
            EXPECT_EQ(object->GetButton()->mOverCursor,
                      std::string(row.name) == "Excavations" ? TLocationA::kExcavationsCursor : -1);
        }
        // A click at each button's centre reaches that object alone.
        for (const LocationAObjectRow& row : kLocationAExpectedObjects) {
            // Every ordered pair of buttons is checked, 22 times 21 or 462 pairs. One button may
            // cover another's centre without the reverse being true, so testing each pair in one
            // direction would not do.
            const std::shared_ptr<ButtonEx> button =
                ObjectNamed(location->MainScene(), row.name)->GetButton();
            // The halving is done in float, so an odd width keeps its half pixel: a button at 100
            // that is 41 wide has its centre at 120.5.
            const float x = button->mX + float(button->mWidth) / 2.0f;
            const float y = button->mY + float(button->mHeight) / 2.0f;
            for (const LocationAObjectRow& other : kLocationAExpectedObjects) {
                if (&other == &row)
                    continue;
                const std::shared_ptr<ButtonEx> b =
                    ObjectNamed(location->MainScene(), other.name)->GetButton();
                // Left and top edges count as inside, right and bottom edges as outside, so
                // buttons that merely touch do not overlap. Inactive objects are tested as well,
                // because they can become active later in the game.
                EXPECT_FALSE(x >= b->mX && x < b->mX + float(b->mWidth) && y >= b->mY &&
                             y < b->mY + float(b->mHeight))
                    << row.name << " lies on " << other.name;
            }
        }
        DropLocation();
    }
}

TEST_F(LocationATest, TheSetUpAddsTheSignNotesAndTheirTexts)
{
    Play(LocationAPlayer::New);
    const std::shared_ptr<TLocationA> location = ArriveA();
    EXPECT_TRUE(location->mbClothsNoteAdded);
    EXPECT_TRUE(location->mbSignNoteAdded);
    // Notes are keyed by name, so their order in the notebook does not matter. A missing note
    // reads as an empty text from the map and fails the comparison below.
    std::map<std::string, std::wstring> notes;
    for (const sNotebookNote& note : mHost.mNotebook.GetNotes())
        notes[note.msName] = note.mContent;
    EXPECT_EQ(notes["A_SignHint0"], L"The tent is empty, but the blankets are still warm.");
    EXPECT_EQ(notes["A_SignHint1"], L"A sign on the path points deeper into the jungle.");
    EXPECT_EQ(location->mTents->GetMessageText(), L"The tent is empty.");
    EXPECT_EQ(location->mTraces->GetMessageText(), L"The sign points deeper into the jungle.");
    EXPECT_EQ(location->mPath->GetMessageText(), L"The path is too overgrown to pass.");
    // The cloths add their note once only.
    location->mTents->SetMessageText(L"changed");
    // The note was already added by the set-up, so the handler must leave the tents' text alone.
    // The word "changed" is a marker that a second run would overwrite.
    location->mClothsTriggerFunc(*location->mCloths);
    EXPECT_EQ(location->mTents->GetMessageText(), L"changed");
    // A cleared path keeps its text when the sign note is added.
    location->mbPathCleared = true;
    // A cleared path has an empty text, which is how mPathTestFunc leaves it. If AddSignNote
    // ignored mbPathCleared, the player would again be told that the path is overgrown.
    location->mPath->SetMessageText(L"");
    location->AddSignNote();
    EXPECT_EQ(location->mPath->GetMessageText(), L"");
}

TEST_F(LocationATest, TheSetUpFillsTheHintTable)
{
    Play(LocationAPlayer::New);
    const std::shared_ptr<TLocationA> location = ArriveA();
    // The last number of a row repeats the first number of an earlier one where the hint follows
    // from it: 20 names 10, 40 names 30, 50 names 40 and the final row names 50. The casket and
    // the final row share the first number 30, so that number alone does not identify a row.
    const HintRow expected[] = {
        {10, "click", "Excavations", "", 99999, -1}, {20, "use", "Chest", "ChestKey", 1, 10},
        {30, "click", "casket", "", 99999, -1},      {40, "use", "shed", "ShedKey", 1, 30},
        {50, "use", "path", "Machete", 1, 40},       {30, "click", "path", "", 1, 50},
    };
    const auto& hints = location->GetHints();
    // A failed assertion inside the helper leaves only the helper. The wrapper ends the test as
    // well, so the lines below do not index a table that came out too short.
    ASSERT_NO_FATAL_FAILURE(ExpectHintTable(hints, expected));
    // The members must be the very rows of the table, not copies of them. The search's end and the
    // casket's opening set the count to 0 through these members, and that has to take the hint out
    // of the table the game uses.
    EXPECT_EQ(location->mExcavationsHint, hints[0]);
    EXPECT_EQ(location->mCasketHint, hints[2]);
}

TEST_F(LocationATest, TheSetUpFindsTheClipsAndMakesThePointerAndArrow)
{
    CampBarSpawner bars;
    // The camp bar's spawner replaces the fixture's before the arrival, since the bar is made
    // during it and the torch is then looked up in that bar.
    SetMenuSpawner(&bars);
    Play(LocationAPlayer::New);
    const std::shared_ptr<TLocationA> location = ArriveA();
    const std::shared_ptr<Scene>& scene = location->MainScene().mScene;
    EXPECT_EQ(location->mBirdsL, scene->FindObject("_root.birdsL"));
    EXPECT_EQ(location->mBirdsR, scene->FindObject("_root.birdsR"));
    EXPECT_EQ(location->mBirdsU, scene->FindObject("_root.birdsU"));
    EXPECT_EQ(location->mSky1, scene->FindObject("_root.sky1"));
    EXPECT_EQ(location->mSky2, scene->FindObject("_root.sky2"));
    // Two lookups that both failed would also compare equal above. Here two of the clips are shown
    // to be really there.
    EXPECT_TRUE(location->mBirdsL && location->mSky2);

    ASSERT_TRUE(location->mCasketPointer);
    EXPECT_EQ(location->mCasketPointer->GetName(), "M1");
    // The casket's pointer and the camp's member must agree on the object, because opening the
    // casket works through both: it drops the pointer and changes the object.
    EXPECT_EQ(location->mCasketPointer->GetTarget(), location->mCasket);
    ASSERT_TRUE(location->mExitArrow);
    EXPECT_EQ(location->mExitArrow->GetName(), "MacroB");
    EXPECT_EQ(location->mExitArrow->GetLibraryClip(), "ArrowL");
    EXPECT_EQ(location->mExitArrow->GetSound(), "SND_COMMON_MACRO_PTR");

    // The birds come first after two to six whole seconds.
    std::optional<float> birds;
    for (const std::shared_ptr<TCommand>& command : location->GetTrackedCommands())
        if (BoundHandlerName(command->GetFunction()) == "TLocationA::mMakeBirds")
            birds = command->GetDelay();
    ASSERT_TRUE(birds.has_value());
    // The limit lies a little under two seconds because a command's delay runs down with the steps
    // taken since it was queued. A draw of 2 read five steps later gives 1.95.
    EXPECT_GE(*birds, 1.9f);
    EXPECT_LE(*birds, 6.0f);

    // The torch waits hidden in the bar.
    ASSERT_FALSE(bars.mBars.empty());
    // The newest bar is the one in use, and its picture is read directly. This way a missing clip
    // fails the assertion instead of passing as a hidden torch.
    const std::shared_ptr<ClipBase> torch = bars.mBars.back()->mScene->FindObject("_root.Torch");
    ASSERT_TRUE(torch);
    const auto image = std::dynamic_pointer_cast<TImageExRenderable>(torch->GetContent());
    ASSERT_TRUE(image);
    EXPECT_FALSE(image->mbVisible);

    // The search knows its elements and its finish.
    EXPECT_EQ(location->GetHoSubgame().GetSceneFile(), TLocationA::kHoSceneFile);
    EXPECT_EQ(location->GetHoSubgame().GetItems().size(), 3u);
    EXPECT_EQ(BoundHandlerName(location->GetHoSubgame().GetOnFinished()), "TLocationA::mOnHoCompleted");
    ASSERT_TRUE(location->GetCriticalMoments());
    // Both the starting value and the fallback are 0, so the expected 1 can only come from the
    // scene's own variable.
    float displayTime = 0.0f;
    EXPECT_TRUE(location->GetCriticalMoments()->GetVarFloat("DisplayTime", displayTime, 0.0f));
    EXPECT_EQ(displayTime, 1.0f);
    EXPECT_TRUE(location->MainScene().mbNoWalkSnd);
    EXPECT_EQ(location->GetCurrentSubGame(), &location->MainScene());
    EXPECT_TRUE(Discovered("A"));
    DropLocation();
    // The spawner was passed by address and bars is a local of this test. The fixture's own
    // spawner is put back while bars still lives, after the location that used it is dropped.
    SetMenuSpawner(&mSpawner);
}

// The sky scrolls between whole pixels from the first frame on: the set-up widens its palettized
// picture, which both halves share, and leaves the picture of a sky without a colour table.
TEST_F(LocationATest, TheSetUpWidensTheScrollingSky)
{
    LoadSolidImages("CampSky", {{"IMAGE_CAMP_SKY", 64, 48, 0xFF4A78A8u}});
    // The concrete image type is needed because the test looks at mBits and mColorTable, which
    // show how the pixels are stored and not just how they look.
    auto* const picture = dynamic_cast<MemoryImage*>(mApp.mpResourceManager->GetImage("IMAGE_CAMP_SKY").GetImage());
    ASSERT_NE(picture, nullptr);
    for (const bool palettized : {true, false}) {
        SCOPED_TRACE(palettized);
        // Two colours, each half of the rows.
        std::fill_n(picture->GetBits(), 64 * 24, 0xFF203040u);
        // The fill above writes 64 times 24, or 1536, of the picture's 3072 pixels, and the lower
        // half keeps the loaded colour. The picture has to be told of the direct write before it
        // is turned into a palette or read again.
        picture->BitsChanged();
        if (palettized)
            ASSERT_TRUE(picture->Palletize());
        // The expected pixels are read from a copy. Asking the picture itself for its bits here
        // could already widen it, and then the set-up would have nothing left to do in the
        // palettized case.
        const std::vector<uint32_t> pixels = [&] {
            MemoryImage copy(*picture);
            const uint32_t* bits = copy.GetBits();
            return std::vector<uint32_t>(bits, bits + 64 * 48);
        }();
        Play(LocationAPlayer::New);
        const std::shared_ptr<TLocationA> location = ArriveA();
        for (const char* path : {"_root.sky1.Pic", "_root.sky2.Pic"}) {
            SCOPED_TRACE(path);
            const std::shared_ptr<ClipBase> clip = location->MainScene().mScene->FindObject(path);
            ASSERT_TRUE(clip);
            const auto sky = std::dynamic_pointer_cast<TImageRenderable>(clip->GetContent());
            ASSERT_TRUE(sky);
            // Both halves must draw the same image object, so widening it once serves both. With
            // two separate pictures, one half could still scroll from a palette.
            EXPECT_EQ(sky->GetImage(), picture);
        }
        // No colour table and a filled mBits mean full colour storage. The pixel comparison that
        // follows shows that only the storage changed; in the second pass, where no palette was
        // made, it shows that the picture was left as it was.
        EXPECT_EQ(picture->mColorTable, nullptr);
        ASSERT_NE(picture->mBits, nullptr);
        EXPECT_EQ(std::vector<uint32_t>(picture->mBits.get(), picture->mBits.get() + 64 * 48), pixels);
        DropLocation();
    }
}

TEST_F(LocationATest, ANewPlayerGetsTheTutorialStartAndAReturningOneTheReplay)
{
    struct Case {
        const char* name;
        LocationAPlayer player;
        bool helpShownBefore;
        bool tutorialDone;
        bool helpHintShown;
    };
    // The help text counts as shown if the profile says so or if the player is returning: the
    // third row has the profile flag off and still expects true. Without a profile the camp
    // behaves as for a new player.
    const Case cases[] = {
        {"new player", LocationAPlayer::New, false, false, false},
        {"new player, help text seen", LocationAPlayer::New, true, false, true},
        {"returning player", LocationAPlayer::Returning, false, true, true},
        {"no profile", LocationAPlayer::None, false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CampBarSpawner bars;
        SetMenuSpawner(&bars);
        // The flag is written after Play and before the arrival, because the set-up copies it into
        // the camp. With no profile there is nothing to write to.
        if (const std::shared_ptr<PlayerProfile> profile = Play(c.player))
            profile->SetBool(TLocationA::kHelpHintShown, c.helpShownBefore);
        const std::shared_ptr<TLocationA> location = ArriveA();
        EXPECT_EQ(location->mbTutorialDone, c.tutorialDone);
        EXPECT_EQ(location->mbHelpHintShown, c.helpHintShown);
        // The key comes only from the end of the search, so neither a tutorial start nor a replay
        // may hold one yet.
        EXPECT_FALSE(location->mChestKey);
        ASSERT_TRUE(location->mCasketPointer);
        // From here on one value decides everything: a finished tutorial means the pointer,
        // casket, excavations, glimmer and the three bar buttons are on and no tutorial step is
        // waiting. An unfinished one means the exact opposite.
        EXPECT_EQ(location->mCasketPointer->IsEnabled(), c.tutorialDone);
        EXPECT_EQ(location->mCasket->IsActive(), c.tutorialDone);
        EXPECT_EQ(location->mExcavations->IsActive(), c.tutorialDone);
        EXPECT_EQ(bool(location->GetTutorialStep()), !c.tutorialDone);
        EXPECT_EQ(location->IsGlimmerEnabled(), c.tutorialDone);
        const auto* barPtr = dynamic_cast<const CampBar*>(location->GetMenu().get());
        ASSERT_NE(barPtr, nullptr);
        const CampBar& bar = *barPtr;
        for (const std::shared_ptr<ButtonEx>& button : {bar.mNote, bar.mTrophies, bar.mQuestion})
            EXPECT_EQ(button->GetHitWhenHidden(), c.tutorialDone);
        DropLocation();
        // bars lives for one round of the loop, so the fixture's spawner is put back in each
        // round, after the camp has been dropped.
        SetMenuSpawner(&mSpawner);
        // The set-up must cope with having no profile, and must not make one to store its flags
        // in.
        if (c.player == LocationAPlayer::None)
            EXPECT_FALSE(GetActiveProfile());
    }
}

// --- Reset ---------------------------------------------------------------------------------

TEST_F(LocationATest, ResetKeepsTheSearchAndTheItemsAndLocksTheCasket)
{
    // A returning player is used so that mbTutorialDone is true beforehand. Its being false after
    // the reset then shows that the reset cleared it.
    Play(LocationAPlayer::Returning);
    const std::shared_ptr<TLocationA> location = ArriveA();
    // One bare item stands in all three members. The test asks only whether the pointers survive,
    // so the item needs neither a type nor a place in the bar.
    const auto key = std::make_shared<Item>();
    location->mChestKey = key;
    location->mShedKey = key;
    location->mMachete = key;
    location->mbHoDone = true;
    // Both this flag and mbPathCleared are moved away from their starting values first; otherwise
    // a reset that did nothing would pass.
    location->mbCasketLocked = false;
    location->mbPathCleared = true;
    const std::shared_ptr<Scene> critical = location->GetCriticalMoments();
    location->Reset();
    EXPECT_TRUE(location->mbHoDone);
    EXPECT_EQ(location->mChestKey, key);
    EXPECT_EQ(location->mShedKey, key);
    EXPECT_EQ(location->mMachete, key);
    EXPECT_EQ(location->GetCriticalMoments(), critical);
    // Resetting locks the casket again, while the flag of the finished search stays set. The two
    // are not tied together.
    EXPECT_TRUE(location->mbCasketLocked);
    EXPECT_FALSE(location->mbPathCleared || location->mbTutorialDone || location->mbClothsNoteAdded);
    EXPECT_FALSE(location->mCasket || location->mExcavationsHint || location->mCasketPointer ||
                 location->mExitArrow || location->mSky1 || location->mBirdsU);
    EXPECT_TRUE(location->MainScene().mObjects.empty());
    EXPECT_TRUE(location->GetHoSubgame().GetItems().empty());
    // The reset left these pointers in place, so the test lets go of them itself before the
    // location is dropped.
    location->mChestKey.reset();
    location->mShedKey.reset();
    location->mMachete.reset();
    DropLocation();
}

// --- Saved state ---------------------------------------------------------------------------

TEST_F(LocationATest, TheRecorderListsTheSavedLayout)
{
    TLocationA location;
    // The record is compared in order, so a field that is added, removed or moved fails here. It
    // runs as 2 hints, 11 flags, 23 pointers and 1 more flag, which makes 37, and then the
    // search's sub-game.
    std::vector<LocationFieldRecord> expected = {{"mCasketHint", "pointer"}, {"mExcavationsHint", "pointer"}};
    for (const char* flag : {"mbReserved", "mbChestOpened", "mbCasketOpened", "mbCasketLocked",
                             "mbTorchTaken", "mbSignNoteAdded", "mbClothsNoteAdded", "mbPathCleared",
                             "mbTutorialDone", "mbHelpHintShown", "mbTutorialStarted"})
        expected.push_back({flag, "flag"});
    for (const char* pointer :
         {"mWallRuins", "mPath",          "mTents",     "mSpade",        "mChest",  "mCloths",
          "mCasket",    "mStatues2",      "mStatues3",  "mCeramics",     "mTraces", "mExcavations",
          "mChestKey",  "mShedKey",       "mMachete",   "mSpareCommand", "mBirdsL", "mBirdsR",
          "mBirdsU",    "mCasketPointer", "mExitArrow", "mSky1",         "mSky2"})
        expected.push_back({pointer, "pointer"});
    expected.push_back({"mbHoDone", "flag"});
    // This checks the hand-written list itself, so that a name lost from one of the loops above is
    // noticed separately from a change in the camp.
    ASSERT_EQ(expected.size(), 37u);
    expected.push_back({"mHoSubgame", "subgame"});
    EXPECT_EQ(location.RecordFields(), expected);
}

class LocationAStateTest : public LocationATest {
protected:
    // A state file belongs to a profile, so one is made active before the test body starts. A test
    // may choose another player by calling Play again before the arrival, as the next one does.
    LocationAStateTest() { Play(LocationAPlayer::New); }
};

TEST_F(LocationAStateTest, AStateSavedAfterTheSetUpReloadsAndSavesTheSameBytes)
{
    // A state loaded during the tutorial queues its restart (one more command;
    // tested with the tutorial), so the round trip is taken on a replay.
    Play(LocationAPlayer::Returning);
    std::shared_ptr<TLocationA> first = ArriveA();
    // These two fields are part of the saved layout although the set-up leaves them at their
    // starting values. They still take part in the byte comparison below.
    EXPECT_FALSE(first->mbReserved);
    EXPECT_FALSE(first->mSpareCommand);
    // A set-up click handler is saved with the location by pointer, arguments open.
    EXPECT_EQ(SavedFormAndSize([&](BinaryOArchive& ar) { SaveBoostFunction(ar, first->mTraces->mOnClick); }),
              std::make_pair(2, 4));
    first->SaveLocation();
    const StateBytes saved = ReadFileBytes(ProfileStatePath());
    ASSERT_FALSE(saved.empty());
    // Writing the same camp a second time must give the bytes of the file. The round trip rests on
    // this: if saving changed the camp, a difference after the load would prove nothing.
    ASSERT_EQ(saved, StateOf(*first));

    // The pointer's and the arrow's records in their saved order.
    std::size_t at = 0;
    for (const char* text : {"M1", "_root.M1", "MacroB", "_root.MacroB", "ArrowL", "SND_COMMON_MACRO_PTR"}) {
        SCOPED_TRACE(text);
        // Each search starts one byte after the previous match, so the texts must follow one
        // another. If "M1" stood only inside "_root.M1", the second search would start past that
        // text's beginning and fail.
        const std::size_t found = FindInBytes(saved, text, at);
        ASSERT_NE(found, std::string::npos);
        at = found + 1;
    }
    // The test's own reference goes before the location is dropped. Otherwise the first camp would
    // live on, and a reloaded handler could still reach it unnoticed.
    first.reset();
    DropLocation();

    const std::shared_ptr<TLocationA> location = ArriveA();
    ASSERT_TRUE(location->mCasketPointer);
    EXPECT_EQ(location->mCasketPointer->GetName(), "M1");
    ASSERT_TRUE(location->mExitArrow);
    EXPECT_EQ(location->mExitArrow->GetOwner(), location);
    EXPECT_EQ(location->mExcavationsHint, location->GetHints()[0]);
    // The load is made on a camp that is already set up, so it has to replace what the set-up
    // built and not add to it. Anything kept twice would show up as extra bytes in the next
    // comparison.
    ASSERT_TRUE(location->LoadLocationState());
    const StateBytes again = StateOf(*location);
    // Mismatch with both ends given stops at the shorter state. Both positions must be at their
    // ends, which means equal length as well as equal content; otherwise the message names the
    // byte where the two part.
    const auto differ = std::mismatch(again.begin(), again.end(), saved.begin(), saved.end());
    EXPECT_TRUE(differ.first == again.end() && differ.second == saved.end())
        << "first difference at byte " << (differ.first - again.begin());

    // The reloaded click handler reaches the live location.
    ASSERT_TRUE(location->mTraces && location->mTraces->mOnClick);
    location->mTraces->SetMessageText(L"changed");
    // The click must restore the sign's text on the new camp. A handler still bound to the old
    // location would leave the word "changed" standing.
    location->mTraces->mOnClick(*location->mTraces);
    EXPECT_EQ(location->mTraces->GetMessageText(), L"The sign points deeper into the jungle.");
}

TEST_F(LocationAStateTest, ADamagedStateIsMovedAsideAndTheCampStartsFresh)
{
    std::shared_ptr<TLocationA> first = ArriveA();
    // The position of the chest's flag is found by saving the camp twice, with only that flag
    // changed. No offset is written into the test, so it goes on working when the layout grows.
    const StateBytes closed = StateOf(*first);
    first->mbChestOpened = true;
    const StateBytes opened = StateOf(*first);
    ASSERT_EQ(closed.size(), opened.size());
    std::size_t flagAt = closed.size();
    int differences = 0;
    for (std::size_t i = 0; i < closed.size(); ++i) {
        if (closed[i] != opened[i]) {
            flagAt = i;
            ++differences;
        }
    }
    // Exactly one differing byte means that flagAt is really the flag's byte. It also rules out
    // the starting value of flagAt, which lies one past the end and must not be used as an index
    // below.
    ASSERT_EQ(differences, 1);
    first.reset();
    DropLocation();

    StateBytes flagTwo = opened;
    // The length and every other byte stay right, so only a check of the flag's own value can turn
    // this state down. The cut states, in contrast, run out of bytes.
    flagTwo[flagAt] = 2;
    // The pieces are cut from the state with the chest open. A load that gave up halfway but kept
    // what it had read could then be seen by an open chest in a camp that should be new.
    const auto cut = [&](std::size_t size) {
        return StateBytes(opened.begin(), opened.begin() + std::ptrdiff_t(size));
    };
    const DamagedState cases[] = {
        {"cut after the class name", cut(40)},
        {"cut in the middle", cut(opened.size() / 2)},
        {"cut before the last byte", cut(opened.size() - 1)},
        {"flag byte 2", flagTwo},
    };
    ForEachDamagedState(cases, [&](const StateBytes& bytes) {
        const std::shared_ptr<TLocationA> location = ArriveA();
        // The values expected are those of a fresh set-up: chest shut, casket locked, sign note
        // added.
        EXPECT_FALSE(location->mbChestOpened);
        EXPECT_TRUE(location->mbCasketLocked);
        EXPECT_TRUE(location->mbSignNoteAdded);
        EXPECT_TRUE(fs::exists(ProfileStatePath() + ".bad"));
        // The damaged bytes must be kept unchanged under the new name, and the old name must be
        // free. Otherwise the next arrival would meet the same damaged file again.
        EXPECT_EQ(ReadFileBytes(ProfileStatePath() + ".bad"), bytes);
        EXPECT_FALSE(fs::exists(ProfileStatePath()));
        DropLocation();
    });
}

// --- The camp's play: handlers, tutorial, help text, ambience ------------------------

// The camp recording the sounds (with volumes) and messages it gives; it does
// not save, so that only the play is under test.
class RecordingCamp : public TLocationA {
public:
    using TLocationA::TLocationA;
    // The request is noted before it is passed on, so a sound appears in the list even if it
    // cannot be played. Pan, looping and fading are not recorded.
    bool PlaySound(const std::string& name, int pan, double volume, bool loop, float stopAfter,
                   bool fadeOnStop) override
    {
        mSounds.emplace_back(name, volume);
        return TLocationA::PlaySound(name, pan, volume, loop, stopAfter, fadeOnStop);
    }
    // The message is passed on after it is noted, so a real message box opens. Tests that depend
    // on the box being visible or being closed need that.
    float ShowMessage(const std::wstring& text, float fade) override
    {
        mMessages.push_back(text);
        return TLocationA::ShowMessage(text, fade);
    }
    void SaveLocation() override {}
    std::vector<std::string> SoundNames() const
    {
        std::vector<std::string> names;
        for (const auto& sound : mSounds)
            names.push_back(sound.first);
        return names;
    }
    using TLocationA::OnStateLoaded;

    std::vector<std::pair<std::string, double>> mSounds;
    std::vector<std::wstring> mMessages;
};

class LocationAPlayTest : public LocationATest {
protected:
    // Sets the camp bar's spawner and loads the pictures of the items and opened objects before a
    // camp arrives. The ambience flags are shared by the whole process, so they are cleared here;
    // otherwise the first visit in a test would depend on which tests ran before it.
    LocationAPlayTest()
    {
        SetMenuSpawner(&mBars);
        LoadSolidImages("CampItems", {{"IMAGE_CAMP_CHEST_KEY", 8, 8, 0xFFFFFFFFu},
                                      {"IMAGE_CAMP_CHEST_KEY_LAY", 8, 8, 0xFFFFFFFFu},
                                      {"IMAGE_CAMP_CHEST_KEY_ICO", 8, 8, 0xFFFFFFFFu},
                                      {"IMAGE_CAMP_SHED_KEY", 8, 8, 0xFFFFFFFFu},
                                      {"IMAGE_CAMP_SHED_KEY_LAY", 8, 8, 0xFFFFFFFFu},
                                      {"IMAGE_CAMP_SHED_KEY_ICO", 8, 8, 0xFFFFFFFFu},
                                      {"IMAGE_CAMP_MACHETE", 8, 8, 0xFFFFFFFFu},
                                      {"IMAGE_CAMP_BOX", 8, 8, 0xFFFFFFFFu},
                                      {"IMAGE_CAMP_DOORS_OPEN", 8, 8, 0xFFFFFFFFu},
                                      {"IMAGE_CAMP_CASKET", 8, 8, 0xFFFFFFFFu}});
        TLocationA::ResetAmbienceFlags();
    }
    // mBars is still alive while the destructor's body runs and is destroyed after it, so the
    // spawner is exchanged here before its address goes stale.
    ~LocationAPlayTest() override { SetMenuSpawner(&mSpawner); }

    // Makes the player active, brings the camp in, then closes its messages and empties both
    // recordings. What a test finds in them afterwards was caused by the test. The sounds of the
    // set-up itself are lost this way, so the ambience test calls Arrive directly.
    std::shared_ptr<RecordingCamp> ArriveCamp(LocationAPlayer player = LocationAPlayer::New)
    {
        mProfile = Play(player);
        auto camp = std::static_pointer_cast<RecordingCamp>(Arrive(std::make_shared<RecordingCamp>(&mApp)));
        camp->CloseMessages();
        camp->mSounds.clear();
        camp->mMessages.clear();
        return camp;
    }

    // An item with nothing but a type, which is enough for the handlers called with it here. It
    // lies in no container, so using it up shows only in the pointer becoming null.
    static std::shared_ptr<Item> Holding(const char* type)
    {
        auto item = std::make_shared<Item>();
        item->msType = type;
        return item;
    }

    // False for a missing scene, a missing clip, a clip without such an image and a hidden image
    // alike. A false result therefore does not tell hidden from absent.
    static bool Shown(Scene* scene, const char* path)
    {
        const std::shared_ptr<ClipBase> clip = scene != nullptr ? scene->FindObject(path) : nullptr;
        const auto image = clip ? std::dynamic_pointer_cast<TImageExRenderable>(clip->GetContent()) : nullptr;
        return image && image->mbVisible;
    }

    // The camp's own sounds, without the take-and-use ones (item collection, major hint).
    static std::vector<std::string> CampSounds(const RecordingCamp& camp)
    {
        // Besides the two sounds named above, the casket pointer's and exit arrow's sound is left
        // out too, since it can come with an item as well.
        std::vector<std::string> names;
        for (const std::string& name : camp.SoundNames())
            if (name != "SND_COMMON_ITEM_COLLECT" && name != "SND_COMMON_MAJOR_HINT" &&
                name != "SND_COMMON_MACRO_PTR")
                names.push_back(name);
        return names;
    }

    // Gives the bar made last, or null before the first one. A respawn adds a new bar, so tests
    // call this again each time and do not hold on to an earlier result.
    std::shared_ptr<CampBar> Bar() const { return mBars.mBars.empty() ? nullptr : mBars.mBars.back(); }

    std::size_t HandOvers() const
    {
        // Counts by the start of the line, so a change to any screen counts, whichever location it
        // names.
        return std::size_t(
            std::count_if(mApp.mScreenLog.begin(), mApp.mScreenLog.end(),
                          [](const std::string& line) { return line.rfind("change screen ", 0) == 0; }));
    }

    // The delays of the tracked commands running the handler.
    static std::vector<float> DelaysOf(const TLocationA& camp, const std::string& handler)
    {
        // Gives the time each waiting command has left, not the delay it was queued with; the two
        // are equal only before the next step. An empty result means that the handler is not
        // queued.
        std::vector<float> delays;
        for (const std::shared_ptr<TCommand>& command : camp.GetTrackedCommands())
            if (BoundHandlerName(command->GetFunction()) == handler)
                delays.push_back(command->GetDelay());
        return delays;
    }

    CampBarSpawner mBars;
    std::shared_ptr<PlayerProfile> mProfile;
};

TEST_F(LocationAPlayTest, UseHandlersWarnOfTheWrongItem)
{
    using Use = eUseResult (TLocationA::*)(ActiveObject&, std::shared_ptr<Item>&);
    struct Case {
        Use handler;
        const char* object;
        const char* item;
        bool opened; // mbCasketOpened or mbChestOpened before the use
        eUseResult result;
        const wchar_t* message;
        const char* sound;
    };
    // A null message or sound means that none may come, so a use that is not taken must also be
    // silent. The relics show the split: the machete is warned off, while the chest key is simply
    // not taken.
    const Case cases[] = {
        {&TLocationA::mBottleTestFunc, "bottle", "Machete", false, eUseWarning, L"The bottle is no use here.", nullptr},
        {&TLocationA::mTableTestFunc, "table", "Machete", false, eUseWarning, L"Something here is buried too deep to reach by hand.", nullptr},
        {&TLocationA::mClothsTestFunc, "cloths", "Machete", false, eUseWarning, L"Something here is buried too deep to reach by hand.", nullptr},
        {&TLocationA::mTentsTestFunc, "tents", "Machete", false, eUseWarning, L"Something here is buried too deep to reach by hand.", nullptr},
        {&TLocationA::mRelicsTestFunc, "ruins", "Machete", false, eUseWarning, L"The relics must stay where they are.", nullptr},
        {&TLocationA::mRelicsTestFunc, "ruins", "ChestKey", false, eUseNotTaken, nullptr, nullptr},
        {&TLocationA::mLargeChestTst, "LargeChest", "ChestKey", false, eUseWarning, L"The key doesn't fit.", nullptr},
        {&TLocationA::mLargeChestTst, "LargeChest", "Machete", false, eUseWarning, L"The chest is locked.", nullptr},
        {&TLocationA::mLargeChestTst, "LargeChest", "ShedKey", false, eUseNotTaken, nullptr, nullptr},
        {&TLocationA::mCasketTestFunc, "casket", "Machete", false, eUseWarning, L"The casket is locked.", nullptr},
        {&TLocationA::mCasketTestFunc, "casket", "Machete", true, eUseWarning, L"The casket needs a key.", nullptr},
        {&TLocationA::mCasketTestFunc, "casket", "ChestKey", false, eUseWarning, L"This key doesn't open the casket.",
         "SND_COMMON_WRONG_KEY"},
        {&TLocationA::mCasketTestFunc, "casket", "ChestKey", true, eUseWarning, L"The casket is already open.",
         "SND_COMMON_WRONG_KEY"},
        {&TLocationA::mCasketTestFunc, "casket", "ShedKey", false, eUseWarning, L"This key doesn't open the casket either.",
         nullptr},
        {&TLocationA::mChestTst, "Chest", "Machete", false, eUseWarning, L"The chest won't open this way.", nullptr},
        {&TLocationA::mChestTst, "Chest", "ShedKey", false, eUseWarning, L"The key doesn't fit.",
         "SND_COMMON_WRONG_KEY"},
        {&TLocationA::mChestTst, "Chest", "ShedKey", true, eUseWarning, L"The chest is already open.",
         "SND_COMMON_WRONG_KEY"},
        {&TLocationA::mChestTst, "Chest", "Spade", false, eUseNotTaken, nullptr, nullptr},
        {&TLocationA::mShedTestFunc, "shed", "ChestKey", false, eUseWarning, L"The key doesn't fit.",
         "SND_COMMON_BAD_KEY"},
        {&TLocationA::mShedTestFunc, "shed", "Machete", false, eUseWarning, L"The shed is locked.", nullptr},
        {&TLocationA::mShedTestFunc, "shed", "Spade", false, eUseNotTaken, nullptr, nullptr},
        {&TLocationA::mPathTestFunc, "path", "ChestKey", false, eUseNotTaken, nullptr, nullptr},
    };
    // One camp serves all the rows, so both recordings and both opened flags are set afresh in
    // each. A row with an opened casket would otherwise change the message of the row after it.
    const std::shared_ptr<RecordingCamp> camp = ArriveCamp();
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.object) + " with " + c.item);
        camp->mSounds.clear();
        camp->mMessages.clear();
        camp->mbCasketOpened = c.opened;
        camp->mbChestOpened = c.opened;
        const std::shared_ptr<ActiveObject> object = ObjectNamed(camp->MainScene(), c.object);
        ASSERT_TRUE(object);
        std::shared_ptr<Item> item = Holding(c.item);
        // The handler is called through the member pointer, not through the object's binding,
        // which the set-up test covers. The item goes in by reference because a successful use
        // empties it, and the next line checks that a refusal does not.
        EXPECT_EQ(((*camp).*c.handler)(*object, item), c.result);
        EXPECT_TRUE(item) << "a warning keeps the item in hand";
        EXPECT_EQ(camp->mMessages,
                  c.message ? std::vector<std::wstring>{c.message} : std::vector<std::wstring>{});
        EXPECT_EQ(camp->SoundNames(),
                  c.sound ? std::vector<std::string>{c.sound} : std::vector<std::string>{});
        camp->CloseMessages();
    }
    // The flags the warnings read are not theirs to change.
    EXPECT_TRUE(camp->mbCasketLocked);
    EXPECT_FALSE(camp->mbPathCleared || camp->mbTorchTaken);
}

TEST_F(LocationAPlayTest, TheChestKeyOpensTheChestAndTheMacheteWaitsForTheTutorial)
{
    const std::shared_ptr<RecordingCamp> camp = ArriveCamp();
    // The tutorial counts as running but not done. That is the state in which the machete is put
    // into the bar but may not be taken out yet.
    camp->mbTutorialStarted = true;
    std::shared_ptr<Item> key = Holding("ChestKey");
    const std::shared_ptr<ActiveObject> chest = camp->mChest;
    ASSERT_TRUE(chest);
    chest->mOnClick(*chest);
    // A click on the shut chest only rattles it. The recording is emptied afterwards so that the
    // sound of opening is checked by itself.
    EXPECT_EQ(camp->SoundNames(), std::vector<std::string>{"SND_COMMON_CHEST_TRY"});
    camp->mSounds.clear();

    EXPECT_EQ(camp->mChestTst(*chest, key), eUseUsed);
    EXPECT_FALSE(key) << "the key is consumed";
    EXPECT_EQ(chest->GetMessageText(), L"The chest is open.");
    ASSERT_TRUE(camp->mMachete);
    // The machete is already in the bar at this point. It is only held back by mbTakeable, which
    // the tutorial's last step sets.
    EXPECT_EQ(camp->mMachete->GetContainer(), std::static_pointer_cast<ItemContainer>(camp->GetInventory()));
    EXPECT_FALSE(camp->mMachete->mbTakeable);
    EXPECT_TRUE(camp->mMachete->mUseAnimation);
    EXPECT_EQ(CampSounds(*camp), std::vector<std::string>{"SND_COMMON_CHEST_OPEN_01"});
    EXPECT_TRUE(Shown(camp->MainScene().mScene.get(), "_root.BoxOpened"));
    EXPECT_TRUE(camp->mbChestOpened);

    // Opened, the chest is silent to a click and the shed key no longer "does not fit".
    camp->mSounds.clear();
    chest->mOnClick(*chest);
    EXPECT_TRUE(camp->mSounds.empty());
}

TEST_F(LocationAPlayTest, TheSolvedPuzzleOpensTheCasketOnceAndAnUnsolvedOneLeavesItLocked)
{
    const std::shared_ptr<RecordingCamp> camp = ArriveCamp(LocationAPlayer::Returning);
    ASSERT_TRUE(camp->mCasketPointer && camp->mCasketHint);
    camp->OnRotateGameFinished(false);
    // Twenty steps are 0.2 seconds, twice the delay of an opening, so one queued by mistake would
    // have happened by now.
    Run(20);
    EXPECT_TRUE(camp->mbCasketLocked);
    EXPECT_FALSE(camp->mShedKey);

    camp->OnRotateGameFinished(true);
    // Five steps make 0.05 seconds, still short of the 0.1 second delay. The ten steps further
    // down bring the total to 0.15, past it.
    Run(5);
    EXPECT_TRUE(camp->mbCasketLocked) << "the casket opens 0.1 s after the puzzle";
    // The opening clears the camp's member, so the test keeps its own reference. Through it the
    // test can still see that the pointer was switched off and not merely forgotten.
    const std::shared_ptr<MinigamePointer> pointer = camp->mCasketPointer;
    Run(10);
    EXPECT_FALSE(camp->mbCasketLocked);
    EXPECT_TRUE(camp->mbCasketOpened);
    ASSERT_TRUE(camp->mShedKey);
    EXPECT_TRUE(camp->mShedKey->mbTakeable) << "no tutorial runs on a replay";
    EXPECT_FALSE(camp->mCasket->mOnClick);
    EXPECT_EQ(camp->mCasket->GetMessageText(), L"");
    // With its count at 0 the casket's hint is used up, so the player is no longer sent to a
    // casket that is already open.
    EXPECT_EQ(camp->mCasketHint->GetCount(), 0);
    EXPECT_EQ(CampSounds(*camp), std::vector<std::string>{"SND_COMMON_CHEST_OPEN_02"});
    EXPECT_TRUE(Shown(camp->MainScene().mScene.get(), "_root.casket"));
    EXPECT_FALSE(camp->mCasketPointer);
    EXPECT_FALSE(pointer->IsEnabled());

    // A second opening finds no pointer and does nothing.
    const std::shared_ptr<Item> key = camp->mShedKey;
    // The cleared pointer is what stops a second opening. The key must stay the same object, since
    // a second one would give the player two.
    camp->mOpenCasket();
    EXPECT_EQ(camp->mShedKey, key);
    camp->mCasketTrigger(*camp->mCasket);
    EXPECT_FALSE(camp->mRotateGame) << "an open casket opens no puzzle";
}

TEST_F(LocationAPlayTest, TheShedGivesTheTorchAndThePathLeavesOnceWithBoth)
{
    const std::shared_ptr<RecordingCamp> camp = ArriveCamp(LocationAPlayer::Returning);
    const std::shared_ptr<ActiveObject> shed = ObjectNamed(camp->MainScene(), "shed");
    const std::shared_ptr<ActiveObject> path = camp->mPath;
    ASSERT_TRUE(shed && path && camp->mExitArrow && Bar());

    path->mOnClick(*path);
    EXPECT_TRUE(camp->mMessages.empty()) << "a dense path ignores a click";

    std::shared_ptr<Item> key = Holding("ShedKey");
    EXPECT_EQ(camp->mShedTestFunc(*shed, key), eUseUsed);
    EXPECT_FALSE(key);
    // The missing use handler is the sign that the shed is open. Loading reads it the same way to
    // find a torch that was never given, so the handler must be cleared here and not just refuse
    // the key.
    EXPECT_FALSE(shed->mOnUse);
    EXPECT_EQ(shed->GetMessageText(), L"The shed is open.");
    EXPECT_TRUE(Shown(camp->MainScene().mScene.get(), "_root.DoorsOpened"));
    EXPECT_EQ(CampSounds(*camp), (std::vector<std::string>{"SND_COMMON_SHED_OPEN", "SND_COMMON_TORCH_GET"}));
    // The torch's sound has played, but the flag is still off. The torch belongs to the player
    // only when the critical-moment screen closes and mEnableTorch runs, which the test later
    // calls itself.
    EXPECT_FALSE(camp->mbTorchTaken);

    std::shared_ptr<Item> machete = Holding("Machete");
    EXPECT_EQ(camp->mPathTestFunc(*path, machete), eUseUsed);
    EXPECT_TRUE(camp->mbPathCleared);
    EXPECT_FALSE(path->mOnUse);
    EXPECT_EQ(path->GetMessageText(), L"");
    EXPECT_EQ(camp->mMessages.back(), L"The path is clear now.");
    EXPECT_EQ(CampSounds(*camp).back(), "SND_COMMON_BUSH_CUT_01");
    camp->CloseMessages();

    path->mOnClick(*path);
    // A cleared path is not enough to leave by. Without the torch the click gives this message and
    // nothing more; the single hand-over counted at the end also covers this click.
    EXPECT_EQ(camp->mMessages.back(), L"It's too dark in there. I need a torch.");
    camp->CloseMessages();
    Run(20);
    EXPECT_EQ(HandOvers(), 0u);

    // The critical-moment screen closes: the torch shows in the bar.
    camp->mEnableTorch();
    EXPECT_TRUE(camp->mbTorchTaken);
    EXPECT_TRUE(Shown(Bar()->mScene.get(), "_root.Torch"));

    // Two clicks within the delay hand over once, to location B.
    path->mOnClick(*path);
    Run(20);
    path->mOnClick(*path);
    // 0.2 seconds after the first click the change is still waiting, so the second click falls
    // within the delay. A further 150 steps let it happen, and a second change queued by that
    // click would make the count 2.
    EXPECT_EQ(HandOvers(), 0u);
    Run(150);
    EXPECT_EQ(HandOvers(), 1u);
    // Location A leaves the stack and its level ends completed.
    const std::vector<std::string>& log = mApp.mScreenLog;
    EXPECT_EQ(std::count(log.begin(), log.end(), "remove later"), 1);
    EXPECT_EQ(std::count(log.begin(), log.end(), "level end 1"), 1);
}

TEST_F(LocationAPlayTest, TheSearchsEndGivesTheChestKeyAndClosesTheExcavations)
{
    const std::shared_ptr<RecordingCamp> camp = ArriveCamp(LocationAPlayer::Returning);
    ASSERT_TRUE(camp->mExcavations && camp->mExcavationsHint && camp->mCasketPointer && Bar());
    camp->mExcavations->mOnClick(*camp->mExcavations);
    // The search is entered after a fade, so 1.5 seconds are run before the current sub-game is
    // checked.
    Run(150);
    EXPECT_EQ(camp->GetCurrentSubGame(), &camp->GetHoSubgame().GetSubGame());

    // The finish handler is called directly in place of playing the search through.
    camp->mOnHoCompleted();
    EXPECT_EQ(camp->GetCurrentSubGame(), &camp->MainScene());
    EXPECT_TRUE(camp->mbHoDone);
    EXPECT_FALSE(camp->mChestKey) << "released once in the bar";
    // The key may already lie in one of the bar's places or still be flying towards it, depending
    // on the moment. Either counts as being in the bar, so both are searched; places can be empty,
    // hence the null checks.
    bool keyInBar = false;
    for (int place = 0; place < Inventory::kPlaceCount; ++place)
        for (const std::shared_ptr<Item>& item : camp->GetInventory()->GetGroup(place).mItems)
            keyInBar = keyInBar || (item && item->msType == "ChestKey");
    for (const auto& incoming : camp->GetInventory()->GetIncoming())
        keyInBar = keyInBar || (incoming.mItem && incoming.mItem->msType == "ChestKey");
    EXPECT_TRUE(keyInBar);
    // While the bar changes back from the search's mode it takes no input. Ending the change by
    // hand is what makes the inventory active again, so the order of these lines matters.
    EXPECT_FALSE(camp->GetInventory()->IsActive());
    EXPECT_EQ(Bar()->mModeCalls.back(), "ChangeMode 0");
    Bar()->EndModeChange();
    EXPECT_TRUE(camp->GetInventory()->IsActive());
    EXPECT_FALSE(camp->mExcavations->IsActive());
    EXPECT_EQ(camp->mExcavations->GetButton()->mOverCursor, 0);
    EXPECT_EQ(camp->mExcavationsHint->GetCount(), 0);
    EXPECT_TRUE(camp->mCasket->IsActive());

    // A second click on the excavations stays in the camp.
    camp->mExcavationsClick(*camp->mExcavations);
    // The same 1.5 seconds were enough to enter the search the first time, so still being in the
    // main scene shows that the click was ignored.
    Run(150);
    EXPECT_EQ(camp->GetCurrentSubGame(), &camp->MainScene());
}

TEST_F(LocationAPlayTest, TheTutorialPointsAtTheChestThenTheExcavationsThenOpensTheCamp)
{
    const std::shared_ptr<RecordingCamp> camp = ArriveCamp();
    ASSERT_TRUE(Bar());
    // The start box closes: the tutorial starts, once.
    ASSERT_TRUE(camp->IsTutorialBoxVisible());
    EXPECT_FALSE(camp->mbTutorialStarted);
    camp->CloseTutorialBox();
    EXPECT_TRUE(camp->mbTutorialStarted);
    // A second closed message must not queue the first step again, since the tutorial is already
    // marked as started.
    camp->OnMessageClosed();
    EXPECT_EQ(DelaysOf(*camp, "").size(), 0u);
    // The delay is 0.5 seconds: after 40 steps, 0.4 seconds, no box may show, and after 20 more,
    // 0.6 seconds, it must.
    Run(40);
    EXPECT_FALSE(camp->IsTutorialBoxVisible());
    Run(20);
    EXPECT_TRUE(camp->IsTutorialBoxVisible()) << "step 1 after 0.5 s";

    // The chest key given early: the machete waits.
    std::shared_ptr<Item> key = Holding("ChestKey");
    camp->mChestTst(*camp->mChest, key);
    ASSERT_TRUE(camp->mMachete);
    // The camp lets go of the machete at the end of the tutorial, so the test holds it to see that
    // it has become takeable.
    const std::shared_ptr<Item> machete = camp->mMachete;
    EXPECT_FALSE(machete->mbTakeable);

    ASSERT_TRUE(camp->GetTutorialStep());
    // Calling the waiting step does what a press at the arrow would do. Each step sets the next
    // one, so it is fetched again before each call and checked for being empty.
    camp->GetTutorialStep()(); // the chest pressed at the arrow: step 2
    EXPECT_FALSE(camp->mExcavations->IsActive());
    // Step 3 waits two seconds and 210 steps are 2.1. Until then the excavations stay inactive, so
    // a hasty player cannot enter the search before being told to.
    Run(210);
    EXPECT_TRUE(camp->mExcavations->IsActive()) << "step 3 two seconds later";
    ASSERT_TRUE(camp->GetTutorialStep());
    camp->GetTutorialStep()(); // the excavations pressed: step 4

    EXPECT_TRUE(camp->mbTutorialDone);
    EXPECT_FALSE(camp->GetTutorialStep());
    for (const auto& object : {camp->mStatues2, camp->mStatues3, camp->mCeramics, camp->mWallRuins,
                               camp->mPath, camp->mTraces, camp->mCloths})
        EXPECT_TRUE(object->IsActive()) << object->GetName();
    EXPECT_TRUE(machete->mbTakeable);
    EXPECT_FALSE(camp->mMachete);
    EXPECT_TRUE(Bar()->mNote->GetHitWhenHidden());
    // The location counts as completed from the end of the tutorial, not from leaving the camp.
    // The next arrival with this profile is therefore already a replay.
    EXPECT_TRUE(mProfile->HasCompleted("TLocationA"));
    EXPECT_TRUE(camp->IsGlimmerEnabled());
    EXPECT_EQ(camp->GetIdleCountdown(), TLocationA::kIdleSeconds);

    // Done, a closed message starts nothing more.
    camp->mbTutorialStarted = false;
    camp->OnMessageClosed();
    EXPECT_FALSE(camp->mbTutorialStarted);
}

// A load makes the bar anew, its torch shown: a camp whose shed is still shut
// hides it again once the state is in, and one whose torch was given shows it.
TEST_F(LocationAPlayTest, TheBarALoadMakesShowsTheTorchOnlyOnceTheShedGaveIt)
{
    const std::shared_ptr<RecordingCamp> camp = ArriveCamp();
    EXPECT_FALSE(Shown(Bar()->mScene.get(), "_root.Torch"));
    for (const bool given : {false, true}) {
        SCOPED_TRACE(given ? "torch given" : "shed shut");
        // The shed keeps its use handler in this test, so loading finds no lost torch and goes by
        // this flag alone.
        camp->mbTorchTaken = given;
        camp->RespawnMenuWidget();
        ASSERT_TRUE(Shown(Bar()->mScene.get(), "_root.Torch")) << "a new bar shows its torch";
        camp->OnStateLoaded();
        EXPECT_EQ(Shown(Bar()->mScene.get(), "_root.Torch"), given);
    }
}

TEST_F(LocationAPlayTest, AStateLoadedDuringTheTutorialRestartsItAndGivesALostTorch)
{
    const std::shared_ptr<RecordingCamp> camp = ArriveCamp();
    // The next lines put the camp in the middle of the tutorial: started, its box closed, the
    // casket and excavations already active. The load must take both objects back, since the
    // tutorial begins again from its first step.
    camp->mbTutorialStarted = true;
    camp->CloseTutorialBox();
    camp->mCasket->mSetActive(true);
    camp->mExcavations->mSetActive(true);
    ObjectNamed(camp->MainScene(), "shed")->mOnUse = nullptr; // opened; its screen closed with the game
    // The shed is open and the torch not taken, the two signs together by which loading knows that
    // the torch was lost with the critical-moment screen.
    camp->OnStateLoaded();
    EXPECT_TRUE(camp->mbTorchTaken);
    EXPECT_TRUE(Shown(Bar()->mScene.get(), "_root.Torch"));
    EXPECT_FALSE(camp->mCasket->IsActive());
    EXPECT_FALSE(camp->mExcavations->IsActive());
    EXPECT_FALSE(Bar()->mQuestion->GetHitWhenHidden());
    // The restart waits two seconds, so no box may be there after 1.9 and one must be there after
    // 2.1.
    Run(190);
    EXPECT_FALSE(camp->IsTutorialBoxVisible());
    Run(20);
    EXPECT_TRUE(camp->IsTutorialBoxVisible()) << "step 1 two seconds after the load";
}

TEST_F(LocationAPlayTest, TheHelpTextWaitsForThirtyIdleSecondsOncePerProfile)
{
    const std::shared_ptr<RecordingCamp> camp = ArriveCamp(LocationAPlayer::Returning);
    camp->CloseTutorialBox();
    EXPECT_TRUE(camp->mbHelpHintShown) << "a returning player saw it";
    // During the tutorial nothing counts.
    camp->mbHelpHintShown = false;
    camp->mbTutorialDone = false;
    Run(100);
    EXPECT_EQ(camp->GetIdleCountdown(), TLocationA::kIdleSeconds);

    camp->mbTutorialDone = true;
    // Ten seconds of idling are counted off first. The countdown being back at its full value
    // while the box shows proves a restart and not a pause.
    Run(1000);
    // A message box holds the countdown at 30.
    camp->ShowMessage(L"busy", 0.2f);
    Run(10);
    EXPECT_EQ(camp->GetIdleCountdown(), TLocationA::kIdleSeconds);
    camp->CloseMessages();
    // The box fades out; the count starts once it is gone.
    for (int step = 0; step < 100 && camp->IsMessageBoxVisible(); ++step)
        Run(1);
    ASSERT_FALSE(camp->IsMessageBoxVisible());
    Run(1500);
    // An item flying into the bar starts the count again.
    std::shared_ptr<Item> found;
    ASSERT_TRUE(camp->CreateItemOnScreen({"Machete", "Machete", "MacheteDef"}, 300, 300, found, true));
    ASSERT_FALSE(camp->GetInventory()->GetIncoming().empty());
    for (int step = 0; step < 500 && !camp->GetInventory()->GetIncoming().empty(); ++step)
        Run(1);
    ASSERT_TRUE(camp->GetInventory()->GetIncoming().empty());
    // The step in which the item lands may already count one tick of 0.01 seconds, and the
    // tolerance is just wide enough for that.
    EXPECT_NEAR(camp->GetIdleCountdown(), TLocationA::kIdleSeconds, 0.011f);
    // From the landing on, 2990 steps are 29.9 seconds and must show nothing. Twenty more pass the
    // 30 seconds.
    Run(2990);
    EXPECT_FALSE(camp->mbHelpHintShown);
    EXPECT_FALSE(camp->IsMessageBoxVisible());
    Run(20);
    EXPECT_TRUE(camp->mbHelpHintShown) << "shown within a tick of 30 s";
    // The profile is told at the moment the text shows, so a later arrival finds it as already
    // seen.
    EXPECT_TRUE(mProfile->GetBool(TLocationA::kHelpHintShown, false));
    EXPECT_TRUE(camp->IsMessageBoxVisible());

    // Shown once: a later idle half minute shows nothing.
    camp->CloseMessages();
    for (int step = 0; step < 100 && camp->IsMessageBoxVisible(); ++step)
        Run(1);
    Run(3100);
    EXPECT_FALSE(camp->IsMessageBoxVisible());
}

TEST_F(LocationAPlayTest, ObservationsRevealTheirNotesAndTeachObservingOnce)
{
    using Click = void (TLocationA::*)(ActiveObject&);
    // tutorialText is true for the first row only. That row marks ObservationTutorial in the
    // profile and so silences the rest, which makes the order of the rows part of the test.
    struct Case {
        const char* object;
        Click handler;
        const char* note;
        bool tutorialText;
    };
    const Case cases[] = {
        {"wallRuins", &TLocationA::mObservation1, "A_Observation1", true},
        {"statues2", &TLocationA::mObservation2, "A_Observation2", false},
        {"statues3", &TLocationA::mObservation2, "A_Observation2", false},
        {"ceramics", &TLocationA::mObservation3, "A_Observation3", false},
    };
    const std::shared_ptr<RecordingCamp> camp = ArriveCamp(LocationAPlayer::Returning);
    Run(100);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.object);
        // A tutorial box left from the row before would spoil the checks below, so it is closed
        // and given up to a second to fade.
        camp->CloseTutorial();
        for (int step = 0; step < 100 && camp->IsTutorialBoxVisible(); ++step)
            Run(1);
        ASSERT_FALSE(camp->IsTutorialBoxVisible());
        const std::shared_ptr<ActiveObject> object = ObjectNamed(camp->MainScene(), c.object);
        ASSERT_TRUE(object && object->mOnClick);
        ((*camp).*c.handler)(*object);
        // An object is observed once: its own handler is cleared. The two statues share a handler
        // function and a note but not the binding, so observing the first leaves the second one
        // clickable.
        EXPECT_FALSE(object->mOnClick);
        EXPECT_TRUE(camp->IsMessageBoxVisible()) << "the observation's message";
        const auto& notes = mHost.mNotebook.GetNotes();
        EXPECT_TRUE(
            std::any_of(notes.begin(), notes.end(), [&](const auto& note) { return note.msName == c.note; }));
        // The lesson waits behind the observation's message. It may appear only after
        // CloseMessages, so the player does not get two boxes at once.
        EXPECT_FALSE(camp->IsTutorialBoxVisible());
        camp->CloseMessages();
        EXPECT_EQ(camp->IsTutorialBoxVisible(), c.tutorialText);
        if (c.tutorialText) {
            // No arrow follows the text: the screen's click closes it.
            const std::shared_ptr<ButtonEx> blocker = camp->GetBlockers().back();
            ASSERT_TRUE(blocker && blocker->mOnClick);
            EXPECT_TRUE(blocker->GetHitWhenHidden()) << "a click is caught";
            blocker->mOnClick();
            Run(30);
            EXPECT_FALSE(camp->IsTutorialBoxVisible());
        }
        camp->CloseTutorial();
        EXPECT_TRUE(mProfile->HasCompleted("ObservationTutorial"));
    }
}

TEST_F(LocationAPlayTest, AmbientSoundsWaitForTheSecondSetUpOfTheProcess)
{
    for (int visit = 1; visit <= 2; ++visit) {
        SCOPED_TRACE(visit);
        // Arrive is called directly, because ArriveCamp empties the recording and the sounds of
        // the set-up are what is counted here.
        const std::shared_ptr<RecordingCamp> camp =
            std::static_pointer_cast<RecordingCamp>(Arrive(std::make_shared<RecordingCamp>(&mApp)));
        std::vector<std::pair<std::string, double>> ambient;
        // The underscore at the end of SND_COMMON_BIRD_ keeps the flying birds' own sound,
        // SND_COMMON_BIRDS, out of the count.
        for (const auto& sound : camp->mSounds)
            if (sound.first.find("TREES") != std::string::npos ||
                sound.first.find("ANIMAL") != std::string::npos ||
                sound.first.find("SND_COMMON_BIRD_") != std::string::npos)
                ambient.push_back(sound);
        // The first visit is silent, the second plays one sound for the trees and one for the
        // animals. The delays checked below must be there on both visits, so the silent one still
        // queues the next sounds.
        EXPECT_EQ(ambient.size(), visit == 1 ? 0u : 2u);
        for (const auto& sound : ambient)
            EXPECT_TRUE(sound.second == 0.4 || sound.second == 0.5 || sound.second == 0.6) << sound.second;
        for (const char* handler : {"TLocationA::mMakeTreesSound", "TLocationA::mMakeAnimalSound"}) {
            const std::vector<float> delays = DelaysOf(*camp, handler);
            ASSERT_EQ(delays.size(), 1u) << handler;
            // Whole seconds from 3 to 12, less the ticks run since.
            EXPECT_GE(delays[0], 2.5f);
            EXPECT_LE(delays[0], 12.0f);
        }
        DropLocation();
    }
}

TEST_F(LocationAPlayTest, TheSkyScrollsOneWidthPerPeriodAtLeastOnePixelASecond)
{
    const std::shared_ptr<RecordingCamp> camp = ArriveCamp(LocationAPlayer::Returning);
    ASSERT_TRUE(camp->mSky1 && camp->mSky2);
    // The sample camp's sky: 1024 pixels at 20 pixels a second.
    float start = camp->mSky2->GetPosition().x;
    // One second of play at 20 pixels a second moves the sky 20 pixels.
    Run(100);
    EXPECT_NEAR(camp->mSky2->GetPosition().x - start, 20.0f, 1.0f);

    struct Case {
        const wchar_t* width;
        const wchar_t* speed;
        float period;
    };
    // The period is the width divided by the speed, with speeds below 1 raised to 1. So 1000 at
    // 100 gives 10 seconds and 1024 at 2 gives 512, while 0, -5 and 1 all give 1024.
    const Case cases[] = {
        {L"1919", L"50", 1919.0f / 50.0f}, {L"1024", L"0", 1024.0f}, {L"1024", L"-5", 1024.0f},
        {L"1024", L"1", 1024.0f},          {L"1024", L"2", 512.0f},  {L"1000", L"100", 10.0f},
    };
    Scene& scene = *camp->MainScene().mScene;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.period);
        scene.SetVariable("SkyWidth", sVar{c.width, nullptr});
        scene.SetVariable("SkySpeed", sVar{c.speed, nullptr});
        // The pending scroll is cancelled so that the single delay found below is from this call.
        // The list is copied first, because cancelling changes the camp's own list during the
        // loop.
        const std::vector<std::shared_ptr<TCommand>> tracked = camp->GetTrackedCommands();
        for (const std::shared_ptr<TCommand>& command : tracked)
            if (BoundHandlerName(command->GetFunction()) == "TLocationA::mMoveSky")
                camp->CancelCommand(command);
        const LumeVector2 before = camp->mSky1->GetPosition();
        camp->mMoveSky();
        const float width = std::stof(std::wstring(c.width));
        // A call sets the first half back by one width at once and then queues the next call for
        // one period later.
        EXPECT_FLOAT_EQ(camp->mSky1->GetPosition().x, before.x - width);
        EXPECT_EQ(DelaysOf(*camp, "TLocationA::mMoveSky"), std::vector<float>{c.period});
    }
}

// Seeded: the draws come in their order (the choice, the volume from the C
// runtime, then the next delay), replayed here from the same seeds.
TEST_F(LocationAPlayTest, SeededAmbientSoundsChooseTheirSoundVolumeAndDelayInOrder)
{
    struct Case {
        void (TLocationA::*handler)();
        const char* name;
        std::vector<std::string> sounds;
    };
    const Case cases[] = {
        {&TLocationA::mMakeTreesSound,
         "TLocationA::mMakeTreesSound",
         {"SND_COMMON_TREES_01", "SND_COMMON_TREES_02", "SND_COMMON_TREES_03"}},
        {&TLocationA::mMakeAnimalSound,
         "TLocationA::mMakeAnimalSound",
         {"SND_COMMON_ANIMAL_01", "SND_COMMON_ANIMAL_02", "SND_COMMON_ANIMAL_03", "SND_COMMON_BIRD_01",
          "SND_COMMON_BIRD_02", "SND_COMMON_BIRD_03"}},
    };
    // The arrival's set-up has already made the silent first calls of both handlers, so the calls
    // below do play.
    const std::shared_ptr<RecordingCamp> camp = ArriveCamp(LocationAPlayer::Returning);
    for (const Case& c : cases) {
        for (std::uint32_t seed = 1; seed <= 8; ++seed) {
            SCOPED_TRACE(std::string(c.name) + " seed " + std::to_string(seed));
            const std::vector<std::shared_ptr<TCommand>> tracked = camp->GetTrackedCommands();
            for (const std::shared_ptr<TCommand>& command : tracked)
                if (BoundHandlerName(command->GetFunction()) == c.name)
                    camp->CancelCommand(command);
            // Two generators are involved, one for the choice and the delay and the C runtime's
            // for the volume. Both are seeded here to work out the expected values and again
            // before the call, so the handler draws the same numbers.
            SeedRandom(seed);
            std::srand(seed);
            // The choice and the delay come from the same generator, so their order must match the
            // handler's. A draw added in between would shift the delay.
            const std::uint32_t choice = RandomNext() % std::uint32_t(c.sounds.size());
            // The remainder runs from 0 to 2, so the volume is 0.4, 0.5 or 0.6: a draw of 5 leaves
            // 2 and gives 0.6. The delay below runs from 3 to 12 seconds.
            const double volume = double(std::rand() % 3 + 4) / 10.0;
            const float delay = 3.0f + float(RandomNext() % 10);
            SeedRandom(seed);
            std::srand(seed);
            camp->mSounds.clear();
            ((*camp).*c.handler)();
            ASSERT_EQ(camp->mSounds.size(), 1u) << "not the first call of the run";
            EXPECT_EQ(camp->mSounds[0].first, c.sounds[choice]);
            EXPECT_EQ(camp->mSounds[0].second, volume);
            EXPECT_EQ(DelaysOf(*camp, c.name), std::vector<float>{delay});
        }
    }
}

// Seeded: the side, then the vertical speed, then the horizontal, then the next
// flight's delay; one second of flight shows the speeds.
TEST_F(LocationAPlayTest, SeededBirdsDrawSideThenVerticalThenHorizontalSpeed)
{
    const std::shared_ptr<RecordingCamp> camp = ArriveCamp(LocationAPlayer::Returning);
    ASSERT_TRUE(camp->mBirdsL && camp->mBirdsR);
    // Collects the sides drawn, so the last check can show that the ten seeds really tried both
    // branches.
    std::set<std::uint32_t> sides;
    for (std::uint32_t seed = 1; seed <= 10; ++seed) {
        SCOPED_TRACE(seed);
        const std::vector<std::shared_ptr<TCommand>> tracked = camp->GetTrackedCommands();
        for (const std::shared_ptr<TCommand>& command : tracked)
            if (BoundHandlerName(command->GetFunction()) == "TLocationA::mMakeBirds")
                camp->CancelCommand(command);
        SeedRandom(seed);
        const std::uint32_t side = RandomNext() % 2;
        // The vertical speed runs from -5 to -13 in steps of 2. The horizontal one is 90 to 126
        // for side 1 but only -90 to -106 for side 0, because the two sides take different
        // remainders of the same draw.
        const float vy = -(5.0f + 2.0f * float(RandomNext() % 5));
        const float vx =
            side == 1 ? 90.0f + 4.0f * float(RandomNext() % 10) : -(90.0f + 4.0f * float(RandomNext() % 5));
        const float next = 12.0f + float(RandomNext() % 5);
        sides.insert(side);
        SeedRandom(seed);
        camp->mMakeBirds();
        EXPECT_EQ(DelaysOf(*camp, "TLocationA::mMakeBirds"), std::vector<float>{next});
        // Side 1 flies mBirdsR from x 200 towards larger x, and side 0 flies mBirdsL from 650
        // towards smaller x.
        const std::shared_ptr<ClipBase>& birds = side == 1 ? camp->mBirdsR : camp->mBirdsL;
        const LumeVector2 start = birds->GetPosition();
        EXPECT_EQ(start.x, side == 1 ? 200.0f : 650.0f);
        EXPECT_EQ(start.y, 40.0f);
        Run(100);
        // After exactly one second the distance covered equals the speed.
        EXPECT_NEAR(birds->GetPosition().x - start.x, vx, 1.0f);
        EXPECT_NEAR(birds->GetPosition().y - start.y, vy, 1.0f);
        // The flight has then had 8 seconds in all, less than the shortest wait of 12, so the
        // queued next flight cannot start in the middle of the check.
        Run(700); // the flight ends
    }
    EXPECT_EQ(sides.size(), 2u) << "both sides flown";
}

TEST_F(LocationAPlayTest, BirdsFlyFromTheirSideWithTheirSoundEveryTwelveToSixteenSeconds)
{
    const std::shared_ptr<RecordingCamp> camp = ArriveCamp(LocationAPlayer::Returning);
    ASSERT_TRUE(camp->mBirdsL && camp->mBirdsR);
    for (int flight = 0; flight < 6; ++flight) {
        SCOPED_TRACE(flight);
        camp->mSounds.clear();
        const std::vector<std::shared_ptr<TCommand>> tracked = camp->GetTrackedCommands();
        for (const std::shared_ptr<TCommand>& command : tracked)
            if (BoundHandlerName(command->GetFunction()) == "TLocationA::mMakeBirds")
                camp->CancelCommand(command);
        camp->mMakeBirds();
        EXPECT_EQ(camp->SoundNames(), std::vector<std::string>{"SND_COMMON_BIRDS"});
        const std::vector<float> next = DelaysOf(*camp, "TLocationA::mMakeBirds");
        ASSERT_EQ(next.size(), 1u);
        EXPECT_GE(next[0], 12.0f);
        EXPECT_LE(next[0], 16.0f);
        // No step has run since the call, so the birds still stand at their starting point. The
        // side is not seeded here, so either start is accepted.
        const LumeVector2 left = camp->mBirdsL->GetPosition();
        const LumeVector2 right = camp->mBirdsR->GetPosition();
        EXPECT_TRUE((left.x == 650.0f && left.y == 40.0f) || (right.x == 200.0f && right.y == 40.0f));
    }
}

// A state saved with the shed open behind its critical-moment screen (the torch
// not yet given, the screen's close not saved) reloads into a camp whose path
// still leads on; the birds pending at the save fly on from the loaded list alone.
TEST_F(LocationAStateTest, AReloadedOpenShedGivesTheTorchAndThePendingBirdsFlyOnce)
{
    std::shared_ptr<TLocationA> first = ArriveA();
    {
        const std::shared_ptr<ActiveObject> shed = ObjectNamed(first->MainScene(), "shed");
        ASSERT_TRUE(shed);
        auto key = std::make_shared<Item>();
        key->msType = "ShedKey";
        ASSERT_EQ(first->mShedTestFunc(*shed, key), eUseUsed);
    }
    EXPECT_FALSE(first->mbTorchTaken);
    auto countBirds = [](const TLocationA& camp) {
        std::size_t count = 0;
        for (const std::shared_ptr<TCommand>& command : camp.GetTrackedCommands())
            count += BoundHandlerName(command->GetFunction()) == "TLocationA::mMakeBirds" ? 1 : 0;
        return count;
    };
    // The set-up has queued exactly one flight, and that is the one the save carries over.
    ASSERT_EQ(countBirds(*first), 1u);
    // The pending flight is saved as the bound handler itself.
    for (const std::shared_ptr<TCommand>& command : first->GetTrackedCommands())
        if (BoundHandlerName(command->GetFunction()) == "TLocationA::mMakeBirds")
            EXPECT_EQ(
                SavedFormAndSize([&](BinaryOArchive& ar) { SaveBoostFunction(ar, command->GetFunction()); }),
                std::make_pair(4, 4));
    first->SaveLocation();
    first.reset();
    DropLocation();

    const std::shared_ptr<TLocationA> location = ArriveA();
    ASSERT_TRUE(location->LoadLocationState());
    EXPECT_TRUE(location->mbTorchTaken) << "the torch is given on loading";
    EXPECT_FALSE(ObjectNamed(location->MainScene(), "shed")->mOnUse);
    // The new camp's set-up queued a flight of its own before the load. If the loaded commands
    // were added to it, the count would be 2 and two flocks would fly from then on.
    EXPECT_EQ(countBirds(*location), 1u) << "the loaded list replaces the set-up's";
    // Seven seconds are more than the longest first wait of 6, so the pending flight has gone. The
    // next waits at least 12 seconds, so exactly one is queued again.
    Run(700);
    EXPECT_EQ(countBirds(*location), 1u) << "flown once and queued again";

    // The path leads on with the torch.
    auto machete = std::make_shared<Item>();
    machete->msType = "Machete";
    ASSERT_TRUE(location->mPath);
    ASSERT_EQ(location->mPathTestFunc(*location->mPath, machete), eUseUsed);
    // Remembers the log's length so that only lines written after the path is clicked are looked
    // at.
    const std::size_t logStart = mApp.mScreenLog.size();
    location->mPathTriggerFunc(*location->mPath);
    Run(150);
    const std::vector<std::string> log = ScreenLogFrom(logStart);
    EXPECT_TRUE(std::find(log.begin(), log.end(), "change screen TLocTest2") != log.end());
    EXPECT_TRUE(std::find(log.begin(), log.end(), "remove later") != log.end());
}

// A save taken while one of the camp's timed steps waits holds that step: the
// camp read from it comes to what the step brings, as the one played on does.
TEST_F(LocationAPlayTest, AStepPendingAtASaveRunsAfterTheLoad)
{
    // The harness's own bar, which a saved state can hold.
    SetMenuSpawner(&mSpawner);
    // Takes a camp only to fit the table's form; the proof is in the screen log, since the camp
    // leaves the stack. The count must be exactly one, so a hand-over that ran twice fails as
    // well.
    const auto handedOver = [this](TLocationA&) {
        return std::count(mApp.mScreenLog.begin(), mApp.mScreenLog.end(), "change screen TLocTest2") == 1;
    };
    // Each row has a name, an action that leaves one timed step waiting, and a test for what that
    // step brings. The four rows cover the casket, the search, the pointer and the way out.
    const PendingStep<TLocationA> cases[] = {
        {"the casket opening after the solved puzzle", [](TLocationA& l) { l.OnRotateGameFinished(true); },
         [](TLocationA& l) { return l.mbCasketOpened && l.mShedKey != nullptr; }},
        {"the search entered after the fade",
         [](TLocationA& l) { l.mExcavations->mOnClick(*l.mExcavations); },
         [](TLocationA& l) { return l.GetCurrentSubGame() == &l.GetHoSubgame().GetSubGame(); }},
        {"the casket's pointer after the search",
         [](TLocationA& l) {
             ASSERT_TRUE(l.mCasketPointer);
             // On a replay the pointer is already on, and the row would pass without the pending
             // step. It is switched off first so that only that step can bring it back.
             l.mCasketPointer->mMinigamePointerEnable(false);
             l.mOnHoCompleted();
         },
         [](TLocationA& l) { return l.mCasketPointer && l.mCasketPointer->IsEnabled(); }},
        {"the hand-over along the cleared path",
         [this](TLocationA& l) {
             l.mbPathCleared = true;
             l.mbTorchTaken = true;
             // Lines from earlier rows would count as hand-overs too, so the log starts empty
             // here.
             mApp.mScreenLog.clear();
             l.mPathTriggerFunc(*l.mPath);
         },
         handedOver},
    };
    // The camps are made for a returning player, because loading during the tutorial would queue
    // its restart as one more command beside the step under test.
    ExpectStepsPendingAtASaveRunAfterTheLoad<TLocationA>(cases, [this] {
        Play(LocationAPlayer::Returning);
        return ArriveA();
    });
}

} // namespace
} // namespace Lume::Testing
