// Location K's lava temple: the ways between the sub-scenes, the end of the
// entry cutscene, K2 and K3's observations and warnings, the altar of K2 with
// the four essences and their effects, the fire's flight, the explosion and
// the departure to L, the speech baloons, the wheels game on the altar of K3,
// the turning heads, and the two ambient loops (lava blows, the kidnapper's hand).

#include "locations/TLocationK.h"

#include "app/LumeAppBase.h"
#include "common/Log.h"
#include "common/MersenneTwister.h"
#include "common/RuntimeRand.h"
#include "common/StringUtils.h"
#include "clips/ClipBase.h"
#include "clips/Scene.h"
#include "game/ChangeLocationPtr.h"
#include "game/GameHost.h"
#include "game/MinigamePointer.h"
#include "game/TakeUseHints.h"
#include "minigames/Wheels2D.h"
#include "objects/Item.h"
#include "objects/NotebookInfo.h"
#include "scene/BezierPath.h"
#include "scene/Command.h"
#include "scene/CommandBuilders.h"
#include "scene/ImageExRenderable.h"
#include "scene/ParticleSystem.h"
#include "scene/PathWalker.h"
#include "scene/Updatables.h"

#include <cstdio>
#include <limits>

namespace {

// Formats one number into an object name, so LocationKTempleIndexed("_root.Effect%d", 2) gives
// "_root.Effect2". The format must hold exactly one integer conversion, and a result longer than
// 63 characters is cut off by the buffer.
std::string LocationKTempleIndexed(const char* format, int index)
{
    char text[64];
    std::snprintf(text, sizeof(text), format, index);
    return text;
}

// The index is not checked here, so callers must keep it from 0 to kPostumentCount - 1. The loop
// in mK2Altar does that by its bounds and mK2ClearEssence by its own test.
std::string LocationKTempleParticle(int essence)
{
    return std::string("_root.") + TLocationK::kAltarEssences[essence] + "Particle";
}

// An arc of a projectile's flight: radius, start angle, arc and speed.
struct LocationKTempleArc {
    float radius, startAngle, arc, speed;
    CirclePath Path() const { return CirclePath(radius, startAngle, arc, speed); }
};
// Flight arcs for the turned heads: entry 0 moves Projectile1 and entry 1 moves Projectile2. Their
// speeds have opposite signs.
constexpr LocationKTempleArc kLocationKHitArcs[2] = {{450.0f, -45.0f, 60.0f, -500.0f},
                                                     {350.0f, -135.0f, 44.0f, 300.0f}};
// Stands in for the first projectile's flight into the lava when the scene has no "_root.Bezier1"
// path. The second projectile has no such choice and takes kLocationKLavaArc2 on that flight.
constexpr LocationKTempleArc kLocationKLavaArc1 = {450.0f, -110.0f, 50.0f, -500.0f};
constexpr LocationKTempleArc kLocationKLavaArc2 = {550.0f, -40.0f, 26.0f, 300.0f};

} // namespace

// --- Helpers ---------------------------------------------------------------------------

bool TLocationK::InLavaTemple() const
{
    // The sub-scenes are told apart by address, so with no current sub-scene the answer is false
    // and the ambient loops merely wait.
    const sSubGame* current = GetCurrentSubGame();
    return current == &mK2 || current == &mK3;
}

void TLocationK::PauseEssenceEffects(Scene* scene)
{
    // Covers both name forms for numbers 1 to 3, six systems in all, because the effect still
    // running may belong to either position of the heads.
    for (const char* form : {"_root.Effect%d", "_root.EffectUp%d"})
        for (int n = 1; n <= 3; ++n)
            SetParticlesPausedIn(scene, LocationKTempleIndexed(form, n), true);
}

// Turns the zero-based essence into the one-based object name: essence 0 is "_root.Effect1" once
// the heads are turned and "_root.EffectUp1" before that.
std::string TLocationK::EssenceEffectPath(int essence) const
{
    return LocationKTempleIndexed(Flag(kHeadsRotated) ? "_root.Effect%d" : "_root.EffectUp%d", essence + 1);
}

// Reads from K2's own scene and not from the current one, so handlers shared by K2 and K3 get the
// same text in both. Without that scene the text is empty.
std::wstring TLocationK::K2Text(const std::string& name) const
{
    return mK2.mScene ? mK2.mScene->GetWString(name.c_str(), std::wstring()) : std::wstring();
}

