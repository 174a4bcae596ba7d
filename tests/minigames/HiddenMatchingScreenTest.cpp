// The hidden matching screen on the minigame host: opened from the test opener
// over the built sample data with the real menu bar and played through the
// window by a solver that reads the live elements' kinds (tutorial, both
// stages, points, finish, leave), the click timings, the skip, the hint and
// the saved stage.
#include "minigames/HiddenMatching.h"

#include "app/AppGlobals.h"
#include "common/Format.h"
#include "common/Log.h"
#include "clips/Clip.h"
#include "clips/ClipBase.h"
#include "clips/Scene.h"
#include "clips/SceneFileServices.h"
#include "game/Hint.h"
#include "game/TutorialArrow.h"
#include "minigames/support/MinigameTestSupport.h"
#include "profiles/PlayerProfile.h"
#include "scene/ImageExRenderable.h"
#include "widgets/ButtonEx.h"
#include "widgets/ButtonWidget.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdarg>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace Lume::Testing {
namespace {

using Strings = std::vector<std::string>;
using Element = HiddenMatchingElements::Element;

// The clip shown, and its picture too when it has one.
bool ClipShown(const std::shared_ptr<ClipBase>& clip)
{
    const auto* shown = dynamic_cast<const Clip*>(clip.get());
    if (shown == nullptr || !shown->IsVisible())
        return false;
    const auto image = std::dynamic_pointer_cast<TImageExRenderable>(clip->GetContent());
    return !image || image->mbVisible;
}

// The screen with its sounds and its hint particles recorded.
class HiddenHostScreen : public HiddenMatchingElements {
public:
    using HiddenMatchingElements::HiddenMatchingElements;
    bool PlaySound(const std::string& name, int pan, double volume, bool loop, float stopAfter,
                   bool fadeOnStop) override
    {
        mSounds.push_back(name);
        return HiddenMatchingElements::PlaySound(name, pan, volume, loop, stopAfter, fadeOnStop);
    }
    std::shared_ptr<Pfx::pfxParticleSystem> SpawnParticles(const std::string& id, float x, float y,
                                                           bool managerDraws) override
    {
        mParticles.push_back({id, x, y});
        return HiddenMatchingElements::SpawnParticles(id, x, y, managerDraws);
    }
    int Count(const std::string& sound) const
    {
        return int(std::count(mSounds.begin(), mSounds.end(), sound));
    }

    struct sParticle {
        std::string id;
        float x = 0.0f;
        float y = 0.0f;
    };
    Strings mSounds;
    std::vector<sParticle> mParticles;
};

class HiddenMatchingScreenTest : public MinigameHostTest {
protected:
    HiddenMatchingScreenTest()
    {
        if (!mApp.mpResourceManager->LoadResources("HiddenMatchingElements"))
            throw std::runtime_error("the hidden matching group does not load");
        // The points of a pair come from the sample PointsMap.xml.
        InstallSceneFileServices();
        mApp.LoadVariables("PointsMap");
        // The screen plays on a table of its own, as a read file leaves it:
        // a 3 x 3 board (the face on its middle cell) and a 4 x 3 one, whose
        // six and nine pairs hold several kinds whatever the draw. The
        // sample's smaller table is read by the whole game's solver test.
        HiddenMatchingElements::ResetProcessValues();
        HiddenMatchingElements::Levels()[0] = {3, 3};
        HiddenMatchingElements::Levels()[1] = {4, 3};
        HiddenMatchingElements::LevelsRead() = true;
        SetLogHandler(
            [this](const char* format, va_list args) { mLog.push_back(VFormatString(format, args)); });
    }
    ~HiddenMatchingScreenTest() override
    {
        SetLogHandler(nullptr);
        SetVariablesFileReader({});
        HiddenMatchingElements::ResetProcessValues();
    }

