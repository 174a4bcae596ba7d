/*
 * Runs the widgets scene as a live application: the constructor sets the window's titles and size,
 * the init hook hands a backdrop and the scene to the widget manager, and a close request starts
 * the shutdown. The application object owns both, and the manager is given just their addresses.
 */
#include "WidgetsPageApp.h"

#include "pages/WidgetsPage.h"

#include "app/LumeAppBase.h"
#include "graphics/Color.h"
#include "graphics/Graphics.h"
#include "widgets/Widget.h"
#include "widgets/WidgetManager.h"

namespace Lume::Showcase {

namespace {

// The page's background, below every panel.
class Backdrop final : public Widget {
public:
    Backdrop()
    {
        Resize(0.0f, 0.0f, kWidgetsPageWidth, kWidgetsPageHeight);
        // Below zero, to keep it under widgets with a z-order of 0 or more.
        mZOrder = -1;
    }
    void Draw(Graphics* g) override
    {
        g->SetColor(Color(0xFF1C2028));
        g->FillRect(0, 0, mWidth, mHeight);
    }
};

class WidgetsPageApp final : public LumeAppBase {
public:
    WidgetsPageApp()
    {
        msCompanyName = "Lume";
        msProductName = "Showcase";
        msRegistryKey = "Lume\\Showcase";
        msTitle = L"Lume showcase: widgets";
        mbWindowed = true;
        miWidth = kWidgetsPageWidth;
        miHeight = kWidgetsPageHeight;
    }
    // The members are destroyed right after this body, so they leave the manager first. Without a
    // manager nothing was added.
    ~WidgetsPageApp() override
    {
        if (!mpWidgetManager)
            return;
        mScene.RemoveFrom(*mpWidgetManager);
        mpWidgetManager->RemoveWidget(&mBackdrop);
    }

    void InitHook() override
    {
        mpWidgetManager->AddWidget(&mBackdrop);
        mScene.AddTo(*mpWidgetManager);
    }
    void CloseRequest() override { BeginShutdown(); }

private:
    Backdrop mBackdrop;
    WidgetsScene mScene;
};

} // namespace

int RunWidgetsPageApp()
{
    WidgetsPageApp app;
    app.Init();
    app.Start();
    return 0;
}

} // namespace Lume::Showcase
