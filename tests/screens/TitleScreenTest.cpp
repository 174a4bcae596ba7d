// The title screen on the fake clock with the recording screen stack, game
// host, music and sounds: the loading bar at the progress the test sets, the
// cutscene held on its first frame until loading finishes, the order of the
// start and of the hand-over to the main menu, input ignored, and a cutscene
// file that does not parse.
#include "screens/TitleScreen.h"

#include "SampleDataMount.h"
#include "common/Format.h"
#include "common/Log.h"
#include "cutscenes/Cutscene.h"
#include "game/GameTestSupport.h"
#include "graphics/MemoryImage.h"
#include "platform/Folders.h"
#include "platform/HeadlessBackend.h"
#include "platform/PngWriter.h"
#include "resources/PakInterface.h"
#include "resources/ResourceManager.h"
#include "screens/MenuScreen.h"
#include "sound/MusicInterface.h"
#include "sound/SoundInstance.h"
#include "support/ForwardingSoundManager.h"

#include <algorithm>
#include <cstdarg>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace Lume::Testing {
namespace {

constexpr uint32_t kBarColour = 0xFFD04020;
constexpr uint32_t kBorderColour = 0xFF20D040;
constexpr uint32_t kArtColour = 0xFF2040D0;
constexpr int kBarX = 212;
constexpr int kBarWidth = 601;
constexpr int kBarHeight = 20;

// One frame of 0.5 s: the title art over the whole screen.
const char* const kTitleCutscene =
    "<cutscene name=\"MainMenu\"><frame time=\"0.5\"><image name=\"IMAGE_TITLE_ART\" "
    "positionX=\"512\" positionY=\"384\"/></frame></cutscene>";

// Images go through the blending path, which may round a channel by one;
// the cutscene's art is drawn transformed and comes out a few steps darker.
bool TitleColourWithin(uint32_t actual, uint32_t expected, int tolerance)
{
    for (int shift = 0; shift < 32; shift += 8) {
        if (std::abs(int((actual >> shift) & 0xFF) - int((expected >> shift) & 0xFF)) > tolerance)
            return false;
    }
    return true;
}
bool TitleNearColour(uint32_t actual, uint32_t expected)
{
    return TitleColourWithin(actual, expected, 1);
}
bool TitleIsArt(uint32_t actual)
{
    return TitleColourWithin(actual, kArtColour, 4);
}

using Events = std::vector<std::string>;

// Each recorder adds what the test's probe says about the screen at that moment.
class TitleMusic : public MusicInterface {
public:
    TitleMusic(std::shared_ptr<Events> events, std::function<std::string()> probe)
        : mEvents(std::move(events)), mProbe(std::move(probe))
    {
    }
    void ResumeAllSongsAfter(float seconds) override
    {
        mEvents->push_back("resume after " + std::to_string(int(seconds * 10)) + mProbe());
    }
    std::shared_ptr<Events> mEvents;
    std::function<std::string()> mProbe;
};

class TitleSounds : public ForwardingSoundManager {
public:
    TitleSounds(std::unique_ptr<SoundManager> inner, std::shared_ptr<Events> events,
                std::function<std::string()> probe)
        : ForwardingSoundManager(std::move(inner)), mEvents(std::move(events)), mProbe(std::move(probe))
    {
    }
    std::shared_ptr<SoundInstance> CreateInstance(unsigned id) override
    {
        mEvents->push_back("sound " + std::to_string(id) + mProbe());
        return Inner().CreateInstance(id);
    }
    std::shared_ptr<Events> mEvents;
    std::function<std::string()> mProbe;
};

class TitleHost : public RecordingGameHost {
public:
    TitleHost(GameTestApp& app, std::shared_ptr<Events> events) : mApp(app), mEvents(std::move(events)) {}
    void DropTitleScreen() override
    {
        mEvents->push_back("drop title, " + std::to_string(mApp.mScreenLog.size()) + " stack calls");
        RecordingGameHost::DropTitleScreen();
    }
    GameTestApp& mApp;
    std::shared_ptr<Events> mEvents;
};

class TitleScreenTest : public GameTest {
protected:
    TitleScreenTest()
    {
        mPreviousFolder = Platform::CurrentFolder();
        EXPECT_TRUE(Platform::ChangeFolder(mEnvironment.Path().string()));
        // The border is larger than the bar: it is cut to the bar's size.
        LoadSolidImages("Title", {{"IMAGE_LOAD_SCR_LOAD_BAR", kBarWidth, kBarHeight, kBarColour},
                                  {"IMAGE_LOAD_SCR_LOAD_BAR_BORDER", 640, 30, kBorderColour},
                                  {"IMAGE_TITLE_ART", 1024, 768, kArtColour},
                                  {"IMAGE_BLACK_PIXEL", 1, 1, 0xFF000000}});
        ResourceManager& resources = *mApp.mpResourceManager;
        const std::string manifest = "<ResourceManifest><Resources id=\"TitleSounds\"><Sound "
                                     "id=\"SOUND_LOAD_SCR_GAME_ENTER\" path=\"" +
                                     (mEnvironment.Path() / "silent").string() +
                                     "\"/></Resources></ResourceManifest>";
        EXPECT_TRUE(resources.ParseResourcesText(manifest, "title_res.xml")) << resources.GetErrorText();
        EXPECT_TRUE(resources.LoadResources("TitleSounds")) << resources.GetErrorText();
        mEnterSound = resources.GetSound("SOUND_LOAD_SCR_GAME_ENTER");
        std::filesystem::create_directories(mEnvironment.Path() / "properties");
        WriteCutscene(kTitleCutscene);
        auto probe = [this] { return Probe(); };
        mApp.mpMusic = std::make_unique<TitleMusic>(mEvents, probe);
        mApp.mpSoundManager = std::make_unique<TitleSounds>(std::move(mApp.mpSoundManager), mEvents, probe);
        SetGameHost(&mHost);
    }
    ~TitleScreenTest() override
    {
        // SetProgress plays the loading thread without running one: the
        // application's end waits for a started loading to be done.
        mApp.mbLoadingDone = true;
        Platform::ChangeFolder(mPreviousFolder);
    }

