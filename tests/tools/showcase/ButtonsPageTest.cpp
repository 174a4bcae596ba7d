// The showcase's buttons page: after its script each button shows the state it
// was driven into, the labels are there in their colours, the fade stopped
// half way, the clear corner of the masked button missed, the tooltip showed.
#include "pages/ButtonsPage.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace Lume {
namespace {

using Showcase::ButtonsPageInfo;

// The page is rendered once for the whole suite, and the tests only read the shared image and the
// rectangles in sInfo. A test that drew on the image would affect those after it.
class ButtonsPage : public ::testing::Test {
protected:
    // release() hands the image over to the raw pointer, so TearDownTestSuite must delete it.
    static void SetUpTestSuite() { sPage = Showcase::RenderButtonsPage(&sInfo).release(); }
    static void TearDownTestSuite()
    {
        delete sPage;
        sPage = nullptr;
    }

    // Pixels lie row by row, so on a page 640 wide the point (3, 2) would be index 1283. Nothing
    // checks the range, so coordinates must lie on the page.
    static uint32_t At(int x, int y) { return sPage->GetBits()[y * sPage->mWidth + x]; }
    static uint32_t At(const TRect<int>& rect, int dx, int dy) { return At(rect.mX + dx, rect.mY + dy); }
    // Alpha images blend with weights out of 256: an opaque pixel of one may
    // land a step below its value in each channel.
    static bool Near(uint32_t pixel, uint32_t color)
    {
        // Compares the three low bytes and ignores the top one, alpha. Against 0x90 a channel of
        // 0x8E still passes and 0x8D does not.
        for (int shift : {0, 8, 16}) {
            const int difference = int((pixel >> shift) & 0xFF) - int((color >> shift) & 0xFF);
            if (difference < -2 || difference > 2)
                return false;
        }
        return true;
    }
    // Pixels of the rectangle in the colour: full-coverage text stems take it.
    static int Count(const TRect<int>& rect, uint32_t color)
    {
        int count = 0;
        for (int y = rect.mY; y < rect.mY + rect.mHeight; ++y)
            for (int x = rect.mX; x < rect.mX + rect.mWidth; ++x)
                count += Near(At(x, y), color) ? 1 : 0;
        return count;
    }
    // The middle part of a button, where its label lies.
    static TRect<int> LabelArea(const TRect<int>& rect)
    {
        // A button of 100 by 30 gives an area of 70 by 22, leaving 26 pixels free on the right.
        // The inset also keeps the black and white bevel lines out of the colour counts.
        return TRect<int>(rect.mX + 4, rect.mY + 4, rect.mWidth - 30, rect.mHeight - 8);
    }

