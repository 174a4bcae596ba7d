// A private scratch folder per test, removed afterwards; tests run in parallel.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <unistd.h>

namespace Lume::Platform {

class TempFolder {
public:
    explicit TempFolder(const std::string& tag)
    {
        // The test info is dereferenced at once, so create a folder only while a test runs, in its
        // body or its fixture.
        const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
        std::string name = "lume-" + tag + "-" + std::to_string(::getpid()) + "-" + test->name();
        // Parameterised test names contain slashes, which would otherwise turn the one folder name
        // into nested folders.
        for (char& c : name)
            if (c == '/')
                c = '_';
        mPath = std::filesystem::temp_directory_path() / name;
        // Clears what an earlier run with the same process id left behind if it ended before its
        // destructor ran.
        std::filesystem::remove_all(mPath);
        std::filesystem::create_directories(mPath);
    }
    ~TempFolder() { std::filesystem::remove_all(mPath); }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const std::filesystem::path& Path() const { return mPath; }
    std::string operator/(const std::string& name) const { return (mPath / name).string(); }

private:
    std::filesystem::path mPath;
};

} // namespace Lume::Platform
