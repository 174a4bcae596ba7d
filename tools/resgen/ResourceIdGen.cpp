#include "ResourceIdGen.h"

#include "common/StringUtils.h"
#include "platform/AtomicFile.h"
#include "resources/ResourceManager.h"
#include "resources/XMLParser.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>

namespace fs = std::filesystem;

namespace Lume::Tools {

namespace {

enum class Mark { None, Extract, Ids };

const char* MarkName(Mark mark)
{
    return mark == Mark::Extract ? "extract" : "ids";
}

const char* KindName(ResourceKind kind)
{
    switch (kind) {
    case ResourceKind::Image:
        return "an image";
    case ResourceKind::Sound:
        return "a sound";
    case ResourceKind::Font:
        return "a font";
    }
    return "";
}

bool IsCppName(const std::string& name)
{
    if (name.empty() || (name[0] >= '0' && name[0] <= '9'))
        return false;
    return std::all_of(name.begin(), name.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
    });
}

struct Where {
    std::string mFile;
    int mLine = 0;

    std::string Text() const { return mFile + ":" + std::to_string(mLine); }
};

// One Image, Sound or Font record as the manager read it.
struct ReadRecord {
    std::string mName;
    ResourceKind mElement = ResourceKind::Image;
    std::string mGroup;
    Mark mMark = Mark::None;
    Where mWhere;
};

struct ReadSection {
    std::string mGroup;
    Mark mMark = Mark::None;
    Where mWhere;
};

// The manager reads the manifests as the game does; this subclass notes each
// section's marker and each record's name, element and line on the way.
class IdTableReader : public ResourceManager {
public:
    bool ParseResources() override
    {
        ReadSection section;
        section.mGroup = mCurResGroup;
        section.mWhere = Here();
        const auto marker = mCurResGroupAttributes.find(L"idtable");
        if (marker != mCurResGroupAttributes.end()) {
            if (marker->second == L"extract")
                section.mMark = Mark::Extract;
            else if (marker->second == L"ids")
                section.mMark = Mark::Ids;
            else
                throw ResourceIdError(section.mWhere.Text() + ": " + section.mGroup + ": unknown idtable=\"" +
                                      WStringToString(marker->second) + "\" (expected \"extract\" or \"ids\")");
        }
        mSectionMark = section.mMark;
        mSections.push_back(section);
        return ResourceManager::ParseResources();
    }

    bool ParseCommonResource(XMLElement& element, BaseRes* res, ResMap& map) override
    {
        const bool parsed = ResourceManager::ParseCommonResource(element, res, map);
        if (!parsed && mHadAlreadyDefinedError)
            throw ResourceIdError(Here().Text() + ": " + res->mId + ": the name is defined twice");
        if (!parsed)
            return false;
        std::optional<ResourceKind> kind;
        if (&map == &mImageMap)
            kind = ResourceKind::Image;
        else if (&map == &mSoundMap)
            kind = ResourceKind::Sound;
        else if (&map == &mFontMap)
            kind = ResourceKind::Font;
        if (kind)
            mRecords.push_back(ReadRecord{res->mId, *kind, mCurResGroup, mSectionMark, Here()});
        return true;
    }

    void Read(const std::string& file)
    {
        mFile = file;
        if (!ParseResourcesFile(file))
            throw ResourceIdError(GetErrorText());
    }

    std::vector<ReadSection> mSections;
    std::vector<ReadRecord> mRecords;

private:
    Where Here() const { return Where{mFile, mXMLParser ? mXMLParser->GetCurrentLineNum() : 0}; }

    std::string mFile;
    Mark mSectionMark = Mark::None;
};

// The manager's group names ignore case, and so do these checks.
using GroupMap = std::map<std::string, size_t, NoCaseLess>;

void CheckMarks(const std::vector<ReadSection>& sections)
{
    std::map<std::string, const ReadSection*, NoCaseLess> marked;
    for (const ReadSection& section : sections) {
        if (section.mMark == Mark::None)
            continue;
        const auto [found, fresh] = marked.emplace(section.mGroup, &section);
        if (!fresh && found->second->mMark != section.mMark)
            throw ResourceIdError(section.mWhere.Text() + ": " + section.mGroup + ": the group is marked \"" +
                                  MarkName(section.mMark) + "\" here and \"" + MarkName(found->second->mMark) +
                                  "\" at " + found->second->mWhere.Text());
        if (!IsCppName(section.mGroup))
            throw ResourceIdError(section.mWhere.Text() + ": " + section.mGroup +
                                  ": a numbered group needs a name of letters, digits and '_'");
    }
}

std::string Quoted(const std::string& text)
{
    return "\"" + text + "\"";
}

std::string Identifier(const ResourceIdGroup& group)
{
    return "Extract" + group.mName + "Resources";
}

std::string VisitArray(const ResourceIdGroup& group)
{
    return "k" + group.mName + "Visits";
}

const char* HandleType(ResourceKind kind)
{
    switch (kind) {
    case ResourceKind::Image:
        return "Image*";
    case ResourceKind::Sound:
        return "int32_t";
    case ResourceKind::Font:
        return "Font*";
    }
    return "";
}

const char* KindEnumerator(ResourceKind kind)
{
    switch (kind) {
    case ResourceKind::Image:
        return "ResourceKind::Image";
    case ResourceKind::Sound:
        return "ResourceKind::Sound";
    case ResourceKind::Font:
        return "ResourceKind::Font";
    }
    return "";
}

void WriteIfChanged(const fs::path& path, const std::string& text)
{
    {
        std::ifstream in(path, std::ios::binary);
        if (in) {
            std::ostringstream old;
            old << in.rdbuf();
            if (old.str() == text)
                return;
        }
    }
    const Platform::AtomicWriteResult written = Platform::WriteFileAtomically(path.string(), text, 0644);
    if (!written)
        throw std::runtime_error(written.message);
}

} // namespace