    void WriteCutscene(const std::string& text)
    {
        std::ofstream(mEnvironment.Path() / "properties" / "CutsceneMainMenu.xml", std::ios::binary) << text;
    }
    std::shared_ptr<TitleScreen> PushTitle()
    {
        mTitle = std::make_shared<TitleScreen>(&mApp);
        mTitle->Resize(0, 0, 1024, 768);
        mApp.PushScreen(mTitle, false);
        mApp.mScreenLog.clear();
        return mTitle;
    }
    // The screen's state as the recorders see it: menu built, cutscene playing.
    std::string Probe() const
    {
        if (!mTitle)
            return "";
        return std::string(mTitle->GetMenuScreen() ? ", menu" : ", no menu") +
               (mTitle->GetCutscene() && mTitle->GetCutscene()->IsPlaying() ? ", playing" : ", held");
    }
    void SetProgress(int done, int total)
    {
        mApp.mbLoadingStarted = true;
        mApp.miLoadingTotal = total;
        mApp.miLoadingDone = done;
    }
    MemoryImage& Draw(const char* pictureName = nullptr)
    {
        mImage.Create(1024, 768);
        mApp.DrawWidgets(mImage);
        if (pictureName != nullptr)
            Platform::WritePng(std::string(LUME_SCREENS_TEST_OUTPUT_DIR) + "/" + pictureName,
                               mImage.GetBits(), 1024, 768);
        return mImage;
    }
    uint32_t Pixel(int x, int y) { return mImage.GetBits()[1024 * y + x]; }

