// Text through the drawing context with a fixed-width font: colour codes,
// justification, substrings and budgets, word wrapping and measuring.
#include "graphics/Graphics.h"
#include "support/FakeFont.h"
#include "support/RecordingImage.h"

#include <gtest/gtest.h>

namespace Lume {
namespace {

// One font call reduced to what the tests compare, with the colour packed as ARGB.
struct Line {
    int x;
    int y;
    std::wstring text;
    uint32_t color;

    friend bool operator==(const Line&, const Line&) = default;
    // Lets gtest print a mismatch readably. The text is narrowed character by character, which is
    // enough for the ASCII strings used here, and std::dec undoes the sticky std::hex.
    friend std::ostream& operator<<(std::ostream& out, const Line& line)
    {
        return out << line.x << ',' << line.y << " \"" << std::string(line.text.begin(), line.text.end())
                   << "\" " << std::hex << line.color << std::dec;
    }
};

// The expected numbers follow from the fake font's metrics: 10 per character, a baseline 8 below
// the top of a line, 14 from one line to the next and 10 for the last line's height.
class GraphicsTextTest : public ::testing::Test {
protected:
    GraphicsTextTest()
    {
        mGraphics.SetFont(&mFont);
        mGraphics.SetColor(Color(10, 20, 30, 200));
    }

    std::vector<Line> Drawn() const
    {
        std::vector<Line> lines;
        for (const TestSupport::FakeFont::Drawn& drawn : mFont.mDrawn)
            lines.push_back(Line{drawn.x, drawn.y, drawn.text, drawn.color.ToARGB()});
        return lines;
    }

