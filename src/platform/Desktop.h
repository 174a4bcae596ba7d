// What the desktop offers the main window: the usable area, the frame a
// decorated window adds, the refresh rate, the screen saver's settings and
// the time of the last user input. Headless runs use a desktop set by hand.
#pragma once

#include <cstdint>
#include <memory>

namespace Lume::Platform {

class Backend;

struct DesktopArea {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
};

// How far a decorated window's outer frame reaches beyond its client area.
struct FrameBorders {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
};

struct ScreenSaverSettings {
    int timeoutSeconds = 0;
    bool active = false; // the system starts a screen saver at all
};

class Desktop {
public:
    virtual ~Desktop() = default;

    // The desktop without panels and docks.
    virtual DesktopArea WorkArea() = 0;
    virtual FrameBorders WindowBorders() = 0;
    // Hz; 0 when unknown.
    virtual int RefreshRate() = 0;
    virtual ScreenSaverSettings ScreenSaver() = 0;
    // Whether a screen saver shows now; false when the system cannot tell.
    virtual bool ScreenSaverRunning() = 0;
    // Clock ticks of the last keyboard or mouse input anywhere on the desktop;
    // false when the system does not say.
    virtual bool LastInputTicks(uint32_t& ticks) = 0;
    // The mouse position on the whole desktop; false when the system does not say.
    virtual bool CursorScreenPosition(int& x, int& y) = 0;
};

// Answers exactly what a test sets.
class HeadlessDesktop final : public Desktop {
public:
    DesktopArea WorkArea() override { return workArea; }
    FrameBorders WindowBorders() override { return borders; }
    int RefreshRate() override { return refreshRate; }
    ScreenSaverSettings ScreenSaver() override { return screenSaver; }
    bool ScreenSaverRunning() override { return screenSaverRunning; }
    bool LastInputTicks(uint32_t& ticks) override;
    bool CursorScreenPosition(int& x, int& y) override
    {
        x = cursorX;
        y = cursorY;
        return true;
    }

    DesktopArea workArea{0, 0, 1920, 1080};
    FrameBorders borders{4, 30, 4, 4};
    int refreshRate = 60;
    ScreenSaverSettings screenSaver{600, false};
    bool screenSaverRunning = false;
    bool hasLastInput = false;
    uint32_t lastInputTicks = 0;
    int cursorX = 0;
    int cursorY = 0;
};

// The desktop of the backend's display: SDL's when the backend is SDL2, a
// default headless desktop otherwise.
std::unique_ptr<Desktop> CreateDesktop(const Backend& backend);

} // namespace Lume::Platform
