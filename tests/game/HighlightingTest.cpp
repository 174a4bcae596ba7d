// The hint highlight (its fade, spots and composed overlay) and the tutorial
// arrow (its showing, placement, pictures and early hiding).
#include "game/Highlighting.h"
#include "game/Hint.h"
#include "game/TutorialArrow.h"

#include "app/AppGlobals.h"
#include "game/GameTestSupport.h"
#include "graphics/Graphics.h"
#include "graphics/Matrix.h"
#include "graphics/MemoryImage.h"
#include "graphics/PixelBlend.h"
#include "platform/PngWriter.h"
#include "resources/ResourceManager.h"
#include "scene/Transform.h"
#include "support/RecordingImage.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace Lume::Testing {
namespace {

using TestSupport::RecordingImage;

// A black disc, opaque over its inner half, its alpha falling softly to 0 at the rim.
void FillSoftDisc(MemoryImage& image, int size)
{
    image.Create(size, size);
    uint32_t* bits = image.GetBits();
    // For size 64 the centre is 31.5, between the two middle pixels, so the disc is symmetric in
    // both directions.
    const double centre = (size - 1) / 2.0;
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            // Distance is measured in radii: 0 at the centre, 1 at the rim. At 0.75 the alpha is
            // 255 * 2 * 0.25 = 127.5, rounded to 128. Corner pixels lie beyond 1, and the clamp
            // keeps them at 0 instead of going negative.
            const double distance = std::hypot(x - centre, y - centre) / (size / 2.0);
            const auto alpha = uint32_t(std::lround(255.0 * std::clamp(2.0 * (1.0 - distance), 0.0, 1.0)));
            bits[y * size + x] = alpha << 24;
        }
    image.BitsChanged();
}

void FillSolid(MemoryImage& image, int width, int height, uint32_t pixel)
{
    image.Create(width, height);
    std::fill_n(image.GetBits(), width * height, pixel);
    image.BitsChanged();
}

// Shares one spot image among all highlights of a test through the static SetSpotImage, and drives
// time by setting gGameTimeMs by hand, so nothing here depends on the real clock.
class HighlightingTest : public ::testing::Test {
protected:
    HighlightingTest()
    {
        gGameTimeMs = 0;
        FillSoftDisc(mSpotImage, 64);
        Highlighting::SetSpotImage(&mSpotImage);
    }
    ~HighlightingTest() override
    {
        // The class-wide pointer is cleared here because mSpotImage is destroyed right after this
        // body, and the pointer would otherwise dangle into the next test.
        Highlighting::SetSpotImage(nullptr);
        gGameTimeMs = 0;
    }

    // Leaves the clock at ms. Calls that follow, such as BeginFadeOut, therefore take place at the
    // time of the last AlphaAt.
    int AlphaAt(Highlighting& highlighting, int ms)
    {
        gGameTimeMs = ms;
        return highlighting.ComputeAlpha();
    }

    // The highlight drawn over a white 1024 x 768 frame.
    std::vector<uint32_t> DrawOverWhite(Highlighting& highlighting)
    {
        MemoryImage frame;
        FillSolid(frame, 1024, 768, 0xFFFFFFFFu);
        Graphics g(&frame);
        highlighting.Draw(&g);
        // The pixels are copied out because the frame dies with this call. Pixel (x, y) is at
        // index y * 1024 + x.
        return std::vector<uint32_t>(frame.GetBits(), frame.GetBits() + 1024 * 768);
    }

    MemoryImage mSpotImage;
};

TEST_F(HighlightingTest, ItFadesInHoldsAndAfterBeginFadeOutLightensByOnePer10Ms)
{
    Highlighting highlighting;
    highlighting.Start(3600.0f, 192, 0.5f);
    EXPECT_EQ(AlphaAt(highlighting, 0), 0);
    // Half of the 0.5 second fade-in has passed, so the alpha is half of 192.
    EXPECT_EQ(AlphaAt(highlighting, 250), 96);
    EXPECT_EQ(AlphaAt(highlighting, 500), 192);
    EXPECT_EQ(AlphaAt(highlighting, 100000), 192);
    // The clock still stands at 100000 from the line above, so the fade-out counts from there: 10
    // ms later 191, 1910 ms later 1, and 1920 ms later 0.
    highlighting.BeginFadeOut();
    EXPECT_EQ(AlphaAt(highlighting, 100010), 191);
    EXPECT_EQ(AlphaAt(highlighting, 100000 + 1910), 1);
    // An alpha of 1 still counts as running; the highlight is finished only once the alpha has
    // reached 0.
    EXPECT_FALSE(highlighting.IsFinished());
    // The value is ignored; the call moves the clock to the end of the fade and computes the alpha
    // there before IsFinished is asked.
    AlphaAt(highlighting, 100000 + 1920);
    EXPECT_TRUE(highlighting.IsFinished());
    // Finished, it draws nothing; a second fade-out changes nothing.
    highlighting.BeginFadeOut();
    RecordingImage screen(1024, 768);
    Graphics g(&screen);
    highlighting.Draw(&g);
    EXPECT_TRUE(screen.mCalls.empty());

    // A new start clears the finished state.
    highlighting.Start(1.0f, 100, 0.0f);
    EXPECT_FALSE(highlighting.IsFinished());
    // The argument is relative to the current clock, since this start happened at 101920 ms and
    // not at 0. With a fade-in of 0 the full alpha of 100 is expected.
    EXPECT_EQ(AlphaAt(highlighting, gGameTimeMs + 1000), 100);
}

