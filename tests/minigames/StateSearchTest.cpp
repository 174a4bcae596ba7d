/*
 * Runs the templated state search and its heap over small hand-made problems: tokens on a line,
 * explicit graphs, a ring of negative costs and random graphs. Each state type supplies the
 * estimate, goal test, successors, step cost and equality that the search calls back. A test sets
 * start and goal, runs or steps the search, reads the solution and then releases it, after which
 * the live node count must be back at 0. The graph states hold an id and look up their edges
 * through a global pointer, which must be set before the search runs.
 */
#include "minigames/StateSearch.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <map>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace {

// The values themselves are pinned, because the twin trace below stores each state as a plain int
// and compares those.
static_assert(eSearchIdle == 0 && eSearchRunning == 1 && eSearchFound == 2 && eSearchFailed == 3 &&
              eSearchNoMemory == 4);

// Three tokens on a line of eight cells; a move takes one token one cell into a
// free cell, so tokens never pass each other and the cheapest solution moves each
// token straight to its goal cell.
struct SearchLineState {
    int8_t mPos[3];

    // The sum of the distances is exactly the number of moves still needed when the tokens keep
    // their order: from {0,1,2} to {3,5,7} it is 3 + 4 + 5 = 12. The first test also uses it to
    // check that two neighbouring states differ by one token and one cell.
    float EstimateToGoal(const SearchLineState& goal) const
    {
        int sum = 0;
        for (int i = 0; i < 3; ++i)
            sum += std::abs(mPos[i] - goal.mPos[i]);
        return float(sum);
    }
    bool MatchesGoal(SearchLineState& goal) const { return SameAs(goal); }
    // Returning false tells the search that a successor was refused; it then ends with
    // eSearchNoMemory, as the full-pool test shows.
    bool ListSuccessors(TStateSearch<SearchLineState>& search, const SearchLineState* /*parent*/) const
    {
        for (int i = 0; i < 3; ++i) {
            for (const int step : {-1, 1}) {
                SearchLineState next = *this;
                next.mPos[i] = int8_t(next.mPos[i] + step);
                // Holds looks at the cells of this state, not of next, whose moved token would
                // match itself. From {0,1,2} the one successor is {0,1,3}; the other moves leave
                // the board or hit a held cell.
                if (next.mPos[i] < 0 || next.mPos[i] >= 8 || Holds(next.mPos[i]))
                    continue;
                if (!search.AddSuccessor(next))
                    return false;
            }
        }
        return true;
    }
    // One unit per move keeps the cost in the same measure as EstimateToGoal; a smaller cost would
    // make the estimate too high and the cheapest path no longer certain.
    float StepCost(const SearchLineState& /*next*/) const { return 1.0f; }
    bool SameAs(const SearchLineState& other) const
    {
        return mPos[0] == other.mPos[0] && mPos[1] == other.mPos[1] && mPos[2] == other.mPos[2];
    }
    bool Holds(int cell) const { return mPos[0] == cell || mPos[1] == cell || mPos[2] == cell; }
};

using SearchLineSearch = TStateSearch<SearchLineState>;

TEST(StateSearch, FindsTheCheapestPathOfLegalMoves)
{
    SearchLineSearch search;
    EXPECT_EQ(search.GetState(), eSearchIdle);
    const SearchLineState start{{0, 1, 2}};
    const SearchLineState goal{{3, 5, 7}};
    search.SetStartAndGoal(start, goal);
    EXPECT_EQ(search.GetState(), eSearchRunning);
    ASSERT_EQ(search.Run(), eSearchFound);

    // The solution leaves out the start and ends with the goal, so 12 moves give 12 states and the
    // walk below has to begin from start itself.
    const std::vector<SearchLineState> moves = search.GetSolution();
    ASSERT_EQ(moves.size(), 12u); // 3 + 4 + 5 cells
    SearchLineState at = start;
    for (const SearchLineState& next : moves) {
        EXPECT_EQ(next.EstimateToGoal(at), 1.0f) << "one token, one cell";
        at = next;
    }
    EXPECT_TRUE(at.SameAs(goal));

    // A step after the end must return the old result without counting, so the count is taken
    // before it and compared after.
    const int steps = search.GetStepCount();
    EXPECT_EQ(search.Step(), eSearchFound) << "found stays found";
    EXPECT_EQ(search.GetStepCount(), steps);
    search.ReleaseSolution();
    EXPECT_EQ(search.GetLiveNodeCount(), 0);
}

