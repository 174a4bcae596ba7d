// The services with which a take-and-use screen builds its sub-scenes: active
// objects, item slots and items from the definitions in the scene files,
// location arrows switched by the objects under them, and effects placed in
// the scene.
#include "game/TakeUseGamesBase.h"

#include "app/AppGlobals.h"
#include "app/LumeAppBase.h"
#include "common/Log.h"
#include "common/StringUtils.h"
#include "clips/Clip.h"
#include "clips/ClipBase.h"
#include "clips/Scene.h"
#include "clips/SceneDefinitions.h"
#include "objects/ActiveObject.h"
#include "objects/HiddenObjectsList.h"
#include "objects/Item.h"
#include "objects/ItemContainer.h"
#include "objects/ItemSlot.h"
#include "objects/ObjectsContainer.h"
#include "registry/Binders.h"
#include "resources/ResourceManager.h"
#include "scene/ParticleSystem.h"
#include "scene/Updatables.h"
#include "widgets/ButtonEx.h"

#include <limits>

namespace {

// Active objects, item slots and items are built here for the current sub-game, from values read
// out of its scene with preset defaults behind them. Each creation starts by checking that a
// sub-game is chosen, and new objects are then registered where the use walk and the drawing
// container find them. Hidden-object items also find or make the list that names them and hang it
// in the scene. Positions come mostly from the clip an object is tied to. Particles are attached
// to the scene root and removed by a delayed command once their duration is over.
constexpr const char* kSetUpNoSceneLine = "Błąd : Nie ma wybranej aktywnej sceny!";
constexpr const char* kSetUpGatherSound = "SND_COMMON_ITEM_COLLECT";

// The image of a resource id; null for an id that is not there or did not load.
Lume::Image* SetUpImage(Lume::LumeAppBase* app, const std::string& id)
{
    // An empty id gives null without a lookup, so callers that treat an image as optional test the
    // id themselves before logging a failure.
    if (id.empty() || app == nullptr || !app->mpResourceManager)
        return nullptr;
    return app->mpResourceManager->GetImage(id).GetImage();
}

// The same values serve both object and slot definitions: a 32 by 32 area, a hint time of -1, the
// default click sound and no glimmer. They stand unchanged when there is no scene or no definition
// name.
SceneObjectDefinition SetUpObjectDefaults()
{
    SceneObjectDefinition defaults;
    defaults.width = 32;
    defaults.height = 32;
    defaults.hintTime = -1;
    defaults.clickSound = TakeUseGamesBase::GetDefaultClickSound();
    defaults.glimmering = false;
    return defaults;
}

// Passing a null pointer to a %s format is undefined, so a missing name is logged as empty text.
const char* SetUpText(const char* text)
{
    return text != nullptr ? text : "";
}

} // namespace

// --- Active objects and item slots ----------------------------------------------------

void TakeUseGamesBase::AddToCurrentSubGame(const std::shared_ptr<ActiveObject>& object)
{
    // The caller must have checked mCurrentSubGame. The order of this list counts: UseHeldItem
    // walks it from the end, so an object added later gets the held item first.
    mCurrentSubGame->mObjects.push_back(object);
    if (mCurrentSubGame->mObjectsContainer)
        mCurrentSubGame->mObjectsContainer->AddObject(object);
}

std::shared_ptr<ActiveObject> TakeUseGamesBase::CreateActiveObject(const char* clipPath, const char* name,
                                                                   float x, float y, int width, int height,
                                                                   const std::wstring& message,
                                                                   ClickHandler onClick)
{
    if (mCurrentSubGame == nullptr) {
        Lume::LogFormat("%s", kSetUpNoSceneLine);
        return nullptr;
    }
    const std::shared_ptr<ActiveObject> object =
        ActiveObject::Create(name, clipPath, mCurrentSubGame->mScene);
    object->SetOwner(this);
    // The given position is set first and MoveObjectToClipPosition may replace it below, so x and
    // y hold only for an object without a clip or with a clip at (0, 0).
    object->SetPosition(x, y);
    object->mOnClick = std::move(onClick);
    object->SetMessageText(message);
    AddToCurrentSubGame(object);
    MoveObjectToClipPosition(object.get());
    // The button is made last, when the position is final, with the size the caller gave.
    object->CreateButton(width, height);
    return object;
}

