// Whether the developer tools (debug keys, the Ctrl+Alt+D switch, tweakable
// values, overlays) are on. Builds without LUME_DEVELOPER_TOOLS leave them out.
#pragma once

namespace Lume {

// Whether this build carries the developer tools at all.
constexpr bool kDeveloperToolsBuilt =
#if LUME_DEVELOPER_TOOLS
    true;
#else
    false;
#endif

// True in a developer build unless switched off; always false in other builds.
bool DeveloperToolsOn();
// Lets tests check both answers; in a build without the tools it changes nothing.
void SetDeveloperToolsOn(bool on);

} // namespace Lume
