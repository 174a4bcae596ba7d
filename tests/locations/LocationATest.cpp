// The excavation camp (TLocationA) on the sample data's own files: how it is
// built, its registered handlers, its opening, the scene its set-up builds for
// a new and a returning player, its reset, and its saved state.

#include "locations/TLocationA.h"
#include "locations/support/LocationTestSupport.h"

#include "app/common/TempFolder.h"
#include "clips/ClipBase.h"
#include "clips/Scene.h"
#include "clips/cutscene/Cutscene.h"
#include "game/ChangeLocationPtr.h"
#include "game/MinigamePointer.h"
#include "game/TakeUseHints.h"
#include "objects/Item.h"
#include "objects/NotebookInfo.h"
#include "platform/Folders.h"
#include "profiles/PlayerProfile.h"
#include "profiles/ProfileFiles.h"
#include "registry/SavedStateTestSupport.h"
#include "scene/Command.h"
#include "scene/ImageExRenderable.h"
#include "widgets/ButtonEx.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace Lume::Testing {
namespace {

namespace fs = std::filesystem;

// A menu bar with a scene holding the torch and the three buttons the camp
// switches: what the game's bar offers the camp.
class CampBar : public RecordingMenu {
public:
    CampBar()
    {
        mScene->LoadText("<scene name=\"Bar\"><root><ImageEx name=\"Torch\" Path=\"" +
                             std::string(kWhiteImage) + "\" transx=\"960\" transy=\"728\"/></root></scene>",
                         "bar.xml");
        for (std::shared_ptr<ButtonEx>* button : {&mNote, &mTrophies, &mQuestion}) {
            *button = std::make_shared<ButtonEx>(0, nullptr);
            (*button)->SetHitWhenHidden(true);
        }
    }
    std::shared_ptr<Scene> GetScene() const override { return mScene; }
    std::shared_ptr<ButtonEx> GetNoteButton() const override { return mNote; }
    std::shared_ptr<ButtonEx> GetTrophiesButton() const override { return mTrophies; }
    std::shared_ptr<ButtonEx> GetQuestionButton() const override { return mQuestion; }

    std::shared_ptr<Scene> mScene = Scene::Create();
    std::shared_ptr<ButtonEx> mNote, mTrophies, mQuestion;
};

class CampBarSpawner : public TMenuSpawner {
public:
    std::shared_ptr<TMenuIntereface> CreateMenu(GamesBase* owner) override
    {
        auto bar = std::make_shared<CampBar>();
        bar->mOwner = owner;
        mBars.push_back(bar);
        return bar;
    }
    std::vector<std::shared_ptr<CampBar>> mBars;
};

enum class LocationAPlayer { None, New, Returning };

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
        if (player == LocationAPlayer::None) {
            GamesBase::ClearActiveProfile();
            return nullptr;
        }
        std::shared_ptr<PlayerProfile> profile = UseProfile();
        profile->SetBool(TLocationA::kCutsceneSeen, true);
        if (player == LocationAPlayer::Returning)
            profile->AddCompleted("TLocationA");
        return profile;
    }

    std::shared_ptr<TLocationA> ArriveA()
    {
        return std::static_pointer_cast<TLocationA>(Arrive(std::make_shared<TLocationA>(&mApp)));
    }

    // The location pushed and one step run: its opening has happened.
    std::shared_ptr<TLocationA> PushA()
    {
        auto location = std::make_shared<TLocationA>(&mApp);
        location->mWeakSelf = location;
        location->SetImage(mApp.GetImage(kBlackImage));
        mApp.PushScreen(location, false);
        Run(1);
        return location;
    }
};

// --- Construction, registration, factory ---------------------------------------------

