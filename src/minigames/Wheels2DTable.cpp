// The wheel puzzle's table: the angles of wheels and arms, and the table's
// animation: wheel turns, the reset whirl, the arms closing up for a new
// wheel, the wheel buttons following their wheels and the good glows.
#include "minigames/Wheels2D.h"

#include "common/Format.h"
#include "common/MersenneTwister.h"
#include "clips/ClipBase.h"
#include "clips/Scene.h"
#include "objects/ActiveObject.h"
#include "scene/CommandBuilders.h"
#include "scene/CommandManager.h"
#include "scene/Fader.h"
#include "scene/ImageExRenderable.h"

#include <algorithm>
#include <cmath>

float Wheels2DTurnAngle(float rotation)
{
    const float angle = -rotation;
    return angle < 0.0f ? angle + 360.0f : angle;
}

float Wheels2DOrientationAngle(int orientation)
{
    return (float(orientation) + 0.5f) * 90.0f;
}

float Wheels2DArmAngle(int arm, int wheels)
{
    if (wheels <= 0)
        return 0.0f;
    return 360.0f / float(wheels) * (float(arm) - 0.5f);
}

float Wheels2DShortestTurn(float current, float target)
{
    float delta = target - current;
    if (delta > 180.0f && delta < 360.0f)
        delta -= 360.0f;
    else if (delta < -180.0f && delta > -360.0f)
        delta += 360.0f;
    return delta;
}

float Wheels2DArmTurn(float current, int arm, int wheels)
{
    return -std::fabs(Wheels2DArmAngle(arm, wheels) - current);
}

std::vector<float> Wheels2DSpinDelays(float resetTime)
{
    std::vector<float> delays;
    // Past the longest reset time the settings allow, the 0.1 steps would stop
    // adding to a huge sum and the loop below would never end.
    const float half = std::min(resetTime, TMinigameWheels2D::kLongestTime) * 0.5f;
    if (half < 0.0f)
        return delays;
    // Accumulated as the whirl issues them, so the last delay is the sum of
    // the steps, not a multiple of 0.1.
    for (float delay = 0.0f; delay <= half; delay += 0.1f)
        delays.push_back(delay);
    return delays;
}

// --- The table's animation -----------------------------------------------------------------

std::shared_ptr<ClipBase> TMinigameWheels2D::FindClip(const std::string& path) const
{
    const Scene* scene = mSubGame.mScene.get();
    return scene != nullptr ? scene->FindObject(path) : nullptr;
}

std::shared_ptr<ClipBase> TMinigameWheels2D::WheelClip(int wheel) const
{
    return FindClip(Lume::FormatString("_root.Table.Arm%d.Wheel", wheel + 1));
}

namespace {

// Turns the transform by turn degrees over time, then sets the end angle
// exactly, so the steps' rounding never adds up.
void Wheels2DTurnOver(GamesBase& screen, const std::shared_ptr<ClipBase>& clip, float turn, float end,
                      float time)
{
    if (time > 0.0f && turn != 0.0f)
        Lume::QueueRotateCommand(screen.GetCommandManager(), clip, turn / time, time, 0.0f);
    std::weak_ptr<ClipBase> weak = clip;
    screen.AddCommand(
        [weak, end] {
            if (const std::shared_ptr<ClipBase> target = weak.lock())
                target->SetRotation(end);
        },
        0.0f, std::max(time, 0.0f));
}

} // namespace

void TMinigameWheels2D::SetUpBackground()
{
    if (msPrefix == "K") {
        SetVisible("_root.background1", false);
        for (int fire = 1; fire <= kFires; ++fire)
            SetParticlesPaused(Lume::FormatString("_root.Fire_%d", fire), true);
        for (int blow = 1; blow <= kLavaBlows; ++blow)
            AddCommand([this, blow] { FireLavaBlow(blow); }, 0.0f, Lume::RandomFloat(kLavaBlowSpread));
        return;
    }
    SetVisible("_root.background2", false);
    SetVisible("_root.lava.img", false);
    SetParticlesPaused("_root.lava.LavaFire_1", true);
    SetParticlesPaused("_root.lava.LavaFire_2", true);
}

