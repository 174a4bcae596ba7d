/*
 * Draws a progress bar from up to three layers: the background, the filled part of the bar image,
 * then the overlay. The bar image's size sets the area the other two are stretched over. SetValue
 * keeps the value in range, and Filled turns it into a length that both GetFilledLength and DrawAt
 * use. Draw only works out the top-left corner and leaves the painting to DrawAt.
 */
#include "scene/ProgressBarWidget.h"

#include "graphics/Graphics.h"
#include "graphics/Image.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace Lume {

namespace {

// Toward zero; values beyond int (or NaN) cannot place anything and become the nearest int (0 for NaN).
int Truncate(double value)
{
    // NaN must go first: clamp would pass it through, and converting it to int is undefined.
    if (std::isnan(value))
        return 0;
    constexpr double kLowest = std::numeric_limits<int>::lowest();
    constexpr double kHighest = std::numeric_limits<int>::max();
    return int(std::clamp(value, kLowest, kHighest));
}

TRect<float> WholeImage(const Image* image)
{
    return TRect<float>(0, 0, float(image->GetWidth()), float(image->GetHeight()));
}

} // namespace

ProgressBarWidget::ProgressBarWidget(float total, float value, bool horizontal)
    : mValue(value), mTotal(total), mHorizontal(horizontal)
{
}

ProgressBarWidget::ProgressBarWidget(float total, bool horizontal)
    : ProgressBarWidget(total, 0.0f, horizontal)
{
}

std::shared_ptr<TClipContent> ProgressBarWidget::Clone() const
{
    return nullptr;
}

void ProgressBarWidget::SetValue(float value)
{
    if (value == mValue)
        return;
    // With a total of 100, 130 becomes 100 and -5 becomes 0. The lower limit comes last, so a
    // negative total also gives 0.
    const float limited = std::min(value, mTotal);
    // Also 0 for NaN.
    mValue = limited > 0.0f ? limited : 0.0f;
}

int ProgressBarWidget::GetBarWidth() const
{
    return mBarImage ? mBarImage->GetWidth() : 0;
}

int ProgressBarWidget::GetBarHeight() const
{
    return mBarImage ? mBarImage->GetHeight() : 0;
}

int ProgressBarWidget::GetBarLength() const
{
    return mHorizontal ? GetBarWidth() : GetBarHeight();
}

float ProgressBarWidget::Filled(float length) const
{
    // A length of 200 with value 30 of 120 gives 50.
    return mTotal > 0.0f ? length * mValue / mTotal : 0.0f;
}

int ProgressBarWidget::GetFilledLength() const
{
    return Truncate(Filled(float(GetBarLength())));
}

void ProgressBarWidget::Draw(Graphics* g, const LumeTransform2D& m)
{
    const LumeVector2 at = m.GetTranslation();
    // An image 101 wide centred on x = 200 starts at 149.5, cut to 149.
    DrawAt(g, Truncate(at.x - GetBarWidth() * 0.5), Truncate(at.y - GetBarHeight() * 0.5));
}

void ProgressBarWidget::DrawAt(Graphics* g, int x, int y)
{
    if (!mBarImage)
        return;
    const float w = float(GetBarWidth());
    const float h = float(GetBarHeight());
    const float left = float(x);
    const float top = float(y);
    const TRect<float> area(left, top, w, h);
    if (mBackgroundImage)
        g->DrawImageStretchSrc(mBackgroundImage, area, WholeImage(mBackgroundImage));

    if (mHorizontal) {
        const float f = Filled(w);
        if (!mFromRight) {
            const float filled = float(Truncate(f));
            if (filled > 0.0f)
                g->DrawImageStretchSrc(mBarImage, TRect<float>(left, top, filled, h),
                                       TRect<float>(0, 0, filled, h));
        } else if (f > 0.0f) {
            // Source and destination start at the same offset, so the picture stays in place while
            // more of it is uncovered. For w = 100 and f = 25 both start at 75.
            const float a = float(Truncate(w - f));
            g->DrawImageStretchSrc(mBarImage, TRect<float>(left + a, top, f, h), TRect<float>(a, 0, f, h));
        }
    } else {
        const float filled = Filled(h);
        const float shown = float(Truncate(filled));
        if (shown > 0.0f) {
            // Filling upward shows the image's lowest rows. With h = 50 and 20 filled, rows from
            // 30 on are drawn at top + 30.
            const float b = float(Truncate(h - filled));
            const float destTop = float(Truncate(double(top) + h - filled));
            g->DrawImageStretchSrc(mBarImage, TRect<float>(left, destTop, w, shown),
                                   TRect<float>(0, b, w, shown));
        }
    }

    if (mOverlayImage)
        g->DrawImageStretchSrc(mOverlayImage, area, WholeImage(mOverlayImage));
}

} // namespace Lume
