// Sub-scene E1 of location E: the way between the sub-scenes, the stone
// table and its button, the gates and their minigames, the stones, the
// footprints, the branch, the big root, and the departure to location F.
#include "locations/TLocationE.h"

#include "app/LumeAppBase.h"
#include "common/Log.h"
#include "clips/Scene.h"
#include "cutscenes/Cutscene.h"
#include "game/ChangeLocationPtr.h"
#include "game/MenuInterface.h"
#include "game/MinigamePointer.h"
#include "minigames/HiddenMatching.h"
#include "minigames/SlidersMinigame.h"
#include "minigames/TwoMatching.h"
#include "objects/Inventory.h"
#include "objects/Item.h"
#include "objects/ItemContainer.h"
#include "objects/ItemSlot.h"
#include "scene/Command.h"

#include <exception>
#include <string>

namespace {

// The context texts of the gates once open, gate 1 to 3.
constexpr const char* kLocationEGateContexts[] = {"E1_GOTOE3_CONTEXT", "E1_GOTOF_CONTEXT",
                                                  "E1_GOTOE4_CONTEXT"};

// An empty pointer compares false, so an empty hand takes the same path as an item with another
// name and callers need no null check first.
bool LocationEIsNamed(const std::shared_ptr<Item>& item, const char* name)
{
    return item && item->GetName() == name;
}

// A fully bound call run by a minigame's finish callback, whatever the
// minigame passes: the gate index is what counts.
template <class Call> struct LocationEIgnoreArguments {
    // The bound call is stored by value, so the wrapper can be copied into a minigame and outlive
    // the method that built it.
    Call call;
    // Takes any number of arguments, none included, and drops them all. One wrapper therefore fits
    // the finish callbacks of three different minigame classes, whatever their signatures.
    template <class... Arguments> void operator()(Arguments&&...) const { call(); }
};

// Exists so that the type of the bound call is deduced; the caller could not easily spell it out
// as a template argument.
template <class Call> LocationEIgnoreArguments<Call> LocationEIgnoringArguments(Call call)
{
    return {std::move(call)};
}

} // namespace

// --- Navigation -------------------------------------------------------------------------------

void TLocationE::mGotoE1(ActiveObject&)
{
    GoToSubScene(mE1);
}

void TLocationE::mGotoE2(ActiveObject&)
{
    DiscoverInNotebook("E2");
    GoToSubScene(mE2);
}

void TLocationE::mGotoE3(ActiveObject&)
{
    EnterE3();
}

void TLocationE::mGotoE4(ActiveObject&)
{
    EnterE4();
}

void TLocationE::mGotoE5(ActiveObject&)
{
    DiscoverInNotebook("E5");
    GoToSubScene(mE5);
}

// Shared by the arrow handler mGotoE3 and by mE1ClickGate1 once gate 1 is open, so both ways in
// leave the same notebook entry.
void TLocationE::EnterE3()
{
    DiscoverInNotebook("E3");
    GoToSubScene(mE3);
}

void TLocationE::EnterE4()
{
    DiscoverInNotebook("E4");
    GoToSubScene(mE4);
}

// --- Warnings only ------------------------------------------------------------------------------

eUseResult TLocationE::mE1TreeUse(ActiveObject&, std::shared_ptr<Item>& item)
{
    // Each pair is an item name followed by the key of the text to show for it. The other handlers
    // built on WarnFor use the same layout.
    return WarnFor(
        item,
        {{"Hammer", "HammerTreeWarning"}, {"Axe", "AxeTreeWarning"}, {"Machete", "MacheteTreeWarning"}});
}

eUseResult TLocationE::mE1LianasUse(ActiveObject&, std::shared_ptr<Item>& item)
{
    return WarnFor(item, {{"Machete", "MacheteLianasWarning"}});
}

eUseResult TLocationE::mE1StonesUse(ActiveObject&, std::shared_ptr<Item>& item)
{
    return WarnFor(item, {{"Hammer", "HammerStonesWarning"}});
}

