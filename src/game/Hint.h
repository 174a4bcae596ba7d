// The timed text box behind tooltips, messages and tutorials: the text is
// rendered once into an image, and showing, hiding and fading only move times
// on the game clock (gGameTimeMs). Its owner draws it with DrawAt.
#pragma once

#include "graphics/Color.h"
#include "widgets/CursorTooltip.h"

#include <cstdint>
#include <memory>
#include <string>

namespace Lume {
class Font;
class Graphics;
class Image;
class MemoryImage;

// A new image of that size on the application's display, else in memory.
std::shared_ptr<MemoryImage> CreateSurfaceImage(int width, int height);
} // namespace Lume

class Hint : public Lume::CursorTooltip {
public:
    static constexpr float kDefaultFadeSeconds = 0.8f;

    Hint();
    ~Hint() override;

    // The fade-in and fade-out take that long; 0 or less means no fade.
    void SetFadeTime(float seconds);
    // Takes effect at the next SetText; 0 breaks lines only at line feeds.
    void SetWrapWidth(float pixels) { mWrapWidth = pixels; }
    float GetWrapWidth() const { return mWrapWidth; }
    // Renders the box image; without the hint font nothing changes.
    void SetText(const std::wstring& text) override;
    // Shows for that many seconds plus a fade at each end.
    void Show(int seconds);
    void Show(double seconds) override { Show(int(seconds)); }
    void Restart();
    // With fade, continues from the start of the fade-out; without, ends at once.
    void Hide(bool fade) override;
    // Ends the showing at once.
    void Expire();
    bool IsVisible();
    int GetAlpha() const;
    // Draws the box near (x, y), kept off the right and bottom edges.
    void DrawAt(Lume::Graphics* g, int x, int y);

    // A timed box is visible only while a showing lasts.
    void SetTimed(bool timed) { mTimed = timed; }
    bool IsTimed() const { return mTimed; }
    void SetKind(int kind) { mKind = kind; }
    int GetKind() const { return mKind; }
    int GetLineCount() const { return mLineCount; }
    int GetWidth() const { return mWidth; }
    int GetLineHeight() const { return mLineHeight; }
    int GetDuration() const { return mDuration; }
    int GetStart() const { return mStart; }
    float GetFadeTime() const { return mFadeTime; }
    // The text as rendered: without wrapping, lines are separated by NUL characters.
    const std::wstring& GetText() const { return mText; }
    const std::shared_ptr<Lume::MemoryImage>& GetImage() const { return mImage; }
    // Counts every Show: whoever shows a shared box remembers the count and
    // hides it later only while nobody has shown it since.
    int GetShowCount() const { return mShowCount; }

    // Class-wide values, set by the application's loading step (and by tests).
    static void SetHintFont(Lume::Font* font);
    static Lume::Font* GetHintFont();
    static void SetFrameImage(Lume::Image* image);
    static Lume::Image* GetFrameImage();
    static void SetTextColor(int r, int g, int b, int a);
    static void SetWrapJustification(int justification);
    static int GetWrapJustification();
    // The values every run starts with: no font, no frame, white text, left justification.
    static void ResetClassValues();

private:
    void RenderImage(int textHeight);

    uint8_t mAlpha = 255;
    bool mTimed = false;
    int mKind = 2;
    int mStart = 0;
    int mDuration = 0;
    std::shared_ptr<Lume::MemoryImage> mImage;
    std::wstring mText;
    int mLineCount = 0;
    int mWidth = 0;
    int mLineHeight = 12;
    float mWrapWidth = 0.0f;
    float mAlphaStep = 0.0f;
    float mFadeTime = 0.0f;
    int mElapsed = 0;
    int mShowCount = 0;
};

// A cross of two 17-pixel lines centred on (x, y) in the ARGB colour; the
// drawing colour is restored.
void DrawCross(Lume::Graphics* g, float x, float y, uint32_t argb);
