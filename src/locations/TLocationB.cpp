/*
 * Runs a jungle temple location in which items and clicks open four eye slots, and the crystals
 * put into them unlock a gate. Each right crystal raises mCorrectCrystals, and at four the gate
 * button begins to respond. Its clicks then lead in turn to the hidden-object search, the sliders
 * puzzle and the way on, with mHoDone, mSlidersDone and mTraceFound choosing the stage. SetUp must
 * build the scene, its objects and the hints before a stored state is asked for. Steps that wait
 * for a fade, a sound or a pause run as delayed commands bound to member handlers, and the ambient
 * handlers keep going by queueing themselves again.
 */
#include "locations/TLocationB.h"

#include "app/LumeAppBase.h"
#include "common/Log.h"
#include "common/MersenneTwister.h"
#include "clips/ClipBase.h"
#include "clips/Scene.h"
#include "cutscenes/Cutscene.h"
#include "game/ChangeLocationPtr.h"
#include "game/MenuInterface.h"
#include "game/MinigamePointer.h"
#include "game/TakeUseHints.h"
#include "minigames/SlidersMinigame.h"
#include "objects/Inventory.h"
#include "objects/Item.h"
#include "objects/ItemContainer.h"
#include "objects/ItemSlot.h"
#include "objects/ItemsUseAnimations.h"
#include "objects/ObjectsContainer.h"
#include "profiles/PlayerProfile.h"
#include "resources/ResourceManager.h"
#include "scene/Command.h"
#include "scene/Fader.h"
#include "scene/TransformTree.h"
#include "screens/AmbientAnimations.h"
#include "widgets/ButtonEx.h"

#include <array>
#include <cstdlib>
#include <exception>

LUME_SAVED_SCREEN(TLocationB)
LUME_LOCATION_FIELDS_IMPL(TLocationB)

LUME_REGISTER_HANDLER(TLocationB, trunkuse)
LUME_REGISTER_HANDLER(TLocationB, statuteuse)
LUME_REGISTER_HANDLER(TLocationB, leftsnakeclick)
LUME_REGISTER_HANDLER(TLocationB, rightsnakeclick)
LUME_REGISTER_HANDLER(TLocationB, gateclick)
LUME_REGISTER_HANDLER(TLocationB, childrentrace)
LUME_REGISTER_HANDLER(TLocationB, blueeye)
LUME_REGISTER_HANDLER(TLocationB, orangeEye)
LUME_REGISTER_HANDLER(TLocationB, greenEye)
LUME_REGISTER_HANDLER(TLocationB, whiteEye)
LUME_REGISTER_HANDLER(TLocationB, eyeInOut)
LUME_REGISTER_HANDLER(TLocationB, leftsnakeint)
LUME_REGISTER_HANDLER(TLocationB, rightsnakeinit)
LUME_REGISTER_HANDLER(TLocationB, wallholeuse)
LUME_REGISTER_HANDLER(TLocationB, showtrace)
LUME_REGISTER_HANDLER(TLocationB, makeanimalsound)
// A pointer to the virtual member: a bound call runs the object's own override.
LUME_REGISTER_HANDLER(TLocationB, makeanimbat)
LUME_REGISTER_HANDLER(TLocationB, mOnHoCompleted)
LUME_REGISTER_HANDLER(TLocationB, mActivateSlidersGate)
LUME_REGISTER_HANDLER(TLocationB, mOpenSlidersGate)
LUME_REGISTER_HANDLER(TLocationB, mFinishTracePrompt)
LUME_REGISTER_HANDLER(TLocationB, mGoToNextLocation)
LUME_REGISTER_HANDLER(TLocationB, mBlinkSnakeEyes)
LUME_REGISTER_HANDLER(TLocationB, mPlayCutscene2)
LUME_REGISTER_HANDLER(TLocationB, mEnterHoScene)

LUME_REGISTER_LOCATION(TLocationB)

const LocationBase::ItemRecord TLocationB::kPlacedItems[5] = {
    {"BlCrys", "Crystal", "BlCrysDef"}, {"StoneL", "Game", "StoneLDef"}, {"Rock", "Game", "RockDef"},
    {"Stick", "Game", "StickDef"},      {nullptr, nullptr, nullptr},
};
// These five stay out of kPlacedItems because each appears at its own moment: the machete is given
// in SetUp, the green crystal is put straight into its eye, and the other three are revealed by
// the locker, the trunk and the statue.
const LocationBase::ItemRecord TLocationB::kMachete = {"Machete", "Machete", "MacheteDef"};
const LocationBase::ItemRecord TLocationB::kWhiteCrystal = {"WhCrys", "Crystal", "WhCrysDef"};
const LocationBase::ItemRecord TLocationB::kOrangeCrystal = {"OrCrys", "Crystal", "OrCrysDef"};
const LocationBase::ItemRecord TLocationB::kGreenCrystal = {"GreenCrys", "Crystal", "GreenCrysDef"};
const LocationBase::ItemRecord TLocationB::kStoneTooth = {"StoneK", "Game", "StoneKDef"};