    // The opener, whose "Launch" makes the screen once.
    void PushHiddenOpener()
    {
        PushOpener([this](MinigameOpener& opener) {
            auto screen = std::make_shared<HiddenHostScreen>(&mApp.App());
            screen->SetImage(mApp.FadeImage());
            screen->SetFinishCallback(opener.IntRecorder("finish"));
            return screen;
        });
    }
    HiddenHostScreen* Screen() const
    {
        return mOpener ? dynamic_cast<HiddenHostScreen*>(mOpener->GetMinigame().get()) : nullptr;
    }
    TMenuWidget& Bar() const
    {
        auto* bar = dynamic_cast<TMenuWidget*>(Screen()->GetMenu().get());
        if (bar == nullptr)
            throw std::runtime_error("the screen has no bar");
        return *bar;
    }
    // Launched and run until the board is built, the screen uncovered and its bar settled.
    HiddenHostScreen& Launch()
    {
        PressLaunch();
        return WaitPlaying();
    }
    // boardExpected false: a level of no cell, whose board stays empty.
    HiddenHostScreen& WaitPlaying(bool boardExpected = true)
    {
        const bool playing = StepUntil([&] {
            HiddenHostScreen* screen = Screen();
            if (screen == nullptr || mApp.mScreens.empty() || mApp.mScreens.back().get() != screen)
                return false;
            const std::shared_ptr<TWidgetFader>& fader = screen->GetScreenFader();
            return (!screen->mvElements.empty() || !boardExpected) && screen->GetMenu() &&
                   !(fader && fader->mVisible) && !Bar().IsInputBlocked() && !Bar().IsModeChanging();
        });
        if (!playing)
            throw std::runtime_error("the hidden matching screen did not start");
        return *Screen();
    }
    void Click(int index) { PressButton(*Screen()->mvElements[std::size_t(index)]->mButton); }
    // The first unmatched element of the kind other than index; -1 when none.
    int PartnerOf(int index) const
    {
        const auto& elements = Screen()->mvElements;
        for (std::size_t i = 0; i < elements.size(); ++i)
            if (int(i) != index && !elements[i]->mbMatched &&
                elements[i]->miKind == elements[std::size_t(index)]->miKind)
                return int(i);
        return -1;
    }
    // An unmatched element of another kind than index; -1 when none.
    int StrangerTo(int index) const
    {
        const auto& elements = Screen()->mvElements;
        for (std::size_t i = 0; i < elements.size(); ++i)
            if (!elements[i]->mbMatched && elements[i]->miKind != elements[std::size_t(index)]->miKind)
                return int(i);
        return -1;
    }
    // The solver: waits for a free board, then clicks the first unmatched
    // element and its partner, reading the live kinds. False when every pair
    // is found.
    bool SolvePair()
    {
        if (!StepUntil([&] { return !Screen()->mbBusy; }))
            throw std::runtime_error("the board stays busy");
        const auto& elements = Screen()->mvElements;
        const auto open = std::find_if(elements.begin(), elements.end(),
                                       [](const std::shared_ptr<Element>& e) { return !e->mbMatched; });
        if (open == elements.end())
            return false;
        const int first = int(open - elements.begin());
        const int partner = PartnerOf(first);
        if (partner < 0)
            throw std::runtime_error("an element without a partner");
        Click(first);
        Click(partner);
        return true;
    }
    // Every pair of the board; returns right after the last pair's second click.
    void SolveBoard()
    {
        for (;;) {
            if (!StepUntil([&] { return !Screen()->mbBusy; }))
                throw std::runtime_error("the board stays busy");
            const auto& elements = Screen()->mvElements;
            const auto unmatched =
                std::count_if(elements.begin(), elements.end(),
                              [](const std::shared_ptr<Element>& e) { return !e->mbMatched; });
            if (unmatched == 0 || !SolvePair() || unmatched == 2)
                return;
        }
    }
    // Until the set-up has built the board; answers the game time then.
    float WaitForBoard()
    {
        if (!StepUntil([&] { return Screen() != nullptr && !Screen()->mvElements.empty(); }))
            throw std::runtime_error("the hidden matching board was not built");
        return gGameTimeSeconds;
    }
    bool CounterLit(int counter) const
    {
        const std::shared_ptr<ClipBase> image =
            Screen()->GetScene()->FindObject("_root.StageCounter." + std::to_string(counter) + ".image");
        return ClipShown(image);
    }
    bool Logged(const std::string& part) const
    {
        return std::any_of(mLog.begin(), mLog.end(),
                           [&](const std::string& line) { return line.find(part) != std::string::npos; });
    }
    std::string OutputPath(const std::string& name) const
    {
        return std::string(LUME_PAIRS_TEST_OUTPUT_DIR) + "/" + name;
    }

