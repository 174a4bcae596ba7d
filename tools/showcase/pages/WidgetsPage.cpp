/*
 * Builds a scene of overlapping panels with boxes inside, feeds it scripted mouse and key input
 * through a widget manager, and returns the image the manager drew. The scene owns the widgets,
 * while panels and manager work with raw pointers to them, so the scene must be taken out of the
 * manager before it is destroyed. Input changes the state flags of the boxes, their handlers mark
 * them dirty, and the next drawing turns the flags into colours.
 */
#include "WidgetsPage.h"
#include "WidgetScript.h"

#include "graphics/Color.h"
#include "graphics/Graphics.h"
#include "widgets/Widget.h"
#include "widgets/WidgetManager.h"

#include <algorithm>
#include <functional>

namespace Lume::Showcase {

namespace {

constexpr uint32_t kBackground = 0xFF1C2028;
constexpr int kKeyTab = 9;

void FillRect(Graphics* g, uint32_t color, int x, int y, int width, int height)
{
    g->SetColor(Color(color));
    g->FillRect(x, y, width, height);
}

// The strips lie inside the given size. For 140 x 90 and thickness 4, the bottom strip starts at y
// = 86 and the right one at x = 136.
void Frame(Graphics* g, uint32_t color, int width, int height, int thickness)
{
    FillRect(g, color, 0, 0, width, thickness);
    FillRect(g, color, 0, height - thickness, width, thickness);
    FillRect(g, color, 0, 0, thickness, height);
    FillRect(g, color, width - thickness, 0, thickness, height);
}

// A box that paints its state: disabled, down, over, and a light frame while focused.
class StateBox final : public Widget {
public:
    StateBox(uint32_t color, int x, int y, int width, int height, int zOrder) : mColor(color)
    {
        Resize(float(x), float(y), width, height);
        mZOrder = zOrder;
    }

    void Draw(Graphics* g) override
    {
        // The first state that holds wins: disabled hides down, and down hides over. A box both
        // pressed and hovered therefore paints kBoxDownColor.
        uint32_t fill = mColor;
        if (mDisabled)
            fill = kBoxDisabledColor;
        else if (mIsDown)
            fill = kBoxDownColor;
        else if (mIsOver)
            fill = kBoxOverColor;
        FillRect(g, fill, 0, 0, mWidth, mHeight);
        if (mHasFocus)
            Frame(g, kBoxFocusBorderColor, mWidth, mHeight, 4);
        else
            Frame(g, 0xFF101010, mWidth, mHeight, 1);
    }
    // The handlers only ask for a repaint; Draw reads the flags afresh. Press and focus changes
    // also go on to the Widget base first, whereas enter, leave and release do not.
    void MouseEnter() override { MarkDirty(); }
    void MouseLeave() override { MarkDirty(); }
    void MouseDown(int x, int y, int button, int clicks) override
    {
        Widget::MouseDown(x, y, button, clicks);
        MarkDirty();
    }
    void MouseUp(int, int, int, int) override { MarkDirty(); }
    void GotFocus() override
    {
        Widget::GotFocus();
        MarkDirty();
    }
    void LostFocus() override
    {
        Widget::LostFocus();
        MarkDirty();
    }

private:
    uint32_t mColor;
};

// A framed panel; one of them also draws a deferred overlay that ends up over everything.
class BoxPanel final : public Widget {
public:
    BoxPanel(uint32_t color, int x, int y, int width, int height, int zOrder) : mColor(color)
    {
        Resize(float(x), float(y), width, height);
        mZOrder = zOrder;
    }

    void Draw(Graphics* g) override
    {
        FillRect(g, mColor, 0, 0, mWidth, mHeight);
        Frame(g, 0xFFC8D0E0, mWidth, mHeight, 2);
        // Only requests the overlay; DrawOverlay paints it later, after widgets that would
        // otherwise cover it.
        if (mHasOverlay)
            DeferOverlay(1);
    }
    void DrawOverlay(Graphics* g) override
    {
        // The black copy, shifted by 4 pixels, goes first so that only its right and bottom edges
        // show as a shadow. The overlay ends at x = 530 and y = 310, outside its own 420 x 300
        // panel.
        FillRect(g, 0xFF000000, kOverlayX + 4, kOverlayY + 4, kOverlayWidth, kOverlayHeight);
        FillRect(g, kOverlayColor, kOverlayX, kOverlayY, kOverlayWidth, kOverlayHeight);
    }

