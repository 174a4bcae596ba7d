// The bar's modes, the pause count of its timer and the tooltip.
#include "screens/MenuWidget.h"

#include "app/AppGlobals.h"
#include "app/LumeAppBase.h"
#include "clips/Clip.h"
#include "clips/ClipBase.h"
#include "clips/Scene.h"
#include "game/GamesBase.h"
#include "game/Hint.h"
#include "graphics/MemoryImage.h"
#include "scene/ImageExRenderable.h"
#include "scene/ImageRenderables.h"

#include <utility>

namespace {

// Seconds into an animated mode change: the old mode's bar gives way to the
// animation between the two, the new mode's bar comes in, and the change ends.
constexpr float kMenuModesTransitionAt = 0.4f;
constexpr float kMenuModesNewModeAt = 1.5f;
constexpr float kMenuModesFinishAt = 2.0f;
// After the finish, the commands the change queued are dropped.
constexpr float kMenuModesCleanUpAfter = 0.05f;

constexpr const char* kMenuModesHoverSound = "SND_COMMON_GUI_OVER";
// The hole highlight's sound, a tracked step of the bar.
constexpr const char* kMenuModesHighlightSound = "SND_COMMON_HIGHLIGHT";

// Hidden by HideModeClips, in this order.
constexpr const char* kMenuModesClips[] = {"_root.Progress", "_root.E",  "_root.S",  "_root.C",  "_root.I",
                                           "_root.RC",       "_root.EE", "_root.ES", "_root.SE", "_root.SS",
                                           "_root.SI",       "_root.EI", "_root.II", "_root.IS", "_root.IE"};

std::string MenuModesClip(char first, char second = '\0')
{
    std::string path = "_root.";
    path += first;
    if (second != '\0')
        path += second;
    return path;
}

// The pictures of a shown bar clip, widened ahead of the frame that draws them: a palettized
// picture with clear or translucent pixels is read as 32-bit pixels by each drawing, which widens
// it on the first.
void PrepareBarPictures(const std::shared_ptr<ClipBase>& clip)
{
    const auto shown = std::dynamic_pointer_cast<Clip>(clip);
    if (!shown || !shown->IsVisible())
        return;
    if (const auto image = std::dynamic_pointer_cast<Lume::TImageRenderable>(shown->GetContent())) {
        if (auto* const memory = dynamic_cast<Lume::MemoryImage*>(image->GetImage());
            memory != nullptr && memory->mColorTable && (memory->mHasAlpha || memory->mHasTrans))
            memory->GetBits();
    }
    for (int i = 0; i < shown->GetChildCount(); ++i)
        PrepareBarPictures(shown->GetChild(i));
}

} // namespace

void TMenuWidget::ShowModeBar(char letter)
{
    const std::string path = MenuModesClip(letter);
    ShowClip(path, true);
    if (mMenuScene)
        PrepareBarPictures(mMenuScene->FindObject(path));
}

void TMenuWidget::SetTimerBarEnabled(bool enabled)
{
    mTimerBarEnabled = enabled;
}

void TMenuWidget::SetMode(int mode)
{
    if (!mTimerBarEnabled && mode == 2)
        return;
    // A change still running paused the timer until its finish, which the
    // cancelling below drops: that pause ends here instead.
    const bool endsChange = mModeChangeRunning;
    mModeChangeRunning = false;
    mMode = mode;
    mPendingModeCallback = nullptr;
    HideModeClips();
    ShowModeBar(ModeLetter(mode));
    CancelTrackedCommands();
    if (endsChange)
        ResumeTimer();
}

void TMenuWidget::ChangeMode(int mode, Callback onDone)
{
    if (mode == mMode || (!mTimerBarEnabled && mode == 2)) {
        if (!mTimerBarEnabled)
            SetMode(0);
        if (onDone)
            onDone();
        return;
    }
    if (mModeChangeRunning) {
        // The earlier change's callback is dropped by SetMode, uncalled.
        if (onDone)
            onDone();
        SetMode(mode);
        return;
    }

    mPendingModeCallback = std::move(onDone);
    mModeChangeRunning = true;
    const char from = ModeLetter(mMode);
    const char to = ModeLetter(mode);
    HideModeClips();
    ShowClip(MenuModesClip(from), true);
    if (mMode != 0)
        PlayClipAnimation("_root.C");

    AddTrackedStep(kModeStepHideClips, kMenuModesTransitionAt);
    AddTrackedStep(kModeStepShowClip, kMenuModesTransitionAt, from, 0);
    AddTrackedStep(kModeStepPlayChange, kMenuModesTransitionAt, from, to);
    AddTrackedStep(kModeStepHideClips, kMenuModesNewModeAt);
    AddTrackedStep(kModeStepShowClip, kMenuModesNewModeAt, to, 1);
    if (mode != 0)
        AddTrackedStep(kModeStepPlayAnimation, kMenuModesNewModeAt, 1);

    PauseTimer();
    // Tracked like the steps above, so that SetMode drops it with them.
    AddTrackedStep(kModeStepFinish, kMenuModesFinishAt);

    mMode = mode;
    if (mode != 2)
        mDraining = false;
}