    static MemoryImage* sPage;
    static ButtonsPageInfo sInfo;
};

MemoryImage* ButtonsPage::sPage = nullptr;
ButtonsPageInfo ButtonsPage::sInfo;

constexpr uint32_t kWhite = 0xFFFFFFFF;
constexpr uint32_t kBlack = 0xFF000000;
constexpr uint32_t kFace = 0xFFD4D4D4;
constexpr uint32_t kInnerShadow = 0xFF848484;

TEST_F(ButtonsPage, BevelsShowRestPressedAndInverted)
{
    ASSERT_EQ(sPage->mWidth, Showcase::kButtonsPageWidth);
    ASSERT_EQ(sPage->mHeight, Showcase::kButtonsPageHeight);
    struct Probe {
        const char* what;
        TRect<int> rect;
        bool sunken;
    };
    for (const Probe& probe :
         {Probe{"at rest", sInfo.bevelRest, false}, Probe{"hovered", sInfo.bevelHovered, false},
          Probe{"pressed", sInfo.bevelPressed, true}, Probe{"inverted", sInfo.bevelInverted, true},
          Probe{"disabled", sInfo.bevelDisabled, false}}) {
        const TRect<int>& r = probe.rect;
        // The outer line is lit at the top left and dark at the bottom right, and a sunken button
        // swaps the two. Hovering leaves the bevel as at rest, while an inverted button looks
        // sunken without being pressed.
        EXPECT_EQ(At(r, 0, 0), probe.sunken ? kBlack : kWhite) << probe.what;
        EXPECT_EQ(At(r, r.mWidth - 1, r.mHeight - 1), probe.sunken ? kWhite : kBlack) << probe.what;
        // The second line, one pixel further in, swaps in the same way between face and inner
        // shadow.
        EXPECT_EQ(At(r, 1, 1), probe.sunken ? kInnerShadow : kFace) << probe.what;
        EXPECT_EQ(At(r, r.mWidth - 2, r.mHeight - 2), probe.sunken ? kFace : kInnerShadow) << probe.what;
        // Past both bevel lines and just left of the label area, the face colour is the same in
        // every state.
        EXPECT_EQ(At(r, 3, r.mHeight / 2), kFace) << probe.what;
    }
}

TEST_F(ButtonsPage, LabelsAreLegibleInTheirStateColours)
{
    // Full-coverage stem pixels take the label colour exactly.
    EXPECT_GT(Count(LabelArea(sInfo.bevelRest), kBlack), 10);
    // Without this, a label drawn in the hover colour at all times would pass the checks below.
    EXPECT_EQ(Count(LabelArea(sInfo.bevelRest), Showcase::kHoverLabelColor), 0);
    EXPECT_GT(Count(LabelArea(sInfo.bevelHovered), Showcase::kHoverLabelColor), 20);
    EXPECT_GT(Count(LabelArea(sInfo.bevelPressed), Showcase::kHoverLabelColor), 20);
    EXPECT_GT(Count(LabelArea(sInfo.bevelDisabled), 0xFF909090), 20);
    EXPECT_GT(Count(LabelArea(sInfo.imageNormal), kWhite), 20);
    EXPECT_GT(Count(LabelArea(sInfo.callbackButton), Showcase::kHoverLabelColor), 20);
}

TEST_F(ButtonsPage, ImageButtonsShowTheirStateFaces)
{
    // A point of the fill, clear of the rim, the label and the mouse pointer.
    auto fill = [](const TRect<int>& rect) { return At(rect, 8, rect.mHeight - 6); };
    EXPECT_TRUE(Near(fill(sInfo.imageNormal), Showcase::kFaceNormalColor));
    EXPECT_TRUE(Near(fill(sInfo.imageOver), Showcase::kFaceOverColor));
    EXPECT_TRUE(Near(fill(sInfo.imageDown), Showcase::kFaceDownColor));

    // 0.5 is exact in binary, so comparing for equality is sound here.
    EXPECT_EQ(sInfo.fadingOverAlpha, 0.5);
    const uint32_t fading = fill(sInfo.imageFading);
    // Each channel must lie strictly between the two faces, which shows a blend and not either
    // end. With 0x40 and 0x80 only 0x41 to 0x7F would pass, so the two colours have to differ in
    // every channel.
    for (int shift : {0, 8, 16}) {
        const uint32_t normal = (Showcase::kFaceNormalColor >> shift) & 0xFF;
        const uint32_t over = (Showcase::kFaceOverColor >> shift) & 0xFF;
        const uint32_t channel = (fading >> shift) & 0xFF;
        EXPECT_GT(channel, std::min(normal, over)) << shift;
        EXPECT_LT(channel, std::max(normal, over)) << shift;
    }

    EXPECT_FALSE(sInfo.maskedIsOver) << "the mouse rests on a clear corner";
    const TRect<int>& disc = sInfo.imageMasked;
    EXPECT_TRUE(Near(At(disc, disc.mWidth / 2, disc.mHeight / 2), Showcase::kFaceNormalColor));
    // The mask leaves this corner undrawn, so the background must be there exactly, with no
    // blending tolerance.
    EXPECT_EQ(At(disc, disc.mWidth - 2, disc.mHeight - 2), Showcase::kButtonsBackground) << "clear corner";
}

TEST_F(ButtonsPage, CallbackButtonShowsTheTooltipNearTheMouse)
{
    // The rectangle is only worth probing if the tooltip was shown.
    ASSERT_TRUE(sInfo.tooltipShown);
    const TRect<int>& tip = sInfo.tooltip;
    EXPECT_GT(tip.mY, sInfo.callbackButton.mY);
    EXPECT_EQ(At(tip, 2, 2), Showcase::kTooltipColor);
    EXPECT_EQ(At(tip, 0, 0), 0xFF202020);
    // Frame and text share one colour, so the frame is cut off before the text pixels are counted.
    const TRect<int> inside(tip.mX + 2, tip.mY + 2, tip.mWidth - 4, tip.mHeight - 4);
    EXPECT_GT(Count(inside, 0xFF202020), 20) << "the text inside the frame";
}

TEST_F(ButtonsPage, LayoutPlacesTheButtonsAroundTheCentredOne)
{
    const TRect<int>& panel = sInfo.layoutPanel;
    const TRect<int>& centred = sInfo.layoutCentred;
    // Integer division rounds an odd remainder down: a width of 100 in a panel of 301 starts at
    // 100.
    EXPECT_EQ(centred.mX - panel.mX, (panel.mWidth - centred.mWidth) / 2);
    EXPECT_EQ(centred.mY - panel.mY, (panel.mHeight - centred.mHeight) / 2);
    EXPECT_EQ(sInfo.layoutRightOf.mX, centred.mX + centred.mWidth + 12);
    EXPECT_EQ(sInfo.layoutRightOf.mY, centred.mY);
    EXPECT_EQ(sInfo.layoutBelow.mX, centred.mX);
    EXPECT_EQ(sInfo.layoutBelow.mY, centred.mY + centred.mHeight + 10);
    // The white corner of a resting bevel shows that the buttons were really drawn where the
    // layout says.
    for (const TRect<int>& r : {centred, sInfo.layoutRightOf, sInfo.layoutBelow})
        EXPECT_EQ(At(r, 0, 0), kWhite);
}

TEST_F(ButtonsPage, NumberIsDrawnCellByCellWithTheSpacingLeftClear)
{
    const TRect<int>& cell = sInfo.firstDigit;
    const int digits = 5;
    for (int i = 0; i < digits; ++i) {
        // Cells advance by their width plus the spacing, so with 16 and 2 they would start at 0,
        // 18 and 36.
        const int x = cell.mX + i * (cell.mWidth + sInfo.digitSpacing);
        EXPECT_TRUE(Near(At(x + 2, cell.mY + 2), Showcase::kDigitCellColor)) << i;
        EXPECT_GT(Count(TRect<int>(x + 1, cell.mY + 1, cell.mWidth - 2, cell.mHeight - 2), 0xFFFFE080), 3)
            << i;
        // The column just right of a cell belongs to the gap. The last digit has no gap after it.
        if (i + 1 < digits) {
            EXPECT_EQ(At(x + cell.mWidth, cell.mY + 5), Showcase::kButtonsBackground) << i;
        }
    }
}

TEST_F(ButtonsPage, TitleHasItsShadowBelowAndRight)
{
    int white = 0;
    int shadowed = 0;
    // Stopping two columns early keeps the shadow probe in the same row of pixels.
    for (int y = 0; y < 48; ++y)
        for (int x = 0; x + 2 < Showcase::kButtonsPageWidth; ++x)
            if (Near(At(x, y), kWhite)) {
                ++white;
                // White also counts, because the title's own strokes may cover the shadow two
                // pixels further on.
                shadowed += Near(At(x + 2, y + 2), kBlack) || Near(At(x + 2, y + 2), kWhite) ? 1 : 0;
            }
    // Makes sure enough of the title was found for the ratio below to mean something.
    EXPECT_GT(white, 100);
    EXPECT_GT(shadowed, white / 2);
}

} // namespace
} // namespace Lume
