#include "app/DemoDialogWidgets.h"

#include "app/LumeAppBase.h"
#include "common/TextEncoding.h"
#include "graphics/Font.h"
#include "platform/Clock.h"
#include "platform/KeyCodes.h"
#include "platform/Message.h"
#include "platform/Window.h"
#include "widgets/Dialog.h"
#include "widgets/DialogButton.h"
#include "widgets/DialogResultListener.h"
#include "widgets/EditWidget.h"
#include "widgets/ListListener.h"
#include "widgets/ListWidget.h"
#include "widgets/ScrollListener.h"
#include "widgets/ScrollbarWidget.h"
#include "widgets/SysFont.h"
#include "widgets/WidgetManager.h"

#include <algorithm>
#include <functional>

namespace Lume {

namespace {

constexpr int kDialogId = 1;
constexpr int kFieldId = 100;
// The dialogs' top left corner on the screen.
constexpr int kDialogX = 10;
constexpr int kDialogY = 10;
// The drawn box's frame around the client area, and the gap under the caption.
constexpr int kFrame = 16;
constexpr int kCaptionGap = 6;
// The list box sits this far inside the client area.
constexpr int kListInset = 10;
constexpr int kBarWidth = 16;
constexpr uint32_t kStepMs = 10;
// At most this many steps catch up at once after a stall.
constexpr int kMaxCatchUp = 10;
const char* const kDialogFace = "Tahoma";
constexpr int kDialogPoints = 8;

bool IsMouseMessage(uint32_t id)
{
    return id >= WM_MOUSEMOVE && id <= WM_MBUTTONDBLCLK;
}

bool IsInputMessage(uint32_t id)
{
    return IsMouseMessage(id) || id == WM_MOUSEWHEEL || id == WM_KEYDOWN || id == WM_KEYUP || id == WM_CHAR ||
           id == WM_SYSKEYDOWN || id == WM_SYSKEYUP || id == WM_SYSCHAR || id == WM_TIMER || id == WM_SETCURSOR;
}

// A widget manager of its own over the application's screen image, fed by the
// window until the dialog has its answer.
class ModalLoop {
public:
    explicit ModalLoop(LumeAppBase& app) : mApp(app), mManager(&app)
    {
        WidgetManager& main = *app.mpWidgetManager;
        mManager.mImage = main.mImage;
        mManager.Resize(main.mScreenRect, main.mMouseSourceRect);
    }
    ~ModalLoop()
    {
        mManager.RemoveAllWidgets(false, false);
        // The dialog drew over the frame: the application draws it all again.
        mApp.mpWidgetManager->MarkAllDirty();
    }

    WidgetManager& Manager() { return mManager; }
    void Finish() { mDone = true; }

    // Escape and a close request cancel, Return accepts; the window's close
    // request also goes back to the application.
    void Run(const std::function<void()>& accept, const std::function<void()>& cancel)
    {
        Platform::Clock& clock = Platform::GetClock();
        uint32_t last = clock.Ticks();
        mManager.MarkAllDirty();
        while (!mDone && !mApp.mbShutdown && mApp.mpWindow) {
            Message message;
            while (!mDone && mApp.mpWindow->PollMessage(message))
                Dispatch(message, accept, cancel);
            const uint32_t now = clock.Ticks();
            for (int steps = 0; now - last >= kStepMs && steps < kMaxCatchUp; ++steps) {
                mManager.UpdateFrame();
                last += kStepMs;
            }
            if (now - last >= kStepMs)
                last = now;
            if (mManager.mImage != nullptr && mManager.DrawScreen())
                mApp.PresentFrame(nullptr);
            if (!mDone)
                clock.Sleep(1);
        }
    }

private:
    void Dispatch(const Message& message, const std::function<void()>& accept, const std::function<void()>& cancel)
    {
        if (IsMouseMessage(message.id)) {
            DispatchMouse(message);
            return;
        }
        switch (message.id) {
        case WM_MOUSEWHEEL:
            mManager.MouseWheel(int(int8_t(uint8_t((int(int16_t(uint16_t(message.wParam >> 16))) / WHEEL_DELTA) & 0xFF))));
            return;
        case WM_KEYDOWN:
            if (message.wParam == VK_ESCAPE)
                cancel();
            else if (message.wParam == VK_RETURN)
                accept();
            else
                mManager.KeyDown(int(message.wParam));
            return;
        case WM_KEYUP:
            mManager.KeyUp(int(message.wParam));
            return;
        case WM_CHAR:
            // Return and Escape were taken as keys.
            if (message.wParam >= 32)
                mManager.KeyChar(char16_t(message.wParam));
            return;
        case WM_CLOSE:
            cancel();
            mApp.PostWindowMessage(message);
            return;
        default:
            // What the window says about itself waits for the application.
            if (!IsInputMessage(message.id))
                mApp.PostWindowMessage(message);
            return;
        }
    }

