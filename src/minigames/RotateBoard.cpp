/*
 * Models the pipe pieces and the walk of the oil through them. Cells point at their neighbours by
 * raw pointer, so a resized grid has to be linked again before TraceFlow runs. The walk asks
 * NextCell for one step at a time and notes in mpFrom where it came from.
 */
#include "minigames/RotateBoard.h"

#include "common/RuntimeRand.h"
#include "clips/Clip.h"
#include "graphics/Color.h"
#include "scene/ImageExRenderable.h"

#include <stdexcept>

void sRotateCell::SetPipe(sRotateCell* up, sRotateCell* right, sRotateCell* down, sRotateCell* left,
                          int openA, int openB)
{
    mpNeighbours = {up, right, down, left};
    miOpenA = openA;
    miOpenB = openB;
    mbTurning = false;
    mpFrom = nullptr;
}

// With both openings on one side, the walk ends at the outlet: its only neighbour is the cell the
// oil came from.
void sRotateCell::SetTerminal(const std::array<sRotateCell*, 4>& neighbours, int direction)
{
    mpNeighbours = neighbours;
    miOpenA = direction;
    miOpenB = direction;
    mpFrom = nullptr;
}

void sRotateCell::Turn()
{
    miOpenA = (miOpenA + 1) % 4;
    miOpenB = (miOpenB + 1) % 4;
}

void sRotateCell::Scramble()
{
    // Three turns take a straight piece from openings 2 and 0 to 1 and 3.
    const int turns = Lume::RuntimeRand() % 4;
    miOpenA = (miOpenA + turns) % 4;
    miOpenB = (miOpenB + turns) % 4;
    if (mPipeClip)
        mPipeClip->Rotate(float(turns) * -90.0f);
}

bool sRotateCell::OpensTowards(int direction) const
{
    // NextCell passes opening + 2, which can reach 5; that wraps to 1. Negative directions wrap
    // too, -1 to 3.
    const int wanted = ((direction % 4) + 4) % 4;
    return miOpenA == wanted || miOpenB == wanted;
}

sRotateCell* sRotateCell::NextCell() const
{
    if (mbTurning)
        return nullptr;
    for (const int opening : {miOpenA, miOpenB}) {
        // Leaving out mpFrom keeps the oil from flowing straight back.
        sRotateCell* next = mpNeighbours[std::size_t(opening)];
        if (next != nullptr && next != mpFrom && next->OpensTowards(opening + 2))
            return next;
    }
    return nullptr;
}

sRotateCell* sRotateCell::TraceFlow()
{
    // A connection needs two facing openings and every piece has two, so the
    // oil never comes back to a cell it passed: the walk ends.
    sRotateCell* cell = this;
    for (;;) {
        cell->SetPipeColor(Lume::Color(180, 230, 50, 255));
        sRotateCell* next = cell->NextCell();
        if (next == nullptr || next->mbTurning)
            return cell;
        // Noted before the step, as NextCell reads it on the next round.
        next->mpFrom = cell;
        cell = next;
    }
}

void sRotateCell::SetPipeColor(const Lume::Color& color) const
{
    if (!mPipeClip)
        return;
    if (const auto image = std::dynamic_pointer_cast<Lume::TImageExRenderable>(mPipeClip->GetContent()))
        image->SetBaseColor(color);
}

void sRotateGrid::Resize(int width, int height)
{
    // Freed first, so a size of zero or less leaves an empty grid.
    Free();
    if (width <= 0 || height <= 0)
        return;
    miWidth = width;
    miHeight = height;
    mppCells.assign(std::size_t(height), std::vector<sRotateCell>(std::size_t(width)));
    mppKinds.assign(std::size_t(height), std::vector<int32_t>(std::size_t(width), eKindRandom));
}

void sRotateGrid::Free()
{
    Clear();
}

void sRotateGrid::Clear()
{
    mppCells.clear();
    mppKinds.clear();
    miWidth = 0;
    miHeight = 0;
}

sRotateCell& sRotateGrid::Cell(int row, int col)
{
    // The cast is sound because the object itself is not const; the bounds check stays in one
    // place.
    return const_cast<sRotateCell&>(static_cast<const sRotateGrid&>(*this).Cell(row, col));
}

const sRotateCell& sRotateGrid::Cell(int row, int col) const
{
    if (row < 0 || row >= miHeight || col < 0 || col >= miWidth)
        throw std::out_of_range("rotate board cell off the grid");
    return mppCells[std::size_t(row)][std::size_t(col)];
}
