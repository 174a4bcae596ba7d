// The fonts that resource manifests describe, made from the widget layer's
// font classes: system fonts and image fonts.
#pragma once

#include "resources/ResourceHost.h"

#include <memory>

namespace Lume {

class WidgetHost;

class WidgetFontMaker : public FontMaker {
public:
    // Image fonts read their images through the host; a null host means the
    // process-wide one.
    explicit WidgetFontMaker(WidgetHost* host = nullptr);
    // For programs without an application: image fonts read their images
    // through the resource host's shared images.
    explicit WidgetFontMaker(ResourceHost& imageSource);
    ~WidgetFontMaker() override;

    Font* MakeSystemFont(const std::string& face, int pointSize, bool bold, bool italic, bool underline,
                         bool shadow) override;
    Font* MakeImageFont(const std::string& descriptorPath) override;
    Font* MakeStripImageFont(Image* image, const std::string& descriptorPath) override;
    bool IsImageFont(Font* font) override;
    bool HasFontData(Font* font) override;
    void AddTag(Font* font, const std::string& tag) override;
    void Prepare(Font* font) override;

private:
    class ImageSourceHost;

    std::unique_ptr<ImageSourceHost> mOwnHost;
    WidgetHost* mHost;
};

} // namespace Lume
