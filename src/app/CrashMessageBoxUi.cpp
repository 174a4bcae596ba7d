/*
 * Stands in for the crash windows with modal message boxes and reports the answers as button
 * events. ShowWindow stores a copy of the window and makes it current; NextEvent then asks that
 * window's question, again on each call until another window is shown or this one is hidden. The
 * progress window gets timer events instead of a box. The answer about the demo is kept in
 * mAttachDemo, where IsControlChecked finds it.
 */
#include "app/CrashMessageBoxUi.h"

#include "platform/Backend.h"
#include "platform/Clock.h"
#include "platform/MessageBox.h"

namespace Lume {

namespace {

std::string ControlTextOf(const CrashWindow& window, int control)
{
    const CrashControl* found = window.Find(control);
    return found ? found->text : "";
}

bool IsEnabled(const CrashWindow& window, int control)
{
    const CrashControl* found = window.Find(control);
    return found && found->enabled;
}

std::string FirstLine(const std::string& text)
{
    // Without a line break find_first_of gives npos, and substr returns the whole text.
    return text.substr(0, text.find_first_of("\r\n"));
}

} // namespace

MessageBoxCrashUi::MessageBoxCrashUi(Platform::Backend& backend, std::string crashFilePath)
    : mBackend(backend), mCrashFilePath(std::move(crashFilePath))
{
}

void MessageBoxCrashUi::ShowWindow(const CrashWindow& window)
{
    // Boxes are built from this copy. SetControlText does nothing, so a changed text shows up
    // after another ShowWindow with the same id.
    mWindows[window.id] = window;
    mCurrent = window.id;
    mHasWindow = true;
    mPolls = 0;
}

void MessageBoxCrashUi::HideWindow(CrashWindowId window)
{
    // Hiding a window that is no longer current must not silence the one that replaced it.
    if (mCurrent == window)
        mHasWindow = false;
}

bool MessageBoxCrashUi::IsControlChecked(CrashWindowId window, int control)
{
    return window == CrashWindowId::SubmitInfo && control == SubmitAttachDemo && mAttachDemo;
}

bool MessageBoxCrashUi::AskRetryCancel(const std::string& text, const std::string& caption)
{
    return mBackend.ShowMessageBox(text, caption, MB_RETRYCANCEL | MB_ICONERROR) == IDRETRY;
}

CrashUiEvent MessageBoxCrashUi::AskCrashWindow(const CrashWindow& window)
{
    std::string text = ControlTextOf(window, CrashHeaderText) + "\n\n" + FirstLine(ControlTextOf(window, CrashReportView)) +
                       "\n\nThe report is saved in " + mCrashFilePath;
    // With no enabled Send button there is nothing to choose, so a plain OK box stands for Close.
    if (!IsEnabled(window, CrashSendButton)) {
        mBackend.ShowMessageBox(text, window.title, MB_OK | MB_ICONERROR);
        return {CrashUiEvent::Button, window.id, CrashCloseButton};
    }
    text += "\n\nSend the report? (Yes: Send Report, No: Close Now)";
    // Nothing leaves the machine unless the player picks it: Return alone on
    // each box keeps the report here.
    const bool send =
        mBackend.ShowMessageBox(text, window.title, MB_YESNO | MB_ICONERROR | MB_DEFBUTTON2) == IDYES;
    return {CrashUiEvent::Button, window.id, send ? CrashSendButton : CrashCloseButton};
}

CrashUiEvent MessageBoxCrashUi::AskSubmitWindow(const CrashWindow& window)
{
    const std::string sent = ControlTextOf(window, SubmitHelpText);
    if (const CrashControl* attach = window.Find(SubmitAttachDemo)) {
        mAttachDemo = mBackend.ShowMessageBox(sent + "\n\n" + attach->text + "?", window.title,
                                              MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2) == IDYES;
    }
    std::string text = sent + (mAttachDemo ? "\nThe demo file goes along." : "");
    text += "\n\nOK: Continue, Cancel: Abort";
    // When Continue is disabled the && skips the box, and the answer is Abort.
    const bool send = IsEnabled(window, SubmitContinueButton) &&
                      mBackend.ShowMessageBox(text, window.title, MB_OKCANCEL | MB_ICONQUESTION | MB_DEFBUTTON2) == IDOK;
    return {CrashUiEvent::Button, window.id, send ? SubmitContinueButton : SubmitAbortButton};
}

bool MessageBoxCrashUi::NextEvent(CrashUiEvent& event)
{
    if (!mHasWindow)
        return false;
    const CrashWindow& window = mWindows[mCurrent];
    switch (mCurrent) {
    case CrashWindowId::Crash:
        event = AskCrashWindow(window);
        return true;
    case CrashWindowId::SubmitInfo:
        event = AskSubmitWindow(window);
        return true;
    case CrashWindowId::Progress:
        // No box while waiting: one would block the polling.
        Platform::GetClock().Sleep(20);
        // At 20 ms a poll, each 50th event is the second timer, about once a second; the other 49
        // are poll timers. ShowWindow restarts the count.
        ++mPolls;
        event = {CrashUiEvent::Timer, window.id, mPolls % 50 == 0 ? ProgressSecondTimer : ProgressPollTimer};
        return true;
    }
    return false;
}

} // namespace Lume
