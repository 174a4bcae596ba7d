// A table of live allocations with the source file and line of each, and the
// leak report written from it ("mem_leaks.txt" in the application-data folder).
// Nothing records allocations by default; the table stays empty in a normal run.
#pragma once

#include "platform/Threads.h"

#include <map>
#include <string>

namespace Lume {

class MemoryTracker {
public:
    MemoryTracker() = default;
    // Writes the leak report when anything was ever recorded.
    ~MemoryTracker();
    MemoryTracker(const MemoryTracker&) = delete;
    MemoryTracker& operator=(const MemoryTracker&) = delete;

    // Stores or replaces the entry for the address; the file name is cut to 260 characters.
    void Record(const void* address, int size, const char* file, int line);
    // True when the address had an entry.
    bool Forget(const void* address);
    // Writes the report to the file at hostPath and to the debug log.
    void WriteReport(const std::string& hostPath);
    // The teardown: the report when anything was recorded, then nothing more is kept.
    void Shutdown();

    bool IsEnabled() const { return mEnabled; }
    bool AnythingTracked() const { return mAnythingTracked; }

private:
    struct Entry {
        int size = 0;
        std::string file;
        int line = 0;
    };
    CriticalSection mLock;
    std::map<const void*, Entry> mEntries;
    bool mEnabled = true;
    bool mAnythingTracked = false;
};

// The process-wide tracker.
MemoryTracker& GetMemoryTracker();

// Writes the process-wide tracker's report to "mem_leaks.txt" in the
// application-data folder.
void DumpMemoryLeaks();

} // namespace Lume
