// The game's start-up road: the archives and texts around the base's start-up,
// the first screen, and what follows the splash screens: the log file, the
// title screen, the menu music and the loading thread.
#include "app/AppGlobals.h"
#include "app/CommandLine.h"
#include "app/DebugConsole.h"
#include "common/Format.h"
#include "common/Log.h"
#include "app/game/GameApp.h"
#include "cutscenes/Cutscene.h"
#include "platform/Environment.h"
#include "platform/Folders.h"
#include "resources/PakInterface.h"
#include "resources/ResourceIds.h"
#include "resources/ResourceManager.h"
#include "scene/ParticleSystem.h"
#include "screens/SplashScreen.h"
#include "sound/MusicInterface.h"

namespace Lume {

namespace {

// The folder "-changedir" names, when the command line has one; the base
// reads the switch again later, to the same effect. True when it named one.
bool GameAppStartupReadFolderSwitch(const std::string& commandLine, std::string& folder)
{
    const std::string arguments = SkipProgramName(commandLine);
    std::string ignored;
    if (FindNamedSwitch(arguments, "/cutscene", ignored) || FindNamedSwitch(arguments, "/HO", ignored))
        return false;
    bool named = false;
    for (const auto& [name, value] : SplitCommandLine(arguments)) {
        if (name == "-changedir") {
            folder = value;
            named = true;
        }
    }
    return named;
}

// The game's data is there when its manifest is, loose or in an archive.
bool GameAppStartupHoldsGameData()
{
    PakFile* manifest = GetPakInterface()->FOpen("properties\\KesaTovi_res.xml", "rb");
    if (manifest == nullptr)
        return false;
    GetPakInterface()->FClose(manifest);
    return true;
}

} // namespace

void GameApp::Init()
{
    // The folder is entered before any thread of the program exists.
    const bool folderNamed = GameAppStartupReadFolderSwitch(msCommandLine, msWorkingFolder) ||
                             !Platform::EnvironmentValue("LUME_DATA_DIR").empty();
    mbDebugConsole = SkipProgramName(msCommandLine) == "-debug_console";

    // The data folder. One the player named must be there and hold the game:
    // playing whatever lies beside the program instead would hide the mistake.
    if (!Platform::ChangeFolder(msWorkingFolder)) {
        const std::string message =
            FormatString("Cannot enter the data folder \"%s\"", msWorkingFolder.c_str());
        if (folderNamed) {
            FatalMessageNarrow(message);
            ExitProcess(1);
        }
        LogFormat("%s", message.c_str());
    }

    // The archives.
    if (!GetPakInterface())
        mpPakInterface = std::make_unique<PakInterface>();
    static constexpr std::pair<const char*, const char*> kGameAppArchives[] = {
        {"2dGame\\data\\Game.pak", "..\\2DGAME\\DATA\\GAME\\"},
        {"Properties.pak", "properties\\"},
    };
    for (const auto& [archive, prefix] : kGameAppArchives)
        if (!GetPakInterface()->AddPakFile(archive, prefix))
            LogFormat("Archive \"%s\" not mounted; its files are read from the folder", archive);
    if (folderNamed && !GameAppStartupHoldsGameData()) {
        FatalMessageNarrow(
            FormatString("The data folder \"%s\" holds no game data", msWorkingFolder.c_str()));
        ExitProcess(1);
    }

    // The texts: a broken text file is shown, and start-up goes on.
    LoadProperties("properties\\localized\\Common.xml", true);
    // A text file without the title keeps the product's name.
    msTitle = GetStringDefault("TITLE_OF_THE_GAME", msTitle);

    // The framework's own start-up: the window, sound and music.
    LumeAppBase::Init();
    if (mbShutdown)
        return;
    Pfx::SetParticleServices(mpResourceManager.get(), mpSoundManager.get());

    // The debug console.
    if (mbDebugConsole && !mpDebugConsole)
        mpDebugConsole = std::make_shared<DebugConsole>(std::make_unique<TerminalConsoleView>());

    // The global statistics.
    LoadStatistics(mStatistics);

    // The resource manifest.
    if (!mpResourceManager->ParseResourcesFile("properties\\KesaTovi_res.xml"))
        ShowResourceError(true);

    // The "Init" group.
    if (!mpResourceManager->LoadResources("Init") || !ExtractInitResources(mpResourceManager.get())) {
        mbShutdownRequested = true;
        ShowResourceError(true);
    }

    // The trophy texts and the points table.
    LoadProperties("properties\\localized\\Trophies.xml", false);
    LoadVariables("PointsMap");

    // The first screen.
    std::shared_ptr<Widget> first;
    if (gStartCutscene)
        first = std::make_shared<Cutscene>(this, gCutsceneName);
    else
        first = std::make_shared<TSplashScreen>(this);
    PushScreen(first, false);
}

void GameApp::AfterSplash()
{
    if (!mpResourceManager->ParseResourcesFile("properties\\2DGame_res2.xml"))
        ShowResourceError(true);
    OpenLogFile();
    if (!mpResourceManager->LoadResources("TitleScreen_0")) {
        mbShutdownRequested = true;
        ShowResourceError(true);
    }
    if (!ShowTitleScreen(1))
        return;
    if (mpMusic) {
        mpMusic->LoadPlayLists("properties\\SetList.xml");
        mpMusic->SelectPlayList("TMenuScreen");
        mpMusic->StartPlayList(-1, 0);
    }
    miLoadingTotal = mpResourceManager->GetNumResources("CommonGame");
    StartLoadingThread();
}

bool GameApp::ShowTitleScreen(int total)
{
    if (mpTitleScreen)
        return true;
    if (!mpResourceManager->LoadResources("TitleScreen") ||
        !ExtractTitleScreenResources(mpResourceManager.get())) {
        mbShutdownRequested = true;
        ShowResourceError(true);
    }
    mpTitleScreen = MakeTitleScreen();
    mpTitleScreen->Resize(0, 0, miWidth, miHeight);
    miLoadingDone = 0;
    miLoadingTotal = total;
    if (mScreens.size() < 4 && mpMusic)
        mpMusic->StopPlayList(true);
    PushScreen(mpTitleScreen, false);
    return true;
}

void GameApp::DropTitleScreen()
{
    mpTitleScreen.reset();
    if (mpResourceManager)
        mpResourceManager->DeleteResources("TitleScreen_0");
}

ResourceGroupRef GameApp::FindGroupExtractor(const std::string& name)
{
    return mGroupExtractors.GetRef(name);
}

} // namespace Lume
