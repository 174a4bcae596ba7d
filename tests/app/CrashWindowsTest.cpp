/*
 * Drives the crash dialogs in two ways: by passing single events to Handle, and by letting Run
 * pull them from a queue or from message boxes. FakeUi supplies control values and answers and
 * logs what was shown, while FakeUpload holds a result that the test changes by hand, so each step
 * of an upload happens exactly when the test says. The flow runs in order: Send opens the details
 * window, Continue starts the upload, and a poll timer event then reads the result. Done() tells
 * whether the flow has ended.
 */
#include "app/CrashWindows.h"

#include "app/CrashMessageBoxUi.h"
#include "app/HTTPTransfer.h"
#include "platform/Clock.h"
#include "platform/HeadlessBackend.h"
#include "platform/MessageBox.h"

#include <gtest/gtest.h>

#include <deque>
#include <map>

namespace Lume {
namespace {

// The maps are read through operator[], so a control the test never set yields empty text or an
// unticked box instead of an error.
class FakeUi : public CrashUi {
public:
    void ShowWindow(const CrashWindow& window) override
    {
        // This list is a history: repeats are kept and HideWindow removes nothing. Compare it for
        // the order of windows, and use the visible map for the current state.
        shown.push_back(window.id);
        windows[window.id] = window;
        visible[window.id] = true;
    }
    void HideWindow(CrashWindowId window) override { visible[window] = false; }
    void SetControlText(CrashWindowId window, int control, const std::string& text) override { texts[{window, control}] = text; }
    std::string ControlText(CrashWindowId window, int control) override { return texts[{window, control}]; }
    bool IsControlChecked(CrashWindowId window, int control) override { return checked[{window, control}]; }
    bool AskRetryCancel(const std::string& text, const std::string& caption) override
    {
        // Caption and text are joined into one string so that a single comparison checks both.
        questions.push_back(caption + ": " + text);
        return retryAnswer;
    }
    bool NextEvent(CrashUiEvent& event) override
    {
        // An empty queue returns false and leaves the event untouched, so a script for Run should
        // contain an event that ends the flow.
        if (events.empty())
            return false;
        event = events.front();
        events.pop_front();
        return true;
    }

    std::deque<CrashUiEvent> events;
    std::vector<CrashWindowId> shown;
    std::map<CrashWindowId, CrashWindow> windows;
    std::map<CrashWindowId, bool> visible;
    std::map<std::pair<CrashWindowId, int>, std::string> texts;
    std::map<std::pair<CrashWindowId, int>, bool> checked;
    std::vector<std::string> questions;
    bool retryAnswer = false;
};

// The result moves only through Start, Reset or a direct assignment in the test. Polling alone
// never finishes an upload.
class FakeUpload : public CrashUploadChannel {
public:
    void Start(const std::string& userText, bool attachDemo) override
    {
        // Both arguments go into one string: "words" with the demo becomes "words +demo", and
        // empty text with the demo becomes " +demo".
        starts.push_back(userText + (attachDemo ? " +demo" : ""));
        result = HTTP_IN_PROGRESS;
    }
    int Poll() override { return result; }
    // Only counts. The result stays as it was, which lets a test tell a requested cancel from an
    // upload that has really ended.
    void Cancel() override { ++cancels; }
    void Reset() override
    {
        ++resets;
        result = HTTP_IDLE;
    }

