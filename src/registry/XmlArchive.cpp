/*
 * Reads XML archives through Boost's readers, narrow or wide, with ArchiveGuard checking the
 * stored ids, versions, counts and flags before Boost acts on them. The constructor reads the
 * header; after that Boost calls load_start, the load and load_override overloads, and load_end
 * for each element. Attributes such as class_id are not read from the stream by load_override:
 * load_start has already parsed them into gimpl->rv. ReadEnd comes last and is optional. The two
 * classes run in parallel and differ in character type and in how text becomes UTF-8, for which
 * the file also holds the conversions.
 */
#include "registry/XmlArchive.h"

#include <boost/archive/archive_exception.hpp>
#include <boost/archive/xml_archive_exception.hpp>
#include <boost/archive/impl/archive_serializer_map.ipp>
#include <boost/archive/impl/basic_xml_grammar.hpp>
#include <boost/archive/impl/basic_xml_iarchive.ipp>
#include <boost/archive/impl/xml_iarchive_impl.ipp>
#include <boost/archive/impl/xml_wiarchive_impl.ipp>

#include <algorithm>
#include <cstring>
#include <stdexcept>

namespace boost::archive {

// Boost's library holds these templates only for its own archive classes, so they are instantiated
// here for ours from the .ipp files above; without them the program would not link.
template class detail::archive_serializer_map<Lume::XmlIArchive>;
template class basic_xml_iarchive<Lume::XmlIArchive>;
template class xml_iarchive_impl<Lume::XmlIArchive>;

template class detail::archive_serializer_map<Lume::XmlWIArchive>;
template class basic_xml_iarchive<Lume::XmlWIArchive>;
template class xml_wiarchive_impl<Lume::XmlWIArchive>;

} // namespace boost::archive

namespace Lume {

namespace {

// The archives are read and checked element by element; the header and the
// closing element are read here, never by Boost's destructor, which could only
// end the program on a damaged file.
// Boost's own end-tag check reads the expected name at the length of the name
// in the file, past the end of a shorter one; the readers check the name here.
constexpr unsigned kXmlFlags = boost::archive::no_header | boost::archive::no_xml_tag_checking;

// Whether the closing element read is the one the field expects.
template <typename String>
bool EndTagMatches(const String& read, const char* expected)
{
    // The lengths are compared first, so std::equal never runs past the end of the expected name.
    // Both characters are widened to 32 bits because the name read may hold char or wchar_t.
    const std::size_t length = std::strlen(expected);
    return read.size() == length
        && std::equal(read.begin(), read.end(), expected,
                      [](auto readChar, char expectedChar) {
                          return static_cast<std::uint32_t>(readChar) == static_cast<unsigned char>(expectedChar);
                      });
}

// Accepts code points up to 0x10FFFF except 0xD800 to 0xDFFF, the surrogates, which UTF-8 must not
// encode.
bool IsScalarValue(std::uint32_t code)
{
    return code <= 0x10FFFF && (code < 0xD800 || code > 0xDFFF);
}

// Appends one to four bytes, choosing the shortest form. The code must already have passed
// IsScalarValue. For example 0x20AC takes the three-byte branch: 0x20AC >> 12 is 2, giving 0xE2,
// the middle six bits are 2, giving 0x82, and the low six are 0x2C, giving 0xAC.
void AppendUtf8(std::string& out, std::uint32_t code)
{
    if (code < 0x80) {
        out += static_cast<char>(code);
    } else if (code < 0x800) {
        out += static_cast<char>(0xC0 | (code >> 6));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        out += static_cast<char>(0xE0 | (code >> 12));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (code >> 18));
        out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    }
}

// Reads an unsigned number the way the text primitives do, for checking.
template <typename Stream>
std::uint64_t ReadStoredNumber(Stream& stream)
{
    // The number is read at 64 bits, whatever the field's own type, so that a bool stored as 256
    // reaches the check as 256 and is not cut down to fit first.
    std::uint64_t stored = 0;
    if (!(stream >> stored))
        boost::serialization::throw_exception(
            boost::archive::archive_exception(boost::archive::archive_exception::input_stream_error));
    return stored;
}

} // namespace

std::string EncodeUtf8(std::wstring_view text)
{
    std::string out;
    // This is the least the result can need, one byte per character; the string grows when the
    // text goes beyond ASCII.
    out.reserve(text.size());
    for (const wchar_t c : text) {
        const auto code = static_cast<std::uint32_t>(c);
        if (!IsScalarValue(code))
            throw std::invalid_argument("character " + std::to_string(code) + " is not a Unicode character");
        AppendUtf8(out, code);
    }
    return out;
}

