// The hidden matching screen's tutorial, its end-button check, the points of a
// found pair and the effects that carry the pair to the stage counter.
#include "minigames/HiddenMatching.h"

#include "app/LumeAppBase.h"
#include "clips/Clip.h"
#include "clips/Scene.h"
#include "game/MenuInterface.h"
#include "game/TutorialArrow.h"
#include "resources/ResourceManager.h"
#include "scene/CommandBuilders.h"
#include "scene/ImageExRenderable.h"
#include "scene/ParticleSystem.h"
#include "scene/Path.h"
#include "scene/PathWalker.h"
#include "scene/Updatables.h"
#include "widgets/ButtonWidget.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace {

constexpr const char* kHiddenMatchParticle = "PARTICLE_HIDDEN_EL_CHEST_MATCH";
constexpr const char* kHiddenPointsParticle = "PARTICLE_HIDDEN_EL_CHEST_POINTS";
constexpr const char* kHiddenCounterParticle = "PARTICLE_HIDDEN_EL_CHEST_COUNTER";
constexpr const char* kHiddenPlateImageId = "IMAGE_MINIGAME_HIDDENMATCHINGELEMENTS_GOLDEN_PLATE";
// The points fly to the counter in this long.
constexpr float kHiddenPointsFlight = 1.5f;

// HiddenCounterPath(2) gives "_root.StageCounter.2"; callers append ".image" or ".particle" to
// reach the parts below the counter.
std::string HiddenCounterPath(int counter)
{
    return "_root.StageCounter." + std::to_string(counter);
}

} // namespace

// Each step arms the next one through a callback: the arrow's click leads to step 2, a checked
// pair to step 3, and the closed texts to steps 4 and 5. Only step 3 reads matched. Once the
// profile is marked, every call returns at once, so a late callback does nothing.
void HiddenMatchingElements::RunTutorial(int step, bool matched)
{
    if (ProfileHasCompleted(kTypeName))
        return;
    Lume::LumeAppBase* app = AppOrGlobal();
    // Without an app the text is empty, but the steps still run.
    const auto text = [app](const char* id) { return app != nullptr ? app->GetString(id) : std::wstring(); };
    switch (step) {
    case 0:
    case 1: {
        // The arrow goes to element 0, the first cell of the walk (line 0,
        // column 0), unless a pair found before this step holds it: a found
        // cell takes no click, and the arrow lets no other cell take one. A
        // board still to be built (or of no cell, or every pair found) is
        // waited for.
        const int target = FirstClickableElement();
        // The negative test must come first, as the index is cast to an unsigned type for the
        // element lookup.
        if (target < 0 || !mvElements[std::size_t(target)]->mButton) {
            // The retry enters as step 1, which shares its code with step 0, so the profile and
            // the board are both checked afresh each time.
            AddCommand([this] { RunTutorial(1, false); }, 0.0f, 0.1f);
            return;
        }
        ShowTutorialText(text("HIDDEN_MATCH_EL_TUTORIAL_2"), nullptr, false);
        PointTutorialArrowAt(
            mvElements[std::size_t(target)]->mButton.get(), [this] { RunTutorial(2, false); },
            TutorialArrow::kNoPicture);
        break;
    }
    case 2:
        // The step waits here for the player; the result of the check travels to step 3 as its
        // matched argument and picks the text there.
        mOnPairChecked = [this](bool pairMatched) { RunTutorial(3, pairMatched); };
        ShowTutorialText(text("HIDDEN_MATCH_EL_TUTORIAL_3"), nullptr, false);
        break;
    case 3:
        // Dropped so that later pair checks do not bring step 3 back.
        mOnPairChecked = nullptr;
        HideTutorial();
        ShowTutorialText(
            text(matched ? "HIDDEN_MATCH_EL_TUTORIAL_4" : "HIDDEN_MATCH_EL_TUTORIAL_5"),
            [this] { RunTutorial(4, false); }, true);
        break;
    case 4: {
        const std::shared_ptr<ClipBase> counter = mScene ? mScene->FindObject(HiddenCounterPath(1)) : nullptr;
        const Lume::LumeVector2 at = counter ? counter->GetWorldPosition() : Lume::LumeVector2(0.0f, 0.0f);
        ShowTutorialTextAt(L"", at.x, at.y, nullptr, false);
        ShowTutorialText(
            text("HIDDEN_MATCH_EL_TUTORIAL_6"), [this] { RunTutorial(5, false); }, true);
        break;
    }
    case 5:
        // The mark has to come before CheckEndButton, which returns without starting the countdown
        // while the profile is unmarked.
        MarkProfileCompleted(kTypeName);
        CheckEndButton();
        break;
    default:
        break;
    }
}

