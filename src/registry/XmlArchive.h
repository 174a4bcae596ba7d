// The guarded XML input archives of the player's files, beside the binary pair:
// Boost's XML readers (narrow, and wide for texts beyond one byte), with the
// checks of ArchiveGuard on every class and object id, every count bounded by
// what is left to read, every bool 0 or 1. The input is a whole file held in
// memory; the wide reader takes it as UTF-8 and refuses anything else. Neither
// reads the closing element unless asked (ReadEnd), so a reader may stop early.
#pragma once

#include "registry/ArchiveGuard.h"
#include "registry/BinaryArchive.h"

#include <boost/archive/detail/register_archive.hpp>
#include <boost/archive/xml_iarchive.hpp>
#include <boost/archive/xml_wiarchive.hpp>
#include <boost/serialization/collection_size_type.hpp>
#include <boost/serialization/item_version_type.hpp>

#include <cstddef>
#include <cstdint>
#include <istream>
#include <locale>
#include <span>
#include <streambuf>
#include <string>
#include <type_traits>

namespace Lume {

// UTF-8 of a wide text; a character that is not a Unicode scalar value is refused
// (std::invalid_argument).
std::string EncodeUtf8(std::wstring_view text);
// The characters of UTF-8 bytes; a malformed sequence is refused with a
// SavedStateError at its byte.
std::wstring DecodeUtf8(std::span<const std::uint8_t> bytes);

// A read-only wide stream over characters held by the caller.
class MemoryWideInputBuffer : public std::wstreambuf {
public:
    explicit MemoryWideInputBuffer(std::wstring_view text);
    std::size_t GetOffset() const { return static_cast<std::size_t>(gptr() - eback()); }
    std::size_t GetCharactersLeft() const { return static_cast<std::size_t>(egptr() - gptr()); }
};

namespace ArchiveDetail {

// The stream an archive reads from, built before the archive's Boost bases.
template <typename Stream, typename Buffer>
struct StreamHolder {
    // Numbers are read the same way whatever the process locale says.
    explicit StreamHolder(Buffer& buffer) : mStream(&buffer) { mStream.imbue(std::locale::classic()); }
    Stream mStream;
};

} // namespace ArchiveDetail

class XmlIArchive : private ArchiveDetail::StreamHolder<std::istream, MemoryInputBuffer>,
                    public boost::archive::xml_iarchive_impl<XmlIArchive> {
    using Holder = ArchiveDetail::StreamHolder<std::istream, MemoryInputBuffer>;
    using Base = boost::archive::xml_iarchive_impl<XmlIArchive>;
    friend class boost::archive::detail::interface_iarchive<XmlIArchive>;
    friend class boost::archive::detail::common_iarchive<XmlIArchive>;
    friend class boost::archive::basic_xml_iarchive<XmlIArchive>;
    friend class boost::archive::xml_iarchive_impl<XmlIArchive>;
    friend class boost::archive::load_access;

public:
    // Reads and checks the XML declaration and the archive's own header at once.
    explicit XmlIArchive(MemoryInputBuffer& input);

    // Reads the closing element of the archive; what follows it is not read.
    void ReadEnd();
    std::size_t GetOffset() const { return mInput.GetOffset(); }

    void load_object(void* object, const boost::archive::detail::basic_iserializer& serializer);
    void register_basic_serializer(const boost::archive::detail::basic_iserializer& serializer);
    void LoadCheckedPointer(void*& pointer, const boost::archive::detail::basic_pointer_iserializer* staticSerializer,
                            const boost::serialization::extended_type_info& staticType,
                            const boost::archive::detail::basic_pointer_iserializer* (*finder)(
                                const boost::serialization::extended_type_info&));

protected:
    // Boost's closing element, with the pointer read just before it released
    // when it fails.
    void load_start(const char* name);
    void load_end(const char* name);

    template <typename T>
    void load(T& value)
    {
        static_assert(!ArchiveDetail::kHostSized<T>, "saved fields have fixed-width types");
        const std::size_t at = GetOffset();
        Base::load(value);
        if constexpr (std::is_floating_point_v<T>)
            ArchiveGuard::CheckFinite(double(value), at);
    }
    void load(bool& value);
    void load(boost::serialization::collection_size_type& count);
    void load(boost::archive::version_type& version) { Base::load(version); }
    void load(boost::serialization::item_version_type& version) { Base::load(version); }
    void load(std::string& text) { Base::load(text); }
    // Wide text goes to the wide file: this reader would convert it by the process locale.
    void load(std::wstring&) = delete;
    void load(char*) = delete;
    void load(wchar_t*) = delete;

    template <typename T>
    void load_override(T& value)
    {
        Base::load_override(value);
    }
    void load_override(boost::archive::class_id_type& id);
    void load_override(boost::archive::class_id_reference_type& id);
    void load_override(boost::archive::class_id_optional_type&) {}
    void load_override(boost::archive::object_id_type& id);
    void load_override(boost::archive::tracking_type& tracking);
    void load_override(boost::archive::version_type& version);
    void load_override(boost::archive::class_name_type& name);

private:
    MemoryInputBuffer& mInput;
    ArchiveGuard mGuard;
    // Elements open, as Boost counts them for its end-tag check.
    unsigned mDepth = 0;
};

class XmlWIArchive : private ArchiveDetail::StreamHolder<std::wistream, MemoryWideInputBuffer>,
                     public boost::archive::xml_wiarchive_impl<XmlWIArchive> {
    using Holder = ArchiveDetail::StreamHolder<std::wistream, MemoryWideInputBuffer>;
    using Base = boost::archive::xml_wiarchive_impl<XmlWIArchive>;
    friend class boost::archive::detail::interface_iarchive<XmlWIArchive>;
    friend class boost::archive::detail::common_iarchive<XmlWIArchive>;
    friend class boost::archive::basic_xml_iarchive<XmlWIArchive>;
    friend class boost::archive::xml_wiarchive_impl<XmlWIArchive>;
    friend class boost::archive::load_access;

public:
    // The input holds the characters of the file (see DecodeUtf8).
    explicit XmlWIArchive(MemoryWideInputBuffer& input);

    void ReadEnd();
    // In characters of the input.
    std::size_t GetOffset() const { return mInput.GetOffset(); }

    void load_object(void* object, const boost::archive::detail::basic_iserializer& serializer);
    void register_basic_serializer(const boost::archive::detail::basic_iserializer& serializer);
    void LoadCheckedPointer(void*& pointer, const boost::archive::detail::basic_pointer_iserializer* staticSerializer,
                            const boost::serialization::extended_type_info& staticType,
                            const boost::archive::detail::basic_pointer_iserializer* (*finder)(
                                const boost::serialization::extended_type_info&));

protected:
    // Boost's closing element, with the pointer read just before it released
    // when it fails.
    void load_start(const char* name);
    void load_end(const char* name);

    template <typename T>
    void load(T& value)
    {
        static_assert(!ArchiveDetail::kHostSized<T>, "saved fields have fixed-width types");
        const std::size_t at = GetOffset();
        Base::load(value);
        if constexpr (std::is_floating_point_v<T>)
            ArchiveGuard::CheckFinite(double(value), at);
    }
    void load(bool& value);
    void load(boost::serialization::collection_size_type& count);
    void load(boost::archive::version_type& version) { Base::load(version); }
    void load(boost::serialization::item_version_type& version) { Base::load(version); }
    // Narrow text is stored as UTF-8, whatever the process locale.
    void load(std::string& text);
    void load(std::wstring& text) { Base::load(text); }
    void load(char*) = delete;
    void load(wchar_t*) = delete;

    template <typename T>
    void load_override(T& value)
    {
        Base::load_override(value);
    }
    void load_override(boost::archive::class_id_type& id);
    void load_override(boost::archive::class_id_reference_type& id);
    void load_override(boost::archive::class_id_optional_type&) {}
    void load_override(boost::archive::object_id_type& id);
    void load_override(boost::archive::tracking_type& tracking);
    void load_override(boost::archive::version_type& version);
    void load_override(boost::archive::class_name_type& name);

private:
    MemoryWideInputBuffer& mInput;
    ArchiveGuard mGuard;
    // Elements open, as Boost counts them for its end-tag check.
    unsigned mDepth = 0;
};

} // namespace Lume

BOOST_SERIALIZATION_REGISTER_ARCHIVE(Lume::XmlIArchive)
BOOST_SERIALIZATION_REGISTER_ARCHIVE(Lume::XmlWIArchive)

namespace boost::archive::detail {

template <>
struct load_pointer_type<Lume::XmlIArchive> : GuardedLoadPointerType<Lume::XmlIArchive> {};
template <>
struct load_pointer_type<Lume::XmlWIArchive> : GuardedLoadPointerType<Lume::XmlWIArchive> {};

} // namespace boost::archive::detail