void TMinigameWheels2D::FireLavaBlow(int blow)
{
    const std::string path = Lume::FormatString("_root.lava.LavaBlow_%d", blow);
    FireParticles(path);
    SetParticlesPaused(path, false);
    AddCommand([this, blow] { FireLavaBlow(blow); }, 0.0f, 1.0f + Lume::RandomFloat(kLavaBlowSpread));
}

void TMinigameWheels2D::AnimateWheelTurn(int wheel, int sense)
{
    const std::shared_ptr<ClipBase> clip = WheelClip(wheel);
    if (!clip || wheel < 0 || size_t(wheel) >= mviOrientation.size())
        return;
    const float end = Wheels2DOrientationAngle(mviOrientation[size_t(wheel)]);
    const float turn = sense > 0 ? 90.0f : -90.0f;
    Wheels2DTurnOver(*this, clip, turn, end, mfRotationTime);
}

void TMinigameWheels2D::TurnWheelsToOrientation(float time)
{
    for (int wheel = 0; wheel < miWheels && size_t(wheel) < mviOrientation.size(); ++wheel) {
        const std::shared_ptr<ClipBase> clip = WheelClip(wheel);
        if (!clip)
            continue;
        const float current = Wheels2DTurnAngle(clip->GetRotation());
        const float end = Wheels2DOrientationAngle(mviOrientation[size_t(wheel)]);
        Wheels2DTurnOver(*this, clip, Wheels2DShortestTurn(current, end), end, time);
    }
}

void TMinigameWheels2D::SpinWheels(float time)
{
    const std::vector<float> delays = Wheels2DSpinDelays(time);
    const float each = delays.empty() ? 0.0f : time / 2.0f;
    for (int wheel = 0; wheel < miWheels; ++wheel) {
        const std::shared_ptr<ClipBase> clip = WheelClip(wheel);
        if (!clip || each <= 0.0f)
            continue;
        // One full turn per delay, each over half the reset time; they add up
        // on top of the turn to the orientation and end where it ends.
        for (const float delay : delays)
            Lume::QueueRotateCommand(GetCommandManager(), clip, 360.0f / each, each, delay);
    }
}

void TMinigameWheels2D::LayOutArms(bool instant, int wheels)
{
    miWheels = wheels;
    DisableInput();
    for (int arm = 1; arm <= wheels && arm <= kMostWheels; ++arm) {
        const std::shared_ptr<ClipBase> clip = FindClip(Lume::FormatString("_root.Table.Arm%d", arm));
        if (!clip)
            continue;
        const float end = Wheels2DArmAngle(arm, wheels);
        clip->SetVisible(true);
        // The new arm stands in its place at once; the others close up.
        if (instant || arm == wheels) {
            clip->SetRotation(end);
            continue;
        }
        const float current = Wheels2DTurnAngle(clip->GetRotation());
        Wheels2DTurnOver(*this, clip, Wheels2DArmTurn(current, arm, wheels), end, mfNextStageTime);
    }
    if (instant) {
        ShowWheel(wheels, true);
        SyncWheelButtons();
        EnableInput();
        return;
    }
    StartDust(wheels - 1);
    PlaySound("SOUND_WHEELS_MOVE_LOOP", 0, 1.0, true, mfNextStageTime);
    PlaySoundDelayed(mfNextStageTime, "SOUND_WHEELS_MOVE_END");
    AddCommand([this, wheels] { ShowWheel(wheels, false); }, 0.0f, mfNextStageTime);
    AddCommand(
        [this] {
            SyncWheelButtons();
            EnableInput();
            StopDust();
        },
        0.0f, mfNextStageTime + 0.01f);
    // The newly scrambled wheels turn while the arms move.
    TurnWheelsToOrientation(mfNextStageTime);
}

void TMinigameWheels2D::ShowWheel(int arm, bool instant)
{
    const std::string wheel = Lume::FormatString("_root.Table.Arm%d.Wheel", arm);
    Fade(wheel + ".WheelFader", 0.0f, false);
    if (instant)
        return;
    FireParticles(wheel + ".CreateEffect");
    SetParticlesPaused(wheel + ".CreateEffect", false);
    PlaySound("SOUND_WHEELS_WHEEL_SPAWN", 0, 1.0);
}

