// Catches fatal signals, writes what the report needs to a memory file and
// starts a report process (this executable with "--crash-report <fd>").
#pragma once

#include "platform/CrashFacts.h"

#include <string>

namespace Lume::Platform {

// Creates the facts file and the alternate stack and installs the handlers for
// SIGSEGV, SIGBUS, SIGILL, SIGFPE and SIGABRT; std::terminate aborts. The
// previous actions come back at exit. False (and nothing installed) when the
// facts file cannot be made.
bool InstallCrashFilter();
void RestoreCrashFilter();

// Copies the application's facts into static storage, where the handler can
// write them without allocating.
void PublishCrashApplication(const CrashApplicationFacts& facts);

// The recorder keeps these bytes alive and publishes again whenever they move.
struct CrashDemoView {
    const uint8_t* stream = nullptr;
    int32_t bitLength = 0;
    uint32_t seed = 0;
    const uint8_t* markerBlock = nullptr;
    uint32_t markerBytes = 0;
    int32_t updateCount = 0;
    int32_t lastRecordUpdate = 0;
};
void PublishCrashDemoState(const CrashDemoView& view);
void ClearCrashDemoState();

// The thread id as the report prints it.
uint64_t CurrentThreadId();

// The report process's side: "--crash-report <fd>" as the first two
// arguments gives the descriptor, else -1.
int CrashReportDescriptor(int argc, char** argv);
// Reads the facts the handler wrote; false with a reason on a damaged file.
bool ReadCrashFacts(int fd, CrashFacts& facts, std::string& error);

} // namespace Lume::Platform