// Returns the very reference it was given, so calls can be nested. If the argument is a temporary,
// the result must be used within the same expression. A null object passes through untouched.
const std::shared_ptr<ActiveObject>&
TakeUseGamesBase::SetUseHandler(const std::shared_ptr<ActiveObject>& object, UseHandler handler)
{
    if (object)
        object->mOnUse = std::move(handler);
    return object;
}

const std::shared_ptr<ActiveObject>&
TakeUseGamesBase::SetClickHandler(const std::shared_ptr<ActiveObject>& object, ClickHandler handler)
{
    if (object)
        object->mOnClick = std::move(handler);
    return object;
}

std::shared_ptr<ActiveObject>
TakeUseGamesBase::CreateActiveObjectFromDef(const char* clipPath, const char* name, const char* definition)
{
    if (mCurrentSubGame == nullptr) {
        Lume::LogFormat("%s", kSetUpNoSceneLine);
        return nullptr;
    }
    const SceneObjectDefinition defaults = SetUpObjectDefaults();
    // The definition starts as a copy of the defaults, so it is usable even when the lookup is
    // skipped.
    SceneObjectDefinition def = defaults;
    if (mCurrentSubGame->mScene && definition != nullptr)
        mCurrentSubGame->mScene->GetObjectDefinition(definition, def, defaults);

    // Position (0, 0) leaves the placing to the clip, and the empty click handler can be filled
    // later with SetClickHandler.
    const std::shared_ptr<ActiveObject> object =
        CreateActiveObject(clipPath, name, 0.0f, 0.0f, def.width, def.height, def.hint, {});
    object->SetTooltipText(def.context);
    object->SetMessageTime(def.hintTime);
    object->SetGlimmering(def.glimmering);
    object->msClickSound = def.clickSound;

    Lume::LumeAppBase* app = AppOrGlobal();
    const std::string& path = object->GetClipPath();
    // The three images are optional. An empty id is skipped silently, while an id that gives no
    // image is logged and the object is still returned without it.
    if (!def.hitImage.empty()) {
        if (Lume::Image* image = SetUpImage(app, def.hitImage))
            object->SetHitMaskImage(image);
        else
            Lume::LogFormat("Nie mogę załadować hitmapy '%s' dla %s.%s", def.hitImage.c_str(), path.c_str(),
                            SetUpText(name));
    }
    if (!def.overImage.empty()) {
        Lume::Image* image = SetUpImage(app, def.overImage);
        // Two cases are kept apart: an image without a button to carry it is dropped quietly, and
        // only a missing image is logged.
        if (image != nullptr && object->GetButton())
            object->GetButton()->mOverImage = image;
        else if (image == nullptr)
            Lume::LogFormat("Nie mogę załadować OVER image '%s' dla %s.%s", def.overImage.c_str(),
                            path.c_str(), SetUpText(name));
    }
    if (!def.onImage.empty()) {
        Lume::Image* image = SetUpImage(app, def.onImage);
        if (image != nullptr && object->GetButton())
            object->GetButton()->mDownImage = image;
        else if (image == nullptr)
            Lume::LogFormat("Nie mogę załadować ON image '%s' dla %s.%s", def.onImage.c_str(), path.c_str(),
                            SetUpText(name));
    }
    return object;
}