    Strings mLog;
};

TEST_F(HiddenMatchingScreenTest, ANewProfilePlaysTheTutorialAndBothStagesToTheFinish)
{
    struct {
        const char* name;
        bool firstPairMatches;
        const wchar_t* verdict;
    } cases[] = {
        {"first pair found", true, L"A pair! Matching tiles stay open."},
        {"first pair wrong", false, L"No match: both tiles turn back. Remember what you saw."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::shared_ptr<PlayerProfile> profile = UseProfile();
        profile->msCurLocation = "TLocationE";
        PushHiddenOpener();
        PressLaunch();
        const float setUp = WaitForBoard();
        ASSERT_TRUE(StepUntil([&] { return Screen()->IsMessageBoxVisible(); }, 400));
        EXPECT_NEAR(gGameTimeSeconds - setUp, 2.0f, 0.02f) << "the tutorial 2.0 s after the set-up";
        HiddenHostScreen& screen = WaitPlaying();
        EXPECT_EQ(screen.Count("SND_COMMON_MG_START"), 1);
        EXPECT_EQ(Bar().GetMode(), 2);
        ASSERT_EQ(screen.mvElements.size(), 12u) << "3 x 3: 13 cells, the face on one";
        EXPECT_EQ(screen.miPairsLeft, 6);

        // Step 1: the arrow on element 0, the cell at line 0, column 0.
        EXPECT_EQ(ShownTutorialText(screen), L"Click a tile to turn it over.");
        const Element& first = *screen.mvElements[0];
        EXPECT_EQ(first.miLine, 0);
        EXPECT_EQ(first.miCol, 0);
        const std::shared_ptr<TutorialArrow>& arrow = screen.GetTutorialArrow(2);
        ASSERT_NE(arrow, nullptr);
        const LumeVector2 cell = screen.GetCellPosition(0, 0);
        EXPECT_NEAR(arrow->GetTargetX(), cell.x, 1.0f);
        EXPECT_NEAR(arrow->GetTargetY(), cell.y, 1.0f);
        Click(0);
        EXPECT_TRUE(screen.mbFirstRevealed) << "the arrow's click opens the cell";
        EXPECT_EQ(ShownTutorialText(screen), L"Now turn over another tile and look for its match.");
        Run(0.3f);
        ASSERT_NE(first.mSymbol, nullptr);
        EXPECT_TRUE(ClipShown(first.mSymbol)) << "the symbol shows 0.5 s after the click";
        if (c.firstPairMatches)
            WritePicture(OutputPath("hidden-open-pair.png"));

        const int second = c.firstPairMatches ? PartnerOf(0) : StrangerTo(0);
        ASSERT_GE(second, 0);
        Click(second);
        EXPECT_EQ(ShownTutorialText(screen), c.verdict);
        EXPECT_FALSE(profile->HasCompleted("HiddenMatchingElements"));
        AdvanceTutorial();
        EXPECT_EQ(ShownTutorialText(screen), L"The counter shows how many pairs are left. Find them all.");
        EXPECT_FALSE(Bar().IsFilling() || Bar().GetTimeLeft() > 0.0f)
            << "no end button before the tutorial ends";
        AdvanceTutorial();
        Run(0.3f);
        EXPECT_TRUE(profile->HasCompleted("HiddenMatchingElements"));
        EXPECT_TRUE(Bar().IsFilling() || Bar().GetTimeLeft() > 0.0f) << "the 60 s count-down runs";
        EXPECT_TRUE(ShownTutorialText(screen).empty()) << "later pairs do not touch the tutorial";

        // The solver finds the rest: 200 points a pair in the first stage.
        SolveBoard();
        Run(1.05f);
        EXPECT_EQ(screen.miPairsLeft, 0) << "the pair is found 1.0 s after its second click";
        Run(1.9f);
        EXPECT_EQ(screen.miStage, 0);
        EXPECT_FALSE(CounterLit(1));
        Run(0.1f);
        EXPECT_EQ(screen.miStage, 1) << "the stage ends 2.0 s after the last pair was found";
        EXPECT_TRUE(CounterLit(1));
        EXPECT_EQ(screen.Count("SOUND_HIDDEN_EL_CHEST_STAGE_FINISH"), 1);
        EXPECT_EQ(screen.Count("SOUND_HIDDEN_EL_CHEST_NEW_STAGE"), 0);
        Run(2.5f);
        EXPECT_EQ(screen.Count("SOUND_HIDDEN_EL_CHEST_NEW_STAGE"), 1) << "the new board 2.5 s later";
        EXPECT_EQ(profile->miPoints, 6 * 200) << "every pair of the first stage, the last one included";
        ASSERT_EQ(screen.mvElements.size(), 18u) << "3 rows x 4 columns: 18 cells, no face";
        EXPECT_EQ(screen.miPairsLeft, 9);
        EXPECT_TRUE(CounterLit(1)) << "the first counter stays lit";
        Run(2.6f);
        if (c.firstPairMatches)
            WritePicture(OutputPath("hidden-board.png"));

        // The second stage: 300 points a pair, then the finish and the leave.
        SolveBoard();
        Run(3.05f);
        EXPECT_EQ(screen.Count("SND_COMMON_MG_FINISH"), 1);
        EXPECT_TRUE(CallsWithArguments().empty()) << "the finish waits for the board to fall";
        Run(2.5f);
        EXPECT_EQ(CallsWithArguments(), Strings{"finish 1"});
        ASSERT_TRUE(RunUntilBack());
        EXPECT_EQ(CallsWithArguments(), (Strings{"finish 1", "exit 0"}));
        EXPECT_EQ(profile->miPoints, 6 * 200 + 9 * 300);
        EXPECT_EQ(profile->GetInt("TLocationEHiddenMatchingElements", -9), 2);
    }
    EXPECT_TRUE(std::filesystem::exists(OutputPath("hidden-board.png")));
    EXPECT_TRUE(std::filesystem::exists(OutputPath("hidden-open-pair.png")));
}

TEST_F(HiddenMatchingScreenTest, APairFoundBeforeTheTutorialLeavesItACellThatTakesAClick)
{
    // The pair holding the first cell is clicked before the tutorial's first
    // step, 2.0 s after the set-up: found by then, or still being judged, or
    // the only pair of a board of two cells, whose stage ends with it. On this
    // screen's own boards, the sample's (2 x 1, then 2 x 2) and the sample's
    // earlier ones (2 x 2, then 3 x 2).
    struct {
        const char* name;
        HiddenMatchingElements::LevelSize first;
        HiddenMatchingElements::LevelSize second;
        float secondClick;
        int stageAtStep;
    } cases[] = {
        {"found before the step", {3, 3}, {4, 3}, 0.8f, 0},
        {"judged when the step comes", {3, 3}, {4, 3}, 1.6f, 0},
        {"the board's only pair", {2, 1}, {4, 3}, 0.8f, 1},
        {"sample boards, found before the step", {2, 1}, {2, 2}, 0.8f, 1},
        {"sample boards, judged when the step comes", {2, 1}, {2, 2}, 1.6f, 1},
        {"earlier sample boards, found before the step", {2, 2}, {3, 2}, 0.8f, 0},
        {"earlier sample boards, judged when the step comes", {2, 2}, {3, 2}, 1.6f, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        HiddenMatchingElements::Levels()[0] = c.first;
        HiddenMatchingElements::Levels()[1] = c.second;
        const std::shared_ptr<PlayerProfile> profile = UseProfile();
        PushHiddenOpener();
        PressLaunch();
        const float setUp = WaitForBoard();
        HiddenHostScreen& screen = *Screen();
        ASSERT_TRUE(StepUntil([&] {
            Click(0);
            return screen.mbFirstRevealed;
        }));
        const std::shared_ptr<Element> cellZero = screen.mvElements[0];
        const int partner = PartnerOf(0);
        ASSERT_GE(partner, 0);
        ASSERT_LT(gGameTimeSeconds - setUp, c.secondClick);
        Run(c.secondClick - (gGameTimeSeconds - setUp));
        ASSERT_FALSE(screen.IsMessageBoxVisible());
        Click(partner);
        ASSERT_TRUE(screen.mbBusy) << "the pair is judged";

        ASSERT_TRUE(StepUntil([&] { return screen.IsMessageBoxVisible(); }, 800));
        EXPECT_EQ(ShownTutorialText(screen), L"Click a tile to turn it over.");
        Run(1.0f);
        ASSERT_TRUE(cellZero->mbMatched);
        EXPECT_EQ(screen.miStage, c.stageAtStep);
        // The arrow is on the first cell in line order that still takes a click.
        const auto& elements = screen.mvElements;
        const auto open = std::find_if(elements.begin(), elements.end(),
                                       [](const std::shared_ptr<Element>& e) { return !e->mbMatched; });
        ASSERT_NE(open, elements.end());
        const int target = int(open - elements.begin());
        const std::shared_ptr<TutorialArrow>& arrow = screen.GetTutorialArrow(2);
        ASSERT_NE(arrow, nullptr);
        ASSERT_TRUE(arrow->IsVisible());
        const LumeVector2 cell = screen.GetCellPosition((*open)->miCol, (*open)->miLine);
        EXPECT_NEAR(arrow->GetTargetX(), cell.x, 1.0f);
        EXPECT_NEAR(arrow->GetTargetY(), cell.y, 1.0f);

        Click(target);
        EXPECT_TRUE(screen.mbFirstRevealed) << "the arrow's click opens the cell";
        EXPECT_EQ(ShownTutorialText(screen), L"Now turn over another tile and look for its match.");
        Click(PartnerOf(target));
        EXPECT_EQ(ShownTutorialText(screen), L"A pair! Matching tiles stay open.");
        AdvanceTutorial();
        AdvanceTutorial();
        Run(0.3f);
        EXPECT_TRUE(profile->HasCompleted("HiddenMatchingElements"));
        screen.Leave();
        ASSERT_TRUE(RunUntilBack());
    }
}

TEST_F(HiddenMatchingScreenTest, ClicksWhileAPairIsOpenOrJudgedDoNothing)
{
    UseProfile({"HiddenMatchingElements"});
    PushHiddenOpener();
    HiddenHostScreen& screen = Launch();
    const auto reveals = [&] { return screen.Count("SOUND_HIDDEN_EL_CHEST_REVEAL"); };

    // The open element again: nothing.
    Click(0);
    Click(0);
    EXPECT_EQ(reveals(), 1);
    EXPECT_FALSE(screen.mbBusy);

    // A wrong pair: a third click does nothing; both close after 2.0 s.
    const int wrong = StrangerTo(0);
    ASSERT_GE(wrong, 0);
    Click(wrong);
    EXPECT_TRUE(screen.mbBusy);
    const int third = PartnerOf(0);
    Click(third);
    EXPECT_EQ(reveals(), 2);
    Run(1.9f);
    Click(third);
    EXPECT_EQ(reveals(), 2) << "clicks work only when both have closed";
    EXPECT_EQ(screen.Count("SOUND_HIDDEN_EL_CHEST_HIDE"), 0);
    Run(0.1f);
    EXPECT_EQ(screen.Count("SOUND_HIDDEN_EL_CHEST_HIDE"), 2);
    EXPECT_FALSE(screen.mbBusy);

    // A found pair frees the board after 0.5 s, its effects start at 1.0 s,
    // and its buttons take no clicks.
    Click(0);
    Click(third);
    Run(0.95f);
    EXPECT_EQ(screen.Count("SOUND_HIDDEN_EL_CHEST_MATCH"), 0);
    Run(0.1f);
    EXPECT_EQ(screen.Count("SOUND_HIDDEN_EL_CHEST_MATCH"), 1);
    Run(0.4f);
    EXPECT_TRUE(screen.mbBusy);
    Run(0.1f);
    EXPECT_FALSE(screen.mbBusy);
    EXPECT_TRUE(screen.mvElements[0]->mbMatched);
    EXPECT_TRUE(screen.mvElements[std::size_t(third)]->mButton->mDisabled);
    const int before = reveals();
    Click(0);
    Click(third);
    EXPECT_EQ(reveals(), before);
    EXPECT_FALSE(screen.mbFirstRevealed);
}

TEST_F(HiddenMatchingScreenTest, TheEndButtonOpensEveryCellSilentlyAndFinishesOnce)
{
    const std::shared_ptr<PlayerProfile> profile = UseProfile({"HiddenMatchingElements"});
    PushHiddenOpener();
    HiddenHostScreen& screen = Launch();
    ASSERT_TRUE(
        StepUntil([&] { return Bar().IsEndButtonOut() && Bar().GetEndButton()->GetHitWhenHidden(); }, 6200));
    mApp.Step(60);
    // One cell open before the skip; its partner clicked during the wait.
    Click(0);
    const int partner = PartnerOf(0);
    PressButton(*Bar().GetEndButton());
    const float skipped = gGameTimeSeconds;
    EXPECT_EQ(screen.Count("SOUND_HIDDEN_EL_CHEST_REVEAL"), 1) << "the skip opens the cells silently";
    Click(partner);
    EXPECT_EQ(screen.Count("SOUND_HIDDEN_EL_CHEST_REVEAL"), 1);
    Run(0.6f);
    for (const std::shared_ptr<Element>& element : screen.mvElements)
        EXPECT_TRUE(ClipShown(element->mSymbol));
    ASSERT_TRUE(StepUntil([&] { return !CallsWithArguments().empty(); }, 600));
    EXPECT_NEAR(mOpener->mCalls[0].time - skipped, 4.5f, 0.05f);
    EXPECT_EQ(CallsWithArguments(), Strings{"finish 1"});
    ASSERT_TRUE(RunUntilBack());
    Run(3.0f);
    EXPECT_EQ(CallsWithArguments(), (Strings{"finish 1", "exit 0"})) << "one finish";
    EXPECT_EQ(screen.miStage, 0) << "the skip does not advance the stage";
    EXPECT_EQ(screen.Count("SOUND_HIDDEN_EL_CHEST_MATCH"), 0);
}

TEST_F(HiddenMatchingScreenTest, TheHintMarksTwoUnmatchedCellsOfOneKind)
{
    UseProfile({"HiddenMatchingElements"});
    PushHiddenOpener();
    HiddenHostScreen& screen = Launch();
    // All pairs but the last found: the hint can only name that one.
    for (;;) {
        ASSERT_TRUE(StepUntil([&] { return !screen.mbBusy; }));
        if (screen.miPairsLeft <= 1)
            break;
        ASSERT_TRUE(SolvePair());
    }
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        screen.mParticles.clear();
        EXPECT_TRUE(screen.ShowHintNow());
        ASSERT_EQ(screen.mParticles.size(), 2u);
        std::vector<const Element*> marked;
        for (const HiddenHostScreen::sParticle& particle : screen.mParticles) {
            EXPECT_EQ(particle.id, "PARTICLE_9NC");
            for (const std::shared_ptr<Element>& element : screen.mvElements) {
                const LumeVector2 cell = screen.GetCellPosition(element->miCol, element->miLine);
                if (cell.x == particle.x && cell.y == particle.y)
                    marked.push_back(element.get());
            }
        }
        ASSERT_EQ(marked.size(), 2u);
        EXPECT_NE(marked[0], marked[1]);
        EXPECT_EQ(marked[0]->miKind, marked[1]->miKind);
        EXPECT_FALSE(marked[0]->mbMatched || marked[1]->mbMatched);
    }
    // A board with every pair found still answers true, with no marker.
    ASSERT_TRUE(SolvePair());
    Run(1.1f);
    screen.mParticles.clear();
    EXPECT_TRUE(screen.ShowHintNow());
    EXPECT_TRUE(screen.mParticles.empty());
}

TEST_F(HiddenMatchingScreenTest, TheStageIsKeptPerLocationAndClampedWhenOutOfRange)
{
    struct {
        const char* name;
        bool profile;
        int stored;
        std::size_t elements;
        const char* sound;
        const char* log;
        int saved;
    } cases[] = {
        {"new profile", true, -100, 12u, "SND_COMMON_MG_START", nullptr, 0},
        {"second stage stored", true, 1, 18u, "SOUND_HIDDEN_EL_CHEST_NEW_STAGE", nullptr, 1},
        {"finished game stored", true, 2, 18u, "SOUND_HIDDEN_EL_CHEST_NEW_STAGE", "stored stage 2", 1},
        {"stored 5", true, 5, 18u, "SOUND_HIDDEN_EL_CHEST_NEW_STAGE", "stored stage 5", 1},
        {"no profile", false, 0, 12u, "SND_COMMON_MG_START", nullptr, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        mLog.clear();
        std::shared_ptr<PlayerProfile> profile;
        if (c.profile) {
            std::map<std::string, int> values;
            if (c.stored != -100)
                values["TLocationIHiddenMatchingElements"] = c.stored;
            profile = UseProfile({"HiddenMatchingElements"}, values);
            profile->msCurLocation = "TLocationI";
        } else {
            UseNoProfile();
        }
        PushHiddenOpener();
        HiddenHostScreen& screen = Launch();
        EXPECT_EQ(screen.msProgressKey, c.profile ? "TLocationIHiddenMatchingElements" : "");
        EXPECT_EQ(screen.mvElements.size(), c.elements);
        EXPECT_EQ(screen.Count(c.sound), 1);
        EXPECT_EQ(CounterLit(1), c.saved == 1) << "the completed stage's counter lights at the set-up";
        if (c.log != nullptr)
            EXPECT_TRUE(Logged(c.log));
        screen.Leave();
        ASSERT_TRUE(RunUntilBack());
        if (profile) {
            EXPECT_EQ(profile->GetInt("TLocationIHiddenMatchingElements", -9), c.saved);
            EXPECT_EQ(profile->GetInt("TLocationEHiddenMatchingElements", -9), -9)
                << "another location's key";
        }
        EXPECT_EQ(CallsWithArguments(), Strings{"exit 0"});
    }
}

TEST_F(HiddenMatchingScreenTest, ALevelOfNoCellNeverEndsByPlayButTheSkipLeavesIt)
{
    // The table as a file that gives level 1 no columns leaves it, read once.
    HiddenMatchingElements::Levels()[0] = {0, 3};
    HiddenMatchingElements::Levels()[1] = {4, 3};
    HiddenMatchingElements::LevelsRead() = true;
    UseProfile();
    PushHiddenOpener();
    PressLaunch();
    HiddenHostScreen& screen = WaitPlaying(false);
    EXPECT_TRUE(screen.mvElements.empty());
    EXPECT_EQ(screen.miPairsLeft, 0);
    // The tutorial waits for a board that never comes; nothing ends the stage.
    Run(5.0f);
    EXPECT_FALSE(screen.IsMessageBoxVisible());
    EXPECT_EQ(screen.miStage, 0);
    screen.mParticles.clear();
    EXPECT_TRUE(screen.ShowHintNow());
    EXPECT_TRUE(screen.mParticles.empty());
    screen.SkipGame();
    Run(4.6f);
    EXPECT_EQ(CallsWithArguments(), Strings{"finish 1"});
    ASSERT_TRUE(RunUntilBack());
    EXPECT_EQ(screen.miStage, 0);
}

} // namespace
} // namespace Lume::Testing
