/*
 * Holds one unowned host pointer and answers a do-nothing host while it is null.
 */
#include "game/GameHost.h"

namespace Lume {

namespace {

GameHost gIdleHost;
GameHost* gHost = nullptr;

} // namespace

void SetGameHost(GameHost* host)
{
    gHost = host;
}

GameHost& GetGameHost()
{
    return gHost != nullptr ? *gHost : gIdleHost;
}

} // namespace Lume
