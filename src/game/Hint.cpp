/*
 * Renders a text box into an image once and afterwards changes only times and opacity. SetText
 * measures the text and calls RenderImage; Show sets the duration and start, and DrawAt asks
 * IsVisible and GetAlpha how to draw the finished image. Font, frame, text colour and
 * justification are shared by all boxes and read while rendering, so changing them, or a box's
 * kind, shows only after its next SetText.
 */
#include "game/Hint.h"

#include "app/AppGlobals.h"
#include "app/GameScreenSize.h"
#include "app/LumeAppBase.h"
#include "graphics/Font.h"
#include "graphics/Graphics.h"
#include "graphics/MemoryImage.h"
#include "scene/SceneText.h"

#include <algorithm>

namespace Lume {

std::shared_ptr<MemoryImage> CreateSurfaceImage(int width, int height)
{
    // The shared pointer takes ownership of the raw image from either branch.
    std::shared_ptr<MemoryImage> image(gApplication != nullptr ? gApplication->CreateEmptySurfaceImage()
                                                               : new MemoryImage());
    image->Create(width, height);
    return image;
}

} // namespace Lume

namespace {

Lume::Font* sHintFont = nullptr;
Lume::Image* sFrameImage = nullptr;
Lume::Color sTextColor(255, 255, 255, 255);
int sWrapJustification = -1;

// The background of kinds 1 and 2 ends 6 pixels below the last line.
constexpr int kBackgroundPadding = 6;
// The image is this much wider and taller than the text area.
constexpr int kImageMargin = 10;
// The text starts this far from the image's left edge, and the box keeps this
// far from the screen's right and bottom edges.
constexpr int kTextInset = 4;

int ScreenWidth()
{
    return Lume::gApplication != nullptr ? Lume::gApplication->DrawWidth() : Lume::kGameScreenWidth;
}

int ScreenHeight()
{
    return Lume::gApplication != nullptr ? Lume::gApplication->DrawHeight() : Lume::kGameScreenHeight;
}

} // namespace

Hint::Hint()
{
    SetFadeTime(kDefaultFadeSeconds);
}

Hint::~Hint() = default;

void Hint::SetFadeTime(float seconds)
{
    mFadeTime = seconds * 1000.0f;
    // Without a fade time there is no fade (and no division by zero).
    mAlphaStep = mFadeTime > 0.0f ? 255.0f / mFadeTime : 0.0f;
}

void Hint::SetText(const std::wstring& text)
{
    // Leaves the previous text, measurements and image in place, and guarantees RenderImage a
    // font.
    if (sHintFont == nullptr)
        return;
    mText = text;
    Lume::UnescapeText(mText);

    mLineHeight = sHintFont->GetHeight();
    mWidth = 0;
    mLineCount = 1;
    int textHeight = 0;
    if (mWrapWidth != 0.0f) {
        mWidth = int(mWrapWidth);
        textHeight = Lume::GetWordWrappedHeight(sHintFont, mWidth, mText, sHintFont->GetLineSpacing());
    } else {
        int widest = 0;
        int running = 0;
        // Line feeds become NUL so that RenderImage can split on a single character; a NUL already
        // in the text also ends a line. "ab", a line feed and "cd" count as two lines, because the
        // count starts at 1 for the last line, which has no terminator.
        for (wchar_t& c : mText) {
            running += sHintFont->CharWidth(c);
            if (c == L'\n' || c == L'\0') {
                c = L'\0';
                ++mLineCount;
                widest = std::max(widest, running);
                running = 0;
            }
        }
        // The last line was not compared inside the loop.
        mWidth = std::max(widest, running);
        textHeight = mLineHeight * mLineCount + kBackgroundPadding;
    }
    RenderImage(textHeight);
}

// Expects the width, line height, line count and text that SetText has just stored, and replaces
// the image with a new one.
void Hint::RenderImage(int textHeight)
{
    mImage = Lume::CreateSurfaceImage(mWidth + kImageMargin, textHeight + kImageMargin);
    Lume::Graphics g(mImage.get());
    g.SetFont(sHintFont);

    const int backgroundHeight = mLineHeight * mLineCount + kBackgroundPadding;
    if (mKind == 1 && sFrameImage != nullptr) {
        g.DrawImageStretch(sFrameImage, 0, 0, mWidth + kImageMargin, backgroundHeight);
    } else if (mKind == 2) {
        g.SetColor(Lume::Color(0, 0, 0, 96));
        g.FillRect(0, 0, mWidth + kImageMargin, backgroundHeight);
    }

    g.SetColor(sTextColor);
    if (mWrapWidth != 0.0f) {
        g.WriteWordWrappedAt(mText, kTextInset, mLineHeight, mWidth, sHintFont->GetLineSpacing(),
                             sWrapJustification);
        return;
    }
    size_t lineStart = 0;
    for (int line = 0; line < mLineCount; ++line) {
        size_t lineEnd = mText.find(L'\0', lineStart);
        if (lineEnd == std::wstring::npos)
            lineEnd = mText.size();
        g.DrawString(mText.substr(lineStart, lineEnd - lineStart), kTextInset, mLineHeight * (line + 1));
        // The clamp keeps the next start within the text after the last line, since substr throws
        // for a start beyond the end.
        lineStart = std::min(lineEnd + 1, mText.size());
    }
}