TEST_F(HighlightingTest, SpotsAreClampedInSizeAndCountedFromZero)
{
    Highlighting highlighting;
    highlighting.Start(3600.0f, 192, 0.5f);
    // Sizes below 32 are raised to 32 and sizes above 1024 lowered to 1024; both limits themselves
    // pass unchanged.
    const struct {
        int size;
        float placed;
    } cases[] = {{10, 32.0f}, {32, 32.0f}, {100, 100.0f}, {1024, 1024.0f}, {5000, 1024.0f}};
    int index = 0;
    for (const auto& c : cases) {
        EXPECT_EQ(highlighting.AddSpot(7, 9, c.size), index);
        const std::shared_ptr<TTransform> spot = highlighting.GetSpot(index);
        ASSERT_NE(spot, nullptr);
        // The spot's size is held as a scale of the 64 pixel wide image, so a size of 100 is a
        // scale of 1.5625.
        EXPECT_FLOAT_EQ(spot->GetScale().x * 64.0f, c.placed) << c.size;
        EXPECT_FLOAT_EQ(spot->GetPosition().x, 7.0f);
        EXPECT_FLOAT_EQ(spot->GetPosition().y, 9.0f);
        ++index;
    }
    EXPECT_EQ(highlighting.GetSpot(-1), nullptr);
    // After the loop index is 5, one past the last spot, so this checks the upper bound as the
    // line above checks the lower one.
    EXPECT_EQ(highlighting.GetSpot(index), nullptr);
    highlighting.Start(3600.0f, 192, 0.5f);
    EXPECT_EQ(highlighting.GetSpotCount(), 0);

    Highlighting::SetSpotImage(nullptr);
    // With no spot image AddSpot reports -1 and leaves the list as it was.
    EXPECT_EQ(highlighting.AddSpot(7, 9, 100), -1);
    EXPECT_EQ(highlighting.GetSpotCount(), 0);
}

TEST_F(HighlightingTest, WithoutSpotsTheWholeScreenDarkensEvenly)
{
    Highlighting highlighting;
    highlighting.Start(3600.0f, 192, 0.0f);
    gGameTimeMs = 1000;
    const std::vector<uint32_t> frame = DrawOverWhite(highlighting);
    // The expected pixel comes from the blend function itself, so the comparison can be exact,
    // rounding included, over the whole frame.
    const uint32_t expected = OverM1(0xFFFFFFFFu, 0xFF000000u, 192);
    EXPECT_EQ(std::count(frame.begin(), frame.end(), expected), 1024 * 768);
}

TEST_F(HighlightingTest, ASpotLeavesAHoleWithSoftEdges)
{
    Highlighting highlighting;
    highlighting.Start(3600.0f, 192, 0.0f);
    ASSERT_EQ(highlighting.AddSpot(512, 384, 256), 0);
    gGameTimeMs = 1000;
    const std::vector<uint32_t> frame = DrawOverWhite(highlighting);
    const uint32_t dark = OverM1(0xFFFFFFFFu, 0xFF000000u, 192);
    EXPECT_EQ(frame[384 * 1024 + 512], 0xFFFFFFFFu);
    for (const size_t corner : {size_t(0), size_t(1023), size_t(767 * 1024), size_t(767 * 1024 + 1023)})
        EXPECT_EQ(frame[corner], dark);
    // Between the centre and the rim the darkness rises.
    const uint32_t between = frame[384 * 1024 + 512 + 80];
    // The pixel is 80 of 128 pixels from the centre, 0.625 of the radius. The disc's alpha there
    // is about 0.75, which leaves about a quarter of the full darkness.
    EXPECT_GT(RedOf(between), RedOf(dark));
    EXPECT_LT(RedOf(between), 255u);

    // In the mask every pixel is black with the alpha of its former blue.
    const uint32_t* mask = highlighting.GetMask()->GetBits();
    for (int i = 0; i < Highlighting::kMaskWidth * Highlighting::kMaskHeight; ++i)
        ASSERT_EQ(mask[i] & 0x00FFFFFFu, 0u) << i;
    EXPECT_EQ(mask[0] >> 24, 255u);
    // The mask is 128 x 96 for a 1024 x 768 screen, one mask pixel per 8 screen pixels, so the
    // spot's centre (512, 384) falls on mask pixel (64, 48).
    EXPECT_EQ(mask[48 * 128 + 64] >> 24, 0u);
}

