/*
 * Runs a hidden-object search as a sub-game of a location. LoadElements calls Init to load the
 * scene, then turns its numbered elements into items on the screen and entries in the list, and
 * sets mbReady. SetActiveScene starts or leaves the search as the location changes sub-games,
 * trading the inventory for the list. The list reports its end to OnListCompleted, which queues
 * mOnFinished on the owner. The owner is held weakly, so methods lock it and give up when it is
 * gone. Save and Load must keep the same field order.
 */
#include "game/HOSubgame.h"

#include "app/AppGlobals.h"
#include "app/LumeAppBase.h"
#include "common/Format.h"
#include "common/Log.h"
#include "clips/Scene.h"
#include "game/GameHost.h"
#include "game/MenuInterface.h"
#include "game/TutorialArrow.h"
#include "graphics/Color.h"
#include "objects/HiddenObjectsList.h"
#include "objects/Inventory.h"
#include "objects/Item.h"
#include "objects/ObjectsContainer.h"
#include "registry/ArchiveGuard.h"
#include "registry/BinaryArchive.h"
#include "registry/BoundCalls.h"
#include "resources/ResourceManager.h"

#include <boost/serialization/collection_size_type.hpp>
#include <boost/serialization/shared_ptr.hpp>
#include <boost/serialization/string.hpp>
#include <boost/serialization/weak_ptr.hpp>

#include <utility>

namespace {

constexpr const char* kHOSubgameTutorialFile = "properties\\localized\\Tutorial.xml";
constexpr const char* kHOSubgameStrikeImage = "IMAGE_GUI_CRUSH_LINE";

Lume::Image* HOSubgameImage(Lume::LumeAppBase* app, const std::string& id)
{
    // Callers have to accept null: it is returned for an empty id, and without an application or
    // its resource manager.
    if (id.empty() || app == nullptr || !app->mpResourceManager)
        return nullptr;
    return app->mpResourceManager->GetImage(id).GetImage();
}

} // namespace

HOSubgame::HOSubgame()
{
    Reset();
}

HOSubgame::~HOSubgame()
{
    // The image belongs to the resources, which may go before this object.
    if (Lume::gApplication != nullptr)
        Lume::gApplication->SetCursorImage(kCursorImage, nullptr);
}

void HOSubgame::Reset()
{
    // Stopped quietly: a location resets before it loads a saved state too,
    // and a search the player is still playing has not failed.
    if (mList)
        mList->Discard();
    mFirstItem.reset();
    mSubGame.Reset();
    mList.reset();
    mOwner.reset();
    msSceneFile.clear();
    mOnFinished = nullptr;
    mCustomCursor = nullptr;
    mbReady = false;
    mbRunning = false;
    mbFinished = false;
    mbUseCustomCursor = false;
    mbStartHintShown = false;
    // True is the value to fall back on, so that leaving a search gives the inventory back unless
    // a real state was recorded on entry.
    mbInventoryWasActive = true;
    mItems.clear();
}

// Gives the owner just once the elements are loaded. Methods that must work regardless of that,
// such as OnListCompleted, lock mOwner directly.
std::shared_ptr<TakeUseGamesBase> HOSubgame::GetOwner() const
{
    return mbReady ? mOwner.lock() : nullptr;
}

// The callback belongs to the list object, so this must run again whenever mList is replaced; Init
// and Load both do so. Without it a finished search would go unnoticed.
void HOSubgame::BindListCompletion()
{
    if (mList)
        mList->SetOwnerBoundCompletion([this] { OnListCompleted(); });
}

// --- Set-up -----------------------------------------------------------------------------

