// The rotation puzzle's hint (sparks along the stage's solution path) and its
// first-time tutorial, a chain of text boxes and arrows over the board.
#include "minigames/RotateGame.h"

#include "app/LumeAppBase.h"
#include "clips/Clip.h"
#include "clips/Scene.h"
#include "game/MenuInterface.h"
#include "game/TutorialArrow.h"
#include "objects/ActiveObject.h"
#include "widgets/ButtonEx.h"
#include "widgets/ButtonWidget.h"

#include <cmath>

namespace {

constexpr float kRotateTutorialStepDelay = 0.1f;
// The reset text sits this far right of the reset area's button.
constexpr float kRotateResetTextOffset = 100.0f;
// Where the hinge text goes when the scene has no second glowing hinge.
constexpr float kRotateHingeTextFallback = 400.0f;
// The bottom arrow's distance from the screen's lower edge.
constexpr int kRotateBottomArrowLift = 60;

std::wstring RotateText(Lume::LumeAppBase* app, const char* key)
{
    return app != nullptr ? app->GetString(key) : std::wstring();
}

} // namespace

bool TRotateGame::ShowHintNow()
{
    TakeUseGamesBase::ShowHintNow();
    Scene& scene = *mSubGame.mScene;
    float delay = 0.1f;
    scene.GetVarFloat("HintDelay", delay, 0.1f);
    std::string particle;
    scene.GetVarString("HintParticle", particle, "PARTICLE_ROT_HINT");
    // A gap in the step numbers gets no spark; every present step k still
    // sparks after k delays. The largest number bounds the walk.
    const int last = mHintSteps.empty() ? 0 : mHintSteps.rbegin()->first;
    for (int step = 1; step <= last; ++step) {
        const auto found = mHintSteps.find(step);
        if (found == mHintSteps.end())
            continue;
        const int col = int(found->second.first);
        const int row = int(found->second.second);
        if (row < 0 || row >= mGrid.miHeight || col < 0 || col >= mGrid.miWidth)
            continue;
        const std::shared_ptr<Clip>& pipe = mGrid.Cell(row, col).mPipeClip;
        if (!pipe)
            continue;
        const Lume::LumeVector2 at = pipe->GetWorldPosition();
        SpawnParticlesDelayed(particle, at.x, at.y, true, float(step) * delay);
    }
    return true;
}

void TRotateGame::StopTutorial()
{
    ClearTutorialState();
    mbTutorialMode = false;
}

void TRotateGame::StartTutorial()
{
    mbTutorialMode = true;
    ShowTutorialStart(
        RotateText(AppOrGlobal(), "ROTATE_HINT_1"), [this] { TutorialPointPipe(); }, true, true);
}

void TRotateGame::TutorialPointPipe()
{
    ShowTutorialText(RotateText(AppOrGlobal(), "ROTATE_HINT_2"), nullptr, false);
    if (mFirstButton)
        PointTutorialArrowAt(
            mFirstButton.get(), [this] { TutorialAfterPipe(); }, TutorialArrow::kNoPicture);
}

void TRotateGame::TutorialAfterPipe()
{
    HideTutorial();
    AddCommand([this] { TutorialPointReset(); }, 0.0f, kRotateTutorialStepDelay);
}

void TRotateGame::TutorialPointReset()
{
    float x = 0.0f;
    float y = 0.0f;
    if (mResetArea && mResetArea->GetButton()) {
        const Lume::TPoint<int> corner = mResetArea->GetButton()->GetAbsPos();
        x = float(corner.mX);
        y = float(corner.mY);
    }
    ShowTutorialTextAt(
        RotateText(AppOrGlobal(), "ROTATE_HINT_3"), x + kRotateResetTextOffset, y,
        [this] { TutorialAfterReset(); }, true);
    mbResetLocked = true;
}

void TRotateGame::TutorialAfterReset()
{
    // The arrow's mark on the first pipe goes: it takes no click of its own
    // when the tutorial next lets a single widget take the mouse.
    if (mFirstButton)
        mFirstButton->mIsExclusiveHitTarget = false;
    mFirstButton.reset();
    HideTutorial();
    AddCommand([this] { TutorialPointHinge(); }, 0.0f, kRotateTutorialStepDelay);
}

void TRotateGame::TutorialPointHinge()
{
    float x = kRotateHingeTextFallback;
    float y = kRotateHingeTextFallback;
    if (const std::shared_ptr<ClipBase> glow =
            mSubGame.mScene->FindObject("_root.Rotate.Hinges.GlowHinge2")) {
        const Lume::LumeVector2 at = glow->GetWorldPosition();
        x = at.x;
        y = at.y;
    }
    ShowTutorialTextAt(
        RotateText(AppOrGlobal(), "ROTATE_HINT_4"), x, y, [this] { TutorialPointQuestion(); }, true);
}

void TRotateGame::TutorialPointQuestion()
{
    const std::shared_ptr<TMenuIntereface>& menu = GetMenu();
    if (const std::shared_ptr<Lume::ButtonEx> question = menu ? menu->GetQuestionButton() : nullptr) {
        PointTutorialArrowAt(question.get(), nullptr, TutorialArrow::kNoPicture);
        // The arrow only shows the button: the click that moves on closes the text.
        question->mIsExclusiveHitTarget = false;
    }
    ShowTutorialText(
        RotateText(AppOrGlobal(), "ROTATE_HINT_6"), [this] { TutorialPointBottom(); }, true);
}

void TRotateGame::TutorialPointBottom()
{
    const std::shared_ptr<TMenuIntereface>& menu = GetMenu();
    const std::shared_ptr<Lume::ButtonEx> question = menu ? menu->GetQuestionButton() : nullptr;
    HideTutorialArrow(question.get());
    Lume::LumeAppBase* app = AppOrGlobal();
    const int width = app != nullptr ? app->DrawWidth() : 0;
    const int height = app != nullptr ? app->DrawHeight() : 0;
    PointTutorialArrowAtPos(float(width / 2), float(height - kRotateBottomArrowLift));
    ShowTutorialText(
        RotateText(app, "ROTATE_HINT_7"), [this] { EndTutorial(); }, true);
}

void TRotateGame::EndTutorial()
{
    HideTutorialArrow(nullptr);
    MarkProfileCompleted(GetTypeName());
    CheckEndButton();
}
