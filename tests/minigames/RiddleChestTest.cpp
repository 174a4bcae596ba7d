// The riddle chest on the minigame host with the sample chests, each given
// three riddles more by a fixture: the
// tutorial, four riddles solved through the window with the signs, the pause
// between riddles and the chest's opening; the letter buttons over the teeth;
// the hint's fixes and its spark; re-opening, the shared tutorial, the skip
// and chests with bad texts or scenes.
#include "minigames/RiddleGame.h"

#include "common/RuntimeRand.h"
#include "clips/Clip.h"
#include "clips/Scene.h"
#include "minigames/support/MinigameTestSupport.h"
#include "profiles/PlayerProfile.h"
#include "scene/Fader.h"
#include "scene/ImageExRenderable.h"
#include "scene/TextRenderables.h"
#include "scene/TransformTree.h"
#include "scene/Updatables.h"
#include "screens/MenuWidget.h"
#include "widgets/ButtonEx.h"
#include "widgets/ButtonWidget.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

namespace Lume::Testing {
namespace {

// The chest with its sounds and particles recorded with their game times,
// and the letters of the current riddle set by hand for a test.
class RiddleHostChest : public TRiddleGame {
public:
    using TRiddleGame::TRiddleGame;
    bool PlaySound(const std::string& name, int pan, double volume, bool loop, float stopAfter,
                   bool fadeOnStop) override
    {
        mSounds.push_back(name);
        return TRiddleGame::PlaySound(name, pan, volume, loop, stopAfter, fadeOnStop);
    }
    std::shared_ptr<Pfx::pfxParticleSystem> SpawnParticles(const std::string& id, float x, float y,
                                                           bool managerDraws) override
    {
        mParticles.push_back({id, x, y, gGameTimeSeconds});
        return TRiddleGame::SpawnParticles(id, x, y, managerDraws);
    }
    bool PlaySoundById(int id, int pan, double volume, bool loop, float stopAfter, bool fadeOnStop) override
    {
        mSoundIds.push_back({id, gGameTimeSeconds});
        return TRiddleGame::PlaySoundById(id, pan, volume, loop, stopAfter, fadeOnStop);
    }
    // Sounds by id (the delayed ones come this way), with their game times.
    std::vector<std::pair<int, float>> mSoundIds;
    float TimeOf(const char* sound) const
    {
        const int id = AppOrGlobal()->mpResourceManager->GetSound(sound);
        for (const auto& [made, time] : mSoundIds)
            if (made == id)
                return time;
        return -1.0f;
    }

    int Count(const std::string& sound) const
    {
        return int(std::count(mSounds.begin(), mSounds.end(), sound));
    }
    std::vector<std::string> ParticleIds() const
    {
        std::vector<std::string> ids;
        for (const sParticle& particle : mParticles)
            ids.push_back(particle.id);
        return ids;
    }
    void SetRiddleIndex(int index) { miRiddle = index; }
    // Row 0 shows the given letters; the other rows hold the answer's letters.
    void ShowLetters(const std::wstring& shown)
    {
        for (int i = 0; i < miAnswerLength; ++i) {
            mLetters[0][size_t(i)] = shown[size_t(i)];
            for (int row = 1; row < kRows; ++row)
                mLetters[size_t(row)][size_t(i)] = mAnswer[size_t(i)];
        }
        ShowAnswer();
    }

    struct sParticle {
        std::string id;
        float x = 0.0f;
        float y = 0.0f;
        float time = 0.0f;
    };
    std::vector<std::string> mSounds;
    std::vector<sParticle> mParticles;
    // Where tooth 0 stood when the location was told.
    float mToothAtFinish = -1.0f;
};

constexpr const char* kRiddleChestSwitchSound = "SOUND_ANCIENT_CHEST_SWITCH_LETTER";
constexpr const char* kRiddleChestNewRiddleSound = "SOUND_ANCIENT_CHEST_NEW_RIDDLE";

class RiddleChestTest : public MinigameHostTest {
protected:
    RiddleChestTest()
    {
        if (!mApp.mpResourceManager->LoadResources("RiddleMinigame"))
            throw std::runtime_error("the riddle group does not load");
        // Each sample chest holds one riddle; the fixtures add riddles 2 to 4,
        // which the chest's own texts, loaded when it is made, leave alone.
        for (const std::string letter : {"D", "F", "G"}) {
            mApp.App().LoadProperties(MinigameFixturePath("riddles/Riddle_" + letter + "_more.xml"), false);
            if (mApp.App().GetStringDefault("QUEST_" + letter + "_4", std::wstring()).empty())
                throw std::runtime_error("the riddles fixture of chest " + letter + " does not load");
        }
        RuntimeSrand(78);
    }