// The time returned by FadeIn becomes the delay of the push, so the minigame's screen arrives
// after the fade and not during it.
void TLocationK::PushAfterFade(const std::shared_ptr<TakeUseGamesBase>& minigame)
{
    const float t = FadeIn();
    PushScreenAfter(minigame, t);
}

// --- The ways between the sub-scenes ------------------------------------------------------

void TLocationK::mGoToK1()
{
    ChangeSubScene(mK1);
}

// The notebook entry is made before the sub-scene changes. Going back to K1 makes no such entry.
void TLocationK::mGoToK2()
{
    DiscoverInNotebook("K2");
    ChangeSubScene(mK2);
}

void TLocationK::mGoToK3()
{
    DiscoverInNotebook("K3");
    ChangeSubScene(mK3);
}

// The three click handlers only drop the clicked object, which lets the same moves be called
// without one.
void TLocationK::mGotoK1(ActiveObject&)
{
    mGoToK1();
}

void TLocationK::mGotoK2(ActiveObject&)
{
    mGoToK2();
}

void TLocationK::mGotoK3(ActiveObject&)
{
    mGoToK3();
}

void TLocationK::mK2K3CutscenFinished()
{
    SetFlag(kCutsceneSeen, true);
    // The note is skipped when the game has no notebook, while the flag, the lava sound and the
    // music choice still go through.
    if (Lume::NotebookInfo* notebook = Lume::GetGameHost().GetNotebookInfo())
        notebook->AddNote(2, "K2", "K2_Kidnapers", LocalText("K2_NOTE_TRACE"));
    // Unlike the other PlaySound calls for the temple, this one passes true and the largest float
    // instead of false and 0.0f, as it starts the temple's lasting background sound.
    PlaySound(kLavaSound, 0, 1.0, true, std::numeric_limits<float>::max(), false);
    SelectMusic();
}

// --- Observations and warnings -----------------------------------------------------------

void TLocationK::mK23GateClick(ActiveObject& object)
{
    // The gate reacts to its first click only. The flag goes up before the observation is
    // revealed, so later clicks return here.
    if (Flag(kK23GateSeen))
        return;
    SetFlag(kK23GateSeen, true);
    const Lume::LumeVector2 at = object.GetPosition();
    RevealObservable(at.x, at.y, "K2", "K2_DraveloGates", LocalText("K2_NOTE_OBS_GATE"),
                     LocalText("K2_GATE_HINT1"), kMessageFade);
}

// Shares kObservedK23 with mK23HeadDecoClick, so whichever is clicked first reveals K2_NOTE_OBS_1.
// If the target comes first, it reveals the note with Observation2, and a later click on the heads
// just shows Observation1.
void TLocationK::mK23TargetClick(ActiveObject& object)
{
    if (Flag(kObservedK23)) {
        ShowMessage(K2Text("Observation2"), kMessageFade);
        return;
    }
    SetFlag(kObservedK23, true);
    const Lume::LumeVector2 at = object.GetPosition();
    RevealObservable(at.x, at.y, "K2", "K2_NOTE_OBS_1", LocalText("K2_NOTE_OBS_1"), K2Text("Observation2"),
                     kMessageFade);
}

void TLocationK::mK23HeadDecoClick(ActiveObject& object)
{
    if (Flag(kObservedK23)) {
        ShowMessage(K2Text("Observation1"), kMessageFade);
        return;
    }
    SetFlag(kObservedK23, true);
    const Lume::LumeVector2 at = object.GetPosition();
    RevealObservable(at.x, at.y, "K2", "K2_NOTE_OBS_1", LocalText("K2_NOTE_OBS_1"), K2Text("Observation1"),
                     kMessageFade);
}

// The item is never reset here, so the player keeps it whatever the result. The Machete gives a
// warning and anything else counts as not taken; the next handlers follow the same pattern with
// their own warning texts.
eUseResult TLocationK::mK23HeadDecoUse(ActiveObject&, std::shared_ptr<Item>& item)
{
    return WarnIfItemIs(item, "Machete", "MacheteHeadsWarning", false) ? eUseWarning : eUseNotTaken;
}

