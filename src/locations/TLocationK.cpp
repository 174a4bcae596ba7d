/*
 * Drives the location built from the sub-scenes K1, K2 and K3, where K1 must be solved before the
 * way to the other two opens. Four figures on their postuments set kAllFigures, which frees the
 * gate, the essences and the pylons. The opened gate activates two secret doors, each behind its
 * own minigame, and a won door leads on to K2 or K3. Progress is kept in mbFlags and
 * miFiguresPlaced, which the handlers test before they act. The hint table follows the same chain
 * through numbered hints, and handlers close some of these by hand with SetCount(0).
 */
#include "locations/TLocationK.h"

#include "app/LumeAppBase.h"
#include "common/Log.h"
#include "clips/Scene.h"
#include "cutscenes/Cutscene.h"
#include "game/ChangeLocationPtr.h"
#include "game/MenuInterface.h"
#include "game/MinigamePointer.h"
#include "game/TakeUseHints.h"
#include "minigames/SlidersMinigame.h"
#include "minigames/TwoMatching.h"
#include "minigames/Wheels2D.h"
#include "objects/Inventory.h"
#include "objects/Item.h"
#include "objects/ItemSlot.h"
#include "resources/ResourceManager.h"
#include "scene/Command.h"
#include "scene/TransformTree.h"
#include "sound/MusicInterface.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <exception>
#include <limits>

LUME_SAVED_SCREEN(TLocationK)
LUME_LOCATION_FIELDS_IMPL(TLocationK)

LUME_REGISTER_HANDLER(TLocationK, mGoToK1)
LUME_REGISTER_HANDLER(TLocationK, mGoToK2)
LUME_REGISTER_HANDLER(TLocationK, mGoToK3)
LUME_REGISTER_HANDLER(TLocationK, mGotoK1)
LUME_REGISTER_HANDLER(TLocationK, mGotoK2)
LUME_REGISTER_HANDLER(TLocationK, mGotoK3)
LUME_REGISTER_HANDLER(TLocationK, mK2K3CutscenFinished)
LUME_REGISTER_HANDLER(TLocationK, mShowLavaBlow)
LUME_REGISTER_HANDLER(TLocationK, mMoveKidnapperHand)
LUME_REGISTER_HANDLER(TLocationK, mK1GateClick)
LUME_REGISTER_HANDLER(TLocationK, mK1DoorClick)
LUME_REGISTER_HANDLER(TLocationK, mK1PaintingClick)
LUME_REGISTER_HANDLER(TLocationK, mK1OnFigureOK)
LUME_REGISTER_HANDLER(TLocationK, mK1OnAnyFigure)
LUME_REGISTER_HANDLER(TLocationK, mK1PostumentClick)
LUME_REGISTER_HANDLER(TLocationK, mK1GateUse)
LUME_REGISTER_HANDLER(TLocationK, mK1Pylon1Use)
LUME_REGISTER_HANDLER(TLocationK, mK1Pylon2Use)
LUME_REGISTER_HANDLER(TLocationK, mK1PedestalUse)
LUME_REGISTER_HANDLER(TLocationK, mK1DecoUse)
LUME_REGISTER_HANDLER(TLocationK, mK1OrnamentsUse)
LUME_REGISTER_HANDLER(TLocationK, mK1PaintingsUse)
LUME_REGISTER_HANDLER(TLocationK, mK1DisableLightning)
LUME_REGISTER_HANDLER(TLocationK, mK1EndLightning)
LUME_REGISTER_HANDLER(TLocationK, mK1StartDoorMinigame)
LUME_REGISTER_HANDLER(TLocationK, mK1DoorMinigameWin)
LUME_REGISTER_HANDLER(TLocationK, mK1DestroyPylons)
LUME_REGISTER_HANDLER(TLocationK, mK23HeadDecoClick)
LUME_REGISTER_HANDLER(TLocationK, mK23TargetClick)
LUME_REGISTER_HANDLER(TLocationK, mK23GateClick)
LUME_REGISTER_HANDLER(TLocationK, mK23HeadDecoUse)
LUME_REGISTER_HANDLER(TLocationK, mK23BigHeadUse)
LUME_REGISTER_HANDLER(TLocationK, mK23TargetUse)
LUME_REGISTER_HANDLER(TLocationK, mmK2AltarClick)
LUME_REGISTER_HANDLER(TLocationK, mK2AltarUse)
LUME_REGISTER_HANDLER(TLocationK, mK2Altar)
LUME_REGISTER_HANDLER(TLocationK, mK2FinishScene)
LUME_REGISTER_HANDLER(TLocationK, mK2ClearEssence)
LUME_REGISTER_HANDLER(TLocationK, mK2ClearEssences)
LUME_REGISTER_HANDLER(TLocationK, mK2LaunchParticles)
LUME_REGISTER_HANDLER(TLocationK, mK2LaunchParticles2)
LUME_REGISTER_HANDLER(TLocationK, mK2StopParticles2)
LUME_REGISTER_HANDLER(TLocationK, mK2PauseParticles)
LUME_REGISTER_HANDLER(TLocationK, mK2Explosion)
LUME_REGISTER_HANDLER(TLocationK, mK2ExplosionActions1)
LUME_REGISTER_HANDLER(TLocationK, mK2ExplosionActions2)
LUME_REGISTER_HANDLER(TLocationK, mKRotateHeads)
LUME_REGISTER_HANDLER(TLocationK, mShowBaloonK3)
LUME_REGISTER_HANDLER(TLocationK, mShowBaloonK2)
LUME_REGISTER_HANDLER(TLocationK, mK3AltarClick)
LUME_REGISTER_HANDLER(TLocationK, mK3AltarUse)
LUME_REGISTER_HANDLER(TLocationK, mK3LaunchWheelsgame)
LUME_REGISTER_HANDLER(TLocationK, mK3WheelsGameWon)
LUME_REGISTER_HANDLER(TLocationK, mK3WheelsGameExit)
LUME_REGISTER_HANDLER(TLocationK, mKReturnFromMinigame)
LUME_REGISTER_HANDLER(TLocationK, mK2FireOnAltarMessage)
LUME_REGISTER_HANDLER(TLocationK, mK2NothingHappenedMessage)

