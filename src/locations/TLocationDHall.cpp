// Location D: the hall of D1. The fire slots that turn red rubies black, the
// axes that take the wheels, the wheels game behind the table and the gate it
// raises, the scratch and the exit with their trace, the closing cutscene and
// the hand-over to location E. Also the use handlers of all three sub-scenes
// that only answer the machete with a text.

#include "locations/TLocationD.h"

#include "app/LumeAppBase.h"
#include "clips/ClipBase.h"
#include "clips/Scene.h"
#include "cutscenes/Cutscene.h"
#include "game/ChangeLocationPtr.h"
#include "game/MinigamePointer.h"
#include "game/TakeUseHints.h"
#include "minigames/Wheels2D.h"
#include "objects/Item.h"
#include "scene/Command.h"
#include "scene/CommandBuilders.h"
#include "scene/Fader.h"
#include "scene/ImageExRenderable.h"
#include "scene/Transform.h"
#include "scene/TransformTree.h"
#include "widgets/ButtonEx.h"

#include <exception>
#include <limits>

namespace {

// Runs the play in the D1 hall, from the fire slots to the departure. Images and faders are looked
// up by scene path whenever they are needed, and a missing one comes back null. A ruby put into a
// slot cross-fades from red to black and can then be cut out with the machete. Wheels on the axes
// count up to three, which sets mbWheelsReady and opens the wheels game. Winning it calls
// OpenGate, which gives the exit its click handler; LeaveLocation, the cutscene and mGoNextScene
// then follow through callbacks.
std::shared_ptr<Lume::TImageExRenderable> LocationDHallImage(Scene* scene, const std::string& path)
{
    const std::shared_ptr<ClipBase> clip = scene != nullptr ? scene->FindObject(path) : nullptr;
    return clip ? std::dynamic_pointer_cast<Lume::TImageExRenderable>(clip->GetContent()) : nullptr;
}

// The cast also yields null when the clip exists but holds something other than a fader, so one
// null test covers a missing scene, a missing clip and the wrong content.
std::shared_ptr<Lume::TFaderInf> LocationDHallFader(Scene* scene, const std::string& path)
{
    const std::shared_ptr<ClipBase> clip = scene != nullptr ? scene->FindObject(path) : nullptr;
    return clip ? std::dynamic_pointer_cast<Lume::TFaderInf>(clip->GetContent()) : nullptr;
}

// A missing image counts as not shown, so a true result also tells the caller that the pointer can
// be dereferenced.
bool LocationDHallShown(const std::shared_ptr<Lume::TImageExRenderable>& image)
{
    return image && image->IsVisible();
}

// The black ruby can be taken once it has faded in this far.
constexpr float kLocationDHallTakeAlpha = 0.95f;

} // namespace

// Without a scene the result is an empty string, the same value that GetWString is given as its
// fallback.
std::wstring TLocationD::HallText(const char* key) const
{
    return mD1.mScene ? mD1.mScene->GetWString(key, std::wstring()) : std::wstring();
}

// --- The fire slots -------------------------------------------------------------------

