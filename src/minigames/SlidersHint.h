// The sliding-block puzzle's hint: a best-first search over the blocks'
// positions, from the board as it stands to a position with the key block
// right above the exit, and how many of the found slides are shown.
#pragma once

#include "minigames/SlidersBoard.h"
#include "minigames/StateSearch.h"

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

// The slide that produced a state.
struct sSlidersMove {
    std::int32_t miSlider = 0;
    bool mbForward = false; // +1 (down or right); otherwise -1
    std::int32_t miDistance = 0;
};

// One position of the blocks: the board's cells, 9 per row with the wall,
// and each block's place along its axis (its column when horizontal, its row
// when vertical), which alone tells the position apart.
struct sSlidersState {
    using Board = SlidersMinigame::SlidersGame;
    static constexpr int kRowWidth = 9;
    static constexpr int kCells = kRowWidth * kRowWidth;
    static constexpr int kMaxBlocks = 20;
    // The place of a block index with no block.
    static constexpr std::uint8_t kNoBlock = 15;

    std::uint8_t macCells[kCells];
    std::uint8_t miSide; // rows (= columns) in use, walls included
    const Board* mpGameRef;
    sSlidersMove mMove; // unset in the start state
    std::uint8_t macPositions[kMaxBlocks / 2];

    // From a grid of the board (its cells or its goal cells).
    static sSlidersState FromGrid(const sSlidersMove& move, const Board& board, const Board::Grid& grid);
    // From 81 cells of side rows and columns in use.
    static sSlidersState FromCells(const sSlidersMove& move, int side, const Board& board,
                                   const std::uint8_t* cells);

    // Block k's place: the low half of byte k / 2 for even k, the high half for odd k.
    int Position(int block) const;

    // For every block, its distance along its row or column to the goal
    // state's place, 2 more per taken cell in between, and 20 more when it is
    // not there yet.
    float EstimateToGoal(const sSlidersState& goal) const;
    // The key block covers the cell right above the exit; never without a key.
    // The goal is not read.
    bool MatchesGoal(sSlidersState& goal) const;
    // Every block in index order, back then forward, as far as it slides; a
    // successor equal to the parent is dropped, and so is one the pool has no
    // node for. Always true.
    bool ListSuccessors(TStateSearch<sSlidersState>& search, const sSlidersState* parent) const;
    float StepCost(const sSlidersState& successor) const;
    // The places of the blocks are equal.
    bool SameAs(const sSlidersState& other) const;
    // Of the places alone, so that states SameAs each other hash alike; it lets
    // the search find known positions without scanning its lists.
    std::size_t Hash() const;

    // (row, column) of the block's first cell in row-major order over the
    // side in use; (1, 1) when it is not there.
    std::pair<int, int> FindSlider(int block, const std::uint8_t* cells) const;
    // The slide rule on cells: the block moves by step (+1 or -1) over every
    // free cell beyond its leading end; the exit stops it like a wall. False
    // (cells unchanged) when it cannot move.
    bool SlideInCells(std::uint8_t* cells, int block, int step, int& distance) const;

private:
    void ComputePositions();
};

// The slides from the board's position to the key's last slide into the
// cubby, which ends the list as {key, forward, 3}; empty when the key is
// already above the exit. result gets how the search ended.
std::vector<sSlidersMove> FindSlidersHintMoves(const SlidersMinigame::SlidersGame& board,
                                               eSearchState& result);

// The arrows shown for a list of that many slides: 1 for 1 - 3, 2 for 4 - 5,
// 3 for 6, 4 for 7 or more; none for none.
int SlidersHintArrowCount(std::size_t moves);
