/*
 * Supplies a font's stored metrics and the defaults built on them, which call the virtual getters
 * rather than read the fields, so an override of GetHeight or StringWidth carries through to
 * descent, line spacing and character width.
 */
#include "graphics/Font.h"

namespace Lume {

Font::Font(const Font& other)
    : mAscent(other.mAscent),
      mAscentPadding(other.mAscentPadding),
      mHeight(other.mHeight),
      mLineSpacingOffset(other.mLineSpacingOffset)
{
}

Font& Font::operator=(const Font& other)
{
    // mName is left out, so a font assigned to keeps the name it had.
    mAscent = other.mAscent;
    mAscentPadding = other.mAscentPadding;
    mHeight = other.mHeight;
    mLineSpacingOffset = other.mLineSpacingOffset;
    return *this;
}

Font::~Font() = default;

int Font::GetAscent()
{
    return mAscent;
}

int Font::GetAscentPadding()
{
    return mAscentPadding;
}

int Font::GetDescent()
{
    return GetHeight() - GetAscent();
}

int Font::GetHeight()
{
    return mHeight;
}

int Font::GetLineSpacingOffset()
{
    return mLineSpacingOffset;
}

int Font::GetLineSpacing()
{
    return GetHeight() + GetLineSpacingOffset();
}

int Font::StringWidth(const std::wstring&)
{
    return 0;
}

int Font::CharWidth(wchar_t character)
{
    return StringWidth(std::wstring(1, character));
}

int Font::CharWidthKern(wchar_t character, wchar_t)
{
    return CharWidth(character);
}

void Font::DrawString(Graphics*, int, int, const std::wstring&, const Color&, const TRect<int>&) {}

} // namespace Lume