    std::vector<std::string> starts;
    int result = HTTP_IDLE;
    int cancels = 0;
    int resets = 0;
};

// The demo name and size keep their defaults here, so a test that wants the demo offered has to
// set the name itself.
CrashWindowSetup WindowSetup(bool canSend, bool hasApplication)
{
    CrashWindowSetup setup;
    setup.title = "Exception at 0001:00000010";
    setup.report = "report";
    setup.canSend = canSend;
    setup.hasApplication = hasApplication;
    setup.productName = "Lume";
    setup.productVersion = "1.0";
    return setup;
}

CrashUiEvent Button(CrashWindowId window, int id)
{
    return {CrashUiEvent::Button, window, id};
}

// Timer events are addressed to the progress window, whichever timer id is given.
CrashUiEvent Timer(int id)
{
    return {CrashUiEvent::Timer, CrashWindowId::Progress, id};
}

// The expected numbers follow from an 8 pixel margin in a 400 x 300 client area. A lone button is
// 400 - 2 * 8 = 384 wide and sits at y = 300 - 24 - 8 = 268. Two buttons share that width with an
// 8 pixel gap: (384 - 8) / 2 = 188 each, the second at 8 + 188 + 8 = 204.
TEST(CrashWindows, CrashWindowButtons)
{
    FakeUpload upload;
    const CrashWindow one = CrashWindows(WindowSetup(false, true), upload).CrashWindowLayout();
    EXPECT_EQ(one.title, "Fatal Error!");
    EXPECT_EQ(one.clientWidth, 400);
    EXPECT_EQ(one.clientHeight, 300);
    EXPECT_EQ(one.Find(CrashSendButton), nullptr);
    const CrashControl* close = one.Find(CrashCloseButton);
    ASSERT_NE(close, nullptr);
    EXPECT_EQ(close->x, 8);
    EXPECT_EQ(close->width, 384);
    EXPECT_EQ(close->y, 268);
    EXPECT_EQ(close->height, 24);
    EXPECT_EQ(one.Find(CrashReportView)->text, "report");

    const CrashWindow two = CrashWindows(WindowSetup(true, true), upload).CrashWindowLayout();
    const CrashControl* send = two.Find(CrashSendButton);
    ASSERT_NE(send, nullptr);
    EXPECT_EQ(send->x, 8);
    EXPECT_EQ(send->width, 188);
    EXPECT_TRUE(send->enabled);
    EXPECT_EQ(two.Find(CrashCloseButton)->x, 204);
    EXPECT_EQ(two.Find(CrashCloseButton)->width, 188);
}

// Without an application the Send button is still laid out, but disabled, and so is Continue in
// the details window.
TEST(CrashWindows, SendingNeedsAnApplication)
{
    FakeUpload upload;
    CrashWindows windows(WindowSetup(true, false), upload);
    EXPECT_FALSE(windows.CrashWindowLayout().Find(CrashSendButton)->enabled);
    EXPECT_FALSE(windows.SubmitInfoLayout().Find(SubmitContinueButton)->enabled);

    FakeUi ui;
    // The Send event is queued although its button is disabled, to prove that the handler refuses
    // it too. If it got through, SubmitInfo would appear in the list of shown windows.
    ui.events = {Button(CrashWindowId::Crash, CrashSendButton), Button(CrashWindowId::Crash, CrashCloseButton)};
    windows.Run(ui);
    EXPECT_EQ(ui.shown, std::vector<CrashWindowId>{CrashWindowId::Crash});
    EXPECT_TRUE(windows.Done());
}

TEST(CrashWindows, SubmitWindowOffersTheDemoUnticked)
{
    FakeUpload upload;
    CrashWindowSetup setup = WindowSetup(true, true);
    // With no demo name the tick box is left out of the layout altogether, so Find returns null.
    EXPECT_EQ(CrashWindows(setup, upload).SubmitInfoLayout().Find(SubmitAttachDemo), nullptr);
    setup.demoName = "lumeapp.dmo";
    setup.demoBytes = 1234;
    const CrashWindow submit = CrashWindows(setup, upload).SubmitInfoLayout();
    EXPECT_EQ(submit.title, "Error Details");
    const CrashControl* attach = submit.Find(SubmitAttachDemo);
    ASSERT_NE(attach, nullptr);
    // The box must start unticked: the demo is attached only when the user asks for it.
    EXPECT_FALSE(attach->checked);
    EXPECT_NE(attach->text.find("lumeapp.dmo (1234 bytes)"), std::string::npos);
    EXPECT_NE(submit.Find(SubmitHelpText)->text.find("Lume 1.0"), std::string::npos);
    EXPECT_TRUE(submit.Find(SubmitUserText)->focused);
    EXPECT_EQ(submit.Find(SubmitContinueButton)->x, 8);
    EXPECT_EQ(submit.Find(SubmitAbortButton)->x, 204);
}

// Each one-second event appends " ." to the base text. Events 1 to 9 show one to nine dots, and
// the tenth returns to the bare "Please Wait".
TEST(CrashWindows, ProgressTextCountsSeconds)
{
    FakeUpload upload;
    CrashWindows windows(WindowSetup(true, true), upload);
    const CrashWindow progress = windows.ProgressLayout();
    EXPECT_EQ(progress.Find(ProgressText)->text, "Please Wait");
    // Asserted rather than expected, because the next lines index both entries.
    ASSERT_EQ(progress.timers.size(), 2u);
    EXPECT_EQ(progress.timers[0].intervalMs, 20);
    EXPECT_EQ(progress.timers[1].intervalMs, 1000);

    FakeUi ui;
    std::map<int, std::string> seen;
    for (int second = 1; second <= 10; ++second) {
        windows.Handle(ui, Timer(ProgressSecondTimer));
        seen[second] = ui.texts[{CrashWindowId::Progress, ProgressText}];
    }
    EXPECT_EQ(seen[1], "Please Wait .");
    EXPECT_EQ(seen[9], "Please Wait . . . . . . . . .");
    EXPECT_EQ(seen[10], "Please Wait");
}

TEST(CrashWindows, UploadFailureAsksToRetry)
{
    FakeUpload upload;
    CrashWindowSetup setup = WindowSetup(true, true);
    setup.demoName = "lumeapp.dmo";
    CrashWindows windows(setup, upload);
    FakeUi ui;
    // The control values are put in place before Continue is handled, since that is when the text
    // and the tick box are read for Start.
    ui.texts[{CrashWindowId::SubmitInfo, SubmitUserText}] = "words";
    ui.checked[{CrashWindowId::SubmitInfo, SubmitAttachDemo}] = true;
    ui.retryAnswer = true;

    windows.Handle(ui, Button(CrashWindowId::Crash, CrashSendButton));
    windows.Handle(ui, Button(CrashWindowId::SubmitInfo, SubmitContinueButton));
    // Crash is missing from the list because Handle is called directly here; it is Run that shows
    // the first window.
    EXPECT_EQ(ui.shown, (std::vector<CrashWindowId>{CrashWindowId::SubmitInfo, CrashWindowId::Progress}));
    EXPECT_FALSE(ui.visible[CrashWindowId::Crash]);
    EXPECT_FALSE(ui.visible[CrashWindowId::SubmitInfo]);
    EXPECT_EQ(upload.starts, std::vector<std::string>{"words +demo"});

    // The fake still reports HTTP_IN_PROGRESS, so this poll must neither ask nor finish.
    windows.Handle(ui, Timer(ProgressPollTimer));
    EXPECT_TRUE(ui.questions.empty());
    upload.result = HTTP_BAD_RESPONSE;
    windows.Handle(ui, Timer(ProgressPollTimer));
    // A failure resets the channel before the retry. Start then puts the result back to
    // HTTP_IN_PROGRESS, which is why the flow is not done and a second start is logged.
    EXPECT_EQ(upload.resets, 1);
    EXPECT_EQ(ui.questions, std::vector<std::string>{"Connection Failed: Failed to connect to server."});
    EXPECT_EQ(upload.starts.size(), 2u);
    EXPECT_FALSE(windows.Done());

    // A different failure code takes the same path, but now the retry is refused, and that ends
    // the flow.
    upload.result = HTTP_CONNECT_FAILED;
    ui.retryAnswer = false;
    windows.Handle(ui, Timer(ProgressPollTimer));
    EXPECT_TRUE(windows.Done());
}

// Abort only requests a cancel; the flow ends when a later poll sees a final result. Success has
// to end it as well, because an upload may complete before the cancel takes effect.
TEST(CrashWindows, SuccessOrAbortEndsTheLoop)
{
    for (const int result : {HTTP_SUCCEEDED, HTTP_ABORTED}) {
        FakeUpload upload;
        CrashWindows windows(WindowSetup(true, true), upload);
        FakeUi ui;
        windows.Handle(ui, Button(CrashWindowId::Crash, CrashSendButton));
        windows.Handle(ui, Button(CrashWindowId::SubmitInfo, SubmitContinueButton));
        windows.Handle(ui, Button(CrashWindowId::Progress, ProgressAbortButton));
        EXPECT_EQ(upload.cancels, 1);
        EXPECT_FALSE(windows.Done());
        upload.result = result;
        windows.Handle(ui, Timer(ProgressPollTimer));
        EXPECT_TRUE(windows.Done()) << result;
        EXPECT_TRUE(ui.questions.empty());
    }
}

// Closing the progress window acts like its Abort button and leaves the flow running, whereas
// closing the details window ends it at once.
TEST(CrashWindows, ClosingTheProgressWindowCancelsOnly)
{
    FakeUpload upload;
    CrashWindows windows(WindowSetup(true, true), upload);
    FakeUi ui;
    windows.Handle(ui, {CrashUiEvent::Close, CrashWindowId::Progress, 0});
    EXPECT_EQ(upload.cancels, 1);
    EXPECT_FALSE(windows.Done());
    windows.Handle(ui, {CrashUiEvent::Close, CrashWindowId::SubmitInfo, 0});
    EXPECT_TRUE(windows.Done());
}

TEST(CrashMessageBoxUi, DrivesTheWindowsThroughMessageBoxes)
{
    Platform::FakeClock clock;
    Platform::ScopedClock useClock(clock);
    Platform::HeadlessBackend backend;
    // Send, attach the demo, continue, then give up after the failure.
    backend.ScriptAnswers({IDYES, IDYES, IDOK, IDCANCEL});
    // Run gives the test no chance to change the result between events, so the failure is set
    // inside Start. It must come after the base call, which would otherwise overwrite it with
    // HTTP_IN_PROGRESS.
    struct FailingUpload : FakeUpload {
        void Start(const std::string& userText, bool attachDemo) override
        {
            FakeUpload::Start(userText, attachDemo);
            result = HTTP_CONNECT_FAILED;
        }
    } failing;
    CrashWindowSetup setup = WindowSetup(true, true);
    setup.report = "Exception: Access Violation (code 0xc0000005)\r\nModule: game\r\n";
    setup.demoName = "lumeapp.dmo";
    setup.demoBytes = 99;
    CrashWindows windows(setup, failing);
    MessageBoxCrashUi ui(backend, "/data/crash.txt");
    windows.Run(ui);

    EXPECT_TRUE(windows.Done());
    // The text part is empty because no user text was entered through the message boxes; only the
    // demo choice arrives.
    EXPECT_EQ(failing.starts, std::vector<std::string>{" +demo"});
    const auto& boxes = backend.MessageBoxLog();
    ASSERT_EQ(boxes.size(), 4u);
    EXPECT_EQ(boxes[0].caption, "Fatal Error!");
    // Only the first line of the report is quoted, with "\n" line ends; the "Module: game" line
    // does not follow it.
    EXPECT_NE(boxes[0].text.find("An unexpected error has occured!\n\nException: Access Violation (code 0xc0000005)\n\n"
                                 "The report is saved in /data/crash.txt"),
              std::string::npos);
    EXPECT_EQ(boxes[1].caption, "Error Details");
    // The second button is the default, so pressing Return does not attach the demo.
    EXPECT_EQ(boxes[1].type & MB_DEFBUTTON2, MB_DEFBUTTON2);
    EXPECT_NE(boxes[1].text.find("lumeapp.dmo (99 bytes)"), std::string::npos);
    EXPECT_EQ(boxes[3].caption, "Connection Failed");
    // The low four bits of a message box type hold the button set; the default button is coded in
    // higher bits.
    EXPECT_EQ(boxes[3].type & 0x0F, MB_RETRYCANCEL);
}

// Every box answered by its default button (Return alone): with a host
// configured, still nothing is sent.
TEST(CrashMessageBoxUi, DefaultAnswersSendNothing)
{
    Platform::HeadlessBackend backend;
    FakeUpload upload;
    CrashWindowSetup setup = WindowSetup(true, true);
    setup.demoName = "lumeapp.dmo";
    CrashWindows windows(setup, upload);
    MessageBoxCrashUi ui(backend, "crash.txt");
    windows.Run(ui);
    EXPECT_TRUE(windows.Done());
    EXPECT_TRUE(upload.starts.empty());
    // One box is enough: declining to send ends the flow before the question about the demo, even
    // though a demo name is set.
    ASSERT_EQ(backend.MessageBoxLog().size(), 1u);
    EXPECT_EQ(backend.MessageBoxLog()[0].type & MB_DEFBUTTON2, MB_DEFBUTTON2);
}

TEST(CrashMessageBoxUi, WithoutAHostOnlyCloses)
{
    Platform::HeadlessBackend backend;
    FakeUpload upload;
    CrashWindows windows(WindowSetup(false, true), upload);
    MessageBoxCrashUi ui(backend, "crash.txt");
    windows.Run(ui);
    EXPECT_TRUE(windows.Done());
    ASSERT_EQ(backend.MessageBoxLog().size(), 1u);
    // MB_OK is zero, so this checks that no other button set was chosen and the user has nothing
    // to send with.
    EXPECT_EQ(backend.MessageBoxLog()[0].type & 0x0F, MB_OK);
    EXPECT_TRUE(upload.starts.empty());
}

} // namespace
} // namespace Lume