LUME_REGISTER_LOCATION(TLocationK)

const TLocationK::EssenceRecord TLocationK::kEssences[kPostumentCount] = {
    {{"FireEssence", "Essence", "FireEssenceDef"}, "PARTICLE_MK_ESSENCE_FIRE"},
    {{"WaterEssence", "Essence", "WaterEssenceDef"}, "PARTICLE_MK_ESSENCE_WATER"},
    {{"AirEssence", "Essence", "AirEssenceDef"}, "PARTICLE_MK_ESSENCE_AIR"},
    {{"EarthEssence", "Essence", "EarthEssenceDef"}, "PARTICLE_MK_ESSENCE_EARTH"},
};

namespace {

// The format must hold exactly one int conversion: "_root.Essence%d" with 3 gives
// "_root.Essence3". Results longer than 63 characters are cut off by snprintf, not written past
// the buffer.
std::string LocationKIndexed(const char* format, int index)
{
    char text[64];
    std::snprintf(text, sizeof(text), format, index);
    return text;
}

// A null item simply gives false, so the use handlers can pass on whatever they were handed
// without a check of their own.
bool LocationKIsNamed(const std::shared_ptr<Item>& item, const char* name)
{
    return item && item->GetName() == name;
}

// A fully bound call run by a minigame's finish callback, whatever the
// minigame passes: the door index is what counts.
template <class Call> struct LocationKIgnoreArguments {
    Call call;
    template <class... Arguments> void operator()(Arguments&&...) const { call(); }
};

} // namespace

// --- Construction -------------------------------------------------------------------

TLocationK::TLocationK(Lume::LumeAppBase* app) : LocationBase(app)
{
    BuildLocationK();
}

TLocationK::TLocationK() : LocationBase()
{
    BuildLocationK();
}

