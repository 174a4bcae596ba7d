/*
 * Creates system and image fonts and answers questions about them by testing their concrete class.
 * Image fonts need a widget host: the one passed in, the process-wide one, or a small adapter that
 * this class owns and that forwards to a resource host.
 */
#include "widgets/WidgetFontMaker.h"

#include "widgets/ImageFont.h"
#include "widgets/SysFont.h"
#include "widgets/WidgetHost.h"

namespace Lume {

// The little of a widget host that fonts use, over a resource host's images.
class WidgetFontMaker::ImageSourceHost final : public WidgetHost {
public:
    explicit ImageSourceHost(ResourceHost& images) : mImages(images) {}

    bool Is3DAccelerated() const override { return mImages.Is3DAccelerated(); }
    // The cursor and size members are fixed stubs; only the 3D query and the shared images are
    // forwarded.
    void SetCursor(int) override {}
    int GetCursor() const override { return 0; }
    bool UsesCustomCursors() const override { return false; }
    int DrawWidth() const override { return 0; }
    int DrawHeight() const override { return 0; }
    ImageRef GetSharedImage(const std::string& fileName, const std::string& variant, bool* created) override
    {
        return mImages.GetSharedImage(fileName, variant, created);
    }

private:
    // Held by reference, so the resource host must outlive the font maker.
    ResourceHost& mImages;
};

WidgetFontMaker::WidgetFontMaker(WidgetHost* host) : mHost(host) {}

WidgetFontMaker::WidgetFontMaker(ResourceHost& imageSource)
    : mOwnHost(std::make_unique<ImageSourceHost>(imageSource)), mHost(mOwnHost.get())
{
}

// Defined here because the unique_ptr needs the complete ImageSourceHost to delete it.
WidgetFontMaker::~WidgetFontMaker() = default;

Font* WidgetFontMaker::MakeSystemFont(const std::string& face, int pointSize, bool bold, bool italic,
                                      bool underline, bool shadow)
{
    auto* font = mHost ? new SysFont(mHost, face, pointSize, 0, bold, italic, underline)
                       : new SysFont(face, pointSize, bold, italic, underline);
    font->mShadow = shadow;
    return font;
}

Font* WidgetFontMaker::MakeImageFont(const std::string& descriptorPath)
{
    // The process-wide host is looked up at each call, not at construction.
    return new ImageFont(mHost ? mHost : GetWidgetHost(), descriptorPath);
}

Font* WidgetFontMaker::MakeStripImageFont(Image* image, const std::string& descriptorPath)
{
    return new ImageFont(image, descriptorPath);
}

bool WidgetFontMaker::IsImageFont(Font* font)
{
    // A null font gives false.
    return dynamic_cast<ImageFont*>(font) != nullptr;
}

bool WidgetFontMaker::HasFontData(Font* font)
{
    const auto* imageFont = dynamic_cast<ImageFont*>(font);
    return imageFont != nullptr && imageFont->mFontData != nullptr && imageFont->IsLoaded();
}

void WidgetFontMaker::AddTag(Font* font, const std::string& tag)
{
    // Fonts of other classes are silently left alone.
    if (auto* imageFont = dynamic_cast<ImageFont*>(font))
        imageFont->AddTag(tag);
}

void WidgetFontMaker::Prepare(Font* font)
{
    if (auto* imageFont = dynamic_cast<ImageFont*>(font))
        imageFont->Prepare();
}

} // namespace Lume