eUseResult TLocationE::mE1GatesTest(ActiveObject&, std::shared_ptr<Item>& item)
{
    return WarnFor(item, {{"Machete", "MacheteGatesWarning"}, {"Hammer", "HammerGatesWarning"}});
}

// --- Stones and footprints ------------------------------------------------------------------------

void TLocationE::mE1StonesClick(ActiveObject& object)
{
    // The handler is cleared first, so the rock can be picked up from here only once and a second
    // click cannot create another.
    object.mOnClick = nullptr;
    const Lume::LumeVector2 at = object.GetPosition();
    CreateAndPlaceItem(kRock.Names(), int(at.x), int(at.y), true);
    ShowE1Clip("_root.StoneImage", false);
    ShowE1Clip("_root.StonePickImg", false);
    object.SetMessageText(SceneText("StonesHint1"));
}

void TLocationE::mE1FootprintsClick(ActiveObject& object)
{
    RevealFootprints(object, true);
}

// Called with award true for a click on the footprints themselves, and with false when
// mE1EndGateClick reveals them on the player's behalf. The flag reaches RevealTrace inverted, as
// its last argument.
void TLocationE::RevealFootprints(ActiveObject& object, bool award)
{
    // From here on mE1EndGateClick leaves at once instead of revealing the footprints first.
    mFootprintsFound = true;
    object.mOnClick = nullptr;
    const Lume::LumeVector2 at = object.GetPosition();
    RevealTrace(at.x, at.y, "E1", "E1_FootprintsHint", LocalizedText("E1_S_NOTE_TRACE"),
                SceneText("FootprintsHint"), kMessageFade, !award);
}

// --- The table and the stone button ------------------------------------------------------------

eUseResult TLocationE::mE1TableUse(ActiveObject&, std::shared_ptr<Item>& item)
{
    // Only the machete on a still covered table goes further, so the lianas fade once and a second
    // cut reports the item as not taken.
    if (!LocationEIsNamed(item, "Machete") || !mTableCovered)
        return eUseNotTaken;
    FadeE1Clip("_root.TableLianas");
    ShowMessage(SceneText("LianasCutHint"), kMessageFade);
    mTableCovered = false;
    // The button slot loses its text with the lianas. mE1ButtonUse and mE1ButtonClick read
    // mTableCovered themselves, so no handler has to be swapped here.
    if (mE1ButtonSlot)
        mE1ButtonSlot->SetMessageText(std::wstring());
    PlaySound("SND_COMMON_LIANAS_CUT", 0, 1.0, false, 0.0f, false);
    return eUseUsed;
}

// Filters what may be used on the button slot, in order: items tried under the lianas, a slot
// already filled, the hammer, then the table of warnings. A rock on an uncovered, empty slot meets
// none of these refusals; its placing is handled in mE1ButSlotFun.
eUseResult TLocationE::mE1ButtonUse(ActiveObject& object, std::shared_ptr<Item>& item)
{
    auto* slot = dynamic_cast<ItemSlot*>(&object);
    if (slot == nullptr)
        return eUseWarning;
    if (mTableCovered) {
        // Tested by type rather than name, so both the light and the heavy rock are refused while
        // the lianas lie on the table.
        if (item && item->msType == "Rock") {
            ShowMessage(SceneText("ButtonWarning1"), kMessageFade);
            return eUseWarning;
        }
        // A machete aimed at the button cuts the lianas of the table, because the slot lies under
        // them. The work is passed to mE1TableUse so that the uncovering exists in one place.
        if (LocationEIsNamed(item, "Machete"))
            return mE1Table ? mE1TableUse(*mE1Table, item) : eUseNotTaken;
    }
    if (slot->mHeldItem)
        return eUseWarning;
    // The hammer gets its warning only once the table is bare; under the lianas it falls through
    // to the list below, which does not name it.
    if (!mTableCovered && WarnIfItemIs(item, "Hammer", "HammerButtonWarning", false))
        return eUseWarning;
    return WarnFor(item, {{"Statute", "StatuteButtonWarning"},
                          {"Hat", "StatuteButtonWarning"},
                          {"Scale", "ScaleButtonWarning"},
                          {"Fruits", "FruitsButtonWarning"}});
}

