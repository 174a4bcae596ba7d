// The report process that a crash starts: it reads the crashed process's
// facts, builds and saves the report, finishes a demo recording, shows the
// crash windows and uploads when the player asks.
#pragma once

#include "app/CrashReport.h"
#include "app/CrashUpload.h"
#include "app/CrashWindows.h"
#include "app/HTTPTransfer.h"

#include <functional>
#include <string>

namespace Lume {

// Where "crash.txt" goes: the application's data folder, else the fallback.
std::string CrashFilePathFor(const Platform::CrashFacts& facts, const std::string& fallbackFolder);

// The report and a line feed, replacing the file in one step, readable by the player only.
bool WriteCrashFile(const std::string& report, const std::string& path, std::string& error);

// The report host compiled in (LUME_REPORT_HOST); empty means no sending.
std::string CompiledReportHost();

// Sends the report through an HTTP transfer.
class HttpCrashUpload : public CrashUploadChannel {
public:
    // base holds everything but the player's text and the demo bytes.
    HttpCrashUpload(CrashUpload base, std::string demoPath);
    ~HttpCrashUpload() override;

    void Start(const std::string& userText, bool attachDemo) override;
    int Poll() override { return mTransfer.PollResult(); }
    void Cancel() override { mTransfer.Cancel(); }
    void Reset() override { mTransfer.Reset(); }

private:
    CrashUpload mBase;
    std::string mDemoPath;
    HTTPTransfer mTransfer;
};

// Without a screen nobody can answer: the crash window closes at once.
class HeadlessCrashUi : public CrashUi {
public:
    void ShowWindow(const CrashWindow& window) override { mShown = window.id; }
    void HideWindow(CrashWindowId) override {}
    void SetControlText(CrashWindowId, int, const std::string&) override {}
    std::string ControlText(CrashWindowId, int) override { return ""; }
    bool IsControlChecked(CrashWindowId, int) override { return false; }
    bool AskRetryCancel(const std::string&, const std::string&) override { return false; }
    bool NextEvent(CrashUiEvent& event) override
    {
        event = {CrashUiEvent::Close, mShown, 0};
        return true;
    }

private:
    CrashWindowId mShown = CrashWindowId::Crash;
};

struct CrashReportEnvironment {
    // Empty: the report is not put on the clipboard.
    std::function<void(const std::string&)> copyToClipboard;
    // Null: no windows.
    CrashUi* ui = nullptr;
    std::string reportHost;
    // Where "*.map" files are looked for.
    std::string mapFolder;
    // Where "crash.txt" goes when no application published its folder.
    std::string fallbackFolder;
};

struct CrashReportResult {
    CrashReportText report;
    // The text before the map file's names went in, as the clipboard got it.
    std::string clipboardText;
    std::string crashFilePath;
    bool demoWritten = false;
    // What went wrong along the way, for the log.
    std::string problems;
};

// Builds the report, puts it on the clipboard, applies map-file names, writes
// "crash.txt", finishes the demo, then runs the windows and the upload.
void ProduceCrashReport(const Platform::CrashFacts& facts, CrashReportEnvironment& environment, CrashReportResult& result);
// The same for the facts in fd; false when they are unreadable.
bool RunCrashReport(int fd, CrashReportEnvironment& environment, CrashReportResult& result);

// What "-crash" does: a write through a null pointer, so the whole crash path runs.
[[noreturn]] void CrashOnPurpose();

// For a process entry: when the arguments are "--crash-report <fd>", runs the
// report process with the platform's services and returns its exit code;
// otherwise -1, and the program starts as usual.
int RunCrashReportProcessIfAsked(int argc, char** argv);

} // namespace Lume
