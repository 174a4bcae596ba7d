// Location D (TLocationD) on the sample data's own files: how it is built,
// its registered handlers and their saved forms, the three scenes its set-up
// builds, the hint list, the switch between the sub-scenes, the observation
// tutorial, the wheel count and its saved state.

#include "locations/TLocationD.h"
#include "locations/support/LocationTestSupport.h"

#include "common/MersenneTwister.h"
#include "common/RuntimeRand.h"
#include "clips/Clip.h"
#include "clips/ClipBase.h"
#include "clips/Scene.h"
#include "cutscenes/Cutscene.h"
#include "game/ChangeLocationPtr.h"
#include "game/Hint.h"
#include "game/MinigamePointer.h"
#include "game/OverlayScreens.h"
#include "game/TakeUseHints.h"
#include "game/TutorialArrow.h"
#include "minigames/RiddleGame.h"
#include "minigames/TwoMatching.h"
#include "minigames/Wheels2D.h"
#include "objects/HiddenObjectsList.h"
#include "objects/Inventory.h"
#include "objects/Item.h"
#include "objects/NotebookInfo.h"
#include "objects/ObjectsContainer.h"
#include "profiles/PlayerProfile.h"
#include "registry/BoundCalls.h"
#include "resources/ResourceManager.h"
#include "scene/Command.h"
#include "scene/Fader.h"
#include "scene/ImageExRenderable.h"
#include "scene/Path.h"
#include "scene/Transform.h"
#include "scene/TransformTree.h"
#include "screens/AmbientAnimations.h"
#include "sound/SoundInstance.h"
#include "widgets/ButtonEx.h"
#include "support/ManifestGroup.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cwchar>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace Lume::Testing {
namespace {

namespace fs = std::filesystem;
using Hints = std::vector<std::shared_ptr<TakeUseGamesBase::cHintBase>>;

// A location D that notes whether it was settled each time the hint and the
// menu were hidden, and shows the major hint's scene.
class WatchedLocationD : public TLocationD {
public:
    using TLocationD::TLocationD;
    // The flag is copied before the base method runs, so an entry shows the state in which the
    // call came in and not what the call made of it. A sub-scene switch calls this while the
    // location is unsettled, which the arrow test reads from the first entry.
    void HideHintAndMenu() override
    {
        mSettledWhenHidden.push_back(mSetUpDone);
        TLocationD::HideHintAndMenu();
    }
    // Gives null when no major hint screen exists, so callers can compare the result with a scene
    // without a check of their own. The wheel test compares it with the start value and then with
    // the critical moments.
    std::shared_ptr<Scene> MajorHintScene() const
    {
        return mMajorHintScreen ? mMajorHintScreen->GetScene() : nullptr;
    }
    // One entry per call, oldest first. A test clears it just before the switch it watches, since
    // the set-up and earlier switches have added entries of their own.
    std::vector<bool> mSettledWhenHidden;
};

// A condition as text: a done hint by its id, "!" for not, "(a & b)" and "(a | b)".
std::string LocationDCondition(const TakeUseGamesBase::HintCondition* condition)
{
    // A hint without a condition becomes an empty string, which is how the expected table writes
    // it, for example for hint 10. This test must come first because the recursive calls below may
    // hand in a null part as well.
    if (condition == nullptr)
        return "";
    // The leaf of the tree. The ids printed here are those of the hints that must be done, so
    // "120" on a button hint means that the hint for clicking Cubby has to be done first.
    if (const auto* required = dynamic_cast<const TakeUseGamesBase::RequiredHint*>(condition))
        return std::to_string(required->GetHintId());
    if (const auto* neg = dynamic_cast<const TakeUseGamesBase::HintNeg*>(condition))
        return "!" + LocationDCondition(neg->GetCondition().get());
    // Brackets are written around both parts at every level, so the grouping is compared too: 90
    // and 100 joined first and then 110 gives "((90 & 100) & 110)", while another nesting of the
    // same ids gives a different text and fails.
    if (const auto* both = dynamic_cast<const TakeUseGamesBase::And*>(condition))
        return "(" + LocationDCondition(both->GetFirst().get()) + " & " +
               LocationDCondition(both->GetSecond().get()) + ")";
    if (const auto* either = dynamic_cast<const TakeUseGamesBase::Or*>(condition))
        return "(" + LocationDCondition(either->GetFirst().get()) + " | " +
               LocationDCondition(either->GetSecond().get()) + ")";
    // A condition of some other kind turns into a question mark. It matches no row of the expected
    // table, so the comparison fails with a readable text.
    return "?";
}

// The common fixture for tests on D: it prepares a profile, the pictures and a hint font, and
// leaves the arrival to the test. Because a second arrival after DropLocation reads the saved
// state, a test can save, drop and arrive again within one body. StaticLocationMakers stands first
// in the base list, so it is constructed before LocationTest and destroyed after it.
class LocationDTest : public StaticLocationMakers, public LocationTest {
protected:
    LocationDTest()
    {
        // The profile comes first because arriving later reads and writes the active profile's
        // state. A test that needs several independent runs calls UseProfile again for each of
        // them.
        UseProfile();
        std::vector<SolidImage> images;
        // Each id gets the same 20 by 20 picture of one colour. That is enough here, since the
        // tests look at visibility, faders, positions and bound handlers and not at what is drawn.
        for (const char* id : {"IMAGE_ARROW",
                               "IMAGE_CAMP_MACHETE",
                               "IMAGE_MINIGAME_POINTER",
                               "IMAGE_MD1_BACKGROUND",
                               "IMAGE_MD1_GRILLE",
                               "IMAGE_MD1_HIGHLIGHTED_EYES",
                               "IMAGE_MD1_RUBY_BLACK_ICON",
                               "IMAGE_MD1_RUBY_IN_WATER",
                               "IMAGE_MD1_RUBY_IN_WATER2",
                               "IMAGE_MD1_RUBY_RED_ICON",
                               "IMAGE_MD1_SHADOW",
                               "IMAGE_MD1_SUN1",
                               "IMAGE_MD1_WHEEL1_GLOW",
                               "IMAGE_MD1_WHEEL2",
                               "IMAGE_MD1_WHEEL2_GLOW",
                               "IMAGE_MD1_WHEEL3",
                               "IMAGE_MD1_WHEEL3_GLOW",
                               "IMAGE_MD1_WHEEL4",
                               "IMAGE_MD1_WHEEL4_GLOW",
                               "IMAGE_MD2_BACKGROUND",
                               "IMAGE_MD2_BLACK_EYE",
                               "IMAGE_MD2_DOOR_LEFT",
                               "IMAGE_MD2_RED_EYE",
                               "IMAGE_MD2_RED_GLOW_EYES",
                               "IMAGE_MD2_RED_GLOW_EYES_BIG",
                               "IMAGE_MD2_SPIDER",
                               "IMAGE_MD2_TEETHS_LEFT",
                               "IMAGE_MD2_TEETHS_RIGHT",
                               "IMAGE_MD2_TOP",
                               "IMAGE_MD2_WHEEL",
                               "IMAGE_MD3_BACKGROUND",
                               "IMAGE_MD3_GLOW_SYMBOL1",
                               "IMAGE_MD3_HIDDEN_PLACE_DOORS",
                               "CRIT_MOM_WHEEL_PERS",
                               "IMAGE_GUI_CRUSH_LINE"})
            images.push_back({id, 20, 20, 0xFF808080u});
        // The buttons' symbols, off and on.
        std::vector<std::string> symbols;
        // Ten symbols give twenty ids, two for each: "ARM" becomes IMAGE_MD3_SYMBOL_ARM and
        // IMAGE_MD3_SYMBOL_ARM_ON. The second is built from the one just pushed, so the two pushes
        // must keep this order.
        for (const char* symbol :
             {"ARM", "BIRD", "BUTTON", "FACE", "FINGER", "FISH", "HAND", "RABBIT", "SNAKE", "STAR"}) {
            symbols.push_back("IMAGE_MD3_SYMBOL_" + std::string(symbol));
            symbols.push_back(symbols.back() + "_ON");
        }
        // The character pointers are taken in a second loop, when the vector of names has stopped
        // growing. Taken while it grows, a pointer could be left dangling by a reallocation that
        // moves the strings.
        for (const std::string& id : symbols)
            images.push_back({id.c_str(), 20, 20, 0xFF808080u});
        LoadSolidImages("MacroDTest", images);
        // The message and tutorial boxes keep their texts only with a font.
        mHintFont = Hint::GetHintFont();
        // The hint font is static state of Hint and not of this fixture, which is why the former
        // one is read just before it is replaced and is put back by the destructor.
        Hint::SetHintFont(mApp.mpResourceManager->GetFont(kTestFont));
    }
    // A derived destructor's body runs before the members and bases are destroyed, so the former
    // font is back while the test's resources still exist. Without this, later tests would find a
    // font set by a finished one.
    ~LocationDTest() override { Hint::SetHintFont(mHintFont); }

    // The unchecked cast relies on the object handed to Arrive being made here as a TLocationD.
    // This makes a plain D, the kind to use when the test saves, because the state can be written
    // only for the class that is registered for saving.
    std::shared_ptr<TLocationD> ArriveD()
    {
        return std::static_pointer_cast<TLocationD>(Arrive(std::make_shared<TLocationD>(&mApp)));
    }
    // For tests that look at the record of hidden hints or at the major hint's scene. It is not
    // for tests that save, since the watching subclass is not a saved class.
    std::shared_ptr<WatchedLocationD> ArriveWatched()
    {
        return std::static_pointer_cast<WatchedLocationD>(Arrive(std::make_shared<WatchedLocationD>(&mApp)));
    }

    // The test's menu bar, which notes its mode changes.
    static RecordingMenu* Bar(TLocationD& location)
    {
        // Null when the location's menu is missing or is not the recording kind. Callers therefore
        // check the result before they clear its calls or end a mode change.
        return dynamic_cast<RecordingMenu*>(location.GetMenu().get());
    }

    // A name is only meaningful together with its sub-scene: "M1" names the wheels' pointer in D1
    // and the first cubby-hole's pointer in D2, and both D2 and D3 have an arrow called "ArrowD1".
    static std::shared_ptr<ActiveObject> Object(TakeUseGamesBase::sSubGame& sub, const std::string& name)
    {
        return ObjectNamed(sub, name);
    }

    // The arrow object's click handler, as a player's click runs it.
    static void Click(TakeUseGamesBase::sSubGame& sub, const char* name)
    {
        // The shared pointer keeps the object alive while its handler runs, even if the handler
        // switches the scene. A failed assertion leaves only this helper, so a caller that must
        // stop as well wraps the call in ASSERT_NO_FATAL_FAILURE.
        const std::shared_ptr<ActiveObject> object = Object(sub, name);
        ASSERT_TRUE(object && object->mOnClick) << name;
        object->mOnClick(*object);
    }

