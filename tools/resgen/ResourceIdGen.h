// Reads the numbered resources of the game's manifests and writes the table of
// resource ids (resources/ResourceIds.h and ResourceIds.cpp) that the game uses.
//
// A manifest section ("Resources" element) takes part when it carries
//   idtable="extract"  its records are numbered and its group gets an
//                      extraction operation, Extract<Group>Resources;
//   idtable="ids"      its records are numbered only.
// Each Image, Sound and Font record of a marked section takes the next id from 0:
// manifests in the order given, sections in file order, records in section order.
// Music and Particle records and unmarked sections stay outside the table.
#pragma once

#include "resources/ResourceIdTable.h"

#include <stdexcept>
#include <string>
#include <vector>

namespace Lume::Tools {

// A refusal: "<file>:<line>: <id>: <what is wrong>".
class ResourceIdError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct ResourceIdRecord {
    std::string mName;
    ResourceKind mKind = ResourceKind::Image;
    // Index into ResourceIdList::mGroups.
    size_t mGroup = 0;
};

struct ResourceIdGroup {
    std::string mName;
    bool mExtract = false;
    // The group's ids: mFirst .. mFirst + mCount - 1.
    int32_t mFirst = 0;
    int32_t mCount = 0;
};

struct ResourceIdList {
    // By id.
    std::vector<ResourceIdRecord> mRecords;
    // In the order of their first section.
    std::vector<ResourceIdGroup> mGroups;
};

// The kind that a name's prefix gives: "FONT_" a font; "SND_", "SOUND_" and
// "SOUNDG_" a sound; anything else an image.
ResourceKind KindOfName(const std::string& name);

// Reads the manifests (host paths) in order. Throws ResourceIdError for a record
// whose element disagrees with its prefix, a name defined twice, a group whose
// numbered records are not one run, a group marked both ways, an unknown marker,
// a name that cannot be a C++ name, and for a manifest the manager cannot read.
ResourceIdList ReadResourceIds(const std::vector<std::string>& manifests);

std::string ResourceIdsHeader(const ResourceIdList& list);
std::string ResourceIdsSource(const ResourceIdList& list);

// Writes ResourceIds.h and ResourceIds.cpp into the folder; a file whose text is
// unchanged is left alone, so that nothing recompiles for a change elsewhere in
// a manifest. Throws std::runtime_error when a file cannot be written.
void WriteResourceIds(const ResourceIdList& list, const std::string& folder);

} // namespace Lume::Tools