void TLocationE::mE1ButtonClick(ActiveObject& object)
{
    // A click counts only on a bare table with an empty slot. With a rock lying there, the button
    // follows the rock through mE1ButSlotFun instead.
    const auto* slot = dynamic_cast<ItemSlot*>(&object);
    if (slot == nullptr || mTableCovered || slot->mHeldItem)
        return;
    // The press raises itself again. The button sinks for kClickPressSeconds, mE1DepressButton
    // then lifts it for the same time, and the hint appears when it reaches the bottom.
    PressButton(kClickPressSeconds, true, false, false);
    ShowMessageLater(SceneText("ButtonHint2"), kClickPressSeconds);
}

// Reacts to a rock being put into the slot or taken out of it. The heavy rock activates the table
// for good, while the light one holds the button down only as long as it lies there.
void TLocationE::mE1ButSlotFun(ItemSlot&, std::shared_ptr<Item>& item, bool put)
{
    PlaySound(kRockSound, 0, 1.0, false, 0.0f, false);
    if (LocationEIsNamed(item, kBetterRock.name)) {
        if (put && !mButtonPressed)
            ActivateTable();
        // The heavy rock returns here in every case, so taking it out never reaches the branch
        // that raises the button.
        return;
    }
    if (mButtonPressed && !put) {
        mE1DepressButton(kRockPressSeconds);
    } else if (!mButtonPressed && put) {
        // The light rock keeps the button down: no raise is queued, the slot unlocks after the
        // press so that the rock can be taken back, and the signs go out again.
        PressButton(kRockPressSeconds, false, true, true);
        ShowMessageLater(SceneText("ButtonHint3"), kRockPressSeconds);
    }
}

// Lowers the button and queues what follows, as the three flags ask. Does nothing if the button is
// already down or E1 is not the current sub-scene. With all flags false, as ActivateTable passes
// them, no raise and no unlock is queued, so the slot stays locked and the button stays down.
void TLocationE::PressButton(float time, bool raiseAfter, bool unlockAfter, bool signsOffAfter)
{
    if (mButtonPressed || GetCurrentSubGame() != &mE1)
        return;
    // Locked before anything moves, so no rock can be put in or taken out halfway through the
    // press.
    if (mE1ButtonSlot)
        mE1ButtonSlot->mLockSlot(true);
    mButtonPressed = true;
    if (mE1.mScene) {
        const std::shared_ptr<Lume::TTransform> button = mE1.mScene->FindTransform("_root.Button");
        // The slot has a transform of its own beside the button's. Both get the same speed and
        // time, so a rock in the slot sinks together with the button.
        const std::shared_ptr<Lume::TTransform> slotClip = mE1.mScene->FindTransform("_root.E1Button");
        if (button && slotClip) {
            MoveTransform(button, 0.0f, kButtonSpeed, time, 0.0f, true);
            MoveTransform(slotClip, 0.0f, kButtonSpeed, time, 0.0f, true);
        }
    }
    mE1FadeTableSigns(true);
    if (signsOffAfter)
        AddCommand(Lume::BindMember(&TLocationE::mE1FadeTableSigns, this, false), 0.0f, time);
    // The raise is given the same time as the press. The speed is equal and opposite, so a
    // different time would leave the button above or below its starting place.
    if (raiseAfter)
        AddCommand(Lume::BindMember(&TLocationE::mE1DepressButton, this, time), 0.0f, time);
    if (unlockAfter && mE1ButtonSlot)
        AddCommand(Lume::BindMember(&ItemSlot::mLockSlot, mE1ButtonSlot, false), 0.0f, time);
    PlaySound(kStoneMoveSound, 0, 1.0, true, time, false);
}