namespace {

using LocationBRow = LocationBase::ObjectRecord<TLocationB>;

// The puzzle's objects made before the items, in creation order.
const LocationBRow kLocationBFirstObjects[] = {
    {"_root", "GateButt", "GateButtDef", &TLocationB::gateclick, nullptr, &TLocationB::mGateButt},
    {"_root", "Snake_1", "Snake1Def", &TLocationB::leftsnakeclick, nullptr, &TLocationB::mSnake1},
    {"_root", "Snake_2", "Snake2Def", &TLocationB::rightsnakeclick, nullptr, &TLocationB::mSnake2},
    {"_root", "Tooth_Place", "ToothPlaceDef", nullptr, &TLocationB::leftsnakeint, nullptr},
    {"_root", "Scale", "ScaleDef", nullptr, &TLocationB::rightsnakeinit, nullptr},
    {"_root", "StoneLocker", "StoneLockerDef", nullptr, &TLocationB::wallholeuse, nullptr},
    {"_root", "ChildrenTrace", "ChildrenTraceDef", &TLocationB::childrentrace, nullptr,
     &TLocationB::mChildrenTrace},
};

// The two made after the green eye.
const LocationBRow kLocationBLastObjects[] = {
    {"_root", "UseTrunk_ShowOrCrystal", "TrunkDef", &TLocationB::trunkuse, nullptr, nullptr},
    {"_root", "UseStatue_ShowTooth", "SmallStatDef", &TLocationB::statuteuse, nullptr, nullptr},
};

// True when the item exists and has that name.
bool LocationBIsNamed(const std::shared_ptr<Item>& item, const char* name)
{
    return item && item->GetName() == name;
}

} // namespace

// --- Construction -------------------------------------------------------------------

TLocationB::TLocationB(Lume::LumeAppBase* app) : LocationBase(app)
{
    BuildFrame({&mSceneB, &mHoSubgame.GetSubGame()}, {"EntranceGame", "SlidersGame"});
    // The indices follow the order of the names given to BuildFrame, so a change in that list must
    // be matched here.
    mEntranceGroup = mGroups[0].second;
    mSlidersGroup = mGroups[1].second;
    Lume::LumeAppBase* owner = AppOrGlobal();
    if (owner != nullptr && owner->mpResourceManager)
        SetFont(owner->mpResourceManager->GetFont(kFontId));
    // Keeps UpdateLocation from counting down to the help text until SetUp has read the real value
    // from the profile.
    mHelpHintShowed = true;
    mHoDone = false;
    mSlidersDone = false;
}

// Only names the two sub-scenes to the base. This constructor builds no frame and fetches no font,
// and it leaves the two resource groups unassigned.
TLocationB::TLocationB() : LocationBase()
{
    SetSubGames(&mSceneB, &mHoSubgame.GetSubGame());
}

// Empties the scene by hand before the members are destroyed: shared pointers that refer to each
// other in a cycle would otherwise keep one another alive. The scene pointer can be null, so it is
// tested.
TLocationB::~TLocationB()
{
    mInventory.reset();
    mHeldItem.reset();
    mSceneB.mObjects.clear();
    mSceneB.mItemSlots.clear();
    mSceneB.mObjectsContainer.reset();
    if (mSceneB.mScene)
        mSceneB.mScene->Clear();
}

// Calls TakeUseGamesBase directly, not LocationBase, and then does the arrival and the loading
// itself.
void TLocationB::AddedToManager(Lume::WidgetManager* manager)
{
    // The frame's own arrival, with the groups queued in this class's order.
    TakeUseGamesBase::AddedToManager(manager);
    OnArrival();
    bool queued = mSlidersGroup.QueueLoad();
    // QueueLoad stands on the left of the || so that it runs even when the sliders group was
    // queued already. With the operands swapped, a true value would skip the entrance group.
    queued = mEntranceGroup.QueueLoad() || queued;
    if (queued)
        Lume::StartGroupLoading();
}

// Starts the chain of bat flights, the first at least 5 s after arrival; makeanimbat queues each
// later one itself.
void TLocationB::OnArrival()
{
    GetCommandManager().AddCall(Lume::BindMember(&TLocationB::makeanimbat, this), 0.0f,
                                5.0f + Lume::RandomFloat(10.0f));
    Start();
}

// Puts the location back to its state before play. It drops this class's own pointers, then lets
// the base, the search and the scene do the same, and finally restores the flags and counters.
// mHoDone and mSlidersDone are not put back here.
void TLocationB::Reset()
{
    mArrowToC.reset();
    mCriticalMoments.reset();
    mBatSprite.reset();
    mSnake1.reset();
    mSnake2.reset();
    mGateButt.reset();
    mChildrenTrace.reset();
    for (std::shared_ptr<ItemSlot>& eye : mEyeSlots)
        eye.reset();
    LocationBase::Reset();
    mHoSubgame.Reset();
    mSceneB.Reset();
    mBlueEyeFirst = true;
    // The one eye whose flag starts false: SetUp puts the green crystal in, not the player, so
    // EyeCompleted marks that put as refused, not as a first success.
    mGreenEyeFirst = false;
    mOrangeEyeFirst = true;
    mWhiteEyeFirst = true;
    mTraceFound = false;
    mGatePointer.reset();
    mHeldItem.reset();
    mSceneB.Reset();
    mCorrectCrystals = 0;
    mInsertedCrystals = 0;
    mHoleOpened = false;
    // Commands still waiting from an earlier run are taken out of the manager, so that they cannot
    // fire into the reset location.
    for (const std::shared_ptr<TCommand>& command : {mCommand1, mCommand2})
        if (command)
            GetCommandManager().Remove(command);
    LoadCriticalMoments(kCriticalMomentsFile);
}

void TLocationB::OnItemTaken(bool fromContainer, bool fromScene)
{
    // The search gets the held item first, before the base class handles the usual take.
    mHoSubgame.TryCollectHeldItem();
    LocationBase::OnItemTaken(fromContainer, fromScene);
}

// --- Set-up ---------------------------------------------------------------------------

