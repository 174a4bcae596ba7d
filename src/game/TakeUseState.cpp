// What a take-and-use screen writes into a location state and how a read
// state is joined to the live screen: the throwaway screen and bar that the
// archive makes for the saved pointers are replaced by the live ones, the
// objects that outlive the reset give their table entries to the loaded ones.
#include "game/TakeUseGamesBase.h"
#include "game/TakeUseHints.h"

#include "app/AppGlobals.h"
#include "app/LumeAppBase.h"
#include "common/Log.h"
#include "clips/Scene.h"
#include "game/LoadSandbox.h"
#include "objects/ActiveObject.h"
#include "objects/BaseObject.h"
#include "objects/Inventory.h"
#include "objects/Item.h"
#include "objects/ItemSlot.h"
#include "objects/ObjectsContainer.h"
#include "registry/BinaryArchive.h"
#include "registry/BoundCalls.h"
#include "registry/SavedState.h"
#include "registry/StoredPointers.h"
#include "scene/ValueSerialization.h"

#include <boost/serialization/collection_size_type.hpp>
#include <boost/serialization/item_version_type.hpp>
#include <boost/serialization/shared_ptr.hpp>
#include <boost/serialization/shared_ptr_helper.hpp>
#include <boost/serialization/string.hpp>
#include <boost/serialization/vector.hpp>

#include <map>

BOOST_CLASS_EXPORT_IMPLEMENT(TakeUseGamesBase::cPickHint)
BOOST_CLASS_EXPORT_IMPLEMENT(TakeUseGamesBase::cClickHint)
BOOST_CLASS_EXPORT_IMPLEMENT(TakeUseGamesBase::cUseHint)
BOOST_CLASS_EXPORT_IMPLEMENT(TakeUseGamesBase::cLocationHint)
BOOST_CLASS_EXPORT_IMPLEMENT(TakeUseGamesBase::RequiredHint)
BOOST_CLASS_EXPORT_IMPLEMENT(TakeUseGamesBase::HintNeg)
BOOST_CLASS_EXPORT_IMPLEMENT(TakeUseGamesBase::And)
BOOST_CLASS_EXPORT_IMPLEMENT(TakeUseGamesBase::Or)

namespace {

constexpr int kStateMaxConditionVisits = 4096;
int gStateConditionReadDepth = 0;

// Walks the condition tree, every path of it (a shared node once per path),
// until the visits or the depth pass their bounds; answers false then.
bool StateConditionWithinBounds(const TakeUseGamesBase::HintCondition* condition, int depth, int& visits)
{
    if (condition == nullptr)
        return true;
    if (depth > HintConditionReadDepth::kMaxReadDepth || ++visits > kStateMaxConditionVisits)
        return false;
    if (const auto* negation = dynamic_cast<const TakeUseGamesBase::HintNeg*>(condition))
        return StateConditionWithinBounds(negation->GetCondition().get(), depth + 1, visits);
    if (const auto* both = dynamic_cast<const TakeUseGamesBase::And*>(condition))
        return StateConditionWithinBounds(both->GetFirst().get(), depth + 1, visits) &&
               StateConditionWithinBounds(both->GetSecond().get(), depth + 1, visits);
    if (const auto* either = dynamic_cast<const TakeUseGamesBase::Or*>(condition))
        return StateConditionWithinBounds(either->GetFirst().get(), depth + 1, visits) &&
               StateConditionWithinBounds(either->GetSecond().get(), depth + 1, visits);
    return true;
}

std::map<std::string, TakeUseGamesBase::SavedScreenFactory>& SavedScreenFactories()
{
    static std::map<std::string, TakeUseGamesBase::SavedScreenFactory> factories;
    return factories;
}

} // namespace

// --- Hint records -----------------------------------------------------------------------