// The counterpart of PressButton, run either by its queued call or by mE1ButSlotFun when the light
// rock is taken out. It needs a pressed button and otherwise does nothing.
void TLocationE::mE1DepressButton(float time)
{
    if (!mButtonPressed)
        return;
    if (mE1ButtonSlot)
        mE1ButtonSlot->mLockSlot(true);
    if (mE1.mScene) {
        const std::shared_ptr<Lume::TTransform> button = mE1.mScene->FindTransform("_root.Button");
        const std::shared_ptr<Lume::TTransform> slotClip = mE1.mScene->FindTransform("_root.E1Button");
        if (button) {
            MoveTransform(button, 0.0f, -kButtonSpeed, time, 0.0f, true);
            MoveTransform(slotClip, 0.0f, -kButtonSpeed, time, 0.0f, true);
        }
    }
    mE1FadeTableSigns(false);
    // The flag falls only when the rise is over. Until then PressButton refuses, so a new press
    // cannot start while the button is still on its way up.
    AddCommand(Lume::BindMember(&TLocationE::mSetButtonPressed, this, false), 0.0f, time);
    if (mE1ButtonSlot)
        AddCommand(Lume::BindMember(&ItemSlot::mLockSlot, mE1ButtonSlot, false), 0.0f, time);
    PlaySound(kGateMoveSound, 0, 1.0, true, time, false);
}

void TLocationE::mE1FadeTableSigns(bool lit)
{
    // Restarting a fader towards the state it already has would replay the fade. After a light
    // rock, for instance, the signs are already off when the button rises, and this test keeps
    // them still.
    if (lit == mTableSignsLit)
        return;
    mTableSignsLit = lit;
    for (int sign = 1; sign <= 3; ++sign)
        RestartE1Fader("_root.Sign" + std::to_string(sign), lit);
}

void TLocationE::mE1FadeWallSigns()
{
    for (int sign = 1; sign <= 3; ++sign)
        RestartE1Fader("_root.WallSign" + std::to_string(sign), true);
}

// Switches E1 to its second stage: the button stays down, the signs light up, and gates 1 and 3
// lead to their minigames. Gate 2 gets its click handler later, in mE1AxeFinal, after the root is
// cut.
void TLocationE::ActivateTable()
{
    PressButton(kClickPressSeconds, false, false, false);
    mE1FadeWallSigns();
    for (int sign = 1; sign <= 3; ++sign) {
        const std::string glow = "_root.Sign" + std::to_string(sign) + "G";
        // Shown before it is faded, so that the glow flashes up and dies away; the "P" clips shown
        // below get no fade and remain.
        ShowE1Clip(glow, true);
        FadeE1Clip(glow);
    }
    for (int sign = 1; sign <= 3; ++sign)
        ShowE1Clip("_root.Sign" + std::to_string(sign) + "P", true);
    if (mE1Gates[0]) {
        // The gate stops answering used items and starts answering clicks. The same click handler
        // serves after the win too, since it asks mGateOpen each time.
        mE1Gates[0]->mOnUse = nullptr;
        SetClickHandler(mE1Gates[0], Lume::BindMember(&TLocationE::mE1ClickGate1, this));
        mE1Gates[0]->SetMessageText(std::wstring());
    }
    if (mE1Gates[2]) {
        mE1Gates[2]->mOnUse = nullptr;
        SetClickHandler(mE1Gates[2], Lume::BindMember(&TLocationE::mE1ClickGate3, this));
        mE1Gates[2]->SetMessageText(std::wstring());
    }
    for (const char* clip :
         {"_root.M1", "_root.M3", "_root.Gate1Particle", "_root.Gate2Particle", "_root.Gate3Particle"})
        ShowE1Clip(clip, true);
    for (int gate = 1; gate <= kGateCount; ++gate)
        FadeE1Clip("_root.Gate" + std::to_string(gate) + "G.Fader");
    // These are indices, not gate numbers: 0 and 2 stand for gates 1 and 3. The pointer of gate 2
    // is enabled in mE1AxeFinal.
    for (int gate : {0, 2})
        if (mMinigamePointers[gate])
            mMinigamePointers[gate]->mMinigamePointerEnable(true);
    SetMajorHintScene(mMajorHintScenes[0]);
    if (mE1Table)
        mE1Table->SetMessageText(LocalizedText("E1_ACTIVATED_TABLE"));
}

