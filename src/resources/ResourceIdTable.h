// The numeric resource ids of the game: a table that tools/resgen generates from
// the resource manifests (resources/ResourceIds.h in the build tree) and the
// lookups and extraction that run over it.
#pragma once

#include <cstddef>
#include <cstdint>

namespace Lume {

class ResourceManager;

using ResourceId = int32_t;

// What a numbered resource is, and so the type of its handle: `Image*`, `int32_t`
// (a sound id) or `Font*`.
enum class ResourceKind : uint8_t { Image, Sound, Font };

// The generated table: names and kinds by id, the address of each id's handle
// (one more entry, null), and the ids in byte order of their names.
struct ResourceIdTable {
    int32_t mCount = 0;
    const char* const* mNames = nullptr;
    const ResourceKind* mKinds = nullptr;
    void* const* mHandles = nullptr;
    const ResourceId* mNameIndex = nullptr;
};

// One resource that a group's extraction stores: its name, its kind and its handle.
struct ResourceVisit {
    const char* mName;
    ResourceKind mKind;
    void* mHandle;
};

// The id's name; "" for an id outside the table (negative ids included).
const char* TableNameFromId(const ResourceIdTable& table, ResourceId id);
// The id of exactly that name (case-sensitive); the count when there is none.
ResourceId TableIdFromName(const ResourceIdTable& table, const char* name);
// The object in the id's handle (a sound id as its bits); null outside the table.
void* TablePtrFromId(const ResourceIdTable& table, ResourceId id);

// Takes each visited resource from the manager and stores it in its handle, in
// the given order. Stops at the first resource the manager cannot supply and
// answers false (the handles after it keep what they held); any exception other
// than the manager's passes through.
bool ExtractResourceGroup(ResourceManager* manager, const ResourceVisit* visits, size_t count);

} // namespace Lume
