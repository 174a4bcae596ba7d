/*
 * Finds routes across the board's free sub-tiles and moves the hint along one. FindLabPath builds
 * a finder for a single call: Search spreads out from the character's sub-tile and links nodes by
 * parent, and BuildPath follows those links back from the goal, so it needs a successful Search
 * before it. A cell's node counts only while its stamp equals the current generation. ShowHint
 * gives a route to a cLabHint, which cLabLevel::Update steps until it is finished.
 */
#include "minigames/LabPathFinder.h"

#include "common/Log.h"
#include "graphics/Color.h"
#include "graphics/Graphics.h"
#include "minigames/LabLevel.h"
#include "minigames/LabPlayer.h"
#include "scene/ParticleSystem.h"

#include <cstdlib>
#include <cstring>
#include <new>

namespace {

// With this unit Estimate gives 2 * 16 = 32 for a neighbouring sub-tile, exactly kStraightCost;
// the two must change together. cLabPlayer::NextPathPoint divides by a literal 16 and must follow
// as well.
constexpr int kLabSearchUnit = 16;
constexpr int kLabCellCount = cLabPathFinder::kGridSide * cLabPathFinder::kGridSide;

void* LabDefaultTableAllocator(size_t bytes)
{
    return ::operator new(bytes);
}

cLabPathFinder::TableAllocator gLabTableAllocator = LabDefaultTableAllocator;

// The storage is raw: no constructor runs, so an element must be written before it is read. A
// replaced allocator must take its memory from ::operator new, because LabFreeTable releases it
// with ::operator delete.
template <class T> T* LabAllocateTable(size_t count)
{
    void* memory = gLabTableAllocator(count * sizeof(T));
    if (memory == nullptr)
        throw std::bad_alloc();
    return static_cast<T*>(memory);
}

void LabFreeTable(void* table)
{
    ::operator delete(table);
}

} // namespace

// --- Search -------------------------------------------------------------------------

cLabPathFinder::TableAllocator cLabPathFinder::SetTableAllocator(TableAllocator allocator)
{
    const TableAllocator previous = gLabTableAllocator;
    gLabTableAllocator = allocator != nullptr ? allocator : LabDefaultTableAllocator;
    return previous;
}

cLabPathFinder::cLabPathFinder()
{
    try {
        mCells = LabAllocateTable<Node*>(kLabCellCount);
        mStamps = LabAllocateTable<uint8_t>(kLabCellCount);
        mOpen = LabAllocateTable<Node*>(kPoolSize);
        mPoolList = LabAllocateTable<Node*>(kPoolSize);
        mPool = LabAllocateTable<Node>(kPoolSize);
    } catch (...) {
        // The destructor does not run when a constructor throws, so the tables made so far are
        // released here; the others are still null, which ::operator delete accepts.
        LabFreeTable(mCells);
        LabFreeTable(mStamps);
        LabFreeTable(mOpen);
        LabFreeTable(mPoolList);
        LabFreeTable(mPool);
        throw;
    }
    std::memset(mCells, 0, sizeof(Node*) * kLabCellCount);
    std::memset(mStamps, 0, kLabCellCount);
    for (int i = 0; i < kPoolSize; ++i)
        mPoolList[i] = &mPool[i];
    miGeneration = 1;
}

cLabPathFinder::~cLabPathFinder()
{
    LabFreeTable(mCells);
    LabFreeTable(mStamps);
    LabFreeTable(mOpen);
    LabFreeTable(mPoolList);
    LabFreeTable(mPool);
}

// Forgets the previous search by raising the generation, which outdates the stamps without
// touching mCells. Stamp 0 is never a generation, so a cleared cell cannot look visited.
void cLabPathFinder::Reset()
{
    miOpenCount = 0;
    miPoolUsed = 0;
    miExpansions = 0;
    mbFound = false;
    mGoal = nullptr;
    if (miGeneration == 255) {
        // The stamps start over; none may look current.
        std::memset(mStamps, 0, kLabCellCount);
        miGeneration = 1;
    } else {
        ++miGeneration;
    }
}

// Twice the Manhattan distance, as if no turn were needed, so it never exceeds the real cost left.
// For a target 3 right and 2 down it gives 2 * (48 + 32) = 160, five straight steps without the
// price of the turn.
int cLabPathFinder::Estimate(int x, int y) const
{
    return 2 * (std::abs(kLabSearchUnit * x - miTargetX) + std::abs(kLabSearchUnit * y - miTargetY));
}

