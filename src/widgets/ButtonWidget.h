// The push button: a label and up to four state images (or, without images, a
// grey bevelled box from the colour table) that follows the mouse and tells
// one listener, under its id, what happens to it.
#pragma once

#include "graphics/Rect.h"
#include "widgets/Widget.h"

#include <memory>
#include <string>

namespace Lume {

class ButtonListener;
class Font;
class Image;

class ButtonWidget : public Widget {
public:
    // Colour table indices.
    enum ButtonColor {
        COLOR_LABEL = 0,
        COLOR_LABEL_HILITE = 1,
        COLOR_DARK_OUTLINE = 2,
        COLOR_LIGHT_OUTLINE = 3,
        COLOR_MEDIUM_OUTLINE = 4,
        COLOR_BKG = 5,
        NUM_COLORS = 6,
    };

    // A null listener is allowed: its notifications are skipped.
    ButtonWidget(int id, ButtonListener* listener);
    ~ButtonWidget() override;

    // Draws through the widget's transform: rotation and scale about the image's centre.
    virtual void DrawStateImage(Graphics* g, Image* image, const TRect<int>& srcRect, int x, int y);
    // Keeps a duplicate; the given font stays the caller's.
    virtual void SetFont(Font* font);
    // Held down with the mouse over it, and enabled.
    virtual bool IsPressed();
    // Resizes and sets the hit rectangle to the whole button.
    virtual void ResizeButton(int x, int y, int width, int height);

    void Update() override;
    void Draw(Graphics* g) override;
    void SetDisabled(bool disabled) override;
    void MouseEnter() override;
    void MouseLeave() override;
    void MouseMove(int x, int y) override;
    void MouseDown(int x, int y, int button, int clicks) override;
    void MouseUp(int x, int y, int button, int clicks) override;
    void MouseDrag(int x, int y) override;
    // Both edges of the hit rectangle are inside; with the alpha test, only mask
    // pixels of alpha above 150 hit, and a point outside the mask misses.
    bool HitTest(int x, int y) override;

    void SetHitRect(const TRect<int>& rect) { mHitRect = rect; }
    // Turning it on without a mask makes the normal image the mask.
    void SetAlphaHitTest(bool alphaHitTest);
    void SetHitMaskImage(Image* image) { mHitMaskImage = image; }
    void SetImages(Image* normal, Image* over, Image* down);
    static bool HasStateImage(const Image* image, const TRect<int>& rect)
    {
        return image != nullptr || rect.mWidth != 0;
    }

    TRect<int> mHitRect;
    bool mAlphaHitTest = false;
    int mId;
    std::wstring mLabel;
    // 0 centred, 1 right-aligned, anything else left-aligned.
    int mLabelJustify = 0;
    std::unique_ptr<Font> mFont;
    Image* mNormalImage = nullptr;
    Image* mOverImage = nullptr;
    Image* mDownImage = nullptr;
    Image* mDisabledImage = nullptr;
    Image* mHitMaskImage = nullptr;
    // Used only when the width is not 0.
    TRect<int> mNormalRect;
    TRect<int> mOverRect;
    TRect<int> mDownRect;
    TRect<int> mDisabledRect;
    // Swaps the pressed and unpressed looks.
    bool mInverted = false;
    // Draws nothing, stays clickable.
    bool mBtnNoDraw = false;
    // In the image-less look, only the label.
    bool mFrameNoDraw = false;
    ButtonListener* mButtonListener;
    // Strength, 0 to 1, of the over image over the normal one.
    double mOverAlpha = 0.0;
    // Taken from the over alpha per update after the mouse left; 0: no fade-out.
    double mOverAlphaSpeed = 0.0;
    // Added per update while the mouse is over; 0: no fade-in.
    double mOverAlphaFadeInSpeed = 0.0;

private:
    // The dirty rule shared by enter and leave.
    bool OverLookChanges() const;
    Font* LabelFont();
};

} // namespace Lume
