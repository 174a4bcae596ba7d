// Sub-scenes E2 to E5 of location E: the balance and its rock, the root, the
// stream and the rim (E2); the two statues, their places and the opening
// table (E3); the shelves, the search for the animals and the axe (E4); the
// search that yields the fruits (E5).
#include "locations/TLocationE.h"

#include "app/LumeAppBase.h"
#include "common/Log.h"
#include "common/StringUtils.h"
#include "clips/Scene.h"
#include "game/MenuInterface.h"
#include "objects/HiddenObjectsList.h"
#include "objects/Inventory.h"
#include "objects/Item.h"
#include "objects/ItemsUseAnimations.h"
#include "scene/Command.h"

#include <string>

namespace {

constexpr const char* kLocationE2HammerParticle = "PARTICLE_MARCO_E_HAMMER";
constexpr const char* kLocationE2SparkleParticle = "COMMON_SIGN_SPARKLE";
// Delay between the use of the hammer and its effect. The sound, the change of the rock and the
// removal of the hammer all count from it.
constexpr float kLocationE2HitDelay = 0.5f;
// Shared by the moves of the table, their sound and the release of the figure, so that the figure
// can be taken only when the table has come to rest.
constexpr float kLocationE2TableSeconds = 4.0f;
constexpr float kLocationE2PostumentSeconds = 2.0f;

bool LocationE2IsNamed(const std::shared_ptr<Item>& item, const char* name)
{
    return item && item->GetName() == name;
}

} // namespace

// The same record creates the filled bowl in mE2StreamUse and names it for the test in
// mE3Statute1Use, so the two cannot drift apart.
const LocationBase::ItemRecord TLocationE::kBowlWater = {"BowlWater", "BowlWater", "BowlWaterDef"};
// Made in mE5Win and recognised by name in mE3Statute2Use.
const LocationBase::ItemRecord TLocationE::kFruits = {"Fruits", "Fruits", "FruitsDef"};

// --- Small helpers ------------------------------------------------------------------------

std::wstring TLocationE::TextOf(const sSubGame& sub, const char* name) const
{
    // Without a scene the result is an empty text, so callers may ask before the sub-scene is
    // loaded.
    return sub.mScene ? sub.mScene->GetWString(name, std::wstring()) : std::wstring();
}

void TLocationE::SayFrom(const sSubGame& sub, const char* name)
{
    ShowMessage(TextOf(sub, name), kMessageFade);
}

void TLocationE::ShowClipIn(sSubGame& sub, const std::string& path, bool visible)
{
    SetVisibleIn(path, sub.mScene.get(), visible);
}

void TLocationE::MoveClipIn(sSubGame& sub, const std::string& path, float vx, float vy, float seconds)
{
    // A missing scene or an unknown path skips the move without a word; a mistyped clip name
    // therefore shows only as a clip that stands still.
    if (!sub.mScene)
        return;
    if (const std::shared_ptr<Lume::TTransform> transform = sub.mScene->FindTransform(path))
        MoveTransform(transform, vx, vy, seconds, 0.0f, true);
}

// --- E2 ---------------------------------------------------------------------------------------

eUseResult TLocationE::mE2TreeUse(ActiveObject&, std::shared_ptr<Item>& item)
{
    return WarnFor(item, {{"Machete", "MacheteTreeWarning"}});
}

void TLocationE::mE2RimClick(ActiveObject& object)
{
    // Cleared before the reveal, so the observation can be made only once from this object.
    object.mOnClick = nullptr;
    const Lume::LumeVector2 at = object.GetPosition();
    RevealObservable(at.x, at.y, "E2", "E2_RimHint1", LocalizedText("E2_S_NOTE_OBS_1"),
                     TextOf(mE2, "RimHint1"), kMessageFade);
}

