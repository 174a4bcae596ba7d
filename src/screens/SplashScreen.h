// The first screen of the game: the splash images of "Splashscreen.xml",
// each on its background colour, revealed and hidden by fading black
// overlays, then the hand-over to the title screen. Nothing the player
// presses skips it.
#pragma once

#include "game/GameBaseWidget.h"
#include "graphics/Color.h"
#include "screens/SplashFile.h"

#include <memory>
#include <string>
#include <vector>

namespace Lume {
class Image;
class TTransformTree;
class XMLParser;
} // namespace Lume

class TSplashScreen : public TGameBaseWidget {
public:
    explicit TSplashScreen(Lume::LumeAppBase* app);
    ~TSplashScreen() override;

    // Reads the file and queues the whole sequence, ending in OnSplashesFinished.
    void AddedToManager(Lume::WidgetManager* manager) override;
    // Only asks for a redraw: the screen is drawn every frame.
    void Update() override;
    void Draw(Lume::Graphics* g) override;
    void KeyDown(int key) override;
    void Start() override {}
    void Leave() override {}

    void LoadSplashes();
    void QueueSplash(const SplashEntry& splash);
    void ShowSplash(const SplashEntry& splash);
    // A black overlay over the whole screen rising over fadeIn, then falling over fadeOut.
    void FadeOverlay(float fadeIn, float fadeOut);
    // Removes this screen after the current update, then hands over to the title screen.
    void OnSplashesFinished();

    const std::shared_ptr<Lume::Image>& GetCurrentImage() const { return mCurrentImage; }
    const Lume::Color& GetBackgroundColor() const { return mBackgroundColor; }
    const std::shared_ptr<Lume::TTransformTree>& GetOverlayTree() const { return mOverlayTree; }
    float GetNextStartTime() const { return mNextStartTime; }

private:
    std::shared_ptr<Lume::Image> mCurrentImage;
    Lume::Color mBackgroundColor{0, 0, 0, 255};
    int mImageX = 0;
    int mImageY = 0;
    std::shared_ptr<Lume::TTransformTree> mOverlayTree;
    float mNextStartTime = 0.0f;
    std::shared_ptr<Lume::XMLParser> mParser;
    // Overlays that went black at a splash's end: they cover the gap until
    // the next splash's own opaque overlay is in place, then leave.
    std::vector<std::shared_ptr<Lume::TTransformTree>> mClosedOverlays;
};