    // As a member with an initialiser it is ready before the constructor's body runs, and so
    // before the profile and images are set up. It gives the test its own copy of the properties,
    // which a test may rewrite.
    SamplePropertiesFolder mFolder{mEnvironment.Path() / "halls"};
    // Holds the font that was set before this fixture, so that the destructor can restore it. It
    // stays null if there was none, and restoring null is then the right thing to do.
    Font* mHintFont = nullptr;
};

// --- Construction, factory, registry --------------------------------------------------

TEST_F(LocationDTest, BothConstructorsBuildTheThreeSubScenesWithD1Current)
{
    // Both constructors are held to the same result: the one with the application, used for an
    // arrival, and the one without arguments.
    for (const bool arrival : {true, false}) {
        SCOPED_TRACE(arrival ? "arrival" : "saved");
        // The host's record goes on from one pass to the next, so it is emptied before each
        // construction. Otherwise the second pass would compare eight requests with the four
        // expected.
        mHost.mCalls.clear();
        const auto location = arrival ? std::make_shared<TLocationD>(&mApp) : std::make_shared<TLocationD>();
        // The whole record is compared, so the construction must ask for exactly these four groups
        // in this order and make no other noted call to the host. The last three belong to the
        // minigames that D can open.
        EXPECT_EQ(mHost.mCalls, (std::vector<std::string>{"FindGroupExtractor MacroDGame",
                                                          "FindGroupExtractor RiddleMinigame",
                                                          "FindGroupExtractor WheelsMinigame2D",
                                                          "FindGroupExtractor TwoMatchingMinigame"}));
        const auto& subGames = *location->GetSubGames();
        EXPECT_EQ(subGames[0], &location->D1());
        EXPECT_EQ(subGames[1], &location->D2());
        EXPECT_EQ(subGames[2], &location->D3());
        // The list of sub-scenes is longer than the three that D uses, and the slot after D3 must
        // stay null.
        EXPECT_EQ(subGames[3], nullptr);
        EXPECT_EQ(location->GetCurrentSubGame(), &location->D1());
        for (TakeUseGamesBase::sSubGame* sub : {&location->D1(), &location->D2(), &location->D3()})
            EXPECT_TRUE(sub->mScene);
        EXPECT_NE(location->D1().mScene, location->D2().mScene);
        // Building the object does not settle it. The flag becomes true only with the arrival's
        // set-up, and the tutorial check depends on it, so a location that is merely constructed
        // offers no tutorial.
        EXPECT_FALSE(location->mSetUpDone || location->mbObservationTutorialShown);
        EXPECT_EQ(location->GetTypeName(), "TLocationD");
    }
    const int index = FindLocationClass("TLocationD");
    // The index is checked before it is converted to an unsigned type. A negative value would
    // otherwise become a huge index into the makers.
    ASSERT_GE(index, 0);
    ASSERT_TRUE(mStaticMakers[std::size_t(index)]);
    // The registered maker is run and the result's real type is tested, so an entry under the
    // right name that makes another location fails here.
    EXPECT_NE(std::dynamic_pointer_cast<TLocationD>(mStaticMakers[std::size_t(index)](&mApp)), nullptr);
}

// Names, signatures and order are compared together, so a handler added in the middle or given
// another signature shows up at once. The list holds 55 entries: the fifty-one of the title and
// four more that are registered so that calls bound to them can be saved.
TEST_F(LocationDTest, TheFiftyOneHandlersAreRegisteredInOrder)
{
    // RegisteredHandlers names the (int, int) and the fire-ruby signatures "other".
    const std::vector<RegisteredHandler> expected = {
        {"TLocationD::mShowObservableTutorial", "void(int)"},
        {"TLocationD::mReset", "void()"},
        {"TLocationD::mMakeBat", "void()"},
        {"TLocationD::mMakeGlowWorm", "void()"},
        {"TLocationD::mMakeMovingShadow", "void()"},
        {"TLocationD::mMakeEyes", "void()"},
        {"TLocationD::mGotoD1", "click"},
        {"TLocationD::mGotoD2", "click"},
        {"TLocationD::mGotoD3", "click"},
        {"TLocationD::mD1AxisClick", "click"},
        {"TLocationD::mD1LaunchWheelsClick", "click"},
        {"TLocationD::mD1TableClick", "click"},
        {"TLocationD::mD1ExitClick", "click"},
        {"TLocationD::mD1CentralCircleClick", "click"},
        {"TLocationD::mD1FireUse", "use"},
        {"TLocationD::mD1CentralCircleUse", "use"},
        {"TLocationD::mD1ScratchUse", "use"},
        {"TLocationD::mD1AxisUse", "use"},
        {"TLocationD::mD1CircleUse", "use"},
        {"TLocationD::mD1ScratchClick", "click"},
        {"TLocationD::mD1BlackRubyFromFire", "other"},
        {"TLocationD::mD1ChangeFireHint", "void(int)"},
        {"TLocationD::mD1WheelsGameExit", "void(int)"},
        {"TLocationD::mD1WheelsGameWon", "void()"},
        {"TLocationD::mD1CheckExitTrace", "void()"},
        {"TLocationD::mD2PlaySpider", "void()"},
        {"TLocationD::mD2CheckRubys", "void()"},
        {"TLocationD::mD2OpenDoors", "void()"},
        {"TLocationD::mD2EnableCubbys", "void()"},
        {"TLocationD::mD2Face2Click", "click"},
        {"TLocationD::mD2Face1Click", "click"},
        {"TLocationD::mD2Cubby1Click", "click"},
        {"TLocationD::mD2Cubby2Click", "click"},
        {"TLocationD::mD2SkeletonClick", "click"},
        {"TLocationD::mD2ReliefsClick", "click"},
        {"TLocationD::mD2Face2Use", "use"},
        {"TLocationD::mD1Face2Use", "use"},
        {"TLocationD::mD2CubbyUse", "use"},
        {"TLocationD::mD2StonyPlateUse", "use"},
        {"TLocationD::mD2SkeletonUse", "use"},
        {"TLocationD::mD2ReliefsUse", "use"},
        {"TLocationD::mD2ReturnRuby", "other"},
        {"TLocationD::mD2Game1Win", "void(bool)"},
        {"TLocationD::mD2Game2Win", "void(bool)"},
        {"TLocationD::mD2CubbyOpen", "void(int)"},
        {"TLocationD::mD3CubbyClick", "click"},
        {"TLocationD::mD3ButtonClick", "click"},
        {"TLocationD::mD3PaintingsUse", "use"},
        {"TLocationD::mD3CubbyUse", "use"},
        {"TLocationD::mShowCutsceneOnEnd", "void()"},
        {"TLocationD::mGoNextScene", "void()"},
        // Beyond the fifty-one: the fire slots' click, registered so that it is saved.
        {"TLocationD::mD1FireClick", "click"},
        // And the timed steps of the rubies and the cubby's wheel, saved with the state.
        {"TLocationD::mD1RubyChangeMessage", "void()"},
        {"TLocationD::mD2BadRubyMessage", "void()"},
        {"TLocationD::mD3WheelTakeable", "other"},
    };
    const std::vector<RegisteredHandler> handlers = RegisteredHandlers<TLocationD>("TLocationD");
    EXPECT_EQ(handlers, expected);
    // Counting by signature gives a second check that is easier to read when it fails. The totals
    // are 15 + 4 + 2 + 3 + 18 + 13 = 55, the length of the list above.
    std::map<std::string, int> counts;
    for (const RegisteredHandler& handler : handlers)
        ++counts[handler.second];
    EXPECT_EQ(
        counts,
        (std::map<std::string, int>{
            {"void()", 15}, {"void(int)", 4}, {"void(bool)", 2}, {"other", 3}, {"click", 18}, {"use", 13}}));
}

// The form number tells how the target is held and whether arguments are still open: 4 and 5 are
// complete calls with a raw and a shared target, 2 and 3 are calls that still wait for an
// argument, again raw and shared. The size is that of the target and the bound values together.
TEST_F(LocationDTest, EachSignatureIsSavedWithItsFormAndHandleSize)
{
    // Both handles lead to the same location. The raw and shared cases therefore differ only in
    // the way the target is held, and so do their expected forms and sizes.
    auto shared = std::make_shared<TLocationD>(&mApp);
    TLocationD* raw = shared.get();
    const auto image = std::make_shared<TImageExRenderable>();
    const auto slot = std::make_shared<ActiveObject>();
    // The saving step is kept as a common function type because the cases bind callables of
    // different signatures, which could not stand in one array otherwise.
    struct Case {
        const char* what;
        std::function<bool(BinaryOArchive&)> save;
        std::pair<int, int> formAndSize;
    };
    // The function is copied into the returned closure, so it can be saved later, after the
    // temporary it was built from has gone. The inner lambda gives every signature the same shape
    // for the table.
    const auto saving = [](auto function) {
        return [function](BinaryOArchive& ar) { return SaveBoostFunction(ar, function); };
    };
    // The sizes add up from the parts: 4 for a raw target, 8 for a shared one, 4 for an int, 1 for
    // a bool and 8 for each smart pointer. Two ints on a shared target give 8 + 4 + 4 = 16, and
    // the weak slot with two images on a raw target gives 4 + 3 x 8 = 28.
    const Case cases[] = {
        {"void() raw", saving(std::function<void()>(BindMember(&TLocationD::mReset, raw))), {4, 4}},
        {"void() shared", saving(std::function<void()>(BindMember(&TLocationD::mReset, shared))), {5, 8}},
        {"void(int) bound raw",
         saving(std::function<void()>(BindMember(&TLocationD::mShowObservableTutorial, raw, 1))),
         {4, 8}},
        {"void(int) bound shared",
         saving(std::function<void()>(BindMember(&TLocationD::mShowObservableTutorial, shared, 1))),
         {5, 12}},
        {"void(int) open",
         saving(std::function<void(int)>(BindMember(&TLocationD::mD1WheelsGameExit, raw))),
         {2, 4}},
        {"void(int, int) raw",
         saving(std::function<void()>(BindMember(&TLocationD::mD2ReturnRuby, raw, 3, 4))),
         {4, 12}},
        {"void(int, int) shared",
         saving(std::function<void()>(BindMember(&TLocationD::mD2ReturnRuby, shared, 3, 4))),
         {5, 16}},
        {"void(bool) raw",
         saving(std::function<void()>(BindMember(&TLocationD::mD2Game1Win, raw, true))),
         {4, 5}},
        {"void(bool) shared",
         saving(std::function<void()>(BindMember(&TLocationD::mD2Game2Win, shared, false))),
         {5, 9}},
        {"fire ruby raw",
         saving(std::function<void()>(BindMember(&TLocationD::mD1BlackRubyFromFire, raw,
                                                 std::weak_ptr<ActiveObject>(slot), image, image))),
         {4, 28}},
        {"fire ruby shared",
         saving(std::function<void()>(BindMember(&TLocationD::mD1BlackRubyFromFire, shared,
                                                 std::weak_ptr<ActiveObject>(slot), image, image))),
         {5, 32}},
        {"click raw",
         saving(std::function<void(ActiveObject&)>(BindMember(&TLocationD::mGotoD1, raw))),
         {2, 4}},
        {"use shared",
         saving(std::function<eUseResult(ActiveObject&, std::shared_ptr<Item>&)>(
             BindMember(&TLocationD::mD1FireUse, shared))),
         {3, 8}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Two things are checked in one call: the save must report that it recognised the
        // function, and the archive must then hold the expected form and size. Looking only at the
        // size would not tell which of the two went wrong.
        EXPECT_EQ(SavedFormAndSize([&](BinaryOArchive& ar) { EXPECT_TRUE(c.save(ar)); }), c.formAndSize);
    }
}

// Follows one bound call through a save and a load. The values in it are a raw target, a weak
// pointer and two shared pointers, and after the load they must lead to the objects of the new
// location and not to copies beside them.
TEST_F(LocationDTest, TheBoundFireRubyCallComesBackWithItsWeakSlotAndBothImages)
{
    std::shared_ptr<TLocationD> first = ArriveD();
    // An assertion and not an expectation, because the third slot is used by index further down.
    ASSERT_EQ(first->mFireSlots.size(), 8u);
    {
        // The inner block lets go of the clip and the image before the location is saved and
        // dropped, so no local pointer of the test keeps a part of the old scene alive.
        const std::shared_ptr<ClipBase> red = first->D1().mScene->FindObject("_root.Fire3.red");
        ASSERT_TRUE(red);
        const auto redImage = std::dynamic_pointer_cast<TImageExRenderable>(red->GetContent());
        ASSERT_TRUE(redImage);
        // Saved as the shadow's pending command, which the state keeps.
        first->mShadowCommand = first->GetCommandManager().AddCall(
            BindMember(&TLocationD::mD1BlackRubyFromFire, first.get(),
                       std::weak_ptr<ActiveObject>(first->mFireSlots[2]), redImage, redImage),
            0.0f, 100.0f);
    }
    // The state is written while the location still stands. Then both owners are released, the
    // test's pointer and the one behind DropLocation, so that the next arrival has to build
    // everything from the saved bytes.
    first->SaveLocation();
    first.reset();
    DropLocation();

    const std::shared_ptr<TLocationD> location = ArriveD();
    ASSERT_TRUE(location->mShadowCommand);
    const std::function<void()>& call = location->mShadowCommand->GetFunction();
    // The name is what a saved call is found by, so the loaded function must lead back to the same
    // registered handler.
    EXPECT_EQ(BoundHandlerName(call), "TLocationD::mD1BlackRubyFromFire");
    using Binder = BoundMemberBinder<decltype(&TLocationD::mD1BlackRubyFromFire)>;
    // Asking for the exact binder type gives null when the function holds some other callable.
    // Only with the right type can the target and the bound values be read below.
    const Binder* binder = call.target<Binder>();
    ASSERT_NE(binder, nullptr);
    // The call was bound to a raw pointer to the first location, which is gone. It must now point
    // to the loaded one, or running it would touch freed memory.
    EXPECT_EQ(binder->target, location.get());
    // The weak pointer must lock to the slot object that the loaded location keeps in its own
    // list. Equal identity matters here, as a separate copy of the slot would never be clicked.
    EXPECT_EQ(std::get<0>(binder->values).lock(), location->mFireSlots[2]);
    const std::shared_ptr<ClipBase> liveRed = location->D1().mScene->FindObject("_root.Fire3.red");
    ASSERT_TRUE(liveRed);
    EXPECT_EQ(std::get<1>(binder->values), liveRed->GetContent());
    // The same image was passed for both arguments, so both must come back as one object. Two
    // equal but separate images would mean that shared references are split by the save.
    EXPECT_EQ(std::get<1>(binder->values), std::get<2>(binder->values));
    DropLocation();
}

// --- The set-up ---------------------------------------------------------------------------

TEST_F(LocationDTest, TheSetUpBuildsTheObjectsOfTheThreeSubScenes)
{
    // One expected object: its name, the registered names of its click and use handlers, and
    // whether it starts active. An empty handler name means that nothing is bound.
    struct Row {
        const char* name;
        const char* click;
        const char* use;
        bool active;
    };
    const std::shared_ptr<TLocationD> location = ArriveD();
    std::vector<Row> hall = {
        {"Exit", "", "", true},
        {"D1GotoD2", "TLocationD::mGotoD2", "", true},
        {"D1GotoD3", "TLocationD::mGotoD3", "", true},
        {"Table", "TLocationD::mD1TableClick", "", true},
    };
    // These eight rows are added here, between the table and the circles, because the rows are
    // compared with the objects by position and the set-up creates the fires at that point.
    for (const char* fire : {"Fire1", "Fire2", "Fire3", "Fire4", "Fire5", "Fire6", "Fire7", "Fire8"})
        hall.push_back({fire, "TLocationD::mD1FireClick", "TLocationD::mD1FireUse", true});
    // The first circle starts active and the other three do not, which matches the axes: the first
    // axis has its wheel from the start, and putting a wheel on axis 2, 3 or 4 wakes the circle
    // with that number.
    for (const Row& row : std::initializer_list<Row>{
             {"Circle", "", "TLocationD::mD1CircleUse", true},
             {"Circle2", "", "TLocationD::mD1CircleUse", false},
             {"Circle3", "", "TLocationD::mD1CircleUse", false},
             {"Circle4", "", "TLocationD::mD1CircleUse", false},
             {"CentralCircle", "TLocationD::mD1CentralCircleClick", "TLocationD::mD1CentralCircleUse", true},
             {"Scratch", "TLocationD::mD1ScratchClick", "TLocationD::mD1ScratchUse", true},
             {"Axis1", "TLocationD::mD1AxisClick", "TLocationD::mD1AxisUse", true},
             {"Axis2", "TLocationD::mD1AxisClick", "TLocationD::mD1AxisUse", true},
             {"Axis3", "TLocationD::mD1AxisClick", "TLocationD::mD1AxisUse", true},
             {"Axis4", "TLocationD::mD1AxisClick", "TLocationD::mD1AxisUse", true},
         })
        hall.push_back(row);
    // The handler names do not follow the numbers of the faces: Face4 is bound to mD2Face1Click
    // and mD1Face2Use, and Face2 to mD2Face2Click and mD2Face2Use. Saved calls depend on these
    // names. The two cubby-holes start inactive and wait for mD2EnableCubbys.
    const std::vector<Row> faces = {
        {"D2GotoD1", "TLocationD::mGotoD1", "", true},
        {"Skeleton", "TLocationD::mD2SkeletonClick", "TLocationD::mD2SkeletonUse", true},
        {"Reliefs", "TLocationD::mD2ReliefsClick", "TLocationD::mD2ReliefsUse", true},
        {"StonyPlate1", "TLocationD::mD2ReliefsClick", "TLocationD::mD2StonyPlateUse", true},
        {"StonyPlate2", "TLocationD::mD2ReliefsClick", "TLocationD::mD2StonyPlateUse", true},
        {"Face1", "", "", true},
        {"Face2", "TLocationD::mD2Face2Click", "TLocationD::mD2Face2Use", true},
        {"Face3", "", "", true},
        {"Face4", "TLocationD::mD2Face1Click", "TLocationD::mD1Face2Use", true},
        {"Face5", "", "", true},
        {"Cuby1", "TLocationD::mD2Cubby1Click", "", false},
        {"Cuby2", "TLocationD::mD2Cubby2Click", "", false},
    };
    const std::vector<Row> paintings = {
        {"D3GotoD1", "TLocationD::mGotoD1", "", true},
        {"Paintings1", "", "TLocationD::mD3PaintingsUse", true},
        {"Paintings2", "", "TLocationD::mD3PaintingsUse", true},
        {"Paintings3", "", "TLocationD::mD3PaintingsUse", true},
        {"Paintings4", "", "TLocationD::mD3PaintingsUse", true},
        {"Cubby", "TLocationD::mD3CubbyClick", "TLocationD::mD3CubbyUse", true},
    };
    // Joins a sub-scene with its expected rows. The rows are held by pointer, so the tables above
    // have to outlive the loop that reads them, which they do as locals of the test.
    struct Sub {
        const char* name;
        TakeUseGamesBase::sSubGame* sub;
        const std::vector<Row>* rows;
    };
    for (const Sub& sub : {Sub{"D1", &location->D1(), &hall}, Sub{"D2", &location->D2(), &faces},
                           Sub{"D3", &location->D3(), &paintings}}) {
        SCOPED_TRACE(sub.name);
        // The pointers and arrows are objects of their sub-scene too; only the table's are compared.
        std::vector<std::shared_ptr<ActiveObject>> objects;
        for (const std::shared_ptr<ActiveObject>& object : sub.sub->mObjects)
            if (object->GetName() != "M1" && object->GetName() != "M2")
                objects.push_back(object);
        std::string names;
        for (const std::shared_ptr<ActiveObject>& object : objects)
            names += object->GetName() + " ";
        // The lengths must agree before the loop starts, since it indexes the rows by the object's
        // position. The collected names go into the message, so a missing or extra object can be
        // spotted at once.
        ASSERT_EQ(objects.size(), sub.rows->size()) << names;
        for (std::size_t i = 0; i < objects.size(); ++i) {
            const Row& row = (*sub.rows)[i];
            SCOPED_TRACE(row.name);
            EXPECT_EQ(objects[i]->GetName(), row.name);
            // An object without a handler gives an empty name, so one comparison covers both a
            // wrong binding and a binding where none is expected.
            EXPECT_EQ(BoundHandlerName(objects[i]->mOnClick), row.click);
            EXPECT_EQ(BoundHandlerName(objects[i]->mOnUse), row.use);
            EXPECT_EQ(objects[i]->IsActive(), row.active);
        }
    }

    // The kept objects and lists.
    EXPECT_EQ(location->mExit, Object(location->D1(), "Exit"));
    EXPECT_EQ(location->mTable, Object(location->D1(), "Table"));
    EXPECT_EQ(location->mCentralCircle, Object(location->D1(), "CentralCircle"));
    ASSERT_EQ(location->mFireSlots.size(), 8u);
    for (std::size_t i = 0; i < 8; ++i)
        EXPECT_EQ(location->mFireSlots[i]->GetName(), "Fire" + std::to_string(i + 1));
    // Only circles 2 to 4 are kept in this list, so entry 0 is Circle2. Code that goes from an
    // axis to its circle therefore subtracts 2 from the axis number.
    ASSERT_EQ(location->mCircles.size(), 3u);
    for (std::size_t i = 0; i < 3; ++i)
        EXPECT_EQ(location->mCircles[i]->GetName(), "Circle" + std::to_string(i + 2));
    EXPECT_EQ(location->mD2GotoD1, Object(location->D2(), "D2GotoD1"));
    EXPECT_EQ(location->mSkeleton, Object(location->D2(), "Skeleton"));
    EXPECT_EQ(location->mStonyPlate1, Object(location->D2(), "StonyPlate1"));
    EXPECT_EQ(location->mStonyPlate2, Object(location->D2(), "StonyPlate2"));
    EXPECT_EQ(location->mCuby1, Object(location->D2(), "Cuby1"));
    EXPECT_EQ(location->mCuby2, Object(location->D2(), "Cuby2"));
    ASSERT_EQ(location->mPaintings.size(), 4u);
    EXPECT_EQ(location->mPaintings[3], Object(location->D3(), "Paintings4"));
    EXPECT_EQ(Object(location->D3(), "Cubby")->GetButton()->mOverCursor, TLocationD::kOpenCursor);

    // The arrows and the pointers.
    struct Arrow {
        const char* what;
        std::shared_ptr<ChangeLocationPtr> arrow;
        const char* name;
        const char* library;
        const char* sound;
        bool enabled;
    };
    for (const Arrow& a :
         {Arrow{"to E", location->mArrowToE, "MacroE", "ArrowL", "SND_COMMON_MACRO_PTR", false},
          Arrow{"D1 to D2", location->mArrowD1ToD2, "ArrowD2", "Arrow", "", true},
          Arrow{"D1 to D3", location->mArrowD1ToD3, "ArrowD3", "Arrow", "", true},
          Arrow{"D2 to D1", location->mArrowD2ToD1, "ArrowD1", "Arrow", "", true},
          Arrow{"D3 to D1", location->mArrowD3ToD1, "ArrowD1", "Arrow", "", true}}) {
        SCOPED_TRACE(a.what);
        // The three texts of the arrow are read next, so a missing arrow has to end the test here.
        ASSERT_TRUE(a.arrow);
        EXPECT_EQ(a.arrow->GetName(), a.name);
        EXPECT_EQ(a.arrow->GetLibraryClip(), a.library);
        EXPECT_EQ(a.arrow->GetSound(), a.sound);
    }
    struct Pointer {
        const char* what;
        std::shared_ptr<MinigamePointer> pointer;
        const char* name;
        std::shared_ptr<ActiveObject> target;
    };
    // The name M1 occurs twice, once in D1 and once in D2, so the target is what tells the
    // pointers apart. They start disabled: the wheels' pointer waits for the third wheel and the
    // other two wait for the doors of D2.
    for (const Pointer& p : {Pointer{"wheels", location->mWheelsPointer, "M1", location->mCentralCircle},
                             Pointer{"cuby 1", location->mCuby1Pointer, "M1", location->mCuby1},
                             Pointer{"cuby 2", location->mCuby2Pointer, "M2", location->mCuby2}}) {
        SCOPED_TRACE(p.what);
        ASSERT_TRUE(p.pointer);
        EXPECT_EQ(p.pointer->GetName(), p.name);
        EXPECT_EQ(p.pointer->GetTarget(), p.target);
        EXPECT_FALSE(p.pointer->IsEnabled());
    }
    // The exit is left through its arrow only once the gate is up.
    EXPECT_FALSE(location->mExit->mOnClick);
    DropLocation();
}

TEST_F(LocationDTest, TheSetUpLeavesTheHallReadyWithTheStartState)
{
    // The other set-up test compares the objects. This one looks at the state around them: where
    // the rubies lie, what the bar holds, what the scenes share and how flags and counters start.
    const std::shared_ptr<TLocationD> location = ArriveD();
    EXPECT_EQ(location->GetCurrentSubGame(), &location->D1());
    EXPECT_TRUE(location->mSetUpDone);

    // The three rubies lie in D1, each at its clip, hit by its rectangle.
    const Scene& hall = *location->D1().mScene;
    std::vector<std::string> lying;
    for (const std::shared_ptr<BaseObject>& object : location->D1().mObjectsContainer->GetObjects()) {
        const auto item = std::dynamic_pointer_cast<Item>(object);
        // The container may hold objects that are not items. They are passed over, so that only
        // items are numbered.
        if (!item)
            continue;
        // The name is added before the clip's path is built, so the size of the list is also the
        // ruby's number. With the first ruby the size becomes 1 and the path is
        // "_root.Ruby1.Ruby".
        lying.push_back(item->GetName());
        // Each ruby's clip stands in its placeholder "_root.Ruby1" to "_root.Ruby3".
        const std::shared_ptr<ClipBase> clip =
            hall.FindObject("_root.Ruby" + std::to_string(lying.size()) + ".Ruby");
        ASSERT_TRUE(clip);
        EXPECT_EQ(item->GetPosition(), clip->GetWorldPosition());
        EXPECT_EQ(item->GetState(), Item::kStateInScene);
    }
    EXPECT_EQ(lying, (std::vector<std::string>{"Ruby", "Ruby", "Ruby"}));
    // The machete in the bar.
    const auto& bar = location->GetInventory()->GetGroup(0).mItems;
    // Checked before the first item is read, as front() on an empty list is undefined behaviour.
    ASSERT_FALSE(bar.empty());
    EXPECT_EQ(bar.front()->GetName(), "Machete");

    // D1's objects container stands in all three scenes; the list only in D3.
    for (TakeUseGamesBase::sSubGame* sub : {&location->D1(), &location->D2(), &location->D3()}) {
        // The clip in every scene wraps the same container, the one of D1, and not one of its own.
        // An item that is put down in one sub-scene is therefore found in the container whichever
        // scene is shown.
        const std::shared_ptr<ClipBase> items = sub->mScene->FindObject("_root.Items");
        ASSERT_TRUE(items);
        const auto part = std::dynamic_pointer_cast<LocationPart>(items->GetContent());
        ASSERT_TRUE(part);
        EXPECT_EQ(part->GetPart(), location->D1().mObjectsContainer);
        const std::shared_ptr<ClipBase> menu = sub->mScene->FindObject("_root.Menu");
        ASSERT_TRUE(menu);
        EXPECT_TRUE(std::dynamic_pointer_cast<LocationPart>(menu->GetContent()));
    }
    ASSERT_TRUE(location->mHOList);
    EXPECT_EQ(location->mHOList->GetName(), "D3_HO");
    EXPECT_EQ(location->D3().mScene->FindObject("_root.List")->GetContent(), location->mHOList);
    EXPECT_FALSE(location->mHOList->DrawsPanel());
    EXPECT_EQ(location->mHOList->GetColumnSize(), 2);
    EXPECT_TRUE(location->mHOList->mbStrikeFound);
    EXPECT_EQ(location->mHOList->mColor, Color(0, 0, 0, 255));
    // The list exists from the set-up on but stays idle. The click on Cubby starts it, and whether
    // it runs decides what the bar shows when D3 is entered.
    EXPECT_FALSE(location->mHOList->IsRunning());

    // Flags and counters at their start; D1 entered, D2 and D3 not yet.
    EXPECT_FALSE(location->mbWheelsReady || location->mbScratchTraceFound || location->mbSkeletonObserved ||
                 location->mbReliefsObserved || location->mbGateOpen || location->mbLeaving);
    // A flag goes false when its sub-scene is first entered. The set-up ends in D1 and counts as a
    // visit there, while its work on D2 and D3 must leave their flags standing.
    EXPECT_FALSE(location->mbD1NotVisited);
    EXPECT_TRUE(location->mbD2NotVisited);
    EXPECT_TRUE(location->mbD3NotVisited);
    // The first axis has its wheel from the start. Three wheels are therefore enough to fill the
    // board, and a wheel used on that axis is refused.
    EXPECT_EQ(location->mbAxisHasWheel, (std::array<bool, 4>{true, false, false, false}));
    EXPECT_EQ(location->miBlackRubiesTaken + location->miWheelsOnAxes + location->miButtonsPressed +
                  location->miWheelsPicked,
              0);
    // The points are copied from the class's constant table in the same order. The order matters,
    // since the flight goes from point to point, from x 1030 on one side to x -10 on the other.
    EXPECT_EQ(location->mGlowWormPath,
              std::vector<LumeVector2>(TLocationD::kGlowWormPath.begin(), TLocationD::kGlowWormPath.end()));
    EXPECT_EQ(location->mGlowWormPath.front(), LumeVector2(1030.0f, 440.0f));
    EXPECT_EQ(location->mGlowWormPath.back(), LumeVector2(-10.0f, 457.0f));

    // Critical moments, notebook.
    ASSERT_TRUE(location->GetCriticalMoments());
    // The variable and the fallback are both 0, so a value of 1 can only have been read from the
    // critical moments' scene.
    float displayTime = 0.0f;
    EXPECT_TRUE(location->GetCriticalMoments()->GetVarFloat("DisplayTime", displayTime, 0.0f));
    EXPECT_EQ(displayTime, 1.0f);
    EXPECT_TRUE(Discovered("D1"));
    EXPECT_FALSE(Discovered("D"));
    DropLocation();
}

// Two definitions are cut out of the scene files before the arrival. The test shows that the
// set-up goes on after a failed lookup and still builds what comes later, instead of stopping
// halfway with pointers unset.
TEST_F(LocationDTest, MissingDefinitionsDoNotStopTheSetUp)
{
    // The copied D2 scene without the cubby-holes' definition, D1 without the table's.
    for (const auto& [file, definition] :
         {std::pair{"properties/SceneD2.xml", "CubyDef"}, std::pair{"properties/SceneD1.xml", "TableDef"}}) {
        // The whole file is read into memory first, because it is opened again below for writing,
        // which empties it.
        std::ifstream in(file);
        std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        // The closing quote is part of the search, so a definition whose name only begins with the
        // same letters is not matched.
        const std::size_t at = text.find("<struct name=\"" + std::string(definition) + "\"");
        // If the definition had another name, nothing would be cut and the rest of the test would
        // prove nothing, so the search has to succeed.
        ASSERT_NE(at, std::string::npos) << definition;
        // Removes everything from the start of the tag up to and including its closing mark. With
        // the tag at 100 and the mark at 180, the count is 180 + 2 - 100 = 82 characters.
        text.erase(at, text.find("/>", at) + 2 - at);
        // The stream is a temporary, so it is closed and its text is written out at the end of
        // this statement, before the location reads the file.
        std::ofstream(file, std::ios::trunc) << text;
    }
    const std::shared_ptr<TLocationD> location = ArriveD();
    // The framework makes such an object with its default size; a cubby-hole
    // still starts closed, and the rest of the set-up stands.
    for (const std::shared_ptr<ActiveObject>& cuby : {location->mCuby1, location->mCuby2})
        if (cuby)
            EXPECT_FALSE(cuby->IsActive());
    EXPECT_TRUE(location->mSkeleton);
    EXPECT_EQ(location->mFireSlots.size(), 8u);
    EXPECT_EQ(location->mPaintings.size(), 4u);
    EXPECT_TRUE(location->mCuby1Pointer && location->mCuby2Pointer && location->mWheelsPointer);
    // The full list, 40 hints for the puzzles and 4 for the ways between the sub-scenes. Hints
    // name their objects by text, so a lost definition takes no entry away.
    EXPECT_EQ(location->GetHints().size(), 44u);
    EXPECT_TRUE(location->mSetUpDone);
    // Switching and saving go on without them.
    location->GoToSubScene(location->D2());
    location->GoToSubScene(location->D1());
    EXPECT_FALSE(StateOf(*location).empty());
    DropLocation();
}

// Compares the hints one by one with the expected chain and then runs the one part of it that
// branches. The position in the list counts too, since three of the hints are also kept by the
// location under their own pointers.
TEST_F(LocationDTest, TheHintListFollowsThePuzzleChain)
{
    const std::shared_ptr<TLocationD> location = ArriveD();
    // One expected hint. The sub-scene is a number from 1 to 3, the item and object are filled as
    // the kind needs them, and the condition is the text that LocationDCondition makes.
    struct Row {
        int id;
        std::string kind;
        int sub;
        std::string item;
        std::string object;
        int count;
        std::string condition;
    };
    std::vector<Row> rows = {{10, "pick", 1, "Ruby", "", 3, ""}};
    // The fires stand in the list in this order and not by number, and the comparison is by
    // position. The id still follows the slot, so the first of them is 22 for Fire2, and all eight
    // wait for hint 10, the picking up of the rubies.
    for (const int slot : {2, 3, 6, 1, 4, 5, 7, 8})
        rows.push_back({20 + slot, "use", 1, "Ruby", "Fire" + std::to_string(slot), 1, "10"});
    // Each machete hint waits for the ruby hint of the same slot: for Fire3 it is id 33 and needs
    // 23. So the blade is suggested only for a fire that has received a ruby.
    for (int slot = 1; slot <= 8; ++slot)
        rows.push_back(
            {30 + slot, "use", 1, "Machete", "Fire" + std::to_string(slot), 1, std::to_string(20 + slot)});
    // The wheel in D3, id 230, waits for all ten button hints, and the nested brackets are the
    // chain in which they are joined. The two cubby-holes, 60 and 70, wait for both faces. The
    // wheel uses 90 to 110 have no condition of their own.
    const std::vector<Row> rest = {
        {40, "use", 2, "BlackRuby", "Face4", 1, ""},
        {50, "use", 2, "BlackRuby", "Face2", 2, ""},
        {60, "click", 2, "", "Cuby1", 99, "(40 & 50)"},
        {70, "click", 2, "", "Cuby2", 99, "(40 & 50)"},
        {90, "use", 1, "Wheel", "Axis2", 1, ""},
        {100, "use", 1, "Wheel", "Axis3", 1, ""},
        {110, "use", 1, "Wheel", "Axis4", 1, ""},
        {120, "click", 3, "", "Cubby", 1, ""},
        {130, "click", 3, "", "Button1", 1, "120"},
        {140, "click", 3, "", "Button2", 1, "120"},
        {150, "click", 3, "", "Button3", 1, "120"},
        {160, "click", 3, "", "Button4", 1, "120"},
        {170, "click", 3, "", "Button5", 1, "120"},
        {180, "click", 3, "", "Button6", 1, "120"},
        {190, "click", 3, "", "Button7", 1, "120"},
        {200, "click", 3, "", "Button8", 1, "120"},
        {210, "click", 3, "", "Button9", 1, "120"},
        {220, "click", 3, "", "Button10", 1, "120"},
        {230, "pick", 3, "Wheel", "", 1,
         "(((((((((130 & 140) & 150) & 160) & 170) & 180) & 190) & 200) & 210) & 220)"},
        {240, "click", 1, "", "M1", 99, "((!260 & !250) & ((90 & 100) & 110))"},
        {250, "click", 1, "", "Table", 99, "((!260 & !240) & ((90 & 100) & 110))"},
        {260, "click", 1, "", "CentralCircle", 99, "((!250 & !240) & ((90 & 100) & 110))"},
        {270, "click", 1, "", "Exit", 1, "((240 | 250) | 260)"},
    };
    rows.insert(rows.end(), rest.begin(), rest.end());
    const Hints& hints = location->GetHints();
    // The four extra entries are the ways between the sub-scenes, which are compared separately
    // below. The length is checked first because both loops index the hints.
    ASSERT_EQ(hints.size(), rows.size() + 4);
    // The first entry is an unused null, so that the sub-scene numbers 1 to 3 of the table can be
    // used as indexes without a shift.
    const std::shared_ptr<Scene> scenes[] = {nullptr, location->D1().mScene, location->D2().mScene,
                                             location->D3().mScene};
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const Row& row = rows[i];
        SCOPED_TRACE(testing::Message() << "entry " << i + 1 << ", id " << row.id);
        const TakeUseGamesBase::cHintBase& hint = *hints[i];
        EXPECT_EQ(hint.GetId(), row.id);
        EXPECT_EQ(hint.GetCount(), row.count);
        EXPECT_EQ(hint.GetScene(), scenes[row.sub]);
        EXPECT_EQ(LocationDCondition(hint.GetCondition().get()), row.condition);
        const std::string& kind = row.kind;
        // Each kind of hint is a class of its own with its own getters. The cast proves the kind,
        // and the assertion after it ends the test before a null would be read.
        if (kind == "pick") {
            const auto* pick = dynamic_cast<const TakeUseGamesBase::cPickHint*>(&hint);
            ASSERT_NE(pick, nullptr);
            EXPECT_EQ(pick->GetObjectName(), row.item);
        } else if (kind == "click") {
            const auto* click = dynamic_cast<const TakeUseGamesBase::cClickHint*>(&hint);
            ASSERT_NE(click, nullptr);
            EXPECT_EQ(click->GetObjectName(), row.object);
        } else {
            const auto* use = dynamic_cast<const TakeUseGamesBase::cUseHint*>(&hint);
            ASSERT_NE(use, nullptr);
            EXPECT_EQ(use->GetItemName(), row.item);
            EXPECT_EQ(use->GetTargetName(), row.object);
        }
    }
    struct Way {
        const char* pointer;
        std::shared_ptr<Scene> from;
        std::shared_ptr<Scene> to;
    };
    // The two ways back to D1 have no target scene, while the ways out of D1 name theirs. The null
    // is part of what is expected and not a gap in the table.
    const Way ways[] = {{"D1GotoD2", scenes[1], scenes[2]},
                        {"D1GotoD3", scenes[1], scenes[3]},
                        {"D2GotoD1", scenes[2], nullptr},
                        {"D3GotoD1", scenes[3], nullptr}};
    // The ways follow directly after the 40 puzzle hints, so they are entries 40 to 43.
    for (std::size_t i = 0; i < 4; ++i) {
        SCOPED_TRACE(ways[i].pointer);
        const auto* way = dynamic_cast<const TakeUseGamesBase::cLocationHint*>(hints[rows.size() + i].get());
        ASSERT_NE(way, nullptr);
        EXPECT_EQ(way->GetPointerName(), ways[i].pointer);
        EXPECT_EQ(way->GetScene(), ways[i].from);
        EXPECT_EQ(way->GetTargetScene(), ways[i].to);
        EXPECT_EQ(way->GetCondition(), nullptr);
        // All four ways carry the same id, so they cannot be told apart by it. No puzzle hint uses
        // this id, and no condition in the table above refers to it.
        EXPECT_EQ(way->GetId(), 4095);
        EXPECT_EQ(way->GetCount(), 99999);
    }
    // The positions follow from the table: 1 + 8 + 8 entries for rubies and fires, then 40 and 50,
    // which puts hint 60 at index 19, 70 at 20 and 240 at 36. An entry added earlier in the list
    // moves all three.
    EXPECT_EQ(location->mCuby1Hint, hints[19]);
    EXPECT_EQ(location->mCuby2Hint, hints[20]);
    EXPECT_EQ(location->mWheelsHint, hints[36]);

    // With the three wheels on, any one of the three wheel-game entries done
    // closes the other two and opens the exit.
    const auto byId = [&hints](int id) {
        // The result of the search is read without a check, so this may be asked only for ids that
        // are in the list. The ids used below occur once each.
        return *std::find_if(hints.begin(), hints.end(),
                             [id](const auto& hint) { return hint->GetId() == id; });
    };
    for (const int id : {90, 100, 110})
        byId(id)->SetDone(true);
    for (const int done : {240, 250, 260}) {
        SCOPED_TRACE(done);
        // The marks of the previous pass are taken back, so each of the three hints is tried from
        // the same state.
        for (const int id : {240, 250, 260})
            byId(id)->SetDone(false);
        EXPECT_TRUE(byId(240)->IsConditionMet() && byId(250)->IsConditionMet() &&
                    byId(260)->IsConditionMet());
        EXPECT_FALSE(byId(270)->IsConditionMet());
        // With 250 done, for example, 240 and 260 are closed by their "!250", and 270 opens
        // because "((240 | 250) | 260)" needs only one of them. The player is then sent to the
        // exit and not to the other ways into the same game.
        byId(done)->SetDone(true);
        for (const int other : {240, 250, 260})
            if (other != done)
                EXPECT_FALSE(byId(other)->IsConditionMet()) << other;
        EXPECT_TRUE(byId(270)->IsConditionMet());
    }
    DropLocation();
}

// --- The sub-scene switch ----------------------------------------------------------------------

TEST_F(LocationDTest, TheArrowsSwitchSubScenesAndMarkThemDiscovered)
{
    // The watched kind is needed here, because the moment at which the location is unsettled lies
    // inside the switch and cannot be seen from outside.
    const std::shared_ptr<WatchedLocationD> location = ArriveWatched();
    const std::wstring earlier = L"earlier message";
    // A message is put up first so that two things can be seen: a switch to the current sub-scene
    // leaves it alone, and a real switch closes it.
    location->ShowMessage(earlier, 0.2f);

    // To the current sub-scene: nothing at all.
    location->mSettledWhenHidden.clear();
    location->GoToSubScene(location->D1());
    EXPECT_TRUE(location->mSettledWhenHidden.empty());
    EXPECT_EQ(location->GetMessageBox()->GetText(), earlier);

    // One click on an arrow: where it is clicked, the arrow object's name, where it leads, and the
    // name that the profile must then know. The last is null for the ways back, since D1 was
    // discovered at the arrival.
    struct Step {
        TakeUseGamesBase::sSubGame* from;
        const char* arrow;
        TakeUseGamesBase::sSubGame* to;
        const char* discovered;
    };
    // The steps form a round trip, each starting where the one before ended. They must stay in
    // this order, as the handlers are run without checking which sub-scene is shown.
    const Step steps[] = {{&location->D1(), "D1GotoD2", &location->D2(), "D2"},
                          {&location->D2(), "D2GotoD1", &location->D1(), nullptr},
                          {&location->D1(), "D1GotoD3", &location->D3(), "D3"},
                          {&location->D3(), "D3GotoD1", &location->D1(), nullptr}};
    for (const Step& step : steps) {
        SCOPED_TRACE(step.arrow);
        // The moving shadow's pending walk ends when D1 is left.
        std::shared_ptr<TCommand> shadow;
        // Only D1 has a walking shadow. An empty call with a delay of 100 s takes the place of its
        // next walk, so that it surely still waits when the arrow is clicked.
        if (step.from == &location->D1()) {
            shadow = location->GetCommandManager().AddCall([] {}, 0.0f, 100.0f);
            location->mShadowCommand = shadow;
        }
        location->mSettledWhenHidden.clear();
        // The helper's own assertion would only end the helper, so the wrapper ends the test if
        // the arrow is missing or has no handler.
        ASSERT_NO_FATAL_FAILURE(Click(*step.from, step.arrow));
        EXPECT_EQ(location->GetCurrentSubGame(), step.to);
        if (step.discovered != nullptr)
            EXPECT_TRUE(Discovered(step.discovered));
        // Unsettled while it switched, settled after.
        ASSERT_FALSE(location->mSettledWhenHidden.empty());
        // The first entry belongs to the call made during the switch. If the location counted as
        // settled at that point, the observation tutorial could start in the middle of a change of
        // scene.
        EXPECT_FALSE(location->mSettledWhenHidden.front());
        EXPECT_TRUE(location->mSetUpDone);
        EXPECT_FALSE(location->IsMessageBoxVisible());
        if (shadow) {
            // Two effects are needed: the command loses its function, so that it does nothing when
            // its time comes, and the location forgets it, so that the next walk starts afresh.
            // The test's own pointer is what allows the stopped command to be looked at.
            EXPECT_FALSE(shadow->GetFunction());
            EXPECT_FALSE(location->mShadowCommand);
        }
    }
    EXPECT_FALSE(location->mbD1NotVisited || location->mbD2NotVisited || location->mbD3NotVisited);
    DropLocation();
}

TEST_F(LocationDTest, TheFireCracklesWhileD1IsShown)
{
    // The fire's sound is the test's silent one.
    fs::path silent;
    // The folder of the sound inside the environment is not fixed here, so the tree is searched
    // for the file's name.
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(mEnvironment.Path()))
        if (entry.path().filename() == "silent.wav")
            silent = entry.path();
    ASSERT_FALSE(silent.empty());
    // A small manifest gives the sound the id that D asks for. The path is written without the
    // file's extension, and the empty prefix keeps the id exactly as it is written.
    const std::string manifest = "<ResourceManifest>\n<Resources id=\"DFire\">\n<SetDefaults path=\"/\" "
                                 "idprefix=\"\"/>\n<Sound id=\"SOUND_D_FIRE\" path=\"" +
                                 (silent.parent_path() / "silent").string() +
                                 "\"/>\n</Resources>\n</ResourceManifest>\n";
    // The sound must be known before the arrival, because the set-up ends by entering D1 and
    // starts the fire there.
    ASSERT_TRUE(Testing::LoadManifestGroup(*mApp.mpResourceManager, manifest, "DFire_res.xml", "DFire"));

