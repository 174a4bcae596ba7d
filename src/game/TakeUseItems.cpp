// Taking items into the hand, using the held item on the objects of the
// current sub-scene, putting it back, and the points and combo of correct
// actions.
#include "game/TakeUseGamesBase.h"

#include "common/Log.h"
#include "clips/Scene.h"
#include "objects/ActiveObject.h"
#include "objects/HiddenObjectsList.h"
#include "objects/Inventory.h"
#include "objects/Item.h"
#include "objects/ItemContainer.h"
#include "objects/ObjectsContainer.h"
#include "profiles/GameStatsCollector.h"
#include "widgets/ButtonEx.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>

namespace {

// A press of button 0 takes the item with the given id or, when something is already in hand, uses
// it on the objects of the current sub-game; button 1 puts it back. mHeldItem is the state these
// steps share, and it is tested again after calls that may empty it. Taking runs through TakeItem,
// OnItemTaken and OnItemUsed, where a hidden-object list may collect the item before it settles in
// the hand. Correct uses, and scene picks made with an active inventory, go through
// CountCorrectAction, which feeds the combo. While mbUseEnabled is false, using and returning do
// nothing.
constexpr const char* kTakeUsePickUpParticle = "PARTICLE_COMMON_ITEM_PICK_UP";

void TakeUseRecordItemAction(const std::shared_ptr<GameStatsCollector>& stats, bool correct)
{
    if (stats)
        stats->OnItemAction(correct);
}

} // namespace

// --- The object buttons ---------------------------------------------------------------

void TakeUseGamesBase::ButtonPress(int id, int button, int clicks)
{
    // The choice between using and taking depends only on whether the hand is full; the id matters
    // only for taking.
    if (button == 0) {
        if (mHeldItem)
            UseHeldItem();
        else
            TakeItemById(id);
    } else if (button == 1) {
        ReturnHeldItem();
    }
    Lume::ButtonListener::ButtonPress(id, clicks);
}

void TakeUseGamesBase::ButtonDepress(int id, int button)
{
    if (mInventory)
        mInventory->UpdatePositions();
    GamesBase::ButtonDepress(id, button);
}

void TakeUseGamesBase::MoveHeldItemToCursor(int id, int x, int y)
{
    (void)id;
    if (!mHeldItem)
        return;
    // The coordinates are added to the item's own position, so they count as an offset from it,
    // not as a screen point. With the item at x 100, 40 wide, and an x of 30, it moves to 30 + 100
    // - 20 = 110.
    const Lume::LumeVector2 position = mHeldItem->GetPosition();
    mHeldItem->MoveTo(float(x) + position.x - float(mHeldItem->GetWidth() / 2),
                      float(y) + position.y - float(mHeldItem->GetHeight() / 2));
}

void TakeUseGamesBase::FollowStoredCursor(int id, int x, int y)
{
    (void)id, (void)x, (void)y;
    // The passed coordinates are ignored; the item goes to the cursor position kept in mCursorX
    // and mCursorY.
    if (mHeldItem)
        mHeldItem->MoveTo(mCursorX, mCursorY);
}

// --- Points ---------------------------------------------------------------------------

int TakeUseGamesBase::CorrectActionPoints() const
{
    // A divider of zero switches the combo bonus off and also keeps the division below from
    // failing.
    if (miComboDivider == 0)
        return miCorrectActionPoints;
    // In 64 bits, so that no combination of the variables can trap.
    const std::int64_t points =
        std::int64_t(miCombo) / std::int64_t(miComboDivider) * std::int64_t(miComboPoints) +
        std::int64_t(miCorrectActionPoints);
    return int(std::clamp<std::int64_t>(points, INT_MIN, INT_MAX));
}

void TakeUseGamesBase::CountCorrectAction()
{
    // The points are worked out before the combo grows, so an action made at combo 0 earns no
    // bonus for itself.
    AddPoints(CorrectActionPoints());
    mfComboTime = kComboTime;
    ++miCombo;
}

// Needs a non-empty hand: mHeldItem is used without a test.
void TakeUseGamesBase::KeepInHand()
{
    mHeldItem->SetState(Item::kStateHeld);
    mHeldItem->BringButtonToFront();
    mHeldItem->mbJustTaken = true;
}

