/*
 * Gives the layers below two callbacks, each of which loads a file into a Scene of its own. The
 * first returns that scene as the set of variables; the second lets the player read the play-lists
 * and then lets the scene go.
 */
#include "clips/SceneFileServices.h"

#include "app/NamedVariables.h"
#include "clips/ClipBase.h"
#include "clips/Scene.h"
#include "sound/AudiereMusicInterface.h"

namespace Lume {

void InstallSceneFileServices()
{
    SetVariablesFileReader([](const std::string& fileName) -> std::shared_ptr<NamedVariables> {
        const std::shared_ptr<Scene> scene = Scene::Create();
        scene->Load(fileName);
        return scene;
    });
    SetPlayListFileReader([](const std::string& fileName, AudiereMusicInterface& player) {
        const std::shared_ptr<Scene> scene = Scene::Create();
        scene->Load(fileName);
        ReadPlayLists(*scene, player);
    });
}

void ReadPlayLists(const Scene& scene, AudiereMusicInterface& player)
{
    const std::shared_ptr<ClipBase> root = scene.FindObject("_root");
    if (!root)
        return;
    // An empty slot is skipped, so the remaining lists are still read.
    for (int i = 0; i < root->GetChildCount(); ++i)
        if (const std::shared_ptr<ClipBase> list = root->GetChild(i))
            player.ReadPlayList(*list);
}

} // namespace Lume