void TLocationK::BuildLocationK()
{
    // The group names and the indices read below belong together: mGroups[0] is "MacroKGame" and
    // mGroups[3] is "SlidersGame". Reordering the list without the four assignments would load the
    // wrong group for a minigame.
    BuildFrame({&mK1, &mK2, &mK3}, {"MacroKGame", "WheelsMinigame2D", "TwoMatchingMinigame", "SlidersGame"});
    mMacroGroup = mGroups[0].second;
    mWheelsGroup = mGroups[1].second;
    mTwoMatchingGroup = mGroups[2].second;
    mSlidersGroup = mGroups[3].second;
    // Both constructors come through here, and the one for a saved location passes no application,
    // so the owner may be null and the font is then left unset.
    Lume::LumeAppBase* owner = AppOrGlobal();
    if (owner != nullptr && owner->mpResourceManager)
        SetFont(owner->mpResourceManager->GetFont(kFontId));
    for (sSubGame* sub : {&mK1, &mK2, &mK3})
        sub->mScene = Scene::Create();
    SetCurrentSubGame(&mK1);
}

TLocationK::~TLocationK()
{
    // The inventory and the held item go before the sub-scenes are emptied, so items are released
    // while the objects and scenes they may refer to still exist.
    mInventory.reset();
    mHeldItem.reset();
    for (sSubGame* sub : {&mK1, &mK2, &mK3}) {
        sub->mObjects.clear();
        sub->mItemSlots.clear();
        sub->mObjectsContainer.reset();
        if (sub->mScene)
            sub->mScene->Clear();
    }
}

void TLocationK::AddedToManager(Lume::WidgetManager* manager)
{
    TakeUseGamesBase::AddedToManager(manager);
    ApplyFader();
    OnArrival();
    // QueueLoad stands on the left of each || so that it runs for each group. With the operands
    // swapped, the first true would short-circuit the rest and leave their groups unqueued.
    bool queued = mWheelsGroup.QueueLoad();
    queued = mSlidersGroup.QueueLoad() || queued;
    queued = mTwoMatchingGroup.QueueLoad() || queued;
    queued = mMacroGroup.QueueLoad() || queued;
    if (queued)
        Lume::StartGroupLoading();
}

// Drops the handles into the scenes as well as the sub-scenes' contents, since a handle kept here
// would keep an old object alive. The resource groups are not touched, and K1 is current again at
// the end.
void TLocationK::Reset()
{
    mK1.Reset();
    mK2.Reset();
    mK3.Reset();
    LocationBase::Reset();
    mK1MinigamePointers = {};
    mK1Arrows = {};
    mK1Gate.reset();
    mK1SecretDoors = {};
    mK1Pylons = {};
    mK1Postuments = {};
    mK1EssenceButtons = {};
    mTargets = {};
    mK2GotoK1.reset();
    mK2ArrowK1.reset();
    mK3MinigamePointer.reset();
    mDoorHints = {};
    mK3AltarHint.reset();
    mK1GateHint.reset();
    mEssenceHints = {};
    mK2AltarObject.reset();
    mK3Altar.reset();
    // Letting the door minigames go makes mK1StartDoorMinigame build new ones; otherwise a
    // restarted game would find its old boards half played.
    mDoorMinigames = {};
    ClearPuzzleState();
    SetCurrentSubGame(&mK1);
}

// The count and the flags are cleared together because kAllFigures is derived from
// miFiguresPlaced. Clearing just one would leave the two contradicting each other.
void TLocationK::ClearPuzzleState()
{
    miFiguresPlaced = 0;
    mbFlags.fill(false);
}

// The play list is named after the type, with "_2" added once kCutsceneSeen is set. The choice
// therefore depends on the flags and has to be made again when they change.
void TLocationK::SelectMusic()
{
    Lume::LumeAppBase* app = AppOrGlobal();
    if (app == nullptr || !app->mpMusic)
        return;
    std::string list = GetTypeName();
    if (Flag(kCutsceneSeen))
        list += "_2";
    app->mpMusic->SelectPlayList(list);
}

void TLocationK::OnStateLoaded()
{
    // The base class goes first so that SelectMusic sees the loaded flags and not those of a new
    // game.
    LocationBase::OnStateLoaded();
    SelectMusic();
}

