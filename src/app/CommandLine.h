// Reading the process's command line: the text after the program name, the
// switches in it, the two start-up shortcuts that take the whole text, and
// where demo files named on it end up.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace Lume {

// The command-line text of argv, each argument that holds a blank in double quotes.
std::string BuildCommandLine(int argc, const char* const* argv);

// The arguments after the program name: a quoted program name ends at the next
// quote, an unquoted one at the first blank; "" when nothing follows.
std::string SkipProgramName(const std::string& commandLine);

// Splits "name=value" switches separated by blanks. A double quote toggles
// quoting and is dropped, and a closing quote also ends the switch; an '='
// starts the value; switches with an empty name are skipped.
std::vector<std::pair<std::string, std::string>> SplitCommandLine(const std::string& arguments);

// When the text holds `switchName`, the name after it and one separating
// character, trimmed of white space ("" when nothing follows); false otherwise.
bool FindNamedSwitch(const std::string& arguments, const std::string& switchName, std::string& name);

// Puts `folder` before a relative file name. Names with a drive ("d:\\x") or a
// second-level separator ("ab\\c"), and names starting with '/', stay as they are.
std::string MakeAbsoluteFileName(const std::string& fileName, const std::string& folder);

} // namespace Lume
