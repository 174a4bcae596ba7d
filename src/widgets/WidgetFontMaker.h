// The fonts that resource manifests describe, made from the widget layer's
// font classes: system fonts now, image fonts once they exist.
#pragma once

#include "resources/ResourceHost.h"

namespace Lume {

class WidgetHost;

class WidgetFontMaker : public FontMaker {
public:
    // A null host means the process-wide one.
    explicit WidgetFontMaker(WidgetHost* host = nullptr) : mHost(host) {}

    Font* MakeSystemFont(const std::string& face, int pointSize, bool bold, bool italic, bool underline,
                         bool shadow) override;
    Font* MakeImageFont(const std::string& descriptorPath) override;
    Font* MakeStripImageFont(Image* image, const std::string& descriptorPath) override;
    bool IsImageFont(Font* font) override;
    bool HasFontData(Font* font) override;
    void AddTag(Font* font, const std::string& tag) override;
    void Prepare(Font* font) override;

private:
    WidgetHost* mHost;
};

} // namespace Lume
