// The bar's timer bar (fill, drain, pauses, the run-out with its particle),
// the minigame end button and the restart button.
#include "screens/MenuWidget.h"

#include "app/AppGlobals.h"
#include "clips/ClipBase.h"
#include "clips/Scene.h"
#include "game/GamesBase.h"
#include "scene/CommandBuilders.h"
#include "scene/ImageExRenderable.h"
#include "scene/Path.h"
#include "scene/PathWalker.h"
#include "scene/TransModifiers.h"
#include "scene/Updatables.h"
#include "widgets/ButtonEx.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <utility>

namespace {

constexpr const char* kMenuTimerProgressClip = "_root.Progress";
constexpr const char* kMenuTimerEndClip = "_root.MinigameEndButt.ButtonClip";
constexpr const char* kMenuTimerClickSound = "SND_COMMON_MENUCLICK";
constexpr const char* kMenuTimerRunOutEffect = "PARTICLE_COMMON_ON_TIME_END";

// Both in float: the counts of ticks to full and to empty depend on it.
constexpr float kMenuTimerFillStep = 0.01f;
// The bar's source rectangle: an empty bar shows its first 190 pixels, a full
// one all but its last 110.
constexpr float kMenuTimerEmptyWidth = 190.0f;
// The sum of the 190 pixels an empty bar shows and the 110 a full one leaves out, so that progress
// 1 gives the cell width less 110.
constexpr float kMenuTimerCutWidth = 300.0f;

// The run-out particle starts this far from the bar's corner and walks up and
// down four times.
constexpr float kMenuTimerParticleDx = 47.0f;
constexpr float kMenuTimerParticleDy = -16.0f;
constexpr float kMenuTimerParticleLeg = 60.0f;
constexpr float kMenuTimerParticleLegTime = 0.8f;

// The end button slides 54 pixels up in 0.15 s, then bounces on a damped wave;
// it goes 54 pixels down in 0.5 s.
constexpr float kMenuTimerEndUpSpeed = -360.0f;
constexpr float kMenuTimerEndUpTime = 0.15f;
constexpr float kMenuTimerEndDownSpeed = 108.0f;
constexpr float kMenuTimerEndDownTime = 0.5f;
constexpr float kMenuTimerWaveAmplitude = -30.0f;
constexpr float kMenuTimerWaveFrequency = 10.0f;
constexpr float kMenuTimerWaveDamping = 0.025f;

} // namespace

// --- Timer bar ---------------------------------------------------------------------------

void TMenuWidget::StartTimer(Callback onTimeOut, float limit)
{
    // A call during a fill is dropped whole: its callback and limit do not replace the running
    // ones.
    if (mFilling)
        return;
    // A limit of 0, below or not a number would stop the drain or make it
    // endless: the bar then runs out on its first drain tick.
    if (!(limit > 0.0f))
        limit = kTickSeconds;
    if (mTimerBarEnabled && mMode != 2) {
        // The bar must be in mode 2 before it fills, so the start is handed to the mode change as
        // its callback, with the corrected limit. When an animated change finishes, mMode is
        // already 2 and the repeated call passes this branch.
        ChangeMode(2, Bound([onTimeOut = std::move(onTimeOut), limit](TMenuWidget& bar) {
                       bar.StartTimer(onTimeOut, limit);
                   }));
        return;
    }
    // An end button that is out and not yet clicked takes precedence: it is shown again and no
    // fill starts. Once clicked, it is put away and the start goes on.
    if (mEndButtonOut) {
        if (!mEndButtonUsed) {
            ShowMinigameEndButton();
            return;
        }
        HideMinigameEndButton();
    }
    if (mTimerBarEnabled)
        ShowClip(kMenuTimerProgressClip, true);
    // Stored before the check below, so a full bar with the same limit still takes the new
    // callback although it is not filled again.
    mTimeoutCallback = std::move(onTimeOut);
    if (mTimeLimit == limit && mDisplayedFill == 1.0f)
        return;
    mFilling = true;
    mDraining = false;
    // The fill replays from zero up to the level the bar had: at 0.4 it climbs back to 0.4 in
    // about 40 ticks. An empty bar has no level to return to and fills to 1.
    mFillTarget = mDisplayedFill > 0.0f ? mDisplayedFill : 1.0f;
    mDisplayedFill = 0.0f;
    mTimeLimit = limit;
}

// Tops the bar up from its present level, unlike StartTimer, which replays from zero: from 0.4 it
// takes about 60 ticks to reach 1. The limit and the timeout callback are kept. False means that a
// fill was already running or the bar is not in mode 2.
bool TMenuWidget::RefillTimer()
{
    if (mFilling || mMode != 2)
        return false;
    if (mEndButtonOut)
        HideMinigameEndButton();
    if (mTimerBarEnabled)
        ShowClip(kMenuTimerProgressClip, true);
    mFilling = true;
    mFillTarget = 1.0f;
    mDraining = false;
    return true;
}

