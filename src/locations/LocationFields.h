// A location's own saved fields, listed once. The class writes one template
//
//   template <class Archive> void Fields(Archive& ar)
//   {
//       LUME_FIELD(mbGateOpen);
//       LUME_FIELD(mKey);
//       LUME_FIELD(mPendingCall);
//   }
//
// with LUME_LOCATION_FIELDS() in its body and LUME_LOCATION_FIELDS_IMPL(Class)
// in its .cpp, which make SaveFields, LoadFields
// and RecordFields walk that one list in order: flags as one byte (a byte
// other than 0 or 1 is refused), counters as int32, numbers as float, shared
// pointers as objects of their declared type (read back through the pending
// pointer fix-ups), calls of no arguments by registered name, and a
// hidden-object sub-game by its own record.
#pragma once

#include "game/HOSubgame.h"
#include "registry/ArchiveGuard.h"
#include "registry/BinaryArchive.h"
#include "registry/BoundCalls.h"
#include "registry/StoredPointers.h"
#include "scene/ValueSerialization.h"

#include <boost/serialization/base_object.hpp>
#include <boost/serialization/collection_size_type.hpp>
#include <boost/serialization/export.hpp>
#include <boost/serialization/item_version_type.hpp>
#include <boost/serialization/nvp.hpp>
#include <boost/serialization/shared_ptr.hpp>
#include <boost/serialization/tracking.hpp>
#include <boost/serialization/vector.hpp>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace Lume {

// One field of a location's list as the recorder sees it.
struct LocationFieldRecord {
    std::string name;
    // "flag", "counter", "number", "pointer", "call", "subgame", "pointers" (a
    // vector of shared pointers) or "points" (a vector of 2-D points).
    std::string kind;

    bool operator==(const LocationFieldRecord&) const = default;
};

class LocationFieldSaver {
public:
    explicit LocationFieldSaver(BinaryOArchive& ar) : mArchive(ar) {}

    void Field(const char*, const bool& value) { mArchive << value; }
    void Field(const char*, const std::int32_t& value) { mArchive << value; }
    void Field(const char*, const float& value) { mArchive << value; }
    template <class T> void Field(const char*, const std::shared_ptr<T>& value) { mArchive << value; }
    // A vector of shared pointers as the library writes one: its count, the
    // elements' item version, then each pointer.
    template <class T> void Field(const char*, const std::vector<std::shared_ptr<T>>& values)
    {
        const boost::serialization::collection_size_type count(values.size());
        mArchive << count;
        const boost::serialization::item_version_type itemVersion(0);
        mArchive << itemVersion;
        for (const std::shared_ptr<T>& value : values)
            mArchive << value;
    }
    void Field(const char*, const std::function<void()>& call) { SaveBoostFunction(mArchive, call); }
    void Field(const char*, const HOSubgame& subgame) { subgame.Save(mArchive); }
    void Field(const char*, const std::vector<LumeVector2>& points) { mArchive << points; }

private:
    BinaryOArchive& mArchive;
};

class LocationFieldLoader {
public:
    // A location keeps a handful of objects in a list; a saved count above
    // this is damage, and is refused before anything is allocated for it.
    static constexpr std::size_t kMaxSavedPointers = 4096;

    explicit LocationFieldLoader(BinaryIArchive& ar) : mArchive(ar) {}

    void Field(const char*, bool& value) { mArchive >> value; }
    void Field(const char*, std::int32_t& value) { mArchive >> value; }
    void Field(const char*, float& value) { mArchive >> value; }
    template <class T> void Field(const char*, std::shared_ptr<T>& value) { LoadStoredSPtr(mArchive, value); }
    // The count is bounded by the bytes left. Each element is read straight
    // into its place in the vector, which is sized first and not moved
    // afterwards: a pointer read back may be redirected later through the slot
    // it was read into.
    template <class T> void Field(const char*, std::vector<std::shared_ptr<T>>& values)
    {
        const std::size_t countAt = mArchive.GetOffset();
        boost::serialization::collection_size_type count(0);
        mArchive >> count;
        if (count > kMaxSavedPointers)
            throw SavedStateError("a list of " + std::to_string(std::size_t(count)) + " pointers, above " +
                                      std::to_string(kMaxSavedPointers),
                                  countAt);
        boost::serialization::item_version_type itemVersion(0);
        mArchive >> itemVersion;
        values.clear();
        values.resize(count);
        for (std::shared_ptr<T>& value : values)
            LoadStoredSPtr(mArchive, value);
    }
    void Field(const char*, std::function<void()>& call) { LoadBoostFunction(mArchive, call); }
    void Field(const char*, HOSubgame& subgame) { subgame.Load(mArchive); }
    void Field(const char*, std::vector<LumeVector2>& points) { mArchive >> points; }

private:
    BinaryIArchive& mArchive;
};

