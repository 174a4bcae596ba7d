// Connects the readers of the layers below that read scene files: the
// application's variables file and the music player's play-list file. The
// game, the tools and the tests install them once at start.
#pragma once

class Scene;

namespace Lume {

class AudiereMusicInterface;

void InstallSceneFileServices();

// Reads every child of the scene's "_root" clip as one play-list.
void ReadPlayLists(const Scene& scene, AudiereMusicInterface& player);

} // namespace Lume
