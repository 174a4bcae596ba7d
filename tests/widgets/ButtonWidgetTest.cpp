/*
 * Checks a button's hit test, fading, clicks and drawing, each at the level where it is easiest to
 * observe. The fade tests set the mouse flags by hand and step Update, while the click tests send
 * input through a real manager so that its order of events counts too. The drawing tests render
 * into an image that records its calls as text and compare these with the expected calls, and a
 * fake font records the labels. Images of slightly different widths show which one was picked for
 * a state.
 */
#include "widgets/ButtonWidget.h"
#include "graphics/Graphics.h"
#include "graphics/Matrix.h"
#include "graphics/MemoryImage.h"
#include "support/FakeFont.h"
#include "support/RecordingImage.h"
#include "widgets/ButtonListener.h"
#include "widgets/SysFont.h"
#include "widgets/WidgetManager.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace Lume {
namespace {

using TestSupport::FakeFont;
using TestSupport::RecordingImage;

// Keeps each event as one line of text with its arguments, so a whole sequence can be compared at
// once. Events it does not override, such as a plain mouse move, leave no entry.
class RecordingListener : public ButtonListener {
public:
    void ButtonPress(int id, int button, int clicks) override
    {
        Add("press " + std::to_string(id) + " " + std::to_string(button) + " " + std::to_string(clicks));
    }
    void ButtonDepress(int id, int button) override
    {
        Add("depress " + std::to_string(id) + " " + std::to_string(button));
    }
    void ButtonDownTick(int id) override { Add("tick " + std::to_string(id)); }
    void ButtonMouseEnter(int id) override { Add("enter " + std::to_string(id)); }
    void ButtonMouseLeave(int id) override { Add("leave " + std::to_string(id)); }
    void ButtonMouseDrag(int id, int x, int y) override
    {
        Add("drag " + std::to_string(id) + " " + std::to_string(x) + "," + std::to_string(y));
    }

    std::vector<std::string> mLog;

private:
    void Add(const std::string& entry) { mLog.push_back(entry); }
};

using Log = std::vector<std::string>;

// A one-row mask of the given alphas.
void FillMask(MemoryImage& mask, std::initializer_list<uint32_t> alphas)
{
    mask.Create(int(alphas.size()), 1);
    uint32_t* bits = mask.GetBits();
    // The alpha goes into the top byte above a white colour, so 150 becomes 0x96FFFFFF.
    for (const uint32_t alpha : alphas)
        *bits++ = (alpha << 24) | 0xFFFFFF;
    // The pixels were written through the raw pointer, so the image has to be told about it.
    mask.BitsChanged();
}

// A hit rectangle 20 wide and 10 high accepts 0 to 20 and 0 to 10, one more point each way than
// its size. For the same reason a new button of no size is hit at exactly (0, 0). Points are
// relative to the button, so its position (5, 7) plays no part.
TEST(ButtonHitTest, BothEdgesOfTheHitRectangleCount)
{
    ButtonWidget button(1, nullptr);
    struct Case {
        int x, y;
        bool hit;
    };
    for (const Case c : {Case{0, 0, true}, Case{1, 0, false}, Case{0, 1, false}, Case{-1, 0, false}})
        EXPECT_EQ(button.HitTest(c.x, c.y), c.hit) << "new button at " << c.x << "," << c.y;

    button.ResizeButton(5, 7, 20, 10);
    EXPECT_EQ(button.GetRect(), TRect<int>(5, 7, 20, 10));
    for (const Case c : {Case{0, 0, true}, Case{20, 10, true}, Case{20, 0, true}, Case{0, 10, true},
                         Case{21, 5, false}, Case{5, 11, false}, Case{-1, 5, false}, Case{5, -1, false}})
        EXPECT_EQ(button.HitTest(c.x, c.y), c.hit) << "resized button at " << c.x << "," << c.y;
}

// The comparison is strict: alpha 150 misses and 151 hits. The mask may be smaller than the hit
// rectangle, and a point beyond the mask then counts as a miss.
TEST(ButtonHitTest, MaskAlphaAboveOneHundredFiftyHits)
{
    MemoryImage mask;
    FillMask(mask, {150, 151, 0, 255});
    ButtonWidget button(1, nullptr);
    button.ResizeButton(0, 0, 10, 10);
    button.SetHitMaskImage(&mask);
    EXPECT_TRUE(button.HitTest(0, 0)) << "the mask counts only with the alpha test on";

    button.SetAlphaHitTest(true);
    EXPECT_FALSE(button.HitTest(0, 0));
    EXPECT_TRUE(button.HitTest(1, 0));
    EXPECT_FALSE(button.HitTest(2, 0));
    EXPECT_TRUE(button.HitTest(3, 0));
    // Inside the hit rectangle but outside the 4 x 1 mask.
    EXPECT_FALSE(button.HitTest(4, 0));
    EXPECT_FALSE(button.HitTest(1, 1));

    // Turning the test off keeps the mask but ignores it, so the point with alpha 150 hits again.
    button.SetAlphaHitTest(false);
    EXPECT_EQ(button.mHitMaskImage, &mask);
    EXPECT_TRUE(button.HitTest(0, 0));
}

TEST(ButtonHitTest, AlphaTestWithoutMaskTakesTheNormalImage)
{
    MemoryImage normal;
    MemoryImage other;
    FillMask(normal, {0, 255});
    FillMask(other, {255, 0});
    ButtonWidget button(1, nullptr);
    button.ResizeButton(0, 0, 2, 1);
    // The normal image is in place before the alpha test is switched on, which is when it is taken
    // as the mask. A mask set later replaces it and reverses both answers.
    button.mNormalImage = &normal;
    button.SetAlphaHitTest(true);
    EXPECT_EQ(button.mHitMaskImage, &normal);
    EXPECT_FALSE(button.HitTest(0, 0));
    EXPECT_TRUE(button.HitTest(1, 0));

    button.SetHitMaskImage(&other);
    EXPECT_TRUE(button.HitTest(0, 0));
    EXPECT_FALSE(button.HitTest(1, 0));
}

// A button on its own: the tests set the mouse flags the manager would set.
class ButtonFade : public ::testing::Test {
protected:
    ButtonFade() { mButton.mOverImage = &mOverImage; }