    const std::shared_ptr<TLocationD> location = ArriveD();
    // Counts the sounds that are really playing. A tracked entry can have no instance, and one
    // that has been faded out may still be listed, so both have to be sorted out.
    const auto fires = [&location] {
        std::size_t playing = 0;
        for (const GamesBase::sTrackedSound& sound : location->GetTrackedSounds())
            playing += sound.instance && sound.instance->IsPlaying() ? 1 : 0;
        return playing;
    };
    EXPECT_EQ(fires(), 1u);
    // Into D1 again: nothing starts.
    location->GoToSubScene(location->D1());
    EXPECT_EQ(fires(), 1u);
    // Leaving D1 fades it out; coming back starts it again, with the gate up too.
    location->GoToSubScene(location->D2());
    // Three seconds are enough for the fade to end. The count is read only after that, since the
    // sound still plays while it fades.
    Run(300);
    EXPECT_EQ(fires(), 0u);
    // Only the flag is set, without winning the game, to show that the fire does not depend on the
    // gate.
    location->mbGateOpen = true;
    location->GoToSubScene(location->D1());
    EXPECT_EQ(fires(), 1u);
    DropLocation();
}

TEST_F(LocationDTest, TheBatIsDrawnInWhicheverSubSceneHasItsPlaceholder)
{
    const std::shared_ptr<TLocationD> location = ArriveD();
    // A plain transform tree takes the part of the bat's sprite, so the test needs neither its
    // picture nor a flight.
    location->mBat = std::make_shared<TTransformTree>();
    for (TakeUseGamesBase::sSubGame* sub : {&location->D1(), &location->D2(), &location->D3()}) {
        location->GoToSubScene(*sub);
        // A frame is drawn before the placeholder is read, as the bat is put into the shown
        // scene's clip with the drawing. The picture file itself is not examined.
        DrawWindowPng((mEnvironment.Path() / "bat.png").string());
        const std::shared_ptr<ClipBase> bat = sub->mScene->FindObject("_root.Bat");
        ASSERT_TRUE(bat);
        EXPECT_EQ(bat->GetContent(), location->mBat);
    }
    DropLocation();
}

TEST_F(LocationDTest, TheBarShowsTheListInD3WhileTheSearchRuns)
{
    // The bar turns in two steps: a change of mode is ordered, and the inventory or the list
    // becomes active only when the turn has ended. The test ends each turn by hand with
    // EndModeChange, so both moments can be looked at.
    const std::shared_ptr<TLocationD> location = ArriveD();
    ASSERT_NE(Bar(*location), nullptr);
    RecordingMenu& bar = *Bar(*location);

    // Without a running search the bar keeps its inventory in D3.
    bar.mModeCalls.clear();
    // The way into D3 and back makes a single change of mode in total, and that one is to the
    // inventory. No turn to the list is ordered, because the search is not running.
    location->GoToSubScene(location->D3());
    location->GoToSubScene(location->D1());
    EXPECT_EQ(bar.mModeCalls, (std::vector<std::string>{"ChangeMode 0"}));
    bar.EndModeChange();
    EXPECT_TRUE(location->GetInventory()->IsActive());

    // A running search: entering D3 puts the held item back and turns the bar to the list.
    location->mHOList->AddHiddenType(L"Arm", "Button1", 1);
    // One kind of object is enough for the list to run. It is started directly, so the click on
    // Cubby with its other effects is left out.
    location->mHOList->Start();
    // Something has to be in the hand, or the return of the held item on entering D3 could not be
    // seen. The first item of the bar is the machete.
    ASSERT_TRUE(location->TakeItem(location->GetInventory()->GetGroup(0).mItems.front().get()));
    ASSERT_TRUE(location->GetHeldItem());
    bar.mModeCalls.clear();
    location->GoToSubScene(location->D3());
    // While the bar turns, neither the inventory nor the list is active, so a click in that time
    // can reach neither of them.
    EXPECT_FALSE(location->GetHeldItem());
    EXPECT_FALSE(location->GetInventory()->IsActive());
    EXPECT_FALSE(location->mHOList->IsActive());
    EXPECT_EQ(bar.mModeCalls, (std::vector<std::string>{"ChangeMode 1"}));
    bar.EndModeChange();
    EXPECT_TRUE(location->mHOList->IsActive());

    // Leaving D3 turns it back to the inventory.
    bar.mModeCalls.clear();
    // The list goes inactive at once on leaving, before the turn has ended. The search itself is
    // not ended by this.
    location->GoToSubScene(location->D2());
    EXPECT_FALSE(location->mHOList->IsActive());
    EXPECT_EQ(bar.mModeCalls, (std::vector<std::string>{"ChangeMode 0"}));
    bar.EndModeChange();
    EXPECT_TRUE(location->GetInventory()->IsActive());
    DropLocation();
}

// --- The observation tutorial -----------------------------------------------------------------

