// The showcase's "scene" page: a scene file read by the scene loader and drawn
// on an 800x600 page, by default the sample properties\SceneDemo.xml. The
// page's owner makes the particle systems the file asks for; its other game
// objects stay empty placeholders. A file that does not load leaves its line
// in the log and the page shows what was read.
#pragma once

#include "TimedPages.h"

#include <memory>
#include <string>

namespace Lume::Showcase {

inline constexpr int kScenePageWidth = 800;
inline constexpr int kScenePageHeight = 600;
inline constexpr const char* kSceneDemoFile = "properties\\SceneDemo.xml";

// The file the next scene page reads; empty for the sample. A path on disk is
// taken from the current folder.
void SetScenePageFile(const std::string& fileName);

std::unique_ptr<TimedPage> MakeScenePage(const std::string& dataFolder, std::string& error);

} // namespace Lume::Showcase
