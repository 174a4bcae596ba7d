/*
 * Plans where arrows must lie so that the character of a labyrinth board collects the keys and
 * then walks to the exit. PlanLabArrows joins path finder searches into one route, going to the
 * nearest remaining key each time, then follows it sub-tile by sub-tile and notes an arrow
 * wherever the heading changes. It fails when a goal cannot be reached or when one sub-tile would
 * need two directions. LabSubTileCentre gives the point at the middle of a sub-tile, offset by the
 * board's origin.
 */
#include "minigames/support/LabSolver.h"

#include "minigames/LabLevel.h"
#include "minigames/LabPathFinder.h"
#include "minigames/LabPlayer.h"

#include <cstdlib>
#include <map>
#include <memory>
#include <utility>

namespace Lume::Testing {
namespace {

struct sLabSolverTile {
    int x = 0;
    int y = 0;
};

// The turning points of the route between two sub-tiles, both ends included;
// empty without one.
std::vector<sLabSolverTile> LabSolverLeg(const cLabLevel& board, sLabSolverTile from, sLabSolverTile to)
{
    auto finder = std::make_unique<cLabPathFinder>();
    finder->Reset();
    if (!finder->Search(board, from.x, from.y, to.x, to.y))
        return {};
    const std::shared_ptr<cLabPath> path = finder->BuildPath();
    std::vector<sLabSolverTile> points;
    // Path points count 16 units to a sub-tile, so integer division gives the sub-tile: 40 / 16 is
    // 2. A null path leaves the list empty, which the callers take as no route.
    for (int i = 0; path && i < path->Count(); ++i)
        points.push_back({path->Point(i).x / 16, path->Point(i).y / 16});
    return points;
}

int LabSolverLength(const std::vector<sLabSolverTile>& points)
{
    int length = 0;
    for (size_t i = 1; i < points.size(); ++i)
        length += std::abs(points[i].x - points[i - 1].x) + std::abs(points[i].y - points[i - 1].y);
    return length;
}

int LabSolverDir(int dx, int dy)
{
    if (dy < 0)
        return cLabLevel::kUp;
    if (dx > 0)
        return cLabLevel::kRight;
    if (dy > 0)
        return cLabLevel::kDown;
    return cLabLevel::kLeft;
}

} // namespace

bool PlanLabArrows(const cLabLevel& board, std::vector<sLabArrowPlan>& arrows)
{
    arrows.clear();
    if (!board.mpPlayer)
        return false;
    std::vector<sLabSolverTile> keys;
    for (int y = 0; y < 2 * board.miHeight; ++y)
        for (int x = 0; x < 2 * board.miWidth; ++x)
            if (board.HasKey(x, y))
                keys.push_back({x, y});

    // The route's turning points, leg after leg: the nearest key by route next.
    sLabSolverTile at{board.mpPlayer->miX, board.mpPlayer->miY};
    std::vector<sLabSolverTile> route{at};
    while (!keys.empty()) {
        size_t best = keys.size();
        std::vector<sLabSolverTile> bestLeg;
        for (size_t k = 0; k < keys.size(); ++k) {
            std::vector<sLabSolverTile> leg = LabSolverLeg(board, at, keys[k]);
            // best == keys.size() means that no key has been reached yet. As the comparison is
            // strict, a tie goes to the key found first in the scan by rows.
            if (!leg.empty() && (best == keys.size() || LabSolverLength(leg) < LabSolverLength(bestLeg))) {
                best = k;
                bestLeg = std::move(leg);
            }
        }
        if (best == keys.size())
            return false;
        // The leg begins on the sub-tile where the route ends, so its first point is left out.
        route.insert(route.end(), bestLeg.begin() + 1, bestLeg.end());
        at = keys[best];
        keys.erase(keys.begin() + std::ptrdiff_t(best));
    }
    const std::vector<sLabSolverTile> last = LabSolverLeg(board, at, {board.miExitX, board.miExitY});
    if (last.empty())
        return false;
    route.insert(route.end(), last.begin() + 1, last.end());

    // The character sets off in the first free direction, as the start does.
    int heading = -1;
    for (int dir = cLabLevel::kUp; dir <= cLabLevel::kLeft && heading < 0; ++dir)
        if (board.CanMove(route.front().x, route.front().y, dir))
            heading = dir;
    // Every sub-tile the run leaves, with the direction it leaves in; an
    // arrow where that is not the direction it came in.
    std::vector<std::pair<sLabSolverTile, int>> visits;
    std::map<std::pair<int, int>, int> turns;
    for (size_t i = 1; i < route.size(); ++i) {
        sLabSolverTile tile = route[i - 1];
        const int dir = LabSolverDir(route[i].x - tile.x, route[i].y - tile.y);
        // Segments must be horizontal or vertical: with a fixed unit step, a slanted one with
        // unequal sides would be overrun and the loop would miss its end.
        const int dx = route[i].x > tile.x ? 1 : route[i].x < tile.x ? -1 : 0;
        const int dy = route[i].y > tile.y ? 1 : route[i].y < tile.y ? -1 : 0;
        while (tile.x != route[i].x || tile.y != route[i].y) {
            if (dir != heading) {
                const auto [placed, added] = turns.emplace(std::make_pair(tile.x, tile.y), dir);
                if (!added && placed->second != dir)
                    return false;
                heading = dir;
            }
            visits.emplace_back(tile, dir);
            tile.x += dx;
            tile.y += dy;
        }
    }
    // Finds what the loop above cannot: a straight pass over a sub-tile that gets its arrow later
    // in the route. If the run crosses (8, 4) to the right and later turns down there, the arrow
    // would already deflect the first pass, so the plan fails.
    for (const auto& [tile, dir] : visits) {
        const auto turn = turns.find({tile.x, tile.y});
        if (turn != turns.end() && turn->second != dir)
            return false;
    }
    // The map yields the arrows by x and then y, not in route order. When this loop returns false,
    // arrows may already hold some entries.
    for (const auto& [tile, dir] : turns) {
        const auto [x, y] = tile;
        // Where the board takes arrows.
        if (x < 4 || x >= 2 * board.miWidth - 2 || y < 2 || y >= 2 * board.miHeight - 2)
            return false;
        arrows.push_back({x, y, dir});
    }
    return true;
}

LumeVector2 LabSubTileCentre(const cLabLevel& board, int x, int y)
{
    const float half = float(cLabLevel::kSubTileSize) / 2.0f;
    return {board.mfOriginX + float(cLabLevel::kSubTileSize * x) + half,
            board.mfOriginY + float(cLabLevel::kSubTileSize * y) + half};
}

} // namespace Lume::Testing
