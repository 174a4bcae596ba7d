// A horizontal or vertical slider: a three-part track image and a draggable
// thumb image. It keeps a value from 0 to 1, maps it into a range, and tells
// the listener while the thumb is dragged and when the mouse is released.
#pragma once

#include "graphics/Color.h"
#include "widgets/Widget.h"

namespace Lume {

class Font;
class Image;
class SliderListener;

class Slider : public Widget {
public:
    // The images are not owned and either may be null.
    Slider(Image* trackImage, Image* thumbImage, int id, SliderListener* listener);

    // Clamped to [0, 1]; the listener is not told. NaN changes nothing.
    virtual void SetValue(double value);
    // The value is not changed.
    virtual void SetRange(double minimum, double maximum);
    // With an empty range the value stays as it was.
    virtual void SetRealValue(double realValue);
    virtual double GetRealValue();
    // The share of the widget's length that the thumb travels over, centred.
    virtual void SetTrackScale(float scale) { mTrackScale = scale; }

    void Draw(Graphics* g) override;
    void MouseLeave() override;
    void MouseMove(int x, int y) override;
    // Any button: off the thumb the value jumps to the point, on it the drag starts.
    void MouseDownByClickCount(int x, int y, int clickCode) override;
    // Every release tells the value and then the release, dragged or not.
    void MouseUpAt(int x, int y) override;
    void MouseDrag(int x, int y) override;

    double mMin = 0.0;
    double mMax = 1.0;
    bool mDrawOutline = false;
    // Needs the value font.
    bool mShowValue = false;
    // The outline and the number.
    Color mTextColor{255, 255, 255, 255};
    Font* mValueFont = nullptr;
    SliderListener* mListener;
    // 0 at the start of the track, 1 at its end.
    double mVal = 0.0;
    int mId;
    Image* mTrackImage;
    Image* mThumbImage;
    bool mDragging = false;
    // The grab point inside the thumb.
    int mRelX = 0;
    int mRelY = 0;
    bool mHorizontal = true;
    float mTrackScale = 1.0f;

private:
    // The track length L, the margin M before it and the thumb's length T.
    struct Geometry {
        float length;
        float margin;
        int thumb;
    };
    Geometry GetGeometry() const;
    // The mouse coordinate along the track, relative to the track's start.
    int TrackPosition(const Geometry& geometry, int x, int y) const;
    // Where the thumb starts along the track.
    int ThumbStart(const Geometry& geometry) const;
    bool IsOnThumb(int x, int y) const;
    void SetCursor(int id);
    void DrawTrack(Graphics* g);
};

} // namespace Lume
