// A font descriptor as an image font loads it, with every image it names
// answered by a small one; the font is then measured and drawn at a few sizes
// and tag sets. The same bytes go through the older single-strip form too.
#include "FuzzSupport.h"
#include "graphics/Graphics.h"
#include "graphics/MemoryImage.h"
#include "widgets/ImageFont.h"
#include "widgets/WidgetHost.h"

#include <map>
#include <memory>

using namespace Lume;

namespace {

class FuzzFontHost : public WidgetHost {
public:
    ~FuzzFontHost() override
    {
        // The map's unique_ptrs free only the entries, so each image made in GetSharedImage is
        // deleted here, while its entry still exists.
        for (auto& [name, entry] : mEntries)
            delete entry->mImage;
    }
    bool Is3DAccelerated() const override { return false; }
    void SetCursor(int) override {}
    int GetCursor() const override { return 0; }
    bool UsesCustomCursors() const override { return false; }
    int DrawWidth() const override { return 64; }
    int DrawHeight() const override { return 32; }

    ImageRef GetSharedImage(const std::string& fileName, const std::string&, bool* created) override
    {
        // A name not yet in the map gets a null pointer here, which marks it as new. Later
        // requests for that name return the same entry, whatever the second argument says.
        auto& entry = mEntries[fileName];
        const bool isNew = entry == nullptr;
        if (isNew) {
            entry = std::make_unique<SharedImageEntry>();
            auto* image = new MemoryImage(nullptr);
            image->Create(32, 16);
            uint32_t* bits = image->GetBits();
            // Pixels 0, 3, 6 and so on are white. As 32 is not a multiple of 3, the pattern shifts
            // by row: row 1 starts at i = 32 and has its first white pixel at i = 33, column 1.
            for (int i = 0; i < 32 * 16; ++i)
                bits[i] = (i % 3 == 0) ? 0xFFFFFFFF : 0x80FF0000;
            image->BitsChanged();
            entry->mImage = image;
        }
        if (created != nullptr)
            *created = isNew;
        return ImageRef(entry.get());
    }

private:
    std::map<std::string, std::unique_ptr<SharedImageEntry>> mEntries;
};

void Exercise(ImageFont& font, Graphics& graphics)
{
    static const std::wstring kText = L"Hello, World! \u00E9\u0142 AV";
    // The list is built before the first pass, so the default size is read before SetPointSize
    // changes it.
    for (const int pointSize : {font.GetDefaultPointSize(), 7, 24}) {
        font.SetPointSize(pointSize);
        (void)font.StringWidth(kText);
        std::vector<TRect<int>> rects;
        int width = 0;
        font.DrawStringEx(&graphics, 2, 20, kText, Color(200, 100, 50, 255), TRect<int>(), &rects, &width);
    }
    // The size is still 24 from the loop's last pass, so the tag and the scale are added to that
    // state before the copy is made.
    font.AddTag("bold");
    font.SetScale(0.5);
    font.DrawString(&graphics, 0, 10, kText, Color(255, 255, 255), TRect<int>());
    std::unique_ptr<Font> copy(font.Duplicate());
    (void)copy->StringWidth(kText);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool quiet = (Fuzz::SilenceLogs(), true);
    (void)quiet;
    const std::string path = Fuzz::WriteInput(data, size, "font.txt");
    MemoryImage canvas(nullptr);
    canvas.Create(64, 32);
    Graphics graphics(&canvas);

    // Declared before the font, so the host and its images are destroyed after it.
    FuzzFontHost host;
    ImageFont font(&host, path);
    Exercise(font, graphics);

    MemoryImage strip(nullptr);
    strip.Create(40, 12);
    ImageFont legacy(&strip, path);
    Exercise(legacy, graphics);
    return 0;
}
