// The message box in a real widget manager: its buttons by mode, its height
// and layout, dragging, the result, the main-loop wait and the drawn box.
#include "widgets/Dialog.h"

#include "graphics/Graphics.h"
#include "support/FakeFont.h"
#include "support/RecordingImage.h"
#include "widgets/DialogButton.h"
#include "widgets/DialogResultListener.h"
#include "widgets/WidgetManager.h"

#include "WidgetTestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace Lume {
namespace {

using Testing::Log;
using TestSupport::FakeFont;
using TestSupport::RecordingImage;

// Records cursors and closes, and runs a scripted action in each main-loop step.
class LoopHost final : public WidgetHost {
public:
    bool Is3DAccelerated() const override { return false; }
    void SetCursor(int id) override { mCursors.push_back(id); }
    int GetCursor() const override { return mCursors.empty() ? 0 : mCursors.back(); }
    bool UsesCustomCursors() const override { return false; }
    int DrawWidth() const override { return 640; }
    int DrawHeight() const override { return 480; }
    // Counts the step before running the action, so actions see numbers from 1. The answer turns
    // false when the limit is reached: with a limit of 4, the fourth call ends the loop.
    bool TickStep(bool* updated) override
    {
        *updated = true;
        ++mSteps;
        if (mOnStep)
            mOnStep(mSteps);
        return mSteps < mStepLimit;
    }
    // Notes the id, then takes the dialog held in mDialog out of the manager, whatever id was
    // passed. If either pointer is null, the call is just recorded.
    bool CloseDialog(int id) override
    {
        mClosed.push_back(id);
        if (mDialog != nullptr && mManager != nullptr)
            mManager->RemoveWidget(mDialog);
        return true;
    }

    std::vector<int> mCursors;
    std::vector<int> mClosed;
    int mSteps = 0;
    // A wait that never gets its result ends after this many steps and does not hang the test.
    int mStepLimit = 1000;
    // Runs inside a step, so it can send mouse events while RunUntilResult is still waiting.
    std::function<void(int)> mOnStep;
    Dialog* mDialog = nullptr;
    WidgetManager* mManager = nullptr;
};

// Both callbacks write to one log, so a test checks the order of presses and releases along with
// their ids.
class RecordingResults final : public DialogResultListener {
public:
    void DialogButtonPressed(int dialogId, int buttonId) override
    {
        mLog.push_back("pressed " + std::to_string(dialogId) + " " + std::to_string(buttonId));
    }
    void DialogButtonReleased(int dialogId, int buttonId) override
    {
        mLog.push_back("released " + std::to_string(dialogId) + " " + std::to_string(buttonId));
    }
    Log mLog;
};

class DialogTest : public ::testing::Test {
protected:
    DialogTest()
    {
        // Fixes the screen at 640 x 480, the size that the limits for dragging are worked out
        // from.
        mManager.Resize(TRect<int>(0, 0, 640, 480), TRect<int>(0, 0, 640, 480));
        // Set in the body because the host is built before the manager.
        mHost.mManager = &mManager;
    }

    // A dialog with the fake fonts, placed 400 wide at (100, 50).
    std::unique_ptr<Dialog> Make(int mode, const std::wstring& footer = L"")
    {
        auto dialog = std::make_unique<Dialog>(nullptr, nullptr, 9, false, L"Header", L"Body", footer, mode);
        // The fake fonts have known sizes and go in before the dialog is placed, so the layout
        // numbers in the tests can be worked out by hand.
        dialog->SetHeaderFont(&mFont);
        dialog->SetTextFont(&mFont);
        dialog->SetButtonFont(&mFont);
        dialog->mDialogListener = &mResults;
        dialog->PlaceDialog(100, 50, 400, 200);
        // The host remembers the dialog made last. A test that makes several must make the one to
        // be closed after the others.
        mHost.mDialog = dialog.get();
        return dialog;
    }