ResourceKind KindOfName(const std::string& name)
{
    if (name.starts_with("FONT_"))
        return ResourceKind::Font;
    if (name.starts_with("SND_") || name.starts_with("SOUND_") || name.starts_with("SOUNDG_"))
        return ResourceKind::Sound;
    return ResourceKind::Image;
}

ResourceIdList ReadResourceIds(const std::vector<std::string>& manifests)
{
    IdTableReader reader;
    for (const std::string& manifest : manifests)
        reader.Read(manifest);
    CheckMarks(reader.mSections);

    ResourceIdList list;
    GroupMap groups;
    // Where each group's run of ids began.
    std::vector<const ReadRecord*> firstOfGroup;
    for (const ReadSection& section : reader.mSections) {
        if (section.mMark == Mark::None || groups.contains(section.mGroup))
            continue;
        groups.emplace(section.mGroup, list.mGroups.size());
        list.mGroups.push_back(ResourceIdGroup{section.mGroup, section.mMark == Mark::Extract, 0, 0});
        firstOfGroup.push_back(nullptr);
    }

    std::optional<size_t> current;
    for (const ReadRecord& record : reader.mRecords) {
        if (record.mMark == Mark::None)
            continue;
        const std::string at = record.mWhere.Text() + ": " + record.mName + ": ";
        const ResourceKind kind = KindOfName(record.mName);
        if (kind != record.mElement)
            throw ResourceIdError(at + "the name makes it " + KindName(kind) + ", but the record is " +
                                  KindName(record.mElement));
        if (!IsCppName(record.mName))
            throw ResourceIdError(at + "a numbered name needs letters, digits and '_' only");

        const size_t group = groups.at(record.mGroup);
        ResourceIdGroup& entry = list.mGroups[group];
        if (current != group) {
            if (firstOfGroup[group] != nullptr)
                throw ResourceIdError(at + "the numbered records of group " + entry.mName +
                                      " are not one run (it began at " + firstOfGroup[group]->mWhere.Text() + ")");
            firstOfGroup[group] = &record;
            entry.mFirst = int32_t(list.mRecords.size());
            current = group;
        }
        ++entry.mCount;
        list.mRecords.push_back(ResourceIdRecord{record.mName, kind, group});
    }
    // A marked group without records starts where the table stands after it.
    for (size_t group = 0; group < list.mGroups.size(); ++group)
        if (firstOfGroup[group] == nullptr)
            list.mGroups[group].mFirst = int32_t(list.mRecords.size());
    return list;
}

std::string ResourceIdsHeader(const ResourceIdList& list)
{
    std::ostringstream out;
    out << "// Generated by tools/resgen from the resource manifests; do not edit.\n"
           "// The numeric resource ids, one handle per id that its group's extraction\n"
           "// fills, and the lookups between ids, names and objects.\n"
           "#pragma once\n\n"
           "#include \"resources/ResourceIdTable.h\"\n\n"
           "#include <cstdint>\n\n"
           "namespace Lume {\n\n"
           "class Font;\nclass Image;\nclass ResourceManager;\n\n";
    for (size_t id = 0; id < list.mRecords.size(); ++id)
        out << "constexpr ResourceId " << list.mRecords[id].mName << "_ID = " << id << ";\n";
    out << "\n// The number of ids, and the id that stands for no resource.\n"
           "constexpr ResourceId ResourceIdCount = "
        << list.mRecords.size() << ";\n\n";
    out << "// The handles: empty until their group is extracted, never cleared.\n";
    for (const ResourceIdRecord& record : list.mRecords)
        out << "extern " << HandleType(record.mKind) << " " << record.mName << ";\n";
    out << "\n// The id's name; \"\" for an id outside 0 .. ResourceIdCount - 1.\n"
           "const char* ResourceNameFromId(ResourceId id);\n"
           "// The id of exactly that name; ResourceIdCount when there is none.\n"
           "ResourceId ResourceIdFromName(const char* name);\n"
           "// The object in the id's handle (a sound id as its bits); null outside the table.\n"
           "void* ResourcePtrFromId(ResourceId id);\n\n"
           "// Each stores its group's resources, taken from the manager, in their handles;\n"
           "// false at the first resource the manager cannot supply.\n";
    for (const ResourceIdGroup& group : list.mGroups)
        if (group.mExtract)
            out << "bool " << Identifier(group) << "(ResourceManager* manager);\n";
    out << "\n} // namespace Lume\n";
    return out.str();
}

