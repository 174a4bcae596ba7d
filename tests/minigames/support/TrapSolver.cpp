/*
 * Plans the trap board as a search over copies of it. TrapModelOf takes the kinds, statues,
 * crystal pairs and the heroine's cell from the screen, and SolveTrap tries arrow presses from
 * that copy. Each press goes through Step, which asks Safety which cells may be entered, moves the
 * heroine in a new model and lets CrushAfterPush and FireAt settle what a pushed block sets off.
 * Kinds and safety flags share the index x * n + y.
 */
#include "minigames/support/TrapSolver.h"

#include <cstdlib>
#include <deque>
#include <set>
#include <utility>

namespace Lume::Testing {

std::vector<bool> TrapModel::Safety() const
{
    std::vector<bool> safe(size_t(n * n), true);
    const auto mark = [&](int x, int y) {
        if (On(x, y))
            safe[size_t(x * n + y)] = false;
    };
    for (const auto& [fx, fy, dir] : fires) {
        if (Kind(fx, fy) != eSquareFigureFire)
            continue;
        const int dx = dir == eTrapLeft ? -1 : dir == eTrapRight ? 1 : 0;
        const int dy = dir == eTrapUp ? -1 : dir == eTrapDown ? 1 : 0;
        // The line takes in the statue's own cell and the first statue with rock, then stops: from
        // (5, 2) facing left with rock at (3, 2), x 5, 4 and 3 are marked and 2 is not.
        for (int x = fx, y = fy; On(x, y); x += dx, y += dy) {
            mark(x, y);
            if (Kind(x, y) == eSquareFigureWithRock)
                break;
        }
    }
    for (const auto& [cx, cy, distance, vertical] : crystals)
        for (int k = 0; k <= distance; ++k)
            mark(vertical ? cx : cx + k, vertical ? cy + k : cy);
    for (int x = 0; x < n; ++x) {
        for (int y = 0; y < n; ++y) {
            const int kind = Kind(x, y);
            if (kind == eSquareObstacle) {
                mark(x, y);
            } else if (kind == eSquareFigureSmall || kind == eSquareFigureWithRock) {
                // Safe only as the next cell of a push whose far cell is free or off the board.
                const int bx = 2 * x - heroX;
                const int by = 2 * y - heroY;
                // The far cell mirrors the heroine through the block: with her at x 2 and the
                // block at 3, it is 2 * 3 - 2 = 4.
                const bool adjacent = std::abs(x - heroX) + std::abs(y - heroY) == 1;
                if (!adjacent || (On(bx, by) && Kind(bx, by) != eSquareEmpty))
                    mark(x, y);
            }
        }
    }
    return safe;
}
std::optional<TrapModel> TrapModel::Step(int dir) const
{
    const int dx = dir == eTrapLeft ? -1 : dir == eTrapRight ? 1 : 0;
    const int dy = dir == eTrapUp ? -1 : dir == eTrapDown ? 1 : 0;
    const int nx = heroX + dx, ny = heroY + dy, bx = nx + dx, by = ny + dy;
    if (!On(nx, ny))
        return std::nullopt;
    const std::vector<bool> safe = Safety();
    TrapModel next = *this;
    const int kind = Kind(nx, ny);
    const bool movable = kind == eSquareFigureSmall || kind == eSquareFigureWithRock;
    const auto walk = [&] {
        next.At(nx, ny) = eSquareCharacter;
        next.At(heroX, heroY) = eSquareEmpty;
        next.heroX = nx;
        next.heroY = ny;
    };
    if (safe[size_t(nx * n + ny)]) {
        if (kind == eSquareEmpty) {
            walk();
            return next;
        }
        // Safety accepts a block whose far cell is off the board, but Step refuses that push.
        if (!movable || !On(bx, by) || Kind(bx, by) != eSquareEmpty)
            return std::nullopt;
        next.At(bx, by) = kind;
        walk();
        next.CrushAfterPush(bx, by, dir);
        // Safety is worked out again on the changed board. If the cell she entered is unsafe now,
        // she goes back to her old one, while the result of the push stays.
        if (!next.Safety()[size_t(nx * n + ny)]) {
            next.At(heroX, heroY) = eSquareCharacter;
            next.At(nx, ny) = eSquareEmpty;
            next.heroX = heroX;
            next.heroY = heroY;
        }
        return next;
    }
    if (kind != eSquareFigureWithRock || !On(bx, by) || Kind(bx, by) != eSquareEmpty)
        return std::nullopt;
    // A cell on a fire line can be entered if the pushed rock cuts the line first. With a statue
    // at (5, 2) facing left, the heroine at (1, 2) and rock pushed from x 2 to 3, the line ends at
    // 3 and cell 2 is free.
    TrapModel shielded = *this;
    shielded.At(bx, by) = kind;
    shielded.At(nx, ny) = eSquareEmpty;
    if (!shielded.Safety()[size_t(nx * n + ny)])
        return std::nullopt;
    next.At(bx, by) = kind;
    walk();
    next.FireAt(bx, by);
    return next;
}

void TrapModel::CrushAfterPush(int x, int y, int dir)
{
    // Pushed across a beam into it: the block is crushed, the pair stays.
    const bool horizontal = dir == eTrapLeft || dir == eTrapRight;
    for (const auto& [cx, cy, distance, vertical] : crystals) {
        // The ends do not count: a level beam from x 1 with distance 3 catches a block at 2 or 3,
        // if it was pushed up or down. A crushed block returns before FireAt, so it draws no shot.
        const bool inside =
            vertical ? x == cx && cy < y && y < cy + distance : y == cy && cx < x && x < cx + distance;
        if (inside && (vertical != 0) == horizontal) {
            At(x, y) = eSquareEmpty;
            return;
        }
    }
    FireAt(x, y);
}

void TrapModel::FireAt(int x, int y)
{
    if (Kind(x, y) != eSquareFigureSmall)
        return;
    // A small figure new on a statue's line, before the first crystal on it,
    // makes the statue shoot; the fireball crushes that crystal, its partner
    // and the beam between them. A statue with rock stops the line.
    for (const auto& [fx, fy, dir] : fires) {
        if (Kind(fx, fy) != eSquareFigureFire)
            continue;
        const int dx = dir == eTrapLeft ? -1 : dir == eTrapRight ? 1 : 0;
        const int dy = dir == eTrapUp ? -1 : dir == eTrapDown ? 1 : 0;
        bool passed = false;
        for (int lx = fx + dx, ly = fy + dy; On(lx, ly); lx += dx, ly += dy) {
            const int kind = Kind(lx, ly);
            if (kind == eSquareFigureWithRock)
                break;
            if (kind == eSquareCrystals) {
                // With a statue at (0, 2) facing right, the figure at (2, 2) and a crystal at (4,
                // 2), passed is set at 2 and the crystal at 4 goes. A figure behind the crystal is
                // not reached, as the walk ends at the first one.
                if (passed)
                    CrushCrystalAt(lx, ly);
                break;
            }
            passed = passed || (lx == x && ly == y);
        }
    }
}

void TrapModel::CrushCrystalAt(int x, int y)
{
    for (auto pair = crystals.begin(); pair != crystals.end(); ++pair) {
        const auto [cx, cy, distance, vertical] = *pair;
        const int px = vertical ? cx : cx + distance;
        const int py = vertical ? cy + distance : cy;
        if ((x == cx && y == cy) || (x == px && y == py)) {
            At(cx, cy) = eSquareEmpty;
            At(px, py) = eSquareEmpty;
            crystals.erase(pair);
            return;
        }
    }
}

TrapModel TrapModelOf(const TrapMiniGame& screen)
{
    TrapModel model;
    model.n = screen.GetDimension();
    for (int x = 0; x < model.n; ++x) {
        for (int y = 0; y < model.n; ++y) {
            const Square& square = *screen.GetBoard()[size_t(x)][size_t(y)];
            model.kinds.push_back(square.miKind);
            // The end with the positive distance records the pair; the other end gives just its
            // kind, so a pair is not listed twice.
            if (square.miKind == eSquareCrystals && square.miDistance > 0)
                model.crystals.push_back({x, y, square.miDistance, square.mbVertical ? 1 : 0});
        }
    }
    for (const auto& figure : screen.GetFireFigures())
        model.fires.push_back({figure->miX, figure->miY, figure->miDir});
    model.heroX = screen.GetHeroX();
    model.heroY = screen.GetHeroY();
    return model;
}

// The shortest run of presses to the exit column, breadth first.
std::optional<std::vector<int>> SolveTrap(const TrapModel& start)
{
    std::deque<std::pair<TrapModel, std::vector<int>>> open{{start, {}}};
    // The key leaves out the crystal list because a crushed pair already shows as two emptied
    // cells. A state is marked when it is queued, so the first and shortest path to it is the one
    // kept.
    std::set<std::string> seen{start.Key()};
    while (!open.empty()) {
        auto [model, path] = std::move(open.front());
        open.pop_front();
        if (model.heroX == model.n - 1)
            return path;
        for (int dir = eTrapUp; dir <= eTrapRight; ++dir) {
            std::optional<TrapModel> next = model.Step(dir);
            if (!next || !seen.insert(next->Key()).second)
                continue;
            std::vector<int> longer = path;
            longer.push_back(dir);
            open.emplace_back(std::move(*next), std::move(longer));
        }
    }
    return std::nullopt;
}

} // namespace Lume::Testing
