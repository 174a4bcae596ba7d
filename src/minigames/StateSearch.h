// A best-first (A*) search over an abstract puzzle state, for the minigames'
// hints. Nodes come from a fixed pool allocated with the search object; nothing
// is allocated per node, so a search that needs more live nodes than the pool
// holds cannot grow. One search object serves one hint request.
#pragma once

#include <algorithm>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <type_traits>
#include <vector>

enum eSearchState {
    eSearchIdle = 0,     // constructed, not started
    eSearchRunning = 1,  // more steps needed
    eSearchFound = 2,    // the goal was reached; the solution path is linked
    eSearchFailed = 3,   // the open list ran empty, or the search was cancelled
    eSearchNoMemory = 4, // the state could not store a successor
};

// The open list: a binary heap of nodes on mfF, smallest first. Its own code, not
// the standard library's heap, so that nodes of equal mfF come out in the same
// order everywhere (the hint's choice among equal paths depends on it): a node
// rises only past parents with a strictly greater mfF, and a hole moving down
// takes the left child only when its mfF is strictly smaller than the right's.
template <class Node> class TSearchHeap {
public:
    // The nodes in storage order.
    const std::vector<Node*>& Storage() const { return mNodes; }
    bool Empty() const { return mNodes.empty(); }
    void Clear() { mNodes.clear(); }

    void Push(Node* node)
    {
        mNodes.push_back(node);
        RiseFrom(mNodes.size() - 1, 0, node);
    }

    // Takes the front; the last node fills the hole that moves down to a leaf.
    Node* Pop()
    {
        Node* front = mNodes.front();
        Node* last = mNodes.back();
        mNodes.pop_back();
        if (!mNodes.empty())
            SinkThenRise(0, last);
        return front;
    }

    // Removes the node at the index from the storage (the order of the others is
    // kept); the heap needs a Rebuild afterwards.
    void EraseAt(size_t index) { mNodes.erase(mNodes.begin() + std::ptrdiff_t(index)); }

    // Every parent index from the last down to 0: the hole goes down from it to a
    // leaf, and the node taken out rises back no higher than that index.
    void Rebuild()
    {
        const size_t count = mNodes.size();
        if (count < 2)
            return;
        for (size_t parent = (count - 2) / 2;; --parent) {
            SinkThenRise(parent, mNodes[parent]);
            if (parent == 0)
                return;
        }
    }

private:
    static bool Below(const Node* a, const Node* b) { return a->mfF > b->mfF; }

    void RiseFrom(size_t hole, size_t top, Node* node)
    {
        while (hole > top) {
            const size_t parent = (hole - 1) / 2;
            if (!Below(mNodes[parent], node))
                break;
            mNodes[hole] = mNodes[parent];
            hole = parent;
        }
        mNodes[hole] = node;
    }

    void SinkThenRise(size_t top, Node* node)
    {
        const size_t count = mNodes.size();
        size_t hole = top;
        size_t child = top;
        while (child < (count - 1) / 2) {
            child = 2 * (child + 1);
            if (Below(mNodes[child], mNodes[child - 1]))
                --child;
            mNodes[hole] = mNodes[child];
            hole = child;
        }
        // A lone left child at the bottom.
        if ((count & 1) == 0 && child == (count - 2) / 2) {
            child = 2 * (child + 1);
            mNodes[hole] = mNodes[child - 1];
            hole = child - 1;
        }
        RiseFrom(hole, top, node);
    }

    std::vector<Node*> mNodes;
};

// A state type that also has
//   std::size_t Hash() const;   // equal for any two states that are SameAs
// has its open and closed nodes looked up through a table by hash instead of a
// scan of each list. The lists, their storage order, the heap's order and its
// rebuilds stay as they are, and where a list holds more than one node of the
// same state the scan still decides, so the search takes the same steps and
// finds the same solution either way.
template <class State>
concept cHashedSearchState = requires(const State& state)
{
    {
        state.Hash()
        } -> std::convertible_to<std::size_t>;
};

