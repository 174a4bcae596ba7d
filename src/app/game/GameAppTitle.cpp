// The one place that knows the title screen's class.
#include "app/game/GameApp.h"
#include "screens/TitleScreen.h"

namespace Lume {

std::shared_ptr<Widget> GameApp::MakeTitleScreen()
{
    return std::make_shared<TitleScreen>(this);
}

void GameApp::TellTitleScreenLoaded()
{
    if (auto* title = dynamic_cast<TitleScreen*>(mpTitleScreen.get()))
        title->OnLoadingFinished();
}

} // namespace Lume
