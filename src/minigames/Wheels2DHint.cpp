// The wheel puzzle's hint search.
#include "minigames/Wheels2DHint.h"

#include <algorithm>

// Finds the turns that solve the wheel puzzle. SetSearchParameters stores the wheel count, target
// and links in statics that the states read, so it has to run before FindHintMoves and nothing may
// change them during a search. FindHintMoves builds a start and a goal state and hands them to
// TStateSearch, for which the state supplies successors, costs, matching and hashing. Byte 0 of
// the states on the found path becomes the move list.
int sWheelsState::siWheels = 0;
int sWheelsState::siTarget = 0;
uint8_t sWheelsState::sLinks[sWheelsState::kMaxWheels] = {};

void sWheelsState::SetSearchParameters(int wheels, int target, const std::vector<int>& links)
{
    siWheels = std::clamp(wheels, 0, kMaxWheels);
    siTarget = target;
    // Wheels without an entry keep link 0, the first wheel. A link of -1 is stored as 255, which
    // ListSuccessors passes over because it is not below siWheels.
    std::fill(std::begin(sLinks), std::end(sLinks), uint8_t(0));
    const size_t count = std::min(links.size(), size_t(siWheels));
    for (size_t i = 0; i < count; ++i)
        sLinks[i] = uint8_t(links[i]);
}

float sWheelsState::EstimateToGoal(const sWheelsState& goal) const
{
    int sum = 0;
    for (int i = 1; i <= siWheels; ++i) {
        const int own = mBytes[i];
        const int wanted = goal.mBytes[i];
        // Wheels turn forward only, so one past its goal goes round: own 3, wanted 1 gives 1 - 3 +
        // 4 = 2.
        sum += wanted >= own ? wanted - own : wanted - own + 4;
    }
    return float(sum);
}

bool sWheelsState::MatchesGoal(sWheelsState& goal) const
{
    if (!SameAs(goal))
        return false;
    goal.mBytes[0] = mBytes[0];
    return true;
}

bool sWheelsState::ListSuccessors(TStateSearch<sWheelsState>& search, const sWheelsState* parent) const
{
    (void)parent;
    for (int wheel = 0; wheel < siWheels; ++wheel) {
        sWheelsState next = *this;
        next.mBytes[0] = uint8_t(wheel);
        next.mBytes[wheel + 1] = uint8_t((next.mBytes[wheel + 1] + 1) % 4);
        // A link outside the wheels in play (a broken table) turns nothing more.
        const int linked = sLinks[wheel];
        // Links are 0-based like wheel. A wheel linked to itself turns twice, say from 1 to 3.
        if (linked < siWheels)
            next.mBytes[linked + 1] = uint8_t((next.mBytes[linked + 1] + 1) % 4);
        search.AddSuccessor(next);
    }
    return true;
}

float sWheelsState::StepCost(const sWheelsState& next) const
{
    (void)next;
    // With each turn costing 1, a path's cost is its number of turns.
    return 1.0f;
}

bool sWheelsState::SameAs(const sWheelsState& other) const
{
    return std::equal(mBytes + 1, mBytes + 1 + siWheels, other.mBytes + 1);
}

std::size_t sWheelsState::Hash() const
{
    // FNV-1a over the orientation bytes.
    std::uint32_t hash = 2166136261u;
    for (int i = 1; i <= siWheels; ++i)
        hash = (hash ^ mBytes[i]) * 16777619u;
    return hash;
}

std::vector<uint8_t> FindHintMoves(const std::vector<int>& orientations)
{
    sWheelsState start{};
    // Orientations beyond the seventh are ignored, and wheels without one start at 0.
    const size_t known = std::min(orientations.size(), size_t(sWheelsState::kMaxWheels));
    for (size_t i = 0; i < known; ++i)
        start.mBytes[i + 1] = uint8_t(orientations[i]);
    sWheelsState goal{};
    for (int i = 1; i <= sWheelsState::GetWheels(); ++i)
        goal.mBytes[i] = uint8_t(sWheelsState::GetTarget());

    std::vector<uint8_t> moves;
    TStateSearch<sWheelsState> search;
    search.SetStartAndGoal(start, goal);
    if (search.Run() != eSearchFound)
        return moves;
    for (const sWheelsState& step : search.GetSolution())
        moves.push_back(step.mBytes[0]);
    search.ReleaseSolution();
    return moves;
}

int HintArrowCount(size_t moves)
{
    if (moves == 0)
        return 0;
    if (moves <= 2)
        return 1;
    if (moves == 3)
        return 2;
    if (moves <= 5)
        return 3;
    return 4;
}

float HintArrowRadius(int order)
{
    // Order 1 gives 26, order 2 gives 39.
    return 13.0f * float(order) + 13.0f;
}
