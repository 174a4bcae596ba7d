// The hint box: its fading on the game clock, its rendering of text into the
// box image, its placement on the screen, and the cross drawing helper.
#include "game/Hint.h"

#include "app/AppGlobals.h"
#include "graphics/Graphics.h"
#include "graphics/MemoryImage.h"
#include "support/FakeFont.h"
#include "support/RecordingImage.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using Lume::gGameTimeMs;
using Lume::TestSupport::FakeFont;
using Lume::TestSupport::RecordingImage;

// Gives each test a hint box world with known class-wide values and the game clock at 0. The tests
// move gGameTimeMs by hand and read what a Hint answers at that moment, so no real time passes.
// The class values and the clock are shared by all hints, which is why they are reset both before
// and after each test.
class HintTest : public ::testing::Test {
protected:
    HintTest()
    {
        Hint::ResetClassValues();
        gGameTimeMs = 0;
    }
    // The destructor body runs before the members are destroyed, so the class lets go of its
    // pointer to mFont while the font still exists.
    ~HintTest() override
    {
        Hint::ResetClassValues();
        gGameTimeMs = 0;
    }

    // The alpha the box would draw with at that game time; -1 when not visible.
    static int AlphaAt(Hint& hint, int ms)
    {
        gGameTimeMs = ms;
        return hint.IsVisible() ? hint.GetAlpha() : -1;
    }

    // Reads one pixel as 0xAARRGGBB from rows stored without gaps. The hint needs an image
    // already, so SetText must have run with a font set, and x and y must lie inside that image.
    static uint32_t PixelAt(const Hint& hint, int x, int y)
    {
        const std::shared_ptr<Lume::MemoryImage>& image = hint.GetImage();
        return image->GetBits()[size_t(y) * size_t(image->GetWidth()) + size_t(x)];
    }

    // Records every drawn string with its position and colour in mDrawn. A test that needs text
    // installs it with SetHintFont.
    FakeFont mFont;
};

// --- Fading --------------------------------------------------------------------

TEST_F(HintTest, AShowingFadesInHoldsAndFadesOutOverItsDuration)
{
    Hint hint;
    hint.Show(5);
    // The five seconds are the fully visible part plus a fade of 800 ms at each end: 5000 + 2 *
    // 800 = 6600.
    EXPECT_EQ(hint.GetDuration(), 6600);
    const struct {
        int ms;
        // Alpha is 255 times the elapsed share of the fade, with the fraction cut off: 400 / 800
        // gives 127.5, so 127, and 799 / 800 gives 254. The fade out starts at 6600 - 800 = 5800,
        // and the end itself, 6600, no longer counts as visible.
        int alpha;
    } cases[] = {{0, 0},       {400, 127},  {799, 254},  {800, 255}, {3000, 255},
                 {5800, 255}, {6200, 127}, {6599, 0},   {6600, -1}, {9000, -1}};
    for (const auto& c : cases)
        EXPECT_EQ(AlphaAt(hint, c.ms), c.alpha) << "at " << c.ms << " ms";
}

TEST_F(HintTest, HidingWithFadeJumpsToTheStartOfTheFadeOut)
{
    // One time lies in the steady part and one halfway through the fade in. At 400 ms the alpha
    // would be 127, yet hiding lifts it to 255 first, because the fade out runs its full 800 ms
    // from wherever it is asked for.
    for (const int hideAt : {3300, 400}) {
        Hint hint;
        gGameTimeMs = 0;
        hint.Show(5);
        gGameTimeMs = hideAt;
        hint.Hide(true);
        EXPECT_EQ(AlphaAt(hint, hideAt), 255) << "hidden at " << hideAt;
        EXPECT_EQ(AlphaAt(hint, hideAt + 400), 127) << "hidden at " << hideAt;
        EXPECT_EQ(AlphaAt(hint, hideAt + 800), -1) << "hidden at " << hideAt;
    }
}

TEST_F(HintTest, ExpiringAndHidingWithoutFadeEndTheShowingAtOnce)
{
    const struct {
        int showSeconds;
        int clock;
        // The showings last 6600, 601600 and 21600 ms. Both checks, 100 and 5100 ms after the
        // start, fall inside those spans, so a box that is gone was ended by the call and not by
        // its time.
        bool fadeHide;
    } cases[] = {{5, 0, false}, {600, 1000, false}, {20, 3000, false}};
    for (const auto& c : cases) {
        for (const bool expire : {true, false}) {
            Hint hint;
            gGameTimeMs = c.clock;
            hint.Show(c.showSeconds);
            gGameTimeMs = c.clock + 100;
            if (expire)
                hint.Expire();
            else
                hint.Hide(false);
            EXPECT_FALSE(hint.IsVisible()) << c.showSeconds << " s at " << c.clock << (expire ? " expired" : " hidden");
            gGameTimeMs += 5000;
            EXPECT_FALSE(hint.IsVisible()) << c.showSeconds << " s at " << c.clock << (expire ? " expired" : " hidden");
        }
    }
}