    // The opener whose "Launch" makes the chest once; its finish is recorded
    // with the argument it passes.
    MinigameOpener& PushChestOpener(const std::string& letter, bool ownGroup = true)
    {
        return PushOpener([this, letter, ownGroup](MinigameOpener& opener) {
            auto chest = std::make_shared<RiddleHostChest>("Riddle_" + letter, letter, &mApp.App(), ownGroup);
            chest->SetImage(mApp.FadeImage());
            RiddleHostChest* made = chest.get();
            chest->SetFinishCallback([&opener, made](bool won) {
                made->mToothAtFinish = made->GetTeeth()[0] ? made->GetTeeth()[0]->GetPosition().y : -1.0f;
                opener.IntRecorder("finish")(won ? 1 : 0);
            });
            return chest;
        });
    }
    RiddleHostChest* Chest() const
    {
        return mOpener ? dynamic_cast<RiddleHostChest*>(mOpener->GetMinigame().get()) : nullptr;
    }
    // Launched and run until the chest is on top, set up and takes clicks.
    RiddleHostChest& OpenChest()
    {
        PressLaunch();
        if (!StepUntil([&] {
                RiddleHostChest* chest = Chest();
                return chest != nullptr && mApp.mScreens.back().get() == chest &&
                       !chest->GetLetterButtons().empty();
            }))
            throw std::runtime_error("the chest was not set up");
        RiddleHostChest& chest = *Chest();
        const std::shared_ptr<TWidgetFader>& fader = chest.GetScreenFader();
        StepUntil([&] { return !(fader && fader->mVisible) && !chest.GetMenu()->IsInputBlocked(); });
        return chest;
    }
    void CloseTutorialText(RiddleHostChest& chest)
    {
        mApp.Step(30);
        const std::shared_ptr<ButtonEx> catcher = chest.GetBlockers()[chest.IsTutorialBoxVisible() ? 4 : 2];
        ASSERT_TRUE(catcher && catcher->GetHitWhenHidden()) << "the tutorial text takes no click";
        PressButton(*catcher);
    }
    std::wstring TutorialShown(RiddleHostChest& chest)
    {
        mApp.Step(30);
        if (chest.IsTutorialBoxVisible())
            return chest.GetTutorialBox()->GetText();
        if (chest.IsMessageBoxVisible())
            return chest.GetMessageBox()->GetText();
        return {};
    }
    // Every position's tooth clicked until it shows its letter, as a player does.
    void SolveThroughTheWindow(RiddleHostChest& chest)
    {
        const std::wstring answer = chest.GetAnswer();
        const int o = chest.AnswerOffset();
        for (int p = 1; p < int(answer.size()); ++p)
            for (int click = 0; click < TRiddleGame::kRows && chest.GetLetter(0, p) != answer[size_t(p)];
                 ++click)
                PressButton(*chest.GetLetterButtons()[size_t(o + p)]);
    }
    std::shared_ptr<Lume::TFaderInf> Sign(RiddleHostChest& chest, int n) const
    {
        return chest.GetChestScene()->GetObjectContentAs<Lume::TFaderInf>("_root.Sign" + std::to_string(n));
    }
    // The answer's letters as drawn: (text, colour, x of the letter's node).
    struct sDrawnLetter {
        std::wstring text;
        Color color;
        float x = 0.0f;
    };
    std::vector<sDrawnLetter> DrawnLetters(RiddleHostChest& chest, const char* path = "_root.Answer") const
    {
        std::vector<sDrawnLetter> letters;
        const auto tree = chest.GetChestScene()->GetObjectContentAs<Lume::TTransformTree>(path);
        if (!tree)
            return letters;
        for (int i = 0; i < tree->GetChildCount(); ++i) {
            const std::shared_ptr<Lume::TTransformTree> node = tree->GetChild(i);
            const auto text = std::dynamic_pointer_cast<Lume::TRenderableString>(node->GetRenderable());
            letters.push_back({text->GetText(), text->mBaseColor, node->GetPosition().x});
        }
        return letters;
    }
    std::string OutputPath(const std::string& name) const
    {
        std::filesystem::create_directories(LUME_RIDDLE_TEST_OUTPUT_DIR);
        return std::string(LUME_RIDDLE_TEST_OUTPUT_DIR) + "/" + name;
    }
};

const Color kRiddleChestYellow(254, 254, 98, 255);
const Color kRiddleChestWhite(255, 255, 255, 255);

TEST_F(RiddleChestTest, ANewPlayerFollowsTheTutorialSolvesFourRiddlesAndTheChestOpens)
{
    const std::shared_ptr<PlayerProfile> profile = UseProfile();
    PushChestOpener("F");
    TakeStatsEvents();
    RiddleHostChest& chest = OpenChest();
    ASSERT_EQ(chest.GetRiddles().size(), 4u);
    EXPECT_EQ(chest.GetQuestion(), mApp.GetString("QUEST_F_1"));
    EXPECT_EQ(chest.GetQuestionTexts().size(), 8u) << "a text and a shadow per riddle";
    EXPECT_FALSE(chest.IsSolved());

    // The tutorial: the first text, then the second with the arrow at the
    // answer's second tooth, whose click turns that letter and ends it.
    EXPECT_EQ(TutorialShown(chest), mApp.GetString("ANCIENT_CHEST_TUTORIAL_1"));
    WritePicture(OutputPath("riddle-question.png"));
    CloseTutorialText(chest);
    EXPECT_EQ(TutorialShown(chest), mApp.GetString("ANCIENT_CHEST_TUTORIAL_2"));
    const int o = chest.AnswerOffset();
    ButtonWidget& pointed = *chest.GetLetterButtons()[size_t(o + 1)];
    EXPECT_TRUE(pointed.mIsExclusiveHitTarget);
    EXPECT_FALSE(profile->HasCompleted("AncientChest"));
    auto* bar = dynamic_cast<TMenuWidget*>(chest.GetMenu().get());
    ASSERT_NE(bar, nullptr);
    EXPECT_FALSE(bar->IsDraining() || bar->IsFilling()) << "no count-down during the tutorial";
    const wchar_t next = chest.GetLetter(1, 1);
    PressButton(pointed);
    EXPECT_EQ(chest.GetLetter(0, 1), next) << "the pointed click turns its letter";
    EXPECT_TRUE(profile->HasCompleted("AncientChest"));
    EXPECT_TRUE(bar->IsDraining() || bar->IsFilling()) << "the end button's count-down started";

    // Riddle 1: sign 1 lights with its particle at its place; clicks in the
    // next 3.0 s do nothing; then riddle 2 with the letter particles.
    if (!chest.IsSolved())
        SolveThroughTheWindow(chest);
    ASSERT_EQ(chest.GetRiddleIndex(), 1);
    EXPECT_TRUE(chest.IsBusy());
    const float solvedAt = gGameTimeSeconds;
    EXPECT_TRUE(Sign(chest, 1)->IsRunning());
    EXPECT_FALSE(Sign(chest, 2)->IsRunning());
    ASSERT_FALSE(chest.mParticles.empty());
    EXPECT_EQ(chest.mParticles.back().id, "PARTICLE_ANCIENT_CHEST_SIGN1_WIN");
    EXPECT_FLOAT_EQ(chest.mParticles.back().x, 362.0f);
    EXPECT_FLOAT_EQ(chest.mParticles.back().y, 610.0f);
    Run(1.0f);
    const std::wstring shown = chest.ShownLetters();
    const int switches = chest.Count(kRiddleChestSwitchSound);
    PressButton(*chest.GetLetterButtons()[size_t(o + 1)]);
    EXPECT_EQ(chest.ShownLetters(), shown);
    EXPECT_EQ(chest.Count(kRiddleChestSwitchSound), switches);
    chest.mParticles.clear();
    ASSERT_TRUE(StepUntil([&] { return chest.Count(kRiddleChestNewRiddleSound) == 1; }, 300));
    EXPECT_NEAR(gGameTimeSeconds - solvedAt, TRiddleGame::kNextRiddleDelay, 0.02f);
    EXPECT_EQ(chest.ParticleIds(),
              (std::vector<std::string>{"PARTICLE_ANCIENT_CHEST_A", "PARTICLE_ANCIENT_CHEST_X",
                                        "PARTICLE_ANCIENT_CHEST_Z"}));
    ASSERT_TRUE(StepUntil([&] { return !chest.IsBusy(); }, 10));
    EXPECT_EQ(chest.GetQuestion(), mApp.GetString("QUEST_F_2"));
    EXPECT_FALSE(chest.IsSolved());

    // Riddles 2 to 4; the location hears of the last one before the teeth move.
    for (int riddle = 2; riddle <= 4; ++riddle) {
        SolveThroughTheWindow(chest);
        ASSERT_EQ(chest.GetRiddleIndex(), riddle);
        if (riddle < 4)
            ASSERT_TRUE(StepUntil([&] { return !chest.IsBusy(); }, 400));
    }
    const float finishedAt = gGameTimeSeconds;
    ASSERT_EQ(CallsWithArguments(), std::vector<std::string>{"finish 1"});
    EXPECT_FLOAT_EQ(chest.mToothAtFinish, 0.0f) << "told before the teeth move";
    EXPECT_TRUE(Sign(chest, 4)->IsRunning());
    EXPECT_EQ(chest.Count("SOUND_ANCIENT_CHEST_TEETH_MOVE"), 1);
    EXPECT_EQ(chest.GetChestScene()->FindObject("_root.Question"), nullptr);
    EXPECT_EQ(chest.GetChestScene()->FindObject("_root.TextOverlay"), nullptr);
    Run(0.6f);
    EXPECT_NEAR(chest.TimeOf("SND_COMMON_MG_FINISH") - finishedAt, 0.5f, 0.02f)
        << "0.5 s after the solving click";

    // The pairs of teeth have slid 47, 94, 141 and 188 px after 4.5 s; the
    // item's copy then fades in and grows.
    Run(TRiddleGame::kTeethMoveTime - 0.6f + 0.05f);
    const std::array<float, 8> drops{47, 94, 141, 188, 188, 141, 94, 47};
    for (size_t k = 0; k < 8; ++k)
        EXPECT_NEAR(chest.GetTeeth()[k]->GetPosition().y, drops[k], 0.5f) << "tooth " << k;
    const std::shared_ptr<ClipBase> copy = chest.GetChestScene()->FindObject("_root.ItemClipCopy");
    ASSERT_NE(copy, nullptr);
    const auto copyImage = std::dynamic_pointer_cast<TImageExRenderable>(copy->GetContent());
    const auto itemImage = std::dynamic_pointer_cast<TImageExRenderable>(
        chest.GetChestScene()->FindObject("_root.ItemClip")->GetContent());
    EXPECT_LT(copyImage->GetFader()->GetAlpha(), 0.1f);
    Run(0.55f);
    EXPECT_NEAR(itemImage->GetFader()->GetAlpha(), 0.0f, 0.05f) << "the item fades out over 0.5 s";
    EXPECT_NEAR(copyImage->GetFader()->GetAlpha(), 0.6f, 0.06f) << "its copy fades in over 1.0 s";
    EXPECT_GT(copy->GetTransform()->GetScale().x, 1.1f);
    WritePicture(OutputPath("riddle-open.png"));

    // The leave starts 6.0 s after the finish.
    ASSERT_TRUE(RunUntilBack());
    EXPECT_NEAR(mOpener->mCalls.size() > 1 ? mOpener->mCalls[1].time - finishedAt : 0.0f,
                TRiddleGame::kOpenChestTime + TGameBaseWidget::kScreenFadeTime, 0.05f);
    const std::vector<std::string> events = TakeStatsEvents();
    EXPECT_EQ(CountOf(events, "MinigameWon"), 1);
    EXPECT_EQ(profile->GetInt("FTRiddleGame", -1), 3);
}

// Every sample answer and the fixtures' ones, prepared 1,000 times with seeded shuffles: each column
// holds its answer letter, column 0 holds the first letter in all rows, no new
// riddle comes out solved, and a solved riddle has no wrong letters.
TEST_F(RiddleChestTest, EverySampleAnswerIsPreparedWithItsLetterInEveryColumn)
{
    UseNoProfile();
    for (const char* letter : {"D", "F", "G"}) {
        auto chest =
            std::make_shared<RiddleHostChest>(std::string("Riddle_") + letter, letter, &mApp.App(), false);
        ASSERT_EQ(chest->GetRiddles().size(), 4u) << letter;
        for (int riddle = 0; riddle < 4; ++riddle) {
            const std::wstring& answer = chest->GetRiddles()[size_t(riddle)].answer;
            SCOPED_TRACE(std::string(letter) + " " + std::to_string(riddle + 1));
            std::wstring different;
            for (const wchar_t c : answer)
                if (different.find(c) == std::wstring::npos)
                    different.push_back(c);
            EXPECT_GE(answer.size(), 4u);
            EXPECT_LE(answer.size(), 8u);
            EXPECT_GE(different.size(), 4u);
            chest->SetRiddleIndex(riddle);
            int faults = 0;
            for (unsigned seed = 0; seed < 1000 && faults == 0; ++seed) {
                RuntimeSrand(seed);
                chest->NewRiddle(true);
                faults += chest->IsSolved() ? 1 : 0;
                for (int i = 0; i < chest->GetAnswerLength(); ++i) {
                    bool holds = false;
                    for (int row = 0; row < TRiddleGame::kRows; ++row) {
                        holds = holds || chest->GetLetter(row, i) == answer[size_t(i)];
                        faults += i == 0 && chest->GetLetter(row, 0) != answer[0] ? 1 : 0;
                    }
                    faults += holds ? 0 : 1;
                }
            }
            EXPECT_EQ(faults, 0);
            chest->ShowLetters(answer);
            EXPECT_TRUE(chest->IsSolved());
            EXPECT_EQ(chest->WrongLetters(), L"");
        }
    }
}

// Riddle 3 of chest F is the four-letter answer: it stands on teeth 2 to 5.
TEST_F(RiddleChestTest, TheLetterButtonsCoverTheTeethAndOnlyTheAnswersTurningLettersTurn)
{
    UseProfile({"AncientChest"}, {{"FTRiddleGame", 2}});
    PushChestOpener("F");
    RiddleHostChest& chest = OpenChest();
    ASSERT_EQ(chest.GetAnswerLength(), 4);
    ASSERT_EQ(chest.AnswerOffset(), 2);
    const std::vector<std::shared_ptr<ButtonWidget>>& buttons = chest.GetLetterButtons();
    ASSERT_EQ(buttons.size(), 8u);
    for (int i = 0; i < 8; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(buttons[size_t(i)]->mId, TRiddleGame::kFirstLetterButton + i);
        EXPECT_EQ(int(buttons[size_t(i)]->mX), 256 + 64 * i);
        EXPECT_EQ(int(buttons[size_t(i)]->mY), 400);
        EXPECT_EQ(buttons[size_t(i)]->mWidth, 60);
        EXPECT_GT(buttons[size_t(i)]->mHeight, 0);
        EXPECT_FALSE(buttons[size_t(i)]->mVisible);
    }
    // The letters: the given one yellow, on the answer's teeth.
    const std::vector<sDrawnLetter> drawn = DrawnLetters(chest);
    ASSERT_EQ(drawn.size(), 4u);
    const auto tree = chest.GetChestScene()->GetObjectContentAs<Lume::TTransformTree>("_root.Answer");
    EXPECT_FLOAT_EQ(tree->GetPosition().x, 128.0f);
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(drawn[i].text, std::wstring(1, chest.GetLetter(0, int(i))));
        EXPECT_EQ(drawn[i].color, i == 0 ? kRiddleChestYellow : kRiddleChestWhite) << i;
        EXPECT_FLOAT_EQ(drawn[i].x, 64.0f * float(i) + 32.0f);
    }
    ASSERT_EQ(DrawnLetters(chest, "_root.AnswerShadow").size(), 4u);
    EXPECT_EQ(DrawnLetters(chest, "_root.AnswerShadow")[0].color, Color(0, 0, 0, 255));