void TMinigameWheels2D::StartDust(int arms)
{
    for (int arm = 1; arm <= arms; ++arm)
        SetParticlesPaused(Lume::FormatString("_root.Table.Arm%d.Wheel.Dust", arm), false);
}

void TMinigameWheels2D::StopDust()
{
    for (int arm = 1; arm <= miMaxWheels; ++arm)
        SetParticlesPaused(Lume::FormatString("_root.Table.Arm%d.Wheel.Dust", arm), true);
}

void TMinigameWheels2D::SyncWheelButtons()
{
    for (const std::shared_ptr<ActiveObject>& button : mvWheelButtons)
        MoveObjectToClipPosition(button.get());
}

namespace {

// A glow's picture, when the clip holds one; its visibility and colour are the picture's.
std::shared_ptr<Lume::TImageExRenderable> Wheels2DGlowImage(const ClipBase& clip)
{
    return std::dynamic_pointer_cast<Lume::TImageExRenderable>(clip.GetContent());
}

// A glow fades in or out over this long; its visible flag follows a little before the end.
constexpr float kWheels2DGlowFade = 1.0f;
constexpr float kWheels2DGlowFlag = 0.95f;

} // namespace

void TMinigameWheels2D::UpdateGoodGlows(bool animate)
{
    for (int wheel = 0; wheel < miWheels && wheel < kMostWheels; ++wheel) {
        const std::shared_ptr<ClipBase> clip =
            FindClip(Lume::FormatString("_root.Table.Arm%d.Wheel.GoodGlow", wheel + 1));
        const std::shared_ptr<Lume::TImageExRenderable> image = clip ? Wheels2DGlowImage(*clip) : nullptr;
        if (!image)
            continue;
        const bool good = size_t(wheel) < mviOrientation.size() && mviOrientation[size_t(wheel)] == miTarget;
        // The picture is white; the target's colour tints it.
        image->SetBaseColor(Lume::Color(miTargetColor));
        if (!animate) {
            image->SetVisible(good);
            // A glow faded out before shows at full strength when set at once.
            image->GetFader()->SetAlpha(good ? 1.0f : 0.0f);
            continue;
        }
        if (good)
            image->SetVisible(true);
        QueueGoodGlowChange(wheel, image, good);
    }
}

void TMinigameWheels2D::FadeOutGoodGlows()
{
    for (int wheel = 0; wheel < miWheels && wheel < kMostWheels; ++wheel) {
        const std::shared_ptr<ClipBase> clip =
            FindClip(Lume::FormatString("_root.Table.Arm%d.Wheel.GoodGlow", wheel + 1));
        const std::shared_ptr<Lume::TImageExRenderable> image = clip ? Wheels2DGlowImage(*clip) : nullptr;
        if (!image || !image->IsVisible())
            continue;
        image->GetFader()->SetAlpha(1.0f);
        QueueGoodGlowChange(wheel, image, false);
    }
}

void TMinigameWheels2D::QueueGoodGlowChange(int wheel, const std::shared_ptr<Lume::TImageExRenderable>& image,
                                            bool show)
{
    std::array<std::shared_ptr<TCommand>, 2>& pending = mGoodGlowCommands[size_t(wheel)];
    for (std::shared_ptr<TCommand>& command : pending) {
        if (!command)
            continue;
        // Off at once: a removal alone would still let it run in the next pass.
        command->SetAlive(false);
        GetCommandManager().Remove(command);
        command.reset();
    }
    pending[0] =
        Lume::QueueFaderCommand(image->GetFader(), GetCommandManager(), show, kWheels2DGlowFade, 0.0f);
    const std::weak_ptr<Lume::TImageExRenderable> weak = image;
    pending[1] = AddCommand(
        [weak, show] {
            if (const std::shared_ptr<Lume::TImageExRenderable> glow = weak.lock())
                glow->mSetVisible(show);
        },
        0.0f, kWheels2DGlowFlag);
}
