// The frame every location screen stands on. A location class keeps its own
// sub-scene records, resource groups, members and flags, and builds itself
// from the pieces here: the construction road both constructors take, the
// arrival (opening step, group loading), the set-up queued behind the screen
// fade and its shared steps, the tick, the drawing with the held item in
// "_root.Picked", leaving, and the hand-over to the next location by class
// name through the location factory.
//
// A location leaves once per arrival: the first departure (hand-over, the
// hand-over after a closing cutscene, or Leave) closes a latch that the next
// Start or Reset opens again; a second one before that is logged and ignored,
// so a double click during the fade never builds two next locations.
#pragma once

#include "game/TakeUseGamesBase.h"
#include "locations/LocationFields.h"
#include "locations/LocationPart.h"
#include "objects/ActiveObject.h"
#include "registry/Binders.h"
#include "resources/ResourceGroups.h"
#include "screens/LocationFactory.h"

#include <array>
#include <functional>
#include <initializer_list>
#include <memory>
#include <span>
#include <string>
#include <utility>
#include <vector>

class TCommand;

namespace Lume {
class Widget;
}

class HOSubgame;

class LocationBase : public TakeUseGamesBase {
public:
    // One item of a location's item tables: its name, type name and defining
    // scene element. An all-null record ends a group (and the table).
    struct ItemRecord {
        const char* name = nullptr;
        const char* type = nullptr;
        const char* definition = nullptr;

        bool IsEnd() const { return name == nullptr && type == nullptr && definition == nullptr; }
        // Missing strings become empty ones.
        ItemNames Names() const;
    };

    // The placeholders the shared screen parts go to in a sub-scene's scene;
    // an empty path leaves that part out. The list is placed only where a
    // sub-scene shows one.
    struct SharedParts {
        std::string menu = "_root.Menu";
        std::string inventory = "_root.Inventory";
        std::string items = "_root.Items";
        std::string list;
        std::string picked = "_root.Picked";
    };

    // One row of a location's object table: the object made from its
    // definition under the parent clip, its use handler first, then its click
    // handler (members of the class, bound to the location with their
    // arguments open), kept in the member when one is named, and made
    // inactive unless it starts active.
    template <class Location> struct ObjectRecord {
        const char* parent = "_root";
        const char* name = nullptr;
        const char* definition = nullptr;
        void (Location::*click)(ActiveObject&) = nullptr;
        eUseResult (Location::*use)(ActiveObject&, std::shared_ptr<Item>&) = nullptr;
        std::shared_ptr<ActiveObject> Location::*member = nullptr;
        bool startActive = true;
    };

    static constexpr const char* kNextLocationSound = "SND_COMMON_NEXT_LOCATION";
    static constexpr const char* kPickedPath = "_root.Picked";
    static constexpr int kMaxLocationSubGames = 5;

    // The records of one group: from the start of group number `group` up to
    // the next all-null record; empty past the last group.
    static std::span<const ItemRecord> ItemGroup(std::span<const ItemRecord> table, int group);

    // The arrival constructor (a location built by its predecessor, the new
    // game or the factory) and the one the saved-screen factory uses.
    explicit LocationBase(Lume::LumeAppBase* app);
    LocationBase();
    ~LocationBase() override;

    // A location of the class made with its arrival constructor and its weak
    // self reference set: the maker a location registers with the factory.
    template <class Location> static std::shared_ptr<GamesBase> MakeArrival(Lume::LumeAppBase* app)
    {
        auto location = std::make_shared<Location>(app);
        location->mWeakSelf = location;
        return location;
    }

    // --- Screen operations ---
    // The game screen's part, the class's opening step (OnArrival), then every
    // resource group queued in the class's order and the loader started.
    void AddedToManager(Lume::WidgetManager* manager) override;
    // The take-and-use tick, the inventory's flights, the class's timers, then
    // the screen is marked for drawing.
    void UpdateTick() override;
    // Nothing without a current sub-scene. Otherwise the held item becomes the
    // content of "_root.Picked", the layers are drawn (DrawLayers) and the
    // placeholder is emptied again before the base draw.
    void Draw(Lume::Graphics* g) override;
    // The take-and-use reset; the departure latch opens.
    void Reset() override;
    // The set-up start: the cover time t (0 when the fader is already up), the
    // class's reset (ResetBeforeSetUp), and SetUp queued as a command of
    // duration 0 after t, so it runs once at the first command update at or
    // after t. The departure latch opens.
    void Start() override;
    // StartHook, the fade, and after it the pop of this screen and the level
    // end without completion.
    void Leave() override;
    // The state file, unless the location has not read its saved state yet
    // (IsAwaitingSavedState): what it holds then is not the player's, and the
    // file on disk stands.
    void SaveLocation() override;
    // SetUp, which every arrival reaches, asks for the saved state.
    bool ReadsStateOnArrival() const override { return true; }
    // The take-and-use load; then the shared parts' placeholders that were
    // read are bound to this location's live parts.
    void LoadState(Lume::BinaryIArchive& ar) override;

