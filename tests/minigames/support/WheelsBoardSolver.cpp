/*
 * Searches the ring positions breadth first for the fewest turns that show the board's symbol on
 * every ring. Positions are packed into base-4 codes, and a map gives for each code reached the
 * code before it and the turn between them. The answer is read by going back from the goal, so
 * each turn is put in at the front.
 */
#include "WheelsBoardSolver.h"

#include "minigames/WheelsBoard.h"

#include <map>
#include <utility>

namespace Lume::Testing {

std::vector<sRingTurn> SolveWheelsBoard(const TWheelsBoard& board)
{
    const int rings = board.GetRings();
    const auto encode = [rings](const std::vector<int>& positions) {
        int code = 0;
        for (int r = rings - 1; r >= 0; --r)
            code = code * 4 + positions[size_t(r)];
        return code;
    };
    std::vector<int> start(static_cast<size_t>(rings));
    for (int r = 0; r < rings; ++r)
        start[size_t(r)] = board.GetRing(r).miPosition;
    const int goal = encode(std::vector<int>(size_t(rings), board.GetSymbol()));
    // code -> the code before it and the turn that led here
    std::map<int, std::pair<int, sRingTurn>> parent;
    std::vector<std::vector<int>> queue = {start};
    parent[encode(start)] = {-1, {}};
    for (size_t next = 0; next < queue.size() && parent.count(goal) == 0; ++next) {
        for (int r = 0; r < rings; ++r) {
            for (bool forward : {true, false}) {
                // Forward: the ring one position down, the next ring one up.
                std::vector<int> turned = queue[next];
                // The last ring is paired with the first: with 3 rings, ring 2 moves ring (2 + 1)
                // % 3 = 0. Adding 3 modulo 4 is one position down, so 0 becomes 3.
                const int other = (r + 1) % rings;
                turned[size_t(r)] = (turned[size_t(r)] + (forward ? 3 : 1)) % 4;
                turned[size_t(other)] = (turned[size_t(other)] + (forward ? 1 : 3)) % 4;
                if (parent.emplace(encode(turned), std::make_pair(encode(queue[next]), sRingTurn{r, forward}))
                        .second)
                    queue.push_back(turned);
            }
        }
    }
    std::vector<sRingTurn> turns;
    // A goal that was not reached has no entry, and a solved start has -1 before it; both leave
    // the list empty.
    for (int code = goal; parent.count(code) != 0 && parent[code].first >= 0; code = parent[code].first)
        turns.insert(turns.begin(), parent[code].second);
    return turns;
}

} // namespace Lume::Testing
