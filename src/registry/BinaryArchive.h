// The binary archives of every saved file. The bytes are Boost's binary form
// with fixed widths wherever Boost would write a host size: a narrow string is
// a uint32 length and its bytes, a wide string a uint32 count and one uint32 per
// character, a collection count a uint32.
//
// The input archive reads a whole file from memory and trusts none of it: every
// length and count is checked against the bytes left before anything is
// allocated, a bool must be 0 or 1, and the class and object ids that Boost
// would use unchecked (as indexes, or to hand back an earlier object whatever
// its class) are checked against the archive's own tables first. A refusal is
// a SavedStateError naming what was wrong and where.
#pragma once

#include "registry/ArchiveGuard.h"

#include <boost/archive/binary_iarchive_impl.hpp>
#include <boost/archive/binary_oarchive_impl.hpp>
#include <boost/archive/detail/register_archive.hpp>
#include <boost/serialization/array_wrapper.hpp>
#include <boost/serialization/collection_size_type.hpp>
#include <boost/serialization/item_version_type.hpp>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <streambuf>
#include <string>
#include <type_traits>
#include <vector>

namespace Lume {

// A read-only stream over bytes held by the caller.
class MemoryInputBuffer : public std::streambuf {
public:
    explicit MemoryInputBuffer(std::span<const std::uint8_t> bytes);
    std::size_t GetOffset() const { return static_cast<std::size_t>(gptr() - eback()); }
    std::size_t GetBytesLeft() const { return static_cast<std::size_t>(egptr() - gptr()); }
};

// A stream that appends to a byte vector and counts what it wrote.
class MemoryOutputBuffer : public std::streambuf {
public:
    explicit MemoryOutputBuffer(std::vector<std::uint8_t>& bytes) : mBytes(bytes) {}
    std::size_t GetOffset() const { return mBytes.size(); }

protected:
    int_type overflow(int_type c) override;
    std::streamsize xsputn(const char* s, std::streamsize count) override;

private:
    std::vector<std::uint8_t>& mBytes;
};

namespace ArchiveDetail {

// Saved fields have fixed widths: host-sized integers and wchar_t never reach a file.
template <typename T>
inline constexpr bool kHostSized = std::is_same_v<T, long> || std::is_same_v<T, unsigned long> ||
                                   std::is_same_v<T, wchar_t> || std::is_same_v<T, long double>;

} // namespace ArchiveDetail

class BinaryOArchive
    : public boost::archive::binary_oarchive_impl<BinaryOArchive, char, std::char_traits<char>> {
    using Base = boost::archive::binary_oarchive_impl<BinaryOArchive, char, std::char_traits<char>>;
    friend class boost::archive::detail::interface_oarchive<BinaryOArchive>;
    friend class boost::archive::basic_binary_oarchive<BinaryOArchive>;
    friend class boost::archive::basic_binary_oprimitive<BinaryOArchive, char, std::char_traits<char>>;
    friend class boost::archive::save_access;

public:
    // Writes the archive header at once.
    explicit BinaryOArchive(std::streambuf& buffer);

protected:
    template <typename T>
    void save(const T& value)
    {
        static_assert(!ArchiveDetail::kHostSized<T>, "saved fields have fixed-width types");
        save_binary(&value, sizeof(T));
    }
    void save(bool value);
    void save(const std::string& text);
    void save(const std::wstring& text);
    void save(const char*) = delete;
    void save(const wchar_t*) = delete;

    template <typename T>
    void save_override(T& value)
    {
        Base::save_override(value);
    }
    void save_override(const boost::serialization::collection_size_type& count);
};

class BinaryIArchive
    : public boost::archive::binary_iarchive_impl<BinaryIArchive, char, std::char_traits<char>> {
    using Base = boost::archive::binary_iarchive_impl<BinaryIArchive, char, std::char_traits<char>>;
    friend class boost::archive::detail::interface_iarchive<BinaryIArchive>;
    friend class boost::archive::basic_binary_iarchive<BinaryIArchive>;
    friend class boost::archive::basic_binary_iprimitive<BinaryIArchive, char, std::char_traits<char>>;
    friend class boost::archive::load_access;
    friend class boost::archive::detail::common_iarchive<BinaryIArchive>;

public:
    // Reads and checks the archive header at once.
    explicit BinaryIArchive(MemoryInputBuffer& input);

    // The byte the next field starts at.
    std::size_t GetOffset() const { return mInput.GetOffset(); }

    // Arrays of numbers are read in one piece (Boost's array optimisation);
    // their floats are checked as single ones are.
    template <typename T>
    void load_array(boost::serialization::array_wrapper<T>& values, unsigned int version)
    {
        const std::size_t at = mInput.GetOffset();
        Base::load_array(values, version);
        if constexpr (std::is_floating_point_v<T>) {
            for (std::size_t i = 0; i < values.count(); ++i)
                ArchiveGuard::CheckFinite(double(values.address()[i]), at + i * sizeof(T));
        }
    }

    // The next pointer read is a weak pointer's: it may name an object whose
    // reading is still under way (see LoadWeakPtr).
    void ExpectWeakPointer(bool weak) { mGuard.ExpectWeakPointer(weak); }

    // Called by Boost on this, the most derived archive, for every object read by
    // value, every pointer, and every class about to be read through a pointer.
    void load_object(void* object, const boost::archive::detail::basic_iserializer& serializer);
    void register_basic_serializer(const boost::archive::detail::basic_iserializer& serializer);
    // Reads a pointer whose declared type is staticType; the result points to a
    // staticType (or is null), else the pointer is refused.
    void LoadCheckedPointer(void*& pointer, const boost::archive::detail::basic_pointer_iserializer* staticSerializer,
                            const boost::serialization::extended_type_info& staticType,
                            const boost::archive::detail::basic_pointer_iserializer* (*finder)(
                                const boost::serialization::extended_type_info&));

protected:
    template <typename T>
    void load(T& value)
    {
        static_assert(!ArchiveDetail::kHostSized<T>, "saved fields have fixed-width types");
        const std::size_t at = mInput.GetOffset();
        ReadRaw(&value, sizeof(T));
        if constexpr (std::is_floating_point_v<T>)
            ArchiveGuard::CheckFinite(double(value), at);
    }
    void load(bool& value);
    void load(std::string& text);
    void load(std::wstring& text);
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
    void load_override(boost::serialization::collection_size_type& count);

private:
    void ReadHeader();
    void ReadRaw(void* destination, std::size_t count);

    MemoryInputBuffer& mInput;
    ArchiveGuard mGuard;
};

// Reads a weak pointer. Unlike a shared one it may name an object whose
// reading is still under way (a child's parent, an object's own self
// pointer): it owns nothing, so such a cycle leaks nothing.
template <typename T>
void LoadWeakPtr(BinaryIArchive& ar, std::weak_ptr<T>& slot)
{
    ar.ExpectWeakPointer(true);
    try {
        ar >> slot;
    } catch (...) {
        ar.ExpectWeakPointer(false);
        throw;
    }
    ar.ExpectWeakPointer(false);
}

} // namespace Lume

BOOST_SERIALIZATION_REGISTER_ARCHIVE(Lume::BinaryOArchive)
BOOST_SERIALIZATION_REGISTER_ARCHIVE(Lume::BinaryIArchive)

namespace boost::archive::detail {

template <>
struct load_pointer_type<Lume::BinaryIArchive> : GuardedLoadPointerType<Lume::BinaryIArchive> {};

} // namespace boost::archive::detail
