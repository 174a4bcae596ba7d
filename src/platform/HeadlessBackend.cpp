/*
 * Answers the platform's requests without a display. Windows, audio devices and cursors are
 * headless objects handed over to the caller, while message boxes, clipboard text and web
 * addresses end up in members that can be read back later. Scripted answers are used up from the
 * front, one for each box shown, so their order must match the order of the boxes.
 */
#include "platform/HeadlessBackend.h"

#include "platform/Environment.h"
#include "platform/HeadlessAudioDevice.h"
#include "platform/HeadlessWindow.h"
#include "platform/Log.h"
#include "platform/MessageBox.h"
#include "platform/WebAddress.h"


namespace Lume::Platform {

std::unique_ptr<Window> HeadlessBackend::OpenWindow(const WindowOptions& options)
{
    auto window = std::make_unique<HeadlessWindow>(options);
    // A run without a display can be walked from a file of commands.
    const std::string input = EnvironmentValue("LUME_HEADLESS_INPUT");
    if (!input.empty())
        window->FollowInputFile(input);
    return window;
}

std::unique_ptr<AudioDevice> HeadlessBackend::CreateAudioDevice()
{
    // A long headless run keeps only the last ten seconds of what it played.
    return std::make_unique<HeadlessAudioDevice>(10 * 44100);
}

std::unique_ptr<Cursor> HeadlessBackend::CreateSystemCursor(SystemCursor shape)
{
    return std::make_unique<HeadlessCursor>(shape);
}

std::unique_ptr<Cursor> HeadlessBackend::CreateMonochromeCursor(const MonochromeCursorShape& shape)
{
    if (!shape.IsValid())
        return nullptr;
    return std::make_unique<HeadlessCursor>(shape);
}

int HeadlessBackend::ShowMessageBox(const std::string& text, const std::string& caption, uint32_t type)
{
    MessageBoxButton buttons[2];
    const int count = MessageBoxButtons(type, buttons);
    int answer = buttons[MessageBoxDefaultButton(type, count)].answer;
    if (!mAnswers.empty()) {
        const int scripted = mAnswers.front();
        mAnswers.pop_front();
        // The scripted answer is spent even when the box has no such button: if the buttons answer
        // 1 and 2, a scripted 7 is dropped and the default stands.
        for (int i = 0; i < count; ++i) {
            if (buttons[i].answer == scripted)
                answer = scripted;
        }
    }
    mMessageBoxes.push_back({text, caption, type, answer});
    LogLine("Message box \"" + caption + "\": " + text + " -> " + std::to_string(answer));
    return answer;
}

bool HeadlessBackend::SetClipboardText(const std::string& text)
{
    mClipboard = text;
    return true;
}

bool HeadlessBackend::OpenWebAddress(const std::string& address)
{
    // A refused address is not recorded, so the list holds just those that passed the check.
    if (!IsOpenableWebAddress(address))
        return false;
    mOpenedAddresses.push_back(address);
    return true;
}

} // namespace Lume::Platform
