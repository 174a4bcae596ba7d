// Lists the latest window messages, newest at the bottom; runs of mouse
// moves are folded into one line.
#pragma once

#include "Panel.h"

#include <deque>
#include <string>

namespace Lume::Showcase {

// One readable line for a message ("WM_KEYDOWN VK=41 'A'").
std::string DescribeMessage(const Message& message);

class EventLogPanel final : public Panel {
public:
    const char* Title() const override { return "INPUT EVENTS"; }
    void Draw(Canvas& canvas, const Rect& area) override;
    void OnMessage(const Message& message) override;

    const std::deque<std::string>& Lines() const { return mLines; }

private:
    static constexpr size_t kMaxLines = 64;
    std::deque<std::string> mLines;
    uint32_t mLastId = 0;
};

} // namespace Lume::Showcase