    // One update; answers whether it marked the button dirty.
    bool UpdateMarksDirty()
    {
        // Cleared first, so the answer speaks of this update alone and not of an earlier enter or
        // leave.
        mButton.mDirty = false;
        mButton.Update();
        return mButton.mDirty;
    }
    void Enter()
    {
        // The flag changes before the handler is called, so the handler and later updates see the
        // same state.
        mButton.mIsOver = true;
        mButton.MouseEnter();
    }
    void Leave()
    {
        mButton.mIsOver = false;
        mButton.MouseLeave();
    }

    // Declared before the button, which keeps a plain pointer to it.
    RecordingImage mOverImage{10, 10};
    RecordingListener mListener;
    ButtonWidget mButton{7, &mListener};
};

// Only the fade-out has a speed, so entering leaves the alpha at 0 and leaving first raises it to
// 1. Four steps of 0.25 bring it down to 0, and a fifth update has nothing to redraw. Quarters are
// exact in binary, which allows the plain equality checks.
TEST_F(ButtonFade, FadeOutStepsDownFromTheWholeOverImage)
{
    mButton.mOverAlphaSpeed = 0.25;
    Enter();
    EXPECT_EQ(mButton.mOverAlpha, 0.0);
    Leave();
    EXPECT_EQ(mButton.mOverAlpha, 1.0);
    for (const double expected : {0.75, 0.5, 0.25, 0.0}) {
        EXPECT_TRUE(UpdateMarksDirty());
        EXPECT_EQ(mButton.mOverAlpha, expected);
    }
    EXPECT_FALSE(UpdateMarksDirty());
    EXPECT_EQ(mButton.mOverAlpha, 0.0);
    EXPECT_EQ(mListener.mLog, (Log{"enter 7", "leave 7"}));
}

// With no speed set in either direction, entering clears the stale 0.6 and asks for one redraw.
// The updates that follow must not start a fade.
TEST_F(ButtonFade, WithoutStepsTheOverLookSwitchesAtOnce)
{
    mButton.mOverAlpha = 0.6; // left over from an earlier fade
    Enter();
    EXPECT_EQ(mButton.mOverAlpha, 0.0);
    EXPECT_TRUE(mButton.mDirty);
    EXPECT_FALSE(UpdateMarksDirty());
    Leave();
    EXPECT_EQ(mButton.mOverAlpha, 0.0);
    EXPECT_FALSE(UpdateMarksDirty());
}

// The third step would give 1.2 and is held at 1. Since 0.4 has no exact binary form, the values
// are compared with a small tolerance.
TEST_F(ButtonFade, FadeInStepsUpWhileOverAndClampsAtOne)
{
    mButton.mOverAlphaFadeInSpeed = 0.4;
    Enter();
    for (const double expected : {0.4, 0.8, 1.0}) {
        EXPECT_TRUE(UpdateMarksDirty());
        EXPECT_DOUBLE_EQ(mButton.mOverAlpha, expected);
    }
    EXPECT_FALSE(UpdateMarksDirty());
}

// The button is down but the mouse is not over it, so a fade caught halfway stays at 0.5 instead
// of stepping on.
TEST_F(ButtonFade, HeldDownOffTheButtonFadesNothing)
{
    mButton.mOverAlphaSpeed = 0.25;
    mButton.mOverAlpha = 0.5;
    mButton.mIsDown = true;
    EXPECT_FALSE(UpdateMarksDirty());
    EXPECT_EQ(mButton.mOverAlpha, 0.5);
    EXPECT_TRUE(mListener.mLog.empty()) << "no down tick off the button";
}

TEST(ButtonOverLook, EnterAndLeaveRedrawOnlyWhenTheLookChanges)
{
    ButtonWidget plain(3, nullptr);
    plain.mDirty = false;
    plain.mIsOver = true;
    plain.MouseEnter();
    EXPECT_FALSE(plain.mDirty) << "no over image, same label colours";
    // Once the highlighted label has a colour of its own, entering changes the look even without
    // an over image.
    plain.SetColor(ButtonWidget::COLOR_LABEL_HILITE, Color(255, 0, 0));
    plain.MouseEnter();
    EXPECT_TRUE(plain.mDirty);

    // This button has no over image and its label colours are equal, so being held down is by
    // itself reason enough to redraw on leaving.
    ButtonWidget held(4, nullptr);
    held.mDirty = false;
    held.mIsDown = true;
    held.MouseLeave();
    EXPECT_TRUE(held.mDirty);
}

// A button in a real manager, fed through the manager's input entry points.
class ButtonInManager : public ::testing::Test {
protected:
    ButtonInManager()
    {
        mManager.Resize(TRect<int>(0, 0, 200, 100), TRect<int>(0, 0, 200, 100));
        mButton.ResizeButton(10, 10, 40, 20);
        mManager.AddWidget(&mButton);
    }
    // The manager has only a pointer to the button, so it is removed while both still exist.
    ~ButtonInManager() override { mManager.RemoveWidget(&mButton); }

