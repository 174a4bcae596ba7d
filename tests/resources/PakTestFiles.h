// Builds small archives and loose files in a private temporary folder that is
// also the current folder for the length of a test.
#pragma once

#include "common/TempFolder.h"
#include "platform/Folders.h"
#include "resources/PakFormat.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace Lume::Testing {

struct PakTestEntry {
    std::string name;
    std::string bytes;
};

// Header and directory from the shared writer, data scrambled with the same key.
inline std::string PakArchiveBytes(const std::vector<PakTestEntry>& entries, uint8_t key = PakObfuscationKey)
{
    std::vector<PakDirectoryRecord> records;
    std::string data;
    for (const PakTestEntry& entry : entries) {
        records.push_back({entry.name, int32_t(entry.bytes.size()), PakFileTime{0x11223344, 0x01D00000}, 0});
        data += entry.bytes;
    }
    const std::vector<uint8_t> directory = EncodePakDirectory(records, key);
    std::string bytes(directory.begin(), directory.end());
    for (const char c : data)
        bytes += char(uint8_t(c) ^ key);
    return bytes;
}

class TempFolderTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        mFolder =
            std::make_unique<TempFolder>(::testing::UnitTest::GetInstance()->current_test_info()->name());
        mRoot = mFolder->Path();
        mPreviousFolder = Platform::CurrentFolder();
        ASSERT_TRUE(Platform::ChangeFolder(mRoot.string()));
    }
    void TearDown() override { Platform::ChangeFolder(mPreviousFolder); }

    // Writes a file below the root, creating its folders; '/' separates them.
    void WriteFile(const std::string& relative, const std::string& bytes) const
    {
        const std::filesystem::path path = mRoot / relative;
        std::filesystem::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary) << bytes;
    }
    void WriteArchive(const std::string& relative, const std::vector<PakTestEntry>& entries,
                      uint8_t key = PakObfuscationKey) const
    {
        WriteFile(relative, PakArchiveBytes(entries, key));
    }
    std::string ReadFile(const std::string& relative) const
    {
        std::ifstream in(mRoot / relative, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    std::unique_ptr<TempFolder> mFolder;
    std::filesystem::path mRoot;
    std::string mPreviousFolder;
};

} // namespace Lume::Testing