eUseResult TLocationK::mK23BigHeadUse(ActiveObject&, std::shared_ptr<Item>& item)
{
    return WarnIfItemIs(item, "Machete", "MacheteBigheadWarning", false) ? eUseWarning : eUseNotTaken;
}

eUseResult TLocationK::mK23TargetUse(ActiveObject&, std::shared_ptr<Item>& item)
{
    return WarnIfItemIs(item, "Machete", "MacheteTargetWarning", false) ? eUseWarning : eUseNotTaken;
}

// K3's altar has no branch for essences, unlike mK2AltarUse: an essence used on it is reported as
// not taken.
eUseResult TLocationK::mK3AltarUse(ActiveObject&, std::shared_ptr<Item>& item)
{
    return WarnIfItemIs(item, "Machete", "MacheteAltarWarning", false) ? eUseWarning : eUseNotTaken;
}

// --- The altar of K2 and the essences ------------------------------------------------------

void TLocationK::mmK2AltarClick(ActiveObject&)
{
    // The held item goes in by reference, so the reset inside mK2Altar empties the player's hand
    // itself. With an empty hand mK2Altar returns at once.
    mK2Altar(mHeldItem);
}

eUseResult TLocationK::mK2AltarUse(ActiveObject&, std::shared_ptr<Item>& item)
{
    // The type is tested first because mK2Altar resets the item it is given whatever its name.
    // Other items go on to the Machete warning and are kept.
    if (item && item->msType == "Essence")
        return mK2Altar(item);
    return WarnIfItemIs(item, "Machete", "MacheteAltarWarning", false) ? eUseWarning : eUseNotTaken;
}

// Spends an essence on the altar. The name picks the glow in the loop and then the effect: fire
// launches the two projectiles, while water, earth and air start effects 0, 1 and 2. The item is
// reset here, and the result is eUseWarning on each path.
eUseResult TLocationK::mK2Altar(std::shared_ptr<Item>& item)
{
    if (!item)
        return eUseWarning;
    const std::string name = item->GetName();
    for (int essence = 0; essence < kPostumentCount; ++essence) {
        if (name != std::string(kAltarEssences[essence]) + "Essence")
            continue;
        // The glow of the matching essence starts now, and a queued call pauses it again after
        // kEssenceGlowSeconds and lowers kEssenceTaken.
        SetParticlesPaused(LocationKTempleParticle(essence), false);
        AddCommand(Lume::BindMember(&TLocationK::mK2ClearEssence, this, essence), 0.0f, kEssenceGlowSeconds);
    }
    if (name == "FireEssence") {
        // Read once, so that closing the way back and choosing the projectiles' flight rest on the
        // same answer.
        const bool headsTurned = Flag(kHeadsRotated);
        if (headsTurned) {
            // The way back closes before the explosion.
            if (mK2GotoK1)
                mK2GotoK1->mSetActive(false);
            if (mK2ArrowK1)
                mK2ArrowK1->SetEnabled(false);
        } else {
            // With the heads not turned the fire misses, so the player gets the first baloon now
            // and an explaining message after kAltarMessageDelay.
            mShowBaloonK2(1, true);
            AddCommand(Lume::BindMember(&TLocationK::mK2FireOnAltarMessage, this), 0.0f, kAltarMessageDelay);
        }
        mK2LaunchParticles(headsTurned);
    } else if (name == "WaterEssence") {
        // These numbers index kBlowSounds and, raised by one, the effect objects: water is 0 and
        // so uses Effect1 or EffectUp1. They are written out here and do not come from the order
        // of kAltarEssences.
        mK2LaunchParticles2(0);
    } else if (name == "EarthEssence") {
        mK2LaunchParticles2(1);
    } else if (name == "AirEssence") {
        mK2LaunchParticles2(2);
    }
    // The essence is spent, so the hint's count returns to 1. mK3WheelsGameWon sets it to 0 if an
    // essence is taken at that moment.
    if (mEssenceHints[0])
        mEssenceHints[0]->SetCount(1);
    // Clears the caller's pointer through the reference, which is what removes the essence from
    // use.
    item.reset();
    return eUseWarning;
}