// The table behind that look-up: which list (if any) each pool node is in,
// chained by hash through arrays of the pool's size; nothing allocated per node.
class TSearchNodeIndex {
public:
    enum eList : std::uint8_t { eNone = 0, eOpen = 1, eClosed = 2 };
    static constexpr std::uint32_t kBuckets = 1u << 14;
    static constexpr std::int32_t kEnd = -1;

    explicit TSearchNodeIndex(int nodes)
        : mpiHeads(std::make_unique<std::int32_t[]>(kBuckets)),
          mpiNext(std::make_unique<std::int32_t[]>(size_t(nodes))),
          mpuHashes(std::make_unique<std::uint32_t[]>(size_t(nodes))),
          mpcLists(std::make_unique<std::uint8_t[]>(size_t(nodes))), miNodes(nodes)
    {
        Clear();
    }

    void Clear()
    {
        std::fill_n(mpiHeads.get(), kBuckets, kEnd);
        std::fill_n(mpcLists.get(), miNodes, std::uint8_t(eNone));
    }

    void Add(std::int32_t node, std::size_t hash, eList list)
    {
        const std::uint32_t bucket = std::uint32_t(hash) & (kBuckets - 1);
        mpuHashes[node] = std::uint32_t(hash);
        mpcLists[node] = list;
        mpiNext[node] = mpiHeads[bucket];
        mpiHeads[bucket] = node;
    }

    void Remove(std::int32_t node)
    {
        if (mpcLists[node] == eNone)
            return;
        mpcLists[node] = eNone;
        std::int32_t* link = &mpiHeads[mpuHashes[node] & (kBuckets - 1)];
        while (*link != kEnd && *link != node)
            link = &mpiNext[*link];
        if (*link == node)
            *link = mpiNext[node];
    }

    // Calls match(node) for every node of the list whose hash is the one given,
    // until it returns false.
    template <class Match> void ForEach(std::size_t hash, eList list, Match&& match) const
    {
        for (std::int32_t node = mpiHeads[std::uint32_t(hash) & (kBuckets - 1)]; node != kEnd;
             node = mpiNext[node]) {
            if (mpcLists[node] == list && mpuHashes[node] == std::uint32_t(hash) && !match(node))
                return;
        }
    }

private:
    std::unique_ptr<std::int32_t[]> mpiHeads;
    std::unique_ptr<std::int32_t[]> mpiNext;
    std::unique_ptr<std::uint32_t[]> mpuHashes;
    std::unique_ptr<std::uint8_t[]> mpcLists;
    int miNodes;
};