// Keeps a single pending text. If a second message is queued before the first is due, both calls
// show the newer one. A negative delay queues nothing and leaves the stored text alone.
void TLocationE::ShowMessageLater(const std::wstring& text, float delay)
{
    if (delay < 0.0f)
        return;
    mLaterMessage = text;
    AddCommand(Lume::BindMember(&TLocationE::mShowLaterMessage, this), 0.0f, delay);
}

void TLocationE::ShowLaterMessage()
{
    ShowMessage(mLaterMessage, kMessageFade);
}

// --- The gates --------------------------------------------------------------------------------

void TLocationE::OpenGateMinigame(int gate)
{
    std::shared_ptr<TakeUseGamesBase>& minigame = mGateMinigames[std::size_t(gate)];
    if (!minigame) {
        Lume::LumeAppBase* app = GetApp();
        // The index is bound now, so one win method serves all three gates: the callback of gate
        // 3, for example, always calls mE1WinSliders with 2.
        const auto won = LocationEIgnoringArguments(Lume::BindMember(&TLocationE::mE1WinSliders, this, gate));
        if (gate == 0) {
            auto pairs = std::make_shared<TwoMatchingMinigame>(app, "Second");
            pairs->SetFinishCallback(won);
            minigame = pairs;
        } else if (gate == 1) {
            auto sliders = std::make_shared<SlidersMinigame>(app, "First");
            sliders->SetFinishCallback(won);
            minigame = sliders;
        } else {
            auto matching = std::make_shared<HiddenMatchingElements>(app);
            matching->SetFinishCallback(won);
            minigame = matching;
        }
        // The screen gets a weak reference to itself; a shared one would form a cycle and keep it
        // alive for ever.
        minigame->mWeakSelf = minigame;
        mGateMinigameOpened = true;
    }
    StopSound(kStoneMoveSound, false);
    // The length of the fade is also the delay of the push, so the minigame appears when the fade
    // is done.
    const float t = FadeIn();
    PushScreenAfter(minigame, t);
}

void TLocationE::mE1ClickGate1(ActiveObject&)
{
    if (mGateOpen[0])
        EnterE3();
    else
        OpenGateMinigame(0);
}

void TLocationE::mE1ClickGate3(ActiveObject&)
{
    if (mGateOpen[2])
        EnterE4();
    else
        OpenGateMinigame(2);
}

// Gate 2 has three outcomes: its minigame while it is shut, an immediate departure when the
// footprints are known or absent, or the footprints first and the departure afterwards.
void TLocationE::mE1EndGateClick(ActiveObject&)
{
    if (!mGateOpen[1]) {
        OpenGateMinigame(1);
        return;
    }
    if (mFootprintsFound || !mE1Footprints) {
        LeaveLocation();
        return;
    }
    RevealFootprints(*mE1Footprints, false);
    // The departure waits until the player closes the message; leaving directly would cut off the
    // text just revealed.
    mOnMessageClosed = Lume::BindMember(&TLocationE::mLeaveLocation, this);
}

// Opens a gate after its minigame is won, whichever of the three it was. Index 0 drives the clips
// "_root.Gate1" and "_root.M1", index 2 those ending in 3.
void TLocationE::mE1WinSliders(int gate)
{
    // A saved call carries its gate: anything else is no gate of E1.
    if (gate < 0 || gate >= kGateCount) {
        Lume::LogFormat("TLocationE: no gate %d to open\n", gate);
        return;
    }
    const auto index = std::size_t(gate);
    // A repeated call for the same gate ends here; otherwise the door would rise a second time
    // from its raised position.
    if (mGateOpen[index])
        return;
    mGateOpen[index] = true;
    const std::string number = std::to_string(gate + 1);
    if (mE1.mScene)
        if (const std::shared_ptr<Lume::TTransform> door = mE1.mScene->FindTransform("_root.Gate" + number))
            MoveTransform(door, 0.0f, kGateRiseSpeed, kGateRiseSeconds, 0.0f, true);
    ShowE1Clip("_root.M" + number, false);
    if (const std::shared_ptr<ActiveObject>& object = mE1Gates[index]) {
        object->mOnMouseEnter = nullptr;
        object->mOnMouseLeave = nullptr;
    }
    if (mMinigamePointers[index])
        mMinigamePointers[index]->mMinigamePointerEnable(false);
    // Holds the addresses of the members, not copies, in the order of the gate indices. An arrow
    // that is null is skipped below.
    const std::array<std::shared_ptr<ChangeLocationPtr>*, kGateCount> arrows = {&mArrowG1, &mArrowG2,
                                                                                &mArrowG3};
    if (*arrows[index])
        (*arrows[index])->SetEnabled(true);
    if (mE1Gates[index])
        mE1Gates[index]->SetTooltipText(LocalizedText(kLocationEGateContexts[index]));
    PlaySound(kStoneMoveSound, 0, 1.0, true, kGateRiseSeconds, false);
    if (mMenu)
        mMenu->SetMode(2);
    ChangeBarToInventory();
}