TEST_F(HighlightingTest, AMaskPixelOfBlueBBecomesBlackWithAlphaB)
{
    // Refills the image the fixture has already registered. A coloured spot with unequal channels
    // shows which channel ends up as the alpha; with black or grey they could not be told apart.
    FillSolid(mSpotImage, 64, 64, 0xFF123456u);
    Highlighting highlighting;
    highlighting.Start(3600.0f, 192, 0.0f);
    highlighting.AddSpot(512, 384, 64);
    gGameTimeMs = 1000;
    RecordingImage screen(1024, 768);
    Graphics g(&screen);
    highlighting.Draw(&g);
    // The same spot laid over white: its blue channel is what the mask's alpha must be.
    MemoryImage white;
    FillSolid(white, 128, 96, 0xFFFFFFFFu);
    Graphics whiteGraphics(&white);
    // The spot in mask pixels: 64 / 8 = 8 wide and high, with its corner at 512 / 8 - 4 = 60 and
    // 384 / 8 - 4 = 44.
    whiteGraphics.DrawImageStretch(&mSpotImage, 60, 44, 8, 8);
    const uint32_t* mask = highlighting.GetMask()->GetBits();
    for (int i = 0; i < 128 * 96; ++i)
        ASSERT_EQ(mask[i], BlueOf(white.GetBits()[i]) << 24) << i;
    EXPECT_EQ(mask[0], 0xFF000000u);
    // Inside the opaque spot the alpha is near its blue, 0x56, well below the 0xFF outside.
    EXPECT_LT(mask[48 * 128 + 64], 0x60000000u);
    // The mask is stretched over the screen, tinted black at the alpha.
    ASSERT_EQ(screen.mCalls.size(), 1u);
    // rfind with position 0 matches only at the start of the string, so this is a prefix test.
    EXPECT_EQ(screen.mCalls[0].rfind("StretchBlt(0,0,1024,768 0,0,128,96 ", 0), 0u) << screen.mCalls[0];
    EXPECT_NE(screen.mCalls[0].find(" 0,0,0,192 "), std::string::npos) << screen.mCalls[0];
    EXPECT_FALSE(g.GetColorizeImages());
}

// The mask is kept between frames: every change of the spots after a drawing
// (a spot moved or scaled through its transform, one more spot, a new start)
// shows in the next drawing exactly as in a highlight drawn afresh.
TEST_F(HighlightingTest, AChangeOfTheSpotsAfterADrawingShowsInTheNextOne)
{
    // The clock stands still for the whole test, so differences between drawings come from the
    // spots and not from the fade.
    gGameTimeMs = 1000;
    const struct {
        const char* what;
        std::function<void(Highlighting&)> change;
    } cases[] = {
        {"moved", [](Highlighting& h) { h.GetSpot(0)->SetTranslation(300.0f, 200.0f); }},
        {"scaled", [](Highlighting& h) { h.GetSpot(0)->SetScale(6.0f); }},
        {"added", [](Highlighting& h) { h.AddSpot(800, 600, 128); }},
        {"started anew", [](Highlighting& h) { h.Start(3600.0f, 192, 0.0f); }},
        {"restarted with a spot", [](Highlighting& h) {
             // The highlight ends with one spot, as it had before, so comparing the number of
             // spots would not reveal this change.
             h.Start(3600.0f, 192, 0.0f);
             h.AddSpot(100, 100, 64);
         }},
    };
    for (const auto& c : cases) {
        const auto start = [](Highlighting& h) {
            h.Start(3600.0f, 192, 0.0f);
            h.AddSpot(512, 384, 256);
        };
        Highlighting kept;
        start(kept);
        // This first drawing makes kept build its mask before the change; fresh gets the same
        // change before it has drawn anything.
        const std::vector<uint32_t> before = DrawOverWhite(kept);
        c.change(kept);
        Highlighting fresh;
        start(fresh);
        c.change(fresh);
        const std::vector<uint32_t> expected = DrawOverWhite(fresh);
        // Guards the test itself: a change that left the picture the same would let a stale mask
        // pass unnoticed.
        ASSERT_NE(before, expected) << c.what;
        EXPECT_EQ(DrawOverWhite(kept), expected) << c.what;
        // Unchanged, the next drawing is the same.
        EXPECT_EQ(DrawOverWhite(kept), expected) << c.what;
    }
}