bool cLabPathFinder::Search(const cLabLevel& board, int sourceX, int sourceY, int targetX, int targetY)
{
    miGridWidth = 2 * board.miWidth;
    miGridHeight = 2 * board.miHeight;
    if (miGridWidth > kGridSide || miGridHeight > kGridSide || !board.IsInside(sourceX, sourceY) ||
        !board.IsInside(targetX, targetY))
        return false;
    Reset();
    miSourceX = kLabSearchUnit * sourceX;
    miSourceY = kLabSearchUnit * sourceY;
    miTargetX = kLabSearchUnit * targetX;
    miTargetY = kLabSearchUnit * targetY;

    const int sourceIndex = sourceY * kGridSide + sourceX;
    mStamps[sourceIndex] = miGeneration;
    Node* source = mPoolList[miPoolUsed++];
    mCells[sourceIndex] = source;
    *source = Node{nullptr, sourceX, sourceY, 0, Estimate(sourceX, sourceY), uint8_t(kCodeSource | kOpen)};
    InsertOpen(source);

    Node* cur = mOpen[miOpenCount - 1];
    do {
        // The goal is tested when it is taken from the cheap end, not when first reached, since a
        // cheaper way in may still replace its parent.
        if (cur->x == targetX && cur->y == targetY) {
            mbFound = true;
            mGoal = cur;
            return true;
        }
        // cur is the last element, so lowering the count removes it; this must precede Expand,
        // whose insertions can change the back.
        --miOpenCount;
        cur->flags = uint8_t((cur->flags & ~kOpen) | kClosed);
        Expand(board, cur, cur->x - 1, cur->y, kCodeLeft);
        Expand(board, cur, cur->x, cur->y + 1, kCodeDown);
        Expand(board, cur, cur->x + 1, cur->y, kCodeRight);
        Expand(board, cur, cur->x, cur->y - 1, kCodeUp);
        cur = miOpenCount > 0 ? mOpen[miOpenCount - 1] : nullptr;
        ++miExpansions;
    } while (cur != nullptr && miExpansions < miExpansionLimit);
    return false;
}

void cLabPathFinder::Expand(const cLabLevel& board, Node* cur, int x, int y, uint8_t code)
{
    if (x < 0 || y < 0 || x >= miGridWidth || y >= miGridHeight || !board.IsFree(x, y))
        return;
    if (cur->parent != nullptr && cur->parent->x == x && cur->parent->y == y)
        return;
    // code is the direction of the new step, and cur's flags hold the direction that led into cur.
    // The source's code matches neither, so right, right, down from it costs 96 + 32 + 96 = 224.
    const int g = cur->g + (code == (cur->flags & kCodeMask) ? kStraightCost : kTurnCost);
    const int f = g + Estimate(x, y);

    const int index = y * kGridSide + x;
    if (mStamps[index] != miGeneration) {
        if (miPoolUsed >= miPoolLimit)
            return;
        mStamps[index] = miGeneration;
        Node* fresh = mPoolList[miPoolUsed++];
        // A pool node may hold values from an earlier search; zero flags keep the test below from
        // using its old f.
        fresh->flags = 0;
        mCells[index] = fresh;
    }
    Node* node = mCells[index];
    // Estimate is fixed for a sub-tile, so comparing f compares g. An equal cost passes and the
    // newer parent wins; a closed node reached that way is opened again.
    if ((node->flags & (kOpen | kClosed)) != 0 && node->f < f)
        return;
    node->parent = cur;
    node->f = f;
    node->g = g;
    node->x = x;
    node->y = y;
    node->flags = uint8_t((node->flags & (kOpen | kClosed)) | code);
    if ((node->flags & kOpen) != 0) {
        RepositionOpen(node);
    } else {
        node->flags |= kOpen;
        InsertOpen(node);
    }
}

// A node goes behind those of equal f and so is taken before them: 200 put into 300, 200, 100
// lands between 200 and 100.
void cLabPathFinder::InsertOpen(Node* node)
{
    if (miOpenCount >= kPoolSize)
        return;
    // Behind the last element from the front whose f is at least the node's:
    // the list runs from high f at the front to low f at the back.
    int at = miOpenCount;
    while (at > 0 && mOpen[at - 1]->f < node->f)
        --at;
    std::memmove(mOpen + at + 1, mOpen + at, sizeof(Node*) * size_t(miOpenCount - at));
    mOpen[at] = node;
    ++miOpenCount;
}

// The node's f has already changed, so it is found by pointer and taken out before InsertOpen,
// which needs the rest of the list in order.
void cLabPathFinder::RepositionOpen(Node* node)
{
    int at = miOpenCount - 1;
    while (at >= 0 && mOpen[at] != node)
        --at;
    if (at < 0)
        return;
    std::memmove(mOpen + at, mOpen + at + 1, sizeof(Node*) * size_t(miOpenCount - at - 1));
    --miOpenCount;
    InsertOpen(node);
}

