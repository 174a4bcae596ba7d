// The bar's notebook icon (opening under the pointer, the new-note glow, the
// flight of a found point into it) and the trophy pop-up with its one-time
// tutorial.
#include "screens/MenuWidget.h"

#include "app/AppGlobals.h"
#include "app/LumeAppBase.h"
#include "common/Log.h"
#include "clips/ClipBase.h"
#include "clips/Scene.h"
#include "game/GamesBase.h"
#include "game/Hint.h"
#include "game/TutorialArrow.h"
#include "scene/BezierPath.h"
#include "scene/CommandManager.h"
#include "scene/Fader.h"
#include "scene/ImageExRenderable.h"
#include "scene/PathWalker.h"
#include "scene/TextRenderables.h"
#include "widgets/ButtonEx.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>

namespace {

constexpr const char* kMenuNotesOpenSound = "SND_COMMON_NOTEBOOK_OPEN";
constexpr const char* kMenuNotesTrophySound = "SND_COMMON_NEW_TROPHY";
constexpr const char* kMenuNotesTrophyCompleted = "Trophy";
constexpr float kMenuNotesOpenTime = 1.2f;
constexpr float kMenuNotesCloseTime = 0.7f;
// The leave handling runs this long after a freeze ends.
constexpr float kMenuNotesAfterFreeze = 0.01f;
// A found point flies at 512 pixels a second, for 0.5 to 1200 pixels.
constexpr float kMenuNotesFlightSpeed = 512.0f;
constexpr float kMenuNotesShortestFlight = 0.5f;
constexpr float kMenuNotesLongestFlight = 1200.0f;
// Where the particles fly when the scene has no icon.
constexpr float kMenuNotesDefaultTargetX = 110.0f;
constexpr float kMenuNotesDefaultTargetY = 730.0f;
// The pop-up stays at least this long before a click closes it.
constexpr float kMenuNotesTrophyMinTime = 1.0f;

// The notebook icon's timed steps, queued on the owner by number so that a
// saved state holds them (GamesBase::QueueMenuNotesStep); a bar made again
// does not take the steps of the one before.
enum MenuNotesStep {
    kNotesStepOpened = 0,
    kNotesStepClosed = 1,
    kNotesStepUnfreeze = 2,
    kNotesStepLeave = 3,
    kNotesStepPauseParticleA = 4,
    kNotesStepPauseParticleB = 5,
    kNotesStepOpen = 6,
};

const char* const kNotesParticles[2] = {"_root.ObsParticleA", "_root.ObsParticleB"};

} // namespace

// --- Notebook icon -------------------------------------------------------------------------

void TMenuWidget::OnNoteMouseEnter()
{
    Lume::LumeAppBase* app = mOwner != nullptr ? mOwner->AppOrGlobal() : Lume::gApplication;
    ShowTooltip(app != nullptr ? app->GetString("COMMON_NOTE") : std::wstring());
    mPointerOverNote = true;
    OpenNoteIcon();
}

void TMenuWidget::OnNoteMouseLeave()
{
    mTooltip->Hide(false);
    mPointerOverNote = false;
    CloseNoteIcon();
}

void TMenuWidget::OpenNoteIcon()
{
    if (mNoteAnimating || mNoteOpen || mNoteFrozen)
        return;
    mNoteOpen = true;
    mNoteAnimating = true;
    PlayOwnerSound(kMenuNotesOpenSound);
    ShowClip("_root.Note", false);
    ShowClip("_root.NoteFader", false);
    ShowClip("_root.NoteClosed", false);
    PlayClipAnimation("_root.NoteOpen");
    if (mOwner != nullptr)
        mOwner->QueueMenuNotesStep(kNotesStepOpened, kMenuNotesOpenTime);
}

void TMenuWidget::OnNoteOpened()
{
    mNoteOpen = true;
    mNoteAnimating = false;
    if (!mPointerOverNote)
        CloseNoteIcon();
}