class LocationFieldRecorder {
public:
    void Field(const char* name, const bool&) { mRecords.push_back({name, "flag"}); }
    void Field(const char* name, const std::int32_t&) { mRecords.push_back({name, "counter"}); }
    void Field(const char* name, const float&) { mRecords.push_back({name, "number"}); }
    template <class T> void Field(const char* name, const std::shared_ptr<T>&)
    {
        mRecords.push_back({name, "pointer"});
    }
    template <class T> void Field(const char* name, const std::vector<std::shared_ptr<T>>&)
    {
        mRecords.push_back({name, "pointers"});
    }
    void Field(const char* name, const std::function<void()>&) { mRecords.push_back({name, "call"}); }
    void Field(const char* name, const HOSubgame&) { mRecords.push_back({name, "subgame"}); }
    void Field(const char* name, const std::vector<LumeVector2>&) { mRecords.push_back({name, "points"}); }

    const std::vector<LocationFieldRecord>& Records() const { return mRecords; }

private:
    std::vector<LocationFieldRecord> mRecords;
};

} // namespace Lume

// One entry of a location's Fields template (whose parameter is named ar).
#define LUME_FIELD(x) ar.Field(#x, x)

// In the body of a location class with a Fields template: its SaveFields and
// LoadFields (only the class's own list; the take-and-use part is written
// before it by the state), RecordFields for tests, and its serialize, which
// writes only its base, as "TakeUseGamesBase". LUME_LOCATION_FIELDS_IMPL(Class)
// in the class's .cpp, where the fields' types are complete, defines the three.
#define LUME_LOCATION_FIELDS()                                                                               \
public:                                                                                                      \
    void SaveFields(::Lume::BinaryOArchive& archive) override;                                               \
    void LoadFields(::Lume::BinaryIArchive& archive) override;                                               \
    std::vector<::Lume::LocationFieldRecord> RecordFields();                                                 \
                                                                                                             \
private:                                                                                                     \
    friend class boost::serialization::access;                                                               \
    template <class SerializeArchive> void serialize(SerializeArchive& archive, const unsigned int)          \
    {                                                                                                        \
        archive& boost::serialization::make_nvp("TakeUseGamesBase",                                          \
                                                boost::serialization::base_object<TakeUseGamesBase>(*this)); \
    }                                                                                                        \
                                                                                                             \
public:

#define LUME_LOCATION_FIELDS_IMPL(Class)                                                                     \
    void Class::SaveFields(::Lume::BinaryOArchive& archive)                                                  \
    {                                                                                                        \
        ::Lume::LocationFieldSaver fields(archive);                                                          \
        Fields(fields);                                                                                      \
    }                                                                                                        \
    void Class::LoadFields(::Lume::BinaryIArchive& archive)                                                  \
    {                                                                                                        \
        ::Lume::LocationFieldLoader fields(archive);                                                         \
        Fields(fields);                                                                                      \
    }                                                                                                        \
    std::vector<::Lume::LocationFieldRecord> Class::RecordFields()                                           \
    {                                                                                                        \
        ::Lume::LocationFieldRecorder fields;                                                                \
        Fields(fields);                                                                                      \
        return fields.Records();                                                                             \
    }

// After a location class, at global scope in its header: saved calls hold the
// location by pointer (one record per location), and its states carry its
// class name.
#define LUME_LOCATION_KEY(Class)                                                                             \
    BOOST_CLASS_TRACKING(Class, boost::serialization::track_always)                                          \
    BOOST_CLASS_EXPORT_KEY2(Class, #Class)