TEST_F(LocationDTest, TheObservationTutorialIsOfferedOnceInSettledD2)
{
    // A way of reaching the hiding of the hint and menu, with what should follow. The two results
    // are kept apart because the trigger can fire without a box being shown.
    struct Case {
        const char* name;
        bool completedBefore;
        bool toD2;
        bool settled;
        // The once-only flag is taken whenever the trigger fires, shown or not.
        bool triggered;
        bool shown;
    };
    // The second and third rows each take away one condition, being in D2 and being settled. In
    // the last row both hold, but the profile already has the tutorial: the trigger is used up and
    // no box appears.
    const Case cases[] = {
        {"settled D2", false, true, true, true, true},
        {"D1", false, false, true, false, false},
        {"D2 while switching", false, true, false, false, false},
        {"completed before", true, true, true, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets a profile of its own, since completing the tutorial is remembered there
        // and would change the cases that follow.
        const std::shared_ptr<PlayerProfile> profile = UseProfile();
        if (c.completedBefore)
            profile->AddCompleted(TLocationD::kObservationTutorial);
        const std::shared_ptr<TLocationD> location = ArriveD();
        if (c.toD2)
            location->GoToSubScene(location->D2());
        // The flag is set by hand after the switch has settled the location, which gives the state
        // in the middle of a switch without having to stop one there.
        location->mSetUpDone = c.settled;
        // The count is taken just before the call, so that boxes shown during the arrival do not
        // enter the comparison.
        const int shows = location->GetTutorialBox()->GetShowCount();
        location->HideHintAndMenu();
        EXPECT_EQ(location->mbObservationTutorialShown, c.triggered);
        EXPECT_EQ(location->GetTutorialBox()->GetShowCount(), shows + (c.shown ? 1 : 0));
        if (c.shown) {
            EXPECT_EQ(location->GetTutorialBox()->GetText(), L"What you notice goes into your notebook. Take a close look at the skeleton.");
            const std::shared_ptr<TutorialArrow>& arrow = location->GetTutorialArrow(2);
            const std::shared_ptr<ButtonEx> skeleton = location->mSkeleton->GetButton();
            ASSERT_TRUE(arrow);
            // The arrow points to the middle of the skeleton's button. The width is made a float
            // before it is halved, so a button at 100 with a width of 25 gives 112.5 and not 112.
            EXPECT_EQ(arrow->GetTargetX(), skeleton->mX + float(skeleton->mWidth) / 2.0f);
            EXPECT_EQ(arrow->GetTargetY(), skeleton->mY + float(skeleton->mHeight) / 2.0f);
            // Hidden again: not offered a second time.
            location->HideHintAndMenu();
            // Showing the box does not complete the tutorial. The location's flag alone prevents a
            // second offer, and the profile learns of it only through the click.
            EXPECT_EQ(location->GetTutorialBox()->GetShowCount(), shows + 1);
            EXPECT_FALSE(profile->HasCompleted(TLocationD::kObservationTutorial));
            // The click on the skeleton runs step 1, bound with its value: closed and completed.
            ASSERT_TRUE(skeleton->mClickCallback);
            // The button's own callback is run and not the object's click handler, because the
            // tutorial's step is attached to the button.
            skeleton->mClickCallback(skeleton.get());
            EXPECT_TRUE(profile->HasCompleted(TLocationD::kObservationTutorial));
            Run(100);
            EXPECT_FALSE(location->GetTutorialBox()->IsVisible());
        }
        DropLocation();
    }
}

TEST_F(LocationDTest, StepTwoCompletesTheTutorialAndNoSkeletonMeansNothing)
{
    const std::shared_ptr<PlayerProfile> profile = UseProfile();
    const std::shared_ptr<TLocationD> location = ArriveD();
    const int shows = location->GetTutorialBox()->GetShowCount();
    // The pointer is kept in the test, so the skeleton survives being taken from the location and
    // can be put back for the second half.
    const std::shared_ptr<ActiveObject> skeleton = location->mSkeleton;
    location->mSkeleton.reset();
    // Without a skeleton all three steps return before they do anything, step 2 included, so the
    // tutorial does not count as completed.
    for (const int step : {0, 1, 2})
        location->mShowObservableTutorial(step);
    EXPECT_FALSE(profile->HasCompleted(TLocationD::kObservationTutorial));
    location->mSkeleton = skeleton;
    // A number outside the three steps is ignored, also with the skeleton present.
    location->mShowObservableTutorial(7);
    EXPECT_FALSE(profile->HasCompleted(TLocationD::kObservationTutorial));
    location->mShowObservableTutorial(2);
    EXPECT_TRUE(profile->HasCompleted(TLocationD::kObservationTutorial));
    // Step 2 only records the completion. No box has been shown by any of the calls in this test.
    EXPECT_EQ(location->GetTutorialBox()->GetShowCount(), shows);
    DropLocation();
}

// --- Wheels ---------------------------------------------------------------------------------

TEST_F(LocationDTest, WheelsTakenFromTheFloorAreCountedAndTheThirdChangesTheMajorHint)
{
    const std::shared_ptr<WatchedLocationD> location = ArriveWatched();
    // The bar has turned back to the inventory after the set-up's last switch.
    ASSERT_NE(Bar(*location), nullptr);
    Bar(*location)->EndModeChange();
    // Kept from the start, so that it can be shown below that two wheels leave the major hint as
    // it was.
    const std::shared_ptr<Scene> startHint = location->MajorHintScene();
    // A ruby from D1's floor is no wheel.
    std::shared_ptr<Item> ruby;
    for (const std::shared_ptr<BaseObject>& object : location->D1().mObjectsContainer->GetObjects())
        if (const auto item = std::dynamic_pointer_cast<Item>(object))
            ruby = item;
    ASSERT_TRUE(ruby);
    // A ruby lies on the floor like a wheel and is taken in the same way, so this shows that the
    // count depends on the kind of item and not only on where it came from.
    ASSERT_TRUE(location->TakeItem(ruby.get()));
    ruby.reset();
    EXPECT_EQ(location->miWheelsPicked, 0);
    Run(100);

    // The wheels lie where D3's doors give theirs.
    location->GoToSubScene(location->D3());
    // Makes a wheel from its definition and puts it on the floor of the shown scene, so that
    // taking it counts as a find. The lambda returns a value, so it can only expect and not
    // assert, and the callers check the pointer.
    const auto placeWheel = [&location] {
        const std::shared_ptr<Item> wheel = location->CreateItemFromDef(TLocationD::kWheel.Names());
        EXPECT_TRUE(wheel && location->PlaceItemOnScreen(wheel, 0.0f, 0.0f, true));
        return wheel;
    };
    // The counter is compared after each wheel, so a wheel counted twice is noticed at the first
    // one.
    for (int taken = 1; taken <= 2; ++taken) {
        const std::shared_ptr<Item> wheel = placeWheel();
        ASSERT_TRUE(wheel && location->TakeItem(wheel.get()));
        EXPECT_EQ(location->miWheelsPicked, taken);
        Run(100);
    }
    EXPECT_EQ(location->MajorHintScene(), startHint);

    // Taken again from the bar it is no new find.
    std::shared_ptr<Item> inBar;
    // The wheels may be in any place of the bar, so all places are searched. The check for null is
    // needed because an entry of a group may be empty.
    for (int place = 0; place < Inventory::kPlaceCount; ++place)
        for (const std::shared_ptr<Item>& item : location->GetInventory()->GetGroup(place).mItems)
            if (item && item->msType == "Wheel")
                inBar = item;
    ASSERT_TRUE(inBar);
    // This time the wheel comes from the bar and not from the scene, which is the difference the
    // counter goes by.
    ASSERT_TRUE(location->TakeItem(inBar.get()));
    inBar.reset();
    EXPECT_EQ(location->miWheelsPicked, 2);
    // The hand must be free again, or taking the third wheel from the floor would be a different
    // case.
    location->ReturnHeldItem();
    Run(100);

    const std::shared_ptr<Item> third = placeWheel();
    ASSERT_TRUE(third && location->TakeItem(third.get()));
    EXPECT_EQ(location->miWheelsPicked, 3);
    // Exactly the third find moves the major hint to the critical moments. The comparison is by
    // identity with the scene that the location keeps.
    EXPECT_EQ(location->MajorHintScene(), location->GetCriticalMoments());
    DropLocation();
}

// --- The faces, the doors, the cubby-holes and the button search -----------------------------

// A location D that notes its sounds, its messages and the items it takes
// from the floor (with where they lay).
class NotingLocationD : public TLocationD {
public:
    using TLocationD::TLocationD;
    // One sound that the location asked for. The field tracked takes the value of the loop
    // argument, and delay is 0 for a sound played at once.
    struct Sound {
        std::string name;
        float delay;
        bool tracked;
        float stopAfter;
    };
    // The call is noted and then passed on with the same arguments, so the location behaves as it
    // would without the record. As the method is virtual, calls made inside the location arrive
    // here too.
    bool PlaySound(const std::string& name, int pan, double volume, bool loop, float stopAfter,
                   bool fadeOnStop) override
    {
        mSounds.push_back({name, 0.0f, loop, stopAfter});
        return TLocationD::PlaySound(name, pan, volume, loop, stopAfter, fadeOnStop);
    }
    // Noted when the sound is ordered and not when it is heard, and in a list of its own. Tests
    // can therefore check the planned delays without letting the time pass.
    void PlaySoundDelayed(float delay, const std::string& name, int pan, double volume, bool loop,
                          float stopAfter, bool fadeOnStop) override
    {
        mDelayedSounds.push_back({name, delay, loop, stopAfter});
        TLocationD::PlaySoundDelayed(delay, name, pan, volume, loop, stopAfter, fadeOnStop);
    }
    // The text is kept with its fade, and the base's result is returned unchanged, since callers
    // may use it.
    float ShowMessage(const std::wstring& text, float fade) override
    {
        mMessages.emplace_back(text, fade);
        return TLocationD::ShowMessage(text, fade);
    }
    // Noted before the base method runs, while the item is still in the hand and has the position
    // at which it lay. Items that do not come from the scene are left out.
    void OnItemTaken(bool fromContainer, bool fromScene) override
    {
        if (fromScene && mHeldItem)
            mTakenFromFloor.emplace_back(mHeldItem->msType, mHeldItem->GetPosition());
        TLocationD::OnItemTaken(fromContainer, fromScene);
    }
    // Only the sounds played at once, in their order. Delayed ones are read from mDelayedSounds
    // directly.
    std::vector<std::string> SoundNames() const
    {
        std::vector<std::string> names;
        for (const Sound& sound : mSounds)
            names.push_back(sound.name);
        return names;
    }
    int SoundCount(const std::string& name) const
    {
        return int(std::count_if(mSounds.begin(), mSounds.end(),
                                 [&name](const Sound& s) { return s.name == name; }));
    }
    // Looks through everything noted since the list was last cleared, and not at what the box
    // shows now. A test that wants to know whether one action gave a message clears the list
    // first.
    bool Shown(const std::wstring& text) const
    {
        return std::any_of(mMessages.begin(), mMessages.end(),
                           [&text](const auto& m) { return m.first == text; });
    }
    // The image of that path in the scene shows.
    static bool Visible(Scene& scene, const std::string& path)
    {
        // A path without a clip, or a clip that holds something other than an image, counts as not
        // visible.
        const std::shared_ptr<ClipBase> clip = scene.FindObject(path);
        const auto image = clip ? std::dynamic_pointer_cast<TImageExRenderable>(clip->GetContent()) : nullptr;
        return image && image->IsVisible();
    }
    // Prepares a state by making an image visible. The faces of D2 take a visible ruby image to
    // mean that the socket is full, so this fills a socket without using a ruby.
    static void Show(Scene& scene, const std::string& path)
    {
        const std::shared_ptr<ClipBase> clip = scene.FindObject(path);
        const auto image = clip ? std::dynamic_pointer_cast<TImageExRenderable>(clip->GetContent()) : nullptr;
        ASSERT_TRUE(image) << path;
        image->SetVisible(true);
    }
    // Gives null when the clip is missing or holds no fader of this kind.
    static std::shared_ptr<TFaderInf> FaderAt(Scene& scene, const std::string& path)
    {
        const std::shared_ptr<ClipBase> clip = scene.FindObject(path);
        return clip ? std::dynamic_pointer_cast<TFaderInf>(clip->GetContent()) : nullptr;
    }
    // Puts an item into the hand directly. Nothing is noted as taken, because the location's own
    // way of taking items is not used.
    void Hold(std::shared_ptr<Item> item) { mHeldItem = std::move(item); }
    std::vector<Sound> mSounds;
    std::vector<Sound> mDelayedSounds;
    std::vector<std::pair<std::wstring, float>> mMessages;
    // The kind of each item and the place where it lay when it was taken, oldest first. Tests
    // compare the whole list, so an extra item counts as a failure too.
    std::vector<std::pair<std::string, LumeVector2>> mTakenFromFloor;
};

// The pending calls of the location's command list (untracked and tracked
// alike) bound to that registered handler.
std::size_t LocationDPendingCalls(TLocationD& location, const std::string& handler)
{
    // Finished commands may still stand in the list and are passed over. A stopped command has
    // lost its function, so its name no longer matches and it is not counted either.
    std::size_t count = 0;
    for (const std::shared_ptr<TCommand>& command : location.GetCommandManager().GetCommands())
        if (command && !command->IsFinished() && BoundHandlerName(command->GetFunction()) == handler)
            ++count;
    return count;
}

// Adds the noting location and a way to start in a chosen sub-scene. The tests of D2, D3 and the
// ambient animations use it directly, and the tests of D1 build on it.
class LocationDHallTest : public LocationDTest {
protected:
    std::shared_ptr<NotingLocationD> ArriveNoting()
    {
        return std::static_pointer_cast<NotingLocationD>(Arrive(std::make_shared<NotingLocationD>(&mApp)));
    }
    // D arrived and switched to the sub-scene, its sounds and messages forgotten.
    std::shared_ptr<NotingLocationD> ArriveIn(TakeUseGamesBase::sSubGame& (TLocationD::*sub)())
    {
        // Arrives through the noting kind, so whatever the set-up plays and shows is noted too.
        // That is why the lists are emptied before the location is returned.
        std::shared_ptr<NotingLocationD> location = ArriveNoting();
        // The bar has turned back to the inventory after the set-up's last switch.
        if (RecordingMenu* bar = Bar(*location))
            bar->EndModeChange();
        // The sub-scene is passed as a pointer to a member function, because the location it
        // belongs to does not exist yet when the caller chooses. With D1 this changes nothing, as
        // D1 is current after the set-up.
        location->GoToSubScene(((*location).*sub)());
        if (RecordingMenu* bar = Bar(*location))
            bar->EndModeChange();
        location->mSounds.clear();
        location->mDelayedSounds.clear();
        location->mMessages.clear();
        return location;
    }
    // The red kind comes from the first of the ruby records. A fresh item is made for every use,
    // since a face or a fire that accepts a ruby takes it from the caller.
    static std::shared_ptr<Item> Ruby(TLocationD& location, bool black)
    {
        return location.CreateItemFromDef(black ? TLocationD::kBlackRuby.Names()
                                                : TLocationD::kRubies[0].Names());
    }
};

TEST_F(LocationDHallTest, FacesTakeBlackRubiesAndGiveRedOnesBack)
{
    // One use of a ruby on a face: the sockets filled before, the colour used, the answer, and
    // what is seen at once and 3 s later. The offsets are in pixels from the face's position.
    struct Case {
        const char* name;
        const char* face;
        // Images shown before the ruby is used.
        std::vector<const char*> before;
        bool black;
        eUseResult answer;
        bool consumed;
        // Images shown right after the use.
        std::vector<const char*> after;
        // The message at once, if any.
        const wchar_t* message;
        // Red rubies given back at once, and 3 s later (x offsets from the face).
        std::vector<int> atOnce;
        std::vector<int> later;
    };
    // Face4 has one socket and Face2 has two. A red ruby in Face4 comes back after 3 s. In Face2
    // the first red stays in place, a second sends both back 8 px to either side, and a black one
    // pushes a waiting red out at once.
    const Case cases[] = {
        {"red on Face4 with a black in its socket",
         "Face4",
         {"_root.Face4.black1"},
         false,
         eUseNotTaken,
         false,
         {"_root.Face4.black1"},
         nullptr,
         {},
         {}},
        {"red on Face4", "Face4", {}, false, eUseWarning, true, {"_root.Face4.red1"}, nullptr, {}, {0}},
        {"black on Face4",
         "Face4",
         {},
         true,
         eUseUsed,
         true,
         {"_root.Face4.black1"},
         L"The black ruby fits.",
         {},
         {}},
        {"black on a full Face4",
         "Face4",
         {"_root.Face4.black1"},
         true,
         eUseNotTaken,
         false,
         {},
         nullptr,
         {},
         {}},
        {"red on Face2 with a black",
         "Face2",
         {"_root.Face2.black1"},
         false,
         eUseWarning,
         false,
         {},
         L"The big face will not take a red ruby.",
         {},
         {}},
        {"first red in Face2 stays",
         "Face2",
         {},
         false,
         eUseWarning,
         true,
         {"_root.Face2.red1"},
         nullptr,
         {},
         {}},
        {"second red in Face2",
         "Face2",
         {"_root.Face2.red1"},
         false,
         eUseWarning,
         true,
         {"_root.Face2.red1", "_root.Face2.red2"},
         nullptr,
         {},
         {-8, 8}},
        {"black into Face2 pushes the red out",
         "Face2",
         {"_root.Face2.red1"},
         true,
         eUseUsed,
         true,
         {"_root.Face2.black1"},
         L"The black ruby fits.",
         {0},
         {}},
        {"second black into Face2",
         "Face2",
         {"_root.Face2.black1"},
         true,
         eUseUsed,
         true,
         {"_root.Face2.black1", "_root.Face2.black2"},
         L"The black ruby fits.",
         {},
         {}},
        {"black into a full Face2",
         "Face2",
         {"_root.Face2.black1", "_root.Face2.black2"},
         true,
         eUseNotTaken,
         false,
         {},
         nullptr,
         {},
         {}},
    };
    // All six socket images are looked at in every case, so a change in a socket or a face that
    // should be untouched is seen as well.
    const std::vector<std::string> images = {"_root.Face4.red1", "_root.Face4.black1", "_root.Face2.red1",
                                             "_root.Face2.red2", "_root.Face2.black1", "_root.Face2.black2"};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Every case starts with a new location, because the sockets, pending returns and closed
        // objects of the one before would change the outcome.
        const std::shared_ptr<NotingLocationD> location = ArriveIn(&TLocationD::D2);
        Scene& scene = *location->D2().mScene;
        for (const char* path : c.before)
            NotingLocationD::Show(scene, path);
        const std::shared_ptr<ActiveObject> face = Object(location->D2(), c.face);
        ASSERT_TRUE(face && face->mOnUse);
        std::shared_ptr<Item> ruby = Ruby(*location, c.black);
        ASSERT_TRUE(ruby);
        // The ruby is passed by reference. A handler that uses it up empties the pointer, and that
        // is how the next line tells consumed from refused.
        EXPECT_EQ(face->mOnUse(*face, ruby), c.answer);
        EXPECT_EQ(!ruby, c.consumed);
        // The sound comes first, whatever the answer (a ruby given back at once then sounds its pick-up).
        ASSERT_FALSE(location->mSounds.empty());
        EXPECT_EQ(location->mSounds.front().name, "SOUND_D_RUBY_INTO_MASK");
        EXPECT_EQ(location->SoundCount("SOUND_D_RUBY_INTO_MASK"), 1);
        for (const std::string& path : images) {
            // An image should show if the case lists it, or if it was there before and the ruby
            // was refused. A black ruby on a full Face4 leaves the old black showing. A black one
            // in Face2 is consumed, so the red image that it pushed out must be hidden.
            const bool shown =
                std::find(c.after.begin(), c.after.end(), path) != c.after.end() ||
                (!c.consumed && std::find(c.before.begin(), c.before.end(), path) != c.before.end());
            EXPECT_EQ(NotingLocationD::Visible(scene, path), shown) << path;
        }
        if (c.message != nullptr)
            EXPECT_TRUE(location->Shown(c.message));
        const LumeVector2 at = face->GetPosition();
        const auto returned = [&location, &at](const std::vector<int>& offsets) {
            std::vector<std::pair<std::string, LumeVector2>> expected;
            // Items are put down at whole pixels: the position is cut to an integer before the
            // offset is added. A face at x 412.7 with offset -8 gives 404. The list is compared in
            // order, so the ruby on the left comes first.
            for (const int dx : offsets)
                expected.emplace_back("Ruby", LumeVector2(float(int(at.x) + dx), float(int(at.y))));
            EXPECT_EQ(location->mTakenFromFloor, expected);
        };
        returned(c.atOnce);
        // Emptied so that the check 3 s later sees only the rubies that come back late.
        location->mTakenFromFloor.clear();
        // A late return is what marks a rejected ruby. The first red in Face2 has none, so there
        // the face and the way back stay open.
        const bool rejected = !c.later.empty();
        EXPECT_EQ(face->IsActive(), !rejected);
        EXPECT_EQ(location->mD2GotoD1->IsActive(), !rejected) << "the way back waits for the ruby";
        // Until the ruby is back the face is closed and D2 cannot be left through the way to D1.
        // The fires show their text for a burning ruby in the meantime, and the face explains why
        // it refuses red.
        if (rejected) {
            for (const std::shared_ptr<ActiveObject>& slot : location->mFireSlots)
                EXPECT_EQ(slot->GetMessageText(), L"The ruby is burning. Let the fire do its work.");
            EXPECT_EQ(face->GetMessageText(),
                      std::string(c.face) == "Face4" ? L"The small face will not take a red ruby." : L"The big face will not take a red ruby.");
        }
        // The times are reached in small steps of 0.01 s: 1.95 s is just before the message and
        // 2.05 s just after it, then 2.95 s and 3.05 s stand on either side of the return.
        Run(195);
        EXPECT_FALSE(location->Shown(L"A red ruby does not fit here."));
        Run(10);
        if (rejected) {
            ASSERT_FALSE(location->mMessages.empty());
            EXPECT_EQ(location->mMessages.back(), (std::pair<std::wstring, float>(L"A red ruby does not fit here.", 0.5f)));
        }
        Run(90);
        EXPECT_TRUE(location->mTakenFromFloor.empty()) << "not before 3 s";
        Run(10);
        returned(c.later);
        // Checked for every case, so the accepted rubies must not have closed anything either.
        EXPECT_TRUE(face->IsActive());
        EXPECT_TRUE(location->mD2GotoD1->IsActive());
        // The sockets are free again and the next ruby meets an empty face.
        if (rejected)
            for (const char* path : c.after)
                EXPECT_FALSE(NotingLocationD::Visible(scene, path)) << path << " is empty again";
        DropLocation();
    }
}