TEST_F(LocationATest, BothConstructorsBuildTheFrameAndNoScene)
{
    struct Case {
        const char* name;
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
        EXPECT_EQ(mHost.mCalls,
                  (std::vector<std::string>{"FindGroupExtractor RotateGame", "FindGroupExtractor CampGame"}));
        ASSERT_EQ(location->GetGroups().size(), 2u);
        EXPECT_EQ(location->GetGroups()[0].first, "RotateGame");
        EXPECT_EQ(location->GetGroups()[1].first, "CampGame");
        const auto& subGames = *location->GetSubGames();
        EXPECT_EQ(subGames[0], &location->MainScene());
        EXPECT_EQ(subGames[1], &location->GetHoSubgame().GetSubGame());
        EXPECT_EQ(subGames[2], nullptr);
        EXPECT_EQ(location->GetCurrentSubGame(), &location->MainScene());
        ASSERT_TRUE(location->MainScene().mScene);
        EXPECT_FALSE(location->MainScene().mScene->FindObject("_root.tent"));
        EXPECT_TRUE(location->MainScene().mObjectsContainer);
        EXPECT_TRUE(location->MainScene().mObjects.empty());
        EXPECT_TRUE(location->mbCasketLocked);
        EXPECT_FALSE(location->mbTutorialDone || location->mbHelpHintShown || location->mbHoDone ||
                     location->mbReserved || location->mbChestOpened);
        EXPECT_EQ(location->GetSetUpCount(), 0);
        EXPECT_EQ(location->GetTypeName(), "TLocationA");
    }
}

TEST_F(LocationATest, TheFactoryBuildsTheCampForANewOrContinuedGame)
{
    const int index = FindLocationClass("TLocationA");
    ASSERT_EQ(index, 0);
    ASSERT_TRUE(mStaticMakers[std::size_t(index)]);
    const std::shared_ptr<GamesBase> made = mStaticMakers[std::size_t(index)](&mApp);
    EXPECT_NE(std::dynamic_pointer_cast<TLocationA>(made), nullptr);
}

TEST_F(LocationATest, TheThirtyHandlersAreRegisteredInOrder)
{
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
    };
    const std::vector<RegisteredHandler> handlers = RegisteredHandlers<TLocationA>("TLocationA");
    EXPECT_EQ(handlers, expected);
    std::map<std::string, int> counts;
    for (const RegisteredHandler& handler : handlers)
        ++counts[handler.second];
    EXPECT_EQ(counts, (std::map<std::string, int>{{"void()", 11}, {"click", 9}, {"use", 10}}));
}

// --- Opening -------------------------------------------------------------------------------

