/*
 * Starts SDL's video on a desktop driver and makes the windows, audio devices and cursors that run
 * on it. It also turns Win32-style message box types into SDL boxes and passes on clipboard text
 * and web addresses. Create is the way in: it sets its hints before SDL_Init, which reads them,
 * and the destructor shuts SDL down again.
 */
#include "platform/SdlBackend.h"

#include "platform/Log.h"
#include "platform/MessageBox.h"
#include "platform/SdlAudioDevice.h"
#include "platform/SdlCursor.h"
#include "platform/SdlWindow.h"
#include "platform/WebAddress.h"

#include <SDL.h>

#include <cstdlib>

namespace Lume::Platform {

SdlCursor::~SdlCursor()
{
    SDL_FreeCursor(mHandle);
}

std::unique_ptr<SdlBackend> SdlBackend::Create(std::string& reason)
{
    // The framework decides itself what closing the window means.
    SDL_SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0");
    // Left to itself SDL would probe every driver (some with messages of their
    // own) and settle on an invisible one when there is no desktop; only the
    // desktop drivers count, unless the user picked one.
    if (!std::getenv("SDL_VIDEODRIVER")) {
        const bool x11 = std::getenv("DISPLAY") != nullptr;
        const bool wayland = std::getenv("WAYLAND_DISPLAY") != nullptr;
        if (!x11 && !wayland) {
            reason = "neither DISPLAY nor WAYLAND_DISPLAY is set";
            return nullptr;
        }
        // SDL tries the drivers of a comma-separated list in order, so X11 is preferred where both
        // are offered.
        SDL_SetHint(SDL_HINT_VIDEODRIVER, x11 && wayland ? "x11,wayland" : x11 ? "x11" : "wayland");
    }
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
        reason = SDL_GetError();
        return nullptr;
    }
    return std::unique_ptr<SdlBackend>(new SdlBackend());
}

SdlBackend::~SdlBackend()
{
    // This ends every SDL subsystem whatever its count, so windows, cursors and audio devices must
    // be destroyed before the backend.
    SDL_Quit();
}

std::unique_ptr<Window> SdlBackend::OpenWindow(const WindowOptions& options)
{
    return std::make_unique<SdlWindow>(options);
}

std::unique_ptr<AudioDevice> SdlBackend::CreateAudioDevice()
{
    return std::make_unique<SdlAudioDevice>();
}

std::unique_ptr<Cursor> SdlBackend::CreateSystemCursor(SystemCursor shape)
{
    // Indexed by the SystemCursor value, without a range check: the order here must follow that
    // enum, and a new shape needs its entry.
    static constexpr SDL_SystemCursor kShapes[] = {
        SDL_SYSTEM_CURSOR_ARROW,    SDL_SYSTEM_CURSOR_IBEAM,    SDL_SYSTEM_CURSOR_WAIT,
        SDL_SYSTEM_CURSOR_NO,       SDL_SYSTEM_CURSOR_SIZEALL,  SDL_SYSTEM_CURSOR_SIZENESW,
        SDL_SYSTEM_CURSOR_SIZENS,   SDL_SYSTEM_CURSOR_SIZENWSE, SDL_SYSTEM_CURSOR_SIZEWE,
        SDL_SYSTEM_CURSOR_HAND,
    };
    SDL_Cursor* handle = SDL_CreateSystemCursor(kShapes[int(shape)]);
    return handle ? std::make_unique<SdlCursor>(handle) : nullptr;
}

std::unique_ptr<Cursor> SdlBackend::CreateMonochromeCursor(const MonochromeCursorShape& shape)
{
    if (!shape.IsValid())
        return nullptr;
    std::vector<uint8_t> data;
    std::vector<uint8_t> mask;
    ToDataAndMask(shape, data, mask);
    // SDL wants widths in whole bytes.
    const int width = shape.RowBytes() * 8;
    SDL_Cursor* handle = SDL_CreateCursor(data.data(), mask.data(), width, shape.height, shape.hotX, shape.hotY);
    return handle ? std::make_unique<SdlCursor>(handle) : nullptr;
}

int SdlBackend::ShowMessageBox(const std::string& text, const std::string& caption, uint32_t type)
{
    MessageBoxButton buttons[2];
    // The first count entries are filled; count - 1 is used as an index below, so it must be at
    // least 1.
    const int count = MessageBoxButtons(type, buttons);
    SDL_MessageBoxButtonData sdlButtons[2] = {};
    for (int i = 0; i < count; ++i) {
        sdlButtons[i].buttonid = buttons[i].answer;
        sdlButtons[i].text = buttons[i].label;
    }
    // The flags are OR-ed in because one button can answer both keys, as when the box has a single
    // button.
    sdlButtons[MessageBoxDefaultButton(type, count)].flags |= SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT;
    sdlButtons[count - 1].flags |= SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT;
    // Keeps the icon bits and drops the button and default bits: 0x31 becomes 0x30. Any icon other
    // than error or warning shows as information.
    const uint32_t icon = type & 0xF0;
    SDL_MessageBoxData box{};
    box.flags = icon == MB_ICONERROR     ? SDL_MESSAGEBOX_ERROR
                : icon == MB_ICONWARNING ? SDL_MESSAGEBOX_WARNING
                                         : SDL_MESSAGEBOX_INFORMATION;
    box.title = caption.c_str();
    box.message = text.c_str();
    box.numbuttons = count;
    box.buttons = sdlButtons;
    int pressed = -1;
    // Without a box the text goes to the log, and the caller gets the default button's answer, as
    // if Return had been pressed.
    if (SDL_ShowMessageBox(&box, &pressed) != 0) {
        LogLine(caption + ": " + text);
        return buttons[MessageBoxDefaultButton(type, count)].answer;
    }
    // Closing the box counts as Escape.
    return pressed < 0 ? buttons[count - 1].answer : pressed;
}

std::string SdlBackend::GetClipboardText()
{
    // SDL allocates this text, so it is copied and then released with SDL_free, which accepts
    // null.
    char* text = SDL_GetClipboardText();
    std::string result = text ? text : "";
    SDL_free(text);
    return result;
}

bool SdlBackend::SetClipboardText(const std::string& text)
{
    return SDL_SetClipboardText(text.c_str()) == 0;
}

bool SdlBackend::OpenWebAddress(const std::string& address)
{
    return LaunchWebBrowser(address);
}

} // namespace Lume::Platform
