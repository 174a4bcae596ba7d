// The one place that knows the title screen's class.
#include "app/game/GameApp.h"
#include "widgets/Widget.h"

namespace Lume {

namespace {
// Stands in until the title screen is built.
class GameAppTitleStandIn : public Widget {};
} // namespace

std::shared_ptr<Widget> GameApp::MakeTitleScreen()
{
    return std::make_shared<GameAppTitleStandIn>();
}

void GameApp::TellTitleScreenLoaded() {}

void GameApp::RedrawTitleScreen() {}

} // namespace Lume