// The state type supplies five operations:
//   float EstimateToGoal(const State& goal) const;
//   bool MatchesGoal(State& goal) const;      // may copy data of its own into the goal
//   bool ListSuccessors(TStateSearch<State>& search, const State* parent) const;
//                                             // AddSuccessor for each; false: out of nodes
//   float StepCost(const State& successor) const;
//   bool SameAs(const State& other) const;
// and may supply Hash (above). States are plain data, copied by value into the
// pool's nodes.
template <class State> class TStateSearch {
public:
    static constexpr int kPoolSize = 10000;
    // The driving loop cancels a search that has taken this many steps.
    static constexpr int kStepLimit = 1000000;

    struct sSearchNode {
        sSearchNode* mpParent;
        sSearchNode* mpChild; // next node on the solution path, linked on success
        float mfG;            // cost from the start
        float mfH;            // estimated cost to the goal
        float mfF;            // mfG + mfH, the open list's key
        State mState;
    };

    TStateSearch()
    {
        if constexpr (kIndexed)
            mpIndex = std::make_unique<TSearchNodeIndex>(kPoolSize);
    }
    TStateSearch(const TStateSearch&) = delete;
    TStateSearch& operator=(const TStateSearch&) = delete;

    void SetStartAndGoal(const State& start, const State& goal)
    {
        mbCancel = false;
        mpStart = AllocNode();
        mpGoal = AllocNode();
        mpStart->mState = start;
        mpGoal->mState = goal;
        meState = eSearchRunning;
        mpStart->mfG = 0.0f;
        mpStart->mfH = mpStart->mState.EstimateToGoal(mpGoal->mState);
        mpStart->mfF = mpStart->mfG + mpStart->mfH;
        mpStart->mpParent = nullptr;
        PushOpen(mpStart);
        miSteps = 0;
    }

    // One expansion; returns the search state.
    eSearchState Step();

    // Steps until the search ends, cancelling it after kStepLimit steps.
    eSearchState Run()
    {
        while (Step() == eSearchRunning) {
            if (GetStepCount() == kStepLimit)
                RequestCancel();
        }
        return meState;
    }

    // For ListSuccessors: a node for the state; false when the pool is empty.
    bool AddSuccessor(const State& state)
    {
        sSearchNode* node = AllocNode();
        if (node == nullptr)
            return false;
        node->mState = state;
        mvSuccessors.push_back(node);
        return true;
    }

    // The successors the state's ListSuccessors offered, until the step that
    // asked for them has taken them in.
    const std::vector<sSearchNode*>& GetSuccessors() const { return mvSuccessors; }

    // The next step fails.
    void RequestCancel() { mbCancel = true; }
    int GetStepCount() const { return miSteps; }
    eSearchState GetState() const { return meState; }
    int GetLiveNodeCount() const { return miLiveNodes; }

    // After eSearchFound: the solution runs from the start node along mpChild; every
    // node after the start, up to and including the goal node, is one move. The goal
    // node holds the goal state.
    const sSearchNode* GetStartNode() const { return mpStart; }
    const sSearchNode* GetGoalNode() const { return mpGoal; }
    // The states of the solution's moves, in order; empty when the start matched.
    std::vector<State> GetSolution() const;

    // After eSearchFound: returns the solution's nodes to the pool.
    void ReleaseSolution();

private:
    struct sPoolElement {
        sSearchNode mNode;
        sPoolElement* mpPrev;
        sPoolElement* mpNext;
    };
    static_assert(std::is_trivially_copyable_v<State>,
                  "search states are copied into pool nodes as plain data");
    static_assert(std::is_standard_layout_v<sPoolElement>, "a node must lead its pool element");

    // Free and used lists threaded through one zero-filled array.
    class TNodePool {
    public:
        TNodePool() : mElements(std::make_unique<sPoolElement[]>(kPoolSize))
        {
            for (int i = 0; i < kPoolSize; ++i) {
                mElements[i].mpPrev = i > 0 ? &mElements[i - 1] : nullptr;
                mElements[i].mpNext = i + 1 < kPoolSize ? &mElements[i + 1] : nullptr;
            }
            mpFree = &mElements[0];
        }

        std::int32_t IndexOf(const sSearchNode* node) const
        {
            return std::int32_t(reinterpret_cast<const sPoolElement*>(node) - mElements.get());
        }
        sSearchNode* NodeAt(std::int32_t index) const { return &mElements[index].mNode; }

        // The node's fields keep what they held, but for mpChild: the caller
        // writes what it needs, and a non-null mpChild marks the solution path.
        sSearchNode* AllocNode()
        {
            sPoolElement* element = mpFree;
            if (element == nullptr)
                return nullptr;
            mpFree = element->mpNext;
            if (mpFree != nullptr)
                mpFree->mpPrev = nullptr;
            PushFront(mpUsed, element);
            element->mNode.mpChild = nullptr;
            return &element->mNode;
        }

        void ReleaseNode(sSearchNode* node)
        {
            sPoolElement* element = reinterpret_cast<sPoolElement*>(node);
            if (element->mpPrev != nullptr)
                element->mpPrev->mpNext = element->mpNext;
            else
                mpUsed = element->mpNext;
            if (element->mpNext != nullptr)
                element->mpNext->mpPrev = element->mpPrev;
            PushFront(mpFree, element);
        }

    private:
        static void PushFront(sPoolElement*& head, sPoolElement* element)
        {
            element->mpPrev = nullptr;
            element->mpNext = head;
            if (head != nullptr)
                head->mpPrev = element;
            head = element;
        }

        std::unique_ptr<sPoolElement[]> mElements;
        sPoolElement* mpFree = nullptr;
        sPoolElement* mpUsed = nullptr;
    };

    sSearchNode* AllocNode()
    {
        sSearchNode* node = mPool.AllocNode();
        if (node != nullptr)
            ++miLiveNodes;
        return node;
    }

    void ReleaseNode(sSearchNode* node)
    {
        --miLiveNodes;
        mPool.ReleaseNode(node);
    }

    static constexpr bool kIndexed = cHashedSearchState<State>;

    // The first node of the list (in storage order) with the same state, or null.
    sSearchNode* FindSame(const std::vector<sSearchNode*>& nodes, TSearchNodeIndex::eList list,
                          const State& state) const
    {
        if constexpr (kIndexed) {
            // One node of that state in the list is the first one; more than one
            // (a state whose expansion offered itself) leaves it to the scan.
            sSearchNode* found = nullptr;
            int count = 0;
            mpIndex->ForEach(std::size_t(state.Hash()), list, [&](std::int32_t index) {
                sSearchNode* node = mPool.NodeAt(index);
                if (!node->mState.SameAs(state))
                    return true;
                found = node;
                return ++count < 2;
            });
            if (count < 2)
                return found;
        }
        for (sSearchNode* node : nodes) {
            if (node->mState.SameAs(state))
                return node;
        }
        return nullptr;
    }

    static size_t PlaceOf(const std::vector<sSearchNode*>& nodes, const sSearchNode* node)
    {
        return size_t(std::find(nodes.begin(), nodes.end(), node) - nodes.begin());
    }

    // The lists' changes, kept in the index when there is one.
    void IndexAdd(sSearchNode* node, TSearchNodeIndex::eList list)
    {
        if constexpr (kIndexed)
            mpIndex->Add(mPool.IndexOf(node), std::size_t(node->mState.Hash()), list);
    }
    void IndexRemove(sSearchNode* node)
    {
        if constexpr (kIndexed)
            mpIndex->Remove(mPool.IndexOf(node));
    }
    void IndexClear()
    {
        if constexpr (kIndexed)
            mpIndex->Clear();
    }
    void PushOpen(sSearchNode* node)
    {
        mvOpen.Push(node);
        IndexAdd(node, TSearchNodeIndex::eOpen);
    }

    void ReleaseEveryNode();
    void ReleaseUnusedNodes();

    TSearchHeap<sSearchNode> mvOpen;
    std::vector<sSearchNode*> mvClosed;
    std::vector<sSearchNode*> mvSuccessors;
    eSearchState meState = eSearchIdle;
    int miSteps = 0;
    sSearchNode* mpStart = nullptr;
    sSearchNode* mpGoal = nullptr;
    // A cursor for reading the solution a move at a time; no reader uses it yet.
    [[maybe_unused]] sSearchNode* mpCurrentSolution = nullptr;
    TNodePool mPool;
    std::unique_ptr<TSearchNodeIndex> mpIndex; // only for states with Hash
    int miLiveNodes = 0;
    bool mbCancel = false;
};

