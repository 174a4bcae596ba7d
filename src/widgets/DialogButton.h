// The button of a dialog: a nine-slice face from a component image (whole, or
// a sheet of state faces), its label shifted with the face while pressed.
// Without an image it is the plain button.
#pragma once

#include "widgets/ButtonWidget.h"

namespace Lume {

class DialogButton : public ButtonWidget {
public:
    // The image is not owned and may be null.
    DialogButton(Image* componentImage, int id, ButtonListener* listener);

    void Draw(Graphics* g) override;

    Image* mComponentImage;
    int mTranslateX = 1;
    int mTranslateY = 1;
    int mTextOffsetX = 0;
    int mTextOffsetY = 0;
};

} // namespace Lume