TEST_F(HintTest, WithoutFadeTimeTheBoxIsFullyUpWhileShown)
{
    Hint hint;
    // With no fade there is nothing to add to the two seconds, so the duration is 2000, and the
    // alpha must be 255 from the very first millisecond instead of coming from a share of a zero
    // length.
    hint.SetFadeTime(0.0f);
    hint.Show(2);
    EXPECT_EQ(hint.GetDuration(), 2000);
    for (const int ms : {0, 1, 1000, 1999})
        EXPECT_EQ(AlphaAt(hint, ms), 255) << ms;
    EXPECT_EQ(AlphaAt(hint, 2000), -1);
}

TEST_F(HintTest, AnUntimedBoxIsVisibleAndATimedBoxNeverShownIsNot)
{
    // A new hint is untimed and so visible at any clock value. Making it timed without a Show
    // leaves it with no showing to be inside of.
    Hint untimed;
    gGameTimeMs = 123456;
    EXPECT_TRUE(untimed.IsVisible());
    Hint timed;
    timed.SetTimed(true);
    EXPECT_FALSE(timed.IsVisible());
    // An untimed box without text draws nothing.
    RecordingImage screen(1024, 768);
    Lume::Graphics g(&screen);
    untimed.DrawAt(&g, 10, 10);
    EXPECT_TRUE(screen.mCalls.empty());
}

TEST_F(HintTest, EveryShowIsCounted)
{
    Hint hint;
    EXPECT_EQ(hint.GetShowCount(), 0);
    hint.Show(5);
    // The seconds are taken as a whole number: 2.5 becomes 2, which gives 2000 + 1600. The second
    // Show also replaces the first duration instead of adding to it.
    hint.Show(2.5);
    EXPECT_EQ(hint.GetShowCount(), 2);
    EXPECT_EQ(hint.GetDuration(), 2000 + 1600);
}

// --- Text ----------------------------------------------------------------------

TEST_F(HintTest, LinesSplitAtLineFeedsAndTheirWidthsCountTheLineFeed)
{
    Hint::SetHintFont(&mFont);
    const struct {
        std::wstring text;
        int lines;
        // Each character is 10 wide and a line's own line feed counts as one, so "abc\nde"
        // measures 40 and 20 and the wider line wins. A backslash followed by n splits like a real
        // line feed, two spaces shrink to one ("a  b" is 30), and an empty text still has one
        // line.
        int width;
    } cases[] = {
        {L"abc\nde", 2, 40},      {L"abc\\nde", 2, 40}, {L"a", 1, 10},   {L"ab\ncdef", 2, 40},
        {L"a  b", 1, 30},         {L"x\n\ny", 3, 20},   {L"", 1, 0},
    };
    for (const auto& c : cases) {
        Hint hint;
        hint.SetText(c.text);
        EXPECT_EQ(hint.GetLineCount(), c.lines) << std::string(c.text.begin(), c.text.end());
        EXPECT_EQ(hint.GetWidth(), c.width) << std::string(c.text.begin(), c.text.end());
        ASSERT_NE(hint.GetImage(), nullptr);
        EXPECT_EQ(hint.GetImage()->GetWidth(), c.width + 10);
        // A line takes 12 pixels, the text block 6 more and the border 10: two lines give 24 + 6 +
        // 10 = 40.
        EXPECT_EQ(hint.GetImage()->GetHeight(), 12 * c.lines + 6 + 10);
    }
}

TEST_F(HintTest, EachLineIsDrawnAtItsBaselineInTheTextColour)
{
    Hint::SetHintFont(&mFont);
    Hint::SetTextColor(10, 20, 30, 200);
    Hint hint;
    hint.SetText(L"abc\nde\\nf");
    // Exactly one drawing for each line also shows that measuring unwrapped text leaves no entries
    // in mDrawn.
    ASSERT_EQ(mFont.mDrawn.size(), 3u);
    const struct {
        std::wstring text;
        int y;
    } expected[] = {{L"abc", 12}, {L"de", 24}, {L"f", 36}};
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(mFont.mDrawn[i].text, expected[i].text);
        EXPECT_EQ(mFont.mDrawn[i].x, 4);
        EXPECT_EQ(mFont.mDrawn[i].y, expected[i].y);
        EXPECT_EQ(mFont.mDrawn[i].color, Lume::Color(10, 20, 30, 200));
    }
    // The stored text keeps a null character at each split, for both spellings of the line feed.
    // The length 8 is passed because the string would otherwise end at the first null.
    EXPECT_EQ(hint.GetText(), std::wstring(L"abc\0de\0f", 8));
}

