// Text from a file quoted in an error message or a log line, cut short so that
// a huge element or attribute never makes a huge message.
#pragma once

#include <cstddef>
#include <string>

namespace Lume {

// The most characters of input a message quotes.
constexpr size_t kMostQuotedCharacters = 200;

// The text itself when it has at most kMostQuotedCharacters characters;
// otherwise its first ones followed by "...". A narrow text is taken as UTF-8
// and never cut inside a character.
std::string QuotedText(const std::string& text);
std::wstring QuotedText(const std::wstring& text);

} // namespace Lume
