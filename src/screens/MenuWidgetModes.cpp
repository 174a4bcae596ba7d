// The bar's modes, the pause count of its timer and the tooltip.
#include "screens/MenuWidget.h"

void TMenuWidget::SetTimerBarEnabled(bool enabled)
{
    mTimerBarEnabled = enabled;
}

void TMenuWidget::SetMode(int mode)
{
    mMode = mode;
}

void TMenuWidget::ChangeMode(int mode, Callback onDone)
{
    mMode = mode;
    if (onDone)
        onDone();
}

int TMenuWidget::GetMode() const
{
    return mMode;
}

void TMenuWidget::HideModeClips() {}

void TMenuWidget::PlayClipAnimation(const std::string& name)
{
    (void)name;
}

void TMenuWidget::FinishModeChange() {}

int TMenuWidget::PauseTimer()
{
    return ++mPauseCount;
}

void TMenuWidget::ResumeTimer()
{
    if (mPauseCount > 0)
        --mPauseCount;
}

bool TMenuWidget::IsTimerPaused() const
{
    return mPauseCount > 0;
}

void TMenuWidget::ShowTooltip(const std::wstring& text)
{
    (void)text;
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