TEST_F(HintTest, AWrapWidthWrapsTheTextAsOneBlockWithTheClassJustification)
{
    Hint::SetHintFont(&mFont);
    Hint::SetWrapJustification(0);
    const int wrappedHeight = Lume::GetWordWrappedHeight(&mFont, 300, L"ab", 14);
    // The measuring above may have left entries, and only those of the hint's own SetText should
    // remain.
    mFont.mDrawn.clear();
    Hint hint;
    hint.SetWrapWidth(300.0f);
    hint.SetText(L"ab");
    EXPECT_EQ(hint.GetLineCount(), 1);
    EXPECT_EQ(hint.GetWidth(), 300);
    EXPECT_EQ(hint.GetImage()->GetWidth(), 310);
    EXPECT_EQ(hint.GetImage()->GetHeight(), wrappedHeight + 10);
    // Measuring may pass text through the font too; the drawing comes last:
    // centred in the 300 pixels that start at x 4, first baseline at the line height.
    ASSERT_FALSE(mFont.mDrawn.empty());
    EXPECT_EQ(mFont.mDrawn.back().text, L"ab");
    EXPECT_EQ(mFont.mDrawn.back().x, 4 + (300 - 20) / 2);
    EXPECT_EQ(mFont.mDrawn.back().y, 12);

    // Long text takes more lines, and the box grows with them.
    Hint longHint;
    longHint.SetWrapWidth(300.0f);
    // The text is 41 characters, 410 pixels, so it cannot fit in 300 and breaks at the space into
    // two parts of 200.
    longHint.SetText(std::wstring(20, L'w') + L" " + std::wstring(20, L'w'));
    EXPECT_GT(longHint.GetImage()->GetHeight(), hint.GetImage()->GetHeight());
}

TEST_F(HintTest, WithoutTheHintFontSetTextChangesNothing)
{
    Hint hint;
    hint.SetText(L"abc");
    EXPECT_EQ(hint.GetImage(), nullptr);
    EXPECT_EQ(hint.GetLineCount(), 0);
    EXPECT_TRUE(hint.GetText().empty());

    Hint::SetHintFont(&mFont);
    hint.SetText(L"abc");
    const std::shared_ptr<Lume::MemoryImage> image = hint.GetImage();
    Hint::SetHintFont(nullptr);
    hint.SetText(L"a\nb\nc");
    // The same image object, and still one line, shows that the refused call neither redrew the
    // box nor touched the earlier text layout.
    EXPECT_EQ(hint.GetImage(), image);
    EXPECT_EQ(hint.GetLineCount(), 1);
}

TEST_F(HintTest, TheKindChoosesTheBackground)
{
    Hint::SetHintFont(&mFont);
    Lume::MemoryImage frame;
    frame.Create(4, 4);
    std::fill_n(frame.GetBits(), 16, 0xFFFF0000u);
    // The pixels were written directly, so the image has to be told before it is used as a source.
    frame.BitsChanged();
    Hint::SetFrameImage(&frame);

    // Two lines: the background covers (0, 0, width + 10, 30); the image is 40 high.
    Hint none;
    none.SetKind(0);
    none.SetText(L"ab\ncd");
    Hint framed;
    framed.SetKind(1);
    framed.SetText(L"ab\ncd");
    Hint dark;
    dark.SetText(L"ab\ncd");
    Hint unknown;
    unknown.SetKind(7);
    unknown.SetText(L"ab\ncd");

    // The longer line is "ab" with its line feed, 30 wide, so the image is 40 wide and its last
    // column is 39. The three points are two opposite corners of the background and its middle,
    // which shows that the 4 by 4 frame is stretched over the whole area.
    const int right = 30 + 10 - 1;
    for (const auto& [x, y] : {std::pair{0, 0}, std::pair{right, 29}, std::pair{20, 15}}) {
        EXPECT_EQ(PixelAt(none, x, y) >> 24, 0u) << x << "," << y;
        EXPECT_EQ(PixelAt(unknown, x, y) >> 24, 0u) << x << "," << y;
        // Opaque red, as the project's blend lays it over a clear image.
        EXPECT_EQ(PixelAt(framed, x, y) & 0xFF00FFFFu, 0xFF000000u) << x << "," << y;
        EXPECT_GE((PixelAt(framed, x, y) >> 16) & 0xFFu, 0xF0u) << x << "," << y;
        EXPECT_EQ(PixelAt(dark, x, y) >> 24, 96u) << x << "," << y;
        EXPECT_EQ(PixelAt(dark, x, y) & 0x00FFFFFFu, 0u) << x << "," << y;
    }
    // Row 30 is the first one under the background, which fills rows 0 to 29, so it stays clear
    // whichever kind was drawn.
    for (const Hint* hint : {&none, &framed, &dark})
        EXPECT_EQ(PixelAt(*hint, 5, 30) >> 24, 0u);
}

