// The bar's hint compass and question hints. Only their places exist so far:
// the tick, the buttons and the game screens already call them, and each does
// nothing (or keeps its flag) until it is built.
#include "screens/MenuWidget.h"

#include "clips/Scene.h"
#include "game/QuestionScreen.h"

#include <limits>
#include <utility>

namespace {

// Seconds of game time until the compass is ready again; one value for every bar.
float gMenuExtrasHintRecharge = 0.0f;

} // namespace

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
