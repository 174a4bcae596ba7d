// The screens the menu bar opens but that are built above it: the trophy
// room, the notebook screen and the settings dialog. The game application
// (and tests) install a maker for each; without one the bar's button only
// logs a line.
#pragma once

#include <functional>
#include <memory>

class GamesBase;

namespace Lume {
class Widget;
}

namespace ScreenMakers {

using Callback = std::function<void()>;
// A game screen that runs onClose when it leaves the window.
using ScreenMaker = std::function<std::shared_ptr<GamesBase>(Callback onClose)>;
// A dialog widget that runs onClose when it closes.
using DialogMaker = std::function<std::shared_ptr<Lume::Widget>(Callback onClose)>;

} // namespace ScreenMakers

void SetTrophyRoomMaker(ScreenMakers::ScreenMaker maker);
void SetNotebookMaker(ScreenMakers::ScreenMaker maker);
void SetSettingsDialogMaker(ScreenMakers::DialogMaker maker);
const ScreenMakers::ScreenMaker& GetTrophyRoomMaker();
const ScreenMakers::ScreenMaker& GetNotebookMaker();
const ScreenMakers::DialogMaker& GetSettingsDialogMaker();
// All three removed.
void ResetScreenMakers();
