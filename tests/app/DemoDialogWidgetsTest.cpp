// The demo playback dialogs on the screen, driven by scripted input on the
// headless window while the application stands still.
#include "app/DemoDialogWidgets.h"

#include "platform/HeadlessWindow.h"
#include "platform/KeyCodes.h"
#include "platform/Message.h"
#include "platform/SettingsStore.h"
#include "graphics/MemoryImage.h"
#include "widgets/SysFont.h"
#include "widgets/WidgetManager.h"

#include "support/AppTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace Lume {
namespace {

using Platform::MouseButton;

class DemoDialogWidgetsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        mApp.msRegistryKey = "LumeTests\\DemoDialogs";
        mApp.SetSettingsStore(std::make_unique<Platform::MemorySettingsStore>());
        mApp.UseScriptedDisplay();
        mApp.Init();
        mApp.miDemoLength = 30000;
        mApp.miUpdateCount = 1000;
        mApp.mDemoMarkers = {{"Early", 500}, {"Late", 25000}, {"Last", 29000}};
        mApp.InstallDemoDialogHost();
        mHost = dynamic_cast<WidgetDemoDialogHost*>(mApp.mpDemoDialogHost.get());
        ASSERT_NE(mHost, nullptr) << "a window gets the on-screen dialogs";
        mWidgetsBefore = mApp.mpWidgetManager->mWidgets;
    }

    Platform::HeadlessWindow& Window() { return dynamic_cast<Platform::HeadlessWindow&>(*mApp.mpWindow); }
    void Click(int x, int y, int clicks = 1)
    {
        Window().InjectMouseMove(x, y);
        Window().InjectMouseButton(MouseButton::Left, true, x, y, clicks);
        Window().InjectMouseButton(MouseButton::Left, false, x, y, clicks);
    }
    void Key(uint32_t key) { Window().InjectMessage(Message{WM_KEYDOWN, key, 0}); }
    // The dialog is gone and the application's tree is as it was; it read the
    // script up to what closed it.
    void ExpectClosed(size_t leftForTheApplication = 0)
    {
        EXPECT_EQ(mApp.mpWidgetManager->mWidgets, mWidgetsBefore);
        EXPECT_EQ(mApp.mpWidgetManager->mModalWidget, nullptr);
        EXPECT_EQ(mApp.miUpdateCount, 1000) << "nothing ran while it was open";
        size_t left = 0;
        for (Message message; Window().PollMessage(message);)
            ++left;
        EXPECT_EQ(left, leftForTheApplication);
    }

    Testing::AppTestEnvironment mEnvironment{"demo-dialog-widgets"};
    Testing::TestApp mApp;
    WidgetDemoDialogHost* mHost = nullptr;
    WidgetList mWidgetsBefore;
};

TEST_F(DemoDialogWidgetsTest, DoubleClickOnAMarkerRunsToIt)
{
    const WidgetDemoDialogHost::Layout layout = mHost->MarkerListLayout();
    EXPECT_EQ(layout.dialog.mX, 10);
    EXPECT_EQ(layout.dialog.mY, 10);
    SysFont font("Tahoma", 8);
    const int rowHeight = font.GetHeight();
    // Row 1 is "Last": "Early" is behind the replay and not listed.
    const int x = layout.field.mX + 20;
    const int y = layout.field.mY + 4 + rowHeight + rowHeight / 2;
    Click(x, y);
    Click(x, y, 2);
    mApp.HandleDemoPlaybackKey('L');
    EXPECT_EQ(mApp.miFastForwardTo, 29000);
    ExpectClosed(1); // the double click's release
}

TEST_F(DemoDialogWidgetsTest, EscapeOrClosingLeavesTheListWithoutEffect)
{
    mApp.miFastForwardTo = 0;
    Key(VK_ESCAPE);
    mApp.HandleDemoPlaybackKey('l');
    EXPECT_EQ(mApp.miFastForwardTo, 0);
    ExpectClosed();

    Window().InjectMessage(Message{WM_CLOSE, 0, 0});
    mApp.HandleDemoPlaybackKey('l');
    EXPECT_EQ(mApp.miFastForwardTo, 0);
    ExpectClosed();
    ASSERT_EQ(mApp.mPostedMessages.size(), 1u) << "the close request goes back to the application";
    EXPECT_EQ(mApp.mPostedMessages.front().id, WM_CLOSE);
}

// The rightmost column of the list's first row, inside the view, that is not
// the list's background: where the drawn line ends.
int LastInkColumn(MemoryImage& screen, const WidgetDemoDialogHost::Layout& layout, int rowHeight)
{
    const uint32_t* bits = screen.GetBits();
    const int pitch = screen.GetWidth();
    // The second row is empty: its pixels are the list's background.
    const uint32_t background = bits[(layout.view.mY + 4 + rowHeight + rowHeight / 2) * pitch + layout.view.mX + 8];
    int last = -1;
    for (int y = layout.view.mY + 4; y < layout.view.mY + 4 + rowHeight; ++y)
        for (int x = layout.view.mX + 2; x < layout.view.mX + layout.view.mWidth - 2; ++x)
            if (bits[y * pitch + x] != background)
                last = std::max(last, x);
    return last;
}

