// The location tests' harness: the take-and-use test application with a game
// host that keeps the screens a hand-over asks for, the test locations entered
// into the location factory as "TLocationA" and "TLocationB", a profile whose
// level ends are noted in the screen log, and the check of a location class's
// registered handlers.
#pragma once

#include "clips/Scene.h"
#include "game/GameTestSupport.h"
#include "game/TestLocation.h"
#include "locations/TLocTest.h"
#include "registry/BoundCalls.h"
#include "support/CapturedLog.h"
#include "screens/LocationMakersScope.h"
#include "widgets/ButtonEx.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <utility>
#include <vector>

class PlayerProfile;
class StatsListener;

namespace Lume::Testing {

// A menu bar with a scene holding the torch and the three buttons a location
// switches (notebook, trophies, question): what the game's bar offers.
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
    // A test sets mBusy to have the bar report a mode change under way.
    bool IsModeChanging() const override { return mBusy; }

    std::shared_ptr<Scene> mScene = Scene::Create();
    std::shared_ptr<ButtonEx> mNote, mTrophies, mQuestion;
    bool mBusy = false;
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

// A game host whose screen changes wait for the test to push them; each is
// noted in the screen log as "change screen <type name>".
class HandOverHost : public RecordingGameHost {
public:
    explicit HandOverHost(std::vector<std::string>& log) : mLog(log) {}
    void ChangeScreen(std::shared_ptr<Widget> screen) override;

    std::vector<std::shared_ptr<Widget>> mPending;

private:
    std::vector<std::string>& mLog;
};

// A handler of a location class as the registry holds it: its name and its
// signature ("void()", "void(bool)", "void(int)", "void(float)", "click",
// "use", "slot", "object and flag" for void(ActiveObject&, bool), or "other").
using RegisteredHandler = std::pair<std::string, std::string>;

// The handlers registered under "<className>::", in registration order, with
// the signatures of members of Location. A name that another entry registered
// first is given as "<name> (shadowed)".
template <class Location> std::vector<RegisteredHandler> RegisteredHandlers(const std::string& className);

// The form and the handle size of the call's saved record.
std::pair<int, int> SavedFormAndSize(const std::function<void(BinaryOArchive&)>& save);

// The registered name of a bound handler; empty when none is bound, "?" when
// no registered name describes it.
template <class Sig> std::string BoundHandlerName(const std::function<Sig>& handler);

// A row of a location's hint table: the hint's id, its kind ("pick", "click"
// or "use"), its object (a use's target), a use's item, its count and the id
// of the hint its RequiredHint condition waits for (-1: no condition).
struct HintRow {
    int id;
    const char* kind;
    const char* object;
    const char* item;
    int count;
    int required;
};

// Each hint against its row, in order: id, count, kind, names and condition.
// The sizes differing is a fatal failure: call it under ASSERT_NO_FATAL_FAILURE.
void ExpectHintTable(const std::vector<std::shared_ptr<TakeUseGamesBase::cHintBase>>& hints,
                     std::span<const HintRow> rows);

// The log holds that line, whole.
bool LocationLogHas(const CapturedLog& log, const std::string& line);

using StateBytes = std::vector<std::uint8_t>;
StateBytes ReadFileBytes(const std::string& path);
void WriteFileBytes(const std::string& path, const StateBytes& bytes);
// Where the text first stands in the bytes at or after from; npos when it does not.
std::size_t FindInBytes(const StateBytes& bytes, const std::string& text, std::size_t from);
// The index of the first byte where the two differ; a.size() when none does
// within a's length.
std::size_t FirstDifference(const StateBytes& a, const StateBytes& b);

// A saved state spoilt on purpose, named by what was done to it.
struct DamagedState {
    const char* name;
    StateBytes bytes;
};

// An extended image by its own flag, any other clip by the clip's; false when
// the scene has no clip at that path.
bool ClipShown(const Scene& scene, const std::string& path);

// While it lives, the scene file lacks the lines that hold name="definition";
// the file's text comes back when it goes.
class SceneWithoutDefinition {
public:
    SceneWithoutDefinition(std::filesystem::path file, const std::string& definition);
    ~SceneWithoutDefinition();
    SceneWithoutDefinition(const SceneWithoutDefinition&) = delete;
    SceneWithoutDefinition& operator=(const SceneWithoutDefinition&) = delete;
    // How many lines went (0 when the file could not be read).
    int Removed() const { return mRemoved; }

private:
    std::filesystem::path mFile;
    std::string mOriginal;
    int mRemoved = 0;
};

// While it lives, the sample data's properties folder, copied into folder,
// is the current folder, as the game's data folder is.
class SamplePropertiesFolder {
public:
    explicit SamplePropertiesFolder(const std::filesystem::path& folder);
    ~SamplePropertiesFolder();
    SamplePropertiesFolder(const SamplePropertiesFolder&) = delete;
    SamplePropertiesFolder& operator=(const SamplePropertiesFolder&) = delete;

private:
    std::string mPreviousFolder;
};

// A location noting the names of the sounds it plays and the messages it
// shows, in order; both still play and show.
template <class Location> class NotingLocation : public Location {
public:
    using Location::Location;
    bool PlaySound(const std::string& name, int pan, double volume, bool loop, float stopAfter,
                   bool fadeOnStop) override
    {
        mSounds.push_back(name);
        return Location::PlaySound(name, pan, volume, loop, stopAfter, fadeOnStop);
    }
    float ShowMessage(const std::wstring& text, float fade) override
    {
        mMessages.push_back(text);
        return Location::ShowMessage(text, fade);
    }

    std::vector<std::string> mSounds;
    std::vector<std::wstring> mMessages;
};

// A timed step of a location (an animation's end, a delayed call, a fade's
// sequel) pending at a save.
template <class Location> struct PendingStep {
    const char* kind;
    // Starts the step, and runs the game until it is pending.
    std::function<void(Location&)> start;
    // The step has come and left its result.
    std::function<bool(Location&)> done;
    // What the player does to let the step go on once it is pending (closes
    // a message, say); none when it goes on by itself.
    std::function<void(Location&)> resume = {};
    // The most 10 ms steps the result may take.
    int steps = 400;
};

// The factory's table as the program's static registrations left it: a
// fixture lists it as a base before LocationTest, which puts the test
// locations in.
struct StaticLocationMakers {
    LocationMakerTable mStaticMakers = GetLocationMakers();
};

class LocationTest : public TakeUseTest {
public:
    // The level-end listener of UseProfile among the active profile's
    // statistics listeners again.
    void ListenToLevelEnds();

protected:
    LocationTest();
    ~LocationTest() override;
    void TearDown() override;