TEST_F(LocationDHallTest, TheThirdBlackRubyOpensTheDoorsAndTheCubbiesAfterFourAndAHalfSeconds)
{
    // Follows the door of D2 from two black rubies, which must do nothing, to the third one, which
    // starts everything at fixed times.
    const std::shared_ptr<NotingLocationD> location = ArriveIn(&TLocationD::D2);
    Scene& scene = *location->D2().mScene;
    const std::shared_ptr<ActiveObject> face4 = Object(location->D2(), "Face4");
    const std::shared_ptr<ActiveObject> face2 = Object(location->D2(), "Face2");
    // The small glows are set going first, so that their loop is something the third ruby can end.
    for (int i = 1; i <= 5; ++i)
        location->Fade("_root.GlowEyes" + std::to_string(i), 0.0f, true);
    const LumeVector2 doorsAt = scene.FindTransform("_root.Doors")->GetPosition();
    // Two blacks leave the doors shut: the check waits for all three.
    for (const std::shared_ptr<ActiveObject>& face : {face4, face2}) {
        std::shared_ptr<Item> black = Ruby(*location, true);
        ASSERT_EQ(face->mOnUse(*face, black), eUseUsed);
    }
    // The check is also called directly with two blacks in place. Five seconds later the doors
    // stand where they were and no gate sound has been ordered, so it can be repeated at any time
    // before the third ruby.
    location->mD2CheckRubys();
    Run(500);
    EXPECT_EQ(scene.FindTransform("_root.Doors")->GetPosition(), doorsAt);
    EXPECT_TRUE(location->mDelayedSounds.empty());

    std::shared_ptr<Item> black = Ruby(*location, true);
    // The second socket of Face2 gets the third black ruby. The use itself runs the check, so it
    // is not called again here.
    ASSERT_EQ(face2->mOnUse(*face2, black), eUseUsed);
    for (int i = 1; i <= 5; ++i) {
        const std::string n = std::to_string(i);
        // The small glow is not cut off: its loop is switched off, so that it runs out by itself,
        // while the big one starts.
        EXPECT_FALSE(NotingLocationD::FaderAt(scene, "_root.GlowEyes" + n)->GetLoop()) << "small glow " << n;
        EXPECT_TRUE(NotingLocationD::FaderAt(scene, "_root.GlowEyesBig" + n)->IsRunning())
            << "big glow " << n;
    }
    // The plates close at once, before the doors move, so they cannot be examined any more.
    EXPECT_FALSE(location->mStonyPlate1->IsActive());
    EXPECT_FALSE(location->mStonyPlate2->IsActive());
    // Both gate sounds are ordered together. The second has a delay of 1.5 s and is stopped after
    // 3.0 s, which adds up to the 4.5 s at which the cubby-holes wake.
    ASSERT_EQ(location->mDelayedSounds.size(), 2u);
    EXPECT_EQ(location->mDelayedSounds[0].name, "SOUND_GATE_MOVE");
    EXPECT_EQ(location->mDelayedSounds[0].delay, 0.5f);
    EXPECT_TRUE(location->mDelayedSounds[0].tracked);
    EXPECT_EQ(location->mDelayedSounds[0].stopAfter, 0.9f);
    EXPECT_EQ(location->mDelayedSounds[1].delay, 1.5f);
    EXPECT_EQ(location->mDelayedSounds[1].stopAfter, 3.0f);
    const std::shared_ptr<TImageExRenderable> top =
        std::dynamic_pointer_cast<TImageExRenderable>(scene.FindObject("_root.Doors.Top")->GetContent());
    ASSERT_TRUE(top);
    EXPECT_EQ(top->GetFader()->GetAlpha(), 1.0f);

    // 4.4 s after the ruby everything is still closed, and at 4.6 s it is open. The cubby-holes
    // and their pointers change together.
    Run(440);
    EXPECT_FALSE(location->mCuby1->IsActive() || location->mCuby2->IsActive()) << "not before 4.5 s";
    EXPECT_FALSE(location->mCuby1Pointer->IsEnabled() || location->mCuby2Pointer->IsEnabled());
    Run(20);
    EXPECT_TRUE(location->mCuby1->IsActive() && location->mCuby2->IsActive());
    EXPECT_TRUE(location->mCuby1Pointer->IsEnabled() && location->mCuby2Pointer->IsEnabled());
    EXPECT_NEAR(top->GetFader()->GetAlpha(), 0.0f, 1e-3f);
    const LumeVector2 sunk = scene.FindTransform("_root.Doors")->GetPosition();
    EXPECT_NEAR(sunk.x, doorsAt.x, 1e-3f);
    // Only y changes, by 330 px. As y grows downwards on the screen, the doors have sunk.
    EXPECT_NEAR(sunk.y - doorsAt.y, 330.0f, 0.5f);
    DrawWindowPng((mEnvironment.Path() / "location-d-doors-open.png").string());
    DropLocation();
}

TEST_F(LocationDHallTest, ACubbyOpensOnlyWhenItsMinigameIsWon)
{
    // Both cubby-holes go through the same steps, so the case holds pointers to members for the
    // object, its pointer, its hint and the handler for the end of its game. The game itself needs
    // a function, as the two have different types.
    struct Case {
        const char* cubby;
        std::shared_ptr<ActiveObject> TLocationD::*object;
        std::shared_ptr<MinigamePointer> TLocationD::*pointer;
        std::shared_ptr<TakeUseGamesBase::cHintBase> TLocationD::*hint;
        void (TLocationD::*finish)(bool);
        std::function<std::shared_ptr<Widget>(TLocationD&)> game;
        const char* teeth;
        const char* place;
    };
    const Case cases[] = {
        {"Cuby1", &TLocationD::mCuby1, &TLocationD::mCuby1Pointer, &TLocationD::mCuby1Hint,
         &TLocationD::mD2Game1Win, [](TLocationD& d) -> std::shared_ptr<Widget> { return d.mRiddleGame; },
         "_root.teeth1", "_root.Wheel1"},
        {"Cuby2", &TLocationD::mCuby2, &TLocationD::mCuby2Pointer, &TLocationD::mCuby2Hint,
         &TLocationD::mD2Game2Win,
         [](TLocationD& d) -> std::shared_ptr<Widget> { return d.mTwoMatchingGame; }, "_root.teeth2",
         "_root.Wheel2"},
    };
    // D is shown again once the minigame has left the stack.
    mApp.mActivateAfterRemoval = true;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.cubby);
        const std::shared_ptr<NotingLocationD> location = ArriveIn(&TLocationD::D2);
        // The cubby-holes are opened directly, so the three rubies are not needed here.
        location->mD2EnableCubbys();
        const std::shared_ptr<ActiveObject> cubby = (*location).*c.object;
        ASSERT_TRUE(cubby && cubby->mOnClick);
        // The fifth character of the name is the cubby-hole's digit: "Cuby2" gives '2' and so the
        // handler mD2Cubby2Click.
        EXPECT_EQ(BoundHandlerName(cubby->mOnClick),
                  std::string("TLocationD::mD2Cubby") + c.cubby[4] + "Click");

        // The click makes the game and pushes it after the fade, over D.
        cubby->mOnClick(*cubby);
        // The game exists as soon as the handler returns, but it is put on the stack only after
        // the fade, which is why time passes before the screens are read.
        const std::shared_ptr<Widget> game = c.game(*location);
        ASSERT_TRUE(game);
        Run(150);
        ASSERT_FALSE(mApp.mScreens.empty());
        EXPECT_EQ(mApp.mScreens.back(), game);
        // Lost or left: nothing changes.
        mApp.RemoveScreenLater(game.get());
        Run(10);
        ((*location).*c.finish)(false);
        Run(10);
        // After a lost game the cubby-hole can still be clicked, its pointer still shows and no
        // wheel has been given.
        EXPECT_TRUE(cubby->IsActive());
        EXPECT_TRUE(((*location).*c.pointer)->IsEnabled());
        EXPECT_TRUE(location->mTakenFromFloor.empty());
        // The next click opens the same game again.
        cubby->mOnClick(*cubby);
        // The location keeps the game it made and shows that same object again instead of making a
        // new one.
        EXPECT_EQ(c.game(*location), game);
        Run(150);
        mApp.RemoveScreenLater(game.get());
        Run(10);

        // Won: the pointer goes, the cubby closes, and 0.01 s later the teeth fade and the wheel is taken.
        ((*location).*c.finish)(true);
        // The pointer and the cubby-hole close within the call itself. The wheel comes one command
        // later, so right after the call nothing has been taken yet.
        EXPECT_FALSE(((*location).*c.pointer)->IsEnabled());
        EXPECT_FALSE(cubby->IsActive());
        EXPECT_TRUE(location->mTakenFromFloor.empty());
        Run(2);
        // The wheel lies at a clip of the scene made for it, again cut to whole pixels when it is
        // put down.
        const LumeVector2 place = location->D2().mScene->FindObject(c.place)->GetWorldPosition();
        ASSERT_EQ(location->mTakenFromFloor.size(), 1u);
        EXPECT_EQ(location->mTakenFromFloor[0].first, "Wheel");
        EXPECT_EQ(location->mTakenFromFloor[0].second, LumeVector2(float(int(place.x)), float(int(place.y))));
        // The wheel is put on the floor and taken from there, so it goes through the same count as
        // a wheel picked up by the player.
        EXPECT_EQ(location->miWheelsPicked, 1);
        // The hint for this cubby-hole started with a count of 99 clicks. Setting it to 0 means
        // that it is not suggested again.
        EXPECT_EQ(((*location).*c.hint)->GetCount(), 0);
        Run(20);
        const auto teeth = std::dynamic_pointer_cast<TImageExRenderable>(
            location->D2().mScene->FindObject(c.teeth)->GetContent());
        ASSERT_TRUE(teeth);
        EXPECT_NEAR(teeth->GetFader()->GetAlpha(), 0.0f, 1e-3f);
        DropLocation();
    }
}

TEST_F(LocationDHallTest, EachObservableOfD2IsRevealedOnce)
{
    // One first click on an observable, with the observation tutorial completed or not, and the
    // message it should give. The skeleton's text depends on the tutorial, that of the reliefs
    // does not.
    struct Case {
        const char* object;
        bool tutorialDone;
        const wchar_t* message;
    };
    const Case cases[] = {
        {"Skeleton", false, L"This skeleton is worth a closer look."}, {"Skeleton", true, L"An old skeleton. Its hand still points at the wall."},
        {"Reliefs", false, L"The reliefs show faces with empty eyes."},    {"StonyPlate1", false, L"The reliefs show faces with empty eyes."},
        {"StonyPlate2", true, L"The reliefs show faces with empty eyes."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.object) + (c.tutorialDone ? " after the tutorial" : ""));
        const std::shared_ptr<PlayerProfile> profile = UseProfile();
        const std::shared_ptr<NotingLocationD> location = ArriveIn(&TLocationD::D2);
        // The completion is written after the arrival, so the skeleton's handler has to ask the
        // profile at the time of the click.
        if (c.tutorialDone)
            profile->AddCompleted(TLocationD::kObservationTutorial);
        const std::shared_ptr<ActiveObject> object = Object(location->D2(), c.object);
        ASSERT_TRUE(object && object->mOnClick);
        const int shows = location->GetMessageBox()->GetShowCount();
        object->mOnClick(*object);
        EXPECT_EQ(location->GetMessageBox()->GetText(), c.message);
        EXPECT_EQ(location->GetMessageBox()->GetShowCount(), shows + 1);
        // The reliefs and both plates are one observable: a second click of any of them shows nothing.
        for (const char* again : {"Skeleton", "Reliefs", "StonyPlate1"}) {
            const std::shared_ptr<ActiveObject> other = Object(location->D2(), again);
            // Both sides say whether an object is the skeleton, so only objects of the same
            // observable are clicked again. After the second plate, for example, the reliefs and
            // the first plate are clicked.
            if ((std::string(again) == "Skeleton") == (std::string(c.object) == "Skeleton"))
                other->mOnClick(*other);
        }
        EXPECT_EQ(location->GetMessageBox()->GetShowCount(), shows + 1);
        DropLocation();
    }
}

TEST_F(LocationDHallTest, TheFireHintsAreSetForTwoAndClearedOtherwise)
{
    const std::shared_ptr<TLocationD> location = ArriveD();
    ASSERT_EQ(location->mFireSlots.size(), 8u);
    // The glimmer is switched on by hand, so that it can be seen which of the two calls puts it
    // out.
    for (const std::shared_ptr<ActiveObject>& slot : location->mFireSlots)
        slot->SetGlimmering(true);
    location->mD1ChangeFireHint(2);
    for (const std::shared_ptr<ActiveObject>& slot : location->mFireSlots) {
        EXPECT_EQ(slot->GetMessageText(), L"The ruby is burning. Let the fire do its work.");
        EXPECT_TRUE(slot->IsGlimmering()) << "the glimmer stays while a hint shows";
    }
    // The value 2 sets the text of the burning ruby, and 3 takes the other way: the text goes and
    // the glimmer with it.
    location->mD1ChangeFireHint(3);
    for (const std::shared_ptr<ActiveObject>& slot : location->mFireSlots) {
        EXPECT_TRUE(slot->GetMessageText().empty());
        EXPECT_FALSE(slot->IsGlimmering());
    }
    DropLocation();
}

TEST_F(LocationDHallTest, TheTenButtonsOpenD3sDoorsAndGiveTheWheelAfterTwoSeconds)
{
    // Plays the button search from the click on Cubby to the wheel in the hand. It passes through
    // each change of the bar, the list and the doors that the player would cause.
    const std::shared_ptr<NotingLocationD> location = ArriveIn(&TLocationD::D3);
    ASSERT_NE(Bar(*location), nullptr);
    RecordingMenu& bar = *Bar(*location);
    bar.EndModeChange();
    // Emptied after the last turn has ended, so that the record holds only what the click on Cubby
    // orders.
    bar.mModeCalls.clear();
    Scene& scene = *location->D3().mScene;
    const std::shared_ptr<ActiveObject> cubby = Object(location->D3(), "Cubby");
    ASSERT_TRUE(cubby && cubby->mOnClick);
    cubby->mOnClick(*cubby);

    // The cubby and the paintings close for the time of the search, so that only the buttons react
    // in D3.
    EXPECT_FALSE(cubby->IsActive());
    for (const std::shared_ptr<ActiveObject>& painting : location->mPaintings)
        EXPECT_FALSE(painting->IsActive());
    EXPECT_TRUE(location->Shown(L"Search the room for the hidden buttons."));
    ASSERT_TRUE(location->mHOList);
    // The location lets go of its list with the tenth button. This second pointer keeps it alive,
    // so that its finished state can still be read.
    const std::shared_ptr<HiddenObjectsList> list = location->mHOList;
    EXPECT_TRUE(list->IsRunning());
    EXPECT_EQ(list->mFoundColor, Color(150, 150, 200, 255));
    EXPECT_EQ(list->mColor, Color(0, 0, 0, 255));
    std::vector<std::string> types;
    // The shown name of each kind is a text of the scene, looked up under the kind's own name.
    for (const HiddenObjectsList::sHiddenType& kind : list->GetTypes()) {
        types.push_back(kind.mType);
        EXPECT_EQ(kind.mName, scene.GetWString(kind.mType.c_str(), L"?"));
    }
    // The order of the list is fixed but not by number, and the player reads the names in this
    // order.
    EXPECT_EQ(types, (std::vector<std::string>{"Button1", "Button8", "Button5", "Button9", "Button3",
                                               "Button7", "Button2", "Button4", "Button6", "Button10"}));
    EXPECT_FALSE(location->GetInventory()->IsActive());
    // The major hint turns the bar to mode 0 first; the search then turns it to its list.
    ASSERT_FALSE(bar.mModeCalls.empty());
    EXPECT_EQ(bar.mModeCalls.back(), "ChangeMode 1");
    bar.EndModeChange();
    EXPECT_TRUE(list->IsActive());
    // The location keeps one button in a pointer of its own, and it has to be the live object of
    // the scene.
    EXPECT_EQ(location->mLastButton, Object(location->D3(), "Button10"));

    // Each button sinks 4 px sideways and 2 px down towards the centre, lights and is struck off.
    EXPECT_EQ(TLocationD::ButtonGlowPath("Button7"), "_root.ButtonGlow7.glow");
    EXPECT_EQ(TLocationD::ButtonGlowPath("Button10"), "_root.ButtonGlow10.glow");
    // Nine of the ten are pressed here. The tenth is left for the part below, because it alone
    // opens the doors.
    for (int i = 1; i <= 9; ++i) {
        const std::string name = "Button" + std::to_string(i);
        SCOPED_TRACE(name);
        const std::shared_ptr<ActiveObject> button = Object(location->D3(), name);
        ASSERT_TRUE(button && button->mOnClick);
        EXPECT_EQ(BoundHandlerName(button->mOnClick), "TLocationD::mD3ButtonClick");
        const LumeVector2 at = scene.FindObject("_root." + name)->GetWorldPosition();
        button->mOnClick(*button);
        EXPECT_FALSE(button->IsActive());
        Run(60);
        const LumeVector2 now = scene.FindObject("_root." + name)->GetWorldPosition();
        // The direction depends on the half of the screen, divided at 512 and 384. A button at
        // (700, 200) ends at (696, 202), and one at (300, 500) ends at (304, 498).
        EXPECT_NEAR(now.x - at.x, at.x >= 512.0f ? -4.0f : 4.0f, 0.1f);
        EXPECT_NEAR(now.y - at.y, at.y < 384.0f ? 2.0f : -2.0f, 0.1f);
        EXPECT_TRUE(NotingLocationD::FaderAt(scene, "_root." + name + ".on")->IsRunning());
        EXPECT_TRUE(NotingLocationD::FaderAt(scene, TLocationD::ButtonGlowPath(name))->IsRunning());
        // Sound and list go on with each button in step: after the third press there have been
        // three sounds and seven names remain.
        EXPECT_EQ(location->SoundCount("SOUND_D_HO_BUTTON_PRESS"), i);
        EXPECT_EQ(list->GetRemaining(), 10 - i);
    }
    DrawWindowPng((mEnvironment.Path() / "location-d-buttons-pressed.png").string());
    EXPECT_TRUE(location->mHOList) << "nine of ten";

    // The tenth opens the doors, gives the wheel and puts the inventory back.
    const LumeVector2 doorsAt = scene.FindTransform("_root.Doors")->GetPosition();
    bar.mModeCalls.clear();
    const std::shared_ptr<ActiveObject> last = Object(location->D3(), "Button10");
    last->mOnClick(*last);
    // The counter reaches ten, the search ends, and the location gives up its list at once. The
    // bar is ordered back to the inventory in the same click.
    EXPECT_EQ(location->miButtonsPressed, 10);
    EXPECT_FALSE(location->mHOList);
    EXPECT_TRUE(list->IsFinished());
    EXPECT_EQ(bar.mModeCalls, (std::vector<std::string>{"ChangeMode 0"}));
    bar.EndModeChange();
    EXPECT_TRUE(location->GetInventory()->IsActive());
    EXPECT_EQ(location->SoundCount("SOUND_D_CUBBY_OPEN"), 1);
    std::shared_ptr<Item> wheel;
    // The wheel is already placed when the doors begin to move. It is looked for in the container,
    // because nothing has taken it yet.
    for (const std::shared_ptr<BaseObject>& object : location->D3().mObjectsContainer->GetObjects())
        if (const auto item = std::dynamic_pointer_cast<Item>(object); item && item->msType == "Wheel")
            wheel = item;
    ASSERT_TRUE(wheel);
    EXPECT_FALSE(location->TakeItem(wheel.get())) << "behind the doors for 2 s";
    // Tried again at 1.95 s and at 2.05 s. A refused attempt must leave the wheel where it is, or
    // the last one could not succeed.
    Run(195);
    EXPECT_FALSE(location->TakeItem(wheel.get()));
    Run(10);
    // The doors slide 65 px to the left within the same two seconds.
    EXPECT_NEAR(scene.FindTransform("_root.Doors")->GetPosition().x - doorsAt.x, -65.0f, 0.5f);
    EXPECT_TRUE(location->TakeItem(wheel.get()));
    EXPECT_EQ(location->miWheelsPicked, 1);
    DropLocation();
}

