#include "widgets/WidgetHost.h"

namespace Lume {

namespace {
// Set and read on the main thread only.
WidgetHost* sWidgetHost = nullptr;
} // namespace

WidgetHost* GetWidgetHost()
{
    return sWidgetHost;
}

void SetWidgetHost(WidgetHost* host)
{
    sWidgetHost = host;
}

} // namespace Lume
