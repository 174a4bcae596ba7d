// Reading the minigames' XML level files: the root element, then the sections
// that each minigame reads itself. Every problem is thrown as a text, and the one
// catch in ReadLevelFile turns it into a log line and a false result; what was
// read before the problem stays in effect.
#pragma once

#include <functional>
#include <string>

namespace Lume {
class XMLElement;
class XMLParser;
} // namespace Lume

// Formats the message (at most 1023 bytes, longer ones are cut) and throws it as a
// std::string. Text from a file is only ever an argument, never the format.
[[noreturn]] void ThrowParseError(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Throws "Nieoczekiwana sekcja '<name>'" for an element the reader does not expect.
[[noreturn]] void ThrowUnexpectedSection(const Lume::XMLElement& element);

// Reads the root's attributes and, from the open parser, its sections up to the
// end of the file; it throws to end the read.
using LevelRootReader = std::function<void(Lume::XMLParser& parser, const Lume::XMLElement& root)>;

// Opens the file (a game path), skips instructions and comments up to the first
// start tag, which must be named rootName, and hands it to readRoot. True when the
// root was read without a thrown error or an XML syntax error; otherwise the
// problem is logged (in Polish, as the game's log is, then the file and line) and
// the result is false. A file without a root element is false without a message.
bool ReadLevelFile(const std::string& path, const std::string& rootName, const LevelRootReader& readRoot);

// The value of a required attribute; throws "Brak atrybtu '<name>'" when it is absent.
const std::wstring& RequireAttr(const Lume::XMLElement& element, const char* name);

// Whole-text decimal numbers by boost::lexical_cast's rules: no spaces around the
// number, nothing after it, no overflow; floats must also be finite. Anything else
// throws boost::bad_lexical_cast, which ReadLevelFile logs as a bad number.
int LevelInt(const std::wstring& text);
float LevelFloat(const std::wstring& text);

// An element's name (or other wide text) as UTF-8, for messages.
std::string LevelText(const std::wstring& text);