TEST(StateSearch, ASecondSearchOnTheSameObjectKeepsNothingOfTheFirst)
{
    SearchLineSearch search;
    const SearchLineState start{{0, 1, 2}};
    const SearchLineState goal{{3, 5, 7}};
    std::vector<SearchLineState> first;
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        search.SetStartAndGoal(start, goal);
        ASSERT_EQ(search.Run(), eSearchFound);
        const std::vector<SearchLineState> moves = search.GetSolution();
        ASSERT_EQ(moves.size(), 12u);
        if (round == 0)
            first = moves;
        // Round 0 compares the list with itself; round 1 is the real check. Many orders of the 12
        // moves cost the same, so equal lists also show that ties are broken the same way on a
        // used object as on a new one.
        for (size_t i = 0; i < moves.size(); ++i)
            EXPECT_TRUE(moves[i].SameAs(first[i])) << i;
        search.ReleaseSolution();
        EXPECT_EQ(search.GetLiveNodeCount(), 0);
    }
}

TEST(StateSearch, StartThatMatchesEndsAfterOneStepWithAnEmptySolution)
{
    SearchLineSearch search;
    const SearchLineState start{{2, 4, 6}};
    search.SetStartAndGoal(start, start);
    // The goal test is made when a node is taken out for expansion, so even a start that matches
    // costs one step.
    EXPECT_EQ(search.Step(), eSearchFound);
    EXPECT_EQ(search.GetStepCount(), 1);
    EXPECT_TRUE(search.GetSolution().empty());
    EXPECT_EQ(search.GetStartNode()->mpChild, nullptr);
    EXPECT_EQ(search.GetLiveNodeCount(), 2) << "the start and goal nodes wait for ReleaseSolution";
    search.ReleaseSolution();
    EXPECT_EQ(search.GetLiveNodeCount(), 0);
}

TEST(StateSearch, UnreachableGoalFailsAfterEveryPositionAndReleasesAll)
{
    SearchLineSearch search;
    // The tokens would have to pass each other.
    search.SetStartAndGoal(SearchLineState{{0, 1, 2}}, SearchLineState{{2, 1, 0}});
    // A failed search gives its nodes back by itself: the live count is 0 here without a call to
    // ReleaseSolution, unlike after a found one.
    EXPECT_EQ(search.Run(), eSearchFailed);
    EXPECT_EQ(search.GetStepCount(), 56) << "each of the 8 choose 3 positions expanded once";
    EXPECT_EQ(search.GetLiveNodeCount(), 0);
    EXPECT_EQ(search.Step(), eSearchFailed) << "failed stays failed";
    EXPECT_EQ(search.GetStepCount(), 56);
    EXPECT_EQ(search.GetLiveNodeCount(), 0);
}

TEST(StateSearch, CancelFailsTheNextStep)
{
    SearchLineSearch search;
    search.SetStartAndGoal(SearchLineState{{0, 1, 2}}, SearchLineState{{3, 5, 7}});
    EXPECT_EQ(search.Step(), eSearchRunning);
    // The request takes effect at the next Step, which fails, frees the nodes and is not counted:
    // one real step was made, so the count stays 1.
    search.RequestCancel();
    EXPECT_EQ(search.Step(), eSearchFailed);
    EXPECT_EQ(search.GetStepCount(), 1);
    EXPECT_EQ(search.GetLiveNodeCount(), 0);
}

// A small graph given per test: edges with costs, estimates, a fan of successors
// from node 0, and whether a refused successor ends the search.
struct SearchTestGraph {
    // From node id to its successors, each with the cost of the edge. An id without an entry has
    // no edges.
    std::map<int, std::vector<std::pair<int, float>>> edges;
    std::map<int, float> estimates;
    int fanOut = 0;
    bool stopWhenRefused = false;
    // Counts the AddSuccessor calls that returned false, over the whole search.
    int refused = 0;
};
// The states carry an id and nothing else, so they reach the test's graph through this pointer.
// Their methods use it without a null check.
SearchTestGraph* gStateSearchGraph = nullptr;

