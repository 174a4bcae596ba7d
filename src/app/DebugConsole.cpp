/*
 * Writes debug lines to a view; the terminal view sends them to standard error. The constructor
 * opens the view and the destructor closes it. WriteLine formats into one static buffer shared by
 * all consoles, so calls must not overlap.
 */
#include "app/DebugConsole.h"

#include "platform/Terminal.h"

#include <cstdio>
#include <utility>

namespace Lume {

namespace {
// The text of the line being written.
char gConsoleLineBuffer[DebugConsole::kLineBufferSize];

// Moves the cursor home and erases the screen.
constexpr const char* kClearScreen = "\x1b[H\x1b[2J";
} // namespace

bool TerminalConsoleView::Open()
{
    return true;
}

void TerminalConsoleView::ReplaceSelection(const std::string& text)
{
    // Escape codes go only to a terminal, so redirected output gets none; the request to clear is
    // dropped either way.
    if (mClearPending && Platform::StandardErrorIsTerminal())
        std::fputs(kClearScreen, stderr);
    mClearPending = false;
    std::fwrite(text.data(), 1, text.size(), stderr);
    std::fflush(stderr);
}

DebugConsole::DebugConsole(std::unique_ptr<DebugConsoleView> view) : mView(std::move(view))
{
    Open();
}

DebugConsole::~DebugConsole()
{
    Close();
}

bool DebugConsole::Open()
{
    if (mbOpen)
        return true;
    if (!mView || !mView->Open())
        return false;
    mViewShown = true;
    mbOpen = true;
    // Both flags must be set before this call, or WriteLine would drop the text.
    WriteLine("Console...");
    return true;
}

void DebugConsole::WriteLine(const std::string& text)
{
    const bool restart = miLineCount >= kMaxLines;
    if (restart)
        miLineCount = 0;
    ++miLineCount;
    std::snprintf(gConsoleLineBuffer, sizeof(gConsoleLineBuffer), "%s\r\n", text.c_str());
    if (!mbOpen || !mViewShown)
        return;
    if (restart)
        mView->SelectAll();
    mView->ReplaceSelection(gConsoleLineBuffer);
}

void DebugConsole::Close()
{
    if (!mbOpen || !mViewShown)
        return;
    mView->Close();
    mViewShown = false;
}

} // namespace Lume