// Reads the digits that follow a prefix of the given length: "K1Postument3" with 11 gives 3. Names
// that are too short, have no digit there or hold a number outside 1 to 4 give 0. Callers must
// test for 0 before they use number - 1 as an index.
int TLocationK::NumberAfter(const std::string& name, std::size_t prefixLength)
{
    int number = 0;
    if (name.size() > prefixLength) {
        const char* first = name.data() + prefixLength;
        const auto [end, error] = std::from_chars(first, name.data() + name.size(), number);
        if (error != std::errc() || end == first)
            number = 0;
    }
    // Names come back from saved files: one out of range only costs a log line.
    if (number < 1 || number > kPostumentCount) {
        Lume::LogFormat("TLocationK: '%s' has no number 1..4\n", name.c_str());
        return 0;
    }
    return number;
}

// Looks in the current sub-scene only, so a K1 text is found while K1 is the current one. With no
// current scene the result is an empty string.
std::wstring TLocationK::SceneText(const std::string& name) const
{
    const Scene* scene = GetCurrentScene();
    return scene != nullptr ? scene->GetWString(name.c_str(), std::wstring()) : std::wstring();
}

std::wstring TLocationK::LocalText(const std::string& id) const
{
    const Lume::LumeAppBase* app = AppOrGlobal();
    return app != nullptr ? app->GetString(id) : std::wstring();
}

// --- Sub-scene switch --------------------------------------------------------------------

void TLocationK::ChangeSubScene(sSubGame& target)
{
    // Going to the sub-scene already shown does nothing, so neither the cutscene test nor the lava
    // sound is run a second time.
    if (GetCurrentSubGame() == &target)
        return;
    GoToSubGame(&target);
    const bool lavaTemple = &target == &mK2 || &target == &mK3;
    // The first entry to K2 or K3 with kCutscenePending set shows the cutscene in place of
    // starting the lava sound here. Later entries take the branch below.
    if (lavaTemple && Flag(kCutscenePending)) {
        StopSound(kGateSound, false);
        std::shared_ptr<Cutscene> cutscene;
        // A cutscene that cannot be built must not stop the player: the error is logged, the
        // pointer stays null and the switch of sub-scene stands.
        try {
            cutscene = std::make_shared<Cutscene>(GetApp(), kCutsceneFile);
        } catch (const std::exception& error) {
            Lume::LogFormat("TLocationK: the cutscene cannot be shown - %s\n", error.what());
        }
        if (cutscene) {
            cutscene->mWeakSelf = cutscene;
            cutscene->SetUseFade(true);
            cutscene->SetOnFinished(Lume::BindMember(&TLocationK::mK2K3CutscenFinished, this));
            if (Lume::LumeAppBase* app = AppOrGlobal())
                app->PushScreen(cutscene, false);
        }
        // Cleared whether or not the cutscene could be shown, so it is tried once and the next
        // entry goes straight to the lava sound.
        SetFlag(kCutscenePending, false);
    } else if (lavaTemple) {
        PlaySound(kLavaSound, 0, 1.0, true, std::numeric_limits<float>::max(), false);
    } else if (&target == &mK1) {
        StopSound(kLavaSound, true);
    }
    // The wheels pointer is enabled late, and only while the major hint is shown, the wheels game
    // is unwon and the pointer is not already on.
    if (&target == &mK3 && IsMajorHintShown() && !Flag(kWheelsWon) && mK3MinigamePointer &&
        !mK3MinigamePointer->IsEnabled())
        QueueDelayedCall(Lume::BindMember(&MinigamePointer::mMinigamePointerEnable, mK3MinigamePointer, true),
                         kWheelsPointerDelay);
}

// --- Hint table ---------------------------------------------------------------------------

