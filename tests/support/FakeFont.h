// A fixed-width font for text tests: every character 10 wide, height 12, ascent
// 10, ascent padding 2, descent 2, line spacing 14. It records what it draws.
#pragma once

#include "graphics/Font.h"

#include <vector>

namespace Lume::TestSupport {

class FakeFont : public Font {
public:
    struct Drawn {
        int x;
        int y;
        std::wstring text;
        Color color;
        TRect<int> clip;
    };

    void DrawString(Graphics* graphics, int x, int y, const std::wstring& text, const Color& color,
                    const TRect<int>& clipRect) override
    {
        mDrawn.push_back(Drawn{x, y, text, color, clipRect});
    }
    FakeFont()
    {
        mAscent = 10;
        mAscentPadding = 2;
        mHeight = 12;
        mLineSpacingOffset = 2;
    }

    Font* Duplicate() override { return new FakeFont(*this); }
    int StringWidth(const std::wstring& text) override { return 10 * int(text.size()); }

    std::vector<Drawn> mDrawn;
};

} // namespace Lume::TestSupport
