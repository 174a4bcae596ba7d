// The checks every guarded input archive makes, whatever its format: the class
// and object ids that Boost would use unchecked (as indexes, or to hand back an
// earlier object whatever its class) are checked against the archive's own
// tables first, pointers are read inside frames that release what a failed
// read created, and counts and bools are bounded. An archive reads the stored
// value its own way and hands it here; a refusal is a SavedStateError naming
// what was wrong and where.
#pragma once

#include <boost/archive/detail/archive_serializer_map.hpp>
#include <boost/archive/detail/basic_iserializer.hpp>
#include <boost/archive/detail/basic_pointer_iserializer.hpp>
#include <boost/archive/detail/iserializer.hpp>
#include <boost/serialization/extended_type_info.hpp>

#include <cstddef>
#include <cstdint>
#include <map>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <unordered_map>
#include <vector>

namespace Lume {

// What a refused archive was refused for, and the byte where the bad field starts.
class SavedStateError : public std::runtime_error {
public:
    SavedStateError(const std::string& what, std::size_t offset);
    std::size_t GetOffset() const { return mOffset; }

private:
    std::size_t mOffset;
};

class ArchiveGuard {
public:
    using Serializer = boost::archive::detail::basic_iserializer;
    using PointerSerializer = boost::archive::detail::basic_pointer_iserializer;
    using TypeInfo = boost::serialization::extended_type_info;
    using Finder = const PointerSerializer* (*)(const TypeInfo&);

    [[noreturn]] static void Refuse(const std::string& what, std::size_t offset);
    // Archives written by this program carry Boost 1.74's library version; older
    // versions use other widths and other records for the same ids.
    static void CheckLibraryVersion(unsigned version, std::size_t at);

    // The next pointer read is a weak pointer's: it may name an object whose
    // reading is still under way.
    void ExpectWeakPointer(bool weak) { mNextPointerWeak = weak; }

    // Boost's hooks on the most derived archive, for every object read by
    // value, every pointer, and every class about to be read through a pointer.
    void OnLoadObject(void* object, const Serializer& serializer);
    void OnRegisterSerializer(const Serializer& serializer);

    // Runs readPointer (Boost's own pointer read, answering the serializer of
    // what it made) for a pointer whose declared type is staticType; the result
    // points to a staticType (or is null), else the pointer is refused and what
    // the read created is released.
    template <typename ReadPointer>
    void LoadCheckedPointer(void*& pointer, const PointerSerializer* staticSerializer, const TypeInfo& staticType,
                            std::size_t start, ReadPointer&& readPointer)
    {
        PointerFrame frame{&pointer, staticSerializer};
        BeginPointer(frame, start);
        const PointerSerializer* loaded = nullptr;
        try {
            loaded = readPointer();
        } catch (...) {
            mPointerFrames.pop_back();
            DiscardCreatedObject(frame);
            throw;
        }
        EndPointer(frame, loaded, staticType, start);
    }

    // A format whose pointer is followed by more of its own markup (XML's
    // closing element) can fail after the pointer was read and before its owner
    // took it: that object is released here. Any other step of the reader
    // forgets it, as it is owned by then.
    void ReleaseUnownedPointer();
    void ForgetUnownedPointer() { mUnowned = {}; }

    // Each takes the value as stored and answers it checked.
    int CheckClassId(int stored, std::size_t at);
    // The class named by a new class record, found through the archive's finder.
    void CheckClassName(const std::string& key, Finder finder, std::size_t at);
    bool CheckTracking(unsigned stored, std::size_t at) const;
    unsigned CheckVersion(std::uint64_t stored, std::size_t at) const;
    std::uint32_t CheckObjectId(std::uint64_t stored, std::size_t at);
    // Every element takes at least one unit of what is left to read.
    static std::size_t CheckCount(std::uint64_t stored, std::size_t left, std::size_t at);
    static bool CheckBool(std::uint64_t stored, std::size_t at);
    // Every float and double of a saved file is finite: no field means NaN or infinity.
    static void CheckFinite(double stored, std::size_t at);

private:
    struct ClassEntry {
        const Serializer* serializer;
    };
    struct ObjectEntry {
        int classId;
        bool readAsPointer;
    };
    // One pointer being read; the object it creates is released again when the
    // read fails before anything else can own it.
    struct PointerFrame {
        void** slot;
        const PointerSerializer* staticSerializer;
        int classId = -2;
        bool newClass = false;
        bool constructed = false;
        bool backReference = false;
        std::size_t objectIndex = SIZE_MAX;
        // A weak pointer's read, and the object still being read that it names.
        bool weak = false;
        PointerFrame* referentBeingRead = nullptr;
        // Shared by a weak pointer's owner while still being read: the archive's
        // shared-pointer table releases it, not a failed read.
        bool ownedElsewhere = false;
    };
    enum class Reading { Nothing, Value, Pointer };

    void BeginPointer(PointerFrame& frame, std::size_t start);
    void EndPointer(PointerFrame& frame, const PointerSerializer* loaded, const TypeInfo& staticType,
                    std::size_t start);
    int FindClass(const Serializer& serializer) const;
    int RegisterClass(const Serializer& serializer);
    std::string ClassName(int classId) const;
    void DiscardCreatedObject(PointerFrame& frame);

    struct Unowned {
        void* object = nullptr;
        int classId = -1;
    };

    std::vector<ClassEntry> mClasses;
    // The classes' ids by their type information, and by Boost's order of it (a class whose
    // information is another object, as a second copy of it can be, is the same class when
    // neither orders before the other).
    struct ClassOrder {
        bool operator()(const TypeInfo* left, const TypeInfo* right) const { return *left < *right; }
    };
    std::unordered_map<const TypeInfo*, int> mClassByInfo;
    std::map<const TypeInfo*, int, ClassOrder> mClassByOrder;
    Unowned mUnowned;
    std::vector<ObjectEntry> mObjects;
    std::vector<PointerFrame*> mPointerFrames;
    Reading mReading = Reading::Nothing;
    int mValueClassId = -1;
    bool mNextPointerWeak = false;
};

} // namespace Lume

namespace boost::archive::detail {

// Pointers read through a guarded archive pass their declared type along, so
// that an object of an unrelated class is refused (and released) instead of
// being handed on, and so that Boost's own cast failure never leaks it. Each
// guarded archive specializes load_pointer_type with this.
template <class Archive>
struct GuardedLoadPointerType {
    static const basic_pointer_iserializer* find(const boost::serialization::extended_type_info& type)
    {
        return static_cast<const basic_pointer_iserializer*>(archive_serializer_map<Archive>::find(type));
    }

    template <class Tptr>
    static void invoke(Archive& ar, Tptr& pointer)
    {
        using T = std::remove_const_t<std::remove_pointer_t<Tptr>>;
        check_pointer_level<T>();
        check_pointer_tracking<T>();
        const basic_pointer_iserializer* staticSerializer = nullptr;
        if constexpr (!boost::serialization::is_abstract<const T>::value)
            staticSerializer = ar.register_type(static_cast<T*>(nullptr));
        const auto& staticType =
            boost::serialization::singleton<typename boost::serialization::type_info_implementation<T>::type>::
                get_const_instance();
        void* loaded = nullptr;
        ar.LoadCheckedPointer(loaded, staticSerializer, staticType, find);
        pointer = static_cast<Tptr>(loaded);
    }
};

} // namespace boost::archive::detail