void TLocationK::AddHintTable()
{
    sSubGame* const k1 = &mK1;
    const auto required = [](int id) { return MakeRequiredHint(id); };
    // A figure: its pick hint, the right postument's use hint first, the three
    // wrong ones, and a pick hint asking for it back from a wrong one.
    struct FigureRow {
        int pickId;
        const char* figure;
        int useId;
        std::array<const char*, 4> postuments;
    };
    static constexpr FigureRow kFigures[] = {
        {10, "HO_Fire", 50, {"K1Postument1", "K1Postument2", "K1Postument3", "K1Postument4"}},
        {20, "HO_Fish", 60, {"K1Postument2", "K1Postument1", "K1Postument3", "K1Postument4"}},
        {30, "HO_Bird", 70, {"K1Postument3", "K1Postument1", "K1Postument2", "K1Postument4"}},
        {40, "HO_Human", 80, {"K1Postument4", "K1Postument1", "K1Postument2", "K1Postument3"}},
    };
    for (const FigureRow& row : kFigures)
        AddPickHint(row.pickId, k1, row.figure, 1);
    // Each row uses a block of ids from useId: for "HO_Fire", 50 is the right postument, 51 to 53
    // are the wrong ones and 55 is the pick-up from a wrong one. All four use hints wait for the
    // row's pick hint, here 10.
    for (const FigureRow& row : kFigures) {
        for (int slot = 0; slot < 4; ++slot)
            AddUseHint(row.useId + slot, k1, row.figure, row.postuments[std::size_t(slot)], 1,
                       required(row.pickId));
        const auto wrongOne =
            MakeOrRequired(MakeOrRequired(required(row.useId + 1), row.useId + 2), row.useId + 3);
        // Opens when one of the three wrong placements has happened but the right one has not. The
        // count of 999 lets the figure be misplaced and fetched back again and again.
        AddPickHint(row.useId + 5, k1, row.figure, 999, MakeAnd(wrongOne, MakeHintNeg(required(row.useId))));
    }
    // Requires the right placement of all four figures, ids 50, 60, 70 and 80. The handle is kept
    // because mK1GateClick closes the hint itself.
    mK1GateHint = AddClickHint(90, k1, "K1Gate", 1,
                               MakeAndRequired(MakeAndRequired(MakeAndRequired(required(50), 60), 70), 80));
    // A click on a door does not finish these, as it may only start the minigame; the count of
    // 9999 keeps them open until mK1DoorMinigameWin sets it to 0.
    mDoorHints[0] = AddClickHint(100, k1, "K1SecretDoor1", 9999, required(90));
    mDoorHints[1] = AddClickHint(110, k1, "K1SecretDoor2", 9999, required(90));
    mK3AltarHint = AddClickHint(200, &mK3, "K3Altar", 9999, required(110));
    // The id picks the essence: 215 is water, 216 earth and 217 air. Fire is left out here and
    // gets its own hint, 220, which also requires 210.
    for (int id = 215; id <= 217; ++id) {
        static constexpr const char* kLocationKAltarEssences[] = {"WaterEssence", "EarthEssence",
                                                                  "AirEssence"};
        AddUseHint(id, &mK2, kLocationKAltarEssences[id - 215], "K2Altar", 9999,
                   MakeAnd(required(200), required(100)));
    }
    mEssenceHints[0] = AddClickHint(210, k1, "K1EssenceB1", 1, required(200));
    AddUseHint(220, &mK2, "FireEssence", "K2Altar", 1,
               MakeAndRequired(MakeAndRequired(required(210), 100), 200));
    AddLocationHint(k1, "K1SecretDoor2", &mK3);
    AddLocationHint(k1, "K1SecretDoor1", &mK2);
    AddLocationHint(&mK2, "K2GotoK1", nullptr);
    AddLocationHint(&mK3, "K3GotoK1", nullptr);
}

// --- K1: figures, lightning and pylons -----------------------------------------------------

void TLocationK::mK1OnAnyFigure(ItemSlot&, std::shared_ptr<Item>&, bool)
{
    PlaySound(kFigureSound, 0, 1.0, false, 0.0f, false);
}

