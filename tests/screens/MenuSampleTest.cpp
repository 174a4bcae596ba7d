// The sample menu bar scene, "properties\Menu.xml", read from the built data
// set as a game screen reads it: every clip the bar looks up is there, the
// bar's pictures and texts resolve, and nothing is logged.
#include "clips/Clip.h"
#include "clips/Scene.h"
#include "game/GameTestSupport.h"
#include "game/GamesBase.h"
#include "platform/Folders.h"
#include "support/CapturedLog.h"
#include "resources/PakInterface.h"
#include "resources/PropertiesParser.h"
#include "resources/ResourceManager.h"
#include "scene/ImageExRenderable.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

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

} // namespace
} // namespace Lume::Testing
