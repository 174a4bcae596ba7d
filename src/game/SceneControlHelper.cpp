/*
 * Acts on a scene's named objects by looking them up, casting their content to the kind wanted and
 * passing the request on. The methods that take a scene do the work, and their shorter twins call
 * them with the screen's current scene; FireParticles and SetAlpha work on the current scene
 * directly. Nothing is cached, so each call looks its object up anew.
 */
#include "game/SceneControlHelper.h"

#include "clips/ClipBase.h"
#include "clips/Scene.h"
#include "scene/Fader.h"
#include "scene/ImageExRenderable.h"
#include "scene/ParticleSystem.h"
#include "scene/Updatables.h"

namespace {

std::shared_ptr<ClipBase> FindSceneObject(Scene* scene, const std::string& path)
{
    // A null scene ends here as an empty pointer, so callers need to test only the object.
    return scene != nullptr ? scene->FindObject(path) : nullptr;
}

// The system of the object's particle controller, or null.
std::shared_ptr<Pfx::pfxParticleSystem> ControlledParticles(const ClipBase& object)
{
    // Casting empty content gives an empty pointer, so an object with no content is handled as one
    // without particles.
    const auto controller = std::dynamic_pointer_cast<Lume::TParticleControler>(object.GetContent());
    return controller ? controller->GetParticleSystem() : nullptr;
}

} // namespace

bool SceneControlHelper::SetVisibleIn(const std::string& path, Scene* scene, bool visible)
{
    const std::shared_ptr<ClipBase> object = FindSceneObject(scene, path);
    if (!object)
        return false;
    const std::shared_ptr<Lume::TClipContent> content = object->GetContent();
    if (const auto image = std::dynamic_pointer_cast<Lume::TImageExRenderable>(content)) {
        image->SetVisible(visible);
    } else if (const auto fader = std::dynamic_pointer_cast<Lume::TFaderInf>(content)) {
        fader->SetEnabled(visible);
    } else if (std::dynamic_pointer_cast<Lume::TParticleControler>(content)) {
        // A controller without a system is left alone, yet the call still answers true because the
        // object was found.
        if (const std::shared_ptr<Pfx::pfxParticleSystem> system = ControlledParticles(*object))
            system->SetPaused(!visible);
    } else {
        // Objects with no content also land here, since each cast above fails on an empty pointer.
        object->Show(visible);
    }
    return true;
}

bool SceneControlHelper::SetVisible(const std::string& path, bool visible)
{
    return SetVisibleIn(path, mScene, visible);
}

bool SceneControlHelper::SetParticlesPausedIn(Scene* scene, const std::string& path, bool paused)
{
    const std::shared_ptr<ClipBase> object = FindSceneObject(scene, path);
    if (!object)
        return false;
    const std::shared_ptr<Pfx::pfxParticleSystem> system = ControlledParticles(*object);
    // Stricter than SetVisibleIn: an object without a particle system answers false.
    if (!system)
        return false;
    system->SetPaused(paused);
    return true;
}

bool SceneControlHelper::SetParticlesPaused(const std::string& path, bool paused)
{
    return SetParticlesPausedIn(mScene, path, paused);
}

bool SceneControlHelper::FireParticles(const std::string& path)
{
    const std::shared_ptr<ClipBase> object = FindSceneObject(mScene, path);
    if (!object)
        return false;
    const std::shared_ptr<Pfx::pfxParticleSystem> system = ControlledParticles(*object);
    if (!system)
        return false;
    system->Start();
    return true;
}

std::shared_ptr<Lume::TFaderInf> SceneControlHelper::FadeIn(const std::string& path, Scene* scene, float time,
                                                            bool restartLoop)
{
    const std::shared_ptr<ClipBase> object = FindSceneObject(scene, path);
    if (!object)
        return nullptr;
    const auto fader = std::dynamic_pointer_cast<Lume::TFaderInf>(object->GetContent());
    if (!fader)
        return nullptr;
    if (restartLoop) {
        // Direction and loop are set before the time, so SetTime below places a fader already in
        // its final mode.
        fader->SetRising(true);
        fader->SetLoop(true);
    }
    fader->SetTime(time);
    return fader;
}

std::shared_ptr<Lume::TFaderInf> SceneControlHelper::Fade(const std::string& path, float time, bool restartLoop)
{
    return FadeIn(path, mScene, time, restartLoop);
}

bool SceneControlHelper::SetAlpha(const std::string& path, bool rising, bool immediate)
{
    const std::shared_ptr<ClipBase> object = FindSceneObject(mScene, path);
    if (!object)
        return false;
    const auto fader = std::dynamic_pointer_cast<Lume::TFaderInf>(object->GetContent());
    if (!fader)
        return false;
    if (immediate)
        fader->FadeTowards(rising);
    else
        fader->StopAtPhase(rising);
    // True means a fader was found and told, not that the fade has ended.
    return true;
}
