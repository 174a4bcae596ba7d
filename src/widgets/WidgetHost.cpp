/*
 * Supplies the do-nothing answers of a host without an application, plus the pointer to the
 * current host. That pointer is stored as given and never deleted here, so whoever installs a host
 * keeps it alive until replacing it.
 */
#include "widgets/WidgetHost.h"

#include "graphics/MemoryImage.h"

namespace Lume {

namespace {
// Set and read on the main thread only.
WidgetHost* sWidgetHost = nullptr;
} // namespace

ImageRef WidgetHost::GetSharedImage(const std::string& fileName, const std::string& variant, bool* created)
{
    (void)fileName;
    (void)variant;
    if (created != nullptr)
        *created = false;
    return ImageRef();
}

MemoryImage* WidgetHost::CopyImage(Image* image)
{
    // A null image fails the cast too, so it also answers null.
    auto* memoryImage = dynamic_cast<MemoryImage*>(image);
    return memoryImage != nullptr ? new MemoryImage(*memoryImage) : nullptr;
}

bool WidgetHost::TickStep(bool* updated)
{
    if (updated != nullptr)
        *updated = false;
    return false;
}

WidgetHost* GetWidgetHost()
{
    return sWidgetHost;
}

void SetWidgetHost(WidgetHost* host)
{
    sWidgetHost = host;
}

} // namespace Lume
