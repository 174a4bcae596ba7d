/*
 * Searches for the slides that bring the key block above the exit and shows the first few as
 * gliding arrows. A search state is a flat copy of the cells plus a packed list with one place per
 * block, which serves for comparing and hashing. ShowHint passes the board to
 * FindSlidersHintMoves, which builds the start and goal states from its two grids and lets
 * TStateSearch work through them. States hold a plain pointer to the board and read each block's
 * axis and length from it, so the board must outlive them and keep its blocks unchanged during a
 * search.
 */
#include "minigames/SlidersHint.h"

#include "common/Format.h"
#include "clips/Clip.h"
#include "clips/Scene.h"
#include "scene/Command.h"
#include "scene/CommandBuilders.h"
#include "scene/Path.h"
#include "scene/PathWalker.h"
#include "scene/Transform.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace {

using SlidersHintBoard = SlidersMinigame::SlidersGame;

constexpr float kSlidersHintMarkerX = 508.0f;
constexpr float kSlidersHintMarkerY = 72.0f;
// Pixels per second of an arrow's glide.
constexpr float kSlidersHintArrowSpeed = 200.0f;
// The glide's arc: its radius for each unit of the slide's length.
constexpr float kSlidersHintArcBend = 3.0f;
// The key's last slide, into the cubby and out of the board.
constexpr int kSlidersHintLastSlide = 3;

bool SlidersHintIsBlock(std::uint8_t code)
{
    return code < sSlidersState::kMaxBlocks;
}

} // namespace

sSlidersState sSlidersState::FromGrid(const sSlidersMove& move, const Board& board, const Board::Grid& grid)
{
    sSlidersState state;
    // Cells beyond the grid stay wall. Rows lie kRowWidth apart whatever the board's size, so cell
    // (i, j) is at i * kRowWidth + j in any state.
    std::memset(state.macCells, SlidersHintBoard::eCellWall, sizeof state.macCells);
    const std::size_t side = std::min<std::size_t>(grid.size(), kRowWidth);
    for (std::size_t i = 0; i < side; ++i)
        for (std::size_t j = 0; j < std::min<std::size_t>(grid[i].size(), kRowWidth); ++j)
            state.macCells[i * kRowWidth + j] = grid[i][j];
    state.miSide = std::uint8_t(side);
    state.mpGameRef = &board;
    state.mMove = move;
    // Comes last because it reads the cells, the side and the board pointer set above.
    state.ComputePositions();
    return state;
}

sSlidersState sSlidersState::FromCells(const sSlidersMove& move, int side, const Board& board,
                                       const std::uint8_t* cells)
{
    sSlidersState state;
    // The caller's buffer must be as large as macCells, since the whole array is copied whatever
    // the side.
    std::memcpy(state.macCells, cells, sizeof state.macCells);
    state.miSide = std::uint8_t(std::clamp(side, 0, kRowWidth));
    state.mpGameRef = &board;
    state.mMove = move;
    state.ComputePositions();
    return state;
}

void sSlidersState::ComputePositions()
{
    // Sets every half-byte to 15, the mark of a block not yet placed.
    std::memset(macPositions, 0xFF, sizeof macPositions);
    const std::vector<Board::sSlider>& sliders = mpGameRef->GetSliders();
    for (int i = 0; i < miSide; ++i) {
        for (int j = 0; j < miSide; ++j) {
            const std::uint8_t code = macCells[i * kRowWidth + j];
            // The scan runs row by row, so the first cell met is the block's topmost or leftmost
            // one. Its further cells are skipped because the place is then already set.
            if (!SlidersHintIsBlock(code) || Position(code) != kNoBlock)
                continue;
            const bool horizontal = code < sliders.size() && sliders[code].mbHorizontal;
            // A block moves along one axis only, so its column or its row alone tells where it is.
            const std::uint8_t place = std::uint8_t((horizontal ? j : i) & 0x0F);
            std::uint8_t& byte = macPositions[code / 2];
            // Two blocks share a byte, the even one in the low half and the odd one in the high
            // half. Block 5 at place 3 turns byte 2 from 0xFF into 0x3F; block 4 at place 3 would
            // make it 0xF3.
            byte = (code & 1) != 0 ? std::uint8_t((byte & 0x0F) | (place << 4))
                                   : std::uint8_t((byte & 0xF0) | place);
        }
    }
}

