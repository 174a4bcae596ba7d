// The part of a game screen that knows the screen's current scene. The
// operations that show, hide, fade and pause the scene's named objects come
// with the scene-control work; for now it only holds the pointer.
#pragma once

class Scene;

class SceneControlHelper {
public:
    Scene* GetCurrentScene() const { return mScene; }
    void SetCurrentScene(Scene* scene) { mScene = scene; }

protected:
    // The screen's current scene; not owned. Set by the concrete screen when
    // its scene is loaded, cleared when the screen resets.
    Scene* mScene = nullptr;
};