struct SearchGraphState {
    int mId;

    float EstimateToGoal(const SearchGraphState& /*goal*/) const
    {
        // A node without an entry estimates 0, which can't be too high while the costs are not
        // negative.
        const auto found = gStateSearchGraph->estimates.find(mId);
        return found != gStateSearchGraph->estimates.end() ? found->second : 0.0f;
    }
    bool MatchesGoal(SearchGraphState& goal) const { return mId == goal.mId; }
    bool ListSuccessors(TStateSearch<SearchGraphState>& search, const SearchGraphState* /*parent*/) const
    {
        // The listed edges are offered first, in their order, then node 0's fan from 1 upwards.
        // That order decides which successors a full pool refuses: the ones with the highest ids.
        std::vector<int> next;
        const auto edges = gStateSearchGraph->edges.find(mId);
        if (edges != gStateSearchGraph->edges.end()) {
            for (const auto& edge : edges->second)
                next.push_back(edge.first);
        }
        if (mId == 0) {
            for (int i = 1; i <= gStateSearchGraph->fanOut; ++i)
                next.push_back(i);
        }
        for (const int id : next) {
            if (!search.AddSuccessor(SearchGraphState{id})) {
                ++gStateSearchGraph->refused;
                if (gStateSearchGraph->stopWhenRefused)
                    return false;
            }
        }
        return true;
    }
    // The first edge to the target gives the cost. The fan's successors have no edge entry and
    // fall through to 1.
    float StepCost(const SearchGraphState& next) const
    {
        const auto edges = gStateSearchGraph->edges.find(mId);
        if (edges != gStateSearchGraph->edges.end()) {
            for (const auto& edge : edges->second) {
                if (edge.first == next.mId)
                    return edge.second;
            }
        }
        return 1.0f;
    }
    bool SameAs(const SearchGraphState& other) const { return mId == other.mId; }
};

using SearchGraphSearch = TStateSearch<SearchGraphState>;

class StateSearchGraphTest : public ::testing::Test {
protected:
    // The pointer refers to the fixture's own member, so a test may assign a new graph to mGraph
    // and the states see it at once. The destructor clears it so that no pointer to a destroyed
    // graph is left.
    StateSearchGraphTest() { gStateSearchGraph = &mGraph; }
    ~StateSearchGraphTest() override { gStateSearchGraph = nullptr; }

    static std::vector<int> Ids(const std::vector<SearchGraphState>& states)
    {
        std::vector<int> ids;
        for (const SearchGraphState& state : states)
            ids.push_back(state.mId);
        return ids;
    }

    SearchTestGraph mGraph;
};

TEST_F(StateSearchGraphTest, CheaperWayToAnOpenNodeReplacesItAndDearerWaysAreDropped)
{
    // 0 -> 2 costs 4 directly, 2 by way of 1; 1 -> 0 leads back to the closed start.
    mGraph.edges = {{0, {{1, 1.0f}, {2, 4.0f}}}, {1, {{0, 1.0f}, {2, 1.0f}}}, {2, {{3, 1.0f}}}};
    SearchGraphSearch search;
    search.SetStartAndGoal(SearchGraphState{0}, SearchGraphState{3});
    EXPECT_EQ(search.Step(), eSearchRunning);
    EXPECT_EQ(search.GetLiveNodeCount(), 4); // start, goal, 1, 2
    EXPECT_EQ(search.Step(), eSearchRunning);
    EXPECT_EQ(search.GetLiveNodeCount(), 4)
        << "the dearer node 2 and the way back to 0 went back to the pool";
    EXPECT_EQ(search.Run(), eSearchFound);
    EXPECT_EQ(Ids(search.GetSolution()), (std::vector<int>{1, 2, 3}));
    // The four steps expand 0, then 1 at cost 1, then 2 at cost 2, and take the goal 3 at cost 3.
    // The direct way to 2 at cost 4 is gone by then.
    EXPECT_EQ(search.GetStepCount(), 4);
    search.ReleaseSolution();
    EXPECT_EQ(search.GetLiveNodeCount(), 0);
}

