// The source reading behind tweakable values: a scanner that finds M(...) and
// Mn(...) outside strings and comments, and the parser of the value written there.
#pragma once

#if LUME_DEVELOPER_TOOLS

#include "common/ModVal.h"

#include <cstddef>
#include <functional>
#include <string>

namespace Lume {

// Reads a value text (what follows the parenthesis) as a string literal, else as
// an integer, else as a decimal number. The two forms not read are 0, 0.0 and "".
bool ParseModValText(const char* text, ModValRecord& record);

// Feeds a source file line by line; string literals, comments and character
// literals may run across lines through the scanner's state.
class SourceScanner {
public:
    enum class State { Code, String, LineComment, BlockComment };
    enum class LineResult { Ok, QuoteError, ValueError };
    // Called with the index just after the parenthesis of each tweakable
    // expression; answers false when its value cannot be read.
    using ValueCallback = std::function<bool(size_t valueStart)>;

    LineResult ScanLine(const std::string& line, const ValueCallback& onValue);
    // What is still open after the last line.
    State GetState() const { return mState; }

private:
    State mState = State::Code;
};

} // namespace Lume

#endif
