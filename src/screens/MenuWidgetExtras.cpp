// The bar's hint compass (recharge ring, wheels, glow), hole particles and
// question-hint pages.
#include "screens/MenuWidget.h"

#include "clips/ClipBase.h"
#include "clips/Scene.h"
#include "game/GamesBase.h"
#include "game/LoadSandbox.h"
#include "game/QuestionScreen.h"
#include "scene/Command.h"
#include "scene/Fader.h"
#include "scene/TransModifiers.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <utility>

namespace {

// Seconds of game time until the compass is ready again; one value for every bar.
float gMenuExtrasHintRecharge = 0.0f;

// A trial read of a location state leaves the recharge as it found it.
[[maybe_unused]] const bool gMenuExtrasRechargeSetAside = LoadSandbox::RegisterValue([] {
    const float saved = gMenuExtrasHintRecharge;
    return std::function<void()>([saved] { gMenuExtrasHintRecharge = saved; });
});

constexpr const char* kMenuHintSound = "SND_COMMON_HINT";
constexpr float kMenuHoleSoundDelay = 0.1f;
constexpr float kMenuHintCompassAmplitude = 20.0f;
constexpr float kMenuHintCompassFrequency = 0.5f;
// The text under the compass grows from a tenth at 5 a second for 0.2 s.
constexpr float kMenuHintTextStartScale = 0.1f;
constexpr float kMenuHintTextGrowth = 5.0f;
constexpr float kMenuHintTextGrowTime = 0.2f;
// A wheel's speed at factor 1, and how fast it slows down.
constexpr float kMenuHintWheelSpeed = 200.0f;
constexpr float kMenuHintWheelDeceleration = 0.25f;

// The share of the recharge above which segment i (0-based) of count is lit.
float MenuHintSegmentShare(int count, int i)
{
    return float(count - i) / float(count);
}

std::string MenuHintWheelName(int group, int k)
{
    return "_root.Wheel" + std::to_string(group) + "_" + std::to_string(k);
}

} // namespace

// --- Hint compass and question hints ---

void TMenuWidget::OnHintClicked()
{
    if (!mHintReady || mOwner == nullptr)
        return;
    if (!mOwner->ShowHintNow())
        return;
    PlayOwnerSound(kMenuHintSound);
    SetHintRecharge(kHintRechargeSeconds);
    ShowCompassRecharging();
}

void TMenuWidget::OnLocationHint()
{
    PlayOwnerSound(kMenuHintSound);
    SpinWheels(1, 1.0f);
}

void TMenuWidget::ResetHint()
{
    gMenuExtrasHintRecharge = 0.0f;
    ShowCompassReady();
}

void TMenuWidget::ShowCompassReady()
{
    mHintReady = true;
    ShowClip("_root.HintText", true);
    Scene* scene = mMenuScene.get();
    if (scene == nullptr)
        return;
    if (const auto glow = scene->GetObjectContentAs<Lume::TFaderInf>("_root.Compass.Glow")) {
        glow->SetLoop(true);
        glow->SetRising(true);
        glow->Restart();
    }
    if (const std::shared_ptr<ClipBase> compass = scene->FindObject("_root.Compass")) {
        // The sway starts again from where the old one left the compass.
        compass->ApplyModifier();
        auto waver = std::make_shared<TWaver>();
        waver->mfRotationAmplitude = kMenuHintCompassAmplitude;
        waver->mfRotationSpeed = kMenuHintCompassFrequency;
        compass->SetModifier(waver);
    }
    const auto reference = scene->GetObjectContentAs<Lume::TFaderInf>("_root.HintRefFader");
    const std::shared_ptr<ClipBase> text = scene->FindObject("_root.HintText");
    if (reference && text) {
        reference->SetRising(true);
        reference->Restart();
        text->SetFader(reference);
        text->SetScale(kMenuHintTextStartScale);
        if (mOwner != nullptr) {
            const std::shared_ptr<TCommand> grow = mOwner->ScaleTransform(
                text, kMenuHintTextGrowth, kMenuHintTextGrowth, kMenuHintTextGrowTime, 0.0f, false);
            // The growth lands near 1.1; the text ends at its own size.
            const std::weak_ptr<ClipBase> grown = text;
            if (grow)
                grow->AddFinishCallback([grown] {
                    if (const std::shared_ptr<ClipBase> clip = grown.lock())
                        clip->SetScale(1.0f);
                });
        }
    }
    FireParticles("_root.HintParticleA");
    SetParticlesPaused("_root.HintParticleA", false);
    for (const std::weak_ptr<Lume::TFaderInf>& weak : mSegmentFaders)
        if (const std::shared_ptr<Lume::TFaderInf> segment = weak.lock())
            segment->SetAlpha(0.0f);
}

void TMenuWidget::ShowCompassRecharging()
{
    const float recharge = gMenuExtrasHintRecharge;
    SpinWheels(1, recharge == 0.0f ? 1.0f : recharge / kHintRechargeSeconds);
    Scene* scene = mMenuScene.get();
    if (scene != nullptr) {
        if (const auto glow = scene->GetObjectContentAs<Lume::TFaderInf>("_root.Compass.Glow"))
            glow->FadeTowards(false);
        const auto reference = scene->GetObjectContentAs<Lume::TFaderInf>("_root.HintRefFader");
        const std::shared_ptr<ClipBase> text = scene->FindObject("_root.HintText");
        if (reference && text) {
            reference->SetRising(false);
            reference->Restart();
            text->SetFader(reference);
        }
        FireParticles("_root.HintParticleB");
        SetParticlesPaused("_root.HintParticleB", false);
    }
    const int count = int(mSegmentFaders.size());
    for (int i = 0; i < count; ++i) {
        const std::shared_ptr<Lume::TFaderInf> segment = mSegmentFaders[std::size_t(i)].lock();
        if (segment && MenuHintSegmentShare(count, i) <= recharge / kHintRechargeSeconds) {
            segment->SetRising(true);
            segment->Restart();
        }
    }
    mHintReady = false;
}