// --- Taking ---------------------------------------------------------------------------

bool TakeUseGamesBase::TakeItemById(int id)
{
    // Button ids are object indexes shifted by kButtonIdBase. An object that is not an item ends
    // as null in the cast, and so does a null object, so both give false.
    BaseObject* object = BaseObject::FromIndex(unsigned(id - BaseObject::kButtonIdBase));
    Item* item = dynamic_cast<Item*>(object);
    return item != nullptr && TakeItem(item);
}

bool TakeUseGamesBase::TakeItem(Item* item)
{
    if (mCurrentSubGame == nullptr || item == nullptr || !item->mbTakeable)
        return false;
    // With something in hand, a new item can be taken only while the inventory is active, since
    // the old one has to go there first.
    if (mHeldItem && !(mInventory && mInventory->IsActive()))
        return false;
    ReturnHeldItem();

    // An item lying in a container leaves by this shorter path: no particles, no pick count and no
    // points, and its state is not set to held. The hook is told of the source by its first flag.
    if (const std::shared_ptr<ItemContainer> container = item->GetContainer()) {
        mHeldItem = container->TakeItem(item->GetIndex());
        if (!mHeldItem)
            return false;
        mHeldItem->BringButtonToFront();
        mHeldItem->mbJustTaken = true;
        OnItemTaken(true, false);
        return true;
    }

    // The position is read while the item is still in the scene, so the particles appear where it
    // lay.
    const Lume::LumeVector2 position = item->GetPosition();
    TGameBaseWidget::SpawnParticles(kTakeUsePickUpParticle, position.x, position.y, true);
    if (mCurrentSubGame->mObjectsContainer)
        mHeldItem = mCurrentSubGame->mObjectsContainer->TakeItem(item->GetIndex());
    if (!mHeldItem)
        return false;
    // The name is counted before the hook runs, because a hidden-object list may empty the hand
    // there. An empty hand afterwards still means that the item was taken, hence true.
    CountPick(mHeldItem->GetName());
    OnItemTaken(false, true);
    if (!mHeldItem)
        return true;

    // With an active inventory the item goes straight into it and the pick scores as a correct
    // action. Only if it is still in hand after PutItem does it go on to KeepInHand.
    if (mInventory && mInventory->IsActive()) {
        CountCorrectAction();
        mHeldItem->StartFloatingParticle();
        mHeldItem->PlayGatherSound();
        mInventory->PutItem(mHeldItem);
        if (!mHeldItem)
            return true;
    }
    KeepInHand();
    return true;
}

// Gives false when there is nothing to return, no sub-game or use is switched off. True means the
// return was attempted; the result of PutItem is not looked at.
bool TakeUseGamesBase::ReturnHeldItem()
{
    if (!mHeldItem || mCurrentSubGame == nullptr || !mbUseEnabled)
        return false;
    mHeldItem->mbJustTaken = false;
    mHeldItem->StartFloatingParticle();
    if (mInventory)
        mInventory->PutItem(mHeldItem);
    return true;
}

void TakeUseGamesBase::RefreshHeldItem()
{
    if (!mInventory)
        return;
    // The inventory's active and locked flags and mbUseEnabled are saved, forced open for the one
    // return and then restored, so the caller sees no change in them.
    const bool wasActive = mInventory->IsActive();
    const bool wasLocked = mInventory->IsLocked();
    const bool wasUseEnabled = mbUseEnabled;
    mInventory->mSetActive(true);
    mInventory->SetLocked(false);
    // Use is switched on for the return: it exists to force the item back
    // while a scripted sequence has use switched off.
    mbUseEnabled = true;
    ReturnHeldItem();
    mbUseEnabled = wasUseEnabled;
    mInventory->mSetActive(wasActive);
    mInventory->SetLocked(wasLocked);
}

bool TakeUseGamesBase::GiveItemToInventory(std::shared_ptr<Item> item)
{
    // The name is copied before AddItem is given the pointer, so the log line below does not
    // depend on what is left in it.
    const std::string name = item ? item->GetName() : std::string();
    if (!mInventory || !mInventory->AddItem(item)) {
        Lume::LogFormat("Nie mogłem przenieść przedmiotu '%s' do ekwipunku !", name.c_str());
        return false;
    }
    return true;
}