std::wstring DecodeUtf8(std::span<const std::uint8_t> bytes)
{
    std::wstring out;
    // No character takes less than one byte, so this is enough for the whole result.
    out.reserve(bytes.size());
    std::size_t at = 0;
    while (at < bytes.size()) {
        const std::uint8_t lead = bytes[at];
        std::size_t length = 0;
        std::uint32_t code = 0;
        // The smallest code that needs this many bytes. It lets the check after the loop refuse
        // overlong forms: 0xC0 0x80 decodes to 0, which is below 0x80.
        std::uint32_t least = 0;
        if (lead < 0x80) {
            out += static_cast<wchar_t>(lead);
            ++at;
            continue;
        } else if ((lead & 0xE0) == 0xC0) {
            length = 2, code = lead & 0x1F, least = 0x80;
        } else if ((lead & 0xF0) == 0xE0) {
            length = 3, code = lead & 0x0F, least = 0x800;
        } else if ((lead & 0xF8) == 0xF0) {
            length = 4, code = lead & 0x07, least = 0x10000;
        } else {
            ArchiveGuard::Refuse("byte " + std::to_string(lead) + " cannot start a UTF-8 character", at);
        }
        // Written as a subtraction because `at` is below the size here, so it cannot wrap; the
        // check must precede the loop, which indexes up to at + length - 1.
        if (length > bytes.size() - at)
            ArchiveGuard::Refuse("UTF-8 character cut off by the end of the file", at);
        for (std::size_t i = 1; i < length; ++i) {
            if ((bytes[at + i] & 0xC0) != 0x80)
                ArchiveGuard::Refuse("malformed UTF-8 character", at);
            // Each continuation byte adds six bits. 0xE2 0x82 0xAC starts with code 2, becomes
            // 0x82 and then 0x20AC.
            code = (code << 6) | (bytes[at + i] & 0x3F);
        }
        if (code < least || !IsScalarValue(code))
            ArchiveGuard::Refuse("malformed UTF-8 character", at);
        out += static_cast<wchar_t>(code);
        at += length;
    }
    return out;
}

MemoryWideInputBuffer::MemoryWideInputBuffer(std::wstring_view text)
{
    // The buffer is never written through: std::wstreambuf only wants wchar_t*.
    wchar_t* begin = const_cast<wchar_t*>(text.data());
    // The get area covers the whole text, so the base class's underflow, which reports the end of
    // input, is right as it stands. Only pointers are kept: the characters must outlive the buffer
    // and stay where they are.
    setg(begin, begin, begin + text.size());
}

// ---------------------------------------------------------------------------
// Narrow

XmlIArchive::XmlIArchive(MemoryInputBuffer& input) : Holder(input), Base(mStream, kXmlFlags), mInput(input)
{
    // Taken before init() moves the stream, so that a refused version is reported at the start of
    // the header. init() has to be called here because kXmlFlags holds no_header, which keeps
    // Boost's constructor from doing it.
    const std::size_t at = mInput.GetOffset();
    init();
    ArchiveGuard::CheckLibraryVersion(get_library_version(), at);
}

// Parses from the current stream position, so it must follow the load_end of the last element;
// calling it earlier would find that element's content and refuse the file.
void XmlIArchive::ReadEnd()
{
    if (!gimpl->windup(mStream))
        ArchiveGuard::Refuse("the archive's closing element is missing", mInput.GetOffset());
}

void XmlIArchive::load_start(const char* name)
{
    // Counted only once Boost has read the opening element. Elements without a name have no tag in
    // the file and are left out both here and in load_end, which keeps the count balanced.
    Base::load_start(name);
    if (name != nullptr)
        ++mDepth;
}

void XmlIArchive::load_end(const char* name)
{
    // The count drops before it is tested. With a root and one child open mDepth is 2: closing the
    // child leaves 1 and its name is checked, closing the root leaves 0 and it is not.
    // Base::load_end must run first, since it puts the name just read into gimpl->rv.object_name.
    try {
        Base::load_end(name);
        // The outermost element's name is not checked, as Boost does not.
        if (name != nullptr && --mDepth != 0 && !EndTagMatches(gimpl->rv.object_name, name))
            boost::serialization::throw_exception(boost::archive::xml_archive_exception(
                boost::archive::xml_archive_exception::xml_archive_tag_mismatch, name));
    } catch (...) {
        mGuard.ReleaseUnownedPointer();
        throw;
    }
    // Once the closing element is accepted the pointer belongs to the caller, so the guard must
    // drop it; otherwise a later failure would release an object that has an owner.
    mGuard.ForgetUnownedPointer();
}

