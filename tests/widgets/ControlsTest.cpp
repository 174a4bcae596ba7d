// The check box, the slider, the label and the hyperlink, pressed and dragged through a real
// widget manager and drawn into a recording image.
#include "widgets/Checkbox.h"
#include "widgets/CheckboxListener.h"
#include "widgets/HyperlinkWidget.h"
#include "widgets/LabelWidget.h"
#include "widgets/Slider.h"
#include "widgets/SliderListener.h"

#include "graphics/Graphics.h"
#include "support/FakeFont.h"
#include "support/RecordingImage.h"
#include "widgets/WidgetManager.h"
#include "widgets/WidgetTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>
#include <vector>

namespace Lume {
namespace {

using TestSupport::RecordingImage;

// Draws the widget straight into a fresh recording image, without a manager, and returns a copy of
// the calls recorded there. As the image starts empty each time, a test can compare the whole list
// and so notice an extra call as well as a missing one.
std::vector<std::string> DrawnCalls(Widget& widget, int width = 300, int height = 100)
{
    RecordingImage image(width, height);
    Graphics g(&image);
    widget.Draw(&g);
    return image.mCalls;
}

// Turns the callbacks into strings such as "4 on", so that one comparison checks the id, the
// state, the number of calls and their order.
class CheckboxLog : public CheckboxListener {
public:
    void CheckboxChecked(int id, bool checked) override
    {
        mCalls.push_back(std::to_string(id) + (checked ? " on" : " off"));
    }
    std::vector<std::string> mCalls;
};

class CheckboxTest : public ::testing::Test {
protected:
    // The box covers 0 to 19 both ways, so the point (5, 5) used by Press lies on it. The manager
    // holds a pointer to a box that is local to the test, so the test must remove it before the
    // box goes out of scope.
    void AddToManager(Checkbox& box)
    {
        box.Resize(0.0f, 0.0f, 20, 20);
        mManager.AddWidget(&box);
    }
    // Sends a whole click at one point. The move comes first so that the mouse is over the box
    // before the button goes down.
    void Press(int clickCode)
    {
        mManager.MouseMove(5, 5);
        mManager.MouseDown(5, 5, clickCode);
        mManager.MouseUp(5, 5, clickCode);
    }