TEST_F(LocationATest, TheOpeningCutsceneShowsOncePerProfile)
{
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
    LoadCutsceneBackdrop();
    // The cutscene removes itself at its end; the camp under it plays on.
    mApp.mActivateAfterRemoval = true;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::shared_ptr<PlayerProfile> profile = Play(c.player);
        if (profile)
            profile->SetBool(TLocationA::kCutsceneSeen, c.seenBefore);
        const std::size_t screensBefore = mApp.mScreens.size();
        const std::shared_ptr<TLocationA> location = PushA();
        // Marked as seen when it is queued, before it plays.
        if (profile)
            EXPECT_TRUE(profile->GetBool(TLocationA::kCutsceneSeen, false));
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
    Play(LocationAPlayer::None);
    CapturedLog log;
    const std::shared_ptr<TLocationA> location = PushA();
    Run(1);
    EXPECT_FALSE(location->GetCutscene());
    EXPECT_EQ(mApp.mScreens.back(), location);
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
    std::shared_ptr<ActiveObject> TLocationA::*member;
    // Activity after the set-up for a new player; a returning one finds every object active.
    bool activeForNewPlayer;
};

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
            EXPECT_EQ(object->IsActive(), c.player == LocationAPlayer::Returning || row.activeForNewPlayer);
            ASSERT_TRUE(object->GetButton());
            EXPECT_EQ(object->GetButton()->mOverCursor,
                      std::string(row.name) == "Excavations" ? TLocationA::kExcavationsCursor : -1);
        }
        // A click at each button's centre reaches that object alone.
        for (const LocationAObjectRow& row : kLocationAExpectedObjects) {
            const std::shared_ptr<ButtonEx> button =
                ObjectNamed(location->MainScene(), row.name)->GetButton();
            const float x = button->mX + float(button->mWidth) / 2.0f;
            const float y = button->mY + float(button->mHeight) / 2.0f;
            for (const LocationAObjectRow& other : kLocationAExpectedObjects) {
                if (&other == &row)
                    continue;
                const std::shared_ptr<ButtonEx> b =
                    ObjectNamed(location->MainScene(), other.name)->GetButton();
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
    std::map<std::string, std::wstring> notes;
    for (const sNotebookNote& note : mHost.mNotebook.GetNotes())
        notes[note.msName] = note.mContent;
    EXPECT_EQ(notes["A_SignHint0"], L"A_NOTE_TRACE_1");
    EXPECT_EQ(notes["A_SignHint1"], L"A_NOTE_TRACE_2");
    EXPECT_EQ(location->mTents->GetMessageText(), L"EmptyTentHint");
    EXPECT_EQ(location->mTraces->GetMessageText(), L"SignHint2");
    EXPECT_EQ(location->mPath->GetMessageText(), L"PathDenseHint");
    // The cloths add their note once only.
    location->mTents->SetMessageText(L"changed");
    location->mClothsTriggerFunc(*location->mCloths);
    EXPECT_EQ(location->mTents->GetMessageText(), L"changed");
    // A cleared path keeps its text when the sign note is added.
    location->mbPathCleared = true;
    location->mPath->SetMessageText(L"");
    location->AddSignNote();
    EXPECT_EQ(location->mPath->GetMessageText(), L"");
}

TEST_F(LocationATest, TheSetUpFillsTheHintTable)
{
    Play(LocationAPlayer::New);
    const std::shared_ptr<TLocationA> location = ArriveA();
    struct Row {
        int id;
        const char* kind;
        const char* object;
        const char* item;
        int count;
        int required;
    };
    const Row expected[] = {
        {10, "click", "Excavations", "", 99999, -1}, {20, "use", "Chest", "ChestKey", 1, 10},
        {30, "click", "casket", "", 99999, -1},      {40, "use", "shed", "ShedKey", 1, 30},
        {50, "use", "path", "Machete", 1, 40},       {30, "click", "path", "", 1, 50},
    };
    const auto& hints = location->GetHints();
    ASSERT_EQ(hints.size(), std::size(expected));
    for (std::size_t i = 0; i < hints.size(); ++i) {
        SCOPED_TRACE(i);
        const Row& row = expected[i];
        EXPECT_EQ(hints[i]->GetId(), row.id);
        EXPECT_EQ(hints[i]->GetCount(), row.count);
        if (std::string(row.kind) == "click") {
            const auto* click = dynamic_cast<const TakeUseGamesBase::cClickHint*>(hints[i].get());
            ASSERT_NE(click, nullptr);
            EXPECT_EQ(click->GetObjectName(), row.object);
        } else {
            const auto* use = dynamic_cast<const TakeUseGamesBase::cUseHint*>(hints[i].get());
            ASSERT_NE(use, nullptr);
            EXPECT_EQ(use->GetTargetName(), row.object);
            EXPECT_EQ(use->GetItemName(), row.item);
        }
        const auto* required =
            dynamic_cast<const TakeUseGamesBase::RequiredHint*>(hints[i]->GetCondition().get());
        if (row.required < 0)
            EXPECT_EQ(hints[i]->GetCondition(), nullptr);
        else
            ASSERT_NE(required, nullptr) << "a RequiredHint";
        if (required != nullptr)
            EXPECT_EQ(required->GetHintId(), row.required);
    }
    EXPECT_EQ(location->mExcavationsHint, hints[0]);
    EXPECT_EQ(location->mCasketHint, hints[2]);
}

TEST_F(LocationATest, TheSetUpFindsTheClipsAndMakesThePointerAndArrow)
{
    CampBarSpawner bars;
    SetMenuSpawner(&bars);
    Play(LocationAPlayer::New);
    const std::shared_ptr<TLocationA> location = ArriveA();
    const std::shared_ptr<Scene>& scene = location->MainScene().mScene;
    EXPECT_EQ(location->mBirdsL, scene->FindObject("_root.birdsL"));
    EXPECT_EQ(location->mBirdsR, scene->FindObject("_root.birdsR"));
    EXPECT_EQ(location->mBirdsU, scene->FindObject("_root.birdsU"));
    EXPECT_EQ(location->mSky1, scene->FindObject("_root.sky1"));
    EXPECT_EQ(location->mSky2, scene->FindObject("_root.sky2"));
    EXPECT_TRUE(location->mBirdsL && location->mSky2);

    ASSERT_TRUE(location->mCasketPointer);
    EXPECT_EQ(location->mCasketPointer->GetName(), "M1");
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
    EXPECT_GE(*birds, 1.9f);
    EXPECT_LE(*birds, 6.0f);

    // The torch waits hidden in the bar.
    ASSERT_FALSE(bars.mBars.empty());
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
    float displayTime = 0.0f;
    EXPECT_TRUE(location->GetCriticalMoments()->GetVarFloat("DisplayTime", displayTime, 0.0f));
    EXPECT_EQ(displayTime, 1.0f);
    EXPECT_TRUE(location->MainScene().mbNoWalkSnd);
    EXPECT_EQ(location->GetCurrentSubGame(), &location->MainScene());
    const auto& discovered = mHost.mNotebook.GetDiscoveredLocations();
    EXPECT_TRUE(std::find(discovered.begin(), discovered.end(), "A") != discovered.end());
    DropLocation();
    SetMenuSpawner(&mSpawner);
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
        if (const std::shared_ptr<PlayerProfile> profile = Play(c.player))
            profile->SetBool(TLocationA::kHelpHintShown, c.helpShownBefore);
        const std::shared_ptr<TLocationA> location = ArriveA();
        EXPECT_EQ(location->mbTutorialDone, c.tutorialDone);
        EXPECT_EQ(location->mbHelpHintShown, c.helpHintShown);
        EXPECT_FALSE(location->mChestKey);
        ASSERT_TRUE(location->mCasketPointer);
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
        SetMenuSpawner(&mSpawner);
        if (c.player == LocationAPlayer::None)
            EXPECT_FALSE(GetActiveProfile());
    }
}