// One tick of the bar, either a fill step or a drain step. A pause holds back the drain but not
// the fill.
void TMenuWidget::TimerStep()
{
    const float now = Lume::gGameTimeSeconds;
    if (mFilling) {
        mDisplayedFill += kMenuTimerFillStep;
        // The start moves along with the fill, so the time left is counted from the fill's last
        // tick.
        mTimerStart = now;
        if (mDisplayedFill >= mFillTarget) {
            mDisplayedFill = mFillTarget;
            mFilling = false;
            mDraining = true;
            // While paused, mPauseStart holds the time already elapsed, which ResumeTimer
            // subtracts from the clock. The fill has just reset the start, so this becomes zero;
            // the old value would take time used before the fill off the new run.
            if (IsTimerPaused())
                mPauseStart = now - mTimerStart;
        }
        SetProgress(mDisplayedFill);
        return;
    }
    if (!mDraining || IsTimerPaused())
        return;
    // A full bar takes about limit / 0.01 ticks to empty: with a limit of 30 it loses 0.00033 a
    // tick and lasts some 3000. StartTimer stores only limits above zero, which keeps its division
    // valid.
    mDisplayedFill -= kMenuTimerFillStep / mTimeLimit;
    if (mDisplayedFill < 0.0f) {
        // Settled before the run-out calls the timeout callback: a callback that starts the timer
        // again must find an empty bar, so that the new fill aims at 1.
        mDisplayedFill = 0.0f;
        mDraining = false;
        // Drawn empty first: the run-out hides the bar, which must stay hidden.
        SetProgress(mDisplayedFill);
        OnTimerRunOut();
        return;
    }
    SetProgress(mDisplayedFill);
}

// Worked out from the clock, not from the drawn fill: a limit of 60 started at second 100 leaves
// 15 at second 145. A result that is not a number gives 0, and an infinite one is cut to the
// largest float.
float TMenuWidget::GetTimeLeft() const
{
    const float left = mTimeLimit - (Lume::gGameTimeSeconds - mTimerStart);
    if (!(left > 0.0f))
        return 0.0f;
    return std::min(left, std::numeric_limits<float>::max());
}

void TMenuWidget::SetProgress(float progress)
{
    // Written as a negated comparison so that a value that is not a number also becomes 0.
    if (!(progress > 0.0f))
        progress = 0.0f;
    progress = std::min(progress, 1.0f);
    if (!mMenuScene)
        return;
    if (const auto bar = mMenuScene->GetObjectContentAs<Lume::TImageExRenderable>(kMenuTimerProgressClip)) {
        // For a cell 800 pixels wide, progress 0 shows 190 pixels, 0.5 shows 440 and 1 shows 690.
        const float width = (float(bar->miCellWidth) - kMenuTimerCutWidth) * progress + kMenuTimerEmptyWidth;
        bar->SetSourceRect(0.0f, 0.0f, width, float(bar->miCellHeight));
    }
    if (mTimerBarEnabled)
        ShowClip(kMenuTimerProgressClip, true);
}

void TMenuWidget::RefreshProgress()
{
    SetProgress(mDisplayedFill);
    // The exact comparison with zero works because the run-out stores 0 itself rather than the
    // remainder of a subtraction.
    if (mEndButtonOut || (mDisplayedFill == 0.0f && mShowEndButtonWhenEmpty))
        ShowMinigameEndButton();
}

void TMenuWidget::SetShowEndButtonWhenEmpty(bool show)
{
    mShowEndButtonWhenEmpty = show;
}

void TMenuWidget::OnTimerRunOut()
{
    if (mTimeoutCallback) {
        // A copy: the callback may start the timer again and replace itself.
        const Callback onTimeOut = mTimeoutCallback;
        onTimeOut();
    }
    if (mOwner != nullptr) {
        mOwner->ReportMenuEvent();
        Scene* scene = mOwner->GetCurrentScene();
        const std::shared_ptr<ClipBase> root = scene != nullptr ? scene->GetRoot() : nullptr;
        const std::shared_ptr<ClipBase> bar =
            mMenuScene ? mMenuScene->FindObject(kMenuTimerProgressClip) : nullptr;
        // The effect is placed by the bar's corner and hung under the current scene's root, so it
        // is created only when both exist.
        const auto system =
            root && bar ? mOwner->CreateParticleSystem(kMenuTimerRunOutEffect, 0.0f, 0.0f) : nullptr;
        if (system) {
            const Lume::LumeVector2 corner = bar->GetWorldPosition();
            const std::shared_ptr<ClipBase> clip = root->AddChild(
                std::make_shared<Lume::TParticleControler>(system, true), kMenuTimerRunOutEffect);
            // A corner at (100, 700) puts the particle at (147, 684).
            clip->SetTranslation(corner.x + kMenuTimerParticleDx, corner.y + kMenuTimerParticleDy);
            auto walker = std::make_shared<PathWalker>(clip->GetTransform());
            // The four legs cancel out, so the particle ends where it started, after 4 * 0.8 = 3.2
            // seconds.
            for (const float leg : {kMenuTimerParticleLeg, -kMenuTimerParticleLeg, kMenuTimerParticleLeg,
                                    -kMenuTimerParticleLeg})
                walker->Add(LinePath(kMenuTimerParticleLegTime, Lume::LumeVector2(0.0f, leg)));
            Lume::QueuePathWalkerCommand(walker, mOwner->GetCommandManager(), 0.0f);
            // Weak references, so that the delayed removal keeps neither the scene's root nor the
            // clip alive, and does nothing if either is gone by then.
            const std::weak_ptr<ClipBase> weakRoot = root;
            const std::weak_ptr<ClipBase> weakClip = clip;
            mOwner->QueueDelayedCall(
                [weakRoot, weakClip] {
                    const std::shared_ptr<ClipBase> liveRoot = weakRoot.lock();
                    const std::shared_ptr<ClipBase> liveClip = weakClip.lock();
                    if (liveRoot && liveClip)
                        liveRoot->RemoveChild(liveClip);
                },
                walker->GetTotalDuration());
        }
    }
    ShowMinigameEndButton();
    ShowClip(kMenuTimerProgressClip, false);
}

