// The hint highlight: the whole screen darkened except for soft holes around
// chosen points. It fades in, holds and fades out on the game clock
// (gGameTimeMs); the overlay is composed in a mask of one eighth of the screen
// size, again only when the spots or their picture changed, and stretched
// over the screen each frame.
#pragma once

#include "scene/ClipContent.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace Lume {
class Image;
class MemoryImage;
class TTransform;
} // namespace Lume

class Highlighting : public Lume::TRenderable {
public:
    static constexpr int kMaskWidth = 128;
    static constexpr int kMaskHeight = 96;
    static constexpr int kMinSpotSize = 32;
    static constexpr int kMaxSpotSize = 1024;

    Highlighting();
    ~Highlighting() override;

    // Removes the spots and starts a new fade-in; the fade-out begins after the hold.
    void Start(float holdSeconds, uint8_t maximumAlpha, float fadeInSeconds);
    // A spot centred on (x, y), its size clamped to 32..1024; answers its index,
    // or -1 without the spot image.
    int AddSpot(int x, int y, int size);
    // The spot's transform, or empty for an index outside the spots.
    std::shared_ptr<Lume::TTransform> GetSpot(int index) const;
    int GetSpotCount() const { return int(mSpots.size()); }
    // Starts the fade-out now unless it has started already.
    void BeginFadeOut();
    bool IsFinished() const { return mFinished; }
    // The darkness for the current game time; marks the highlight finished
    // once the fade-out has ended.
    int ComputeAlpha();
    const std::shared_ptr<Lume::MemoryImage>& GetMask() const { return mMask; }

    std::shared_ptr<Lume::TClipContent> Clone() const override { return nullptr; }
    void Draw(Lume::Graphics* g, const Lume::LumeTransform2D& m) override;
    // The drawing with no transform, as the game screen calls it.
    void Draw(Lume::Graphics* g);

    // The spot image, set by the application's loading step (and by tests).
    static void SetSpotImage(Lume::Image* image);
    static Lume::Image* GetSpotImage();

private:
    // Where a spot stood when the mask was composed: its centre and scale.
    struct ComposedSpot {
        float x, y, scaleX, scaleY;
        bool operator==(const ComposedSpot&) const = default;
    };

    void ComposeMask();
    // Whether the spots, their picture or its size differ from those the mask
    // was composed with.
    bool MaskIsStale() const;

    std::vector<std::shared_ptr<Lume::TTransform>> mSpots;
    int mStart = 0;
    int mHold = 0;
    int mFadeIn = 0;
    uint8_t mMaximumAlpha = 192;
    bool mFinished = false;
    std::shared_ptr<Lume::MemoryImage> mMask;
    bool mMaskComposed = false;
    std::vector<ComposedSpot> mComposedSpots;
    Lume::Image* mComposedSpotImage = nullptr;
    int mComposedCelWidth = 0;
    int mComposedCelHeight = 0;
};
