// The game's start-up road on a copy of the sample data, headless and on the
// fake clock: the first screen, the texts and archives after Init, the title
// screen, the music and the loading thread after the splashes, the values the
// loading hands the game layers, the main menu, a loading screen over a game
// screen (also when the screen asks for its group on arrival), and the cursor
// choice a profile brings. The splash, the title screen and the main menu are
// drawn into startup-*.png in the build tree.
#include "app/AppGlobals.h"
#include "common/HostPath.h"
#include "common/PathUtils.h"
#include "app/game/GameAppTestSupport.h"
#include "cutscenes/Cutscene.h"
#include "game/ChangeLocationPtr.h"
#include "game/GameProfileHost.h"
#include "game/GamesBase.h"
#include "game/Highlighting.h"
#include "game/Hint.h"
#include "game/MenuInterface.h"
#include "game/MinigamePointer.h"
#include "game/ResourceNames.h"
#include "graphics/Graphics.h"
#include "graphics/MemoryImage.h"
#include "objects/ActiveObject.h"
#include "objects/HiddenObjectsList.h"
#include "objects/Inventory.h"
#include "objects/NotebookInfo.h"
#include "platform/Folders.h"
#include "platform/HeadlessWindow.h"
#include "platform/KeyCodes.h"
#include "platform/Message.h"
#include "platform/PngWriter.h"
#include "profiles/PlayerProfile.h"
#include "profiles/ProfileFiles.h"
#include "profiles/ProfileHost.h"
#include "resources/PakInterface.h"
#include "resources/ResourceGroups.h"
#include "resources/ResourceIds.h"
#include "resources/ResourceManager.h"
#include "screens/MenuScreen.h"
#include "screens/MenuWidget.h"
#include "screens/ScreenMakers.h"
#include "screens/SettingsDialog.h"
#include "screens/SplashScreen.h"
#include "screens/TitleScreen.h"
#include "sound/AudiereMusicInterface.h"
#include "sound/Mixer.h"
#include "widgets/Checkbox.h"
#include "widgets/WidgetManager.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace Lume::Testing {
namespace {

namespace fs = std::filesystem;
using Strings = std::vector<std::string>;

// The music player of the game, with the play-list calls written down.
class StartupMusic : public AudiereMusicInterface {
public:
    using AudiereMusicInterface::AudiereMusicInterface;
    // The overrides of this class write their line first and then call the real player, so the log
    // is in call order and the music runs as it does in the game.
    void LoadPlayLists(const std::string& fileName) override
    {
        mCalls.push_back("load " + fileName);
        AudiereMusicInterface::LoadPlayLists(fileName);
    }
    void SelectPlayList(const std::string& name) override
    {
        mCalls.push_back("select " + name);
        AudiereMusicInterface::SelectPlayList(name);
    }
    // The song id goes into the log; the second argument is just passed on.
    void StartPlayList(int preferredSongId, int unused) override
    {
        mCalls.push_back("start " + std::to_string(preferredSongId));
        AudiereMusicInterface::StartPlayList(preferredSongId, unused);
    }
    void StopPlayList(bool fade) override
    {
        mCalls.push_back(fade ? "stop fade" : "stop");
        AudiereMusicInterface::StopPlayList(fade);
    }
    // Oldest call first. Tests compare the list whole, so an extra, missing or reordered call
    // fails them.
    Strings mCalls;
};

// The game application on a data folder, with its log lines and music kept.
class StartupGameApp : public LoggingGameApp {
public:
    // The folder is set in the constructor, before a test calls Init, so Init already works on the
    // copied data.
    explicit StartupGameApp(const fs::path& dataFolder) { msWorkingFolder = dataFolder.string(); }

    std::unique_ptr<MusicInterface> CreateMusicInterface() override
    {
        // The typed pointer is noted before the return hands ownership to the caller.
        auto music = std::make_unique<StartupMusic>(GetAudioDevice(GetBackend()), mpResourceManager.get());
        mMusic = music.get();
        return music;
    }

    using GameApp::mbCommonGameFailed;
    using GameApp::mpMenuSpawner;
    using GameApp::mProfileHost;