// Takes over both conditions: the unique pointers move into the slot and are empty for the caller
// afterwards. When no sub-game is chosen they are destroyed on return.
std::shared_ptr<ItemSlot> TakeUseGamesBase::CreateItemSlot(const char* clipPath, const char* name, float x,
                                                           float y, std::unique_ptr<ItemCondition> accept,
                                                           std::unique_ptr<ItemCondition> success,
                                                           const std::wstring& message, SlotHandler onSuccess)
{
    if (mCurrentSubGame == nullptr) {
        Lume::LogFormat("%s", kSetUpNoSceneLine);
        return nullptr;
    }
    const std::shared_ptr<ItemSlot> slot = ItemSlot::Create(name, clipPath, mCurrentSubGame->mScene);
    slot->SetOwner(this);
    slot->CreateButton();
    slot->SetPosition(x, y);
    MoveObjectToClipPosition(slot.get());
    slot->mAcceptCondition = std::move(accept);
    slot->mSuccessCondition = std::move(success);
    // An empty message leaves the slot's text as it was created.
    if (!message.empty())
        slot->SetMessageText(message);
    slot->SetOnSuccess(std::move(onSuccess));
    // The slot goes into two lists: mItemSlots for slots alone, and the common objects through
    // AddToCurrentSubGame, which is what lets UseHeldItem offer it an item.
    mCurrentSubGame->mItemSlots.push_back(slot);
    AddToCurrentSubGame(slot);
    return slot;
}

std::shared_ptr<ItemSlot> TakeUseGamesBase::CreateItemSlotFromDef(const char* clipPath, const char* name,
                                                                  const char* definition,
                                                                  std::unique_ptr<ItemCondition> accept,
                                                                  std::unique_ptr<ItemCondition> success,
                                                                  SlotHandler onSuccess)
{
    if (mCurrentSubGame == nullptr) {
        Lume::LogFormat("%s", kSetUpNoSceneLine);
        return nullptr;
    }
    SceneItemSlotDefinition defaults;
    // The cast assigns only the base part of the slot definition, so the slot's own fields, shift
    // and snapping, are set separately below.
    static_cast<SceneObjectDefinition&>(defaults) = SetUpObjectDefaults();
    defaults.itemShiftX = 0.0f;
    defaults.itemShiftY = 0.0f;
    defaults.snapItem = true;
    SceneItemSlotDefinition def = defaults;
    if (mCurrentSubGame->mScene && definition != nullptr)
        mCurrentSubGame->mScene->GetItemSlotDefinition(definition, def, defaults);

    const std::shared_ptr<ItemSlot> slot = CreateItemSlot(clipPath, name, 0.0f, 0.0f, std::move(accept),
                                                          std::move(success), def.hint, std::move(onSuccess));
    // CreateItemSlot made the button before this size was known, so its rectangle has to be
    // updated after SetSize.
    slot->SetSize(def.width, def.height);
    slot->UpdateButtonRect();
    slot->SetTooltipText(def.context);
    slot->SetMessageTime(def.hintTime);
    // Set again without a test, so here an empty hint does replace the text, unlike in
    // CreateItemSlot.
    slot->SetMessageText(def.hint);
    slot->SetGlimmering(def.glimmering);
    slot->mbSnapItem = def.snapItem;
    slot->mItemShift = Lume::LumeVector2(def.itemShiftX, def.itemShiftY);
    if (!def.hitImage.empty()) {
        Lume::LumeAppBase* app = AppOrGlobal();
        if (Lume::Image* image = SetUpImage(app, def.hitImage))
            slot->SetHitMaskImage(image);
        else
            Lume::LogFormat("Nie mogę załadować hitmapy '%s' dla %s.%s", def.hitImage.c_str(),
                            slot->GetClipPath().c_str(), SetUpText(name));
    }
    return slot;
}

// --- Items ----------------------------------------------------------------------------

std::shared_ptr<Item> TakeUseGamesBase::CreateItem(const ItemNames& names, const char* clipPath)
{
    if (mCurrentSubGame == nullptr) {
        Lume::LogFormat("%s", kSetUpNoSceneLine);
        return nullptr;
    }
    Scene* scene = GetCurrentScene();
    if (scene == nullptr)
        return nullptr;
    ItemCreateParams params;
    // The three names are, in order, the item's name, its type, which BuildItem stores in msType,
    // and the key of the definition in the scene.
    params.name = names[0];
    params.secondName = names[1];
    params.gatherSound = kSetUpGatherSound;
    params.glimmering = true;
    // The defaults are copied before the call because params is also its output. They already hold
    // both names, the common gather sound and glimmering.
    const ItemCreateParams defaults = params;
    scene->GetItemDefinition(names[2].c_str(), params, defaults);
    return BuildItem(params, clipPath);
}

