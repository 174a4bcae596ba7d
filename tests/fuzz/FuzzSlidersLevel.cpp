// The sliders' level reader. The input is read as a level file into the board
// of a screen without an application; each slider is then slid by the input's
// bytes and a hint asked for.
#include "FuzzSupport.h"
#include "minigames/SlidersBoard.h"
#include "minigames/SlidersMinigame.h"

namespace {

class SlidersFuzzScreen : public Lume::Fuzz::IdleScreen<SlidersMinigame> {
public:
    SlidersFuzzScreen() : IdleScreen(nullptr, "F") {}
    bool Read(const std::string& path)
    {
        msLevelFile = path;
        return ParseLevelFile();
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Lume::Fuzz::SilenceLogsOnce();
    const std::string path = Lume::Fuzz::WriteInput(data, size, "level.xml");
    SlidersFuzzScreen screen;
    screen.Read(path);
    const std::shared_ptr<SlidersMinigame::SlidersGame>& board = screen.GetGame();
    if (!board)
        return 0;
    const int count = int(board->GetSliders().size());
    for (size_t step = 0; step < 16 && size > 0 && count > 0; ++step) {
        const uint8_t byte = data[step % size];
        board->Slide(byte % count, (byte & 0x80) != 0 ? 1 : -1);
    }
    board->ShowHint();
    return 0;
}