    LoopHost mHost;
    WidgetManager mManager{&mHost};
    FakeFont mFont;
    RecordingResults mResults;
};

TEST_F(DialogTest, ButtonModesAndTheirLabels)
{
    struct Case {
        // 1 and 2 bring two buttons with fixed labels, 3 a single one labelled with the footer
        // text. 0 and the unknown 7 bring none.
        int mode;
        std::vector<std::wstring> labels;
    };
    const Case cases[] = {
        {0, {}},
        {1, {L"YES", L"NO"}},
        {2, {L"OK", L"CANCEL"}},
        {3, {L"Go on"}},
        {7, {}},
    };
    for (const Case& c : cases) {
        auto dialog = Make(c.mode, L"Go on");
        std::vector<std::wstring> labels;
        // A button that the mode does not call for is a null pointer, so both are checked before
        // use.
        for (DialogButton* button : {dialog->mYesButton.get(), dialog->mNoButton.get()})
            if (button != nullptr)
                labels.push_back(button->mLabel);
        EXPECT_EQ(labels, c.labels) << c.mode;
        if (dialog->mYesButton) {
            EXPECT_EQ(dialog->mYesButton->mId, 1000);
        }
        if (dialog->mNoButton) {
            EXPECT_EQ(dialog->mNoButton->mId, 1001);
        }
    }
}

TEST_F(DialogTest, ButtonsJoinAndLeaveTheManagerAndStayInFront)
{
    auto dialog = Make(1);
    Testing::Log log;
    Testing::RecordingWidget other("other", log, 0, 0, 10, 10);
    mManager.AddWidget(dialog.get());
    mManager.AddWidget(&other);
    // The list runs from back to front: the buttons follow their dialog directly, and a widget
    // added later lies in front of them all.
    const WidgetList withOther{dialog.get(), dialog->mYesButton.get(), dialog->mNoButton.get(), &other};
    EXPECT_EQ(mManager.mWidgets, withOther);

    mManager.BringToFront(dialog.get());
    // The two buttons end up swapped. First the Yes button goes directly after the dialog, then
    // the No button goes into that same place and pushes Yes one further to the front.
    const WidgetList fronted{&other, dialog.get(), dialog->mNoButton.get(), dialog->mYesButton.get()};
    EXPECT_EQ(mManager.mWidgets, fronted) << "each button is placed directly in front of the dialog";

    mManager.RemoveWidget(dialog.get());
    EXPECT_EQ(mManager.mWidgets, WidgetList{&other});
    EXPECT_EQ(dialog->mYesButton->mWidgetManager, nullptr);
    mManager.RemoveWidget(&other);

    // Deleted while shown, it takes its buttons out of the manager.
    mManager.AddWidget(dialog.get());
    dialog.reset();
    EXPECT_TRUE(mManager.mWidgets.empty());
}

TEST_F(DialogTest, HeightForWidth)
{
    // The fake font: height 12, ascent padding 2, descent 2, line spacing 14;
    // wrapped body lines are 10 high for the first and 14 for each further one.
    struct Case {
        std::wstring header, body, footer;
        int mode;
        int height;
    };
    // 48 is there in every case. A header adds 12 - 2 = 10, and a body below it 10 more as a gap.
    // A footer or a row of buttons has a gap of 8 above it just when something stands there, and
    // the buttons add 24 and 8 below.
    const Case cases[] = {
        {L"Header", L"", L"", 0, 48 + 12 - 2},
        {L"Header", L"Body", L"", 0, 48 + 10 + 10 + 10},
        {L"Header", L"Body", L"Foot", 1, 48 + 10 + 10 + 10 + 8 + 14 + 8 + 24 + 8},
        {L"", L"", L"", 2, 48 + 24 + 8},
        {L"", L"", L"Foot", 0, 48 + 14},
        // Mode 3: the footer is the button's label, not a line.
        {L"Header", L"", L"Foot", 3, 48 + 10 + 8 + 24 + 8},
        // Two body lines: 34 characters fit the 348 pixels left of 400.
        {L"", std::wstring(30, L'a') + L" " + std::wstring(30, L'b'), L"", 0, 48 + 24},
    };
    for (const Case& c : cases) {
        Dialog dialog(nullptr, nullptr, 1, false, c.header, c.body, c.footer, c.mode);
        dialog.SetHeaderFont(&mFont);
        dialog.SetTextFont(&mFont);
        EXPECT_EQ(dialog.GetHeightForWidth(400), c.height) << c.mode << " " << c.height;
    }

    Dialog defaults(nullptr, nullptr, 1, false, L"Header", L"", L"", 0);
    EXPECT_EQ(defaults.GetHeightForWidth(400), 70) << "the 14-point default header font is 22 high";
}

TEST_F(DialogTest, PlaceDialogLaysTheButtonsAlongTheBottom)
{
    auto two = Make(2);
    two->PlaceDialog(30, 40, 400, 150);
    // The sides take 24 each, leaving 352; less a gap of 8, each button gets 344 / 2 = 172. The
    // second starts at 54 + 172 + 8 = 234. The row's top is 40 + 150 - 24 - 24 = 142.
    EXPECT_EQ(two->mYesButton->GetRect(), TRect<int>(54, 142, 172, 24));
    EXPECT_EQ(two->mNoButton->GetRect(), TRect<int>(234, 142, 172, 24));
    // The hit rectangle is in the button's own coordinates, so it starts at 0, 0 wherever the
    // button lies.
    EXPECT_EQ(two->mNoButton->mHitRect, TRect<int>(0, 0, 172, 24));

    auto one = Make(3, L"Fine");
    one->PlaceDialog(30, 40, 400, 150);
    // A single button takes the whole 352, with no gap to leave out.
    EXPECT_EQ(one->mYesButton->GetRect(), TRect<int>(54, 142, 352, 24));

    auto none = Make(0);
    none->PlaceDialog(30, 40, 400, 150);
    EXPECT_EQ(none->GetRect(), TRect<int>(30, 40, 400, 150));
}

TEST_F(DialogTest, DraggingStaysOnTheScreenAndTakesTheButtons)
{
    auto dialog = Make(1);
    mManager.AddWidget(dialog.get());
    // The press lands 50 right of and 10 below the dialog's corner, clear of the buttons at the
    // bottom. The drag keeps that distance, so y stays at 60 - 10 = 50 in the first move.
    mManager.MouseMove(150, 60);
    mManager.MouseDown(150, 60, 1);
    EXPECT_EQ(mHost.mCursors, std::vector<int>{2});
    mManager.MouseMove(2000, 60);
    EXPECT_EQ(dialog->mX, 640.0f - 400 + 8) << "at most 8 pixels leave the screen";
    EXPECT_EQ(dialog->mY, 50.0f);
    // The buttons are widgets of their own in the manager, so the dialog has to move them along;
    // 24 is their distance from its left edge.
    EXPECT_EQ(dialog->mYesButton->mX, dialog->mX + 24);
    // Upwards the same 8 pixels may leave the screen, so -500 stops at -8.
    mManager.MouseMove(150, -500);
    EXPECT_EQ(dialog->mY, -8.0f);
    mManager.MouseUp(150, -500, 1);
    EXPECT_EQ(mHost.mCursors.back(), 0);
    EXPECT_FALSE(dialog->mDragging);

    // A double press does not drag.
    dialog->PlaceDialog(100, 50, 400, 200);
    mHost.mCursors.clear();
    mManager.MouseMove(150, 60);
    mManager.MouseDown(150, 60, 2);
    mManager.MouseMove(300, 100);
    mManager.MouseUp(300, 100, 2);
    EXPECT_EQ(dialog->mX, 100.0f);
    // The double press must not touch the cursor at all, neither on the press nor on the release.
    EXPECT_TRUE(mHost.mCursors.empty());
    mManager.RemoveWidget(dialog.get());
}

TEST_F(DialogTest, ReleasingAButtonOverItIsTheResult)
{
    auto dialog = Make(1);
    mManager.AddWidget(dialog.get());
    // The largest int stands for "no result yet", so it cannot serve as a button id.
    EXPECT_EQ(dialog->mResult, 2147483647);
    const TRect<int> no = dialog->mNoButton->GetRect();
    // Pressed, then released away from it.
    mManager.MouseMove(no.mX + 5, no.mY + 5);
    mManager.MouseDown(no.mX + 5, no.mY + 5, 1);
    // Moving off before the release cancels the click: the listener has heard the press, but no
    // release is reported and the result stays unset.
    mManager.MouseMove(5, 5);
    mManager.MouseUp(5, 5, 1);
    EXPECT_EQ(dialog->mResult, 2147483647);
    mManager.MouseMove(no.mX + 5, no.mY + 5);
    mManager.MouseDown(no.mX + 5, no.mY + 5, 1);
    mManager.MouseUp(no.mX + 5, no.mY + 5, 1);
    EXPECT_EQ(dialog->mResult, 1001);
    // Two presses and one release: the abandoned click is the first entry, and the completed one
    // the other two.
    EXPECT_EQ(mResults.mLog, (Log{"pressed 9 1001", "pressed 9 1001", "released 9 1001"}));

    // Without a listener the buttons still give the result.
    dialog->mDialogListener = nullptr;
    const TRect<int> yes = dialog->mYesButton->GetRect();
    mManager.MouseMove(yes.mX + 5, yes.mY + 5);
    mManager.MouseDown(yes.mX + 5, yes.mY + 5, 1);
    mManager.MouseUp(yes.mX + 5, yes.mY + 5, 1);
    EXPECT_EQ(dialog->mResult, 1000);
    mManager.RemoveWidget(dialog.get());
}

TEST_F(DialogTest, RunUntilResultStepsTheMainLoop)
{
    // The wait steps the main loop through this registered host. It belongs to the fixture, so it
    // is unregistered at the end of the test.
    SetWidgetHost(&mHost);
    auto loose = Make(1);
    EXPECT_EQ(loose->RunUntilResult(false), 2147483647) << "not in a manager: one step";
    EXPECT_EQ(mHost.mSteps, 1);

    auto dialog = Make(1);
    mManager.AddWidget(dialog.get());
    const TRect<int> no = dialog->mNoButton->GetRect();
    // The first wait has already used a step. Starting again from 0 makes the click below fall in
    // the third step of this wait.
    mHost.mSteps = 0;
    mHost.mOnStep = [&](int step) {
        if (step == 3) {
            mManager.MouseMove(no.mX + 5, no.mY + 5);
            mManager.MouseDown(no.mX + 5, no.mY + 5, 1);
            mManager.MouseUp(no.mX + 5, no.mY + 5, 1);
        }
    };
    // The argument true asks for the dialog to be closed once there is a result. That goes through
    // CloseDialog with id 9, and the host then empties the manager.
    EXPECT_EQ(dialog->RunUntilResult(true), 1001);
    EXPECT_EQ(mHost.mSteps, 3);
    EXPECT_EQ(mHost.mClosed, std::vector<int>{9});
    EXPECT_TRUE(mManager.mWidgets.empty());

    // The loop ending stops the wait too.
    auto again = Make(1);
    mManager.AddWidget(again.get());
    // Without the scripted click no button is pressed, so the wait can end just by the host
    // answering false at its fourth step.
    mHost.mOnStep = nullptr;
    mHost.mSteps = 0;
    mHost.mStepLimit = 4;
    EXPECT_EQ(again->RunUntilResult(false), 2147483647);
    EXPECT_EQ(mHost.mSteps, 4);
    mManager.RemoveWidget(again.get());
    SetWidgetHost(nullptr);
}

TEST_F(DialogTest, TheDrawnBoxAndItsText)
{
    Dialog dialog(nullptr, nullptr, 1, false, L"Head", L"Body", L"Foot", 0);
    dialog.SetHeaderFont(&mFont);
    dialog.SetTextFont(&mFont);
    dialog.Resize(0.0f, 0.0f, 300, 200);
    RecordingImage image(640, 480);
    Graphics g(&image);
    dialog.Draw(&g);
    // Just the first four calls belong to the box; anything recorded after them is left out of the
    // comparison.
    const std::vector<std::string> box(image.mCalls.begin(), image.mCalls.begin() + 4);
    // The outline and the grey fill lie 12 inside the dialog. Two half-transparent black strips
    // form the shadow: the right one runs from 24 to 188, where the bottom one begins, so they do
    // not overlap and darken the corner twice.
    EXPECT_EQ(box, (std::vector<std::string>{
                       "DrawRect(12,12,275,175 255,255,255,255 0)",
                       "FillRect(13,13,274,174 80,80,80,255 0)",
                       "FillRect(288,24,12,164 0,0,0,128 0)",
                       "FillRect(24,188,276,12 0,0,0,128 0)",
                   }));
    auto* header = static_cast<FakeFont*>(dialog.mHeaderFont.get());
    auto* lines = static_cast<FakeFont*>(dialog.mLinesFont.get());
    // The header font draws two strings, the header and then the footer; the body goes through the
    // lines font.
    ASSERT_EQ(header->mDrawn.size(), 2u);
    ASSERT_EQ(lines->mDrawn.size(), 1u);
    // Header baseline 24 - 2 + 10; body from 32 - 10 + 12 + 10 = 44, centred in
    // 300 - 48 - 4 from x 26; footer one line spacing and 8 below the body's 10.
    EXPECT_EQ(header->mDrawn[0].y, 32);
    // The header is centred in the full width of 300, which gives 130. The body, centred in its
    // own 248 from 26, comes to 26 + 104 = 130 as well.
    EXPECT_EQ(header->mDrawn[0].x, (300 - 40) / 2);
    EXPECT_EQ(header->mDrawn[0].color, Color(255, 255, 255));
    EXPECT_EQ(lines->mDrawn[0].x, 26 + (248 - 40) / 2);
    EXPECT_EQ(lines->mDrawn[0].color, Color(255, 255, 0));
    EXPECT_EQ(header->mDrawn[1].y, 44 + 10 + 14 + 8);

    // A nine-slice component image replaces the box.
    RecordingImage component(30, 30);
    Dialog sliced(&component, nullptr, 1, false, L"", L"", L"", 0);
    sliced.SetHeaderFont(&mFont);
    sliced.SetTextFont(&mFont);
    sliced.Resize(0.0f, 0.0f, 300, 200);
    RecordingImage slicedImage(640, 480);
    Graphics sg(&slicedImage);
    sliced.Draw(&sg);
    // Searching backwards from position 0 can match just at the start, so this asks whether the
    // call begins with "Blt". A fill or an outline of the plain box would fail.
    for (const std::string& call : slicedImage.mCalls)
        EXPECT_EQ(call.rfind("Blt", 0), 0u) << call;
}

TEST_F(DialogTest, ButtonLabelColoursFollowTheButtonImage)
{
    RecordingImage buttonFace(40, 30);
    struct Case {
        Image* buttonImage;
        Color label;
        int height;
    };
    // Without a button image the labels are black and the buttons 24 high. With one, the labels
    // are white and the height is the image's own 30.
    const Case cases[] = {{nullptr, Color(0, 0, 0), 24}, {&buttonFace, Color(255, 255, 255), 30}};
    for (const Case& c : cases) {
        Dialog dialog(nullptr, c.buttonImage, 1, true, L"", L"", L"", 2);
        EXPECT_EQ(dialog.mNoButton->GetColor(ButtonWidget::COLOR_LABEL), c.label);
        EXPECT_EQ(dialog.mNoButton->GetColor(ButtonWidget::COLOR_LABEL_HILITE), c.label);
        EXPECT_EQ(dialog.mButtonHeight, c.height);
        EXPECT_EQ(dialog.mPriority, 1);
        EXPECT_TRUE(dialog.mHasAlpha);
        // A colour set on the dialog is passed on to buttons that already exist, here replacing
        // the highlight colour they were made with.
        dialog.SetColor(Dialog::COLOR_BUTTON_TEXT_HILITE, Color(1, 2, 3));
        EXPECT_EQ(dialog.mYesButton->GetColor(ButtonWidget::COLOR_LABEL_HILITE), Color(1, 2, 3));
    }
}

} // namespace
} // namespace Lume