// --- The ambient animations ---------------------------------------------------------------------

TEST_F(LocationDHallTest, TheShadowWalksTwoHundredFortyPixelsAndTurnsAHundredDegreesFromItsSecondCall)
{
    const std::shared_ptr<NotingLocationD> location = ArriveIn(&TLocationD::D1);
    const std::shared_ptr<TTransform> shadow = location->D1().mScene->FindTransform("_root.Shadow");
    ASSERT_TRUE(shadow);
    // The first call only schedules the next.
    location->GetCommandManager().Clear();
    // With the pending command gone the location is in the state of a first call: such a call
    // orders the next one and moves nothing.
    location->mShadowCommand.reset();
    const LumeVector2 still = shadow->GetPosition();
    // Nothing may be heard either, since the footsteps belong to a walk.
    location->mMakeMovingShadow();
    EXPECT_TRUE(location->mShadowCommand);
    EXPECT_EQ(shadow->GetPosition(), still);
    EXPECT_TRUE(location->mDelayedSounds.empty());

    // Collects the directions over the six seeds. With one seed only, a walk that goes the same
    // way every time would pass unnoticed.
    std::set<int> directions;
    for (const std::uint32_t seed : {1u, 2u, 3u, 4u, 5u, 6u}) {
        SCOPED_TRACE(seed);
        // A fixed seed makes the random choices repeatable: the direction, the length of the walk
        // and the pause before the next.
        SeedRandom(seed);
        location->mDelayedSounds.clear();
        // A second pointer to the waiting command, since the location replaces its own. It shows
        // that the old call was stopped and will not start an additional chain of walks.
        const std::shared_ptr<TCommand> pending = location->mShadowCommand;
        location->mMakeMovingShadow();
        EXPECT_FALSE(pending->GetFunction()) << "the pending call is stopped";
        EXPECT_NE(location->mShadowCommand, pending);
        EXPECT_GE(location->mShadowCommand->GetDelay(), 7.0f);
        EXPECT_LE(location->mShadowCommand->GetDelay(), 17.0f);
        const LumeVector2 from = shadow->GetPosition();
        const float turnedFrom = shadow->GetRotation();
        // The walk starts at one of two places and ends at the other: from 620 it goes 240 px left
        // to 380, and from 380 it goes right to 620.
        ASSERT_TRUE(from.x == 620.0f || from.x == 380.0f) << from.x;
        const int direction = from.x == 620.0f ? -1 : 1;
        directions.insert(direction);
        // The shadow starts tilted by 50 degrees and ends tilted by 50 degrees the other way,
        // which makes the 100 degrees of the turn.
        EXPECT_NEAR(std::abs(turnedFrom), 50.0f, 1e-3f);
        // Footsteps from 0, every 0.5 s while the walk lasts (1 to 3 s).
        ASSERT_GE(location->mDelayedSounds.size(), 2u);
        ASSERT_LE(location->mDelayedSounds.size(), 6u);
        // A walk of 1 s has steps at 0 and 0.5 s, which gives the lower bound of 2. One of 3 s has
        // its last step at 2.5 s, which gives 6.
        for (std::size_t step = 0; step < location->mDelayedSounds.size(); ++step) {
            EXPECT_EQ(location->mDelayedSounds[step].name, "SOUND_D_FOOTSTEP");
            EXPECT_EQ(location->mDelayedSounds[step].delay, 0.5f * float(step));
            EXPECT_FALSE(location->mDelayedSounds[step].tracked);
        }
        // 3.1 s is longer than the longest walk, so the end position is reached whatever the seed
        // chose.
        Run(310);
        const LumeVector2 to = shadow->GetPosition();
        EXPECT_NEAR(to.x - from.x, 240.0f * float(direction), 0.5f);
        EXPECT_NEAR(to.y, from.y, 1e-3f);
        EXPECT_NEAR(std::abs(shadow->GetRotation() - turnedFrom), 100.0f, 0.2f);
        // The end angle is the negative of the start angle, which also proves the direction of the
        // turn and not only its size.
        EXPECT_NEAR(shadow->GetRotation(), -turnedFrom, 0.2f);
    }
    EXPECT_EQ(directions.size(), 2u) << "both ways were walked";
    DropLocation();
}

TEST_F(LocationDHallTest, TheGlowWormFliesArcsThatBendEachWayInTurn)
{
    const std::shared_ptr<TLocationD> location = ArriveD();
    // The set-up has started a flight of its own. It is removed, so that only the one started
    // below moves the worm.
    location->GetCommandManager().Clear();
    const std::shared_ptr<TTransform> worm = location->D1().mScene->FindTransform("_root.GlowWorm");
    ASSERT_TRUE(worm);
    const std::vector<LumeVector2> points = location->mGlowWormPath;
    ASSERT_EQ(points.size(), 20u);
    location->mMakeGlowWorm();
    EXPECT_EQ(worm->GetPosition(), points[0]);
    // 2.99 s pass and the worm must still stand at the first point. One more step brings it to the
    // start of the flight at 3 s.
    Run(299);
    EXPECT_EQ(worm->GetPosition(), points[0]) << "the flight starts 3 s later";
    Run(1);
    // Halfway along each of the first four legs the worm stands off the chord
    // by the sagitta of a radius of 0.85 x the leg, on alternating sides.
    float legStart = 0.0f;
    // Holds the signed distance of the leg before. Two legs that bend to different sides give a
    // negative product.
    float previousSide = 0.0f;
    for (int leg = 1; leg <= 4; ++leg) {
        SCOPED_TRACE(leg);
        const LumeVector2 d(points[leg].x - points[leg - 1].x, points[leg].y - points[leg - 1].y);
        const float length = std::sqrt(d.x * d.x + d.y * d.y);
        // The time for a leg comes from a path built here with the same kind of arguments: a
        // radius of 0.85 times the leg, bending one way on odd legs and the other way on even
        // ones.
        const float duration = CirclePath(d, length * 0.85f, 25.0f, leg % 2 == 1, true).GetDuration();
        // Times are rounded to steps from the running total and not leg by leg, so the errors do
        // not add up. With a start at 4.0 s and a leg of 2.5 s, halfway is step 525 and 125 steps
        // are run.
        const int halfway = int(std::lround((legStart + duration / 2.0f) * 100.0f));
        const int elapsed = int(std::lround(legStart * 100.0f));
        Run(halfway - elapsed);
        const LumeVector2 p(worm->GetPosition().x - points[leg - 1].x,
                            worm->GetPosition().y - points[leg - 1].y);
        // The cross product divided by the length of the leg is the distance from the straight
        // line, and its sign tells the side.
        const float cross = (d.x * p.y - d.y * p.x) / length;
        // The height of an arc over its chord is r minus the root of r squared less half the chord
        // squared. With r = 0.85 of the leg it is 0.85 - 0.687, so a leg of 100 px bends out by
        // about 16.3 px.
        const float sagitta = length * (0.85f - std::sqrt(0.85f * 0.85f - 0.25f));
        EXPECT_NEAR(std::abs(cross), sagitta, 0.02f * length + 1.0f);
        if (leg > 1)
            EXPECT_LT(cross * previousSide, 0.0f) << "the bend changes side";
        previousSide = cross;
        legStart += duration;
        // Runs the second half, again as a difference of rounded totals, so the worm stands at the
        // next point when the next leg is measured.
        Run(int(std::lround(legStart * 100.0f)) - halfway);
    }
    // Starting a flight also orders the next one, and exactly one is waiting.
    EXPECT_EQ(LocationDPendingCalls(*location, "TLocationD::mMakeGlowWorm"), 1u);
    DropLocation();
}

TEST_F(LocationDHallTest, EyesOpenInD2AndD3OnlyAndStopForGoodWithoutTheirImages)
{
    struct Case {
        const char* name;
        bool images;
    };
    // Once loaded the images stay in the resources: the case without them comes first.
    for (const Case& c : {Case{"without images", false}, Case{"with images", true}}) {
        SCOPED_TRACE(c.name);
        if (c.images)
            LoadSolidImages("MacroDEyes", {{"IMAGE_MACRO_D_EYES", 20, 20, 0xFF808080u},
                                           {"IMAGE_MACRO_D_EYES_2", 20, 20, 0xFF808080u}});
        // The log is captured from before the arrival, since the set-up may already write the line
        // about the missing pictures.
        CapturedLog log;
        const std::shared_ptr<NotingLocationD> location = ArriveIn(&TLocationD::D1);
        // Counts lines that equal this text in full, so its wording and letters have to match what
        // the location writes.
        const auto missingLines = [&log] {
            return std::count(log.Lines().begin(), log.Lines().end(),
                              "Nie mogę załadować obrazków dla pEyes");
        };
        // The set-up's run met D3 current (its last scene before the return to D1).
        EXPECT_EQ(missingLines(), c.images ? 0 : 1);
        location->GetCommandManager().Clear();
        // The loop goes over a copy of the list, as cancelling a command can change the list that
        // is being walked through.
        for (const std::shared_ptr<TCommand>& command :
             std::vector<std::shared_ptr<TCommand>>(location->GetTrackedCommands()))
            location->CancelCommand(command);
        // In D1 a run only queues the next.
        location->mMakeEyes();
        // In D1 there are no eyes to open, but the chain has to go on, or they would not appear
        // after a later switch.
        EXPECT_EQ(LocationDPendingCalls(*location, "TLocationD::mMakeEyes"), 1u);

        location->GoToSubScene(location->D2());
        location->GetCommandManager().Clear();
        // The random source is set twice to the same value: the first draw tells the test which of
        // the three clips will be chosen, and after the second the location draws the same number.
        // The remainder by 3 plus 1 gives 1 to 3.
        RuntimeSrand(7);
        const int n = RuntimeRand() % 3 + 1;
        RuntimeSrand(7);
        location->mMakeEyes();
        const std::string eyes = "_root.Eyes" + std::to_string(n);
        const auto clip = std::dynamic_pointer_cast<Clip>(location->D2().mScene->FindObject(eyes));
        ASSERT_TRUE(clip);
        if (!c.images) {
            // The line from the set-up is included in the count, so this run has added none of its
            // own.
            EXPECT_EQ(missingLines(), 1) << "logged once";
            // A run that finds no pictures does not order another, as the pictures would be
            // missing the next time as well.
            EXPECT_EQ(LocationDPendingCalls(*location, "TLocationD::mMakeEyes"), 0u) << "no next run";
            EXPECT_FALSE(clip->FindChild(std::string("Img")));
            DropLocation();
            continue;
        }
        EXPECT_EQ(LocationDPendingCalls(*location, "TLocationD::mMakeEyes"), 1u);
        const std::shared_ptr<ClipBase> img = clip->FindChild(std::string("Img"));
        const std::shared_ptr<ClipBase> glint = clip->FindChild(std::string("Fader"));
        ASSERT_TRUE(img && glint);
        const auto fader = std::dynamic_pointer_cast<TFaderInf>(glint->GetContent());
        ASSERT_TRUE(fader);
        // The eyes appear first without their glint. The fader is there but is started only half a
        // second later, so at 0.55 s it runs.
        EXPECT_FALSE(fader->IsRunning());
        EXPECT_EQ(fader->GetRiseTime(), 0.25f);
        EXPECT_EQ(fader->GetFallTime(), 0.25f);
        Run(55);
        EXPECT_TRUE(fader->IsRunning()) << "the glint lights at 0.5 s";
        // A second run in the same clip replaces the eyes.
        RuntimeSrand(7);
        // The seed is set once more, so that the same clip is chosen and the old eyes are there to
        // be replaced.
        location->mMakeEyes();
        EXPECT_NE(clip->FindChild(std::string("Img")), img);
        DropLocation();
    }
}

TEST_F(LocationDHallTest, AMissingEyesClipSkipsThatRunAndTheNextIsScheduled)
{
    LoadSolidImages("MacroDEyes", {{"IMAGE_MACRO_D_EYES", 20, 20, 0xFF808080u},
                                   {"IMAGE_MACRO_D_EYES_2", 20, 20, 0xFF808080u}});
    const std::shared_ptr<NotingLocationD> location = ArriveIn(&TLocationD::D3);
    location->GetCommandManager().Clear();
    for (const std::shared_ptr<TCommand>& command :
         std::vector<std::shared_ptr<TCommand>>(location->GetTrackedCommands()))
        location->CancelCommand(command);
    Scene& scene = *location->D3().mScene;
    // Eyes an earlier run left are cleared first.
    for (int i = 1; i <= 3; ++i)
        std::dynamic_pointer_cast<Clip>(scene.FindObject("_root.Eyes" + std::to_string(i)))
            ->RemoveAllChildren();
    // The number is drawn in advance from the same seed, which tells the test which clip to take
    // out of the scene.
    RuntimeSrand(11);
    const int n = RuntimeRand() % 3 + 1;
    ASSERT_TRUE(scene.GetRoot()->RemoveChild("Eyes" + std::to_string(n)));
    RuntimeSrand(11);
    location->mMakeEyes();
    // The location must not turn to another clip when the chosen one is missing. The removed clip
    // itself is passed over, as it gives null.
    for (int i = 1; i <= 3; ++i)
        if (const auto clip =
                std::dynamic_pointer_cast<Clip>(scene.FindObject("_root.Eyes" + std::to_string(i))))
            EXPECT_FALSE(clip->FindChild(std::string("Img"))) << "no eyes in another clip";
    // A missing clip is a matter of this one run, unlike missing pictures, so the chain goes on.
    EXPECT_EQ(LocationDPendingCalls(*location, "TLocationD::mMakeEyes"), 1u);
    DropLocation();
}

TEST_F(LocationDHallTest, TheBatFliesThroughItsPlaceholderAndComesBackAfterTenToTwentySecondsMore)
{
    LoadSolidImages("Bat", {{kBatImage, 64, 16, 0xFF808080u}});
    const std::shared_ptr<TLocationD> location = ArriveD();
    location->GetCommandManager().Clear();
    // Without a sprite the next flight has to make one, as the first one does in a new location.
    location->mBat.reset();
    location->mMakeBat();
    ASSERT_TRUE(location->mBat) << "the first flight makes the sprite";
    std::shared_ptr<TCommand> next;
    // The next flight is searched by its handler's name, since other calls may wait in the same
    // list.
    for (const std::shared_ptr<TCommand>& command : location->GetCommandManager().GetCommands())
        if (BoundHandlerName(command->GetFunction()) == "TLocationD::mMakeBat")
            next = command;
    ASSERT_TRUE(next) << "untracked, on the command list";
    // Tracked commands are kept in a separate list of the location. The bat's next flight must not
    // stand there.
    for (const std::shared_ptr<TCommand>& command : location->GetTrackedCommands())
        EXPECT_NE(command, next);
    // The delay holds the time of the flight itself and the pause of at least 10 s, so it has to
    // be more than 10.
    EXPECT_GT(next->GetDelay(), 10.0f);
    DrawWindowPng((mEnvironment.Path() / "bat-flight.png").string());
    EXPECT_EQ(location->D1().mScene->FindObject("_root.Bat")->GetContent(), location->mBat);
    DropLocation();
}

TEST_F(LocationDHallTest, TheSpiderPlaysAgainAfterTenToFifteenSecondsWhicheverSubSceneIsShown)
{
    const std::shared_ptr<TLocationD> location = ArriveD();
    ASSERT_EQ(location->GetCurrentSubGame(), &location->D1());
    // Removes the call that the set-up has ordered, so that the one found below can only come from
    // the play that follows. It works on a copy, as cancelling can change the list.
    for (const std::shared_ptr<TCommand>& command :
         std::vector<std::shared_ptr<TCommand>>(location->GetTrackedCommands()))
        location->CancelCommand(command);
    // D1 is shown, while the spider lives in D2. The play must order the next one all the same, or
    // the spider would stop for good when D2 is left.
    location->mD2PlaySpider();
    std::shared_ptr<TCommand> next;
    for (const std::shared_ptr<TCommand>& command : location->GetTrackedCommands())
        if (BoundHandlerName(command->GetFunction()) == "TLocationD::mD2PlaySpider")
            next = command;
    ASSERT_TRUE(next) << "tracked";
    EXPECT_GE(next->GetDelay(), 10.0f);
    EXPECT_LE(next->GetDelay(), 15.0f);
    DropLocation();
}

// --- Saved pending calls ---------------------------------------------------------------------------

TEST_F(LocationDHallTest, ARubyOnItsWayBackAndTheAmbientLoopsGoOnOnceAfterALoad)
{
    // The pictures of the eyes are needed, because without them their loop ends and could not be
    // found again after the load.
    LoadSolidImages("MacroDEyes", {{"IMAGE_MACRO_D_EYES", 20, 20, 0xFF808080u},
                                   {"IMAGE_MACRO_D_EYES_2", 20, 20, 0xFF808080u}});
    {
        // The block ends the test's hold on the first location before it is dropped, so that the
        // second arrival builds a new one.
        std::shared_ptr<TLocationD> first = ArriveD();
        Bar(*first)->EndModeChange();
        first->GoToSubScene(first->D2());
        const std::shared_ptr<ActiveObject> face = Object(first->D2(), "Face4");
        std::shared_ptr<Item> red = Ruby(*first, false);
        ASSERT_EQ(face->mOnUse(*face, red), eUseWarning);
        // One of the three seconds passes before the save, so the ruby's return is stored with
        // about two seconds to go.
        Run(100);
        first->SaveLocation();
    }
    DropLocation();

    const std::shared_ptr<TLocationD> location = ArriveD();
    ASSERT_EQ(location->GetCurrentSubGame(), &location->D2());
    Bar(*location)->EndModeChange();
    // The way back is still closed after the load. Only the pending return can open it again, so
    // losing that call would lock the player in D2.
    EXPECT_FALSE(location->mD2GotoD1->IsActive());
    // Exactly one must be waiting. None would lose the ruby, and two would give it back twice.
    EXPECT_EQ(LocationDPendingCalls(*location, "TLocationD::mD2ReturnRuby"), 1u);
    for (const char* loop : {"TLocationD::mMakeBat", "TLocationD::mMakeGlowWorm", "TLocationD::mMakeEyes",
                             "TLocationD::mD2PlaySpider"})
        EXPECT_EQ(LocationDPendingCalls(*location, loop), 1u) << loop << " goes on once";
    EXPECT_EQ(LocationDPendingCalls(*location, "TLocationD::mMakeMovingShadow"), 0u) << "it walks in D1 only";
    // Counts the hand as well as the bar, since a ruby that has just come back may be in either.
    const auto rubiesInBar = [&location] {
        int count = location->GetHeldItem() && location->GetHeldItem()->msType == "Ruby" ? 1 : 0;
        for (int place = 0; place < Inventory::kPlaceCount; ++place)
            for (const std::shared_ptr<Item>& item : location->GetInventory()->GetGroup(place).mItems)
                count += item && item->msType == "Ruby" ? 1 : 0;
        return count;
    };
    const int before = rubiesInBar();
    // 2.5 s is more than what was left of the wait, so the return has run and the way is open.
    Run(250);
    EXPECT_TRUE(location->mD2GotoD1->IsActive());
    // It flies into the bar.
    Run(300);
    // Compared with the number before, as the bar may already hold rubies of its own.
    EXPECT_EQ(rubiesInBar(), before + 1) << "the ruby came back";
    DropLocation();
}

// --- The hall of D1 and the departure ----------------------------------------------------------

