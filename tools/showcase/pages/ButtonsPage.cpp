/*
 * Renders a fixed page of widgets into a memory image, with a scripted mouse in place of a user's.
 * Faces, digit strip and widgets are built first, then shared out among several Stage objects that
 * all target the same image. Each stage has its mouse moved and is stepped, then all are drawn in
 * list order, and captions and pointers go on top. Results are copied out partly before the stages
 * end and partly after. Whatever a stage borrows must be declared before it, because its
 * destructor still reaches the widgets.
 */
#include "ButtonsPage.h"

#include "graphics/Color.h"
#include "graphics/Graphics.h"
#include "widgets/ButtonEx.h"
#include "widgets/ButtonWidget.h"
#include "widgets/CursorTooltip.h"
#include "widgets/SysFont.h"
#include "widgets/WidgetManager.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

namespace Lume::Showcase {

namespace {

constexpr uint32_t kCaptionColor = 0xFFE0E6F0;
constexpr uint32_t kNoteColor = 0xFFA8B0C0;
// Flag bits for the first argument of Layout. They are joined with |, so one call can give a
// horizontal and a vertical rule together.
constexpr int kLayoutCentreX = 1 << 20;
constexpr int kLayoutCentreY = 1 << 21;
constexpr int kLayoutRightOf = 1 << 10;
constexpr int kLayoutLeftOf = 1 << 11;
constexpr int kLayoutBelow = 1 << 9;
constexpr int kLayoutAlignLeft = 1 << 12;
constexpr int kLayoutAlignTop = 1 << 14;

// Adds amount to the three colour bytes and keeps alpha. Each sum stops at 255, so a bright
// channel can't carry into its neighbour: 0xFF58A8F0 with 70 gives 158, 238 and 310 cut to 255,
// which is 0xFF9EEEFF.
uint32_t Lighter(uint32_t argb, int amount)
{
    uint32_t result = argb & 0xFF000000;
    for (int shift = 0; shift <= 16; shift += 8)
        result |= uint32_t(std::min(255, int((argb >> shift) & 0xFF) + amount)) << shift;
    return result;
}

// A rounded face: a two-pixel lighter rim around the fill, clear outside the corners.
std::unique_ptr<MemoryImage> MakeFace(int width, int height, uint32_t fill)
{
    auto image = std::make_unique<MemoryImage>(nullptr);
    image->Create(width, height);
    uint32_t* bits = image->GetBits();
    const int radius = 7;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            // Distance past the rounded corner's circle, when in a corner square.
            const int cx = x < radius ? radius - x : x >= width - radius ? x - (width - radius - 1) : 0;
            // Both offsets run from 1 to 7 in the corner bands and are 0 between them. In a 120
            // wide face x = 0 and x = 119 both give 7, so the two sides mirror each other.
            const int cy = y < radius ? radius - y : y >= height - radius ? y - (height - radius - 1) : 0;
            const int d2 = cx * cx + cy * cy;
            uint32_t pixel = 0;
            // Halfway along a side one offset is 7 and the other 0, so 49 <= 49 keeps the pixel.
            // At the very corner 49 + 49 = 98 leaves it clear.
            if (d2 <= radius * radius) {
                // The four edge tests make the rim along the sides. The last one bends it round
                // the corners, where d2 above 25 means the outer two pixels of the radius.
                const bool rim =
                    x < 2 || y < 2 || x >= width - 2 || y >= height - 2 || d2 > (radius - 2) * (radius - 2);
                pixel = rim ? Lighter(fill, 70) : fill;
            }
            bits[size_t(y) * size_t(width) + size_t(x)] = pixel;
        }
    image->BitsChanged();
    return image;
}

// A disc of the colour, clear around it: the alpha-masked button's face and mask.
std::unique_ptr<MemoryImage> MakeDisc(int size, uint32_t fill)
{
    auto image = std::make_unique<MemoryImage>(nullptr);
    image->Create(size, size);
    uint32_t* bits = image->GetBits();
    // For an even size the centre falls between two pixels: 64 gives 31.5, with columns 0 and 63
    // equally far from it.
    const float centre = float(size - 1) * 0.5f;
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            const float distance = std::hypot(float(x) - centre, float(y) - centre);
            uint32_t pixel = 0;
            // Pixels beyond the radius keep the value 0, fully clear, which the masked button's
            // alpha hit test depends on.
            if (distance <= centre)
                pixel = distance > centre - 3.0f ? Lighter(fill, 70) : fill;
            bits[size_t(y) * size_t(size) + size_t(x)] = pixel;
        }
    image->BitsChanged();
    return image;
}