eUseResult TLocationD::mD1FireUse(ActiveObject& object, std::shared_ptr<Item>& item)
{
    if (!item)
        return eUseNotTaken;
    Scene* scene = mD1.mScene.get();
    // The slot's name leads to its two images: Fire3 looks up _root.Fire3.red and
    // _root.Fire3.black.
    const std::string base = "_root." + object.GetName();
    const std::shared_ptr<Lume::TImageExRenderable> red = LocationDHallImage(scene, base + ".red");
    const std::shared_ptr<Lume::TImageExRenderable> black = LocationDHallImage(scene, base + ".black");
    if (item->msType == "Ruby") {
        // One ruby per slot: while either image is visible a further ruby is refused, and the
        // player keeps it because the item is not reset.
        if (LocationDHallShown(red) || LocationDHallShown(black))
            return eUseWarning;
        if (red) {
            red->SetVisible(true);
            // Both alphas are set outright, since a slot can be used again and its images still
            // carry the alpha of the last change. The two fades share one duration, so red goes as
            // black comes.
            red->GetFader()->SetAlpha(1.0f);
            Lume::QueueFaderCommand(red->GetFader(), GetCommandManager(), false, kFireChangeSeconds, 0.0f);
        }
        if (black) {
            black->SetVisible(true);
            black->GetFader()->SetAlpha(0.0f);
            Lume::QueueFaderCommand(black->GetFader(), GetCommandManager(), true, kFireChangeSeconds, 0.0f);
        }
        // Resetting the caller's reference is what uses the ruby up; the result alone does not
        // touch it.
        item.reset();
        QueueCall(Lume::BindMember(&TLocationD::mD1RubyChangeMessage, this),
                  kRubyChangeMessageDelay);
        QueueCall(Lume::BindMember(&TLocationD::mD1ChangeFireHint, this, 2), kRubyChangeMessageDelay);
        PlaySound("SOUND_D_RUBY_INTO_FIRE");
        return eUseUsed;
    }
    if (item->msType == "Machete") {
        if (!LocationDHallShown(black)) {
            ShowMessage(HallText("UseMacheteFire"), kMessageFade);
            return eUseWarning;
        }
        // Until the black ruby has faded in far enough, say at alpha 0.5, the machete has no
        // effect and no text is shown.
        if (black->GetFader()->GetAlpha() >= kLocationDHallTakeAlpha) {
            // The slot stays off until the delayed call has run, so a second stroke cannot queue
            // another take of the same ruby.
            object.mSetActive(false);
            const std::shared_ptr<BaseObject> self = object.GetSelf().lock();
            // The slot is held weakly and the images strongly. If the slot goes away during the
            // delay, the call can still hide the images and hand out the ruby.
            QueueDelayedCall(
                Lume::BindMember(&TLocationD::mD1BlackRubyFromFire, this,
                                 std::weak_ptr<ActiveObject>(std::dynamic_pointer_cast<ActiveObject>(self)),
                                 red, black),
                kBlackRubyTakeDelay);
        }
        // The machete is not used up: the result is a warning even when a take has just been
        // queued.
        return eUseWarning;
    }
    return eUseNotTaken;
}

void TLocationD::mD1FireClick(ActiveObject& object)
{
    const std::shared_ptr<Lume::TImageExRenderable> black =
        LocationDHallImage(mD1.mScene.get(), "_root." + object.GetName() + ".black");
    // Same test as for the machete, so the text appears only when the black ruby could really be
    // cut out.
    if (LocationDHallShown(black) && black->GetFader()->GetAlpha() >= kLocationDHallTakeAlpha)
        ShowLocalMessage("D1_FIRE_CANT_GET_RUBY");
}

// Finishes the take that mD1FireUse queued. Hiding both images also frees the slot, as its
// one-ruby test looks at nothing else.
void TLocationD::mD1BlackRubyFromFire(std::weak_ptr<ActiveObject> slot,
                                      std::shared_ptr<Lume::TImageExRenderable> red,
                                      std::shared_ptr<Lume::TImageExRenderable> black)
{
    const std::shared_ptr<ActiveObject> live = slot.lock();
    if (live)
        live->mSetActive(true);
    for (const std::shared_ptr<Lume::TImageExRenderable>& image : {red, black})
        if (image)
            image->SetVisible(false);
    // What the player holds, such as the machete, is put aside while the black ruby is created and
    // placed, and returns to the hand in the last line. An early return added in between would
    // lose it.
    std::shared_ptr<Item> held = std::move(mHeldItem);
    mHeldItem.reset();
    const Lume::LumeVector2 at = live ? live->GetPosition() : Lume::LumeVector2{};
    CreateAndPlaceItem(kBlackRuby.Names(), int(at.x), int(at.y), false);
    // The equality test lets the hint change once, on the third black ruby. Three is also the
    // number that the hint list asks for on Face4 and Face2 together.
    if (++miBlackRubiesTaken == 3)
        mD1ChangeFireHint(3);
    PlaySound("SOUND_D_RUBY_FROM_FIRE");
    mHeldItem = std::move(held);
}

// --- Axes and wheels ------------------------------------------------------------------------

