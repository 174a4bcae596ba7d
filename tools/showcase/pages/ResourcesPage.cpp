/*
 * Draws one still picture of loaded resources, in two passes. It first opens the archives, parses
 * the manifests, loads both groups and adds up the height that the fonts, images and counts need;
 * then it creates an image of that height and draws the three blocks from top to bottom with the
 * same spacing. A change to the spacing in one pass has to be made in the other. Only the finished
 * picture leaves the function; the archives, host and resource manager are locals.
 */
#include "ResourcesPage.h"

#include "PageHost.h"
#include "SampleArchives.h"

#include "graphics/Font.h"
#include "graphics/Graphics.h"
#include "graphics/ImageHost.h"
#include "platform/HeadlessAudioDevice.h"
#include "resources/ResourceManager.h"
#include "resources/StandaloneResourceHost.h"
#include "scene/ParticleSystem.h"
#include "sound/DSoundManager.h"
#include "sound/Mixer.h"
#include "widgets/WidgetFontMaker.h"

#include <algorithm>

namespace Lume::Showcase {

namespace {

constexpr int kPageWidth = 1280;
constexpr int kMargin = 16;
constexpr int kColumns = 5;
// (1280 - 32) / 5 is rounded down to 249, so the five columns take 1245 pixels and 3 stay unused
// at the right.
constexpr int kCellWidth = (kPageWidth - 2 * kMargin) / kColumns;
constexpr int kThumb = 28;
constexpr int kRowHeight = 32;
constexpr uint32_t kBackground = 0xFF1C2430;

// Opens the manager's group lists to this page, which asks only for groups that have already been
// loaded.
class PageResources : public ResourceManager {
public:
    using ResourceManager::ResourceManager;
    const ResList& Group(const std::string& name) { return mResGroupMap[name]; }
};

// Widens char by char without decoding, so it is meant for ASCII text such as ids and group names.
std::wstring Wide(const std::string& text)
{
    return std::wstring(text.begin(), text.end());
}

} // namespace

std::unique_ptr<MemoryImage> RenderResourcesPage(const std::string& dataFolder, std::string& error)
{
    SampleArchives archives;
    if (!archives.Open(dataFolder, error))
        return nullptr;

    // The 600 is only the host's height; the picture's own height is worked out below.
    PageHost pageHost(kPageWidth, 600);
    StandaloneResourceHost& host = pageHost.host;
    PageResources resources(&host);
    for (const char* manifest : {"properties\\KesaTovi_res.xml", "properties\\2DGame_res2.xml"}) {
        if (!resources.ParseResourcesFile(manifest)) {
            error = resources.GetErrorText();
            return nullptr;
        }
    }
    const char* const groups[] = {"Init", "CommonGame"};
    for (const char* group : groups) {
        if (!resources.LoadResources(group)) {
            error = "group " + std::string(group) + ": " + resources.GetErrorText();
            return nullptr;
        }
    }

    Font* labelFont = resources.GetFont("FONT_DEFAULT");
    // The records belong to the manager and are only pointed to here. Resources of other types are
    // passed over.
    std::vector<const ResourceManager::BaseRes*> fontRecords, imageRecords;
    for (const char* group : groups) {
        for (const ResourceManager::BaseRes* res : resources.Group(group)) {
            if (res->mType == ResourceManager::ResType_Font)
                fontRecords.push_back(res);
            else if (res->mType == ResourceManager::ResType_Image)
                imageRecords.push_back(res);
        }
    }
    int fontsHeight = 0;
    for (const ResourceManager::BaseRes* res : fontRecords)
        fontsHeight += resources.GetFont(res->mId)->GetLineSpacing() + 4;
    // Rounds up: 11 images give (11 + 4) / 5 = 3 rows, 10 give 2 and none give 0.
    const int imageRows = (int(imageRecords.size()) + kColumns - 1) / kColumns;
    const int countsHeight = int(std::size(groups)) * (labelFont->GetLineSpacing() + 4);
    // The four margins lie above the fonts, between fonts and images, between images and counts,
    // and below the counts.
    const int height = kMargin * 4 + fontsHeight + imageRows * kRowHeight + countsHeight;

    auto page = std::make_unique<MemoryImage>(nullptr);
    page->Create(kPageWidth, height);
    std::fill_n(page->GetBits(), size_t(kPageWidth) * size_t(height), kBackground);
    page->BitsChanged();
    Graphics g(page.get());

    int y = kMargin;
    g.SetColor(Color(240, 236, 220));
    for (const ResourceManager::BaseRes* res : fontRecords) {
        Font* font = resources.GetFont(res->mId);
        g.SetFont(font);
        // Text is placed by its baseline, so the ascent is added to y, which marks the top of the
        // line.
        g.DrawString(Wide(res->mId), kMargin, y + font->GetAscent());
        y += font->GetLineSpacing() + 4;
    }

    y += kMargin;
    g.SetFont(labelFont);
    for (size_t index = 0; index < imageRecords.size(); ++index) {
        // Image 7 goes to column 2 of row 1: x = 16 + 2 * 249 = 514, 32 pixels below the first
        // row.
        const int x = kMargin + int(index % kColumns) * kCellWidth;
        const int top = y + int(index / kColumns) * kRowHeight;
        Image* image = resources.GetImage(imageRecords[index]->mId).GetImage();
        // Only the first cell of a sheet is shown; max keeps a count of 0 from dividing by zero.
        const int celWidth = image->GetWidth() / std::max(1, image->mNumCols);
        const int celHeight = image->GetHeight() / std::max(1, image->mNumRows);
        g.DrawImageStretchSrc(image, TRect<float>(float(x), float(top), kThumb, kThumb),
                              TRect<float>(0, 0, float(celWidth), float(celHeight)));
        // The clip is set on a copy, so that g stays unclipped for the next cell. A long id is cut
        // off after 249 - 28 - 8 = 213 pixels instead of running into its neighbour.
        Graphics label(g);
        label.ClipRect(x + kThumb + 4, top, kCellWidth - kThumb - 8, kRowHeight);
        label.DrawString(Wide(imageRecords[index]->mId), x + kThumb + 4, top + (kThumb + labelFont->GetAscent()) / 2);
    }
    y += imageRows * kRowHeight + kMargin;
    for (const char* group : groups) {
        const std::string line = std::string(group) + ": " + std::to_string(resources.GetNumResources(group)) +
                                 " resources";
        g.DrawString(Wide(line), kMargin, y + labelFont->GetAscent());
        y += labelFont->GetLineSpacing() + 4;
    }
    return page;
}

} // namespace Lume::Showcase