    void DispatchMouse(const Message& message)
    {
        int x = int(int16_t(uint16_t(uint32_t(message.lParam) & 0xFFFF)));
        int y = int(int16_t(uint16_t(uint32_t(message.lParam) >> 16)));
        mManager.MapMousePoint(x, y);
        mManager.MouseMove(x, y);
        switch (message.id) {
        case WM_LBUTTONDOWN:
            mManager.MouseDown(x, y, 1);
            break;
        case WM_LBUTTONDBLCLK:
            mManager.MouseDown(x, y, 2);
            break;
        case WM_RBUTTONDOWN:
            mManager.MouseDown(x, y, -1);
            break;
        case WM_RBUTTONDBLCLK:
            mManager.MouseDown(x, y, -2);
            break;
        case WM_MBUTTONDOWN:
            mManager.MouseDown(x, y, 3);
            break;
        case WM_LBUTTONUP:
            mManager.MouseUp(x, y, 1);
            break;
        case WM_RBUTTONUP:
            mManager.MouseUp(x, y, -1);
            break;
        case WM_MBUTTONUP:
            mManager.MouseUp(x, y, 3);
            break;
        default:
            break;
        }
    }

    LumeAppBase& mApp;
    WidgetManager mManager;
    bool mDone = false;
};

// Answers the line double-clicked.
class MarkerListener final : public ListListener {
public:
    explicit MarkerListener(ModalLoop& loop) : mLoop(loop) {}
    void ListItemClicked(int id, int row, int clicks) override
    {
        (void)id;
        if (clicks != 2)
            return;
        mAnswer = row;
        mLoop.Finish();
    }

    ModalLoop& mLoop;
    int mAnswer = -1;
};

// Ends the loop when a button of the dialog is released.
class ReleaseListener final : public DialogResultListener {
public:
    explicit ReleaseListener(ModalLoop& loop) : mLoop(loop) {}
    void DialogButtonPressed(int dialogId, int buttonId) override { (void)dialogId, (void)buttonId; }
    void DialogButtonReleased(int dialogId, int buttonId) override
    {
        (void)dialogId, (void)buttonId;
        mLoop.Finish();
    }

    ModalLoop& mLoop;
};

// The marker list slides sideways inside a clipping view: it is as wide as its
// widest line, and only the part inside the view takes the mouse.
class SideScrolledList final : public ListWidget {
public:
    using ListWidget::ListWidget;
    bool HitTest(int x, int y) override
    {
        if (mParent == nullptr)
            return true;
        const int viewX = x + int(mX);
        const int viewY = y + int(mY);
        return viewX >= 0 && viewX < int(mParent->mWidth) && viewY >= 0 && viewY < int(mParent->mHeight);
    }
};

// Moves the list to the horizontal bar's value, in pixels.
class SideScroller final : public ScrollListener {
public:
    explicit SideScroller(ListWidget& list) : mList(list) {}
    void ScrollPosition(int id, double value) override
    {
        (void)id;
        mList.Move(-float(value), mList.mY);
        mList.MarkDirty();
    }

