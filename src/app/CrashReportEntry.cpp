/*
 * Carries a crash report process from its arguments to an exit code. The descriptor found in the
 * arguments yields the facts, the environment gathers the platform's services, and
 * ProduceCrashReport works with both. Unreadable facts give 1; problems in single steps only reach
 * the log and still give 0.
 */
#include "app/CrashReportProcess.h"

#include "app/CrashMessageBoxUi.h"
#include "platform/Backend.h"
#include "platform/CrashCapture.h"
#include "platform/Folders.h"
#include "platform/Log.h"

namespace Lume {

int RunCrashReportProcessIfAsked(int argc, char** argv)
{
    const int fd = Platform::CrashReportDescriptor(argc, argv);
    if (fd < 0)
        return -1;
    Platform::CrashFacts facts;
    std::string error;
    if (!Platform::ReadCrashFacts(fd, facts, error)) {
        Platform::LogLine("crash report: " + error);
        return 1;
    }
    CrashReportEnvironment environment;
    environment.reportHost = CompiledReportHost();
    environment.mapFolder = Platform::CurrentFolder();
    environment.fallbackFolder = Platform::CurrentFolder();

    // LUME_HEADLESS=1, inherited from the crashed process, keeps everything in memory.
    const std::unique_ptr<Platform::Backend> backend = Platform::CreateBackend();
    environment.copyToClipboard = [&backend](const std::string& text) { backend->SetClipboardText(text); };
    // The environment holds a plain pointer to one of these and a lambda with a reference to
    // backend, so all three must live until ProduceCrashReport returns.
    HeadlessCrashUi headless;
    MessageBoxCrashUi boxes(*backend, CrashFilePathFor(facts, environment.fallbackFolder));
    if (backend->IsHeadless())
        environment.ui = &headless;
    else
        environment.ui = &boxes;

    CrashReportResult result;
    ProduceCrashReport(facts, environment, result);
    if (!result.problems.empty())
        Platform::LogLine("crash report: " + result.problems);
    return 0;
}

} // namespace Lume
