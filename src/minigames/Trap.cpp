#include "minigames/Trap.h"

#include "app/LumeAppBase.h"
#include "app/common/Log.h"
#include "clips/Scene.h"
#include "minigames/MinigameFrame.h"
#include "resources/ResourceManager.h"
#include "scene/ImageExRenderable.h"
#include "scene/TransformTree.h"
#include "widgets/ButtonWidget.h"

#include <limits>

namespace {

const sMinigameFrameValues& TrapFrameValues()
{
    static const sMinigameFrameValues& values = *FindMinigameFrameValues("TrapMiniGame");
    return values;
}

} // namespace

TrapMiniGame::TrapMiniGame(Lume::LumeAppBase* app, const std::string& level)
    : GamesBase(app), mScene(Scene::Create()), msLevel(level)
{
    if (Lume::LumeAppBase* application = AppOrGlobal())
        application->LoadProperties(TrapFrameValues().localizedFile, false);
    // Stages count from 1; the stage file of a stage past the level's last
    // one is missing, which its reader reports.
    miStage = ReadProgress(ProfileKey(), TrapFrameValues().keyDefault, 1, std::numeric_limits<int>::max());
}

TrapMiniGame::~TrapMiniGame() = default;

std::string TrapMiniGame::ProfileKey() const
{
    return MinigameProfileKey(TrapFrameValues(), msLevel);
}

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