    // Not owned, and null until CreateMusicInterface has run. It may be used as long as the
    // application keeps its music player.
    StartupMusic* mMusic = nullptr;
};

// A game screen that asks for its resource group on arrival, as locations and
// minigames do: queued, then the loader started, from inside the push that
// adds it to the widget manager.
class GroupArrivalScreen : public Widget {
public:
    explicit GroupArrivalScreen(ResourceGroupRef group) : mGroup(std::move(group)) {}
    void AddedToManager(WidgetManager* manager) override
    {
        // The base class goes first: StartGroupLoading pushes the title screen from inside this
        // call, so this screen must already be entered in the manager.
        Widget::AddedToManager(manager);
        // QueueLoad tells whether there is something to load. For a group that is already in, the
        // loader is not started and no loading screen appears.
        if (mGroup.QueueLoad())
            StartGroupLoading();
    }

private:
    // A handle to a group that a ResourceGroupList owns, so the screen has to be gone before that
    // list is.
    ResourceGroupRef mGroup;
};

class GameAppStartupTest : public ::testing::Test {
protected:
    GameAppStartupTest()
    {
        CopySampleArchives(LUME_SAMPLE_DATA_DIR, mData);
        // Noted before the application is made, since the destructor has to return to this folder.
        mPreviousFolder = Platform::CurrentFolder();
        mApp = std::make_unique<StartupGameApp>(mData);
    }
    ~GameAppStartupTest() override
    {
        // The application goes first, while the folder and process state it uses still exist. The
        // working folder then goes back before the environment, a member, is destroyed after this
        // body.
        mApp.reset();
        Platform::ChangeFolder(mPreviousFolder);
        // These two are globals and outlive the application, so a cutscene chosen on the command
        // line would otherwise still stand for the next test.
        gStartCutscene = false;
        gCutsceneName.clear();
    }

    // Names the screens from bottom to top, so that a test can compare the whole stack in one
    // line. The splash and the menu are known by their type, the title by being the application's
    // current title screen; a title screen the application no longer points to is reported as
    // other.
    std::vector<std::string> StackNames() const
    {
        std::vector<std::string> names;
        for (const ScreenRef& screen : mApp->mScreens) {
            if (dynamic_cast<TSplashScreen*>(screen.get()))
                names.push_back("splash");
            else if (screen == mApp->mpTitleScreen)
                names.push_back("title");
            else if (dynamic_cast<TMenuScreen*>(screen.get()))
                names.push_back("menu");
            else
                names.push_back("other");
        }
        return names;
    }
    // Ticks until the condition holds, at most limit ticks.
    bool TickUntil(const std::function<bool()>& done, int limit)
    {
        // The condition is asked before each tick and once more after the loop. One that already
        // holds costs no tick, one met by the last tick still counts, and it must bear being asked
        // repeatedly.
        for (int i = 0; i < limit && !done(); ++i)
            mApp->Tick();
        return done();
    }
    bool TickUntilLoaded() { return mApp->TickUntilLoaded(); }
    void Picture(const char* name)
    {
        mApp->WritePicture(std::string(LUME_GAMEAPP_TEST_OUTPUT_DIR) + "/" + name);
    }
    bool ArchiveHas(const std::string& name) const
    {
        // A null file means the name was not found. Only a file that was opened is closed, and the
        // pointer is afterwards compared with null but not used again.
        PakFile* file = GetPakInterface()->FOpen(name, "rb");
        if (file != nullptr)
            GetPakInterface()->FClose(file);
        return file != nullptr;
    }