    ListWidget& mList;
};

TRect<int> Relative(const TRect<int>& rect, const TRect<int>& dialog)
{
    return TRect<int>(rect.mX - dialog.mX, rect.mY - dialog.mY, rect.mWidth, rect.mHeight);
}

} // namespace

WidgetDemoDialogHost::WidgetDemoDialogHost(LumeAppBase& app)
    : mApp(app), mFont(std::make_unique<SysFont>(&app, kDialogFace, kDialogPoints, 0, false, false, false))
{
    // The average over the letters of both cases, as dialog units count it.
    const std::wstring letters = L"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
    mAverageCharWidth = (mFont->StringWidth(letters) / 26 + 1) / 2;
}

WidgetDemoDialogHost::~WidgetDemoDialogHost() = default;

int WidgetDemoDialogHost::UnitsX(int units)
{
    return units * mAverageCharWidth / 4;
}

int WidgetDemoDialogHost::UnitsY(int units)
{
    return units * mFont->GetHeight() / 8;
}

int WidgetDemoDialogHost::ClientTop()
{
    return kFrame + mFont->GetHeight() + kCaptionGap;
}

TRect<int> WidgetDemoDialogHost::DialogRect(int unitsWide, int unitsHigh)
{
    return TRect<int>(kDialogX, kDialogY, 2 * kFrame + UnitsX(unitsWide), ClientTop() + UnitsY(unitsHigh) + kFrame);
}

WidgetDemoDialogHost::Layout WidgetDemoDialogHost::MarkerListLayout()
{
    Layout layout;
    layout.dialog = DialogRect(200, 200);
    const int left = layout.dialog.mX + kFrame + kListInset;
    const int top = layout.dialog.mY + ClientTop() + kListInset;
    layout.field = TRect<int>(left, top, UnitsX(200) - 2 * kListInset, UnitsY(200) - 2 * kListInset);
    layout.view = TRect<int>(left, top, layout.field.mWidth - kBarWidth, layout.field.mHeight - kBarWidth);
    layout.sideBar = TRect<int>(left, top + layout.view.mHeight, layout.view.mWidth, kBarWidth);
    return layout;
}

WidgetDemoDialogHost::Layout WidgetDemoDialogHost::JumpTimeLayout()
{
    Layout layout;
    layout.dialog = DialogRect(200, 50);
    const int left = layout.dialog.mX + kFrame;
    const int top = layout.dialog.mY + ClientTop();
    layout.field = TRect<int>(left + UnitsX(5), top + UnitsY(5), UnitsX(190), UnitsY(15));
    layout.ok = TRect<int>(left + UnitsX(30), top + UnitsY(25), UnitsX(60), UnitsY(15));
    layout.cancel = TRect<int>(left + UnitsX(100), top + UnitsY(25), UnitsX(60), UnitsY(15));
    return layout;
}

int WidgetDemoDialogHost::ShowMarkerList(const DemoMarkerListModel& model)
{
    if (!mApp.mpWindow || !mApp.mpWidgetManager)
        return -1;
    const Layout layout = MarkerListLayout();
    ModalLoop loop(mApp);
    MarkerListener listener(loop);

    Dialog dialog(nullptr, nullptr, kDialogId, true, L"Marker List", L"", L"", 0);
    dialog.SetHeaderFont(mFont.get());
    dialog.SetTextFont(mFont.get());
    dialog.mContentInsets.mTop = kFrame;
    dialog.PlaceDialog(layout.dialog.mX, layout.dialog.mY, layout.dialog.mWidth, layout.dialog.mHeight);

    // The view with the list and both bars are the dialog's children, so they
    // follow a drag. The list's horizontal extent is its widest line (with the
    // list's own margins) plus an average character; a longer line than the
    // view scrolls into it by the bar under it.
    const TRect<int> field = Relative(layout.field, layout.dialog);
    const TRect<int> viewRect = Relative(layout.view, layout.dialog);
    const TRect<int> sideRect = Relative(layout.sideBar, layout.dialog);
    Widget view;
    view.Resize(viewRect.mX, viewRect.mY, viewRect.mWidth, viewRect.mHeight);
    SideScrolledList list(kFieldId, mFont.get(), &listener);
    ScrollbarWidget bar(kFieldId, &list);
    list.mScrollbar = &bar;
    for (const DemoMarkerLine& line : model.Lines())
        list.AddLine(line.text, false);
    list.Resize(0, 0, std::max(viewRect.mWidth, list.GetOptimalWidth() + mAverageCharWidth), viewRect.mHeight);
    bar.PlaceScrollbar(field.mX + viewRect.mWidth, field.mY, kBarWidth, viewRect.mHeight);
    SideScroller sideScroller(list);
    ScrollbarWidget sideBar(kFieldId, &sideScroller);
    sideBar.SetHorizontal(true);
    sideBar.PlaceScrollbar(sideRect.mX, sideRect.mY, sideRect.mWidth, sideRect.mHeight);
    sideBar.SetMaxValue(double(list.mWidth));
    sideBar.SetPageSize(double(viewRect.mWidth));
    view.AddWidget(&list);
    dialog.AddWidget(&view);
    dialog.AddWidget(&bar);
    dialog.AddWidget(&sideBar);

    loop.Manager().AddWidget(&dialog);
    loop.Manager().PushModalWidget(&dialog);
    loop.Run([] {}, [&loop] { loop.Finish(); });
    view.RemoveAllWidgets(false, false);
    dialog.RemoveAllWidgets(false, false);
    loop.Manager().RemoveWidget(&dialog);
    return listener.mAnswer;
}

bool WidgetDemoDialogHost::ShowJumpTime(const DemoJumpTimeModel& model, std::string& text)
{
    if (!mApp.mpWindow || !mApp.mpWidgetManager)
        return false;
    const Layout layout = JumpTimeLayout();
    ModalLoop loop(mApp);

    Dialog dialog(nullptr, nullptr, kDialogId, true, L"Jump To Time", L"", L"", 2);
    dialog.SetHeaderFont(mFont.get());
    dialog.SetTextFont(mFont.get());
    dialog.SetButtonFont(mFont.get());
    ReleaseListener released(loop);
    dialog.mDialogListener = &released;
    // Insets that make the dialog's own button layout the box's, also when dragged.
    dialog.mContentInsets.mTop = kFrame;
    dialog.mContentInsets.mLeft = layout.ok.mX - layout.dialog.mX;
    dialog.mButtonHorzSpacing = layout.cancel.mX - layout.ok.mX - layout.ok.mWidth;
    dialog.mContentInsets.mRight =
        layout.dialog.mWidth - dialog.mContentInsets.mLeft - dialog.mButtonHorzSpacing - 2 * layout.ok.mWidth;
    dialog.mButtonHeight = layout.ok.mHeight;
    dialog.mContentInsets.mBottom = layout.dialog.mY + layout.dialog.mHeight - layout.ok.mY - layout.ok.mHeight;
    dialog.PlaceDialog(layout.dialog.mX, layout.dialog.mY, layout.dialog.mWidth, layout.dialog.mHeight);

    const TRect<int> field = Relative(layout.field, layout.dialog);
    EditWidget edit(kFieldId, nullptr);
    edit.SetFont(mFont.get());
    edit.Resize(field);
    // The stored text, selected, so typing replaces it.
    edit.SetText(Utf8ToWide(model.InitialText()));
    dialog.AddWidget(&edit);

    loop.Manager().AddWidget(&dialog);
    loop.Manager().PushModalWidget(&dialog);
    loop.Manager().SetFocus(&edit);
    bool accepted = false;
    loop.Run(
        [&] {
            accepted = true;
            loop.Finish();
        },
        [&loop] { loop.Finish(); });
    // The buttons answer through the dialog's result.
    dialog.RemoveAllWidgets(false, false);
    loop.Manager().RemoveWidget(&dialog);
    if (dialog.mResult == Dialog::kFirstButtonId)
        accepted = true;
    if (accepted)
        text = WideToUtf8(edit.GetText());
    return accepted;
}

} // namespace Lume