// Starts the menu's countdown only for a profile that has completed this tutorial; without a menu
// nothing happens.
void HiddenMatchingElements::CheckEndButton()
{
    if (!ProfileHasCompleted(kTypeName))
        return;
    if (const std::shared_ptr<TMenuIntereface> menu = GetMenu())
        menu->StartTimer(nullptr, kEndButtonCountdown);
}

// Swaps the symbol and plate of both cells for fading images, then hands over to PlayPointsEffect
// when the longer particle system has run out: systems of 0.8 and 1.2 s give a delay of 1.2 s. If
// none could be made the delay is 0. An index out of range skips that cell only.
void HiddenMatchingElements::PlayMatchEffect(int first, int second, int stage)
{
    float duration = 0.0f;
    Lume::Image* plate = nullptr;
    if (Lume::LumeAppBase* app = AppOrGlobal(); app != nullptr && app->mpResourceManager)
        plate = app->mpResourceManager->GetImage(kHiddenPlateImageId).GetImage();
    for (const int index : {first, second}) {
        if (index < 0 || index >= int(mvElements.size()))
            continue;
        const Element& element = *mvElements[std::size_t(index)];
        // Only the hole of a found pair's cells stays.
        if (element.mSymbol) {
            const std::shared_ptr<Lume::TFader> symbolFade =
                FadeRenderable(GetSymbolImage(element.miKind), 0.0f, 1.0f, 0.0f, 1.0f, 1.0f, nullptr);
            element.mSymbol->SetContent(std::make_shared<Lume::TImageExRenderable>(symbolFade));
            if (const std::shared_ptr<Pfx::pfxParticleSystem> system =
                    CreateParticleSystem(kHiddenMatchParticle, 0.0f, 0.0f)) {
                element.mSymbol->AddChild(std::make_shared<Lume::TParticleControler>(system, true), "");
                duration = std::max(duration, system->GetDuration());
            }
        }
        if (element.mPlate) {
            const std::shared_ptr<Lume::TFader> plateFade =
                FadeRenderable(plate, 0.0f, 1.0f, 0.0f, 1.0f, 1.0f, nullptr);
            element.mPlate->SetContent(std::make_shared<Lume::TImageExRenderable>(plateFade));
        }
    }
    // The stage is captured by value, so the points and the counter belong to the stage passed in,
    // even if miStage moves on during the effect.
    AddCommand([this, first, second, stage] { PlayPointsEffect(first, second, stage); }, 0.0f, duration);
}