void TLocationB::SetUp()
{
    // Everything below fills members that Reset empties, so it has to come first.
    Reset();
    SetCurrentSubGame(&mSceneB);
    SelectPlayList();
    AddCommand(Lume::BindMember(&TLocationB::makeanimalsound, this), 0.0f,
               static_cast<float>(Lume::RandomNext() % 10 + 1));

    // Without a profile (only tests arrive so) nothing is read or written.
    const std::shared_ptr<PlayerProfile> profile = GetActiveProfile();
    // With no profile this gives false, so the help text can still appear once during the visit.
    mHelpHintShowed = profile && profile->GetBool(kHelpHintShown, false);
    mArrowToC.reset();

    SetCurrentScene(mSceneB.mScene.get());
    mSceneB.mObjectsContainer = std::make_shared<ObjectsContainer>();
    mSceneB.mObjects.clear();
    mSceneB.mScene->Clear();

    LoadTexts(kTextsFile);
    LoadTexts(kTutorialTextsFile);
    SharedParts parts;
    parts.inventory = "_root.EnteranceGameInventory";
    parts.items = "_root.EnteranceGameItems";
    LoadSubScene(mSceneB, kSceneFile, parts);

    // Must run before the arrow and the gate pointer are made: the GateButt row stores its object
    // in mGateButt, which both of them take as their target.
    CreateObjects<TLocationB>(this, kLocationBFirstObjects);

    std::shared_ptr<Item> machete;
    GiveItem(kMachete.Names(), machete);
    if (machete)
        machete->SetUseAnimation(Lume::BindFree(&ItemsUseAnimations::mMacheteAnim));

    // OpenSlidersGate enables this arrow once the sliders puzzle is solved.
    mArrowToC = CreateChangeLocationPtr("MacroC", "ArrowL", "SND_COMMON_MACRO_PTR", mGateButt, false);
    mGatePointer = CreateMinigamePointer("GateMinigamepointer", mGateButt, false);

    for (const ItemRecord& record : ItemGroup(kPlacedItems, 0))
        PlaceNewItem(record, 0.0f, 0.0f);

    // The green eye starts with its crystal in, completed and locked; the put
    // is no success of the player's.
    mEyeSlots[kGreenEye] = CreateEye("Eye_Green", "EyeGDef", "GreenCrys", &TLocationB::greenEye);
    if (mEyeSlots[kGreenEye]) {
        std::shared_ptr<Item> green = CreateItemFromDef(kGreenCrystal.Names());
        // The crystal goes in before the slot is locked below. It has to be counted like the
        // others, since the player has three crystals to place and the gate waits for four.
        if (green)
            mEyeSlots[kGreenEye]->PutItem(green);
        mEyeSlots[kGreenEye]->mbSwap = true;
        mEyeSlots[kGreenEye]->mbLocked = true;
    }

    CreateObjects<TLocationB>(this, kLocationBLastObjects);

    mHoSubgame.LoadElements(kHoSceneFile, GetSharedThis());
    // mOnHoCompleted is how the search hands control back to the main scene.
    mHoSubgame.SetOnFinished(Lume::BindMember(&TLocationB::mOnHoCompleted, this));

    ShowMajorHint(true);
    if (mMenu)
        mMenu->ResetHint();
    // Despite its name, this is the idle countdown that UpdateLocation runs down before it shows
    // the help text.
    mfComboTime = kComboTime;
    GoToSubGame(&mSceneB);

    mBlueCrysHint = AddPickHint(2, &mSceneB, "BlCrys", 1);
    mOrangeCrysHint = AddPickHint(3, &mSceneB, "OrCrys", 1);
    mWhiteCrysHint = AddPickHint(4, &mSceneB, "WhCrys", 1);
    // These three begin with a count of 0 and so stay out of the way; eyeInOut gives one a new
    // count when its crystal sits in the wrong eye and has to be picked up again.
    for (const std::shared_ptr<cHintBase>& hint : {mBlueCrysHint, mOrangeCrysHint, mWhiteCrysHint})
        if (hint)
            hint->SetCount(0);
    // The first argument is the number that MakeRequiredHint refers to. The left snake's chain
    // runs 50, 60, 70, 80: click the statue, pick up the tooth, use it on its place, then put the
    // blue crystal in. A renumbered hint must be changed in the hints that require it too.
    AddPickHint(10, &mSceneB, "BlCrys", 1);
    AddPickHint(20, &mSceneB, "StoneL", 1);
    AddPickHint(30, &mSceneB, "Rock", 1);
    AddPickHint(40, &mSceneB, "Stick", 1);
    AddClickHint(50, &mSceneB, "UseStatue_ShowTooth", 1);
    AddPickHint(60, &mSceneB, "StoneK", 1, MakeRequiredHint(50));
    AddUseHint(70, &mSceneB, "StoneK", "Tooth_Place", 1, MakeRequiredHint(60));
    // Requires the tooth's use (70), not the crystal's own pick-up (10), because leftsnakeint
    // creates Eye_Blue and there is no slot to point at before that.
    AddUseHint(80, &mSceneB, "BlCrys", "Eye_Blue", 1, MakeRequiredHint(70));
    AddUseHint(90, &mSceneB, "StoneL", "Scale", 1, MakeRequiredHint(20));
    AddClickHint(100, &mSceneB, "UseTrunk_ShowOrCrystal", 1);
    AddPickHint(110, &mSceneB, "OrCrys", 1);
    AddUseHint(120, &mSceneB, "OrCrys", "Eye_Orange", 1, MakeRequiredHint(110));
    AddUseHint(130, &mSceneB, "Rock", "StoneLocker", 1, MakeRequiredHint(30));
    AddUseHint(140, &mSceneB, "Stick", "StoneLocker", 1, MakeRequiredHint(130));
    AddPickHint(150, &mSceneB, "WhCrys", 1, MakeRequiredHint(140));
    AddUseHint(160, &mSceneB, "WhCrys", "Eye_White", 1, MakeRequiredHint(150));
    // Takes a far larger count than the other hints because the gate is clicked again at each
    // stage: for the search, for the sliders and for the way on.
    AddClickHint(170, &mSceneB, "GateButt", 999, MakeRequiredHint(160));

    DiscoverInNotebook("B");
    // Asked for last, when the objects, slots and hints that a stored state refers to exist. The
    // load comes before the save, so that the fresh set-up is not written over a stored state that
    // has yet to be read.
    RequestLoadState();
    RequestSaveState();
}

