// A fixed-width font for text tests: every character 10 wide, height 12, ascent
// 10, ascent reduction 2, descent 2, line spacing 14. It records what it draws.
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
    int GetAscent() override { return 10; }
    int GetAscentReduction() override { return 2; }
    int GetDescent() override { return 2; }
    int GetHeight() override { return 12; }
    int GetLineSpacing() override { return 14; }
    int StringWidth(const std::wstring& text) override { return 10 * int(text.size()); }

    std::vector<Drawn> mDrawn;
};

} // namespace Lume::TestSupport