    // Members are built in the order of declaration, so the host stays ahead of the manager that
    // takes its address.
    Testing::RecordingHost mHost;
    WidgetManager mManager{&mHost};
    CheckboxLog mListener;
    // Sizes tell the two faces apart in the recorded source rectangles.
    RecordingImage mUnchecked{20, 20};
    RecordingImage mChecked{16, 16};
};

TEST_F(CheckboxTest, EveryButtonTogglesAndTellsTheNewState)
{
    Checkbox box(&mUnchecked, &mChecked, 4, &mListener);
    AddToManager(box);
    EXPECT_TRUE(box.GetShowHandCursor());
    EXPECT_EQ(DrawnCalls(box), std::vector<std::string>{"Blt(0 0 0,0,20,20 255,255,255,255 0)"});
    Press(1);
    EXPECT_TRUE(box.IsChecked());
    EXPECT_EQ(DrawnCalls(box), std::vector<std::string>{"Blt(0 0 0,0,16,16 255,255,255,255 0)"});
    // The box started unchecked, so three presses with different click codes must alternate: on,
    // off, on.
    Press(-1);
    EXPECT_FALSE(box.IsChecked());
    Press(3);
    EXPECT_TRUE(box.IsChecked());
    EXPECT_EQ(mListener.mCalls, (std::vector<std::string>{"4 on", "4 off", "4 on"}));
    mManager.RemoveWidget(&box);
}

// The second argument decides whether the listener hears of the call. The repeated true is told
// although nothing changes, and the last call switches the box off in silence, so three calls
// leave two entries.
TEST_F(CheckboxTest, SetCheckedTellsWhenAskedEvenWithoutAChange)
{
    Checkbox box(&mUnchecked, &mChecked, 4, &mListener);
    box.SetChecked(true, true);
    box.SetChecked(true, true);
    box.SetChecked(false, false);
    EXPECT_EQ(mListener.mCalls, (std::vector<std::string>{"4 on", "4 on"}));
    EXPECT_FALSE(box.IsChecked());
}

TEST_F(CheckboxTest, WithoutAListenerItTogglesAndRedraws)
{
    Checkbox box(&mUnchecked, &mChecked, 4, nullptr);
    AddToManager(box);
    // Cleared after the box is placed and added, so that a set flag below comes from the press.
    box.mDirty = false;
    Press(1);
    EXPECT_TRUE(box.IsChecked());
    EXPECT_TRUE(box.mDirty);
    mManager.RemoveWidget(&box);
}

TEST_F(CheckboxTest, TheLooks)
{
    Checkbox sheet(&mUnchecked, nullptr, 1, nullptr);
    sheet.Resize(0.0f, 0.0f, 10, 10);
    // Both faces come from one image here, cut out by these rectangles. The source origin in the
    // recorded call, 10,0 or 0,10, tells which of them was used.
    sheet.mCheckedRect = TRect<int>(10, 0, 10, 10);
    sheet.mUncheckedRect = TRect<int>(0, 10, 10, 10);
    EXPECT_EQ(DrawnCalls(sheet), std::vector<std::string>{"Blt(0 0 0,10,10,10 255,255,255,255 0)"});
    sheet.SetChecked(true, false);
    EXPECT_EQ(DrawnCalls(sheet), std::vector<std::string>{"Blt(0 0 10,0,10,10 255,255,255,255 0)"});

    // With no image the box is painted: a white fill of 12 x 10, then a grey one inset by a pixel
    // on each side, which leaves 10 x 8.
    Checkbox plain(nullptr, nullptr, 1, nullptr);
    plain.Resize(0.0f, 0.0f, 12, 10);
    const std::vector<std::string> fills = {"FillRect(0,0,12,10 255,255,255,255 0)",
                                            "FillRect(1,1,10,8 80,80,80,255 0)"};
    EXPECT_EQ(DrawnCalls(plain), fills);
    plain.SetChecked(true, false);
    // Being checked keeps the same fills and adds two yellow lines after them, so the expected
    // list is the unchecked one with two more entries.
    std::vector<std::string> crossed = fills;
    crossed.push_back("DrawLine(1 1 10 8 255,255,0,255 0)");
    crossed.push_back("DrawLine(11 1 1 8 255,255,0,255 0)");
    EXPECT_EQ(DrawnCalls(plain), crossed);

    // A single image with no source rectangles set draws nothing, whichever of the two it is; the
    // sheet above draws because its rectangles were set.
    for (Checkbox* half : {new Checkbox(&mUnchecked, nullptr, 1, nullptr), new Checkbox(nullptr, &mChecked, 1, nullptr)}) {
        half->Resize(0.0f, 0.0f, 10, 10);
        EXPECT_TRUE(DrawnCalls(*half).empty());
        delete half;
    }
}

class SliderLog : public SliderListener {
public:
    void SliderValueChanged(int id, double value, double rangedValue) override
    {
        // A stream prints six significant digits by default, so 136 / 180 is logged as 0.755556.
        // The expected strings below depend on that.
        std::ostringstream out;
        out << id << " changed " << value << " " << rangedValue;
        mCalls.push_back(out.str());
        // Checked inside the callback, so that a test with this listener fails as soon as a value
        // that is not a number is reported.
        EXPECT_FALSE(std::isnan(value) || std::isnan(rangedValue));
    }
    void SliderReleased(int id) override { mCalls.push_back(std::to_string(id) + " released"); }
    std::vector<std::string> mCalls;
};

class SliderTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The thumb is 20 wide on a track of 200, which leaves 180 pixels of travel: at value v
        // its left edge lies at 180 x v. A press off the thumb is measured against the full 200
        // instead. The numbers below rest on both.
        mSlider.Resize(0.0f, 0.0f, 200, 10);
        mManager.AddWidget(&mSlider);
    }
    // The manager must let go of the slider before the fixture's members are destroyed.
    void TearDown() override { mManager.RemoveWidget(&mSlider); }

    void Down(int x, int y = 5)
    {
        mManager.MouseMove(x, y);
        mManager.MouseDown(x, y, 1);
    }
    void Up(int x, int y = 5) { mManager.MouseUp(x, y, 1); }

    Testing::RecordingHost mHost;
    WidgetManager mManager{&mHost};
    SliderLog mListener;
    RecordingImage mThumb{20, 10};
    Slider mSlider{nullptr, &mThumb, 3, &mListener};
};

