// The labyrinth screen on the minigame host, over the built sample data with
// the real menu bar: opened as a location opens it with the screen that
// follows (a stand-in made through the location factory), its tutorial, a
// run laid out by the path-search solver to the next screen, the exit with a
// key left, the skip and the pause menu's exit, the set-up's failures and
// the hint.
#include "minigames/Labirynth.h"

#include "LabMap.h"
#include "common/TempFolder.h"
#include "clips/Clip.h"
#include "clips/Scene.h"
#include "game/TutorialArrow.h"
#include "graphics/MemoryImage.h"
#include "minigames/LabLevel.h"
#include "minigames/LabPathFinder.h"
#include "minigames/LabPlayer.h"
#include "minigames/support/LabSolver.h"
#include "minigames/support/MinigameTestSupport.h"
#include "objects/ActiveObject.h"
#include "platform/PngWriter.h"
#include "profiles/PlayerProfile.h"
#include "profiles/ProfileTestSupport.h"
#include "resources/ResourceManager.h"
#include "scene/ParticleSystem.h"
#include "scene/Updatables.h"
#include "screens/LocationMakersScope.h"
#include "screens/MenuWidget.h"
#include "widgets/ButtonEx.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace Lume::Testing {
namespace {

constexpr const char* kNextLocation = "TLocationG";

// Stands in for the location the labyrinth leads to.
class NextLocationStandIn : public GamesBase {
public:
    using GamesBase::GamesBase;
    std::string GetTypeName() const override { return kNextLocation; }
    void Start() override {}
    void Leave() override {}
};

// The screen with its sounds recorded.
class LabHostScreen : public TLabirynth {
public:
    using TLabirynth::TLabirynth;
    bool PlaySound(const std::string& name, int pan, double volume, bool loop, float stopAfter,
                   bool fadeOnStop) override
    {
        mSounds.push_back(name);
        return TLabirynth::PlaySound(name, pan, volume, loop, stopAfter, fadeOnStop);
    }
    int Count(const std::string& sound) const
    {
        return int(std::count(mSounds.begin(), mSounds.end(), sound));
    }
    std::vector<std::string> mSounds;
};

class LabirynthScreenTest : public MinigameHostTest {
protected:
    LabirynthScreenTest()
    {
        // The opening locations hold the labyrinth's pictures loaded.
        if (!mApp.mpResourceManager->LoadResources(TLabirynth::kGroup))
            throw std::runtime_error("the labyrinth's group does not load");
        // Marked loaded, so the screen's own queued load skips it: a background
        // load would bring back a picture a test has deleted, at a time that
        // depends on the machine's load.
        if (ResourceGroup* group = mApp.App().mGroupExtractors.Find(TLabirynth::kGroup))
            group->mLoaded = true;
        RegisterLocationClass(kNextLocation, [this](LumeAppBase* app) {
            auto next = std::make_shared<NextLocationStandIn>(app);
            mNextMade.push_back(next);
            return next;
        });
        TLabirynth::sfLastKeysMessageTime = 0.0f;
    }

