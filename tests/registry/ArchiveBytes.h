// Building archive bytes by hand for the tests of the guarded reader: the
// header every archive starts with, and little-endian fields appended to it.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace Lume::Testing {

class ArchiveBytes {
public:
    ArchiveBytes& Header()
    {
        Text("serialization::archive");
        U16(18);
        mBytes.insert(mBytes.end(), {4, 8, 4, 8});
        return I32(1);
    }
    ArchiveBytes& U8(std::uint8_t value)
    {
        mBytes.push_back(value);
        return *this;
    }
    ArchiveBytes& I16(std::int16_t value) { return Raw(&value, sizeof(value)); }
    ArchiveBytes& U16(std::uint16_t value) { return Raw(&value, sizeof(value)); }
    ArchiveBytes& I32(std::int32_t value) { return Raw(&value, sizeof(value)); }
    ArchiveBytes& U32(std::uint32_t value) { return Raw(&value, sizeof(value)); }
    ArchiveBytes& Text(const std::string& text)
    {
        U32(static_cast<std::uint32_t>(text.size()));
        return Raw(text.data(), text.size());
    }
    // The tracking flag and version written before a class's first object.
    ArchiveBytes& ClassInfo(std::uint8_t tracking, std::uint32_t version) { return U8(tracking).U32(version); }

    const std::vector<std::uint8_t>& Bytes() const { return mBytes; }
    std::size_t Size() const { return mBytes.size(); }

private:
    ArchiveBytes& Raw(const void* data, std::size_t size)
    {
        const auto* bytes = static_cast<const std::uint8_t*>(data);
        mBytes.insert(mBytes.end(), bytes, bytes + size);
        return *this;
    }

    std::vector<std::uint8_t> mBytes;
};

} // namespace Lume::Testing