// --- Small helpers ------------------------------------------------------------------------

std::wstring TLocationB::SceneText(const char* name) const
{
    // Gives an empty text both when there is no scene and when the scene has no text of that name,
    // so callers need no test.
    return mSceneB.mScene ? mSceneB.mScene->GetWString(name, std::wstring()) : std::wstring();
}

void TLocationB::ShowClip(const char* path, bool visible)
{
    SetVisibleIn(path, mSceneB.mScene.get(), visible);
}

// Makes one eye with two conditions. The type condition lets any crystal in, and the name
// condition decides whether it is the right one, which is why a wrong crystal can sit in an eye. A
// right one runs onSuccess, while eyeInOut hears of crystals going in and out. The result can be
// null, and callers test for it.
std::shared_ptr<ItemSlot> TLocationB::CreateEye(const char* name, const char* definition, const char* crystal,
                                                void (TLocationB::*onSuccess)(ItemSlot&,
                                                                              std::shared_ptr<Item>&, bool))
{
    std::shared_ptr<ItemSlot> eye = CreateItemSlotFromDef(
        "_root", name, definition, std::make_unique<ItemTypeCondition>("Crystal"),
        std::make_unique<ItemNameCondition>(crystal), Lume::BindMember(onSuccess, this));
    if (eye)
        eye->SetOnChange(Lume::BindMember(&TLocationB::eyeInOut, this));
    return eye;
}

// Does nothing when the definition yields no item.
void TLocationB::PlaceNewItem(const ItemRecord& record, float x, float y)
{
    if (const std::shared_ptr<Item> item = CreateItemFromDef(record.Names()))
        PlaceItemOnScreen(item, x, y, true);
}

// --- The statue, the trunk and the locker ---------------------------------------------------

void TLocationB::statuteuse(ActiveObject& object)
{
    // Switched off before the tooth is placed, so that another click cannot make a second tooth.
    object.mSetActive(false);
    PlaceNewItem(kStoneTooth, 0.0f, 0.0f);
    // The 2 s of this slide must match the length of the moving sound and the delay of the end
    // sound below, so that the final thud comes as the statue stops.
    if (mSceneB.mScene)
        MoveTransform(mSceneB.mScene->FindTransform("_root.Statue"), -20.0f, 0.0f, 2.0f, 0.0f, false);
    PlaySound("SOUND_STONE_MOVE", 0, 1.0, false, 2.0f, false);
    PlaySoundDelayed(2.0f, "SOUND_STONE_MOVE_END", 0, 1.0);
    Lume::LogFormat(" Statuetka przewrócona ");
}

void TLocationB::trunkuse(ActiveObject& object)
{
    object.mSetActive(false);
    const Lume::LumeVector2 at = object.GetPosition();
    // The crystal appears where the trunk object stands, unlike the tooth, which is placed at 0,
    // 0.
    PlaceNewItem(kOrangeCrystal, at.x, at.y);
    ShowClip("_root.TreeTrunk_1", false);
    ShowClip("_root.TreeTrunk_2", true);
    PlaySound("SOUND_WOOD", 0, 1.0, false, 0.0f, false);
    Lume::LogFormat(" Pień ");
}

eUseResult TLocationB::wallholeuse(ActiveObject& object, std::shared_ptr<Item>& item)
{
    // The locker opens in two steps, kept in order by mHoleOpened: the rock breaks the wall, then
    // the stick gets the crystal out. The stick before the rock, or a second rock, falls through
    // to eUseNotTaken and the item is not used up.
    if (LocationBIsNamed(item, "Rock") && !mHoleOpened) {
        // The item is a reference to the caller's pointer, so resetting it uses the item up.
        item.reset();
        mHoleOpened = true;
        // The object stays active after the rock, because the stick is used on it next; its text
        // changes to lead the player to that step.
        object.SetMessageText(SceneText("Holehint2"));
        const Lume::LumeVector2 at = object.GetPosition();
        SpawnParticles("PARTICLE_JEWEL_SPARKLE", at.x, at.y, true);
        ShowClip("_root.Temple_Hole", false);
        PlaySound("SOUND_WALL_EXPLO", 0, 1.0, false, 0.0f, false);
        Lume::LogFormat(" skrytka otwarta ! ");
        return eUseUsed;
    }
    if (LocationBIsNamed(item, "Stick") && mHoleOpened) {
        item.reset();
        // The second step is the last, so here the object is switched off for good.
        object.mSetActive(false);
        const Lume::LumeVector2 at = object.GetPosition();
        PlaceNewItem(kWhiteCrystal, at.x, at.y);
        PlaySound("SOUND_WOOD", 0, 1.0, false, 0.0f, false);
        Lume::LogFormat(" kamyk wyciagniety ! ");
        return eUseUsed;
    }
    return eUseNotTaken;
}

// --- The snakes ------------------------------------------------------------------------------

