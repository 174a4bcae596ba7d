// Writing exact bytes into a test's temporary folder, for the parser tests.
#pragma once

#include <filesystem>
#include <fstream>
#include <string>

#include "common/TempFolder.h"

namespace Lume::ParserTesting {

// Writes the bytes to a file below the folder and answers its path.
inline std::string WriteFile(const Testing::TempFolder& folder, const std::string& name, const std::string& bytes)
{
    const std::filesystem::path file = folder.Path() / name;
    std::filesystem::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << bytes;
    return file.string();
}

// Makes a folder the current one for the life of the object, as the game's data
// names are relative to it.
class ScopedCurrentPath {
public:
    explicit ScopedCurrentPath(const std::filesystem::path& path) : mPrevious(std::filesystem::current_path())
    {
        std::filesystem::current_path(path);
    }
    ~ScopedCurrentPath() { std::filesystem::current_path(mPrevious); }
    ScopedCurrentPath(const ScopedCurrentPath&) = delete;
    ScopedCurrentPath& operator=(const ScopedCurrentPath&) = delete;

private:
    std::filesystem::path mPrevious;
};

// UTF-16 bytes of a text, with an optional byte-order mark.
inline std::string Utf16Bytes(const std::u16string& text, bool bigEndian, bool withBom = true)
{
    std::string bytes;
    auto put = [&](char16_t unit) {
        const char high = char(unit >> 8);
        const char low = char(unit & 0xFF);
        bytes += bigEndian ? high : low;
        bytes += bigEndian ? low : high;
    };
    if (withBom)
        put(0xFEFF);
    for (const char16_t unit : text)
        put(unit);
    return bytes;
}

} // namespace Lume::ParserTesting