bool HOSubgame::Init(const char* sceneFile, const std::shared_ptr<TakeUseGamesBase>& owner)
{
    // Bad arguments are turned away before anything changes.
    if (!owner || sceneFile == nullptr || sceneFile[0] == '\0')
        return false;
    mFirstItem.reset();
    msSceneFile = sceneFile;
    mOwner = owner;
    owner->SetCurrentSubGame(&mSubGame);

    mList = HiddenObjectsList::Create(owner, kListName);
    BindListCompletion();
    Lume::LumeAppBase* app = owner->AppOrGlobal();
    if (mList) {
        mList->mColor = Lume::Color(255, 255, 255, 255);
        mList->mbStrikeFound = true;
        mList->SetLayoutFlag(false);
        mList->SetMargins(15, 3);
    }
    // This is a static setting of the list class, not of this one list.
    HiddenObjectsList::SetStrikeImage(HOSubgameImage(app, kHOSubgameStrikeImage));
    if (app != nullptr)
        app->LoadProperties(kHOSubgameTutorialFile, false);

    const std::shared_ptr<Scene>& scene = mSubGame.mScene;
    scene->SetOwner(owner.get());
    // On failure the owner and the list are already set, but LoadElements returns before setting
    // mbReady, so after a Reset the search cannot be entered.
    if (!scene->Load(msSceneFile))
        return false;

    int columnValue = 0;
    // The list keeps its own column values unless the scene supplies one.
    if (mList && scene->GetVarInt("ListColSize", columnValue, 0))
        mList->SetColumnSize(columnValue);
    if (mList && scene->GetVarInt("ListColSpace", columnValue, 0))
        mList->SetColumnSpacing(columnValue);
    scene->GetVarBool("UseCustomCursor", mbUseCustomCursor, false);
    if (mbUseCustomCursor)
        scene->GetVarString("CustomCursorImage", msCustomCursorImage, std::string());

    // The bar, the items and the list go into named clips of the scene, so the scene has to be
    // loaded by now.
    scene->PlaceObject("_root.Menu", owner->GetMenu(), "Menu", true);
    scene->PlaceObject("_root.Items", mSubGame.mObjectsContainer, "Items", true);
    scene->PlaceObject("_root.List", mList, "List", true);

    if (mbUseCustomCursor && !msCustomCursorImage.empty()) {
        mCustomCursor = HOSubgameImage(app, msCustomCursorImage);
        if (app != nullptr)
            app->SetCursorImage(kCursorImage, mCustomCursor);
    }
    return true;
}

void HOSubgame::LoadElements(const char* sceneFile, const std::shared_ptr<TakeUseGamesBase>& owner)
{
    if (!Init(sceneFile, owner))
        return;
    mItems.clear();
    const std::shared_ptr<Scene>& scene = mSubGame.mScene;
    int count = 0;
    scene->GetVarInt("ElementsCount", count, 0);
    // The location's saved state holds at most kMaxSavedElements elements: a
    // longer search could be saved but never loaded again.
    if (count > int(kMaxSavedElements)) {
        Lume::LogFormat("%s: ElementsCount %d above %zu", msSceneFile.c_str(), count, kMaxSavedElements);
        count = int(kMaxSavedElements);
    }
    // Numbering starts at 1. Element 3 reads its name and type from Element3Name and Element3Type,
    // is itself called Element3 and uses the definition Element3Def.
    for (int number = 1; number <= count; ++number) {
        sItemDesc element;
        scene->GetVarWString(Lume::FormatString("Element%dName", number).c_str(), element.mDisplayName,
                             std::wstring());
        scene->GetVarString(Lume::FormatString("Element%dType", number).c_str(), element.msType,
                            std::string());
        element.msObjectName = Lume::FormatString("Element%d", number);
        element.msDefinition = Lume::FormatString("Element%dDef", number);
        // Stored before the item is created, so mItems also keeps elements that end up without an
        // item and are not listed.
        mItems.push_back(element);

        // Only an element whose item exists is listed: a listed element that
        // can never be found would leave a search the player cannot finish.
        const std::shared_ptr<Item> item =
            owner->CreateItemFromDef({element.msObjectName, element.msType, element.msDefinition});
        if (!item) {
            Lume::LogFormat("%s: element %d has no item (definition '%s'); it is not listed",
                            msSceneFile.c_str(), number, element.msDefinition.c_str());
            continue;
        }
        if (mList)
            mList->AddHiddenItem(element.mDisplayName, element.msType);
        // The first item that could be created is kept as the arrow's target in tutorial step 2.
        if (!mFirstItem)
            mFirstItem = item;
        owner->PlaceItemOnScreen(item, 0.0f, 0.0f, true);
        owner->AddPickHint(kPickHintId, &mSubGame, element.msObjectName, 1);
    }
    // Laid out once, after the last name has been added.
    if (mList)
        mList->LayoutColumns();
    // Set last, as SetActiveScene ignores calls until then. A scene with no elements gets here
    // too.
    mbReady = true;
    mbRunning = false;
}

// --- Play -------------------------------------------------------------------------------

