// The sample menu bar scene, "properties\Menu.xml", read from the built data
// set as a game screen reads it: every clip the bar looks up is there, the
// bar's pictures and texts resolve, nothing is logged, and its pictures keep
// their places in the bar.
#include "app/GameScreenSize.h"
#include "clips/Clip.h"
#include "clips/Scene.h"
#include "game/GameTestSupport.h"
#include "game/GamesBase.h"
#include "platform/Folders.h"
#include "resources/PakInterface.h"
#include "resources/PropertiesParser.h"
#include "resources/ResourceManager.h"
#include "scene/ImageExRenderable.h"
#include "screens/SceneBoxes.h"
#include "support/CapturedLog.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace Lume::Testing {
namespace {

class MenuSampleScreen : public GamesBase {
public:
    explicit MenuSampleScreen(LumeAppBase* app) : GamesBase(app) {}
    void Start() override {}
    void Leave() override {}
};

class MenuSampleTest : public GameTest {
protected:
    void SetUp() override
    {
        mPreviousFolder = Platform::CurrentFolder();
        ASSERT_TRUE(Platform::ChangeFolder(LUME_SAMPLE_DATA_DIR));
        ASSERT_TRUE(mArchives.AddPakFile("2dGame\\data\\Game.pak", "..\\2DGAME\\DATA\\GAME\\"));
        ASSERT_TRUE(mArchives.AddPakFile("Properties.pak", "properties\\"));
        ResourceManager& resources = *mApp.mpResourceManager;
        // The manifests and groups the game itself reads before any bar is shown:
        // the main menu's trophy room shows the bar too.
        for (const char* manifest : {"properties\\KesaTovi_res.xml", "properties\\2DGame_res2.xml"})
            ASSERT_TRUE(resources.ParseResourcesFile(manifest)) << resources.GetErrorText();
        for (const char* group : {"Init", "CommonGame"})
            ASSERT_TRUE(resources.LoadResources(group)) << group << ": " << resources.GetErrorText();
        PropertiesParser texts(&mApp);
        ASSERT_TRUE(texts.ParseFile("properties\\localized\\Common.xml"));
    }
    void TearDown() override { Platform::ChangeFolder(mPreviousFolder); }

