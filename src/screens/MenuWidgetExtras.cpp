// The bar's timer bar and end button, hint compass, notebook icon and trophy
// pop-up. Only their places exist so far: the tick, the buttons and the game
// screens already call them, and each does nothing (or keeps its flag) until
// it is built.
#include "screens/MenuWidget.h"

#include "clips/Scene.h"
#include "game/QuestionScreen.h"

#include <limits>
#include <utility>

namespace {

// Seconds of game time until the compass is ready again; one value for every bar.
float gMenuExtrasHintRecharge = 0.0f;

} // namespace

// --- Timer bar and end button ---

void TMenuWidget::StartTimer(Callback onTimeOut, float limit)
{
    (void)onTimeOut, (void)limit;
}

void TMenuWidget::RefillTimer() {}

void TMenuWidget::SetProgress(float progress)
{
    (void)progress;
}

void TMenuWidget::RefreshProgress() {}

float TMenuWidget::GetTimeLeft() const
{
    return 0.0f;
}

void TMenuWidget::SetShowEndButtonWhenEmpty(bool show)
{
    mShowEndButtonWhenEmpty = show;
}

void TMenuWidget::SetEndButtonSkip(bool skip)
{
    (void)skip;
}

void TMenuWidget::ShowMinigameEndButton() {}

void TMenuWidget::HideMinigameEndButton(bool keepOutFlag)
{
    (void)keepOutFlag;
}

void TMenuWidget::SetRestartVisible(bool visible)
{
    (void)visible;
}

void TMenuWidget::OnEndClicked() {}

void TMenuWidget::OnRestartClicked() {}

void TMenuWidget::OnTimerRunOut() {}

void TMenuWidget::TimerStep() {}

// --- Hint compass and question hints ---

void TMenuWidget::OnHintClicked() {}

void TMenuWidget::OnLocationHint() {}

void TMenuWidget::ResetHint()
{
    gMenuExtrasHintRecharge = 0.0f;
}

void TMenuWidget::ShowCompassReady()
{
    mHintReady = true;
}

void TMenuWidget::ShowCompassRecharging()
{
    mHintReady = false;
}

void TMenuWidget::SpinWheels(int group, float factor)
{
    (void)group, (void)factor;
}

void TMenuWidget::ShowHoleParticles(float x, float y, bool show)
{
    (void)x, (void)y, (void)show;
}

void TMenuWidget::LoadQuestionHints(const std::string& path, bool force, int index)
{
    (void)path, (void)force, (void)index;
}

void TMenuWidget::SetQuestionHints(int index, std::shared_ptr<Scene> hints)
{
    if (mQuestionScreen)
        mQuestionScreen->SetPage(index, hints);
    mQuestionHints = std::move(hints);
}

void TMenuWidget::HintRechargeStep() {}

float TMenuWidget::GetHintRecharge()
{
    return gMenuExtrasHintRecharge;
}

void TMenuWidget::SetHintRecharge(float seconds)
{
    gMenuExtrasHintRecharge = seconds;
}

// --- Notebook icon and trophy pop-up ---

void TMenuWidget::OnNoteMouseEnter() {}

void TMenuWidget::OnNoteMouseLeave() {}

void TMenuWidget::OpenNoteIcon() {}

void TMenuWidget::OnNoteOpened() {}

void TMenuWidget::CloseNoteIcon() {}

void TMenuWidget::OnNoteClosed() {}

void TMenuWidget::FreezeNoteIcon(float seconds)
{
    (void)seconds;
}

void TMenuWidget::MarkNewNote()
{
    mNewNoteWaiting = true;
}

void TMenuWidget::FlyToNotebook(float x, float y)
{
    (void)x, (void)y;
}

void TMenuWidget::ShowTrophy(const std::wstring& name)
{
    (void)name;
}

void TMenuWidget::ShowTrophyPopup(bool show)
{
    (void)show;
}

void TMenuWidget::OnTrophyCatcherPressed() {}

void TMenuWidget::OnTrophyTutorialDone() {}
