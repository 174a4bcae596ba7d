// The riddle chest's hint (one to three wrong letters fixed, each after a
// spark's spiral over its tooth), its first-time tutorial shared by the three
// chests, the end button's count-down and the empty start hint.
#include "minigames/RiddleGame.h"

#include "app/LumeAppBase.h"
#include "common/MersenneTwister.h"
#include "common/RuntimeRand.h"
#include "clips/Clip.h"
#include "clips/Scene.h"
#include "game/MenuInterface.h"
#include "game/TutorialArrow.h"
#include "scene/CommandBuilders.h"
#include "scene/ParticleRenderable.h"
#include "scene/ParticleSystem.h"
#include "scene/Path.h"
#include "scene/PathWalker.h"
#include "scene/Updatables.h"
#include "widgets/ButtonWidget.h"

#include <algorithm>

namespace {

constexpr const char* kRiddleHintParticle = "PARTICLE_ANCIENT_CHEST_HINT";

// The spark's widening spiral: half-circles of these radii, starting at these
// angles (0 ends to the right of its start, 180 to the left).
struct sRiddleHintArc {
    float radius;
    float startAngle;
};
constexpr sRiddleHintArc kRiddleHintSpiral[] = {
    {10.0f, 0.0f}, {15.0f, 180.0f}, {20.0f, 0.0f}, {25.0f, 180.0f}, {25.0f, 0.0f}};

std::wstring RiddleText(const TRiddleGame& chest, const char* key)
{
    Lume::LumeAppBase* app = chest.AppOrGlobal();
    return app != nullptr ? app->GetString(key) : std::wstring();
}

} // namespace

bool TRiddleGame::ShowHintNow()
{
    if (mbBusy)
        return false;
    GiveHint();
    return true;
}

void TRiddleGame::GiveHint()
{
    std::wstring wrong = WrongLetters();
    const size_t m = wrong.size();
    const size_t n = m <= 2 ? 1 : m <= 4 ? 2 : 3;
    Lume::RuntimeShuffle(wrong.begin(), wrong.end());
    const std::wstring chosen = wrong.substr(0, std::min(n, m));
    const bool upwards = Lume::RandomFloat(2.0f) >= 1.0f;
    size_t fixed = 0;
    for (int k = 0; k < miAnswerLength && fixed < n; ++k) {
        const int p = upwards ? k : miAnswerLength - 1 - k;
        const wchar_t shown = mLetters[0][size_t(p)];
        if (shown == mAnswer[size_t(p)] || chosen.find(shown) == std::wstring::npos)
            continue;
        HintLetter(p);
        ++fixed;
    }
}

void TRiddleGame::HintLetter(int position)
{
    if (position < 0 || position >= miAnswerLength)
        return;
    // A fix that comes due on another riddle, or while the chest is busy (a
    // click solved the riddle meanwhile), is dropped: no riddle counts twice.
    const int32_t riddle = miRiddle;
    AddCommand(
        [this, riddle, position] {
            if (riddle != miRiddle || mbBusy || position >= miAnswerLength)
                return;
            SetLetter(mAnswer[size_t(position)], position, true);
        },
        0.0f, kHintFixDelay);

    Scene* scene = mSubGame.mScene.get();
    const std::shared_ptr<ClipBase> root = scene != nullptr ? scene->GetRoot() : nullptr;
    if (!root)
        return;
    const Lume::LumeVector2 answer = scene->FindTransform("_root.Answer")->GetWorldPosition();
    const float x = answer.x + float(ToothWidth() * (AnswerOffset() + position)) + kHintSparkX;
    const float y = answer.y + kHintSparkY;
    const std::shared_ptr<Pfx::pfxParticleSystem> system = SpawnParticles(kRiddleHintParticle, x, y, false);
    if (!system)
        return;
    // The clip moves the emitter; its child draws the system.
    const std::shared_ptr<ClipBase> spark =
        root->AddChild(std::make_shared<Lume::TParticleUpdatable>(system, true), "");
    if (!spark)
        return;
    spark->AddChild(std::make_shared<Lume::TParticleRenderable>(system), "");
    spark->SetTranslation(x, y);
    const std::weak_ptr<ClipBase> weakRoot = root;
    const std::weak_ptr<ClipBase> weakSpark = spark;
    AddCommand(
        [weakRoot, weakSpark] {
            const std::shared_ptr<ClipBase> parent = weakRoot.lock();
            const std::shared_ptr<ClipBase> clip = weakSpark.lock();
            if (parent && clip)
                parent->RemoveChild(clip);
        },
        0.0f, system->GetDuration() * 0.5f);
    auto walker = std::make_shared<PathWalker>(spark->GetTransform());
    for (const sRiddleHintArc& arc : kRiddleHintSpiral)
        walker->Add(CirclePath(arc.radius, arc.startAngle, 180.0f, kHintSpiralSpeed));
    Lume::QueuePathWalkerCommand(walker, GetCommandManager(), 0.0f);
}

void TRiddleGame::TutorialStep(int step)
{
    if (ProfileHasCompleted(kTutorialName))
        return;
    switch (step) {
    case 0:
        ShowTutorialStart(
            RiddleText(*this, "ANCIENT_CHEST_TUTORIAL_1"), [this] { TutorialStep(1); }, true, true);
        break;
    case 1: {
        ShowTutorialText(RiddleText(*this, "ANCIENT_CHEST_TUTORIAL_2"), nullptr, false);
        // The first letter that turns: the tooth after the given one.
        const size_t tooth = size_t(AnswerOffset() + 1);
        if (tooth < mLetterButtons.size() && mLetterButtons[tooth])
            PointTutorialArrowAt(
                mLetterButtons[tooth].get(), [this] { TutorialStep(2); }, TutorialArrow::kNoPicture);
        break;
    }
    case 2:
        HideTutorial();
        MarkProfileCompleted(kTutorialName);
        CheckEndButton();
        break;
    default:
        break;
    }
}

void TRiddleGame::CheckEndButton()
{
    if (!ProfileHasCompleted(kTutorialName))
        return;
    if (const std::shared_ptr<TMenuIntereface>& menu = GetMenu())
        menu->StartTimer(nullptr, kEndButtonCountdown);
}

void TRiddleGame::ShowStartHint() {}