    std::string mPreviousFolder;
    PakInterface mArchives;
};

TEST_F(MenuSampleTest, LoadsWithEveryClipTheBarNames)
{
    MenuSampleScreen owner(&mApp);
    CapturedLog log;
    const std::shared_ptr<Scene> scene = Scene::Create();
    scene->SetOwner(&owner);
    ASSERT_TRUE(scene->Load("properties\\Menu.xml"));
    EXPECT_TRUE(log.Lines().empty()) << log.Lines().front();

    const char* const clips[] = {
        // The modes, the animations between them, the timer bar.
        "_root.I", "_root.E", "_root.S", "_root.II", "_root.IE", "_root.IS", "_root.EI", "_root.EE",
        "_root.ES", "_root.SI", "_root.SE", "_root.SS", "_root.C", "_root.RC", "_root.Progress",
        // The places of the buttons.
        "_root.Note", "_root.Reset", "_root.Hint", "_root.Question", "_root.ExMin", "_root.ExMin.Button",
        "_root.MinigameEndButt.ButtonClip", "_root.MinigameEndButt.ButtonClip.Button",
        "_root.MinigameEndButt.ButtonClip.FinishText", "_root.MinigameEndButt.ButtonClip.SkipText",
        "_root.Menu", "_root.continue", "_root.exit", "_root.settings", "_root.YESNO",
        "_root.YESNO.YES_CLIP.YesBtn", "_root.YESNO.NO_CLIP.NoBtn",
        // The pause menu's pictures.
        "_root.MenuSquare", "_root.MenuImg", "_root.continueIm", "_root.settingsIm", "_root.exitIm",
        // The notebook icon, the compass, the trophy pop-up, the particles.
        "_root.NoteOpen", "_root.NoteClosed", "_root.NoteFader", "_root.Compass", "_root.Trophy",
        "_root.Trophy.Frame1", "_root.Trophy.TrophyName", "_root.ControlFader", "_root.ObsParticleA",
        "_root.ObsParticleB"};
    for (const char* path : clips)
        EXPECT_NE(scene->FindObject(path), nullptr) << path;

    // The animated ones are image renderables with several cells that play once.
    for (const char* path :
         {"_root.II", "_root.IE", "_root.IS", "_root.EI", "_root.EE", "_root.ES", "_root.SI", "_root.SE",
          "_root.SS", "_root.C", "_root.RC", "_root.NoteOpen", "_root.NoteClosed"}) {
        SCOPED_TRACE(path);
        const std::shared_ptr<ClipBase> clip = scene->FindObject(path);
        ASSERT_NE(clip, nullptr);
        const auto image = std::dynamic_pointer_cast<Lume::TImageExRenderable>(clip->GetContent());
        ASSERT_NE(image, nullptr);
        EXPECT_EQ(image->miCellCount, 4);
        EXPECT_GT(image->mImage->GetAnimCel(100000), 0);
    }
    // The timer bar keeps 190 pixels at its start and 110 at its end out of the fill.
    const auto progress = std::dynamic_pointer_cast<Lume::TImageExRenderable>(
        scene->FindObject("_root.Progress")->GetContent());
    ASSERT_NE(progress, nullptr);
    EXPECT_GT(progress->miCellWidth, 300);

    // Only the bar of mode 0 shows at first; the menu, question and pop-up wait hidden.
    const auto visible = [&](const char* path) {
        const auto clip = std::dynamic_pointer_cast<Clip>(scene->FindObject(path));
        return clip != nullptr && clip->IsVisible();
    };
    EXPECT_TRUE(visible("_root.I"));
    for (const char* path : {"_root.E", "_root.S", "_root.YESNO", "_root.Trophy", "_root.MenuImg",
                             "_root.continueIm", "_root.ExMin", "_root.NoteFader"})
        EXPECT_FALSE(visible(path)) << path;

    const sVar* tutorial = scene->FindVariable("TrophyTutorial");
    ASSERT_NE(tutorial, nullptr);
    EXPECT_EQ(tutorial->mValue, mApp.GetString("MENU_TROPHY_TUTORIAL"));
    EXPECT_FALSE(tutorial->mValue.empty());

    // The buttons' tooltips and sounds.
    for (const char* id : {"COMMON_NOTE", "COMMON_TROPHIES", "COMMON_QUESTION", "COMMON_MENU"})
        EXPECT_FALSE(mApp.GetString(id).empty()) << id;
    for (const char* id : {"SND_COMMON_MENUCLICK", "SND_COMMON_GUI_OVER"})
        EXPECT_GE(mApp.mpResourceManager->GetSound(id), 0) << id;
}

struct BarPicture {
    std::string path;
    ScreenBox box;
};

// Every picture of the scene, shown or hidden, where it would draw.
std::vector<BarPicture> PicturesOf(const ClipBase& clip)
{
    std::vector<BarPicture> pictures;
    const std::function<void(const ClipBase&)> walk = [&](const ClipBase& node) {
        if (const std::optional<ScreenBox> box = PictureBox(node))
            pictures.push_back({node.GetPath(), *box});
        for (int i = 0; i < node.GetChildCount(); ++i)
            walk(*node.GetChild(i));
    };
    walk(clip);
    return pictures;
}

bool Under(const std::string& path, const std::string& clip)
{
    return path == clip || path.rfind(clip + ".", 0) == 0;
}

TEST_F(MenuSampleTest, TheTorchAndTheHintTextHavePlacesOfTheirOwn)
{
    MenuSampleScreen owner(&mApp);
    const std::shared_ptr<Scene> scene = Scene::Create();
    scene->SetOwner(&owner);
    ASSERT_TRUE(scene->Load("properties\\Menu.xml"));
    // A minigame's end button rises 54 pixels into the bar.
    scene->FindObject("_root.MinigameEndButt")->Translate(0.0f, -54.0f);
    const std::vector<BarPicture> pictures = PicturesOf(*scene->GetRoot());

    // The torch lies in the bar clear of the bar's other pictures: the
    // buttons, the compass and its ring, the wheels, the notebook's glow, the
    // timer and the minigames' buttons, each shown in some mode beside it. The
    // bars of the modes and the animations between them are the bar itself,
    // as wide as the screen.
    const std::optional<ScreenBox> bar = PictureBox(*scene->FindObject("_root.I"));
    const std::optional<ScreenBox> torch = PictureBox(*scene->FindObject("_root.Torch"));
    ASSERT_TRUE(bar && torch);
    EXPECT_TRUE(torch->Within(*bar)) << "the torch at " << torch->Describe() << ", the bar at "
                                     << bar->Describe();
    std::size_t others = 0;
    for (const BarPicture& picture : pictures) {
        if (picture.path == "_root.Torch" || !picture.box.Overlaps(*bar) ||
            picture.box.right - picture.box.left >= bar->right - bar->left)
            continue;
        ++others;
        EXPECT_FALSE(torch->Overlaps(picture.box)) << "the torch at " << torch->Describe() << " covers "
                                                   << picture.path << " at " << picture.box.Describe();
    }
    EXPECT_GT(others, 15u);

    // The hint text stands under the compass: its picture, its glow and the
    // ring of its recharge segments.
    std::optional<ScreenBox> compass;
    for (const BarPicture& picture : pictures)
        if (Under(picture.path, "_root.Compass") || Under(picture.path, "_root.CompassIm"))
            compass = compass ? compass->Joined(picture.box) : picture.box;
    const std::optional<ScreenBox> text = TextBox(*scene->FindObject("_root.HintText"));
    ASSERT_TRUE(compass && text);
    const std::string where = "the text at " + text->Describe() + ", the compass at " + compass->Describe();
    EXPECT_GE(text->top, compass->bottom) << where;
    const float middle = (text->left + text->right) / 2.0f;
    EXPECT_NEAR(middle, (compass->left + compass->right) / 2.0f, 2.0f) << where;
    EXPECT_LE(text->bottom, float(kGameScreenHeight)) << where;
}

} // namespace
} // namespace Lume::Testing
