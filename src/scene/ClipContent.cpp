/*
 * Default answers for scene contents: pointer offsets count from the complete object, and copying
 * yields nothing unless overridden.
 */
#include "scene/ClipContent.h"

namespace Lume {

int TClipContent::PointerShift(const void* p) const
{
    const auto* start = static_cast<const char*>(dynamic_cast<const void*>(this));
    return static_cast<int>(static_cast<const char*>(p) - start);
}

std::shared_ptr<TClipContent> TClipContent::Clone() const
{
    return nullptr;
}

} // namespace Lume
