// Shows the crash windows with the platform's message boxes, until the widget
// layer draws them: the crash box, the demo question and the send box, a
// silent wait for the upload and the retry question.
#pragma once

#include "app/CrashWindows.h"

#include <map>
#include <string>

namespace Lume::Platform {
class Backend;
}

namespace Lume {

class MessageBoxCrashUi : public CrashUi {
public:
    MessageBoxCrashUi(Platform::Backend& backend, std::string crashFilePath);

    void ShowWindow(const CrashWindow& window) override;
    void HideWindow(CrashWindowId window) override;
    void SetControlText(CrashWindowId, int, const std::string&) override {}
    // The player's description stays empty: a message box takes no text.
    std::string ControlText(CrashWindowId, int) override { return ""; }
    bool IsControlChecked(CrashWindowId window, int control) override;
    bool AskRetryCancel(const std::string& text, const std::string& caption) override;
    bool NextEvent(CrashUiEvent& event) override;

private:
    CrashUiEvent AskCrashWindow(const CrashWindow& window);
    CrashUiEvent AskSubmitWindow(const CrashWindow& window);

    Platform::Backend& mBackend;
    std::string mCrashFilePath;
    std::map<CrashWindowId, CrashWindow> mWindows;
    bool mHasWindow = false;
    CrashWindowId mCurrent = CrashWindowId::Crash;
    bool mAttachDemo = false;
    int mPolls = 0;
};

} // namespace Lume