eUseResult TLocationD::mD1AxisUse(ActiveObject& object, std::shared_ptr<Item>& item)
{
    if (!item)
        return eUseNotTaken;
    // A wheel is recognised by its type, the refused items by their name. An item without a text
    // here is reported as not taken.
    if (item->msType != "Wheel") {
        const char* key = item->GetName() == "Machete"                                  ? "UseMacheteAxis"
                          : item->GetName() == "Ruby" || item->GetName() == "BlackRuby" ? "UseRubyAxis"
                                                                                        : nullptr;
        if (key == nullptr)
            return eUseNotTaken;
        ShowMessage(HallText(key), kMessageFade);
        return eUseWarning;
    }
    const std::string& name = object.GetName();
    // The last character of the name is the axis number: Axis3 gives n = 3. An empty name gives 0,
    // which the range test below refuses.
    const char last = name.empty() ? '0' : name.back();
    const int n = last - '0';
    // Axis1 is refused by name with the same text as a filled axis, so of the four axes only Axis2
    // to Axis4 accept a wheel.
    if (name == "Axis1" || n < 1 || n > 4 || mbAxisHasWheel[std::size_t(n - 1)]) {
        ShowLocalMessage("D1_WHEEL_ALREADY_INSERTED");
        return eUseWarning;
    }
    Fade(std::string("_root.WheelOnBoard") + last, 0.0f, false);
    item.reset();
    // CreateD1Objects stores Circle2, Circle3 and Circle4 in that order, so Axis3 turns on
    // mCircles[1], which is Circle3. A number below 2 would wrap to a huge index and fail the size
    // test.
    if (std::size_t(n - 2) < mCircles.size() && mCircles[std::size_t(n - 2)])
        mCircles[std::size_t(n - 2)]->mSetActive(true);
    // The count and the flag must both be updated before RefreshWheelGlows, which reads them.
    ++miWheelsOnAxes;
    mbAxisHasWheel[std::size_t(n - 1)] = true;
    RefreshWheelGlows();
    PlaySound("SOUND_D_WHEEL_INTO_AXIS");
    return eUseUsed;
}

void TLocationD::RefreshWheelGlows()
{
    Scene* scene = mD1.mScene.get();
    // Short of three wheels, the glow of each filled axis is played again, not just that of the
    // newest one.
    if (miWheelsOnAxes != 3) {
        for (int i = 1; i <= 4; ++i) {
            if (!mbAxisHasWheel[std::size_t(i - 1)])
                continue;
            if (const std::shared_ptr<Lume::TFaderInf> glow =
                    LocationDHallFader(scene, "_root.WheelGlowIns" + std::to_string(i))) {
                // A glow that has already run has to be put back to its start: unfinished, at
                // alpha 0 and rising, before Restart.
                glow->SetFinished(false);
                glow->SetRepeatCount(3);
                glow->SetAlpha(0.0f);
                glow->SetRising(true);
                glow->Restart();
            }
        }
        return;
    }
    if (mTable)
        mTable->SetMessageText(std::wstring());
    ShowLocalMessage("D1_TABLE_HINT2");
    // This flag is what lets clicks on the table and the central circle start the game; the
    // pointer is enabled next to it as a further way in.
    mbWheelsReady = true;
    if (mWheelsPointer)
        mWheelsPointer->mMinigamePointerEnable(true);
    if (mTable && mTable->GetButton())
        mTable->GetButton()->SetOverCursor(kOpenCursor);
    for (int i = 1; i <= 4; ++i)
        Fade("_root.WheelGlow" + std::to_string(i), 0.0f, false);
    Fade("_root.Eyes4", 0.0f, false);
}

void TLocationD::mD1AxisClick(ActiveObject&)
{
    // An axis shows the table's own message, so clearing or changing that text changes the answer
    // here too.
    ShowMessage(mTable ? mTable->GetMessageText() : std::wstring(), kMessageFade);
}

// --- The wheels game and the gate -----------------------------------------------------------

void TLocationD::mD1TableClick(ActiveObject& object)
{
    // False before the third wheel and again after the win, so the click has no effect at either
    // time.
    if (mbWheelsReady)
        mD1LaunchWheelsClick(object);
}

void TLocationD::mD1CentralCircleClick(ActiveObject& object)
{
    if (mbWheelsReady)
        mD1LaunchWheelsClick(object);
}

void TLocationD::mD1LaunchWheelsClick(ActiveObject&)
{
    // Built on the first launch and then kept, so a player who leaves and returns gets the same
    // game object, and the callbacks are bound once.
    if (!mWheelsGame) {
        mWheelsGame = std::make_shared<TMinigameWheels2D>(GetApp(), "D");
        mWheelsGame->mWeakSelf = mWheelsGame;
        mWheelsGame->SetFinishCallback(Lume::BindMember(&TLocationD::mD1WheelsGameWon, this));
        mWheelsGame->SetExitCallback(Lume::BindMember(&TLocationD::mD1WheelsGameExit, this));
    }
    PushMinigameAfterFade(mWheelsGame);
}

