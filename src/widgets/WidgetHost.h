// What widgets ask of the application: the cursor, the 3-D question, the
// drawing size, the clipboard and the system-caret option, error boxes and
// images. The application object implements it and installs it, so the widgets
// never include the application.
#pragma once

#include "graphics/ImageRef.h"

#include <string>

namespace Lume {

class Image;
class MemoryImage;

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

    // Shows the text in the "FATAL ERROR" box; the program goes on. Callable on any
    // thread: the application shows a loading thread's messages from its main loop.
    // This default shows nothing.
    virtual void FatalMessageNarrow(const std::string& text) { (void)text; }
    // The image shared under the path and variant, loaded on first use; "created"
    // tells whether this call loaded it. Safe on the loading thread. This default
    // has no images and answers an empty reference.
    virtual ImageRef GetSharedImage(const std::string& fileName, const std::string& variant, bool* created);
    // A new image, owned by the caller, holding a copy of the whole image; null for
    // an image whose pixels can't be read. This default copies a memory image.
    virtual MemoryImage* CopyImage(Image* image);

    // One pass of the main loop; false once the application is shutting down,
    // and always false here, where no loop runs.
    virtual bool TickStep(bool* updated);
    // Closes the dialog shown under the id; false when none is.
    virtual bool CloseDialog(int id)
    {
        (void)id;
        return false;
    }
};

// The process-wide host, set by the application; null in tools and tests that run none.
WidgetHost* GetWidgetHost();
void SetWidgetHost(WidgetHost* host);

} // namespace Lume
