// The wheel puzzle's hint: a best-first search over the wheels' positions
// with forward turns only, and how many of the found turns are shown.
#pragma once

#include "minigames/StateSearch.h"

#include <cstddef>
#include <cstdint>
#include <vector>

// One position of the wheels: byte 0 is the wheel whose forward turn led
// here (0 in the start and goal states), bytes 1 .. 7 the orientations of
// wheels 1 .. 7, of which only the first w take part.
struct sWheelsState {
    static constexpr int kMaxWheels = 7;

    uint8_t mBytes[8];

    // The parameters every state of one search shares, set just before the
    // search (main thread only): the wheels in play (held to 0 .. 7), the
    // target and the links (the first min(w, 7) entries, low byte of each).
    static void SetSearchParameters(int wheels, int target, const std::vector<int>& links);
    static int GetWheels() { return siWheels; }
    static int GetTarget() { return siTarget; }

    // The sum over the wheels of the forward quarter turns each still needs.
    float EstimateToGoal(const sWheelsState& goal) const;
    // Bytes 1 .. w equal the goal's; then the goal takes this state's byte 0,
    // so the goal node carries the path's last turn.
    bool MatchesGoal(sWheelsState& goal) const;
    // For each wheel in order: that wheel and its link turned forward. A
    // successor the pool refuses is dropped; always true.
    bool ListSuccessors(TStateSearch<sWheelsState>& search, const sWheelsState* parent) const;
    float StepCost(const sWheelsState& next) const;
    // Bytes 1 .. w equal; byte 0 is not compared.
    bool SameAs(const sWheelsState& other) const;
    // Of bytes 1 .. w alone, so that states SameAs each other hash alike; it
    // lets the search find known positions without scanning its lists.
    std::size_t Hash() const;

private:
    static int siWheels;
    static int siTarget;
    static uint8_t sLinks[kMaxWheels];
};
static_assert(sizeof(sWheelsState) == 8, "the hint's state is eight bytes");

// The search from the orientations (wheel 1 first) under the parameters set
// last: the wheels (0-based) of the turns to the goal in playing order;
// empty when already solved, or when the search failed or was cancelled.
std::vector<uint8_t> FindHintMoves(const std::vector<int>& orientations);

// The arrows shown for a path of moves turns: 1 for 1 - 2, 2 for 3, 3 for 4 -
// 5, 4 for 6 or more; none for none.
int HintArrowCount(size_t moves);
// The radius of the circle of the arrow for the order-th turn (1-based).
float HintArrowRadius(int order);