    // Clicks through the window: teeth 0, 1, 6, 7 are outside the answer,
    // tooth 2 is the given letter; tooth 3 turns position 1.
    struct sCase {
        int tooth;
        int position; // -1: nothing turns
    };
    const sCase cases[] = {{0, -1}, {1, -1}, {6, -1}, {7, -1}, {2, -1}, {3, 1}, {5, 3}};
    for (const sCase& c : cases) {
        SCOPED_TRACE(c.tooth);
        const std::wstring before = chest.ShownLetters();
        const int switches = chest.Count(kRiddleChestSwitchSound);
        const wchar_t next = c.position > 0 ? chest.GetLetter(1, c.position) : 0;
        PressButton(*buttons[size_t(c.tooth)]);
        if (c.position < 0) {
            EXPECT_EQ(chest.ShownLetters(), before);
            EXPECT_EQ(chest.Count(kRiddleChestSwitchSound), switches);
        } else {
            EXPECT_EQ(chest.GetLetter(0, c.position), next);
            EXPECT_EQ(chest.Count(kRiddleChestSwitchSound), switches + 1);
            EXPECT_EQ(DrawnLetters(chest)[size_t(c.position)].text, std::wstring(1, next));
        }
        if (chest.IsBusy())
            return; // that click solved the riddle
    }
}

// The answer NOTEBOOK (riddle 2 of chest F) shown with m wrong letters.
struct sHintCase {
    const wchar_t* shown;
    int fixes;
};

class RiddleHintTest : public RiddleChestTest, public ::testing::WithParamInterface<sHintCase> {};

TEST_P(RiddleHintTest, TheHintFixesOneToThreeWrongLettersASecondAfterThePress)
{
    const sHintCase& c = GetParam();
    UseProfile({"AncientChest"}, {{"FTRiddleGame", 1}});
    PushChestOpener("F");
    RiddleHostChest& chest = OpenChest();
    ASSERT_EQ(chest.GetAnswer(), L"NOTEBOOK");
    chest.ShowLetters(c.shown);
    const size_t wrong = chest.WrongLetters().size();
    const int sparksBefore = chest.GetChestScene()->GetRoot()->GetChildCount();
    ASSERT_TRUE(chest.ShowHintNow());
    EXPECT_EQ(chest.GetChestScene()->GetRoot()->GetChildCount() - sparksBefore, c.fixes)
        << "one spark per fix";
    Run(TRiddleGame::kHintFixDelay - 0.05f);
    EXPECT_EQ(chest.ShownLetters(), c.shown) << "nothing fixed before 1.0 s";
    Run(0.1f);
    EXPECT_EQ(chest.WrongLetters().size(), wrong - size_t(c.fixes));
    int locked = 0;
    for (int p = 0; p < chest.GetAnswerLength(); ++p) {
        if (!chest.IsLocked(p))
            continue;
        ++locked;
        EXPECT_EQ(chest.GetLetter(0, p), chest.GetAnswer()[size_t(p)]);
        EXPECT_EQ(DrawnLetters(chest)[size_t(p)].color, kRiddleChestYellow);
        // A fixed position no longer turns.
        const int switches = chest.Count(kRiddleChestSwitchSound);
        if (!chest.IsBusy())
            PressButton(*chest.GetLetterButtons()[size_t(chest.AnswerOffset() + p)]);
        EXPECT_EQ(chest.Count(kRiddleChestSwitchSound), switches);
    }
    EXPECT_EQ(locked, c.fixes);
    EXPECT_EQ(chest.IsSolved(), wrong == size_t(c.fixes));
    EXPECT_EQ(chest.GetRiddleIndex(), wrong == size_t(c.fixes) ? 2 : 1) << "the last fix solves the riddle";
}

INSTANTIATE_TEST_SUITE_P(WrongLetters, RiddleHintTest,
                         ::testing::Values(sHintCase{L"NXTEBOOK", 1}, sHintCase{L"NXTEBOXK", 1},
                                           sHintCase{L"NXXEBOXK", 2}, sHintCase{L"NXXXBOXK", 2},
                                           sHintCase{L"NXXXXOXK", 3}, sHintCase{L"NXXXXXXK", 3},
                                           sHintCase{L"NXXXXXXX", 3}));

TEST_F(RiddleChestTest, TheHintIsRefusedWhileBusyAndItsSparkSpiralsToThirtyPixelsRight)
{
    UseProfile({"AncientChest"}, {{"FTRiddleGame", 1}});
    PushChestOpener("F");
    RiddleHostChest& chest = OpenChest();
    chest.ShowLetters(L"NOTEBOOX");
    const std::shared_ptr<ClipBase> root = chest.GetChestScene()->GetRoot();
    ASSERT_TRUE(chest.ShowHintNow());
    const std::shared_ptr<ClipBase> spark = root->GetChild(root->GetChildCount() - 1);
    ASSERT_TRUE(std::dynamic_pointer_cast<Lume::TParticleUpdatable>(spark->GetContent()));
    // The spark starts over the last tooth: (256 + 64 x 7 + 30, 400 + 27).
    const LumeVector2 start = spark->GetPosition();
    EXPECT_FLOAT_EQ(start.x, 256.0f + 64.0f * 7.0f + 30.0f);
    EXPECT_FLOAT_EQ(start.y, 427.0f);
    // The fix solves the riddle 1.0 s after the press; a second hint then is refused.
    Run(TRiddleGame::kHintFixDelay + 0.05f);
    EXPECT_EQ(chest.GetRiddleIndex(), 2);
    EXPECT_TRUE(chest.IsBusy());
    EXPECT_FALSE(chest.ShowHintNow());
    // Five half-circles at 40 px/s: pi x (10 + 15 + 20 + 25 + 25) / 40 s.
    Run(3.14159f * 95.0f / 40.0f);
    const LumeVector2 end = spark->GetPosition();
    EXPECT_NEAR(end.x - start.x, 30.0f, 0.5f);
    EXPECT_NEAR(end.y - start.y, 0.0f, 0.5f);
}

TEST_F(RiddleChestTest, ALateFixAfterAClickSolvedTheRiddleIsDropped)
{
    UseProfile({"AncientChest"}, {{"FTRiddleGame", 1}});
    PushChestOpener("F");
    RiddleHostChest& chest = OpenChest();
    // One wrong letter: the hint's fix is due in 1.0 s, but a click solves
    // the riddle first; the riddle counts once.
    chest.ShowLetters(L"NOTEBOOX");
    ASSERT_TRUE(chest.ShowHintNow());
    const int o = chest.AnswerOffset();
    for (int click = 0; click < 4 && chest.GetRiddleIndex() == 1; ++click)
        PressButton(*chest.GetLetterButtons()[size_t(o + 7)]);
    ASSERT_EQ(chest.GetRiddleIndex(), 2);
    TakeStatsEvents();
    Run(1.1f);
    EXPECT_EQ(chest.GetRiddleIndex(), 2) << "the fix came on a busy chest";
    EXPECT_EQ(CountOf(TakeStatsEvents(), "StageSolved"), 0);
}

TEST_F(RiddleChestTest, ReopenedAfterTwoRiddlesTheSignsAreLitAndTheLettersStayWithoutLocks)
{
    const std::shared_ptr<PlayerProfile> profile = UseProfile({"AncientChest"});
    PushChestOpener("D", false);
    RiddleHostChest& chest = OpenChest();
    for (int riddle = 1; riddle <= 2; ++riddle) {
        SolveThroughTheWindow(chest);
        ASSERT_EQ(chest.GetRiddleIndex(), riddle);
        ASSERT_TRUE(StepUntil([&] { return !chest.IsBusy(); }, 400));
    }
    // One fix on riddle 3, then the chest is left with its letters.
    chest.ShowLetters(L"ŻXXXXX");
    ASSERT_TRUE(chest.ShowHintNow());
    Run(1.1f);
    const std::wstring left = chest.ShownLetters();
    ASSERT_NE(left, L"ŻXXXXX");
    chest.Leave();
    ASSERT_TRUE(RunUntilBack());
    EXPECT_EQ(profile->GetInt("DTRiddleGame", -1), 2);

    chest.mParticles.clear();
    RiddleHostChest& again = OpenChest();
    ASSERT_EQ(&again, &chest);
    for (int n = 1; n <= 4; ++n) {
        SCOPED_TRACE(n);
        const std::shared_ptr<Lume::TFaderInf> sign = Sign(chest, n);
        ASSERT_NE(sign, nullptr);
        EXPECT_EQ(sign->IsFinished() && sign->GetAlpha() == 1.0f, n <= 2);
    }
    EXPECT_TRUE(chest.mParticles.empty()) << "lit at once, without particles";
    EXPECT_EQ(chest.GetRiddleIndex(), 2);
    EXPECT_EQ(chest.ShownLetters(), left);
    for (int p = 0; p < chest.GetAnswerLength(); ++p)
        EXPECT_FALSE(chest.IsLocked(p)) << p;
    EXPECT_EQ(TutorialShown(chest), L"") << "the tutorial was completed";
}

// A profile that completed the tutorial at one chest sees none at another;
// a new profile sees it at whichever chest it opens.
struct sTutorialCase {
    const char* letter;
    bool completedElsewhere;
};

class RiddleTutorialTest : public RiddleChestTest, public ::testing::WithParamInterface<sTutorialCase> {};

TEST_P(RiddleTutorialTest, TheTutorialIsSharedByTheThreeChests)
{
    const sTutorialCase& c = GetParam();
    if (c.completedElsewhere)
        UseProfile({"AncientChest"}, {{"DTRiddleGame", 1}});
    else
        UseProfile();
    PushChestOpener(c.letter);
    RiddleHostChest& chest = OpenChest();
    EXPECT_EQ(TutorialShown(chest), c.completedElsewhere ? L"" : mApp.GetString("ANCIENT_CHEST_TUTORIAL_1"));
}

INSTANTIATE_TEST_SUITE_P(Chests, RiddleTutorialTest,
                         ::testing::Values(sTutorialCase{"D", false}, sTutorialCase{"F", true},
                                           sTutorialCase{"G", true}, sTutorialCase{"G", false}));

TEST_F(RiddleChestTest, ASkipTellsTheLocationTrueOpensTheChestAndCountsAsNotWon)
{
    const std::shared_ptr<PlayerProfile> profile = UseProfile({"AncientChest"});
    PushChestOpener("G");
    RiddleHostChest& chest = OpenChest();
    TakeStatsEvents();
    chest.SkipGame();
    EXPECT_EQ(CallsWithArguments(), std::vector<std::string>{"finish 1"});
    EXPECT_TRUE(chest.IsBusy());
    Run(TRiddleGame::kTeethMoveTime + 0.1f);
    EXPECT_NEAR(chest.GetTeeth()[3]->GetPosition().y, 188.0f, 0.5f);
    ASSERT_TRUE(RunUntilBack());
    const std::vector<std::string> events = TakeStatsEvents();
    EXPECT_EQ(CountOf(events, "MinigameWon"), 0);
    EXPECT_EQ(CountOf(events, "MinigameLeft"), 1);
    EXPECT_FALSE(chest.IsWon());
    EXPECT_EQ(profile->GetInt("GTRiddleGame", -1), 0);
}

// Chests with bad texts (the chest "X" has no text file: the test sets its
// texts) or a scene without the item: each opens, shows what it can, and the
// skip still opens the teeth and leaves.
struct sBadCase {
    const char* name;
    std::vector<std::wstring> answers;
    int stored;
    size_t riddles;
    int shownRiddle;
    const wchar_t* question;
    bool removeItem;
};

class RiddleBadDataTest : public RiddleChestTest, public ::testing::WithParamInterface<sBadCase> {};

TEST_P(RiddleBadDataTest, BadTextsAndAMissingItemAreHandledWithoutACrash)
{
    const sBadCase& c = GetParam();
    for (int n = 1; n <= 4; ++n) {
        const bool given = size_t(n) <= c.answers.size();
        mApp.SetString("QUEST_X_" + std::to_string(n), given ? L"Question " + std::to_wstring(n) : L"");
        mApp.SetString("ANSWER_X_" + std::to_string(n), given ? c.answers[size_t(n - 1)] : L"");
    }
    UseProfile({"AncientChest"}, {{"XTRiddleGame", c.stored}});
    PushOpener([this](MinigameOpener& opener) {
        auto chest = std::make_shared<RiddleHostChest>("Riddle_X", "X", &mApp.App(), true);
        chest->SetImage(mApp.FadeImage());
        chest->SetFinishCallback([&opener](bool won) { opener.IntRecorder("finish")(won ? 1 : 0); });
        return chest;
    });
    PressLaunch();
    ASSERT_TRUE(StepUntil([&] { return Chest() != nullptr && mApp.mScreens.back().get() == Chest(); }));
    Run(1.0f);
    RiddleHostChest& chest = *Chest();
    EXPECT_EQ(chest.GetRiddles().size(), c.riddles);
    EXPECT_EQ(chest.GetRiddleIndex(), c.shownRiddle);
    EXPECT_EQ(chest.GetQuestion(), c.question);
    if (c.riddles > 0) {
        EXPECT_FALSE(chest.IsSolved());
        EXPECT_TRUE(chest.ShowHintNow());
    }
    // The chest "X" has no scene of its own: it is given chest F's.
    Scene& scene = *chest.GetChestScene();
    scene.Clear();
    scene.Load("properties\\SceneRiddle_F.xml");
    chest.AddTeeth();
    if (c.removeItem)
        scene.RemoveObject("_root.ItemClip");
    chest.SkipGame();
    EXPECT_EQ(CallsWithArguments(), std::vector<std::string>{"finish 1"});
    Run(TRiddleGame::kTeethMoveTime + 1.0f);
    EXPECT_NEAR(chest.GetTeeth()[0]->GetPosition().y, 47.0f, 0.5f) << "the teeth open";
    EXPECT_EQ(scene.FindObject("_root.ItemClipCopy") != nullptr, !c.removeItem);
    ASSERT_TRUE(RunUntilBack());
}

INSTANTIATE_TEST_SUITE_P(
    Chests, RiddleBadDataTest,
    ::testing::Values(
        sBadCase{"ThreeRiddlesStoredSeven", {L"GATE", L"LABEL", L"TORCH"}, 7, 3, 2, L"Question 3", false},
        sBadCase{"TwoDifferentLetters", {L"ABBA"}, 0, 1, 0, L"Question 1", false},
        sBadCase{
            "EmptyAndNineLetterAnswersSkipped", {L"", L"LANTERNSS", L"LAMP"}, 0, 1, 0, L"Question 3", false},
        sBadCase{"NoRiddles", {}, 0, 0, 0, L"", false},
        sBadCase{"SceneWithoutTheItem", {L"GATE"}, 0, 1, 0, L"Question 1", true}),
    [](const ::testing::TestParamInfo<sBadCase>& info) { return std::string(info.param.name); });

} // namespace
} // namespace Lume::Testing
