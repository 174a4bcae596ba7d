// The readers of the lower layers that read scene files once the scene layer
// installs itself: the application's variables and the music play-lists.
#include "clips/SceneFileServices.h"

#include "support/AppTestSupport.h"
#include "clips/ClipBase.h"
#include "clips/Scene.h"
#include "platform/Folders.h"
#include "support/CapturedLog.h"
#include "sound/AudiereMusicInterface.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace {

// Runs the tests inside the sample data folder, because the names they load are relative. The two
// readers are set through free functions rather than on mApp, so they outlast a test unless
// TearDown clears them.
class SceneFileServicesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Must be taken before the change of folder, or TearDown would have nothing to go back to.
        mPreviousFolder = Lume::Platform::CurrentFolder();
        ASSERT_TRUE(Lume::Platform::ChangeFolder(LUME_SAMPLE_DATA_DIR));
        Lume::InstallSceneFileServices();
    }
    void TearDown() override
    {
        Lume::SetVariablesFileReader({});
        Lume::SetPlayListFileReader({});
        Lume::Platform::ChangeFolder(mPreviousFolder);
    }

    std::string mPreviousFolder;
    // Members are built in this order and destroyed in reverse, so the environment is there for
    // the whole life of mApp.
    Lume::Testing::AppTestEnvironment mEnvironment{"scene-services"};
    Lume::Testing::TestApp mApp;
    Lume::Testing::CapturedLog mLog;
};

TEST_F(SceneFileServicesTest, VariablesComeFromTheNamedFile)
{
    // COMBO_LENGTH is 1 before a file is read and 3 in PointsMap, so the value tells which of the
    // two is in force.
    EXPECT_EQ(mApp.GetVariableInt("COMBO_LENGTH"), 1);
    mApp.LoadVariables("NoSuchFile");
    EXPECT_EQ(mApp.GetVariableInt("COMBO_LENGTH"), 1);

    mApp.LoadVariables("PointsMap");
    const struct {
        const char* name;
        int value;
    } points[] = {
        {"OBSERVABLE_REVEALED", 100},  {"CHILD_TRACE_REVEALED", 50}, {"COMBO_LENGTH", 3},
        {"COMBO_DIVIDER", 2},          {"COMBO_POINTS", 25},         {"CORRECT_ACTION_POINTS", 10},
        {"TWO_MATCHING_ELEMENTS", 100}, {"HIDDEN_MATCHING_ELEMENTS", 100},
    };
    for (const auto& point : points)
        EXPECT_EQ(mApp.GetVariableInt(point.name), point.value) << point.name;
    // An unknown name gives -66, which keeps it apart from a variable that reads as 0.
    EXPECT_EQ(mApp.GetVariableInt("NOT_A_POINT"), -66);
    // The failed load of NoSuchFile above is covered too: it logs nothing. front() is evaluated
    // only when the check fails, so it is not called on an empty list.
    EXPECT_TRUE(mLog.Lines().empty()) << mLog.Lines().front();

    // A missing file keeps what was read.
    mApp.LoadVariables("NoSuchFile");
    EXPECT_EQ(mApp.GetVariableInt("COMBO_LENGTH"), 3);
}

TEST_F(SceneFileServicesTest, VariablesReadAsDecimalIntegers)
{
    const std::filesystem::path folder = mEnvironment.Path() / "work";
    std::filesystem::create_directories(folder / "properties");
    // The stream is a temporary, closed at the end of this statement, so the text is on disk
    // before LoadVariables opens it.
    std::ofstream(folder / "properties" / "Odd.xml") << "<scene><root/><variables>"
                                                        "<var name=\"HEX\" value=\"0x10\"/>"
                                                        "<var name=\"NEG\" value=\" -12\"/>"
                                                        "</variables></scene>";
    ASSERT_TRUE(Lume::Platform::ChangeFolder(folder.string()));
    mApp.LoadVariables("Odd");
    // Decimal reading stops at the x, leaving 0 rather than 16. The leading space of " -12" is
    // skipped.
    EXPECT_EQ(mApp.GetVariableInt("HEX"), 0);
    EXPECT_EQ(mApp.GetVariableInt("NEG"), -12);
}

TEST_F(SceneFileServicesTest, WithoutTheServicesNothingIsReadAndALineIsLogged)
{
    // Undoes what SetUp installed, leaving both loads without a reader.
    Lume::SetVariablesFileReader({});
    Lume::SetPlayListFileReader({});
    mApp.LoadVariables("PointsMap");
    EXPECT_EQ(mApp.GetVariableInt("COMBO_LENGTH"), 1);
    Lume::AudiereMusicInterface player(nullptr);
    player.LoadPlayLists("properties\\SetList.xml");
    EXPECT_EQ(player.FindPlayList("TMenuScreen"), nullptr);
    // Two loads were tried, and two lines are expected in total.
    EXPECT_EQ(mLog.Lines().size(), 2u);
}

TEST_F(SceneFileServicesTest, PlayListsComeFromTheSetList)
{
    Lume::AudiereMusicInterface player(nullptr);
    player.LoadPlayLists("properties\\SetList.xml");
    const Lume::PlayList* menu = player.FindPlayList("TMenuScreen");
    ASSERT_NE(menu, nullptr);
    EXPECT_FALSE(menu->mShuffle);
    EXPECT_TRUE(menu->mFade);

    player.LoadPlayLists("properties\\NoSuchList.xml");
    // A list that can't be opened leaves the earlier play-lists in place.
    EXPECT_NE(player.FindPlayList("TMenuScreen"), nullptr);

    // The positions of the song clips are the plays.
    const std::shared_ptr<Scene> scene = Scene::Create();
    // The same file is read again as an ordinary scene, where the play-list is a clip under _root
    // and the song its child.
    ASSERT_TRUE(scene->Load("properties\\SetList.xml"));
    const std::shared_ptr<ClipBase> song = scene->FindObject("_root.TMenuScreen.MUSIC_THEME_A");
    ASSERT_NE(song, nullptr);
    EXPECT_EQ(song->GetPosition().x, 1.0f);
    EXPECT_EQ(song->GetPosition().y, 2.0f);
}

} // namespace
