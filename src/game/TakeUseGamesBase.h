// The game screen of a point-and-click location: sub-scenes with their own
// scene files, objects, item slots and start hints; the player's inventory
// and the item held by the cursor; taking items and using them on the
// objects of the current sub-scene, with points and a combo for correct
// actions; and the services with which a location builds its sub-scenes
// from the object definitions of its scene files.
//
// Locations, most minigames and the game-like screens (notebook, options
// scene, trophy room, cutscene player) derive from it. A derived class owns
// its sub-scene records, builds them in its set-up step and binds its click
// and use handlers as registered member functions, so that they survive a
// save.
#pragma once

#include "clips/SceneOwner.h"
#include "game/GamesBase.h"
#include "graphics/Vector.h"
#include "objects/BaseObject.h"
#include "objects/GameObjectOwner.h"

#include <boost/preprocessor/cat.hpp>
#include <boost/serialization/access.hpp>
#include <boost/serialization/export.hpp>

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

class ActiveObject;
enum eUseResult : std::int32_t;
class HiddenObjectsList;
class Inventory;
class Item;
class ItemCondition;
class ItemSlot;
class MinigamePointer;
class ChangeLocationPtr;
class ClipBase;
class ObjectsContainer;
class Scene;
struct ItemCreateParams;

namespace Lume {
class BinaryIArchive;
class BinaryOArchive;
class TParticleControler;
} // namespace Lume

class TakeUseGamesBase : public GamesBase, public GameObjectOwner, public TakeUseSceneOwner {
public:
    // One screen of a location.
    struct sSubGame {
        // Empty, then Reset.
        sSubGame();
        ~sSubGame();
        sSubGame(const sSubGame&) = delete;
        sSubGame& operator=(const sSubGame&) = delete;

        // Flags back to their start values, no objects, a new empty objects
        // container and a new empty scene (the old one cleared). The texts and
        // the highlight position stay.
        void Reset();

        // The clickable objects, item slots among them, in creation order.
        std::vector<std::shared_ptr<ActiveObject>> mObjects;
        std::vector<std::shared_ptr<ItemSlot>> mItemSlots;
        std::shared_ptr<Scene> mScene;
        // The items lying in the sub-scene and its objects.
        std::shared_ptr<ObjectsContainer> mObjectsContainer;
        std::wstring LocationStartHint;
        std::string MajorHintSnd;
        Lume::LumeVector2 HighlightPos;
        bool mbStartHintShown = false;
        bool MajorHintHighlight = false;
        bool mbPropertiesRead = false;
        bool mbMajorHintAutoShow = true;
        bool mbNoWalkSnd = false;
    };

    // The hint list's entries and conditions (game/TakeUseHints.h).
    class cHintBase;
    class cPickHint;
    class cClickHint;
    class cUseHint;
    class cLocationHint;
    class HintCondition;
    class RequiredHint;
    class HintNeg;
    class And;
    class Or;

    // The names of an item: object name, type name, definition variable.
    using ItemNames = std::array<std::string, 3>;
    using SubGameArray = std::array<sSubGame*, 6>;
    using ClickHandler = std::function<void(ActiveObject&)>;
    using SlotHandler = std::function<void(ItemSlot&, std::shared_ptr<Item>&, bool)>;
    using UseHandler = std::function<eUseResult(ActiveObject&, std::shared_ptr<Item>&)>;

    static constexpr int kMaxSubGames = 5;
    // A saved sub-scene holds at most as many objects as the object table.
    static constexpr std::int32_t kMaxSavedSubGameObjects = kClicableMapSize;
    static constexpr std::size_t kHintDoneSize = 4096;
    // A variable the application does not define reads as this.
    static constexpr int kMissingVariable = -66;
    static constexpr float kComboTime = 30.0f;
    static constexpr float kMessageFade = 0.2f;
    static constexpr float kStartHintSoundDelay = 0.1f;
    // Where a hidden-object list's clip is placed.
    static constexpr float kHOListX = 400.0f;
    static constexpr float kHOListY = 600.0f;