// --- Reset ---------------------------------------------------------------------------------

TEST_F(LocationATest, ResetKeepsTheSearchAndTheItemsAndLocksTheCasket)
{
    Play(LocationAPlayer::Returning);
    const std::shared_ptr<TLocationA> location = ArriveA();
    const auto key = std::make_shared<Item>();
    location->mChestKey = key;
    location->mShedKey = key;
    location->mMachete = key;
    location->mbHoDone = true;
    location->mbCasketLocked = false;
    location->mbPathCleared = true;
    const std::shared_ptr<Scene> critical = location->GetCriticalMoments();
    location->Reset();
    EXPECT_TRUE(location->mbHoDone);
    EXPECT_EQ(location->mChestKey, key);
    EXPECT_EQ(location->mShedKey, key);
    EXPECT_EQ(location->mMachete, key);
    EXPECT_EQ(location->GetCriticalMoments(), critical);
    EXPECT_TRUE(location->mbCasketLocked);
    EXPECT_FALSE(location->mbPathCleared || location->mbTutorialDone || location->mbClothsNoteAdded);
    EXPECT_FALSE(location->mCasket || location->mExcavationsHint || location->mCasketPointer ||
                 location->mExitArrow || location->mSky1 || location->mBirdsU);
    EXPECT_TRUE(location->MainScene().mObjects.empty());
    EXPECT_TRUE(location->GetHoSubgame().GetItems().empty());
    location->mChestKey.reset();
    location->mShedKey.reset();
    location->mMachete.reset();
    DropLocation();
}

// --- Saved state ---------------------------------------------------------------------------

TEST_F(LocationATest, TheRecorderListsTheSavedLayout)
{
    TLocationA location;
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
    ASSERT_EQ(expected.size(), 37u);
    expected.push_back({"mHoSubgame", "subgame"});
    EXPECT_EQ(location.RecordFields(), expected);
}

