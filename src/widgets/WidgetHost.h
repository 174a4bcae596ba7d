// What widgets ask of the application: the cursor, the 3-D question, the
// drawing size, the clipboard and the system-caret option. The application
// object implements it and installs it, so the widgets never include the
// application.
#pragma once

#include <string>

namespace Lume {

class WidgetHost {
public:
    WidgetHost() = default;
    WidgetHost(const WidgetHost&) = delete;
    WidgetHost& operator=(const WidgetHost&) = delete;
    virtual ~WidgetHost() = default;

    // True while the display draws through the 3-D device.
    virtual bool Is3DAccelerated() const = 0;
    // Cursor ids: 0 the standard pointer, 1 the hand, 2 the drag cursor, 3 the text cursor.
    virtual void SetCursor(int id) = 0;
    virtual int GetCursor() const = 0;
    // True when the game draws its own cursor images instead of the system cursors.
    virtual bool UsesCustomCursors() const = 0;
    // The drawing area in pixels.
    virtual int DrawWidth() const = 0;
    virtual int DrawHeight() const = 0;
    // The clipboard's text; empty when it holds none or while a demo is replayed.
    virtual std::wstring GetClipboard() { return {}; }
    // Nothing is copied while a demo is replayed.
    virtual void CopyToClipboard(const std::wstring& text) { (void)text; }
    // Edit widgets would drive the system's own caret; nothing here sets it.
    virtual bool UsesSystemCaret() const { return false; }
};

// The process-wide host, set by the application; null in tools and tests that run none.
WidgetHost* GetWidgetHost();
void SetWidgetHost(WidgetHost* host);

} // namespace Lume