    // Reads the combo values from the application's variables and makes the inventory.
    explicit TakeUseGamesBase(Lume::LumeAppBase* app);
    // The same with the process-wide application (screens made for loading).
    TakeUseGamesBase();
    ~TakeUseGamesBase() override;

    // This screen, shared; empty while nothing owns it.
    std::shared_ptr<TakeUseGamesBase> GetSharedThis() const;

    // --- Class-wide ids, one per process ---
    // Answers the previous id.
    static std::string SetGlimmerParticle(const std::string& id);
    static const std::string& GetGlimmerParticle();
    static const std::string& GetPickHintParticle();
    static const std::string& GetHintParticle();
    static const std::string& GetMinigameHintParticle();
    static const std::string& GetInventoryHintParticle();
    static const std::string& GetDefaultClickSound();
    static const std::string& GetWalkSound();
    // The ids back to their start values (for a fresh run; tests use it).
    static void ResetClassValues();

    // --- Screen operations ---
    // GamesBase's arrival; the state is unread from here on a screen that
    // reads it on arrival.
    void AddedToManager(Lume::WidgetManager* manager) override;
    void RemovedFromManager(Lume::WidgetManager* manager) override;
    // GamesBase's tick, the idle glimmer, then the requested load and save (load first).
    void UpdateTick() override;
    void Draw(Lume::Graphics* g) override;
    void KeyDown(int key) override;
    // A held item follows the cursor position stored last.
    void MouseMove(int x, int y) override;
    // Nothing held, inventory and requests cleared, no hints, the hint-done
    // table zeroed, the inventory active, no current sub-game; then GamesBase's.
    void Reset() override;
    bool ShowHintNow() override;
    // The menu bar's question button: the start hint again.
    void OnStepFinished() override;
    // Forces the held item back into the inventory, even while the inventory
    // or use is switched off.
    virtual void RefreshHeldItem();
    void SaveState(Lume::BinaryOArchive& ar) override;
    void LoadState(Lume::BinaryIArchive& ar) override;
    // Uses the held item, keeping the inventory's active flag.
    virtual void CancelUse();

    // --- New virtual operations, in their order ---
    // Counts a click for the click hints.
    void OnObjectClickedForHints(ActiveObject& object) override;
    // Plays and shows the current sub-scene's start hint.
    void ShowStartHint() override;
    virtual void SaveFields(Lume::BinaryOArchive& ar);
    virtual void LoadFields(Lume::BinaryIArchive& ar);
    // Called at the end of LoadState.
    virtual void OnStateLoaded();
    // SaveState into bytes; false, one log line and no bytes when it fails.
    bool SaveStateToBytes(std::vector<std::uint8_t>& bytes);

    // --- Transactional load ---
    enum class LoadResult { Loaded, Refused, Failed };
    // Larger states fail before they are parsed.
    static constexpr std::size_t kMaxLocationStateBytes = std::size_t{32} * 1024 * 1024;
    // Loads a state so that the screen is never left half-read: the class name
    // is checked (another class's state is Refused, nothing touched), the bytes
    // are read into a fresh twin of this class inside a LoadSandbox (a failure
    // is Failed, this screen untouched), and only then does this screen read
    // them with LoadState. Should that read fail all the same, it is logged,
    // Failed, and the screen restarts (Reset, then its start).
    LoadResult LoadStateFromBytes(std::span<const std::uint8_t> bytes, const std::string& source);
    // True while this screen is the twin of a trial read: LoadState neither
    // adopts the read state nor calls OnStateLoaded.
    bool IsTrialRead() const { return mbTrialRead; }