TEST_F(DemoDialogWidgetsTest, AMarkerLineWiderThanTheBoxScrollsIntoView)
{
    mApp.mDemoMarkers = {{std::string(80, 'W') + " end", 2000}};
    mApp.miFastForwardTo = 0;
    const WidgetDemoDialogHost::Layout layout = mHost->MarkerListLayout();
    ASSERT_LT(layout.view.mWidth, layout.field.mWidth);
    SysFont font("Tahoma", 8);
    const int rowHeight = font.GetHeight();
    MemoryImage& screen = *mApp.mpWidgetManager->mImage;
    const int viewRight = layout.view.mX + layout.view.mWidth;

    // Unscrolled, the line runs to the view's edge and is cut there.
    Key(VK_ESCAPE);
    mApp.HandleDemoPlaybackKey('L');
    ExpectClosed();
    EXPECT_GE(LastInkColumn(screen, layout, rowHeight), viewRight - 8);

    // Pages along the bar under the list, up to its end: the line's end shows,
    // with the list's margin and an average character after it.
    const int trackX = layout.sideBar.mX + layout.sideBar.mWidth - layout.sideBar.mHeight - 3;
    const int trackY = layout.sideBar.mY + layout.sideBar.mHeight / 2;
    for (int i = 0; i < 40; ++i)
        Click(trackX, trackY);
    Key(VK_ESCAPE);
    mApp.HandleDemoPlaybackKey('L');
    ExpectClosed();
    const int lastInk = LastInkColumn(screen, layout, rowHeight);
    EXPECT_GT(lastInk, layout.view.mX + layout.view.mWidth / 2) << "the line's text is in view";
    EXPECT_LT(lastInk, viewRight - 8) << "the line's end is in view";
    EXPECT_EQ(mApp.miFastForwardTo, 0) << "scrolling picks no marker";

    // The view still takes a double click on the scrolled line.
    Click(trackX, trackY);
    Click(layout.view.mX + 30, layout.view.mY + 4 + rowHeight / 2);
    Click(layout.view.mX + 30, layout.view.mY + 4 + rowHeight / 2, 2);
    mApp.HandleDemoPlaybackKey('L');
    EXPECT_EQ(mApp.miFastForwardTo, 2000);
    ExpectClosed(1); // the double click's release
}

TEST_F(DemoDialogWidgetsTest, JumpBoxTakesTheTypedTimeAndStoresIt)
{
    Platform::SettingsStore* store = mApp.GetSettingsStore();
    ASSERT_NE(store, nullptr);
    store->WriteText("DemoJumpTime", "0:45");
    const WidgetDemoDialogHost::Layout layout = mHost->JumpTimeLayout();
    // The stored text is selected: typing replaces it.
    Window().InjectText("1:30");
    Click(layout.ok.mX + 5, layout.ok.mY + 5);
    mApp.HandleDemoPlaybackKey('J');
    EXPECT_EQ(mApp.miFastForwardTo, 30000 - 9100) << "91 seconds before the end";
    std::string stored;
    ASSERT_TRUE(store->ReadText("DemoJumpTime", stored));
    EXPECT_EQ(stored.c_str(), std::string("1:30"));
    ExpectClosed();

    // Return is the default button too.
    Window().InjectText("45");
    Key(VK_RETURN);
    mApp.HandleDemoPlaybackKey('j');
    EXPECT_EQ(mApp.miFastForwardTo, 30000 - 4600);
    ExpectClosed();
}

TEST_F(DemoDialogWidgetsTest, JumpBoxCancelEscapeAndCloseChangeNothing)
{
    Platform::SettingsStore* store = mApp.GetSettingsStore();
    store->WriteText("DemoJumpTime", "0:45");
    const WidgetDemoDialogHost::Layout layout = mHost->JumpTimeLayout();
    mApp.miFastForwardTo = 0;
    const std::function<void()> endings[] = {
        [&] { Click(layout.cancel.mX + 5, layout.cancel.mY + 5); },
        [&] { Key(VK_ESCAPE); },
        [&] { Window().InjectMessage(Message{WM_CLOSE, 0, 0}); },
    };
    for (const auto& end : endings) {
        Window().InjectText("9:00");
        end();
        mApp.HandleDemoPlaybackKey('J');
        EXPECT_EQ(mApp.miFastForwardTo, 0);
        std::string stored;
        ASSERT_TRUE(store->ReadText("DemoJumpTime", stored));
        EXPECT_EQ(stored.c_str(), std::string("0:45"));
        ExpectClosed();
    }
}

} // namespace
} // namespace Lume