// --- Drawing -------------------------------------------------------------------

TEST_F(HintTest, DrawAtKeepsTheBoxOffTheRightAndBottomEdgesOnly)
{
    Hint::SetHintFont(&mFont);
    Hint hint;
    hint.SetText(L"0123456789");
    hint.Show(5);
    gGameTimeMs = 3000;
    ASSERT_EQ(hint.GetImage()->GetWidth(), 110);
    ASSERT_EQ(hint.GetImage()->GetHeight(), 28);
    // Boxes that reach past the left or top edge are clipped there, not moved.
    const struct {
        int x, y;
        const char* blit;
    } cases[] = {
        {1000, 300, "Blt(916 286 0,0,108,28 255,255,255,255 0)"},
        {-50, 300, "Blt(0 286 54,0,56,28 255,255,255,255 0)"},
        {100, 760, "Blt(96 738 0,0,110,28 255,255,255,255 0)"},
        {100, 4, "Blt(96 0 0,10,110,18 255,255,255,255 0)"},
        {910, 752, "Blt(906 738 0,0,110,28 255,255,255,255 0)"},
    };
    for (const auto& c : cases) {
        RecordingImage screen(1024, 768);
        Lume::Graphics g(&screen);
        hint.DrawAt(&g, c.x, c.y);
        ASSERT_EQ(screen.mCalls.size(), 1u);
        EXPECT_EQ(screen.mCalls[0], c.blit) << c.x << "," << c.y;
    }
}

TEST_F(HintTest, DrawAtTintsWithTheAlphaWhileFadingAndRestoresTheState)
{
    Hint::SetHintFont(&mFont);
    Hint hint;
    hint.SetText(L"0123456789");
    hint.Show(5);
    RecordingImage screen(1024, 768);
    Lume::Graphics g(&screen);
    g.SetColor(Lume::Color(1, 2, 3, 4));
    for (const int ms : {400, 3000, 6200}) {
        gGameTimeMs = ms;
        hint.DrawAt(&g, 100, 100);
    }
    gGameTimeMs = 6600;
    hint.DrawAt(&g, 100, 100);
    // Four draws but three calls: at 6600 ms the showing is over and DrawAt draws nothing.
    ASSERT_EQ(screen.mCalls.size(), 3u);
    EXPECT_EQ(screen.mCalls[0], "Blt(96 86 0,0,110,28 255,255,255,127 0)");
    EXPECT_EQ(screen.mCalls[1], "Blt(96 86 0,0,110,28 255,255,255,255 0)");
    EXPECT_EQ(screen.mCalls[2], "Blt(96 86 0,0,110,28 255,255,255,127 0)");
    EXPECT_EQ(g.GetColor(), Lume::Color(1, 2, 3, 4));
    EXPECT_FALSE(g.GetColorizeImages());
}

TEST_F(HintTest, DrawCrossDrawsTwoLinesInTheColourAndRestoresIt)
{
    RecordingImage screen(1024, 768);
    Lume::Graphics g(&screen);
    g.SetColor(Lume::Color(9, 9, 9, 9));
    DrawCross(&g, 100.0f, 50.0f, 0x80FF0000u);
    ASSERT_EQ(screen.mCalls.size(), 2u);
    // The arms reach 8 pixels each way from the centre, 92 to 108 and 42 to 58. The colour is
    // packed with alpha on top, so 0x80FF0000 is red at alpha 128.
    EXPECT_EQ(screen.mCalls[0], "DrawLine(92 50 108 50 255,0,0,128 0)");
    EXPECT_EQ(screen.mCalls[1], "DrawLine(100 42 100 58 255,0,0,128 0)");
    EXPECT_EQ(g.GetColor(), Lume::Color(9, 9, 9, 9));
}

} // namespace
