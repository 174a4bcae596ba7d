// The three crash windows as a model: controls with their positions, texts,
// fonts and enabling, the timers and what each button does. A small UI
// interface shows them (real widgets, message boxes, or a test's fake).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace Lume {

enum class CrashWindowId { Crash, SubmitInfo, Progress };

enum CrashControlId : int {
    CrashHeaderText = 1,
    CrashReportView,
    CrashSendButton,
    CrashCloseButton,
    SubmitHelpText,
    SubmitUserText,
    SubmitAttachDemo,
    SubmitContinueButton,
    SubmitAbortButton,
    ProgressText,
    ProgressAbortButton,
};

// Timer ids of the progress window.
enum CrashTimerId : int { ProgressPollTimer = 0, ProgressSecondTimer = 1 };

enum class CrashControlKind { ReadOnlyText, EditableText, Button, CheckBox };
// Arial 9 bold, Courier New 8, Tahoma 8 and Tahoma 10 bold in the original
// look; the widget layer picks the matching DejaVu faces.
enum class CrashFont { HeaderBold, Monospace, Small, LargeBold };

struct CrashControl {
    int id;
    CrashControlKind kind;
    int x, y, width, height;
    std::string text;
    CrashFont font;
    bool enabled = true;
    bool border = false;
    bool scrollBar = false;
    bool checked = false;
    bool focused = false;
};

struct CrashTimer {
    int id;
    int intervalMs;
};

struct CrashWindow {
    CrashWindowId id;
    std::string className;
    std::string title;
    int x, y, clientWidth, clientHeight;
    std::vector<CrashControl> controls;
    std::vector<CrashTimer> timers;

    const CrashControl* Find(int controlId) const;
};

struct CrashUiEvent {
    enum Kind { Button, Close, Timer };
    Kind kind;
    CrashWindowId window;
    // The button or the timer.
    int id = 0;
};

class CrashUi {
public:
    virtual ~CrashUi() = default;
    virtual void ShowWindow(const CrashWindow& window) = 0;
    virtual void HideWindow(CrashWindowId window) = 0;
    virtual void SetControlText(CrashWindowId window, int control, const std::string& text) = 0;
    virtual std::string ControlText(CrashWindowId window, int control) = 0;
    virtual bool IsControlChecked(CrashWindowId window, int control) = 0;
    // True for Retry.
    virtual bool AskRetryCancel(const std::string& text, const std::string& caption) = 0;
    // Blocks for the next event; false when the UI cannot deliver any more.
    virtual bool NextEvent(CrashUiEvent& event) = 0;
};

// The upload as the progress window sees it.
class CrashUploadChannel {
public:
    virtual ~CrashUploadChannel() = default;
    // Sends the report with the player's text, with the demo file when asked.
    virtual void Start(const std::string& userText, bool attachDemo) = 0;
    // An HTTPResult.
    virtual int Poll() = 0;
    virtual void Cancel() = 0;
    virtual void Reset() = 0;
};

struct CrashWindowTexts {
    std::string header = "An unexpected error has occured!";
    std::string help = "Please help out by providing as much information as you can about this crash.";
    std::string connectFailed = "Failed to connect to server.";
};

struct CrashWindowSetup {
    std::string title;
    std::string report;
    // Only a configured report host offers sending.
    bool canSend = false;
    // Without a registered application the send path stays disabled.
    bool hasApplication = false;
    // The demo file that may go along; empty when there is none.
    std::string demoName;
    uint64_t demoBytes = 0;
    std::string productName;
    std::string productVersion;
    CrashWindowTexts texts;
};

class CrashWindows {
public:
    static constexpr int MaxUserText = 8191;

    CrashWindows(CrashWindowSetup setup, CrashUploadChannel& upload);

    CrashWindow CrashWindowLayout() const;
    CrashWindow SubmitInfoLayout() const;
    CrashWindow ProgressLayout() const;

    // Shows the crash window and handles events until a window ends the loop.
    void Run(CrashUi& ui);
    void Handle(CrashUi& ui, const CrashUiEvent& event);
    bool Done() const { return mQuit; }
    int ProgressTicks() const { return mProgressTicks; }
    const std::string& UserText() const { return mUserText; }

private:
    void HandleCrashWindow(CrashUi& ui, const CrashUiEvent& event);
    void HandleSubmitWindow(CrashUi& ui, const CrashUiEvent& event);
    void HandleProgressWindow(CrashUi& ui, const CrashUiEvent& event);

    CrashWindowSetup mSetup;
    CrashUploadChannel& mUpload;
    bool mQuit = false;
    int mProgressTicks = 0;
    std::string mUserText;
    bool mAttachDemo = false;
};

} // namespace Lume