HintConditionReadDepth::HintConditionReadDepth(bool loading) : mCounted(loading)
{
    if (!mCounted)
        return;
    // A condition and its children: the leaves are read one level below.
    if (gStateConditionReadDepth >= kMaxReadDepth) {
        mCounted = false;
        throw Lume::SavedStateError("hint condition nested deeper than " + std::to_string(kMaxReadDepth), 0);
    }
    ++gStateConditionReadDepth;
}

HintConditionReadDepth::~HintConditionReadDepth()
{
    if (mCounted)
        --gStateConditionReadDepth;
}

void TakeUseGamesBase::cHintBase::ClampLoadedId()
{
    if (miId < 0 || miId > kMaxId) {
        Lume::LogFormat("Hint ID=%d is out of <0,%d> range !", miId, kMaxId);
        miId = kMaxId;
    }
}

void TakeUseGamesBase::CheckLoadedHints(std::size_t offset)
{
    for (std::size_t i = 0; i < mHints.size(); ++i) {
        int visits = 0;
        const cHintBase* hint = mHints[i].get();
        if (hint == nullptr || StateConditionWithinBounds(hint->GetCondition().get(), 1, visits))
            continue;
        for (const std::shared_ptr<cHintBase>& loaded : mHints)
            if (loaded)
                loaded->SetCondition(nullptr);
        mHints.clear();
        throw Lume::SavedStateError("hint " + std::to_string(i) + ": condition deeper than " +
                                        std::to_string(HintConditionReadDepth::kMaxReadDepth) + " or over " +
                                        std::to_string(kStateMaxConditionVisits) + " visits",
                                    offset);
    }
}

// --- Saved screen classes -----------------------------------------------------------

bool TakeUseGamesBase::RegisterSavedScreen(const char* exportKey, SavedScreenFactory factory)
{
    SavedScreenFactories()[exportKey != nullptr ? exportKey : ""] = factory;
    return true;
}

std::shared_ptr<TakeUseGamesBase> TakeUseGamesBase::CreateSavedScreen(const std::string& exportKey)
{
    const auto found = SavedScreenFactories().find(exportKey);
    return found != SavedScreenFactories().end() ? found->second() : nullptr;
}

// --- Saving ---------------------------------------------------------------------------

void TakeUseGamesBase::SaveState(Lume::BinaryOArchive& ar)
{
    const std::string typeName = GetTypeName();
    ar << typeName;
    TakeUseGamesBase* const self = this;
    ar << self;
    const std::shared_ptr<TakeUseGamesBase> sharedSelf = GetSharedThis();
    ar << sharedSelf;
    ar << GetMenu();
    if (mSubGames) {
        for (const sSubGame* sub : *mSubGames) {
            if (sub == nullptr)
                break;
            SaveSubGame(ar, *sub);
        }
    }
    const std::int32_t current = GetCurrentSubGameIndex();
    ar << current;
    TakeUseGamesBase::SaveFields(ar);
    SaveFields(ar);
    if (const std::shared_ptr<TMenuIntereface>& menu = GetMenu())
        menu->SaveState(ar);
}

void TakeUseGamesBase::SaveSubGame(Lume::BinaryOArchive& ar, const sSubGame& sub) const
{
    const std::int32_t count = static_cast<std::int32_t>(sub.mObjects.size());
    if (count > kMaxSavedSubGameObjects)
        throw Lume::SavedStateError("sub-scene object count " + std::to_string(count) + " above " +
                                        std::to_string(kMaxSavedSubGameObjects),
                                    0);
    ar << count;
    for (const std::shared_ptr<ActiveObject>& object : sub.mObjects) {
        const std::shared_ptr<BaseObject> base = object;
        ar << base;
    }
    ar << sub.mItemSlots;
    ar << sub.mScene;
    ar << sub.mObjectsContainer;
    ar << sub.LocationStartHint;
    ar << sub.MajorHintSnd;
    ar << sub.HighlightPos;
    ar << sub.mbStartHintShown << sub.MajorHintHighlight << sub.mbPropertiesRead << sub.mbMajorHintAutoShow
       << sub.mbNoWalkSnd;
}

