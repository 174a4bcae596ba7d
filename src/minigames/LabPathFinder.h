// Shortest routes over the labyrinth's sub-tiles: a grid A* search whose
// turns cost three straight steps, so that of equal routes the straighter one
// wins, and the hint walker that carries a particle effect along a route.
// Search units are 16 per sub-tile.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

class cLabLevel;

namespace Lume {
class Graphics;
}

namespace Pfx {
class pfxParticleSystem;
}

struct LabPathPoint {
    int32_t x;
    int32_t y;
};

// The source, the turning points and the target, each (16x + 8, 16y + 8) of
// its sub-tile: dividing by 16 gives the sub-tile.
class cLabPath {
public:
    explicit cLabPath(std::vector<LabPathPoint> points) : mPoints(std::move(points)) {}

    int Count() const { return int(mPoints.size()); }
    const LabPathPoint& Point(int index) const { return mPoints[size_t(index)]; }

private:
    std::vector<LabPathPoint> mPoints;
};

class cLabPathFinder {
public:
    static constexpr int kGridSide = 128;
    static constexpr int kPoolSize = 16384;
    static constexpr int kExpansionLimit = 2000;
    // Costs in search units: a straight step, a step that turns.
    static constexpr int kStraightCost = 32;
    static constexpr int kTurnCost = 96;
    // Direction codes of the step into a node.
    static constexpr uint8_t kCodeDown = 0, kCodeRight = 2, kCodeUp = 4, kCodeLeft = 6, kCodeSource = 8;

    struct Node {
        Node* parent;
        int32_t x;
        int32_t y;
        int32_t g;
        int32_t f;
        uint8_t flags;
    };
    static constexpr uint8_t kOpen = 0x40;
    static constexpr uint8_t kClosed = 0x80;
    static constexpr uint8_t kCodeMask = 0x3F;

    // The tables come from the table allocator; std::bad_alloc when they cannot.
    cLabPathFinder();
    ~cLabPathFinder();
    cLabPathFinder(const cLabPathFinder&) = delete;
    cLabPathFinder& operator=(const cLabPathFinder&) = delete;

    void Reset();
    // Source and target in sub-tiles; false when either lies outside the
    // board, no route exists or the expansion limit ends the search.
    bool Search(const cLabLevel& board, int sourceX, int sourceY, int targetX, int targetY);
    // The route to the goal of a successful search.
    std::shared_ptr<cLabPath> BuildPath() const;

    int miExpansionLimit = kExpansionLimit;
    int miExpansions = 0;
    bool mbFound = false;

    // The tables' allocation, replaceable so that tests can make it fail; the
    // default is operator new. Returns the previous allocator.
    using TableAllocator = void* (*)(size_t bytes);
    static TableAllocator SetTableAllocator(TableAllocator allocator);

private:
    void Expand(const cLabLevel& board, Node* cur, int x, int y, uint8_t code);
    void InsertOpen(Node* node);
    void RepositionOpen(Node* node);
    int Estimate(int x, int y) const;

    Node** mCells = nullptr;
    uint8_t* mStamps = nullptr;
    Node** mOpen = nullptr;
    Node* mPool = nullptr;
    Node** mPoolList = nullptr;
    int miOpenCount = 0;
    int miPoolLimit = kPoolSize;
    int miPoolUsed = 0;
    int miGridWidth = 0;
    int miGridHeight = 0;
    int miSourceX = 0;
    int miSourceY = 0;
    int miTargetX = 0;
    int miTargetY = 0;
    uint8_t miGeneration = 1;
    Node* mGoal = nullptr;
};

// A route from the board's character to (targetX, targetY); empty when there
// is none, the search gave up, or the finder's tables could not be allocated.
std::shared_ptr<cLabPath> FindLabPath(const cLabLevel& board, int targetX, int targetY);

class cLabHint {
public:
    // At rest on sub-tile (x, y).
    cLabHint(int x, int y);

    void NextPathPoint();
    void Step();
    bool IsFinished() const;
    void Draw(Lume::Graphics* g, int offsetX, int offsetY);

    float mfX;
    float mfY;
    float mfVX = 0.0f;
    float mfVY = 0.0f;
    int16_t miTargetX;
    int16_t miTargetY;
    int16_t miX;
    int16_t miY;
    std::shared_ptr<cLabPath> mPath;
    int32_t miPathIndex = 0;
    std::shared_ptr<Pfx::pfxParticleSystem> mParticle;
    bool mbDone = false;
};
