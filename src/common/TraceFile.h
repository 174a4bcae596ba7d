// Trace files: debug text appended to "trace1.txt" and "trace2.txt" in the
// application-data folder in turn, each started afresh once the other passed
// 100,000 bytes.
#pragma once

namespace Lume {

// Appends the text and a line feed.
void TraceToFile(const char* text);
// Formats, narrows and appends the text, without a line feed.
void TraceToFileW(const wchar_t* format, ...);

// Closes the open trace file and starts again at file number 1.
void ResetTraceFilesForTesting();

} // namespace Lume
