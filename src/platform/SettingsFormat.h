// The text form of the settings file: one "[key]" line per key, then one
// "name = type value" line per value, with names and texts escaped.
#pragma once

#include "platform/SettingsStore.h"

#include <string>
#include <string_view>

namespace Lume::Platform {

std::string FormatSettings(const SettingKeys& keys);

// Throws std::runtime_error naming the file and the line when the text is not
// a settings file as FormatSettings writes it.
SettingKeys ParseSettings(std::string_view text, const std::string& fileName);

} // namespace Lume::Platform