std::shared_ptr<Item> TakeUseGamesBase::CreateItemFromDef(const ItemNames& names)
{
    // No clip path is given, so the item is tied to no named clip; this suits items that go to the
    // hand or the inventory.
    return CreateItem(names, nullptr);
}

// Gives null, with a log line, when one of the three images is missing or no index could be
// assigned; a caller must test the result before using it.
std::shared_ptr<Item> TakeUseGamesBase::BuildItem(const ItemCreateParams& params, const char* clipPath)
{
    if (mCurrentSubGame == nullptr) {
        Lume::LogFormat("%s", kSetUpNoSceneLine);
        return nullptr;
    }
    Lume::LumeAppBase* app = AppOrGlobal();
    Lume::Image* layer = SetUpImage(app, params.layerImage);
    Lume::Image* icon = SetUpImage(app, params.icon);
    Lume::Image* image = SetUpImage(app, params.itemImage);
    // The three images are checked together so that one log line names every missing one. With
    // only the icon absent it lists just " pItemIco ".
    if (layer == nullptr || icon == nullptr || image == nullptr) {
        std::string missing;
        if (image == nullptr)
            missing += " pItem ";
        if (icon == nullptr)
            missing += " pItemIco ";
        if (layer == nullptr)
            missing += " pItemLay ";
        Lume::LogFormat("Nie mogę załadować teksturek %s dla itemu %s", missing.c_str(), params.name.c_str());
        return nullptr;
    }
    const std::shared_ptr<Item> item = Item::Create(params.name.c_str(), clipPath, mCurrentSubGame->mScene,
                                                    layer, icon, image, params.pickSound, params.dropSound);
    // A negative index means the object got no place in the object table. TakeItemById finds items
    // by index, so such an item could not be picked and is dropped.
    if (item->GetIndex() < 0) {
        Lume::LogFormat(
            "Nie mogłem nadać ID obiektowi '%s', sprawdź czy nie przepełnila się tablica 'ClicableMap'",
            item->GetName().c_str());
        return nullptr;
    }
    item->msType = params.secondName;
    item->SetTooltipText(params.context);
    item->SetOwner(this);
    item->CreateButton();
    // The item starts as lying in the scene; KeepInHand later changes this to held.
    item->SetState(Item::kStateInScene);
    item->SetGlimmering(params.glimmering);
    item->SetMessageText(params.hint);
    item->msGatherSound = params.gatherSound;
    return item;
}

bool TakeUseGamesBase::CreateSceneItem(const std::array<std::string, 3>& names, const std::string& clipPath,
                                       bool active, bool clearMask)
{
    const std::shared_ptr<Item> item = CreateItem(names, clipPath.c_str());
    if (!item)
        return false;
    // The active flag and the hit test are settled before the item joins the screen.
    item->mSetActive(active);
    if (clearMask)
        item->UpdateHitTest(false, false);
    return AddItemToScreen(item, true);
}

bool TakeUseGamesBase::CreateHOItem(const ItemCreateParams& params, const std::string& clipPath,
                                    const std::string& listName, const std::wstring& displayName)
{
    // Passing c_str() selects the overload that takes a plain pointer and returns the item;
    // passing the string itself would call this method again without end.
    return CreateHOItem(params, clipPath.c_str(), listName, displayName) != nullptr;
}

