// The controls page in a window: the page's scene on a small application
// object, so the fields take real typing and the clipboard.
#pragma once

namespace Lume::Showcase {

// Runs until the window is closed; answers the exit code.
int RunControlsPageApp();

} // namespace Lume::Showcase