class LocationAStateTest : public LocationATest {
protected:
    LocationAStateTest() { Play(LocationAPlayer::New); }
};

TEST_F(LocationAStateTest, AStateSavedAfterTheSetUpReloadsAndSavesTheSameBytes)
{
    std::shared_ptr<TLocationA> first = ArriveA();
    EXPECT_FALSE(first->mbReserved);
    EXPECT_FALSE(first->mSpareCommand);
    // A set-up click handler is saved with the location by pointer, arguments open.
    EXPECT_EQ(SavedFormAndSize([&](BinaryOArchive& ar) { SaveBoostFunction(ar, first->mTraces->mOnClick); }),
              std::make_pair(2, 4));
    first->SaveLocation();
    const StateBytes saved = ReadFileBytes(ProfileStatePath());
    ASSERT_FALSE(saved.empty());
    ASSERT_EQ(saved, StateOf(*first));

    // The pointer's and the arrow's records in their saved order.
    std::size_t at = 0;
    for (const char* text : {"M1", "_root.M1", "MacroB", "_root.MacroB", "ArrowL", "SND_COMMON_MACRO_PTR"}) {
        SCOPED_TRACE(text);
        const std::size_t found = FindInBytes(saved, text, at);
        ASSERT_NE(found, std::string::npos);
        at = found + 1;
    }
    first.reset();
    DropLocation();

    const std::shared_ptr<TLocationA> location = ArriveA();
    ASSERT_TRUE(location->mCasketPointer);
    EXPECT_EQ(location->mCasketPointer->GetName(), "M1");
    ASSERT_TRUE(location->mExitArrow);
    EXPECT_EQ(location->mExitArrow->GetOwner(), location);
    EXPECT_EQ(location->mExcavationsHint, location->GetHints()[0]);
    ASSERT_TRUE(location->LoadLocationState());
    const StateBytes again = StateOf(*location);
    const auto differ = std::mismatch(again.begin(), again.end(), saved.begin(), saved.end());
    EXPECT_TRUE(differ.first == again.end() && differ.second == saved.end())
        << "first difference at byte " << (differ.first - again.begin());

    // The reloaded click handler reaches the live location.
    ASSERT_TRUE(location->mTraces && location->mTraces->mOnClick);
    location->mTraces->SetMessageText(L"changed");
    location->mTraces->mOnClick(*location->mTraces);
    EXPECT_EQ(location->mTraces->GetMessageText(), L"SignHint2");
}

TEST_F(LocationAStateTest, ADamagedStateIsMovedAsideAndTheCampStartsFresh)
{
    std::shared_ptr<TLocationA> first = ArriveA();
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
    ASSERT_EQ(differences, 1);
    first.reset();
    DropLocation();

    StateBytes flagTwo = opened;
    flagTwo[flagAt] = 2;
    const auto cut = [&](std::size_t size) {
        return StateBytes(opened.begin(), opened.begin() + std::ptrdiff_t(size));
    };
    struct Case {
        const char* name;
        StateBytes bytes;
    };
    const Case cases[] = {
        {"cut after the class name", cut(40)},
        {"cut in the middle", cut(opened.size() / 2)},
        {"cut before the last byte", cut(opened.size() - 1)},
        {"flag byte 2", flagTwo},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove(ProfileStatePath() + ".bad");
        WriteFileBytes(ProfileStatePath(), c.bytes);
        const std::shared_ptr<TLocationA> location = ArriveA();
        EXPECT_FALSE(location->mbChestOpened);
        EXPECT_TRUE(location->mbCasketLocked);
        EXPECT_TRUE(location->mbSignNoteAdded);
        EXPECT_TRUE(fs::exists(ProfileStatePath() + ".bad"));
        EXPECT_EQ(ReadFileBytes(ProfileStatePath() + ".bad"), c.bytes);
        EXPECT_FALSE(fs::exists(ProfileStatePath()));
        DropLocation();
    }
}

} // namespace
} // namespace Lume::Testing
