// Drawing: a cutscene's frame before it starts, the dark box behind a text,
// and the placeholder screen with its exits.
#include "clips/cutscene/CutsceneTestSupport.h"
#include "clips/cutscene/CutscenePlaceholder.h"

#include "graphics/Graphics.h"
#include "scene/Fader.h"
#include "scene/TextRenderables.h"
#include "support/RecordingImage.h"

namespace Lume::Testing {
namespace {

using DrawCalls = std::vector<std::string>;

// The search is pinned to position 0, so a prefix found further along the call text does not
// count.
bool DrawCallStarts(const std::string& call, const char* prefix)
{
    return call.rfind(prefix, 0) == 0;
}

// The text comes first in the frame's markup yet has to be drawn last, so file order holds among
// the pictures but not between pictures and texts. Start is not called, which leaves the text
// without a fader.
TEST_F(CutsceneTest, BeforeItStartsTheFirstFrameDrawsPicturesInFileOrderThenTheTextsOverThem)
{
    bool ok = false;
    auto cutscene = Read("<cutscene><frame><text sText=\"OK\" darkBackground=\"true\" wordWrap=\"40\"/>"
                         "<image name=\"IMAGE_CUT_64\" positionX=\"100\" positionY=\"50\"/>"
                         "<clip positionX=\"10\"><image name=\"IMAGE_CUT_WHITE\" positionX=\"0\" positionY=\"0\"/></clip>"
                         "</frame><frame><image name=\"IMAGE_CUT_WHITE\"/></frame></cutscene>",
                         &ok);
    ASSERT_TRUE(ok);
    TestSupport::RecordingImage canvas(1024, 768);
    canvas.mAcceptPolygons = true;
    Graphics g(&canvas);
    cutscene->DrawFrame(&g, cutscene->GetFrames()[0], LumeTransform2D());
    const DrawCalls& calls = canvas.mCalls;
    // This has to be an ASSERT: the lines below index calls 0 to 3 and would read past the end of
    // a shorter list.
    ASSERT_GE(calls.size(), 4u) << ::testing::PrintToString(calls);
    // Two pictures, then the dark box (alpha 100: the text has no fader yet), then the text.
    EXPECT_FALSE(DrawCallStarts(calls[0], "PolyFill")) << calls[0];
    EXPECT_FALSE(DrawCallStarts(calls[1], "PolyFill")) << calls[1];
    EXPECT_TRUE(DrawCallStarts(calls[2], "PolyFill")) << calls[2];
    // The four numbers are red, green, blue and alpha, so the box is black with alpha 100.
    EXPECT_NE(calls[2].find("0,0,0,100"), std::string::npos) << calls[2];
    EXPECT_FALSE(DrawCallStarts(calls[3], "PolyFill")) << calls[3];
    // The alpha of 100 used for the box must not stay set on the Graphics after DrawFrame.
    EXPECT_EQ(g.GetColor(), Color(0, 0, 0, 255));
}

// Once the cutscene runs, the box takes its alpha from the text's fader instead of the fixed 100
// of a text that has none.
TEST_F(CutsceneTest, TheDarkBoxFollowsTheTextFader)
{
    bool ok = false;
    auto cutscene = Read("<cutscene><frame time=\"5\"><text sText=\"OK\" darkBackground=\"true\" fadingTime=\"1\" "
                         "time=\"2\"/></frame></cutscene>",
                         &ok);
    ASSERT_TRUE(ok);
    cutscene->SetUseFade(false);
    // Start and Advance come before the fader is touched, because a text has no fader until the
    // cutscene runs and mFader is dereferenced below.
    cutscene->Start();
    Advance(*cutscene, 50);
    const auto& text = cutscene->GetFrames()[0].mTexts[0];
    TestSupport::RecordingImage canvas(1024, 768);
    canvas.mAcceptPolygons = true;
    Graphics g(&canvas);
    // The alpha is set by hand after the last Advance, so no further update can change it before
    // the draw.
    text->mFader->SetAlpha(0.5f);
    cutscene->DrawFrame(&g, cutscene->GetFrames()[0], LumeTransform2D());
    ASSERT_FALSE(canvas.mCalls.empty());
    EXPECT_TRUE(DrawCallStarts(canvas.mCalls[0], "PolyFill")) << canvas.mCalls[0];
    // A half-faded text gives a box alpha of 63. The box is call 0 here because this frame has no
    // pictures.
    EXPECT_NE(canvas.mCalls[0].find("0,0,0,63"), std::string::npos) << canvas.mCalls[0];
}

TEST_F(CutsceneTest, ThePlaceholderDrawsBlackUnderItsTextAndLeavesOnceOnTheFirstPress)
{
    // The test holds its own shared pointer, so the placeholder can still be asked about its state
    // after it has left.
    auto placeholder = std::make_shared<CutscenePlaceholder>(&mApp);
    placeholder->SetImage(mApp.GetImage("IMAGE_BLACK_PIXEL"));
    mApp.PushScreen(placeholder, false);
    mApp.Step();

    TestSupport::RecordingImage canvas(1024, 768);
    Graphics g(&canvas);
    // An unlikely colour makes it visible whether Draw puts the caller's colour back.
    g.SetColor(Color(1, 2, 3, 4));
    placeholder->Draw(&g);
    ASSERT_FALSE(canvas.mCalls.empty());
    // The opaque black rectangle covers the full 1024 by 768 canvas and is the first call, so the
    // text lands on top of it.
    EXPECT_EQ(canvas.mCalls[0], "FillRect(0,0,1024,768 0,0,0,255 0)");
    EXPECT_EQ(g.GetColor(), Color(1, 2, 3, 4));

    for (int i = 0; i < 20; ++i)
        mApp.Step();
    // Three presses arrive with no step between them. The first starts the exit and the other two
    // must not queue another pop.
    mApp.Click(100, 100);
    mApp.Key('A');
    mApp.Click(200, 200);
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
    mApp.Key('A');
    for (int i = 0; i < 60; ++i)
        mApp.Step();
    // No click is sent in this test, so the single pop comes from the key alone.
    EXPECT_EQ(std::count(mApp.mScreenLog.begin(), mApp.mScreenLog.end(), "pop later"), 1);
}

} // namespace
} // namespace Lume::Testing