TEST_F(StateSearchGraphTest, CheaperWayToAClosedNodeReopensIt)
{
    // Node 1's high estimate lets node 2 be expanded first by its dear way; the
    // cheaper way through 1 then replaces the closed 2, and the goal reached from
    // the new 2 replaces the open goal node.
    mGraph.edges = {{0, {{2, 5.0f}, {1, 1.0f}}}, {1, {{2, 1.0f}}}, {2, {{3, 10.0f}}}};
    // The estimate 10 is below the true 11 from node 1, but it drops to 0 at node 2 over an edge
    // of 1. Such a drop is what lets a node be closed by a dear way first.
    mGraph.estimates = {{1, 10.0f}};
    SearchGraphSearch search;
    search.SetStartAndGoal(SearchGraphState{0}, SearchGraphState{3});
    EXPECT_EQ(search.Run(), eSearchFound);
    EXPECT_EQ(Ids(search.GetSolution()), (std::vector<int>{1, 2, 3}));
    // Expanded are 0, 2 at 5, 1 at 1 + 10 = 11, and 2 again at cost 2; the fifth step takes the
    // goal at 12 instead of 15.
    EXPECT_EQ(search.GetStepCount(), 5);
    search.ReleaseSolution();
    EXPECT_EQ(search.GetLiveNodeCount(), 0);
}

