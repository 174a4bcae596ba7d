// The widgets page in a window: the page's scene on a small application
// object, fed by real mouse and keyboard input.
#pragma once

namespace Lume::Showcase {

// Runs until the window is closed; answers the exit code.
int RunWidgetsPageApp();

} // namespace Lume::Showcase