// Works as a sequence of stages held in members: the scale goes on first, then the light rock, and
// only then does the hammer count. An item that comes too early gets a warning and is kept.
eUseResult TLocationE::mE2Balance1Use(ActiveObject& object, std::shared_ptr<Item>& item)
{
    if (LocationE2IsNamed(item, "Scale")) {
        item.reset();
        ShowClipIn(mE2, "_root.Balance1", false);
        ShowClipIn(mE2, "_root.Balance2", true);
        SayFrom(mE2, "ScaleOkHint1");
        mScaleOnBalance = true;
        object.SetMessageText(TextOf(mE2, "BalanceHint2"));
        PlaySound("SND_COMMON_SCALE_OK", 0, 1.0, false, 0.0f, false);
        return eUseUsed;
    }
    // Names, not types: the heavy rock is of type "Rock" too.
    if (LocationE2IsNamed(item, kRock.name)) {
        // Refused without the scale, since the clips shown below replace "_root.Balance2", which
        // appears only when the scale is laid.
        if (!mScaleOnBalance) {
            SayFrom(mE2, "NoScaleHint");
            return eUseWarning;
        }
        PlaySound(kRockSound, 0, 1.0, false, 0.0f, false);
        item.reset();
        ShowClipIn(mE2, "_root.Balance2", false);
        for (const char* clip : {"_root.Balance3", "_root.Rope3", "_root.Rock1"})
            ShowClipIn(mE2, clip, true);
        mRockOnBalance = true;
        SayFrom(mE2, "TooHeavyHint");
        return eUseUsed;
    }
    if (LocationE2IsNamed(item, "Hammer")) {
        // All three conditions are needed: scale, rock and blows left. The last one stops the
        // hammer from working again after the rock has its final shape.
        if (!mScaleOnBalance || !mRockOnBalance || mHammerBlowsLeft <= 0) {
            SayFrom(mE2, "BalanceHammerWarning1");
            return eUseWarning;
        }
        PlaySoundDelayed(kLocationE2HitDelay, "SND_COMMON_HAMER_HIT", 0, 1.0, false);
        // Lowered at once, not when the blow lands, so quick uses in a row each get their own
        // count. From 5, the first blow queues stage 4 and the fifth reaches 0 and takes the final
        // path.
        --mHammerBlowsLeft;
        if (mHammerBlowsLeft > 0) {
            AddCommand(Lume::BindMember(&TLocationE::mE2RockHit, this, int(mHammerBlowsLeft)), 0.0f,
                       kLocationE2HitDelay);
            return eUseUsed;
        }
        // This hammer goes, wherever it is by then: emptying the hand instead
        // would destroy whatever the player holds at that moment.
        QueueDelayedCall(Lume::BindMember(&TLocationE::mRemoveUsedItem, this, std::weak_ptr<Item>(item)),
                         kLocationE2HitDelay);
        SetUseEnabled(false);
        // One thousandth of a second after the removal of the hammer, so the hammer is dealt with
        // before mE2RockHitLast creates the new rock and allows items again.
        AddCommand(Lume::BindMember(&TLocationE::mE2RockHitLast, this), 0.0f, kLocationE2HitDelay + 0.001f);
        object.SetMessageText(std::wstring());
        return eUseUsed;
    }
    return WarnFor(item, {{"Machete", "MacheteBalanceWarning"}, {"Statute", "StatuteBalanceWarning"}});
}

// Swaps one picture of the rock for the next, by the number of blows left. With 4 left it hides
// Rock1 and shows Rock2; with 1 left it hides Rock4 and shows Rock5.
void TLocationE::mE2RockHit(int left)
{
    // A saved call carries its count: anything else is no stage of the rock.
    if (left < 1 || left > 4) {
        Lume::LogFormat("TLocationE: no rock stage for %d blows left\n", left);
        return;
    }
    SpawnParticlesAtObject(kLocationE2HammerParticle, "_root.Rock1", true);
    ShowClipIn(mE2, "_root.Rock" + std::to_string(5 - left), false);
    ShowClipIn(mE2, "_root.Rock" + std::to_string(6 - left), true);
    SayFrom(mE2, "TooHeavyHint");
}

