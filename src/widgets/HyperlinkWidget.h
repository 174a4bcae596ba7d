// A button drawn as underlined text that changes colour under the mouse; it
// draws no images and ignores the button's no-draw flag and colour table.
#pragma once

#include "graphics/Color.h"
#include "widgets/ButtonWidget.h"

namespace Lume {

class HyperlinkWidget : public ButtonWidget {
public:
    HyperlinkWidget(int id, ButtonListener* listener);

    // Makes the default font even for an empty label.
    void Draw(Graphics* g) override;
    // The button's own, then a full redraw.
    void MouseEnter() override;
    void MouseLeave() override;

    Color mColor{255, 255, 255, 255};
    Color mOverColor{255, 255, 255, 255};
    // One-pixel rows under the text.
    int mUnderlineSize = 1;
    // From the baseline to the first underline row.
    int mUnderlineOffset = 3;
};

} // namespace Lume
