#include "minigames/LevelFileReader.h"

namespace Lume {
} // namespace Lume
