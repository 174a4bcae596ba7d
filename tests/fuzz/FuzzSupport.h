// What the fuzz targets share: a scratch folder for the fuzzing process, removed
// when it ends, and a way to hand an input to a reader that takes a file name.
#pragma once

#include "common/TempFolder.h"
#include "common/Log.h"
#include "platform/Log.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>
#include <vector>

namespace Lume::Fuzz {

inline const std::filesystem::path& ScratchFolder()
{
    static const Lume::Testing::TempFolder folder("fuzz");
    return folder.Path();
}

// A harness made once for the whole fuzzing process is never destroyed (its game
// would go after the libraries it still uses); the temporary folder it made is
// removed when the process ends instead.
inline void RemoveFolderAtExit(const std::filesystem::path& folder)
{
    static std::vector<std::filesystem::path> folders;
    if (folders.empty()) {
        std::atexit([] {
            for (const std::filesystem::path& each : folders) {
                std::error_code ignored;
                std::filesystem::remove_all(each, ignored);
            }
        });
    }
    folders.push_back(folder);
}

// Writes the input as `name` in the scratch folder and answers the file's path.
inline std::string WriteInput(const uint8_t* data, size_t size, const std::string& name)
{
    const std::filesystem::path path = ScratchFolder() / name;
    std::ofstream(path, std::ios::binary | std::ios::trunc).write(reinterpret_cast<const char*>(data), std::streamsize(size));
    return path.string();
}

// Readers log what they refuse; a fuzzer would spend its time printing that.
inline void SilenceLogs()
{
    Lume::Platform::SetLogSink([](std::string_view) {});
    Lume::SetDebugOutputSink([](const std::string&) {});
}

// SilenceLogs, once for the whole fuzzing process.
inline void SilenceLogsOnce()
{
    static const bool silenced = [] {
        SilenceLogs();
        return true;
    }();
    (void)silenced;
}

// A minigame screen on no application: nothing starts or leaves it.
template <class Screen>
class IdleScreen : public Screen {
public:
    using Screen::Screen;
    void Start() override {}
    void Leave() override {}
};

} // namespace Lume::Fuzz
