// A fresh folder under the system's temporary folder, removed with everything
// in it when the test ends. Names are unique across parallel test processes.
#pragma once

#include <filesystem>
#include <string>
#include <unistd.h>

namespace Lume::Testing {

class TempFolder {
public:
    explicit TempFolder(const std::string& tag)
    {
        static int sCount = 0;
        const std::filesystem::path base = std::filesystem::canonical(std::filesystem::temp_directory_path());
        mPath = base / ("lume-" + tag + "-" + std::to_string(::getpid()) + "-" + std::to_string(++sCount));
        std::filesystem::remove_all(mPath);
        std::filesystem::create_directories(mPath);
    }
    ~TempFolder()
    {
        std::error_code ignored;
        std::filesystem::remove_all(mPath, ignored);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const std::filesystem::path& Path() const { return mPath; }
    // The folder as a game path, with '\\' as the separator.
    std::string GamePath(const std::string& relative) const
    {
        std::string path = mPath.string() + "\\" + relative;
        for (char& c : path) {
            if (c == '/')
                c = '\\';
        }
        return path;
    }

private:
    std::filesystem::path mPath;
};

} // namespace Lume::Testing
