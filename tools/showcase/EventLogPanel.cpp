/*
 * Turns window messages into short text lines and paints the latest of them in a panel. OnMessage
 * words each message through DescribeMessage and appends it to a bounded queue. Draw shows the end
 * of that queue that fits the area, newest at the bottom.
 */
#include "EventLogPanel.h"

#include <algorithm>
#include <cstdio>

namespace Lume::Showcase {

namespace {

std::string Format(const char* format, auto... values)
{
    char line[128];
    // Text beyond 127 characters is cut off, as snprintf keeps room for the terminator.
    std::snprintf(line, sizeof line, format, values...);
    return line;
}

std::string Printable(uint32_t code)
{
    // Space, control codes and anything past ASCII give an empty string, which callers can append
    // unchecked; 0x41 gives 'A' in quotes after a space.
    if (code > 0x20 && code < 0x7F)
        return std::string(" '") + char(code) + "'";
    return "";
}

} // namespace

std::string DescribeMessage(const Message& m)
{
    const char* name = MessageName(m.id);
    // The two halves of lParam are read as signed 16-bit numbers, so positions left of or above
    // the origin stay negative: 0xFFFF0005 gives x = 5, y = -1.
    const int x = LowWordSigned(uint32_t(m.lParam));
    const int y = HighWordSigned(uint32_t(m.lParam));
    switch (m.id) {
    case WM_KEYDOWN:
    case WM_KEYUP:
    case WM_SYSKEYDOWN:
    case WM_SYSKEYUP:
        // Only letters and digits are their own characters; F5 is 0x74 but not 't'.
        return Format("%s VK=%02X", name, unsigned(m.wParam)) +
               ((m.wParam >= '0' && m.wParam <= '9') || (m.wParam >= 'A' && m.wParam <= 'Z') ? Printable(m.wParam) : "");
    case WM_CHAR:
    case WM_SYSCHAR:
        return Format("%s U+%04X", name, unsigned(m.wParam)) + Printable(m.wParam);
    case WM_MOUSEMOVE:
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP:
    case WM_LBUTTONDBLCLK:
    case WM_RBUTTONDOWN:
    case WM_RBUTTONUP:
    case WM_RBUTTONDBLCLK:
    case WM_MBUTTONDOWN:
    case WM_MBUTTONUP:
    case WM_MBUTTONDBLCLK:
        return Format("%s X=%d Y=%d MK=%02X", name, x, y, unsigned(m.wParam));
    case WM_MOUSEWHEEL:
        return Format("%s DELTA=%d X=%d Y=%d", name, HighWordSigned(m.wParam), x, y);
    case WM_SIZE:
        return Format("%s TYPE=%u %dX%d", name, unsigned(m.wParam), x, y);
    case WM_MOVE:
        return Format("%s X=%d Y=%d", name, x, y);
    case WM_DISPLAYCHANGE:
        return Format("%s %u BITS %dX%d", name, unsigned(m.wParam), x, y);
    case WM_ACTIVATEAPP:
        return Format("%s %s", name, m.wParam ? "ACTIVE" : "INACTIVE");
    default:
        // An id with an empty name is shown by its raw numbers instead.
        if (*name)
            return name;
        return Format("MESSAGE %04X %08X %08X", unsigned(m.id), unsigned(m.wParam), unsigned(m.lParam));
    }
}

void EventLogPanel::OnMessage(const Message& message)
{
    std::string line = DescribeMessage(message);
    // A run of mouse moves keeps rewriting one line, so it can't push the other messages out of
    // the queue.
    if (message.id == WM_MOUSEMOVE && mLastId == WM_MOUSEMOVE && !mLines.empty())
        mLines.back() = std::move(line);
    else
        mLines.push_back(std::move(line));
    mLastId = message.id;
    while (mLines.size() > kMaxLines)
        mLines.pop_front();
}

void EventLogPanel::Draw(Canvas& canvas, const Rect& area)
{
    canvas.FillRect(area, 0xFF101828);
    const int lineHeight = Canvas::kGlyphHeight + 3;
    // Clamped before the cast, since a negative count would become a huge size_t. A height of 100
    // gives (100 - 8) / 10 = 9 lines; with 12 stored, drawing starts at index 3.
    const size_t visible = size_t(std::max((area.height - 8) / lineHeight, 0));
    const size_t first = mLines.size() > visible ? mLines.size() - visible : 0;
    const size_t columns = size_t(std::max((area.width - 12) / Canvas::kGlyphAdvance, 0));
    int y = area.y + 4;
    if (mLines.empty())
        canvas.DrawText(area.x + 6, y, "(NO INPUT YET)", 0xFF8090A0);
    for (size_t i = first; i < mLines.size(); ++i, y += lineHeight)
        canvas.DrawText(area.x + 6, y, std::string_view(mLines[i]).substr(0, columns), i + 1 == mLines.size() ? 0xFFFFFF80 : 0xFFC0D0E0);
}

} // namespace Lume::Showcase
