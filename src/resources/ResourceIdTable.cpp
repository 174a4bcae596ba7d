/*
 * Answers questions about numbered resources from a generated table and fills the handles it
 * points to from the resource manager. A resource's kind decides the type behind its untyped
 * handle, so ExtractResourceGroup writes and TablePtrFromId reads through matching casts. The
 * kinds in the table and in the visits must therefore agree with the variables behind the handles.
 */
#include "resources/ResourceIdTable.h"

#include "graphics/ImageRef.h"
#include "resources/ResourceManager.h"

#include <algorithm>
#include <cstring>

namespace Lume {

namespace {

bool InTable(const ResourceIdTable& table, ResourceId id)
{
    // The cast folds both bounds into one test: -1 becomes 4294967295, which is not below the
    // count.
    return uint32_t(id) < uint32_t(table.mCount);
}

} // namespace

const char* TableNameFromId(const ResourceIdTable& table, ResourceId id)
{
    return InTable(table, id) ? table.mNames[id] : "";
}

ResourceId TableIdFromName(const ResourceIdTable& table, const char* name)
{
    if (name == nullptr)
        return table.mCount;
    const ResourceId* const begin = table.mNameIndex;
    const ResourceId* const end = table.mNameIndex + table.mCount;
    // Binary search by strcmp, which works because mNameIndex lists the ids in that same byte
    // order.
    const ResourceId* const found = std::lower_bound(
        begin, end, name, [&table](ResourceId id, const char* key) { return std::strcmp(table.mNames[id], key) < 0; });
    if (found == end || std::strcmp(table.mNames[*found], name) != 0)
        return table.mCount;
    return *found;
}

void* TablePtrFromId(const ResourceIdTable& table, ResourceId id)
{
    if (!InTable(table, id))
        return nullptr;
    void* const handle = table.mHandles[id];
    switch (table.mKinds[id]) {
    case ResourceKind::Image:
        return *static_cast<Image**>(handle);
    case ResourceKind::Sound:
        // The number itself travels in the pointer and must not be dereferenced. Sound id 0 comes
        // out as a null pointer, the same as an id outside the table.
        return reinterpret_cast<void*>(intptr_t(*static_cast<int32_t*>(handle)));
    case ResourceKind::Font:
        return *static_cast<Font**>(handle);
    }
    return nullptr;
}

bool ExtractResourceGroup(ResourceManager* manager, const ResourceVisit* visits, size_t count)
{
    try {
        for (size_t index = 0; index < count; ++index) {
            const ResourceVisit& visit = visits[index];
            switch (visit.mKind) {
            case ResourceKind::Image: {
                // The manager keeps the image until the group's resources are deleted.
                const ImageRef image = manager->GetImageThrow(visit.mName);
                *static_cast<Image**>(visit.mHandle) = image.GetImage();
                break;
            }
            case ResourceKind::Sound:
                *static_cast<int32_t*>(visit.mHandle) = manager->GetSoundThrow(visit.mName);
                break;
            case ResourceKind::Font:
                *static_cast<Font**>(visit.mHandle) = manager->GetFontThrow(visit.mName);
                break;
            }
        }
    } catch (const ResourceManagerException&) {
        return false;
    }
    return true;
}

} // namespace Lume