    // Declared before mGraphics, which takes its address. Members are destroyed in reverse order,
    // so the image and the font outlive the context that points at them.
    TestSupport::RecordingImage mDest{100, 80};
    TestSupport::FakeFont mFont;
    Graphics mGraphics{&mDest};
};

constexpr uint32_t kStartColor = 0xC80A141E;

TEST_F(GraphicsTextTest, DrawStringPassesColourAndIntegerClip)
{
    mGraphics.SetClipRect(TRect<float>(1.5f, 2.5f, 50.9f, 20.2f));
    mGraphics.DrawString(L"hi", 3, 4);
    ASSERT_EQ(mFont.mDrawn.size(), 1u);
    // Each of the four floats is truncated on its own: the width 50.9 becomes 50.
    EXPECT_EQ(mFont.mDrawn[0].clip, TRect<int>(1, 2, 50, 20));
    EXPECT_EQ(Drawn(), (std::vector<Line>{{3, 4, L"hi", kStartColor}}));
    EXPECT_EQ(mGraphics.StringWidth(L"hello"), 50);
}

TEST_F(GraphicsTextTest, ColourCodeSwitchesColourKeepingAlpha)
{
    // The code takes up no width, so B lands at 5 + 10 = 15 and the result counts two characters.
    // The new colour stays set after the call.
    EXPECT_EQ(mGraphics.WriteString(L"A^FF0000^B", 5, 7), 20);
    EXPECT_EQ(Drawn(), (std::vector<Line>{{5, 7, L"A", kStartColor}, {15, 7, L"B", 0xC8FF0000}}));
    EXPECT_EQ(mGraphics.GetColor(), Color(255, 0, 0, 200));
}

TEST_F(GraphicsTextTest, WriteStringCases)
{
    struct Case {
        const wchar_t* text;
        int width;
        int justification;
        int offset;
        int length;
        int result;
        std::vector<Line> drawn;
    };
    // A doubled caret draws one caret, and a code that is never closed drops the rest of the text.
    // Justification 0 centres, (100 - 40) / 2 = 30, 1 aligns right, 100 - 40 = 60, and the unknown
    // value 5 falls back to the left. A length past the end is cut to the text. Codes that are
    // neither hex nor oldclr give black with the alpha kept.
    const Case cases[] = {
        {L"A^^B", 0, -1, 0, -1, 30, {{0, 0, L"A^B", kStartColor}}},
        {L"AB^12", 0, -1, 0, -1, 20, {{0, 0, L"AB", kStartColor}}},
        {L"ABCD", 100, 0, 0, -1, 40, {{30, 0, L"ABCD", kStartColor}}},
        {L"ABCD", 100, 1, 0, -1, 40, {{60, 0, L"ABCD", kStartColor}}},
        {L"ABCD", 100, 5, 0, -1, 40, {{0, 0, L"ABCD", kStartColor}}},
        {L"ABCDEF", 0, -1, 2, 3, 30, {{0, 0, L"CDE", kStartColor}}},
        {L"ABCDEF", 0, -1, 4, 30, 20, {{0, 0, L"EF", kStartColor}}},
        {L"^00FF00^x^zzzzzz^y^oldclr^z^otherx^w",
         0,
         -1,
         0,
         -1,
         40,
         {{0, 0, L"x", 0xC800FF00},
          {10, 0, L"y", 0xC8000000},
          {20, 0, L"z", kStartColor},
          {30, 0, L"w", 0xC8000000}}},
    };
    for (const Case& c : cases) {
        mFont.mDrawn.clear();
        // The last case leaves its colour behind, so every case has to start from the fixture's
        // colour again.
        mGraphics.SetColor(Color(10, 20, 30, 200));
        EXPECT_EQ(mGraphics.WriteString(c.text, 0, 0, c.width, c.justification, true, c.offset, c.length),
                  c.result)
            << std::string(c.text, c.text + wcslen(c.text));
        EXPECT_EQ(Drawn(), c.drawn) << std::string(c.text, c.text + wcslen(c.text));
    }
}

TEST_F(GraphicsTextTest, OldColourArgumentAndCodesSwitchedOff)
{
    // In this short form the fourth argument is the colour that oldclr restores, not a width. Its
    // alpha still comes from the context.
    mGraphics.WriteString(L"a^oldclr^b", 0, 0, 0x123456);
    // With codes off the carets are drawn as plain text, in the colour the first call left behind.
    mGraphics.mWriteColoredString = false;
    mGraphics.WriteString(L"c^FF0000^d", 0, 10);
    EXPECT_EQ(Drawn(),
              (std::vector<Line>{
                  {0, 0, L"a", kStartColor}, {10, 0, L"b", 0xC8123456}, {0, 10, L"c^FF0000^d", 0xC8123456}}));
}

TEST_F(GraphicsTextTest, MeasuringDrawsNothingAndKeepsTheColour)
{
    EXPECT_EQ(mGraphics.WriteString(L"ab^FF0000^cd", 0, 0, 0, -1, false), 40);
    EXPECT_TRUE(mFont.mDrawn.empty());
    EXPECT_EQ(mGraphics.GetColor().ToARGB(), kStartColor);
}

TEST_F(GraphicsTextTest, ClampedToBudget)
{
    // The budget counts from the start of the string, not from the offset: from 2 up to 4 leaves
    // only CD.
    EXPECT_EQ(mGraphics.WriteStringClamped(L"ABCDEF", 0, 0, 0, -1, true, 2, 3, -1, 4), 20);
    // The offset has already reached the budget, so the result is -1 and nothing is drawn.
    EXPECT_EQ(mGraphics.WriteStringClamped(L"ABCDEF", 0, 0, 0, -1, true, 2, 3, -1, 2), -1);
    EXPECT_EQ(Drawn(), (std::vector<Line>{{0, 0, L"CD", kStartColor}}));
}

TEST_F(GraphicsTextTest, WordWrapBreaksAtSpacesAndInsideLongWords)
{
    struct Case {
        const wchar_t* text;
        std::vector<Line> drawn;
        int height;
    };
    // A line holds 50 / 10 = 5 characters, and the rectangle's height of 0 limits nothing. The
    // space at a break is dropped, but spaces that still fit before it are kept. A trailing
    // newline adds a line to the height without drawing one. The last text fits exactly because
    // its code has no width.
    const Case cases[] = {
        {L"abc def", {{4, 10, L"abc", kStartColor}, {4, 24, L"def", kStartColor}}, 24},
        {L"abcdefgh", {{4, 10, L"abcde", kStartColor}, {4, 24, L"fgh", kStartColor}}, 24},
        {L"abc   de", {{4, 10, L"abc  ", kStartColor}, {4, 24, L"de", kStartColor}}, 24},
        {L"ab\ncd", {{4, 10, L"ab", kStartColor}, {4, 24, L"cd", kStartColor}}, 24},
        {L"ab\n", {{4, 10, L"ab", kStartColor}}, 24},
        {L"ab^FF0000^ cd", {{4, 10, L"ab", kStartColor}, {24, 10, L" cd", 0xC8FF0000}}, 10},
    };
    for (const Case& c : cases) {
        mFont.mDrawn.clear();
        const int height = mGraphics.WriteWordWrapped(TRect<float>(4, 2, 50, 0), c.text);
        const std::string name(c.text, c.text + wcslen(c.text));
        EXPECT_EQ(Drawn(), c.drawn) << name;
        EXPECT_EQ(height, c.height) << name;
        // Unlike WriteString, wrapping puts the colour back after a code has changed it.
        EXPECT_EQ(mGraphics.GetColor().ToARGB(), kStartColor) << name;
    }
}

TEST_F(GraphicsTextTest, WordWrapReportsWidthsAndStopsAtTheBudget)
{
    int maxWidth = 0;
    int lastWidth = 0;
    mGraphics.WriteWordWrapped(TRect<float>(0, 0, 50, 0), L"abcdefgh", -1, -1, &maxWidth, -1, &lastWidth);
    EXPECT_EQ(maxWidth, 50);
    EXPECT_EQ(lastWidth, 30);

    mFont.mDrawn.clear();
    // The dropped space counts against the budget of 5: three letters, the space, then d. The
    // spacing of 20 replaces the font's 14.
    mGraphics.WriteWordWrapped(TRect<float>(0, 0, 50, 0), L"abc def", 20, -1, nullptr, 5);
    EXPECT_EQ(Drawn(), (std::vector<Line>{{0, 8, L"abc", kStartColor}, {0, 28, L"d", kStartColor}}));
}

TEST_F(GraphicsTextTest, WrappedTextAtABaseline)
{
    // Here y is the first baseline itself, so no ascent of 8 is added.
    mGraphics.WriteWordWrappedAt(L"abc def", 3, 40, 50);
    EXPECT_EQ(Drawn(), (std::vector<Line>{{3, 40, L"abc", kStartColor}, {3, 54, L"def", kStartColor}}));
}

TEST_F(GraphicsTextTest, WrappedHeight)
{
    EXPECT_EQ(mGraphics.GetWordWrappedHeight(100, L"one"), 10);
    EXPECT_EQ(mGraphics.GetWordWrappedHeight(50, L"abc def"), 24);
    EXPECT_EQ(mGraphics.GetWordWrappedHeight(50, L"abc def", 20), 30);
    // Three lines: 14 + 14 + 10 = 38.
    EXPECT_EQ(GetWordWrappedHeight(&mFont, 50, L"abc def ghi"), 38);
    EXPECT_EQ(GetWordWrappedHeight(nullptr, 50, L"abc"), 0);
}

TEST_F(GraphicsTextTest, WithoutAFontNothingIsDrawnOrMeasured)
{
    mGraphics.SetFont(nullptr);
    mGraphics.DrawString(L"abc", 0, 0);
    EXPECT_EQ(mGraphics.StringWidth(L"abc"), 0);
    EXPECT_EQ(mGraphics.WriteString(L"abc", 0, 0), 0);
    EXPECT_EQ(mGraphics.WriteWordWrapped(TRect<float>(0, 0, 50, 0), L"abc"), 0);
    EXPECT_EQ(mGraphics.WriteWordWrappedAt(L"abc", 0, 0, 50), 0);
    EXPECT_EQ(mGraphics.GetWordWrappedHeight(50, L"abc"), 0);
    EXPECT_TRUE(mFont.mDrawn.empty());
}

} // namespace
} // namespace Lume
