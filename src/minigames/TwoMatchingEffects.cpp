// The pair-matching board's effects: the cross-fading glow and the circling
// sparkle on a picked picture, the flight of a correct pair into its stage
// slot with trails, the wobble of a wrong pair and the dust between levels.
// They run as timed commands on the screen's command list and change nothing
// of the model's state.
#include "minigames/TwoMatchingModel.h"

#include "common/Log.h"
#include "clips/Clip.h"
#include "clips/Scene.h"
#include "scene/CommandBuilders.h"
#include "scene/CommandManager.h"
#include "scene/Fader.h"
#include "scene/ImageExRenderable.h"
#include "scene/ParticleSystem.h"
#include "scene/PathWalker.h"
#include "scene/Transform.h"
#include "scene/Updatables.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr const char* kTwoMatchingGlowClip = "Glow";
constexpr const char* kTwoMatchingGlow1 = "IMAGE_MINIGAME_TWOMATCHING_GLOW1";
constexpr const char* kTwoMatchingGlow2 = "IMAGE_MINIGAME_TWOMATCHING_GLOW2";
constexpr const char* kTwoMatchingSelectParticle = "PARTICLE_FIND_TWO_MATCH_ONE_TYPED";
constexpr const char* kTwoMatchingTrailParticle = "PARTICLE_FIND_TWO_MATCH_TWO_MATCHED";
constexpr const char* kTwoMatchingDustSound = "SOUND_MINIGAME_TWOMATCHING_DUST";
// One cross-fade of the glow, and the next swap a little after it ends.
constexpr float kTwoMatchingGlowFade = 2.0f;
constexpr float kTwoMatchingGlowSwap = 2.05f;
// The circling sparkle starts this far left of the picture and swings this far right.
constexpr float kTwoMatchingSparkleOffset = 75.0f;
constexpr float kTwoMatchingSparkleRadius = 90.0f;
// A correct pair grows, then shrinks back while it flies to the slot.
constexpr float kTwoMatchingGrowTime = 0.8f;
constexpr float kTwoMatchingGrowRate = 0.5f;
constexpr float kTwoMatchingFlightTime = 1.2f;
constexpr float kTwoMatchingSlotScale = 0.5f;
constexpr float kTwoMatchingFlightBend = 0.8f;

// The wobble of a wrong pair: rate in degrees per second, duration, delay.
struct TwoMatchingShakeStep {
    float rate, duration, delay;
};
constexpr TwoMatchingShakeStep kTwoMatchingShake[] = {
    {300.0f, 0.05f, 0.0f}, {-300.0f, 0.1f, 0.1f}, {300.0f, 0.1f, 0.2f}, {-300.0f, 0.1f, 0.3f},
    {300.0f, 0.1f, 0.4f},  {-300.0f, 0.1f, 0.5f}, {300.0f, 0.1f, 0.6f}, {-300.0f, 0.05f, 0.7f},
};
constexpr float kTwoMatchingShakeTime = 0.8f;

// The dust between two levels, in screen coordinates, in the order spawned.
struct TwoMatchingDustSpawn {
    const char* particle;
    float x, y, delay;
};
constexpr TwoMatchingDustSpawn kTwoMatchingDust[] = {
    {"PARTICLE_FIND_TWO_MATCH_DUST_ENTER_R", 1000.0f, 600.0f, 0.0f},
    {"PARTICLE_FIND_TWO_MATCH_DUST_COAT", 330.0f, 330.0f, 1.2f},
    {"PARTICLE_FIND_TWO_MATCH_DUST_COAT", 670.0f, 330.0f, 1.2f},
    {"PARTICLE_FIND_TWO_MATCH_DUST_ENTER_L", 20.0f, 600.0f, 0.0f},
    {"PARTICLE_FIND_TWO_MATCH_DUST_COAT_SMALL", 330.0f, 330.0f, 1.2f},
    {"PARTICLE_FIND_TWO_MATCH_DUST_COAT_SMALL", 670.0f, 330.0f, 1.2f},
    {"PARTICLE_FIND_TWO_MATCH_SHINY_STAR", 512.0f, 330.0f, 1.2f},
};

float TwoMatchingSign(float value)
{
    return value > 0.0f ? 1.0f : (value < 0.0f ? -1.0f : 0.0f);
}

} // namespace

void TwoMatchingMinigame::TwoMatchingGame::ShowSelectionGlow(Elem& elem)
{
    if (!elem.mClip || mpOwner == nullptr)
        return;
    const std::shared_ptr<ClipBase> glow = elem.mClip->AddChildCopy(Clip::Create(kTwoMatchingGlowClip));
    if (!glow)
        return;
    // Drawn first, under the stand and the picture.
    elem.mClip->MoveChildToBottom(glow);
    auto first = std::make_shared<Lume::TImageExRenderable>(OwnerImage(kTwoMatchingGlow1));
    auto second = std::make_shared<Lume::TImageExRenderable>(OwnerImage(kTwoMatchingGlow2));
    glow->AddChild(first, "");
    glow->AddChild(second, "");
    first->GetFader()->SetAlpha(0.0f);
    second->GetFader()->SetAlpha(1.0f);
    SwapGlowFade(first->GetFader(), second->GetFader());
}