// The ten digits in equal cells, drawn with a system font.
std::unique_ptr<MemoryImage> MakeDigitStrip(int cellWidth, int cellHeight)
{
    auto strip = std::make_unique<MemoryImage>(nullptr);
    strip->Create(cellWidth * 10, cellHeight);
    Graphics g(strip.get());
    SysFont font("Tahoma", 12, true);
    g.SetFont(&font);
    for (int digit = 0; digit < 10; ++digit) {
        const int x = digit * cellWidth;
        g.SetColor(Color(Lighter(kDigitCellColor, 60)));
        g.FillRect(x, 0, cellWidth, cellHeight);
        g.SetColor(Color(kDigitCellColor));
        g.FillRect(x + 1, 1, cellWidth - 2, cellHeight - 2);
        const std::wstring text(1, wchar_t(L'0' + digit));
        g.SetColor(Color(0xFFFFE080));
        // The y given to DrawString is the baseline. Half of ascent minus descent below the cell's
        // middle leaves equal space above and below the line of text.
        g.DrawString(text, x + (cellWidth - font.StringWidth(text)) / 2,
                     (cellHeight + font.GetAscent() - font.GetDescent()) / 2);
    }
    return strip;
}

// The stand-in for the game's cursor tooltip: a pale box with the text, shown
// just below and right of the mouse.
class TooltipBox final : public Widget, public CursorTooltip {
public:
    TooltipBox() : mFont("Tahoma", 9) { mVisible = false; }

    void SetText(const std::wstring& text) override
    {
        mText = text;
        // Leaves 6 pixels at each side and 4 above and below, matching the offsets in Draw. The
        // position is kept, as Show sets it.
        Resize(mX, mY, mFont.StringWidth(text) + 12, mFont.GetHeight() + 8);
    }
    // The duration is ignored, so the box stays until Hide. The position is taken from the
    // manager's last mouse point at the time of the call; without a manager the box appears where
    // it already was.
    void Show(double seconds) override
    {
        (void)seconds;
        if (mWidgetManager != nullptr)
            Move(float(mWidgetManager->mLastMouseX + 12), float(mWidgetManager->mLastMouseY + 22));
        SetVisible(true);
    }
    void Hide(bool fade) override
    {
        (void)fade;
        SetVisible(false);
    }
    void Draw(Graphics* g) override
    {
        g->SetColor(Color(0xFF202020));
        g->FillRect(0, 0, mWidth, mHeight);
        g->SetColor(Color(kTooltipColor));
        g->FillRect(1, 1, mWidth - 2, mHeight - 2);
        g->SetFont(&mFont);
        g->SetColor(Color(0xFF202020));
        g->DrawString(mText, 6, 4 + mFont.GetAscent());
    }

private:
    SysFont mFont;
    std::wstring mText;
};

// Hands out the same box on each call. A stage also holds that box as a plain pointer, so this
// owner has to outlive the stage.
class TooltipOwner final : public CursorTooltipOwner {
public:
    std::shared_ptr<CursorTooltip> GetCursorTooltip() override { return mTooltip; }
    std::shared_ptr<TooltipBox> mTooltip = std::make_shared<TooltipBox>();
};

class Panel final : public Widget {
public:
    void Draw(Graphics* g) override
    {
        g->SetColor(Color(0xFF8090A8));
        g->FillRect(0, 0, mWidth, mHeight);
        g->SetColor(Color(0xFF2A303C));
        g->FillRect(1, 1, mWidth - 2, mHeight - 2);
    }
};

class TitleLine final : public Widget {
public:
    TitleLine() : mFont("Tahoma", 16, true) {}
    void Draw(Graphics* g) override
    {
        g->SetFont(&mFont);
        WriteCenteredLine(g, 32, L"Buttons, tooltips and text", Color(0xFFFFFFFF), Color(0xFF000000),
                          TPoint<int>(2, 2));
    }

private:
    SysFont mFont;
};