void TLocationB::GlowOnce(const std::shared_ptr<ActiveObject>& snake, const char* faderPath)
{
    // The click handler doubles as the mark of an unfinished snake: leftsnakeint and
    // rightsnakeinit clear mOnClick when the missing piece goes in, and from then on the glow is
    // not played.
    if (!snake || !snake->mOnClick)
        return;
    Scene* scene = GetCurrentScene();
    if (scene == nullptr)
        return;
    const std::shared_ptr<ClipBase> clip = scene->FindObject(faderPath);
    const auto fader = clip ? std::dynamic_pointer_cast<Lume::TFaderInf>(clip->GetContent()) : nullptr;
    // A glow under way is left to finish, so quick clicks do not make it jump back to the start.
    // The cast gives null when the clip holds something other than a fader.
    if (!fader || fader->IsRunning())
        return;
    fader->SetRising(true);
    fader->SetRepeatCount(1);
    fader->Restart();
}

void TLocationB::leftsnakeclick(ActiveObject&)
{
    GlowOnce(mSnake1, "_root.ToothGlow");
}

void TLocationB::rightsnakeclick(ActiveObject&)
{
    GlowOnce(mSnake2, "_root.ScaleGlow");
}

// Takes the stone tooth, which opens the left snake's eye. Any other item, or no current
// sub-scene, gives a warning and uses nothing up. The blue slot is created here, so the blue
// crystal has nowhere to go before the tooth is in.
eUseResult TLocationB::leftsnakeint(ActiveObject& object, std::shared_ptr<Item>& item)
{
    if (!LocationBIsNamed(item, "StoneK") || GetCurrentSubGame() == nullptr)
        return eUseWarning;
    PlaySound("SND_COMMON_SNAKE_TOOTH_IN", 0, 1.0, false, 0.0f, false);
    item.reset();
    object.mSetActive(false);
    mEyeSlots[kBlueEye] = CreateEye("Eye_Blue", "EyeBDef", "BlCrys", &TLocationB::blueeye);
    if (mEyeSlots[kBlueEye])
        mEyeSlots[kBlueEye]->mbSwap = true;
    ShowClip("_root.Sign_Pole_1", true);
    ShowClip("_root.Sign_Pole_2", true);
    CreateActiveObjectFromDef("_root", "StoneSymbol_1", "StoneSymbol4Def");
    CreateActiveObjectFromDef("_root", "StoneSymbol_2", "StoneSymbol4Def");
    if (mSnake1) {
        mSnake1->SetMessageText(std::wstring());
        // Ends the snake's own clicks, which GlowOnce checks; its text is emptied above because
        // the hint no longer applies.
        mSnake1->mOnClick = nullptr;
    }
    ShowClip("_root.SnakeToothOK", true);
    SpawnParticlesAtObject(kSparkleParticle, "_root.Sign_Particle_1", true);
    SpawnParticlesAtObject(kSparkleParticle, "_root.Sign_Particle_2", true);
    BlinkSnakeEyes(true);
    Lume::LogFormat(" Oczy lewego węża się otwierają ;]");
    return eUseUsed;
}

// The right snake's counterpart of leftsnakeint: it takes StoneL and opens two eyes at once,
// orange and white, so both of their crystals depend on this step.
eUseResult TLocationB::rightsnakeinit(ActiveObject& object, std::shared_ptr<Item>& item)
{
    if (!LocationBIsNamed(item, "StoneL") || GetCurrentSubGame() == nullptr)
        return eUseWarning;
    PlaySound("SND_COMMON_SNAKE_SCALE_IN", 0, 1.0, false, 0.0f, false);
    item.reset();
    object.mSetActive(false);
    mEyeSlots[kOrangeEye] = CreateEye("Eye_Orange", "EyeODef", "OrCrys", &TLocationB::orangeEye);
    mEyeSlots[kWhiteEye] = CreateEye("Eye_White", "EyeWDef", "WhCrys", &TLocationB::whiteEye);
    for (const Eye eye : {kOrangeEye, kWhiteEye})
        if (mEyeSlots[eye])
            mEyeSlots[eye]->mbSwap = true;
    ShowClip("_root.Sign_Pole_3", true);
    ShowClip("_root.Sign_Pole_4", true);
    CreateActiveObjectFromDef("_root", "StoneSymbol_3", "StoneSymbol3Def");
    CreateActiveObjectFromDef("_root", "StoneSymbol_4", "StoneSymbol4Def");
    if (mSnake2) {
        mSnake2->SetMessageText(std::wstring());
        mSnake2->mOnClick = nullptr;
    }
    ShowClip("_root.SnakeScaleOK", true);
    SpawnParticlesAtObject(kSparkleParticle, "_root.Sign_Particle_3", true);
    SpawnParticlesAtObject(kSparkleParticle, "_root.Sign_Particle_4", true);
    BlinkSnakeEyes(false);
    Lume::LogFormat(" Oczy prawego węża się otwierają ;]");
    // Shows the help text at this point without waiting for the idle countdown; nothing happens if
    // it was shown before.
    ShowHelpHintOnce();
    return eUseUsed;
}

// --- The eyes --------------------------------------------------------------------------------

void TLocationB::EyeCompleted(ItemSlot& slot, bool& firstTime, const char* glowPath, const char* logLine)
{
    // Read before the flag is cleared two lines below. For the blue eye's first crystal firstTime
    // is true, so mbRefused becomes false; for the green eye the flag starts false, so mbRefused
    // is true at once.
    slot.mbRefused = !firstTime;
    Lume::LogFormat("%s", logLine);
    firstTime = false;
    Fade(glowPath, 0.0f, true);
    const Lume::LumeVector2 at = slot.GetPosition();
    SpawnParticles(kSparkleParticle, at.x, at.y, true);
    // A right crystal stays in for good, so it cannot be taken out and counted twice.
    slot.mbLocked = true;
    CountCorrectCrystal(true);
}

void TLocationB::greenEye(ItemSlot& slot, std::shared_ptr<Item>&, bool)
{
    EyeCompleted(slot, mGreenEyeFirst, "_root.EyeGGlow", " Oko zielony kamien ok");
}

