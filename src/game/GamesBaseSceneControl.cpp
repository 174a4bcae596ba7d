// GamesBase: particle effects placed on named scene objects, the registered
// form of SetVisible, the scene operations run after a delay, and the
// registered steps that the screen's saved commands hold.
#include "game/GamesBase.h"

#include "clips/ClipBase.h"
#include "app/LumeAppBase.h"
#include "clips/Scene.h"
#include "game/MenuInterface.h"
#include "registry/Binders.h"
#include "registry/BoundCalls.h"
#include "registry/FunctionInfo.h"
#include "scene/Command.h"
#include "scene/ParticleSystem.h"
#include "scene/Updatables.h"

namespace {

// Lets the screen's operations on scene objects, sounds, messages and the menu run later as
// commands. The constants here register a member under a text name during static initialisation,
// and the delayed methods further down bind such members with their arguments. A bound step takes
// plain values such as paths and numbers, and finds its object when it runs, not when it is
// queued. Steps for the menu also carry a generation number, so those queued for an earlier menu
// do nothing. The particle methods share one lookup that accepts a missing scene.
const Lume::nsFunctionInfo::cFunctionInfo<bool (GamesBase::*)(std::string, bool)>
    gEnableImageInfo("GamesBase::mEnableImageC", &GamesBase::mEnableImageC);
// The void twin of mEnableImageC has its own entry; SetVisibleDelayed binds this one, as a command
// has no use for the result.
const Lume::nsFunctionInfo::cFunctionInfo<void (GamesBase::*)(std::string, bool)>
    gSetObjectVisibleInfo("GamesBase::mSetObjectVisible", &GamesBase::mSetObjectVisible);
const Lume::nsFunctionInfo::cFunctionInfo<void (GamesBase::*)(std::string, float, bool)>
    gFadeObjectInfo("GamesBase::mFadeObject", &GamesBase::mFadeObject);
const Lume::nsFunctionInfo::cFunctionInfo<void (GamesBase::*)(std::string, bool)>
    gSetParticlesPausedInfo("GamesBase::mSetParticlesPaused", &GamesBase::mSetParticlesPaused);
// The string and the member pointer are written separately throughout this list, so a renamed
// member needs both changed together.
const Lume::nsFunctionInfo::cFunctionInfo<void (GamesBase::*)(std::string, std::string)>
    gAttachParticlesInfo("GamesBase::mAttachParticles", &GamesBase::mAttachParticles);
const Lume::nsFunctionInfo::cFunctionInfo<void (GamesBase::*)(std::string)>
    gFireParticlesInfo("GamesBase::mFireParticles", &GamesBase::mFireParticles);
const Lume::nsFunctionInfo::cFunctionInfo<void (GamesBase::*)(std::string, std::string)>
    gSpawnParticlesAtObjectInfo("GamesBase::mSpawnParticlesAtObject", &GamesBase::mSpawnParticlesAtObject);
const Lume::nsFunctionInfo::cFunctionInfo<void (GamesBase::*)()> gCloseMessagesInfo("GamesBase::mCloseMessages",
                                                                                   &GamesBase::mCloseMessages);
const Lume::nsFunctionInfo::cFunctionInfo<void (GamesBase::*)()>
    gCloseTutorialBoxInfo("GamesBase::mCloseTutorialBox", &GamesBase::mCloseTutorialBox);
const Lume::nsFunctionInfo::cFunctionInfo<void (GamesBase::*)()> gHideHintAndMenuInfo("GamesBase::mHideHintAndMenu",
                                                                                     &GamesBase::mHideHintAndMenu);
const Lume::nsFunctionInfo::cFunctionInfo<void (GamesBase::*)(std::string)>
    gPlaySoundNamedInfo("GamesBase::mPlaySoundNamed", &GamesBase::mPlaySoundNamed);
const Lume::nsFunctionInfo::cFunctionInfo<void (GamesBase::*)(int, int, float, bool, float, bool)>
    gPlaySoundByIdInfo("GamesBase::mPlaySoundById", &GamesBase::mPlaySoundById);
const Lume::nsFunctionInfo::cFunctionInfo<void (GamesBase::*)()>
    gPushWaitingScreenInfo("GamesBase::mPushWaitingScreen", &GamesBase::mPushWaitingScreen);
const Lume::nsFunctionInfo::cFunctionInfo<void (GamesBase::*)(int, int)>
    gMenuNotesStepInfo("GamesBase::mMenuNotesStep", &GamesBase::mMenuNotesStep);
const Lume::nsFunctionInfo::cFunctionInfo<void (GamesBase::*)(int, int, int, int)>
    gMenuModeStepInfo("GamesBase::mMenuModeStep", &GamesBase::mMenuModeStep);
const Lume::nsFunctionInfo::cFunctionInfo<void (GamesBase::*)(std::string, float, float, bool)>
    gSpawnParticlesInfo("GamesBase::mSpawnParticles", &GamesBase::mSpawnParticles);
const Lume::nsFunctionInfo::cFunctionInfo<void (GamesBase::*)(int, std::string)>
    gScreenStepInfo("GamesBase::mScreenStep", &GamesBase::mScreenStep);
// Unlike the other steps this one takes a float, the time step that a progress command passes on
// each run; StartCursorPath binds it.
const Lume::nsFunctionInfo::cFunctionInfo<void (GamesBase::*)(float)> gCursorPathStepInfo("GamesBase::mCursorPathStep",
                                                                                        &GamesBase::mCursorPathStep);
// The int is the cursor generation, by which the end step recognises a path that has since been
// replaced.
const Lume::nsFunctionInfo::cFunctionInfo<void (GamesBase::*)(int)> gCursorPathEndInfo("GamesBase::mCursorPathEnd",
                                                                                      &GamesBase::mCursorPathEnd);
const Lume::nsFunctionInfo::cFunctionInfo<void (GamesBase::*)()>
    gExpireTutorialBoxInfo("GamesBase::mExpireTutorialBox", &GamesBase::mExpireTutorialBox);
const Lume::nsFunctionInfo::cFunctionInfo<void (GamesBase::*)(int)>
    gShowTutorialBoxForInfo("GamesBase::mShowTutorialBoxFor", &GamesBase::mShowTutorialBoxFor);
const Lume::nsFunctionInfo::cFunctionInfo<void (GamesBase::*)()>
    gShowMajorHintSceneInfo("GamesBase::mShowMajorHintScene", &GamesBase::mShowMajorHintScene);

// A null scene counts as an object not found, so callers have a single case to test.
std::shared_ptr<ClipBase> FindObjectIn(Scene* scene, const std::string& path)
{
    return scene != nullptr ? scene->FindObject(path) : nullptr;
}

} // namespace