void TLocationD::mD1WheelsGameWon()
{
    if (mWheelsPointer)
        mWheelsPointer->mMinigamePointerEnable(false);
    // With the flag cleared and the pointer disabled, the won game cannot be launched again from
    // the hall.
    mbWheelsReady = false;
    if (mTable) {
        mTable->SetMessageText(std::wstring());
        if (mTable->GetButton())
            mTable->GetButton()->SetOverCursor(0);
    }
    for (int i = 1; i <= 4; ++i)
        Fade("_root.Eyes" + std::to_string(i), 0.0f, false);
    OpenGate();
}

void TLocationD::mD1WheelsGameExit(int eyes)
{
    // Any number outside 1 to 4 is ignored. With 3, the loop below fades Eyes3, Eyes2 and Eyes1.
    if (eyes < 1 || eyes > 4)
        return;
    for (int i = eyes; i >= 1; --i)
        Fade("_root.Eyes" + std::to_string(i), 0.0f, false);
}

void TLocationD::OpenGate()
{
    mbGateOpen = true;
    // The movement is given as a speed: -kGateRise / kGateRiseSeconds, kept up for
    // kGateRiseSeconds, shifts the gate by kGateRise. Changing the time alone leaves the distance
    // as it is.
    if (mD1.mScene)
        MoveTransform(mD1.mScene->FindTransform("_root.Gate"), 0.0f, -kGateRise / kGateRiseSeconds,
                      kGateRiseSeconds, 0.0f, false);
    if (mExit) {
        // CreateD1Objects makes the exit without a click handler and its arrow disabled, so the
        // exit does not answer clicks through mD1ExitClick until the gate opens.
        SetClickHandler(mExit, Lume::BindMember(&TLocationD::mD1ExitClick, this));
        mExit->SetMessageText(std::wstring());
        mExit->mSetActive(false);
    }
    if (mArrowToE)
        mArrowToE->SetEnabled(true);
    if (mExit)
        mExit->mSetActive(true);
    PlaySound(kGateSound, 0, 1.0, true, kGateRiseSeconds, false);
    // Stop comes before the reset, because dropping this pointer would not end a command that is
    // also held elsewhere.
    if (mShadowCommand) {
        mShadowCommand->Stop();
        mShadowCommand.reset();
    }
    if (mWheelsHint)
        mWheelsHint->SetCount(0);
}

// --- The scratch, the exit and the trace ----------------------------------------------------

void TLocationD::mD1ScratchClick(ActiveObject& object)
{
    RevealScratchTrace(object, false);
}

void TLocationD::RevealScratchTrace(ActiveObject& object, bool noPoints)
{
    // The trace is revealed once, whichever of the scratch and the exit is clicked first. The
    // caller decides through noPoints: false from the scratch, true from the exit.
    if (!mbScratchTraceFound)
        RevealTrace(kScratchTraceX, kScratchTraceY, "D1", "D1_TRACE1", LocalText("D1_TRACE1"),
                    LocalText("D1_SCRATCH_HINT"), kMessageFade, noPoints);
    mbScratchTraceFound = true;
    object.SetGlimmering(false);
}

void TLocationD::mD1ExitClick(ActiveObject& object)
{
    // With the trace already found the player leaves at once. Otherwise the trace is revealed
    // first and the departure waits for its message.
    if (mbScratchTraceFound) {
        LeaveLocation();
        return;
    }
    RevealScratchTrace(object, true);
    AddCommand(Lume::BindMember(&TLocationD::mD1CheckExitTrace, this), kExitCheckSeconds, kExitCheckDelay);
}

void TLocationD::mD1CheckExitTrace()
{
    // Nothing happens while the message box is open, so the text can be read. mbLeaving makes
    // later calls of this check do nothing.
    if (IsMessageBoxVisible() || mbLeaving)
        return;
    mbLeaving = true;
    LeaveLocation();
}

// --- The departure ------------------------------------------------------------------------------

