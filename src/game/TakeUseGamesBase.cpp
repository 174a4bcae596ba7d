// The take-and-use screen: construction, the per-tick work, the reset, the
// sub-scenes and the owner services its objects call.
#include "game/TakeUseGamesBase.h"

#include "app/AppGlobals.h"
#include "app/LumeAppBase.h"
#include "common/Log.h"
#include "clips/Scene.h"
#include "game/Hint.h"
#include "objects/ActiveObject.h"
#include "objects/HiddenObjectsList.h"
#include "objects/Inventory.h"
#include "objects/Item.h"
#include "objects/ItemSlot.h"
#include "objects/ObjectsContainer.h"
#include "platform/AtomicFile.h"
#include "platform/FileSystem.h"
#include "profiles/PlayerProfile.h"
#include "profiles/ProfileFiles.h"
#include "clips/ClipBase.h"
#include "registry/BoundCalls.h"
#include "registry/StoredPointers.h"
#include "resources/ResourceManager.h"
#include "widgets/Widget.h"

#include <boost/serialization/void_cast.hpp>

#include <algorithm>
#include <fstream>
#include <string_view>

namespace {

struct TakeUseClassValues {
    std::string glimmerParticle = "PARTICLE_COMMON_GLIMMERING";
    std::string pickHintParticle = "PARTICLE_COMMON_HINT_PICK";
    std::string hintParticle = "PARTICLE_COMMON_HINT";
    std::string minigameHintParticle = "PARTICLE_COMMON_HINT_ON_MINIGAME";
    std::string inventoryHintParticle = "PARTICLE_COMMON_HINT_ON_INVENTORY";
    std::string clickSound = "SND_COMMON_CLICK";
    std::string walkSound = "SND_COMMON_NEXT_LOCATION";
};

TakeUseClassValues& TakeUseValues()
{
    // One copy for all screens, built on first use; the getters hand out references into it, which
    // show later changes.
    static TakeUseClassValues values;
    return values;
}

int TakeUseVariable(Lume::LumeAppBase* app, const char* name)
{
    // Lets the constructor run without an application: each setting read this way then becomes
    // kMissingVariable.
    return app != nullptr ? app->GetVariableInt(name) : TakeUseGamesBase::kMissingVariable;
}

Lume::nsFunctionInfo::cFunctionInfo<void (TakeUseGamesBase::*)(std::string, bool, Scene*)>
    gTakeUseEnableArrowInfo("TakeUseGamesBase::mEnableArrow", &TakeUseGamesBase::mEnableArrow);
const Lume::nsFunctionInfo::cFunctionInfo<void (TakeUseGamesBase::*)(std::weak_ptr<ClipBase>)>
    gRemoveSceneParticleInfo("TakeUseGamesBase::mRemoveSceneParticle", &TakeUseGamesBase::mRemoveSceneParticle);

// Objects of the layer below save their owner as a GameObjectOwner pointer: the
// archive reaches the screen through this base.
const boost::serialization::void_cast_detail::void_caster& gTakeUseOwnerCaster =
    boost::serialization::void_cast_register<TakeUseGamesBase, GameObjectOwner>();
// Calls bound to a GamesBase member (the ambient fish's image switch) save the
// location as a GamesBase pointer: the archive reaches it through this base too.
const boost::serialization::void_cast_detail::void_caster& gTakeUseGamesBaseCaster =
    boost::serialization::void_cast_register<TakeUseGamesBase, GamesBase>();

} // namespace

// --- sSubGame -------------------------------------------------------------------------

TakeUseGamesBase::sSubGame::sSubGame()
{
    Reset();
}

TakeUseGamesBase::sSubGame::~sSubGame()
{
    // Objects and slots are let go before the container, and the scene last, so it still exists
    // while they are released.
    mObjects.clear();
    mItemSlots.clear();
    mObjectsContainer.reset();
    if (mScene)
        mScene->Clear();
    mScene.reset();
    LocationStartHint.clear();
    MajorHintSnd.clear();
}

void TakeUseGamesBase::sSubGame::Reset()
{
    mbStartHintShown = false;
    MajorHintHighlight = false;
    // Makes the next ReadSubGameProperties read the new scene; the hint text, sound and position
    // stay as they are until then.
    mbPropertiesRead = false;
    mbNoWalkSnd = false;
    mbMajorHintAutoShow = true;
    mObjects.clear();
    mItemSlots.clear();
    mObjectsContainer = std::make_shared<ObjectsContainer>();
    if (mScene)
        mScene->Clear();
    // The previous scene is dropped here, so a raw pointer taken from this record through
    // SetCurrentScene has to be set again after a reset.
    mScene = Scene::Create();
}

