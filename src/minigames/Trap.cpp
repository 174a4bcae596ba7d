#include "minigames/Trap.h"

#include "app/LumeAppBase.h"
#include "app/common/Log.h"
#include "clips/Scene.h"
#include "profiles/PlayerProfile.h"
#include "resources/ResourceManager.h"
#include "scene/ImageExRenderable.h"
#include "scene/TransformTree.h"
#include "widgets/ButtonWidget.h"

TrapMiniGame::TrapMiniGame(Lume::LumeAppBase* app, const std::string& level)
    : GamesBase(app), mScene(Scene::Create()), msLevel(level)
{
    if (Lume::LumeAppBase* application = AppOrGlobal())
        application->LoadProperties("properties\\localized\\Trap.xml", false);
    if (const std::shared_ptr<PlayerProfile> profile = GetActiveProfile()) {
        miStage = profile->GetInt(ProfileKey(), 1);
        // The profile is a file the player can edit.
        if (miStage < 1) {
            Lume::LogFormat("TrapMiniGame: stored stage %d below 1, taken as 1", miStage);
            miStage = 1;
        }
    }
}

TrapMiniGame::~TrapMiniGame() = default;

Scene* TrapMiniGame::TrapScene() const
{
    return GetCurrentScene();
}

Lume::Image* TrapMiniGame::TrapImage(const std::string& id) const
{
    Lume::LumeAppBase* app = AppOrGlobal();
    return app != nullptr && app->mpResourceManager ? app->mpResourceManager->GetImage(id).GetImage()
                                                    : nullptr;
}