void HiddenMatchingElements::PlayPointsEffect(int first, int second, int stage)
{
    // Stage 0 leads to counter 1, any other stage to counter 2.
    const int counter = stage == 0 ? 1 : 2;
    const std::shared_ptr<ClipBase> target =
        mScene ? mScene->FindObject(HiddenCounterPath(counter)) : nullptr;
    const Lume::LumeVector2 at = target ? target->GetWorldPosition() : Lume::LumeVector2(0.0f, 0.0f);
    const std::string image = HiddenCounterPath(counter) + ".image";
    // The counter's image blinks three times: on at 0.5, 1.0 and 1.5 s, off at 0.8, 1.3 and 1.8 s.
    for (const float shown : {0.5f, 1.0f, 1.5f}) {
        SetVisibleDelayed(image, true, shown);
        SetVisibleDelayed(image, false, shown + 0.3f);
    }
    // Comes after the last hide at 1.8 s, so the counters of stages already passed do not stay
    // dark.
    AddCommand([this] { ShowStageCounters(); }, 0.0f, 2.0f);
    const std::shared_ptr<ClipBase> root = mScene ? mScene->FindObject("_root") : nullptr;
    // Keeps its default when no particle can be flown, so the reward below is still given.
    float flight = kHiddenPointsFlight;
    for (const int index : {first, second}) {
        if (index < 0 || index >= int(mvElements.size()) || !root)
            continue;
        const Element& element = *mvElements[std::size_t(index)];
        const Lume::LumeVector2 from = GetCellPosition(element.miCol, element.miLine);
        const std::shared_ptr<Pfx::pfxParticleSystem> system =
            CreateParticleSystem(kHiddenPointsParticle, 0.0f, 0.0f);
        if (!system)
            continue;
        const std::shared_ptr<ClipBase> clip =
            root->AddChild(std::make_shared<Lume::TParticleControler>(system, true), "");
        if (!clip)
            continue;
        clip->SetTranslation(from.x, from.y);
        // An arc to the counter, clockwise, the shorter way round.
        const Lume::LumeVector2 to(at.x - from.x, at.y - from.y);
        // A circle through both ends needs a radius of at least half their distance; the extra 100
        // makes the arc flatter than a half circle. With to = (600, 800) the distance is 1000 and
        // the radius 600.
        const float radius = std::sqrt(to.x * to.x + to.y * to.y) / 2.0f + 100.0f;
        auto walker = std::make_shared<PathWalker>(clip->GetTransform());
        walker->Add(CirclePath(kHiddenPointsFlight, to, radius, true, true));
        flight = walker->GetTotalDuration();
        Lume::QueuePathWalkerCommand(walker, GetCommandManager(), 0.0f);
        // The points have arrived: the reward's burst takes their place.
        const std::weak_ptr<ClipBase> weakRoot = root;
        // Weak references keep the queued command from holding the clips alive; if either is gone
        // by then, there is nothing to remove.
        const std::weak_ptr<ClipBase> weakClip = clip;
        AddCommand(
            [weakRoot, weakClip] {
                const std::shared_ptr<ClipBase> parent = weakRoot.lock();
                const std::shared_ptr<ClipBase> points = weakClip.lock();
                if (parent && points)
                    parent->RemoveChild(points);
            },
            0.0f, flight);
    }
    // Queued once, outside the loop, so a pair is rewarded once and not per cell.
    AddCommand([this, at, stage] { GiveMatchReward(at, stage); }, 0.0f, flight);
}

void HiddenMatchingElements::GiveMatchReward(const Lume::LumeVector2& position, int stage)
{
    // The multiplier grows with the stage: a variable of 50 gives 100 points in stage 0 and 150 in
    // stage 1.
    if (Lume::LumeAppBase* app = AppOrGlobal())
        AddPoints(app->GetVariableInt(kPointsVariable) * (stage + 2));
    SpawnSceneParticle(kHiddenMatchParticle, position.x, position.y);
}

void HiddenMatchingElements::ShowStageCounters()
{
    // Covers the counters from 1 to miStage, capped at kLevelCount; with miStage 0 none is lit.
    for (int k = 1; k <= miStage && k <= kLevelCount; ++k) {
        const std::string path = HiddenCounterPath(k);
        SetVisible(path + ".image", true);
        // The second show brings the image back if a hide queued by another pair's blinking falls
        // within that second.
        SetVisibleDelayed(path + ".image", true, 1.0f);
        if (const std::shared_ptr<ClipBase> particle =
                mScene ? mScene->FindObject(path + ".particle") : nullptr)
            if (const std::shared_ptr<Pfx::pfxParticleSystem> system =
                    CreateParticleSystem(kHiddenCounterParticle, 0.0f, 0.0f))
                particle->AddChild(std::make_shared<Lume::TParticleControler>(system, true), "");
    }
}