    // The opener, whose "Launch" makes the labyrinth once with the level and
    // the next location from the factory, as location F's gate does.
    void PushLabOpener(const std::string& levelFile = "")
    {
        mOpener = std::make_shared<MinigameOpener>(&mApp.App(), [this, levelFile](MinigameOpener&) {
            auto screen = std::make_shared<LabHostScreen>(&mApp.App());
            screen->SetImage(mApp.FadeImage());
            if (!levelFile.empty())
                screen->SetLevelFile(levelFile);
            screen->mNextScreen = MakeLocation(kNextLocation, &mApp.App());
            return screen;
        });
        mOpener->mWeakSelf = mOpener;
        mOpener->SetImage(mApp.FadeImage());
        mApp.PushScreen(mOpener, false);
        if (!Until([&] { return mOpener->mSetUps > 0 && !mOpener->GetScreenFader()->mVisible; }, 300))
            throw std::runtime_error("the opener was not set up");
    }
    LabHostScreen* Lab() const
    {
        return mOpener ? dynamic_cast<LabHostScreen*>(mOpener->GetMinigame().get()) : nullptr;
    }
    cLabLevel& Board() const { return *Lab()->GetLevel(); }
    TMenuWidget& Bar() const
    {
        auto* bar = dynamic_cast<TMenuWidget*>(Lab()->GetMenu().get());
        if (bar == nullptr)
            throw std::runtime_error("the labyrinth has no bar");
        return *bar;
    }
    bool OnStack(const Widget* screen) const
    {
        return std::any_of(mApp.mScreens.begin(), mApp.mScreens.end(),
                           [screen](const ScreenRef& s) { return s.get() == screen; });
    }
    // Steps until done; the game pushes a hand-over's screen in its next pass.
    bool Until(const std::function<bool()>& done, int most = 500) { return StepUntil(done, most); }
    void Advance(float seconds)
    {
        const int steps = int(seconds * 100.0f + 0.5f);
        Until([] { return false; }, steps);
    }
    // Launched, set up and past the fade and the bar's arrival.
    LabHostScreen& Launch()
    {
        PressLaunch();
        const bool playing = Until([&] {
            LabHostScreen* lab = Lab();
            if (lab == nullptr || mApp.mScreens.empty() || mApp.mScreens.back().get() != lab)
                return false;
            const std::shared_ptr<TWidgetFader>& fader = lab->GetScreenFader();
            return lab->GetLevel() && !(fader && fader->mVisible) && !Bar().IsInputBlocked() &&
                   !Bar().IsModeChanging();
        });
        if (!playing)
            throw std::runtime_error("the labyrinth did not start");
        Draw();
        return *Lab();
    }
    // One frame drawn, as the main loop draws it: the board takes its place
    // on the scene's clip.
    MemoryImage& Draw()
    {
        mPicture.Create(1024, 768);
        std::fill_n(mPicture.GetBits(), 1024 * 768, 0xFF000000u);
        mPicture.BitsChanged();
        mApp.DrawWidgets(mPicture);
        return mPicture;
    }
    void WritePicture(const std::string& name)
    {
        Draw();
        const std::string path = std::string(LUME_LAB_TEST_OUTPUT_DIR) + "/" + name;
        Platform::WritePng(path, mPicture.GetBits(), 1024, 768, Platform::PngAlpha::Keep);
        EXPECT_TRUE(std::filesystem::exists(path));
    }
    void ClickSubTile(int x, int y)
    {
        Draw();
        const LumeVector2 at = LabSubTileCentre(Board(), x, y);
        ClickAt(at.x, at.y);
    }
    // The solver's arrows laid through the window, each clicked until it
    // points its way; the count of arrows the plan holds.
    int LayPlannedArrows()
    {
        std::vector<sLabArrowPlan> plan;
        EXPECT_TRUE(PlanLabArrows(Board(), plan));
        for (const sLabArrowPlan& arrow : plan) {
            for (int click = 0; click < 5; ++click) {
                const std::shared_ptr<cLabArrow>& laid = Board().ArrowAt(arrow.x, arrow.y);
                if (laid && laid->miDir == arrow.dir)
                    break;
                ClickSubTile(arrow.x, arrow.y);
            }
            const std::shared_ptr<cLabArrow>& laid = Board().ArrowAt(arrow.x, arrow.y);
            EXPECT_TRUE(laid && laid->miDir == arrow.dir) << arrow.x << "," << arrow.y;
        }
        return int(plan.size());
    }
    void PressStart() { PressButton(*Lab()->GetStartButton()); }
    // The whole-screen blocker that closes the tutorial box.
    void PressTutorialBlocker()
    {
        const std::shared_ptr<ButtonEx> catcher = Lab()->GetBlockers()[4];
        ASSERT_TRUE(catcher && catcher->GetHitWhenHidden()) << "the tutorial box takes no click";
        PressButton(*catcher);
    }
    int ArrowsLaid() const
    {
        int count = 0;
        for (int y = 0; y < 2 * Board().miHeight; ++y)
            for (int x = 0; x < 2 * Board().miWidth; ++x)
                count += Board().ArrowAt(x, y) ? 1 : 0;
        return count;
    }
    std::wstring Text(const char* id) { return mApp.GetString(id); }
    // The first sub-tile, row by row, that takes an arrow and holds no key.
    std::pair<int, int> FreeSubTile() const
    {
        const cLabLevel& board = Board();
        for (int y = 2; y < 2 * board.miHeight - 2; ++y)
            for (int x = 4; x < 2 * board.miWidth - 2; ++x)
                if (board.IsFree(x, y) && !board.HasKey(x, y))
                    return {x, y};
        throw std::runtime_error("no free sub-tile");
    }
    // The first key, row by row.
    std::pair<int, int> FirstKey() const
    {
        const cLabLevel& board = Board();
        for (int y = 0; y < 2 * board.miHeight; ++y)
            for (int x = 0; x < 2 * board.miWidth; ++x)
                if (board.HasKey(x, y))
                    return {x, y};
        throw std::runtime_error("no key");
    }
    // A level file written from a map into the test's folder.
    std::string WriteLevel(const std::string& mapText)
    {
        return WriteLevel(LabTool::ParseLabMap(mapText, "test map"));
    }
    std::string WriteLevel(const LabTool::LabMap& map)
    {
        const std::vector<uint8_t> bytes = LabTool::LabLevelBytes(map);
        const std::filesystem::path path = mFolder.Path() / ("level" + std::to_string(++mLevels) + ".bin");
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
        return path.string();
    }

