// The cutscene as a screen on the stack: the opening fade, the end with and
// without the closing fade and callback, an unreadable file, and leaving.
#include "cutscenes/CutsceneTestSupport.h"

#include "clips/Clip.h"
#include "clips/Scene.h"
#include "objects/ActiveObject.h"
#include "platform/Folders.h"
#include "platform/HeadlessBackend.h"
#include "platform/HeadlessWindow.h"
#include "scene/Fader.h"
#include "sound/MusicInterface.h"

#include <filesystem>

#include <fstream>

namespace Lume::Testing {
namespace {

// Writes down the play-lists asked for.
class CutscenePlayListLog : public MusicInterface {
public:
    // Keeps the names in the order they were asked for.
    void SelectPlayList(const std::string& name) override { mSelected.push_back(name); }
    std::vector<std::string> mSelected;
};

// Runs cutscenes as screens of the test application, so that time passes through its steps. A step
// is a hundredth of a second: the three-frame file lasts 6 s, or 600 steps.
class CutscenePlayerTest : public CutsceneTest {
protected:
    // A file of frames lasting 2, 3 and 1 s, written into the test folder.
    std::string WriteThreeFrames()
    {
        const std::string path = (mEnvironment.Path() / "three.xml").string();
        std::ofstream(path) << "<cutscene><frame time=\"2\"/><frame time=\"3\"/><frame time=\"1\"/></cutscene>";
        return path;
    }

    // Fade and callback are set before the push because the push already reads and starts the
    // cutscene. A file that can't be read has shown its message box by the time this returns.
    std::shared_ptr<Cutscene> PushCutscene(const std::string& path, bool fade, bool withCallback)
    {
        auto cutscene = std::make_shared<Cutscene>(&mApp, path);
        cutscene->SetUseFade(fade);
        if (withCallback)
            cutscene->SetOnFinished([this] { mCallbackSteps.push_back(mApp.mSteps); });
        mApp.PushScreen(cutscene, false);
        return cutscene;
    }

    // Counts exact entries. The end of a cutscene logs "remove later", while leaving it early logs
    // "pop later".
    int ScreenLogCount(const std::string& entry) const
    {
        return int(std::count(mApp.mScreenLog.begin(), mApp.mScreenLog.end(), entry));
    }