// --- Construction ---------------------------------------------------------------------

TakeUseGamesBase::TakeUseGamesBase(Lume::LumeAppBase* app)
    : GamesBase(app), miCombo(TakeUseVariable(app, "COMBO_LENGTH")),
      miComboDivider(TakeUseVariable(app, "COMBO_DIVIDER")),
      miComboPoints(TakeUseVariable(app, "COMBO_POINTS")),
      miCorrectActionPoints(TakeUseVariable(app, "CORRECT_ACTION_POINTS"))
{
    mInventory = Inventory::Create();
}

TakeUseGamesBase::TakeUseGamesBase() : TakeUseGamesBase(Lume::gApplication) {}

TakeUseGamesBase::~TakeUseGamesBase()
{
    mMainHOList.reset();
    mHints.clear();
    // Frees just the array; the records behind its raw pointers are not deleted here.
    mSubGames.reset();
    msMainHOListName.clear();
    mInventory.reset();
    mHeldItem.reset();
}

std::shared_ptr<TakeUseGamesBase> TakeUseGamesBase::GetSharedThis() const
{
    return std::dynamic_pointer_cast<TakeUseGamesBase>(mWeakSelf.lock());
}

// --- Class-wide ids -------------------------------------------------------------------

std::string TakeUseGamesBase::SetGlimmerParticle(const std::string& id)
{
    std::string previous = TakeUseValues().glimmerParticle;
    TakeUseValues().glimmerParticle = id;
    return previous;
}

const std::string& TakeUseGamesBase::GetGlimmerParticle()
{
    return TakeUseValues().glimmerParticle;
}

const std::string& TakeUseGamesBase::GetPickHintParticle()
{
    return TakeUseValues().pickHintParticle;
}

const std::string& TakeUseGamesBase::GetHintParticle()
{
    return TakeUseValues().hintParticle;
}

const std::string& TakeUseGamesBase::GetMinigameHintParticle()
{
    return TakeUseValues().minigameHintParticle;
}

const std::string& TakeUseGamesBase::GetInventoryHintParticle()
{
    return TakeUseValues().inventoryHintParticle;
}

const std::string& TakeUseGamesBase::GetDefaultClickSound()
{
    return TakeUseValues().clickSound;
}

const std::string& TakeUseGamesBase::GetWalkSound()
{
    return TakeUseValues().walkSound;
}

void TakeUseGamesBase::ResetClassValues()
{
    TakeUseValues() = TakeUseClassValues();
}

// --- Screen operations ----------------------------------------------------------------

void TakeUseGamesBase::AddedToManager(Lume::WidgetManager* manager)
{
    // Set before the base call, so whatever runs during the arrival already finds the state
    // awaited.
    if (ReadsStateOnArrival())
        mStateRead = StateRead::kAwaited;
    GamesBase::AddedToManager(manager);
}

void TakeUseGamesBase::RemovedFromManager(Lume::WidgetManager* manager)
{
    GamesBase::RemovedFromManager(manager);
}

void TakeUseGamesBase::UpdateTick()
{
    GamesBase::UpdateTick();
    UpdateGlimmer();
    // Requests only raise flags and the work is done here, after the base's tick. With both flags
    // up the load goes first, so the save then writes the state as loaded.
    if (mbLoadRequested) {
        // Marked before loading and whatever the result, so a failed load is not tried again and a
        // request made during it is refused.
        mStateRead = StateRead::kRead;
        LoadLocationState();
        mbLoadRequested = false;
        RevealScreen();
    }
    if (mbSaveRequested) {
        SaveLocationState();
        mbSaveRequested = false;
    }
}

void TakeUseGamesBase::RequestLoadState()
{
    // A second load would put the stored state over what has happened since the first. Several
    // requests before the next tick still make one load.
    if (mStateRead == StateRead::kRead) {
        Lume::LogFormat("%s: the saved state was read already - not loaded again", GetTypeName().c_str());
        return;
    }
    mbLoadRequested = true;
}

void TakeUseGamesBase::Draw(Lume::Graphics* g)
{
    GamesBase::Draw(g);
}

void TakeUseGamesBase::KeyDown(int key)
{
    GamesBase::KeyDown(key);
}