void TLocationE::mE2RockHitLast()
{
    // Lifts the block set with the last blow; it comes first so that nothing later in the method
    // can leave items unusable.
    SetUseEnabled(true);
    // Rock5 is the picture the stage with one blow left has shown, so it is the one to hide here.
    for (const char* clip : {"_root.Balance3", "_root.Rope3", "_root.Rock5"})
        ShowClipIn(mE2, clip, false);
    ShowClipIn(mE2, "_root.Balance4", true);
    ShowClipIn(mE2, "_root.Rope4", true);
    SpawnParticlesAtObject(kLocationE2HammerParticle, "_root.BetterRock", true);
    SayFrom(mE2, "WeightOkHint");
    if (const std::shared_ptr<Item> rock = CreateItemFromDef(kBetterRock.Names()))
        PlaceItemOnScreen(rock, 0.0f, 0.0f, true);
}

// Cuts the root with the machete and yields the stick. The machete is not used up: it leaves the
// hand only while the stick is placed.
eUseResult TLocationE::mE2RootUse(ActiveObject& object, std::shared_ptr<Item>& item)
{
    if (!LocationE2IsNamed(item, kMachete.name)) {
        // After the cut, other items are no longer warned about, while the machete still gets its
        // own text below.
        if (mE2RootCut)
            return eUseNotTaken;
        return WarnFor(item, {{"Hammer", "HammerRootWarning"}});
    }
    if (mE2RootCut) {
        SayFrom(mE2, "RootUseles");
        return eUseUsed;
    }
    PlaySound("SND_COMMON_LIANAS_CUT", 0, 1.0, false, 0.0f, false);
    ShowClipIn(mE2, "_root.RootImg", false);
    // The stick flies to the inventory through an empty hand; the machete comes back after.
    std::shared_ptr<Item> machete = std::move(mHeldItem);
    mHeldItem.reset();
    const Lume::LumeVector2 at = object.GetPosition();
    CreateAndPlaceItem(kRootStick.Names(), int(at.x), int(at.y), true);
    mHeldItem = std::move(machete);
    object.SetMessageText(TextOf(mE2, "RootUseles"));
    // Guards against a second stick: later machete uses end in the branch above before anything is
    // created.
    mE2RootCut = true;
    object.SetGlimmering(false);
    object.mSetActive(false);
    return eUseUsed;
}

// Exchanges the empty bowl for the full one. The old item is released before the new one is
// placed, so the player never has both.
eUseResult TLocationE::mE2StreamUse(ActiveObject& object, std::shared_ptr<Item>& item)
{
    if (!LocationE2IsNamed(item, "Bowl"))
        return WarnFor(item, {{"Scale", "ScaleStreamWarning"}, {"Statute", "StatuteStreamWarning"}});
    item.reset();
    PlaySound("SND_COMMON_WATER_SPLASH", 0, 1.0, false, 0.0f, false);
    SayFrom(mE2, "BowlWaterHint1");
    const Lume::LumeVector2 at = object.GetPosition();
    CreateAndPlaceItem(kBowlWater.Names(), int(at.x), int(at.y), true);
    return eUseUsed;
}

// --- E3 ---------------------------------------------------------------------------------------

eUseResult TLocationE::mE3PedestalUse(ActiveObject&, std::shared_ptr<Item>& item)
{
    return WarnFor(item, {{"Machete", "MachetePedestalWarning"}, {"Statute", "StatutePedestalWarning"}});
}

eUseResult TLocationE::mE3CabinetUse(ActiveObject&, std::shared_ptr<Item>& item)
{
    return WarnFor(item, {{"Hammer", "HammerCabinetWarning"},
                          {"Machete", "MacheteCabinetWarning"},
                          {"Axe", "AxeCabinetWarning"}});
}

