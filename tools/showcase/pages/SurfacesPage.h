// The surfaces page: fills, lines and blits drawn into the screen image of a
// display, in the display's own 32- or 16-bit format, and presented by it.
#pragma once

#include "platform/Presenter.h"

#include <string>
#include <vector>

namespace Lume {
class DDImage;
class DDInterface;
namespace Platform {
class Window;
}
} // namespace Lume

namespace Lume::Showcase {

inline constexpr int kSurfacesPageWidth = 640;
inline constexpr int kSurfacesPageHeight = 480;

// Draws the whole page into the display's screen image.
void DrawSurfacesPage(DDInterface& display);

// The page in each desktop format, as the names of the files written.
struct SurfacesPageFormat {
    const char* name;
    Platform::DesktopMode desktop;
};
std::vector<SurfacesPageFormat> SurfacesPageFormats();

// Draws and presents the page on a headless display of the desktop format and
// writes the presented frame as PNG; with is3D the display draws through its 3-D device
// (headless: SDL's software renderer). Throws std::runtime_error when the display fails.
void WriteSurfacesPage(const Platform::DesktopMode& desktop, const std::string& path, bool is3D = false);

// Shows the page in the window until it is closed or Escape is pressed;
// Alt+Return switches to full screen, letterboxed. Returns the exit code.
int ShowSurfacesPage(Platform::Window& window, bool is3D = false);

} // namespace Lume::Showcase