    // --- The hand-over ---
    // The next location (class name, through the factory) is built at once;
    // after the fade it is pushed, this one removed and the level reported
    // completed, in that order. With sound the arrow's "SND_COMMON_NEXT_LOCATION"
    // plays first. False, with nothing queued and the latch open again, when
    // the factory has no such class; false and nothing done when the latch is
    // closed.
    bool GoToNextLocation(const std::string& nextClass, bool withSound = true);
    // The form after a closing cutscene: no sound and no wait. The cutscene's
    // removal, the next location's push, this one's removal (all at the next
    // turn of the loop) and the completed level are asked for at once, and
    // this location shows nothing more. A class whose departure took the latch
    // before its cutscene passes latchHeld, and the latch is not taken again;
    // one that reported its level end when the departure began passes
    // reportLevelEnd false.
    bool GoToNextLocationAfterCutscene(const std::string& nextClass, Lume::Widget* cutscene,
                                       bool latchHeld = false, bool reportLevelEnd = true);
    // The location the last hand-over built, while something holds it.
    std::shared_ptr<GamesBase> GetNextLocation() const { return mNextLocation.lock(); }
    bool IsDeparting() const { return mbDeparting; }
    int GetSetUpCount() const { return miSetUps; }

    const std::shared_ptr<Scene>& GetCriticalMoments() const { return mCriticalMoments; }
    const std::vector<std::pair<std::string, Lume::ResourceGroupRef>>& GetGroups() const { return mGroups; }

protected:
    // Construction: the records (at most five, in order) become the screen's
    // sub-scenes, each group name is looked up in the class's order, the first
    // record gets a new scene and becomes current. No file is loaded. Both
    // constructors of a class call it; a class stops after it where it says.
    void BuildFrame(std::initializer_list<sSubGame*> subGames, std::initializer_list<const char*> groups);

    // The class's opening step when it arrives; Start by default.
    virtual void OnArrival() { Start(); }
    // The reset Start runs before queuing the set-up; Reset by default.
    virtual void ResetBeforeSetUp() { Reset(); }
    // The class's set-up, run once per arrival behind the fade.
    virtual void SetUp() = 0;
    // The class's timers (and its hidden-object subgame's update), once per tick.
    virtual void UpdateLocation() {}
    // The current scene's root, the particles and the overlays; a class may
    // swap or add layers.
    virtual void DrawLayers(Lume::Graphics* g);

    // Back from a hidden-object search into the sub-scene: the search follows it,
    // then whatever the class does on its return, then the inventory, off while
    // the bar changes to mode 0, comes back on after.
    void ReturnFromSearch(sSubGame& subGame, HOSubgame& search, const std::function<void()>& onReturned = {});
    // The call that switches the inventory back on when the bar's panel change
    // ends: the registered member bound to the inventory, so that a state saved
    // while the bar still turns keeps it. Empty without an inventory.
    std::function<void()> InventoryBackOnCall() const;
    // The same for a search list whose names show when the bar has turned to it.
    static std::function<void()> ListShownCall(const std::shared_ptr<HiddenObjectsList>& list);