TEST_F(SliderTest, APressOffTheThumbJumpsSilentlyAndTheReleaseTells)
{
    Down(150);
    // The value was still 0, so the thumb covered 0 to 19 and the press missed it. The new value
    // is 150 / 200 = 0.75. The listener hears nothing until the release, which reports the value
    // first and the release second.
    EXPECT_DOUBLE_EQ(mSlider.mVal, 0.75);
    EXPECT_TRUE(mListener.mCalls.empty());
    EXPECT_FALSE(mSlider.mDragging);
    Up(150);
    EXPECT_EQ(mListener.mCalls, (std::vector<std::string>{"3 changed 0.75 0.75", "3 released"}));
}

TEST_F(SliderTest, DraggingTheThumbToTheEndGivesTheRangeMaximum)
{
    mSlider.SetRange(2.0, 10.0);
    mSlider.SetValue(0.75);
    // The thumb covers [135, 155).
    Down(140);
    EXPECT_TRUE(mSlider.mDragging);
    EXPECT_EQ(mHost.mCursors.back(), 2);
    // The press took hold of the thumb 5 pixels from its left edge, and the drag keeps that
    // distance: (141 - 5) / 180 = 0.755556, which is 2 + 8 x 0.755556 = 8.04444 in the range.
    mManager.MouseMove(141, 5);
    mManager.MouseMove(400, 5);
    mManager.MouseMove(410, 5);
    // Positions past the end are clamped. These comparisons have no tolerance: the end of the
    // track must give exactly 1 and exactly the range's maximum.
    EXPECT_EQ(mSlider.mVal, 1.0);
    EXPECT_EQ(mSlider.GetRealValue(), 10.0);
    mManager.MouseMove(500, 500);
    EXPECT_EQ(mHost.mCursors.back(), 2) << "leaving while dragging keeps the drag cursor";
    Up(500, 500);
    EXPECT_EQ(mHost.mCursors.back(), 0);
    // Four moves and a release leave three change entries, so the listener is not called for every
    // move once the value has stopped at 1.
    EXPECT_EQ(mListener.mCalls, (std::vector<std::string>{"3 changed 0.755556 8.04444", "3 changed 1 10",
                                                          "3 changed 1 10", "3 released"}));
}

TEST_F(SliderTest, TheCursorShowsTheThumb)
{
    mManager.MouseMove(5, 5);
    EXPECT_EQ(mHost.mCursors.back(), 2);
    mManager.MouseMove(25, 5);
    EXPECT_EQ(mHost.mCursors.back(), 0);
    // At value 0 the thumb covers 0 to 19, so 19 is the last pixel that still shows the drag
    // cursor. The next move leaves the slider altogether.
    mManager.MouseMove(19, 5);
    EXPECT_EQ(mHost.mCursors.back(), 2);
    mManager.MouseMove(500, 5);
    EXPECT_EQ(mHost.mCursors.back(), 0);
}

TEST_F(SliderTest, TrackScaleCentresTheTrack)
{
    mSlider.SetTrackScale(0.5f);
    mSlider.SetValue(0.5);
    // Half of 200 is a track of 100, centred from 50 to 150. A press at 40 lies before its start
    // and is clamped to 0; the one at 140 gives (140 - 50) / 100 = 0.9.
    Down(40);
    EXPECT_EQ(mSlider.mVal, 0.0);
    Up(40);
    Down(140);
    EXPECT_DOUBLE_EQ(mSlider.mVal, 0.9);
    Up(140);
}

TEST_F(SliderTest, RangeAndShownValue)
{
    mSlider.Resize(0.0f, 0.0f, 200, 30);
    mSlider.SetRange(0.0, 100.0);
    mSlider.SetRealValue(25.0);
    EXPECT_DOUBLE_EQ(mSlider.mVal, 0.25);
    mSlider.SetRealValue(250.0);
    EXPECT_DOUBLE_EQ(mSlider.mVal, 1.0);
    // The fraction shows that the text is cut to a whole number, "25" and not "26". The value
    // 0.259 also puts the thumb at 180 x 0.259 = 46.62, drawn at 46, and (30 - 10) / 2 = 10 down.
    mSlider.SetRealValue(25.9);

    TestSupport::FakeFont font;
    TestSupport::FakeFont other;
    mSlider.mValueFont = &font;
    mSlider.mShowValue = true;
    RecordingImage image(300, 100);
    Graphics g(&image);
    // The context is given another font beforehand, to show that drawing the value puts back the
    // font it found.
    g.SetFont(&other);
    mSlider.Draw(&g);
    ASSERT_EQ(font.mDrawn.size(), 1u);
    EXPECT_EQ(font.mDrawn[0].text, L"25");
    EXPECT_EQ(font.mDrawn[0].x, (200 - 20) / 2);
    EXPECT_EQ(font.mDrawn[0].y, 2 + 30 / 2) << "descent + height / 2";
    EXPECT_EQ(g.GetFont(), &other);
    // The thumb: at (L - T) x value, centred across.
    EXPECT_EQ(image.mCalls.front(), "Blt(46 10 0,0,20,10 255,255,255,255 0)");
}