void TakeUseGamesBase::MouseMove(int x, int y)
{
    (void)x, (void)y;
    if (mHeldItem)
        mHeldItem->MoveTo(mCursorX, mCursorY);
}

void TakeUseGamesBase::Reset()
{
    mHeldItem.reset();
    if (mInventory)
        mInventory->Clear();
    // A request left over from before the reset must not load or save the emptied screen on the
    // next tick.
    mbLoadRequested = false;
    mbSaveRequested = false;
    mHints.clear();
    mHintDone.fill(0);
    if (mInventory)
        mInventory->mSetActive(true);
    // Only the selection is dropped; the records are not reset here, and ShowStartHint and
    // SetSubGameHidden do nothing until one is chosen.
    mCurrentSubGame = nullptr;
    GamesBase::Reset();
}

bool TakeUseGamesBase::ShowHintNow()
{
    return ChooseHint();
}

void TakeUseGamesBase::OnStepFinished()
{
    ShowStartHint();
}

void TakeUseGamesBase::ShowStartHint()
{
    // Ignores mbStartHintShown and leaves it alone, so the hint can be shown again here after
    // GoToSubGame has shown it once.
    if (mCurrentSubGame == nullptr || mCurrentSubGame->LocationStartHint.empty())
        return;
    PlaySound(mCurrentSubGame->MajorHintSnd, 0, 1.0, false, 0.0f, false);
    if (mCurrentSubGame->MajorHintHighlight)
        ShowTutorialBoxAt(mCurrentSubGame->HighlightPos.x, mCurrentSubGame->HighlightPos.y,
                          mCurrentSubGame->LocationStartHint, kMessageFade);
    else
        ShowTutorialBoxFor(mCurrentSubGame->LocationStartHint, kMessageFade);
}

// --- Location state -------------------------------------------------------------------

namespace {

// One state file per profile, next to its record.
constexpr const char* kLocationStateFileSuffix = ".locsave";

} // namespace