    // These tests never ask for a cursor, so the manager runs without a host.
    WidgetManager mManager{nullptr};
    RecordingListener mListener;
    ButtonWidget mButton{5, &mListener};
};

// Codes 1 and -1 arrive as buttons 0 and 1, both with a click count of 1. The mouse stays over the
// button throughout, so there is one "enter" and no "leave".
TEST_F(ButtonInManager, AClickIsAPressAndAReleaseOverTheButton)
{
    mManager.MouseMove(20, 20);
    mManager.MouseDown(20, 20, 1);
    mManager.MouseUp(20, 20, 1);
    mManager.MouseDown(21, 20, -1);
    mManager.MouseUp(21, 20, -1);
    EXPECT_EQ(mListener.mLog, (Log{"enter 5", "press 5 0 1", "depress 5 0", "press 5 1 1", "depress 5 1"}));
}

// Losing the focus between press and release drops the click: the release leaves no "depress"
// although the mouse is still over the button.
TEST_F(ButtonInManager, NoClickWhileTheApplicationHasLostTheFocus)
{
    mManager.MouseMove(20, 20);
    mManager.MouseDown(20, 20, 1);
    mManager.LostFocus();
    mManager.MouseUp(20, 20, 1);
    EXPECT_EQ(mListener.mLog, (Log{"enter 5", "press 5 0 1"}));
}

// Drag points are relative to the button's corner at (10, 10): (25, 21) is reported as 15,11 and
// (80, 60) as 70,50. The move to (85, 60) comes after the leave and is not reported, and neither
// is the release.
TEST_F(ButtonInManager, DraggingOffCancelsTheClickAndDragsReportOnlyWhileOver)
{
    mManager.MouseMove(20, 20);
    mManager.MouseDown(20, 20, 1);
    mManager.MouseMove(25, 21);
    mManager.MouseMove(80, 60);
    mManager.MouseMove(85, 60);
    mManager.MouseUp(85, 60, 1);
    // The manager hands over the drag before it notices the leave: the first
    // point outside still finds the button over.
    EXPECT_EQ(mListener.mLog, (Log{"enter 5", "press 5 0 1", "drag 5 15,11", "drag 5 70,50", "leave 5"}));
}

// There is one tick per frame while the button is both held and under the mouse. Dragging off
// stops the ticks without a release.
TEST_F(ButtonInManager, DownTicksEachUpdateWhileHeldOver)
{
    mManager.MouseMove(20, 20);
    mManager.MouseDown(20, 20, 1);
    mListener.mLog.clear();
    mManager.UpdateFrame();
    mManager.UpdateFrame();
    EXPECT_EQ(mListener.mLog, (Log{"tick 5", "tick 5"}));

    mManager.MouseMove(80, 60);
    mListener.mLog.clear();
    mManager.UpdateFrame();
    EXPECT_TRUE(mListener.mLog.empty());

    // The mouse returns before the release, so the silence that follows is due to the button being
    // up and not to the mouse being elsewhere.
    mManager.MouseMove(20, 20);
    mManager.MouseUp(20, 20, 1);
    mListener.mLog.clear();
    mManager.UpdateFrame();
    EXPECT_TRUE(mListener.mLog.empty());
}

// Drawing into the recording image with the fixed-width fake font.
class ButtonDraw : public ::testing::Test {
protected:
    ButtonDraw()
    {
        mButton.ResizeButton(0, 0, 40, 20);
        mButton.SetFont(&mFont);
    }