void TLocationE::mE3CabinetClick(ActiveObject& object)
{
    object.mOnClick = nullptr;
    const Lume::LumeVector2 at = object.GetPosition();
    RevealObservable(at.x, at.y, "E3", "E3_CabinetObservation", LocalizedText("E3_S_NOTE_OBS_1"),
                     TextOf(mE3, "CabinetObservation"), kMessageFade);
}

// Common steps for filling a place on a statue: sound, optional particles, and the fade-in of the
// clip. The particle name is read from a text variable of the scene, and an empty one means no
// effect.
void TLocationE::FillStatuePlace(const char* effectVariable, const std::string& place, const char* sound)
{
    PlaySound(sound, 0, 1.0, false, 0.0f, false);
    const std::string effect = Lume::WStringToString(TextOf(mE3, effectVariable));
    if (!effect.empty())
        SpawnParticlesAtObject(effect, place, true);
    SceneControlHelper::FadeIn(place, mE3.mScene.get(), 0.0f, false);
}

// The first statue takes the statute and the filled bowl, in either order. Its hand is paired with
// the hat of the second statue and its bowl with the fruits; completing a pair opens the table one
// step.
eUseResult TLocationE::mE3Statute1Use(ActiveObject& object, std::shared_ptr<Item>& item)
{
    if (LocationE2IsNamed(item, "Statute") && !mStatue1Hand) {
        item.reset();
        FillStatuePlace("StatuteParticleEffect", "_root.S1.StatueHand", "SND_COMMON_SCALE_OK");
        mStatue1Hand = true;
        // The text goes only when both places of this statue are filled. A statue still waiting
        // for its bowl switches to the second hint.
        object.SetMessageText(mStatue1Bowl ? std::wstring() : TextOf(mE3, "StatuteHint2"));
        // The partner's flag is tested after this one is set, so whichever half comes last opens
        // the table. Each flag rises once, so a pair opens it only once.
        if (mStatue2Hat)
            OpenE3Table();
        return eUseUsed;
    }
    if (LocationE2IsNamed(item, kBowlWater.name) && !mStatue1Bowl) {
        item.reset();
        FillStatuePlace("BowlParticleEffect", "_root.S1.StatueBowl", "SND_COMMON_SCALE_OK");
        mStatue1Bowl = true;
        if (mStatue1Hand)
            object.SetMessageText(std::wstring());
        if (mStatue2Fruits)
            OpenE3Table();
        return eUseUsed;
    }
    return WarnFor(item, {{"Bowl", "EmptyBowlWarning"},
                          {"Hat", "WrongMatchWarning"},
                          {"Hammer", "HammerStatuteWarning"},
                          {"Machete", "MacheteStatuteWarning"},
                          {"Fruits", "FruitsStatuteWarning"}});
}

// Mirrors mE3Statute1Use for the hat and the fruits. Laying the statute and then the hat gives the
// first opening; adding the bowl and then the fruits gives the second.
eUseResult TLocationE::mE3Statute2Use(ActiveObject& object, std::shared_ptr<Item>& item)
{
    if (LocationE2IsNamed(item, "Hat") && !mStatue2Hat) {
        item.reset();
        FillStatuePlace("HatParticleEffect", "_root.S2.StatueHat", "SND_COMMON_SCALE_OK");
        mStatue2Hat = true;
        SayFrom(mE3, "HatOkHint1");
        object.SetMessageText(mStatue2Fruits ? std::wstring() : TextOf(mE3, "StatuteHint2"));
        if (mStatue1Hand)
            OpenE3Table();
        return eUseUsed;
    }
    if (LocationE2IsNamed(item, kFruits.name) && !mStatue2Fruits) {
        item.reset();
        FillStatuePlace("FruitsParticleEffect", "_root.S2.StatueFruits", "SND_COMMON_FRUIT_PICKUP");
        mStatue2Fruits = true;
        if (mStatue2Hat)
            object.SetMessageText(std::wstring());
        if (mStatue1Bowl)
            OpenE3Table();
        return eUseUsed;
    }
    return WarnFor(item, {{"Statute", "WrongMatchWarning"},
                          {"BowlWater", "WaterStatuteBWarning"},
                          {"Bowl", "WaterStatuteBWarning"},
                          {"Machete", "MacheteStatuteWarning"}});
}

