// The part of a game screen that knows the screen's current scene, and the
// operations that show, hide, fade and pause the scene's named objects.
// Objects are named by dotted paths from "_root"; every operation does nothing
// and answers false or an empty pointer when the scene or the object is missing.
#pragma once

#include <memory>
#include <string>

class Scene;

namespace Lume {
class TFaderInf;
}

class SceneControlHelper {
public:
    Scene* GetCurrentScene() const { return mScene; }
    void SetCurrentScene(Scene* scene) { mScene = scene; }

    // What "visible" means follows the object's content: an extended image
    // gets its visible flag, a looping fader is enabled or disabled, a
    // particle controller's system is paused when hidden and resumed when
    // shown, and anything else is shown or hidden as a clip.
    bool SetVisibleIn(const std::string& path, Scene* scene, bool visible);
    bool SetVisible(const std::string& path, bool visible);
    // Only a particle controller's system is paused or resumed.
    bool SetParticlesPausedIn(Scene* scene, const std::string& path, bool paused);
    bool SetParticlesPaused(const std::string& path, bool paused);
    // Starts a particle controller's system again from its beginning.
    bool FireParticles(const std::string& path);
    // The object's looping fader, made rising and looping when restartLoop is
    // set, then placed at that time of its cycle.
    std::shared_ptr<Lume::TFaderInf> FadeIn(const std::string& path, Scene* scene, float time, bool restartLoop);
    std::shared_ptr<Lume::TFaderInf> Fade(const std::string& path, float time, bool restartLoop);
    // Immediate: the fader turns towards the direction now, from its current
    // alpha; otherwise it finishes at the end of the next phase in that direction.
    bool SetAlpha(const std::string& path, bool rising, bool immediate);

protected:
    // The screen's current scene; not owned. Set by the concrete screen when
    // its scene is loaded, cleared when the screen resets.
    Scene* mScene = nullptr;
};