// Normally runs from the call mK2Altar queued, by which time the player may have walked to K3. It
// therefore names K2's scene directly instead of the current one.
void TLocationK::mK2ClearEssence(int essence)
{
    // The number comes back from saved calls: one out of range only clears the flag.
    if (essence >= 0 && essence < kPostumentCount)
        SetParticlesPausedIn(mK2.mScene.get(), LocationKTempleParticle(essence), true);
    else
        Lume::LogFormat("TLocationK: no essence %d\n", essence);
    SetFlag(kEssenceTaken, false);
}

void TLocationK::mK2ClearEssences()
{
    for (int essence = 0; essence < kPostumentCount; ++essence)
        mK2ClearEssence(essence);
    SetFlag(kEssenceTaken, false);
}

void TLocationK::mK2LaunchParticles2(int essence)
{
    // The check must come before kBlowSounds is indexed. An effect number outside 0 to 2 is logged
    // and starts neither sound, particles nor message.
    if (essence < 0 || essence > 2) {
        Lume::LogFormat("TLocationK: no essence effect %d\n", essence);
        return;
    }
    Scene* k2 = mK2.mScene.get();
    // Pauses all six effects first, so an essence laid down while another effect still runs leaves
    // only the new one playing.
    PauseEssenceEffects(k2);
    PlaySound(kBlowSounds[essence], 0, 1.0, false, 0.0f, false);
    SetParticlesPausedIn(k2, EssenceEffectPath(essence), false);
    // The effect stops after the same kAltarMessageDelay that brings up the message saying nothing
    // happened, so one gives way to the other.
    QueueDelayedCall(Lume::BindMember(&TLocationK::mK2StopParticles2, this, essence), kAltarMessageDelay);
    mShowBaloonK2(1, true);
    AddCommand(Lume::BindMember(&TLocationK::mK2NothingHappenedMessage, this), 0.0f, kAltarMessageDelay);
}

void TLocationK::mK2FireOnAltarMessage()
{
    ShowMessage(LocalText("K2_FIRE_ON_ALTAR"), kMessageFade);
}

void TLocationK::mK2NothingHappenedMessage()
{
    ShowMessage(K2Text("NothingHappened"), kMessageFade);
}

void TLocationK::mK2StopParticles2(int essence)
{
    // The same range as in mK2LaunchParticles2, tested again because the number may come back from
    // a saved call.
    if (essence < 0 || essence > 2)
        return;
    SetParticlesPausedIn(mK2.mScene.get(), EssenceEffectPath(essence), true);
}

// --- The fire and the explosion -------------------------------------------------------------

