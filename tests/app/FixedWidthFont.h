// A font for tests: every character 6 pixels wide, 12 high with the baseline
// at 9, drawn as one filled cell per character so that text shows in pixels.
#pragma once

#include "graphics/Font.h"
#include "graphics/Graphics.h"

#include <string>
#include <vector>

namespace Lume::Testing {

class FixedWidthFont : public Font {
public:
    struct DrawCall {
        int x;
        int y;
        std::wstring text;
        Color color;
    };

    void DrawString(Graphics* graphics, int x, int y, const std::wstring& text, const Color& color,
                    const TRect<int>&) override
    {
        calls.push_back({x, y, text, color});
        graphics->SetColor(color);
        for (size_t i = 0; i < text.size(); ++i)
            graphics->FillRect(x + int(i) * 6, y - 7, 5, 7);
    }
    int GetAscent() override { return 9; }
    int GetAscentReduction() override { return 0; }
    int GetDescent() override { return 3; }
    int GetHeight() override { return 12; }
    int GetLineSpacing() override { return 12; }
    int StringWidth(const std::wstring& text) override { return int(text.size()) * 6; }

    std::vector<DrawCall> calls;
};

} // namespace Lume::Testing
