// Where a scene's clips draw on the screen, worked out as the clips draw: a
// picture's cell centred on its clip, a text's drawn pixels in its laid-out
// image, both through the clip's transform. Hidden clips are measured where
// they would draw once shown.
#pragma once

#include "clips/ClipBase.h"
#include "graphics/Image.h"
#include "graphics/MemoryImage.h"
#include "scene/Fader.h"
#include "scene/ImageExRenderable.h"
#include "scene/ImageRenderables.h"
#include "scene/TextRenderables.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>

namespace Lume::Testing {

// Left and top inclusive, right and bottom exclusive, in screen pixels.
struct ScreenBox {
    float left = 0.0f, top = 0.0f, right = 0.0f, bottom = 0.0f;

    bool Overlaps(const ScreenBox& other) const
    {
        return left < other.right && other.left < right && top < other.bottom && other.top < bottom;
    }
    bool Within(const ScreenBox& other) const
    {
        return left >= other.left && top >= other.top && right <= other.right && bottom <= other.bottom;
    }
    ScreenBox Joined(const ScreenBox& other) const
    {
        return {std::min(left, other.left), std::min(top, other.top), std::max(right, other.right),
                std::max(bottom, other.bottom)};
    }
    std::string Describe() const
    {
        char text[80];
        std::snprintf(text, sizeof text, "(%g, %g) - (%g, %g)", std::round(left), std::round(top),
                      std::round(right), std::round(bottom));
        return text;
    }
};

// The box of the local rectangle (x0, y0) - (x1, y1) through the clip's transform.
inline ScreenBox ClipScreenBox(const ClipBase& clip, float x0, float y0, float x1, float y1)
{
    const LumeTransform2D m = clip.GetWorldTransform();
    const LumeVector2 corners[] = {
        m.TransformPoint(LumeVector2(x0, y0)), m.TransformPoint(LumeVector2(x1, y0)),
        m.TransformPoint(LumeVector2(x0, y1)), m.TransformPoint(LumeVector2(x1, y1))};
    ScreenBox box{corners[0].x, corners[0].y, corners[0].x, corners[0].y};
    for (const LumeVector2& corner : corners)
        box = box.Joined({corner.x, corner.y, corner.x, corner.y});
    return box;
}

// The picture the clip draws (an image, an animated image or a fader's), if any.
inline Image* ClipPicture(const ClipBase& clip)
{
    const std::shared_ptr<TClipContent> content = clip.GetContent();
    if (const auto* image = dynamic_cast<const TImageRenderable*>(content.get()))
        return image->GetImage();
    if (const auto* image = dynamic_cast<const TImageExRenderable*>(content.get()))
        return image->GetImage();
    if (const auto* fader = dynamic_cast<const TFader*>(content.get()))
        return fader->GetImage();
    return nullptr;
}

// Where the clip's picture lies: one cell of its image, centred on the clip.
inline std::optional<ScreenBox> PictureBox(const ClipBase& clip)
{
    const Image* image = ClipPicture(clip);
    if (image == nullptr)
        return std::nullopt;
    const float halfWidth = float(image->GetCelWidth()) / 2.0f;
    const float halfHeight = float(image->GetCelHeight()) / 2.0f;
    return ClipScreenBox(clip, -halfWidth, -halfHeight, halfWidth, halfHeight);
}

// Where the clip's text draws pixels: its laid-out image is drawn centred on the
// text's offset from the clip. None for a clip without a text or an empty one.
inline std::optional<ScreenBox> TextBox(const ClipBase& clip)
{
    const auto text = std::dynamic_pointer_cast<TRenderableString>(clip.GetContent());
    if (!text || text->mText.empty() || !text->GetImage())
        return std::nullopt;
    MemoryImage& image = *text->GetImage();
    const int width = image.GetWidth();
    const int height = image.GetHeight();
    const uint32_t* bits = image.GetBits();
    int left = width, top = height, right = 0, bottom = 0;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            if ((bits[std::size_t(y) * std::size_t(width) + std::size_t(x)] >> 24) != 0) {
                left = std::min(left, x), right = std::max(right, x + 1);
                top = std::min(top, y), bottom = std::max(bottom, y + 1);
            }
    if (right <= left)
        return std::nullopt;
    const float ox = float(text->miXOffset) - float(width) / 2.0f;
    const float oy = float(text->miYOffset) - float(height) / 2.0f;
    return ClipScreenBox(clip, ox + float(left), oy + float(top), ox + float(right), oy + float(bottom));
}

} // namespace Lume::Testing