void TakeUseGamesBase::SaveFields(Lume::BinaryOArchive& ar)
{
    SaveGamesBaseState(ar);
    ar << mInventory;
    ar << mHeldItem;
    ar << mfComboTime;
    ar << miCombo << miComboDivider << miComboPoints << miCorrectActionPoints;
    ar << mbUseEnabled << mbGlimmerEnabled << mbHasMainHOList;
    ar << msMainHOListName;
    ar << mHints;
}

bool TakeUseGamesBase::SaveStateToBytes(std::vector<std::uint8_t>& bytes)
{
    return Lume::SaveToBytes(bytes, GetTypeName() + " state",
                             [this](Lume::BinaryOArchive& ar) { SaveState(ar); });
}

// --- Loading --------------------------------------------------------------------------

void TakeUseGamesBase::LoadState(Lume::BinaryIArchive& ar)
{
    // 1. The class name; another class's state changes nothing.
    std::string storedName;
    ar >> storedName;
    const std::string ownName = GetTypeName();
    if (storedName != ownName) {
        Lume::LogFormat("ERROR : próba załadowania stanu z '%s' do klasy '%s' !", storedName.c_str(),
                        ownName.c_str());
        return;
    }

    // 2. A clean screen. Its start-hint flag is what its set-up left: every
    // location's set-up shows the major hint and then asks for the load.
    const bool majorHintShown = IsMajorHintShown();
    Reset();
    ReleaseOwnedTableEntries();
    CloseTutorialBox();
    HideHintAndMenu();
    TGameBaseWidget::GetCommandManager().Clear();

    // 3. The saved screen and bar: throwaways the archive makes, replaced below.
    TakeUseGamesBase* loadedScreenRaw = nullptr;
    ar >> loadedScreenRaw;
    std::shared_ptr<TakeUseGamesBase> loadedScreenOwner;
    if (loadedScreenRaw != nullptr) {
        auto& helper = ar.template get_helper<boost::serialization::shared_ptr_helper<std::shared_ptr>>(
            boost::serialization::shared_ptr_helper_id);
        helper.reset(loadedScreenOwner, loadedScreenRaw);
    }
    std::shared_ptr<TakeUseGamesBase> loadedScreen;
    ar >> loadedScreen;
    if (loadedScreen)
        loadedScreen->mWeakSelf = loadedScreen;
    std::shared_ptr<TMenuIntereface> loadedMenu;
    ar >> loadedMenu;

    // 4. The sub-scene records in place.
    int subGameCount = 0;
    if (mSubGames) {
        for (sSubGame* sub : *mSubGames) {
            if (sub == nullptr)
                break;
            LoadSubGame(ar, *sub);
            ++subGameCount;
        }
    }

    // 5. The current sub-scene.
    std::int32_t current = -1;
    ar >> current;
    if (current < -1 || current >= subGameCount)
        throw Lume::SavedStateError("current sub-scene index " + std::to_string(current) + " of " +
                                        std::to_string(subGameCount) + " sub-scenes",
                                    ar.GetOffset());
    SetCurrentSubGameByIndex(static_cast<unsigned>(current));

    // 6. The fields, this class's then the concrete class's.
    TakeUseGamesBase::LoadFields(ar);
    LoadFields(ar);

    // 7. A new bar reads its own state.
    RespawnMenuWidget();
    if (const std::shared_ptr<TMenuIntereface>& menu = GetMenu())
        menu->LoadState(ar);

    // 8. Everything that named the throwaways names the live screen and bar.
    const std::shared_ptr<TakeUseGamesBase> self = GetSharedThis();
    const std::shared_ptr<TMenuIntereface>& menu = GetMenu();
    if (loadedMenu) {
        Lume::ResolveSharedFixups(loadedMenu.get(), menu);
        Lume::ResolveRawFixups(loadedMenu.get(), menu.get());
    }
    for (TakeUseGamesBase* loaded : {loadedScreen.get(), loadedScreenRaw}) {
        if (loaded == nullptr)
            continue;
        Lume::ResolveSharedFixups(loaded, self);
        Lume::ResolveRawFixups(loaded, this);
    }
    Lume::ClearPendingFixups();
    // A twin's read proves the bytes only: the sandbox puts every value back.
    if (mbTrialRead)
        return;
    AdoptLoadedState();
    AdoptLoadedMainHOList();
    // The cursor as Item::SetState leaves it: hidden while an item is held
    // (the held item was read in its state, without SetState).
    if (Lume::gApplication != nullptr)
        Lume::gApplication->SetCursorOverride(!(mHeldItem && mHeldItem->GetState() == Item::kStateHeld));
    mMajorHintShown = majorHintShown;

    // 9.
    CloseTutorialBox();
    HideHintAndMenu();
    OnStateLoaded();
}