int sSlidersState::Position(int block) const
{
    if (block < 0 || block >= kMaxBlocks)
        return kNoBlock;
    const std::uint8_t byte = macPositions[block / 2];
    return (block & 1) != 0 ? byte >> 4 : byte & 0x0F;
}

// Returns the block's topmost or leftmost cell. A missing block gives (1, 1), which looks like a
// real position, so a caller that writes to the cells has to check the code there first, as
// SlideInCells does.
std::pair<int, int> sSlidersState::FindSlider(int block, const std::uint8_t* cells) const
{
    for (int i = 0; i < miSide; ++i)
        for (int j = 0; j < miSide; ++j)
            if (cells[i * kRowWidth + j] == block)
                return {i, j};
    return {1, 1};
}

// Slides a block as far as it will go in the given cells, the way a press does on the board. The
// position comes from those cells and not from the board's miRow and miCol, which describe the
// live board rather than the state being searched. On false the cells are unchanged and distance
// is 0.
bool sSlidersState::SlideInCells(std::uint8_t* cells, int block, int step, int& distance) const
{
    distance = 0;
    const std::vector<Board::sSlider>& sliders = mpGameRef->GetSliders();
    if (block < 0 || block >= int(sliders.size()) || (step != 1 && step != -1))
        return false;
    const Board::sSlider& slider = sliders[std::size_t(block)];
    const auto [row, col] = FindSlider(block, cells);
    // A block missing from the cells is not moved over whatever lies at (1, 1).
    if (cells[row * kRowWidth + col] != block)
        return false;
    const int stepRow = slider.mbHorizontal ? 0 : step;
    const int stepCol = slider.mbHorizontal ? step : 0;
    const int lead = step > 0 ? slider.miLength - 1 : 0;
    const int leadRow = row + stepRow * lead;
    const int leadCol = col + stepCol * lead;
    // The exit does not count as free, so the key stops in front of it, which is the place
    // MatchesGoal looks for.
    const auto freeAt = [this, cells](int r, int c) {
        return r >= 0 && c >= 0 && r < miSide && c < miSide &&
               cells[r * kRowWidth + c] == SlidersHintBoard::eCellEmpty;
    };
    int count = 0;
    while (freeAt(leadRow + stepRow * (count + 1), leadCol + stepCol * (count + 1)))
        ++count;
    if (count == 0)
        return false;
    // Cleared before the new cells are written, because a short slide overlaps the old place.
    for (int k = 0; k < slider.miLength; ++k)
        cells[(row + (slider.mbHorizontal ? 0 : k)) * kRowWidth + col + (slider.mbHorizontal ? k : 0)] =
            SlidersHintBoard::eCellEmpty;
    for (int k = 0; k < slider.miLength; ++k) {
        const int r = row + stepRow * count + (slider.mbHorizontal ? 0 : k);
        const int c = col + stepCol * count + (slider.mbHorizontal ? k : 0);
        cells[r * kRowWidth + c] = std::uint8_t(block);
    }
    distance = count;
    return true;
}

// Adds up, for the blocks away from their goal place, 20 plus the distance plus 2 for each taken
// cell in between. A block of length 2 at column 1 with its goal at column 4 in the same row has
// distance 3; if column 3 is taken, e is 5 and the block adds 25. A block in place adds nothing.
// These sums far outweigh the cost of 1 per slide, so they are no lower bound on the slides left.
float sSlidersState::EstimateToGoal(const sSlidersState& goal) const
{
    const std::vector<Board::sSlider>& sliders = mpGameRef->GetSliders();
    int sum = 0;
    for (int a = 0; a < int(sliders.size()); ++a) {
        const auto [r1, c1] = FindSlider(a, macCells);
        const auto [r2, c2] = goal.FindSlider(a, goal.macCells);
        const int length = sliders[std::size_t(a)].miLength;
        int e = 0;
        if (r1 == r2) {
            e = std::abs(c1 - c2);
            for (int j = std::min(c1, c2) + length; j <= std::max(c1, c2) - 1; ++j)
                if (macCells[r1 * kRowWidth + j] != SlidersHintBoard::eCellEmpty)
                    e += 2;
        } else {
            e = std::abs(r1 - r2);
            for (int k = std::min(r1, r2) + length; k <= std::max(r1, r2) - 1; ++k)
                if (k < miSide && macCells[k * kRowWidth + c1] != SlidersHintBoard::eCellEmpty)
                    e += 2;
        }
        if (e > 0)
            sum += e + 20;
    }
    return float(sum);
}