// --- Branch, root and axe ------------------------------------------------------------------------

eUseResult TLocationE::mE1BranchUse(ActiveObject& object, std::shared_ptr<Item>& item)
{
    if (!LocationEIsNamed(item, kRootStick.name))
        return WarnFor(item, {{"Hammer", "HammerBranchWarning"},
                              {"Bowl", "BowlBranchWarning"},
                              {"Machete", "MacheteBranchWarning"},
                              {"Statute", "StatuteBranchWarning"}});
    PlaySound("SND_COMMON_BRANCH_FILL", 0, 1.0, false, 0.0f, false);
    item.reset();
    // The place turns inactive once filled, so it cannot take another item; the lianas become the
    // clickable way to E5 instead.
    object.mSetActive(false);
    ShowE1Clip("_root.Branch", true);
    if (mE1Lianas) {
        SetClickHandler(mE1Lianas, Lume::BindMember(&TLocationE::mGotoE5, this));
        mE1Lianas->SetMessageText(std::wstring());
        mE1Lianas->SetTooltipText(LocalizedText("E1_GOTOE5_CONTEXT"));
    }
    if (mArrowE5)
        mArrowE5->SetEnabled(true);
    ShowE1Clip("_root.ArrowE5", true);
    return eUseUsed;
}

// Counts three blows of the axe. The first two switch the root off for half a second and back on;
// the third leaves it off, removes the axe and queues mE1AxeFinal.
eUseResult TLocationE::mE1RootUse(ActiveObject& object, std::shared_ptr<Item>& item)
{
    if (!LocationEIsNamed(item, kAxe.name))
        return WarnFor(item, {{"Machete", "MacheteBigRootWarning"}, {"Hammer", "HammerBigRootWarning"}});
    ++mAxeBlows;
    // Inactive at once, so clicks made while a blow is still playing are not counted as further
    // blows.
    object.mSetActive(false);
    if (mAxeBlows < 3) {
        PlaySoundDelayed(0.5f, "SND_COMMON_ROOT_CUT", 0, 1.0, false);
        // Held by the call, so that a reset of the sub-scene meanwhile leaves nothing dangling.
        if (const std::shared_ptr<ActiveObject> root = CurrentObjectNamed(object.GetName());
            root.get() == &object)
            QueueDelayedCall(
                Lume::BindMember(&BaseObject::mSetActive, std::shared_ptr<BaseObject>(root), true), 0.5f);
        else
            QueueDelayedCall(Lume::BindMember(&BaseObject::mSetActive, &object, true), 0.5f);
        return eUseUsed;
    }
    PlaySoundDelayed(0.5f, "SND_COMMON_ROOT_CUT_LAST", 0, 1.0, false);
    // The axe itself goes, wherever it is by then: emptying the hand instead
    // would destroy whatever the player holds at that moment.
    QueueDelayedCall(Lume::BindMember(&TLocationE::mRemoveUsedItem, this, std::weak_ptr<Item>(item)), 1.0f);
    // Using items is blocked from the last blow until mE1AxeFinal allows it again. The axe goes at
    // 1.0 seconds and the final step runs at 1.1, so the axe is dealt with first.
    SetUseEnabled(false);
    AddCommand(Lume::BindMember(&TLocationE::mE1AxeFinal, this), 0.0f, 1.1f);
    return eUseUsed;
}