TEST_F(SliderTest, TrackImageCapsAndRepeatedMiddle)
{
    RecordingImage track(30, 6);
    Slider slider(&track, nullptr, 1, &mListener);
    slider.Resize(0.0f, 0.0f, 100, 10);
    // The 30 pixel image is cut into thirds of 10. The first and last thirds are the caps at 0 and
    // 90, and the middle third is repeated eight times to fill 10 to 90. Across, (10 - 6) / 2 = 2
    // centres the track.
    std::vector<std::string> expected = {"Blt(0 2 0,0,10,6 255,255,255,255 0)"};
    for (int i = 0; i < 8; ++i)
        expected.push_back("Blt(" + std::to_string(10 + 10 * i) + " 2 10,0,10,6 255,255,255,255 0)");
    expected.push_back("Blt(90 2 20,0,10,6 255,255,255,255 0)");
    EXPECT_EQ(DrawnCalls(slider), expected);

    // Upright, the thirds are taken down the image. A height of 40 holds the cap at 0, the middle
    // at 10 and 20, and the other cap at 30.
    slider.mHorizontal = false;
    slider.Resize(0.0f, 0.0f, 10, 40);
    RecordingImage column(6, 30);
    slider.mTrackImage = &column;
    const std::vector<std::string> vertical = {
        "Blt(0 0 0,0,6,10 255,255,255,255 0)", "Blt(0 10 0,10,6,10 255,255,255,255 0)",
        "Blt(0 20 0,10,6,10 255,255,255,255 0)", "Blt(0 30 0,20,6,10 255,255,255,255 0)"};
    EXPECT_EQ(DrawnCalls(slider), vertical);

    // A third of 2 is 0 in whole numbers, and a middle piece of no width could never fill the
    // track, so nothing is drawn.
    RecordingImage sliver(2, 6);
    slider.mTrackImage = &sliver;
    slider.mHorizontal = true;
    EXPECT_TRUE(DrawnCalls(slider).empty()) << "no thirds to draw";
}

TEST_F(SliderTest, VerticalPressUsesTheHeight)
{
    mSlider.mHorizontal = false;
    mSlider.Resize(0.0f, 0.0f, 10, 200);
    RecordingImage thumb(10, 20);
    mSlider.mThumbImage = &thumb;
    Down(5, 150);
    // Upright, the press is measured down the slider: 150 / 200 = 0.75, while x plays no part.
    EXPECT_DOUBLE_EQ(mSlider.mVal, 0.75);
    Up(5, 150);
}

TEST_F(SliderTest, ZeroDivisorsLeaveTheValue)
{
    mSlider.SetValue(0.5);
    mSlider.SetRange(5.0, 5.0);
    // A range from 5 to 5 has no width, so turning 7 into a fraction of it would divide by zero.
    // The value stays as it was.
    mSlider.SetRealValue(7.0);
    EXPECT_EQ(mSlider.mVal, 0.5);
    mSlider.SetRange(0.0, 1.0);
    // Comparisons with NaN are false, so clamping to 0 and 1 would not catch it; it has to be
    // refused.
    mSlider.SetValue(std::nan(""));
    EXPECT_EQ(mSlider.mVal, 0.5);

    // A thumb as long as the track: the drag starts and cannot move it.
    mSlider.Resize(0.0f, 0.0f, 20, 10);
    Down(5);
    EXPECT_TRUE(mSlider.mDragging);
    mManager.MouseMove(15, 5);
    EXPECT_EQ(mSlider.mVal, 0.5);
    Up(15);

    // No track length at all.
    mSlider.mThumbImage = nullptr;
    mSlider.SetTrackScale(0.0f);
    Down(15);
    EXPECT_EQ(mSlider.mVal, 0.5);
    Up(15);
    mSlider.mHorizontal = false;
    mSlider.Resize(0.0f, 0.0f, 20, 0);
    // Sent straight to the slider, as no point lies inside a widget of height 0. No release
    // follows, so this press adds nothing to the log; its two pairs come from the two releases
    // above.
    mSlider.MouseDownByClickCount(5, 30, 1);
    EXPECT_EQ(mSlider.mVal, 0.5);
    EXPECT_EQ(mListener.mCalls,
              (std::vector<std::string>{"3 changed 0.5 0.5", "3 released", "3 changed 0.5 0.5", "3 released"}));
}

