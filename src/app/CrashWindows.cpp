/*
 * Drives the crash dialogue as a chain of windows: crash, submit info, progress. The layout
 * methods only build descriptions; Run shows the first window and feeds events to Handle, which
 * passes them to the handler of their window. Handlers show the next window, talk to the upload
 * channel or set mQuit, which ends the loop. The player's text and demo choice are stored when
 * sending starts so that a retry can use them again, and polling on a timer is what notices the
 * end of a transfer.
 */
#include "app/CrashWindows.h"

#include "app/HTTPTransfer.h"

#include <utility>

namespace Lume {

namespace {

// Full-width controls take 384 pixels, leaving a margin of 8 on both sides of the 400; the buttons
// end at 268 + 24 = 292, again 8 from the edge.
constexpr int ClientWidth = 400;
constexpr int ClientHeight = 300;
constexpr int ButtonY = 268;
constexpr int ButtonHeight = 24;

CrashControl ReadOnly(int id, int x, int y, int width, int height, std::string text, CrashFont font)
{
    return {id, CrashControlKind::ReadOnlyText, x, y, width, height, std::move(text), font};
}

CrashControl Button(int id, int x, int y, int width, int height, std::string text, CrashFont font, bool enabled = true)
{
    CrashControl control{id, CrashControlKind::Button, x, y, width, height, std::move(text), font};
    control.enabled = enabled;
    return control;
}

std::string ProgressTextFor(int ticks)
{
    std::string text = "Please Wait";
    // The dots start over every ten ticks: 3 gives "Please Wait . . .", 9 gives nine dots and 10
    // gives none.
    for (int i = 0; i < ticks % 10; ++i)
        text += " .";
    return text;
}

} // namespace

const CrashControl* CrashWindow::Find(int controlId) const
{
    for (const CrashControl& control : controls) {
        if (control.id == controlId)
            return &control;
    }
    return nullptr;
}

CrashWindows::CrashWindows(CrashWindowSetup setup, CrashUploadChannel& upload) : mSetup(std::move(setup)), mUpload(upload) {}

CrashWindow CrashWindows::CrashWindowLayout() const
{
    CrashWindow window{CrashWindowId::Crash, "SEHWindow", "Fatal Error!", 64, 64, ClientWidth, ClientHeight, {}, {}};
    window.controls.push_back(ReadOnly(CrashHeaderText, 8, 8, 384, 84, mSetup.texts.header, CrashFont::HeaderBold));
    CrashControl report = ReadOnly(CrashReportView, 8, 92, 384, 168, mSetup.report, CrashFont::Monospace);
    report.border = true;
    report.scrollBar = true;
    window.controls.push_back(report);
    const int buttons = mSetup.canSend ? 2 : 1;
    // Of 50 columns of 8 pixels, one is the left margin and one follows each button. Two buttons
    // get 47 * 8 / 2 = 188 pixels, the second starting at 204; a single one gets 48 * 8 = 384.
    const int width = (49 - buttons) * 8 / buttons;
    if (buttons == 2) {
        window.controls.push_back(Button(CrashSendButton, 8, ButtonY, width, ButtonHeight, "Send Report", CrashFont::HeaderBold, mSetup.hasApplication));
        window.controls.push_back(Button(CrashCloseButton, width + 16, ButtonY, width, ButtonHeight, "Close Now", CrashFont::HeaderBold));
    } else {
        window.controls.push_back(Button(CrashCloseButton, 8, ButtonY, width, ButtonHeight, "Close Now", CrashFont::HeaderBold));
    }
    return window;
}

CrashWindow CrashWindows::SubmitInfoLayout() const
{
    CrashWindow window{CrashWindowId::SubmitInfo, "SubmitInfoWindow", "Error Details", 80, 80, ClientWidth, ClientHeight, {}, {}};
    // The player sees what leaves the machine before anything is sent.
    std::string help = mSetup.texts.help + "\r\n\r\nSent: the report shown before, " + mSetup.productName + " " +
                       mSetup.productVersion + " and the text you type below.";
    window.controls.push_back(ReadOnly(SubmitHelpText, 8, 8, 384, 84, help, CrashFont::HeaderBold));
    const bool offerDemo = !mSetup.demoName.empty();
    // Both heights fill the space down to 260: 92 + 168 without a demo, or 92 + 144 = 236 and then
    // the check box from 240 with its 20.
    CrashControl userText{SubmitUserText, CrashControlKind::EditableText, 8, 92, 384, offerDemo ? 144 : 168, "", CrashFont::Small};
    userText.border = true;
    userText.scrollBar = true;
    userText.focused = true;
    window.controls.push_back(userText);
    if (offerDemo) {
        // Off by default: the demo holds settings and file contents read during the run.
        CrashControl attach{SubmitAttachDemo, CrashControlKind::CheckBox, 8, 240, 384, 20,
                            "Also send the demo file " + mSetup.demoName + " (" + std::to_string(mSetup.demoBytes) + " bytes)",
                            CrashFont::Small};
        window.controls.push_back(attach);
    }
    window.controls.push_back(Button(SubmitContinueButton, 8, ButtonY, 188, ButtonHeight, "Continue", CrashFont::HeaderBold, mSetup.hasApplication));
    window.controls.push_back(Button(SubmitAbortButton, 204, ButtonY, 188, ButtonHeight, "Abort", CrashFont::HeaderBold));
    return window;
}

CrashWindow CrashWindows::ProgressLayout() const
{
    CrashWindow window{CrashWindowId::Progress, "SEHProgressWindow", "Submitting Report", 64, 64, 240, 64, {}, {}};
    window.controls.push_back(ReadOnly(ProgressText, 24, 10, 224, 24, ProgressTextFor(mProgressTicks), CrashFont::LargeBold));
    window.controls.push_back(Button(ProgressAbortButton, 72, 36, 96, 22, "Abort", CrashFont::Small));
    // The short timer polls the transfer; the long one only moves the dots.
    window.timers = {{ProgressPollTimer, 20}, {ProgressSecondTimer, 1000}};
    return window;
}

void CrashWindows::Run(CrashUi& ui)
{
    ui.ShowWindow(CrashWindowLayout());
    CrashUiEvent event{};
    // mQuit is tested first, so a handler that ends the dialogue does not leave the loop blocked
    // waiting for another event.
    while (!mQuit && ui.NextEvent(event))
        Handle(ui, event);
}

void CrashWindows::Handle(CrashUi& ui, const CrashUiEvent& event)
{
    switch (event.window) {
    case CrashWindowId::Crash:
        HandleCrashWindow(ui, event);
        break;
    case CrashWindowId::SubmitInfo:
        HandleSubmitWindow(ui, event);
        break;
    case CrashWindowId::Progress:
        HandleProgressWindow(ui, event);
        break;
    }
}

void CrashWindows::HandleCrashWindow(CrashUi& ui, const CrashUiEvent& event)
{
    // The conditions on sending repeat what the layout decided, so an event for a missing or
    // disabled send button cannot open the next window.
    if (event.kind == CrashUiEvent::Close || (event.kind == CrashUiEvent::Button && event.id == CrashCloseButton)) {
        mQuit = true;
    } else if (event.kind == CrashUiEvent::Button && event.id == CrashSendButton && mSetup.canSend && mSetup.hasApplication) {
        ui.HideWindow(CrashWindowId::Crash);
        ui.ShowWindow(SubmitInfoLayout());
    }
}

void CrashWindows::HandleSubmitWindow(CrashUi& ui, const CrashUiEvent& event)
{
    if (event.kind == CrashUiEvent::Close || (event.kind == CrashUiEvent::Button && event.id == SubmitAbortButton)) {
        mQuit = true;
    } else if (event.kind == CrashUiEvent::Button && event.id == SubmitContinueButton && mSetup.hasApplication) {
        // The window is hidden before its controls are read, so a CrashUi has to keep their
        // contents after HideWindow.
        ui.HideWindow(CrashWindowId::SubmitInfo);
        mUserText = ui.ControlText(CrashWindowId::SubmitInfo, SubmitUserText).substr(0, MaxUserText);
        // The layout has this check box only with a demo name, so the name is tested before the UI
        // is asked.
        mAttachDemo = !mSetup.demoName.empty() && ui.IsControlChecked(CrashWindowId::SubmitInfo, SubmitAttachDemo);
        ui.ShowWindow(ProgressLayout());
        mUpload.Start(mUserText, mAttachDemo);
    }
}

void CrashWindows::HandleProgressWindow(CrashUi& ui, const CrashUiEvent& event)
{
    if (event.kind == CrashUiEvent::Close || (event.kind == CrashUiEvent::Button && event.id == ProgressAbortButton)) {
        // mQuit is not set here: the loop runs on until a poll returns HTTP_ABORTED.
        mUpload.Cancel();
        return;
    }
    if (event.kind != CrashUiEvent::Timer)
        return;
    if (event.id == ProgressSecondTimer) {
        ++mProgressTicks;
        ui.SetControlText(CrashWindowId::Progress, ProgressText, ProgressTextFor(mProgressTicks));
        return;
    }
    const int result = mUpload.Poll();
    if (result == HTTP_IDLE || result == HTTP_IN_PROGRESS)
        return;
    // A finished or aborted transfer ends the dialogue without a message; the results that get
    // past this test lead to the retry question.
    if (result == HTTP_SUCCEEDED || result == HTTP_ABORTED) {
        mQuit = true;
        return;
    }
    // Idle while the question is up, so the polling that goes on meanwhile sees nothing to do.
    mUpload.Reset();
    // Retry sends the stored text and choice again while the progress window stays up and its
    // ticks count on.
    if (ui.AskRetryCancel(mSetup.texts.connectFailed, "Connection Failed"))
        mUpload.Start(mUserText, mAttachDemo);
    else
        mQuit = true;
}

} // namespace Lume