class LocationDD1Test : public LocationDHallTest {
protected:
    // Makes an item from one of the class's records. It hides the method of the same name in
    // LocationTest, so a fixture that needs the other one has to name that class.
    std::shared_ptr<Item> Made(const LocationBase::ItemRecord& record)
    {
        return mLocation->CreateItemFromDef(record.Names());
    }
    // Looks only in the scene of D1, and gives null when the path leads to no image.
    static std::shared_ptr<TImageExRenderable> Image(TLocationD& location, const std::string& path)
    {
        const std::shared_ptr<ClipBase> clip = location.D1().mScene->FindObject(path);
        return clip ? std::dynamic_pointer_cast<TImageExRenderable>(clip->GetContent()) : nullptr;
    }
    // The item is passed by reference, so the caller sees whether it was consumed. A missing
    // object is reported as a failure and answered like an item that was not taken, so the test
    // can go on.
    eUseResult Use(const char* object, std::shared_ptr<Item>& item)
    {
        const std::shared_ptr<ActiveObject> target = Object(mLocation->D1(), object);
        EXPECT_TRUE(target && target->mOnUse) << object;
        return target && target->mOnUse ? target->mOnUse(*target, item) : eUseNotTaken;
    }
    bool EyesRunning(int n)
    {
        const auto fader =
            NotingLocationD::FaderAt(*mLocation->D1().mScene, "_root.Eyes" + std::to_string(n));
        return fader && fader->IsRunning();
    }
    // The wheels on axes 2 to 4.
    void FillAxes()
    {
        // The first axis is left out, because it has its wheel from the start. The third use here
        // is the one that makes the table ready.
        for (const char* axis : {"Axis2", "Axis3", "Axis4"}) {
            std::shared_ptr<Item> wheel = Made(TLocationD::kWheel);
            ASSERT_EQ(Use(axis, wheel), eUseUsed) << axis;
        }
    }
    std::size_t Logged(const std::string& line) const
    {
        return std::size_t(std::count(mApp.mScreenLog.begin(), mApp.mScreenLog.end(), line));
    }
    // The arrival is made here and not in the constructor, so that a derived fixture can load
    // pictures and register locations in its own constructor first.
    void SetUp() override { mLocation = ArriveIn(&TLocationD::D1); }
    void TearDown() override
    {
        // The test's pointer has to go before DropLocation, or the location would live on through
        // it. The base's part comes last.
        mLocation.reset();
        DropLocation();
        LocationDHallTest::TearDown();
    }
    std::shared_ptr<NotingLocationD> mLocation;
};

TEST_F(LocationDD1Test, ARubyTurnsBlackInThreeSecondsAndTheMacheteTakesItFromNinetyFivePercent)
{
    NotingLocationD& d = *mLocation;
    // Follows one slot of the fire from empty to empty. The ruby changes colour by a cross-fade of
    // two images, and the strength of the black one decides when the machete may take it out.
    const std::shared_ptr<ActiveObject> slot = Object(d.D1(), "Fire1");
    const auto red = Image(d, "_root.Fire1.red");
    const auto black = Image(d, "_root.Fire1.black");
    ASSERT_TRUE(slot && red && black);

    // With no ruby in the slot the machete only gives its text, while an item that means nothing
    // to the fire is not taken at all.
    std::shared_ptr<Item> machete = Made(TLocationD::kMachete);
    EXPECT_EQ(Use("Fire1", machete), eUseWarning) << "no black ruby yet";
    EXPECT_TRUE(d.Shown(L"A blade won't put out the fire."));
    std::shared_ptr<Item> wheel = Made(TLocationD::kWheel);
    EXPECT_EQ(Use("Fire1", wheel), eUseNotTaken);

    std::shared_ptr<Item> ruby = Ruby(d, false);
    ASSERT_EQ(Use("Fire1", ruby), eUseUsed);
    EXPECT_FALSE(ruby) << "consumed";
    EXPECT_EQ(d.SoundCount("SOUND_D_RUBY_INTO_FIRE"), 1);
    // Both images are made visible at once, the red one full and the black one at 0. From there
    // the alphas move in opposite directions for 3 s.
    EXPECT_TRUE(red->IsVisible() && black->IsVisible());
    EXPECT_EQ(red->GetFader()->GetAlpha(), 1.0f);
    EXPECT_EQ(black->GetFader()->GetAlpha(), 0.0f);
    std::shared_ptr<Item> second = Ruby(d, false);
    d.mMessages.clear();
    // The same answer as for a wrong item, but without a text, and the second ruby stays with the
    // player.
    EXPECT_EQ(Use("Fire1", second), eUseWarning) << "the slot is taken";
    EXPECT_TRUE(second);
    EXPECT_TRUE(d.mMessages.empty());

    // 1.95 s and 2.05 s enclose the message, which therefore comes before the change is complete.
    // The end at 3 s is reached by the further second below.
    Run(195);
    EXPECT_FALSE(d.Shown(L"The fire has turned the ruby black.")) << "not before 2 s";
    Run(10);
    ASSERT_TRUE(d.Shown(L"The fire has turned the ruby black."));
    EXPECT_EQ(d.mMessages.back().second, 0.5f);
    EXPECT_EQ(slot->GetMessageText(), L"The ruby is burning. Let the fire do its work.");
    Run(100);
    EXPECT_NEAR(red->GetFader()->GetAlpha(), 0.0f, 1e-3f);
    EXPECT_NEAR(black->GetFader()->GetAlpha(), 1.0f, 1e-3f);

    // The alpha is set by hand to try both sides of the limit. At 0.94 the blade does nothing and
    // the slot stays open, at 0.95 the ruby comes out.
    black->GetFader()->SetAlpha(0.94f);
    EXPECT_EQ(Use("Fire1", machete), eUseWarning);
    EXPECT_TRUE(slot->IsActive()) << "still fading: nothing happens";
    EXPECT_EQ(LocationDPendingCalls(d, "TLocationD::mD1BlackRubyFromFire"), 0u);

    black->GetFader()->SetAlpha(0.95f);
    // The machete is put into the hand, so that it can be checked after the ruby has been taken
    // that it is still there.
    d.Hold(machete);
    EXPECT_EQ(Use("Fire1", machete), eUseWarning);
    // Closed until the ruby has come out, so a second use cannot order the same ruby twice.
    EXPECT_FALSE(slot->IsActive()) << "closed while the ruby comes out";
    EXPECT_EQ(LocationDPendingCalls(d, "TLocationD::mD1BlackRubyFromFire"), 1u);
    // 0.78 s and then 0.82 s, on either side of the 0.8 s that the ruby needs.
    Run(78);
    EXPECT_TRUE(d.mTakenFromFloor.empty()) << "not before 0.8 s";
    Run(4);
    ASSERT_EQ(d.mTakenFromFloor.size(), 1u);
    EXPECT_EQ(d.mTakenFromFloor[0].first, "BlackRuby");
    const LumeVector2 at = slot->GetPosition();
    EXPECT_EQ(d.mTakenFromFloor[0].second, LumeVector2(float(int(at.x)), float(int(at.y))));
    EXPECT_EQ(d.GetHeldItem(), machete) << "the machete is still in the hand";
    EXPECT_TRUE(slot->IsActive());
    // Both images are hidden, which makes the slot count as empty, and it takes the next ruby.
    EXPECT_FALSE(red->IsVisible() || black->IsVisible()) << "the slot is empty again";
    EXPECT_EQ(d.SoundCount("SOUND_D_RUBY_FROM_FIRE"), 1);
    EXPECT_EQ(d.miBlackRubiesTaken, 1);
}

TEST_F(LocationDD1Test, TheThirdBlackRubyClearsEveryFireSlotsHint)
{
    NotingLocationD& d = *mLocation;
    // Gives every slot the text of the burning ruby, so that there is something for the third ruby
    // to clear.
    d.mD1ChangeFireHint(2);
    for (int taken = 1; taken <= 3; ++taken) {
        const std::string name = "Fire" + std::to_string(taken);
        const std::shared_ptr<ActiveObject> slot = Object(d.D1(), name);
        // The call that normally waits 0.8 s is run directly, with the slot and its two images.
        // The count and the clearing of the texts are all that matters here.
        d.mD1BlackRubyFromFire(std::weak_ptr<ActiveObject>(slot), Image(d, "_root." + name + ".red"),
                               Image(d, "_root." + name + ".black"));
        ASSERT_EQ(d.miBlackRubiesTaken, taken);
        for (const std::shared_ptr<ActiveObject>& any : d.mFireSlots) {
            // The two sides must agree for each count: after one and two rubies the text still
            // stands on all slots, and after the third it is gone from all.
            EXPECT_EQ(any->GetMessageText().empty(), taken == 3) << any->GetName() << " after " << taken;
            if (taken == 3)
                EXPECT_FALSE(any->IsGlimmering()) << any->GetName();
        }
    }
}

TEST_F(LocationDD1Test, AxesTakeWheelsOnlyOnTheEmptyOnesAndWarnAboutOtherItems)
{
    struct Case {
        const char* axis;
        const LocationBase::ItemRecord* item;
        bool filledBefore;
        eUseResult answer;
        const wchar_t* message;
    };
    const Case cases[] = {
        {"Axis2", &TLocationD::kWheel, false, eUseUsed, nullptr},
        {"Axis1", &TLocationD::kWheel, false, eUseWarning, L"This axis already has its wheel."},
        {"Axis3", &TLocationD::kWheel, true, eUseWarning, L"This axis already has its wheel."},
        {"Axis4", &TLocationD::kMachete, false, eUseWarning, L"A blade won't turn the axis."},
        {"Axis2", &TLocationD::kRubies[0], false, eUseWarning, L"The ruby fits the axis."},
        {"Axis3", &TLocationD::kBlackRuby, false, eUseWarning, L"The ruby fits the axis."},
    };
    NotingLocationD& d = *mLocation;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.axis) + " " + c.item->name);
        // The state is set back for each case, so that they do not depend on one another while
        // they share a location. The first axis keeps its wheel.
        d.mbAxisHasWheel = {true, false, false, false};
        d.miWheelsOnAxes = 0;
        // The digit of the name is made a number: "Axis3" gives 3, and its flag stands at index 2.
        const int n = c.axis[4] - '0';
        // The old value is kept if it was set, so a case for the first axis does not have to say
        // that it is full.
        d.mbAxisHasWheel[std::size_t(n - 1)] = d.mbAxisHasWheel[std::size_t(n - 1)] || c.filledBefore;
        // The circles are put to sleep, so that the waking of one can be seen in every case.
        for (const std::shared_ptr<ActiveObject>& circle : d.mCircles)
            circle->mSetActive(false);
        d.mMessages.clear();
        d.mSounds.clear();
        std::shared_ptr<Item> item = Made(*c.item);
        EXPECT_EQ(Use(c.axis, item), c.answer);
        EXPECT_EQ(!item, c.answer == eUseUsed) << "consumed only when used";
        if (c.message != nullptr)
            EXPECT_TRUE(d.Shown(c.message));
        else
            EXPECT_TRUE(d.mMessages.empty());
        // The counter grows only by a wheel that was really put on, and the wrong items leave it
        // at 0.
        EXPECT_EQ(d.miWheelsOnAxes, c.answer == eUseUsed ? 1 : 0);
        if (c.answer == eUseUsed) {
            EXPECT_TRUE(d.mbAxisHasWheel[std::size_t(n - 1)]);
            // The list of circles begins with Circle2, so axis 2 belongs to index 0 and axis 4 to
            // index 2.
            EXPECT_TRUE(d.mCircles[std::size_t(n - 2)]->IsActive()) << "its circle wakes";
            EXPECT_TRUE(NotingLocationD::FaderAt(*d.D1().mScene, "_root.WheelOnBoard" + std::to_string(n))
                            ->IsRunning());
            // The first axis is full in every case, so its glow must run whichever axis has just
            // been filled.
            EXPECT_TRUE(NotingLocationD::FaderAt(*d.D1().mScene, "_root.WheelGlowIns1")->IsRunning())
                << "the filled axes blink";
            EXPECT_EQ(d.SoundNames(), std::vector<std::string>{"SOUND_D_WHEEL_INTO_AXIS"});
        }
    }
    // A wheel is given another kind and name, which makes an item that the axes do not know. It is
    // refused without any text.
    std::shared_ptr<Item> other = Made(TLocationD::kWheel);
    other->msType = "Stone";
    other->SetName("Stone");
    ASSERT_EQ(other->GetName(), "Stone");
    EXPECT_EQ(Use("Axis4", other), eUseNotTaken);
}

TEST_F(LocationDD1Test, TheThirdWheelReadiesTheTableWhichOpensTheGameUntilItIsWon)
{
    NotingLocationD& d = *mLocation;
    const std::shared_ptr<ActiveObject> table = Object(d.D1(), "Table");
    const std::shared_ptr<ActiveObject> circle = Object(d.D1(), "CentralCircle");
    ASSERT_TRUE(table && table->mOnClick && circle && circle->mOnClick && d.mWheelsPointer);
    // Table and circle have their handlers from the start. They must do nothing until the flag for
    // the wheels is set.
    table->mOnClick(*table);
    circle->mOnClick(*circle);
    Run(60);
    EXPECT_FALSE(d.mWheelsGame) << "nothing before the third wheel";

    ASSERT_NO_FATAL_FAILURE(FillAxes());
    // The third wheel sets the flag that both openers ask for, shows the pointer to the circle and
    // takes away the table's former text.
    EXPECT_TRUE(d.mbWheelsReady);
    EXPECT_TRUE(d.mWheelsPointer->IsEnabled()) << "M1";
    EXPECT_TRUE(d.Shown(L"All three wheels are in place."));
    EXPECT_TRUE(d.mTable->GetMessageText().empty());
    for (int i = 1; i <= 4; ++i)
        EXPECT_TRUE(
            NotingLocationD::FaderAt(*d.D1().mScene, "_root.WheelGlow" + std::to_string(i))->IsRunning());
    EXPECT_TRUE(EyesRunning(4));

    // The location must become active again when the game leaves the stack, or the second opener
    // would be tried on a location that is not shown.
    mApp.mActivateAfterRemoval = true;
    for (const std::shared_ptr<ActiveObject>& opener : {table, circle}) {
        opener->mOnClick(*opener);
        Run(150);
        ASSERT_TRUE(d.mWheelsGame);
        // The game must be on the stack exactly once, also after it has been opened a second time.
        EXPECT_EQ(std::count(mApp.mScreens.begin(), mApp.mScreens.end(), ScreenRef(d.mWheelsGame)), 1)
            << opener->GetName() << " pushes the game after the fade";
        mApp.RemoveScreenLater(d.mWheelsGame.get());
        Run(10);
    }
    // Keeps the game for the search of the stack after the win, whatever the location does with
    // its own pointer.
    const std::shared_ptr<TMinigameWheels2D> game = d.mWheelsGame;

    d.mD1WheelsGameWon();
    // The win takes the flag back, so the same check that kept the game closed before the third
    // wheel closes it again.
    EXPECT_FALSE(d.mbWheelsReady);
    EXPECT_FALSE(d.mWheelsPointer->IsEnabled());
    table->mOnClick(*table);
    circle->mOnClick(*circle);
    Run(60);
    EXPECT_EQ(std::count(mApp.mScreens.begin(), mApp.mScreens.end(), ScreenRef(game)), 0)
        << "not after the win";
}

TEST_F(LocationDD1Test, TheWonGameRaisesTheGateAndOpensTheWayToE)
{
    NotingLocationD& d = *mLocation;
    const std::shared_ptr<TTransform> gate = d.D1().mScene->FindTransform("_root.Gate");
    ASSERT_TRUE(gate && d.mArrowToE && d.mExit);
    // The start position is kept, because the gate's movement is measured as a difference.
    const LumeVector2 from = gate->GetPosition();
    d.mD1WheelsGameWon();
    EXPECT_TRUE(d.mbGateOpen);
    EXPECT_EQ(d.SoundCount("SND_COMMON_MACRO_PTR"), 1) << "the arrow to E is enabled";
    EXPECT_TRUE(d.mExit->IsActive());
    // Only now does the exit get its click handler. Before the win it has none, which the set-up
    // test checks.
    EXPECT_EQ(BoundHandlerName(d.mExit->mOnClick), "TLocationD::mD1ExitClick");
    EXPECT_TRUE(d.mExit->GetMessageText().empty());
    // The gate's sound is the last one played, after that of the arrow. It is stopped after 3 s,
    // the time the gate needs.
    EXPECT_EQ(d.mSounds.back().name, "SOUND_GATE_MOVE");
    EXPECT_TRUE(d.mSounds.back().tracked);
    EXPECT_EQ(d.mSounds.back().stopAfter, 3.0f);
    for (int i = 1; i <= 4; ++i)
        EXPECT_TRUE(EyesRunning(i));
    Run(300);
    // The gate rises by 155 px, which means a smaller y, and does not move sideways.
    EXPECT_NEAR(gate->GetPosition().y, from.y - 155.0f, 1e-3f);
    EXPECT_NEAR(gate->GetPosition().x, from.x, 1e-3f);
    DrawWindowPng((mEnvironment.Path() / "location-d-gate-raised.png").string());

    // Back in D1 after the gate: the fire plays, the shadow stays away.
    d.GoToSubScene(d.D2());
    d.mSounds.clear();
    d.GoToSubScene(d.D1());
    EXPECT_EQ(d.SoundCount(TLocationD::kFireSound), 1);
    // The open gate ends the shadow's walks: coming back to D1 neither starts one nor orders the
    // next.
    EXPECT_FALSE(d.mShadowCommand);
    EXPECT_EQ(LocationDPendingCalls(d, "TLocationD::mMakeMovingShadow"), 0u);
}