void TwoMatchingMinigame::TwoMatchingGame::SwapGlowFade(std::shared_ptr<Lume::TFader> a,
                                                        std::shared_ptr<Lume::TFader> b)
{
    if (mpOwner == nullptr || !a || !b)
        return;
    // The commands of earlier swaps that have run out are no longer needed
    // to stop the glow; keeping them would grow the list every swap.
    std::erase_if(mvGlowCommands,
                  [](const std::shared_ptr<TCommand>& command) { return command->IsFinished(); });
    TCommandManager& commands = mpOwner->GetCommandManager();
    const float alphaA = a->GetAlpha();
    const float alphaB = b->GetAlpha();
    mvGlowCommands.push_back(Lume::QueueFaderFadeCommand(a, commands, alphaB, kTwoMatchingGlowFade, 0.0f));
    mvGlowCommands.push_back(Lume::QueueFaderFadeCommand(b, commands, alphaA, kTwoMatchingGlowFade, 0.0f));
    const std::weak_ptr<TwoMatchingGame> weakSelf = weak_from_this();
    mvGlowCommands.push_back(commands.AddCall(
        [weakSelf, a, b] {
            if (const std::shared_ptr<TwoMatchingGame> self = weakSelf.lock())
                self->SwapGlowFade(b, a);
        },
        0.0f, kTwoMatchingGlowSwap));
}

void TwoMatchingMinigame::TwoMatchingGame::StopGlowCommands()
{
    for (const std::shared_ptr<TCommand>& command : mvGlowCommands) {
        if (!command)
            continue;
        // A removal waits for the end of the next pass, in which the command
        // would still run: it is switched off now as well.
        command->SetAlive(false);
        if (mpOwner != nullptr)
            mpOwner->GetCommandManager().Remove(command);
    }
    mvGlowCommands.clear();
}

void TwoMatchingMinigame::TwoMatchingGame::HideSelectionGlow(Elem& elem)
{
    StopGlowCommands();
    if (elem.mClip)
        if (const std::shared_ptr<ClipBase> glow = elem.mClip->FindChild(kTwoMatchingGlowClip))
            elem.mClip->RemoveChild(glow);
}

void TwoMatchingMinigame::TwoMatchingGame::SpawnSelectionParticle(Elem& elem)
{
    Scene* scene = OwnerScene();
    const std::shared_ptr<ClipBase> board = scene != nullptr ? scene->FindObject("_root.Board") : nullptr;
    if (!board || mpOwner == nullptr)
        return;
    const std::shared_ptr<Pfx::pfxParticleSystem> system = mpOwner->CreateParticleSystem(
        kTwoMatchingSelectParticle, elem.mfX - kTwoMatchingSparkleOffset, elem.mfY);
    if (!system)
        return;
    const std::shared_ptr<ClipBase> sparkle =
        board->AddChild(std::make_shared<Lume::TParticleControler>(system, false), "");
    if (!sparkle)
        return;
    sparkle->SetTranslation(elem.mfX - kTwoMatchingSparkleOffset, elem.mfY);
    TCommandManager& commands = mpOwner->GetCommandManager();
    // There and back on one circle, each way in half the effect's life. An
    // effect that lives for ever neither circles nor goes.
    const float life = system->GetInfo().mfSystemLife;
    if (life > 0.0f) {
        auto walker = std::make_shared<PathWalker>(sparkle->GetTransform());
        walker->Add(CirclePath(life / 2.0f, Lume::LumeVector2(2.0f * kTwoMatchingSparkleOffset, 0.0f),
                               kTwoMatchingSparkleRadius, true, true));
        walker->Add(CirclePath(life / 2.0f, Lume::LumeVector2(-2.0f * kTwoMatchingSparkleOffset, 0.0f),
                               kTwoMatchingSparkleRadius, true, true));
        Lume::QueuePathWalkerCommand(walker, commands, 0.0f);
        const std::weak_ptr<ClipBase> weakBoard = board;
        const std::weak_ptr<ClipBase> weakSparkle = sparkle;
        commands.AddCall(
            [weakBoard, weakSparkle] {
                const std::shared_ptr<ClipBase> parent = weakBoard.lock();
                const std::shared_ptr<ClipBase> clip = weakSparkle.lock();
                if (parent && clip)
                    parent->RemoveChild(clip);
            },
            0.0f, system->GetDuration());
    }
}