// --- Tutorial arrow ------------------------------------------------------------

class TutorialArrowTest : public GameTest {
protected:
    TutorialArrowTest()
    {
        gGameTimeMs = 0;
        gGameTimeSeconds = 0.0f;
        // Sizes tell the pictures apart in the recorded drawing.
        LoadSolidImages("ArrowTest", {
                         {"IMAGE_ARROW", 20, 20, 0xFF808080u},
                         {"IMAGE_GUI_POINTING_FRAME", 40, 40, 0xFF808080u},
                         {"IMAGE_GUI_MOUSE1", 11, 11, 0xFF808080u},
                         {"IMAGE_GUI_MOUSE2", 12, 12, 0xFF808080u},
                         {"IMAGE_GUI_MOUSE3", 13, 13, 0xFF808080u}});
    }
    ~TutorialArrowTest() override
    {
        gGameTimeMs = 0;
        gGameTimeSeconds = 0.0f;
    }

    // The recorded calls of one draw at that time.
    static std::vector<std::string> DrawAt(TutorialArrow& arrow, int ms, std::vector<LumeMatrix3>* matrices = nullptr)
    {
        // Both clocks are set together, because the arrow's timing and its swing must see the same
        // moment.
        gGameTimeMs = ms;
        gGameTimeSeconds = float(ms) / 1000.0f;
        RecordingImage screen(1024, 768);
        Graphics g(&screen);
        arrow.Draw(&g);
        // Checked on every draw: the arrow must hand the Graphics back with its default colour and
        // with colorizing off.
        EXPECT_EQ(g.GetColor(), Color());
        EXPECT_FALSE(g.GetColorizeImages());
        if (matrices != nullptr)
            *matrices = screen.mMatrices;
        return screen.mCalls;
    }
};

TEST_F(TutorialArrowTest, ANewArrowIsHiddenAndDrawsNothing)
{
    TutorialArrow arrow;
    EXPECT_FALSE(arrow.IsVisible());
    EXPECT_TRUE(DrawAt(arrow, 0).empty());
    EXPECT_TRUE(DrawAt(arrow, 50000).empty());
}

TEST_F(TutorialArrowTest, PointingShowsWholeSecondsAndPlacesTheArrowShortOfTheTarget)
{
    TutorialArrow arrow;
    arrow.SetPicture(TutorialArrow::kNoPicture);
    arrow.Point(100.0f, 100.0f, 200.0f, 100.0f, 2.9f, true);
    // The 2.9 seconds are cut to 2 whole ones and 1600 ms are added, so the arrow is last drawn at
    // 3599 ms and gone at 3600.
    EXPECT_EQ(arrow.GetBox()->GetDuration(), 2000 + 1600);

    std::vector<LumeMatrix3> matrices;
    const std::vector<std::string> calls = DrawAt(arrow, 0, &matrices);
    ASSERT_EQ(calls.size(), 1u);
    ASSERT_EQ(matrices.size(), 1u);
    // The arrow rests 48 pixels short of the target, at 200 - 48 = 152, turned to the direction
    // from anchor to target, here straight along x.
    const LumeMatrix3 expected =
        MakeTranslationTransform(152.0f, 100.0f) * MakeRotationTransform(std::atan2(1.0f, 0.0f) + 3.14f);
    for (int row = 0; row < 3; ++row)
        for (int column = 0; column < 3; ++column)
            EXPECT_NEAR(matrices[0].m[row][column], expected.m[row][column], 1e-5f) << row << "," << column;

    DrawAt(arrow, 500, &matrices);
    ASSERT_EQ(matrices.size(), 1u);
    // The arrow swings by 16 * sin(3.14 * seconds) along its direction: at half a second the sine
    // is about 1, giving 152 + 16 = 168. The third matrix column holds the position.
    EXPECT_NEAR(matrices[0].m[0][2], 168.0f, 1e-3f);
    EXPECT_NEAR(matrices[0].m[1][2], 100.0f, 1e-3f);

    EXPECT_EQ(DrawAt(arrow, 3599, &matrices).size(), 1u);
    EXPECT_TRUE(DrawAt(arrow, 3600).empty());
}