void TMenuWidget::RunModeStep(int step, int first, int second)
{
    // The letters come from a saved state: only the modes' own are taken.
    const auto letter = [](int value) { return value >= 0 && value < 128 ? char(value) : '\0'; };
    switch (step) {
    case kModeStepHideClips:
        HideModeClips();
        break;
    case kModeStepShowClip:
        if (letter(first) != '\0' && second != 0)
            ShowModeBar(letter(first));
        else if (letter(first) != '\0')
            ShowClip(MenuModesClip(letter(first)), false);
        break;
    case kModeStepPlayChange:
        if (letter(first) != '\0' && letter(second) != '\0')
            PlayClipAnimation(MenuModesClip(letter(first), letter(second)));
        break;
    case kModeStepPlayAnimation:
        PlayClipAnimation(first != 0 ? "_root.RC" : "_root.C");
        break;
    case kModeStepFinish:
        FinishModeChange();
        break;
    case kModeStepCancelTracked:
        CancelTrackedCommands();
        break;
    case kModeStepHighlightSound:
        if (mOwner != nullptr)
            mOwner->PlaySound(kMenuModesHighlightSound, 0, 1.0, false, 0.0f, false);
        break;
    default:
        // A number no step has (a damaged state): nothing to run.
        break;
    }
}

int TMenuWidget::GetMode() const
{
    return mMode;
}

void TMenuWidget::HideModeClips()
{
    for (const char* path : kMenuModesClips)
        ShowClip(path, false);
}

void TMenuWidget::PlayClipAnimation(const std::string& name)
{
    if (!mMenuScene)
        return;
    const std::shared_ptr<ClipBase> clip = mMenuScene->FindObject(name);
    if (!clip)
        return;
    const auto image = std::dynamic_pointer_cast<Lume::TImageExRenderable>(clip->GetContent());
    if (!image)
        return;
    clip->Show(true);
    image->SetVisible(true);
    image->PlayAnim(0);
    // Drawn from the next frame on: a bar-wide strip of cells, widened here rather than by that
    // frame's drawing.
    image->PrepareToDraw();
}

void TMenuWidget::FinishModeChange()
{
    mModeChangeRunning = false;
    // Taken before the call, which may start the next change with a callback of its own.
    Callback pending = std::move(mPendingModeCallback);
    mPendingModeCallback = nullptr;
    if (pending)
        pending();
    ResumeTimer();
    // A callback that started the next change (StartTimer turning the bar to
    // mode 2 does) leaves its commands alone: dropping them would drop that
    // change's finish too, and the timer would stay held for good.
    if (!mModeChangeRunning)
        AddTrackedStep(kModeStepCancelTracked, kMenuModesCleanUpAfter);
}

int TMenuWidget::PauseTimer()
{
    if (mPauseCount == 0)
        mPauseStart = Lume::gGameTimeSeconds - mTimerStart;
    return ++mPauseCount;
}

void TMenuWidget::ResumeTimer()
{
    if (mPauseCount <= 0)
        return;
    if (--mPauseCount == 0) {
        mTimerStart = Lume::gGameTimeSeconds - mPauseStart;
        mPauseStart = 0.0f;
    }
}

bool TMenuWidget::IsTimerPaused() const
{
    return mPauseCount > 0;
}

void TMenuWidget::ShowTooltip(const std::wstring& text)
{
    if (!text.empty()) {
        mTooltip->SetText(text);
        mTooltip->Show(kTooltipSeconds);
    }
    Lume::LumeAppBase* app = mOwner != nullptr ? mOwner->AppOrGlobal() : Lume::gApplication;
    if (app != nullptr)
        app->PlaySoundByName(kMenuModesHoverSound);
}

char TMenuWidget::ModeLetter(int mode)
{
    switch (mode) {
    case 0:
        return 'I';
    case 1:
        return 'E';
    case 2:
        return 'S';
    default:
        return ' ';
    }
}
