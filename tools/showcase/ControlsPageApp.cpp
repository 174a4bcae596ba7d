/*
 * Runs the controls scene in an application window: the constructor sets the names and window
 * size, InitHook adds the scene to the widget manager, and closing the window begins the shutdown.
 */
#include "ControlsPageApp.h"

#include "pages/ControlsPage.h"

#include "app/LumeAppBase.h"
#include "widgets/WidgetManager.h"

namespace Lume::Showcase {

namespace {

class ControlsPageApp final : public LumeAppBase {
public:
    ControlsPageApp()
    {
        msCompanyName = "Lume";
        msProductName = "Showcase";
        msRegistryKey = "Lume\\Showcase";
        msTitle = L"Lume showcase: controls";
        mbWindowed = true;
        miWidth = kControlsPageWidth;
        miHeight = kControlsPageHeight;
    }
    ~ControlsPageApp() override
    {
        // Members are destroyed before the base class, so the scene must leave the manager here,
        // while it still exists.
        if (mpWidgetManager)
            mScene.RemoveFrom(*mpWidgetManager);
    }

    void InitHook() override { mScene.AddTo(*mpWidgetManager); }
    void CloseRequest() override { BeginShutdown(); }

private:
    ControlsScene mScene;
};

} // namespace

int RunControlsPageApp()
{
    ControlsPageApp app;
    app.Init();
    app.Start();
    return 0;
}

} // namespace Lume::Showcase
