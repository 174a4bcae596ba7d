/*
 * Turns the facts of a crashed process into a report and passes it to the clipboard, a file, the
 * windows and the upload. ProduceCrashReport works on one text that changes along the way, so the
 * order of steps decides which version each receiver gets. A failed file or demo step adds to
 * result.problems and the later steps still run. The windows start the upload through
 * HttpCrashUpload, which reads the demo only when it sends.
 */
#include "app/CrashReportProcess.h"

#include "app/CrashDemoFile.h"
#include "app/CrashSymbols.h"
#include "app/CrashUpload.h"
#include "app/MapFileSymbols.h"
#include "common/PathUtils.h"
#include "platform/AtomicFile.h"
#include "platform/CrashCapture.h"
#include "platform/Folders.h"
#include "platform/Log.h"

#include <fstream>
#include <iterator>
#include <sstream>

namespace Lume {

namespace {

std::string ReadWholeFile(const std::string& path, bool& ok)
{
    std::ifstream file(path, std::ios::binary);
    ok = bool(file);
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

std::string JoinPath(const std::string& folder, const std::string& name)
{
    // An empty folder has to leave first: back() needs at least one character. Otherwise "data"
    // and "data/" both give "data/crash.txt".
    if (folder.empty())
        return name;
    return folder.back() == '/' ? folder + name : folder + "/" + name;
}

} // namespace

std::string CrashFilePathFor(const Platform::CrashFacts& facts, const std::string& fallbackFolder)
{
    const bool ownFolder = facts.hasApplication && !facts.application.dataFolder.empty();
    return JoinPath(ownFolder ? facts.application.dataFolder : fallbackFolder, "crash.txt");
}

bool WriteCrashFile(const std::string& report, const std::string& path, std::string& error)
{
    // A folder that could not be made shows up as a failed write below, whose message goes to
    // error.
    Platform::CreateFolders(GetFileDir(path), 0700);
    const Platform::AtomicWriteResult written = Platform::WriteFileAtomically(path, report + "\n", 0600);
    error = written.message;
    return bool(written);
}

std::string CompiledReportHost()
{
    return LUME_REPORT_HOST;
}

HttpCrashUpload::HttpCrashUpload(CrashUpload base, std::string demoPath)
    : mBase(std::move(base)), mDemoPath(std::move(demoPath))
{
}

HttpCrashUpload::~HttpCrashUpload() = default;

void HttpCrashUpload::Start(const std::string& userText, bool attachDemo)
{
    // mBase stays untouched, so Start can run again after a failed attempt and build the same
    // request from it.
    CrashUpload upload = mBase;
    upload.userText = userText;
    upload.attachDemo = false;
    if (attachDemo && !mDemoPath.empty()) {
        // The demo is read anew at each start. If it does not open, the report still goes out,
        // just without a demo part.
        bool ok = false;
        upload.demoBytes = ReadWholeFile(mDemoPath, ok);
        upload.attachDemo = ok;
    }
    mTransfer.SendRawRequest(upload.host, BuildCrashUploadRequest(upload));
}

bool RunCrashReport(int fd, CrashReportEnvironment& environment, CrashReportResult& result)
{
    Platform::CrashFacts facts;
    std::string error;
    if (!Platform::ReadCrashFacts(fd, facts, error)) {
        result.problems = error;
        return false;
    }
    ProduceCrashReport(facts, environment, result);
    return true;
}

void ProduceCrashReport(const Platform::CrashFacts& facts, CrashReportEnvironment& environment, CrashReportResult& result)
{
    std::string error;
    const Platform::CrashApplicationFacts& application = facts.application;

    // 1. The report and its title.
    CrashSymbolizer symbols(facts.maps);
    result.report = BuildCrashReport(facts, symbols);
    // A reference, not a copy: names put in by ApplyMapFileSymbols land in result.report.text and
    // so in the file, the window and the upload.
    std::string& text = result.report.text;

    // 2. The clipboard gets the text before any map-file names go in.
    result.clipboardText = text;
    // clipboardText is kept even when nothing is copied here, as during demo playback or without
    // an application.
    if (facts.hasApplication && !application.playingDemo && environment.copyToClipboard)
        environment.copyToClipboard(text);

    // 3. Map-file names.
    const std::string mapFile = FindMapFile(environment.mapFolder);
    if (!mapFile.empty())
        ApplyMapFileSymbols(text, mapFile);

    // 4. "crash.txt", where the player's files live.
    result.crashFilePath = CrashFilePathFor(facts, environment.fallbackFolder);
    if (!WriteCrashFile(text, result.crashFilePath, error))
        result.problems += error + "\n";
    else // A run without a screen shows no window: the log says where the report is.
        Platform::LogLine("crash report written to \"" + result.crashFilePath + "\"");

    // 5. The demo recording, finished with an idle record.
    std::string demoFile;
    if (facts.hasApplication) {
        if (application.recordingDemo) {
            result.demoWritten = WriteCrashDemoFile(facts, error);
            if (result.demoWritten)
                demoFile = application.demoPath;
            else
                result.problems += "demo not saved: " + error + "\n";
        }
        // Only one demo can go along: an extra demo takes the place of the recording just
        // finished, which stays written and noted in demoWritten.
        if (!application.extraDemoPath.empty())
            demoFile = application.extraDemoPath;
    }

    // 6 and 7. The windows, which also send the report when the player asks.
    if (environment.ui) {
        CrashUpload base;
        base.fields = application.reportFields;
        base.productName = application.productName;
        base.productVersion = application.productVersion;
        base.title = result.report.title;
        base.reportText = text;
        base.host = environment.reportHost;
        // Declared before windows, which keeps a reference to it and must be gone first.
        HttpCrashUpload upload(std::move(base), demoFile);

        CrashWindowSetup setup;
        setup.title = result.report.title;
        setup.report = text;
        setup.canSend = !environment.reportHost.empty();
        setup.hasApplication = facts.hasApplication;
        setup.productName = application.productName;
        setup.productVersion = application.productVersion;
        if (!demoFile.empty()) {
            bool ok = false;
            // Read here only for its size. If the file does not open, demoName stays empty, so the
            // windows offer no demo and none is attached.
            const std::string bytes = ReadWholeFile(demoFile, ok);
            if (ok) {
                setup.demoName = GetPathFileName(demoFile);
                setup.demoBytes = bytes.size();
            }
        }
        CrashWindows windows(std::move(setup), upload);
        windows.Run(*environment.ui);
    }
}

namespace {
// The compiler cannot see that this is null, so the store stays a real store.
int* volatile gNowhere = nullptr;
} // namespace

// The undefined-behaviour checker would stop the program before the fault.
__attribute__((noinline, no_sanitize("undefined"))) void CrashOnPurpose()
{
    *gNowhere = 1;
    // The function is declared noreturn, so control must not run off its end should the store not
    // fault.
    __builtin_trap();
}

} // namespace Lume
