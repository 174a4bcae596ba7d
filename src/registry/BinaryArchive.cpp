/*
 * Turns objects into bytes and back: the output archive pushes each field through save_binary into
 * a stream buffer, and the input archive takes the same layout out of memory. The two halves
 * mirror each other, so a change in a save function needs the same change in its load twin. On
 * input, ids, flags and counts go into a fixed-width local, pass through ArchiveGuard and only
 * then reach Boost. The offset is taken before the read, so a refused value is reported at its
 * first byte.
 */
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

// Keeps Boost from handling the header by itself and from changing the locale of the stream
// buffer; each archive's constructor deals with the header instead.
constexpr unsigned kHeaderFlags = boost::archive::no_header | boost::archive::no_codecvt;

} // namespace

MemoryInputBuffer::MemoryInputBuffer(std::span<const std::uint8_t> bytes)
{
    // The buffer is never written through: std::streambuf only wants char*.
    char* begin = const_cast<char*>(reinterpret_cast<const char*>(bytes.data()));
    // The whole span is the get area and underflow is not overridden, so its end is the end of the
    // stream. The caller's bytes must outlive the buffer.
    setg(begin, begin, begin + bytes.size());
}

MemoryOutputBuffer::int_type MemoryOutputBuffer::overflow(int_type c)
{
    // Eof carries no character: nothing is appended, and a value other than eof reports success.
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
    // Checked before the cast, which would turn 4294967296 into a length of 0 in front of all that
    // text.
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
    // wchar_t is 2 bytes wide on some platforms and 4 on others, so each character is widened: a
    // text of two characters takes 4 + 2 * 4 = 12 bytes.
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
    // In a buffer read from its start, Boost's 22-character signature ends at byte 26, the version
    // at 28, the sizes at 32 and the integer at 36, where the saved data begins.
    const std::size_t start = mInput.GetOffset();
    std::string signature;
    load(signature);
    if (signature != boost::archive::BOOST_ARCHIVE_SIGNATURE())
        ArchiveGuard::Refuse("not a saved-state archive", start);

    const std::size_t versionAt = mInput.GetOffset();
    std::uint16_t version = 0;
    load(version);
    ArchiveGuard::CheckLibraryVersion(version, versionAt);
    // Boost's own loading code asks for this version to choose between layouts, so it must be set
    // before the first object is read.
    set_library_version(boost::serialization::library_version_type(version));

    const std::size_t formatAt = mInput.GetOffset();
    std::uint8_t sizes[4];
    ReadRaw(sizes, sizeof(sizes));
    std::int32_t one = 0;
    load(one);
    // The sizes are those of int, long, float and double on the writing machine. The integer shows
    // the byte order: a 1 written in the opposite order reads as 16777216.
    if (sizes[0] != 4 || sizes[1] != 8 || sizes[2] != 4 || sizes[3] != 8 || one != 1)
        ArchiveGuard::Refuse("archive written on an incompatible machine", formatAt);
}

void BinaryIArchive::ReadRaw(void* destination, std::size_t count)
{
    // Checked here so that the refusal carries an offset. With 4 bytes wanted and 1 left, the
    // message says 3 bytes early.
    if (count > mInput.GetBytesLeft())
        ArchiveGuard::Refuse("archive ends " + std::to_string(count - mInput.GetBytesLeft()) + " bytes early",
               mInput.GetOffset());
    load_binary(destination, count);
}

void BinaryIArchive::load(bool& value)
{
    const std::size_t at = mInput.GetOffset();
    std::uint8_t byte = 0;
    ReadRaw(&byte, 1);
    value = ArchiveGuard::CheckBool(byte, at);
}

