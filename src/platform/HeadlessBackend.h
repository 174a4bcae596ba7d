// The in-memory backend every test runs on: windows take injected input,
// message boxes are logged and answered from a script, the clipboard is a
// string and web addresses are recorded instead of opened.
#pragma once

#include "platform/Backend.h"

#include <deque>
#include <vector>

namespace Lume::Platform {

// What a headless cursor was made from, for tests to check.
class HeadlessCursor final : public Cursor {
public:
    explicit HeadlessCursor(SystemCursor shape) : mSystem(true), mShape(shape) {}
    explicit HeadlessCursor(const MonochromeCursorShape& shape) : mSystem(false), mMasks(shape) {}
    bool IsSystem() const { return mSystem; }
    SystemCursor Shape() const { return mShape; }
    const MonochromeCursorShape& Masks() const { return mMasks; }

private:
    bool mSystem;
    SystemCursor mShape = SystemCursor::Arrow;
    MonochromeCursorShape mMasks;
};

struct LoggedMessageBox {
    std::string text;
    std::string caption;
    uint32_t type = 0;
    int answer = 0;
};

class HeadlessBackend final : public Backend {
public:
    bool IsHeadless() const override { return true; }
    std::unique_ptr<Window> OpenWindow(const WindowOptions& options) override;
    std::unique_ptr<AudioDevice> CreateAudioDevice() override;
    std::unique_ptr<Cursor> CreateSystemCursor(SystemCursor shape) override;
    std::unique_ptr<Cursor> CreateMonochromeCursor(const MonochromeCursorShape& shape) override;
    int ShowMessageBox(const std::string& text, const std::string& caption, uint32_t type) override;
    std::string GetClipboardText() override { return mClipboard; }
    bool SetClipboardText(const std::string& text) override;
    bool OpenWebAddress(const std::string& address) override;

    // Answers for the next message boxes, in order. An answer that is not one
    // of the box's buttons, or an empty script, gives the box's default button.
    void ScriptAnswers(std::initializer_list<int> answers) { mAnswers.insert(mAnswers.end(), answers); }
    const std::vector<LoggedMessageBox>& MessageBoxLog() const { return mMessageBoxes; }
    const std::vector<std::string>& OpenedAddresses() const { return mOpenedAddresses; }

private:
    std::deque<int> mAnswers;
    std::vector<LoggedMessageBox> mMessageBoxes;
    std::vector<std::string> mOpenedAddresses;
    std::string mClipboard;
};

} // namespace Lume::Platform
