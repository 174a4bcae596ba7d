/*
 * Darkens the screen around chosen spots in two stages. ComposeMask draws the spots at one eighth
 * scale into a small mask and turns brightness into alpha; Draw then stretches that mask over the
 * screen with the darkness ComputeAlpha gives for the current game time. Callers run Start first,
 * since it drops earlier spots, then AddSpot for each hole. The mask is composed again only when
 * MaskIsStale finds a difference, so an unchanged highlight costs one stretched image per frame.
 */
#include "game/Highlighting.h"

#include "app/AppGlobals.h"
#include "app/GameScreenSize.h"
#include "app/LumeAppBase.h"
#include "game/Hint.h"
#include "graphics/Graphics.h"
#include "graphics/MemoryImage.h"
#include "scene/Transform.h"

#include <algorithm>

namespace {

// Shared by every highlight and not deleted here. While it is null, AddSpot refuses spots and Draw
// does nothing.
Lume::Image* sSpotImage = nullptr;

// The mask is drawn at this fraction of the screen size.
constexpr float kMaskScale = 0.125f;

} // namespace

Highlighting::Highlighting() : mMask(Lume::CreateSurfaceImage(kMaskWidth, kMaskHeight)) {}

Highlighting::~Highlighting() = default;

void Highlighting::Start(float holdSeconds, uint8_t maximumAlpha, float fadeInSeconds)
{
    mSpots.clear();
    mMaximumAlpha = maximumAlpha;
    mFinished = false;
    mStart = Lume::gGameTimeMs;
    mHold = int(holdSeconds * 1000.0f);
    mFadeIn = int(fadeInSeconds * 1000.0f);
}

int Highlighting::AddSpot(int x, int y, int size)
{
    if (sSpotImage == nullptr || sSpotImage->GetCelWidth() <= 0)
        return -1;
    size = std::clamp(size, kMinSpotSize, kMaxSpotSize);
    auto spot = std::make_shared<Lume::TTransform>();
    spot->SetTranslation(float(x), float(y));
    // The scale is relative to the picture's width: size 256 with a 128-pixel cel gives 2.0.
    spot->SetScale(float(size) / float(sSpotImage->GetCelWidth()));
    mSpots.push_back(spot);
    return int(mSpots.size()) - 1;
}

std::shared_ptr<Lume::TTransform> Highlighting::GetSpot(int index) const
{
    if (index < 0 || index >= int(mSpots.size()))
        return nullptr;
    return mSpots[size_t(index)];
}

void Highlighting::BeginFadeOut()
{
    if (mFinished)
        return;
    // Moving the start back makes the elapsed time equal mHold, so the next millisecond begins the
    // fall. Once the hold is over the start stays put, otherwise repeated calls would keep
    // restarting the fade-out.
    if (Lume::gGameTimeMs - mStart < mHold)
        mStart = Lume::gGameTimeMs - mHold;
}

int Highlighting::ComputeAlpha()
{
    const int t = Lume::gGameTimeMs - mStart;
    int alpha = mMaximumAlpha;
    if (t < mFadeIn)
        alpha = int(float(t) / float(mFadeIn) * float(mMaximumAlpha));
    // The hold is counted from Start and so includes the fade-in. The fall loses one level per 10
    // ms: with maximum 192 and a hold of 3000 ms, t = 3500 gives 142, and t = 4920 reaches 0 and
    // finishes.
    if (t > mHold) {
        alpha = int(mMaximumAlpha) - (t - mHold) / 10;
        if (alpha <= 0)
            mFinished = true;
    }
    return alpha;
}

bool Highlighting::MaskIsStale() const
{
    if (!mMaskComposed || mComposedSpotImage != sSpotImage || mComposedSpots.size() != mSpots.size() ||
        mComposedCelWidth != sSpotImage->GetCelWidth() || mComposedCelHeight != sSpotImage->GetCelHeight())
        return true;
    // GetSpot hands out the shared transforms, so a caller can move or scale a spot without this
    // class being told. Comparing the values each frame is what notices it.
    for (size_t i = 0; i < mSpots.size(); ++i) {
        const Lume::LumeTransform2D local = mSpots[i]->GetLocalTransform();
        const Lume::LumeVector2 at = local.GetTranslation();
        const Lume::LumeVector2 scale = local.GetScale();
        if (!(mComposedSpots[i] == ComposedSpot{at.x, at.y, scale.x, scale.y}))
            return true;
    }
    return false;
}