class LabelTest : public ::testing::Test {
protected:
    void SetUp() override { mLabel.Resize(0.0f, 0.0f, 100, 40); }

    TestSupport::FakeFont mFont;
    LabelWidget mLabel{L"abcd"};
};

TEST_F(LabelTest, Alignments)
{
    struct Case {
        // 0 is left, 1 is right at 100 - 40 = 60, and 2 is centred at 60 / 2 = 30. The unknown
        // value 7 falls back to left.
        int horizontal;
        // 0 puts the text one font height down at 12, 1 at the label's full height of 40, and 2
        // halfway at (40 + 12) / 2 = 26. The unknown value -1 falls back to 12.
        int vertical;
        int x;
        int y;
    };
    // Text 40 wide, font height 12, label 100 x 40.
    const Case cases[] = {{0, 0, 0, 12}, {1, 1, 60, 40}, {2, 2, 30, 26}, {7, -1, 0, 12}};
    mLabel.SetFont(&mFont);
    // The strings are recorded in the label's own font object, so the test has to look there and
    // not in mFont.
    auto* font = static_cast<TestSupport::FakeFont*>(mLabel.mFont.get());
    for (const Case& c : cases) {
        mLabel.SetAlignment(c.horizontal, c.vertical);
        font->mDrawn.clear();
        RecordingImage image(200, 100);
        Graphics g(&image);
        mLabel.Draw(&g);
        ASSERT_EQ(font->mDrawn.size(), 1u);
        EXPECT_EQ(font->mDrawn[0].x, c.x) << c.horizontal;
        EXPECT_EQ(font->mDrawn[0].y, c.y) << c.vertical;
    }
    EXPECT_TRUE(mFont.mDrawn.empty()) << "the label draws with its own duplicate";
}

TEST_F(LabelTest, AColourCodedTextIsPlacedByTheWidthItDraws)
{
    struct Case {
        const wchar_t* text;
        int horizontal;
        int x;
    };
    // Label 100 wide, 10 per drawn character; codes take no room, "^^" draws one caret.
    const Case cases[] = {
        {L"^FF0000^ab", 2, 40}, {L"^FF0000^ab", 1, 80}, {L"a^00FF00^b^0000FF^c", 2, 35},
        {L"a^^b", 2, 35},       {L"a^^b", 1, 70},
    };
    mLabel.SetFont(&mFont);
    auto* font = static_cast<TestSupport::FakeFont*>(mLabel.mFont.get());
    for (const Case& c : cases) {
        mLabel.mText = c.text;
        mLabel.SetAlignment(c.horizontal, 0);
        font->mDrawn.clear();
        RecordingImage image(200, 100);
        Graphics g(&image);
        mLabel.Draw(&g);
        // A text with codes inside it may reach the font in several pieces, so the count is left
        // open; the first piece starts where the whole text was placed. "a^^b" draws three
        // characters, hence (100 - 30) / 2 = 35.
        ASSERT_FALSE(font->mDrawn.empty());
        EXPECT_EQ(font->mDrawn[0].x, c.x) << c.horizontal;
    }
}

TEST_F(LabelTest, NothingWithoutAFontAndColourCodesApply)
{
    EXPECT_TRUE(DrawnCalls(mLabel).empty());

    mLabel.mText = L"^FF0000^ab";
    // The label's own colour is blue and the code in the text asks for red, so the recorded colour
    // shows which of them wins.
    mLabel.SetTextColor(Color(0, 0, 255, 255));
    mLabel.SetFont(&mFont);
    // Holding the first duplicate keeps it alive, so the second cannot be given the same address
    // and the comparison below means something. A count of 1 afterwards shows that the label has
    // let go of it.
    std::shared_ptr<Font> kept = mLabel.mFont;
    auto* font = static_cast<TestSupport::FakeFont*>(kept.get());
    DrawnCalls(mLabel);
    ASSERT_EQ(font->mDrawn.size(), 1u);
    EXPECT_EQ(font->mDrawn[0].text, L"ab");
    EXPECT_EQ(font->mDrawn[0].color.mRed, 255);
    EXPECT_EQ(font->mDrawn[0].color.mBlue, 0);

    mLabel.SetFont(&mFont);
    EXPECT_NE(mLabel.mFont, kept) << "a new duplicate in place of the old";
    EXPECT_EQ(kept.use_count(), 1);
    mLabel.SetFont(nullptr);
    EXPECT_TRUE(DrawnCalls(mLabel).empty());
}