// Counts right placements up and removals down, and starts the change in K1 when the fourth figure
// is in. Once the pylons are destroyed the count is frozen, so later slot events cannot disturb
// it.
void TLocationK::mK1OnFigureOK(ItemSlot& slot, std::shared_ptr<Item>&, bool put)
{
    if (Flag(kPylonsDestroyed))
        return;
    // The prefix "K1Postument" is 11 characters long, so "K1Postument2" gives 2 and locks
    // mK1Postuments[1].
    const int number = NumberAfter(slot.GetName(), 11);
    if (number == 0)
        return;
    if (put) {
        if (const std::shared_ptr<ItemSlot>& postument = mK1Postuments[std::size_t(number - 1)])
            postument->mLockSlot(true);
    }
    miFiguresPlaced += put ? 1 : -1;
    // Recomputed at each change instead of only being set, so the flag drops again if the count
    // falls from 4 to 3.
    SetFlag(kAllFigures, miFiguresPlaced == kPostumentCount);
    if (miFiguresPlaced != kPostumentCount)
        return;
    for (int i = 1; i <= kPostumentCount; ++i) {
        SetParticlesPaused(LocationKIndexed("_root.Essence%d", i), false);
        if (const std::shared_ptr<ActiveObject>& button = mK1EssenceButtons[std::size_t(i - 1)]) {
            // The essence buttons become active only now and are raised to the front, where they
            // can receive the click that mK1PostumentClick handles.
            button->mSetActive(true);
            button->BringButtonToFront();
        }
        if (const std::shared_ptr<ItemSlot>& postument = mK1Postuments[std::size_t(i - 1)])
            postument->SetMessageText(std::wstring());
    }
    PlaySound(kEssenceSpawnSound, 0, 1.0, false, 0.0f, false);
    // The essences appear at once, while the lightning, the crystal sound and the gate's new text
    // change only after kLightningDelay.
    AddCommand(Lume::BindMember(&TLocationK::mK1EndLightning, this), 0.0f, kLightningDelay);
}

void TLocationK::mK1DisableLightning() {}

void TLocationK::mK1EndLightning()
{
    SetVisible("_root.Lightning", false);
    StopSound(kCrystalsSound, false);
    if (mK1Gate)
        mK1Gate->SetMessageText(SceneText("GateHint2"));
    // Pointer 0 belongs to the gate; pointers 1 and 2 belong to the two doors and stay off until
    // mK1GateClick.
    if (mK1MinigamePointers[0])
        mK1MinigamePointers[0]->mMinigamePointerEnable(true);
    for (const std::shared_ptr<ActiveObject>& pylon : mK1Pylons)
        if (pylon)
            pylon->SetMessageText(std::wstring());
    SetMajorHintScene(mCriticalMoments);
}

eUseResult TLocationK::mK1Pylon1Use(ActiveObject&, std::shared_ptr<Item>& item)
{
    return LocationKIsNamed(item, "Machete") ? mK1DestroyPylons() : eUseNotTaken;
}

eUseResult TLocationK::mK1Pylon2Use(ActiveObject&, std::shared_ptr<Item>& item)
{
    return LocationKIsNamed(item, "Machete") ? mK1DestroyPylons() : eUseNotTaken;
}

// Shared by both pylons: one use of the machete removes the pair. Before all figures stand, or
// after the pylons are gone, the use is answered with a warning and nothing changes.
eUseResult TLocationK::mK1DestroyPylons()
{
    if (Flag(kPylonsDestroyed) || !Flag(kAllFigures))
        return eUseWarning;
    SetFlag(kPylonsDestroyed, true);
    SetVisible("_root.Pylon1", false);
    SetVisible("_root.Pylon2", false);
    SetParticlesPaused("_root.Pylon1Expl", false);
    SetParticlesPaused("_root.Pylon2Expl", false);
    PlaySound(kCrystalsCrushSound, 0, 1.0, false, 0.0f, false);
    return eUseUsed;
}

// --- K1: machete warnings ---------------------------------------------------------------

eUseResult TLocationK::mK1PedestalUse(ActiveObject&, std::shared_ptr<Item>& item)
{
    // Only the machete draws the warning; for another item eUseNotTaken reports that this object
    // did not deal with it.
    return WarnIfItemIs(item, "Machete", "MachetePedestalWarning", false) ? eUseWarning : eUseNotTaken;
}

eUseResult TLocationK::mK1DecoUse(ActiveObject&, std::shared_ptr<Item>& item)
{
    return WarnIfItemIs(item, "Machete", "MacheteDeco1Warning", false) ? eUseWarning : eUseNotTaken;
}

eUseResult TLocationK::mK1OrnamentsUse(ActiveObject&, std::shared_ptr<Item>& item)
{
    return WarnIfItemIs(item, "Machete", "MacheteDeco1Warning", false) ? eUseWarning : eUseNotTaken;
}

eUseResult TLocationK::mK1PaintingsUse(ActiveObject&, std::shared_ptr<Item>& item)
{
    return WarnIfItemIs(item, "Machete", "MachetePaintingsWarning", false) ? eUseWarning : eUseNotTaken;
}