// Only the key matters: the state is solved when the cell above the exit holds its index, wherever
// the other blocks stand. With the exit in row 7 that is row 6. The goal grid therefore steers the
// search through the estimate but does not decide its end. Without a key block or an exit nothing
// matches.
bool sSlidersState::MatchesGoal(sSlidersState& goal) const
{
    (void)goal;
    const int key = mpGameRef->KeyIndex();
    const int row = mpGameRef->GetExitRow() - 1;
    const int col = mpGameRef->GetExitCol();
    if (key < 0 || row < 0 || col < 0 || row >= kRowWidth || col >= kRowWidth)
        return false;
    return macCells[row * kRowWidth + col] == key;
}

bool sSlidersState::ListSuccessors(TStateSearch<sSlidersState>& search, const sSlidersState* parent) const
{
    const int blocks = int(mpGameRef->GetSliders().size());
    std::uint8_t cells[kCells];
    for (int i = 0; i < blocks; ++i) {
        for (const int step : {-1, 1}) {
            // SlideInCells edits in place, so each attempt starts from a fresh copy.
            std::memcpy(cells, macCells, sizeof cells);
            int distance = 0;
            if (!SlideInCells(cells, i, step, distance))
                continue;
            // The state carries the slide that led to it, which is how the moves are read back
            // from the solution.
            const sSlidersState next = FromCells({i, step > 0, distance}, miSide, *mpGameRef, cells);
            // Leaves out the slide that would only undo the last one.
            if (parent != nullptr && next.SameAs(*parent))
                continue;
            // A full pool drops the successor; the list goes on.
            search.AddSuccessor(next);
        }
    }
    return true;
}

float sSlidersState::StepCost(const sSlidersState& successor) const
{
    (void)successor;
    // A slide costs the same however far it goes, so path cost counts slides and not cells.
    return 1.0f;
}

bool sSlidersState::SameAs(const sSlidersState& other) const
{
    // The move is left out on purpose of comparison: the same arrangement reached by different
    // slides is one state. Hash reads the same bytes, so equal states get equal hashes.
    return std::memcmp(macPositions, other.macPositions, sizeof macPositions) == 0;
}

std::size_t sSlidersState::Hash() const
{
    // FNV-1a over the place bytes.
    std::uint32_t hash = 2166136261u;
    for (const std::uint8_t byte : macPositions)
        hash = (hash ^ byte) * 16777619u;
    return hash;
}

std::vector<sSlidersMove> FindSlidersHintMoves(const SlidersMinigame::SlidersGame& board,
                                               eSearchState& result)
{
    const sSlidersState start = sSlidersState::FromGrid({}, board, board.GetCells());
    const sSlidersState goal =
        sSlidersState::FromGrid({board.KeyIndex(), true, kSlidersHintLastSlide}, board, board.GetGoalCells());
    // 10,000 nodes of about 120 bytes: kept off the stack.
    const auto search = std::make_unique<TStateSearch<sSlidersState>>();
    search->SetStartAndGoal(start, goal);
    result = search->Run();
    std::vector<sSlidersMove> moves;
    if (result != eSearchFound)
        return moves;
    // The moves are copied out before the solution is released.
    for (const sSlidersState& state : search->GetSolution())
        moves.push_back(state.mMove);
    search->ReleaseSolution();
    return moves;
}

// Shows only the beginning of a long solution: 3 moves give 1 arrow, 5 give 2, 6 give 3 and 7 or
// more give 4. The count never exceeds the number of moves, which lets ShowHint index them
// directly.
int SlidersHintArrowCount(std::size_t moves)
{
    if (moves == 0)
        return 0;
    if (moves <= 3)
        return 1;
    if (moves <= 5)
        return 2;
    if (moves == 6)
        return 3;
    return 4;
}