    // --- Saved screen classes (LUME_SAVED_SCREEN) ---
    using SavedScreenFactory = std::shared_ptr<TakeUseGamesBase> (*)();
    // Answers true; a second factory for the same key replaces the first.
    static bool RegisterSavedScreen(const char* exportKey, SavedScreenFactory factory);
    // A default-made screen of the class saved under the key, its weak self
    // reference set; empty for a key no class registered.
    static std::shared_ptr<TakeUseGamesBase> CreateSavedScreen(const std::string& exportKey);
    template <class Screen> static std::shared_ptr<TakeUseGamesBase> MakeSavedScreen()
    {
        auto screen = std::make_shared<Screen>();
        screen->mWeakSelf = screen;
        return screen;
    }
    // Offers the held item to the running hidden-object lists.
    virtual void OnItemUsed();
    // Offers the held item to that list alone; true when the list took it.
    bool GiveHeldItemToList(HiddenObjectsList& list);
    // After every successful take; calls OnItemUsed.
    virtual void OnItemTaken(bool fromContainer, bool fromScene);
    virtual void OnUseFinished(bool used, bool returnedToInventory);
    // Shows the first hint of the list that can show itself. A location
    // hint runs the bar's location-hint effect and answers false.
    virtual bool ChooseHint();

    // --- The object buttons ---
    // Left: use the held item or take the pressed one; right: put the held
    // item back. Then the two-argument press, which reaches OnButtonEvent.
    void ButtonPress(int id, int button, int clicks) override;
    using GamesBase::ButtonPress;
    void ButtonPress(int id) override { OnButtonEvent(id); }
    // The inventory's items back to their places, then the widget's handling.
    void ButtonDepress(int id, int button) override;
    // Pointer over a button (x, y relative to it).
    void ButtonMouseMove(int id, int x, int y) override { MoveHeldItemToCursor(id, x, y); }
    void ButtonMouseDrag(int id, int x, int y) override { FollowStoredCursor(id, x, y); }
    void MoveHeldItemToCursor(int id, int x, int y);
    void FollowStoredCursor(int id, int x, int y);
    // Presses of the screen's buttons; empty here (minigames replace it).
    virtual void OnButtonEvent(int id) { (void)id; }

    // --- Requests for the next tick ---
    // Refused (and logged) once a load was served since the screen arrived: a
    // state that asks for the load again (a set-up step pending in it) is read
    // once, never in a loop.
    void RequestLoadState();
    void RequestSaveState() { mbSaveRequested = true; }
    bool IsLoadRequested() const { return mbLoadRequested; }
    bool IsSaveStateRequested() const { return mbSaveRequested; }
    // The location state in the active profile's "<base>.locsave"; false without
    // a profile. The save writes the profile first, then the state durably; the
    // load answers true only for a loaded state and moves a damaged file aside.
    bool SaveLocationState();
    bool LoadLocationState();
    // Whether every arrival of the screen asks for its saved state (a
    // location's set-up does): its state is then unread from the arrival
    // until the load is served.
    virtual bool ReadsStateOnArrival() const { return false; }
    bool IsAwaitingSavedState() const override { return mStateRead == StateRead::kAwaited; }

    // --- Sub-scenes ---
    // Up to five records; a null entry ends the list.
    void SetSubGames(sSubGame* a, sSubGame* b = nullptr, sSubGame* c = nullptr, sSubGame* d = nullptr,
                     sSubGame* e = nullptr);
    // Selects without effects, sounds or hiding. A null record is refused with a log line.
    void SetCurrentSubGame(sSubGame* sub);
    // Any index above 4 (-1 included) selects the first record.
    void SetCurrentSubGameByIndex(unsigned index);
    // -1 without records or when the current one is none of them.
    int GetCurrentSubGameIndex() const;
    sSubGame* GetCurrentSubGame() const { return mCurrentSubGame; }
    const std::shared_ptr<SubGameArray>& GetSubGames() const { return mSubGames; }
    // Reads the sub-scene's six properties from the current scene once it is loaded.
    void ReadSubGameProperties(sSubGame* sub);
    // The current sub-scene's objects and slots (with their items).
    void SetSubGameHidden(bool hidden);
    // Walks into another sub-scene: the old one hidden, the start hint or the
    // walk sound, the new one shown.
    void GoToSubGame(sSubGame* sub);

