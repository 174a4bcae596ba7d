// What the input, cursor and service tests share: an application that counts
// its hooks, and a widget covering the screen that logs the input it hears.
#pragma once

#include "platform/HeadlessWindow.h"
#include "platform/Message.h"
#include "widgets/Widget.h"

#include "support/AppTestSupport.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace Lume::Testing {

// Every override appends one text entry to mLog, so a test can check both which input arrived and
// in what order. Keys and characters are logged as decimal codes: KeyChar(u'A') gives "char 65".
class LoggingWidget : public Widget {
public:
    void MouseDownByClickCount(int x, int y, int code) override { Log("down", x, y, code); }
    void MouseUpByClickCount(int x, int y, int code) override { Log("up", x, y, code); }
    void MouseMove(int x, int y) override { Log("move", x, y, 0); }
    void MouseDrag(int x, int y) override { Log("drag", x, y, 0); }
    void MouseEnter() override { mLog.push_back("enter"); }
    void MouseLeave() override { mLog.push_back("leave"); }
    void MouseWheel(int delta) override { mLog.push_back("wheel " + std::to_string(delta)); }
    void KeyDown(int key) override { mLog.push_back("keydown " + std::to_string(key)); }
    void KeyUp(int key) override { mLog.push_back("keyup " + std::to_string(key)); }
    void KeyChar(char16_t character) override { mLog.push_back("char " + std::to_string(int(character))); }
    void GotFocus() override { mLog.push_back("gotfocus"); }
    void LostFocus() override { mLog.push_back("lostfocus"); }
    void SysColorChanged() override { mLog.push_back("syscolor"); }
    bool WantsFocus() override { return true; }

    // Log entries that start with the prefix.
    std::vector<std::string> Entries(const std::string& prefix) const
    {
        // Matches leading characters only, so "key" finds both keydown and keyup entries, and
        // "move 1,2" also finds "move 1,20". An empty prefix returns the whole log, in its order.
        std::vector<std::string> found;
        for (const std::string& entry : mLog)
            if (entry.compare(0, prefix.size(), prefix) == 0)
                found.push_back(entry);
        return found;
    }

    std::vector<std::string> mLog;

private:
    // A code of 0 is left out: Log("down", 5, 7, 2) gives "down 5,7 2", while Log("move", 5, 7, 0)
    // gives "move 5,7".
    void Log(const char* what, int x, int y, int code)
    {
        mLog.push_back(std::string(what) + " " + std::to_string(x) + "," + std::to_string(y) +
                       (code != 0 ? " " + std::to_string(code) : ""));
    }
};

// The browser and cursor hooks count the call and then run TestApp's own handling. The other
// overrides stop at recording the call or answering it, so the inherited behaviour does not run
// for them.
class InputApp : public TestApp {
public:
    void CloseRequestedHook() override { ++mCloseRequestedHooks; }
    void CloseRequest() override { ++mCloseRequests; }
    bool InterceptKeyDown(uint32_t key, bool control, bool alt) override
    {
        (void)control, (void)alt;
        return key == mInterceptedKey;
    }
    // Logs the request even when it asks for the mode already set, so a redundant switch shows up
    // as an extra entry.
    void SetWindowedMode(bool windowed) override
    {
        mModeSwitches.push_back(windowed);
        mbWindowed = windowed;
    }
    void OnBrowserOpened(const std::string& address) override
    {
        ++mBrowserOpened;
        TestApp::OnBrowserOpened(address);
    }
    void OnBrowserOpenFailed(const std::string& address) override
    {
        ++mBrowserFailed;
        TestApp::OnBrowserOpenFailed(address);
    }
    void ApplyCursor() override
    {
        ++mApplyCursorCalls;
        TestApp::ApplyCursor();
    }
    void ButtonPress(int id) override { mButtonLog.push_back("press " + std::to_string(id)); }
    void ButtonDepress(int id, int button) override
    {
        mButtonLog.push_back("depress " + std::to_string(id) + " " + std::to_string(button));
    }
    void ModalOpenedHook() override { mButtonLog.push_back("modal opened"); }
    void ModalClosedHook() override { mButtonLog.push_back("modal closed"); }

    // The reference cast throws std::bad_cast if the window is not the headless one. mpWindow must
    // already exist, since it is dereferenced first.
    Platform::HeadlessWindow& Window() { return dynamic_cast<Platform::HeadlessWindow&>(*mpWindow); }

    // Stays 0 until a test sets it, so InterceptKeyDown lets every nonzero key code through by
    // default.
    uint32_t mInterceptedKey = 0;
    int mCloseRequestedHooks = 0;
    int mCloseRequests = 0;
    int mBrowserOpened = 0;
    int mBrowserFailed = 0;
    int mApplyCursorCalls = 0;
    std::vector<bool> mModeSwitches;
    // Button and modal events share one log, so their order relative to each other can be checked.
    std::vector<std::string> mButtonLog;
};

// An application started on the headless backend with a logging widget over
// the whole screen that has the keyboard.
class InputTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        mApp.UseScriptedDisplay();
        mApp.Init();
        mWidget.Resize(0, 0, mApp.miWidth, mApp.miHeight);
        mApp.mpWidgetManager->AddWidget(&mWidget);
        mApp.mpWidgetManager->SetFocus(&mWidget);
        // Drops whatever adding and focusing the widget logged, so each test starts from an empty
        // log.
        mWidget.mLog.clear();
    }
    // mWidget is declared after mApp and is therefore destroyed first; the manager has to give up
    // its pointer while the widget still exists.
    void TearDown() override { mApp.mpWidgetManager->RemoveWidget(&mWidget); }

    int32_t Send(uint32_t id, uint32_t wParam = 0, int32_t lParam = 0)
    {
        return mApp.WindowProc(Message{id, wParam, lParam});
    }
    void DispatchAll() { mApp.DispatchQueuedMessages(false); }
    std::vector<uint32_t> QueuedIds() const
    {
        // Reads the queue without consuming it, so DispatchAll can still deliver the same messages
        // afterwards.
        std::vector<uint32_t> ids;
        for (const Message& message : mApp.mDeferredMessages)
            ids.push_back(message.id);
        return ids;
    }

    AppTestEnvironment mEnvironment{"input"};
    InputApp mApp;
    LoggingWidget mWidget;
};

} // namespace Lume::Testing
