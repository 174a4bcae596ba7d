// The settings file reader on a whole file's text.
#include "FuzzSupport.h"
#include "platform/SettingsFormat.h"

#include <stdexcept>

using namespace Lume;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    try {
        const Platform::SettingKeys keys = Platform::ParseSettings(text, "settings.ini");
        // What was read writes back to a text that reads the same.
        if (Platform::ParseSettings(Platform::FormatSettings(keys), "again.ini") != keys)
            __builtin_trap();
    } catch (const std::runtime_error&) {
        // A refused file names its line; that is the reader's answer.
    }
    return 0;
}
