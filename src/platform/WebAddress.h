// Opening web pages in the user's browser.
#pragma once

#include <string>
#include <string_view>

namespace Lume::Platform {

// Only http and https addresses with a host and no spaces or control
// characters are opened; anything else could start a local program.
bool IsOpenableWebAddress(std::string_view address);

// Starts the desktop's opener (xdg-open) on the address, passed as a single
// argument and never through a shell. True when the opener was started; it
// does not wait for the browser.
bool LaunchWebBrowser(const std::string& address);

} // namespace Lume::Platform
