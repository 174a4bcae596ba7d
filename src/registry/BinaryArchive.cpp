#include "registry/BinaryArchive.h"

#include <boost/archive/detail/archive_serializer_map.hpp>
#include <boost/archive/impl/archive_serializer_map.ipp>
#include <boost/archive/impl/basic_binary_iarchive.ipp>
#include <boost/archive/impl/basic_binary_iprimitive.ipp>
#include <boost/archive/impl/basic_binary_oarchive.ipp>
#include <boost/archive/impl/basic_binary_oprimitive.ipp>
#include <boost/serialization/extended_type_info.hpp>
#include <boost/serialization/void_cast.hpp>

#include <cstring>
#include <limits>
#include <new>

namespace boost::archive {

// Only the members this code uses: the string members of the primitives read and
// write host-sized lengths, which the archives above replace.
template class detail::archive_serializer_map<Lume::BinaryOArchive>;
template basic_binary_oprimitive<Lume::BinaryOArchive, char, std::char_traits<char>>::basic_binary_oprimitive(
    std::streambuf&, bool);
template basic_binary_oprimitive<Lume::BinaryOArchive, char, std::char_traits<char>>::~basic_binary_oprimitive();
template void basic_binary_oprimitive<Lume::BinaryOArchive, char, std::char_traits<char>>::init();
template void basic_binary_oarchive<Lume::BinaryOArchive>::init();

template class detail::archive_serializer_map<Lume::BinaryIArchive>;
template basic_binary_iprimitive<Lume::BinaryIArchive, char, std::char_traits<char>>::basic_binary_iprimitive(
    std::streambuf&, bool);
template basic_binary_iprimitive<Lume::BinaryIArchive, char, std::char_traits<char>>::~basic_binary_iprimitive();

} // namespace boost::archive