// Borrows its strip, which has to be set before the first draw and stay alive as long as the
// widget is drawn.
class DigitNumber final : public Widget {
public:
    void Draw(Graphics* g) override { WriteNumberFromStrip(g, mNumber, 0, 0, mStrip, mSpacing); }
    Image* mStrip = nullptr;
    int mNumber = 0;
    int mSpacing = 0;
};

// One widget manager with its own scripted mouse, so that several buttons can
// be hovered or held at once; all stages draw into the one page.
class Stage {
public:
    explicit Stage(MemoryImage* screen) : mManager(nullptr)
    {
        const TRect<int> area(0, 0, kButtonsPageWidth, kButtonsPageHeight);
        mManager.Resize(area, area);
        mManager.mImage = screen;
    }
    // Held buttons are let go while their widgets are still attached. Then each widget is
    // unlinked, because the widgets outlive the manager and must not keep pointing at it. The
    // borrowed image is detached last.
    ~Stage()
    {
        mManager.ReleaseMouseButtons();
        for (Widget* widget : mWidgets)
            mManager.RemoveWidget(widget);
        mManager.mImage = nullptr;
    }
    // A copy would hold the same widget pointers and remove them a second time.
    Stage(const Stage&) = delete;
    Stage& operator=(const Stage&) = delete;

    void Add(Widget* widget)
    {
        mManager.AddWidget(widget);
        mWidgets.push_back(widget);
    }
    void MoveTo(int x, int y)
    {
        mManager.MouseMove(x, y);
        mMouse = TPoint<int>(x, y);
        mHasMouse = true;
    }
    // Lands on the point of the last MoveTo, so that has to come first. No release is scripted:
    // the button stays down until the destructor lets go.
    void Press() { mManager.MouseDown(mMouse.mX, mMouse.mY, 1); }
    void Steps(int count)
    {
        for (int i = 0; i < count; ++i)
            mManager.UpdateFrame();
    }

    WidgetManager mManager;
    TPoint<int> mMouse;
    bool mHasMouse = false;

private:
    std::vector<Widget*> mWidgets;
};

// A point near the button's right end whose pointer stays inside the button,
// clear of the label's middle and the bevel.
TPoint<int> MousePoint(const TRect<int>& rect)
{
    // A 110 by 28 button at (145, 78) gives (240, 87). The shape from DrawPointer reaches 11 right
    // and 15 down, to 251 and 102, short of the button's edges at 255 and 106.
    return TPoint<int>(rect.mX + rect.mWidth - 15, rect.mY + 9);
}

void DrawPointer(Graphics& g, const TPoint<int>& at)
{
    const TPoint<int> outline[] = {{at.mX, at.mY}, {at.mX, at.mY + 15}, {at.mX + 11, at.mY + 11}};
    const TPoint<int> inside[] = {{at.mX + 1, at.mY + 3}, {at.mX + 1, at.mY + 12}, {at.mX + 8, at.mY + 10}};
    g.SetColor(Color(0xFF000000));
    g.PolyFill(outline, 3, true);
    g.SetColor(Color(0xFFFFFFFF));
    g.PolyFill(inside, 3, true);
}

std::unique_ptr<ButtonWidget> MakeBevel(int id, const wchar_t* label, const TRect<int>& rect)
{
    auto button = std::make_unique<ButtonWidget>(id, nullptr);
    button->mLabel = label;
    button->ResizeButton(rect.mX, rect.mY, rect.mWidth, rect.mHeight);
    button->SetColor(ButtonWidget::COLOR_LABEL_HILITE, Color(kHoverLabelColor));
    return button;
}

// Takes the absolute position, so that a button inside the panel is reported in page coordinates
// and not relative to the panel.
TRect<int> RectOf(const Widget& widget)
{
    const TPoint<int> position = widget.GetAbsPos();
    return TRect<int>(position.mX, position.mY, widget.mWidth, widget.mHeight);
}

} // namespace