// Runs once for each completed pair of offerings. Every run moves the halves and both statues a
// step further, and the second also raises the centre and queues the release of the figure.
void TLocationE::OpenE3Table()
{
    MoveClipIn(mE3, "_root.TableLeft", -2.5f, 0.0f, kLocationE2TableSeconds);
    MoveClipIn(mE3, "_root.TableRight", 2.5f, 0.0f, kLocationE2TableSeconds);
    MoveClipIn(mE3, "_root.S1", 0.0f, 4.0f, kLocationE2TableSeconds);
    MoveClipIn(mE3, "_root.S2", 0.0f, 4.0f, kLocationE2TableSeconds);
    PlaySound(kGateMoveSound, 0, 1.0, true, kLocationE2TableSeconds, false);
    for (const char* smoke :
         {"_root.Stat1Smoke", "_root.Stat2Smoke", "_root.Stat1SmokeB", "_root.Stat2SmokeB"}) {
        SetParticlesPausedIn(mE3.mScene.get(), smoke, false);
        // FireParticles is given no scene, so it is called only while E3 is on screen. The smoke
        // is unpaused in either case.
        if (GetCurrentScene() == mE3.mScene.get())
            FireParticles(smoke);
    }
    ++mTableOpenings;
    // The counter is already raised, so the first opening shows PedestalHint2 and the second
    // PedestalHint3.
    if (mE3Pedestal)
        mE3Pedestal->SetMessageText(
            TextOf(mE3, ("PedestalHint" + std::to_string(mTableOpenings + 1)).c_str()));
    // Tested for equality, so the centre rises and the figure is released at the second opening
    // only.
    if (mTableOpenings == 2) {
        MoveClipIn(mE3, "_root.TableCenter", 0.0f, -13.0f, kLocationE2TableSeconds);
        AddCommand(Lume::BindMember(&TLocationE::mE3EnableFigure, this), 0.0f, kLocationE2TableSeconds);
    }
}

void TLocationE::mE3EnableFigure()
{
    if (!mFigure)
        return;
    mFigure->mbTakeable = true;
    mFigure->SetRenderFlags(0);
    // Dropping the pointer makes the release a single event: a later call finds null and returns.
    mFigure.reset();
}

// --- E4 ---------------------------------------------------------------------------------------

eUseResult TLocationE::mE4Shelf1Use(ActiveObject&, std::shared_ptr<Item>& item)
{
    if (!LocationE2IsNamed(item, "Figure"))
        return WarnFor(item, {{"Machete", "MacheteShelf1Warning"}});
    return LayFigure(item);
}

eUseResult TLocationE::mE4Shelf2Use(ActiveObject&, std::shared_ptr<Item>& item)
{
    if (!LocationE2IsNamed(item, "Figure"))
        return eUseNotTaken;
    return LayFigure(item);
}

// Both shelves end here, so the figure may be laid on either with the same result. The item is
// used up, and the search in E4 begins at once.
eUseResult TLocationE::LayFigure(std::shared_ptr<Item>& item)
{
    item.reset();
    // The second shelf keeps its hint until the axe is there.
    if (mE4Shelves[0])
        mE4Shelves[0]->SetMessageText(std::wstring());
    StartE4HiddenObjects();
    return eUseUsed;
}