// The item is placed first and the list comes second, so a failure to get a list still returns the
// item, already on screen. Null means the item could not be built or placed.
std::shared_ptr<Item> TakeUseGamesBase::CreateHOItem(const ItemCreateParams& params, const char* clipPath,
                                                     const std::string& listName,
                                                     const std::wstring& displayName)
{
    const std::shared_ptr<Item> item = BuildItem(params, clipPath);
    if (!item || !AddItemToScreen(item, true))
        return nullptr;

    // The main list made here is the new list of the name: it is hung and
    // started below like any other.
    std::shared_ptr<HiddenObjectsList> list;
    bool made = false;
    // The first item made while there is no main list creates it under its own list name. If that
    // name is "A", a later item for "B" looks among the known lists and, finding none, gets a
    // second list that is not the main one.
    if (!mbHasMainHOList) {
        list = HiddenObjectsList::Create(GetSharedThis(), listName);
        mMainHOList = list;
        mbHasMainHOList = true;
        msMainHOListName = listName;
        made = list != nullptr;
    }
    if (!list) {
        for (const std::weak_ptr<HiddenObjectsList>& weak : GetHiddenObjectsLists()) {
            const std::shared_ptr<HiddenObjectsList> known = weak.lock();
            // The first list with the same name wins, so items sharing a name gather in one list.
            if (known && known->GetName() == listName) {
                list = known;
                break;
            }
        }
    }
    if (!list) {
        list = HiddenObjectsList::Create(GetSharedThis(), listName);
        made = list != nullptr;
    }
    if (!list) {
        Lume::LogFormat("Hidden-object item '%s': no list '%s' (the screen is not held by a shared pointer)",
                        params.name.c_str(), listName.c_str());
        return item;
    }
    // Only a list created in this call is hung and started; doing it again for a known list would
    // reset its clip and start it twice.
    if (made) {
        HangHiddenObjectsList(list);
        list->Start();
    }
    // The display name is what enters the list, once as wide text and once converted to a narrow
    // string.
    list->AddHiddenItem(displayName, Lume::WStringToString(displayName));
    return item;
}

void TakeUseGamesBase::HangHiddenObjectsList(const std::shared_ptr<HiddenObjectsList>& list)
{
    const std::shared_ptr<Scene> scene = mCurrentSubGame != nullptr ? mCurrentSubGame->mScene : nullptr;
    const std::string& name = list->GetName();
    // A clip of the list's name directly under the root is reused if the scene has one; otherwise
    // a new one is added there. Both end up at the fixed list position, so a reused clip loses its
    // own place.
    std::shared_ptr<ClipBase> clip = scene ? scene->FindObject("_root." + name) : nullptr;
    if (!clip && scene)
        clip = scene->AddClipCopy("_root", Clip::Create(name, scene));
    // Without a clip the list is not shown, but it still exists: CreateHOItem goes on to start it
    // and add the item.
    if (!clip) {
        Lume::LogFormat("Nie moge dodać listy ho %s", name.c_str());
        return;
    }
    clip->SetContent(list);
    clip->SetTranslation(kHOListX, kHOListY);
}

void TakeUseGamesBase::SetHasMainHOList(bool has)
{
    // Clearing the flag also drops the pointer, so the next CreateHOItem makes a new main list.
    // Setting it leaves the pointer alone; AdoptLoadedMainHOList fills it by name.
    mbHasMainHOList = has;
    if (!has)
        mMainHOList.reset();
}

void TakeUseGamesBase::AdoptLoadedMainHOList()
{
    // The set-up's list is no longer registered: it goes without a report.
    if (mMainHOList)
        mMainHOList->Discard();
    mMainHOList.reset();
    if (!mbHasMainHOList)
        return;
    // The search relies on mbHasMainHOList, msMainHOListName and the registered lists, so they
    // must have their final values before this call. If no name matches, mMainHOList stays empty.
    for (const std::weak_ptr<HiddenObjectsList>& weak : GetHiddenObjectsLists()) {
        const std::shared_ptr<HiddenObjectsList> known = weak.lock();
        if (known && known->GetName() == msMainHOListName) {
            mMainHOList = known;
            return;
        }
    }
}

// --- Arrows, particles and positions --------------------------------------------------

void TakeUseGamesBase::mEnableArrow(std::string name, bool enable, Scene* scene)
{
    if (scene == nullptr || name.empty())
        return;
    // The two pictures are opposites: enabling "left" shows "left.OVER" and hides "left.OUT".
    // Either may be missing, and the other is still switched.
    if (const std::shared_ptr<ClipBase> over = scene->FindObject(name + ".OVER"))
        over->SetVisible(enable);
    if (const std::shared_ptr<ClipBase> out = scene->FindObject(name + ".OUT"))
        out->SetVisible(!enable);
}