// --- End button ----------------------------------------------------------------------------

void TMenuWidget::ShowMinigameEndButton()
{
    if (mEndButton)
        mEndButton->SetHitWhenHidden(true);
    // Set even when there is no clip to slide, because StartTimer, RefillTimer and RefreshProgress
    // go by this flag.
    mEndButtonOut = true;
    const std::shared_ptr<ClipBase> clip = mMenuScene ? mMenuScene->FindObject(kMenuTimerEndClip) : nullptr;
    if (!clip || mOwner == nullptr)
        return;
    // A bounce left from an earlier slide would add to this one.
    clip->SetModifier(nullptr);
    // Each slide starts from the rest position, so showing a button that is already out does not
    // push it another 54 pixels up.
    clip->SetTranslation(0.0f, 0.0f);
    mOwner->MoveTransform(clip->GetTransform(), 0.0f, kMenuTimerEndUpSpeed, kMenuTimerEndUpTime, 0.0f, false);
    auto waver = std::make_shared<TWaver>();
    waver->mfAmplitudeY = kMenuTimerWaveAmplitude;
    waver->mfSpeedY = kMenuTimerWaveFrequency;
    waver->mfDampingY = kMenuTimerWaveDamping;
    const std::weak_ptr<ClipBase> weakClip = clip;
    // The wave is attached only when the slide's time is over, and restarted then so that its
    // damping begins with the bounce.
    mOwner->QueueDelayedCall(
        [weakClip, waver] {
            if (const std::shared_ptr<ClipBase> live = weakClip.lock()) {
                waver->Restart();
                live->SetModifier(waver);
            }
        },
        kMenuTimerEndUpTime);
}

// With keepOutFlag the button slides away but still counts as out, so RefreshProgress will bring
// it back. The used mark is cleared either way.
void TMenuWidget::HideMinigameEndButton(bool keepOutFlag)
{
    if (mEndButton)
        mEndButton->SetHitWhenHidden(false);
    mEndButtonUsed = false;
    if (!keepOutFlag)
        mEndButtonOut = false;
    const std::shared_ptr<ClipBase> clip = mMenuScene ? mMenuScene->FindObject(kMenuTimerEndClip) : nullptr;
    if (clip && mOwner != nullptr)
        mOwner->MoveTransform(clip->GetTransform(), 0.0f, kMenuTimerEndDownSpeed, kMenuTimerEndDownTime, 0.0f,
                              false);
}

void TMenuWidget::OnEndClicked()
{
    PlayOwnerSound(kMenuTimerClickSound);
    if (mOwner != nullptr)
        mOwner->SkipGame();
    if (mEndButton)
        mEndButton->SetHitWhenHidden(false);
    HideMinigameEndButton();
    // Set after the hide, which clears both flags. Out and used together tell the next StartTimer
    // to go on and fill the bar instead of offering the button again.
    mEndButtonOut = true;
    mEndButtonUsed = true;
}

// The two captions share one button, so exactly one of them is asked to show.
void TMenuWidget::SetEndButtonSkip(bool skip)
{
    ShowClip("_root.MinigameEndButt.ButtonClip.SkipText", skip);
    ShowClip("_root.MinigameEndButt.ButtonClip.FinishText", !skip);
}

// --- Restart button ------------------------------------------------------------------------

void TMenuWidget::SetRestartVisible(bool visible)
{
    if (!mMenuScene || !mRestartButton)
        return;
    ShowClip("_root.ExMin", visible);
    // The hit area follows the picture, so a hidden restart button takes no clicks.
    mRestartButton->SetHitWhenHidden(visible);
}

void TMenuWidget::OnRestartClicked()
{
    // Clicks during an animated mode change are ignored, without even the click sound.
    if (mModeChangeRunning)
        return;
    PlayOwnerSound(kMenuTimerClickSound);
    if (mOwner != nullptr)
        mOwner->Reopen();
}
