/*
 * Keeps the size, file and line of each recorded address under one lock and reports what is left.
 * Record adds entries and Forget removes them, so whatever remains counts as unfreed. Shutdown
 * writes a last report and clears mEnabled, after which Record, Forget and WriteReport do nothing.
 */
#include "common/MemoryTracker.h"

#include "common/Format.h"
#include "common/HostPath.h"
#include "common/Log.h"
#include "common/PathUtils.h"
#include "common/SystemInfo.h"

#include <cstdio>

namespace Lume {

namespace {
constexpr size_t kMaxFileNameLength = 260;
} // namespace

MemoryTracker::~MemoryTracker()
{
    Shutdown();
}

void MemoryTracker::Record(const void* address, int size, const char* file, int line)
{
    ScopedLock lock(mLock);
    if (!mEnabled)
        return;
    Entry& entry = mEntries[address];
    entry.size = size;
    entry.file = std::string(file ? file : "").substr(0, kMaxFileNameLength);
    entry.line = line;
    // Stays set when entries are forgotten, so Shutdown writes a report even if its total is 0.
    mAnythingTracked = true;
}

bool MemoryTracker::Forget(const void* address)
{
    ScopedLock lock(mLock);
    return mEnabled && mEntries.erase(address) > 0;
}

void MemoryTracker::WriteReport(const std::string& hostPath)
{
    ScopedLock lock(mLock);
    if (!mEnabled)
        return;
    std::FILE* file = std::fopen(hostPath.c_str(), "w");
    const auto write = [file](const std::string& text) {
        // When the file cannot be opened, the report still goes to the log.
        if (file)
            std::fputs(text.c_str(), file);
    };
    const std::string header = "Memory Leak Report for " + AscTimeText(Time64());
    write(header);
    LogFormat("\n%s", header.c_str());
    int64_t total = 0;
    for (const auto& [address, entry] : mEntries) {
        const std::string line = FormatString("%s(%d) : Leak %d byte%s\n", entry.file.c_str(), entry.line,
                                              entry.size, entry.size > 1 ? "s" : "");
        // The line is passed as an argument because a '%' in a file name would otherwise be read
        // as a format.
        LogFormat("%s", line.c_str());
        write(line);
        total += entry.size;
    }
    const std::string footer = std::string(59, '-') + "\n" +
                               FormatString("Total Unfreed: %lld bytes (%lldKB)\n\n", static_cast<long long>(total),
                                            static_cast<long long>(total / 1024));
    LogFormat("%s", footer.c_str());
    write(footer);
    if (file)
        std::fclose(file);
}

void MemoryTracker::Shutdown()
{
    // After an explicit Shutdown mEnabled is false, so the destructor's call writes no second
    // report.
    if (mAnythingTracked && mEnabled)
        WriteReport(ToHostPath(GetAppDataFolder() + "mem_leaks.txt"));
    ScopedLock lock(mLock);
    mEnabled = false;
}

MemoryTracker& GetMemoryTracker()
{
    static MemoryTracker tracker;
    return tracker;
}

void DumpMemoryLeaks()
{
    GetMemoryTracker().WriteReport(ToHostPath(GetAppDataFolder() + "mem_leaks.txt"));
}

} // namespace Lume