std::shared_ptr<Pfx::pfxParticleSystem> GamesBase::SpawnParticlesAtObject(const std::string& id,
                                                                          const std::string& path,
                                                                          bool managerDraws)
{
    // A path that is not found does not stop the effect: it is spawned at (0, 0). The two methods
    // below return null in that case instead.
    Lume::LumeVector2 at(0.0f, 0.0f);
    if (const std::shared_ptr<ClipBase> object = FindObjectIn(mScene, path))
        at = object->GetWorldPosition();
    return TGameBaseWidget::SpawnParticles(id, at.x, at.y, managerDraws);
}

// Makes the effect a child of the object. It is spawned at the object's world position and then
// wrapped in a controller, and the result of AddChild is returned.
std::shared_ptr<ClipBase> GamesBase::SpawnParticlesAtObjectNamed(const std::string& id, const std::string& path)
{
    const std::shared_ptr<ClipBase> object = FindObjectIn(mScene, path);
    if (!object)
        return nullptr;
    const Lume::LumeVector2 at = object->GetWorldPosition();
    std::shared_ptr<Pfx::pfxParticleSystem> system = TGameBaseWidget::SpawnParticles(id, at.x, at.y, false);
    // An unknown effect must end here, before a controller is built around a null system.
    if (!system)
        return nullptr;
    return object->AddChild(std::make_shared<Lume::TParticleControler>(std::move(system), false), "");
}

// Makes the effect the content of the object itself, instead of adding a child to it. The system
// is therefore only created, not spawned, and the return value is the object that was found. A
// null scene means the screen's own scene.
std::shared_ptr<ClipBase> GamesBase::AttachParticlesToObject(const std::string& id, const std::string& path,
                                                             Scene* scene)
{
    const std::shared_ptr<ClipBase> object = FindObjectIn(scene != nullptr ? scene : mScene, path);
    if (!object)
        return nullptr;
    const Lume::LumeVector2 at = object->GetWorldPosition();
    std::shared_ptr<Pfx::pfxParticleSystem> system = TGameBaseWidget::CreateParticleSystem(id, at.x, at.y);
    if (!system)
        return nullptr;
    object->SetContent(std::make_shared<Lume::TParticleControler>(std::move(system), false));
    return object;
}

// The registered steps take their strings by value, the form in which their signatures are
// registered above, and pass them on to the ordinary methods.
bool GamesBase::mEnableImageC(std::string path, bool visible)
{
    return SetVisible(path, visible);
}

void GamesBase::mSetObjectVisible(std::string path, bool visible)
{
    SetVisible(path, visible);
}

void GamesBase::mFadeObject(std::string path, float time, bool restartLoop)
{
    Fade(path, time, restartLoop);
}

void GamesBase::mSetParticlesPaused(std::string path, bool paused)
{
    SetParticlesPaused(path, paused);
}

void GamesBase::mAttachParticles(std::string id, std::string path)
{
    AttachParticlesToObject(id, path);
}

void GamesBase::mFireParticles(std::string path)
{
    FireParticles(path);
}

// The call is bound with the path, not with the object, so the lookup happens after the delay and
// finds whatever has that path by then. The returned command can be passed to CancelCommand.
std::shared_ptr<TCommand> GamesBase::SetVisibleDelayed(const std::string& path, bool visible, float delay)
{
    return AddCommand(Lume::BindMember(&GamesBase::mSetObjectVisible, this, path, visible), 0.0f, delay);
}