    // The order of these members matters: mData is built from the environment's path, and since
    // members are destroyed in reverse, the environment goes last.
    AppTestEnvironment mEnvironment{"gameapp-startup"};
    GameAppProcessReset mReset;
    // The blank in the folder name is carried into each path built from it, and is why the folder
    // switch in the command line test is quoted.
    fs::path mData = mEnvironment.Path() / "sample data";
    std::string mPreviousFolder;
    std::unique_ptr<StartupGameApp> mApp;
};

// --- The road from Init to the main menu --------------------------------------

TEST_F(GameAppStartupTest, StartsThroughSplashAndTitleToTheMainMenu)
{
    mApp->Init();

    // After Init: the archives, the texts, the variables, the notebook and the splash.
    EXPECT_EQ(StackNames(), (Strings{"splash"}));
    EXPECT_TRUE(ArchiveHas("..\\2DGAME\\DATA\\GAME\\Fonts\\Sample.txt"));
    EXPECT_TRUE(ArchiveHas("properties\\SetList.xml"));
    const std::wstring title = mApp->GetString("TITLE_OF_THE_GAME");
    // An empty title text falls back to the fixed name, so the expected value follows whatever the
    // sample texts hold.
    EXPECT_EQ(mApp->msTitle, title.empty() ? L"Veltrania" : title);
    EXPECT_NE(FONT_DEFAULT, nullptr);
    EXPECT_EQ(mApp->GetString("TROPHIES_ARCH1"), L"Young Archaeologist");
    EXPECT_EQ(mApp->GetVariableInt("COMBO_POINTS"), 25);
    const struct {
        const char* chapter;
        Strings codes;
    } kChapters[] = {
        {"1", {"A", "B"}},
        {"2", {"C", "D1", "D2", "D3"}},
        {"3", {"E1", "E2", "E3", "E4", "E5"}},
        {"4", {"F", "G1", "G2"}},
        {"5", {"H1", "H2", "H3"}},
        {"6", {"I1", "I2", "I3"}},
        {"7", {"J", "K1", "K2", "K3"}},
        {"8", {"L"}},
    };
    for (const auto& [chapter, codes] : kChapters)
        for (const std::string& code : codes)
            EXPECT_EQ(mApp->GetNotebookInfo()->GetLocationChapter(code), chapter) << code;
    // Loading and the log file both belong to the time after the splashes, so neither may be there
    // yet.
    EXPECT_FALSE(mApp->mbLoadingStarted);
    EXPECT_FALSE(fs::exists(ToHostPath(GetAppDataFolder() + "LogFile.txt")));

    // The splashes, then the title screen; the splash leaves among the
    // deferred calls of that tick.
    const std::weak_ptr<Widget> splash = mApp->mScreens.front();
    // Runs on to step 200 while the splash is still up, to have something to draw; the limit of
    // 300 ticks stops a run that does not advance.
    ASSERT_TRUE(TickUntil([this] { return mApp->mSteps >= 200; }, 300));
    Picture("startup-splash.png");
    ASSERT_TRUE(TickUntil([this] { return mApp->mpTitleScreen != nullptr; }, 1000));
    EXPECT_EQ(StackNames(), (Strings{"title"}));
    // The splash was held through a weak pointer, so this shows that nothing else keeps it alive
    // once the title is up.
    EXPECT_TRUE(splash.expired());

    // After the splashes: the log file, the music and the loading thread.
    EXPECT_TRUE(fs::exists(ToHostPath(GetAppDataFolder() + "LogFile.txt")));
    ASSERT_NE(mApp->mMusic, nullptr);
    // This is the player's whole history since it was made. The old music is stopped before the
    // lists are loaded, and a list has to be loaded and selected before it is started.
    EXPECT_EQ(mApp->mMusic->mCalls,
              (Strings{"stop fade", "load properties\\SetList.xml", "select TMenuScreen", "start -1"}));
    EXPECT_EQ(mApp->mMusic->CurrentList().mName, "TMenuScreen");
    EXPECT_TRUE(mApp->mMusic->ListRunning());
    EXPECT_GT(mApp->mMusic->GetSongFadeStep(mApp->mMusic->CurrentSongId()), 0.0f);
    EXPECT_EQ(mApp->miLoadingTotal, mApp->mpResourceManager->GetNumResources("CommonGame"));
    // A total of 0 would let the later check of done against total pass without a single resource
    // loaded.
    EXPECT_GT(mApp->miLoadingTotal, 0);
    EXPECT_TRUE(mApp->mbLoadingStarted);
    EXPECT_NE(mApp->mpResourceManager->GetImage("IMAGE_LOAD_SCR_TREES_TOP").GetImage(), nullptr);
    Picture("startup-title.png");

    // The loading: the groups, the cursors and the values of the game layers.
    ASSERT_TRUE(TickUntilLoaded());
    EXPECT_EQ(mApp->miLoadingDone, mApp->miLoadingTotal);
    // The names are compared in order and as a whole. There are 20 of them, the number the
    // shutdown test below expects as well.
    EXPECT_EQ(mApp->mGroupExtractors.Names(), (Strings{"CampGame",
                                                       "EntranceGame",
                                                       "MemoGame",
                                                       "MacroDGame",
                                                       "MacroEGame",
                                                       "DungeonGame",
                                                       "MacroHGame",
                                                       "RotateGame",
                                                       "MacroIGame",
                                                       "MacroKGame",
                                                       "MacroLGame",
                                                       "MacroFGame",
                                                       "MacroJGame",
                                                       "Labirynth",
                                                       "SlidersGame",
                                                       "TrapMiniGame",
                                                       "HiddenMatchingElements",
                                                       "WheelsMinigame2D",
                                                       "RiddleMinigame",
                                                       "TwoMatchingMinigame"}));
    EXPECT_FALSE(mApp->FindGroupExtractor("CampGame").IsEmpty());
    // A name that was not registered gives an empty extractor instead of a failure.
    EXPECT_TRUE(mApp->FindGroupExtractor("Notebook").IsEmpty());

    ResourceManager& resources = *mApp->mpResourceManager;
    // Looks the image up afresh on each call, which lets the same helper show further down that an
    // unloaded image is gone.
    const auto image = [&resources](const char* id) { return resources.GetImage(id).GetImage(); };
    // Slots missing from this map must be empty. Slots 13 and 14 are also the cursor ids that the
    // minigame pointer and the location arrow are checked for below.
    const std::map<int, const char*> kCursorImages = {
        {0, "IMAGE_GAME_CURSOR"},          {1, "IMAGE_HAND_CURSOR"},       {2, "IMAGE_DRAGGING_CURSOR"},
        {13, "IMAGE_GAME_MAGNIFY_CURSOR"}, {14, "IMAGE_GAME_LEGS_CURSOR"},
    };
    // Walks through all slots, not just the named ones, so an image put into a wrong slot fails
    // too.
    for (int slot = 0; slot < LumeAppBase::kCursorCount; ++slot) {
        const auto named = kCursorImages.find(slot);
        EXPECT_EQ(mApp->GetCursorImage(slot), named == kCursorImages.end() ? nullptr : image(named->second))
            << "cursor slot " << slot;
    }
    EXPECT_TRUE(mApp->UsesCustomCursors());
    EXPECT_TRUE(mApp->mbCustomCursorsEnabled);

    Image* hintFrame = image("IMAGE_HINT_FRAME");
    // Has to stop the test here, because the wrap width row below reads the frame's size through
    // this pointer.
    ASSERT_NE(hintFrame, nullptr);
    const GamesBase::sMessageLayout& layout = GamesBase::GetMessageLayout();
    // The conditions are worked out while the table is built, at this point after loading; the
    // loop below merely reports them. A failing row names its value and the others are still
    // checked.
    const struct {
        const char* what;
        bool set;
    } kValues[] = {
        {"resource names by id", GetResourceNameById(FONT_DEFAULT_ID) == "FONT_DEFAULT"},
        {"ActiveObject flag", gActiveObjectSavedFlag == 1},
        {"hidden-object list area",
         HiddenObjectsList::GetArea().x == 710.0f && HiddenObjectsList::GetArea().y == 50.0f},
        {"hidden-object list font", HiddenObjectsList::GetFont() == resources.GetFont("FONT_HINT_FONT")},
        {"hidden-object strike line", HiddenObjectsList::GetStrikeImage() == image("IMAGE_GUI_CRUSH_LINE")},
        {"location list", PlayerProfile::IsLocationName("TLocationL")},
        {"message layout", layout.textX == 0.0f && layout.textY == -580.0f && layout.backgroundX == 0.0f},
        {"message background", layout.background == hintFrame},
        {"message wrap width", layout.wrapWidth == float(hintFrame->GetCelWidth() - 32)},
        {"tutorial frame", layout.tutorialFrame == image("IMAGE_GUI_MAJOR_HINT_FRAME")},
        {"tutorial portrait", layout.tutorialPortrait == image("IMAGE_GUI_KESA_FULL")},
        {"hint remark", GamesBase::ClueResources().observableRemark2 == "SND_COMMON_HINT"},
        {"item-count font", Inventory::GetCountFont() == resources.GetFont("FONT_ITEM_COUNT")},
        {"hint font", Hint::GetHintFont() == resources.GetFont("FONT_HINT_FONT")},
        {"hint frame", Hint::GetFrameImage() == hintFrame},
        {"hint justification", Hint::GetWrapJustification() == 0},
        {"highlight spot", Highlighting::GetSpotImage() == image("IMAGE_HIGHTLIGHT")},
        {"trophy images", !mApp->Logged("Trophy images missing")},
        {"minigame pointer cursor", MinigamePointer::GetCursorId() == 13},
        {"location arrow cursor", ChangeLocationPtr::GetCursorId() == 14},
        {"minigame pointer text",
         MinigamePointer::GetTooltipText() == mApp->GetString("COMMON_MINIGAME_POINTER_CONTEXT")},
        {"menu bar spawner", dynamic_cast<TMenuWidgetSpawner*>(GetMenuSpawner()) != nullptr},
        {"particle maker", dynamic_cast<Pfx::ParticleSystemMaker*>(mApp->GetParticleMaker()) != nullptr},
        {"profile host", GetProfileHost() == &mApp->mProfileHost},
        {"game host", &GetGameHost() == static_cast<GameHost*>(mApp.get())},
        {"trophy room maker", bool(GetTrophyRoomMaker())},
        {"notebook maker", bool(GetNotebookMaker())},
        {"options dialog maker", bool(GetSettingsDialogMaker())},
    };
    for (const auto& [what, set] : kValues)
        EXPECT_TRUE(set) << what;

    // The title screen was told: its cutscene hands over to the main menu,
    // and the title screen's first group is unloaded.
    const std::weak_ptr<Widget> titleScreen = mApp->mpTitleScreen;
    // Waits for a stack that holds the menu and nothing else, so a title screen left underneath
    // would run into the limit.
    ASSERT_TRUE(TickUntil([this] { return StackNames() == Strings{"menu"}; }, 3000));
    // The pointer taken before the wait is weak, so the test does not keep the title screen alive
    // itself.
    EXPECT_TRUE(titleScreen.expired());
    EXPECT_EQ(mApp->mpTitleScreen, nullptr);
    EXPECT_FALSE(resources.IsGroupLoaded("TitleScreen_0"));
    EXPECT_EQ(image("IMAGE_LOAD_SCR_TREES_TOP"), nullptr);
    EXPECT_TRUE(mApp->Logged("AddedToManager - TMenuScreen"));
    // The condition is never true, so this simply runs 200 ticks before the picture is drawn, and
    // the result is ignored.
    TickUntil([] { return false; }, 200);
    Picture("startup-menu.png");
    EXPECT_EQ(mApp->ExitStatus(), 0);

    // The log file holds the lines from the splashes' end on.
    std::ifstream logFile(ToHostPath(GetAppDataFolder() + "LogFile.txt"));
    // The application is still running here, so the line must already have reached the file and
    // not wait for a shutdown to be written.
    std::stringstream logText;
    logText << logFile.rdbuf();
    EXPECT_NE(logText.str().find("AddedToManager - TMenuScreen"), std::string::npos);
}

// --- The first screen and the command line ------------------------------------

TEST_F(GameAppStartupTest, CommandLineChoosesTheFolderTheFirstScreenAndTheConsole)
{
    // The quotes enclose the whole switch, since the folder's path contains a blank.
    const std::string folderSwitch = "\"-changedir=" + mData.string() + "\"";
    // A folder switch in front hides what follows it: -debug_console alone opens the console in
    // the second row but not in the third. In the last row the text after /cutscene is the file
    // name of the cutscene.
    const struct {
        std::string arguments;
        std::string firstScreen;
        bool console;
    } kCases[] = {
        {"", "splash", false},
        {"-debug_console", "splash", true},
        {folderSwitch + " -debug_console", "splash", false},
        {"/cutscene properties\\Cutscenes\\Demo.xml", "cutscene properties\\Cutscenes\\Demo.xml", false},
    };
    for (const auto& [arguments, firstScreen, console] : kCases) {
        SCOPED_TRACE(arguments);
        // The old application is destroyed before the process state is reset and the next one is
        // made, so two of them do not share the globals.
        mApp.reset();
        ResetGameProcessState();
        // Cleared for each row, so that a cutscene asked for earlier cannot choose this row's
        // first screen.
        gStartCutscene = false;
        mApp = std::make_unique<StartupGameApp>(mData);
        // The first word takes the place of the program name; the arguments come after it.
        mApp->msCommandLine = "lume " + arguments;
        // The folder switch must win over a folder that does not exist.
        if (arguments.starts_with("\""))
            mApp->msWorkingFolder = (mEnvironment.Path() / "no such folder").string();
        mApp->Init();

        // Must stop on an empty stack, because the next line takes the first screen.
        ASSERT_EQ(mApp->mScreens.size(), 1u);
        const auto* cutscene = dynamic_cast<Cutscene*>(mApp->mScreens.front().get());
        // StackNames would call a cutscene other, so it is described by its file name instead,
        // which also checks that the argument was read correctly.
        EXPECT_EQ(cutscene ? "cutscene " + cutscene->GetFileName() : StackNames().front(), firstScreen);
        EXPECT_EQ(mApp->mpDebugConsole != nullptr, console);
        // A loaded font shows that Init found its data. In the row with the folder switch the
        // preset folder does not exist, so the switch must have led there.
        EXPECT_NE(FONT_DEFAULT, nullptr);
    }
}

// --- Loading ------------------------------------------------------------------

TEST_F(GameAppStartupTest, AShutdownRequestedDuringLoadingSetsNothing)
{
    mApp->Init();
    // Set before AfterSplash, which starts the loading, so the request is already there when the
    // loader first looks for it.
    mApp->mbShutdownRequested = true;
    mApp->AfterSplash();
    // A stopped loading must still report its end, or this wait would run out.
    ASSERT_TRUE(TickUntilLoaded());

    // The groups are registered before the stop; nothing after it runs.
    EXPECT_EQ(mApp->mGroupExtractors.Size(), 20u);
    EXPECT_FALSE(mApp->mpResourceManager->IsGroupLoaded("CommonGame"));
    for (int slot = 0; slot < LumeAppBase::kCursorCount; ++slot)
        EXPECT_EQ(mApp->GetCursorImage(slot), nullptr) << "cursor slot " << slot;
    EXPECT_FALSE(mApp->UsesCustomCursors());
    EXPECT_EQ(Hint::GetHintFont(), nullptr);
    EXPECT_EQ(GetMenuSpawner(), nullptr);
    // The same getter gives 13 after a full loading, so this value shows that the step setting it
    // did not run.
    EXPECT_EQ(MinigamePointer::GetCursorId(), MinigamePointer::kNoCursor);
    auto* title = dynamic_cast<TitleScreen*>(mApp->mpTitleScreen.get());
    ASSERT_NE(title, nullptr);
    // The title screen is still there but was given no menu to hand over to.
    EXPECT_EQ(title->GetMenuScreen(), nullptr);
    // The request was not the group's failure.
    EXPECT_EQ(mApp->ExitStatus(), 0);
}

// The options dialog's full-screen box shows the display's mode when Alt+Return
// switches it while the dialog is open, and again when it is opened later.
TEST_F(GameAppStartupTest, TheOptionsFullScreenBoxFollowsAltReturn)
{
    mApp->Init();
    // The dialog maker used next is one of the values that loading sets, so loading has to finish
    // first.
    ASSERT_TRUE(TickUntilLoaded());
    // This pointer owns the dialog for the whole test. The raw pointer below and the reference to
    // its check box are good for as long as it lives.
    const std::shared_ptr<Widget> made = GetSettingsDialogMaker()(nullptr);
    auto* dialog = dynamic_cast<SettingsDialog*>(made.get());
    ASSERT_NE(dialog, nullptr);
    mApp->mpWidgetManager->AddWidget(dialog);
    // Hidden and then shown, so that the dialog goes through a real opening, which is when the box
    // takes over the current mode.
    dialog->SetVisible(false);
    dialog->SetVisible(true);
    const Checkbox& box = *dialog->GetFullscreenCheckbox();
    auto& window = dynamic_cast<Platform::HeadlessWindow&>(*mApp->mpWindow);
    const auto altReturn = [&] {
        // Bit 29 of the parameter marks Alt as held down in a system key message. The key goes
        // through the window and one tick, the same road as a real one.
        window.InjectMessage(Message{WM_SYSKEYDOWN, VK_RETURN, 1u << 29});
        mApp->Tick();
    };
    // Two rounds lead there and back. The checks compare with the mode before each step, so the
    // texts serve as labels for a failure.
    for (const char* step : {"to full screen", "back to the window"}) {
        SCOPED_TRACE(step);
        const bool windowedBefore = mApp->mbWindowed;
        EXPECT_EQ(box.mChecked, !windowedBefore);
        altReturn();
        EXPECT_EQ(mApp->mbWindowed, !windowedBefore);
        EXPECT_EQ(box.mChecked, !mApp->mbWindowed);
    }
    // Closed, switched, opened again.
    dialog->SetVisible(false);
    // Switched while the dialog is hidden. What the box shows meanwhile is not checked; it has to
    // be right after the next opening.
    altReturn();
    dialog->SetVisible(true);
    EXPECT_EQ(box.mChecked, !mApp->mbWindowed);
    // Taken out of the manager before the owning pointer goes at the end of the test, so the
    // manager is not left with a destroyed widget.
    mApp->mpWidgetManager->RemoveWidget(dialog);
}

TEST_F(GameAppStartupTest, AProfileWithCursorsOffTurnsThemOffWhenItLoads)
{
    mApp->Init();
    mApp->AfterSplash();
    ASSERT_TRUE(TickUntilLoaded());
    // The cursors have to be on at first; if they were off already, the checks after the profile
    // has loaded would prove nothing.
    ASSERT_TRUE(mApp->UsesCustomCursors());

    // The player turned them off and the profile was saved so.
    auto profile = std::make_shared<PlayerProfile>();
    profile->SetFileBase("Profile_01");
    // Saving and loading take just a file name, so the profile they work on has to be made the
    // active one first.
    SetActiveProfile(profile);
    // Turned off before the save, because the choice in force at that moment is what the file
    // records.
    mApp->EnableCustomCursors(false);
    ASSERT_TRUE(SaveProfileXml("Profile_01"));

    // The next start turns them on; loading the profile turns them off.
    mApp->EnableCustomCursors(true);
    ASSERT_TRUE(LoadProfileXml("Profile_01"));
    EXPECT_FALSE(mApp->UsesCustomCursors());
    EXPECT_FALSE(mApp->mbCustomCursorsEnabled);

    const std::shared_ptr<Widget> made = GetSettingsDialogMaker()(nullptr);
    auto* dialog = dynamic_cast<SettingsDialog*>(made.get());
    ASSERT_NE(dialog, nullptr);
    mApp->mpWidgetManager->AddWidget(dialog);
    // The dialog was made after the profile was loaded, so its box has to show the loaded choice
    // when it opens.
    dialog->SetVisible(true);
    // Stops the test if the dialog has no such box, since the next line reads through the pointer.
    ASSERT_TRUE(dialog->GetCursorCheckbox());
    EXPECT_FALSE(dialog->GetCursorCheckbox()->IsChecked());
    dialog->SetVisible(false);
    mApp->mpWidgetManager->RemoveWidget(dialog);
}

// --- A loading screen over a game screen ---------------------------------------

TEST_F(GameAppStartupTest, GroupLoadingShowsATitleScreenAndRemovesItWhenDone)
{
    mApp->Init();
    ResourceGroupList groups;
    // The two depths differ in the music: starting a loading over two screens fades it out, over
    // four it leaves it alone.
    for (const size_t screensBefore : {size_t(2), size_t(4)}) {
        SCOPED_TRACE(screensBefore);
        // Fills the stack with plain widgets. The second round finds the two screens of the first
        // still there and adds two more.
        while (mApp->mScreens.size() < screensBefore)
            mApp->PushScreen(std::make_shared<Widget>(), false);
        const std::shared_ptr<Widget> gameScreen = mApp->mScreens.back();
        // Forgets earlier calls, so the comparison below sees what starting the loader does and
        // nothing else.
        mApp->mMusic->mCalls.clear();

        // Each round needs a group of its own, because the first is already loaded when the second
        // begins.
        const std::string group = screensBefore == 2 ? "TitleScreen_0" : "TitleScreen";
        // The extractor does nothing but report success, so the group counts as loaded once its
        // resources are in.
        ASSERT_TRUE(groups.Register(group.c_str(), [](ResourceManager*) { return true; }));
        ASSERT_TRUE(groups.GetRef(group).QueueLoad());
        StartGroupLoading();
        // The title screen is there as soon as StartGroupLoading returns, without a tick in
        // between.
        ASSERT_NE(mApp->mpTitleScreen, nullptr);
        EXPECT_EQ(mApp->mScreens.back(), mApp->mpTitleScreen);
        EXPECT_EQ(mApp->mMusic->mCalls, screensBefore < 4 ? Strings{"stop fade"} : Strings{});

        // The wait comes first, so that the worker is done when the tick looks; that single tick
        // then has to take the loading screen away.
        WaitForGroupLoader();
        mApp->Tick();
        EXPECT_EQ(mApp->mpTitleScreen, nullptr);
        EXPECT_EQ(mApp->mScreens.back(), gameScreen);
        EXPECT_EQ(mApp->mScreens.size(), screensBefore);
        EXPECT_TRUE(groups.Find(group)->mLoaded);
        // The drop unloads nothing.
        EXPECT_NE(mApp->mpResourceManager->GetImage("IMAGE_LOAD_SCR_TREES_TOP").GetImage(), nullptr);
    }
}

TEST_F(GameAppStartupTest, AScreenWhoseArrivalLoadsItsGroupIsShownOnceTheLoadingScreenLeaves)
{
    mApp->Init();
    while (mApp->mScreens.size() < 2)
        mApp->PushScreen(std::make_shared<Widget>(), false);
    ResourceGroupList groups;
    ASSERT_TRUE(groups.Register("TitleScreen_0", [](ResourceManager*) { return true; }));

    // First arrival: the group is not loaded, so the loading screen covers the
    // arriving screen until the worker is done. Second arrival: the group is
    // in, and no loading screen comes.
    for (const bool loadedBefore : {false, true}) {
        SCOPED_TRACE(loadedBefore);
        // Counted afresh in each round, since the first round leaves its screen on the stack.
        const size_t screensBefore = mApp->mScreens.size();
        const auto screen = std::make_shared<GroupArrivalScreen>(groups.GetRef("TitleScreen_0"));
        mApp->ChangeScreen(screen);
        // One tick carries out the change of screen, and with it the arrival that queues the group
        // and starts the loader.
        mApp->Tick();
        if (!loadedBefore) {
            ASSERT_NE(mApp->mpTitleScreen, nullptr);
            // Two more screens than before: the arriving one, and the loading screen that its
            // arrival pushed on top.
            ASSERT_EQ(mApp->mScreens.size(), screensBefore + 2);
            EXPECT_EQ(mApp->mScreens.back(), mApp->mpTitleScreen);
            // The old screens take the indexes below screensBefore, so this is the first new
            // place, directly under the loading screen.
            EXPECT_EQ(mApp->mScreens[screensBefore], screen);
            EXPECT_FALSE(screen->mVisible);
            WaitForGroupLoader();
            mApp->Tick();
        }
        // From here both rounds must look alike. The second gets here after a single tick, without
        // waiting for a loader.
        EXPECT_EQ(mApp->mpTitleScreen, nullptr);
        ASSERT_EQ(mApp->mScreens.size(), screensBefore + 1);
        EXPECT_EQ(mApp->mScreens.back(), screen);
        EXPECT_TRUE(screen->mVisible);
        EXPECT_FALSE(screen->mDisabled);
        // The loading screen was on top in the first round, so the focus has to come back to the
        // screen it covered.
        EXPECT_EQ(mApp->mpWidgetManager->mFocusWidget, screen.get());
        EXPECT_TRUE(groups.Find("TitleScreen_0")->mLoaded);
    }
    // The screens hold handles of the list's group: they go first.
    mApp.reset();
}

} // namespace
} // namespace Lume::Testing
