// Drawing: a cutscene's frame before it starts, the dark box behind a text,
// and the placeholder screen with its exits.
#include "cutscenes/CutsceneTestSupport.h"
#include "cutscenes/CutscenePlaceholder.h"

#include "graphics/Graphics.h"
#include "graphics/MemoryImage.h"
#include "scene/Fader.h"
#include "scene/TextRenderables.h"
#include "support/RecordingImage.h"

#include <algorithm>

namespace Lume::Testing {
namespace {

using DrawCalls = std::vector<std::string>;

bool DrawCallStarts(const std::string& call, const char* prefix)
{
    // Searching backwards from position 0 can match only at the start, so the rest of the call is
    // not scanned.
    return call.rfind(prefix, 0) == 0;
}

TEST_F(CutsceneTest, BeforeItStartsTheFirstFrameDrawsPicturesInFileOrderThenTheTextsOverThem)
{
    bool ok = false;
    // The text stands first in the file yet has to be drawn last, so plain file order for all
    // elements would fail here.
    auto cutscene = Read("<cutscene><frame><text sText=\"OK\" darkBackground=\"true\" wordWrap=\"40\"/>"
                         "<image name=\"IMAGE_CUT_64\" positionX=\"100\" positionY=\"50\"/>"
                         "<clip positionX=\"10\"><image name=\"IMAGE_CUT_WHITE\" positionX=\"0\" positionY=\"0\"/></clip>"
                         "</frame><frame><image name=\"IMAGE_CUT_WHITE\"/></frame></cutscene>",
                         &ok);
    ASSERT_TRUE(ok);
    TestSupport::RecordingImage canvas(1024, 768);
    // The dark box is expected as a PolyFill call, so the canvas has to take polygons.
    canvas.mAcceptPolygons = true;
    Graphics g(&canvas);
    cutscene->DrawFrame(&g, cutscene->GetFrames()[0], LumeTransform2D());
    const DrawCalls& calls = canvas.mCalls;
    // Stops the test here if calls are missing, as the checks below index up to calls[3].
    ASSERT_GE(calls.size(), 4u) << ::testing::PrintToString(calls);
    // Two pictures, then the dark box (alpha 100: the text has no fader yet), then the text.
    EXPECT_FALSE(DrawCallStarts(calls[0], "PolyFill")) << calls[0];
    EXPECT_FALSE(DrawCallStarts(calls[1], "PolyFill")) << calls[1];
    EXPECT_TRUE(DrawCallStarts(calls[2], "PolyFill")) << calls[2];
    EXPECT_NE(calls[2].find("0,0,0,100"), std::string::npos) << calls[2];
    EXPECT_FALSE(DrawCallStarts(calls[3], "PolyFill")) << calls[3];
    // The box's alpha of 100 must not stay behind in the graphics colour.
    EXPECT_EQ(g.GetColor(), Color(0, 0, 0, 255));
}

TEST_F(CutsceneTest, BeforeItStartsDrawShowsFrameZeroOpaqueWithClipContentInPlaceAndTheBoxAroundTheText)
{
    bool ok = false;
    auto cutscene = Read("<cutscene><frame>"
                         "<image name=\"IMAGE_CUT_64\" positionX=\"100\" positionY=\"50\"/>"
                         "<clip positionX=\"300\" positionY=\"200\">"
                         "<image name=\"IMAGE_CUT_64\" positionX=\"0\" positionY=\"0\"/></clip>"
                         "<text sText=\"OK\" positionX=\"600\" positionY=\"500\" wordWrap=\"40\" "
                         "darkBackground=\"true\" fadingTime=\"1\" time=\"1\"/>"
                         "</frame><frame><image name=\"IMAGE_CUT_WHITE\"/></frame></cutscene>",
                         &ok);
    ASSERT_TRUE(ok);
    MemoryImage canvas;
    canvas.Create(1024, 768);
    // Opaque white all over: an untouched pixel can be told by its exact value, and a picture
    // drawn half transparent would come out mixed with white.
    std::fill(canvas.GetBits(), canvas.GetBits() + 1024 * 768, 0xFFFFFFFFu);
    canvas.BitsChanged();
    Graphics g(&canvas);
    // Goes through Draw without a Start before it, so the choice of frame 0 is tested as well.
    cutscene->Draw(&g);
    const std::uint32_t* bits = canvas.GetBits();
    // The pixels lie row by row, 1024 to a row.
    const auto at = [&](int x, int y) { return bits[std::size_t(y) * 1024 + std::size_t(x)]; };
    // The red 64 x 8 picture drawn opaque (nothing of the white shows through) on its place,
    // and inside the clip on the clip's; white elsewhere (the bar's overlay is at the top left).
    const auto opaqueRed = [](std::uint32_t pixel) {
        // The mask keeps alpha, green and blue, which must be 255, 0 and 0. Red may fall a little
        // short of full: 0xFFF80000 passes, while 0xFFFF8080, a blend with white, does not.
        return (pixel & 0xFF00FFFFu) == 0xFF000000u && (pixel >> 16 & 0xFFu) > 240;
    };
    // Pictures are centred on their position: 64 x 8 at (100, 50) covers about x 68 to 131 and y
    // 46 to 53, so 70 and 130 are red and y 56 is not. The picture in the clip sits at 0, 0 and so
    // lands on the clip's own place, (300, 200).
    const struct {
        int x, y;
        bool red;
    } probes[] = {{100, 50, true},  {70, 50, true},  {130, 50, true},  {100, 56, false},
                  {300, 200, true}, {20, 20, false}, {512, 384, false}};
    for (const auto& probe : probes) {
        const std::uint32_t pixel = at(probe.x, probe.y);
        EXPECT_EQ(opaqueRed(pixel), probe.red) << probe.x << ", " << probe.y << ": " << std::hex << pixel;
        if (!probe.red)
            EXPECT_EQ(pixel, 0xFFFFFFFFu) << probe.x << ", " << probe.y;
    }

    // The dark box: the text's wrap width and height, 4 pixels more on every side, centred on the text.
    const auto& text = cutscene->GetFrames()[0].mTexts.at(0);
    ASSERT_TRUE(text->mRenderable->GetImage());
    // Taken from the rendered text, as it depends on the font; the width is known from wordWrap.
    const int height = text->mRenderable->GetImage()->GetHeight();
    // The limits start out crossed, so the first pixel found sets all four. If none is found the
    // width comes out negative and the checks below fail.
    int left = 1024, right = -1, top = 768, bottom = -1;
    // The searched area surrounds the text at (600, 500) and stays clear of both pictures, the
    // nearer of which ends at about x 331.
    for (int y = 300; y < 700; ++y)
        for (int x = 400; x < 800; ++x)
            if (at(x, y) != 0xFFFFFFFFu) {
                left = std::min(left, x);
                right = std::max(right, x);
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
    // The wrap width of 40 and 4 pixels on both sides make 48, give or take one for rounding.
    EXPECT_NEAR(right - left + 1, 40 + 8, 1);
    EXPECT_NEAR(bottom - top + 1, height + 8, 1);
    // Halved as a fraction because an even width has its middle between two pixels: 576 to 623
    // gives 599.5.
    EXPECT_NEAR((left + right) / 2.0, 600.0, 1.0);
    EXPECT_NEAR((top + bottom) / 2.0, 500.0, 1.0);
}

TEST_F(CutsceneTest, TheDarkBoxFollowsTheTextFader)
{
    bool ok = false;
    auto cutscene = Read("<cutscene><frame time=\"5\"><text sText=\"OK\" darkBackground=\"true\" fadingTime=\"1\" "
                         "time=\"2\"/></frame></cutscene>",
                         &ok);
    ASSERT_TRUE(ok);
    cutscene->SetUseFade(false);
    // Once the cutscene runs, the text has a fader, which the box then follows.
    cutscene->Start();
    Advance(*cutscene, 50);
    const auto& text = cutscene->GetFrames()[0].mTexts[0];
    TestSupport::RecordingImage canvas(1024, 768);
    canvas.mAcceptPolygons = true;
    Graphics g(&canvas);
    // Set by hand just before drawing, so the expected alpha does not hang on how far the text has
    // faded in.
    text->mFader->SetAlpha(0.5f);
    cutscene->DrawFrame(&g, cutscene->GetFrames()[0], LumeTransform2D());
    ASSERT_FALSE(canvas.mCalls.empty());
    EXPECT_TRUE(DrawCallStarts(canvas.mCalls[0], "PolyFill")) << canvas.mCalls[0];
    // Half of the fader gives 63, not half of the 100 used while there is no fader. With no
    // picture in the frame, the box is the first call.
    EXPECT_NE(canvas.mCalls[0].find("0,0,0,63"), std::string::npos) << canvas.mCalls[0];
}

TEST_F(CutsceneTest, ThePlaceholderDrawsBlackUnderItsTextAndLeavesOnceOnTheFirstPress)
{
    auto placeholder = std::make_shared<CutscenePlaceholder>(&mApp);
    placeholder->SetImage(mApp.GetImage("IMAGE_BLACK_PIXEL"));
    mApp.PushScreen(placeholder, false);
    mApp.Step();

    TestSupport::RecordingImage canvas(1024, 768);
    Graphics g(&canvas);
    // An unlikely colour, so that the check after Draw proves it was put back.
    g.SetColor(Color(1, 2, 3, 4));
    placeholder->Draw(&g);
    ASSERT_FALSE(canvas.mCalls.empty());
    EXPECT_EQ(canvas.mCalls[0], "FillRect(0,0,1024,768 0,0,0,255 0)");
    EXPECT_EQ(g.GetColor(), Color(1, 2, 3, 4));

    for (int i = 0; i < 20; ++i)
        mApp.Step();
    // Three presses in a row: the first one starts the leaving, and the other two must not ask for
    // a second pop.
    mApp.Click(100, 100);
    mApp.Key('A');
    mApp.Click(200, 200);
    // The pop is logged some steps after the press, so the count has to wait.
    for (int i = 0; i < 60; ++i)
        mApp.Step();
    EXPECT_EQ(std::count(mApp.mScreenLog.begin(), mApp.mScreenLog.end(), "pop later"), 1);
    EXPECT_TRUE(placeholder->IsLeaving());
}

TEST_F(CutsceneTest, APlaceholderLeavesOnAKeyPressToo)
{
    auto placeholder = std::make_shared<CutscenePlaceholder>(&mApp);
    placeholder->SetImage(mApp.GetImage("IMAGE_BLACK_PIXEL"));
    mApp.PushScreen(placeholder, false);
    for (int i = 0; i < 50; ++i)
        mApp.Step();
    // No click in this test, so the key alone has to bring the exit about.
    mApp.Key('A');
    for (int i = 0; i < 60; ++i)
        mApp.Step();
    EXPECT_EQ(std::count(mApp.mScreenLog.begin(), mApp.mScreenLog.end(), "pop later"), 1);
}

} // namespace
} // namespace Lume::Testing
