// Location D's ambient life: the bat, the glow worm of the hall, the shadow
// that walks past the gate, the eyes in the dark corners of D2 and D3 and the
// spider of D2. Each run queues the next one itself.

#include "locations/TLocationD.h"

#include "app/LumeAppBase.h"
#include "common/Log.h"
#include "common/MersenneTwister.h"
#include "common/RuntimeRand.h"
#include "clips/Clip.h"
#include "clips/ClipBase.h"
#include "clips/Scene.h"
#include "resources/ResourceManager.h"
#include "scene/Command.h"
#include "scene/CommandBuilders.h"
#include "scene/Fader.h"
#include "scene/ImageExRenderable.h"
#include "scene/ParticleSystem.h"
#include "scene/Path.h"
#include "scene/PathWalker.h"
#include "scene/Transform.h"
#include "screens/AmbientAnimations.h"

#include <cmath>

// Drives five small timed animations, each by a method that sets up one run and then asks the
// command system to call it again after a random pause. The glow worm, the shadow and the spider
// are looked up in their scene when they are due to move, and a missing one only skips the visible
// part while the timer goes on. The eyes differ: once their images cannot be had, their chain
// ends. The shadow alone keeps its queued command in a member, which also tells its first call
// from later ones.
void TLocationD::mMakeBat()
{
    // Receives the flight's duration, so that the pause below counts from the end of the flight
    // and not from its start.
    float flight = 0.0f;
    AnimateBatFlight(*this, kBatSound, &flight, mBat);
    QueueCall(Lume::BindMember(&TLocationD::mMakeBat, this),
              flight + kBatPause + Lume::RandomFloat(kBatPause));
}

void TLocationD::mMakeGlowWorm()
{
    float next = kGlowWormPause;
    const std::shared_ptr<ClipBase> clip = mD1.mScene ? mD1.mScene->FindObject("_root.GlowWorm") : nullptr;
    const std::shared_ptr<Lume::TTransform> transform = clip ? clip->GetTransform() : nullptr;
    // An empty path would make the access to point 0 invalid, so such a run only waits for the
    // next one.
    if (transform && !mGlowWormPath.empty()) {
        transform->mTTransformSetTranslationAbsolute(mGlowWormPath[0].x, mGlowWormPath[0].y);
        auto walker = std::make_shared<PathWalker>(transform);
        for (std::size_t i = 1; i < mGlowWormPath.size(); ++i) {
            // Segments are relative steps: from (0,0) to (30,40), d is (30,40), the length 50 and
            // the radius 50 times kGlowWormRadiusFactor. The i % 2 flag alternates from one
            // segment to the next, starting with true.
            const Lume::LumeVector2 d(mGlowWormPath[i].x - mGlowWormPath[i - 1].x,
                                      mGlowWormPath[i].y - mGlowWormPath[i - 1].y);
            const float length = std::sqrt(d.x * d.x + d.y * d.y);
            walker->Add(CirclePath(d, length * kGlowWormRadiusFactor, kGlowWormSpeed, i % 2 == 1, true));
        }
        Lume::QueuePathWalkerCommand(walker, GetCommandManager(), kGlowWormStartDelay);
        // The start delay is not part of this sum, so only the pause and the random extra make up
        // for it.
        next += walker->GetTotalDuration();
    }
    QueueCall(Lume::BindMember(&TLocationD::mMakeGlowWorm, this), next + Lume::RandomFloat(10.0f));
}

void TLocationD::mMakeMovingShadow()
{
    // On the first call no command is stored, so the shadow does not walk yet and only the wait is
    // queued.
    if (mShadowCommand) {
        mShadowCommand->Stop();
        mShadowCommand.reset();
        const std::shared_ptr<ClipBase> clip = mD1.mScene ? mD1.mScene->FindObject("_root.Shadow") : nullptr;
        const std::shared_ptr<Lume::TTransform> transform = clip ? clip->GetTransform() : nullptr;
        if (transform) {
            const bool leftwards = Lume::RandomInt(2) == 0;
            const float direction = leftwards ? -1.0f : 1.0f;
            transform->SetTranslation(leftwards ? kShadowRightX : kShadowLeftX, 0.0f);
            transform->SetRotation(leftwards ? kShadowTilt : -kShadowTilt);
            const float d = Lume::RandomFloat(2.0f) + 1.0f;
            // Dividing by d while moving for d seconds keeps the distance at kShadowWalk: with d =
            // 2 the shadow goes half as fast for twice as long. The turn works the same way.
            MoveTransform(transform, kShadowWalk * direction / d, 0.0f, d, 0.0f, true);
            RotateTransform(transform, kShadowTurn * direction / d, d, 0.0f, true);
            // Step 0 satisfies the test for any positive d, so each walk has a footstep. With a
            // spacing of 0.5 and d = 1.2 they would fall at 0, 0.5 and 1.0. The spacing must be
            // positive or the loop would not end.
            for (int step = 0; float(step) * kFootstepSpacing < d; ++step)
                PlaySoundDelayed(float(step) * kFootstepSpacing, kFootstepSound, 0, 1.0);
        }
    }
    mShadowCommand = GetCommandManager().AddCall(Lume::BindMember(&TLocationD::mMakeMovingShadow, this), 0.0f,
                                                 Lume::RandomFloat(10.0f) + kShadowPause);
}

