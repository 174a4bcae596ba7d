/*
 * Turns a level description into a playable pipe board and tests whether the oil gets through.
 * LoadLevel, or LoadDefaultLevel when the scene gives no usable level, sizes the grid, fills in
 * the kinds and places inlet and outlet on the ring around it. BuildCells then makes the pieces
 * from the kinds and ties the terminals back in. CheckFlow traces from the inlet and completes the
 * stage when the trace ends at the outlet.
 */
#include "minigames/RotateGame.h"

#include "common/Format.h"
#include "common/Log.h"
#include "common/MersenneTwister.h"
#include "common/StringUtils.h"
#include "clips/Scene.h"
#include "graphics/Color.h"

#include <boost/lexical_cast.hpp>

#include <cmath>

namespace {

// The built-in 5 x 5 board: 0 random, 1 elbow, 2 straight.
constexpr int32_t kRotateDefaultKinds[5][5] = {
    {0, 1, 1, 0, 0}, {0, 2, 1, 1, 0}, {2, 1, 0, 2, 1}, {0, 0, 0, 1, 1}, {0, 0, 0, 0, 0},
};

bool RotateIsTokenChar(wchar_t ch)
{
    return ch > L' ';
}

// A coordinate held to 0 .. high and truncated toward zero; a NaN counts as 0.
int RotateClampCoord(float value, int high)
{
    if (!(value >= 0.0f))
        return 0;
    // Compared before the cast, because converting a float too large for int is undefined.
    if (value >= float(high))
        return high;
    return int(value);
}

} // namespace