std::string ResourceIdsSource(const ResourceIdList& list)
{
    const size_t count = list.mRecords.size();
    std::vector<size_t> byName(count);
    for (size_t id = 0; id < count; ++id)
        byName[id] = id;
    std::sort(byName.begin(), byName.end(),
              [&list](size_t a, size_t b) { return list.mRecords[a].mName < list.mRecords[b].mName; });

    std::ostringstream out;
    out << "// Generated by tools/resgen from the resource manifests; do not edit.\n"
           "#include \"resources/ResourceIds.h\"\n\n"
           "#include <iterator>\n\n"
           "namespace Lume {\n\n";
    for (const ResourceIdRecord& record : list.mRecords)
        out << HandleType(record.mKind) << " " << record.mName << " = " << (record.mKind == ResourceKind::Sound ? "0" : "nullptr")
            << ";\n";
    out << "\nnamespace {\n\n";
    // Arrays of zero length do not exist; an empty table still has its end entry.
    out << "const char* const kNames[" << count + 1 << "] = {\n";
    for (const ResourceIdRecord& record : list.mRecords)
        out << "    " << Quoted(record.mName) << ",\n";
    out << "    nullptr,\n};\n\n";
    out << "const ResourceKind kKinds[" << count + 1 << "] = {\n";
    for (const ResourceIdRecord& record : list.mRecords)
        out << "    " << KindEnumerator(record.mKind) << ",\n";
    out << "    ResourceKind::Image,\n};\n\n";
    out << "// The address of each id's handle; the entry after the last id is null.\n"
           "void* const kHandles[" << count + 1 << "] = {\n";
    for (const ResourceIdRecord& record : list.mRecords)
        out << "    &" << record.mName << ",\n";
    out << "    nullptr,\n};\n\n";
    out << "// The ids in byte order of their names, for binary search.\n"
           "const ResourceId kNameIndex[" << count + 1 << "] = {\n";
    for (const size_t id : byName)
        out << "    " << id << ",\n";
    out << "    " << count << ",\n};\n\n";
    out << "const ResourceIdTable kTable{ResourceIdCount, kNames, kKinds, kHandles, kNameIndex};\n\n";

    // Each group's resources in byte order of their names.
    for (size_t group = 0; group < list.mGroups.size(); ++group) {
        if (!list.mGroups[group].mExtract || list.mGroups[group].mCount == 0)
            continue;
        out << "const ResourceVisit " << VisitArray(list.mGroups[group]) << "[] = {\n";
        for (const size_t id : byName) {
            const ResourceIdRecord& record = list.mRecords[id];
            if (record.mGroup == group)
                out << "    {" << Quoted(record.mName) << ", " << KindEnumerator(record.mKind) << ", &" << record.mName
                    << "},\n";
        }
        out << "};\n\n";
    }
    out << "} // namespace\n\n"
           "const char* ResourceNameFromId(ResourceId id)\n{\n    return TableNameFromId(kTable, id);\n}\n\n"
           "ResourceId ResourceIdFromName(const char* name)\n{\n    return TableIdFromName(kTable, name);\n}\n\n"
           "void* ResourcePtrFromId(ResourceId id)\n{\n    return TablePtrFromId(kTable, id);\n}\n";
    for (const ResourceIdGroup& group : list.mGroups) {
        if (!group.mExtract)
            continue;
        out << "\nbool " << Identifier(group) << "(ResourceManager* manager)\n{\n";
        if (group.mCount == 0)
            out << "    return ExtractResourceGroup(manager, nullptr, 0);\n}\n";
        else
            out << "    return ExtractResourceGroup(manager, " << VisitArray(group) << ", std::size(" << VisitArray(group)
                << "));\n}\n";
    }
    out << "\n} // namespace Lume\n";
    return out.str();
}

void WriteResourceIds(const ResourceIdList& list, const std::string& folder)
{
    std::error_code error;
    fs::create_directories(folder, error);
    if (error)
        throw std::runtime_error("cannot create \"" + folder + "\": " + error.message());
    WriteIfChanged(fs::path(folder) / "ResourceIds.h", ResourceIdsHeader(list));
    WriteIfChanged(fs::path(folder) / "ResourceIds.cpp", ResourceIdsSource(list));
}

} // namespace Lume::Tools