void TLocationK::mK2LaunchParticles(bool headsTurned)
{
    // One launch with two endings. With the heads turned both projectiles follow the hit arcs and
    // the explosion follows; otherwise they fall into the lava and are merely paused. In both
    // cases the finish of the second projectile's walk triggers what comes next.
    SetParticlesPaused("_root.Projectile1", false);
    SetParticlesPaused("_root.Projectile2", false);
    PauseEssenceEffects(GetCurrentScene());
    // The targets stop taking clicks before the fire leaves, as the sequence now runs on to the
    // departure.
    if (headsTurned)
        for (const std::shared_ptr<ActiveObject>& target : mTargets)
            if (target)
                target->mSetActive(false);
    Scene* k2 = mK2.mScene.get();
    const std::shared_ptr<ClipBase> projectiles[2] = {
        k2 != nullptr ? k2->FindObject("_root.Projectile1") : nullptr,
        k2 != nullptr ? k2->FindObject("_root.Projectile2") : nullptr};
    // Both clips are needed: if one is missing, no flight is queued and no follow-up step either.
    // Past this test k2 cannot be null, since the clips were found through it, and the code below
    // uses it unchecked.
    if (!projectiles[0] || !projectiles[1]) {
        Lume::LogFormat("No particle!\n");
        return;
    }
    // An earlier flight has moved the clips away, so each launch puts them back at their stored
    // starting points.
    for (std::size_t i = 0; i < 2; ++i)
        projectiles[i]->GetTransform()->SetTranslation(mProjectileStart[i].x, mProjectileStart[i].y);
    PlaySound(kFireBlowSound, 0, 1.0, false, 0.0f, false);

    auto first = std::make_shared<PathWalker>(projectiles[0]->GetTransform());
    auto second = std::make_shared<PathWalker>(projectiles[1]->GetTransform());
    if (headsTurned) {
        // The fire reaches the target.
        first->Add(kLocationKHitArcs[0].Path());
        second->Add(kLocationKHitArcs[1].Path());
        Lume::QueuePathWalkerCommand(first, GetCommandManager(), 0.0f);
        // Only the second walker carries the callback, so the explosion is started once. It
        // depends on a command being returned for that walker.
        if (const std::shared_ptr<TCommand> last =
                Lume::QueuePathWalkerCommand(second, GetCommandManager(), 0.0f))
            last->AddFinishCallback(Lume::BindMember(&TLocationK::mK2Explosion, this));
        return;
    }
    // The fire falls into the lava.
    if (const std::shared_ptr<cBezierPath> bezier = k2->GetObjectContentAs<cBezierPath>("_root.Bezier1")) {
        // The offset and the duration are set on a copy, so the scene's own path object is not
        // altered from one launch to the next. A clip at (300, 200) gives the offset (-300, -200),
        // which cancels the clip's own position.
        cBezierPath path(*bezier);
        const std::shared_ptr<ClipBase> clip = k2->FindObject("_root.Bezier1");
        const Lume::LumeVector2 at = clip->GetPosition();
        path.SetOffset(Lume::LumeVector2(-at.x, -at.y));
        path.SetDuration(1.0f);
        first->Add(path);
    } else {
        first->Add(kLocationKLavaArc1.Path());
    }
    second->Add(kLocationKLavaArc2.Path());
    Lume::QueuePathWalkerCommand(first, GetCommandManager(), 0.0f);
    if (const std::shared_ptr<TCommand> last =
            Lume::QueuePathWalkerCommand(second, GetCommandManager(), 0.0f))
        last->AddFinishCallback(Lume::BindMember(&TLocationK::mK2PauseParticles, this));
    // The splash sound waits one second, the same time as the duration given to the first
    // projectile's Bezier path.
    PlaySoundDelayed(1.0f, kFireToLavaSound);
}

// Names K2's scene directly, because the flight may end after the player has gone to another
// sub-scene.
void TLocationK::mK2PauseParticles()
{
    SetParticlesPausedIn(mK2.mScene.get(), "_root.Projectile1", true);
    SetParticlesPausedIn(mK2.mScene.get(), "_root.Projectile2", true);
}

void TLocationK::mK2Explosion()
{
    mK2PauseParticles();
    Scene* k2 = mK2.mScene.get();
    SetParticlesPausedIn(k2, "_root.Explosion", false);
    // K2 and K3 show the same target, so both scenes are changed, whichever one the player sees.
    // The animation is restarted so that it plays from its beginning when it appears.
    for (Scene* scene : {k2, mK3.mScene.get()}) {
        if (scene == nullptr)
            continue;
        SetVisibleIn("_root.Target", scene, false);
        SetVisibleIn("_root.TargetAnim", scene, true);
        if (const auto anim = scene->GetObjectContentAs<Lume::TImageExRenderable>("_root.TargetAnim"))
            anim->RestartAnim();
    }
    SetParticlesPausedIn(k2, "_root.SnakeFire", false);
    if (k2 != nullptr)
        if (const std::shared_ptr<ClipBase> snake = k2->FindObject("_root.SnakeFire"))
            MoveTransform(snake->GetTransform(), -40.0f, 400.0f, 0.8f, 0.0f, true);
    QueueDelayedCall(Lume::BindMember(&TLocationK::mK2ExplosionActions1, this), 0.8f);
    QueueDelayedCall(Lume::BindMember(&TLocationK::mK2ExplosionActions2, this), 1.0f);
    PlaySoundDelayed(0.1f, kBridgeCrushSound);
    AddCommand(Lume::BindMember(&TLocationK::mShowBaloonK2, this, 2, true), 0.0f, 1.5f);
    PlaySoundDelayed(2.0f, kCapturedSound);
    AddCommand(Lume::BindMember(&TLocationK::mK2FinishScene, this), 0.0f, kFinishDelay);
}