bool TakeUseGamesBase::PlaceItemOnScreen(const std::shared_ptr<Item>& item, float x, float y,
                                         bool useClipPosition)
{
    if (!item || mCurrentSubGame == nullptr)
        return false;
    // The given coordinates are only a starting point: with useClipPosition the object's clip
    // overrides them, unless it has no clip or the clip stands at exactly (0, 0).
    item->MoveTo(x, y);
    if (useClipPosition)
        MoveObjectToClipPosition(item.get());
    return mCurrentSubGame->mObjectsContainer && mCurrentSubGame->mObjectsContainer->AddObject(item);
}

bool TakeUseGamesBase::AddItemToScreen(const std::shared_ptr<Item>& item, bool useClipPosition)
{
    if (mCurrentSubGame == nullptr) {
        Lume::LogFormat("Błąd : Nie ma wybranej aktywnej sceny!");
        return false;
    }
    if (!PlaceItemOnScreen(item, 0.0f, 0.0f, useClipPosition)) {
        Lume::LogFormat("Błąd przy dodawaniu itema %s na ekran", item ? item->GetName().c_str() : "");
        return false;
    }
    return true;
}

// True means the item was placed on the screen; whether TakeItem then succeeded does not change
// the result. Whatever is in hand afterwards is sent to the inventory.
bool TakeUseGamesBase::PlaceAndTakeItem(const std::shared_ptr<Item>& item, int x, int y, bool useClipPosition)
{
    if (!PlaceItemOnScreen(item, float(x), float(y), useClipPosition)) {
        Lume::LogFormat("Nie mogłem umieścić przedmiotu '%s' na ekranie !",
                        item ? item->GetName().c_str() : "");
        return false;
    }
    TakeItem(item.get());
    if (mHeldItem) {
        Lume::LogFormat("Nie mogłem przenieść przedmiotu '%s' do ekwipunku !", mHeldItem->GetName().c_str());
        mHeldItem->StartFloatingParticle();
        if (mInventory)
            mInventory->PutItem(mHeldItem);
    }
    return true;
}

// The created item is left in the out parameter even when placing it fails; it is null only when
// creation failed.
bool TakeUseGamesBase::CreateItemOnScreen(const ItemNames& names, int x, int y, std::shared_ptr<Item>& item,
                                          bool useClipPosition)
{
    item = CreateItemFromDef(names);
    return item && PlaceAndTakeItem(item, x, y, useClipPosition);
}

bool TakeUseGamesBase::CreateAndPlaceItem(const ItemNames& names, int x, int y, bool useClipPosition)
{
    std::shared_ptr<Item> item;
    return CreateItemOnScreen(names, x, y, item, useClipPosition);
}

bool TakeUseGamesBase::GiveItem(const ItemNames& names, std::shared_ptr<Item>& item)
{
    item = CreateItemFromDef(names);
    return item && GiveItemToInventory(item);
}

// --- Using ----------------------------------------------------------------------------

bool TakeUseGamesBase::UseHeldItem()
{
    if (!mHeldItem || mCurrentSubGame == nullptr || !mbUseEnabled)
        return false;
    mHeldItem->mbJustTaken = false;
    // The name is kept now because a handler may empty the hand before CountUse needs it.
    const std::string itemName = mHeldItem->GetName();

    // A handler may add or remove objects: the walk goes over the list as it was.
    const std::vector<std::shared_ptr<ActiveObject>> objects = mCurrentSubGame->mObjects;
    bool anyHit = false;
    bool taken = false;
    // The walk goes backwards, so objects added last are tried first, and it stops as soon as the
    // hand is empty.
    for (auto it = objects.rbegin(); it != objects.rend() && mHeldItem; ++it) {
        const std::shared_ptr<ActiveObject>& object = *it;
        if (!object)
            continue;
        const Lume::LumeVector2 position = mHeldItem->GetPosition();
        if (!object->HitTest(position.x, position.y))
            continue;
        anyHit = true;
        const eUseResult result = object->Use(mHeldItem);
        // A refusal is recorded as a wrong action but leaves the combo alone, and the walk goes on
        // to the objects beneath. Two refusing objects under the item give two wrong actions.
        if (result == eUseNotTaken) {
            TakeUseRecordItemAction(GetStatistics(), false);
            continue;
        }
        if (const std::shared_ptr<Lume::ButtonEx>& button = object->GetButton(); button && button->mOnClick)
            button->mOnClick();
        if (result == eUseUsed && mHeldItem)
            mHeldItem->PlayUseAnimation();
        CountUse(itemName, object->GetName());
        TakeUseRecordItemAction(GetStatistics(), result == eUseUsed);
        // Any other result ends the walk. Only eUseUsed scores; an item taken but not used
        // correctly resets the combo to 0.
        if (result == eUseUsed)
            CountCorrectAction();
        else
            miCombo = 0;
        OnUseFinished(true, false);
        taken = true;
        break;
    }

    // The order matters: an item dropped on the inventory bar goes back even if an object there
    // refused it, without the refusal message. An item that hit nothing stays in hand with no
    // message and no hook call.
    if (mHeldItem) {
        if (taken) {
            mHeldItem->BringButtonToFront();
        } else if (IsHeldItemOverInventoryBar()) {
            ReturnHeldItem();
            OnUseFinished(false, true);
        } else if (anyHit) {
            std::wstring text;
            if (Scene* scene = GetCurrentScene();
                scene != nullptr && scene->GetVarWString("DefaultCantUse", text, std::wstring()))
                ShowMessage(text, kMessageFade);
            OnUseFinished(false, false);
        }
    }
    return true;
}

