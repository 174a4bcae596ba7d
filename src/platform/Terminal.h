// Whether the program's standard error goes to a terminal, for text views that
// can clear the screen there.
#pragma once

namespace Lume::Platform {

bool StandardErrorIsTerminal();

} // namespace Lume::Platform
