// The driver's pieces that need no running game application: input messages
// put into a headless window, where a click lands on a widget or closes a
// message or tutorial box, the wait of so many steps for a condition, and a
// drawn frame written as a picture. The playthrough driver and the minigame
// test host both go through them, so a click, a box close or a picture means
// the same in both.
#pragma once

#include "platform/InputTranslation.h"
#include "platform/PngWriter.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

class GamesBase;
class Hint;

namespace Lume {
class MemoryImage;
class Widget;
namespace Platform {
class HeadlessWindow;
}
} // namespace Lume

namespace Lume::Testing {

struct ScreenPoint {
    int x = 0;
    int y = 0;
    bool operator==(const ScreenPoint&) const = default;
};

// Where a click on the widget lands: the centre of its rectangle.
ScreenPoint WidgetCentre(const Widget& widget);
// Where a hand that stands at `from` clicks a widget that takes clicks on
// its whole rectangle: the nearest point of the rectangle's middle half (a
// quarter of each side kept clear of the edges), so that a row of buttons is
// clicked along without a trip to each one's centre.
ScreenPoint WidgetPointNear(const Widget& widget, ScreenPoint from);

// The button pressed and released at the point (the pointer is not moved).
void InjectClick(Platform::HeadlessWindow& window, Platform::MouseButton button, int x, int y);
// The key pressed and released.
void InjectKeyPress(Platform::HeadlessWindow& window, uint32_t code);

// Where a player clicks to close the screen's open box: the tutorial box's
// centre point, else the middle of the message box; none when neither shows.
std::optional<ScreenPoint> BoxClosePoint(const GamesBase& screen);
// A box that was showing text counts as closed once it is gone, hidden, or
// shows another text (a text chained to the close takes its place while the
// old one still fades).
bool BoxClosedOrReplaced(const std::shared_ptr<Hint>& box, const std::wstring& text);

// Runs step until done holds, at most `most` times; done is checked before
// each step and once more at the end. False when it never held.
bool StepUntilDone(const std::function<void()>& step, const std::function<bool()>& done, int most);

// The frame written as a PNG picture at path (its folder must exist).
void WriteFramePng(const std::filesystem::path& path, MemoryImage& frame,
                   Platform::PngAlpha alpha = Platform::PngAlpha::Drop);

} // namespace Lume::Testing