// Reads size, piece rows, hint rows and the two terminals for one stage. The grid is resized
// before the terminals are placed, as they keep pointers to its cells.
void TRotateGame::LoadLevel(int stage)
{
    const Scene* scene = GetCurrentScene();
    const std::string levelName = Lume::FormatString("Level%d", stage);
    const sVar* level = scene != nullptr ? scene->FindVariable(levelName.c_str()) : nullptr;
    if (level == nullptr || !level->IsStruct() || level->mSubVars->empty()) {
        LoadDefaultLevel();
        return;
    }
    // These defaults stand in for a width or height that the level leaves out.
    SceneObjectDefinition defaults;
    defaults.width = kDefaultSide;
    defaults.height = kDefaultSide;
    SceneObjectDefinition size;
    scene->GetObjectDefinition(levelName.c_str(), size, defaults);
    const int width = size.width;
    const int height = size.height;
    if (width < 1 || width > kMaxSide || height < 1 || height > kMaxSide) {
        Lume::LogFormat(
            "%s: %s: a board of %d x %d cells is not 1 to %d cells a side; the default board is used",
            msSceneFile.c_str(), levelName.c_str(), width, height, kMaxSide);
        LoadDefaultLevel();
        return;
    }

    miCols = width;
    miRows = height;
    mGrid.Resize(width, height);

    for (int row = 0; row < height; ++row) {
        const std::wstring text =
            scene->GetWString(Lume::FormatString("L%d_Y%d", stage, row + 1).c_str(), std::wstring());
        std::size_t pos = 0;
        for (int col = 0; col < width; ++col) {
            while (pos < text.size() && !RotateIsTokenChar(text[pos]))
                ++pos;
            // A short row leaves its remaining cells at the random kind set by Resize: in a board
            // 5 wide, "D x D" gives 2, 1, 2, 0, 0.
            if (pos >= text.size())
                break;
            const std::size_t start = pos;
            while (pos < text.size() && RotateIsTokenChar(text[pos]))
                ++pos;
            // Only a lone D means straight. Any other token, even DD, makes an elbow.
            const bool straight = pos - start == 1 && text[start] == L'D';
            mGrid.mppKinds[std::size_t(row)][std::size_t(col)] =
                straight ? sRotateGrid::eKindStraight : sRotateGrid::eKindElbow;
        }
    }

    mHintSteps.clear();
    for (int row = 0; row < height; ++row) {
        const std::string name = Lume::FormatString("L%d_Y%d_HINT", stage, row + 1);
        const std::wstring text = scene->GetWString(name.c_str(), std::wstring());
        std::size_t pos = 0;
        // The column advances for each token, including one skipped as unreadable, so the tokens
        // after it keep their places. In the first row, "0 3 2" puts step 3 at column 1 and step 2
        // at column 2. A step number used twice keeps the later cell.
        for (int col = 0;; ++col) {
            while (pos < text.size() && text[pos] == L' ')
                ++pos;
            if (pos >= text.size())
                break;
            const std::size_t start = pos;
            while (pos < text.size() && text[pos] != L' ')
                ++pos;
            const std::wstring token = text.substr(start, pos - start);
            int32_t step = 0;
            try {
                step = boost::lexical_cast<int32_t>(token);
            } catch (const boost::bad_lexical_cast&) {
                Lume::LogFormat("%s: %s: '%s' is no hint step number; skipped", msSceneFile.c_str(),
                                name.c_str(), Lume::WStringToString(token).c_str());
                continue;
            }
            // A step off the board can never be a cell of the path.
            if (step != 0 && col < width)
                mHintSteps[step] = {float(col), float(row)};
        }
    }

    // Ring coordinates count the board's cells from 1, with 0 and side + 1 lying just outside. By
    // default the oil enters above the first column and leaves below it.
    const float startDefault[2] = {1.0f, 0.0f};
    const float endDefault[2] = {1.0f, float(height + 1)};
    float start[2];
    float end[2];
    scene->GetVarPoint(Lume::FormatString("L%d_Start", stage).c_str(), start, startDefault);
    scene->GetVarPoint(Lume::FormatString("L%d_End", stage).c_str(), end, endDefault);
    // Clamping brings far-off points onto the ring, but a point inside the board stays there and
    // PlaceTerminal refuses it.
    if (!PlaceTerminal(mStart, RotateClampCoord(start[0], width + 1), RotateClampCoord(start[1], height + 1)))
        Lume::LogFormat("Nie mogę zainicjować punktu startowego");
    if (!PlaceTerminal(mEnd, RotateClampCoord(end[0], width + 1), RotateClampCoord(end[1], height + 1)))
        Lume::LogFormat("Nie mogę zainicjować punktu końcowego");
    // Set after PlaceTerminal, which clears mpFrom on the terminal it places.
    mStart.mpFrom = &mStart;
}

void TRotateGame::LoadDefaultLevel()
{
    miCols = kDefaultSide;
    miRows = kDefaultSide;
    mGrid.Resize(kDefaultSide, kDefaultSide);
    for (int row = 0; row < kDefaultSide; ++row)
        for (int col = 0; col < kDefaultSide; ++col)
            mGrid.mppKinds[std::size_t(row)][std::size_t(col)] = kRotateDefaultKinds[row][col];
    // Both terminals sit level with the third row, the inlet to the left of the board and the
    // outlet to its right.
    PlaceTerminal(mStart, 0, 3);
    PlaceTerminal(mEnd, kDefaultSide + 1, 3);
    mStart.mpFrom = &mStart;
}