TEST_F(StateSearchGraphTest, FullPoolRefusesSuccessors)
{
    // The start and goal take two nodes: 9,998 of the 10,000 successors fit.
    struct Case {
        const char* what;
        bool stopWhenRefused;
        int goal;
        eSearchState result;
        int liveAfter;
    };
    const Case cases[] = {
        {"goal among the stored successors", false, 500, eSearchFound, 0},
        {"goal among the refused successors", false, 9999, eSearchFailed, 0},
        {"state that gives up", true, 500, eSearchNoMemory, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        mGraph = SearchTestGraph();
        mGraph.fanOut = SearchGraphSearch::kPoolSize;
        mGraph.stopWhenRefused = c.stopWhenRefused;
        SearchGraphSearch search;
        search.SetStartAndGoal(SearchGraphState{0}, SearchGraphState{c.goal});
        EXPECT_EQ(search.Run(), c.result);
        // Ids 1 to 9998 are stored, so 9999 and 10000 are refused. A state that gives up stops at
        // the first refusal and leaves the count at 1.
        EXPECT_EQ(mGraph.refused, c.stopWhenRefused ? 1 : 2);
        if (c.result == eSearchFound) {
            EXPECT_EQ(Ids(search.GetSolution()), std::vector<int>{c.goal});
            search.ReleaseSolution();
        }
        // Out of memory, the node being expanded stays taken until the pool goes.
        EXPECT_EQ(search.GetLiveNodeCount(), c.liveAfter);
        EXPECT_EQ(search.Step(), c.result);
    }
}

// Three positions in a ring, each step costing -1: every step finds a cheaper
// way to a closed position, so the search never settles and never grows.
struct SearchRingState {
    int mPos;

    float EstimateToGoal(const SearchRingState& /*goal*/) const { return 0.0f; }
    bool MatchesGoal(SearchRingState& goal) const { return mPos == goal.mPos; }
    bool ListSuccessors(TStateSearch<SearchRingState>& search, const SearchRingState* /*parent*/) const
    {
        return search.AddSuccessor(SearchRingState{(mPos + 1) % 3});
    }
    float StepCost(const SearchRingState& /*next*/) const { return -1.0f; }
    bool SameAs(const SearchRingState& other) const { return mPos == other.mPos; }
};

TEST(StateSearch, RunCancelsAtTheStepLimit)
{
    TStateSearch<SearchRingState> search;
    // Position 5 is not on the ring of 0, 1 and 2, so the goal can't be met. After one round
    // position 0 is reached again at cost -3 instead of 0, and so on without end until Run
    // cancels.
    search.SetStartAndGoal(SearchRingState{0}, SearchRingState{5});
    EXPECT_EQ(search.Run(), eSearchFailed);
    EXPECT_EQ(search.GetStepCount(), TStateSearch<SearchRingState>::kStepLimit);
    EXPECT_EQ(search.GetLiveNodeCount(), 0);
}

struct SearchHeapNode {
    float mfF;
    char mLabel;
};

// The order among equal keys decides which of several equally cheap paths a search finds. Another
// heap that still pops the smallest key first could change the solutions, so the exact order is
// part of the contract.
TEST(SearchHeap, PopOrderOfEqualKeysIsPinned)
{
    struct Case {
        std::vector<std::pair<char, float>> pushes;
        // An index into the heap's own array, not into the pushes: in the last case index 0 holds
        // b, which rose above the a pushed first, and so b is absent from the popped letters.
        int eraseAt; // then rebuilt; -1: none
        std::string popped;
    };
    const Case cases[] = {
        {{{'a', 1}, {'b', 1}, {'c', 1}, {'d', 1}, {'e', 1}, {'f', 1}, {'g', 1}}, -1, "acfgebd"},
        {{{'a', 2}, {'b', 1}, {'c', 2}, {'d', 1}, {'e', 1}, {'f', 2}, {'g', 0}, {'h', 1}}, -1, "gbdehcfa"},
        {{{'a', 1}, {'b', 1}, {'c', 1}, {'d', 1}, {'e', 1}, {'f', 1}, {'g', 1}, {'h', 1}}, 1, "hdgacfe"},
        {{{'a', 3}, {'b', 1}, {'c', 1}, {'d', 2}, {'e', 1}, {'f', 1}, {'g', 2}}, 0, "fcegda"},
    };
    for (const Case& c : cases) {
        std::vector<SearchHeapNode> nodes;
        for (const auto& push : c.pushes)
            nodes.push_back({push.second, push.first});
        TSearchHeap<SearchHeapNode> heap;
        // The heap keeps pointers to the nodes, so the vector is filled completely first; a later
        // push_back could move the nodes away from under them.
        for (SearchHeapNode& node : nodes)
            heap.Push(&node);
        if (c.eraseAt >= 0) {
            heap.EraseAt(size_t(c.eraseAt));
            heap.Rebuild();
        }
        std::string popped;
        while (!heap.Empty())
            popped += heap.Pop()->mLabel;
        EXPECT_EQ(popped, c.popped);
    }
}

// A random graph for both kinds of look-up: edges (self-loops and costs of 0 and
// -1 among them, so that nodes are replaced in both lists and a state can sit in
// a list twice) and estimates.
struct SearchTwinGraph {
    std::vector<std::vector<std::pair<int, float>>> edges;
    std::vector<float> estimates;
    // The ids in the order their successors were listed, written by the states during a run.
    std::vector<int> expanded;
};
SearchTwinGraph* gStateSearchTwinGraph = nullptr;

// The same state with and without Hash; the hash puts a third of the ids in
// each bucket, so the index's chains mix states and lists.
template <bool kHashed> struct SearchTwinState {
    int mId;

    float EstimateToGoal(const SearchTwinState& /*goal*/) const
    {
        return size_t(mId) < gStateSearchTwinGraph->estimates.size()
                   ? gStateSearchTwinGraph->estimates[size_t(mId)]
                   : 0.0f;
    }
    bool MatchesGoal(SearchTwinState& goal) const { return mId == goal.mId; }
    bool ListSuccessors(TStateSearch<SearchTwinState>& search, const SearchTwinState* /*parent*/) const
    {
        gStateSearchTwinGraph->expanded.push_back(mId);
        for (const auto& edge : gStateSearchTwinGraph->edges[size_t(mId)])
            search.AddSuccessor(SearchTwinState{edge.first});
        return true;
    }
    float StepCost(const SearchTwinState& next) const
    {
        // With two edges to the same target the first one's cost serves for both, in the hashed
        // and the plain state alike.
        for (const auto& edge : gStateSearchTwinGraph->edges[size_t(mId)]) {
            if (edge.first == next.mId)
                return edge.second;
        }
        return 1.0f;
    }
    bool SameAs(const SearchTwinState& other) const { return mId == other.mId; }
    // The method exists for kHashed alone, and its presence is what makes the search choose the
    // index. Equal ids give equal hashes, as a look-up by bucket needs.
    std::size_t Hash() const requires kHashed { return std::size_t(mId % 3); }
};
// Guards the comparison below: if both kinds took the same look-up, it would compare a method with
// itself.
static_assert(cHashedSearchState<SearchTwinState<true>> && !cHashedSearchState<SearchTwinState<false>>);

// How a search went, step by step.
struct SearchTwinTrace {
    std::vector<int> results; // per step: the state, then the live node count
    std::vector<int> expanded;
    std::vector<int> solution;

    bool operator==(const SearchTwinTrace&) const = default;
};

// Steps at most the given number of times, since a cycle of negative cost never settles, and then
// cancels what still runs. Both kinds of state go through the same calls, so their traces can be
// compared entry by entry.
template <bool kHashed> SearchTwinTrace SearchTwinRun(SearchTwinGraph& graph, int goal, int steps)
{
    graph.expanded.clear();
    SearchTwinTrace trace;
    TStateSearch<SearchTwinState<kHashed>> search;
    search.SetStartAndGoal(SearchTwinState<kHashed>{0}, SearchTwinState<kHashed>{goal});
    eSearchState state = eSearchRunning;
    for (int step = 0; step < steps && state == eSearchRunning; ++step) {
        state = search.Step();
        trace.results.push_back(int(state));
        trace.results.push_back(search.GetLiveNodeCount());
    }
    if (state == eSearchRunning) {
        search.RequestCancel();
        trace.results.push_back(int(search.Step()));
    }
    for (const SearchTwinState<kHashed>& move : search.GetSolution())
        trace.solution.push_back(move.mId);
    search.ReleaseSolution();
    trace.results.push_back(search.GetLiveNodeCount());
    trace.expanded = graph.expanded;
    return trace;
}

TEST(StateSearch, TheHashIndexTakesTheSameStepsAsTheScans)
{
    // A fixed seed and plain remainders, without the library's distributions, give the same graphs
    // on every platform.
    std::mt19937 random(75);
    const float costs[] = {-1.0f, 0.0f, 1.0f, 1.0f, 2.0f, 3.0f, 5.0f};
    int found = 0;
    for (int round = 0; round < 150; ++round) {
        SCOPED_TRACE(round);
        SearchTwinGraph graph;
        const int nodes = 5 + int(random() % 60);
        // Every fourth round keeps the costs of -1; the others turn them into 1.
        const bool negative = round % 4 == 0;
        for (int id = 0; id < nodes; ++id) {
            graph.estimates.push_back(float(random() % 8));
            std::vector<std::pair<int, float>> edges;
            const int count = int(random() % 5);
            for (int e = 0; e < count; ++e) {
                float cost = costs[random() % std::size(costs)];
                if (!negative && cost < 0.0f)
                    cost = 1.0f;
                edges.emplace_back(int(random() % unsigned(nodes)), cost);
            }
            graph.edges.push_back(edges);
        }
        // Now and then a goal no edge leads to: the search runs every node out.
        const int goal = round % 5 == 0 ? nodes : nodes - 1;
        // The unreachable goal has the id after the last node, in 30 of the 150 rounds. It gets an
        // empty edge list and an estimate, so that both lists cover its id.
        if (goal == nodes) {
            graph.edges.emplace_back();
            graph.estimates.push_back(0.0f);
        }
        gStateSearchTwinGraph = &graph;
        const SearchTwinTrace scanned = SearchTwinRun<false>(graph, goal, 2000);
        const SearchTwinTrace indexed = SearchTwinRun<true>(graph, goal, 2000);
        gStateSearchTwinGraph = nullptr;
        // Order and solution are compared first for a readable failure; the whole trace then adds
        // the state and live node count of each step.
        EXPECT_EQ(indexed.expanded, scanned.expanded);
        EXPECT_EQ(indexed.solution, scanned.solution);
        EXPECT_TRUE(indexed == scanned);
        // The goal is never node 0, as there are at least five nodes, so an empty solution means
        // that none was found.
        found += scanned.solution.empty() ? 0 : 1;
    }
    // The rounds are not all alike.
    EXPECT_GT(found, 25);
    EXPECT_LT(found, 125);
}

} // namespace