    // --- Taking and using items ---
    bool TakeItemById(int id);
    bool TakeItem(Item* item);
    bool ReturnHeldItem();
    bool GiveItemToInventory(std::shared_ptr<Item> item);
    bool PlaceItemOnScreen(const std::shared_ptr<Item>& item, float x, float y, bool useClipPosition);
    bool AddItemToScreen(const std::shared_ptr<Item>& item, bool useClipPosition);
    bool PlaceAndTakeItem(const std::shared_ptr<Item>& item, int x, int y, bool useClipPosition);
    bool CreateItemOnScreen(const ItemNames& names, int x, int y, std::shared_ptr<Item>& item,
                            bool useClipPosition);
    bool CreateAndPlaceItem(const ItemNames& names, int x, int y, bool useClipPosition);
    bool GiveItem(const ItemNames& names, std::shared_ptr<Item>& item);
    // False with nothing held, no current sub-game or use disabled.
    bool UseHeldItem();
    // Shows the scene's text at textKey and answers true when the item's name
    // (its type name with compareType) is name.
    bool WarnIfItemIs(const std::shared_ptr<Item>& item, const char* name, const char* textKey,
                      bool compareType);
    // The points of one correct action at the present combo.
    int CorrectActionPoints() const;

    // --- Scene set-up ---
    std::shared_ptr<ActiveObject> CreateActiveObject(const char* clipPath, const char* name, float x, float y,
                                                     int width, int height, const std::wstring& message,
                                                     ClickHandler onClick);
    std::shared_ptr<ActiveObject> CreateActiveObjectFromDef(const char* clipPath, const char* name,
                                                            const char* definition);
    // Each stores the handler in a non-empty object and answers the object
    // either way, so that the calls chain on what CreateActiveObjectFromDef made.
    static const std::shared_ptr<ActiveObject>& SetUseHandler(const std::shared_ptr<ActiveObject>& object,
                                                              UseHandler handler);
    static const std::shared_ptr<ActiveObject>& SetClickHandler(const std::shared_ptr<ActiveObject>& object,
                                                                ClickHandler handler);
    std::shared_ptr<ItemSlot> CreateItemSlot(const char* clipPath, const char* name, float x, float y,
                                             std::unique_ptr<ItemCondition> accept,
                                             std::unique_ptr<ItemCondition> success,
                                             const std::wstring& message, SlotHandler onSuccess);
    std::shared_ptr<ItemSlot> CreateItemSlotFromDef(const char* clipPath, const char* name,
                                                    const char* definition,
                                                    std::unique_ptr<ItemCondition> accept,
                                                    std::unique_ptr<ItemCondition> success,
                                                    SlotHandler onSuccess);
    std::shared_ptr<Item> CreateItem(const ItemNames& names, const char* clipPath);
    std::shared_ptr<Item> CreateItemFromDef(const ItemNames& names);
    std::shared_ptr<Item> BuildItem(const ItemCreateParams& params, const char* clipPath);
    // Shows "<name>.OVER" and hides "<name>.OUT" (enable false: the reverse).
    // Registered as "TakeUseGamesBase::mEnableArrow".
    void mEnableArrow(std::string name, bool enable, Scene* scene);
    // A finished scene particle's clip (SpawnSceneParticleClip) taken off its
    // parent, a saved step.
    void mRemoveSceneParticle(std::weak_ptr<ClipBase> clip);
    // The object's mouse-enter and mouse-leave handlers switch the arrow.
    void BindArrowHighlight(ActiveObject* object, const std::string& arrowName, Scene* scene);
    // A minigame pointer at the placeholder "_root.<name>" pointing at the
    // target (which may be empty); empty when it cannot be initialised.
    std::shared_ptr<MinigamePointer> CreateMinigamePointer(const char* name, std::shared_ptr<BaseObject> target,
                                                           bool enable);
    // The same without target: a click on the pointer runs the handler.
    std::shared_ptr<MinigamePointer> CreateMinigamePointerWithHandler(const char* name, std::function<void()> handler,
                                                                      bool enable);
    // An arrow at "_root.<name>" copied from "_libray.<libraryClip>", playing
    // the sound when enabled; empty when it cannot be initialised.
    std::shared_ptr<ChangeLocationPtr> CreateChangeLocationPtr(const char* name, const char* libraryClip,
                                                               const char* sound,
                                                               std::shared_ptr<BaseObject> arrowObject, bool enable);
    // The effect under "_root" of the current scene at (x, y), removed once it ends.
    std::shared_ptr<Lume::TParticleControler> SpawnSceneParticle(const std::string& id, float x, float y);
    bool GetObjectPosition(const char* path, Lume::LumeVector2& out) const;
    // Moves the object to its clip when the clip lies anywhere but (0, 0).
    void MoveObjectToClipPosition(BaseObject* object);
    void SetHasMainHOList(bool has) override;
    // A hidden-object item from the record, placed where its clip lies and
    // added to the list of that name (made, hung in "_root.<list name>" and
    // started when there is none); the first item of a screen, or the first
    // after its main list finished, makes the main list. Empty when the item
    // cannot be made or placed.
    std::shared_ptr<Item> CreateHOItem(const ItemCreateParams& params, const char* clipPath,
                                       const std::string& listName, const std::wstring& displayName);
    const std::shared_ptr<HiddenObjectsList>& GetMainHOList() const { return mMainHOList; }

