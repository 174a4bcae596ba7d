/*
 * Shortens long text for messages, counting UTF-8 characters in the narrow form and wchar_t units
 * in the wide one.
 */
#include "common/QuotedText.h"

namespace Lume {

std::string QuotedText(const std::string& text)
{
    size_t characters = 0;
    for (size_t at = 0; at < text.size(); ++at) {
        // Continuation bytes of UTF-8 belong to the character before them.
        if ((static_cast<unsigned char>(text[at]) & 0xC0) == 0x80)
            continue;
        // Reached only when a further character begins, so a text of exactly 200 characters comes
        // back whole.
        if (characters == kMostQuotedCharacters)
            return text.substr(0, at) + "...";
        ++characters;
    }
    return text;
}

std::wstring QuotedText(const std::wstring& text)
{
    if (text.size() <= kMostQuotedCharacters)
        return text;
    return text.substr(0, kMostQuotedCharacters) + L"...";
}

} // namespace Lume
