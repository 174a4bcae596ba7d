// One line of text in a colour, placed by a horizontal and a vertical
// alignment; colour codes in the text apply.
#pragma once

#include "graphics/Color.h"
#include "widgets/Widget.h"

#include <memory>
#include <string>

namespace Lume {

class Font;

class LabelWidget : public Widget {
public:
    explicit LabelWidget(const std::wstring& text);
    ~LabelWidget() override;

    // Keeps its own duplicate in place of the previous one; null leaves no font.
    virtual void SetFont(Font* font);
    virtual void SetTextColor(const Color& color) { mColor = color; }
    // Horizontal: 0 left, 1 right, 2 centred. Vertical: 0 top, 1 bottom, 2
    // middle. Any other value places as 0.
    virtual void SetAlignment(int horizontal, int vertical)
    {
        mHAlignment = horizontal;
        mVAlignment = vertical;
    }

    // Nothing without a font.
    void Draw(Graphics* g) override;

    std::wstring mText;
    std::shared_ptr<Font> mFont;
    Color mColor{255, 255, 255, 255};
    int mHAlignment = 2;
    int mVAlignment = 2;
};

} // namespace Lume
