#include "app/DemoResultChannel.h"

#include <atomic>

namespace Lume {

namespace {
std::atomic<DemoResultChannel*> gChannel{nullptr};
}

DemoResultChannel* GetDemoResultChannel()
{
    return gChannel.load();
}

void SetDemoResultChannel(DemoResultChannel* channel)
{
    gChannel.store(channel);
}

} // namespace Lume
