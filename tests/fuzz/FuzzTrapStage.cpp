// The trap's stage file reader. The input is read as a stage file into the
// board of a screen without an application; the board is then set up on a
// small scene with the heroine's arrows, every pair of neighbouring cells is
// asked whether a block may land there, and 32 steps chosen by the input's
// bytes are played, each followed by a second of the screen's commands.
#include "FuzzSupport.h"
#include "clips/Scene.h"
#include "minigames/Trap.h"

namespace {

constexpr const char* kTrapFuzzScene = R"(<scene name="Trap">
  <root>
    <clip name="tremble">
      <clip name="BoardBlocks" transx="512" transy="384"/>
      <clip name="BoardEffects" transx="512" transy="384"/>
    </clip>
    <clip name="Arrows"><clip name="1"/><clip name="2"/><clip name="3"/><clip name="4"/></clip>
  </root>
  <variables><var name="BoardSize" value="500"/></variables>
</scene>)";

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Lume::Fuzz::SilenceLogsOnce();
    const std::string path = Lume::Fuzz::WriteInput(data, size, "stage.xml");
    Lume::Fuzz::IdleScreen<TrapMiniGame> screen(nullptr, "F");
    screen.ReadStageFile(path);
    screen.GetScene()->LoadText(kTrapFuzzScene, "trap_fuzz.xml");
    screen.SetCurrentScene(screen.GetScene().get());
    screen.SetUpBoard();
    const int n = screen.GetDimension();
    for (int x = 0; x < n; ++x) {
        for (int y = 0; y < n; ++y) {
            screen.CanPlace(x, y, x + 1, y);
            screen.CanPlace(x, y, x, y + 1);
            screen.CrystalPairName(x, y);
        }
    }
    for (size_t step = 0; step < 32 && size > 0; ++step) {
        screen.MoveHero(data[step % size] & 3);
        screen.UpdateFrames(100.0f);
    }
    screen.SetCurrentScene(nullptr);
    return 0;
}