    static constexpr int kOverlayX = 330;
    static constexpr int kOverlayY = 250;
    static constexpr int kOverlayWidth = 200;
    static constexpr int kOverlayHeight = 60;
    bool mHasOverlay = false;

private:
    uint32_t mColor;
};

// A point a quarter of the way into the widget, clear of what overlaps its lower right.
TPoint<int> ProbePoint(const Widget* widget)
{
    const TPoint<int> position = widget->GetAbsPos();
    return TPoint<int>(position.mX + widget->mWidth / 4, position.mY + widget->mHeight / 4);
}

} // namespace

WidgetsScene::WidgetsScene()
{
    // The vectors own the widgets; the lambdas return plain pointers for further set-up, valid as
    // long as the scene lives.
    auto addPanel = [this](uint32_t color, int x, int y, int zOrder) {
        mPanels.push_back(std::make_unique<BoxPanel>(color, x, y, 420, 300, zOrder));
        return static_cast<BoxPanel*>(mPanels.back().get());
    };
    auto addBox = [this](Widget* panel, uint32_t color, int x, int y, int zOrder) {
        mBoxes.push_back(std::make_unique<StateBox>(color, x, y, 140, 90, zOrder));
        panel->AddWidget(mBoxes.back().get());
        return mBoxes.back().get();
    };

    BoxPanel* left = addPanel(0xFF34507A, 40, 60, 0);
    // This box and the next overlap. The z-order, not the order of adding, puts the first one on
    // top.
    addBox(left, 0xFF5A8ED0, 20, 40, 1);
    addBox(left, 0xFF3A6EB0, 100, 90, 0);
    mBoxBelowModal = addBox(left, 0xFF60A0E0, 260, 40, 0);
    mDisabledBox = addBox(left, 0xFF4080C0, 40, 170, 2);
    mDisabledBox->SetDisabled(true);

    BoxPanel* middle = addPanel(0xFF3A6A44, 300, 200, 0);
    addBox(middle, 0xFF60B070, 20, 180, 2);
    addBox(middle, 0xFF489058, 90, 150, 0);
    addBox(middle, 0xFF70C080, 250, 30, 1);
    middle->mHasOverlay = true;
    // Marks itself dirty every step, so its overlay is drawn again over what lies above it.
    middle->mWidgetFlagsMod.mAddFlags = WF_MARK_DIRTY;

    BoxPanel* modal = addPanel(0xFF6A4A7A, 60, 420, 1);
    // Replaces the 420 x 300 that addPanel gives with 380 x 240, so the panel ends at (440, 660).
    modal->Resize(60.0f, 420.0f, 380, 240);
    addBox(modal, 0xFFA070C0, 20, 30, 0);
    mModalPanel = modal;

    // Above the modal panel: its boxes keep the mouse and the focus.
    BoxPanel* right = addPanel(0xFF7A5A34, 560, 340, 2);
    mPressedBox = addBox(right, 0xFFC09050, 30, 40, 0);
    mTabbedBox = addBox(right, 0xFFD0A060, 200, 40, 1);
    addBox(right, 0xFFB08040, 120, 170, 0);
    mPressedBox->mWantsFocus = true;
    // The link runs one way, from the pressed box to this one; it is what the script's Tab key
    // follows.
    mPressedBox->mTabNext = mTabbedBox;

    // Works out to (810, 480), which lies on the right panel but on none of its boxes. The 300 and
    // 200 repeat the middle panel's position and must change with it.
    mOverlayPoint = TPoint<int>(300 + BoxPanel::kOverlayX + BoxPanel::kOverlayWidth - 20,
                                200 + BoxPanel::kOverlayY + BoxPanel::kOverlayHeight / 2);
}

WidgetsScene::~WidgetsScene()
{
    // Boxes first: their panels must not be gone when they leave them.
    mBoxes.clear();
    mPanels.clear();
}

void WidgetsScene::AddTo(WidgetManager& manager)
{
    // Only panels are added here; the boxes already hang below them from the constructor.
    for (const std::unique_ptr<Widget>& panel : mPanels)
        manager.AddWidget(panel.get());
}

void WidgetsScene::RemoveFrom(WidgetManager& manager)
{
    // Ends the modal state first, so the manager does not keep a removed panel as its modal one.
    manager.PopModalWidget(mModalPanel);
    for (const std::unique_ptr<Widget>& panel : mPanels)
        manager.RemoveWidget(panel.get());
}

std::unique_ptr<MemoryImage> RenderWidgetsPage()
{
    auto screen = std::make_unique<MemoryImage>(nullptr);
    screen->Create(kWidgetsPageWidth, kWidgetsPageHeight);
    std::fill_n(screen->GetBits(), kWidgetsPageWidth * kWidgetsPageHeight, kBackground);
    screen->BitsChanged();

    WidgetManager manager(nullptr);
    manager.mImage = screen.get();
    const TRect<int> area(0, 0, kWidgetsPageWidth, kWidgetsPageHeight);
    manager.Resize(area, area);
    WidgetsScene scene;
    scene.AddTo(manager);

    const TPoint<int> pressed = ProbePoint(scene.mPressedBox);
    const TPoint<int> below = ProbePoint(scene.mBoxBelowModal);
    // Times must not decrease, since RunScript only moves forward. The press at 100 has no
    // matching release, so the move at 200, to a point left of the right panel, is a drag. The
    // point used at 400 is not covered by another panel, so only the modal state can keep the
    // mouse from that box. The empty step at 500 just lets ten more updates run.
    const ScriptStep script[] = {
        {0, [&](WidgetManager& m) { Mouse(m, pressed.mX, pressed.mY); }},
        {100, [&](WidgetManager& m) { Mouse(m, pressed.mX, pressed.mY, 1); }},
        {150,
         [&](WidgetManager& m) {
             m.KeyDown(kKeyTab);
             m.KeyUp(kKeyTab);
         }},
        {200, [&](WidgetManager& m) { Mouse(m, pressed.mX - 120, pressed.mY - 60); }},
        {300, [&](WidgetManager& m) { m.PushModalWidget(scene.mModalPanel); }},
        {400, [&](WidgetManager& m) { Mouse(m, below.mX, below.mY); }},
        {500, [](WidgetManager&) {}},
    };
    RunScript(manager, script);

    // Lets go of the button the script still holds. This comes after the last drawing, so the
    // returned picture keeps the pressed state's effects.
    manager.ReleaseMouseButtons();
    scene.RemoveFrom(manager);
    // The image leaves with the caller, so the manager must not keep a pointer to it while it is
    // torn down.
    manager.mImage = nullptr;
    return screen;
}

} // namespace Lume::Showcase