bool TakeUseGamesBase::SaveLocationState()
{
    const std::shared_ptr<PlayerProfile> profile = GetActiveProfile();
    if (!profile) {
        Lume::LogFormat("Nie mogę zapisać : brak aktywnego profilu !");
        return false;
    }
    // The profile first, whatever becomes of the state.
    SaveActiveProfile();
    // The whole state goes to memory first, so when that fails the file from the last save is
    // still untouched.
    std::vector<std::uint8_t> bytes;
    if (!SaveStateToBytes(bytes))
        return false;
    const std::string base = profile->GetFileBase();
    const std::string name = base + kLocationStateFileSuffix;
    const Lume::Platform::AtomicWriteResult written =
        WriteProfileFile(ProfilePath(base, kLocationStateFileSuffix),
                         std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
    if (!written) {
        Lume::LogFormat("Nie mogę zapisać : Nie moglem otworzyć pliku '%s'", name.c_str());
        Lume::LogFormat("%s", written.message.c_str());
        return false;
    }
    Lume::LogFormat("Zapisano stan gry!");
    return true;
}

bool TakeUseGamesBase::LoadLocationState()
{
    const std::shared_ptr<PlayerProfile> profile = GetActiveProfile();
    if (!profile) {
        Lume::LogFormat("Nie mogę wczytać : brak aktywnego profilu !");
        return false;
    }
    const std::string base = profile->GetFileBase();
    const std::string name = base + kLocationStateFileSuffix;
    const std::string path = ProfilePath(base, kLocationStateFileSuffix);
    std::vector<std::uint8_t> bytes;
    {
        // The inner block closes the stream before MoveFileAside works on the same path; some
        // systems refuse to rename an open file. Binary mode keeps the bytes from being
        // translated.
        std::ifstream file(path, std::ios::binary);
        if (!file) {
            Lume::LogFormat("Nie mogę wczytać : Nie moglem otworzyć pliku '%s'", name.c_str());
            return false;
        }
        // At most one byte past the limit, so that the size refusal of the state load applies.
        file.seekg(0, std::ios::end);
        // tellg answers -1 on failure, and the floor of 0 keeps that from turning into a huge size
        // below.
        const std::streamoff size = std::max<std::streamoff>(file.tellg(), 0);
        file.seekg(0, std::ios::beg);
        // With a limit of L, a file of L bytes is read whole and one of L + 500 is cut to L + 1,
        // still recognisably too large.
        bytes.resize(std::size_t(std::min<std::streamoff>(size, std::streamoff(kMaxLocationStateBytes) + 1)));
        file.read(reinterpret_cast<char*>(bytes.data()), std::streamsize(bytes.size()));
        bytes.resize(std::size_t(file.gcount()));
    }
    const LoadResult result = LoadStateFromBytes(bytes, name);
    // Only Failed counts as damage; any other result leaves the file in place, and true is
    // answered for Loaded alone.
    if (result != LoadResult::Failed) {
        // A refused file stays for the next save to overwrite.
        Lume::LogFormat("Wczytano stan gry!");
        return result == LoadResult::Loaded;
    }
    Lume::ClearPendingFixups();
    // Moved out of the way, so the next load does not meet the same damaged file and the next save
    // starts a new one.
    Lume::Platform::MoveFileAside(path, "ERROR : " + name + ": a damaged location state");
    return false;
}

// --- Sub-scenes -----------------------------------------------------------------------

void TakeUseGamesBase::SetSubGames(sSubGame* a, sSubGame* b, sSubGame* c, sSubGame* d, sSubGame* e)
{
    // Keeps raw pointers, so the records must outlive their use here. The sixth entry is a fixed
    // null that ends the list even when all five are given.
    mSubGames = std::make_shared<SubGameArray>(SubGameArray{a, b, c, d, e, nullptr});
}

void TakeUseGamesBase::SetCurrentSubGame(sSubGame* sub)
{
    // A null leaves the earlier selection and scene in force.
    if (sub == nullptr) {
        Lume::LogFormat("TakeUseGamesBase: no sub-scene record to select (null)");
        return;
    }
    mCurrentSubGame = sub;
    // Has to come before ReadSubGameProperties, which reads from the current scene and not from
    // the record it is given.
    SetCurrentScene(sub->mScene.get());
    ReadSubGameProperties(sub);
}

void TakeUseGamesBase::SetCurrentSubGameByIndex(unsigned index)
{
    if (!mSubGames || (*mSubGames)[0] == nullptr)
        return;
    // Out of range falls back to the first record: 7 becomes 0, and so does -1, which arrives as a
    // large unsigned number.
    if (index > 4)
        index = 0;
    sSubGame* sub = (*mSubGames)[index];
    if (sub == nullptr) {
        Lume::LogFormat("TakeUseGamesBase: no sub-scene record at index %u", index);
        return;
    }
    SetCurrentSubGame(sub);
}

int TakeUseGamesBase::GetCurrentSubGameIndex() const
{
    if (!mSubGames)
        return -1;
    // Stops at the first null, so the records must fill the list from the front: with a, null, c
    // the record c answers -1. No selection also answers -1, as null entries are never compared.
    for (int index = 0; index < int(mSubGames->size()) && (*mSubGames)[std::size_t(index)] != nullptr;
         ++index)
        if ((*mSubGames)[std::size_t(index)] == mCurrentSubGame)
            return index;
    return -1;
}

void TakeUseGamesBase::ReadSubGameProperties(sSubGame* sub)
{
    Scene* scene = GetCurrentScene();
    // Read once per record. While the scene is not loaded the flag stays down, so a later
    // selection tries again.
    if (sub == nullptr || sub->mbPropertiesRead || scene == nullptr || !scene->IsLoaded())
        return;
    // Passes the present value as the default, as the other reads here do, except the hint text,
    // whose default is empty and so means no hint.
    scene->GetVarBool("MajorHintHighlight", sub->MajorHintHighlight, sub->MajorHintHighlight);
    const float defaultPos[2] = {sub->HighlightPos.x, sub->HighlightPos.y};
    float pos[2] = {defaultPos[0], defaultPos[1]};
    scene->GetVarPoint("HighlightPos", pos, defaultPos);
    sub->HighlightPos = Lume::LumeVector2(pos[0], pos[1]);
    scene->GetVarWString("LocationStartHint", sub->LocationStartHint, std::wstring());
    scene->GetVarBool("mbMajorHintAutoShow", sub->mbMajorHintAutoShow, sub->mbMajorHintAutoShow);
    scene->GetVarBool("mbNoWalkSnd", sub->mbNoWalkSnd, sub->mbNoWalkSnd);
    scene->GetVarString("MajorHintSnd", sub->MajorHintSnd, sub->MajorHintSnd);
    sub->mbPropertiesRead = true;
}

void TakeUseGamesBase::SetSubGameHidden(bool hidden)
{
    if (mCurrentSubGame == nullptr)
        return;
    if (mCurrentSubGame->mObjectsContainer)
        for (const std::shared_ptr<BaseObject>& object : mCurrentSubGame->mObjectsContainer->Objects())
            if (object)
                object->SetHidden(hidden);
    for (const std::shared_ptr<ItemSlot>& slot : mCurrentSubGame->mItemSlots)
        if (slot)
            slot->SetHidden(hidden);
}

void TakeUseGamesBase::GoToSubGame(sSubGame* sub)
{
    if (sub == nullptr)
        return;
    // Must run before the selection changes, as it works on the current sub-scene; the matching
    // call further down then shows the new one.
    SetSubGameHidden(true);
    mCurrentSubGame = sub;
    SetCurrentScene(sub->mScene.get());
    ReadSubGameProperties(sub);
    // Closed before the new hint opens, or these calls would close that one as well.
    CloseTutorialBox();
    CloseMessages();
    if (IsMajorHintShown()) {
        // The first visit shows the hint and plays no walk sound; later visits fail this test and
        // play it unless mbNoWalkSnd is set. A reset of the record lets the hint show again.
        if (!sub->mbStartHintShown && !sub->LocationStartHint.empty() && sub->mbMajorHintAutoShow) {
            if (!sub->MajorHintSnd.empty()) {
                const std::string sound = sub->MajorHintSnd;
                // Delayed through a command. The cast binds the call to a GamesBase pointer, the
                // class of the member, which is the form the registered GamesBase caster serves
                // when the call is saved.
                AddCommand(Lume::BindMember(&GamesBase::mPlaySoundNamed, static_cast<GamesBase*>(this), sound),
                           0.0f, kStartHintSoundDelay);
            }
            if (sub->MajorHintHighlight)
                ShowTutorialBoxAt(sub->HighlightPos.x, sub->HighlightPos.y, sub->LocationStartHint,
                                  kMessageFade);
            else
                ShowTutorialBoxFor(sub->LocationStartHint, kMessageFade);
            sub->mbStartHintShown = true;
        } else if (!sub->mbNoWalkSnd) {
            PlaySound(GetWalkSound(), 0, 1.0, false, 0.0f, false);
        }
    }
    SetSubGameHidden(false);
    Lume::LumeAppBase* app = AppOrGlobal();
    if (app != nullptr && app->mpResourceManager)
        app->mpResourceManager->DeleteExtraImageBuffers("");
}

// --- The owner of scene objects -------------------------------------------------------

std::shared_ptr<Scene> TakeUseGamesBase::GetCurrentSubGameScene() const
{
    return mCurrentSubGame != nullptr ? mCurrentSubGame->mScene : nullptr;
}

void TakeUseGamesBase::AddObjectButton(Lume::Widget* button)
{
    if (mParent != nullptr)
        AddTrackedWidget(button, mParent);
}

void TakeUseGamesBase::RemoveObjectButton(Lume::Widget* button)
{
    // Asks the button's own parent, so this works even after the screen has left its manager. The
    // button must not be null.
    if (button->mParent != nullptr)
        button->mParent->RemoveWidget(button);
    // Done whether or not the button had a parent, so no pointer to a removed button stays
    // tracked.
    std::erase(mTrackedWidgets, button);
}

std::shared_ptr<Pfx::pfxParticleSystem> TakeUseGamesBase::SpawnParticles(const std::string& id, float x,
                                                                         float y, bool flag)
{
    // The qualified name matters: without it this method would call itself. The forwarding methods
    // below rely on the same.
    return GamesBase::SpawnParticles(id, x, y, flag);
}

float TakeUseGamesBase::ShowMessage(const std::wstring& text, float fade)
{
    return GamesBase::ShowMessage(text, fade);
}

float TakeUseGamesBase::ShowMessageFor(const std::wstring& text, int seconds, float fade)
{
    return GamesBase::ShowMessageFor(text, seconds, fade);
}

bool TakeUseGamesBase::PlaySound(const std::string& name, int pan, double volume, bool loop, float stopAfter,
                                 bool fadeOnStop)
{
    return GamesBase::PlaySound(name, pan, volume, loop, stopAfter, fadeOnStop);
}

int TakeUseGamesBase::GetCursorTooltipShowCount()
{
    return mCursorTooltip ? mCursorTooltip->GetShowCount() : 0;
}
