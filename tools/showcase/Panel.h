// One tile of the showcase screen. Each part of the framework that has
// something to show adds a panel; the showcase lays them out in a grid.
#pragma once

#include "Canvas.h"

#include "platform/Message.h"

namespace Lume::Showcase {

class Panel {
public:
    virtual ~Panel() = default;
    virtual const char* Title() const = 0;
    // Draws into the content area of the panel's tile, below its title.
    virtual void Draw(Canvas& canvas, const Rect& area) = 0;
    // Every message the window produced, in order.
    virtual void OnMessage(const Message& message) {}
};

} // namespace Lume::Showcase
