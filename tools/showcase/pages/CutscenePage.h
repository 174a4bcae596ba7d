// The showcase's "cutscene" page: a cutscene file played as the title screen
// plays one, by default the sample properties\Cutscenes\Demo.xml, on a black
// 1024x768 page. The cutscene is read, its own fading is switched off and it
// is started at once; it is updated while it plays and drawn on every frame,
// so its last frame stays on the page once it has ended. A file that does not
// load leaves its line in the log and the page stays black.
#pragma once

#include "TimedPages.h"

#include <memory>
#include <string>

namespace Lume::Showcase {

inline constexpr int kCutscenePageWidth = 1024;
inline constexpr int kCutscenePageHeight = 768;
inline constexpr const char* kCutsceneDemoFile = "properties\\Cutscenes\\Demo.xml";

// The file the next cutscene page plays; empty for the sample. A path on disk
// is taken from the current folder.
void SetCutscenePageFile(const std::string& fileName);

std::unique_ptr<TimedPage> MakeCutscenePage(const std::string& dataFolder, std::string& error);

} // namespace Lume::Showcase
