#include "app/game/GameApp.h"

#include "app/AppGlobals.h"
#include "app/DebugConsole.h"
#include "app/GameScreenSize.h"
#include "common/Log.h"
#include "clips/SceneFileServices.h"
#include "game/GamesBase.h"
#include "game/MenuInterface.h"
#include "game/ResourceNames.h"
#include "objects/ActiveObject.h"
#include "objects/HiddenObjectsList.h"
#include "objects/NotebookInfo.h"
#include "resources/PakInterface.h"
#include "resources/ResourceIds.h"
#include "resources/ResourceManager.h"
#include "screens/MenuScreen.h"
#include "screens/NotebookScreen.h"
#include "screens/ScreenMakers.h"
#include "screens/SettingsDialog.h"
#include "screens/TrophyRoom.h"
#include "widgets/Widget.h"
#include "widgets/WidgetManager.h"

#include <algorithm>
#include <chrono>
#include <thread>
#include <utility>

namespace Lume {

GameApp::GameApp() : mProfileHost(this)
{
    msCompanyName = kCompanyName;
    msProductName = kProductName;
    msProductVersion.clear();
    msTitle = std::wstring(msProductName.begin(), msProductName.end());
    msRegistryKey = "BrenlowTasko\\Pelomir";
    miWidth = kGameScreenWidth;
    miHeight = kGameScreenHeight;
    mbAuto3D = true;
    // The loading thread starts once the title screen is up.
    mbStartLoadingThread = false;
    miCursorBufferWidth = 128;
    miCursorBufferHeight = 128;
    mbNoCursorThread = false;

    mpNotebook = std::make_shared<NotebookInfo>();
    FillNotebookTable(*mpNotebook);

    SetLogHandler([this](const char* format, va_list args) { LogLine(format, args); });
    SetGameHost(this);

    // The game layers' process-wide values that need no resources.
    SetResourceNameCallback([](int id) { return std::string(ResourceNameFromId(id)); });
    gActiveObjectSavedFlag = 1;
    HiddenObjectsList::SetArea(710.0f, 50.0f);
    // Before the first manifest: it may name particle effects.
    mpParticleMaker = &mParticleSystemMaker;
    InstallSceneFileServices();
    SetProfileHost(&mProfileHost);
    SetTrophyRoomMaker([this](ScreenMakers::Callback onClose) -> std::shared_ptr<GamesBase> {
        return TTrophyRoom::Create(this, std::move(onClose));
    });
    SetNotebookMaker([this](ScreenMakers::Callback onClose) -> std::shared_ptr<GamesBase> {
        return NotebookScreen::Create(this, std::move(onClose));
    });
    SetSettingsDialogMaker([](ScreenMakers::Callback onClose) -> std::shared_ptr<Widget> {
        auto dialog = std::make_shared<SettingsDialog>();
        dialog->SetOnClose(std::move(onClose));
        return dialog;
    });
}

GameApp::~GameApp()
{
    // The loading thread reads the archives and the particle maker below.
    WaitForLoadingThread();
    for (const ScreenRef& screen : mScreens)
        if (mpWidgetManager)
            mpWidgetManager->RemoveWidget(screen.get());
    mScreens.clear();

    if (mpResourceManager) {
        for (const char* group : {"Init", "TitleScreen", "CommonGame"})
            mpResourceManager->DeleteResources(group);
    }
    SaveStatistics(mStatistics);

    mpNotebook.reset();
    mCommands = TCommandManager();
    mDeferredCalls.clear();
    mpTitleScreen.reset();
    mGroupExtractors.Clear();
    SetLogHandler(nullptr);
    if (mpLogFile) {
        std::fclose(mpLogFile);
        mpLogFile = nullptr;
    }
    mpDebugConsole.reset();
    if (&GetGameHost() == static_cast<GameHost*>(this))
        SetGameHost(nullptr);
    if (GetProfileHost() == &mProfileHost)
        SetProfileHost(nullptr);
    if (mpMenuSpawner && GetMenuSpawner() == mpMenuSpawner.get())
        SetMenuSpawner(nullptr);
    // The makers build screens on this application.
    ResetScreenMakers();
    Pfx::SetParticleServices(nullptr, nullptr);
    mpParticleMaker = nullptr;
}

// --- Screen stack -------------------------------------------------------------

void GameApp::ShowTopScreen()
{
    if (mScreens.empty())
        return;
    Widget* top = mScreens.back().get();
    top->SetDisabled(false);
    top->SetVisible(true);
    if (mpWidgetManager) {
        mpWidgetManager->AddWidget(top);
        mpWidgetManager->SetFocus(top);
    }
    top->ScreenShown();
    if (mpResourceManager)
        mpResourceManager->DeleteExtraImageBuffers("");
}

void GameApp::PushScreen(ScreenRef screen, bool removeCurrent)
{
    if (!screen)
        return;
    if (!mScreens.empty()) {
        Widget* current = mScreens.back().get();
        current->ScreenCovered(screen.get());
        if (removeCurrent) {
            if (mpWidgetManager)
                mpWidgetManager->RemoveWidget(current);
        } else {
            current->SetVisible(false);
            current->SetDisabled(true);
        }
    }
    screen->mWeakSelf = screen;
    mScreens.push_back(screen);
    screen->Resize(0, 0, miWidth, miHeight);
    ShowTopScreen();
}

void GameApp::RemoveScreen(Widget* screen)
{
    // The stack's handle keeps the screen alive until its entries are gone.
    const ScreenRef keep = FindScreen(screen);
    if (mpWidgetManager && screen != nullptr)
        mpWidgetManager->RemoveWidget(screen);
    std::erase_if(mScreens, [screen](const ScreenRef& entry) { return entry.get() == screen; });
    ShowTopScreen();
}

void GameApp::PopScreen()
{
    if (mScreens.empty())
        return;
    const ScreenRef top = mScreens.back();
    if (mpWidgetManager)
        mpWidgetManager->RemoveWidget(top.get());
    mScreens.pop_back();
    ShowTopScreen();
}

void GameApp::RemoveScreenLater(Widget* screen)
{
    mDeferredCalls.insert(mDeferredCalls.begin(), [this, screen] { RemoveScreen(screen); });
}

void GameApp::PopScreenLater()
{
    mDeferredCalls.insert(mDeferredCalls.begin(), [this] { PopScreen(); });
}

void GameApp::PopToFirstScreen()
{
    for (size_t i = 1; i < mScreens.size(); ++i)
        PopScreenLater();
}

void GameApp::ChangeScreen(std::shared_ptr<Widget> screen)
{
    mDeferredCalls.insert(mDeferredCalls.begin(),
                          [this, screen = std::move(screen)] { PushScreen(screen, false); });
}

// --- Loop ---------------------------------------------------------------------

bool GameApp::Tick()
{
    const bool answer = LumeAppBase::Tick();
    FinishTickPass();
    return answer;
}

void GameApp::PassEnded()
{
    if (mpTitleScreen && TitleScreenDropDue()) {
        RemoveScreen(mpTitleScreen.get());
        mpTitleScreen.reset();
        mbDropTitleScreen = false;
    }

    // Calls queued while these run wait for the next tick: they go to the
    // front of the vector, and walking it by index would run a call twice.
    std::vector<std::function<void()>> calls;
    calls.swap(mDeferredCalls);
    for (const auto& call : calls)
        call();

    if (mScreens.empty())
        mbShutdown = true;

    mCommands.Update(kCommandStep);
}

bool GameApp::TitleScreenDropDue()
{
    if (!DemoRecordsLoadingScreenDrops()) {
        if (!mbDropTitleScreen)
            return false;
        RecordDemoLoadingScreenDropped();
        return true;
    }
    // A replay drops the loading screen at the step the recording did, however
    // fast the loading is this time: sooner waits for the record, later waits
    // here for the loading to end.
    if (!TakeDemoLoadingScreenDropped())
        return false;
    const GroupLoaderState& loader = GetGroupLoaderState();
    while (loader.mBusy) {
        ShowQueuedErrors();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

void GameApp::CloseRequest()
{
    if (mScreens.empty() || mbQuitting)
        return;
    // A paused replay, or one played to the end of its recording, runs no
    // updates, so nothing queued below would ever run: the top screen is saved
    // and the game quits at once.
    const bool replayEnded =
        mbPlayingDemo && (mbDemoStopped || (mbDemoStreamEnded && miUpdateCount >= miLastDemoUpdate));
    if (mbPaused || replayEnded) {
        mbQuitting = true;
        CloseTopScreenAndQuit();
        return;
    }
    Widget* top = mScreens.back().get();
    // The main menu quits as its own "yes" to the quit question does.
    if (auto* menu = dynamic_cast<TMenuScreen*>(top)) {
        mbQuitting = true;
        menu->OnQuitYes();
        return;
    }
    if (auto* game = dynamic_cast<GamesBase*>(top)) {
        mbQuitting = true;
        if (game->IsPaused()) {
            CloseTopScreenAndQuit();
            return;
        }
        // The quit waits here, not on the screen's own command list: a state
        // load empties that list, and a save would write the quit into the
        // player's state.
        const float coverTime = game->FadeIn();
        mPendingClose = PendingClose{mScreens.back(), gGameTimeSeconds + coverTime, false, std::nullopt};
        return;
    }
    if (mbCloseRetryPending)
        return;
    mbCloseRetryPending = true;
    mCommands.AddCall(
        [this] {
            mbCloseRetryPending = false;
            CloseRequest();
        },
        0.0f, kCloseRetryDelay);
}

void GameApp::UpdateApp()
{
    LumeAppBase::UpdateApp();
    if (mPendingClose)
        AdvancePendingClose();
}

void GameApp::QuitAfterCover(Widget* screen, float coverTime)
{
    mbQuitting = true;
    const ScreenRef entry = FindScreen(screen);
    if (!entry) {
        // Not a screen of the stack: nothing can hand the quit over.
        CloseTopScreenAndQuit();
        return;
    }
    mPendingClose = PendingClose{entry, gGameTimeSeconds + coverTime, true, std::nullopt};
}

ScreenRef GameApp::FindScreen(const Widget* screen) const
{
    for (const ScreenRef& entry : mScreens)
        if (entry.get() == screen)
            return entry;
    return {};
}

void GameApp::AdvancePendingClose()
{
    const ScreenRef screen = mPendingClose->screen.lock();
    if (!screen || mScreens.empty() || mScreens.back() != screen) {
        // The screen went or was covered before the quit (a hand-over, a
        // cutscene, the menu's push): the close is asked again of what is on
        // top now.
        mPendingClose.reset();
        mbQuitting = false;
        CloseRequest();
        return;
    }
    // The menu fading toward another screen pushes it first; that screen
    // then takes the close.
    if (const auto* menu = dynamic_cast<const TMenuScreen*>(screen.get()); menu && menu->IsPushPending())
        return;
    if (gGameTimeSeconds < mPendingClose->due)
        return;
    // A location still to read its saved state quits once it has, so that
    // its save keeps the player's state; one whose set-up never comes quits
    // unsaved once no load can bring it.
    if (const auto* game = dynamic_cast<const GamesBase*>(screen.get()); game && game->IsAwaitingSavedState()) {
        if (!mPendingClose->stateWaitEnd || GetGroupLoaderState().mBusy)
            mPendingClose->stateWaitEnd = gGameTimeSeconds + kUnreadStateWait;
        if (gGameTimeSeconds < *mPendingClose->stateWaitEnd)
            return;
        LogFormat("%s: the saved state was never read - the game ends without it", game->GetTypeName().c_str());
    }
    const bool leavesStack = mPendingClose->leavesStack;
    mPendingClose.reset();
    if (leavesStack)
        PopScreenLater();
    CloseTopScreenAndQuit();
}

void GameApp::SaveForQuit()
{
    // The close road waits for a box or other screen over the game to go; the
    // end of a session cannot wait, so the game screen below one saves.
    for (auto screen = mScreens.rbegin(); screen != mScreens.rend(); ++screen) {
        if (auto* game = dynamic_cast<GamesBase*>(screen->get())) {
            // The saved screen neither restarts paused nor leaves as closing.
            game->SetPaused(false);
            game->ClearClosing();
            game->SaveLocation();
            game->SetExitPending();
            return;
        }
    }
}

void GameApp::CloseTopScreenAndQuit()
{
    // The close road reaches here with a game screen on top.
    SaveForQuit();
    ManualShutdown();
}

// --- Cursors, buttons and queries --------------------------------------------

void GameApp::EnableCustomCursors(bool on)
{
    if (mbCustomCursors == on)
        return;
    mbCustomCursors = on;
    SetCustomCursorsEnabled(on);
    if (!on || !mpResourceManager)
        return;
    static constexpr std::pair<int, const char*> kGameAppCursorImages[] = {
        {0, "IMAGE_GAME_CURSOR"},          {1, "IMAGE_HAND_CURSOR"},       {2, "IMAGE_DRAGGING_CURSOR"},
        {13, "IMAGE_GAME_MAGNIFY_CURSOR"}, {14, "IMAGE_GAME_LEGS_CURSOR"},
    };
    for (const auto& [id, name] : kGameAppCursorImages)
        SetCursorImage(id, mpResourceManager->GetImage(name).GetImage());
}

void GameApp::ButtonPress(int id)
{
    if (id == kCloseDialogButton)
        CloseDialog(kClosedDialogId);
}

int GameApp::ExtraQuery(int a, int b, int c, int d, int e, int f)
{
    (void)a, (void)b, (void)c, (void)d, (void)e, (void)f;
    return 0;
}

void GameApp::ApplyScreenMode(bool windowed, bool is3D)
{
    SwitchScreenMode(windowed, is3D, false);
    if (mpWidgetManager)
        if (SettingsDialog* dialog = SettingsDialog::FindOpen(*mpWidgetManager))
            dialog->ShowScreenMode(mbWindowed);
}

void GameApp::SetWindowedMode(bool windowed)
{
    ApplyScreenMode(windowed, Is3DAccelerated());
}

} // namespace Lume