// Looks for the item in the hand first, then in its container. The weak pointer means that an item
// destroyed in the meantime ends the call without effect.
void TLocationE::RemoveUsedItem(const std::weak_ptr<Item>& used)
{
    const std::shared_ptr<Item> item = used.lock();
    if (!item)
        return;
    if (mHeldItem == item) {
        mHeldItem.reset();
        return;
    }
    const std::shared_ptr<ItemContainer> container = item->GetContainer();
    if (!container)
        return;
    // The inventory gives nothing while it is off or locked: it is opened for the removal.
    if (container == std::static_pointer_cast<ItemContainer>(mInventory)) {
        // Both states are saved and put back after the attempt, so an inventory that was off or
        // locked stays so for the player.
        const bool wasActive = mInventory->IsActive();
        const bool wasLocked = mInventory->IsLocked();
        mInventory->mSetActive(true);
        mInventory->SetLocked(false);
        const bool removed = mInventory->RemoveItem(item->GetIndex());
        mInventory->mSetActive(wasActive);
        mInventory->SetLocked(wasLocked);
        // Still flying into its place: it is taken once it has landed.
        if (!removed)
            QueueDelayedCall(Lume::BindMember(&TLocationE::mRemoveUsedItem, this, used), 0.1f);
        return;
    }
    container->RemoveItem(item->GetIndex());
}

void TLocationE::mE1AxeFinal()
{
    ShowE1Clip("_root.Root", false);
    // Pairs with the block set by the third blow in mE1RootUse; without it no item could be used
    // afterwards.
    SetUseEnabled(true);
    if (mE1Gates[1]) {
        mE1Gates[1]->SetMessageText(std::wstring());
        SetClickHandler(mE1Gates[1], Lume::BindMember(&TLocationE::mE1EndGateClick, this));
    }
    ShowE1Clip("_root.M2", true);
    ShowE1Clip("_root.Gate2Particle", true);
    if (mMinigamePointers[1])
        mMinigamePointers[1]->mMinigamePointerEnable(true);
}

// --- Departure ---------------------------------------------------------------------------------

void TLocationE::LeaveLocation()
{
    if (!TakeDepartureLatch("the departure"))
        return;
    ReportLevelEnd(true);
    PlaySound(kNextLocationSound, 0, 1.0, false, 0.0f, false);
    const float t = FadeIn();
    // The command carries an empty call and serves only as a timer; the work hangs on its finish
    // callback, which comes after the fade time t.
    const std::shared_ptr<TCommand> command = QueueDelayedCall({}, t);
    if (command)
        command->AddFinishCallback(Lume::BindMember(&TLocationE::mPlayEndCutscene, this));
}

void TLocationE::PlayEndCutscene()
{
    AddMultiPartNote("CUTSCENE4_TEXT", "E1");
    StopTrackedSounds(true);
    try {
        mCutscene = std::make_shared<Cutscene>(GetApp(), kCutsceneFile);
    } catch (const std::exception& error) {
        // Without the cutscene the way on stays open.
        Lume::LogFormat("TLocationE: the cutscene cannot be shown - %s", error.what());
        // The cutscene would have called this when finished, so the failure path must call it
        // itself or the player would be stuck behind the fade.
        GoToLocationF();
        return;
    }
    mCutscene->mWeakSelf = mCutscene;
    mCutscene->SetUseFade(true);
    // Set before the screen is pushed, so even a cutscene that ends at once finds its way to
    // location F.
    mCutscene->SetOnFinished(Lume::BindMember(&TLocationE::GoToLocationF, this));
    if (Lume::LumeAppBase* app = AppOrGlobal())
        app->PushScreen(mCutscene, false);
}

void TLocationE::GoToLocationF()
{
    // The level end was reported when the departure began.
    GoToNextLocationAfterCutscene(kNextLocationClass, mCutscene.get(), true, false);
}