bool SlidersMinigame::SlidersGame::ShowHint()
{
    if (mvSliders.empty())
        return true;
    eSearchState result = eSearchIdle;
    const std::vector<sSlidersMove> moves = FindSlidersHintMoves(*this, result);
    if (result != eSearchFound) {
        if (mpOwner != nullptr) {
            mpOwner->SpawnHintParticleAt(kSlidersHintMarkerX, kSlidersHintMarkerY);
            mpOwner->PlaySound("SND_COMMON_HINT", 0, 1.0);
        }
        return false;
    }
    const int arrows = SlidersHintArrowCount(moves.size());

    // One hint on show at a time.
    for (const std::shared_ptr<TCommand>& command : mvHintCommands)
        if (command)
            command->Stop();
    mvHintCommands.clear();

    Scene* scene = mpOwner != nullptr ? mpOwner->GetCurrentScene() : nullptr;
    // Still true, because a solution was found even though there is nowhere to draw it.
    if (scene == nullptr)
        return true;
    const sBoardValues& values = BoardValues();
    // Turns board clip units into screen units, as the arrows do not hang on the board clip.
    // BoardSize 360, dimension 6 and cells of 50 give 1.2.
    const float scale = values.BoardSize / float(miDimension) / values.BoardCellSize;
    for (int n = 1; n <= arrows; ++n) {
        const sSlidersMove& move = moves[std::size_t(n - 1)];
        // A skipped arrow keeps its number, so the later ones hold their own clip names and start
        // seconds.
        if (move.miSlider < 0 || move.miSlider >= int(mvSliders.size()))
            continue;
        const sSlider& block = mvSliders[std::size_t(move.miSlider)];
        const std::string name = Lume::FormatString("_root.Hint%d", n);
        const std::shared_ptr<ClipBase> arrow = scene->FindObject(name);
        if (!arrow || !block.mpClip)
            continue;
        const Lume::LumeVector2 p = block.mpClip->GetWorldPosition();
        // h reaches from the block's centre to its end cell and v is the length of the slide. At
        // 60 per cell on screen, a block of length 3 moving 2 cells has h = 60 and v = 120, so its
        // arrow starts at the leading cell and glides 120.
        const float h = (float(block.miLength) * 0.5f - 0.5f) * values.BoardCellSize * scale;
        const float v = float(move.miDistance) * values.BoardCellSize * scale;
        const float sign = move.mbForward ? 1.0f : -1.0f;
        Lume::LumeVector2 at = p;
        Lume::LumeVector2 end;
        float angle = 0.0f;
        if (block.mbHorizontal) {
            at.x += sign * h;
            end = Lume::LumeVector2(sign * v, 1.0f);
            angle = move.mbForward ? 180.0f : 0.0f;
        } else {
            at.y += sign * h;
            end = Lume::LumeVector2(1.0f, sign * v);
            angle = move.mbForward ? -90.0f : 90.0f;
        }
        const std::shared_ptr<Lume::TTransform> transform = arrow->GetTransform();
        if (!transform)
            continue;
        // The arrow clips are reused between hints, so the transform is reset first; otherwise the
        // rotation and shift would add to those of the last hint.
        transform->SetTranslation(0.0f, 0.0f);
        transform->SetRotation(0.0f);
        if (angle != 0.0f)
            transform->Rotate(angle);
        transform->Translate(at);

        const float start = float(n - 1);
        // A slide of 120 takes 0.6 s and has an arc radius of about 360, so the glide is almost
        // straight. Starts are one second apart, so a slide longer than 200 is still gliding when
        // the next arrow begins.
        const float duration = v / kSlidersHintArrowSpeed;
        const float radius = kSlidersHintArcBend * std::sqrt(end.x * end.x + end.y * end.y);
        auto walker = std::make_shared<PathWalker>(transform);
        walker->Add(CirclePath(duration, end, radius, true, true));
        mvHintCommands.push_back(Lume::QueuePathWalkerCommand(walker, mpOwner->GetCommandManager(), start));
        // The arrow's particles run only during its glide. These commands are stored with the
        // movement so that the next hint can stop them together.
        for (const std::string& emitter : {name + ".par", name + ".parTail"}) {
            mvHintCommands.push_back(mpOwner->SetParticlesPausedDelayed(emitter, false, start));
            mvHintCommands.push_back(mpOwner->SetParticlesPausedDelayed(emitter, true, start + duration));
        }
    }
    return true;
}
