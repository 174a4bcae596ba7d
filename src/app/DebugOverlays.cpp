/*
 * Renders short debug texts into small cached images and works out where on the screen they
 * belong. Frame rate and mouse position share one image, so the later draw replaces the earlier;
 * the demo time has its own. A draw call first gets its font and image, both made on first use,
 * and the two timed ones then return early until their interval has passed. The position methods
 * read the current image sizes, so they depend on which images exist by then.
 */
#include "app/DebugOverlays.h"

#include "common/Format.h"
#include "common/StringUtils.h"
#include "graphics/Font.h"
#include "graphics/Graphics.h"
#include "graphics/MemoryImage.h"
#include "platform/Clock.h"

#include <utility>

namespace Lume {

DebugOverlays::DebugOverlays(FontFactory makeFont, ImageFactory makeImage)
    : mMakeFont(std::move(makeFont)), mMakeImage(std::move(makeImage))
{
}

// Defined here because the header only forward-declares Font and MemoryImage, and unique_ptr needs
// the complete types to delete them.
DebugOverlays::~DebugOverlays() = default;

Font* DebugOverlays::GetFont(Overlay& overlay)
{
    if (!overlay.fontMade) {
        // Set before the factory runs, so a null font is remembered and not asked for again on
        // each draw.
        overlay.fontMade = true;
        if (mMakeFont)
            overlay.font = mMakeFont();
    }
    return overlay.font.get();
}

void DebugOverlays::EnsureImage(std::unique_ptr<MemoryImage>& image, Font* font)
{
    // The height is fixed by the font of the first caller; a later overlay sharing the image draws
    // into that size.
    if (!image)
        image = mMakeImage(kImageWidth, (font ? font->GetHeight() : 0) + 4);
}

void DebugOverlays::Redraw(MemoryImage& image, Font* font, const std::string& text)
{
    image.FillRect(TRect<float>(0, 0, float(image.mWidth), float(image.mHeight)), Color(0, 0, 0, 255),
                   DrawMode_Normal);
    if (font) {
        Graphics graphics(&image);
        graphics.SetFont(font);
        graphics.SetColor(Color(255, 255, 255, 255));
        graphics.DrawString(WidenString(text), 2, font->GetAscent());
    }
    // A texture copy of the image notices the change through this count.
    ++image.mBitsChangedCount;
}

void DebugOverlays::RestartFrameRate()
{
    mFrameRateWatch.Start();
    mFramesCounted = 0;
    mShownFrameRate = 0;
    mFrameRateRestart = true;
}

void DebugOverlays::DrawFrameRate()
{
    ++mFramesCounted;
    Font* font = GetFont(mFrameRateFont);
    EnsureImage(mOverlayImage, font);
    // A pending restart skips the wait, so 0 appears at once instead of after a second.
    if (mFrameRateWatch.GetDuration() < 1000.0 && !mFrameRateRestart)
        return;
    mFrameRateWatch.Stop();
    if (mFrameRateRestart) {
        mFrameRateRestart = false;
        mShownFrameRate = 0;
    } else {
        // Divides by the time really elapsed, rounding to nearest: 61 frames in 1016 ms give
        // 60.04, shown as 60.
        mShownFrameRate = int(mFramesCounted * 1000 / mFrameRateWatch.GetDuration() + 0.5);
    }
    mFrameRateWatch.Start();
    mFramesCounted = 0;
    if (mOverlayImage)
        Redraw(*mOverlayImage, font, FormatString("FPS: %d", mShownFrameRate));
}

void DebugOverlays::DrawMousePosition(int x, int y)
{
    Font* font = GetFont(mMouseFont);
    EnsureImage(mOverlayImage, font);
    if (mOverlayImage)
        Redraw(*mOverlayImage, font, FormatString("%d,%d", x, y));
}

void DebugOverlays::DrawDemoTime(int demoLength, int updateCount, int frameTime, double updateMultiplier)
{
    Font* font = GetFont(mDemoFont);
    EnsureImage(mDemoTimeImage, font);
    const uint32_t now = Platform::GetClock().Ticks();
    // Unsigned subtraction stays right when the tick counter wraps. At a multiplier of 2 the
    // interval is 500 ms.
    if (now - mDemoTimeLastDraw < 1000 / updateMultiplier)
        return;
    mDemoTimeLastDraw = now;
    const int64_t left = int64_t(demoLength - updateCount) * frameTime;
    // Total minutes, not yet reduced to the hour, since the seconds below subtract them all:
    // 3725000 ms has 62 and shows 01:02:05.
    const int64_t minutes = left / 60000;
    const std::string text = FormatString("%02d:%02d:%02d", int(left / 3600000), int(minutes % 60),
                                          int(left / 1000 - minutes * 60));
    if (mDemoTimeImage)
        Redraw(*mDemoTimeImage, font, text);
}

void DebugOverlays::OverlayPosition(int screenWidth, int screenHeight, int& x, int& y) const
{
    const int width = mOverlayImage ? mOverlayImage->mWidth : 0;
    const int height = mOverlayImage ? mOverlayImage->mHeight : 0;
    x = screenWidth - width - kMargin;
    y = screenHeight - height - kMargin;
}

void DebugOverlays::DemoTimePosition(int screenWidth, int screenHeight, int& x, int& y) const
{
    const int overlayHeight = mOverlayImage ? mOverlayImage->mHeight : 0;
    const int width = mDemoTimeImage ? mDemoTimeImage->mWidth : 0;
    const int height = mDemoTimeImage ? mDemoTimeImage->mHeight : 0;
    x = screenWidth - width - kMargin;
    // Stacks above the shared image: with both 20 high on a 600 high screen, that one starts at
    // 570 and this one at 545, leaving 5 pixels between.
    y = screenHeight - overlayHeight - height - kDemoImageGap;
}

} // namespace Lume