// Walks from the goal to the source, keeps the nodes where the direction changes, and reverses
// them. For (2, 1) right to (4, 1) and down to (4, 3), it keeps (4, 3), (4, 1), (2, 1) and returns
// the points (40, 24), (72, 24), (72, 56).
std::shared_ptr<cLabPath> cLabPathFinder::BuildPath() const
{
    if (!mbFound || mGoal == nullptr)
        return nullptr;
    // Every node of the route is a distinct pool node, so the walk ends
    // within the pool's size.
    std::vector<const Node*> kept;
    const Node* reference = mGoal;
    kept.push_back(mGoal);
    int walked = 0;
    for (const Node* node = mGoal->parent; node != nullptr && walked < miPoolUsed;
         node = node->parent, ++walked) {
        const bool isSource = node->parent == nullptr;
        if (!isSource && (node->flags & kCodeMask) == (reference->flags & kCodeMask))
            continue;
        kept.push_back(node);
        reference = node;
    }
    std::vector<LabPathPoint> points(kept.size());
    for (size_t i = 0; i < kept.size(); ++i) {
        const Node* node = kept[kept.size() - 1 - i];
        points[i] = {kLabSearchUnit * node->x + kLabSearchUnit / 2,
                     kLabSearchUnit * node->y + kLabSearchUnit / 2};
    }
    return std::make_shared<cLabPath>(std::move(points));
}

std::shared_ptr<cLabPath> FindLabPath(const cLabLevel& board, int targetX, int targetY)
{
    if (!board.mpPlayer)
        return nullptr;
    std::unique_ptr<cLabPathFinder> finder;
    try {
        finder = std::make_unique<cLabPathFinder>();
    } catch (const std::bad_alloc&) {
        Lume::LogFormat("Labirynt: brak pamięci na szukanie drogi");
        return nullptr;
    }
    finder->miExpansionLimit = cLabPathFinder::kExpansionLimit;
    finder->Reset();
    if (!finder->Search(board, board.mpPlayer->miX, board.mpPlayer->miY, targetX, targetY))
        return nullptr;
    return finder->BuildPath();
}

// --- The hint walker -------------------------------------------------------------------

cLabHint::cLabHint(int x, int y)
    : mfX(float(cLabLevel::kSubTileSize * x + 8)), mfY(float(cLabLevel::kSubTileSize * y + 8)),
      miTargetX(int16_t(x)), miTargetY(int16_t(y)), miX(int16_t(x)), miY(int16_t(y))
{
}

// The first call heads for point 1, as the hint already stands on point 0, the source. At the end
// the path is released, which tells Step to finish.
void cLabHint::NextPathPoint()
{
    ++miPathIndex;
    if (!mPath || miPathIndex >= mPath->Count()) {
        mPath.reset();
        return;
    }
    const LabPathPoint& point = mPath->Point(miPathIndex);
    miTargetX = int16_t(point.x / kLabSearchUnit);
    miTargetY = int16_t(point.y / kLabSearchUnit);
    mfVX = cLabPlayer::kPathSpeed * float(LabSign(miTargetX - miX));
    mfVY = cLabPlayer::kPathSpeed * float(LabSign(miTargetY - miY));
}

void cLabHint::Step()
{
    mfX += mfVX;
    mfY += mfVY;
    miX = int16_t(int(mfX / float(cLabLevel::kSubTileSize)));
    miY = int16_t(int(mfY / float(cLabLevel::kSubTileSize)));
    LabStopAtRest(mfX, mfVX, miTargetX);
    LabStopAtRest(mfY, mfVY, miTargetY);
    if (mfVX != 0.0f || mfVY != 0.0f)
        return;
    if (mPath) {
        NextPathPoint();
        return;
    }
    // mbDone makes EndEmission run once, though Step is still called while the last particles
    // fade.
    if (!mbDone) {
        mbDone = true;
        if (mParticle)
            mParticle->EndEmission();
    }
}

// With an effect, the hint outlives the end of its route until the particles are gone.
bool cLabHint::IsFinished() const
{
    if (mParticle)
        return mbDone && mParticle->GetParticleCount() == 0;
    return mbDone;
}

void cLabHint::Draw(Lume::Graphics* g, int offsetX, int offsetY)
{
    if (mParticle) {
        mParticle->SetPosition(mfX + float(offsetX), mfY + float(offsetY), false);
        mParticle->Render(g);
        return;
    }
    const Lume::Color saved = g->GetColor();
    g->SetColor(Lume::Color(0, 255, 0, 255));
    g->FillRect(int(mfX) + offsetX, int(mfY) + offsetY, 4, 4);
    g->SetColor(saved);
}

// The route is fixed at the moment of the call. When none is found, a hint already running stays.
void cLabLevel::ShowHint(std::shared_ptr<Pfx::pfxParticleSystem> particle)
{
    if (!mpPlayer)
        return;
    std::shared_ptr<cLabPath> path = FindLabPath(*this, miExitX, miExitY);
    if (!path)
        return;
    auto hint = std::make_shared<cLabHint>(mpPlayer->miX, mpPlayer->miY);
    hint->mPath = std::move(path);
    hint->NextPathPoint();
    hint->mParticle = std::move(particle);
    mHint = std::move(hint);
}