    // The button draws with its own copy of the font, so the labels are found there and not in
    // mFont. The cast holds only while that copy is a FakeFont; a button without a font must not
    // be asked.
    std::vector<FakeFont::Drawn>& Labels() { return static_cast<FakeFont*>(mButton.mFont.get())->mDrawn; }
    // The image draws only.
    Log Blits() const
    {
        Log blits;
        // A search from the end that may start only at position 0 tests for the prefix "Fill",
        // which drops the face and bevel rectangles.
        for (const std::string& call : mDest.mCalls)
            if (call.rfind("Fill", 0) != 0)
                blits.push_back(call);
        return blits;
    }

    FakeFont mFont;
    // Declared before the graphics object, which is built on its address.
    RecordingImage mDest{100, 100};
    Graphics mGraphics{&mDest};
    ButtonWidget mButton{1, nullptr};
    // Sizes tell the images apart in the recorded calls.
    RecordingImage mNormal{40, 20};
    RecordingImage mOver{41, 20};
    RecordingImage mDown{42, 20};
    RecordingImage mDisabled{43, 20};
};

// The label shows up in the button's copy and the original stays empty, so later changes to the
// caller's font object do not reach the button. Passing null takes the font away.
TEST_F(ButtonDraw, SetFontKeepsADuplicate)
{
    EXPECT_NE(mButton.mFont.get(), &mFont);
    mButton.mLabel = L"ab";
    mButton.Draw(&mGraphics);
    EXPECT_TRUE(mFont.mDrawn.empty());
    ASSERT_EQ(Labels().size(), 1u);
    mButton.SetFont(nullptr);
    EXPECT_EQ(mButton.mFont, nullptr);
}

TEST_F(ButtonDraw, RaisedBevelAtRestAndSunkenWhenInverted)
{
    mButton.mLabel = L"ab";
    mButton.Draw(&mGraphics);
    // The face comes first and the edges go over it: white at the top and left, black at the
    // bottom and right, grey just inside the black. The white lines stop one pixel short, at 39
    // and 19, and leave the corners to the black ones.
    const Log raised{
        "FillRect(0,0,40,20 212,212,212,255 0)", "FillRect(0,0,39,1 255,255,255,255 0)",
        "FillRect(0,0,1,19 255,255,255,255 0)",  "FillRect(0,19,40,1 0,0,0,255 0)",
        "FillRect(39,0,1,20 0,0,0,255 0)",       "FillRect(1,18,38,1 132,132,132,255 0)",
        "FillRect(38,1,1,18 132,132,132,255 0)",
    };
    EXPECT_EQ(mDest.mCalls, raised);
    ASSERT_EQ(Labels().size(), 1u);
    // (40 - 20) / 2 and (10 + 12 - 10 / 6 - 1) / 2.
    EXPECT_EQ(Labels()[0].x, 10);
    // The divisions are on whole numbers: 10 / 6 gives 1, so 22 - 1 - 1 = 20, and half of that is
    // 10.
    EXPECT_EQ(Labels()[0].y, 10);

    mDest.mCalls.clear();
    Labels().clear();
    mButton.mInverted = true;
    mButton.Draw(&mGraphics);
    // Black and white change places and the grey moves inside the top and left edges. The label
    // moves one pixel right and down with them.
    const Log sunken{
        "FillRect(0,0,40,20 212,212,212,255 0)", "FillRect(0,0,39,1 0,0,0,255 0)",
        "FillRect(0,0,1,19 0,0,0,255 0)",        "FillRect(0,19,40,1 255,255,255,255 0)",
        "FillRect(39,0,1,20 255,255,255,255 0)", "FillRect(1,1,37,1 132,132,132,255 0)",
        "FillRect(1,1,1,17 132,132,132,255 0)",
    };
    EXPECT_EQ(mDest.mCalls, sunken);
    ASSERT_EQ(Labels().size(), 1u);
    EXPECT_EQ(Labels()[0].x, 11);
    EXPECT_EQ(Labels()[0].y, 11);

    // Held over an inverted button: the raised look again.
    mDest.mCalls.clear();
    // Pressing and inversion cancel each other out, so exactly one of the two gives the sunken
    // look.
    mButton.mIsDown = mButton.mIsOver = true;
    mButton.Draw(&mGraphics);
    EXPECT_EQ(mDest.mCalls, raised);
}

// Without its frame the button still draws the label. With mBtnNoDraw the label goes too, which is
// why the count stays at 1 after the second draw.
TEST_F(ButtonDraw, FrameNoDrawAndNoDrawLeaveOutWhatTheySay)
{
    mButton.mLabel = L"ab";
    mButton.mFrameNoDraw = true;
    mButton.Draw(&mGraphics);
    EXPECT_TRUE(mDest.mCalls.empty());
    EXPECT_EQ(Labels().size(), 1u);

    mButton.mBtnNoDraw = true;
    mButton.Draw(&mGraphics);
    EXPECT_EQ(Labels().size(), 1u);
}

// Each character is 10 pixels wide and the button 40. "ab" starts at 0, 10 or 20 for left, centre
// and right. "abcdef" is 60 wide and starts at -10 centred or -20 at the right: a long label
// sticks out and is not pushed back inside.
TEST_F(ButtonDraw, LabelJustification)
{
    struct Case {
        int justify;
        std::wstring label;
        int x;
    };
    for (const Case& c : {Case{0, L"ab", 10}, Case{1, L"ab", 20}, Case{-1, L"ab", 0}, Case{1, L"abcdef", -20},
                          Case{0, L"abcdef", -10}}) {
        Labels().clear();
        mButton.mLabelJustify = c.justify;
        mButton.mLabel = c.label;
        mButton.Draw(&mGraphics);
        ASSERT_EQ(Labels().size(), 1u);
        EXPECT_EQ(Labels()[0].x, c.x) << "justification " << c.justify << " of " << c.label.size();
    }
}

// The down look applies when exactly one of "pressed with the mouse over" and "inverted" holds. It
// shifts the label by one pixel and uses the down image, or the over image shifted by (1, 1) if
// there is none. Held with the mouse off, the button shows the over image but keeps the plain
// label colour. A disabled button without an image of its own falls back to the normal one.
TEST_F(ButtonDraw, ImageLookPicksTheStateImage)
{
    const Color over(200, 0, 0);
    mButton.SetColor(ButtonWidget::COLOR_LABEL_HILITE, over);
    mButton.mLabel = L"ab";
    struct Case {
        const char* name;
        bool down, isOver, disabled, inverted, withDownImage, withDisabledImage;
        std::string blit;
        int labelOffset;
        bool hiliteLabel;
    };
    const std::string normal = "Blt(0 0 0,0,40,20 255,255,255,255 0)";
    const std::string overAt0 = "Blt(0 0 0,0,41,20 255,255,255,255 0)";
    const std::string overAt1 = "Blt(1 1 0,0,41,20 255,255,255,255 0)";
    const std::string downAt0 = "Blt(0 0 0,0,42,20 255,255,255,255 0)";
    const std::string disabled = "Blt(0 0 0,0,43,20 255,255,255,255 0)";
    for (const Case& c : {
             Case{"rest", false, false, false, false, true, true, normal, 0, false},
             Case{"over", false, true, false, false, true, true, overAt0, 0, true},
             Case{"held off", true, false, false, false, true, true, overAt0, 0, false},
             Case{"pressed", true, true, false, false, true, true, downAt0, 1, true},
             Case{"pressed, no down image", true, true, false, false, false, true, overAt1, 1, true},
             Case{"inverted at rest", false, false, false, true, true, true, downAt0, 1, true},
             Case{"inverted and pressed", true, true, false, true, true, true, overAt0, 0, true},
             Case{"disabled", false, false, true, false, true, true, disabled, 0, false},
             Case{"disabled, no image", false, false, true, false, true, false, normal, 0, false},
         }) {
        mDest.mCalls.clear();
        Labels().clear();
        // One button serves all the cases, so each flag and image is set again every time and
        // nothing carries over from the case before.
        mButton.mIsDown = c.down;
        mButton.mIsOver = c.isOver;
        mButton.mDisabled = c.disabled;
        mButton.mInverted = c.inverted;
        mButton.SetImages(&mNormal, &mOver, c.withDownImage ? &mDown : nullptr);
        mButton.mDisabledImage = c.withDisabledImage ? &mDisabled : nullptr;
        mButton.Draw(&mGraphics);
        EXPECT_EQ(Blits(), Log{c.blit}) << c.name;
        ASSERT_EQ(Labels().size(), 1u) << c.name;
        EXPECT_EQ(Labels()[0].x, 10 + c.labelOffset) << c.name;
        EXPECT_EQ(Labels()[0].y, 10 + c.labelOffset) << c.name;
        EXPECT_EQ(Labels()[0].color, c.hiliteLabel ? over : Color(0, 0, 0)) << c.name;
    }
}

// At half alpha the normal image is drawn first and the over image on top with alpha 127, as 0.5 *
// 255 = 127.5 is cut to a whole number. At full alpha the normal image would be hidden and is not
// drawn.
TEST_F(ButtonDraw, OverAlphaBlendsTheColourizedOverImageOnTheNormalOne)
{
    mButton.SetImages(&mNormal, &mOver, nullptr);
    mButton.mOverAlpha = 0.5;
    mButton.Draw(&mGraphics);
    EXPECT_EQ(Blits(), (Log{"Blt(0 0 0,0,40,20 255,255,255,255 0)", "Blt(0 0 0,0,41,20 255,255,255,127 0)"}));
    // Colourizing is switched off again after the blend, or it would tint whatever is drawn next
    // with the same graphics object.
    EXPECT_FALSE(mGraphics.GetColorizeImages());

    mDest.mCalls.clear();
    mButton.mOverAlpha = 1.0;
    mButton.Draw(&mGraphics);
    EXPECT_EQ(Blits(), (Log{"Blt(0 0 0,0,41,20 255,255,255,255 0)"}));
}

TEST_F(ButtonDraw, ALabelWithoutFontGetsTheDefaultSystemFont)
{
    ButtonWidget empty(2, nullptr);
    empty.ResizeButton(0, 0, 40, 20);
    empty.Draw(&mGraphics);
    EXPECT_EQ(empty.mFont, nullptr) << "an empty label needs no font";
    // Seven calls are one face and six bevel lines, the same count as for the raised look.
    EXPECT_EQ(mDest.mCalls.size(), 7u) << "only the face and the bevel";

    ButtonWidget labelled(3, nullptr);
    labelled.ResizeButton(0, 0, 40, 20);
    labelled.mLabel = L"OK";
    labelled.Draw(&mGraphics);
    auto* font = dynamic_cast<SysFont*>(labelled.mFont.get());
    ASSERT_NE(font, nullptr);
    EXPECT_EQ(font->FamilyName(), "DejaVu Sans");
    // 10 points: 13 pixels, ascent 12, height 15.
    EXPECT_EQ(font->GetAscent(), 12);
    EXPECT_EQ(font->GetHeight(), 15);
    labelled.Draw(&mGraphics);
    // A second draw must find the font of the first one; a font made per draw would give another
    // pointer.
    EXPECT_EQ(labelled.mFont.get(), font) << "made once";
}

// Remembers the matrix of each matrix draw.
class MatrixRecordingImage : public RecordingImage {
public:
    using RecordingImage::RecordingImage;
    void BltMatrix(Image* image, float x, float y, const LumeMatrix3& matrix, const TRect<float>& clipRect,
                   const Color& color, int drawMode, const TRect<float>& srcRect, bool blend) override
    {
        // The recorded text has no room for the matrix, so it is kept here before the call goes on
        // to the base, which still logs it. The two lists therefore stay in step for matrix draws.
        mMatrices.push_back(matrix);
        RecordingImage::BltMatrix(image, x, y, matrix, clipRect, color, drawMode, srcRect, blend);
    }
    std::vector<LumeMatrix3> mMatrices;
};

TEST(ButtonStateImage, IdentityIsAPlainDrawAndATransformAMatrixDrawAboutTheCentre)
{
    MatrixRecordingImage dest(200, 200);
    Graphics g(&dest);
    RecordingImage image(40, 20);
    ButtonWidget button(1, nullptr);

    // An empty source rectangle stands for the whole image, which is recorded as 0,0,40,20.
    button.DrawStateImage(&g, &image, TRect<int>(), 3, 4);
    EXPECT_EQ(dest.mCalls, (Log{"Blt(3 4 0,0,40,20 255,255,255,255 0)"}));

    LumeTransform2D transform;
    transform.RotateRadians(0.5f);
    transform.Scale(2.0f, 3.0f);
    button.SetTransform(transform);
    dest.mCalls.clear();
    button.DrawStateImage(&g, &image, TRect<int>(), 3, 4);
    button.DrawStateImage(&g, &image, TRect<int>(5, 6, 10, 8), 3, 4);
    // The matrix draw is given the centre: (3, 4) plus half of 40 x 20 gives (23, 14). The second
    // call names a part of 10 x 8 and still gets (23, 14), so the offset comes from the whole
    // image and not from the part drawn.
    EXPECT_EQ(dest.mCalls, (Log{"BltMatrix(23 14 0,0,200,200 255,255,255,255 0 0,0,40,20 0)",
                                "BltMatrix(23 14 0,0,200,200 255,255,255,255 0 5,6,10,8 0)"}));

    LumeTransform2D transformRead;
    transformRead = transform;
    LumeTransform2D expected;
    // The button applies the transform's angle with its sign turned round. The rotation has to
    // come before the scale here, since with unequal factors the other order gives a different
    // matrix.
    expected.RotateRadians(-transformRead.GetRotation());
    expected.Scale(transformRead.GetScale().x, transformRead.GetScale().y);
    ASSERT_EQ(dest.mMatrices.size(), 2u);
    EXPECT_TRUE(dest.mMatrices[0] == expected);
    // Rotation first, then the scale: each row of the rotation takes its own
    // axis's factor, so the row lengths are the two scales.
    const float angle = -transformRead.GetRotation();
    const LumeMatrix3& m = dest.mMatrices[0];
    EXPECT_NEAR(m.m[0][0], 2.0f * std::cos(angle), 1e-5f);
    // The off-diagonal values are compared by size only; their signs are covered by the exact
    // comparison with the expected matrix above.
    EXPECT_NEAR(std::fabs(m.m[0][1]), 2.0f * std::fabs(std::sin(angle)), 1e-5f);
    EXPECT_NEAR(std::fabs(m.m[1][0]), 3.0f * std::fabs(std::sin(angle)), 1e-5f);
    EXPECT_NEAR(m.m[1][1], 3.0f * std::cos(angle), 1e-5f);
    // The matrix carries no shift, as the position travels separately as x and y.
    EXPECT_EQ(m.m[0][2], 0.0f);
    EXPECT_EQ(m.m[1][2], 0.0f);
}

} // namespace
} // namespace Lume
