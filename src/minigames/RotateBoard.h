// The board of the rotation puzzle: a grid of two-opening pipe pieces between
// an oil inlet and an oil outlet on the ring around it. Directions run
// clockwise from 0 (up) to 3 (left); a turn adds one to both openings. The
// oil passes from one cell to the next only through openings that face each
// other, and never through a piece that is still turning.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

class Clip;

namespace Lume {
class Color;
}

struct sRotateCell {
    enum { eUp = 0, eRight = 1, eDown = 2, eLeft = 3 };

    // The clip that shows the piece; empty for the terminals and until the
    // screen builds the board's clips.
    std::shared_ptr<Clip> mPipeClip;
    bool mbTurning = false;
    int miOpenA = 0;
    int miOpenB = 0;
    // The adjacent cell in each direction (grid cell or terminal), or null.
    std::array<sRotateCell*, 4> mpNeighbours{};
    // The cell the traced oil came from; the inlet is its own.
    sRotateCell* mpFrom = nullptr;

    static int Opposite(int direction) { return (direction + 2) % 4; }

    void SetPipe(sRotateCell* up, sRotateCell* right, sRotateCell* down, sRotateCell* left, int openA,
                 int openB);
    // Both openings face direction; neighbours outside the ring are null.
    void SetTerminal(const std::array<sRotateCell*, 4>& neighbours, int direction);
    void Turn();
    // A runtime random number of quarter turns, shown on the clip as the same
    // number of -90 degree rotations.
    void Scramble();
    bool OpensTowards(int direction) const;
    // The connected cell the oil leaves to, or null.
    sRotateCell* NextCell() const;
    // Follows the oil from this cell, tinting every piece it passes, and
    // answers the last cell reached.
    sRotateCell* TraceFlow();
    // The base colour of the piece's image, when it has one.
    void SetPipeColor(const Lume::Color& color) const;
};

struct sRotateGrid {
    // Kinds from the level description.
    enum { eKindRandom = 0, eKindElbow = 1, eKindStraight = 2 };

    std::vector<std::vector<sRotateCell>> mppCells;
    std::vector<std::vector<int32_t>> mppKinds;
    int32_t miWidth = 0;
    int32_t miHeight = 0;

    // height rows of width empty cells and zero kinds; the old cells and
    // their clips go first.
    void Resize(int width, int height);
    void Free();
    void Clear();
    // Both indices are checked: out_of_range for a cell off the grid.
    sRotateCell& Cell(int row, int col);
    const sRotateCell& Cell(int row, int col) const;
};
