/*
 * Draws text samples panel by panel onto one image, first with a font read from a descriptor on
 * disk and then with a small one assembled in memory. A minimal host supplies the images the
 * descriptor names and keeps them until the page is done. Size and tags are state of the shared
 * sample font, so each panel that changes them puts them back for the next. Declaration order in
 * the render function matters too: the host and the glyph sheet precede the fonts that use them
 * and are therefore destroyed after them.
 */
#include "FontsPage.h"

#include "graphics/Graphics.h"
#include "graphics/ImageRef.h"
#include "platform/Folders.h"
#include "resources/ImageLib.h"
#include "widgets/ImageFont.h"
#include "widgets/WidgetHost.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>

namespace Lume::Showcase {

namespace {

constexpr uint32_t kBackground = 0xFF1C2430;
constexpr uint32_t kPanel = 0xFF2A3442;

// Serves the images a font descriptor names, read from disk once each; reports
// descriptor errors on standard error.
class PageFontHost final : public WidgetHost {
public:
    // The entries hold plain image pointers, so the images are freed here. An entry whose file did
    // not load has none, and deleting null does nothing.
    ~PageFontHost() override
    {
        for (auto& [name, entry] : mEntries)
            delete entry->mImage;
    }
    bool Is3DAccelerated() const override { return false; }
    void SetCursor(int) override {}
    int GetCursor() const override { return 0; }
    bool UsesCustomCursors() const override { return false; }
    int DrawWidth() const override { return kFontsPageWidth; }
    int DrawHeight() const override { return kFontsPageHeight; }
    // Prints and returns, so whatever the name suggests, the program carries on after a descriptor
    // error.
    void FatalMessageNarrow(const std::string& text) override
    {
        std::fprintf(stderr, "showcase: %s\n", text.c_str());
    }
    ImageRef GetSharedImage(const std::string& fileName, const std::string&, bool* created) override
    {
        // Looking up an unknown name inserts an empty slot, which marks a first request. A file
        // that fails to load keeps its entry without an image, so it is not tried again and later
        // requests report it as not new.
        auto& entry = mEntries[fileName];
        const bool isNew = entry == nullptr;
        if (isNew) {
            entry = std::make_unique<SharedImageEntry>();
            std::unique_ptr<ImageLib::Image> file(ImageLib::GetImage(fileName, false));
            if (file) {
                auto* image = new MemoryImage(nullptr);
                image->SetBits(file->GetBits(), file->GetWidth(), file->GetHeight(), true);
                entry->mImage = image;
            }
        }
        if (created != nullptr)
            *created = isNew;
        // The reference points into an entry owned by the map; the entry's address holds while the
        // map grows, but not beyond the host's life.
        return ImageRef(entry.get());
    }

private:
    std::map<std::string, std::unique_ptr<SharedImageEntry>> mEntries;
};

// The ten 5 x 7 glyphs and the descriptor of the image-font golden test.
constexpr const char* kGoldenGlyphs = "Helo, Wrd!";
// The order must match kGoldenGlyphs, since a glyph's index picks both its rows and its character.
constexpr const char* kGoldenRows[10][7] = {
    {"#...#", "#...#", "#...#", "#####", "#...#", "#...#", "#...#"},
    {".....", ".....", ".###.", "#...#", "#####", "#....", ".###."},
    {".##..", "..#..", "..#..", "..#..", "..#..", "..#..", ".###."},
    {".....", ".....", ".###.", "#...#", "#...#", "#...#", ".###."},
    {".....", ".....", ".....", ".....", ".##..", "..#..", ".#..."},
    {".....", ".....", ".....", ".....", ".....", ".....", "....."},
    {"#...#", "#...#", "#...#", "#.#.#", "#.#.#", "##.##", "#...#"},
    {".....", ".....", "#.##.", "##..#", "#....", "#....", "#...."},
    {"....#", "....#", ".##.#", "#..##", "#...#", "#...#", ".####"},
    {"..#..", "..#..", "..#..", "..#..", "..#..", ".....", "..#.."},
};

// The golden test's font, built in memory with the image constructor.
std::unique_ptr<ImageFont> GoldenFont(MemoryImage& sheet)
{
    // Ten glyphs of 5 x 7 side by side without gaps: index 3, the "o", takes columns 15 to 19.
    sheet.Create(50, 7);
    uint32_t* bits = sheet.GetBits();
    for (int glyph = 0; glyph < 10; ++glyph) {
        for (int y = 0; y < 7; ++y) {
            for (int x = 0; x < 5; ++x)
                bits[y * 50 + glyph * 5 + x] = kGoldenRows[glyph][y][x] == '#' ? 0xFFFFFFFF : 0;
        }
    }
    sheet.BitsChanged();
    // The font is built on the caller's sheet, which therefore has to outlive it.
    auto font = std::make_unique<ImageFont>(&sheet);
    FontLayer& main = font->mFontData->mFontLayerList.front();
    main.mAscent = 7;
    main.mColorMult = Color(51, 153, 255, 255);
    for (int glyph = 0; glyph < 10; ++glyph) {
        CharData& data = main.GetCharData(wchar_t(kGoldenGlyphs[glyph]));
        data.mImageRect = TRect<int>(glyph * 5, 0, 5, 7);
        // The advance is the 5 pixels of the glyph and one of spacing; the space takes 4. "Hello"
        // comes to 30 pixels at scale 1.
        data.mWidth = kGoldenGlyphs[glyph] == ' ' ? 4 : 6;
    }
    // Copies the main layer, so it has to follow the loop that fills in the glyphs. Black, one
    // pixel right and down, and with order -1, it lies under the main layer although it comes
    // later in the list.
    FontLayer& shadow = font->mFontData->mFontLayerList.emplace_back(main);
    shadow.mColorMult = Color(0, 0, 0, 255);
    shadow.mOffsetX = 1;
    shadow.mOffsetY = 1;
    shadow.mBaseOrder = -1;
    return font;
}

// Leaves the panel colour set in the context, so text written through the context needs its own
// colour afterwards.
void Panel(Graphics& g, int y, int height)
{
    g.SetColor(Color(kPanel));
    g.FillRect(10, y, kFontsPageWidth - 20, height);
}

} // namespace

std::unique_ptr<MemoryImage> RenderFontsPage(const std::string& dataFolder)
{
    auto page = std::make_unique<MemoryImage>(nullptr);
    page->Create(kFontsPageWidth, kFontsPageHeight);
    std::fill_n(page->GetBits(), kFontsPageWidth * kFontsPageHeight, kBackground);
    page->BitsChanged();
    Graphics g(page.get());

    PageFontHost host;
    const std::string path = (std::filesystem::path(dataFolder) / "2dGame/data/Game/Fonts/Sample.txt").string();
    ImageFont sample(&host, path);
    // A failed load is only reported; the page is still drawn to the end and returned.
    if (!sample.IsLoaded())
        std::fprintf(stderr, "showcase: the sample font %s did not load\n", path.c_str());
    const Color white(255, 255, 255);

    // Three sizes: the glyphs were drawn for the default size, the others are rescaled.
    Panel(g, 10, 120);
    int baseline = 34;
    for (const int size : {10, sample.GetDefaultPointSize(), 24}) {
        sample.SetPointSize(size);
        sample.Prepare();
        sample.DrawString(&g, 20, baseline, std::to_wstring(size) + L" pt: The quick brown fox jumps", white,
                          TRect<int>());
        // The height is read at the size just drawn, so the step to the next line grows with the
        // text.
        baseline += sample.GetHeight() + 4;
    }
    // The loop ends at 24 points, and the panels below share this font.
    sample.SetPointSize(sample.GetDefaultPointSize());

    // The "glow" tag switches the glow layer on and the shadow layer off.
    Panel(g, 140, 80);
    // Polish and accented Latin letters, written as escapes so that they do not depend on the
    // source file's encoding.
    const std::wstring letters = L"Za\u017C\u00F3\u0142\u0107 g\u0119\u015Bl\u0105 ja\u017A\u0144 \u00C0\u00C9\u00CE\u00D5\u00DC";
    sample.DrawString(&g, 20, 168, L"plain: " + letters, white, TRect<int>());
    sample.AddTag("glow");
    sample.DrawString(&g, 20, 204, L"glow:  " + letters, white, TRect<int>());
    sample.RemoveTag("glow");

    // A kerned pair beside the same letters drawn one by one, without kerning.
    Panel(g, 230, 70);
    sample.DrawString(&g, 20, 258, L"AV AVATAR To Yo (kerned)", white, TRect<int>());
    int x = 20;
    for (const wchar_t c : std::wstring(L"AV AVATAR To Yo (one by one)")) {
        // Each call sees a single character, so there is no pair to kern, and x moves on by the
        // plain character width.
        sample.DrawString(&g, x, 290, std::wstring(1, c), white, TRect<int>());
        x += sample.CharWidth(c);
    }

    // Colour codes through the drawing context's text writer.
    Panel(g, 310, 50);
    g.SetFont(&sample);
    g.SetColor(white);
    g.WriteString(L"Colour codes: ^FF8040^orange, ^40C0FF^blue, ^80FF80^green, ^oldclr^and white again", 20,
                  340);
    // The context was declared before the font and is destroyed after it, so it must not keep the
    // pointer.
    g.SetFont(nullptr);

    // The golden test's font, as drawn there and twice as large.
    Panel(g, 370, 100);
    MemoryImage sheet(nullptr);
    std::unique_ptr<ImageFont> golden = GoldenFont(sheet);
    golden->DrawString(&g, 20, 395, L"Hello, World!", white, TRect<int>());
    golden->SetScale(2.0);
    golden->DrawString(&g, 20, 440, L"Hello, World!", white, TRect<int>());
    golden->SetScale(3.0);
    // The text is 12 * 6 + 4 = 76 pixels wide at scale 1. At scale 2 it ends near x = 172, which
    // leaves room to start the tripled one at 220 on the same baseline.
    golden->DrawString(&g, 220, 440, L"Hello, World!", white, TRect<int>());
    return page;
}

std::unique_ptr<MemoryImage> RenderFontsPage()
{
    const char* dataDir = std::getenv("LUME_DATA_DIR");
    // A variable that is set but empty counts as unset, and the executable's folder is used
    // instead.
    return RenderFontsPage(dataDir != nullptr && *dataDir ? dataDir : Platform::ExecutableFolder());
}

} // namespace Lume::Showcase
