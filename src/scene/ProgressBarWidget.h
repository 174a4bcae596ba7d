// A progress bar as scene content: a background, the filled part of a bar
// image and an overlay, filling from the left, from the right or upward. It
// changes only when its owner sets the value; it is not saved.
#pragma once

#include "scene/ClipContent.h"

#include <memory>

namespace Lume {

class Image;

class ProgressBarWidget : public TRenderable {
public:
    ProgressBarWidget(float total, float value, bool horizontal);
    ProgressBarWidget(float total, bool horizontal);

    // A bar cannot be copied: always empty.
    std::shared_ptr<TClipContent> Clone() const override;
    void ShowDebugInfo() override {}
    // Centred on the transform's translation.
    void Draw(Graphics* g, const LumeTransform2D& m) override;
    void SetColor(const Color&) override {}
    void Update(float) override {}
    void SetTransform(const LumeTransform2D&) override {}

    // The bar image's area with its top-left corner at (x, y). Without a bar
    // image the area is empty and nothing is drawn; with a total of 0 or less
    // the bar part is empty.
    virtual void DrawAt(Graphics* g, int x, int y);
    // None of the images is owned.
    virtual void SetBarImage(Image* image) { mBarImage = image; }
    virtual void SetBackgroundImage(Image* image) { mBackgroundImage = image; }
    virtual void SetOverlayImage(Image* image) { mOverlayImage = image; }

    // The value limited to at most the total, then to at least 0.
    void SetValue(float value);
    void SetFromRight(bool fromRight) { mFromRight = fromRight; }
    // The bar image's width when horizontal, its height when vertical; 0 without one.
    int GetBarLength() const;
    // The part of the bar length that the value fills, truncated.
    int GetFilledLength() const;
    int GetBarWidth() const;
    int GetBarHeight() const;
    float GetTotal() const { return mTotal; }

    float mValue;
    float mTotal;

private:
    // The share of length that value / total fills; 0 for a total of 0 or less.
    float Filled(float length) const;

    Image* mBackgroundImage = nullptr;
    Image* mBarImage = nullptr;
    Image* mOverlayImage = nullptr;
    bool mHorizontal;
    bool mFromRight = false;
};

} // namespace Lume
