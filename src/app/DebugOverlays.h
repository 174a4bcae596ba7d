// The developer overlays in the lower right corner: the frame rate or the
// mouse position, and during demo playback the time left in the demo. Each is
// a small image redrawn with white text on black when its text changes.
#pragma once

#include "common/StopWatch.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace Lume {

class Font;
class MemoryImage;

class DebugOverlays {
public:
    static constexpr int kImageWidth = 50;
    static constexpr int kMargin = 10;
    static constexpr int kDemoImageGap = 15;

    // Makes the font of one overlay; null draws no text.
    using FontFactory = std::function<std::unique_ptr<Font>()>;
    // Makes an overlay image of the size asked for.
    using ImageFactory = std::function<std::unique_ptr<MemoryImage>(int width, int height)>;

    DebugOverlays(FontFactory makeFont, ImageFactory makeImage);
    ~DebugOverlays();
    DebugOverlays(const DebugOverlays&) = delete;
    DebugOverlays& operator=(const DebugOverlays&) = delete;

    // Turning the overlay on: the next frame-rate call shows 0 and counts afresh.
    void RestartFrameRate();
    // Counts a frame; redraws once a second with the rate over that second.
    void DrawFrameRate();
    void DrawMousePosition(int x, int y);
    // Redraws the time left, (demoLength - updateCount) x frameTime ms, once a
    // second of play at the given speed-up.
    void DrawDemoTime(int demoLength, int updateCount, int frameTime, double updateMultiplier);

    // Where the frame drawing puts the images on a width x height screen.
    void OverlayPosition(int screenWidth, int screenHeight, int& x, int& y) const;
    void DemoTimePosition(int screenWidth, int screenHeight, int& x, int& y) const;

    MemoryImage* GetOverlayImage() const { return mOverlayImage.get(); }
    MemoryImage* GetDemoTimeImage() const { return mDemoTimeImage.get(); }
    int GetShownFrameRate() const { return mShownFrameRate; }

private:
    struct Overlay {
        std::unique_ptr<Font> font;
        bool fontMade = false;
    };
    Font* GetFont(Overlay& overlay);
    void EnsureImage(std::unique_ptr<MemoryImage>& image, Font* font);
    void Redraw(MemoryImage& image, Font* font, const std::string& text);

    FontFactory mMakeFont;
    ImageFactory mMakeImage;
    Overlay mFrameRateFont;
    Overlay mMouseFont;
    Overlay mDemoFont;
    std::unique_ptr<MemoryImage> mOverlayImage;
    std::unique_ptr<MemoryImage> mDemoTimeImage;
    StopWatch mFrameRateWatch;
    int mFramesCounted = 0;
    int mShownFrameRate = 0;
    bool mFrameRateRestart = false;
    uint32_t mDemoTimeLastDraw = 0;
};

} // namespace Lume