template <class State> eSearchState TStateSearch<State>::Step()
{
    // A search that ended stays ended; stepping after running out of memory would
    // release the same nodes twice.
    if (meState == eSearchFound || meState == eSearchFailed || meState == eSearchNoMemory)
        return meState;
    if (mvOpen.Empty() || mbCancel) {
        ReleaseEveryNode();
        meState = eSearchFailed;
        return meState;
    }

    ++miSteps;
    sSearchNode* node = mvOpen.Pop();
    IndexRemove(node);

    if (node->mState.MatchesGoal(mpGoal->mState)) {
        mpGoal->mpParent = node->mpParent;
        if (!node->mState.SameAs(mpStart->mState)) {
            ReleaseNode(node);
            // The parent chain ends at the start node; the bounds only stop a chain
            // that a state with negative step costs could break.
            sSearchNode* child = mpGoal;
            for (int links = 0; links < kPoolSize && child->mpParent != nullptr; ++links) {
                child->mpParent->mpChild = child;
                if (child->mpParent == mpStart)
                    break;
                child = child->mpParent;
            }
        }
        ReleaseUnusedNodes();
        meState = eSearchFound;
        return meState;
    }

    mvSuccessors.clear();
    if (!node->mState.ListSuccessors(*this, node->mpParent != nullptr ? &node->mpParent->mState : nullptr)) {
        // The node being expanded is in neither list: it stays taken until the
        // pool goes with the search object.
        for (sSearchNode* successor : mvSuccessors)
            ReleaseNode(successor);
        mvSuccessors.clear();
        ReleaseEveryNode();
        meState = eSearchNoMemory;
        return meState;
    }

    for (sSearchNode* successor : mvSuccessors) {
        const float newG = node->mfG + node->mState.StepCost(successor->mState);

        sSearchNode* const openSame = FindSame(mvOpen.Storage(), TSearchNodeIndex::eOpen, successor->mState);
        if (openSame != nullptr && openSame->mfG <= newG) {
            ReleaseNode(successor);
            continue;
        }
        sSearchNode* const closedSame = FindSame(mvClosed, TSearchNodeIndex::eClosed, successor->mState);
        if (closedSame != nullptr && closedSame->mfG <= newG) {
            ReleaseNode(successor);
            continue;
        }

        successor->mpParent = node;
        successor->mfG = newG;
        successor->mfH = successor->mState.EstimateToGoal(mpGoal->mState);
        successor->mfF = successor->mfG + successor->mfH;

        if (closedSame != nullptr) {
            IndexRemove(closedSame);
            ReleaseNode(closedSame);
            mvClosed.erase(mvClosed.begin() + std::ptrdiff_t(PlaceOf(mvClosed, closedSame)));
        }
        if (openSame != nullptr) {
            IndexRemove(openSame);
            ReleaseNode(openSame);
            mvOpen.EraseAt(PlaceOf(mvOpen.Storage(), openSame));
            mvOpen.Rebuild();
        }
        PushOpen(successor);
    }
    mvSuccessors.clear();

    mvClosed.push_back(node);
    IndexAdd(node, TSearchNodeIndex::eClosed);
    return meState;
}