TEST_F(LocationDD1Test, LeavingTheWheelsGameLightsTheEyesFromItsValueDown)
{
    // The value lights all eyes from its own number down to 1, so 3 lights 1, 2 and 3. Numbers
    // outside 1 to 4 light none.
    const struct {
        int value;
        std::vector<int> lit;
    } cases[] = {{1, {1}}, {3, {1, 2, 3}}, {4, {1, 2, 3, 4}}, {0, {}}, {5, {}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        // All four are ended first, so an eye that runs afterwards was lit by this call and not by
        // the case before.
        for (int i = 1; i <= 4; ++i)
            NotingLocationD::FaderAt(*mLocation->D1().mScene, "_root.Eyes" + std::to_string(i))
                ->SetFinished(true);
        mLocation->mD1WheelsGameExit(c.value);
        for (int i = 1; i <= 4; ++i)
            EXPECT_EQ(EyesRunning(i), std::count(c.lit.begin(), c.lit.end(), i) == 1) << "Eyes" << i;
    }
}

TEST_F(LocationDD1Test, TheMacheteGetsItsTextFromEveryWarningHandlerAndOtherItemsNothing)
{
    using Handler = eUseResult (TLocationD::*)(ActiveObject&, std::shared_ptr<Item>&);
    // Each handler has its own text for the machete. Some share one: both circles have the same,
    // and so do the two cubbies.
    const struct {
        Handler handler;
        const wchar_t* text;
    } cases[] = {
        {&TLocationD::mD1CircleUse, L"The stone circle is too hard to cut."},
        {&TLocationD::mD1CentralCircleUse, L"The stone circle is too hard to cut."},
        {&TLocationD::mD1ScratchUse, L"The machete only adds more scratches."},
        {&TLocationD::mD2ReliefsUse, L"The blade would only chip the reliefs."},
        {&TLocationD::mD2SkeletonUse, L"Let the poor fellow rest in peace."},
        {&TLocationD::mD2StonyPlateUse, L"The blade just skids off the stone plate."},
        {&TLocationD::mD2CubbyUse, L"There is nothing in the cubby to cut."},
        {&TLocationD::mD3PaintingsUse, L"I won't cut up old paintings."},
        {&TLocationD::mD3CubbyUse, L"There is nothing in the cubby to cut."},
    };
    NotingLocationD& d = *mLocation;
    // One object serves for all handlers, also for those of D2 and D3. The answers compared here
    // depend on the handler and the item.
    ActiveObject& any = *Object(d.D1(), "Scratch");
    for (const auto& c : cases) {
        // The trace needs a narrow text, so the wide one is copied character by character. This
        // works because the texts hold only plain ASCII letters and signs.
        SCOPED_TRACE(std::string(c.text, c.text + std::wcslen(c.text)));
        d.mMessages.clear();
        std::shared_ptr<Item> machete = Made(TLocationD::kMachete);
        EXPECT_EQ((d.*c.handler)(any, machete), eUseWarning);
        EXPECT_TRUE(machete) << "it stays in the hand";
        EXPECT_TRUE(d.Shown(c.text));
        // The ruby is the counterpart: no text, no reaction, and the answer that it was not taken.
        std::shared_ptr<Item> ruby = Ruby(d, false);
        d.mMessages.clear();
        EXPECT_EQ((d.*c.handler)(any, ruby), eUseNotTaken);
        EXPECT_TRUE(d.mMessages.empty());
    }
    d.mbScratchTraceFound = true;
    // The flag for the found trace must not change what the blade says about the scratches.
    std::shared_ptr<Item> machete = Made(TLocationD::kMachete);
    EXPECT_EQ(d.mD1ScratchUse(any, machete), eUseWarning);
    EXPECT_TRUE(d.Shown(L"The machete only adds more scratches.")) << "after the trace";
}

class LocationDDepartureTest : public LocationDD1Test {
protected:
    // Runs before SetUp arrives in D, so the picture for the cutscene and the next location are
    // ready by then.
    LocationDDepartureTest()
    {
        LoadSolidImages("MacroDCutscene", {{"IMAGE_BLACK_PIXEL", 1, 1, 0xFF000000u}});
        // Location E's stand-in.
        RegisterLocationClass("TLocationE", [this](LumeAppBase* app) {
            // The class has to be named, because the Made of LocationDD1Test hides this one.
            // Registering under E's name lets the departure run to its end without E itself.
            return LocationTest::Made(LocationBase::MakeArrival<TLocTest2>(app));
        });
    }
    // Wins the wheels game without playing it and waits 3.1 s until the gate is up. The messages
    // are closed, so that a box seen later comes from the exit.
    void OpenGate()
    {
        mLocation->mD1WheelsGameWon();
        Run(310);
        mLocation->CloseMessages();
    }
    // Can be used only after OpenGate. Before that the exit has no handler, and calling an empty
    // function throws.
    void ClickExit() { mLocation->mExit->mOnClick(*mLocation->mExit); }
    // Steps until the cutscene is shown; at most limit steps.
    void RunUntilCutscene(int limit)
    {
        // Stops at the first step that has a cutscene, so the test sees it before it has played
        // on. The caller must check that it is there, as the limit may be reached first.
        for (int step = 0; step < limit && !mLocation->mCutscene; ++step)
            Run(1);
    }
};

TEST_F(LocationDDepartureTest, TheExitWithTheTraceKnownLeavesThroughTheCutsceneToE)
{
    NotingLocationD& d = *mLocation;
    ASSERT_NO_FATAL_FAILURE(OpenGate());
    d.mbScratchTraceFound = true;
    // Clicked twice in a row: the second click meets a location that is already leaving and must
    // not start a second departure, which the count of the sound shows.
    ClickExit();
    ClickExit();
    EXPECT_TRUE(d.IsDeparting()) << "at once";
    EXPECT_EQ(d.SoundCount(LocationBase::kNextLocationSound), 1) << "one departure";
    RunUntilCutscene(200);
    ASSERT_TRUE(d.mCutscene);
    EXPECT_EQ(mApp.mScreens.back(), d.mCutscene);
    // The cutscene brings a note of its own, which must be in the notebook by the time it is
    // shown.
    const auto& notes = mHost.mNotebook.GetNotes();
    EXPECT_TRUE(std::any_of(notes.begin(), notes.end(),
                            [](const sNotebookNote& note) { return note.msName == "CUTSCENE3_TEXT"; }));
    // Held weakly, so that the test does not keep the cutscene alive and its removal can be
    // observed.
    const std::weak_ptr<Cutscene> cutscene = d.mCutscene;
    // Waits at most 10 s for the change to the next location and leaves the loop as soon as the
    // log has it.
    for (int step = 0; step < 1000 && Logged("change screen TLocTest2") == 0; ++step)
        Run(1);
    EXPECT_EQ(Logged("change screen TLocTest2"), 1u);
    // A little more time passes, because screens are taken off the stack after the change and not
    // within it.
    Run(20);
    for (const ScreenRef& screen : mApp.mScreens) {
        EXPECT_NE(screen.get(), static_cast<Widget*>(&d)) << "D removed";
        EXPECT_NE(screen.get(), static_cast<Widget*>(cutscene.lock().get())) << "the cutscene removed";
    }
}

TEST_F(LocationDDepartureTest, WithoutTheTraceTheExitRevealsItAndLeavesOnceTheMessageHasClosed)
{
    NotingLocationD& d = *mLocation;
    ASSERT_NO_FATAL_FAILURE(OpenGate());
    const std::shared_ptr<PlayerProfile> profile = GetActiveProfile();
    ASSERT_TRUE(profile);
    // The points are kept, because finding the trace through the exit must give none.
    const int points = profile->miPoints;
    ClickExit();
    // The exit marks the trace as found by itself and shows its message. The departure then waits
    // for that message in a repeated check.
    EXPECT_TRUE(d.mbScratchTraceFound);
    EXPECT_TRUE(d.IsMessageBoxVisible()) << "the trace's message";
    EXPECT_EQ(profile->miPoints, points) << "no points from the exit";
    // A second click while the message shows and the pending check start one departure.
    ClickExit();
    // One second with the message still open, then closed, then another second for the pending
    // check to see it. The two clicks must still end in a single departure.
    Run(100);
    mLocation->CloseMessages();
    Run(100);
    EXPECT_TRUE(d.IsDeparting());
    Run(50);
    EXPECT_EQ(d.SoundCount(LocationBase::kNextLocationSound), 1);
}

TEST_F(LocationDDepartureTest, TheExitWaitsForTheTraceMessageBeforeLeaving)
{
    NotingLocationD& d = *mLocation;
    ASSERT_NO_FATAL_FAILURE(OpenGate());
    ClickExit();
    // The check has had a second to run and must have kept waiting, because the box is still open.
    Run(100);
    EXPECT_FALSE(d.IsDeparting()) << "the message still shows";
    d.CloseMessages();
    // Goes on step by step, so that the state of the box can be read at the very step in which the
    // departure begins.
    for (int step = 0; step < 200 && !d.IsDeparting(); ++step) {
        Run(1);
        EXPECT_TRUE(!d.IsDeparting() || !d.IsMessageBoxVisible()) << "not while the box still shows";
    }
    EXPECT_TRUE(d.IsDeparting());
    EXPECT_TRUE(d.mbLeaving);
    EXPECT_EQ(d.SoundCount(LocationBase::kNextLocationSound), 1);
}

TEST_F(LocationDDepartureTest, ABlackRubyOnItsWayAndTheExitsWaitGoOnOnceAfterALoad)
{
    // Saved as a plain D: the test's subclass is not a saved class.
    mLocation.reset();
    // The noting location of SetUp is dropped before anything is saved, and the test goes on with
    // locations of its own.
    DropLocation();
    // The fixture's own helper works on mLocation, which is empty here, so the location is passed
    // in.
    const auto use = [](TLocationD& d, const char* name, std::shared_ptr<Item>& item) {
        const std::shared_ptr<ActiveObject> object = Object(d.D1(), name);
        return object->mOnUse(*object, item);
    };
    {
        const std::shared_ptr<TLocationD> first = ArriveD();
        Bar(*first)->EndModeChange();
        std::shared_ptr<Item> ruby = Ruby(*first, false);
        ASSERT_EQ(use(*first, "Fire2", ruby), eUseUsed);
        // Opens the gate directly, so that the exit has its handler. The 3.1 s that follow serve
        // twice: the gate rises and the ruby turns black.
        first->mD1WheelsGameWon();
        Run(310);
        first->CloseMessages();
        std::shared_ptr<Item> machete = first->CreateItemFromDef(TLocationD::kMachete.Names());
        // The blade starts the 0.8 s in which the ruby comes out, and the exit then starts its
        // wait for the message.
        ASSERT_EQ(use(*first, "Fire2", machete), eUseWarning);
        first->mExit->mOnClick(*first->mExit);
        // At 0.6 s the ruby is still on its way and the message is still open, so both calls are
        // pending when the state is saved.
        Run(60);
        ASSERT_EQ(LocationDPendingCalls(*first, "TLocationD::mD1BlackRubyFromFire"), 1u);
        ASSERT_EQ(LocationDPendingCalls(*first, "TLocationD::mD1CheckExitTrace"), 1u);
        first->SaveLocation();
    }
    DropLocation();

    const std::shared_ptr<TLocationD> d = ArriveD();
    // One of each: the loaded state must hold the two calls and the arrival must not add others.
    EXPECT_EQ(LocationDPendingCalls(*d, "TLocationD::mD1BlackRubyFromFire"), 1u);
    EXPECT_EQ(LocationDPendingCalls(*d, "TLocationD::mD1CheckExitTrace"), 1u);
    EXPECT_TRUE(d->mbScratchTraceFound);
    // A second is more than the 0.2 s that remained. The count shows that the call ran on the
    // loaded location and not on the dropped one.
    Run(100);
    EXPECT_EQ(d->miBlackRubiesTaken, 1) << "given on the live D";
    EXPECT_TRUE(Object(d->D1(), "Fire2")->IsActive());
    // With the message closed the loaded check can go through, and the departure follows without
    // another click.
    d->CloseMessages();
    for (int step = 0; step < 200 && !d->IsDeparting(); ++step)
        Run(1);
    EXPECT_TRUE(d->IsDeparting());
    EXPECT_TRUE(d->mbLeaving);
}

// --- Reset and saved state -------------------------------------------------------------------

TEST_F(LocationDTest, ResetReleasesTheObjectsButKeepsThePuzzleFlags)
{
    const std::shared_ptr<TLocationD> location = ArriveD();
    location->mbGateOpen = true;
    location->miButtonsPressed = 4;
    location->mbAxisHasWheel[2] = true;
    // Kept for the comparison after the reset, which must leave this scene in place.
    const std::shared_ptr<Scene> moments = location->GetCriticalMoments();
    // Holding the old scene is what makes the later comparison valid. If it were freed, the new
    // scene could be given the same address.
    const std::shared_ptr<Scene> oldD2 = location->D2().mScene;
    location->GoToSubScene(location->D2());

    // Through its registered name, as a saved call runs it.
    const std::function<void()> reset = BindMember(&TLocationD::mReset, location.get());
    ASSERT_EQ(BoundHandlerName(reset), "TLocationD::mReset");
    // Run from D2, so that the return of the current sub-scene to D1 can be seen.
    reset();

    // These pointers lead to objects of the scenes that are built anew. One left over would keep
    // an old object alive beside its successor.
    EXPECT_FALSE(location->mExit || location->mTable || location->mCentralCircle ||
                 location->mWheelsPointer || location->mD2GotoD1 || location->mSkeleton || location->mCuby1 ||
                 location->mCuby2Pointer || location->mHOList || location->mArrowToE ||
                 location->mArrowD3ToD1 || location->mCuby1Hint || location->mWheelsHint);
    EXPECT_TRUE(location->mFireSlots.empty() && location->mCircles.empty() && location->mPaintings.empty() &&
                location->mGlowWormPath.empty());
    // The location counts as not set up again, and the tutorial may be offered once more.
    EXPECT_FALSE(location->mSetUpDone || location->mbObservationTutorialShown);
    EXPECT_EQ(location->GetCurrentSubGame(), &location->D1());
    for (TakeUseGamesBase::sSubGame* sub : {&location->D1(), &location->D2(), &location->D3()})
        EXPECT_TRUE(sub->mObjects.empty());
    EXPECT_NE(location->D2().mScene, oldD2);
    // Untouched: the flags, the counters, the critical moments.
    EXPECT_TRUE(location->mbGateOpen);
    // The puzzle's progress is not part of what the reset releases, so the three values set above
    // must still be there.
    EXPECT_EQ(location->miButtonsPressed, 4);
    EXPECT_TRUE(location->mbAxisHasWheel[2]);
    EXPECT_EQ(location->GetCriticalMoments(), moments);
    DropLocation();
}

TEST_F(LocationDTest, TheRecorderListsTheFortySevenSavedItems)
{
    // Built without the application and without an arrival, as the list of fields belongs to the
    // class and not to its state.
    TLocationD location;
    std::vector<LocationFieldRecord> expected;
    for (const char* flag :
         {"mbWheelsReady", "mbScratchTraceFound", "mbSkeletonObserved", "mbReliefsObserved", "mbGateOpen",
          "mbLeaving", "mbD1NotVisited", "mbD2NotVisited", "mbD3NotVisited", "mbAxisHasWheel[0]",
          "mbAxisHasWheel[1]", "mbAxisHasWheel[2]", "mbAxisHasWheel[3]"})
        expected.push_back({flag, "flag"});
    // Counters follow the flags and pointers follow the counters. The order is that in which the
    // state is written, so a field moved here would no longer fit older saved states.
    for (const char* counter : {"miBlackRubiesTaken", "miWheelsOnAxes", "miButtonsPressed", "miWheelsPicked"})
        expected.push_back({counter, "counter"});
    for (const LocationFieldRecord& record : std::initializer_list<LocationFieldRecord>{
             {"mExit", "pointer"},          {"mTable", "pointer"},
             {"mFireSlots", "pointers"},    {"mCircles", "pointers"},
             {"mCentralCircle", "pointer"}, {"mWheelsPointer", "pointer"},
             {"mShadowCommand", "pointer"}, {"mD2GotoD1", "pointer"},
             {"mStonyPlate1", "pointer"},   {"mStonyPlate2", "pointer"},
             {"mCuby1Pointer", "pointer"},  {"mCuby2Pointer", "pointer"},
             {"mCuby1", "pointer"},         {"mCuby2", "pointer"},
             {"mSkeleton", "pointer"},      {"mPaintings", "pointers"},
             {"mHOList", "pointer"},        {"mLastButton", "pointer"},
             {"mBat", "pointer"},           {"mGlowWormPath", "points"},
             {"mArrowD1ToD2", "pointer"},   {"mArrowD1ToD3", "pointer"},
             {"mArrowD2ToD1", "pointer"},   {"mArrowD3ToD1", "pointer"},
             {"mArrowToE", "pointer"},      {"mCuby1Hint", "pointer"},
             {"mCuby2Hint", "pointer"},     {"mWheelsHint", "pointer"},
             {"mSetUpDone", "flag"},        {"mbObservationTutorialShown", "flag"}})
        expected.push_back(record);
    // The parts add up: 9 single flags and 4 for the axes, 4 counters, and 30 entries from the
    // last list.
    EXPECT_EQ(expected.size(), 47u);
    EXPECT_EQ(location.RecordFields(), expected);
}

TEST_F(LocationDTest, AStateSavedInD2ComesBackAndIsWrittenAgainByteForByte)
{
    std::shared_ptr<TLocationD> first = ArriveD();
    first->GoToSubScene(first->D2());
    // The values are chosen to differ from those of a new location, so that a field that is not
    // read back is noticed.
    first->mbScratchTraceFound = true;
    first->mbAxisHasWheel[3] = true;
    first->miWheelsOnAxes = 1;
    first->miBlackRubiesTaken = 2;
    first->mCircles[2]->mSetActive(true);
    // Any object of D3 will do here. It shows that a pointer from the location into another
    // sub-scene's objects survives the save.
    first->mLastButton = first->mPaintings[1];
    first->mbObservationTutorialShown = true;
    first->SaveLocation();
    // The bytes are read before anything else can write the file, and they serve as the reference
    // at the end.
    const StateBytes saved = ReadFileBytes(ProfileStatePath());
    ASSERT_FALSE(saved.empty());
    first.reset();
    DropLocation();

    const std::shared_ptr<TLocationD> location = ArriveD();
    // The location comes back in D2, and D2 stays marked as visited while D3 does not.
    EXPECT_EQ(location->GetCurrentSubGame(), &location->D2());
    EXPECT_TRUE(location->mbScratchTraceFound);
    EXPECT_EQ(location->mbAxisHasWheel, (std::array<bool, 4>{true, false, false, true}));
    EXPECT_EQ(location->miWheelsOnAxes, 1);
    EXPECT_EQ(location->miBlackRubiesTaken, 2);
    EXPECT_FALSE(location->mbD2NotVisited);
    EXPECT_TRUE(location->mbD3NotVisited);
    EXPECT_TRUE(location->mSetUpDone);
    EXPECT_TRUE(location->mbObservationTutorialShown);
    // The saved pointers are the live objects of the loaded sub-scenes.
    ASSERT_EQ(location->mCircles.size(), 3u);
    // Compared by identity with the object found by name in the loaded scene, so a loaded copy
    // beside the real one would fail.
    EXPECT_EQ(location->mCircles[2], Object(location->D1(), "Circle4"));
    EXPECT_TRUE(location->mCircles[2]->IsActive());
    EXPECT_EQ(location->mFireSlots[0], Object(location->D1(), "Fire1"));
    // The fire slots' click handler comes back with them.
    for (const std::shared_ptr<ActiveObject>& slot : location->mFireSlots)
        EXPECT_TRUE(slot->mOnClick) << slot->GetName();
    EXPECT_EQ(location->mLastButton, Object(location->D3(), "Paintings2"));
    EXPECT_EQ(location->mSkeleton, Object(location->D2(), "Skeleton"));
    EXPECT_EQ(location->mGlowWormPath.size(), 20u);
    EXPECT_EQ(location->mHOList, location->D3().mScene->FindObject("_root.List")->GetContent());
    EXPECT_EQ(location->mCuby1Hint, location->GetHints()[19]);
    // Read again and written at once, the same bytes.
    ASSERT_EQ(location->LoadStateFromBytes(saved, "again"), TakeUseGamesBase::LoadResult::Loaded);
    // Reading and writing must be exact opposites. The same bytes also show that loading adds no
    // calls or objects.
    EXPECT_EQ(StateOf(*location), saved);
    DropLocation();
}

TEST_F(LocationDTest, ATruncatedStateOrABadFlagByteIsRefusedAndDStartsFresh)
{
    std::shared_ptr<TLocationD> first = ArriveD();
    first->mbWheelsReady = false;
    // Two states that differ in a single flag are written, so that the place of that flag can be
    // found by comparison and need not be known.
    const StateBytes plain = StateOf(*first);
    first->mbWheelsReady = true;
    const StateBytes flagged = StateOf(*first);
    // Also set in the state that will be damaged, so a location that has read part of it can be
    // told from one that started fresh.
    first->mbGateOpen = true;
    const StateBytes saved = StateOf(*first);
    first.reset();
    DropLocation();
    // The first flag of the class's own part is the one byte that differs.
    ASSERT_EQ(plain.size(), flagged.size());
    // The lengths are equal, so the first difference is the flag itself and the byte there is 1
    // for true.
    const std::size_t differs = FirstDifference(plain, flagged);
    ASSERT_LT(differs, plain.size());
    ASSERT_EQ(flagged[differs], 1);

    StateBytes badFlag = saved;
    // A flag may only be 0 or 1, so a 2 has to be noticed by the reader and not be taken for true.
    badFlag[differs] = 2;
    const DamagedState cases[] = {
        {"flag byte 2", badFlag},
        {"cut inside the class's fields",
         StateBytes(saved.begin(), saved.begin() + std::ptrdiff_t(differs + 20))},
        {"cut before the last byte", StateBytes(saved.begin(), saved.end() - 1)},
    };
    // For every damaged state the arrival must give a complete new D in its start state, and the
    // refused bytes must be kept unchanged in a file beside the state.
    ForEachDamagedState(cases, [&](const StateBytes& bytes) {
        const std::shared_ptr<TLocationD> location = ArriveD();
        EXPECT_FALSE(location->mbWheelsReady || location->mbGateOpen);
        EXPECT_EQ(location->mFireSlots.size(), 8u);
        EXPECT_TRUE(location->mSetUpDone);
        EXPECT_EQ(location->GetCurrentSubGame(), &location->D1());
        EXPECT_EQ(ReadFileBytes(ProfileStatePath() + ".bad"), bytes);
        DropLocation();
    });
}

// The wheel behind D3's cubby doors may be taken once they have opened: a save
// taken while they open holds that step, and the loaded location lets it go.
TEST_F(LocationDTest, TheCubbyWheelSavedWhileTheDoorsOpenIsTakeableAfterTheLoad)
{
    // Looks through the containers of all three sub-scenes and gives null when there is no wheel.
    // It is asked once for the first location and once for the loaded one, whose wheel is another
    // object.
    const auto wheelIn = [](TLocationD& location) -> std::shared_ptr<Item> {
        for (TakeUseGamesBase::sSubGame* sub : {&location.D1(), &location.D2(), &location.D3()})
            if (sub->mObjectsContainer)
                for (const std::shared_ptr<BaseObject>& object : sub->mObjectsContainer->Objects())
                    if (const auto item = std::dynamic_pointer_cast<Item>(object); item && item->GetName() == "Wheel")
                        return item;
        return nullptr;
    };
    // The counter goes on over the whole run of the program, so only the difference before and
    // after the save says something.
    const int unregistered = GetUnregisteredSaveCount();
    {
        const std::shared_ptr<TLocationD> first = ArriveD();
        // Opens the doors without the search, which places the wheel and orders the step that lets
        // it go.
        first->OpenD3Doors();
        Run(10);
        const std::shared_ptr<Item> wheel = wheelIn(*first);
        ASSERT_TRUE(wheel);
        // The save has to fall into the time in which the doors move, and the wheel that cannot be
        // taken yet proves it.
        ASSERT_FALSE(wheel->mbTakeable);
        first->SaveLocation();
        DropLocation();
    }
    EXPECT_EQ(GetUnregisteredSaveCount(), unregistered) << "a step saved bound to an unregistered callable";
    const std::shared_ptr<TLocationD> loaded = ArriveD();
    const std::shared_ptr<Item> wheel = wheelIn(*loaded);
    ASSERT_TRUE(wheel);
    // Still locked after the load, so it is the loaded step that frees it below and not the
    // arrival.
    EXPECT_FALSE(wheel->mbTakeable);
    // The full time of the doors and 0.1 s more, counted from the load. That is enough, since a
    // part of the time had already passed before the save.
    Run(int(TLocationD::kD3DoorsSeconds * 100.0f) + 10);
    EXPECT_TRUE(wheel->mbTakeable) << "the wheel is let go after the load";
    DropLocation();
}

} // namespace
} // namespace Lume::Testing