std::shared_ptr<TCommand> GamesBase::FadeObjectDelayed(const std::string& path, float time, bool restartLoop,
                                                       float delay)
{
    return AddCommand(Lume::BindMember(&GamesBase::mFadeObject, this, path, time, restartLoop), 0.0f, delay);
}

std::shared_ptr<TCommand> GamesBase::SetParticlesPausedDelayed(const std::string& path, bool paused, float delay)
{
    return AddCommand(Lume::BindMember(&GamesBase::mSetParticlesPaused, this, path, paused), 0.0f, delay);
}

std::shared_ptr<TCommand> GamesBase::SetParticlesPausedInDelayed(Scene* scene, const std::string& path, bool paused,
                                                                 float delay)
{
    // Holds the scene weakly, so a waiting command neither keeps a closed scene alive nor touches
    // one that is gone. A null scene gives an empty pointer: the command is still queued and
    // returned, but does nothing when it runs.
    std::weak_ptr<Scene> weakScene = scene != nullptr ? scene->GetSharedThis() : nullptr;
    // A lambda is used here because the scene is known only by pointer, which the registered steps
    // with their plain values do not carry.
    return AddCommand(
        [this, weakScene = std::move(weakScene), path, paused] {
            if (const std::shared_ptr<Scene> live = weakScene.lock())
                SetParticlesPausedIn(live.get(), path, paused);
        },
        0.0f, delay);
}

std::shared_ptr<TCommand> GamesBase::AttachParticlesToObjectDelayed(const std::string& id, const std::string& path,
                                                                    float delay)
{
    return AddCommand(Lume::BindMember(&GamesBase::mAttachParticles, this, id, path), 0.0f, delay);
}

std::shared_ptr<TCommand> GamesBase::PushScreenAfter(std::shared_ptr<Lume::Widget> screen, float delay, bool hold)
{
    if (!screen)
        return nullptr;
    // The entry always has a weak pointer and, with hold, a strong one as well. Without hold the
    // caller must keep the screen alive until it is pushed. Braced values are evaluated from left
    // to right, so the weak pointer is made before the screen is moved.
    mWaitingScreens.push_back({screen, hold ? std::move(screen) : nullptr});
    // The step carries no argument: each run takes the front entry of mWaitingScreens, so one
    // queued call must go with one entry.
    return QueueDelayedCall(Lume::BindMember(&GamesBase::mPushWaitingScreen, this), delay);
}

void GamesBase::mPushWaitingScreen()
{
    if (mWaitingScreens.empty())
        return;
    // Locked before the erase, since the entry may hold the last strong pointer to the screen.
    std::shared_ptr<Lume::Widget> screen = mWaitingScreens.front().screen.lock();
    // Removed even when the screen has expired or there is no application to push it. If it
    // stayed, the next run would find this entry instead of its own.
    mWaitingScreens.erase(mWaitingScreens.begin());
    Lume::LumeAppBase* app = AppOrGlobal();
    if (screen && app != nullptr)
        app->PushScreen(std::move(screen), false);
}

std::shared_ptr<TCommand> GamesBase::QueueMenuNotesStep(int step, float delay)
{
    // The generation is read now and travels with the call, so it names the menu that was current
    // when the step was queued.
    return QueueDelayedCall(Lume::BindMember(&GamesBase::mMenuNotesStep, this, step, mMenuGeneration), delay);
}

void GamesBase::mMenuNotesStep(int step, int generation)
{
    // Example: a step queued at generation 3 is dropped if mMenuGeneration is 4 when it runs, even
    // though a menu exists.
    if (generation == mMenuGeneration && mMenu)
        mMenu->RunNotesStep(step);
}

std::shared_ptr<TCommand> GamesBase::QueueMenuModeStep(int step, int first, int second, float delay)
{
    // The same generation check as for the notes steps, with two more values that are handed on to
    // RunModeStep.
    return AddCommand(Lume::BindMember(&GamesBase::mMenuModeStep, this, step, first, second, mMenuGeneration), 0.0f,
                      delay);
}

void GamesBase::mMenuModeStep(int step, int first, int second, int generation)
{
    if (generation == mMenuGeneration && mMenu)
        mMenu->RunModeStep(step, first, second);
}

std::shared_ptr<TCommand> GamesBase::SpawnParticlesDelayed(const std::string& id, float x, float y,
                                                           bool managerDraws, float delay)
{
    // The caller gets the command, not the particle system, which does not exist until the delay
    // is over.
    return QueueDelayedCall(Lume::BindMember(&GamesBase::mSpawnParticles, this, id, x, y, managerDraws), delay);
}

// Builds the call without queueing it, for use wherever a plain callback is wanted;
// QueueScreenStep queues the same call.
std::function<void()> GamesBase::ScreenStepCall(int step, std::string value)
{
    return Lume::BindMember(&GamesBase::mScreenStep, this, step, std::move(value));
}

std::shared_ptr<TCommand> GamesBase::QueueScreenStep(int step, float delay, std::string value)
{
    return QueueDelayedCall(ScreenStepCall(step, std::move(value)), delay);
}
