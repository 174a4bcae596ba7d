// The game's application object: the product's identity and screen size, the
// stack of screens the player sees, screen changes deferred to the next tick,
// closing the window, the game's log file, its own cursors and timed commands.
// The start-up road: the archives, the texts, the manifests and groups in the
// order the game needs them, the splash and title screens, and the loading
// thread that hands the game layers their shared values.
#pragma once

#include "app/LumeAppBase.h"
#include "app/game/GameIdentity.h"
#include "game/GameHost.h"
#include "game/GameProfileHost.h"
#include "profiles/ProfileFiles.h"
#include "resources/ResourceGroups.h"
#include "scene/CommandManager.h"
#include "scene/ParticleSystem.h"

#include <array>
#include <atomic>
#include <cstdio>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class TMenuSpawner;

namespace Lume {

class DebugConsole;
class NotebookInfo;
class PakInterface;
class Widget;

class GameApp : public LumeAppBase, public GameHost {
public:
    // The game's identity: the application-data folder is named after both.
    static constexpr const char* kCompanyName = kGameCompanyName;
    static constexpr const char* kProductName = kGameProductName;
    // The log buffer: lines are cut to one character less than this.
    static constexpr size_t kLogBufferSize = 512;
    // The application's commands advance by this much per tick.
    static constexpr float kCommandStep = 0.1f;
    // A close request that no screen can take is asked again after this long.
    static constexpr float kCloseRetryDelay = 2.0f;
    // Game seconds a close waits, once its screen is covered, for a location
    // to read its saved state while no group load is under way: a location
    // whose set-up never comes (a group that failed) quits unsaved after it,
    // and its state file stays as it was.
    static constexpr float kUnreadStateWait = 5.0f;
    // The dialog that ButtonPress(kCloseDialogButton) closes, and the options
    // dialog whose full-screen box follows the screen mode.
    static constexpr int kCloseDialogButton = 2006;
    static constexpr int kClosedDialogId = 6;
    static constexpr int kOptionsDialogId = 7;

    // Sets the identity, installs the log handler and the game host, and
    // builds the notebook table.
    GameApp();
    // Screens leave the manager, the groups are unloaded, the statistics saved.
    ~GameApp() override;
    GameApp(const GameApp&) = delete;
    GameApp& operator=(const GameApp&) = delete;

    // --- Screen stack ---
    void ShowTopScreen() override;
    void PushScreen(ScreenRef screen, bool removeCurrent) override;
    void RemoveScreen(Widget* screen) override;
    void PopScreen() override;
    // Queued at the front of the deferred calls.
    void RemoveScreenLater(Widget* screen) override;
    void PopScreenLater() override;
    void PopToFirstScreen() override;
    // PushScreen (keep the current one) at the front of the deferred calls.
    void ChangeScreen(std::shared_ptr<Widget> screen) override;

    // --- Loop ---
    bool Tick() override;
    // The loading screen's drop, the deferred calls and the command list.
    void PassEnded() override;
    // Over a game screen: its cover fades in, and the quit waits in
    // mPendingClose for it and for the screen's saved state to be read.
    void CloseRequest() override;
    // The application's step, then the pending close's turn.
    void UpdateApp() override;
    // Saves the top game screen, then shuts down by hand.
    void CloseTopScreenAndQuit() override;
    // The main menu's quit: held in mPendingClose, so that a screen the menu
    // pushes meanwhile takes the close over.
    void QuitAfterCover(Widget* screen, float coverTime) override;
    // The topmost game screen saves its state (a location its state file) and
    // leaves as exit pending, so that its profile is saved when it goes.
    void SaveForQuit() override;

    // --- Log ---
    // The base's start-up installs its own handler first; this one replaces it.
    void BeforeInitHook() override;
    // Formats one line into the log buffer; writes it to the log file when
    // open (flushed) and to the debug console when there is one; without
    // either, to the platform log that stands in for the console.
    virtual void LogLine(const char* format, va_list args);
    // "LogFile.txt" in the application-data folder, truncated; true when open.
    bool OpenLogFile();

    // --- Cursors ---
    bool UsesCustomCursors() const override { return mbCustomCursors; }
    void EnableCustomCursors(bool on) override;