TEST(Hyperlink, UnderlinedLabelInTheColourOfTheMouseState)
{
    TestSupport::FakeFont font;
    HyperlinkWidget link(5, nullptr);
    EXPECT_TRUE(link.GetShowHandCursor());
    link.Resize(0.0f, 0.0f, 100, 20);
    link.SetFont(&font);
    link.mLabel = L"abcd";
    // A size of 2 becomes two fills one pixel high and as wide as the text, at 13 and 14, which is
    // three and four below the text's y of 10.
    link.mUnderlineSize = 2;
    link.mColor = Color(1, 2, 3, 255);
    link.mOverColor = Color(4, 5, 6, 255);
    // The button's own switches change nothing here.
    link.mBtnNoDraw = true;
    link.SetColor(0, Color(200, 0, 0, 255));
    auto* drawnFont = static_cast<TestSupport::FakeFont*>(link.mFont.get());
    for (const bool over : {false, true}) {
        // The mouse state is set by hand, without a manager, so the two passes differ in colour
        // and in nothing else.
        link.mIsOver = over;
        drawnFont->mDrawn.clear();
        const char* colour = over ? "4,5,6,255" : "1,2,3,255";
        // Label 40 wide: x = (100 - 40) / 2, y = (ascent 10 + height 12) / 2 - 1.
        EXPECT_EQ(DrawnCalls(link), (std::vector<std::string>{std::string("FillRect(30,13,40,1 ") + colour + " 0)",
                                                              std::string("FillRect(30,14,40,1 ") + colour + " 0)"}));
        ASSERT_EQ(drawnFont->mDrawn.size(), 1u);
        EXPECT_EQ(drawnFont->mDrawn[0].x, 30);
        EXPECT_EQ(drawnFont->mDrawn[0].y, 10);
        EXPECT_EQ(drawnFont->mDrawn[0].color.mRed, over ? 4 : 1);
    }
}

TEST(Hyperlink, AFontIsMadeEvenForAnEmptyLabel)
{
    HyperlinkWidget link(5, nullptr);
    link.Resize(0.0f, 0.0f, 100, 20);
    // The recorded calls do not matter here. No font was set, and it is the draw that makes one.
    DrawnCalls(link);
    ASSERT_NE(link.mFont, nullptr);
    EXPECT_GT(link.mFont->GetHeight(), 0);
}

TEST(Hyperlink, EnterAndLeaveRepaintWhatLiesBeneath)
{
    Testing::RecordingHost host;
    WidgetManager manager(&host);
    Testing::Log log;
    Testing::RecordingWidget beneath("beneath", log, 0, 0, 300, 50);
    // This widget lies under the link and is wider: x 5 is on both, x 200 on this one alone. The
    // first move therefore enters the link, which sets cursor 1, and the second leaves it, which
    // sets cursor 0.
    beneath.mZOrder = -1;
    HyperlinkWidget link(5, nullptr);
    link.ResizeButton(0, 0, 100, 20);
    // Only the link's own enter and leave may spread the redraw.
    link.mHasAlpha = false;
    manager.AddWidget(&beneath);
    manager.AddWidget(&link);
    for (const int x : {5, 200}) {
        beneath.mDirty = false;
        link.mDirty = false;
        manager.MouseMove(x, 5);
        EXPECT_TRUE(beneath.mDirty) << x;
        EXPECT_TRUE(link.mDirty) << x;
    }
    EXPECT_EQ(host.mCursors, (std::vector<int>{1, 0}));
    // Both widgets are declared after the manager and so are destroyed before it; they are taken
    // out while they still exist.
    manager.RemoveWidget(&link);
    manager.RemoveWidget(&beneath);
}

} // namespace
} // namespace Lume