    // --- Items of scene files ---
    TakeUseSceneOwner* AsTakeUse() override { return this; }
    // Whether CreateHOItem made the item.
    bool CreateHOItem(const ItemCreateParams& params, const std::string& clipPath,
                      const std::string& listName, const std::wstring& displayName) override;
    bool CreateSceneItem(const std::array<std::string, 3>& names, const std::string& clipPath, bool active,
                         bool clearMask) override;

    // --- The owner of scene objects ---
    Lume::ButtonListener* GetButtonListener() override { return this; }
    Lume::Font* GetButtonFont() override { return GetFont(); }
    void AddObjectButton(Lume::Widget* button) override;
    void RemoveObjectButton(Lume::Widget* button) override;
    std::shared_ptr<Pfx::pfxParticleSystem> SpawnParticles(const std::string& id, float x, float y,
                                                           bool flag) override;
    float ShowMessage(const std::wstring& text, float fade) override;
    float ShowMessageFor(const std::wstring& text, int seconds, float fade) override;
    bool PlaySound(const std::string& name, int pan = 0, double volume = 1.0, bool loop = false,
                   float stopAfter = 0.0f, bool fadeOnStop = false) override;
    std::shared_ptr<Lume::CursorTooltip> GetCursorTooltip() override { return GamesBase::GetCursorTooltip(); }
    int GetCursorTooltipShowCount() override;
    TCommandManager& GetCommandManager() override { return TGameBaseWidget::GetCommandManager(); }
    // The hidden-object lists' calls.
    void RegisterHiddenObjectsList(const std::weak_ptr<HiddenObjectsList>& list) override
    {
        GamesBase::RegisterHiddenObjectsList(list);
    }
    void UnregisterHiddenObjectsList(const HiddenObjectsList* list) override
    {
        GamesBase::UnregisterHiddenObjectsList(list);
    }
    bool IsOwnerPaused() const override { return IsPaused(); }
    std::shared_ptr<Scene> GetCurrentSubGameScene() const override;
    Lume::LumeVector2 GetStoredCursor() const override
    {
        return Lume::LumeVector2(GetCursorX(), GetCursorY());
    }
    void StartCursorPath(std::shared_ptr<Path> path, float duration) override
    {
        GamesBase::StartCursorPath(std::move(path), duration);
    }
    void ResetTimer(const std::string& name) override { GamesBase::ResetTimer(name); }
    float RemoveTimer(const std::string& name) override { return GamesBase::RemoveTimer(name); }
    void ReportHiddenObjectsFinished(bool success, float seconds) override
    {
        GamesBase::ReportHiddenObjectsFinished(success, seconds);
    }

