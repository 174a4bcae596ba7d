/*
 * Writes debug text to two files in turn through one shared state. Both public trace functions
 * prepare a narrow string and hand it to AppendTrace, which opens a file when none is open and
 * closes it once it has passed the limit.
 */
#include "common/TraceFile.h"

#include "common/Format.h"
#include "common/HostPath.h"
#include "common/PathUtils.h"
#include "common/StringUtils.h"

#include <cstdarg>
#include <cstdio>
#include <string>

namespace Lume {

namespace {

constexpr size_t kTraceFileLimit = 100000;

struct TraceState {
    std::FILE* file = nullptr;
    // AppendTrace switches the number before it opens a file, so starting at 2 makes trace1.txt
    // the first.
    int fileNumber = 2;
    size_t bytesWritten = 0;
};

TraceState gTrace;

void AppendTrace(const std::string& text)
{
    if (!gTrace.file) {
        gTrace.fileNumber = gTrace.fileNumber == 1 ? 2 : 1;
        const std::string name = FormatString("trace%d.txt", gTrace.fileNumber);
        gTrace.file = std::fopen(ToHostPath(GetAppDataFolder() + name).c_str(), "w");
        // The text is dropped, and the next call tries the other file number.
        if (!gTrace.file)
            return;
    }
    std::fwrite(text.data(), 1, text.size(), gTrace.file);
    // Flushing after each text hands it to the system, so it is not lost in the buffer if the
    // program crashes.
    std::fflush(gTrace.file);
    gTrace.bytesWritten += text.size();
    // Tested after the write, so a text is never split between files and a file may end somewhat
    // above the limit.
    if (gTrace.bytesWritten > kTraceFileLimit) {
        std::fclose(gTrace.file);
        gTrace.file = nullptr;
        gTrace.bytesWritten = 0;
    }
}

} // namespace

void TraceToFile(const char* text)
{
    AppendTrace(std::string(text ? text : "") + "\n");
}

void TraceToFileW(const wchar_t* format, ...)
{
    va_list args;
    va_start(args, format);
    const std::wstring text = WVFormatString(format, args);
    va_end(args);
    AppendTrace(WStringToString(text));
}

void ResetTraceFilesForTesting()
{
    if (gTrace.file)
        std::fclose(gTrace.file);
    gTrace = TraceState();
}

} // namespace Lume