    std::string mPreviousFolder;
    std::shared_ptr<Events> mEvents = std::make_shared<Events>();
    TitleHost mHost{mApp, mEvents};
    std::shared_ptr<TitleScreen> mTitle;
    MemoryImage mImage;
    unsigned mEnterSound = 0;
};

TEST_F(TitleScreenTest, TheLoadingBarFollowsTheProgressAtItsPlace)
{
    PushTitle();
    struct ProgressCase {
        bool started;
        int done, total;
        int fill; // expected fill width: progress x 601, truncated
        const char* picture;
    };
    const ProgressCase cases[] = {
        {false, 5, 10, 0, nullptr},                      // not started: 0 whatever the counters say
        {true, 0, 0, 0, "title-fixture-progress-0.png"}, // no total
        {true, 1, 2, 300, nullptr},                      // 300.5
        {true, 2, 3, 400, nullptr},                      // 400.67
        {true, 2, 2, 601, nullptr},
        {true, 3, 2, 601, nullptr}, // at most 1
    };
    for (const ProgressCase& test : cases) {
        SCOPED_TRACE(std::to_string(test.done) + " of " + std::to_string(test.total));
        mApp.mbLoadingStarted = test.started;
        mApp.miLoadingTotal = test.total;
        mApp.miLoadingDone = test.done;
        mApp.Step();
        Draw(test.picture);
        for (const int y : {520, 520 + kBarHeight - 1}) {
            // Left and right of the bar, and the row below it, show the art.
            EXPECT_PRED1(TitleIsArt, Pixel(kBarX - 1, y));
            EXPECT_PRED1(TitleIsArt, Pixel(kBarX + kBarWidth, y));
            if (test.fill > 0) {
                EXPECT_PRED2(TitleNearColour, Pixel(kBarX, y), kBarColour);
                EXPECT_PRED2(TitleNearColour, Pixel(kBarX + test.fill - 1, y), kBarColour);
            }
            if (test.fill < kBarWidth) {
                EXPECT_PRED2(TitleNearColour, Pixel(kBarX + test.fill, y), kBorderColour);
                EXPECT_PRED2(TitleNearColour, Pixel(kBarX + kBarWidth - 1, y), kBorderColour);
            }
        }
        EXPECT_PRED1(TitleIsArt, Pixel(kBarX + 10, 519));
        EXPECT_PRED1(TitleIsArt, Pixel(kBarX + 10, 520 + kBarHeight));
    }
}

TEST_F(TitleScreenTest, TheCutsceneIsHeldOnItsFirstFrameUntilLoadingFinishes)
{
    const std::shared_ptr<TitleScreen> title = PushTitle();
    ASSERT_TRUE(title->GetCutscene());
    EXPECT_FALSE(title->GetCutscene()->GetUseFade());
    ASSERT_EQ(title->GetCutscene()->GetFrames().size(), 1u);
    // Far past the frame's 0.5 s, with keys and clicks on the art and the bar.
    mApp.Step(100);
    mApp.Key(27);
    mApp.Key(' ');
    mApp.Click(512, 100);
    mApp.Click(300, 530);
    mApp.Step(10);
    EXPECT_FALSE(title->GetCutscene()->IsPlaying());
    EXPECT_EQ(title->GetCutscene()->GetCurrentFrame(), 0);
    EXPECT_FALSE(title->GetMenuScreen());
    EXPECT_TRUE(mApp.mScreenLog.empty());
    EXPECT_TRUE(mHost.mCalls.empty());
    EXPECT_TRUE(mEvents->empty());
    // Frame 0 is drawn, the bar's border over it.
    Draw();
    EXPECT_PRED1(TitleIsArt, Pixel(100, 100));
    EXPECT_PRED2(TitleNearColour, Pixel(kBarX + 5, 525), kBorderColour);
}

TEST_F(TitleScreenTest, LoadingFinishedStartsTheCutsceneAndItsEndHandsOverToTheMenu)
{
    const std::shared_ptr<TitleScreen> title = PushTitle();
    mApp.Step(3);
    SetProgress(2, 2);
    title->OnLoadingFinished();
    ASSERT_TRUE(title->GetMenuScreen());
    // The menu is built before the music call, the cutscene starts between it
    // and the sound, which plays once.
    EXPECT_EQ(*mEvents, (Events{"resume after 20, menu, held",
                                "sound " + std::to_string(mEnterSound) + ", menu, playing"}));
    EXPECT_TRUE(mApp.mScreenLog.empty());
    // No bar while the cutscene plays, input still ignored.
    mApp.Step();
    mApp.Key(27);
    mApp.Click(300, 530);
    Draw();
    EXPECT_PRED1(TitleIsArt, Pixel(kBarX + 5, 525));
    EXPECT_PRED1(TitleIsArt, Pixel(kBarX + 300, 525));

    mEvents->clear();
    mApp.Step(40);
    EXPECT_TRUE(mEvents->empty());
    EXPECT_TRUE(mApp.mScreenLog.empty());
    // The frame's 0.5 s end: dropped first, then the menu pushed over the
    // title screen, then the title screen's removal asked for.
    mApp.Step(15);
    EXPECT_EQ(*mEvents, (Events{"drop title, 0 stack calls"}));
    EXPECT_EQ(mApp.mScreenLog, (std::vector<std::string>{"push keep", "remove later", "removed"}));
    EXPECT_EQ(std::count(mHost.mCalls.begin(), mHost.mCalls.end(), "DropTitleScreen"), 1);
    ASSERT_EQ(mApp.mScreens.size(), 1u);
    EXPECT_EQ(mApp.mScreens.back(), title->GetMenuScreen());
    mApp.Step(60);
    EXPECT_EQ(mEvents->size(), 1u);
}

TEST_F(TitleScreenTest, ACutsceneThatDoesNotParseStillWaitsThenHandsOver)
{
    WriteCutscene("<scene name=\"NotACutscene\"/>");
    const std::shared_ptr<TitleScreen> title = PushTitle();
    const auto& boxes = mApp.mBackend->MessageBoxLog();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "Błąd parsowania xml");
    mApp.Step(20);
    EXPECT_TRUE(mHost.mCalls.empty());
    Draw();
    EXPECT_PRED2(TitleNearColour, Pixel(kBarX, 525), kBorderColour);
    SetProgress(1, 1);
    title->OnLoadingFinished();
    mApp.Step(5);
    EXPECT_EQ(std::count(mHost.mCalls.begin(), mHost.mCalls.end(), "DropTitleScreen"), 1);
    EXPECT_EQ(
        std::count(mEvents->begin(), mEvents->end(), "sound " + std::to_string(mEnterSound) + ", menu, held"),
        1);
    ASSERT_EQ(mApp.mScreens.size(), 1u);
    EXPECT_EQ(mApp.mScreens.back(), title->GetMenuScreen());
}