    // --- Fields ---
    const std::shared_ptr<Item>& GetHeldItem() const { return mHeldItem; }
    const std::shared_ptr<Inventory>& GetInventory() const { return mInventory; }
    float GetComboTime() const { return mfComboTime; }
    int GetCombo() const { return miCombo; }
    int GetComboDivider() const { return miComboDivider; }
    int GetComboPoints() const { return miComboPoints; }
    int GetCorrectActionPointsValue() const { return miCorrectActionPoints; }
    const std::array<std::uint8_t, kHintDoneSize>& GetHintDone() const { return mHintDone; }
    bool IsUseEnabled() const { return mbUseEnabled; }
    void SetUseEnabled(bool enabled) { mbUseEnabled = enabled; }
    bool IsGlimmerEnabled() const { return mbGlimmerEnabled; }
    bool HasMainHOList() const { return mbHasMainHOList; }
    const std::string& GetMainHOListName() const { return msMainHOListName; }
    const std::vector<std::shared_ptr<cHintBase>>& GetHints() const { return mHints; }

    // --- The hint list ---
    // Each makes the hint with this screen as owner, sets the condition
    // (empty: always met) and appends it; the order decides priority.
    std::shared_ptr<cHintBase> AddPickHint(int id, sSubGame* sub, const std::string& objectName, int count,
                                           std::shared_ptr<HintCondition> condition = nullptr);
    std::shared_ptr<cHintBase> AddClickHint(int id, sSubGame* sub, const std::string& objectName, int count,
                                            std::shared_ptr<HintCondition> condition = nullptr);
    std::shared_ptr<cHintBase> AddUseHint(int id, sSubGame* sub, const std::string& itemName,
                                          const std::string& targetName, int count,
                                          std::shared_ptr<HintCondition> condition = nullptr);
    std::shared_ptr<cHintBase> AddLocationHint(sSubGame* where, const std::string& pointerName,
                                               sSubGame* target,
                                               std::shared_ptr<HintCondition> condition = nullptr);
    // A hint made elsewhere (a derived class's own kind).
    void AddHint(std::shared_ptr<cHintBase> hint, std::shared_ptr<HintCondition> condition = nullptr);
    // The events, passed to the hints in order until one counts them.
    void CountPick(const std::string& itemName);
    void CountUse(const std::string& itemName, const std::string& objectName);

    // --- Hint markers; each answers the clip of its effect (empty when none was made) ---
    // An effect spiralling outward from (x, y) in eight half circles.
    std::shared_ptr<ClipBase> SpawnHintMarker(const std::string& particleId, float x, float y);
    // An effect circling (x, y) turns times at speed; with rotate it also
    // turns with the walk.
    std::shared_ptr<ClipBase> SpawnCircleMarker(const std::string& particleId, float x, float y, float radius,
                                                float speed, float turns, bool rotate);
    std::shared_ptr<ClipBase> SpawnHintParticleAt(float x, float y);
    std::shared_ptr<ClipBase> SpawnMinigameHint(float x, float y);
    // The minigame circle at from and the minigame spiral at to.
    void SpawnHintParticleTrail(const Lume::LumeVector2& from, const Lume::LumeVector2& to);