    // --- Buttons and queries ---
    using LumeAppBase::ButtonPress;
    void ButtonPress(int id) override;
    void ButtonDepress(int id, int button) override
    {
        (void)id;
        (void)button;
    }
    virtual int ExtraQuery(int a, int b, int c, int d, int e, int f);
    // Switches the display; an open options dialog's full-screen box then
    // shows the new mode, with notification.
    virtual void ApplyScreenMode(bool windowed, bool is3D);
    // Alt+Return and the application's own switches take the road above.
    void SetWindowedMode(bool windowed) override;

    // --- Start-up (GameAppStartup.cpp) ---
    // The archives, texts and manifests around the base's start-up; the
    // first screen is pushed last.
    void Init() override;
    // Init enters the working folder itself, before anything else; entering
    // a relative folder a second time would miss it.
    bool KeepsWorkingFolder() override { return true; }
    // The splash screens are done: the log file, the title screen, the music
    // and the loading thread.
    void AfterSplash() override;
    // Pushes a title screen (loading counters 0 of total) unless one exists.
    bool ShowTitleScreen(int total) override;
    // Forgets the title screen and unloads its first group.
    void DropTitleScreen() override;
    ResourceGroupRef FindGroupExtractor(const std::string& name) override;
    // 1 when the run ended because the game's common group failed to load.
    int ExitStatus() const { return mbCommonGameFailed ? 1 : 0; }

    // --- Loading (GameAppLoading.cpp) ---
    // On the loading thread: the common group, then the game's groups.
    void LoadingThreadBody() override;
    // On the main thread: cursors and the game layers' shared values, then
    // the title screen is told.
    void LoadingThreadCompleted() override;
    // Nothing: the title screen redraws its loading bar every frame, and a
    // widget is not touched from the loading thread.
    void ResourceLoaded() override {}
    // The game layers' shared values, read from the loaded resources.
    void InstallLoadedValues();

    NotebookInfo* GetNotebookInfo() override { return mpNotebook.get(); }
    virtual void RequestTitleScreenDrop() { mbDropTitleScreen = true; }
    void GroupsLoaded() override { RequestTitleScreenDrop(); }

    // --- Fields ---
    std::shared_ptr<DebugConsole> mpDebugConsole;
    ResourceGroupList mGroupExtractors;
    // Set by the group loader's thread too.
    std::atomic<bool> mbDropTitleScreen{false};
    std::shared_ptr<Widget> mpTitleScreen;
    std::vector<ScreenRef> mScreens;
    std::vector<std::function<void()>> mDeferredCalls;
    TStatistics mStatistics;
    std::shared_ptr<NotebookInfo> mpNotebook;
    bool mbCustomCursors = false;
    bool mbDebugConsole = false;
    std::FILE* mpLogFile = nullptr;
    TCommandManager mCommands;

protected:
    // The title screen's class is known in one place (GameAppTitle.cpp).
    std::shared_ptr<Widget> MakeTitleScreen();
    // Whether the loading screen leaves at this step; a replay follows the
    // recording, which notes each drop.
    bool TitleScreenDropDue();
    void TellTitleScreenLoaded();

    // The archives the game mounts; made when no archive interface exists yet.
    std::unique_ptr<PakInterface> mpPakInterface;
    Pfx::ParticleSystemMaker mParticleSystemMaker;
    GameProfileHost mProfileHost;
    std::unique_ptr<TMenuSpawner> mpMenuSpawner;
    std::atomic<bool> mbCommonGameFailed{false};

    // A quit of the top game or menu screen is under way.
    bool mbQuitting = false;
    // A repeated close request is waiting in mCommands.
    bool mbCloseRetryPending = false;
    // The quit of the close road or of the main menu, due at a game time.
    struct PendingClose {
        std::weak_ptr<Widget> screen;
        float due = 0.0f;
        // The screen leaves the stack before the quit (the menu's own quit).
        bool leavesStack = false;
        // Past this game time a location that has not read its state quits
        // without it; set once the close is due.
        std::optional<float> stateWaitEnd;
    };
    std::optional<PendingClose> mPendingClose;
    // The pending close quits once its screen is covered and holds its state;
    // a screen no longer on top, or about to push another, hands the close to
    // the new top.
    void AdvancePendingClose();
    // The stack's entry for a screen; empty when it is not on the stack.
    ScreenRef FindScreen(const Widget* screen) const;

private:
    std::array<char, kLogBufferSize> mLogBuffer{};
};

} // namespace Lume