void BinaryIArchive::load(std::string& text)
{
    const std::size_t at = mInput.GetOffset();
    std::uint32_t length = 0;
    load(length);
    // The bytes left no longer include the length's own 4: with 10 left at the start, a length of
    // 6 passes and 7 is refused.
    if (length > mInput.GetBytesLeft())
        ArchiveGuard::Refuse("text of " + std::to_string(length) + " bytes with " + std::to_string(mInput.GetBytesLeft()) +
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
    // Dividing avoids an overflow: 1073741825 * 4 is 4 in 32 bits and would pass. With 10 bytes
    // left, 10 / 4 allows 2 characters.
    if (count > mInput.GetBytesLeft() / 4)
        ArchiveGuard::Refuse("wide text of " + std::to_string(count) + " characters with " +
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
    count = boost::serialization::collection_size_type(ArchiveGuard::CheckCount(stored, mInput.GetBytesLeft(), at));
}

// --- Classes and objects ---------------------------------------------------

void BinaryIArchive::register_basic_serializer(const boost::archive::detail::basic_iserializer& serializer)
{
    mGuard.OnRegisterSerializer(serializer);
    Base::register_basic_serializer(serializer);
}

void BinaryIArchive::load_object(void* object, const boost::archive::detail::basic_iserializer& serializer)
{
    // The guard comes first because Base reads the object's class data and nested objects through
    // the overrides below, which ask the guard.
    mGuard.OnLoadObject(object, serializer);
    Base::load_object(object, serializer);
}

void BinaryIArchive::LoadCheckedPointer(
    void*& pointer, const boost::archive::detail::basic_pointer_iserializer* staticSerializer,
    const boost::serialization::extended_type_info& staticType,
    const boost::archive::detail::basic_pointer_iserializer* (*finder)(const boost::serialization::extended_type_info&))
{
    // The offset is that of the pointer record's start. The guard receives the actual read as a
    // callable, which writes through the caller's pointer.
    mGuard.LoadCheckedPointer(pointer, staticSerializer, staticType, mInput.GetOffset(),
                              [&] { return Base::load_pointer(pointer, staticSerializer, finder); });
}

void BinaryIArchive::load_override(boost::archive::class_id_type& id)
{
    const std::size_t at = mInput.GetOffset();
    // Signed, because Boost stores class id -1 for a null pointer.
    std::int16_t stored = 0;
    load(stored);
    id = boost::archive::class_id_type(mGuard.CheckClassId(stored, at));
}

void BinaryIArchive::load_override(boost::archive::class_id_reference_type& id)
{
    // The cast picks the overload above; without it this function would call itself forever.
    load_override(static_cast<boost::archive::class_id_type&>(id));
}

void BinaryIArchive::load_override(boost::archive::class_name_type& name)
{
    const std::size_t at = mInput.GetOffset();
    std::string key;
    load(key);
    mGuard.CheckClassName(key, &boost::archive::detail::load_pointer_type<BinaryIArchive>::find, at);
    // The copy has no bound of its own, so CheckClassName must come first. A key of 5 characters
    // copies 6 bytes, closing zero included.
    std::memcpy(name.t, key.c_str(), key.size() + 1);
}

void BinaryIArchive::load_override(boost::archive::tracking_type& tracking)
{
    const std::size_t at = mInput.GetOffset();
    std::uint8_t stored = 0;
    load(stored);
    // Boost reads an object id only when the class is tracked, so a wrong flag would shift every
    // field that follows.
    tracking = boost::archive::tracking_type(mGuard.CheckTracking(stored, at));
}

void BinaryIArchive::load_override(boost::archive::version_type& version)
{
    const std::size_t at = mInput.GetOffset();
    std::uint32_t stored = 0;
    load(stored);
    version = boost::archive::version_type(mGuard.CheckVersion(stored, at));
}

void BinaryIArchive::load_override(boost::archive::object_id_type& id)
{
    const std::size_t at = mInput.GetOffset();
    std::uint32_t stored = 0;
    load(stored);
    // An id below the number of tracked objects read so far names an earlier one: after 3 objects,
    // id 1 repeats the second and id 3 is new.
    id = boost::archive::object_id_type(mGuard.CheckObjectId(stored, at));
}

} // namespace Lume