    // --- The idle glimmer: one random glimmering object of the sub-scene every 10 to 17 s ---
    void SetGlimmerEnabled(bool enabled) { mbGlimmerEnabled = enabled; }
    // Every tick.
    void UpdateGlimmer();
    // The process-wide glimmer state back to its start (first glimmer after 3 s).
    static void ResetGlimmer();

protected:
    // The list becomes the content of "_root.<its name>" in the current scene
    // (the clip made when missing), at the list's place.
    void HangHiddenObjectsList(const std::shared_ptr<HiddenObjectsList>& list);
    // Registers the object in the current sub-game and gives it this screen as owner.
    void AddToCurrentSubGame(const std::shared_ptr<ActiveObject>& object);

    sSubGame* mCurrentSubGame = nullptr;
    std::shared_ptr<Item> mHeldItem;
    std::shared_ptr<Inventory> mInventory;
    float mfComboTime = 0.0f;
    std::int32_t miCombo = 0;
    std::int32_t miComboDivider = 0;
    std::int32_t miComboPoints = 0;
    std::int32_t miCorrectActionPoints = 0;
    std::shared_ptr<HiddenObjectsList> mMainHOList;
    std::array<std::uint8_t, kHintDoneSize> mHintDone{};
    bool mbUseEnabled = true;
    bool mbGlimmerEnabled = true;
    bool mbHasMainHOList = false;
    bool mbLoadRequested = false;
    bool mbSaveRequested = false;
    // Whether the state was read since the screen arrived; a screen that
    // never marks its arrival takes every load asked of it. Not saved, and
    // kept by Reset (the load itself resets the screen).
    enum class StateRead : std::uint8_t { kUntracked, kAwaited, kRead };
    StateRead mStateRead = StateRead::kUntracked;
    bool mbTrialRead = false;
    std::string msMainHOListName;
    std::shared_ptr<SubGameArray> mSubGames;
    std::vector<std::shared_ptr<cHintBase>> mHints;

private:
    // The screen's own record in a saved state is empty: a derived screen's
    // serialize registers it as this base (see LUME_SAVED_SCREEN).
    friend class boost::serialization::access;
    template <class Archive> void serialize(Archive&, const unsigned int) {}

    void SaveSubGame(Lume::BinaryOArchive& ar, const sSubGame& sub) const;
    // Reads into the record in place, the objects appended.
    void LoadSubGame(Lume::BinaryIArchive& ar, sSubGame& sub);
    // Every table entry still held by an object of this screen, with its button, freed.
    void ReleaseOwnedTableEntries();
    // mMainHOList is the loaded list of the main name (none without a main
    // list); the set-up's list is stopped quietly.
    void AdoptLoadedMainHOList();
    // The loaded hints' conditions within their bounds (depth 64, 4,096 node
    // visits); otherwise every loaded condition is dropped (releasing what was
    // read) and SavedStateError names the hint. A shared cycle never gets
    // here: the archive refuses it while reading.
    void CheckLoadedHints(std::size_t offset);

    // Points for a correct action, the combo grown, the combo time restarted.
    void CountCorrectAction();
    // The held item stays in the hand: state 2, button in front, just taken.
    void KeepInHand();
    // The held item's world position, truncated, lies on the inventory bar (edges included).
    bool IsHeldItemOverInventoryBar() const;
    // SpawnSceneParticle's clip.
    std::shared_ptr<ClipBase> SpawnSceneParticleClip(const std::string& id, float x, float y);
};

// A saved screen class, one line in its .cpp: the export key that its header
// declares with BOOST_CLASS_EXPORT_KEY2(Class, "<what GetTypeName answers>")
// is implemented, and CreateSavedScreen makes the class under that key.
#define LUME_SAVED_SCREEN(Class)                                                                             \
    BOOST_CLASS_EXPORT_IMPLEMENT(Class)                                                                      \
    namespace {                                                                                              \
    [[maybe_unused]] const bool BOOST_PP_CAT(gSavedScreenRegistered, __COUNTER__) =                          \
        TakeUseGamesBase::RegisterSavedScreen(boost::serialization::guid<Class>(),                           \
                                              &TakeUseGamesBase::MakeSavedScreen<Class>);                    \
    }