void TLocationB::blueeye(ItemSlot& slot, std::shared_ptr<Item>&, bool)
{
    EyeCompleted(slot, mBlueEyeFirst, "_root.EyeBGlow", " Oko lewego węża ok");
}

void TLocationB::orangeEye(ItemSlot& slot, std::shared_ptr<Item>&, bool)
{
    EyeCompleted(slot, mOrangeEyeFirst, "_root.EyeOGlow", " Oko pomarańczowy kamien ok");
}

void TLocationB::whiteEye(ItemSlot& slot, std::shared_ptr<Item>&, bool)
{
    EyeCompleted(slot, mWhiteEyeFirst, "_root.EyeWGlow", " Oko biały kamień OK");
}

// Keeps the number of right crystals and acts when it is exactly 4, which is the green one from
// SetUp plus the player's three. It then locks the eyes, clears the gate's text, changes its
// cursor, switches the major hint to mCriticalMoments and lights the gate.
void TLocationB::CountCorrectCrystal(bool in)
{
    mCorrectCrystals += in ? 1 : -1;
    Lume::LogFormat("Wsadzonych kamieni: %d\n", mCorrectCrystals);
    if (mCorrectCrystals != 4)
        return;
    // An eye whose snake is not yet complete has a null slot, hence the test.
    for (const std::shared_ptr<ItemSlot>& eye : mEyeSlots)
        if (eye)
            eye->mbLocked = true;
    if (mGateButt) {
        mGateButt->SetMessageText(std::wstring());
        if (mGateButt->GetButton())
            mGateButt->GetButton()->SetOverCursor(kLitGateCursor);
    }
    SetMajorHintScene(mCriticalMoments);
    LightGate();
}

void TLocationB::LightGate()
{
    Fade("_root.Gate.GateGlow", 0.0f, false);
}

void TLocationB::eyeInOut(ItemSlot& slot, std::shared_ptr<Item>& item, bool in)
{
    mInsertedCrystals += in ? 1 : -1;
    const bool right = slot.mbSuccess;
    if (in && item) {
        const Lume::LumeVector2 at = slot.GetPosition();
        item->SetPosition(at.x, at.y);
        if (!right)
            SpawnParticles(kBadCrystalParticle, at.x, at.y, true);
        // Four eyes filled but not all correctly. This relies on the success handler having
        // counted the crystal already: a fourth right one gives 4 and 4 and no message, while blue
        // and orange swapped give 2 right out of 4 and the message.
        if (mCorrectCrystals != 4 && mInsertedCrystals == 4)
            ShowMessage(SceneText("CristalsIncorect"), kMessageFade);
    }
    std::shared_ptr<cHintBase> hint;
    if (LocationBIsNamed(item, "BlCrys"))
        hint = mBlueCrysHint;
    else if (LocationBIsNamed(item, "WhCrys"))
        hint = mWhiteCrysHint;
    else if (LocationBIsNamed(item, "OrCrys"))
        hint = mOrangeCrysHint;
    // The crystal's hint rests when the move was good and is armed when it was not. Blue put into
    // the orange eye has in true and right false, so its hint is armed; taking it out again makes
    // both false and sets the count back to 0.
    if (hint)
        hint->SetCount(in == right ? 0 : kCrystalHintRearmed);
}

// --- The gate ---------------------------------------------------------------------------------

void TLocationB::gateclick(ActiveObject&)
{
    // Each click plays one stage, chosen by the flags, and clicks before the fourth crystal do
    // nothing.
    if (mCorrectCrystals < 4)
        return;
    if (!mHoDone) {
        EnterHoSubgame();
    } else if (!mSlidersDone) {
        OpenSlidersMinigame();
    } else if (mTraceFound) {
        ScheduleNextLocation(0.0f);
    } else {
        // The trace was missed, so the gate reveals it itself before the player may leave.
        if (mChildrenTrace)
            showtrace(*mChildrenTrace, true);
        // Kept until FinishTracePrompt runs it, so the departure waits for the note and its
        // tutorial to be closed. When the player finds the trace unaided, nothing is stored here.
        mPendingCall = Lume::BindMember(&TLocationB::mGoToNextLocation, this);
    }
}

void TLocationB::EnterHoSubgame()
{
    const float t = FadeIn();
    // An empty command used purely as a timer for the fade; its finish callback changes the scene
    // once the screen is covered.
    const std::shared_ptr<TCommand> command = QueueDelayedCall({}, t);
    if (!command)
        return;
    command->AddFinishCallback(Lume::BindMember(&TLocationB::mEnterHoScene, this));
}

void TLocationB::mEnterHoScene()
{
    GoToSubGame(&mHoSubgame.GetSubGame());
    mHoSubgame.SetActiveScene(&mHoSubgame.GetSubGame());
}

// Returns from the search to the main scene and raises the gate. The button and its pointer are
// off while the gate moves, so a click cannot open the sliders too early; mActivateSlidersGate
// turns both on again after kGateReactivateSeconds.
void TLocationB::mOnHoCompleted()
{
    ReturnFromSearch(mSceneB, mHoSubgame);
    mHoDone = true;
    if (mSceneB.mScene)
        MoveTransform(mSceneB.mScene->FindTransform("_root.Gate"), 0.0f, kGateRiseSpeed, kGateRiseSeconds,
                      0.0f, false);
    PlaySound(kGateSound, 0, 1.0, true, kGateRiseSeconds, false);
    if (mGatePointer)
        mGatePointer->mMinigamePointerEnable(false);
    if (mGateButt)
        mGateButt->mSetActive(false);
    QueueDelayedCall(Lume::BindMember(&TLocationB::mActivateSlidersGate, this), kGateReactivateSeconds);
}