void TLocationK::mK2ExplosionActions1()
{
    SetParticlesPausedIn(mK2.mScene.get(), "_root.SnakeFire", true);
    for (Scene* scene : {mK2.mScene.get(), mK3.mScene.get()})
        if (scene != nullptr)
            SceneControlHelper::FadeIn("_root.Bridge", scene, 0.0f, false);
}

// Replaces the breaking target with the fallen one in both scenes. TargetDown is made visible
// before its fade starts, and the splash particles begin at the same moment.
void TLocationK::mK2ExplosionActions2()
{
    for (Scene* scene : {mK2.mScene.get(), mK3.mScene.get()}) {
        if (scene == nullptr)
            continue;
        SetVisibleIn("_root.TargetAnim", scene, false);
        SetVisibleIn("_root.TargetDown", scene, true);
        SceneControlHelper::FadeIn("_root.TargetDown", scene, 0.0f, false);
        SetParticlesPausedIn(scene, "_root.Splash", false);
    }
}

void TLocationK::mK2FinishScene()
{
    // The departure to L: the fade, then L pushed, K removed and its level completed.
    GoToNextLocation(kNextLocation, false);
}

// --- The baloons -----------------------------------------------------------------------------

void TLocationK::mShowBaloonK2(int baloon, bool show)
{
    SetVisibleIn("_root.Baloon" + Lume::IntToString(baloon), mK2.mScene.get(), show);
    if (show)
        AddCommand(Lume::BindMember(&TLocationK::mShowBaloonK2, this, baloon, false), 0.0f, kBaloonSeconds);
}

// K3 has a single baloon without a number, and its head particles start and stop together with it.
void TLocationK::mShowBaloonK3(bool show)
{
    Scene* k3 = mK3.mScene.get();
    SetVisibleIn("_root.Baloon", k3, show);
    if (show) {
        SetParticlesPausedIn(k3, "_root.HeadParticle", false);
        AddCommand(Lume::BindMember(&TLocationK::mShowBaloonK3, this, false), 0.0f, kBaloonSeconds);
        return;
    }
    // The particles were started in K3, wherever the player is now: they stop
    // emitting there and the live ones finish their lives.
    if (k3 != nullptr)
        if (const auto controller = k3->GetObjectContentAs<Lume::TParticleControler>("_root.HeadParticle"))
            if (const std::shared_ptr<Pfx::pfxParticleSystem>& system = controller->GetParticleSystem())
                system->Stop(false);
}

// --- The altar of K3, the wheels and the heads ------------------------------------------------

void TLocationK::mK3AltarClick(ActiveObject&)
{
    // Once the heads are turned the puzzle has done its work, and the altar no longer opens it.
    if (!Flag(kHeadsRotated))
        mK3LaunchWheelsgame();
}

void TLocationK::mK3LaunchWheelsgame()
{
    // The game is built on the first click and kept, so later clicks push the same object with its
    // callbacks already set.
    if (!mWheelsGame) {
        mWheelsGame = std::make_shared<TMinigameWheels2D>(GetApp(), kWheelsPrefix);
        // A shared object cannot know its own owner during construction, so the weak pointer is
        // filled in right after make_shared and before the game is pushed.
        mWheelsGame->mWeakSelf = mWheelsGame;
        mWheelsGame->SetFinishCallback(Lume::BindMember(&TLocationK::mK3WheelsGameWon, this));
        mWheelsGame->SetExitCallback(Lume::BindMember(&TLocationK::mK3WheelsGameExit, this));
        mWheelsGame->SetOnRemoved(Lume::BindMember(&TLocationK::mKReturnFromMinigame, this));
    }
    PushAfterFade(mWheelsGame);
}

// Fades the eyes for the stages reached: stage 1 gives CatEyes2, stage 2 gives 3 and then 2, and
// stage 3 gives 4, 3 and 2. Any other stage changes nothing.
void TLocationK::mK3WheelsGameExit(int stage)
{
    if (stage < 1 || stage > 3)
        return;
    for (int eyes = stage + 1; eyes >= 2; --eyes)
        Fade(LocationKTempleIndexed("_root.CatEyes%d", eyes), 0.0f, false);
}