eUseResult TLocationK::mK1GateUse(ActiveObject&, std::shared_ptr<Item>& item)
{
    // Until all figures stand the gate does not react to the machete at all, so its warning cannot
    // appear early.
    if (!Flag(kAllFigures))
        return eUseNotTaken;
    return WarnIfItemIs(item, "Machete", "MacheteGateWarning", false) ? eUseWarning : eUseNotTaken;
}

// --- K1: gate, paintings, essences --------------------------------------------------------

void TLocationK::mK1GateClick(ActiveObject&)
{
    if (!Flag(kAllFigures))
        return;
    if (mK1MinigamePointers[0])
        mK1MinigamePointers[0]->mMinigamePointerEnable(false);
    // From here on mK1DoorClick accepts clicks; it tests this flag first, even for a door that is
    // already active.
    SetFlag(kK1GateOpen, true);
    if (mK1Gate) {
        // The click and the two hover callbacks go: the open gate does nothing more.
        mK1Gate->mOnClick = nullptr;
        mK1Gate->mOnMouseEnter = nullptr;
        mK1Gate->mOnMouseLeave = nullptr;
        RevealTrace(kTraceX, kTraceY, "K1", "K1_DoorsHint", LocalText("K1_NOTE_TRACE"),
                    SceneText("GateHint3"), kMessageFade, false);
    }
    // The count is set to 0 by hand so that the hint system stops asking for a gate that is
    // already open.
    if (mK1GateHint)
        mK1GateHint->SetCount(0);
    // Door index 0 goes with pointer 1 and door index 1 with pointer 2, because pointer 0 is the
    // gate's.
    for (std::size_t door = 0; door < 2; ++door) {
        if (mK1MinigamePointers[door + 1])
            mK1MinigamePointers[door + 1]->mMinigamePointerEnable(true);
        if (mK1SecretDoors[door])
            mK1SecretDoors[door]->mSetActive(true);
    }
}

void TLocationK::mK1PaintingClick(ActiveObject& object)
{
    const int number = NumberAfter(object.GetName(), 10);
    if (number == 0)
        return;
    // The four seen flags must be consecutive in the flag list: painting 3 uses kPaintingSeen1 +
    // 2. The reference lets the same flag be set at the end.
    bool& seen = mbFlags[std::size_t(kPaintingSeen1 + number - 1)];
    const std::wstring text = SceneText(LocationKIndexed("Observation%d", number));
    if (seen) {
        ShowMessage(text, kMessageFade);
        return;
    }
    // One string serves as both the note's name and the id of its localized text, for example
    // "K1_NOTE_PAINTING_OBS_2". Only the first look adds the note; later ones just repeat the
    // message.
    const std::string note = LocationKIndexed("K1_NOTE_PAINTING_OBS_%d", number);
    const Lume::LumeVector2 at = object.GetPosition();
    RevealObservable(at.x, at.y, "K1", note, LocalText(note), text, kMessageFade);
    seen = true;
}

void TLocationK::mK1PostumentClick(ActiveObject& object)
{
    // Only one essence can be out at a time: while kEssenceTaken is set, a click on any of the
    // four shows the refusal and creates nothing.
    if (Flag(kEssenceTaken)) {
        ShowMessage(SceneText("EssenceDeny"), kMessageFade);
        return;
    }
    if (!Flag(kAllFigures))
        return;
    const int number = NumberAfter(object.GetName(), 10);
    if (number == 0)
        return;
    // Number 1 is fire, 2 water, 3 air and 4 earth, so the order of kEssences must match the
    // numbering of the buttons in the scene.
    const EssenceRecord& essence = kEssences[number - 1];
    const Lume::LumeVector2 at = object.GetPosition();
    std::shared_ptr<Item> item;
    CreateItemOnScreen(essence.item.Names(), int(at.x), int(at.y), item, true);
    if (item) {
        item->SetExtraParticle(essence.particle);
        // Hit tested on its image in every state; its state stays the bar's, so it can be taken from there.
        item->UpdateHitTest(false, true);
    }
    SetFlag(kEssenceTaken, true);
    // Hint 210 waits for a click on "K1EssenceB1", the fire essence. When another essence is taken
    // that click would now be refused, so the hint is closed here.
    if (number != 1 && mEssenceHints[0])
        mEssenceHints[0]->SetCount(0);
}