    // The location pushed (with the fade image) and run until its set-up ran.
    std::shared_ptr<LocationBase> Arrive(std::shared_ptr<LocationBase> location);
    std::shared_ptr<TLocTest> ArriveTLocTest();
    // Update steps of 10 ms; after each, the screens the host was asked to
    // show are pushed.
    void Run(int steps);
    // The key taken from the floor into the bar, then from the bar into the
    // hand. A step that fails is a fatal failure: call it under
    // ASSERT_NO_FATAL_FAILURE, or check HasFatalFailure() after it.
    void HoldKey(TLocTest& location);
    // The "Menu", "Inventory" and "Items" placeholders of the room and the
    // cellar hold the location's live menu bar, inventory and objects containers.
    static void ExpectSharedPartsBound(TLocTest& location);
    // "Profile_01" is the active profile, its level ends noted in the screen
    // log ("level end 1" or "level end 0"), also after the profile's saves.
    std::shared_ptr<PlayerProfile> UseProfile();
    // The active profile's location state file ("Profile_01").
    static std::string ProfileStatePath();
    static StateBytes StateOf(TakeUseGamesBase& location);
    // The sub-scene's object of that name; empty when there is none.
    static std::shared_ptr<ActiveObject> ObjectNamed(const TakeUseGamesBase::sSubGame& sub,
                                                     const std::string& name);
    // The entries of the screen log from index on.
    std::vector<std::string> ScreenLogFrom(std::size_t index) const;
    // The notebook lists the location's letter as discovered.
    bool Discovered(const std::string& letter);
    // Each case in turn, under its name: its bytes written as the active
    // profile's location state, with no ".bad" file left from an earlier case,
    // then arriveAndCheck run with those bytes.
    static void ForEachDamagedState(std::span<const DamagedState> cases,
                                    const std::function<void(const StateBytes&)>& arriveAndCheck);
    // Each case twice, from an arrival with no saved state: once played
    // straight until its result comes, once saved while its step is pending
    // and read into a fresh arrival, which must come to the same result with
    // no unregistered callable saved.
    template <class Location>
    void ExpectStepsPendingAtASaveRunAfterTheLoad(std::span<const PendingStep<Location>> cases,
                                                   const std::function<std::shared_ptr<Location>()>& arrive);

