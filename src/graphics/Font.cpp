#include "graphics/Font.h"

namespace Lume {

Font::~Font() = default;

int Font::CharWidthAfter(wchar_t character, wchar_t)
{
    return StringWidth(std::wstring(1, character));
}

} // namespace Lume