// Fades all three pairs of eyes, whichever stages were seen before, then turns the heads and
// retires the altar's hint and pointer.
void TLocationK::mK3WheelsGameWon()
{
    for (int eyes = 2; eyes <= 4; ++eyes)
        Fade(LocationKTempleIndexed("_root.CatEyes%d", eyes), 0.0f, false);
    mKRotateHeads();
    if (mK3AltarHint)
        mK3AltarHint->SetCount(0);
    if (mK3MinigamePointer)
        mK3MinigamePointer->mMinigamePointerEnable(false);
    SetFlag(kWheelsWon, true);
    if (Flag(kEssenceTaken) && mEssenceHints[0])
        mEssenceHints[0]->SetCount(0);
}

void TLocationK::mKRotateHeads()
{
    Scene* k2 = mK2.mScene.get();
    Scene* k3 = mK3.mScene.get();
    // K2's scene may set the turning speed, and the default applies without the scene or the
    // variable. K3 uses the same value with the opposite sign, so 30 in K2 becomes -30 in K3.
    float rotation = kDefaultHeadRotation;
    if (k2 != nullptr)
        k2->GetVarFloat("Rotation", rotation, kDefaultHeadRotation);
    // Each scene turns the head the other one fades.
    const struct {
        Scene* scene;
        const char* faded[2];
        const char* turned;
        float speed;
    } heads[2] = {{k2, {"_root.HeadR1", "_root.HeadR2"}, "_root.HeadL1", rotation},
                  {k3, {"_root.HeadL1", "_root.HeadL2"}, "_root.HeadR1", -rotation}};
    for (const auto& side : heads) {
        if (side.scene == nullptr)
            continue;
        for (const char* fader : side.faded)
            SceneControlHelper::FadeIn(fader, side.scene, 0.0f, false);
        if (const std::shared_ptr<ClipBase> head = side.scene->FindObject(side.turned))
            RotateTransform(head->GetTransform(), side.speed, kHeadTurnSeconds, 0.0f, true);
    }
    PlaySound(kStatueMoveSound, 0, 1.0, false, 0.0f, false);
    // This flag changes the altars from here on: fire in K2 now reaches the target, the essences
    // use the Effect objects instead of EffectUp, and K3's altar stops opening the wheels.
    SetFlag(kHeadsRotated, true);
    mShowBaloonK3(true);
}

// --- Ambient loops ---------------------------------------------------------------------------

bool TLocationK::WaitAmbientLoop(void (TLocationK::*loop)(float), std::weak_ptr<TCommand>& call, float delay)
{
    const float after = InLavaTemple() ? delay : kAmbientRecheck;
    if (after <= 0.0f)
        return false;
    call = QueueDelayedCall(Lume::BindMember(loop, this, 0.0f), after);
    return true;
}

void TLocationK::mShowLavaBlow(float delay)
{
    if (WaitAmbientLoop(&TLocationK::mShowLavaBlow, mLavaBlowCall, delay))
        return;
    // The remainder is 0 to 3, so the blow is one of lavaBlow_1 to lavaBlow_4.
    const int blow = Lume::RuntimeRand() % 4 + 1;
    const bool fired = FireParticles(LocationKTempleIndexed("_root.lavaBlow_%d", blow));
    // A blow that fired is followed by a pause of 3 seconds plus a random part; one that did not
    // is tried again after 1 second. The delay must stay above zero, or the method would keep
    // calling itself without queueing.
    mShowLavaBlow(fired ? Lume::RandomFloat(7.0f) + 3.0f : 1.0f);
}

void TLocationK::mMoveKidnapperHand(float delay)
{
    if (WaitAmbientLoop(&TLocationK::mMoveKidnapperHand, mHandCall, delay))
        return;
    if (Scene* scene = GetCurrentScene())
        if (const std::shared_ptr<ClipBase> hand = scene->FindObject("_root.KidnapperHand")) {
            // Two turns of equal length and opposite speed, the second delayed by the length of
            // the first, so the hand swings out and comes back to where it was.
            RotateTransform(hand->GetTransform(), kHandTurnSpeed, kHandTurnSeconds, 0.0f, true);
            RotateTransform(hand->GetTransform(), -kHandTurnSpeed, kHandTurnSeconds, kHandTurnSeconds, true);
        }
    // Queues the next swing even when the current scene has no hand, so the loop goes on and finds
    // the hand once the player is in a scene that has it.
    mMoveKidnapperHand(Lume::RandomFloat(4.0f) + 4.0f);
}