// Finds the border cell next to a ring point and links it with the terminal in both directions. On
// a 5 x 5 board, (3, 0) meets row 0, column 2 and faces down. The corners left of the board count
// as column 0; those to its right are refused, like points inside the board.
bool TRotateGame::PlaceTerminal(sRotateCell& terminal, int x, int y)
{
    const int width = mGrid.miWidth;
    const int height = mGrid.miHeight;
    int row = 0;
    int col = 0;
    int direction = 0;
    // Above and below, the column right of the board is off the ring.
    if (y == 0 && x <= width) {
        row = 0;
        col = x - 1 < 0 ? 0 : x - 1;
        direction = sRotateCell::eDown;
    } else if (y == height + 1 && x <= width) {
        row = height - 1;
        col = x - 1 < 0 ? 0 : x - 1;
        direction = sRotateCell::eUp;
    } else if (x == 0 && y >= 1 && y <= height) {
        row = y - 1;
        col = 0;
        direction = sRotateCell::eRight;
    } else if (x == width + 1 && y >= 1 && y <= height) {
        row = y - 1;
        col = width - 1;
        direction = sRotateCell::eLeft;
    } else {
        // Unconnected: no neighbour may point into a grid that is gone.
        terminal.SetTerminal({}, terminal.miOpenA);
        return false;
    }
    // Has to come before the cell is fetched, since Cell throws on an empty grid.
    if (width <= 0 || height <= 0) {
        terminal.SetTerminal({}, direction);
        return false;
    }
    std::array<sRotateCell*, 4> neighbours{};
    sRotateCell& cell = mGrid.Cell(row, col);
    neighbours[std::size_t(direction)] = &cell;
    terminal.SetTerminal(neighbours, direction);
    // BuildCell overwrites this link when it sets the cell's neighbours, which is why BuildCells
    // calls LinkTerminal afterwards.
    cell.mpNeighbours[std::size_t(sRotateCell::Opposite(direction))] = &terminal;
    return true;
}

void TRotateGame::LinkTerminal(sRotateCell& terminal)
{
    // Both openings of a terminal are the same, so the second pass writes the same link again. An
    // unconnected terminal has only null neighbours and changes nothing.
    for (const int opening : {terminal.miOpenA, terminal.miOpenB})
        if (sRotateCell* neighbour = terminal.mpNeighbours[std::size_t(opening)])
            neighbour->mpNeighbours[std::size_t(sRotateCell::Opposite(opening))] = &terminal;
}

// Gives the cell its neighbours, null at the board's edges, and its unturned openings: left and up
// for an elbow, down and up for a straight piece.
void TRotateGame::BuildCell(int row, int col)
{
    sRotateCell& cell = mGrid.Cell(row, col);
    int32_t kind = mGrid.mppKinds[std::size_t(row)][std::size_t(col)];
    if (kind == sRotateGrid::eKindRandom)
        kind = int32_t(Lume::RandomNext() % 2u);
    const bool elbow = kind % 2 == 1;
    const int width = mGrid.miWidth;
    const int height = mGrid.miHeight;
    cell.SetPipe(
        row > 0 ? &mGrid.Cell(row - 1, col) : nullptr, col < width - 1 ? &mGrid.Cell(row, col + 1) : nullptr,
        row < height - 1 ? &mGrid.Cell(row + 1, col) : nullptr, col > 0 ? &mGrid.Cell(row, col - 1) : nullptr,
        elbow ? sRotateCell::eLeft : sRotateCell::eDown, sRotateCell::eUp);
}

void TRotateGame::BuildCells()
{
    for (int row = 0; row < mGrid.miHeight; ++row)
        for (int col = 0; col < mGrid.miWidth; ++col)
            BuildCell(row, col);
    // Must follow the loop: SetPipe has just put null on every side facing the ring, and without
    // these links no cell would lead to the outlet.
    LinkTerminal(mStart);
    LinkTerminal(mEnd);
}

void TRotateGame::CheckFlow()
{
    // All pieces go back to white first, so only those on the present path keep the oil's colour
    // after the trace.
    for (const std::vector<sRotateCell>& row : mGrid.mppCells)
        for (const sRotateCell& cell : row)
            cell.SetPipeColor(Lume::Color(255, 255, 255, 255));
    // A gap or a piece still turning stops the trace earlier, so the outlet is the last cell only
    // when the path is complete.
    if (mStart.TraceFlow() == &mEnd) {
        Lume::LogFormat(" -== OK ==- ");
        CompleteStage(true);
    }
}
