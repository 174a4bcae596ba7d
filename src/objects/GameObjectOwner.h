// What the scene objects ask of the game screen that owns them: the screen
// that takes and uses items implements it (the game layer sits above this
// one). An object holds its owner without owning it; the owner outlives the
// buttons of its objects.
#pragma once

#include "graphics/Vector.h"

#include <memory>
#include <string>

class ActiveObject;
class HiddenObjectsList;
class Path;
class Scene;
class TCommandManager;

namespace Lume {
class ButtonListener;
class CursorTooltip;
class Font;
class Widget;
} // namespace Lume

namespace Pfx {
class pfxParticleSystem;
}

class GameObjectOwner {
public:
    virtual ~GameObjectOwner() = default;

    // The current game screen (the installed particle host) when it is an
    // owner of objects; null otherwise. Objects read from a saved state take it.
    static GameObjectOwner* GetCurrent();

    // --- Object buttons ---
    // Hears the presses of every object button, by id.
    virtual Lume::ButtonListener* GetButtonListener() = 0;
    // The font object buttons copy.
    virtual Lume::Font* GetButtonFont() = 0;
    // Adds the button to the owner's parent container, tracked, so that it
    // leaves the widget manager with the owner; an owner in no container adds
    // it nowhere.
    virtual void AddObjectButton(Lume::Widget* button) = 0;
    // Takes the button out of its container and out of the owner's tracked list.
    virtual void RemoveObjectButton(Lume::Widget* button) = 0;

    // --- Services of the game screen ---
    // A particle effect started at (x, y); empty for an unknown effect.
    virtual std::shared_ptr<Pfx::pfxParticleSystem> SpawnParticles(const std::string& id, float x, float y,
                                                                   bool flag) = 0;
    // The message box: an empty text clears it; answers the time shown.
    virtual float ShowMessage(const std::wstring& text, float fade) = 0;
    virtual float ShowMessageFor(const std::wstring& text, int seconds, float fade) = 0;
    // An unknown name plays nothing and answers false.
    virtual bool PlaySound(const std::string& name, int pan = 0, double volume = 1.0, bool loop = false,
                           float stopAfter = 0.0f, bool fadeOnStop = false) = 0;
    // The owner's one cursor tooltip box, and the number of times it has been
    // shown: whoever shows the box remembers the count and hides it later
    // only while nobody has shown it since.
    virtual std::shared_ptr<Lume::CursorTooltip> GetCursorTooltip() = 0;
    virtual int GetCursorTooltipShowCount() = 0;
    // The screen's queue of timed commands (item-use animations run there).
    virtual TCommandManager& GetCommandManager() = 0;

    // --- Hints ---
    // An active object was clicked: counts the click for the click hints.
    virtual void OnObjectClickedForHints(ActiveObject& object) = 0;

    // --- Hidden-object lists ---
    // The owner updates the live lists and tells them about mouse releases;
    // a list already registered is ignored.
    virtual void RegisterHiddenObjectsList(const std::weak_ptr<HiddenObjectsList>& list) = 0;
    // Drops the list, and every entry whose list is gone (a list leaves from its destructor).
    virtual void UnregisterHiddenObjectsList(const HiddenObjectsList* list) = 0;
    // The screen's paused flag: lists stand still while it is set.
    virtual bool IsOwnerPaused() const = 0;
    // The scene of the current sub-scene; empty without one.
    virtual std::shared_ptr<Scene> GetCurrentSubGameScene() const = 0;
    // The cursor position the screen stored last.
    virtual Lume::LumeVector2 GetStoredCursor() const = 0;
    // Moves the mouse cursor along the path for that long.
    virtual void StartCursorPath(std::shared_ptr<Path> path, float duration) = 0;
    // A stopwatch on play time: restarted (made when missing), or removed
    // answering its time (0 when missing).
    virtual void ResetTimer(const std::string& name) = 0;
    virtual float RemoveTimer(const std::string& name) = 0;
    // The statistics hear that a hidden-object list ended.
    virtual void ReportHiddenObjectsFinished(bool success, float seconds) = 0;
    // False releases the screen's main list, so that the next hidden-object item starts a new one.
    virtual void SetHasMainHOList(bool has) = 0;
};