void TMenuWidget::CloseNoteIcon()
{
    if (mNoteAnimating || !mNoteOpen || mNoteFrozen)
        return;
    mNoteOpen = false;
    mNoteAnimating = true;
    PlayOwnerSound(kMenuNotesOpenSound);
    ShowClip("_root.NoteOpen", false);
    PlayClipAnimation("_root.NoteClosed");
    if (mOwner != nullptr)
        mOwner->QueueMenuNotesStep(kNotesStepClosed, kMenuNotesCloseTime);
}

void TMenuWidget::OnNoteClosed()
{
    mNoteOpen = false;
    mNoteAnimating = false;
    ShowClip("_root.Note", true);
    ShowClip("_root.NoteOpen", !mNewNoteWaiting);
    ShowClip("_root.NoteFader", mNewNoteWaiting);
    ShowClip("_root.NoteClosed", false);
    if (mMenuScene) {
        if (const auto opening = mMenuScene->GetObjectContentAs<Lume::TImageExRenderable>("_root.NoteOpen")) {
            opening->PlayAnim(0);
            opening->StopAnim();
        }
    }
    if (mPointerOverNote)
        OpenNoteIcon();
}

void TMenuWidget::FreezeNoteIcon(float seconds)
{
    mNoteFrozen = true;
    if (mOwner == nullptr)
        return;
    mOwner->QueueMenuNotesStep(kNotesStepUnfreeze, seconds);
    mOwner->QueueMenuNotesStep(kNotesStepLeave, seconds + kMenuNotesAfterFreeze);
}

void TMenuWidget::MarkNewNote()
{
    mNewNoteWaiting = true;
    ShowClip("_root.NoteFader", true);
    ShowClip("_root.NoteOpen", false);
}

float TMenuWidget::NoteFlightTime(float distance)
{
    if (!(distance > kMenuNotesShortestFlight))
        distance = kMenuNotesShortestFlight;
    return std::min(distance, kMenuNotesLongestFlight) / kMenuNotesFlightSpeed;
}

void TMenuWidget::FlyToNotebook(float x, float y)
{
    if (!mMenuScene || mOwner == nullptr)
        return;
    SetParticlesPaused("_root.ObsParticleA", false);
    SetParticlesPaused("_root.ObsParticleB", false);
    float tx = kMenuNotesDefaultTargetX;
    float ty = kMenuNotesDefaultTargetY;
    if (const std::shared_ptr<ClipBase> icon = mMenuScene->FindObject("_root.Note")) {
        const Lume::LumeVector2 at = icon->GetWorldPosition();
        tx = at.x;
        ty = at.y;
    }
    const float m = std::min((tx - x) / 2.0f, (y - ty) / 2.0f);
    const float flight = NoteFlightTime(std::hypot(tx - x, ty - y));
    const Lume::LumeVector2 controls[2][4] = {
        {{x, y}, {x, y - m}, {tx - m, ty}, {tx, ty}},
        {{x, y}, {x + m, y}, {tx, ty + m}, {tx, ty}},
    };
    const char* const* particles = kNotesParticles;
    for (int which = 0; which < 2; ++which) {
        const std::shared_ptr<ClipBase> clip = mMenuScene->FindObject(particles[which]);
        if (!clip)
            continue;
        clip->SetTranslationAbsolute(x, y);
        cBezierPath path;
        for (const Lume::LumeVector2& point : controls[which])
            path.AddPoint(point);
        // The walk moves by differences from where the path starts: the clip already stands there.
        path.SetOffset(Lume::LumeVector2(-x, -y));
        path.SetDuration(flight);
        auto walker = std::make_shared<PathWalker>(clip->GetTransform());
        walker->Add(path);
        // A command the owner's state does not save: a saved walk would write
        // this bar's clips, reached from below, into the owner's state, which
        // then cannot be read back. A loaded bar is made again with the
        // particles at rest; the flight's end steps are saved.
        mOwner->GetCommandManager().Add(std::make_shared<TCommand>(
            std::function<void(float)>([walker](float dt) { walker->mUpdate(dt); }), walker->GetTotalDuration(),
            0.0f, false));
    }
    mOwner->QueueMenuNotesStep(kNotesStepPauseParticleA, flight);
    mOwner->QueueMenuNotesStep(kNotesStepPauseParticleB, flight);
    mOwner->QueueMenuNotesStep(kNotesStepOpen, flight);
}

