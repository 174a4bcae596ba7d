/*
 * Checks the ids, counts and flags of a saved archive against tables that grow as it is read.
 * Class and object ids are positions in mClasses and mObjects, so both tables must fill in the
 * same order as Boost's own numbering. A pointer read opens a frame on mPointerFrames; its class
 * id has to be checked first, since the name, version and object id checks take the class from
 * that frame. When the read ends, the frame decides whether the new object is remembered as
 * unowned or released. Refusals all throw through Refuse.
 */
#include "registry/ArchiveGuard.h"

#include <cmath>

#include <boost/archive/basic_archive.hpp>
#include <boost/serialization/void_cast.hpp>

#include <new>

namespace Lume {

namespace {

// Each level of nesting costs the reader stack; real saves stay far below this.
constexpr std::size_t kMaxPointerDepth = 256;

// The key must not be null, as appending a null char pointer is undefined; ClassName and
// EndPointer test for that before calling.
std::string QuotedKey(const char* key)
{
    std::string quoted = "\"";
    quoted += key;
    quoted += '"';
    return quoted;
}

} // namespace

SavedStateError::SavedStateError(const std::string& what, std::size_t offset)
    : std::runtime_error(what), mOffset(offset)
{
}

void ArchiveGuard::Refuse(const std::string& what, std::size_t offset)
{
    throw SavedStateError(what, offset);
}

void ArchiveGuard::CheckLibraryVersion(unsigned version, std::size_t at)
{
    constexpr unsigned kFirstLibraryVersion = 18;
    if (version < kFirstLibraryVersion || version > boost::archive::BOOST_ARCHIVE_VERSION())
        Refuse("archive library version " + std::to_string(version) + " is not supported", at);
}

// --- Classes -------------------------------------------------------------

int ArchiveGuard::FindClass(const Serializer& serializer) const
{
    // Boost tells classes apart by their type information, as here. A class
    // known already mostly comes again with the same type information: that
    // is looked for first, since comparing two compares their names, and this
    // runs for every object loaded.
    const TypeInfo& wanted = serializer.get_eti();
    if (const auto same = mClassByInfo.find(&wanted); same != mClassByInfo.end())
        return same->second;
    if (const auto alike = mClassByOrder.find(&wanted); alike != mClassByOrder.end())
        return alike->second;
    // No position is negative, so RegisterClass and CheckClassName take -1 as "not known yet".
    return -1;
}

int ArchiveGuard::RegisterClass(const Serializer& serializer)
{
    const int known = FindClass(serializer);
    if (known >= 0)
        return known;
    // The id is the position the class is about to take, so ids run from 0 without gaps and a
    // class keeps its first one. The table borrows the serializer, which must outlive the guard.
    const int classId = static_cast<int>(mClasses.size());
    mClasses.push_back({&serializer});
    mClassByInfo.emplace(&serializer.get_eti(), classId);
    mClassByOrder.emplace(&serializer.get_eti(), classId);
    return classId;
}

// Works for ids that are not in the table too, so that a refusal can be worded whatever was
// stored: -1 gives "class -1". A class without a key gets its number, with the debug name if there
// is one.
std::string ArchiveGuard::ClassName(int classId) const
{
    if (classId < 0 || classId >= static_cast<int>(mClasses.size()))
        return "class " + std::to_string(classId);
    const char* key = mClasses[classId].serializer->get_eti().get_key();
    if (key != nullptr)
        return QuotedKey(key);
    const char* name = mClasses[classId].serializer->get_debug_info();
    return "class " + std::to_string(classId) + (name != nullptr ? " (" + std::string(name) + ")" : std::string());
}

void ArchiveGuard::OnRegisterSerializer(const Serializer& serializer)
{
    RegisterClass(serializer);
}

void ArchiveGuard::OnLoadObject(void* object, const Serializer& serializer)
{
    const int classId = RegisterClass(serializer);
    if (!mPointerFrames.empty()) {
        // Boost constructs an object before it loads the contents, so a value load at the address
        // in the innermost slot shows that the constructor has finished. From then on the object
        // has to be destroyed, not just have its memory freed.
        PointerFrame& frame = *mPointerFrames.back();
        if (!frame.constructed && *frame.slot == object)
            frame.constructed = true;
    }
    mReading = Reading::Value;
    mValueClassId = classId;
}

// --- Pointers ------------------------------------------------------------

void ArchiveGuard::BeginPointer(PointerFrame& frame, std::size_t start)
{
    // Tested before the push, so 256 frames may be open and the 257th is refused with nothing to
    // pop.
    if (mPointerFrames.size() >= kMaxPointerDepth)
        Refuse("objects nested more than " + std::to_string(kMaxPointerDepth) + " deep", start);
    frame.weak = mNextPointerWeak;
    // The flag holds for one pointer only; left set, it would also let pointers nested inside this
    // one refer to objects still being read.
    mNextPointerWeak = false;
    *frame.slot = nullptr;
    mPointerFrames.push_back(&frame);
    mReading = Reading::Pointer;
}

void ArchiveGuard::EndPointer(PointerFrame& frame, const PointerSerializer* loaded, const TypeInfo& staticType,
                              std::size_t start)
{
    // The frame goes first, because a refusal below happens outside the try block of
    // LoadCheckedPointer and nobody else would pop it.
    mPointerFrames.pop_back();
    void*& pointer = *frame.slot;
    mUnowned = {};
    const bool created = pointer != nullptr && !frame.backReference && !frame.ownedElsewhere && frame.constructed;
    if (pointer == nullptr || loaded == frame.staticSerializer) {
        // The referent is marked only once this pointer is accepted. If the weak read fails
        // instead, the referent's own frame still releases it.
        if (pointer != nullptr && frame.referentBeingRead != nullptr)
            frame.referentBeingRead->ownedElsewhere = true;
        if (created)
            mUnowned = {pointer, frame.classId};
        return;
    }
    // The upcast may move the address to a base within the object, while destroy needs the address
    // of the whole object.
    void* const mostDerived = pointer;
    void* cast = const_cast<void*>(boost::serialization::void_upcast(loaded->get_eti(), staticType, pointer));
    if (cast == nullptr) {
        const std::string found = ClassName(frame.classId);
        DiscardCreatedObject(frame);
        const char* expected = staticType.get_key();
        Refuse("pointer to " + found + " where " + (expected != nullptr ? QuotedKey(expected) : "another class") +
                   " was expected",
               start);
    }
    pointer = cast;
    if (frame.referentBeingRead != nullptr)
        frame.referentBeingRead->ownedElsewhere = true;
    if (created)
        mUnowned = {mostDerived, frame.classId};
}

void ArchiveGuard::ReleaseUnownedPointer()
{
    if (mUnowned.object != nullptr)
        mClasses[mUnowned.classId].serializer->destroy(mUnowned.object);
    mUnowned = {};
}

void ArchiveGuard::DiscardCreatedObject(PointerFrame& frame)
{
    void* object = *frame.slot;
    *frame.slot = nullptr;
    // A back reference is owned elsewhere, and so is a new object that a weak
    // pointer read inside it has shared already; any other new object is owned
    // by nothing until the pointer read returns, as shared cycles are refused.
    if (object == nullptr || frame.backReference || frame.ownedElsewhere)
        return;
    // Without a finished constructor there is only raw storage, and running the destructor on it
    // would be undefined.
    if (frame.constructed)
        mClasses[frame.classId].serializer->destroy(object);
    else
        ::operator delete(object);
}

// --- Stored ids ----------------------------------------------------------

int ArchiveGuard::CheckClassId(int stored, std::size_t at)
{
    if (mReading != Reading::Pointer || mPointerFrames.empty())
        Refuse("class id outside a pointer", at);
    PointerFrame& frame = *mPointerFrames.back();
    // With 3 classes known, 0 to 2 name one of them, 3 announces a new class, -1 is a null
    // pointer, and 4 or -2 is refused.
    const int known = static_cast<int>(mClasses.size());
    if (stored == -1) {
        frame.classId = -1;
    } else if (stored >= 0 && stored < known) {
        if (mClasses[stored].serializer->get_bpis_ptr() == nullptr)
            Refuse(ClassName(stored) + " cannot be read through a pointer", at);
        frame.classId = stored;
    } else if (stored == known) {
        // A new class names itself, except when the declared type is not
        // polymorphic; that type is known already, so a new id cannot stand for it.
        if (frame.staticSerializer != nullptr && !frame.staticSerializer->get_basic_serializer().is_polymorphic())
            Refuse("new class id " + std::to_string(stored) + " for a class that is known already", at);
        // The class is not in the table yet. CheckClassName adds it at exactly this position,
        // provided nothing else is registered in between.
        frame.classId = stored;
        frame.newClass = true;
    } else {
        Refuse("class id " + std::to_string(stored) + " where at most " + std::to_string(known) + " is possible",
               at);
    }
    return stored;
}

void ArchiveGuard::CheckClassName(const std::string& key, Finder finder, std::size_t at)
{
    if (mPointerFrames.empty() || !mPointerFrames.back()->newClass)
        Refuse("class name outside a new class", at);
    // One byte of the limit is kept for the terminating null. An embedded null is refused because
    // the lookup below stops at it and would find a class by the shortened name.
    if (key.empty() || key.size() > BOOST_SERIALIZATION_MAX_KEY_SIZE - 1 || key.find('\0') != std::string::npos)
        Refuse("class name of " + std::to_string(key.size()) + " bytes", at);
    const TypeInfo* type = TypeInfo::find(key.c_str());
    if (type == nullptr)
        Refuse("unknown class " + QuotedKey(key.c_str()), at);
    const PointerSerializer* serializer = finder(*type);
    if (serializer == nullptr)
        Refuse("class " + QuotedKey(key.c_str()) + " cannot be read here", at);
    // Registering a known class adds no entry, so the new id in the frame would stand for no
    // class.
    if (FindClass(serializer->get_basic_serializer()) >= 0)
        Refuse("class " + QuotedKey(key.c_str()) + " named again as a new class", at);
    RegisterClass(serializer->get_basic_serializer());
}

bool ArchiveGuard::CheckTracking(unsigned stored, std::size_t at) const
{
    // Tested before the conversion, which would turn a 2 into true.
    if (stored > 1)
        Refuse("tracking flag of value " + std::to_string(stored), at);
    return stored != 0;
}

unsigned ArchiveGuard::CheckVersion(std::uint64_t stored, std::size_t at) const
{
    const int classId = mReading == Reading::Pointer && !mPointerFrames.empty() ? mPointerFrames.back()->classId
                                                                                 : mValueClassId;
    // Also catches a new class id that no class name followed: it equals the table's size.
    if (classId < 0 || classId >= static_cast<int>(mClasses.size()))
        Refuse("class version without a class", at);
    const unsigned current = mClasses[classId].serializer->version();
    // Compared at 64 bits, so a huge value cannot be cut down to an acceptable one by the cast
    // below.
    if (stored > current)
        Refuse(ClassName(classId) + " version " + std::to_string(stored) + " is newer than " +
                   std::to_string(current),
               at);
    return static_cast<unsigned>(stored);
}

std::uint32_t ArchiveGuard::CheckObjectId(std::uint64_t stored, std::size_t at)
{
    const bool asPointer = mReading == Reading::Pointer && !mPointerFrames.empty();
    const int classId = asPointer ? mPointerFrames.back()->classId : mValueClassId;
    const std::size_t known = mObjects.size();
    // With 3 objects known, 3 is a new object, 0 to 2 refer back, and 4 is refused.
    if (stored == known) {
        mObjects.push_back({classId, asPointer});
        // Lets pointers read inside this object recognise a reference to it while its frame is
        // still open.
        if (asPointer)
            mPointerFrames.back()->objectIndex = known;
    } else if (stored < known) {
        const ObjectEntry& earlier = mObjects[stored];
        // The class must be the very same one; a reference under a base class id is refused as
        // well.
        if (earlier.classId != classId)
            Refuse("reference to object " + std::to_string(stored) + " of " + ClassName(earlier.classId) + " as " +
                       ClassName(classId),
                   at);
        if (asPointer) {
            // Only an object that was itself created through a pointer may be
            // shared: a pointer to a member read by value would take ownership of it.
            if (!earlier.readAsPointer)
                Refuse("pointer to object " + std::to_string(stored) + ", which was read by value", at);
            // An object that refers to itself, directly or through its contents,
            // would own itself through shared pointers and never be released;
            // a weak pointer owns nothing and may.
            for (PointerFrame* frame : mPointerFrames) {
                if (frame->objectIndex != stored)
                    continue;
                if (!mPointerFrames.back()->weak)
                    Refuse("reference to object " + std::to_string(stored) + " while it is being read", at);
                mPointerFrames.back()->referentBeingRead = frame;
            }
            // Keeps a failure later in this read from destroying an object that an earlier pointer
            // made.
            mPointerFrames.back()->backReference = true;
        }
    } else {
        Refuse("object id " + std::to_string(stored) + " where at most " + std::to_string(known) + " is possible",
               at);
    }
    return static_cast<std::uint32_t>(stored);
}

std::size_t ArchiveGuard::CheckCount(std::uint64_t stored, std::size_t left, std::size_t at)
{
    // Refuses, say, 1000 elements with 40 bytes left before a container is sized for them. What
    // passes is no larger than left, so the cast loses nothing.
    if (stored > left)
        Refuse("collection of " + std::to_string(stored) + " elements with " + std::to_string(left) + " bytes left",
               at);
    return static_cast<std::size_t>(stored);
}

bool ArchiveGuard::CheckBool(std::uint64_t stored, std::size_t at)
{
    if (stored > 1)
        Refuse("bool of value " + std::to_string(stored), at);
    return stored != 0;
}

void ArchiveGuard::CheckFinite(double stored, std::size_t at)
{
    // A float can be passed here too, since widening to double keeps NaN and infinity as they are.
    if (!std::isfinite(stored))
        Refuse(std::isnan(stored) ? "a number that is not a number (NaN)" : "an infinite number", at);
}

} // namespace Lume
