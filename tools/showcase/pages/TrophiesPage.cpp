/*
 * Plays a scripted game into a fresh profile and paints the resulting trophies, row by row, into
 * one tall image. The order is fixed: open the archives, load manifests and groups, hand the
 * resources to the shared setters, build and wire the trophies, feed the events, then draw. The
 * setters receive objects local to the function, so each return after they are in use first runs
 * one clean-up lambda, which also puts the previous profile and image host back.
 */
#include "TrophiesPage.h"

#include "PageHost.h"
#include "SampleArchives.h"

#include "app/LumeAppBase.h"
#include "clips/SceneFileServices.h"
#include "graphics/Graphics.h"
#include "graphics/ImageHost.h"
#include "platform/HeadlessAudioDevice.h"
#include "profiles/PlayerProfile.h"
#include "profiles/TrophyBase.h"
#include "profiles/TrophyTable.h"
#include "resources/ResourceManager.h"
#include "resources/StandaloneResourceHost.h"
#include "scene/ParticleSystem.h"
#include "scene/SavedReferences.h"
#include "sound/DSoundManager.h"
#include "sound/Mixer.h"
#include "widgets/WidgetFontMaker.h"

#include <algorithm>

namespace Lume::Showcase {

namespace {

constexpr int kPageWidth = 1024;
constexpr int kRowPitch = 150;
constexpr int kRows = 19;
// 19 * 150 + 60 = 2910 pixels: the last row starts at 18 * 150 = 2700 and its list line at 2760.
// The drawing loop goes by the number of trophies, not by kRows, so the two must be kept in step.
constexpr int kPageHeight = kRows * kRowPitch + 60;
const Color kBackground(128, 128, 192);

// A screen of the script: the statistics know it by class name and number.
class ScriptScreen : public StatsScreen {
public:
    // Keeps the pointer, not a copy of the text, so the name must outlive the screen; the script
    // passes string literals.
    ScriptScreen(const char* typeName, std::int32_t id) : mTypeName(typeName), mId(id) {}
    const char* GetStatsTypeName() const override { return mTypeName; }
    std::int32_t GetStatsInstanceId() const override { return mId; }

private:
    const char* mTypeName;
    std::int32_t mId;
};

// The events of a short game: the trap puzzle won twice and the labyrinth
// twice in 50 s (trophies 3 and 5 won), the sliding blocks left (4 failed),
// three observables found (0 at 3/7) and two of the three riddles solved in
// 40 s (7 part way).
void PlayScript(GameStatsCollector& stats)
{
    ScriptScreen trap("TrapMiniGame", 1);
    ScriptScreen labyrinth("TLabirynth", 2);
    ScriptScreen sliders("SlidersMinigame", 3);
    ScriptScreen riddles("TRiddleGame", 4);
    ScriptScreen location("TLocationA", 5);

    stats.LevelStart(&trap);
    stats.OnMinigameEnd(true);
    stats.OnMinigameEnd(true);
    stats.LevelRemove(&trap);

    stats.LevelStart(&labyrinth);
    // Added once and ahead of both wins, so the two wins fall in one stay on the level with 50 s
    // already counted.
    stats.AddTime(50.0f);
    stats.OnMinigameEnd(true);
    stats.OnMinigameEnd(true);
    stats.LevelRemove(&labyrinth);

    stats.LevelStart(&sliders);
    stats.OnMinigameEnd(false);
    stats.LevelRemove(&sliders);

    stats.LevelStart(&riddles);
    stats.AddTime(40.0f);
    for (int stage = 0; stage < 2; ++stage) {
        // Only stages end here. LevelRemove follows without an OnMinigameEnd, which is what leaves
        // the riddles part way instead of won or failed.
        stats.OnStageStart();
        stats.OnStageEnd(true);
    }
    stats.LevelRemove(&riddles);

    stats.LevelStart(&location);
    stats.SetObservablesNum(7);
    for (int found = 0; found < 3; ++found)
        stats.OnObservableFound();
    stats.LevelRemove(&location);
}

// The application object holds the texts and the points; its hosts give way
// to the page's own while the page draws.
class PageApplication : public LumeAppBase {
public:
    PageApplication() { msCompanyName = "Lume"; }
};

} // namespace

std::unique_ptr<MemoryImage> RenderTrophiesPage(const std::string& dataFolder, std::string& error,
                                                std::shared_ptr<PlayerProfile>* profileOut)
{
    SampleArchives archives;
    if (!archives.Open(dataFolder, error))
        return nullptr;

    PageApplication application;
    PageHost pageHost(kPageWidth, 600);
    StandaloneResourceHost& host = pageHost.host;
    // Declared after the page host whose resource host it points to, so it is destroyed first.
    ResourceManager resources(&host);
    std::unique_ptr<MemoryImage> page;
    const std::shared_ptr<PlayerProfile> previousProfile = GetActiveProfile();
    const auto profile = std::make_shared<PlayerProfile>();
    // The icons belong to this page's resources and go with them.
    const auto done = [&] {
        // The profile can outlive this function through profileOut, while the icons cannot, so the
        // caller receives trophies without icons. Trophies that are not a TrophyBase are skipped.
        for (const std::shared_ptr<Trophy>& trophy : profile->mTrophies) {
            if (auto* base = dynamic_cast<TrophyBase*>(trophy.get()))
                base->mpIcon = nullptr;
        }
        SetTrophyPointsFont(nullptr);
        LoadTrophyImages(nullptr);
        SetReferenceResources(nullptr);
        SetActiveProfile(previousProfile);
        SetImageHost(pageHost.mPreviousImageHost);
    };

    for (const char* manifest : {"properties\\KesaTovi_res.xml", "properties\\2DGame_res2.xml"}) {
        if (!resources.ParseResourcesFile(manifest)) {
            error = resources.GetErrorText();
            done();
            return nullptr;
        }
    }
    for (const char* group : {"Init", "CommonGame"}) {
        if (!resources.LoadResources(group)) {
            error = "group " + std::string(group) + ": " + resources.GetErrorText();
            done();
            return nullptr;
        }
    }
    application.LoadProperties("properties\\localized\\Trophies.xml", false);
    InstallSceneFileServices();
    application.LoadVariables("PointsMap");
    SetReferenceResources(&resources);
    LoadTrophyImages(&resources);
    SetTrophyPointsFont(resources.GetFont("FONT_LARGE_FONT"));

    // The trophies have to exist before the listeners are wired and the icons looked up, and the
    // listeners have to be wired before PlayScript, or its events would pass the trophies by. The
    // icon lookup also relies on LoadTrophyImages having run above.
    SetActiveProfile(profile);
    BuildTrophyTable(profile);
    profile->RewireStatsListeners();
    for (const std::shared_ptr<Trophy>& trophy : profile->mTrophies) {
        if (auto* base = dynamic_cast<TrophyBase*>(trophy.get()))
            base->LookUpIcon();
    }
    PlayScript(*profile->GetStatsCollector());

    page = std::make_unique<MemoryImage>(nullptr);
    page->Create(kPageWidth, kPageHeight);
    std::fill_n(page->GetBits(), std::size_t(kPageWidth) * kPageHeight, kBackground.ToARGB());
    page->BitsChanged();
    {
        // The inner block ends the drawing context before done takes the fonts and images away and
        // the page is returned.
        Graphics g(page.get());
        Image* const listLine = resources.GetImage("IMAGE_TROP_LIST_LINE").GetImage();
        for (std::size_t row = 0; row < profile->mTrophies.size(); ++row) {
            // Row 2, for example, starts at y = 300 and has its list line at y = 360. A missing
            // line image leaves the rows without lines but does not fail the page.
            const int top = int(row) * kRowPitch;
            if (listLine != nullptr)
                g.DrawImage(listLine, 120, top + 60);
            // Set again for each row, so a font left behind by one trophy's Draw does not carry
            // over to the next.
            g.SetFont(resources.GetFont("FONT_DEFAULT"));
            profile->mTrophies[row]->Draw(std::int32_t(row), 0, &g);
        }
    }
    if (profileOut != nullptr)
        *profileOut = profile;
    done();
    return page;
}

} // namespace Lume::Showcase
