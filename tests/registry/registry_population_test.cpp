// The whole population of registered functions, as the game links it: every
// info type (class and signature) with its number of names and the forms and
// sizes its calls are saved in, and every info saved and read back in each
// form it accepts. The program links the game's own list of self-registering
// libraries whole, so the count here is the count in the game.
#include "SavedCallRows.h"
#include "support/CapturedLog.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <regex>
#include <set>
#include <string>
#include <tuple>
#include <vector>

namespace {

using namespace Lume;
using namespace Lume::nsFunctionInfo;
using namespace Lume::Testing::SavedCallRows;
using Bytes = std::vector<std::uint8_t>;

// Names registered beyond the table's 399, each with the saved step it serves:
// a step that a saved command holds comes back on load only under a name.
// Every other name of the program is the table's.
const std::map<std::string, std::string> kAdditions = {
    {"cSlideBounce::mBounce", "the bounce that ends a location arrow's slide"},
    {"TFaderInf::mRestart", "the glint of the eyes in the dark of D and H"},
    {"TImageExRenderable::mSetReversed", "the eyes of D and H closing again"},
    {"TImageExRenderable::mRestartAnim", "the eyes of D and H closing again"},
    {"TLocationB::mOpenSlidersGate", "the gate over B's sliders opening once they are solved"},
    {"TLocationB::mFinishTracePrompt", "B's menu given back after the trace prompt"},
    {"TLocationB::mGoToNextLocation", "B's hand-over after its delay"},
    {"TLocationB::mBlinkSnakeEyes", "the next blink of a snake's eyes at B's entrance"},
    {"TLocationH::mFadeInMasks", "H3's masks fading in at the keys gate"},
    {"TLocationF::mDelayWinNotices", "the notices held back while F's locker opens"},
    {"GamesBase::mSpawnParticlesAtObject", "the sparkle where H's falling fragments reach the water"},
    {"GamesBase::mSetObjectVisible", "a scene object shown or hidden after a delay (SetVisibleDelayed, the fish)"},
    {"GamesBase::mFadeObject", "a scene object's fade after a delay (FadeObjectDelayed)"},
    {"GamesBase::mSetParticlesPaused", "a scene effect paused or resumed after a delay (SetParticlesPausedDelayed)"},
    {"GamesBase::mAttachParticles", "an effect attached to a scene object after a delay (AttachParticlesToObjectDelayed)"},
    {"GamesBase::mFireParticles", "the splash and rounds of the ambient fish jump"},
    {"GamesBase::mCloseMessages", "the end of a timed message"},
    {"GamesBase::mCloseTutorialBox", "the end of a timed tutorial box"},
    {"GamesBase::mHideHintAndMenu", "the end of a shown hint"},
    {"GamesBase::mPlaySoundNamed", "a sub-scene's start-hint sound after its delay"},
    {"GamesBase::mPlaySoundById", "a sound played after a delay (PlaySoundDelayed)"},
    {"GamesBase::mPushWaitingScreen",
     "a screen put on the stack once a fade covers the location (a minigame, the notebook, the trophy room)"},
    {"GamesBase::mMenuModeStep", "the menu bar's mode change steps and the hole highlight's sound"},
    {"GamesBase::mMenuNotesStep", "the notebook icon's timed steps on the menu bar (opening, closing, the flight's end)"},
    {"TLocationA::mEnterHoScene", "A's hidden-object scene entered after the fade"},
    {"TLocationA::TutorialStep1", "A's tutorial started after its delay (after a load, or once the first message closes)"},
    {"TLocationA::TutorialStep3", "A's tutorial's second hint after its pause"},
    {"TLocationB::mEnterHoScene", "B's hidden-object scene entered after the fade"},
    {"TLocationI::mEnterStalsHO", "I's stalactites scene entered after the fade"},
    {"TLocationI::mEnterIslandsHO", "I's islands scene entered after the fade"},
    {"TLocationI::mResetCursor", "the plain cursor again a moment after I's islands search ends"},
    {"TLocationJ::mEnterHoScene", "J's hidden-object scene entered after the fade"},
    {"TLocationB::mPlayCutscene2", "B's cutscene after the hand-over's fade"},
    {"TLocationD::mD1FireClick", "the click on one of D's fire slots"},
    {"TLocationE::mAnimateAnimalHeads", "the next turn of E's animal heads"},
    {"TLocationE::mShowLaterMessage", "E's message shown after its delay"},
    {"TLocationE::mLeaveLocation", "E's departure once its last message is closed"},
    {"TLocationE::mPlayEndCutscene", "E's end cutscene after the departure's fade"},
    {"TLocationE::mPlayTreesSound", "the next sound of E's trees, an ambient loop"},
    {"TLocationE::mPlayAnimalsSound", "the next sound of E's animals, an ambient loop"},
    {"TLocationF::mF1FigureClick", "the click on F's statue, saved with it"},
    {"TLocationK::mK2FireOnAltarMessage", "the message of the fire on K's altar after its delay"},
    {"TLocationL::mL1RatHome", "L's rat put back where its run started, at the run's end"},
    {"TLocationK::mK2NothingHappenedMessage", "K's altar message that nothing happened, after its delay"},
    {"TTransformTree::mRemoveChild", "the removal of an item's use-animation pivot after its swing"},
    {"GamesBase::mSpawnParticles", "an effect started at a point after a delay (SpawnParticlesDelayed)"},
    {"GamesBase::mScreenStep",
     "a location's own steps by number: the set-up behind the arrival's fade, the start after A's and L's opening "
     "cutscenes, the pop, removal, level end and hand-over after a departure's fade (F's and J's to the labyrinth)"},
    {"GamesBase::mCursorPathStep", "the cursor's move along a search's penalty path"},
    {"GamesBase::mCursorPathEnd", "the end of a search's penalty path, which lets the cursor go"},
    {"GamesBase::mExpireTutorialBox", "the tutorial box expired by an empty text at the next update"},
    {"GamesBase::mShowTutorialBoxFor", "a tutorial box shown once the pause it was asked for in ends"},
    {"GamesBase::mShowMajorHintScene", "the major hint's scene shown at the next update"},
    {"TakeUseGamesBase::mRemoveSceneParticle", "a finished scene particle's clip taken off the scene"},
    {"TLocationD::mD1RubyChangeMessage", "D1's message that a ruby changed colour, after its delay"},
    {"TLocationD::mD2BadRubyMessage", "D2's message about the wrong ruby, after its delay"},
    {"TLocationD::mD3WheelTakeable", "the wheel in D3's cubby taken once the doors have opened"},
    {"TLocationE::mRemoveUsedItem", "the axe of E1 and the hammer of E2 taken away after their last blow"},
    {"TLocationF::mF1ChestParticlesOff", "the dust of F1's chest stopped once it has slid out"},
    {"TLocationF::mF1UnlockInventory", "the inventory given back before F1's gold search"},
    {"TLocationG::mRestartRaftRipples", "the ripples of G's raft as it reaches the water"},
    {"TLocationG::mRaftAfloat", "G's raft bobbing and rocking on the water once it has arrived"},
    {"TLocationG::mClearStatueMessage", "the statue's message in G gone once the raft is on the water"},
    {"TLocationH::mH1FragmentFalls", "a fragment of H1's stalactite that stops shaking as it falls"},
};

bool IsAddition(const cFunctionInfoBase* info)
{
    // Goes by the exact name alone, so a name moved into the table must also leave kAdditions or
    // its row will come out one short.
    return kAdditions.count(info->GetName()) == 1;
}

// The infos of the type; without the additions, only the table's.
template <typename F> std::vector<const cFunctionInfo<F>*> InfosOf(bool withAdditions = true)
{
    // The infos come in the registry's own order. Callers must not rely on it beyond having some
    // first element.
    std::vector<const cFunctionInfo<F>*> infos;
    // The registry is reached through a pointer and used here without a check; the first test
    // asserts that it is not null.
    for (const cFunctionInfoBase* info : *FunctionInfoRegistry) {
        // Each class and signature has its own cFunctionInfo type, so the cast selects exactly one
        // row's infos. Members with the same parameters but of another class give null and are
        // passed over.
        if (const auto* typed = dynamic_cast<const cFunctionInfo<F>*>(info))
            if (withAdditions || !IsAddition(info))
                infos.push_back(typed);
    }
    return infos;
}

// The registered function of an info (its own field, read through a subclass).
template <typename F> struct InfoFunction : cFunctionInfo<F> {
    // The pointer to member is named through the subclass, which may use the field, but its type
    // belongs to the base that declares it. It can therefore be applied to a plain info without
    // casting the info to InfoFunction.
    static F Of(const cFunctionInfo<F>& info) { return info.*(&InfoFunction::function); }
};

// --- The population ---------------------------------------------------------------------

TEST(RegistryPopulationTest, EveryInfoTypeCarriesTheTablesNumberOfNames)
{
    // Fatal, because the loops that follow dereference the registry.
    ASSERT_NE(FunctionInfoRegistry, nullptr);
    // A set of addresses: an info reached from two rows would be counted once and make the total
    // below fall short of 399.
    std::set<const cFunctionInfoBase*> inRows;
    int rows = 0;
    int memberRows = 0;
    std::set<std::string> memberClasses;
    ForEachRow([&](const auto& row) {
        using F = typename std::decay_t<decltype(row)>::Function;
        // The additions are left out because the table's numbers do not include them.
        const auto infos = InfosOf<F>(false);
        EXPECT_EQ(static_cast<int>(infos.size()), row.names)
            << row.owner << " row " << rows << " (" << typeid(F).name() << ")";
        inRows.insert(infos.begin(), infos.end());
        ++rows;
        // The free row has an owner text but no class, so it is kept out of the class count: 85
        // rows, 84 of members, over 11 locations and 15 other classes.
        if (row.kind != Kind::Free) {
            ++memberRows;
            memberClasses.insert(row.owner);
        }
    });
    EXPECT_EQ(rows, 85);
    EXPECT_EQ(memberRows, 84);
    EXPECT_EQ(memberClasses.size(), 26u);
    // 399 is the sum of the rows' names: 381 of the locations, 16 of the other classes and 2 free
    // functions.
    EXPECT_EQ(inRows.size(), 399u);

    // Every other info of the program is a listed addition, and every addition is registered.
    std::set<std::string> additions;
    // The check runs in both directions. An info without a listed name must belong to a row, which
    // catches a new registration nobody entered; each listed name must be found, which catches an
    // entry left behind.
    for (const cFunctionInfoBase* info : *FunctionInfoRegistry) {
        if (IsAddition(info))
            additions.insert(info->GetName());
        else
            EXPECT_EQ(inRows.count(info), 1u) << "neither the table's nor a listed addition: " << info->GetName();
    }
    for (const auto& [name, step] : kAdditions)
        EXPECT_EQ(additions.count(name), 1u) << "a listed addition is not registered: " << name << " (" << step << ")";
    // The sets above would hide a name registered twice, since it enters additions once; the plain
    // size counts it twice and fails here.
    EXPECT_EQ(FunctionInfoRegistry->size(), 399u + kAdditions.size());
}

TEST(RegistryPopulationTest, EachClassCarriesItsTotalOfNames)
{
    std::map<std::string, int> perClass;
    // The class is the text before "::", as in "TLocationB" from "TLocationB::gateclick". A name
    // without "::" would be kept whole, because substr accepts npos, and end up among the other
    // names.
    for (const cFunctionInfoBase* info : *FunctionInfoRegistry)
        if (!IsAddition(info))
            ++perClass[info->GetName().substr(0, info->GetName().find("::"))];
    // Each number is the sum of that class's rows: for TLocationB 4 + 6 + 1 + 5 + 3 = 19.
    const std::map<std::string, int> locations = {{"TLocationA", 30}, {"TLocationB", 19}, {"TLocationD", 51},
                                                  {"TLocationE", 44}, {"TLocationF", 26}, {"TLocationG", 29},
                                                  {"TLocationH", 46}, {"TLocationI", 43}, {"TLocationJ", 13},
                                                  {"TLocationK", 55}, {"TLocationL", 25}};
    int locationNames = 0;
    int otherNames = 0;
    for (const auto& [owner, count] : perClass) {
        const auto expected = locations.find(owner);
        if (expected != locations.end()) {
            EXPECT_EQ(count, expected->second) << owner;
            locationNames += count;
        } else {
            otherNames += count;
        }
    }
    // The loop visits the classes it found, so a location with no registered name would never
    // reach its own comparison. This total is what notices it.
    EXPECT_EQ(locationNames, 381);
    EXPECT_EQ(otherNames, 18);
    // Each row's names carry the row's class.
    ForEachRow([&](const auto& row) {
        using F = typename std::decay_t<decltype(row)>::Function;
        // Here the additions are included: they too must be registered under the class their
        // function type belongs to.
        for (const auto* info : InfosOf<F>())
            EXPECT_EQ(info->GetName().substr(0, info->GetName().find("::")), row.owner) << info->GetName();
    });
}

TEST(RegistryPopulationTest, NamesHaveTheirFormAndAreUnique)
{
    // Names of TLocationB that the usual pattern refuses, such as "trunkuse" with no leading m and
    // "makeanimalsound" with a small letter after it. They are saved data: a record finds its
    // function by this text, so their spelling has to stay.
    const std::set<std::string> lowerCaseB = {
        "TLocationB::trunkuse",        "TLocationB::statuteuse",  "TLocationB::leftsnakeclick",
        "TLocationB::rightsnakeclick", "TLocationB::gateclick",   "TLocationB::childrentrace",
        "TLocationB::blueeye",         "TLocationB::orangeEye",   "TLocationB::greenEye",
        "TLocationB::whiteEye",        "TLocationB::eyeInOut",    "TLocationB::leftsnakeint",
        "TLocationB::rightsnakeinit",  "TLocationB::wallholeuse", "TLocationB::showtrace",
        "TLocationB::makeanimalsound", "TLocationB::makeanimbat"};
    // The table's 18 names outside the locations, the two free functions included.
    const std::set<std::string> framework = {"GamesBase::mEnableImageC",
                                             "TakeUseGamesBase::mEnableArrow",
                                             "BaseObject::mSetActive",
                                             "HiddenObjectsList::mSetActive",
                                             "Inventory::mSetActive",
                                             "ItemSlot::mLockSlot",
                                             "MinigamePointer::mMinigamePointerEnable",
                                             "TImageExRenderable::mSetVisible",
                                             "TTransform::mTTransformSetTranslationAbsolute",
                                             "PathWalker::mUpdate",
                                             "cFaderControler::mUpdate",
                                             "cFaderControler2::mUpdate",
                                             "cMoveControler::mUpdate",
                                             "cRotationControler::mUpdate",
                                             "cScaleControler::mUpdate",
                                             "cScaleControler::mUpdate2",
                                             "ItemsUseAnimations::mMacheteAnim",
                                             "ItemsUseAnimations::mHammerAnim"};
    // After "::" comes one m and then a capital letter. It is applied with regex_match, so the
    // whole name has to fit and not just a part of it.
    const std::regex usual("[A-Za-z0-9]+::m[A-Z][A-Za-z0-9_]*");
    std::set<std::string> seen;
    std::set<std::string> seenB;
    std::set<std::string> seenFramework;
    for (const cFunctionInfoBase* info : *FunctionInfoRegistry) {
        const std::string& name = info->GetName();
        // Checked before the additions are skipped, so an addition cannot repeat a name of the
        // table either. A second info under the same name would make the lookup by name ambiguous.
        EXPECT_TRUE(seen.insert(name).second) << "registered twice: " << name;
        // The additions are free of the naming rules below; "TLocationA::TutorialStep1" would not
        // match the pattern.
        if (IsAddition(info))
            continue;
        // rfind with position 0 tries the start of the name alone, which makes it a prefix test.
        const bool isLocation = name.rfind("TLocation", 0) == 0;
        if (!isLocation)
            EXPECT_EQ(framework.count(name), 1u) << "not a name of the framework: " << name;
        if (framework.count(name) == 1)
            seenFramework.insert(name);
        if (lowerCaseB.count(name) == 1) {
            seenB.insert(name);
            continue;
        }
        // The double m fails the pattern, as its second character is not a capital. The name is
        // let through here and required to exist after the loop.
        if (name == "TLocationK::mmK2AltarClick")
            continue;
        EXPECT_TRUE(std::regex_match(name, usual)) << "not of the form Class::mName: " << name;
    }
    // Comparing whole sets makes the exceptions strict both ways: one that is no longer registered
    // fails, instead of lingering in the list.
    EXPECT_EQ(seenB, lowerCaseB);
    EXPECT_EQ(seenFramework, framework);
    EXPECT_EQ(seen.count("TLocationK::mmK2AltarClick"), 1u);
    // The two spellings differ in one letter's case and name different functions, so a lookup that
    // ignored case would mix them up.
    for (const char* name : {"TLocationK::mGoToK1", "TLocationK::mGoToK2", "TLocationK::mGoToK3",
                             "TLocationK::mGotoK1", "TLocationK::mGotoK2", "TLocationK::mGotoK3"})
        EXPECT_EQ(seen.count(name), 1u) << name;
    // The spelling also decides the signature: mGoToK2 takes nothing, while mGotoK2 takes the
    // clicked object. Looking up the wrong one gives a null cast here.
    EXPECT_NE(dynamic_cast<const cFunctionInfo<void (TLocationK::*)()>*>(
                  FindFunctionInfoByName("TLocationK::mGoToK2")),
              nullptr);
    EXPECT_NE(dynamic_cast<const cFunctionInfo<void (TLocationK::*)(ActiveObject&)>*>(
                  FindFunctionInfoByName("TLocationK::mGotoK2")),
              nullptr);

    // No member of a class is registered under two names.
    ForEachRow([&](const auto& row) {
        using F = typename std::decay_t<decltype(row)>::Function;
        // Pointers to members can be compared for equality but not ordered, so a set of them is
        // not possible and each pair is compared. Staying inside one info type is enough, because
        // the same function cannot have two types.
        const auto infos = InfosOf<F>();
        for (std::size_t i = 0; i < infos.size(); ++i)
            for (std::size_t j = i + 1; j < infos.size(); ++j)
                EXPECT_FALSE(InfoFunction<F>::Of(*infos[i]) == InfoFunction<F>::Of(*infos[j]))
                    << infos[i]->GetName() << " and " << infos[j]->GetName();
    });
}

// --- Saving and reading back every info --------------------------------------------------

// The live objects that loaded calls are redirected to. A call is saved bound
// to objects of the same classes made for the save and gone before the load,
// as a saved game's objects are: scene objects give their table entry back.
struct LiveObjects {
    // Shared by all the round trips. Comparing a resolved value with these addresses shows that it
    // was redirected rather than merely loaded.
    std::shared_ptr<ActiveObject> object = std::make_shared<ActiveObject>();
    std::shared_ptr<TImageExRenderable> image = std::make_shared<TImageExRenderable>();
    std::shared_ptr<TWaver> waver = std::make_shared<TWaver>();
    std::shared_ptr<Scene> scene = Scene::Create();
};

LiveObjects& Live()
{
    // Made at first use and never deleted, so these objects are not torn down at exit among other
    // statics they may depend on.
    static LiveObjects* live = new LiveObjects();
    return *live;
}

// The fixed value bound for each parameter type.
template <typename T> T SampleValue();
template <> int SampleValue<int>()
{
    // Not zero, so a value that was skipped on load and left at its default would be noticed; the
    // same holds for the other samples.
    return 7;
}
template <> float SampleValue<float>()
{
    // One half is exact in binary, so the loaded value can be compared with ==.
    return 0.5f;
}
template <> bool SampleValue<bool>()
{
    return true;
}
template <> std::string SampleValue<std::string>()
{
    return "ab";
}
template <> std::shared_ptr<TImageExRenderable> SampleValue<std::shared_ptr<TImageExRenderable>>()
{
    // The same object for each parameter of this type. ThreeImages takes two of them, so that call
    // holds one image twice and its first resolve redirects both slots.
    return Live().image;
}
template <> std::shared_ptr<TWaver> SampleValue<std::shared_ptr<TWaver>>()
{
    return Live().waver;
}
// The scene object of a weak value, alive while its call is saved.
std::shared_ptr<ActiveObject>& SavedObject()
{
    // The owner stands apart from the sample because a weak pointer keeps nothing alive. Whoever
    // takes a weak sample resets this once the save is done.
    static std::shared_ptr<ActiveObject>* object = new std::shared_ptr<ActiveObject>();
    return *object;
}
template <> std::weak_ptr<ActiveObject> SampleValue<std::weak_ptr<ActiveObject>>()
{
    // Without a strong reference held here the weak value would already be expired when the call
    // is saved.
    SavedObject() = std::make_shared<ActiveObject>("Saved", nullptr, nullptr);
    return SavedObject();
}
template <> Scene* SampleValue<Scene*>()
{
    return Live().scene.get();
}

template <typename Tuple> struct SampleTuple;
// Unpacks the member's value types and asks for one sample of each. A type without a
// specialization of SampleValue has no definition to link, so a new parameter type shows up at
// build time.
template <typename... V> struct SampleTuple<std::tuple<V...>> {
    static std::tuple<V...> Make() { return std::tuple<V...>(SampleValue<V>()...); }
};

// A bound value after the load: pointer values are queued for their own kind
// of fix-up only, then resolved to the live objects; every value then equals
// the one that was bound.
template <typename T> int PointerSlots(const T&)
{
    // Plain values queue nothing. The overloads below are more specialized and win for pointers,
    // so the sum over a call's values is the number of entries they add to the queue.
    return 0;
}
template <typename T> int PointerSlots(const std::shared_ptr<T>&)
{
    return 1;
}
template <typename T> int PointerSlots(const std::weak_ptr<T>&)
{
    return 1;
}
template <typename T> int PointerSlots(T* const&)
{
    // A raw pointer is one entry as well, though of the raw kind; ResolveValue checks which kind
    // it is.
    return 1;
}

// Chosen for values that are not pointers. The plain functions below win over it where their type
// matches exactly. A new pointer type without its own overload would land here, keep its entry
// queued and fail the count in LoadAndCheck.
template <typename T> void ResolveValue(T&) {}
void ResolveValue(std::shared_ptr<TImageExRenderable>& v);
void ResolveValue(std::shared_ptr<TWaver>& v);
void ResolveValue(std::weak_ptr<ActiveObject>& v);
void ResolveValue(Scene*& v);

// Resolving through the other kind of fix-up takes nothing; the right kind takes the one entry.
template <typename Old, typename Live> void ResolveShared(const Old* old, const std::shared_ptr<Live>& live)
{
    // The counts are compared before and after rather than with fixed numbers, because the objects
    // read may have queued entries of their own.
    const int before = GetPendingFixupCount();
    // The wrong kind first: were it tried after the right one, the entry would be gone and the
    // check would prove nothing.
    ResolveRawFixups(old, live.get());
    EXPECT_EQ(GetPendingFixupCount(), before) << "a shared slot taken by a raw fix-up";
    ResolveSharedFixups(old, live);
    // A slot already redirected (one object bound twice) has nothing left to take.
    if (static_cast<const void*>(old) != static_cast<const void*>(live.get()))
        EXPECT_LT(GetPendingFixupCount(), before);
}

template <typename Old, typename Live> void ResolveRaw(const Old* old, const std::shared_ptr<Live>& live)
{
    // The mirror image of ResolveShared: the shared resolve must leave the raw entry where it is,
    // and the raw one then takes it. Keeping the kinds apart matters since a shared slot needs an
    // owner and not just an address.
    const int before = GetPendingFixupCount();
    ResolveSharedFixups(old, live);
    EXPECT_EQ(GetPendingFixupCount(), before) << "a raw slot taken by a shared fix-up";
    ResolveRawFixups(old, live.get());
    if (static_cast<const void*>(old) != static_cast<const void*>(live.get()))
        EXPECT_LT(GetPendingFixupCount(), before);
}

void ResolveValue(std::shared_ptr<TImageExRenderable>& v)
{
    ResolveShared(v.get(), Live().image);
}
void ResolveValue(std::shared_ptr<TWaver>& v)
{
    ResolveShared(v.get(), Live().waver);
}
void ResolveValue(std::weak_ptr<ActiveObject>& v)
{
    // The temporary from lock() lives until the call returns. It is not null because the open
    // archive still holds the object that was read.
    ResolveShared(v.lock().get(), Live().object);
}
void ResolveValue(Scene*& v)
{
    ResolveRaw(v, Live().scene);
}

// A loaded value against the bound one; pointer values against the live objects.
template <typename T> bool SameValue(const T& loaded, const T& bound)
{
    // Reached after the resolve. The images, the waver and the scene were bound from Live() and
    // are redirected to it, so plain equality works for them as it does for numbers.
    return loaded == bound;
}
bool SameValue(const std::weak_ptr<ActiveObject>& loaded, const std::weak_ptr<ActiveObject>&)
{
    // The object this was bound to is gone by now and weak pointers have no ==, so the second
    // argument is ignored and the live object is what counts.
    return loaded.lock() == Live().object;
}

template <typename... V> bool SameValues(const std::tuple<V...>& a, const std::tuple<V...>& b)
{
    // One apply inside the other puts both packs in scope together, so that the fold can pair them
    // by position. With no values the fold is true, which suits the parameterless members.
    return std::apply(
        [&](const auto&... x) {
            return std::apply([&](const auto&... y) { return (SameValue(x, y) && ...); }, b);
        },
        a);
}

// A target of each class, held as the member's class: saved targets as the
// game has them (scene objects in the object table), live ones made as a
// saved state makes them. Screens are location objects, nothing loaded.
template <typename C> std::shared_ptr<C> MakeTarget(bool)
{
    // For these classes the saved and the live target are built alike, so the flag is not used.
    return std::make_shared<C>();
}
template <> std::shared_ptr<GamesBase> MakeTarget<GamesBase>(bool)
{
    // A TLocationA held as its base: the binder of a GamesBase member stores the base pointer, and
    // the record is written from that.
    return std::make_shared<TLocationA>();
}
template <> std::shared_ptr<TakeUseGamesBase> MakeTarget<TakeUseGamesBase>(bool)
{
    return std::make_shared<TLocationA>();
}
template <> std::shared_ptr<BaseObject> MakeTarget<BaseObject>(bool saved)
{
    // The saved one is built under a name and the live one without arguments. Both are
    // ActiveObject pointers that convert to the base on return.
    return saved ? std::make_shared<ActiveObject>("Target", nullptr, nullptr)
                 : std::make_shared<ActiveObject>();
}
template <> std::shared_ptr<ItemSlot> MakeTarget<ItemSlot>(bool saved)
{
    return saved ? std::make_shared<ItemSlot>("Target", nullptr, nullptr) : std::make_shared<ItemSlot>();
}

// The fields of one saved record, after the archive's header.
struct Record {
    std::string name;
    // The values -1, -1 and 0 remain when the bytes are not a readable record, so a comparison
    // with a real form fails. Zero is free as a mark for formAt, since the header and the name
    // come before it.
    std::int32_t form = -1;
    std::int32_t size = -1;
    std::size_t formAt = 0;
};

std::size_t HeaderSize()
{
    // Measured from an archive with nothing in it instead of being written down as a number, and
    // kept after the first call. The other offsets are counted from here.
    static const std::size_t size = [] {
        Bytes header;
        EXPECT_TRUE(SaveToBytes(header, "header", [](BinaryOArchive&) {}));
        return header.size();
    }();
    return size;
}

std::int32_t ReadInt32(const Bytes& bytes, std::size_t at)
{
    std::int32_t value = 0;
    // Past the end the result is 0 and not an error, so a cut record reads as form 0.
    if (at + 4 <= bytes.size())
        std::memcpy(&value, bytes.data() + at, 4);
    return value;
}

void WriteInt32(Bytes& bytes, std::size_t at, std::int32_t value)
{
    // Unlike the read this has no range check: the caller must know that four bytes are there.
    // memcpy is used because the field follows a name of some length and need not be aligned.
    std::memcpy(bytes.data() + at, &value, 4);
}

Record ReadRecord(const Bytes& bytes)
{
    Record record;
    // A record is one byte for "empty", four for the name's length, the name, then form and size.
    // "TLocationI::mStalsWin" has 21 characters, so its form is 5 + 21 = 26 bytes past the header,
    // its size 30 and its target 34.
    std::size_t at = HeaderSize();
    // A byte of 1 stands for an empty callable, which has no name or form to read.
    if (at >= bytes.size() || bytes[at] != 0)
        return record;
    const auto length = static_cast<std::size_t>(ReadInt32(bytes, at + 1));
    // A length that runs past the end is not followed; the record comes back with its defaults.
    if (at + 5 + length > bytes.size())
        return record;
    record.name.assign(reinterpret_cast<const char*>(bytes.data()) + at + 5, length);
    record.formAt = at + 5 + length;
    record.form = ReadInt32(bytes, record.formAt);
    record.size = ReadInt32(bytes, record.formAt + 4);
    return record;
}

template <typename Sig> Bytes Saved(const std::function<Sig>& call)
{
    Bytes bytes;
    // Takes over the log for the time of the save, so the reason for a failure can be printed with
    // it.
    Testing::CapturedLog log;
    EXPECT_TRUE(SaveToBytes(bytes, "call", [&](BinaryOArchive& ar) {
        EXPECT_TRUE(SaveBoostFunction(ar, call));
    })) << log.Text();
    return bytes;
}

// The record with its form and size fields replaced.
Bytes Patched(Bytes bytes, std::int32_t form, std::int32_t size)
{
    const Record record = ReadRecord(bytes);
    // Nothing to patch when no record was found; writing at offset 0 would damage the header
    // instead.
    if (record.formAt == 0)
        return bytes;
    // Just these two fields change. The target and the values after them stay as saved, so whether
    // a patched record is accepted depends on the form and size.
    WriteInt32(bytes, record.formAt, form);
    WriteInt32(bytes, record.formAt + 4, size);
    return bytes;
}

// A callable that a refused record must leave in place.
template <typename R, typename... A> std::function<R(A...)> Sentinel(std::function<R(A...)>*)
{
    // The unused parameter lets the result and argument types be deduced from a typed null. The
    // lambda has a type no loaded binder can have, which makes it recognizable afterwards.
    return [](A...) -> R { return R(); };
}

// The record is refused: the load fails, the destination keeps what it held
// and nothing is left pending.
template <typename Sig> void ExpectRefused(const Bytes& bytes, const std::string& what)
{
    SCOPED_TRACE(what);
    std::function<Sig> destination = Sentinel(static_cast<std::function<Sig>*>(nullptr));
    // The type of the stored callable stands for its identity: a load that cleared or replaced the
    // destination would change it.
    const std::type_index before = destination.target_type();
    // Remains -1 when no SavedStateError passes through, so the comparison with 0 below also fails
    // for a record that was accepted or refused in some other way.
    int pendingAfterRead = -1;
    EXPECT_FALSE(LoadFromBytes(bytes, "refused", [&](BinaryIArchive& ar) {
        try {
            LoadBoostFunction(ar, destination);
        } catch (const SavedStateError&) {
            // Counted inside the catch, before LoadFromBytes has returned: at this point an entry
            // queued ahead of the refusal would still be visible. The error is then passed on so
            // that LoadFromBytes can report the failure.
            pendingAfterRead = GetPendingFixupCount();
            throw;
        }
    }));
    EXPECT_EQ(pendingAfterRead, 0) << "not refused with SavedStateError, or an entry was queued";
    EXPECT_EQ(std::type_index(destination.target_type()), before);
    EXPECT_EQ(GetPendingFixupCount(), 0);
}

// Loads the bytes into a fresh callable and runs check on its functor while
// the archive is still open (the objects it read are alive), then clears the fix-ups.
template <typename Sig, typename Functor, typename Check>
void LoadAndCheck(const Bytes& bytes, int pending, Check&& check)
{
    // Lives outside the archive so that the functor examined in the callback sits at its final
    // place.
    std::function<Sig> loaded;
    Testing::CapturedLog log;
    EXPECT_TRUE(LoadFromBytes(bytes, "call", [&](BinaryIArchive& ar) {
        EXPECT_TRUE(LoadBoostFunction(ar, loaded));
        // Gives null unless exactly this binder type is stored. It thereby proves which form was
        // built: raw or shared target, open or bound arguments.
        auto* functor = loaded.template target<Functor>();
        ASSERT_NE(functor, nullptr);
        // The objects read may queue entries of their own besides the call's.
        const int queued = GetPendingFixupCount();
        // At least, not exactly: a loaded location or scene may add its own. Those are left alone
        // and cleared after the check.
        EXPECT_GE(queued, pending);
        check(*functor);
        // check has to resolve each entry of the call itself, no more and no fewer. An object
        // bound twice still adds up, since its first resolve takes two entries and its second
        // none.
        EXPECT_EQ(GetPendingFixupCount(), queued - pending);
        ClearPendingFixups();
    })) << log.Text();
}

template <typename F> void RoundTripMember(const Row<F>& row, const cFunctionInfo<F>& info)
{
    using Traits = MemberTraits<F>;
    using C = typename Traits::Class;
    using R = typename Traits::Result;
    using Own = typename BoundCallDetail::Signatures<F>::Own;
    SCOPED_TRACE(info.GetName());
    const F member = InfoFunction<F>::Of(info);
    // One live target serves all the forms below, while each save makes its own. The loaded target
    // can then not be mistaken for the one that was saved.
    const std::shared_ptr<C> live = MakeTarget<C>(false);
    // A temporary made in a Saved call lasts until that statement ends, which is just long enough
    // for the bytes to be written.
    const auto saved = [] { return MakeTarget<C>(true); };

    const auto expectRecord = [&](const Bytes& bytes, int form, int size) {
        const Record record = ReadRecord(bytes);
        EXPECT_EQ(record.name, info.GetName());
        EXPECT_EQ(record.form, form);
        EXPECT_EQ(record.size, size);
    };

    // A parameterless member has no open form, so it goes straight to the bound part.
    if constexpr (Traits::kArity > 0) {
        // Forms 2 and 3: the arguments open.
        const Bytes raw = Saved(std::function<Own>(MemberBinder<F>{member, saved().get()}));
        expectRecord(raw, 2, 4);
        // One entry, for the target; the open arguments are not in the record.
        LoadAndCheck<Own, MemberBinder<F>>(raw, 1, [&](MemberBinder<F>& binder) {
            EXPECT_TRUE(binder.member == member);
            // Resolved through the raw kind, which also proves that form 2 did not queue a shared
            // entry. Form 3 below is the reverse.
            ResolveRaw(binder.target, live);
            EXPECT_EQ(binder.target, live.get());
        });
        const Bytes shared = Saved(std::function<Own>(SharedMemberBinder<F>{member, saved()}));
        expectRecord(shared, 3, 8);
        LoadAndCheck<Own, SharedMemberBinder<F>>(shared, 1, [&](SharedMemberBinder<F>& binder) {
            EXPECT_TRUE(binder.member == member);
            ResolveShared(binder.target.get(), live);
            EXPECT_EQ(binder.target, live);
        });
        // In the open forms the size is part of the check: form 2 goes with 4 and form 3 with 8,
        // and swapping them is refused.
        ExpectRefused<Own>(Patched(raw, 2, 8), "form 2 with size 8");
        ExpectRefused<Own>(Patched(shared, 3, 4), "form 3 with size 4");
        // Members that take a reference cannot have their arguments bound, so both a fully bound
        // reading and a record claiming form 4 or 5 must fail.
        if constexpr (Traits::kTakesReference) {
            ExpectRefused<R()>(raw, "an open record read fully bound");
            ExpectRefused<Own>(Patched(raw, 4, 4), "form 4");
            ExpectRefused<Own>(Patched(shared, 5, 8), "form 5");
        }
    }
    if constexpr (!Traits::kTakesReference) {
        // Forms 4 and 5: every argument bound.
        using Values = typename Traits::Values;
        // Each save binds its own target and values, gone before the load.
        const auto savedBound = [&](bool shared) {
            // Held here until the bytes exist. The raw binder does not own its target, so nothing
            // else would keep it alive during the save.
            const std::shared_ptr<C> target = saved();
            std::function<R()> call;
            if (shared)
                call = SharedBoundMemberBinder<F>{member, target, SampleTuple<Values>::Make()};
            else
                call = BoundMemberBinder<F>{member, target.get(), SampleTuple<Values>::Make()};
            const Bytes bytes = Saved(call);
            // The functor may own the target and the images; letting go of it, of SavedObject and
            // then of target at the return leaves the record with nothing of its own still alive.
            call = nullptr;
            SavedObject().reset();
            return bytes;
        };
        // A second set of the samples to compare with. The object made for a weak value is dropped
        // at once, because SameValue looks at the live object instead.
        const Values values = SampleTuple<Values>::Make();
        SavedObject().reset();
        // One for the target and one for each pointer among the values: ThreeImages gives 1 + 3 =
        // 4, (string, bool, Scene*) gives 1 + 1 = 2 and (int, int) just 1.
        const int pending =
            1 + std::apply([](const auto&... v) { return (0 + ... + PointerSlots(v)); }, values);
        const auto checkValues = [&](auto& binder) {
            EXPECT_TRUE(binder.member == member);
            // Resolve first, compare second: until then the pointers still lead to the objects
            // that were read from the record.
            std::apply([](auto&... v) { (ResolveValue(v), ...); }, binder.values);
            EXPECT_TRUE(SameValues(binder.values, values));
        };
        const Bytes raw = savedBound(false);
        expectRecord(raw, 4, row.size4);
        const Bytes shared = savedBound(true);
        expectRecord(shared, 5, row.size5);
        // A size other than the table's is not checked.
        for (const Bytes& bytes : {raw, Patched(raw, 4, row.size4 + 100)}) {
            LoadAndCheck<R(), BoundMemberBinder<F>>(bytes, pending, [&](BoundMemberBinder<F>& binder) {
                ResolveRaw(binder.target, live);
                EXPECT_EQ(binder.target, live.get());
                checkValues(binder);
            });
        }
        // One less instead of more, so a size that is too small is covered too: 12 becomes 11 for
        // one int.
        for (const Bytes& bytes : {shared, Patched(shared, 5, row.size5 - 1)}) {
            LoadAndCheck<R(), SharedBoundMemberBinder<F>>(bytes, pending,
                                                          [&](SharedBoundMemberBinder<F>& binder) {
                                                              ResolveShared(binder.target.get(), live);
                                                              EXPECT_EQ(binder.target, live);
                                                              checkValues(binder);
                                                          });
        }
        // Form 1 is not accepted for a member, even with a plausible size.
        ExpectRefused<R()>(Patched(raw, 1, 4), "form 1");
        // The sizes 4 and 8 are the right ones for forms 2 and 3, so it is the form itself that
        // gets refused: with no arguments to leave open, such a record makes no sense.
        if constexpr (Traits::kArity == 0) {
            ExpectRefused<R()>(Patched(raw, 2, 4), "form 2 of a parameterless member");
            ExpectRefused<R()>(Patched(shared, 3, 8), "form 3 of a parameterless member");
        }
    }
}

template <typename F> void RoundTripFree(const cFunctionInfo<F>& info)
{
    using Own = typename BoundCallDetail::Signatures<F>::Own;
    using R = typename FreeTraits<F>::Result;
    SCOPED_TRACE(info.GetName());
    const F function = InfoFunction<F>::Of(info);
    // The function itself is the whole state, and its name already says which one it is.
    const Bytes bytes = Saved(std::function<Own>(BindFree(function)));
    const Record record = ReadRecord(bytes);
    EXPECT_EQ(record.name, info.GetName());
    EXPECT_EQ(record.form, 0);
    EXPECT_EQ(record.size, 0);
    // The form and the size take 4 bytes each. No target and no values follow, unlike for a
    // member.
    EXPECT_EQ(bytes.size(), record.formAt + 8) << "nothing follows the size";
    // Nothing is pending, as there is no pointer to redirect.
    LoadAndCheck<Own, FreeBinder<F>>(bytes, 0,
                                     [&](FreeBinder<F>& binder) { EXPECT_EQ(binder.function, function); });
    ExpectRefused<Own>(Patched(bytes, 1, 0), "form 1");
    // Its two parameters are open, so a signature without any cannot take the call.
    ExpectRefused<R()>(bytes, "read fully bound");
}

class RegistryRoundTripTest : public ::testing::Test {
protected:
    // The queue of fix-ups is global and these tests compare it with fixed counts, so one that
    // failed halfway must not leave entries to the next.
    void SetUp() override { DiscardPendingFixups(); }
    void TearDown() override { DiscardPendingFixups(); }
};

TEST_F(RegistryRoundTripTest, EveryInfoLoadsBackInEachFormItsKindAccepts)
{
    ForEachRow([&](const auto& row) {
        using F = typename std::decay_t<decltype(row)>::Function;
        // The additions are included here, so a new name is tested in all its forms without
        // touching this test.
        for (const cFunctionInfo<F>* info : InfosOf<F>()) {
            // Decided at compile time, because MemberTraits is meant for members and the two kinds
            // use different binders.
            if constexpr (std::is_member_function_pointer_v<F>)
                RoundTripMember(row, *info);
            else
                RoundTripFree(*info);
        }
    });
}

// The row's first info saved as the game saves it: fully bound to a target
// and the sample values where its kind binds values, its arguments open
// otherwise; with the fuzz reader's selector for that signature.
template <typename F> std::pair<std::uint8_t, Bytes> SeedOf(std::size_t index, const cFunctionInfo<F>& info)
{
    using Own = typename BoundCallDetail::Signatures<F>::Own;
    // Fits a byte up to row 127; with 85 rows the last one gets 168, or 169 when bound.
    const auto open = static_cast<std::uint8_t>(index * 2);
    if constexpr (std::is_member_function_pointer_v<F>) {
        using Traits = MemberTraits<F>;
        using C = typename Traits::Class;
        using R = typename Traits::Result;
        const F member = InfoFunction<F>::Of(info);
        const std::shared_ptr<C> target = MakeTarget<C>(true);
        if constexpr (Traits::kTakesReference) {
            // An even selector for arguments left open. The target is still held by this scope
            // while the record is written.
            return {open, Saved(std::function<Own>(MemberBinder<F>{member, target.get()}))};
        } else {
            using Values = typename Traits::Values;
            // Parameterless members come here too, with an empty tuple of values.
            std::function<R()> call = BoundMemberBinder<F>{member, target.get(), SampleTuple<Values>::Make()};
            Bytes bytes = Saved(call);
            call = nullptr;
            SavedObject().reset();
            // Odd tells the reader to expect a fully bound call; with the even selector a bound
            // (int) record would be read as void(int) and refused.
            return {static_cast<std::uint8_t>(open + 1), std::move(bytes)};
        }
    } else {
        return {open, Saved(std::function<Own>(BindFree(InfoFunction<F>::Of(info))))};
    }
}

// One fuzzing seed per row, each read back by the fuzz target's reader under
// its selector and refused under the next row's. With LUME_SAVED_CALL_SEEDS
// naming a folder the seeds are written there as "row-NN": the selector byte,
// then the saved call (the build writes the saved-calls fuzz target's seeds so).
TEST_F(RegistryRoundTripTest, EachRowGivesAFuzzingSeedThatTheFuzzReaderLoads)
{
    std::vector<std::pair<std::uint8_t, Bytes>> seeds;
    ForEachRow([&](const auto& row) {
        using F = typename std::decay_t<decltype(row)>::Function;
        const std::vector<const cFunctionInfo<F>*> infos = InfosOf<F>();
        // This leaves the current row's turn and not the test, so a row without infos makes the
        // list too short, which the size check after the loop turns into a failure.
        ASSERT_FALSE(infos.empty()) << row.owner;
        // The size before the push is the row's number, as long as each earlier row added its one
        // seed.
        seeds.push_back(SeedOf(seeds.size(), *infos.front()));
    });
    ASSERT_EQ(seeds.size(), kRowCount);
    for (std::size_t index = 0; index < seeds.size(); ++index) {
        const auto& [selector, bytes] = seeds[index];
        SCOPED_TRACE(ReadRecord(bytes).name);
        ASSERT_FALSE(bytes.empty());
        Testing::CapturedLog log;
        EXPECT_TRUE(LoadRowCall(selector, bytes)) << log.Text();
        // Row 0's open signature differs from the last row's, as each from the next.
        const auto other = static_cast<std::uint8_t>(((index + 1) % kRowCount) * 2);
        // Neighbours may share their parameters, as the rows from BaseObject to TImageExRenderable
        // all take a bool. Their seeds are fully bound while this reading is open, so they are
        // refused even so.
        EXPECT_FALSE(LoadRowCall(other, bytes));
        EXPECT_EQ(GetPendingFixupCount(), 0);
    }
    // Without the variable nothing is written and the test has done its work above.
    if (const char* folder = std::getenv("LUME_SAVED_CALL_SEEDS")) {
        std::filesystem::create_directories(folder);
        for (std::size_t index = 0; index < seeds.size(); ++index) {
            // Two digits, so that the files sort in the order of the rows: row-07, row-84.
            const std::string name = std::string(index < 10 ? "row-0" : "row-") + std::to_string(index);
            // Binary, because the bytes must not be translated, and truncating, so a longer seed
            // from an earlier run leaves no tail.
            std::ofstream file(std::filesystem::path(folder) / name, std::ios::binary | std::ios::trunc);
            file.put(static_cast<char>(seeds[index].first));
            file.write(reinterpret_cast<const char*>(seeds[index].second.data()),
                       static_cast<std::streamsize>(seeds[index].second.size()));
            EXPECT_TRUE(file.good()) << name;
        }
    }
}

TEST_F(RegistryRoundTripTest, ALambdaIsSavedAsAnEmptyCallableAndLogged)
{
    Testing::CapturedLog log;
    int calls = 0;
    Bytes bytes;
    // The save succeeds all the same: a callable without a registered function is written as empty
    // instead of making the whole archive fail.
    ASSERT_TRUE(SaveToBytes(bytes, "lambda", [&](BinaryOArchive& ar) {
        EXPECT_TRUE(SaveBoostFunction(ar, std::function<void()>([&calls] { ++calls; })));
    }));
    // Just the "empty" flag follows the header, with no name, form or size.
    ASSERT_EQ(bytes.size(), HeaderSize() + 1);
    EXPECT_EQ(bytes.back(), 1);
    EXPECT_EQ(log.Text(), "Saving boost::function failed - There is no function info\n");
    // Starts out filled, so finding it empty at the end shows that the load cleared it.
    std::function<void()> loaded = [] {};
    ASSERT_TRUE(LoadFromBytes(bytes, "lambda",
                              [&](BinaryIArchive& ar) { EXPECT_TRUE(LoadBoostFunction(ar, loaded)); }));
    EXPECT_FALSE(loaded);
}

// --- The edge cases of single names ----------------------------------------------------

// The registered function of the given name and signature.
template <typename F> F Named(const std::string& name)
{
    // Null for an unknown name and for a known one with another signature; the cast of a null
    // pointer is null as well.
    const auto* info = dynamic_cast<const cFunctionInfo<F>*>(FindFunctionInfoByName(name));
    EXPECT_NE(info, nullptr) << name << " is not registered with the expected signature";
    // The expectation is not fatal, so a null function is returned and the calling test goes on to
    // report its other checks.
    return info != nullptr ? InfoFunction<F>::Of(*info) : F{};
}

// The bytes of a target's own pointer record, as it follows the size field.
template <typename Pointer> std::size_t TargetRecordLength(const Pointer& target)
{
    // The target is saved alone and the header subtracted. The pointer has to be of the same kind
    // as in the call, because raw and shared pointers have records of their own.
    Bytes bytes;
    EXPECT_TRUE(SaveToBytes(bytes, "target", [&](BinaryOArchive& ar) { ar << target; }));
    return bytes.size() - HeaderSize();
}

// The bytes of the bound values: everything after the target's record.
template <typename Pointer> Bytes ValueBytes(const Bytes& bytes, const Pointer& target)
{
    // The form and size fields take 8 bytes and the target comes next; its length is measured
    // because it varies with the class.
    const std::size_t at = ReadRecord(bytes).formAt + 8 + TargetRecordLength(target);
    return at <= bytes.size() ? Bytes(bytes.begin() + static_cast<std::ptrdiff_t>(at), bytes.end()) : Bytes{};
}

// The functions hide the target's class, so cases of different locations fit in one array.
struct SavedCase {
    const char* what;
    std::function<Bytes()> save; // the record and its value bytes
    std::function<Bytes(const Bytes&)> values;
    int form;
    int size;
    Bytes valueBytes;
};

// One member of class C bound as given, saved; its values read back as bytes.
template <typename C, typename Make>
SavedCase Case(const char* what, Make make, int form, int size, Bytes valueBytes)
{
    // Both lambdas hold the target. It must outlive the save, and the length of its record is
    // measured on the same object later.
    auto target = std::make_shared<C>();
    return SavedCase{what,
                     [make, target] { return Saved(make(target)); },
                     [target, form](const Bytes& bytes) {
                         // Forms 3 and 5 were saved from a shared pointer, the others from a raw
                         // one, and the length has to be taken the same way.
                         return form == 3 || form == 5 ? ValueBytes(bytes, target)
                                                       : ValueBytes(bytes, target.get());
                     },
                     form,
                     size,
                     std::move(valueBytes)};
}

TEST_F(RegistryRoundTripTest, SingleNamesSaveInTheirFormsWithTheirValueBytes)
{
    using IVoid = void (TLocationI::*)();
    using IClick = void (TLocationI::*)(ActiveObject&);
    using LSpawn = void (TLocationL::*)(int, int);
    using KBaloon = void (TLocationK::*)(int, bool);
    using KPylons = eUseResult (TLocationK::*)();
    using FMask = void (TLocationF::*)(bool, int);
    using HTwoFloats = void (TLocationH::*)(float, float);
    const IVoid stals = Named<IVoid>("TLocationI::mStalsWin");
    const IClick gate = Named<IClick>("TLocationI::mGate1Click");
    const LSpawn spawn = Named<LSpawn>("TLocationL::mL1SpawnDoorhandle");
    const KBaloon baloon = Named<KBaloon>("TLocationK::mShowBaloonK2");
    const KPylons pylons = Named<KPylons>("TLocationK::mK1DestroyPylons");
    const FMask mask = Named<FMask>("TLocationF::mF1SetMaskRotating");
    // This one is found by its type and not by a name, which works because its row has a single
    // member.
    ASSERT_EQ(InfosOf<HTwoFloats>().size(), 1u);
    const HTwoFloats twoFloats = InfoFunction<HTwoFloats>::Of(*InfosOf<HTwoFloats>()[0]);
    // Each int takes four bytes with the lowest first, in the order of the parameters.
    const Bytes three4{3, 0, 0, 0, 4, 0, 0, 0};
    // The bool takes one byte with no padding, so there are 5 value bytes, and the size field says
    // 4 + 5 = 9 for the raw target.
    const Bytes sevenTrue{7, 0, 0, 0, 1};
    // The same two types the other way round, which shows that the order comes from the signature.
    const Bytes trueSeven{1, 7, 0, 0, 0};
    // The floats 1 and 0.5 are 0x3F800000 and 0x3F000000, again with the lowest byte first.
    const Bytes oneHalf{0x00, 0x00, 0x80, 0x3F, 0x00, 0x00, 0x00, 0x3F};
    using IPtr = std::shared_ptr<TLocationI>;
    using LPtr = std::shared_ptr<TLocationL>;
    using KPtr = std::shared_ptr<TLocationK>;
    using FPtr = std::shared_ptr<TLocationF>;
    using HPtr = std::shared_ptr<TLocationH>;
    const SavedCase cases[] = {
        Case<TLocationI>("I parameterless, raw",
                         [=](const IPtr& t) { return std::function<void()>(BindMember(stals, t.get())); }, 4,
                         4, {}),
        Case<TLocationI>("I parameterless, shared",
                         [=](const IPtr& t) { return std::function<void()>(BindMember(stals, t)); }, 5, 8,
                         {}),
        Case<TLocationI>(
            "I click as the set-up binds it",
            [=](const IPtr& t) { return std::function<void(ActiveObject&)>(BindMember(gate, t.get())); }, 2,
            4, {}),
        Case<TLocationI>(
            "I click, shared",
            [=](const IPtr& t) { return std::function<void(ActiveObject&)>(BindMember(gate, t)); }, 3, 8, {}),
        Case<TLocationL>(
            "L door handle (3, 4), raw",
            [=](const LPtr& t) { return std::function<void()>(BindMember(spawn, t.get(), 3, 4)); }, 4, 12,
            three4),
        Case<TLocationL>(
            "L door handle (3, 4), shared",
            [=](const LPtr& t) { return std::function<void()>(BindMember(spawn, t, 3, 4)); }, 5, 16, three4),
        Case<TLocationK>(
            "K balloon (7, true), raw",
            [=](const KPtr& t) { return std::function<void()>(BindMember(baloon, t.get(), 7, true)); }, 4, 9,
            sevenTrue),
        Case<TLocationK>(
            "K balloon (7, true), shared",
            [=](const KPtr& t) { return std::function<void()>(BindMember(baloon, t, 7, true)); }, 5, 13,
            sevenTrue),
        Case<TLocationK>(
            "K pylons, raw",
            [=](const KPtr& t) { return std::function<eUseResult()>(BindMember(pylons, t.get())); }, 4, 4,
            {}),
        Case<TLocationK>("K pylons, shared",
                         [=](const KPtr& t) { return std::function<eUseResult()>(BindMember(pylons, t)); }, 5,
                         8, {}),
        Case<TLocationF>(
            "F mask (true, 7), raw",
            [=](const FPtr& t) { return std::function<void()>(BindMember(mask, t.get(), true, 7)); }, 4, 9,
            trueSeven),
        Case<TLocationF>(
            "F mask (true, 7), shared",
            [=](const FPtr& t) { return std::function<void()>(BindMember(mask, t, true, 7)); }, 5, 13,
            trueSeven),
        Case<TLocationH>(
            "H two floats (1, 0.5), raw",
            [=](const HPtr& t) { return std::function<void()>(BindMember(twoFloats, t.get(), 1.0f, 0.5f)); },
            4, 12, oneHalf),
    };
    for (const SavedCase& c : cases) {
        SCOPED_TRACE(c.what);
        const Bytes bytes = c.save();
        const Record record = ReadRecord(bytes);
        EXPECT_EQ(record.form, c.form);
        EXPECT_EQ(record.size, c.size);
        // The form and size could be right while the values are written in another order or width;
        // comparing the bytes settles that.
        EXPECT_EQ(c.values(bytes), c.valueBytes);
    }
}

TEST_F(RegistryRoundTripTest, ReferenceNamesAreSavedOpenAndParameterlessOnesOnlyBound)
{
    // Taking a reference, these are saved with their arguments open only.
    EXPECT_NE(dynamic_cast<const cFunctionInfo<bool (TLocationJ::*)(ItemPtr&, int, int)>*>(
                  FindFunctionInfoByName("TLocationJ::mJ1PieceFun")),
              nullptr);
    EXPECT_NE(dynamic_cast<const cFunctionInfo<void (TLocationL::*)(ActiveObject&, int, bool)>*>(
                  FindFunctionInfoByName("TLocationL::mL1ChestGameWin")),
              nullptr);
    EXPECT_NE(dynamic_cast<const cFunctionInfo<eUseResult (TLocationK::*)(ItemPtr&)>*>(
                  FindFunctionInfoByName("TLocationK::mK2Altar")),
              nullptr);
    const auto target = std::make_shared<TLocationL>();
    using Chest = void (TLocationL::*)(ActiveObject&, int, bool);
    // Bound to its target alone, with the object, the int and the bool left open: although two of
    // the three could be stored, one reference keeps the whole list open.
    const Bytes open = Saved(std::function<void(ActiveObject&, int, bool)>(
        BindMember(Named<Chest>("TLocationL::mL1ChestGameWin"), target.get())));
    EXPECT_EQ(ReadRecord(open).form, 2);
    ExpectRefused<void()>(open, "a reference member read fully bound");

    // The pylons' handler has a result but no parameter: a form-3 record is refused.
    using Pylons = eUseResult (TLocationK::*)();
    const auto k = std::make_shared<TLocationK>();
    const Bytes shared =
        Saved(std::function<eUseResult()>(BindMember(Named<Pylons>("TLocationK::mK1DestroyPylons"), k)));
    // Fatal, because the patch below is only meaningful on a record that really was a shared,
    // fully bound one.
    ASSERT_EQ(ReadRecord(shared).form, 5);
    ExpectRefused<eUseResult()>(Patched(shared, 3, 8), "form 3 of the pylons");
}

// The same bytes with the name replaced by one of the same length.
Bytes Renamed(Bytes bytes, const std::string& name)
{
    // The flag byte and the four bytes of the length stand before the name.
    const std::size_t at = HeaderSize() + 5;
    // The length field is not rewritten, so a name of another length would shift or cut what
    // follows it.
    EXPECT_EQ(ReadRecord(bytes).name.size(), name.size());
    std::memcpy(bytes.data() + at, name.data(), name.size());
    return bytes;
}

TEST_F(RegistryRoundTripTest, GoToAndGotoAreDistinctNames)
{
    using Click = void (TLocationK::*)(ActiveObject&);
    using Step = void (TLocationK::*)();
    const auto k = std::make_shared<TLocationK>();
    for (const char* digit : {"1", "2", "3"}) {
        SCOPED_TRACE(digit);
        const std::string gotoName = std::string("TLocationK::mGotoK") + digit;
        const std::string goToName = std::string("TLocationK::mGoToK") + digit;
        const Click gotoMember = Named<Click>(gotoName);
        const Step goToMember = Named<Step>(goToName);
        // The click is saved open and the step bound, so the two records differ in form as well as
        // in name.
        const Bytes click = Saved(std::function<void(ActiveObject&)>(BindMember(gotoMember, k.get())));
        const Bytes step = Saved(std::function<void()>(BindMember(goToMember, k.get())));
        EXPECT_EQ(ReadRecord(click).name, gotoName);
        EXPECT_EQ(ReadRecord(step).name, goToName);
        // Each record loads into its own member only.
        LoadAndCheck<void(ActiveObject&), MemberBinder<Click>>(click, 1, [&](MemberBinder<Click>& binder) {
            EXPECT_TRUE(binder.member == gotoMember);
            // LoadAndCheck expects the call's one entry to be taken, so the target is resolved
            // even though this test is about the member.
            ResolveRaw(binder.target, k);
        });
        LoadAndCheck<void(), BoundMemberBinder<Step>>(step, 1, [&](BoundMemberBinder<Step>& binder) {
            EXPECT_TRUE(binder.member == goToMember);
            ResolveRaw(binder.target, k);
        });
        // A click record under the parameterless name, and the reverse, are refused.
        ExpectRefused<void(ActiveObject&)>(Renamed(click, goToName), "click record named mGoTo");
        // Each renamed record is read under both signatures. The name then finds a function whose
        // type does not fit the form (form 2 for a parameterless member, form 4 for one that takes
        // a reference), so neither reading may succeed.
        ExpectRefused<void()>(Renamed(click, goToName), "click record named mGoTo, read bound");
        ExpectRefused<void()>(Renamed(step, gotoName), "parameterless record named mGoto");
        ExpectRefused<void(ActiveObject&)>(Renamed(step, gotoName),
                                           "parameterless record named mGoto, read open");
    }
}

TEST_F(RegistryRoundTripTest, ANullTargetLoadsNullAndIsStillQueued)
{
    using Click = void (TLocationI::*)(ActiveObject&);
    const Click gate = Named<Click>("TLocationI::mGate1Click");
    // Built from the binder directly in order to give it no target.
    const Bytes bytes = Saved(std::function<void(ActiveObject&)>(MemberBinder<Click>{gate, nullptr}));
    EXPECT_EQ(ReadRecord(bytes).form, 2);
    std::function<void(ActiveObject&)> loaded;
    ASSERT_TRUE(LoadFromBytes(bytes, "null", [&](BinaryIArchive& ar) {
        EXPECT_TRUE(LoadBoostFunction(ar, loaded));
        // The entry is queued for the slot even though the pointer read into it is null, so code
        // that counts entries must not expect fewer for null targets.
        EXPECT_EQ(GetPendingFixupCount(), 1);
        // Cleared while loaded still holds the slot. No object was resolved, so the target stays
        // as it was read and can be examined after the load.
        ClearPendingFixups();
    }));
    const auto* binder = loaded.target<MemberBinder<Click>>();
    ASSERT_NE(binder, nullptr);
    EXPECT_TRUE(binder->member == gate);
    // The member survives without its target, which shows that the two are restored independently.
    EXPECT_EQ(binder->target, nullptr);
}

} // namespace
