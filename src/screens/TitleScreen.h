// The screen between the splashes and the main menu: the main-menu cutscene,
// held on its first frame under a loading bar until the background loading
// is done; then the main menu is built, the cutscene plays, and when it ends
// the main menu takes this screen's place. It handles no input.
#pragma once

#include "widgets/Widget.h"

#include <memory>

class Cutscene;
class TMenuScreen;

namespace Lume {
class Graphics;
class LumeAppBase;
class WidgetManager;
} // namespace Lume

class TitleScreen : public Lume::Widget {
public:
    static constexpr const char* kCutsceneFile = "properties\\CutsceneMainMenu.xml";
    // The loading bar's top edge.
    static constexpr int kLoadingBarY = 520;

    explicit TitleScreen(Lume::LumeAppBase* app);
    ~TitleScreen() override;
    TitleScreen(const TitleScreen&) = delete;
    TitleScreen& operator=(const TitleScreen&) = delete;

    // Creates and reads the cutscene, its own fading off; it is not started.
    void AddedToManager(Lume::WidgetManager* manager) override;
    void RemovedFromManager(Lume::WidgetManager* manager) override;
    void Update() override;
    // Advances the cutscene while it plays.
    void UpdateFrames(float frames) override;
    // The cutscene, then the loading bar unless the cutscene plays.
    void Draw(Lume::Graphics* g) override;

    // The background loading is done: the menu is built and the cutscene starts.
    void OnLoadingFinished();
    // The menu replaces this screen.
    void OnCutsceneFinished();

    const std::shared_ptr<Cutscene>& GetCutscene() const { return mCutscene; }
    const std::shared_ptr<TMenuScreen>& GetMenuScreen() const { return mMenuScreen; }

private:
    void DrawLoadingBar(Lume::Graphics* g);

    Lume::LumeAppBase* mApp;
    std::shared_ptr<Cutscene> mCutscene;
    std::shared_ptr<TMenuScreen> mMenuScreen;
};
