// The set of system services behind the platform wall: windows, audio,
// cursors, message boxes, clipboard and the browser. Two backends exist: SDL2
// for a real desktop and a headless one that runs in memory.
#pragma once

#include "platform/Cursor.h"

#include <cstdint>
#include <memory>
#include <string>

namespace Lume::Platform {

class AudioDevice;
class Window;
struct WindowOptions;

class Backend {
public:
    virtual ~Backend() = default;

    virtual bool IsHeadless() const = 0;

    // Throws std::runtime_error saying why when no window can be made.
    virtual std::unique_ptr<Window> OpenWindow(const WindowOptions& options) = 0;
    virtual std::unique_ptr<AudioDevice> CreateAudioDevice() = 0;

    virtual std::unique_ptr<Cursor> CreateSystemCursor(SystemCursor shape) = 0;
    // Null when the shape is invalid or the system refuses it.
    virtual std::unique_ptr<Cursor> CreateMonochromeCursor(const MonochromeCursorShape& shape) = 0;

    // Shows a modal box with the buttons of the type (MB_ flags) and answers the
    // one pressed (ID values). Text and caption are UTF-8.
    virtual int ShowMessageBox(const std::string& text, const std::string& caption, uint32_t type) = 0;

    // UTF-8 text; "" when the clipboard holds none.
    virtual std::string GetClipboardText() = 0;
    virtual bool SetClipboardText(const std::string& text) = 0;

    // Opens an http or https address in the browser; false for any other
    // address or when no browser could be started.
    virtual bool OpenWebAddress(const std::string& address) = 0;
};

// The SDL2 backend when a display can be opened, unless LUME_HEADLESS=1 asks
// for the headless one. Without a display it falls back to headless and says
// so once in the log.
std::unique_ptr<Backend> CreateBackend();

// As CreateBackend, but without a display (and without LUME_HEADLESS=1) it
// answers null and says why in `reason`: for the game, which nobody could
// see or close when it ran headless unasked.
std::unique_ptr<Backend> CreateDisplayBackend(std::string& reason);

} // namespace Lume::Platform