void Highlighting::ComposeMask()
{
    mMaskComposed = true;
    mComposedSpotImage = sSpotImage;
    mComposedCelWidth = sSpotImage->GetCelWidth();
    mComposedCelHeight = sSpotImage->GetCelHeight();
    mComposedSpots.clear();
    Lume::Graphics mask(mMask.get());
    mask.SetColor(mSpots.empty() ? Lume::Color(0, 0, 0, 255) : Lume::Color(255, 255, 255, 255));
    mask.FillRect(0, 0, kMaskWidth, kMaskHeight);
    for (const std::shared_ptr<Lume::TTransform>& spot : mSpots) {
        const Lume::LumeTransform2D local = spot->GetLocalTransform();
        const Lume::LumeVector2 at = local.GetTranslation();
        const Lume::LumeVector2 scale = local.GetScale();
        mComposedSpots.push_back({at.x, at.y, scale.x, scale.y});
        const float x = at.x * kMaskScale;
        const float y = at.y * kMaskScale;
        // Spot positions are in screen pixels, hence the scaling. A spot at x = 512 with scale 2
        // and a 128-pixel cel becomes 32 wide and starts at 64 - 16 = 48.
        const int w = int(float(sSpotImage->GetCelWidth()) * scale.x * kMaskScale);
        const int h = int(float(sSpotImage->GetCelHeight()) * scale.y * kMaskScale);
        mask.DrawImageStretch(sSpotImage, int(x - float(w) * 0.5f), int(y - float(h) * 0.5f), w, h);
    }
    // With no spots the mask was filled with opaque black and is complete. The shift below would
    // turn its zero blue into zero alpha and the darkness would vanish.
    if (mSpots.empty())
        return;
    // The white overlay becomes opaque black and the spots transparent holes:
    // each pixel's blue channel becomes its alpha.
    uint32_t* bits = mMask->GetBits();
    if (bits == nullptr)
        return;
    // White 0xFFFFFFFF becomes 0xFF000000, while a pixel whose low byte is 0 becomes fully
    // transparent.
    for (size_t i = 0, count = size_t(kMaskWidth) * kMaskHeight; i < count; ++i)
        bits[i] <<= 24;
    mMask->BitsChanged();
}

void Highlighting::Draw(Lume::Graphics* g, const Lume::LumeTransform2D&)
{
    Draw(g);
}

void Highlighting::Draw(Lume::Graphics* g)
{
    if (sSpotImage == nullptr || mFinished)
        return;
    const int alpha = ComputeAlpha();
    // ComputeAlpha may have just ended the fade, in which case alpha is zero or negative and must
    // not reach the colour.
    if (mFinished)
        return;
    if (MaskIsStale())
        ComposeMask();

    const int screenWidth = Lume::gApplication != nullptr ? Lume::gApplication->DrawWidth() : Lume::kGameScreenWidth;
    const int screenHeight = Lume::gApplication != nullptr ? Lume::gApplication->DrawHeight() : Lume::kGameScreenHeight;
    const Lume::Color savedColor = g->GetColor();
    const bool savedColorize = g->GetColorizeImages();
    g->SetColorizeImages(true);
    // The mask supplies the shape and this alpha the current strength. Colour and colorize flag
    // are put back afterwards for whatever is drawn next.
    g->SetColor(Lume::Color(0, 0, 0, alpha));
    g->DrawImageStretch(mMask.get(), 0, 0, int(float(screenWidth) * kMaskScale) * 8,
                        int(float(screenHeight) * kMaskScale) * 8);
    g->SetColor(savedColor);
    g->SetColorizeImages(savedColorize);
}

void Highlighting::SetSpotImage(Lume::Image* image)
{
    sSpotImage = image;
}

Lume::Image* Highlighting::GetSpotImage()
{
    return sSpotImage;
}