TEST_F(TutorialArrowTest, AnArrowWhoseTargetIsItsAnchorPointsAlongX)
{
    TutorialArrow arrow;
    arrow.SetPicture(TutorialArrow::kNoPicture);
    // Anchor and target coincide, so there is no direction to normalise; the expected place, 48
    // pixels left of the target, shows that (1, 0) is used instead.
    arrow.Point(300.0f, 200.0f, 300.0f, 200.0f, 5.0f, false);
    std::vector<LumeMatrix3> matrices;
    DrawAt(arrow, 1000, &matrices);
    ASSERT_EQ(matrices.size(), 1u);
    EXPECT_NEAR(matrices[0].m[0][2], 300.0f - 48.0f + 16.0f * std::sin(3.14f), 1e-3f);
    EXPECT_NEAR(matrices[0].m[1][2], 200.0f, 1e-3f);
}

TEST_F(TutorialArrowTest, TheFrameAndMousePictureAreDrawnAtTheAnchorForAPicture)
{
    // The source rectangle tells the images apart: frame 40, mouse pictures 11, 12, 13, arrow 20.
    const struct {
        int picture;
        bool showFrame;
        // Listed in drawing order: frame, then mouse picture, then arrow on top. Picture 3 has a
        // frame but no mouse picture, and -1 or showFrame false leaves the arrow alone.
        std::vector<std::string> sizes;
    } cases[] = {
        {0, true, {"40", "12", "20"}}, {1, true, {"40", "13", "20"}}, {2, true, {"40", "11", "20"}},
        {3, true, {"40", "20"}},       {-1, true, {"20"}},            {0, false, {"20"}},
    };
    for (const auto& c : cases) {
        TutorialArrow arrow;
        arrow.SetPicture(c.picture);
        arrow.Point(500.0f, 400.0f, 700.0f, 400.0f, 5.0f, c.showFrame);
        const std::vector<std::string> calls = DrawAt(arrow, 2000);
        ASSERT_EQ(calls.size(), c.sizes.size()) << c.picture << " " << c.showFrame;
        for (size_t i = 0; i < calls.size(); ++i) {
            const std::string& size = c.sizes[i];
            EXPECT_NE(calls[i].find(" 0,0," + size + "," + size + " "), std::string::npos)
                << c.picture << ": " << calls[i];
            if (size != "20") {
                // Centred on the anchor.
                const float half = float(std::stoi(size)) / 2.0f;
                // The corner is the anchor less half the size: the 40 pixel frame starts at (480,
                // 380), the 11 pixel picture at (494.5, 394.5).
                std::ostringstream at;
                at << "BltF(" << 500.0f - half << " " << 400.0f - half << " ";
                EXPECT_EQ(calls[i].rfind(at.str(), 0), 0u) << calls[i];
            }
        }
    }
}

TEST_F(TutorialArrowTest, HidingStartsTheFadeOutFromFullAlpha)
{
    // One hide comes shortly after the arrow appears and one later; in both cases the alpha must
    // be 255 at the moment of hiding.
    for (const int hideAt : {200, 1500}) {
        TutorialArrow arrow;
        // The previous round left the clock at hideAt + 800, and Point must start from 0 again.
        gGameTimeMs = 0;
        arrow.Point(100.0f, 100.0f, 200.0f, 100.0f, 10.0f, true);
        gGameTimeMs = hideAt;
        arrow.Hide();
        EXPECT_TRUE(arrow.IsVisible());
        EXPECT_EQ(arrow.GetBox()->GetAlpha(), 255) << hideAt;
        // The fade-out takes 800 ms, so the arrow is gone at 1000 or 2300 ms, long before its own
        // 10 seconds are over.
        gGameTimeMs = hideAt + 800;
        EXPECT_FALSE(arrow.IsVisible()) << hideAt;
        EXPECT_TRUE(DrawAt(arrow, hideAt + 800).empty());
        // Hiding a hidden arrow does not bring it back.
        arrow.Hide();
        EXPECT_FALSE(arrow.IsVisible());
    }
}

TEST_F(TutorialArrowTest, MissingImagesAreSkipped)
{
    TutorialArrow::ResetClassValues();
    // The pictures go before the arrow is made, so it has none to draw with.
    mApp.mpResourceManager->DeleteResources("ArrowTest");
    TutorialArrow arrow;
    arrow.Point(100.0f, 100.0f, 200.0f, 100.0f, 10.0f, true);
    // Visibility follows the timing alone: the arrow counts as visible although its drawing
    // records no calls.
    EXPECT_TRUE(arrow.IsVisible());
    EXPECT_TRUE(DrawAt(arrow, 1000).empty());
}

} // namespace
} // namespace Lume::Testing