void HOSubgame::SetActiveScene(TakeUseGamesBase::sSubGame* scene)
{
    const std::shared_ptr<TakeUseGamesBase> owner = mOwner.lock();
    if (!owner || !mbReady || mbFinished)
        return;
    // The search counts as entered when the location's new sub-game is this one. Calls that do not
    // change that, such as a move between two other sub-games, end at the next test.
    const bool entering = scene == &mSubGame;
    if (entering == mbRunning)
        return;
    mbRunning = entering;
    const std::shared_ptr<Inventory>& inventory = owner->GetInventory();
    if (!entering) {
        if (inventory)
            inventory->mSetActive(mbInventoryWasActive);
        return;
    }

    if (mList) {
        mList->Start();
        // The names show once the menu bar has changed to its search mode.
        mList->mSetActive(false);
    }
    // Recorded before the inventory is switched off below; read afterwards it would be false, and
    // leaving the search would not bring the inventory back.
    mbInventoryWasActive = inventory ? inventory->IsActive() : true;
    owner->RefreshHeldItem();
    if (inventory)
        inventory->mSetActive(false);
    if (const std::shared_ptr<TMenuIntereface>& menu = owner->GetMenu()) {
        // The bar is put in mode 0 first, so that the change to mode 1 starts from the same point
        // on each entry.
        menu->SetMode(0);
        // The registered member, so that a state saved while the bar still
        // turns shows the names when it is read back. The bar holds the list
        // only until its change ends or its mode is set.
        std::function<void()> showNames;
        if (mList)
            showNames = Lume::BindMember(&HiddenObjectsList::mSetActive, mList, true);
        menu->ChangeMode(1, std::move(showNames));
    }
    if (!mbStartHintShown) {
        ShowStartHintOrTutorial(*owner);
        // The flag is saved with the state, so neither re-entering the search nor loading it shows
        // the opening text again.
        mbStartHintShown = true;
    }
}

// A scene with its own LocationStartHint shows that in place of the tutorial. The first item is
// then released, as just the tutorial needs it.
void HOSubgame::ShowStartHintOrTutorial(TakeUseGamesBase& owner)
{
    std::wstring hint;
    mSubGame.mScene->GetVarWString("LocationStartHint", hint, std::wstring());
    if (hint.empty()) {
        ShowTutorialStep(0);
        return;
    }
    owner.ShowTutorialBoxFor(hint, kStartHintFade);
    mFirstItem.reset();
}

void HOSubgame::TryCollectHeldItem()
{
    const std::shared_ptr<TakeUseGamesBase> owner = GetOwner();
    // The held item is offered to the list just while this search is running, unfinished and the
    // owner's current sub-game.
    if (!owner || !mbRunning || mbFinished || owner->GetCurrentSubGame() != &mSubGame ||
        !owner->GetHeldItem() || !mList)
        return;
    owner->GiveHeldItemToList(*mList);
}

void HOSubgame::UpdateCursor()
{
    const std::shared_ptr<TakeUseGamesBase> owner = mOwner.lock();
    if (!owner || !mbRunning || mbFinished || !mbUseCustomCursor)
        return;
    const std::shared_ptr<TMenuIntereface>& menu = owner->GetMenu();
    Lume::LumeAppBase* app = owner->AppOrGlobal();
    if (!menu || app == nullptr)
        return;
    // The image slot is shared through the application and may have been emptied, for instance by
    // the destructor of another search, so it is filled again here.
    if (app->GetCursorImage(kCursorImage) == nullptr) {
        if (mCustomCursor == nullptr)
            mCustomCursor = HOSubgameImage(app, msCustomCursorImage);
        app->SetCursorImage(kCursorImage, mCustomCursor);
    }
    // Cursor 0 is used while the menu, a trophy pop-up or a tooltip is showing, or when the host
    // does not use custom cursors.
    const bool custom = !menu->IsMenuOpen() && !menu->IsTrophyPopupShown() && !menu->IsTooltipVisible() &&
                        Lume::GetGameHost().UsesCustomCursors();
    app->SetCursor(custom ? kCursorImage : 0);
}

