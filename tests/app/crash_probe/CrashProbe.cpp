// A program that crashes on purpose, for the crash-path test: it installs the
// crash capture, publishes application facts (and a demo recording when
// asked) and writes through a null pointer. Started again as the report
// process, it writes the report and finishes the demo, headless and without
// the platform's window backend (which the probe does not build).
//
// usage: crash_probe <data folder> [record]

#include "app/CrashReportProcess.h"
#include "common/Buffer.h"
#include "platform/Clock.h"
#include "platform/CrashCapture.h"

#include <cstdio>
#include <cstring>
#include <string>

namespace {

Lume::Buffer gDemoStream;
Lume::Buffer gDemoMarkers;

__attribute__((noinline)) void ProbeCrashHere()
{
    Lume::CrashOnPurpose();
}

} // namespace

int main(int argc, char** argv)
{
    const int factsFd = Lume::Platform::CrashReportDescriptor(argc, argv);
    if (factsFd >= 0) {
        Lume::HeadlessCrashUi ui;
        Lume::CrashReportEnvironment environment;
        environment.ui = &ui;
        environment.fallbackFolder = ".";
        Lume::CrashReportResult result;
        const bool ok = Lume::RunCrashReport(factsFd, environment, result);
        if (!result.problems.empty())
            std::fprintf(stderr, "crash_probe report: %s\n", result.problems.c_str());
        return ok ? 0 : 1;
    }
    if (argc < 2) {
        std::fputs("usage: crash_probe <data folder> [record]\n", stderr);
        return 2;
    }
    if (!Lume::Platform::InstallCrashFilter()) {
        std::fputs("crash_probe: the crash capture could not be installed\n", stderr);
        return 3;
    }
    Lume::Platform::CrashApplicationFacts application;
    application.productName = "Crash Probe";
    application.productVersion = "1.0";
    application.dataFolder = argv[1];
    application.startTick = Lume::Platform::GetClock().Ticks();
    application.windowed = true;
    application.mainThreadId = Lume::Platform::CurrentThreadId();
    if (argc > 2 && std::strcmp(argv[2], "record") == 0) {
        application.recordingDemo = true;
        application.demoPath = std::string(argv[1]) + "/lumeapp.dmo";
        // One key-down record at step 2; the crash comes at step 5.
        gDemoStream.WriteBits(2, 4);
        gDemoStream.WriteBits(0, 1);
        gDemoStream.WriteBits(3, 5);
        gDemoStream.WriteBits(0x41, 8);
        gDemoMarkers.WriteInt32(0);
        Lume::Platform::CrashDemoView view;
        view.stream = gDemoStream.Data();
        view.bitLength = gDemoStream.BitLength();
        view.seed = 77;
        view.markerBlock = gDemoMarkers.Data();
        view.markerBytes = uint32_t(gDemoMarkers.ByteLength());
        view.updateCount = 5;
        view.lastRecordUpdate = 2;
        Lume::Platform::PublishCrashDemoState(view);
    }
    Lume::Platform::PublishCrashApplication(application);
    ProbeCrashHere();
}