void TakeUseGamesBase::ReleaseOwnedTableEntries()
{
    const GameObjectOwner* const owner = this;
    for (BaseObject* object : ClicableMap) {
        if (object != nullptr && object->GetOwner() == owner)
            object->ReleaseTableEntry();
    }
}

void TakeUseGamesBase::LoadSubGame(Lume::BinaryIArchive& ar, sSubGame& sub)
{
    const std::size_t countAt = ar.GetOffset();
    std::int32_t count = 0;
    ar >> count;
    if (count < 0 || count > kMaxSavedSubGameObjects)
        throw Lume::SavedStateError("sub-scene object count " + std::to_string(count) + " outside 0.." +
                                        std::to_string(kMaxSavedSubGameObjects),
                                    countAt);
    for (std::int32_t i = 0; i < count; ++i) {
        const std::size_t objectAt = ar.GetOffset();
        std::shared_ptr<BaseObject> base;
        ar >> base;
        std::shared_ptr<ActiveObject> object = std::dynamic_pointer_cast<ActiveObject>(base);
        // The use walk and the glimmer reach every entry.
        if (!object)
            throw Lume::SavedStateError("sub-scene object " + std::to_string(i) + " is not an active object",
                                        objectAt);
        sub.mObjects.push_back(std::move(object));
    }
    ar >> sub.mItemSlots;
    ar >> sub.mScene;
    ar >> sub.mObjectsContainer;
    ar >> sub.LocationStartHint;
    ar >> sub.MajorHintSnd;
    ar >> sub.HighlightPos;
    ar >> sub.mbStartHintShown >> sub.MajorHintHighlight >> sub.mbPropertiesRead >> sub.mbMajorHintAutoShow >>
        sub.mbNoWalkSnd;
}

void TakeUseGamesBase::LoadFields(Lume::BinaryIArchive& ar)
{
    LoadGamesBaseState(ar);
    ar >> mInventory;
    ar >> mHeldItem;
    ar >> mfComboTime;
    ar >> miCombo >> miComboDivider >> miComboPoints >> miCorrectActionPoints;
    ar >> mbUseEnabled >> mbGlimmerEnabled >> mbHasMainHOList;
    ar >> msMainHOListName;
    const std::size_t hintsAt = ar.GetOffset();
    mHints.clear();
    try {
        ar >> mHints;
    } catch (...) {
        // Releases what was read. The archive refuses a shared cycle while
        // reading, so none can be among it.
        for (const std::shared_ptr<cHintBase>& loaded : mHints)
            if (loaded)
                loaded->SetCondition(nullptr);
        mHints.clear();
        throw;
    }
    CheckLoadedHints(hintsAt);
    mHintDone.fill(0);
    for (const std::shared_ptr<cHintBase>& hint : mHints) {
        if (hint && hint->GetId() >= 0 && hint->GetId() < static_cast<int>(kHintDoneSize))
            mHintDone[static_cast<std::size_t>(hint->GetId())] = hint->IsDone() ? 1 : 0;
    }
}

