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

// Draws the page once on a windowed display in the window (through its 3-D device
// when is3D), shows it, and writes what was shown as PNG: the frame is read back
// once, as a screenshot is. Answers the drawing device's description ("software"
// without one). Throws std::runtime_error when the display or the device fails.
std::string CaptureSurfacesPage(Platform::Window& window, bool is3D, const std::string& path);

// The page's items: where each lies, the texture format the device gives its images
// (0 for items drawn without textures; the Platform::TextureFormat codes otherwise,
// the coarsest where an item holds several images) and whether any of it is drawn
// with linear filtering, which SDL's software renderer cannot do.
struct SurfacesPageItem {
    const char* name;
    int x;
    int y;
    int width;
    int height;
    int textureFormat;
    bool filtered;
};
std::vector<SurfacesPageItem> SurfacesPageItems();

// Shows the page in the window until it is closed or Escape is pressed;
// Alt+Return switches to full screen, letterboxed. Returns the exit code.
int ShowSurfacesPage(Platform::Window& window, bool is3D = false);

} // namespace Lume::Showcase