void TLocationB::mActivateSlidersGate()
{
    if (mGateButt)
        mGateButt->mSetActive(true);
    if (mGatePointer)
        mGatePointer->mMinigamePointerEnable(true);
}

void TLocationB::OpenSlidersMinigame()
{
    // The puzzle is made on the first visit and kept, so a player who leaves it comes back to the
    // same one.
    if (!mSliders) {
        mSliders = std::make_shared<SlidersMinigame>(GetApp(), kSlidersInstance);
        mSliders->mWeakSelf = mSliders;
        mSliders->SetFinishCallback(Lume::BindMember(&TLocationB::OnSlidersFinished, this));
    }
    const float t = FadeIn();
    PushScreenAfter(mSliders, t);
}

void TLocationB::OnSlidersFinished()
{
    // From here gateclick passes the sliders stage, though the picture moves and the arrow is
    // enabled only after kSlidersGateDelay.
    mSlidersDone = true;
    if (mGatePointer)
        mGatePointer->mMinigamePointerEnable(false);
    QueueDelayedCall(Lume::BindMember(&TLocationB::mOpenSlidersGate, this), kSlidersGateDelay);
}

// Slides the sliders' picture away with the same speed, time and sound as the gate's rise, then
// opens the way on through the arrow and the gate's new tooltip.
void TLocationB::OpenSlidersGate()
{
    if (GetCurrentSubGame() != nullptr && mSceneB.mScene)
        MoveTransform(mSceneB.mScene->FindTransform("_root.sliders"), 0.0f, kGateRiseSpeed, kGateRiseSeconds,
                      0.0f, false);
    PlaySound(kGateSound, 0, 1.0, true, kGateRiseSeconds, false);
    if (mArrowToC)
        mArrowToC->SetEnabled(true);
    if (mGateButt) {
        Lume::LumeAppBase* app = AppOrGlobal();
        mGateButt->SetTooltipText(app != nullptr ? app->GetString("B_ENTER") : std::wstring());
    }
}

// --- The children's trace ----------------------------------------------------------------------

void TLocationB::childrentrace(ActiveObject& object)
{
    showtrace(object, false);
}

// Reveals the children's trace, either from the player's click or from the gate, and passes on
// which it was. The object is switched off first so that the trace is found once, and mTraceFound
// lets the next gate click leave directly.
void TLocationB::showtrace(ActiveObject& object, bool fromGate)
{
    object.mSetActive(false);
    // The question and trophies buttons are held disabled through the message and the tutorial;
    // FinishTracePrompt enables them again.
    if (mMenu) {
        for (const std::shared_ptr<Lume::ButtonEx>& button :
             {mMenu->GetQuestionButton(), mMenu->GetTrophiesButton()})
            if (button)
                button->SetDisabled(true);
    }
    FadeObjectDelayed("_root.ChildrenTraceImg", 0.0f, false, 2.0f);
    mTraceFound = true;
    Lume::LumeAppBase* app = AppOrGlobal();
    const Lume::LumeVector2 at = object.GetPosition();
    RevealTrace(at.x, at.y, "B", "B_ChildrenTrace",
                app != nullptr ? app->GetString("B_S_CHILDREN_TRACE_NOTE") : std::wstring(),
                SceneText("ChildrenTrace"), 0.2f, fromGate);
    mOnMessageClosed = Lume::BindMember(&TLocationB::ShowTraceTutorial, this);
}

void TLocationB::ShowTraceTutorial()
{
    RefreshHeldItem();
    ShowTutorialStart(SceneText("TutorialHint6"), nullptr, false, true);
    const std::shared_ptr<Lume::ButtonEx> note = mMenu ? mMenu->GetNoteButton() : nullptr;
    if (!note)
        return;
    note->SetHitWhenHidden(true);
    note->SetDisabled(false);
    // Pressing the note button is what moves the prompt on: it runs CloseTracePrompt, and
    // FinishTracePrompt follows after kTracePromptWait.
    PointTutorialArrowAt(
        note.get(), [this] { CloseTracePrompt(); }, 0);
    note->SetHitWhenHidden(true);
}

void TLocationB::CloseTracePrompt()
{
    CloseTutorial();
    AddCommand(Lume::BindMember(&TLocationB::mFinishTracePrompt, this), 0.0f, kTracePromptWait);
}

void TLocationB::FinishTracePrompt()
{
    if (mMenu) {
        for (const std::shared_ptr<Lume::ButtonEx>& button :
             {mMenu->GetQuestionButton(), mMenu->GetTrophiesButton()})
            if (button)
                button->SetDisabled(false);
    }
    // Filled when the trace was revealed by the gate, and then the departure goes on from here;
    // empty otherwise, and the player stays in the location.
    if (mPendingCall)
        mPendingCall();
}

// --- The hand-over -------------------------------------------------------------------------------

void TLocationB::ScheduleNextLocation(float delay)
{
    AddCommand(Lume::BindMember(&TLocationB::mGoToNextLocation, this), 0.0f, delay);
}

void TLocationB::GoToNextLocation()
{
    // Both a gate click and the call kept for after the trace lead here; the latch lets one
    // departure through, so the sound, the fade and the cutscene are not started twice.
    if (!TakeDepartureLatch("the hand-over"))
        return;
    PlaySound(kNextLocationSound, 0, 1.0, false, 0.0f, false);
    const float t = FadeIn();
    const std::shared_ptr<TCommand> command = QueueDelayedCall({}, t);
    if (command)
        command->AddFinishCallback(Lume::BindMember(&TLocationB::mPlayCutscene2, this));
}

