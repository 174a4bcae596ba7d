// Re-reading the tweakable values (M(x), see ModVal.h) from their source files.
// Declared apart from the M macros so that callers need not take them in.
#pragma once

#if LUME_DEVELOPER_TOOLS

#include <functional>
#include <string>

namespace Lume {

// Re-reads every source file that holds a site that has been read. True when
// at least one of them changed since the last reparse; errors and the
// no-change warning are shown through the message handler.
bool ReparseModVals();

using ModValMessageHandler = std::function<void(const std::string& text, const std::string& caption)>;
// Where reparse errors and warnings go; an empty handler sends them to the log.
void SetModValMessageHandler(ModValMessageHandler handler);

// Forgets every file, site and change time, as before the first reparse. Sites
// already read stay bound and are not entered again.
void ResetModValsForTesting();

} // namespace Lume

#endif