template <class State> std::vector<State> TStateSearch<State>::GetSolution() const
{
    std::vector<State> moves;
    if (meState != eSearchFound || mpStart == nullptr)
        return moves;
    const sSearchNode* node = mpStart->mpChild;
    for (int links = 0; links < kPoolSize && node != nullptr; ++links, node = node->mpChild) {
        moves.push_back(node->mState);
        if (node == mpGoal)
            break;
    }
    return moves;
}

template <class State> void TStateSearch<State>::ReleaseSolution()
{
    // Once only: the pointers are cleared with the nodes.
    if (meState != eSearchFound || mpStart == nullptr)
        return;
    if (mpStart->mpChild != nullptr) {
        sSearchNode* node = mpStart;
        for (int links = 0; links < kPoolSize && node != nullptr && node != mpGoal; ++links) {
            sSearchNode* next = node->mpChild;
            ReleaseNode(node);
            node = next;
        }
    } else {
        ReleaseNode(mpStart);
    }
    ReleaseNode(mpGoal);
    mpStart = nullptr;
    mpGoal = nullptr;
}

template <class State> void TStateSearch<State>::ReleaseEveryNode()
{
    for (sSearchNode* node : mvOpen.Storage())
        ReleaseNode(node);
    mvOpen.Clear();
    for (sSearchNode* node : mvClosed)
        ReleaseNode(node);
    mvClosed.clear();
    IndexClear();
    if (mpGoal != nullptr)
        ReleaseNode(mpGoal);
    mpGoal = nullptr;
    mpStart = nullptr;
}

template <class State> void TStateSearch<State>::ReleaseUnusedNodes()
{
    for (sSearchNode* node : mvOpen.Storage()) {
        if (node->mpChild == nullptr)
            ReleaseNode(node);
    }
    mvOpen.Clear();
    for (sSearchNode* node : mvClosed) {
        if (node->mpChild == nullptr)
            ReleaseNode(node);
    }
    mvClosed.clear();
    IndexClear();
}