namespace Lume {

namespace {

// Archives written by this program carry Boost 1.74's library version; older
// versions use other widths for the same ids.
constexpr unsigned kFirstLibraryVersion = 18;
// Each level of nesting costs the reader stack; real scenes stay far below this.
constexpr std::size_t kMaxPointerDepth = 256;
constexpr unsigned kHeaderFlags = boost::archive::no_header | boost::archive::no_codecvt;

std::string Quoted(const std::string& text)
{
    return "\"" + text + "\"";
}

} // namespace

SavedStateError::SavedStateError(const std::string& what, std::size_t offset)
    : std::runtime_error(what), mOffset(offset)
{
}

MemoryInputBuffer::MemoryInputBuffer(std::span<const std::uint8_t> bytes)
{
    // The buffer is never written through: std::streambuf only wants char*.
    char* begin = const_cast<char*>(reinterpret_cast<const char*>(bytes.data()));
    setg(begin, begin, begin + bytes.size());
}

MemoryOutputBuffer::int_type MemoryOutputBuffer::overflow(int_type c)
{
    if (traits_type::eq_int_type(c, traits_type::eof()))
        return traits_type::not_eof(c);
    mBytes.push_back(static_cast<std::uint8_t>(traits_type::to_char_type(c)));
    return c;
}

std::streamsize MemoryOutputBuffer::xsputn(const char* s, std::streamsize count)
{
    mBytes.insert(mBytes.end(), reinterpret_cast<const std::uint8_t*>(s),
                  reinterpret_cast<const std::uint8_t*>(s) + count);
    return count;
}

// ---------------------------------------------------------------------------
// Output

BinaryOArchive::BinaryOArchive(std::streambuf& buffer) : Base(buffer, kHeaderFlags)
{
    // The header goes through this class's own string form, which exists only
    // once the object is complete.
    init(0);
}

void BinaryOArchive::save(bool value)
{
    const std::uint8_t byte = value ? 1 : 0;
    save_binary(&byte, 1);
}

void BinaryOArchive::save(const std::string& text)
{
    if (text.size() > std::numeric_limits<std::uint32_t>::max())
        throw std::length_error("text too long for an archive");
    const auto length = static_cast<std::uint32_t>(text.size());
    save_binary(&length, sizeof(length));
    if (length > 0)
        save_binary(text.data(), length);
}

void BinaryOArchive::save(const std::wstring& text)
{
    if (text.size() > std::numeric_limits<std::uint32_t>::max())
        throw std::length_error("text too long for an archive");
    const auto count = static_cast<std::uint32_t>(text.size());
    save_binary(&count, sizeof(count));
    for (const wchar_t c : text) {
        const auto code = static_cast<std::uint32_t>(c);
        save_binary(&code, sizeof(code));
    }
}

void BinaryOArchive::save_override(const boost::serialization::collection_size_type& count)
{
    const std::size_t value = count;
    if (value > std::numeric_limits<std::uint32_t>::max())
        throw std::length_error("collection too large for an archive");
    const auto stored = static_cast<std::uint32_t>(value);
    save_binary(&stored, sizeof(stored));
}

// ---------------------------------------------------------------------------
// Input

BinaryIArchive::BinaryIArchive(MemoryInputBuffer& input) : Base(input, kHeaderFlags), mInput(input)
{
    ReadHeader();
}

void BinaryIArchive::ReadHeader()
{
    const std::size_t start = mInput.GetOffset();
    std::string signature;
    load(signature);
    if (signature != boost::archive::BOOST_ARCHIVE_SIGNATURE())
        Refuse("not a saved-state archive", start);

    const std::size_t versionAt = mInput.GetOffset();
    std::uint16_t version = 0;
    load(version);
    if (version < kFirstLibraryVersion || version > boost::archive::BOOST_ARCHIVE_VERSION())
        Refuse("archive library version " + std::to_string(version) + " is not supported", versionAt);
    set_library_version(boost::serialization::library_version_type(version));

    const std::size_t formatAt = mInput.GetOffset();
    std::uint8_t sizes[4];
    ReadRaw(sizes, sizeof(sizes));
    std::int32_t one = 0;
    load(one);
    if (sizes[0] != 4 || sizes[1] != 8 || sizes[2] != 4 || sizes[3] != 8 || one != 1)
        Refuse("archive written on an incompatible machine", formatAt);
}

void BinaryIArchive::ReadRaw(void* destination, std::size_t count)
{
    if (count > mInput.GetBytesLeft())
        Refuse("archive ends " + std::to_string(count - mInput.GetBytesLeft()) + " bytes early",
               mInput.GetOffset());
    load_binary(destination, count);
}

void BinaryIArchive::Refuse(const std::string& what, std::size_t offset) const
{
    throw SavedStateError(what, offset);
}

void BinaryIArchive::load(bool& value)
{
    const std::size_t at = mInput.GetOffset();
    std::uint8_t byte = 0;
    ReadRaw(&byte, 1);
    if (byte > 1)
        Refuse("bool of value " + std::to_string(byte), at);
    value = byte != 0;
}

void BinaryIArchive::load(std::string& text)
{
    const std::size_t at = mInput.GetOffset();
    std::uint32_t length = 0;
    load(length);
    if (length > mInput.GetBytesLeft())
        Refuse("text of " + std::to_string(length) + " bytes with " + std::to_string(mInput.GetBytesLeft()) +
                   " left",
               at);
    text.resize(length);
    if (length > 0)
        ReadRaw(text.data(), length);
}

void BinaryIArchive::load(std::wstring& text)
{
    const std::size_t at = mInput.GetOffset();
    std::uint32_t count = 0;
    load(count);
    if (count > mInput.GetBytesLeft() / 4)
        Refuse("wide text of " + std::to_string(count) + " characters with " +
                   std::to_string(mInput.GetBytesLeft()) + " bytes left",
               at);
    text.resize(count);
    for (wchar_t& c : text) {
        std::uint32_t code = 0;
        load(code);
        c = static_cast<wchar_t>(code);
    }
}

void BinaryIArchive::load_override(boost::serialization::collection_size_type& count)
{
    const std::size_t at = mInput.GetOffset();
    std::uint32_t stored = 0;
    load(stored);
    // Every element takes at least one byte.
    if (stored > mInput.GetBytesLeft())
        Refuse("collection of " + std::to_string(stored) + " elements with " +
                   std::to_string(mInput.GetBytesLeft()) + " bytes left",
               at);
    count = boost::serialization::collection_size_type(stored);
}

// --- Classes -------------------------------------------------------------

int BinaryIArchive::FindClass(const boost::archive::detail::basic_iserializer& serializer) const
{
    // Boost tells classes apart by their type information, as here.
    for (std::size_t i = 0; i < mClasses.size(); ++i) {
        const auto& known = mClasses[i].serializer->get_eti();
        if (&known == &serializer.get_eti() || !(known < serializer.get_eti() || serializer.get_eti() < known))
            return static_cast<int>(i);
    }
    return -1;
}

int BinaryIArchive::RegisterClass(const boost::archive::detail::basic_iserializer& serializer)
{
    const int known = FindClass(serializer);
    if (known >= 0)
        return known;
    mClasses.push_back({&serializer});
    return static_cast<int>(mClasses.size() - 1);
}

std::string BinaryIArchive::ClassName(int classId) const
{
    if (classId < 0 || classId >= static_cast<int>(mClasses.size()))
        return "class " + std::to_string(classId);
    const char* key = mClasses[classId].serializer->get_eti().get_key();
    if (key != nullptr)
        return Quoted(key);
    const char* name = mClasses[classId].serializer->get_debug_info();
    return "class " + std::to_string(classId) + (name != nullptr ? " (" + std::string(name) + ")" : std::string());
}

void BinaryIArchive::register_basic_serializer(const boost::archive::detail::basic_iserializer& serializer)
{
    RegisterClass(serializer);
    Base::register_basic_serializer(serializer);
}

void BinaryIArchive::load_object(void* object, const boost::archive::detail::basic_iserializer& serializer)
{
    const int classId = RegisterClass(serializer);
    if (!mPointerFrames.empty()) {
        PointerFrame& frame = *mPointerFrames.back();
        if (!frame.constructed && *frame.slot == object)
            frame.constructed = true;
    }
    mReading = Reading::Value;
    mValueClassId = classId;
    Base::load_object(object, serializer);
}

void BinaryIArchive::LoadCheckedPointer(
    void*& pointer, const boost::archive::detail::basic_pointer_iserializer* staticSerializer,
    const boost::serialization::extended_type_info& staticType,
    const boost::archive::detail::basic_pointer_iserializer* (*finder)(const boost::serialization::extended_type_info&))
{
    const std::size_t start = mInput.GetOffset();
    if (mPointerFrames.size() >= kMaxPointerDepth)
        Refuse("objects nested more than " + std::to_string(kMaxPointerDepth) + " deep", start);
    PointerFrame frame{&pointer, staticSerializer};
    frame.weak = mNextPointerWeak;
    mNextPointerWeak = false;
    pointer = nullptr;
    mPointerFrames.push_back(&frame);
    mReading = Reading::Pointer;
    const boost::archive::detail::basic_pointer_iserializer* loaded = nullptr;
    try {
        loaded = Base::load_pointer(pointer, staticSerializer, finder);
    } catch (...) {
        mPointerFrames.pop_back();
        DiscardCreatedObject(frame);
        throw;
    }
    mPointerFrames.pop_back();
    if (pointer == nullptr || loaded == staticSerializer) {
        if (pointer != nullptr && frame.referentBeingRead != nullptr)
            frame.referentBeingRead->ownedElsewhere = true;
        return;
    }
    void* cast = const_cast<void*>(boost::serialization::void_upcast(loaded->get_eti(), staticType, pointer));
    if (cast == nullptr) {
        const std::string found = ClassName(frame.classId);
        DiscardCreatedObject(frame);
        const char* expected = staticType.get_key();
        Refuse("pointer to " + found + " where " + (expected != nullptr ? Quoted(expected) : "another class") +
                   " was expected",
               start);
    }
    pointer = cast;
    if (frame.referentBeingRead != nullptr)
        frame.referentBeingRead->ownedElsewhere = true;
}

void BinaryIArchive::DiscardCreatedObject(PointerFrame& frame)
{
    void* object = *frame.slot;
    *frame.slot = nullptr;
    // A back reference is owned elsewhere, and so is a new object that a weak
    // pointer read inside it has shared already; any other new object is owned
    // by nothing until the pointer read returns, as shared cycles are refused.
    if (object == nullptr || frame.backReference || frame.ownedElsewhere)
        return;
    if (frame.constructed)
        mClasses[frame.classId].serializer->destroy(object);
    else
        ::operator delete(object);
}

void BinaryIArchive::load_override(boost::archive::class_id_type& id)
{
    const std::size_t at = mInput.GetOffset();
    std::int16_t stored = 0;
    load(stored);
    if (mReading != Reading::Pointer || mPointerFrames.empty())
        Refuse("class id outside a pointer", at);
    PointerFrame& frame = *mPointerFrames.back();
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
        frame.classId = stored;
        frame.newClass = true;
    } else {
        Refuse("class id " + std::to_string(stored) + " where at most " + std::to_string(known) + " is possible",
               at);
    }
    id = boost::archive::class_id_type(stored);
}

