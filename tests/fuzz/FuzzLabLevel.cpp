// The labyrinth's level reader. The input is read as a level file into a
// board with a tileset and a rock image smaller than most boards; the board
// is then drawn once, a route searched from the start to the exit, the hint
// shown, and a run played for 200 ticks.
#include "FuzzSupport.h"
#include "graphics/Graphics.h"
#include "graphics/Matrix.h"
#include "graphics/MemoryImage.h"
#include "minigames/LabLevel.h"
#include "minigames/LabPathFinder.h"

#include <algorithm>

namespace {

struct LabFuzzImages {
    LabFuzzImages()
    {
        tileset.Create(320, 320);
        tileset.mNumCols = 4;
        tileset.mNumRows = 4;
        std::fill_n(tileset.GetBits(), 320 * 320, 0xFF808080u);
        rock.Create(400, 300);
        std::fill_n(rock.GetBits(), 400 * 300, 0x00404040u);
        rock.SetImageMode(true, true);
        canvas.Create(256, 192);
    }
    Lume::MemoryImage tileset;
    Lume::MemoryImage rock;
    Lume::MemoryImage canvas;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static LabFuzzImages* images = [] {
        Lume::Fuzz::SilenceLogs();
        return new LabFuzzImages();
    }();
    const std::string path = Lume::Fuzz::WriteInput(data, size, "level.bin");
    cLabLevel board;
    board.SetTileset(&images->tileset);
    board.SetRockImage(&images->rock);
    board.mbEditMode = size > 0 && (data[0] & 1) != 0;
    board.LoadFromFile(path);

    Lume::Graphics g(&images->canvas);
    board.Draw(&g, Lume::MakeTranslationTransform(128.0f, 96.0f));
    FindLabPath(board, board.miExitX, board.miExitY);
    board.ShowHint(nullptr);
    board.StartMoving();
    for (int tick = 0; tick < 200; ++tick)
        board.Update();
    return 0;
}