void TMenuWidget::SpinWheels(int group, float factor)
{
    for (int k = 1; k <= 2; ++k) {
        const std::string name = MenuHintWheelName(group, k);
        std::shared_ptr<ClipBase> wheel;
        const auto resolved = std::find_if(mWheelClips.begin(), mWheelClips.end(),
                                           [&name](const auto& entry) { return entry.first == name; });
        if (resolved != mWheelClips.end())
            wheel = resolved->second.lock();
        else if (mMenuScene)
            wheel = mMenuScene->FindObject(name);
        const auto rotator = wheel ? std::dynamic_pointer_cast<TRotator>(wheel->GetModifier()) : nullptr;
        if (!rotator)
            continue;
        rotator->mfSpeed = (k == 1 ? 1.0f : -1.0f) * factor * kMenuHintWheelSpeed;
        rotator->mfDamping = kMenuHintWheelDeceleration;
    }
}

void TMenuWidget::ShowHoleParticles(float x, float y, bool show)
{
    if (!show) {
        SetParticlesPaused("_root.HoleParticles.1", true);
        SetParticlesPaused("_root.HoleParticles.2", true);
        return;
    }
    // Tracked: a reset of the bar before it plays cancels the sound.
    AddTrackedStep(kModeStepHighlightSound, kMenuHoleSoundDelay);
    if (mMenuScene)
        if (const std::shared_ptr<ClipBase> holes = mMenuScene->FindObject("_root.HoleParticles"))
            holes->SetTranslation(x, y);
    for (const char* path : {"_root.HoleParticles.1", "_root.HoleParticles.2"}) {
        FireParticles(path);
        SetParticlesPaused(path, false);
    }
}

void TMenuWidget::LoadQuestionHints(const std::string& path, bool force, int index)
{
    // Each set is kept once given (a screen with two sets gives both).
    const bool present =
        mQuestionScreen ? mQuestionScreen->GetPage(index) != nullptr : mQuestionHints != nullptr;
    if (present && !force)
        return;
    // Loaded aside: a file that fails leaves the pages as they were.
    const std::shared_ptr<Scene> hints = Scene::Create();
    hints->SetOwner(mOwner);
    if (hints->Load(path))
        SetQuestionHints(index, hints);
}

void TMenuWidget::SetQuestionHints(int index, std::shared_ptr<Scene> hints)
{
    if (mQuestionScreen)
        mQuestionScreen->SetPage(index, hints);
    mQuestionHints = std::move(hints);
}

void TMenuWidget::HintRechargeStep()
{
    if (gMenuExtrasHintRecharge <= 0.0f && mHintReady)
        return;
    // One hundredth a tick, counted in whole hundredths: 6000 ticks empty a
    // recharge of 60 exactly (subtracting 0.01f leaves a rest and costs a tick).
    const float recharge = float(double(std::lround(double(gMenuExtrasHintRecharge) * 100.0) - 1) / 100.0);
    if (recharge <= 0.0f) {
        gMenuExtrasHintRecharge = 0.0f;
        ShowCompassReady();
        return;
    }
    gMenuExtrasHintRecharge = recharge;
    // A recharge restored by a load finds the compass still marked ready.
    if (mHintReady)
        ShowCompassRecharging();
    const int count = int(mSegmentFaders.size());
    for (int i = 0; i < count; ++i) {
        if (MenuHintSegmentShare(count, i) > recharge / kHintRechargeSeconds) {
            const std::shared_ptr<Lume::TFaderInf> segment = mSegmentFaders[std::size_t(i)].lock();
            if (segment && segment->GetAlpha() == 1.0f) {
                segment->SetRising(false);
                segment->Restart();
            }
        } else if (const std::shared_ptr<ClipBase> clip = mSegmentClips[std::size_t(i)].lock()) {
            clip->SetVisible(true);
        }
    }
}

void TMenuWidget::ResolveHintParts()
{
    mSegmentFaders.clear();
    mSegmentClips.clear();
    mWheelClips.clear();
    if (!mMenuScene)
        return;
    if (const std::shared_ptr<ClipBase> ring = mMenuScene->FindObject("_root.CompassIm.Load")) {
        const int count = ring->GetChildCount();
        for (int n = 1; n <= count; ++n) {
            mSegmentFaders.push_back(
                mMenuScene->GetObjectContentAs<Lume::TFaderInf>("_root.CompassIm.Load." + std::to_string(n)));
            mSegmentClips.push_back(ring->GetChild(n - 1));
        }
    }
    for (const int group : {1, 3})
        for (int k = 1; k <= 2; ++k) {
            const std::string name = MenuHintWheelName(group, k);
            if (const std::shared_ptr<ClipBase> wheel = mMenuScene->FindObject(name))
                mWheelClips.emplace_back(name, wheel);
        }
}

float TMenuWidget::GetHintRecharge()
{
    return gMenuExtrasHintRecharge;
}

void TMenuWidget::SetHintRecharge(float seconds)
{
    gMenuExtrasHintRecharge = seconds;
}