void XmlIArchive::load(bool& value)
{
    const std::size_t at = mInput.GetOffset();
    value = ArchiveGuard::CheckBool(ReadStoredNumber(mStream), at);
}

void XmlIArchive::load(boost::serialization::collection_size_type& count)
{
    const std::size_t at = mInput.GetOffset();
    const std::uint64_t stored = ReadStoredNumber(mStream);
    // The bytes left are asked for after the number has been read, so its own digits do not count
    // towards the limit, while a refusal still points at where the number began.
    count = boost::serialization::collection_size_type(ArchiveGuard::CheckCount(stored, mInput.GetBytesLeft(), at));
}

void XmlIArchive::register_basic_serializer(const boost::archive::detail::basic_iserializer& serializer)
{
    // The guard is told before Boost, so an exception from it leaves Boost's own table unchanged.
    mGuard.OnRegisterSerializer(serializer);
    Base::register_basic_serializer(serializer);
}

void XmlIArchive::load_object(void* object, const boost::archive::detail::basic_iserializer& serializer)
{
    mGuard.OnLoadObject(object, serializer);
    Base::load_object(object, serializer);
}

void XmlIArchive::LoadCheckedPointer(
    void*& pointer, const boost::archive::detail::basic_pointer_iserializer* staticSerializer,
    const boost::serialization::extended_type_info& staticType,
    const boost::archive::detail::basic_pointer_iserializer* (*finder)(const boost::serialization::extended_type_info&))
{
    // The guard receives the actual Boost load as a callable, so its own work can surround it. The
    // offset is evaluated before the call and so marks the place where the pointer's data begins.
    mGuard.LoadCheckedPointer(pointer, staticSerializer, staticType, mInput.GetOffset(),
                              [&] { return Base::load_pointer(pointer, staticSerializer, finder); });
}

void XmlIArchive::load_override(boost::archive::class_id_type& id)
{
    // The value comes from the opening element's attributes, so the offset reported on refusal
    // lies after that tag, not at the attribute.
    id = boost::archive::class_id_type(mGuard.CheckClassId(gimpl->rv.class_id, mInput.GetOffset()));
}

void XmlIArchive::load_override(boost::archive::class_id_reference_type& id)
{
    // The cast selects the class_id_type overload, so references get the same check; without it
    // this function would call itself without end.
    load_override(static_cast<boost::archive::class_id_type&>(id));
}

void XmlIArchive::load_override(boost::archive::object_id_type& id)
{
    id = boost::archive::object_id_type(mGuard.CheckObjectId(gimpl->rv.object_id, mInput.GetOffset()));
}

void XmlIArchive::load_override(boost::archive::tracking_type& tracking)
{
    tracking = boost::archive::tracking_type(mGuard.CheckTracking(gimpl->rv.tracking_level, mInput.GetOffset()));
}

void XmlIArchive::load_override(boost::archive::version_type& version)
{
    version = boost::archive::version_type(mGuard.CheckVersion(gimpl->rv.version, mInput.GetOffset()));
}

void XmlIArchive::load_override(boost::archive::class_name_type& name)
{
    const std::string& key = gimpl->rv.class_name;
    // The copy below takes its length from the key and knows nothing of the room in name.t, so the
    // check must stay in front of it. The extra byte in the copy is the terminating zero.
    mGuard.CheckClassName(key, &boost::archive::detail::load_pointer_type<XmlIArchive>::find, mInput.GetOffset());
    std::memcpy(name.t, key.c_str(), key.size() + 1);
}

// ---------------------------------------------------------------------------
// Wide

XmlWIArchive::XmlWIArchive(MemoryWideInputBuffer& input)
    : Holder(input), Base(mStream, kXmlFlags | boost::archive::no_codecvt), mInput(input)
{
    const std::size_t at = mInput.GetOffset();
    init();
    ArchiveGuard::CheckLibraryVersion(get_library_version(), at);
}

void XmlWIArchive::ReadEnd()
{
    if (!gimpl->windup(mStream))
        ArchiveGuard::Refuse("the archive's closing element is missing", mInput.GetOffset());
}