// --- K1: the secret doors --------------------------------------------------------------

void TLocationK::mK1DoorClick(ActiveObject& object)
{
    if (!Flag(kK1GateOpen))
        return;
    const std::string& name = object.GetName();
    // Two names lead to each minigame, but only the "K1SecretDoor" one goes through to the next
    // sub-scene after the win. A click under "M2" or "M3" then does nothing.
    if (name == "K1SecretDoor1" || name == "M2") {
        if (Flag(kDoor1Won)) {
            if (name == "K1SecretDoor1")
                mGoToK2();
        } else {
            mK1StartDoorMinigame(0);
        }
    } else if (name == "K1SecretDoor2" || name == "M3") {
        if (Flag(kDoor2Won)) {
            if (name == "K1SecretDoor2")
                mGoToK3();
        } else {
            mK1StartDoorMinigame(1);
        }
    }
}

void TLocationK::mK1StartDoorMinigame(int door)
{
    door = std::clamp(door, 0, 1);
    if (Flag(door == 0 ? kDoor1Won : kDoor2Won))
        return;
    // The minigame is built on the first visit and kept, so a player who leaves and returns gets
    // the same object back. Won doors never reach this point.
    std::shared_ptr<TakeUseGamesBase>& minigame = mDoorMinigames[std::size_t(door)];
    if (!minigame) {
        Lume::LumeAppBase* app = GetApp();
        // The door index is bound in advance and the wrapper drops whatever the minigame passes,
        // so the same callback fits both minigame types.
        const LocationKIgnoreArguments<std::function<void()>> won{
            Lume::BindMember(&TLocationK::mK1DoorMinigameWin, this, door)};
        if (door == 0) {
            auto pairs = std::make_shared<TwoMatchingMinigame>(app, kDoorLevel);
            pairs->SetFinishCallback(won);
            minigame = pairs;
        } else {
            auto sliders = std::make_shared<SlidersMinigame>(app, kDoorLevel);
            sliders->SetFinishCallback(won);
            minigame = sliders;
        }
        minigame->mWeakSelf = minigame;
        minigame->SetOnRemoved(Lume::BindMember(&TLocationK::mKReturnFromMinigame, this));
    }
    StopSound(kGateSound, false);
    PushAfterFade(minigame);
}

void TLocationK::mK1DoorMinigameWin(int door)
{
    door = std::clamp(door, 0, 1);
    const auto index = std::size_t(door);
    // The flag, pointer, arrow and hint are settled before the scene is looked at, so the win
    // counts even if there is no scene or door clip to move.
    SetFlag(door == 0 ? kDoor1Won : kDoor2Won, true);
    if (mK1MinigamePointers[index + 1])
        mK1MinigamePointers[index + 1]->mMinigamePointerEnable(false);
    if (mK1Arrows[index])
        mK1Arrows[index]->SetEnabled(true);
    if (mDoorHints[index])
        mDoorHints[index]->SetCount(0);
    if (!mK1.mScene)
        return;
    if (const std::shared_ptr<Lume::TTransform> doorClip =
            mK1.mScene->FindTransform(LocationKIndexed("_root.Door%d", door + 1))) {
        // The factors give the clips opposite directions: 16 * -0.85 = -13.6 for the first door
        // and 16 * 1.2 = 19.2 for the second. The gate sound is given the same kDoorMoveSeconds as
        // the movement.
        const float c = door == 0 ? -0.85f : 1.2f;
        MoveTransform(doorClip, 16.0f * c, 1.0f, kDoorMoveSeconds, 0.0f, true);
        PlaySound(kGateSound, 0, 1.0, true, kDoorMoveSeconds, false);
    }
}

// Bound to the removal of both door minigames, not to their win, so it also runs when the player
// leaves one unsolved.
void TLocationK::mKReturnFromMinigame()
{
    if (mInventory)
        mInventory->mSetActive(false);
    if (!mMenu)
        return;
    // The menu is first put into mode 2 so that the change to mode 0 starts from a known mode,
    // whatever the minigame left behind. The call that goes with the change comes from
    // InventoryBackOnCall.
    mMenu->SetMode(2);
    mMenu->ChangeMode(0, InventoryBackOnCall());
}
