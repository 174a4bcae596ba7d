// The debug console: shows the game's log lines as they are written, starting
// afresh after 150 lines. It draws through a view; the standard one is the
// terminal behind standard error.
#pragma once

#include <memory>
#include <string>

namespace Lume {

// A scrolling text the console writes into.
class DebugConsoleView {
public:
    virtual ~DebugConsoleView() = default;
    // False when the view cannot be shown.
    virtual bool Open() = 0;
    // Marks all text so far as replaced by the next text.
    virtual void SelectAll() = 0;
    // Puts the text in place of the marked text, or after the end when none is marked.
    virtual void ReplaceSelection(const std::string& text) = 0;
    virtual void Close() = 0;
};

// Standard error; a restart clears the screen when that is a terminal and
// otherwise just goes on appending.
class TerminalConsoleView : public DebugConsoleView {
public:
    bool Open() override;
    void SelectAll() override { mClearPending = true; }
    void ReplaceSelection(const std::string& text) override;
    void Close() override {}

private:
    bool mClearPending = false;
};

class DebugConsole {
public:
    static constexpr int kMaxLines = 150;
    static constexpr size_t kLineBufferSize = 1024;

    // Opens at once.
    explicit DebugConsole(std::unique_ptr<DebugConsoleView> view);
    ~DebugConsole();
    DebugConsole(const DebugConsole&) = delete;
    DebugConsole& operator=(const DebugConsole&) = delete;

    // True when open already or opened now; the first line shown is "Console...".
    bool Open();
    // Shows one line, cut to the line buffer; a console that could not open only counts.
    void WriteLine(const std::string& text);
    void Close();

    bool mbOpen = false;
    int miLineCount = 0;

private:
    std::unique_ptr<DebugConsoleView> mView;
    bool mViewShown = false;
};

} // namespace Lume