bool TakeUseGamesBase::IsHeldItemOverInventoryBar() const
{
    if (!mHeldItem || !mInventory)
        return false;
    const Lume::LumeVector2 position = mHeldItem->GetPosition();
    // Coordinates are cut to whole numbers and both edges count as inside. For a bar at x 100 that
    // is 200 wide, 300.9 becomes 300 and still hits, while 301 misses.
    const int px = int(position.x);
    const int py = int(position.y);
    const int x0 = int(mInventory->GetPosition().x);
    const int y0 = int(mInventory->GetPosition().y);
    return x0 <= px && px <= x0 + mInventory->GetWidth() && y0 <= py && py <= y0 + mInventory->GetHeight();
}

void TakeUseGamesBase::CancelUse()
{
    if (!mInventory)
        return;
    const bool wasActive = mInventory->IsActive();
    // This is a full use attempt with its handlers, counts and points; only the inventory's active
    // flag is put back afterwards.
    UseHeldItem();
    mInventory->mSetActive(wasActive);
}

bool TakeUseGamesBase::WarnIfItemIs(const std::shared_ptr<Item>& item, const char* name, const char* textKey,
                                    bool compareType)
{
    if (!item || name == nullptr)
        return false;
    // The match is exact, against the type or the name. On a match the result is true and a
    // message is shown even when no text was found, in which case it is empty.
    const std::string& compared = compareType ? item->msType : item->GetName();
    if (compared != name)
        return false;
    std::wstring text;
    if (Scene* scene = GetCurrentScene(); scene != nullptr && textKey != nullptr)
        scene->GetVarWString(textKey, text, std::wstring());
    ShowMessage(text, kMessageFade);
    return true;
}

// --- Hooks ----------------------------------------------------------------------------

void TakeUseGamesBase::OnItemTaken(bool fromContainer, bool fromScene)
{
    (void)fromContainer, (void)fromScene;
    OnItemUsed();
}

void TakeUseGamesBase::OnItemUsed()
{
    // A list may register or drop lists while it takes the item: walk a copy.
    const std::vector<std::weak_ptr<HiddenObjectsList>> lists = GetHiddenObjectsLists();
    for (const std::weak_ptr<HiddenObjectsList>& weak : lists) {
        // The locked pointer keeps the list alive while it collects. The first list that accepts
        // the item ends the walk.
        const std::shared_ptr<HiddenObjectsList> list = weak.lock();
        if (list && GiveHeldItemToList(*list))
            return;
    }
}

bool TakeUseGamesBase::GiveHeldItemToList(HiddenObjectsList& list)
{
    return mHeldItem && list.CollectItem(mHeldItem);
}

// Empty by default. UseHeldItem passes (true, false) when an object took the item, (false, true)
// when it went back to the bar and (false, false) when it was only refused.
void TakeUseGamesBase::OnUseFinished(bool used, bool returnedToInventory)
{
    (void)used, (void)returnedToInventory;
}