void BinaryIArchive::load_override(boost::archive::class_id_reference_type& id)
{
    load_override(static_cast<boost::archive::class_id_type&>(id));
}

void BinaryIArchive::load_override(boost::archive::class_name_type& name)
{
    const std::size_t at = mInput.GetOffset();
    std::string key;
    load(key);
    if (mPointerFrames.empty() || !mPointerFrames.back()->newClass)
        Refuse("class name outside a new class", at);
    if (key.empty() || key.size() > BOOST_SERIALIZATION_MAX_KEY_SIZE - 1 || key.find('\0') != std::string::npos)
        Refuse("class name of " + std::to_string(key.size()) + " bytes", at);
    const boost::serialization::extended_type_info* type = boost::serialization::extended_type_info::find(key.c_str());
    if (type == nullptr)
        Refuse("unknown class " + Quoted(key), at);
    const boost::archive::detail::basic_pointer_iserializer* serializer =
        boost::archive::detail::load_pointer_type<BinaryIArchive>::find(*type);
    if (serializer == nullptr)
        Refuse("class " + Quoted(key) + " cannot be read here", at);
    const int known = FindClass(serializer->get_basic_serializer());
    if (known >= 0)
        Refuse("class " + Quoted(key) + " named again as a new class", at);
    RegisterClass(serializer->get_basic_serializer());
    std::memcpy(name.t, key.c_str(), key.size() + 1);
}

