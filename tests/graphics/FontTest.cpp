#include "graphics/Font.h"

#include <gtest/gtest.h>

#include <memory>

namespace Lume {
namespace {

// Only the abstract operation filled in; everything else is the base's.
class BareFont : public Font {
public:
    Font* Duplicate() override { return new BareFont(*this); }
};

// Widths from a table so the base's CharWidth and CharWidthKern can be seen to go through StringWidth.
class TableFont : public BareFont {
public:
    int StringWidth(const std::wstring& text) override
    {
        int width = 0;
        for (wchar_t c : text)
            width += c == L'W' ? 11 : 4;
        return width;
    }
};

TEST(Font, BaseAnswersFromTheMetricFields)
{
    BareFont font;
    EXPECT_EQ(font.GetAscent(), 0);
    EXPECT_EQ(font.GetHeight(), 0);
    EXPECT_EQ(font.GetLineSpacing(), 0);
    EXPECT_EQ(font.StringWidth(L"anything"), 0);
    EXPECT_EQ(font.CharWidth(L'x'), 0);

    font.mAscent = 9;
    font.mAscentPadding = 3;
    font.mHeight = 13;
    font.mLineSpacingOffset = -2;
    EXPECT_EQ(font.GetAscent(), 9);
    EXPECT_EQ(font.GetAscentPadding(), 3);
    EXPECT_EQ(font.GetDescent(), 4);
    EXPECT_EQ(font.GetHeight(), 13);
    EXPECT_EQ(font.GetLineSpacingOffset(), -2);
    EXPECT_EQ(font.GetLineSpacing(), 11);

    // Drawing in the base is a no-op, even without a context.
    font.DrawString(nullptr, 0, 0, L"text", Color::White, TRect<int>(0, 0, 10, 10));
}

TEST(Font, CharWidthsComeFromStringWidthAndIgnoreThePreviousCharacter)
{
    TableFont font;
    EXPECT_EQ(font.CharWidth(L'W'), 11);
    EXPECT_EQ(font.CharWidth(L'i'), 4);
    for (wchar_t previous : {L'\0', L'A', L'W', L'\x4E2D'})
        EXPECT_EQ(font.CharWidthKern(L'W', previous), 11) << int(previous);
}

TEST(Font, CopiesKeepTheMetricsAndDropTheName)
{
    BareFont font;
    font.mAscent = 7;
    font.mAscentPadding = 1;
    font.mHeight = 10;
    font.mLineSpacingOffset = 3;
    font.mName = "fonts/title.txt";

    std::unique_ptr<Font> copy(font.Duplicate());
    EXPECT_EQ(copy->GetAscent(), 7);
    EXPECT_EQ(copy->GetAscentPadding(), 1);
    EXPECT_EQ(copy->GetHeight(), 10);
    EXPECT_EQ(copy->GetLineSpacingOffset(), 3);
    EXPECT_TRUE(copy->mName.empty());

    BareFont assigned;
    assigned.mName = "kept";
    assigned = font;
    EXPECT_EQ(assigned.GetLineSpacing(), 13);
    EXPECT_EQ(assigned.mName, "kept");
}

} // namespace
} // namespace Lume