float TwoMatchingMinigame::TwoMatchingGame::AnimateMatchedPair(Elem& first, Elem& second)
{
    if (mpOwner == nullptr || !first.mClip || !second.mClip)
        return kMatchTime;
    Elem* const pair[] = {&first, &second};
    for (Elem* elem : pair)
        if (const std::shared_ptr<ClipBase> parent = elem->mClip->GetParent())
            parent->MoveChildToTop(elem->mClip);
    for (Elem* elem : pair) {
        const float sign = TwoMatchingSign(elem->mfScale);
        const std::shared_ptr<Lume::TTransform> transform = elem->mClip->GetTransform();
        mpOwner->ScaleTransformSigned(transform, sign * kTwoMatchingGrowRate, kTwoMatchingGrowRate,
                                      kTwoMatchingGrowTime, 0.0f, true);
        mpOwner->ScaleTransformSigned(transform, -sign * kTwoMatchingGrowRate, -kTwoMatchingGrowRate,
                                      kTwoMatchingGrowTime, kTwoMatchingGrowTime, true);
    }

    Scene* scene = OwnerScene();
    const std::string slotPath = "_root.Slot" + std::to_string(std::size_t(miLevel) + 1);
    const std::shared_ptr<ClipBase> slot = scene != nullptr ? scene->FindObject(slotPath) : nullptr;
    if (!slot)
        Lume::LogFormat("TwoMatchingMinigame: no '%s' in the scene; the pair does not fly", slotPath.c_str());
    for (Elem* elem : pair) {
        if (!slot)
            break;
        const Lume::LumeVector2 to = slot->GetWorldPosition();
        const Lume::LumeVector2 from = elem->mClip->GetWorldPosition();
        const Lume::LumeVector2 d(to.x - from.x, to.y - from.y);
        const float length = std::sqrt(d.x * d.x + d.y * d.y);
        auto walker = std::make_shared<PathWalker>(elem->mClip->GetTransform());
        walker->Add(CirclePath(kTwoMatchingFlightTime, d, kTwoMatchingFlightBend * length, true, true));
        Lume::QueuePathWalkerCommand(walker, mpOwner->GetCommandManager(), kTwoMatchingGrowTime);
    }
    for (Elem* elem : pair) {
        // To the slot's size, a mirrored picture still mirrored.
        const float sign = TwoMatchingSign(elem->mfScale);
        const float rate = (std::fabs(elem->mfScale) - kTwoMatchingSlotScale) / -kTwoMatchingFlightTime;
        mpOwner->ScaleTransformSigned(elem->mClip->GetTransform(), sign * rate, rate, kTwoMatchingFlightTime,
                                      kTwoMatchingGrowTime, true);
    }
    for (Elem* elem : pair)
        AttachParticle(kTwoMatchingTrailParticle, *elem, kTwoMatchingGrowTime, kTwoMatchingFlightTime);
    return kMatchTime;
}

void TwoMatchingMinigame::TwoMatchingGame::AttachParticle(const std::string& particle, Elem& elem,
                                                          float delay, float duration)
{
    if (mpOwner == nullptr)
        return;
    if (delay > 0.0f) {
        QueueStep([particle, copy = elem, duration](
                      TwoMatchingGame& game) mutable { game.AttachParticle(particle, copy, 0.0f, duration); },
                  delay);
        return;
    }
    if (!elem.mClip)
        return;
    const Lume::LumeVector2 at = elem.mClip->GetWorldPosition();
    const std::shared_ptr<Pfx::pfxParticleSystem> system =
        mpOwner->CreateParticleSystem(particle, at.x, at.y);
    if (!system)
        return;
    // Under the picture's clip, so that it moves with the picture.
    elem.mClip->AddChild(std::make_shared<Lume::TParticleControler>(system, false), "");
    mpOwner->GetCommandManager().AddCall([system] { system->SetPaused(true); }, 0.0f, duration);
}

float TwoMatchingMinigame::TwoMatchingGame::ShakeElement(Elem& elem)
{
    if (mpOwner == nullptr || !elem.mClip)
        return kTwoMatchingShakeTime;
    const std::shared_ptr<Lume::TTransform> transform = elem.mClip->GetTransform();
    for (const TwoMatchingShakeStep& step : kTwoMatchingShake)
        mpOwner->RotateTransform(transform, step.rate, step.duration, step.delay, true);
    return kTwoMatchingShakeTime;
}

float TwoMatchingMinigame::TwoMatchingGame::ShakeElements(Elem& first, Elem& second)
{
    const float time = ShakeElement(first);
    return time + ShakeElement(second);
}

void TwoMatchingMinigame::SpawnDust()
{
    for (const TwoMatchingDustSpawn& spawn : kTwoMatchingDust)
        SpawnParticlesDelayed(spawn.particle, spawn.x, spawn.y, true, spawn.delay);
    PlaySound(kTwoMatchingDustSound, 0, 1.0);
}