    LocationMakersScope mMakers;
    std::vector<std::weak_ptr<GamesBase>> mNextMade;
    MemoryImage mPicture;
    TempFolder mFolder{"lab-screen"};
    int mLevels = 0;
};

// A straight corridor from the start to the exit with the only key in a side
// branch: every run reaches the exit with the key left.
constexpr const char* kKeyInBranch = "############\n"
                                     "############\n"
                                     "#S........E#\n"
                                     "####.#######\n"
                                     "####k#######\n"
                                     "############\n"
                                     "############\n"
                                     "############\n";

struct sPlayCase {
    const char* name;
    const char* level;
    // The profile has completed the tutorial.
    bool completed;
};

class LabirynthPlayTest : public LabirynthScreenTest, public ::testing::WithParamInterface<sPlayCase> {
protected:
    // lab-tutorial.png and lab-run.png for the first level, the others named after their case.
    static std::string PictureSuffix(const sPlayCase& c)
    {
        return std::string(c.name) == "level1" ? "" : std::string("-") + c.name;
    }
};

// From the opener to the next screen: the tutorial on a new profile (or the
// count-down at once on one that completed it), the solver's arrows, the
// run with the start button closed, the keys, the exit, the hand-over.
TEST_P(LabirynthPlayTest, PlayedFromTheOpenerToTheNextScreen)
{
    const sPlayCase& c = GetParam();
    const std::shared_ptr<PlayerProfile> profile =
        c.completed ? UseProfile({TLabirynth::kTypeName}) : UseProfile();
    PushLabOpener(c.level);
    TakeStatsEvents();
    LabHostScreen& lab = Launch();
    ASSERT_NE(lab.GetStartButton(), nullptr);
    EXPECT_TRUE(lab.GetStartButton()->GetHitWhenHidden());
    EXPECT_EQ(lab.Count("SND_COMMON_MG_START"), 1);

    if (!c.completed) {
        // Step 1: the board takes no click; the click closes the text.
        EXPECT_EQ(ShownTutorialText(lab), Text("LABIRYNTH_HINT_1"));
        EXPECT_TRUE(Bar().AreButtonsLocked());
        const auto [freeX, freeY] = FreeSubTile();
        ClickSubTile(freeX, freeY);
        EXPECT_EQ(ArrowsLaid(), 0);
        // Step 2: the arrow at the first key.
        EXPECT_EQ(ShownTutorialText(lab), Text("LABIRYNTH_HINT_2"));
        const std::shared_ptr<TutorialArrow>& arrow = lab.GetTutorialArrow(2);
        ASSERT_NE(arrow, nullptr);
        EXPECT_TRUE(arrow->IsVisible());
        const auto [keyX, keyY] = FirstKey();
        const LumeVector2 key = LabSubTileCentre(Board(), keyX, keyY);
        EXPECT_FLOAT_EQ(arrow->GetTargetX(), key.x);
        EXPECT_FLOAT_EQ(arrow->GetTargetY(), key.y);
        AdvanceTutorial();
        // Step 3: the arrow on the tutorial point; a press of the screen
        // itself on a free sub-tile still lays nothing.
        EXPECT_EQ(ShownTutorialText(lab), Text("LABIRYNTH_HINT_3"));
        const std::shared_ptr<ActiveObject>& point = lab.GetArrowTutorialPoint();
        ASSERT_NE(point, nullptr);
        EXPECT_TRUE(point->IsActive());
        const LumeVector2 free = LabSubTileCentre(Board(), freeX, freeY);
        lab.MouseDown(int(free.x), int(free.y), 0, 1);
        lab.MouseUpAt(int(free.x), int(free.y));
        EXPECT_EQ(ArrowsLaid(), 0);
        PressButton(*point->GetButton());
        // Step 4: the arrow laid on the point's sub-tile, the arrow at Start.
        const LumeVector2 at = point->GetPosition();
        const int tx = int((at.x - Board().mfOriginX) / float(cLabLevel::kSubTileSize));
        const int ty = int((at.y - Board().mfOriginY) / float(cLabLevel::kSubTileSize));
        if (*c.level == 0) {
            // The sample scene's point lies on level 1's first designed arrow,
            // pointing down, which the tutorial's press lays as it is.
            EXPECT_EQ(std::make_pair(tx, ty), std::make_pair(10, 3));
            ASSERT_NE(Board().ArrowAt(tx, ty), nullptr);
            EXPECT_EQ(Board().ArrowAt(tx, ty)->miDir, cLabLevel::kDown);
        }
        if (Board().IsFree(tx, ty)) {
            EXPECT_EQ(ArrowsLaid(), 1);
            EXPECT_NE(Board().ArrowAt(tx, ty), nullptr);
        } else {
            EXPECT_EQ(ArrowsLaid(), 0) << "a wall under the point takes no arrow";
        }
        EXPECT_FALSE(point->IsActive());
        EXPECT_EQ(ShownTutorialText(lab), Text("LABIRYNTH_HINT_4"));
        const std::shared_ptr<ClipBase> start = lab.GetLabScene()->FindObject("_root.StartButton");
        ASSERT_NE(start, nullptr);
        EXPECT_FLOAT_EQ(arrow->GetTargetX(), start->GetWorldPosition().x);
        EXPECT_FLOAT_EQ(arrow->GetTargetY(), start->GetWorldPosition().y);
        EXPECT_TRUE(lab.IsTutorialLocked());
        WritePicture("lab-tutorial" + PictureSuffix(c) + ".png");
        PressTutorialBlocker();
        Advance(0.5f);
    }
    // The tutorial is over, or was never due: the count-down runs and the bar is free.
    EXPECT_FALSE(lab.IsTutorialLocked());
    EXPECT_FALSE(Bar().AreButtonsLocked());
    EXPECT_GT(Bar().GetTimeLeft(), 50.0f);
    EXPECT_TRUE(profile->HasCompleted(TLabirynth::kTypeName));
    EXPECT_FALSE(lab.IsTutorialBoxVisible());

    const int keys = Board().miKeysLeft;
    EXPECT_GT(keys, 0);
    LayPlannedArrows();
    PressStart();
    EXPECT_TRUE(Board().mpPlayer->mbMoving);
    EXPECT_FALSE(lab.GetStartButton()->GetHitWhenHidden()) << "Start takes no click while the character runs";
    Advance(1.0f);
    WritePicture("lab-run" + PictureSuffix(c) + ".png");

    ASSERT_TRUE(Until([&] { return lab.IsFinished(); }, 6000));
    EXPECT_EQ(Board().miKeysLeft, 0);
    EXPECT_EQ(lab.Count("SND_COMMON_MG_FINISH"), 1);
    // The bar's skip during the leave's fade changes nothing.
    lab.SkipGame();
    EXPECT_TRUE(lab.IsFinished());
    ASSERT_TRUE(Until([&] { return !OnStack(&lab); }, 500));
    ASSERT_EQ(mNextMade.size(), 1u);
    const std::shared_ptr<GamesBase> next = mNextMade.front().lock();
    ASSERT_NE(next, nullptr);
    EXPECT_EQ(mApp.mScreens.back(), next) << "the next screen is on top";
    EXPECT_EQ(lab.mNextScreen, nullptr) << "the labyrinth lets the next screen go";
    const std::vector<std::string> events = TakeStatsEvents();
    EXPECT_EQ(CountOf(events, "StageSolved"), 1);
    EXPECT_EQ(CountOf(events, "MinigameWon"), 1);
    EXPECT_EQ(CountOf(events, "MinigameLeft"), 0);
    EXPECT_EQ(CountOf(mApp.mScreenLog, "change screen"), 1);
}

INSTANTIATE_TEST_SUITE_P(
    Levels, LabirynthPlayTest,
    ::testing::Values(sPlayCase{"level1", "", false},
                      sPlayCase{"level2", "properties\\MinigameInstances\\Labirynth\\2.bin", false},
                      sPlayCase{"level2-done", "properties\\MinigameInstances\\Labirynth\\2.bin", true}),
    [](const ::testing::TestParamInfo<sPlayCase>& info) {
        std::string name = info.param.name;
        std::replace(name.begin(), name.end(), '-', '_');
        return name;
    });

// The exit reached with a key left: the message, the sparkle, the walk back,
// and the start button pressable again once the walk is over.
TEST_F(LabirynthScreenTest, TheExitWithAKeyLeftSendsTheCharacterBackAndOpensStartAgain)
{
    UseProfile({TLabirynth::kTypeName});
    PushLabOpener(WriteLevel(kKeyInBranch));
    LabHostScreen& lab = Launch();
    ASSERT_EQ(Board().miKeysLeft, 1);
    PressStart();
    ASSERT_TRUE(Until([&] { return lab.IsMessageBoxVisible(); }, 2000));
    EXPECT_EQ(lab.GetMessageBox()->GetText(), Text("LABIRYNTH_NOT_ENOUGH_KEYS"));
    EXPECT_FALSE(lab.IsFinished());
    EXPECT_FALSE(lab.GetStartButton()->GetHitWhenHidden()) << "closed during the walk back";
    EXPECT_TRUE(Board().mpPlayer->mbFollowingPath);
    ASSERT_TRUE(Until([&] { return lab.GetStartButton()->GetHitWhenHidden(); }, 3000));
    EXPECT_EQ(Board().mpPlayer->miX, Board().miStartX);
    EXPECT_EQ(Board().mpPlayer->miY, Board().miStartY);
    EXPECT_TRUE(OnStack(&lab));
    EXPECT_EQ(lab.Count("SND_COMMON_MG_FINISH"), 0);
    // A second run goes the same way.
    lab.CloseMessages();
    Advance(0.3f);
    PressStart();
    EXPECT_FALSE(lab.GetStartButton()->GetHitWhenHidden());
    EXPECT_TRUE(Board().mpPlayer->mbMoving);
}

// However many exits with keys left, the message comes at most once in 2 s
// of application time.
TEST_F(LabirynthScreenTest, TheKeysMessageComesAtMostOnceInTwoSeconds)
{
    UseProfile({TLabirynth::kTypeName});
    PushLabOpener(WriteLevel(kKeyInBranch));
    LabHostScreen& lab = Launch();
    // Past the first 2 s of application time, when no message was shown yet.
    Advance(2.5f);
    const struct {
        float after;
        bool shown;
    } exits[] = {{0.3f, true}, {0.5f, false}, {1.4f, false}, {0.3f, true}, {1.8f, false}, {0.3f, true}};
    const std::shared_ptr<ClipBase> sparkle = lab.GetLabScene()->FindObject("_root.FancyKey.Sparkle");
    ASSERT_NE(sparkle, nullptr);
    const auto controller = std::dynamic_pointer_cast<TParticleControler>(sparkle->GetContent());
    ASSERT_NE(controller, nullptr);
    const std::shared_ptr<Pfx::pfxParticleSystem> system = controller->GetParticleSystem();
    for (const auto& exit : exits) {
        // The last message has faded out by then.
        lab.CloseMessages();
        Advance(exit.after);
        system->SetPaused(true);
        lab.OnExitReached(false);
        EXPECT_EQ(lab.IsMessageBoxVisible(), exit.shown) << "after " << exit.after;
        // The key's sparkle starts again with the message only.
        EXPECT_EQ(system->IsPaused(), !exit.shown) << "after " << exit.after;
    }
    EXPECT_TRUE(OnStack(&lab));
    EXPECT_FALSE(lab.IsFinished());
}

struct sLeaveCase {
    const char* name;
    bool skip;
    bool nextPushed;
    const char* statsFlag;
    // The calls of mOnFinish and mOnLeave, in order.
    std::vector<std::string> callbacks;
};

class LabirynthLeaveTest : public LabirynthScreenTest, public ::testing::WithParamInterface<sLeaveCase> {};

// The skip hands over like a win but counts as not won; the pause menu's
// exit (Close) opens no next location.
TEST_P(LabirynthLeaveTest, LeavesWithOrWithoutTheNextScreen)
{
    const sLeaveCase& c = GetParam();
    UseProfile({TLabirynth::kTypeName});
    PushLabOpener();
    LabHostScreen& lab = Launch();
    std::vector<std::string> calls;
    lab.mOnFinish = [&calls] { calls.push_back("finish"); };
    lab.mOnLeave = [&calls] { calls.push_back("leave"); };
    TakeStatsEvents();
    if (c.skip)
        lab.SkipGame();
    else
        lab.Close();
    EXPECT_EQ(calls, c.callbacks) << "both at once";
    // A second skip during the leave's fade changes nothing.
    lab.SkipGame();
    ASSERT_TRUE(Until([&] { return !OnStack(&lab); }, 500));
    EXPECT_EQ(CountOf(mApp.mScreenLog, "change screen"), c.nextPushed ? 1 : 0);
    const std::shared_ptr<GamesBase> next = mNextMade.front().lock();
    EXPECT_EQ(next && OnStack(next.get()), c.nextPushed);
    const std::vector<std::string> events = TakeStatsEvents();
    EXPECT_EQ(CountOf(events, c.statsFlag), 1);
    EXPECT_EQ(CountOf(events, "MinigameWon"), 0);
    EXPECT_FALSE(lab.IsFinished());
    EXPECT_EQ(lab.Count("SND_COMMON_MG_FINISH"), 0);
    EXPECT_EQ(calls, c.callbacks);
}

INSTANTIATE_TEST_SUITE_P(
    Ways, LabirynthLeaveTest,
    ::testing::Values(sLeaveCase{"skip", true, true, "MinigameLeft", {"finish", "leave"}},
                      sLeaveCase{"close", false, false, "MinigameLeft", {"leave"}}),
    [](const ::testing::TestParamInfo<sLeaveCase>& info) { return info.param.name; });

// The set-up: the bar's exit control hidden and unclickable, the rock's alpha
// cleared before the level painted the walls in, and on re-opening the same
// board with the level read again.
TEST_F(LabirynthScreenTest, SetUpHidesTheExitControlPaintsTheRockAndKeepsTheBoard)
{
    UseProfile({TLabirynth::kTypeName});
    auto* rock = dynamic_cast<MemoryImage*>(mApp.GetImage("IMAGE_LAB_ROCK"));
    ASSERT_NE(rock, nullptr);
    // Opaque everywhere before the first set-up.
    std::for_each(rock->GetBits(), rock->GetBits() + rock->GetWidth() * rock->GetHeight(),
                  [](uint32_t& pixel) { pixel |= 0xFF000000u; });
    rock->BitsChanged();
    // The maze with the long way: its start, keys and walls lie apart.
    PushLabOpener(
        WriteLevel(LabTool::ReadLabMap(std::filesystem::path(LUME_LAB_FIXTURE_DIR) / "long-way-1.txt")));
    LabHostScreen& lab = Launch();
    ASSERT_NE(Bar().GetRestartButton(), nullptr);
    EXPECT_FALSE(Bar().GetRestartButton()->GetHitWhenHidden());
    const auto exMin = std::dynamic_pointer_cast<Clip>(Bar().GetScene()->FindObject("_root.ExMin"));
    ASSERT_NE(exMin, nullptr);
    EXPECT_FALSE(exMin->IsVisible());
    // Alpha 255 exactly over the walls: a free sub-tile's block was cleared.
    const uint32_t* bits = rock->GetBits();
    const auto alphaAt = [&](int x, int y) {
        return bits[size_t(y * 40 + 20) * size_t(rock->GetWidth()) + size_t(x * 40 + 20)] >> 24;
    };
    EXPECT_EQ(alphaAt(0, 0), 255u);
    EXPECT_EQ(alphaAt(1, 3), 0u) << "the start's sub-tile";
    EXPECT_EQ(alphaAt(6, 3), 0u) << "a key's sub-tile";

    // Re-opened after a skip: the same screen and board, the level read anew.
    const cLabLevel* board = lab.GetLevel().get();
    Board().TakeKey(6, 3);
    lab.SkipGame();
    ASSERT_TRUE(Until([&] { return !OnStack(&lab); }, 500));
    mApp.RemoveScreen(mApp.mScreens.back().get());
    ASSERT_TRUE(Until(
        [&] {
            return !mApp.mScreens.empty() && mApp.mScreens.back() == mOpener &&
                   !mOpener->GetScreenFader()->mVisible;
        },
        300));
    Launch();
    EXPECT_EQ(mOpener->mMinigamesMade, 1);
    EXPECT_EQ(lab.GetLevel().get(), board);
    EXPECT_EQ(Board().miKeysLeft, 2);
    EXPECT_TRUE(Board().HasKey(6, 3));
    EXPECT_FALSE(lab.IsSkipped());
    EXPECT_FALSE(lab.IsTutorialLocked());
    EXPECT_TRUE(lab.GetStartButton()->GetHitWhenHidden());
}

struct sMissingCase {
    const char* name;
    const char* image;
    // Without the tile set the set-up stops: no start button, no play.
    bool playable;
};

class LabirynthMissingImageTest : public LabirynthScreenTest,
                                  public ::testing::WithParamInterface<sMissingCase> {};

// A missing picture is logged by name. Without the tile set the set-up
// stops (a scene, no start button) and the skip still leaves; without the
// rock the board is drawn without its mask and the game is won as ever.
TEST_P(LabirynthMissingImageTest, IsLoggedAndTheScreenStillLeaves)
{
    const sMissingCase& c = GetParam();
    UseProfile({TLabirynth::kTypeName});
    ASSERT_TRUE(mApp.mpResourceManager->DeleteImage(c.image));
    ASSERT_EQ(mApp.GetImage(c.image), nullptr);
    PushLabOpener();
    ProfileTesting::CapturedLog log;
    PressLaunch();
    ASSERT_TRUE(Until([&] { return Lab() != nullptr && Lab()->GetLabScene()->FindObject("_root.Lab"); }));
    LabHostScreen& lab = *Lab();
    EXPECT_EQ(CountOf(log.Lines(), std::string("Nie mogę załadować ") + c.image), 1);
    if (!c.playable) {
        EXPECT_EQ(lab.GetStartButton(), nullptr);
        lab.SkipGame();
    } else {
        Launch();
        ASSERT_NE(lab.GetStartButton(), nullptr);
        EXPECT_EQ(Board().mRockRenderable, nullptr);
        LayPlannedArrows();
        PressStart();
        EXPECT_TRUE(Until([&] { return lab.IsFinished(); }, 6000));
    }
    ASSERT_TRUE(Until([&] { return !OnStack(&lab); }, 500));
    EXPECT_EQ(CountOf(mApp.mScreenLog, "change screen"), 1);
}

INSTANTIATE_TEST_SUITE_P(Pictures, LabirynthMissingImageTest,
                         ::testing::Values(sMissingCase{"tileset", "IMAGE_LAB_TILESET", false},
                                           sMissingCase{"rock", "IMAGE_LAB_ROCK", true}),
                         [](const ::testing::TestParamInfo<sMissingCase>& info) { return info.param.name; });

// The hint: its sound, and the arrow effect walking from the character to
// the exit; true even where no route leads there.
TEST_F(LabirynthScreenTest, TheHintSendsTheArrowEffectToTheExit)
{
    UseProfile({TLabirynth::kTypeName});
    PushLabOpener();
    LabHostScreen& lab = Launch();
    EXPECT_TRUE(lab.ChooseHint());
    EXPECT_EQ(lab.Count("SOUND_LAB_HINT"), 1);
    EXPECT_TRUE(lab.ShowHintNow());
    ASSERT_NE(Board().mHint, nullptr);
    EXPECT_NE(FindLabPath(Board(), Board().miExitX, Board().miExitY), nullptr);

    // The exit walled in: no route, still a hint given.
    Board().SetWall(1, Board().miExitX, Board().miExitY - 1);
    Board().mHint.reset();
    EXPECT_EQ(FindLabPath(Board(), Board().miExitX, Board().miExitY), nullptr);
    EXPECT_TRUE(lab.ShowHintNow());
    EXPECT_EQ(Board().mHint, nullptr);
}

} // namespace
} // namespace Lume::Testing
