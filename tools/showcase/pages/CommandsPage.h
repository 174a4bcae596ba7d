// The showcase's "commands" page: timed commands and their controllers at
// work, advanced only by the page's 10 ms steps. Faders at four alphas (one
// tinted) and two driven by fader controllers; three self-running faders
// (looping, repeating twice, turned down by a command at 1 s); squares moved,
// turned and scaled, and a mirrored sprite under each scale member; a marker
// moving in bursts under a command with stops; three progress bars filled by
// progress calls. The images are placeholders from the built Game.pak.
#pragma once

#include "TimedPages.h"

#include <memory>
#include <string>

namespace Lume::Showcase {

inline constexpr int kCommandsPageWidth = 720;
inline constexpr int kCommandsPageHeight = 400;

// Null, with the reason in error, when the data folder lacks the archives or an image.
std::unique_ptr<TimedPage> MakeCommandsPage(const std::string& dataFolder, std::string& error);

} // namespace Lume::Showcase