void TLocationE::StartE4HiddenObjects()
{
    SceneControlHelper::FadeIn("_root.Figure", mE4.mScene.get(), 0.0f, false);
    MoveClipIn(mE4, "_root.Postument1", 0.0f, -15.0f, kLocationE2PostumentSeconds);
    PlaySound(kGateMoveSound, 0, 1.0, true, kLocationE2PostumentSeconds, false);
    // Registered before the list starts, so a completion during the start would still open the
    // postument.
    if (mHOListE4)
        mHOListE4->SetOnCompleted(Lume::BindMember(&TLocationE::mE4OpenPostument, this));
    // The animals cannot be taken before the search begins; this releases them. The list is
    // emptied afterwards, since its only task here is done.
    for (const std::shared_ptr<Item>& hidden : mE4HiddenItems)
        if (hidden)
            hidden->mbTakeable = true;
    mE4HiddenItems.clear();
    if (mHOListE4)
        mHOListE4->Start();
    // The hand is emptied while the inventory is still active; the next step switches it off for
    // the length of the search.
    ReturnHeldItem();
    if (mInventory)
        mInventory->mSetActive(false);
    mE4SearchActive = true;
    if (mHOListE4)
        mHOListE4->mSetActive(false);
    // The menu changes to the bar of the list, and the list was switched off just before. The call
    // handed over is left to run with that change.
    if (mMenu && mHOListE4)
        mMenu->ChangeMode(1, ListShownCall(mHOListE4));
    SayFrom(mE4, "StartHOHint");
}

void TLocationE::ChangeBarToInventoryAfter()
{
    // The inventory comes back through the call handed to the menu, not at once. Both searches, in
    // E4 and in E5, end with this step.
    if (mMenu && mInventory)
        mMenu->ChangeMode(0, InventoryBackOnCall());
}

void TLocationE::mE4OpenPostument()
{
    SceneControlHelper::FadeIn("_root.Postument1", mE4.mScene.get(), 0.0f, false);
    SceneControlHelper::FadeIn("_root.Postument2", mE4.mScene.get(), 0.0f, false);
    ChangeBarToInventoryAfter();
    mE4SearchActive = false;
    // The axe follows one second later, so the change of the postument is seen first.
    AddCommand(Lume::BindMember(&TLocationE::mE4SpawnAxe, this), 0.0f, 1.0f);
}

// Places the axe in E4 by going there for a moment and then returning to the sub-scene the player
// was in. The placing must stand between the two moves, or the axe would land in the wrong
// sub-scene.
void TLocationE::mE4SpawnAxe()
{
    SpawnParticlesAtObjectNamed(kLocationE2SparkleParticle, "_root.AxeSign");
    PlaySound("SND_COMMON_AXE", 0, 1.0, false, 0.0f, false);
    ShowClipIn(mE4, "_root.AxeGlow", true);
    // The axe lies in E4 even when the player has gone elsewhere meanwhile.
    sSubGame* const before = GetCurrentSubGame();
    GoToSubScene(mE4);
    if (const std::shared_ptr<Item> axe = CreateItemFromDef(kAxe.Names())) {
        // Given before the axe is placed, so it has its animation from the first moment the player
        // can take it.
        axe->SetUseAnimation(Lume::BindFree(&ItemsUseAnimations::mHammerAnim));
        PlaceItemOnScreen(axe, 0.0f, 0.0f, true);
    }
    if (before != nullptr)
        GoToSubScene(*before);
    if (mE4Shelves[1])
        mE4Shelves[1]->SetMessageText(std::wstring());
    OpenMajorHint(false);
}

// --- E5 ---------------------------------------------------------------------------------------

void TLocationE::mE5Win()
{
    mE5Done = true;
    // The inventory was off during the search; it is on only while the fruits are handed over.
    if (mInventory)
        mInventory->mSetActive(true);
    Scene* const before = GetCurrentScene();
    SetCurrentScene(mE5.mScene.get());
    Lume::LumeVector2 at;
    if (mHOListE5)
        at = mHOListE5->GetPosition();
    // Where the list was last drawn, in whole units.
    CreateAndPlaceItem(kFruits.Names(), int(at.x), int(at.y), false);
    SetCurrentScene(before);
    OpenMajorHint(false);
    // Off again, because the bar has not changed yet; the call passed in the next step brings the
    // inventory back with it.
    if (mInventory)
        mInventory->mSetActive(false);
    ChangeBarToInventoryAfter();
}
