/*
 * Works out the screen points where a test should click and puts mouse and key messages into a
 * headless window. The point functions only read a widget or screen, so a caller first asks for a
 * point and then passes it to the click. Waiting is left to the caller's own step and condition,
 * and a drawn frame goes out through the PNG writer.
 */
#include "locations/support/PlaythroughInput.h"

#include "game/GamesBase.h"
#include "game/Hint.h"
#include "graphics/MemoryImage.h"
#include "platform/HeadlessWindow.h"
#include "platform/Message.h"
#include "widgets/Widget.h"

#include <algorithm>

namespace Lume::Testing {

ScreenPoint WidgetCentre(const Widget& widget)
{
    return {int(widget.mX) + widget.mWidth / 2, int(widget.mY) + widget.mHeight / 2};
}

ScreenPoint WidgetPointNear(const Widget& widget, ScreenPoint from)
{
    const int left = int(widget.mX) + widget.mWidth / 4;
    const int top = int(widget.mY) + widget.mHeight / 4;
    // The last pixel inside the right quarter: x 100 and width 40 give 110 to 129, so a hand at
    // 300 clicks at 129. With width 0 the sum falls to 99, below left, and std::max lifts it back,
    // because std::clamp needs its low bound not above its high one.
    const int right = std::max(left, int(widget.mX) + widget.mWidth - widget.mWidth / 4 - 1);
    const int bottom = std::max(top, int(widget.mY) + widget.mHeight - widget.mHeight / 4 - 1);
    return {std::clamp(from.x, left, right), std::clamp(from.y, top, bottom)};
}

void InjectClick(Platform::HeadlessWindow& window, Platform::MouseButton button, int x, int y)
{
    window.InjectMouseButton(button, true, x, y);
    window.InjectMouseButton(button, false, x, y);
}

void InjectKeyPress(Platform::HeadlessWindow& window, uint32_t code)
{
    window.InjectMessage(Message{WM_KEYDOWN, code, 0});
    window.InjectMessage(Message{WM_KEYUP, code, 0});
}

std::optional<ScreenPoint> BoxClosePoint(const GamesBase& screen)
{
    // The tutorial box stands at its centre point; a click there closes it.
    if (screen.IsTutorialBoxVisible())
        return ScreenPoint{GamesBase::kDefaultTutorialCentreX, GamesBase::kDefaultTutorialCentreY};
    if (screen.IsMessageBoxVisible()) {
        const GamesBase::sMessageRect rect = screen.GetMessageRect();
        return ScreenPoint{int(rect.x + rect.width / 2), int(rect.y + rect.height / 2)};
    }
    return std::nullopt;
}

bool BoxClosedOrReplaced(const std::shared_ptr<Hint>& box, const std::wstring& text)
{
    // The null test must come first, as the other two use the box.
    return !box || !box->IsVisible() || box->GetText() != text;
}

bool StepUntilDone(const std::function<void()>& step, const std::function<bool()>& done, int most)
{
    for (int count = 0; count < most; ++count) {
        if (done())
            return true;
        step();
    }
    // The last step may be the one that meets the condition, so it is asked again; with most at 0
    // this is the only check.
    return done();
}

void WriteFramePng(const std::filesystem::path& path, MemoryImage& frame, Platform::PngAlpha alpha)
{
    Platform::WritePng(path.string(), frame.GetBits(), frame.GetWidth(), frame.GetHeight(), alpha);
}

} // namespace Lume::Testing