    // A location the factory made: the fade image set, noted in mMade.
    std::shared_ptr<GamesBase> Made(std::shared_ptr<GamesBase> location);

    LocationMakersScope mMakers;
    HandOverHost mHost{mApp.mScreenLog};
    // Every location the factory made, in order.
    std::vector<std::weak_ptr<GamesBase>> mMade;
    std::shared_ptr<StatsListener> mLevelEndListener;
};

// --- Template definitions -----------------------------------------------------

template <class Location>
void LocationTest::ExpectStepsPendingAtASaveRunAfterTheLoad(
    std::span<const PendingStep<Location>> cases, const std::function<std::shared_ptr<Location>()>& arrive)
{
    for (const PendingStep<Location>& c : cases) {
        SCOPED_TRACE(c.kind);
        for (const bool reload : {false, true}) {
            SCOPED_TRACE(reload ? "saved and loaded" : "played straight");
            std::filesystem::remove(ProfileStatePath());
            const int unregistered = GetUnregisteredSaveCount();
            std::shared_ptr<Location> location = arrive();
            c.start(*location);
            if (::testing::Test::HasFatalFailure())
                return;
            EXPECT_FALSE(c.done(*location)) << "the step is pending";
            if (reload) {
                location->SaveLocation();
                location.reset();
                DropLocation();
                EXPECT_EQ(GetUnregisteredSaveCount(), unregistered)
                    << "a step saved bound to an unregistered callable: " << GetLastUnregisteredFunctor();
                location = arrive();
                EXPECT_FALSE(c.done(*location)) << "the loaded step is pending";
            }
            if (c.resume)
                c.resume(*location);
            int step = 0;
            for (; step < c.steps && !c.done(*location); ++step)
                Run(1);
            EXPECT_TRUE(c.done(*location)) << "not come after " << step << " steps";
            location.reset();
            DropLocation();
        }
    }
}

template <class Location> std::vector<RegisteredHandler> RegisteredHandlers(const std::string& className)
{
    using nsFunctionInfo::cFunctionInfo;
    using nsFunctionInfo::cFunctionInfoBase;
    const auto signature = [](const cFunctionInfoBase* info) -> std::string {
        if (dynamic_cast<const cFunctionInfo<void (Location::*)()>*>(info))
            return "void()";
        if (dynamic_cast<const cFunctionInfo<void (Location::*)(bool)>*>(info))
            return "void(bool)";
        if (dynamic_cast<const cFunctionInfo<void (Location::*)(int)>*>(info))
            return "void(int)";
        if (dynamic_cast<const cFunctionInfo<void (Location::*)(float)>*>(info))
            return "void(float)";
        if (dynamic_cast<const cFunctionInfo<void (Location::*)(ActiveObject&)>*>(info))
            return "click";
        if (dynamic_cast<
                const cFunctionInfo<eUseResult (Location::*)(ActiveObject&, std::shared_ptr<Item>&)>*>(info))
            return "use";
        if (dynamic_cast<const cFunctionInfo<void (Location::*)(ItemSlot&, std::shared_ptr<Item>&, bool)>*>(
                info))
            return "slot";
        if (dynamic_cast<const cFunctionInfo<void (Location::*)(ActiveObject&, bool)>*>(info))
            return "object and flag";
        return "other";
    };
    std::vector<RegisteredHandler> handlers;
    const std::string prefix = className + "::";
    if (nsFunctionInfo::FunctionInfoRegistry == nullptr)
        return handlers;
    for (const cFunctionInfoBase* info : *nsFunctionInfo::FunctionInfoRegistry) {
        if (info->GetName().rfind(prefix, 0) != 0)
            continue;
        std::string name = info->GetName();
        if (nsFunctionInfo::FindFunctionInfoByName(name) != info)
            name += " (shadowed)";
        handlers.emplace_back(name, signature(info));
    }
    return handlers;
}

template <class Sig> std::string BoundHandlerName(const std::function<Sig>& handler)
{
    if (!handler)
        return {};
    const nsFunctionInfo::sFunWrapperImpl<Sig> wrapper(const_cast<std::function<Sig>*>(&handler));
    const nsFunctionInfo::cFunctionInfoBase* info =
        nsFunctionInfo::FindFunctionInfo(wrapper, handler.target_type());
    return info != nullptr ? info->GetName() : std::string("?");
}

} // namespace Lume::Testing
