/*
 * Finds the fewest clicks that bring the wheels to the target by searching their positions breadth
 * first. Each position is packed into a base-4 number, and the map of predecessors doubles as the
 * record of positions already reached. Once the goal comes up, the chain is followed back to the
 * start and reversed.
 */
#include "minigames/support/Wheels2DSolver.h"

#include <algorithm>
#include <deque>
#include <map>
#include <utility>

namespace Lume::Testing {

std::vector<sWheelClick> SolveWheels2D(std::vector<int> position, const std::vector<int>& links, int target,
                                       bool backward)
{
    const size_t w = links.size();
    position.resize(w);
    const auto code = [](const std::vector<int>& wheels) {
        int value = 0;
        for (const int o : wheels)
            value = value * 4 + o;
        return value;
    };
    // Each position's predecessor code and the click that led to it.
    std::map<int, std::pair<int, sWheelClick>> from;
    std::deque<std::vector<int>> open{position};
    // Positions 0 to 3 give codes of zero or more, so -1 can mark the start and end the walk back.
    from[code(position)] = {-1, {0, true}};
    const std::vector<int> goal(w, target);
    while (!open.empty()) {
        const std::vector<int> current = open.front();
        open.pop_front();
        if (current == goal)
            break;
        for (size_t i = 0; i < w; ++i) {
            for (const bool forward : {true, false}) {
                if (!forward && !backward)
                    continue;
                std::vector<int> next = current;
                // Three quarter turns forward equal one back: (0 + 3) % 4 = 3.
                const int d = forward ? 1 : 3;
                // A link outside the wheels in play, a negative one included, fails the size_t
                // comparison and the wheel turns alone.
                const size_t link = size_t(links[i]) < w ? size_t(links[i]) : i;
                next[i] = (next[i] + d) % 4;
                if (link != i)
                    next[link] = (next[link] + d) % 4;
                if (from.emplace(code(next), std::make_pair(code(current), sWheelClick{int(i), forward}))
                        .second)
                    open.push_back(next);
            }
        }
    }
    std::vector<sWheelClick> clicks;
    auto at = from.find(code(goal));
    if (at == from.end())
        return clicks;
    while (at->second.first >= 0) {
        clicks.push_back(at->second.second);
        at = from.find(at->second.first);
    }
    std::reverse(clicks.begin(), clicks.end());
    return clicks;
}

} // namespace Lume::Testing
