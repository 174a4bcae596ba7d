#include "widgets/WidgetFontMaker.h"

#include "widgets/SysFont.h"

namespace Lume {

Font* WidgetFontMaker::MakeSystemFont(const std::string& face, int pointSize, bool bold, bool italic,
                                      bool underline, bool shadow)
{
    auto* font = mHost ? new SysFont(mHost, face, pointSize, 0, bold, italic, underline)
                       : new SysFont(face, pointSize, bold, italic, underline);
    font->mShadow = shadow;
    return font;
}

Font* WidgetFontMaker::MakeImageFont(const std::string&)
{
    return nullptr;
}

Font* WidgetFontMaker::MakeStripImageFont(Image*, const std::string&)
{
    return nullptr;
}

bool WidgetFontMaker::IsImageFont(Font*)
{
    return false;
}

bool WidgetFontMaker::HasFontData(Font*)
{
    return false;
}

void WidgetFontMaker::AddTag(Font*, const std::string&) {}

void WidgetFontMaker::Prepare(Font*) {}

} // namespace Lume