void TLocationD::mMakeEyes()
{
    // While D1 is the current subgame only the timer runs.
    if (GetCurrentSubGame() != &mD1) {
        Lume::LumeAppBase* app = AppOrGlobal();
        Lume::Image* eyes = nullptr;
        Lume::Image* glint = nullptr;
        if (app != nullptr && app->mpResourceManager && !mbEyesMissing) {
            eyes = app->mpResourceManager->GetImage(kEyesImage).GetImage();
            glint = app->mpResourceManager->GetImage(kEyesGlintImage).GetImage();
        }
        if (mbEyesMissing || eyes == nullptr || glint == nullptr) {
            if (!mbEyesMissing)
                Lume::LogFormat("Nie mogę załadować obrazków dla pEyes");
            // The flag limits the log to one line, and returning here skips the requeue at the
            // end.
            mbEyesMissing = true;
            return;
        }
        // Picks Eyes1 to Eyes3; a random 7 gives 7 % 3 + 1 = 2.
        const int n = Lume::RuntimeRand() % 3 + 1;
        Scene* scene = GetCurrentScene();
        const std::shared_ptr<Clip> clip = std::dynamic_pointer_cast<Clip>(
            scene != nullptr ? scene->FindObject("_root.Eyes" + std::to_string(n)) : nullptr);
        if (clip) {
            auto image = std::make_shared<Lume::TImageExRenderable>(eyes);
            image->Play();
            auto fader = std::make_shared<Lume::TFaderInf>(glint);
            fader->SetLoop(false);
            fader->SetRising(true);
            fader->SetEnabled(false);
            fader->SetRepeatCount(1);
            fader->SetRiseTime(kEyesGlintSeconds);
            fader->SetFallTime(kEyesGlintSeconds);
            AddCommand(Lume::BindMember(&Lume::TFaderInf::mRestart, fader), 0.0f, kEyesGlintDelay);
            // The direction is set before the restart queued for the same delay, so the animation
            // replays backwards.
            AddCommand(Lume::BindMember(&Lume::TImageExRenderable::mSetReversed, image, true), 0.0f, kEyesCloseDelay);
            AddCommand(Lume::BindMember(&Lume::TImageExRenderable::mRestartAnim, image), 0.0f, kEyesCloseDelay);
            // Clears the pair left by an earlier run, which would otherwise pile up in the clip.
            clip->RemoveAllChildren();
            clip->AddChild(std::shared_ptr<Lume::TRenderable>(image), "Img");
            clip->AddChild(std::shared_ptr<Lume::TRenderable>(fader), "Fader");
        }
    }
    // Waits 3 to 7 seconds; a random 9 gives 9 % 5 + 3 = 7.
    AddCommand(Lume::BindMember(&TLocationD::mMakeEyes, this), 0.0f, float(Lume::RuntimeRand() % 5 + 3));
}

void TLocationD::mD2PlaySpider()
{
    // Uses D2's own scene, whichever scene is current.
    Scene* scene = mD2.mScene.get();
    const std::shared_ptr<ClipBase> clip = scene != nullptr ? scene->FindObject("_root.Spider") : nullptr;
    if (const auto spider =
            clip ? std::dynamic_pointer_cast<Lume::TImageExRenderable>(clip->GetContent()) : nullptr)
        spider->Play();
    AddCommand(Lume::BindMember(&TLocationD::mD2PlaySpider, this), 0.0f,
               Pfx::RandomFloat(kSpiderPauseMin, kSpiderPauseMax));
}