    // The application's step count at each run of the callback: its size tells how often the
    // callback ran, its values when.
    std::vector<long> mCallbackSteps;
};

TEST_F(CutscenePlayerTest, AddedWithTheFadeItUncoversSelectsThePlayListOfItsNameAndTakesTheBarsButtons)
{
    auto music = std::make_unique<CutscenePlayListLog>();
    // The application takes over the object on the next line; the reference keeps it within reach
    // of the test.
    CutscenePlayListLog& playLists = *music;
    mApp.mpMusic = std::move(music);
    const std::string path = (mEnvironment.Path() / "Demo.xml").string();
    std::ofstream(path) << "<cutscene><frame time=\"2\"/></cutscene>";
    auto cutscene = PushCutscene(path, true, true);

    // The play-list's name is the file's name without folder and extension.
    EXPECT_EQ(playLists.mSelected, std::vector<std::string>{"Demo"});
    const RecordingMenu* bar = BarOf(*cutscene);
    ASSERT_NE(bar, nullptr);
    // After the game screen's own start-up calls.
    ASSERT_GE(bar->mCalls.size(), 2u);
    EXPECT_EQ(std::vector<std::string>(bar->mCalls.end() - 2, bar->mCalls.end()),
              (std::vector<std::string>{"RemoveButtons", "DisableButtons 1"}));
    // Black when added, clear 0.4 s later.
    ASSERT_TRUE(cutscene->GetScreenFader());
    // Steps are counted from the push, so the loop takes the differences: 20, 19 and 3. The fade
    // lasts 40 steps, which gives 1 - 20 / 40 = 0.5 and 1 - 39 / 40 = 0.025. The tolerance of 0.03
    // is a little more than one step's change.
    const struct {
        int steps;
        float alpha;
    } marks[] = {{0, 1.0f}, {20, 0.5f}, {39, 0.025f}, {42, 0.0f}};
    int taken = 0;
    for (const auto& mark : marks) {
        mApp.Step(mark.steps - taken);
        taken = mark.steps;
        EXPECT_NEAR(cutscene->GetScreenFader()->GetAlpha(), mark.alpha, 0.03f) << mark.steps;
    }
}

TEST_F(CutscenePlayerTest, WithTheFadeTheCallbackRunsAfterTheClosingFadeThenTheScreenGoesOnce)
{
    auto cutscene = PushCutscene(WriteThreeFrames(), true, true);
    EXPECT_TRUE(cutscene->IsPlaying());
    EXPECT_EQ(cutscene->GetCurrentFrame(), 0);
    long finishedAt = -1;
    for (int i = 0; i < 800; ++i) {
        mApp.Step();
        // Notes just the first step at which the cutscene no longer plays.
        if (finishedAt < 0 && !cutscene->IsPlaying())
            finishedAt = mApp.mSteps;
    }
    EXPECT_NEAR(double(finishedAt), 600.0, 3.0);
    // The last frame stays shown through the closing fade.
    EXPECT_EQ(cutscene->GetCurrentFrame(), 2);
    ASSERT_EQ(mCallbackSteps.size(), 1u);
    // The callback waits for the closing fade of 0.4 s, 40 steps.
    EXPECT_NEAR(double(mCallbackSteps[0] - finishedAt), 40.0, 3.0);
    EXPECT_EQ(ScreenLogCount("remove later"), 1);
}

TEST_F(CutscenePlayerTest, WithoutTheFadeTheCallbackRunsAtTheEndAndNothingIsRemoved)
{
    auto cutscene = PushCutscene(WriteThreeFrames(), false, true);
    // Runs 100 steps past the end, so that a second callback or a late removal would show.
    for (int i = 0; i < 700; ++i)
        mApp.Step();
    ASSERT_EQ(mCallbackSteps.size(), 1u);
    EXPECT_NEAR(double(mCallbackSteps[0]), 600.0, 3.0);
    EXPECT_EQ(ScreenLogCount("remove later"), 0);
}

TEST_F(CutscenePlayerTest, WithoutTheFadeOrACallbackTheScreenIsRemovedAtTheEnd)
{
    auto cutscene = PushCutscene(WriteThreeFrames(), false, false);
    // 590 steps, then 20 more, enclose the end at 600: nothing may be removed before it, and the
    // removal must follow it.
    for (int i = 0; i < 590; ++i)
        mApp.Step();
    EXPECT_EQ(ScreenLogCount("remove later"), 0);
    for (int i = 0; i < 20; ++i)
        mApp.Step();
    EXPECT_EQ(ScreenLogCount("remove later"), 1);
}

TEST_F(CutscenePlayerTest, AnUnreadableFileShowsTheBoxAndFinishesAtOnce)
{
    const std::string missing = (mEnvironment.Path() / "missing.xml").string();
    auto cutscene = PushCutscene(missing, true, true);
    const auto& boxes = mApp.mBackend->MessageBoxLog();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "Błąd parsowania xml");
    EXPECT_EQ(boxes[0].caption, "Błąd");
    EXPECT_TRUE(LogHas("Błąd parsowania xml 'Nie mozna otworzyc pliku '" + missing + "''"));
    EXPECT_FALSE(cutscene->IsPlaying());
    // The callback does not run within the push itself; it waits for the steps that follow.
    EXPECT_TRUE(mCallbackSteps.empty());
    for (int i = 0; i < 3; ++i)
        mApp.Step();
    ASSERT_EQ(mCallbackSteps.size(), 1u);
    // Although the fade is on, nothing was shown that would have to fade out, so the callback
    // comes within two steps, not after 40.
    EXPECT_LE(mCallbackSteps[0], 2);
}

TEST_F(CutscenePlayerTest, LeavingPopsTheScreenAfterTheFadeWithoutTheCallback)
{
    auto cutscene = PushCutscene(WriteThreeFrames(), true, true);
    // Past the opening fade and still inside the first frame of 2 s.
    for (int i = 0; i < 100; ++i)
        mApp.Step();
    cutscene->Leave();
    // Not before the screen is dark.
    for (int i = 0; i < 30; ++i)
        mApp.Step();
    EXPECT_EQ(ScreenLogCount("pop later"), 0);
    // 30 steps fall short of the 40-step fade and 60 go beyond it, so the pop has to come in
    // between.
    for (int i = 0; i < 30; ++i)
        mApp.Step();
    EXPECT_EQ(ScreenLogCount("pop later"), 1);
    EXPECT_TRUE(mCallbackSteps.empty());
}

TEST_F(CutscenePlayerTest, TheSkipButtonComesFromTheSceneFileAndEndsTheCutscene)
{
    // The player's scene file, read from the current folder as in the game.
    std::filesystem::create_directories(mEnvironment.Path() / "properties");
    std::ofstream(mEnvironment.Path() / "properties" / "SceneCutscene.xml")
        << "<scene name=\"SceneCutscene\"><root><clip name=\"Skip\" transx=\"900\" transy=\"700\">"
           "<clip name=\"skipBtnPress\" visible=\"0\"/></clip></root><variables>"
           "<struct name=\"SkipDef\" Width=\"100\" Height=\"40\"/></variables></scene>";
    // The scene file is looked for in the current folder during the push, so the folder is changed
    // around that one call and put back for the tests that follow.
    const std::string previous = Platform::CurrentFolder();
    ASSERT_TRUE(Platform::ChangeFolder(mEnvironment.Path().string()));
    auto cutscene = PushCutscene(WriteThreeFrames(), true, true);
    Platform::ChangeFolder(previous);

    const auto& objects = cutscene->GetSkipSubGame().mObjects;
    ASSERT_EQ(objects.size(), 1u);
    EXPECT_EQ(objects[0]->GetName(), "Skip");
    // The path names the parent clip, so the button's own clip is "_root.Skip". Its width below
    // comes from the struct named after it, SkipDef.
    EXPECT_EQ(objects[0]->GetClipPath(), "_root");
    EXPECT_EQ(objects[0]->GetWidth(), 100);
    EXPECT_EQ(cutscene->GetCurrentSubGame(), &cutscene->GetSkipSubGame());
    EXPECT_FLOAT_EQ(cutscene->GetTimer("Cutscene"), 0.0f);
    // Long enough for the opening fade to end, while the first frame of 2 s is still shown.
    for (int i = 0; i < 150; ++i)
        mApp.Step();
    EXPECT_EQ(objects[0]->msStateClip, "_root.Skip.skipBtnPress");
    const auto pressed = std::dynamic_pointer_cast<Clip>(
        cutscene->GetSkipSubGame().mScene->FindObject("_root.Skip.skipBtnPress"));
    ASSERT_TRUE(pressed);
    EXPECT_FALSE(pressed->IsVisible());
    // A press on the button: the pressed picture shows, the button goes inactive and the cutscene ends.
    mApp.Window().InjectMouseMove(900, 700);
    // At the clip's transx and transy, where the pointer was moved just before. The step after it
    // handles the press.
    mApp.Window().InjectMouseButton(Platform::MouseButton::Left, true, 900, 700);
    mApp.Step();
    EXPECT_TRUE(pressed->IsVisible());
    EXPECT_FALSE(objects[0]->IsActive());
    EXPECT_FALSE(cutscene->IsPlaying());
    // Released after the checks, which shows that the press alone ends the cutscene.
    mApp.Window().InjectMouseButton(Platform::MouseButton::Left, false, 900, 700);
    // The shown frame stays through the closing fade, also when its time runs out.
    for (int i = 0; i < 100; ++i)
        mApp.Step();
    // By now about 250 steps have passed and the first frame's time ended at 200, so a cutscene
    // still running would be at frame 1.
    EXPECT_EQ(cutscene->GetCurrentFrame(), 0);
    EXPECT_EQ(mCallbackSteps.size(), 1u);
    EXPECT_EQ(ScreenLogCount("remove later"), 1);
}

} // namespace
} // namespace Lume::Testing
