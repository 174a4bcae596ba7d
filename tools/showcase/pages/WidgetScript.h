// Scripted input for the widget pages: timed steps of the application's calls
// into a widget manager, run at 10 ms updates as the main loop would.
#pragma once

#include "widgets/WidgetManager.h"

#include <functional>
#include <span>

namespace Lume::Showcase {

struct ScriptStep {
    int time;
    std::function<void(WidgetManager&)> calls;
};

// The application's calls for one mouse message: map, move, then the button
// (buttonCall > 0 presses, < 0 releases).
inline void Mouse(WidgetManager& manager, int x, int y, int buttonCall = 0)
{
    manager.MapMousePoint(x, y);
    manager.MouseMove(x, y);
    if (buttonCall > 0)
        manager.MouseDown(x, y, 1);
    else if (buttonCall < 0)
        manager.MouseUp(x, y, 1);
}

// Updates (and draws when dirty) every 10 ms up to each step's time, makes its
// calls, then finishes with one more update and drawing.
inline void RunScript(WidgetManager& manager, std::span<const ScriptStep> script)
{
    int time = 0;
    for (const ScriptStep& step : script) {
        for (; time < step.time; time += 10)
            if (manager.UpdateFrame())
                manager.DrawScreen();
        step.calls(manager);
    }
    manager.UpdateFrame();
    manager.DrawScreen();
}

} // namespace Lume::Showcase