void TLocationD::LeaveLocation()
{
    // Several paths lead here: a second click on the exit while the check is still pending would
    // leave directly. The latch lets one of them through.
    if (!TakeDepartureLatch("the departure"))
        return;
    PlaySound(kNextLocationSound, 0, 1.0, false, 0.0f, false);
    const float t = FadeIn();
    // The empty call serves as a timer for the length of the fade; the cutscene starts from its
    // finish callback, once the time is over.
    if (const std::shared_ptr<TCommand> command = QueueDelayedCall({}, t))
        command->AddFinishCallback(Lume::BindMember(&TLocationD::mShowCutsceneOnEnd, this));
}

void TLocationD::mShowCutsceneOnEnd()
{
    StopSound(kGateSound, true);
    StopSound(kFireSound, true);
    AddMultiPartNote("CUTSCENE3_TEXT", "D1");
    try {
        mCutscene = std::make_shared<Cutscene>(GetApp(), kCutsceneFile);
    } catch (const std::exception& error) {
        // Without the cutscene the way on stays open.
        Lume::LogFormat("TLocationD: the cutscene cannot be shown - %s", error.what());
        // The pointer is cleared before moving on, so mGoNextScene passes null instead of an
        // earlier cutscene.
        mCutscene.reset();
        mGoNextScene();
        return;
    }
    mCutscene->mWeakSelf = mCutscene;
    mCutscene->SetUseFade(true);
    // From here the hand-over depends on the cutscene: mGoNextScene runs when it reports its end,
    // and still needs mCutscene at that point.
    mCutscene->SetOnFinished(Lume::BindMember(&TLocationD::mGoNextScene, this));
    if (Lume::LumeAppBase* app = AppOrGlobal())
        app->PushScreen(mCutscene, false);
}

void TLocationD::mGoNextScene()
{
    StartHook();
    GoToNextLocationAfterCutscene(kNextLocationClass, mCutscene.get(), true);
}

// --- Warning handlers -------------------------------------------------------------------------

eUseResult TLocationD::MacheteWarning(const std::shared_ptr<Item>& item, const char* key)
{
    // The item is taken by const reference and cannot be used up here; anything that draws no
    // warning is reported as not taken.
    return WarnIfItemIs(item, "Machete", key, false) ? eUseWarning : eUseNotTaken;
}

eUseResult TLocationD::mD1CircleUse(ActiveObject&, std::shared_ptr<Item>& item)
{
    return MacheteWarning(item, "UseMacheteCircle");
}
eUseResult TLocationD::mD1CentralCircleUse(ActiveObject&, std::shared_ptr<Item>& item)
{
    return MacheteWarning(item, "UseMacheteCentralCircle");
}
eUseResult TLocationD::mD1ScratchUse(ActiveObject&, std::shared_ptr<Item>& item)
{
    // The text follows the shared trace flag, so it also changes when the trace was revealed
    // through the exit.
    return MacheteWarning(item, mbScratchTraceFound ? "UseMacheteScratch2" : "UseMacheteScratch1");
}
eUseResult TLocationD::mD2ReliefsUse(ActiveObject&, std::shared_ptr<Item>& item)
{
    return MacheteWarning(item, "UseMacheteReliefs");
}
eUseResult TLocationD::mD2SkeletonUse(ActiveObject&, std::shared_ptr<Item>& item)
{
    return MacheteWarning(item, "UseMacheteSkeleton");
}
eUseResult TLocationD::mD2StonyPlateUse(ActiveObject&, std::shared_ptr<Item>& item)
{
    return MacheteWarning(item, "UseMacheteStonyPlate");
}
eUseResult TLocationD::mD2CubbyUse(ActiveObject&, std::shared_ptr<Item>& item)
{
    return MacheteWarning(item, "UseMacheteCubby");
}
eUseResult TLocationD::mD3PaintingsUse(ActiveObject&, std::shared_ptr<Item>& item)
{
    return MacheteWarning(item, "UseMachetePaintings");
}
eUseResult TLocationD::mD3CubbyUse(ActiveObject&, std::shared_ptr<Item>& item)
{
    return MacheteWarning(item, "UseMacheteCubby");
}

// Queued by mD1FireUse with a delay, so that the text follows the ruby's entry into the fire.
void TLocationD::mD1RubyChangeMessage()
{
    ShowLocalMessage("D1_RUBY_CHANGE_COLOR", kRubyChangeMessageFade);
}
