/*
 * Draws a contact sheet of the CampGame images and fills a report on what the background loader
 * did. RenderGroupsPage opens the archives, parses the manifests and loads and extracts three
 * groups directly. It then installs a PageLoaderHost, through which the loader's worker loads
 * CampGame and notes its progress. The report is read and the sheet drawn only after the worker
 * has been joined. Once the sheet is finished the group's handle is dropped, and the records are
 * counted to show how many gave up their image.
 */
#include "GroupsPage.h"

#include "PageHost.h"
#include "SampleArchives.h"

#include "common/Format.h"
#include "common/Log.h"
#include "graphics/Font.h"
#include "graphics/Graphics.h"
#include "graphics/ImageHost.h"
#include "platform/HeadlessAudioDevice.h"
#include "resources/GameGroups.h"
#include "resources/ResourceGroups.h"
#include "resources/ResourceIds.h"
#include "resources/ResourceManager.h"
#include "resources/StandaloneResourceHost.h"
#include "scene/ParticleSystem.h"
#include "sound/DSoundManager.h"
#include "sound/Mixer.h"
#include "widgets/WidgetFontMaker.h"

#include <algorithm>
#include <mutex>
#include <thread>

namespace Lume::Showcase {

namespace {

constexpr int kPageWidth = 1280;
constexpr int kMargin = 16;
constexpr int kColumns = 3;
// The three cells share 1280 - 2 * 16 = 1248 pixels, so each is 416 wide.
constexpr int kCellWidth = (kPageWidth - 2 * kMargin) / kColumns;
constexpr int kThumb = 28;
constexpr int kRowHeight = 32;
constexpr uint32_t kBackground = 0xFF1C2430;
// The ids from first to last are taken as one unbroken run of images: the grid is sized by their
// difference and the drawing loop casts each resource to Image. An id added inside this range must
// be an image too.
constexpr ResourceId kFirstCampId = IMAGE_CAMP_CHEST_KEY_ID;
constexpr ResourceId kLastCampId = CUTSCENE1_C1_WALLBUSH_ID;

// Deriving from the manager lets the page reach its group map and walk the records after the
// unload.
class PageResources : public ResourceManager {
public:
    using ResourceManager::ResourceManager;
    const ResList& Group(const std::string& name) { return mResGroupMap[name]; }
};

// The application's side of the loader, as far as the page needs it: the
// loading screen is a count, a group loads resource by resource.
class PageLoaderHost : public GroupLoaderHost {
public:
    PageLoaderHost(ResourceManager& resources, GroupsPageReport& report) : mResources(resources), mReport(report)
    {
        mPrevious = GetGroupLoaderHost();
        SetGroupLoaderHost(this);
    }
    ~PageLoaderHost() override
    {
        // The worker calls into this object, so it must have ended before the host is swapped back
        // and the members go.
        JoinGroupLoader();
        SetGroupLoaderHost(mPrevious);
    }

