// An image animated from outside its drawer: the owner of an animated image
// implements this, and image renderables show its current frame.
#pragma once

namespace Lume {

class Image;

class FrameSource {
public:
    FrameSource() = default;
    FrameSource(const FrameSource&) = default;
    FrameSource& operator=(const FrameSource&) = default;
    virtual ~FrameSource() = default;

    virtual Image* GetImage() const = 0;
    // 1-based; 0 when there is no frame to show.
    virtual int GetCurrentFrame() const = 0;
};

} // namespace Lume