// The sample data set as the application has it when the title screen comes:
// the groups "Init", "TitleScreen_0" and "TitleScreen" only.
class TitleSampleTest : public GameTest {
protected:
    TitleSampleTest()
    {
        mPreviousFolder = Platform::CurrentFolder();
        EXPECT_TRUE(Platform::ChangeFolder(LUME_SAMPLE_DATA_DIR));
        EXPECT_EQ(MountSampleData(mArchives, *mApp.mpResourceManager, {"properties\\KesaTovi_res.xml"},
                                  {"Init", "TitleScreen_0", "TitleScreen"}),
                  "");
        SetLogHandler(
            [this](const char* format, va_list args) { mLog.push_back(VFormatString(format, args)); });
        SetGameHost(&mGameHost);
    }
    ~TitleSampleTest() override
    {
        SetLogHandler(nullptr);
        mApp.mbLoadingDone = true;
        Platform::ChangeFolder(mPreviousFolder);
    }
    void Picture(const char* name)
    {
        mImage.Create(1024, 768);
        mApp.DrawWidgets(mImage);
        Platform::WritePng(std::string(LUME_SCREENS_TEST_OUTPUT_DIR) + "/" + name, mImage.GetBits(), 1024,
                           768);
    }

    std::string mPreviousFolder;
    PakInterface mArchives;
    std::vector<std::string> mLog;
    MemoryImage mImage;
};

TEST_F(TitleSampleTest, TheSampleTitleScreenAtEachProgressThenPlaying)
{
    auto title = std::make_shared<TitleScreen>(&mApp);
    title->Resize(0, 0, 1024, 768);
    mApp.PushScreen(title, false);
    // The sample cutscene reads cleanly, from these groups alone.
    EXPECT_TRUE(mLog.empty()) << mLog.front();
    ASSERT_TRUE(title->GetCutscene());
    EXPECT_EQ(title->GetCutscene()->GetFrames().size(), 1u);
    EXPECT_FLOAT_EQ(title->GetCutscene()->GetFrames()[0].mTime, 0.5f);
    EXPECT_TRUE(mApp.mBackend->MessageBoxLog().empty());
    Image* bar = mApp.GetImage("IMAGE_LOAD_SCR_LOAD_BAR");
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->GetWidth(), 601);
    EXPECT_EQ(bar->GetHeight(), 20);

    mApp.mbLoadingStarted = true;
    mApp.miLoadingTotal = 2;
    struct Shot {
        int done;
        const char* picture;
    };
    uint32_t empty = 0;
    for (const Shot& shot : {Shot{0, "title-progress-0.png"}, Shot{1, "title-progress-half.png"},
                             Shot{2, "title-progress-1.png"}}) {
        SCOPED_TRACE(shot.picture);
        mApp.miLoadingDone = shot.done;
        mApp.Step();
        Picture(shot.picture);
        // The bar's middle column is empty at 0, filled from half on.
        const uint32_t middle = mImage.GetBits()[1024 * 530 + 212 + 250];
        if (shot.done == 0)
            empty = middle;
        else
            EXPECT_NE(middle, empty);
    }
    title->OnLoadingFinished();
    EXPECT_EQ(mLog, std::vector<std::string>{});
    mApp.Step(25);
    Picture("title-playing.png");
    EXPECT_TRUE(title->GetCutscene()->IsPlaying());
    mApp.Step(30);
    EXPECT_FALSE(title->GetCutscene()->IsPlaying());
    EXPECT_EQ(mApp.mScreens.back(), title->GetMenuScreen());
}

} // namespace
} // namespace Lume::Testing