void TakeUseGamesBase::BindArrowHighlight(ActiveObject* object, const std::string& arrowName, Scene* scene)
{
    if (scene == nullptr || arrowName.empty() || object == nullptr)
        return;
    // Both handlers are given bare pointers to the screen and the scene, so these must outlive the
    // object's mouse events. Earlier enter and leave handlers of the object are replaced.
    object->mOnMouseEnter = Lume::BindMember(&TakeUseGamesBase::mEnableArrow, this, arrowName, true, scene);
    object->mOnMouseLeave = Lume::BindMember(&TakeUseGamesBase::mEnableArrow, this, arrowName, false, scene);
}

std::shared_ptr<Lume::TParticleControler> TakeUseGamesBase::SpawnSceneParticle(const std::string& id, float x,
                                                                               float y)
{
    const std::shared_ptr<ClipBase> clip = SpawnSceneParticleClip(id, x, y);
    // The cast gives null if the clip's content is of another type, so the result needs a test
    // even when the effect is visible.
    return clip ? std::dynamic_pointer_cast<Lume::TParticleControler>(clip->GetContent()) : nullptr;
}

std::shared_ptr<ClipBase> TakeUseGamesBase::SpawnSceneParticleClip(const std::string& id, float x, float y)
{
    if (mCurrentSubGame == nullptr || !mCurrentSubGame->mScene)
        return nullptr;
    const std::shared_ptr<ClipBase> root = mCurrentSubGame->mScene->FindObject("_root");
    if (!root)
        return nullptr;
    // The clip updates and draws the system: it is made outside the screen's particle manager.
    const std::shared_ptr<Pfx::pfxParticleSystem> system =
        TGameBaseWidget::CreateParticleSystem(id, 0.0f, 0.0f);
    if (!system)
        return nullptr;
    auto controller = std::make_shared<Lume::TParticleControler>(system, true);
    const std::shared_ptr<ClipBase> clip = root->AddChild(controller, "");
    if (!clip)
        return nullptr;
    clip->SetTranslation(x, y);
    const float duration = system->GetDuration();
    // Only an effect with a real end gets a removal command: one lasting 2.5 is scheduled with
    // 2.5. An infinite one, or one whose duration is the largest float, stays until something else
    // removes it.
    if (!system->IsInfinite() && duration < std::numeric_limits<float>::max()) {
        // The command holds a weak pointer, so it neither keeps the clip alive nor fails if the
        // clip is gone by then.
        AddCommand(Lume::BindMember(&TakeUseGamesBase::mRemoveSceneParticle, static_cast<TakeUseGamesBase*>(this),
                                    std::weak_ptr<ClipBase>(clip)),
                   0.0f, duration);
    }
    return clip;
}

void TakeUseGamesBase::mRemoveSceneParticle(std::weak_ptr<ClipBase> clip)
{
    // The locked pointer keeps the clip alive while its parent lets go of it. A clip already
    // destroyed or without a parent needs no work.
    const std::shared_ptr<ClipBase> child = clip.lock();
    if (!child)
        return;
    if (const std::shared_ptr<ClipBase> parent = child->GetParent())
        parent->RemoveChild(child);
}

// On false the out value is left untouched, so a caller may preset it with a fallback.
bool TakeUseGamesBase::GetObjectPosition(const char* path, Lume::LumeVector2& out) const
{
    if (mCurrentSubGame == nullptr || !mCurrentSubGame->mScene || path == nullptr)
        return false;
    const std::shared_ptr<ClipBase> clip = mCurrentSubGame->mScene->FindObject(path);
    if (!clip)
        return false;
    out = clip->GetWorldPosition();
    return true;
}

void TakeUseGamesBase::MoveObjectToClipPosition(BaseObject* object)
{
    if (object == nullptr)
        return;
    const std::shared_ptr<ClipBase> clip = object->GetClip();
    if (!clip)
        return;
    const Lume::LumeVector2 position = clip->GetWorldPosition();
    // A position of exactly (0, 0) counts as no position, and the object stays where the caller
    // put it. One non-zero coordinate is enough to move it: (0, 5) is followed.
    if (position.x == 0.0f && position.y == 0.0f)
        return;
    object->SetPosition(position.x, position.y);
    // The render flags change only when the object really took its clip's position; the early
    // returns leave them alone.
    object->SetRenderFlags(false);
}
