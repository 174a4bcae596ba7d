/*
 * Generates the images for an options-like screen, builds its widgets and replays a fixed input
 * script on them to get a picture. The scene owns the images, fonts and widgets, while the widget
 * manager is given only raw pointers. Rendering therefore adds the scene to a manager, runs the
 * script and removes the scene again before the manager goes. Widget positions are read after
 * layout and before the script, so that the mouse steps land on the right places.
 */
#include "ControlsPage.h"
#include "WidgetScript.h"

#include "graphics/Color.h"
#include "graphics/Graphics.h"
#include "widgets/Checkbox.h"
#include "widgets/EditWidget.h"
#include "widgets/HyperlinkWidget.h"
#include "widgets/LabelWidget.h"
#include "widgets/Slider.h"
#include "widgets/SysFont.h"
#include "widgets/Widget.h"
#include "widgets/WidgetManager.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>

namespace Lume::Showcase {

namespace {

constexpr uint32_t kBackground = 0xFF1C2028;
constexpr uint32_t kPanel = 0xFF2C3444;
constexpr uint32_t kPanelEdge = 0xFF8090B0;
constexpr uint32_t kGuide = 0xFF46506A;
constexpr int kKeyShift = 16;
constexpr int kKeyLeft = 37;

// 200 + 624 + 200 = 1024, so the panel is centred across the page.
constexpr int kPanelX = 200;
constexpr int kPanelY = 40;
constexpr int kPanelWidth = 624;
constexpr int kPanelHeight = 680;
// The backdrop's guides and the labels both step by the height plus 8, giving tops of 530, 574 and
// 618. Keep the two loops alike or the guides no longer frame the labels.
constexpr int kAlignedLabelTop = 530;
constexpr int kAlignedLabelHeight = 36;

// Calls pixel once for each position, row by row. The bits are written directly, so BitsChanged
// has to follow.
std::unique_ptr<MemoryImage> MakeImage(int width, int height, const std::function<uint32_t(int, int)>& pixel)
{
    auto image = std::make_unique<MemoryImage>();
    image->Create(width, height);
    uint32_t* bits = image->GetBits();
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            bits[y * width + x] = pixel(x, y);
    image->BitsChanged();
    return image;
}

uint32_t Gray(int level)
{
    // The level must lie in 0 to 255, as a larger one would spill into the next channel; 220 gives
    // 0xFFDCDCDC.
    return 0xFF000000u | uint32_t(level) << 16 | uint32_t(level) << 8 | uint32_t(level);
}

// Three parts of 20 pixels: a rounded start, the bar, a rounded end.
uint32_t TrackPixel(int x, int y)
{
    constexpr int kHeight = 14;
    constexpr int kRadius = kHeight / 2;
    // The distance from the nearer end: x 0 and x 59 both give 0. The middle part uses the radius,
    // which makes dx 0 there, so the bar has no rounding and its columns are all alike.
    int along = x;
    if (x >= 40)
        along = 59 - x;
    else if (x >= 20)
        along = kRadius;
    const int dx = std::max(0, kRadius - along);
    // Measured in half pixels, so that the centre falls between rows 6 and 7; it runs from -13 to
    // 13. dx is in whole pixels, hence the factor 4 on its square, and the limit is the height
    // squared, not the radius. At x 1, y 3 this gives 144 + 49 = 193, just inside 196.
    const int dy = y * 2 + 1 - kHeight;
    const int distance2 = dx * dx * 4 + dy * dy;
    if (distance2 > kHeight * kHeight)
        return 0;
    // Four half pixels less make a border two pixels thick: along the bar, rows 0, 1, 12 and 13.
    if (distance2 > (kHeight - 4) * (kHeight - 4))
        return kPanelEdge;
    // The row is merged into green by OR, not added: row 5 gives 20, whose bits 0x14 already has,
    // while row 11 gives 44 and green becomes 0x3C.
    return 0xFF10141C | uint32_t(y * 4) << 8;
}

// A rounded knob with a light top.
uint32_t ThumbPixel(int x, int y)
{
    constexpr int kWidth = 18;
    constexpr int kHeight = 30;
    const int corner = 5;
    // How far x reaches into a corner zone: 5 at x 0 and x 17, and 0 from 5 to 12. A pixel is cut
    // only when both distances together exceed the radius, so the straight sides stay whole.
    const int cx = std::max({0, corner - x, x - (kWidth - 1 - corner)});
    const int cy = std::max({0, corner - y, y - (kHeight - 1 - corner)});
    if (cx * cx + cy * cy > corner * corner)
        return 0;
    // Falls from 240 in the top row to 124 in row 29. It must stay within 0 to 255 for the shifts
    // below to keep the channels apart.
    const int shade = 240 - y * 4;
    return 0xFF000000u | uint32_t(shade) << 16 | uint32_t(shade * 3 / 4) << 8 | uint32_t(shade / 4);
}

// A 24-pixel box: light frame, dark inside, and a tick when checked.
uint32_t BoxPixel(int x, int y, bool checked, uint32_t tickColor)
{
    if (x < 2 || y < 2 || x > 21 || y > 21)
        return Gray(220);
    if (!checked)
        return Gray(40);
    // The tick: a short stroke down to (9, 17) and a long one up to (19, 6).
    const bool shortStroke = x >= 4 && x <= 9 && std::abs((y - 12) - (x - 4)) <= 1;
    // The tolerance of 1 makes each stroke three pixels tall in every column; at x 19 this one
    // covers y 6 to 8. Both strokes meet at (9, 17).
    const bool longStroke = x >= 9 && x <= 19 && std::abs((y - 17) + (x - 9)) <= 1;
    return shortStroke || longStroke ? tickColor : Gray(40);
}

// The page's background and panel, with guides where the aligned labels lie.
class Backdrop final : public Widget {
public:
    Backdrop()
    {
        Resize(0.0f, 0.0f, kControlsPageWidth, kControlsPageHeight);
        // The backdrop fills the whole page, so it has to be drawn before the other widgets or it
        // would cover them.
        mZOrder = -1;
    }
    void Draw(Graphics* g) override
    {
        g->SetColor(Color(kBackground));
        g->FillRect(0, 0, mWidth, mHeight);
        g->SetColor(Color(kPanel));
        g->FillRect(kPanelX, kPanelY, kPanelWidth, kPanelHeight);
        g->SetColor(Color(kPanelEdge));
        // One less than the filled size, so that the outline falls on the last filled column and
        // row and not just outside them.
        g->DrawRect(kPanelX, kPanelY, kPanelWidth - 1, kPanelHeight - 1);
        g->SetColor(Color(kGuide));
        for (int row = 0; row < 3; ++row)
            g->DrawRect(ControlsScene::kAlignedLabelX, kAlignedLabelTop + row * (kAlignedLabelHeight + 8),
                        ControlsScene::kAlignedLabelWidth - 1, kAlignedLabelHeight - 1);
    }
};

// Presses and releases at one point: 1 is the press and -1 the release.
void Click(WidgetManager& manager, int x, int y)
{
    Mouse(manager, x, y, 1);
    Mouse(manager, x, y, -1);
}

// Each character becomes one char16_t, so the text must not need surrogate pairs. The keys go to
// the manager, not to a widget, so click the target field first.
void Type(WidgetManager& manager, const std::wstring& text)
{
    for (const wchar_t c : text)
        manager.KeyChar(char16_t(c));
}

TPoint<int> Centre(const Widget* widget)
{
    const TPoint<int> position = widget->GetAbsPos();
    return TPoint<int>(position.mX + widget->mWidth / 2, position.mY + widget->mHeight / 2);
}

// The middle of a horizontal slider's thumb.
TPoint<int> ThumbCentre(const Slider* slider)
{
    // Repeats the slider's own layout: the track is centred in the widget and the thumb travels
    // its length less the thumb's width. For the music slider the track is 225, the margin 37.5
    // and the travel 207, so at 0.6 the thumb starts at 161 and its centre is at x 500. The slider
    // must have a thumb image.
    const float length = float(slider->mWidth) * slider->mTrackScale;
    const float margin = (1.0f - slider->mTrackScale) * float(slider->mWidth) * 0.5f;
    const int thumb = slider->mThumbImage->GetWidth();
    const int along = int(double(margin) + double(length - float(thumb)) * slider->mVal);
    const TPoint<int> position = slider->GetAbsPos();
    return TPoint<int>(position.mX + along + thumb / 2, position.mY + slider->mHeight / 2);
}

} // namespace

ControlsScene::ControlsScene()
{
    // The objects live on the heap behind unique pointers, so the raw pointers returned here stay
    // valid when the vector grows.
    auto font = [this](int size, bool bold) {
        mFonts.push_back(std::make_unique<SysFont>(nullptr, "DejaVu Sans", size, 0, bold, false, false));
        return mFonts.back().get();
    };
    Font* titleFont = font(22, true);
    Font* textFont = font(13, false);
    Font* smallFont = font(10, false);
    Font* fieldFont = font(22, false);

    auto image = [this](int width, int height, const std::function<uint32_t(int, int)>& pixel) {
        mImages.push_back(MakeImage(width, height, pixel));
        return mImages.back().get();
    };
    // The sizes must agree with the constants inside TrackPixel and ThumbPixel.
    MemoryImage* track = image(60, 14, TrackPixel);
    MemoryImage* thumb = image(18, 30, ThumbPixel);
    MemoryImage* boxOff = image(24, 24, [](int x, int y) { return BoxPixel(x, y, false, 0); });
    MemoryImage* boxOn = image(24, 24, [](int x, int y) { return BoxPixel(x, y, true, 0xFF60E070); });
    // The sheet: unchecked on the left, checked on the right.
    MemoryImage* sheet = image(48, 24, [](int x, int y) { return BoxPixel(x % 24, y, x >= 24, 0xFF60B0F0); });

    // Takes ownership and returns the plain Widget pointer. Callers cast it back to the type they
    // have just created.
    auto add = [this](std::unique_ptr<Widget> widget, int x, int y, int width, int height) {
        widget->Resize(float(x), float(y), width, height);
        mWidgets.push_back(std::move(widget));
        return mWidgets.back().get();
    };
    // For the alignments, 0 is left or top, 1 is right or bottom and 2 is the centre.
    auto label = [&](const std::wstring& text, Font* labelFont, int x, int y, int width, int height, int horizontal,
                     int vertical) {
        auto* widget = static_cast<LabelWidget*>(add(std::make_unique<LabelWidget>(text), x, y, width, height));
        widget->SetFont(labelFont);
        widget->SetAlignment(horizontal, vertical);
        return widget;
    };

    add(std::make_unique<Backdrop>(), 0, 0, kControlsPageWidth, kControlsPageHeight);
    label(L"Options", titleFont, kPanelX, kPanelY + 10, kPanelWidth, 50, 2, 2);

    // Two sliders as the options screen has them: 0 to 100, the thumb over three quarters of the width.
    auto slider = [&](int id, int y, double value) {
        auto* widget = static_cast<Slider*>(add(std::make_unique<Slider>(track, thumb, id, this), 330, y, 300, 30));
        // The range comes before the value, because the value is given in the range's units.
        widget->SetRange(0.0, 100.0);
        widget->SetTrackScale(0.75f);
        widget->SetRealValue(value);
        return widget;
    };
    label(L"Music", textFont, 240, 120, 90, 30, 0, 2);
    mMusicSlider = slider(1, 120, 60.0);
    label(L"Sound", textFont, 240, 170, 90, 30, 0, 2);
    mSoundSlider = slider(2, 170, 35.0);

    // Image-less and upright: only its outline and its value show.
    mVerticalSlider = static_cast<Slider*>(add(std::make_unique<Slider>(nullptr, nullptr, 3, this), 720, 110, 50, 220));
    mVerticalSlider->mHorizontal = false;
    mVerticalSlider->mShowValue = true;
    mVerticalSlider->mDrawOutline = true;
    mVerticalSlider->mValueFont = textFont;
    mVerticalSlider->SetRange(0.0, 100.0);

    // Columns: image pair, sheet, image-less; rows: unchecked, checked.
    label(L"image pair", smallFont, 330, 222, 100, 20, 0, 2);
    label(L"sheet", smallFont, 450, 222, 100, 20, 0, 2);
    label(L"no images", smallFont, 570, 222, 100, 20, 0, 2);
    for (int row = 0; row < 2; ++row) {
        const int y = 250 + row * 40;
        Checkbox* pair = static_cast<Checkbox*>(
            add(std::make_unique<Checkbox>(boxOff, boxOn, 10 + row, this), 330, y, 24, 24));
        Checkbox* cut = static_cast<Checkbox*>(
            add(std::make_unique<Checkbox>(sheet, nullptr, 20 + row, this), 450, y, 24, 24));
        cut->mUncheckedRect = TRect<int>(0, 0, 24, 24);
        // The right half of the 48-pixel sheet.
        cut->mCheckedRect = TRect<int>(24, 0, 24, 24);
        Checkbox* plain = static_cast<Checkbox*>(
            add(std::make_unique<Checkbox>(nullptr, nullptr, 30 + row, this), 570, y, 24, 24));
        // The pair's second box is checked by the script's press.
        cut->SetChecked(row == 1, false);
        plain->SetChecked(row == 1, false);
        // Stored row by row, so index 3 is the image pair in the lower row, the one the script
        // clicks.
        mCheckboxes.insert(mCheckboxes.end(), {pair, cut, plain});
    }
    label(L"unchecked", smallFont, 240, 250, 80, 24, 0, 2);
    label(L"checked", smallFont, 240, 290, 80, 24, 0, 2);

    // The name field where the main menu puts it.
    label(L"Name", textFont, 240, 380, 90, 50, 0, 2);
    mNameField = static_cast<EditWidget*>(add(std::make_unique<EditWidget>(40, this), 330, 380, 360, 50));
    mNameField->SetFont(fieldFont);
    mNameField->SetMaxChars(10);

    label(L"Password", textFont, 240, 450, 90, 40, 0, 2);
    mPasswordField = static_cast<EditWidget*>(add(std::make_unique<EditWidget>(41, this), 330, 450, 360, 40));
    mPasswordField->SetFont(textFont);
    mPasswordField->mPasswordChar = u'*';

    const int alignments[3][2] = {{0, 0}, {2, 2}, {1, 1}};
    // Runs in step with the alignments above. The codes between carets colour one word and then
    // switch to white.
    const wchar_t* texts[3] = {L"left, top", L"^F0D040^centred^FFFFFF^, middle", L"right, bottom"};
    for (int row = 0; row < 3; ++row)
        mAlignedLabels.push_back(label(texts[row], textFont, kAlignedLabelX,
                                       kAlignedLabelTop + row * (kAlignedLabelHeight + 8), kAlignedLabelWidth,
                                       kAlignedLabelHeight, alignments[row][0], alignments[row][1]));

    mLink = static_cast<HyperlinkWidget*>(add(std::make_unique<HyperlinkWidget>(50, nullptr), 412, 670, 200, 30));
    // Relative to the widget, so it covers the whole link.
    mLink->SetHitRect(TRect<int>(0, 0, 200, 30));
    mLink->SetFont(textFont);
    mLink->mLabel = L"Visit the website";
    mLink->mColor = Color(0xFF80B0FF);
    mLink->mOverColor = Color(0xFFF0D040);
    mLink->mUnderlineSize = 2;
}

// Defaulted here because the header only forward-declares Font and Widget, and deleting them needs
// the full types. The widgets go first, then the fonts and images they point to.
ControlsScene::~ControlsScene() = default;

// The manager gets raw pointers, so the scene has to outlive it or be removed first.
void ControlsScene::AddTo(WidgetManager& manager)
{
    for (const std::unique_ptr<Widget>& widget : mWidgets)
        manager.AddWidget(widget.get());
}

void ControlsScene::RemoveFrom(WidgetManager& manager)
{
    for (const std::unique_ptr<Widget>& widget : mWidgets)
        manager.RemoveWidget(widget.get());
}

// The page reacts to no slider; each keeps its own value. The casts only quiet warnings about
// unused parameters.
void ControlsScene::SliderValueChanged(int id, double value, double rangedValue)
{
    (void)id, (void)value, (void)rangedValue;
}

std::unique_ptr<MemoryImage> RenderControlsPage()
{
    ControlsScene scene;
    return RenderControlsPage(scene);
}

// Starts from the scene's present state, so a scene that was already scripted gives a different
// picture from a fresh one.
std::unique_ptr<MemoryImage> RenderControlsPage(ControlsScene& scene)
{
    auto screen = std::make_unique<MemoryImage>(nullptr);
    screen->Create(kControlsPageWidth, kControlsPageHeight);
    std::fill_n(screen->GetBits(), kControlsPageWidth * kControlsPageHeight, kBackground);
    screen->BitsChanged();

    WidgetManager manager(nullptr);
    manager.mImage = screen.get();
    const TRect<int> area(0, 0, kControlsPageWidth, kControlsPageHeight);
    manager.Resize(area, area);
    scene.AddTo(manager);

    // Taken once, before the drag moves the thumb. The steps capture these points by reference,
    // which works because the script runs within this function.
    const TPoint<int> thumb = ThumbCentre(scene.mMusicSlider);
    // This is the top left corner, not the centre. The click adds 25, half the width, and 154,
    // which is 0.7 of the height of 220.
    const TPoint<int> vertical = scene.mVerticalSlider->GetAbsPos();
    const TPoint<int> box = Centre(scene.mCheckboxes[3]);
    const TPoint<int> password = Centre(scene.mPasswordField);
    const TPoint<int> name = Centre(scene.mNameField);
    const TPoint<int> link = Centre(scene.mLink);
    // The times rise from step to step. The drag ends 45 pixels along a travel of 207, about 0.22
    // of the range. The empty step at the end carries the script on for 100 past the hover.
    const ScriptStep script[] = {
        {0, [&](WidgetManager& m) { Mouse(m, thumb.mX, thumb.mY); }},
        {50, [&](WidgetManager& m) { Mouse(m, thumb.mX, thumb.mY, 1); }},
        {100, [&](WidgetManager& m) { Mouse(m, thumb.mX + 30, thumb.mY + 4); }},
        {150, [&](WidgetManager& m) { Mouse(m, thumb.mX + 45, thumb.mY + 6, -1); }},
        {200, [&](WidgetManager& m) { Click(m, vertical.mX + 25, vertical.mY + 154); }},
        {250, [&](WidgetManager& m) { Click(m, box.mX, box.mY); }},
        {300,
         [&](WidgetManager& m) {
             Click(m, password.mX, password.mY);
             Type(m, L"secret");
         }},
        {400,
         [&](WidgetManager& m) {
             // This field has to be clicked last, since the selection keys at 500 go to whichever
             // field has the focus.
             Click(m, name.mX, name.mY);
             // One character more than the field takes.
             Type(m, L"Adventurers");
         }},
        {500,
         [&](WidgetManager& m) {
             // Shift stays down over all four presses, so they extend one selection instead of
             // just moving the caret. The field kept ten letters, \"Adventurer\", so the selection
             // is \"urer\".
             m.KeyDown(kKeyShift);
             for (int i = 0; i < 4; ++i) {
                 m.KeyDown(kKeyLeft);
                 m.KeyUp(kKeyLeft);
             }
             m.KeyUp(kKeyShift);
         }},
        {600, [&](WidgetManager& m) { Mouse(m, link.mX, link.mY); }},
        {700, [](WidgetManager&) {}},
    };
    RunScript(manager, script);

    // Undo the setup before returning: let go of the buttons, take the widgets out, then detach
    // the image, which now passes to the caller. The scene can then be added to another manager.
    manager.ReleaseMouseButtons();
    scene.RemoveFrom(manager);
    manager.mImage = nullptr;
    return screen;
}

} // namespace Lume::Showcase