void XmlWIArchive::load_start(const char* name)
{
    Base::load_start(name);
    if (name != nullptr)
        ++mDepth;
}

void XmlWIArchive::load_end(const char* name)
{
    try {
        Base::load_end(name);
        // The outermost element's name is not checked, as Boost does not.
        if (name != nullptr && --mDepth != 0 && !EndTagMatches(gimpl->rv.object_name, name))
            boost::serialization::throw_exception(boost::archive::xml_archive_exception(
                boost::archive::xml_archive_exception::xml_archive_tag_mismatch, name));
    } catch (...) {
        mGuard.ReleaseUnownedPointer();
        throw;
    }
    mGuard.ForgetUnownedPointer();
}

void XmlWIArchive::load(bool& value)
{
    const std::size_t at = mInput.GetOffset();
    value = ArchiveGuard::CheckBool(ReadStoredNumber(mStream), at);
}

void XmlWIArchive::load(boost::serialization::collection_size_type& count)
{
    const std::size_t at = mInput.GetOffset();
    const std::uint64_t stored = ReadStoredNumber(mStream);
    // Offset and limit are both in characters here, the unit of the wide buffer, not in bytes of
    // the file.
    count = boost::serialization::collection_size_type(
        ArchiveGuard::CheckCount(stored, mInput.GetCharactersLeft(), at));
}

void XmlWIArchive::load(std::string& text)
{
    // The text is parsed as wide characters and then encoded here, so a stored 0xE9 becomes the
    // bytes 0xC3 0xA9 under any locale.
    std::wstring wide;
    if (!gimpl->parse_string(mStream, wide))
        ArchiveGuard::Refuse("malformed text", mInput.GetOffset());
    text = EncodeUtf8(wide);
}

void XmlWIArchive::register_basic_serializer(const boost::archive::detail::basic_iserializer& serializer)
{
    mGuard.OnRegisterSerializer(serializer);
    Base::register_basic_serializer(serializer);
}

void XmlWIArchive::load_object(void* object, const boost::archive::detail::basic_iserializer& serializer)
{
    mGuard.OnLoadObject(object, serializer);
    Base::load_object(object, serializer);
}

void XmlWIArchive::LoadCheckedPointer(
    void*& pointer, const boost::archive::detail::basic_pointer_iserializer* staticSerializer,
    const boost::serialization::extended_type_info& staticType,
    const boost::archive::detail::basic_pointer_iserializer* (*finder)(const boost::serialization::extended_type_info&))
{
    mGuard.LoadCheckedPointer(pointer, staticSerializer, staticType, mInput.GetOffset(),
                              [&] { return Base::load_pointer(pointer, staticSerializer, finder); });
}

void XmlWIArchive::load_override(boost::archive::class_id_type& id)
{
    id = boost::archive::class_id_type(mGuard.CheckClassId(gimpl->rv.class_id, mInput.GetOffset()));
}

void XmlWIArchive::load_override(boost::archive::class_id_reference_type& id)
{
    load_override(static_cast<boost::archive::class_id_type&>(id));
}

void XmlWIArchive::load_override(boost::archive::object_id_type& id)
{
    id = boost::archive::object_id_type(mGuard.CheckObjectId(gimpl->rv.object_id, mInput.GetOffset()));
}

void XmlWIArchive::load_override(boost::archive::tracking_type& tracking)
{
    tracking = boost::archive::tracking_type(mGuard.CheckTracking(gimpl->rv.tracking_level, mInput.GetOffset()));
}

void XmlWIArchive::load_override(boost::archive::version_type& version)
{
    version = boost::archive::version_type(mGuard.CheckVersion(gimpl->rv.version, mInput.GetOffset()));
}

void XmlWIArchive::load_override(boost::archive::class_name_type& name)
{
    // Class names are compared as narrow strings, so the wide name is encoded first. EncodeUtf8
    // knows no position in the file; its exception is turned into a refusal that carries one.
    std::string key;
    try {
        key = EncodeUtf8(gimpl->rv.class_name);
    } catch (const std::invalid_argument&) {
        ArchiveGuard::Refuse("malformed class name", mInput.GetOffset());
    }
    mGuard.CheckClassName(key, &boost::archive::detail::load_pointer_type<XmlWIArchive>::find, mInput.GetOffset());
    std::memcpy(name.t, key.c_str(), key.size() + 1);
}

} // namespace Lume
