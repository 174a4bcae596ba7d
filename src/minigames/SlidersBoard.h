// The board of the sliding-block puzzle: a square of cells inside a one-cell
// wall, blocks of two or three cells that slide along their own axis until
// the next cell is taken, and the exit ("cubby") in the wall below the last
// row, which only the key block enters. Each block is a clip of the board
// clip with its picture and two arrow buttons; a slide moves the block's clip
// on the screen's command list and plays its sound.
#pragma once

#include "minigames/SlidersMinigame.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class Clip;
class TCommand;

namespace Lume {
class ButtonWidget;
class TImageExRenderable;
class WidgetContainer;
} // namespace Lume

class SlidersMinigame::SlidersGame : public std::enable_shared_from_this<SlidersMinigame::SlidersGame> {
public:
    // Cell codes; 0 .. 124 are block indices.
    static constexpr std::uint8_t eCellExit = 125;
    static constexpr std::uint8_t eCellEmpty = 126;
    static constexpr std::uint8_t eCellWall = 127;
    // Button ids: 200 + index slides back, 400 + index forward.
    static constexpr int kBackButtonBase = 200;
    static constexpr int kForwardButtonBase = 400;
    // A press during a slide is tried again after this long.
    static constexpr float kRetryDelay = 0.2f;

    using Grid = std::vector<std::vector<std::uint8_t>>;

    struct sSlider {
        bool mbKey = false;
        int miLength = 0;
        bool mbHorizontal = false;
        int miRow = 0;
        int miCol = 0;
        std::shared_ptr<Clip> mpClip;
        std::shared_ptr<Lume::ButtonWidget> mpBackButton;
        std::shared_ptr<Lume::ButtonWidget> mpForwardButton;
    };

    // dimension + 2 rows of dimension + 2 cells: walls around free cells.
    static void InitCells(Grid& cells, int dimension);

    // The board clip is made in the owner's current scene; the arrows go to buttonManager.
    SlidersGame(SlidersMinigame* owner, Lume::WidgetContainer* buttonManager, int dimension);
    ~SlidersGame();
    SlidersGame(const SlidersGame&) = delete;
    SlidersGame& operator=(const SlidersGame&) = delete;

    void SetExit(int row, int col);
    // False, and nothing made, when a cell the block would cover is not free
    // (another block, the wall, the exit, or outside the grid).
    bool AddSlider(int row, int col, int goalRow, int goalCol, bool horizontal, int length, bool key);
    // Direction +1 or -1 along the block's axis; an unknown index is ignored.
    void Slide(int index, int direction);
    // 200 + i slides block i back, 400 + i forward; anything else is ignored.
    void OnButton(int id);
    void SetOnKeyInCubby(std::function<void()> onKeyInCubby) { mfOnKeyInCubby = std::move(onKeyInCubby); }
    // The first key block, or -1.
    int KeyIndex() const;
    void ClearFlag(bool value) { mbSliding = value; }
    // The key leaves the board for (x, y) on the screen: it flies on an arc
    // for 0.75 s in a "_root.FlyingKey" clip, with its trail, then fades out.
    // Nothing without a key block.
    void FlyKeyTo(float x, float y);
    // The hint: the slides from here to the key above the exit searched, and
    // the first one to four of them shown as arrows gliding along the slide,
    // one a second, the previous hint's arrows stopped first. False, with the
    // hint marker and sound, when the search finds none.
    bool ShowHint();
    const std::vector<std::shared_ptr<TCommand>>& GetHintCommands() const { return mvHintCommands; }

    int GetDimension() const { return miDimension; }
    const Grid& GetCells() const { return mvCells; }
    const Grid& GetGoalCells() const { return mvGoalCells; }
    int GetExitRow() const { return miExitRow; }
    int GetExitCol() const { return miExitCol; }
    const std::vector<sSlider>& GetSliders() const { return mvSliders; }
    bool IsSliding() const { return mbSliding; }
    const std::shared_ptr<Clip>& GetBoardClip() const { return mpBoardClip; }
    void SetBoardClip(std::shared_ptr<Clip> clip) { mpBoardClip = std::move(clip); }
    const std::shared_ptr<Clip>& GetKeyClip() const { return mpKeyClip; }
    const std::shared_ptr<Lume::TImageExRenderable>& GetKeyImage() const { return mpKeyImage; }

private:
    bool InGrid(int row, int col) const;
    std::uint8_t CellAt(int row, int col) const;
    // The block's cells set to value.
    void Cover(const sSlider& slider, std::uint8_t value);
    std::shared_ptr<Lume::ButtonWidget> CreateArrow(int id);

    int miDimension = 0;
    Grid mvCells;
    Grid mvGoalCells;
    int miExitRow = -1;
    int miExitCol = -1;
    std::shared_ptr<Lume::TImageExRenderable> mpKeyImage;
    std::shared_ptr<Clip> mpKeyClip;
    std::vector<sSlider> mvSliders;
    bool mbSliding = false;
    std::function<void()> mfOnKeyInCubby;
    std::shared_ptr<Clip> mpBoardClip;
    Lume::WidgetContainer* mpButtonManager = nullptr;
    SlidersMinigame* mpOwner = nullptr;
    std::vector<std::shared_ptr<TCommand>> mvHintCommands;
};