void Hint::Show(int seconds)
{
    mTimed = true;
    // Three seconds with the default fade last 3000 + 2 * 800 = 4600 ms. The fade time is taken in
    // here, so a later SetFadeTime does not alter a running duration.
    mDuration = seconds * 1000 + int(2.0f * mFadeTime);
    ++mShowCount;
    Restart();
}

// Runs the same duration again from zero without raising the show count.
void Hint::Restart()
{
    mStart = Lume::gGameTimeMs;
}

void Hint::Hide(bool fade)
{
    if (fade)
        mStart = Lume::gGameTimeMs + int(mFadeTime - float(mDuration));
    else
        Expire();
}

void Hint::Expire()
{
    mStart = Lume::gGameTimeMs - mDuration;
}

bool Hint::IsVisible()
{
    // Stores the elapsed time that GetAlpha reads, so this has to be called first in each frame,
    // as DrawAt does.
    mElapsed = Lume::gGameTimeMs - mStart;
    return !(mTimed && mElapsed >= mDuration);
}

int Hint::GetAlpha() const
{
    if (mFadeTime <= 0.0f)
        return 255;
    // The rise is tested first, then the fall from the time remaining. With a duration of 4600 and
    // a fade of 800 ms, 400 ms after the start and 400 ms before the end both give 127; in between
    // the result is capped at 255.
    const int rising = int(float(mElapsed) * mAlphaStep);
    if (rising < 255)
        return rising;
    const int falling = int(float(mDuration - mElapsed) * mAlphaStep);
    if (falling > 255)
        return 255;
    return falling <= 0 ? 0 : falling;
}

void Hint::DrawAt(Lume::Graphics* g, int x, int y)
{
    if (!mImage || !IsVisible())
        return;
    mAlpha = uint8_t(GetAlpha());

    const int textHeight = mLineHeight * mLineCount;
    // Keeps the text 4 pixels inside the right edge: on a 1024-pixel screen a text 200 wide asked
    // for at x = 900 moves to 820.
    if (x + mWidth + kTextInset > ScreenWidth())
        x = ScreenWidth() - mWidth - kTextInset;
    if (y + textHeight + kTextInset > ScreenHeight())
        y = ScreenHeight() - textHeight - kTextInset;

    g->PushState();
    // White at full alpha leaves the image as it is, so colorizing is switched on only during a
    // fade. The pushed state restores both settings.
    if (mAlpha != 255)
        g->SetColorizeImages(true);
    g->SetColor(Lume::Color(255, 255, 255, mAlpha));
    // The inset is taken off because x is where the text starts, not the image. Vertically the
    // image is centred on y.
    g->DrawImage(mImage.get(), x - kTextInset, int(float(y) - float(mImage->GetHeight()) * 0.5f));
    g->PopState();
}

void Hint::SetHintFont(Lume::Font* font)
{
    sHintFont = font;
}

Lume::Font* Hint::GetHintFont()
{
    return sHintFont;
}

void Hint::SetFrameImage(Lume::Image* image)
{
    sFrameImage = image;
}

void Hint::SetTextColor(int r, int g, int b, int a)
{
    sTextColor = Lume::Color(r, g, b, a);
}

void Hint::SetWrapJustification(int justification)
{
    sWrapJustification = justification;
}

Lume::Image* Hint::GetFrameImage()
{
    return sFrameImage;
}

int Hint::GetWrapJustification()
{
    return sWrapJustification;
}

// Boxes already rendered keep their images, but SetText does nothing again until a font is set.
void Hint::ResetClassValues()
{
    sHintFont = nullptr;
    sFrameImage = nullptr;
    sTextColor = Lume::Color(255, 255, 255, 255);
    sWrapJustification = -1;
}

void DrawCross(Lume::Graphics* g, float x, float y, uint32_t argb)
{
    const Lume::Color saved = g->GetColor();
    g->SetColor(Lume::Color(argb));
    g->DrawLine(int(x - 8.0f), int(y), int(x + 8.0f), int(y));
    g->DrawLine(int(x), int(y - 8.0f), int(x), int(y + 8.0f));
    g->SetColor(saved);
}