void TakeUseGamesBase::OnStateLoaded() {}

// --- Transactional load -----------------------------------------------------------

namespace {

// The twin of a trial read, with the scratch sub-scene records it was given.
// Everything read dies before the sandbox closes: the scratch records' objects
// first (as a Reset drops them, the screen still there), then the twin.
struct StateLoadTwin {
    std::vector<std::unique_ptr<TakeUseGamesBase::sSubGame>> scratch;
    std::shared_ptr<TakeUseGamesBase> screen;

    ~StateLoadTwin()
    {
        for (const auto& record : scratch) {
            record->mObjects.clear();
            record->mItemSlots.clear();
            record->mObjectsContainer.reset();
            // A scene may hold the container (and so its items) as clip content.
            if (record->mScene)
                record->mScene->Clear();
        }
        screen.reset();
    }
};

} // namespace

TakeUseGamesBase::LoadResult TakeUseGamesBase::LoadStateFromBytes(std::span<const std::uint8_t> bytes,
                                                                  const std::string& source)
{
    // 1. The size, before anything is parsed.
    if (bytes.size() > kMaxLocationStateBytes) {
        Lume::LogFormat("%s: %zu bytes, more than the %zu a location state may hold", source.c_str(),
                        bytes.size(), kMaxLocationStateBytes);
        return LoadResult::Failed;
    }

    // 2. The header and the class name.
    const std::string ownName = GetTypeName();
    std::string storedName;
    if (!Lume::LoadFromBytes(bytes, source, [&](Lume::BinaryIArchive& ar) { ar >> storedName; }))
        return LoadResult::Failed;
    if (storedName != ownName) {
        Lume::LogFormat("ERROR : próba załadowania stanu z '%s' do klasy '%s' !", storedName.c_str(),
                        ownName.c_str());
        return LoadResult::Refused;
    }

    // 3. The trial read into a twin.
    {
        LoadSandbox sandbox;
        StateLoadTwin twin;
        twin.screen = CreateSavedScreen(ownName);
        if (!twin.screen) {
            Lume::LogFormat("%s: no location class '%s' to read the state into", source.c_str(),
                            ownName.c_str());
            return LoadResult::Failed;
        }
        TakeUseGamesBase& trial = *twin.screen;
        std::size_t liveRecords = 0;
        while (mSubGames && liveRecords < mSubGames->size() && (*mSubGames)[liveRecords] != nullptr)
            ++liveRecords;
        std::size_t twinRecords = 0;
        while (trial.mSubGames && twinRecords < trial.mSubGames->size() &&
               (*trial.mSubGames)[twinRecords] != nullptr)
            ++twinRecords;
        if (twinRecords < liveRecords) {
            auto records = std::make_shared<SubGameArray>();
            records->fill(nullptr);
            for (std::size_t i = 0; i < twinRecords; ++i)
                (*records)[i] = (*trial.mSubGames)[i];
            for (std::size_t i = twinRecords; i < liveRecords; ++i) {
                twin.scratch.push_back(std::make_unique<sSubGame>());
                (*records)[i] = twin.scratch.back().get();
            }
            trial.mSubGames = std::move(records);
        }
        trial.mbTrialRead = true;
        sandbox.SetCurrent(&trial);
        if (!Lume::LoadFromBytes(bytes, source, [&](Lume::BinaryIArchive& ar) { trial.LoadState(ar); }))
            return LoadResult::Failed;
    }

    // 4. The live read of the proven bytes.
    Lume::SetParticleHost(this);
    if (Lume::LoadFromBytes(bytes, source, [&](Lume::BinaryIArchive& ar) { LoadState(ar); }))
        return LoadResult::Loaded;
    Lume::LogFormat(
        "ERROR : %s: the state read by the trial failed on the live screen; the location restarts",
        source.c_str());
    Reset();
    ReleaseOwnedTableEntries();
    RunStart();
    return LoadResult::Failed;
}