void BinaryIArchive::load_override(boost::archive::tracking_type& tracking)
{
    const std::size_t at = mInput.GetOffset();
    std::uint8_t stored = 0;
    load(stored);
    if (stored > 1)
        Refuse("tracking flag of value " + std::to_string(stored), at);
    tracking = boost::archive::tracking_type(stored != 0);
}

void BinaryIArchive::load_override(boost::archive::version_type& version)
{
    const std::size_t at = mInput.GetOffset();
    std::uint32_t stored = 0;
    load(stored);
    const int classId = mReading == Reading::Pointer && !mPointerFrames.empty() ? mPointerFrames.back()->classId
                                                                                 : mValueClassId;
    if (classId < 0 || classId >= static_cast<int>(mClasses.size()))
        Refuse("class version without a class", at);
    const unsigned current = mClasses[classId].serializer->version();
    if (stored > current)
        Refuse(ClassName(classId) + " version " + std::to_string(stored) + " is newer than " +
                   std::to_string(current),
               at);
    version = boost::archive::version_type(stored);
}

void BinaryIArchive::load_override(boost::archive::object_id_type& id)
{
    const std::size_t at = mInput.GetOffset();
    std::uint32_t stored = 0;
    load(stored);
    const bool asPointer = mReading == Reading::Pointer && !mPointerFrames.empty();
    const int classId = asPointer ? mPointerFrames.back()->classId : mValueClassId;
    const std::size_t known = mObjects.size();
    if (stored == known) {
        mObjects.push_back({classId, asPointer});
        if (asPointer)
            mPointerFrames.back()->objectIndex = known;
    } else if (stored < known) {
        const ObjectEntry& earlier = mObjects[stored];
        if (earlier.classId != classId)
            Refuse("reference to object " + std::to_string(stored) + " of " + ClassName(earlier.classId) +
                       " as " + ClassName(classId),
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
            mPointerFrames.back()->backReference = true;
        }
    } else {
        Refuse("object id " + std::to_string(stored) + " where at most " + std::to_string(known) + " is possible",
               at);
    }
    id = boost::archive::object_id_type(stored);
}

} // namespace Lume