    bool ShowTitleScreen(int total) override
    {
        mReport.titleScreenTotal = total;
        return true;
    }
    bool LoadGroupWithProgress(const std::string& group, GroupExtractor extract) override
    {
        {
            // The lock guards the list alone and is released before the slow loading starts.
            std::lock_guard<std::mutex> lock(mMutex);
            mReport.loadedGroups.push_back(group);
        }
        mResources.StartLoadResources(group);
        // A false from LoadNextResource ends the loop both at the end of the group and on a
        // failure; HadError tells the two apart.
        while (mResources.LoadNextResource()) {
        }
        if (mResources.HadError())
            return false;
        // A group without an extractor counts as loaded once its resources are in.
        return !extract || extract(&mResources);
    }
    void GroupsLoaded() override
    {
        std::lock_guard<std::mutex> lock(mMutex);
        ++mReport.groupsLoadedCalls;
    }
    ResourceManager* GetGroupResourceManager() override { return &mResources; }

private:
    ResourceManager& mResources;
    GroupsPageReport& mReport;
    GroupLoaderHost* mPrevious = nullptr;
    std::mutex mMutex;
};

// Widens char by char without decoding, so it is right for ASCII text only.
std::wstring Wide(const std::string& text)
{
    return std::wstring(text.begin(), text.end());
}

} // namespace

std::unique_ptr<MemoryImage> RenderGroupsPage(const std::string& dataFolder, std::string& error,
                                              GroupsPageReport& report)
{
    SampleArchives archives;
    if (!archives.Open(dataFolder, error))
        return nullptr;

    PageHost pageHost(kPageWidth, 600);
    StandaloneResourceHost& host = pageHost.host;
    // Declared after the archives and the host it points to, so it is destroyed before them.
    PageResources resources(&host);
    for (const char* manifest : {"properties\\KesaTovi_res.xml", "properties\\2DGame_res2.xml"}) {
        if (!resources.ParseResourcesFile(manifest)) {
            error = resources.GetErrorText();
            return nullptr;
        }
    }

    // What the application does before the title screen, and on its loading thread.
    const auto loadAndExtract = [&resources](const char* group, bool (*extract)(ResourceManager*)) {
        // The && keeps the extractor from running on a group that failed to load.
        return resources.LoadResources(group) && extract(&resources);
    };
    if (!loadAndExtract("Init", ExtractInitResources) || !loadAndExtract("TitleScreen", ExtractTitleScreenResources)) {
        error = resources.GetErrorText();
        return nullptr;
    }
    bool commonLoaded = false;
    // commonLoaded is written on this thread and read only after the join, so it needs no lock.
    std::thread loading([&] { commonLoaded = loadAndExtract("CommonGame", ExtractCommonGameResources); });
    loading.join();
    if (!commonLoaded) {
        error = resources.GetErrorText();
        return nullptr;
    }

    std::mutex logMutex;
    // The handler refers to logMutex and report and may be called from the worker. Locals end in
    // reverse order, so the loader's destructor joins the worker first, then RestoreLog removes
    // the handler, and only then does the mutex go. This holds for the early return below as well.
    SetLogHandler([&](const char* format, va_list args) {
        if (VFormatString(format, args).find("Loading ended") != std::string::npos) {
            std::lock_guard<std::mutex> lock(logMutex);
            ++report.loadingEndedLines;
        }
    });
    struct RestoreLog {
        ~RestoreLog() { SetLogHandler(nullptr); }
    } restoreLog;

    PageLoaderHost loader(resources, report);
    ResourceGroupList groups;
    RegisterGameGroups(groups);
    ResourceGroupRef camp = groups.GetRef("CampGame");
    camp.QueueLoad();
    StartGroupLoading();
    // Joined, not only waited for: the worker logs its end after it leaves the busy state.
    JoinGroupLoader();
    if (resources.HadError()) {
        error = "group CampGame: " + resources.GetErrorText();
        return nullptr;
    }

    Font* labelFont = FONT_DEFAULT;
    const int count = kLastCampId - kFirstCampId + 1;
    // Rounds up, so a partly filled last row is counted: 7 ids in 3 columns give (7 + 2) / 3 = 3
    // rows.
    const int rows = (count + kColumns - 1) / kColumns;
    const int lineHeight = labelFont->GetLineSpacing() + 4;
    // The three margins are the one above the heading, the one below it and the one under the
    // grid.
    const int height = kMargin * 3 + 2 * lineHeight + rows * kRowHeight;
    auto page = std::make_unique<MemoryImage>(nullptr);
    page->Create(kPageWidth, height);
    std::fill_n(page->GetBits(), size_t(kPageWidth) * size_t(height), kBackground);
    page->BitsChanged();
    Graphics g(page.get());
    g.SetFont(labelFont);
    g.SetColor(Color(240, 236, 220));

    int y = kMargin;
    g.DrawString(Wide("CampGame, loaded in the background: ids " + std::to_string(kFirstCampId) + " to " +
                      std::to_string(kLastCampId) + " through the resource-id table"),
                 kMargin, y + labelFont->GetAscent());
    y += lineHeight;
    g.DrawString(Wide("Loading screen total " + std::to_string(report.titleScreenTotal) + ", " +
                      std::to_string(resources.GetNumResources("CampGame")) + " resources in the group"),
                 kMargin, y + labelFont->GetAscent());
    y += lineHeight + kMargin;
    for (ResourceId id = kFirstCampId; id <= kLastCampId; ++id) {
        const int index = id - kFirstCampId;
        const int x = kMargin + (index % kColumns) * kCellWidth;
        const int top = y + (index / kColumns) * kRowHeight;
        if (auto* image = static_cast<Image*>(ResourcePtrFromId(id))) {
            // Only the first cel of a strip is shown: an image 120 wide with 4 columns gives a
            // source 30 wide. The max guards the division against a count of zero.
            const int celWidth = image->GetWidth() / std::max(1, image->mNumCols);
            const int celHeight = image->GetHeight() / std::max(1, image->mNumRows);
            g.DrawImageStretchSrc(image, TRect<float>(float(x), float(top), kThumb, kThumb),
                                  TRect<float>(0, 0, float(celWidth), float(celHeight)));
        }
        // The clip is set on a copy, so it cuts off a long name at this cell without narrowing the
        // cells that follow.
        Graphics label(g);
        label.ClipRect(x + kThumb + 4, top, kCellWidth - kThumb - 8, kRowHeight);
        // The baseline centres the ascent on the thumbnail: with an ascent of 12 it lies (28 + 12)
        // / 2 = 20 below the top, so the letters span 8 to 20 of the 28 pixels.
        label.DrawString(Wide(std::to_string(id) + "  " + ResourceNameFromId(id)), x + kThumb + 4,
                         top + (kThumb + labelFont->GetAscent()) / 2);
    }

    // The last handle goes: the group is unloaded and its records give up their images.
    camp.Reset();
    for (const ResourceManager::BaseRes* res : resources.Group("CampGame")) {
        // The type is checked first because the cast below holds for image records only.
        if (res->mType != ResourceManager::ResType_Image)
            continue;
        ++report.campRecords;
        if (!static_cast<const ResourceManager::ImageRes*>(res)->mImage.GetImage())
            ++report.campRecordsWithoutImage;
    }
    return page;
}

} // namespace Lume::Showcase
