/*
 * A scene object builds and owns a fixed set of widgets, and a render function plays a mouse
 * script on them against a screen held in memory. The constructor makes the fonts, images and
 * widgets and ties them together with plain pointers, so the owning vectors decide how long those
 * links stay good. Rendering lends the widgets to a local manager, takes mouse targets from their
 * positions, runs the script and takes the widgets out again before the manager goes. The dialogs
 * report to the scene as their listener, which turns a scripted click into text in the label.
 */
#include "DialogsPage.h"
#include "WidgetScript.h"

#include "graphics/Color.h"
#include "graphics/Graphics.h"
#include "widgets/Dialog.h"
#include "widgets/DialogButton.h"
#include "widgets/LabelWidget.h"
#include "widgets/ListWidget.h"
#include "widgets/ScrollbarWidget.h"
#include "widgets/SysFont.h"
#include "widgets/TextWidget.h"
#include "widgets/Widget.h"
#include "widgets/WidgetManager.h"

#include <algorithm>
#include <functional>
#include <string>

namespace Lume::Showcase {

namespace {

constexpr uint32_t kBackground = 0xFF202630;
constexpr int kBarWidth = 16;

// A rounded panel of 48 pixels whose thirds cut into corners, edges and centre.
uint32_t PanelPixel(int x, int y)
{
    // How far the pixel lies outside the span 12..35 on each axis, 0 within it. Both are nonzero
    // only in the corner blocks, which rounds them with a radius of 12: (0, 0) gives 12 and 12, so
    // 288 and a clear pixel, while (12, 0) gives 0 and 12, so 144, which still belongs to the
    // panel.
    const int cx = std::max({0, 12 - x, x - 35});
    const int cy = std::max({0, 12 - y, y - 35});
    const int distance2 = cx * cx + cy * cy;
    if (distance2 > 144)
        return 0;
    // A rim three pixels wide: past radius 9 in the corners and by coordinate along the straight
    // sides, where x = 2 gives cx = 10 and 100 > 81 as well.
    if (distance2 > 81 || x < 3 || y < 3 || x > 44 || y > 44)
        return 0xFFD8B060;
    // Each row adds one to green and one to blue. The last row to get here, y = 44, has 0x64 and
    // 0x7C, so neither byte carries into the next.
    return 0xF0283850u + uint32_t(y) * 0x000101u;
}

// A 30 × 24 button face: a light rim, a blue gradient inside.
uint32_t ButtonPixel(int x, int y)
{
    if (x < 2 || y < 2 || x > 27 || y > 21)
        return 0xFFE0E8F0;
    // Green gains 5 and blue 3 a row; at y = 21 they reach 0xA5 and 0xBF, still without a carry.
    return 0xFF203C80u + uint32_t(y * 5) * 0x000100u + uint32_t(y * 3);
}

std::unique_ptr<MemoryImage> MakeImage(int width, int height, const std::function<uint32_t(int, int)>& pixel)
{
    auto image = std::make_unique<MemoryImage>();
    image->Create(width, height);
    uint32_t* bits = image->GetBits();
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            bits[y * width + x] = pixel(x, y);
    // The pixels were written through the raw pointer, so the image has to be told about them.
    image->BitsChanged();
    return image;
}

// It has to join the manager ahead of the other widgets, since an opaque fill of the full page
// drawn after them would cover them.
class Backdrop final : public Widget {
public:
    Backdrop() { Resize(0.0f, 0.0f, kDialogsPageWidth, kDialogsPageHeight); }
    void Draw(Graphics* g) override
    {
        g->SetColor(Color(kBackground));
        g->FillRect(0, 0, mWidth, mHeight);
    }
};

// Works from the absolute position, so the answer is in page coordinates even for a widget nested
// in another, such as a dialog's button.
TPoint<int> Centre(const Widget* widget)
{
    const TPoint<int> position = widget->GetAbsPos();
    return TPoint<int>(position.mX + widget->mWidth / 2, position.mY + widget->mHeight / 2);
}

} // namespace

DialogsScene::DialogsScene()
{
    auto font = [this](int size, bool bold) {
        mFonts.push_back(std::make_unique<SysFont>(nullptr, "DejaVu Sans", size, 0, bold, false, false));
        return mFonts.back().get();
    };
    Font* headerFont = font(14, true);
    Font* textFont = font(12, false);
    Font* listFont = font(11, false);
    // Hands back a plain pointer while mWidgets keeps ownership. Growing the vector moves only the
    // unique_ptrs, so pointers kept from earlier calls stay valid; the font helper relies on the
    // same.
    auto add = [this](std::unique_ptr<Widget> widget) {
        mWidgets.push_back(std::move(widget));
        return mWidgets.back().get();
    };
    add(std::make_unique<Backdrop>());

    // The plain look: a grey box with an outline and a shadow.
    mQuestion = static_cast<Dialog*>(add(std::make_unique<Dialog>(
        nullptr, nullptr, 1, false, L"Leave the manor?",
        L"Your progress in this room is kept. The ^F0D040^lantern^FFFF00^ stays where you left it.", L"", 1)));
    mQuestion->SetHeaderFont(headerFont);
    mQuestion->SetTextFont(textFont);
    mQuestion->SetButtonFont(textFont);
    mQuestion->mDialogListener = this;
    // The fonts are set before this, because the height needed at a width of 440 depends on how
    // the text wraps in them.
    mQuestion->PlaceDialog(30, 30, 440, mQuestion->GetHeightForWidth(440));

    // The nine-slice look, with image buttons.
    mImages.push_back(MakeImage(48, 48, PanelPixel));
    // The dialog below is given plain pointers to both images, so mImages must keep them for as
    // long as the dialog exists.
    MemoryImage* panel = mImages.back().get();
    mImages.push_back(MakeImage(30, 24, ButtonPixel));
    MemoryImage* button = mImages.back().get();
    mSliced = static_cast<Dialog*>(add(std::make_unique<Dialog>(
        panel, button, 2, false, L"Journal", L"Three pages are missing from the diary.", L"Find them all", 2)));
    mSliced->SetHeaderFont(headerFont);
    mSliced->SetTextFont(textFont);
    mSliced->SetButtonFont(textFont);
    mSliced->mDialogListener = this;
    mSliced->PlaceDialog(30, 300, 440, mSliced->GetHeightForWidth(440));

    mResultLabel = static_cast<LabelWidget*>(add(std::make_unique<LabelWidget>(L"No button released yet")));
    mResultLabel->SetFont(textFont);
    mResultLabel->SetAlignment(0, 2);
    mResultLabel->Resize(40.0f, 250.0f, 400, 30);

    // Two chained columns sorted by the second, descending, with one bar.
    mNames = static_cast<ListWidget*>(add(std::make_unique<ListWidget>(10, listFont, this)));
    mScores = static_cast<ListWidget*>(add(std::make_unique<ListWidget>(11, listFont, this)));
    mListBar = static_cast<ScrollbarWidget*>(add(std::make_unique<ScrollbarWidget>(12, mNames)));
    // The columns are linked in both directions before any row is added, and the bar is tied to
    // mNames alone.
    mNames->mNext = mScores;
    mScores->mPrev = mNames;
    mNames->mScrollbar = mListBar;
    // The three parts adjoin: 520 + 220 = 740 starts the scores and 740 + 100 = 840 starts the
    // bar. Equal tops and heights keep the rows level.
    mNames->Resize(520, 40, 220, 200);
    mScores->Resize(740, 40, 100, 200);
    mListBar->PlaceScrollbar(840, 40, kBarWidth, 200);
    // The scores are text, and as plain text "95" would rank above "120"; four places cover the
    // three digits of the longest one.
    mScores->mMaxNumericPlaces = 4;
    const std::pair<const wchar_t*, const wchar_t*> rows[] = {
        {L"Clockwork owl", L"120"}, {L"Brass key", L"45"},   {L"Lantern", L"300"},  {L"Old map", L"75"},
        {L"Silver coin", L"5"},     {L"Feather", L"12"},     {L"Teacup", L"60"},    {L"Music box", L"250"},
        {L"Candle", L"18"},         {L"Pocket watch", L"95"}, {L"Ribbon", L"8"},     {L"Globe", L"150"},
    };
    // Only mNames is given new lines; the score then goes into the chained column at the row
    // number AddLine answered.
    for (const auto& [name, score] : rows) {
        const int row = mNames->AddLine(name, false);
        mScores->SetLine(row, score);
    }
    // By the score first: the next column's key leads.
    mNames->mSortFromChild = true;
    mNames->Sort(false);
    // Row numbers count after the sort here: row 0 is now the lantern with 300 and row 2 the globe
    // with 150. Before it, they were the clockwork owl and the lantern.
    mNames->SetLineColor(0, Color(0xFFF0D040));
    mNames->SetSelect(2);

    mHorizontalBar = static_cast<ScrollbarWidget*>(add(std::make_unique<ScrollbarWidget>(13, nullptr)));
    mHorizontalBar->SetHorizontal(true);
    mHorizontalBar->PlaceScrollbar(520, 270, 336, kBarWidth);
    // A page of 20 in a range of 100, standing at 30, covers 30 to 50. The limits go in before the
    // value they bound.
    mHorizontalBar->SetMaxValue(100.0);
    mHorizontalBar->SetPageSize(20.0);
    mHorizontalBar->SetValue(30.0);

    // The log: coloured lines, some wrapped, scrolled to the end.
    mLog = static_cast<TextWidget*>(add(std::make_unique<TextWidget>()));
    mLogBar = static_cast<ScrollbarWidget*>(add(std::make_unique<ScrollbarWidget>(14, mLog)));
    mLog->mFont = textFont;
    mLog->mScrollbar = mLogBar;
    mLog->Resize(520, 320, 460, 200);
    mLogBar->PlaceScrollbar(980, 320, kBarWidth, 200);
    // Dark shades on the pane's white.
    const std::wstring gold = TextWidget::ColorCode(Color(170, 110, 0));
    const std::wstring green = TextWidget::ColorCode(Color(0, 130, 40));
    const std::wstring red = TextWidget::ColorCode(Color(190, 40, 30));
    const std::wstring plain = TextWidget::ColorCode(Color(40, 40, 40));
    // Each line opens with its own colour code, so none depends on the colour in which the line
    // before it ended.
    const std::wstring lines[] = {
        plain + L"Loading group " + gold + L"Init" + plain + L" ... done",
        plain + L"Loading group " + gold + L"CommonGame" + plain + L" ... done",
        green + L"Found the brass key behind the clock; the cellar door can now be opened from the hall.",
        red + L"The music box is still locked: " + plain + L"look for the winding key in the attic, "
                                                       L"near the old trunk under the window.",
        plain + L"Hint used: " + gold + L"3" + plain + L" left",
        green + L"Journal page 2 of 3 added",
    };
    // The lines come last, since wrapping them needs the font and the width set above.
    for (const std::wstring& line : lines)
        mLog->AddLine(line);
}

// Popping from the back undoes the order of the add calls. The loop is spelled out because the
// language does not fix the order in which a vector destroys its elements. Fonts and images are
// declared earlier in the class and so go after the widgets.
DialogsScene::~DialogsScene()
{
    // The bars and the second column go before the widgets they point to.
    while (!mWidgets.empty())
        mWidgets.pop_back();
}

// The manager receives plain pointers and the scene stays the owner, so RemoveFrom has to run
// before either of them is destroyed.
void DialogsScene::AddTo(WidgetManager& manager)
{
    for (const std::unique_ptr<Widget>& widget : mWidgets)
        manager.AddWidget(widget.get());
}

void DialogsScene::RemoveFrom(WidgetManager& manager)
{
    for (auto widget = mWidgets.rbegin(); widget != mWidgets.rend(); ++widget)
        manager.RemoveWidget(widget->get());
}

// A press changes nothing; the label follows releases, so in the script it changes at step 100 and
// not at 50.
void DialogsScene::DialogButtonPressed(int dialogId, int buttonId)
{
    (void)dialogId, (void)buttonId;
}

void DialogsScene::DialogButtonReleased(int dialogId, int buttonId)
{
    mResultLabel->mText = L"Dialog " + std::to_wstring(dialogId) + L" released " + std::to_wstring(buttonId);
    // The text was assigned straight to the field, so the label must be marked for redrawing by
    // hand.
    mResultLabel->MarkDirty();
}

std::unique_ptr<MemoryImage> RenderDialogsPage()
{
    DialogsScene scene;
    return RenderDialogsPage(scene);
}

std::unique_ptr<MemoryImage> RenderDialogsPage(DialogsScene& scene)
{
    auto screen = std::make_unique<MemoryImage>(nullptr);
    screen->Create(kDialogsPageWidth, kDialogsPageHeight);
    std::fill_n(screen->GetBits(), kDialogsPageWidth * kDialogsPageHeight, kBackground);
    screen->BitsChanged();

    WidgetManager manager(nullptr);
    manager.mImage = screen.get();
    const TRect<int> area(0, 0, kDialogsPageWidth, kDialogsPageHeight);
    manager.Resize(area, area);
    scene.AddTo(manager);

    const TPoint<int> no = Centre(scene.mQuestion->mNoButton.get());
    const int rowHeight = scene.mNames->mFont->GetHeight();
    const int rowX = int(scene.mNames->mX) + 30;
    // The middle of the fifth row from the top: with a row height of 14 this is 4 + 56 + 7 = 67
    // pixels below the list's upper edge.
    const int rowY = int(scene.mNames->mY) + 4 + rowHeight * 4 + rowHeight / 2;
    const int logX = int(scene.mLog->mX);
    const int logY = int(scene.mLog->mY);
    // An extra argument of 1 presses the button and -1 releases it. The steps capture locals by
    // reference, so the script must finish within this function. The empty step at 400 carries the
    // time on past the last mouse move at 350.
    const ScriptStep script[] = {
        {0, [&](WidgetManager& m) { Mouse(m, no.mX, no.mY); }},
        {50, [&](WidgetManager& m) { Mouse(m, no.mX, no.mY, 1); }},
        {100, [&](WidgetManager& m) { Mouse(m, no.mX, no.mY, -1); }},
        {150, [&](WidgetManager& m) { Mouse(m, logX + 60, logY + 30); }},
        {200, [&](WidgetManager& m) { Mouse(m, logX + 60, logY + 30, 1); }},
        {250, [&](WidgetManager& m) { Mouse(m, logX + 200, logY + 70); }},
        {300, [&](WidgetManager& m) { Mouse(m, logX + 240, logY + 72, -1); }},
        {350, [&](WidgetManager& m) { Mouse(m, rowX, rowY); }},
        {400, [](WidgetManager&) {}},
    };
    RunScript(manager, script);

    // Undone in order: the buttons are let go while the widgets are still there, the widgets leave
    // before the manager is destroyed, and the manager drops the screen before the caller takes it
    // over.
    manager.ReleaseMouseButtons();
    scene.RemoveFrom(manager);
    manager.mImage = nullptr;
    return screen;
}

} // namespace Lume::Showcase
