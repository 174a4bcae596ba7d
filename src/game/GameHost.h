// What the game screens ask of the game application beyond what every
// application offers: closing, screen changes, the start-up hand-overs,
// the notebook and the game's own cursors. The game application (a layer
// above) implements it and installs itself; while none is installed every
// call does nothing or answers empty.
#pragma once

#include "resources/ResourceGroups.h"

#include <memory>
#include <string>

namespace Lume {

class NotebookInfo;
class Widget;

class GameHost {
public:
    virtual ~GameHost() = default;

    // Saves the top screen's location, then quits the application.
    virtual void CloseTopScreenAndQuit() {}
    // The screen leaves the game: once its cover has risen (coverTime seconds
    // from now) it leaves the stack and the application quits. The quit is
    // held by the application, not by the screen: a screen that another one
    // replaces meanwhile hands it to the new top, as a close there would.
    virtual void QuitAfterCover(Widget* screen, float coverTime)
    {
        (void)screen;
        (void)coverTime;
    }
    // Pushes the screen, keeping the current one, after the current update.
    virtual void ChangeScreen(std::shared_ptr<Widget> screen) { (void)screen; }
    // The splash screens are done: the title screen and loading follow.
    virtual void AfterSplash() {}
    // The title screen is no longer needed.
    virtual void DropTitleScreen() {}
    // The application's notebook data; not the caller's. Null without one.
    virtual NotebookInfo* GetNotebookInfo() { return nullptr; }
    // A handle on the registered group of that name; empty for an unknown one.
    virtual ResourceGroupRef FindGroupExtractor(const std::string& name)
    {
        (void)name;
        return {};
    }
    virtual void EnableCustomCursors(bool enabled) { (void)enabled; }
    virtual bool UsesCustomCursors() const { return false; }
};

// Installs the host (null removes it); the caller keeps it alive while installed.
void SetGameHost(GameHost* host);
// The installed host, or one that does nothing; never null.
GameHost& GetGameHost();

} // namespace Lume
