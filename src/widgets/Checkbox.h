// A two-state box drawn from two images, from two source rectangles of one
// image sheet, or as coloured rectangles; every press toggles it and tells the
// listener.
#pragma once

#include "graphics/Color.h"
#include "graphics/Rect.h"
#include "widgets/Widget.h"

namespace Lume {

class CheckboxListener;
class Image;

class Checkbox : public Widget {
public:
    // The images are not owned; the listener may be null.
    Checkbox(Image* uncheckedImage, Image* checkedImage, int id, CheckboxListener* listener);

    // With tellListener the listener hears the state even when it did not change.
    virtual void SetChecked(bool checked, bool tellListener = true);
    virtual bool IsChecked() { return mChecked; }

    void Draw(Graphics* g) override;
    // Any button toggles.
    void MouseDown(int x, int y, int button, int clicks) override;

    CheckboxListener* mListener;
    int mId;
    bool mChecked = false;
    // Also the sheet that the source rectangles cut from.
    Image* mUncheckedImage;
    Image* mCheckedImage;
    // A non-zero width switches to drawing from the sheet.
    TRect<int> mCheckedRect;
    TRect<int> mUncheckedRect;
    Color mOutlineColor{255, 255, 255, 255};
    Color mBkgColor{80, 80, 80, 255};
    Color mCheckColor{255, 255, 0, 255};
};

} // namespace Lume
