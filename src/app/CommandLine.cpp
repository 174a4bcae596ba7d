/*
 * Turns argv into one text, drops the program name from it, and reads switches and file names out
 * of the rest. SkipProgramName relies on the quotes that BuildCommandLine puts around a program
 * path with blanks. The functions share no state and work on plain strings.
 */
#include "app/CommandLine.h"

#include "common/StringUtils.h"

namespace Lume {

std::string BuildCommandLine(int argc, const char* const* argv)
{
    std::string text;
    for (int i = 0; i < argc; ++i) {
        const std::string argument = argv[i];
        if (i > 0)
            text += ' ';
        if (argument.find(' ') != std::string::npos)
            text += '"' + argument + '"';
        else
            text += argument;
    }
    return text;
}

std::string SkipProgramName(const std::string& commandLine)
{
    size_t programEnd = 0;
    if (!commandLine.empty() && commandLine[0] == '"') {
        programEnd = commandLine.find('"', 1);
        if (programEnd == std::string::npos)
            return "";
    }
    // For a quoted name the search starts at the closing quote, so blanks inside the path are
    // passed over.
    const size_t blank = commandLine.find(' ', programEnd);
    if (blank == std::string::npos)
        return "";
    return commandLine.substr(blank + 1);
}

// For a=1 b="x y" the blank ends the pair (a, 1). The quoted blank joins the value, and the
// closing quote ends the pair (b, x y).
std::vector<std::pair<std::string, std::string>> SplitCommandLine(const std::string& arguments)
{
    std::vector<std::pair<std::string, std::string>> switches;
    std::string name;
    std::string value;
    bool inValue = false;
    bool quoted = false;
    for (size_t i = 0; i < arguments.size(); ++i) {
        const char c = arguments[i];
        bool switchEnds = false;
        if (c == '"') {
            quoted = !quoted;
            switchEnds = !quoted;
        } else if (c == ' ' && !quoted) {
            switchEnds = true;
        } else if (c == '=') {
            inValue = true;
        } else {
            (inValue ? value : name) += c;
        }
        // The last character ends a switch too. A blank right after a closing quote finds the name
        // already cleared, so it adds no empty pair.
        if (switchEnds || i + 1 == arguments.size()) {
            if (!name.empty())
                switches.emplace_back(name, value);
            name.clear();
            value.clear();
            inValue = false;
        }
    }
    return switches;
}

bool FindNamedSwitch(const std::string& arguments, const std::string& switchName, std::string& name)
{
    const size_t at = arguments.find(switchName);
    if (at == std::string::npos)
        return false;
    const size_t nameStart = at + switchName.size() + 1;
    name = nameStart < arguments.size() ? Trim(arguments.substr(nameStart)) : std::string();
    return true;
}

std::string MakeAbsoluteFileName(const std::string& fileName, const std::string& folder)
{
    if (!fileName.empty() && fileName[0] == '/')
        return fileName;
    const bool hasDriveOrFolder =
        fileName.size() >= 2 && (fileName[1] == ':' || (fileName.size() >= 3 && fileName[2] == '\\'));
    // The two are joined as they stand, so the folder must bring its own trailing separator.
    return hasDriveOrFolder ? fileName : folder + fileName;
}

} // namespace Lume