std::unique_ptr<MemoryImage> RenderButtonsPage(ButtonsPageInfo* info)
{
    ButtonsPageInfo local;
    // Without info the results go to a local that is thrown away, so the code below needs no null
    // tests.
    ButtonsPageInfo& out = info != nullptr ? *info : local;

    auto screen = std::make_unique<MemoryImage>(nullptr);
    screen->Create(kButtonsPageWidth, kButtonsPageHeight);
    std::fill_n(screen->GetBits(), kButtonsPageWidth * kButtonsPageHeight, kButtonsBackground);
    screen->BitsChanged();

    // Faces, the strip and the widgets outlive the stages, which unlink them.
    const std::unique_ptr<MemoryImage> faceNormal = MakeFace(120, 36, kFaceNormalColor);
    const std::unique_ptr<MemoryImage> faceOver = MakeFace(120, 36, kFaceOverColor);
    const std::unique_ptr<MemoryImage> faceDown = MakeFace(120, 36, kFaceDownColor);
    const std::unique_ptr<MemoryImage> discNormal = MakeDisc(64, kFaceNormalColor);
    const std::unique_ptr<MemoryImage> discOver = MakeDisc(64, kFaceOverColor);
    const std::unique_ptr<MemoryImage> strip = MakeDigitStrip(18, 26);
    SysFont imageLabelFont("Tahoma", 10, true);

    TitleLine title;
    title.Resize(0.0f, 0.0f, kButtonsPageWidth, 48);

    const int bevelY = 78;
    const TRect<int> bevelRects[5] = {{20, bevelY, 110, 28},
                                      {145, bevelY, 110, 28},
                                      {270, bevelY, 110, 28},
                                      {395, bevelY, 110, 28},
                                      {520, bevelY, 110, 28}};
    std::unique_ptr<ButtonWidget> rest = MakeBevel(1, L"At rest", bevelRects[0]);
    std::unique_ptr<ButtonWidget> hovered = MakeBevel(2, L"Hovered", bevelRects[1]);
    std::unique_ptr<ButtonWidget> pressed = MakeBevel(3, L"Pressed", bevelRects[2]);
    std::unique_ptr<ButtonWidget> disabled = MakeBevel(4, L"Disabled", bevelRects[3]);
    std::unique_ptr<ButtonWidget> inverted = MakeBevel(5, L"Inverted", bevelRects[4]);
    disabled->SetDisabled(true);
    // Both label colours get the same grey, replacing the hover colour MakeBevel has just set.
    disabled->SetColor(ButtonWidget::COLOR_LABEL, Color(0xFF909090));
    disabled->SetColor(ButtonWidget::COLOR_LABEL_HILITE, Color(0xFF909090));
    inverted->mInverted = true;

    const int imageY = 160;
    // All four buttons share these faces and the font by pointer, so those are declared ahead of
    // the buttons.
    auto makeImageButton = [&](int id, const wchar_t* label, int x) {
        auto button = std::make_unique<ButtonWidget>(id, nullptr);
        button->mLabel = label;
        button->SetImages(faceNormal.get(), faceOver.get(), faceDown.get());
        button->ResizeButton(x, imageY, 120, 36);
        button->SetFont(&imageLabelFont);
        button->SetColor(ButtonWidget::COLOR_LABEL, Color(0xFFFFFFFF));
        button->SetColor(ButtonWidget::COLOR_LABEL_HILITE, Color(0xFFFFFF80));
        return button;
    };
    std::unique_ptr<ButtonWidget> imageNormal = makeImageButton(10, L"Normal", 20);
    std::unique_ptr<ButtonWidget> imageOver = makeImageButton(11, L"Over", 160);
    std::unique_ptr<ButtonWidget> imageDown = makeImageButton(12, L"Down", 300);
    std::unique_ptr<ButtonWidget> imageFading = makeImageButton(13, L"Fading", 440);
    // Step of the over picture's alpha per update. The four updates after the mouse leaves take
    // off 4 * 0.125 = 0.5, the half-run fade the script wants.
    imageFading->mOverAlphaSpeed = 0.125;
    auto masked = std::make_unique<ButtonWidget>(14, nullptr);
    masked->SetImages(discNormal.get(), discOver.get(), nullptr);
    // Raised by 14 to share the row's middle line: 160 + 18 and 146 + 32 are both 178.
    masked->ResizeButton(600, imageY - 14, 64, 64);
    masked->SetAlphaHitTest(true);

    const TRect<int> callbackRect(20, 270, 170, 30);
    TooltipOwner tooltipOwner;
    auto callback = std::make_unique<ButtonEx>(20, nullptr);
    callback->mLabel = L"Open the map";
    callback->ResizeButton(callbackRect.mX, callbackRect.mY, callbackRect.mWidth, callbackRect.mHeight);
    callback->SetColor(ButtonWidget::COLOR_LABEL_HILITE, Color(kHoverLabelColor));
    callback->SetOwnerScene(&tooltipOwner);
    callback->SetTooltipText(L"Shows the places you have found");

    Panel panel;
    panel.Resize(400.0f, 262.0f, 380, 130);
    auto centred = MakeBevel(30, L"Centred", TRect<int>(0, 0, 100, 26));
    auto rightOf = MakeBevel(31, L"Right of", TRect<int>(0, 0, 100, 26));
    auto leftOf = MakeBevel(32, L"Left of", TRect<int>(0, 0, 100, 26));
    auto below = MakeBevel(33, L"Below", TRect<int>(0, 0, 100, 26));
    for (ButtonWidget* button : {centred.get(), rightOf.get(), leftOf.get(), below.get()})
        panel.AddWidget(button);
    // Centred goes first because the other three take their places from it. The offsets are
    // signed: 12 moves one button away to the right, -12 moves one away to the left, and 10 drops
    // the last one below.
    centred->Layout(kLayoutCentreX | kLayoutCentreY, &panel, 0, 0, 0, 0);
    rightOf->Layout(kLayoutRightOf | kLayoutAlignTop, centred.get(), 12, 0, 0, 0);
    leftOf->Layout(kLayoutLeftOf | kLayoutAlignTop, centred.get(), -12, 0, 0, 0);
    below->Layout(kLayoutBelow | kLayoutAlignLeft, centred.get(), 0, 10, 0, 0);
    for (ButtonWidget* button : {centred.get(), rightOf.get(), leftOf.get(), below.get()})
        button->SetHitRect(TRect<int>(0, 0, button->mWidth, button->mHeight));

    DigitNumber number;
    number.mStrip = strip.get();
    number.mNumber = 40721;
    number.mSpacing = 3;
    // The number has five digits, each taking an 18 pixel cell and 3 of spacing, so the widget is
    // 105 wide.
    number.Resize(20.0f, 400.0f, 5 * (18 + 3), 26);

    {
        Stage still(screen.get());
        for (Widget* widget :
             std::initializer_list<Widget*>{&title, rest.get(), disabled.get(), inverted.get(),
                                            imageNormal.get(), masked.get(), &panel, &number})
            still.Add(widget);
        Stage hover(screen.get());
        hover.Add(hovered.get());
        Stage press(screen.get());
        press.Add(pressed.get());
        Stage imageHover(screen.get());
        imageHover.Add(imageOver.get());
        Stage imagePress(screen.get());
        imagePress.Add(imageDown.get());
        Stage fade(screen.get());
        fade.Add(imageFading.get());
        Stage tooltip(screen.get());
        tooltip.Add(callback.get());
        // The box joins the button's manager so that Show can read that mouse. From (175, 279) it
        // goes to (187, 301), just under the button's bottom edge at 300.
        tooltip.Add(tooltipOwner.mTooltip.get());
        std::vector<Stage*> stages = {&still, &hover, &press, &imageHover, &imagePress, &fade, &tooltip};

        // The script: hovers, presses held down, a fade half run, a clear corner.
        hover.MoveTo(MousePoint(bevelRects[1]).mX, MousePoint(bevelRects[1]).mY);
        press.MoveTo(MousePoint(bevelRects[2]).mX, MousePoint(bevelRects[2]).mY);
        press.Press();
        imageHover.MoveTo(MousePoint(RectOf(*imageOver)).mX, MousePoint(RectOf(*imageOver)).mY);
        imagePress.MoveTo(MousePoint(RectOf(*imageDown)).mX, MousePoint(RectOf(*imageDown)).mY);
        imagePress.Press();
        fade.MoveTo(MousePoint(RectOf(*imageFading)).mX, MousePoint(RectOf(*imageFading)).mY);
        fade.Steps(3);
        // This is y = 220, below the button's bottom edge at 196, so the move ends the hover and
        // lets the fade begin.
        fade.MoveTo(imageFading->GetAbsPos().mX + 60, imageY + 60);
        fade.Steps(4);
        // Inside the button's rectangle but on a clear pixel: hypot(27.5, 27.5) is about 38.9 from
        // the disc's centre, and the radius is 31.5.
        still.MoveTo(int(masked->mX) + 4, int(masked->mY) + 4);
        tooltip.MoveTo(MousePoint(callbackRect).mX, MousePoint(callbackRect).mY);
        // The fade has had its steps already. Ten more at 0.125 would take off 1.25 and run it to
        // the end.
        for (Stage* stage : stages)
            if (stage != &fade)
                stage->Steps(10);

        Graphics g(screen.get());
        for (Stage* stage : stages)
            stage->mManager.DrawWidgetsTo(&g);

        // Read while the stages still exist, since their destructors release the mouse and detach
        // the widgets.
        out.fadingOverAlpha = imageFading->mOverAlpha;
        out.maskedIsOver = masked->mIsOver;
        out.tooltipShown = tooltipOwner.mTooltip->mVisible;
        out.tooltip = RectOf(*tooltipOwner.mTooltip);

        // Captions and notes, then where each stage's mouse is.
        SysFont captionFont("Tahoma", 9, true);
        SysFont noteFont("Tahoma", 8);
        auto caption = [&](int x, int y, const std::wstring& text) {
            g.SetFont(&captionFont);
            g.SetColor(Color(kCaptionColor));
            g.DrawString(text, x, y);
        };
        auto note = [&](const TRect<int>& under, const std::wstring& text) {
            g.SetFont(&noteFont);
            g.SetColor(Color(kNoteColor));
            // Centred under the rectangle; a text wider than it sticks out equally on both sides.
            g.DrawString(text, under.mX + (under.mWidth - noteFont.StringWidth(text)) / 2,
                         under.mY + under.mHeight + 14);
        };
        caption(20, 70, L"Bevelled buttons drawn from the colour table");
        caption(20, 150, L"Image buttons with generated faces");
        caption(20, 262, L"Callback button with its cursor tooltip");
        caption(400, 254, L"Layout: centred in the panel, then beside and below it");
        caption(20, 392, L"A number from a digit strip");
        note(bevelRects[1], L"mouse over");
        note(bevelRects[2], L"held down");
        note(bevelRects[4], L"sunken at rest");
        note(RectOf(*imageOver), L"mouse over");
        note(RectOf(*imageDown), L"held down");
        wchar_t fading[64];
        std::swprintf(fading, 64, L"fading out: %.2f", out.fadingOverAlpha);
        note(RectOf(*imageFading), fading);
        note(RectOf(*masked), out.maskedIsOver ? L"corner hits" : L"clear corner misses");

        for (Stage* stage : stages)
            if (stage->mHasMouse)
                DrawPointer(g, stage->mMouse);
    }

    // The widgets keep their places after being unlinked, so they can still be measured here. The
    // panel still has its children, which gives RectOf their page coordinates.
    out.bevelRest = bevelRects[0];
    out.bevelHovered = bevelRects[1];
    out.bevelPressed = bevelRects[2];
    out.bevelDisabled = bevelRects[3];
    out.bevelInverted = bevelRects[4];
    out.imageNormal = RectOf(*imageNormal);
    out.imageOver = RectOf(*imageOver);
    out.imageDown = RectOf(*imageDown);
    out.imageFading = RectOf(*imageFading);
    out.imageMasked = RectOf(*masked);
    out.callbackButton = callbackRect;
    out.layoutPanel = RectOf(panel);
    out.layoutCentred = RectOf(*centred);
    out.layoutRightOf = RectOf(*rightOf);
    out.layoutBelow = RectOf(*below);
    out.firstDigit = TRect<int>(int(number.mX), int(number.mY), 18, 26);
    out.digitSpacing = number.mSpacing;
    out.number = number.mNumber;

    // The four layout buttons are declared after the panel and so destroyed before it; letting go
    // of them here keeps the panel from holding dead pointers. It follows the RectOf calls, which
    // need the parent link.
    panel.RemoveAllWidgets();
    return screen;
}

std::unique_ptr<MemoryImage> RenderButtonsPage()
{
    return RenderButtonsPage(nullptr);
}

} // namespace Lume::Showcase