    // --- Set-up steps, in their usual order ---
    // The music play-list named after the class.
    void SelectPlayList();
    // The numbers of observables and traces in the location, for the statistics.
    void SetStatisticsCounts(int observables, int traces);
    // A localized text file into the application's tables.
    void LoadTexts(const std::string& file, bool required = false);
    // The sub-scene's scene, owned by this location, loaded from its file (a
    // file that fails to parse is logged by the scene and the set-up goes on
    // with what was read), then the shared parts placed.
    void LoadSubScene(sSubGame& sub, const std::string& file, const SharedParts& parts);
    // The same with the usual placeholders.
    void LoadSubScene(sSubGame& sub, const std::string& file);
    void PlaceSharedParts(sSubGame& sub, const SharedParts& parts);
    // The rows' objects, in the current sub-scene.
    template <class Location>
    void CreateObjects(Location* self, std::span<const ObjectRecord<Location>> rows);
    // The critical-moments scene, owned by this location, from its file.
    void LoadCriticalMoments(const std::string& file);
    // The location's letter as discovered in the notebook.
    void DiscoverInNotebook(const std::string& letter);
    // The major hint with the menu hidden, the first sub-scene entered
    // without its entry sound, the bar's hint state rebuilt, and the walk.
    void EnterFirstSubScene(sSubGame& first);

    // The index of the record among the screen's sub-scenes; -1 when it is none of them.
    std::int32_t SubGameIndexOf(const sSubGame* sub) const;
    // The live part a placeholder of that kind shows.
    std::shared_ptr<Lume::TRenderable> SharedPart(LocationPart::Kind kind, std::int32_t subScene) const;

    // Closes the latch; false (and the refusal logged) when it was closed.
    bool TakeDepartureLatch(const char* what);
    // The next screen pushed, this one removed, the level reported completed
    // (unless the class reported it already).
    void FinishHandOver(const std::shared_ptr<GamesBase>& next, bool reportLevelEnd = true);

    // The location's own timed steps, saved by number (GamesBase::ScreenStepCall).
    enum LocationStep {
        kStepSetUp = 1,
        kStepStart = 2,
        kStepPopScreen = 3,
        kStepRemoveScreen = 4,
        kStepReportLevelEnd = 5, // value: "1" completed, else not
        kStepHandOver = 6,       // value: the next location's class (see HandOverAfter)
    };
    void RunScreenStep(int step, const std::string& value) override;
    // FinishHandOver(next) as a step after delay, its value the next class.
    // The step of a loaded state, which has no next screen built, asks
    // RebuildHandOverTarget for one.
    std::shared_ptr<TCommand> HandOverAfter(std::shared_ptr<GamesBase> next, const std::string& nextClass,
                                            float delay);
    // The next screen again for a hand-over step read from a saved state: the
    // location of that class by default.
    virtual std::shared_ptr<GamesBase> RebuildHandOverTarget(const std::string& nextClass);

    std::vector<std::pair<std::string, Lume::ResourceGroupRef>> mGroups;
    std::shared_ptr<Scene> mCriticalMoments;

private:
    // The next location from the factory; empty (logged) for a class it has no maker for.
    std::shared_ptr<GamesBase> BuildNextLocation(const std::string& nextClass);
    bool mbDeparting = false;
    int miSetUps = 0;
    std::weak_ptr<GamesBase> mNextLocation;
    // The screen a pending hand-over step goes to; not saved.
    std::shared_ptr<GamesBase> mHandOverTarget;
};

template <class Location>
void LocationBase::CreateObjects(Location* self, std::span<const ObjectRecord<Location>> rows)
{
    for (const ObjectRecord<Location>& row : rows) {
        std::shared_ptr<ActiveObject> object =
            CreateActiveObjectFromDef(row.parent, row.name, row.definition);
        if (row.use != nullptr)
            SetUseHandler(object, Lume::BindMember(row.use, self));
        if (row.click != nullptr)
            SetClickHandler(object, Lume::BindMember(row.click, self));
        if (object && !row.startActive)
            object->mSetActive(false);
        if (row.member != nullptr)
            self->*(row.member) = std::move(object);
    }
}

// A handler of a location registered under "Class::member", one line per
// handler in the class's .cpp, so that bound calls of it are saved by name.
#define LUME_REGISTER_HANDLER(Class, member)                                                                 \
    namespace {                                                                                              \
    const ::Lume::nsFunctionInfo::cFunctionInfo<decltype(&Class::member)>                                    \
        BOOST_PP_CAT(gLocationHandler, __COUNTER__)(#Class "::" #member, &Class::member);                    \
    }

// A location class entered into the location factory under its class name.
#define LUME_REGISTER_LOCATION(Class)                                                                        \
    namespace {                                                                                              \
    [[maybe_unused]] const bool BOOST_PP_CAT(gLocationRegistered, __COUNTER__) =                             \
        RegisterLocationClass(#Class, &LocationBase::MakeArrival<Class>);                                    \
    }
