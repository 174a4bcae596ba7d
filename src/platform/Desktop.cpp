#include "platform/Desktop.h"

#include "platform/Backend.h"

#include <SDL.h>

namespace Lume::Platform {

bool HeadlessDesktop::LastInputTicks(uint32_t& ticks)
{
    if (hasLastInput)
        ticks = lastInputTicks;
    return hasLastInput;
}

namespace {

class SdlDesktop final : public Desktop {
public:
    DesktopArea WorkArea() override
    {
        SDL_Rect rect{};
        if (SDL_GetDisplayUsableBounds(0, &rect) != 0 && SDL_GetDisplayBounds(0, &rect) != 0)
            return {0, 0, 1024, 768};
        return {rect.x, rect.y, rect.w, rect.h};
    }

    // SDL can only measure the frame of a window that is already shown; this is
    // the frame most window managers draw, which is what placement needs before that.
    FrameBorders WindowBorders() override { return {0, 30, 0, 0}; }

    int RefreshRate() override
    {
        SDL_DisplayMode mode{};
        if (SDL_GetDesktopDisplayMode(0, &mode) != 0)
            return 0;
        return mode.refresh_rate;
    }

    // SDL tells whether the screen saver may run but not its delay; desktops
    // commonly start it after ten minutes.
    ScreenSaverSettings ScreenSaver() override { return {600, SDL_IsScreenSaverEnabled() == SDL_TRUE}; }

    bool ScreenSaverRunning() override { return false; }
    bool LastInputTicks(uint32_t&) override { return false; }
    bool CursorScreenPosition(int& x, int& y) override
    {
        SDL_GetGlobalMouseState(&x, &y);
        return true;
    }
};

} // namespace

std::unique_ptr<Desktop> CreateDesktop(const Backend& backend)
{
    if (backend.IsHeadless())
        return std::make_unique<HeadlessDesktop>();
    return std::make_unique<SdlDesktop>();
}

} // namespace Lume::Platform