void TLocationB::PlayCutscene2()
{
    // Stops the location's tracked sounds so that they do not run on under the cutscene.
    StopTrackedSounds(true);
    try {
        mCutscene = std::make_shared<Cutscene>(GetApp(), kCutsceneFile);
    } catch (const std::exception& error) {
        // Without the cutscene the way on is not closed.
        Lume::LogFormat("TLocationB: the cutscene cannot be shown - %s", error.what());
        // A throwing constructor leaves mCutscene unassigned, so GoToMemoBoard passes on a null
        // pointer unless an earlier one was there.
        GoToMemoBoard();
        return;
    }
    mCutscene->mWeakSelf = mCutscene;
    mCutscene->SetUseFade(true);
    mCutscene->SetOnFinished(Lume::BindMember(&TLocationB::GoToMemoBoard, this));
    if (Lume::LumeAppBase* app = AppOrGlobal())
        app->PushScreen(mCutscene, false);
}

// Reached from the cutscene's end or straight from the failed load above, so the cutscene pointer
// it hands on may be null.
void TLocationB::GoToMemoBoard()
{
    StartHook();
    GoToNextLocationAfterCutscene(kNextLocationClass, mCutscene.get(), true);
}

// --- Ambience ----------------------------------------------------------------------------------

void TLocationB::makeanimalsound()
{
    static constexpr std::array<const char*, 4> kSounds = {"SOUND_BIRD_1", "SOUND_BIRD_2", "SOUND_BIRD_3",
                                                           "SOUND_ANIMAL_1"};
    // Gives a volume of 0.4, 0.5 or 0.6: a random value of 8 leaves 2 after the division by 3,
    // plus 4 makes 6, and so 0.6.
    const double volume = double(std::rand() % 3 + 4) / 10.0;
    // The mask 3 yields an index from 0 to 3, which fits just this array of four; a different
    // number of sounds needs a different expression.
    PlaySound(kSounds[Lume::RandomNext() & 3], 0, volume, false, 0.0f, false);
    // Queues itself again in 1 to 10 whole seconds, which keeps the sounds coming.
    AddCommand(Lume::BindMember(&TLocationB::makeanimalsound, this), 0.0f,
               static_cast<float>(Lume::RandomNext() % 10 + 1));
}

void TLocationB::makeanimbat()
{
    AnimateBatFlight(*this, "SND_COMMON_NETOPEREK", nullptr, mBatSprite);
    // The next flight is queued before the scene is tested, so a moment without a scene or a
    // sprite does not end the chain.
    GetCommandManager().AddCall(Lume::BindMember(&TLocationB::makeanimbat, this), 0.0f,
                                3.0f + Lume::RandomFloat(10.0f));
    if (GetCurrentSubGame() != nullptr && GetCurrentScene() != nullptr && mBatSprite)
        GetCurrentScene()->PlaceObject("_root.FlyingBat", mBatSprite, "FlyingBat", false);
}

// Gives one snake's eyes a new fade and then queues itself for the same snake at least 20 s later.
// Without a current scene, or when that scene lacks the fader clip, it returns before the queueing
// and the chain ends.
void TLocationB::BlinkSnakeEyes(bool left)
{
    Scene* scene = GetCurrentScene();
    if (scene == nullptr)
        return;
    const std::shared_ptr<ClipBase> clip =
        scene->FindObject(left ? "_root.Snake_1_Eyes_Fader" : "_root.Snake_2_Eyes_Fader");
    if (!clip)
        return;
    Lume::LumeAppBase* app = AppOrGlobal();
    Lume::Image* image =
        app != nullptr && app->mpResourceManager
            ? app->mpResourceManager
                  ->GetImage(left ? "IMAGE_ENTERANCE_SNAKE_1_EYES_ON" : "IMAGE_ENTERANCE_SNAKE_2_EYES_ON")
                  .GetImage()
            : nullptr;
    clip->SetContent(FadeRenderable(image, 1.5f, 1.5f, 0.4f, 1.0f, 1.0f, nullptr));
    GetCommandManager().AddCall(Lume::BindMember(&TLocationB::mBlinkSnakeEyes, this, left), 0.0f,
                                20.0f + Lume::RandomFloat(15.0f));
}

// --- The help text -------------------------------------------------------------------------------

void TLocationB::UpdateLocation()
{
    // Comes before the early return below, because the search's cursor needs updating whether or
    // not the help text was shown.
    mHoSubgame.UpdateCursor();
    if (mHelpHintShowed || !mMenu)
        return;
    // Counts updates, not measured time: 100 calls take 1.0 off.
    mfComboTime -= 0.01f;
    // The bar is busy while it changes mode, blocks input or an item flies into it.
    const bool barBusy = mMenu->IsModeChanging() || mMenu->IsInputBlocked() ||
                         (mInventory && !mInventory->GetIncoming().empty());
    // Any of these restarts the whole countdown rather than pausing it, so the text comes after
    // one unbroken idle stretch.
    if (barBusy || IsTutorialBoxVisible() || IsMessageBoxVisible()) {
        mfComboTime = kComboTime;
        return;
    }
    if (mfComboTime <= 0.0f)
        ShowHelpHintOnce();
}

void TLocationB::ShowHelpHintOnce()
{
    if (mHelpHintShowed)
        return;
    // Set before anything is shown, and stored in the profile when there is one, so neither the
    // countdown nor rightsnakeinit can bring the text up a second time.
    mHelpHintShowed = true;
    if (const std::shared_ptr<PlayerProfile> profile = GetActiveProfile())
        profile->SetBool(kHelpHintShown, true);
    RefreshHeldItem();
    Lume::LumeAppBase* app = AppOrGlobal();
    ShowTutorialTextAt(app != nullptr ? app->GetString("A_TUTORIAL_HINT_10") : std::wstring(), 50.0f, 50.0f,
                       nullptr, true);
}