// One step of a chain: steps 0 and 1 pass a callback that opens the next, and step 2 moves on when
// the arrow's target is clicked. A profile that has completed the tutorial ends the chain at once.
void HOSubgame::ShowTutorialStep(unsigned step)
{
    const std::shared_ptr<TakeUseGamesBase> owner = GetOwner();
    if (!owner || owner->ProfileHasCompleted(kTutorialDone))
        return;
    Lume::LumeAppBase* app = owner->AppOrGlobal();
    const auto text = [app](const char* id) { return app != nullptr ? app->GetString(id) : std::wstring(); };
    switch (step) {
    case 0:
        owner->ShowTutorialStart(
            text("HO_TUT_LAUNCH"), [this] { ShowTutorialStep(1); }, true, true);
        break;
    case 1:
        owner->ShowTutorialTextAt(
            text("HO_TUT_LIST"), 512.0f, 750.0f, [this] { ShowTutorialStep(2); }, true);
        break;
    case 2:
        // With no item to point at, the tutorial stops here and is not marked as completed.
        if (!mFirstItem)
            return;
        // The text gets no callback: step 3 must follow the click on the item, not the closing of
        // the text.
        owner->ShowTutorialText(text("HO_TUT_FIND"), nullptr, false);
        owner->PointTutorialArrowAtObject(
            mFirstItem.get(), [this] { ShowTutorialStep(3); }, TutorialArrow::kNoPicture);
        break;
    case 3:
        owner->ShowTutorialTextAt(text("HO_TUT_FOUND"), 300.0f, 705.0f, nullptr, true);
        // Marked when the last text opens, so leaving before it closes does not bring the tutorial
        // back.
        owner->MarkProfileCompleted(kTutorialDone);
        mFirstItem.reset();
        break;
    default:
        break;
    }
}

void HOSubgame::OnListCompleted()
{
    // Set even when there is no callback or owner, since it stops SetActiveScene, UpdateCursor and
    // TryCollectHeldItem from acting on a finished search.
    mbFinished = true;
    const std::shared_ptr<TakeUseGamesBase> owner = mOwner.lock();
    if (!mOnFinished || !owner)
        return;
    const float fadeTime = owner->FadeIn();
    // The fade's length is the delay, so mOnFinished runs once the fade is over.
    owner->QueueDelayedCall(mOnFinished, fadeTime);
}

// --- Saved state ------------------------------------------------------------------------

void HOSubgame::Save(Lume::BinaryOArchive& ar) const
{
    ar << mList;
    ar << mOwner;
    ar << msSceneFile;
    ar << mFirstItem;
    Lume::SaveBoostFunction(ar, mOnFinished);
    // Load reads these back by position, as flags[0] to flags[5]; a new flag has to be added in
    // both places. The cursor's image name is not written, as Init takes it from the scene.
    ar << mbReady << mbRunning << mbFinished << mbUseCustomCursor << mbStartHintShown << mbInventoryWasActive;
    const boost::serialization::collection_size_type count(mItems.size());
    ar << count;
    for (const sItemDesc& element : mItems) {
        ar << element.msType;
        ar << element.msObjectName;
        ar << element.mDisplayName;
        ar << element.msDefinition;
    }
}

void HOSubgame::Load(Lume::BinaryIArchive& ar)
{
    // Most values are read into locals and assigned at the end, so a read that throws leaves the
    // current list, items and flags untouched.
    std::shared_ptr<HiddenObjectsList> list;
    ar >> list;
    // In place: the fix-ups of the location's load point into these two.
    Lume::LoadStoredWPtr(ar, mOwner);
    std::string sceneFile;
    ar >> sceneFile;
    std::shared_ptr<Item> firstItem;
    ar >> firstItem;
    Lume::LoadBoostFunction(ar, mOnFinished);
    bool flags[6] = {};
    for (bool& flag : flags)
        ar >> flag;
    // Taken before the count is read, so that the error names the position of the count itself.
    const std::size_t countAt = ar.GetOffset();
    boost::serialization::collection_size_type count(0);
    ar >> count;
    // Checked before the vector is sized, so a damaged count cannot ask for a huge allocation.
    // LoadElements cuts its own count to the same limit.
    if (std::size_t(count) > kMaxSavedElements)
        throw Lume::SavedStateError("hidden-object element count " + std::to_string(std::size_t(count)) +
                                        " above " + std::to_string(kMaxSavedElements),
                                    countAt);
    std::vector<sItemDesc> items(count);
    for (sItemDesc& element : items) {
        ar >> element.msType;
        ar >> element.msObjectName;
        ar >> element.mDisplayName;
        ar >> element.msDefinition;
    }

    // The set-up's list is replaced quietly: a running list reports a failure when it goes.
    if (mList && mList != list)
        mList->Discard();
    mList = std::move(list);
    // The loaded list needs the callback to this object before play goes on.
    BindListCompletion();
    msSceneFile = std::move(sceneFile);
    mFirstItem = std::move(firstItem);
    mbReady = flags[0];
    mbRunning = flags[1];
    mbFinished = flags[2];
    mbUseCustomCursor = flags[3];
    mbStartHintShown = flags[4];
    mbInventoryWasActive = flags[5];
    mItems = std::move(items);
}
