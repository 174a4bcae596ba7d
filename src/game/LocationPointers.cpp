// The minigame pointers and location arrows of a take-and-use screen: the
// placing and sliding they share, and the screen's services that make them.
#include "game/LocationPointers.h"

#include "clips/ClipBase.h"
#include "clips/Scene.h"
#include "game/ChangeLocationPtr.h"
#include "game/MinigamePointer.h"
#include "game/TakeUseGamesBase.h"
#include "registry/BoundCalls.h"
#include "scene/Command.h"
#include "scene/TransModifiers.h"

#include <boost/serialization/shared_ptr.hpp>

namespace {

const Lume::nsFunctionInfo::cFunctionInfo<void (LocationPointers::cSlideBounce::*)()>
    gSlideBounceInfo("cSlideBounce::mBounce", &LocationPointers::cSlideBounce::mBounce);

} // namespace

namespace LocationPointers {

std::shared_ptr<ClipBase> PlaceLibraryCopy(Scene& scene, const std::string& placeholderPath,
                                           const std::shared_ptr<ClipBase>& placeholder,
                                           const std::shared_ptr<ClipBase>& library)
{
    const Lume::LumeTransform2D placeholderWorld = placeholder->GetWorldTransform();
    const std::shared_ptr<ClipBase> placed =
        scene.PlaceClipCopy(placeholderPath, library, placeholder->GetName(), false);
    if (!placed)
        return nullptr;
    Lume::LumeTransform2D parent;
    parent = placed->GetParentTransform() * placeholderWorld;
    placed->SetParentTransform(parent);
    return placed;
}

void CancelSlide(TakeUseGamesBase& owner, std::shared_ptr<TCommand>& slide)
{
    if (!slide)
        return;
    // The move is queued untracked (it is saved with the screen's queue): when
    // the owner's cancel does not know it, it is stopped here, and the queue
    // drops it in its next pass without running its end.
    if (!owner.CancelCommand(slide))
        slide->SetAlive(false);
    slide.reset();
}

std::shared_ptr<TCommand> StartSlide(TakeUseGamesBase& owner, std::shared_ptr<TCommand>& running,
                                     const std::shared_ptr<ClipBase>& clip, const Lume::LumeVector2& rest)
{
    const bool interrupted = running && !running->IsFinished();
    CancelSlide(owner, running);
    if (!clip)
        return nullptr;
    // A slide cut short would leave the clip where it stopped, and the new
    // one would end that far from its place: it starts from its place again.
    if (interrupted)
        clip->SetTranslation(rest.x, rest.y);
    const std::shared_ptr<Lume::TTransform> transform = clip->GetTransform();
    transform->Translate(0.0f, kSlideDrop);
    std::shared_ptr<TCommand> slide =
        owner.MoveTransform(transform, 0.0f, kSlideSpeed, kSlideTime, 0.0f, true);
    slide->AddFinishCallback(Lume::BindMember(&cSlideBounce::mBounce, std::make_shared<cSlideBounce>(clip)));
    return slide;
}

void StartBounce(const std::shared_ptr<ClipBase>& clip)
{
    if (!clip)
        return;
    auto waver = std::make_shared<TWaver>();
    waver->mfAmplitudeY = -40.0f;
    waver->mfSpeedY = 10.0f;
    waver->mfDampingY = 0.01f;
    waver->Restart();
    clip->SetModifier(waver);
}

} // namespace LocationPointers

// --- The screen's services --------------------------------------------------------------

std::shared_ptr<MinigamePointer>
TakeUseGamesBase::CreateMinigamePointer(const char* name, std::shared_ptr<BaseObject> target, bool enable)
{
    auto pointer = std::make_shared<MinigamePointer>(GetSharedThis(), name);
    if (!pointer->Init(std::move(target), enable))
        return nullptr;
    return pointer;
}

std::shared_ptr<MinigamePointer>
TakeUseGamesBase::CreateMinigamePointerWithHandler(const char* name, std::function<void()> handler,
                                                   bool enable)
{
    auto pointer = std::make_shared<MinigamePointer>(GetSharedThis(), name);
    if (!pointer->InitWithHandler(std::move(handler), enable))
        return nullptr;
    return pointer;
}

std::shared_ptr<ChangeLocationPtr>
TakeUseGamesBase::CreateChangeLocationPtr(const char* name, const char* libraryClip, const char* sound,
                                          std::shared_ptr<BaseObject> arrowObject, bool enable)
{
    auto arrow = std::make_shared<ChangeLocationPtr>(GetSharedThis(), name, libraryClip, sound);
    if (!arrow->Init(std::move(arrowObject), enable))
        return nullptr;
    return arrow;
}
