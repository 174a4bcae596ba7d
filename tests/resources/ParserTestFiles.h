// A temporary folder per test for the parser tests, with helpers that write exact bytes.
#pragma once

#include <atomic>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace Lume::ParserTesting {

class ParserTestFolder {
public:
    ParserTestFolder()
    {
        static std::atomic<int> counter{0};
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        mPath = std::filesystem::temp_directory_path() /
                ("lume_parsers_" + std::to_string(std::random_device{}()) + "_" + info->name() + "_" +
                 std::to_string(counter++));
        std::filesystem::create_directories(mPath);
    }
    ~ParserTestFolder()
    {
        std::error_code ignored;
        std::filesystem::remove_all(mPath, ignored);
    }

    std::string Write(const std::string& name, const std::string& bytes) const
    {
        const std::filesystem::path file = mPath / name;
        std::filesystem::create_directories(file.parent_path());
        std::ofstream(file, std::ios::binary) << bytes;
        return file.string();
    }

private:
    std::filesystem::path mPath;
};

// UTF-16 bytes of a text of BMP characters, with an optional byte-order mark.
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