void TMenuWidget::RunNotesStep(int step)
{
    switch (step) {
    case kNotesStepOpened:
        OnNoteOpened();
        break;
    case kNotesStepClosed:
        OnNoteClosed();
        break;
    case kNotesStepUnfreeze:
        mNoteFrozen = false;
        break;
    case kNotesStepLeave:
        OnNoteMouseLeave();
        break;
    case kNotesStepPauseParticleA:
    case kNotesStepPauseParticleB:
        SetParticlesPaused(kNotesParticles[step - kNotesStepPauseParticleA], true);
        break;
    case kNotesStepOpen:
        OpenNoteIcon();
        break;
    default:
        // A number no step has (a damaged state): nothing to run.
        break;
    }
}

// --- Trophy pop-up -------------------------------------------------------------------------

void TMenuWidget::ShowTrophy(const std::wstring& name)
{
    if (mMenuScene) {
        if (const auto text =
                mMenuScene->GetObjectContentAs<Lume::TRenderableString>("_root.Trophy.TrophyName"))
            text->SetText(name);
    }
    ShowTrophyPopup(true);
}

void TMenuWidget::ShowTrophyPopup(bool show)
{
    if (!mMenuScene || !mCatcherB || mTrophyPopupShown == show)
        return;
    if (const auto fader = mMenuScene->GetObjectContentAs<Lume::TFader>("_root.ControlFader")) {
        if (const auto cycling = std::dynamic_pointer_cast<Lume::TFaderInf>(fader)) {
            cycling->SetRising(show);
            cycling->Restart();
        } else {
            // A plain fader has no phases: it stands at the end of the fade at once.
            fader->SetAlpha(show ? 1.0f : 0.0f);
        }
    }
    if (!show) {
        ResumeTimer();
        mTrophyMinTime = 0.0f;
        if (mOwner != nullptr)
            mOwner->PopShownNotice();
    } else {
        PauseTimer();
        mTrophyMinTime = kMenuNotesTrophyMinTime;
        PlayOwnerSound(kMenuNotesTrophySound);
        ShowClip("_root.Trophy.Frame1", true);
        Lume::LogFormat("TROPHY INFO !! - ms %d , %f ", Lume::gGameTimeMs, double(Lume::gGameTimeSeconds));
        if (mOwner != nullptr) {
            mOwner->ReopenMajorHint();
            ReturnHeldItem();
        }
        ShowClip("_root.Trophy", true);
    }
    mCatcherB->SetHitWhenHidden(show);
    if (show)
        BringToFront(mCatcherB.get());
    mTrophyPopupShown = show;
    if (mTrophyTutorialPending && mOwner != nullptr)
        mTrophyTutorialPending = !mOwner->ProfileHasCompleted(kMenuNotesTrophyCompleted);
    if (show && mTrophyTutorialPending && mTrophiesButton && mOwner != nullptr) {
        mCatcherB->SetHitWhenHidden(false);
        ShowClip("_root.Trophy.Frame1", false);
        mTrophiesButton->mIsExclusiveHitTarget = true;
        // The screen drops messages while a pop-up is up; this one is the tutorial's own text.
        mTrophyPopupShown = false;
        mOwner->ShowTutorialText(mMenuScene->GetWString("TrophyTutorial", std::wstring()), nullptr, false);
        mTrophyPopupShown = true;
        mOwner->PointTutorialArrowAt(mTrophiesButton.get(), Bound(&TMenuWidget::OnTrophyTutorialDone),
                                     TutorialArrow::kNoPicture);
        mTrophiesButton->SetHitWhenHidden(true);
        mTrophyMinTime = 0.0f;
    }
}

void TMenuWidget::OnTrophyCatcherPressed()
{
    if (mTrophyMinTime <= 0.0f)
        ShowTrophyPopup(false);
}

void TMenuWidget::OnTrophyTutorialDone()
{
    if (mTrophiesButton)
        mTrophiesButton->mIsExclusiveHitTarget = false;
    if (mOwner != nullptr) {
        mOwner->HideTutorial();
        mOwner->MarkProfileCompleted(kMenuNotesTrophyCompleted);
    }
    mTrophyTutorialPending = false;
}
