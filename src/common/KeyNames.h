// Names of the virtual key codes, as written in settings and debug bindings.
#pragma once

#include <string>

namespace Lume {

// The code of a key name, ignoring case: one character '0'-'Z' is its own
// code, '['-'`' are the OEM keys 219-224, longer names come from the key
// table; 0 for anything unknown or longer than 10 characters.
int KeyCodeFromName(const std::string& name);

// The name of a key code; where several names share a code, the first in the
// table; "UNKNOWN" for an unknown code.
std::string KeyNameFromCode(int code);

} // namespace Lume
