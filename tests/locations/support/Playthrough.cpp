/*
 * Drives the game application as a player would, by injecting mouse moves, clicks and keys into
 * its headless window and reading the results from its screens, objects, log and sounds. Start
 * launches the application and steps it to the main menu; after that RunScript turns each line of
 * a file into a RunStep call, whose actions come down to PointAt, ClickAt and WaitUntil, and these
 * to Step. A step waits for background loading, runs one tick, checks the saved calls, may close a
 * trophy pop-up and draw, and then records what is on screen. Drawn frames, saves and hand-overs
 * are also kept as events with their update number, so that Replay can repeat them at the same
 * points of a demo. The application must be launched before anything steps or clicks. Failures are
 * thrown as PlaythroughError, and RunScript puts the file and line in front of them.
 */
#include "locations/support/Playthrough.h"
#include "game/MenuInterface.h"
#include "locations/support/MinigameSolvers.h"
#include "locations/support/PlaythroughInput.h"
#include "scene/Fader.h"

#include "app/AppGlobals.h"
#include "common/Crc32.h"
#include "common/HostPath.h"
#include "cutscenes/Cutscene.h"
#include "game/GamesBase.h"
#include "game/Hint.h"
#include "graphics/Graphics.h"
#include "graphics/DDInterface.h"
#include "game/MenuInterface.h"
#include "game/OverlayScreens.h"
#include "game/TakeUseGamesBase.h"
#include "objects/ActiveObject.h"
#include "objects/BaseObject.h"
#include "objects/Inventory.h"
#include "objects/Item.h"
#include "objects/ItemSlot.h"
#include "objects/ObjectsContainer.h"
#include "platform/Folders.h"
#include "platform/HeadlessWindow.h"
#include "profiles/PlayerProfile.h"
#include "profiles/ProfileFiles.h"
#include "profiles/TrophyBase.h"
#include "registry/BoundCalls.h"
#include "resources/ResourceGroups.h"
#include "resources/ResourceManager.h"
#include "scene/ParticleSystem.h"
#include "game/QuestionScreen.h"
#include "screens/MenuScreen.h"
#include "screens/MenuWidget.h"
#include "screens/NotebookScreen.h"
#include "screens/SettingsDialog.h"
#include "screens/TrophyRoom.h"
#include "support/ForwardingSoundManager.h"
#include "widgets/ButtonEx.h"
#include "widgets/EditWidget.h"
#include "widgets/WidgetManager.h"

#include <algorithm>
#include <charconv>
#include <csignal>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <cxxabi.h>
#include <fstream>
#include <sstream>
#include <thread>

namespace Lume::Testing {

namespace fs = std::filesystem;

namespace {

constexpr uint32_t kPlaythroughEnterKey = 13;

// The table is a function's static, so it is built with the built-in solvers at its first use,
// even if that is a RegisterMinigameSolver call made before main. A solver registered later
// therefore replaces a built-in one of the same class name and is not overwritten by it.
std::map<std::string, MinigameSolver>& PlaythroughSolvers()
{
    static std::map<std::string, MinigameSolver> solvers = [] {
        std::map<std::string, MinigameSolver> builtIn;
        AddMinigameSolvers(builtIn);
        return builtIn;
    }();
    return solvers;
}

// The application's sound manager, with the ids of the sounds it starts kept.
class PlaythroughSoundManager : public ForwardingSoundManager {
public:
    // The id list is held by reference and belongs to the application, so it must outlive this
    // manager. The inner manager is owned from here on.
    PlaythroughSoundManager(std::unique_ptr<SoundManager> inner, std::vector<int>& ids)
        : ForwardingSoundManager(std::move(inner)), mIds(ids)
    {
    }
    std::shared_ptr<SoundInstance> CreateInstance(unsigned id) override
    {
        // The id is noted before the inner manager is asked, so the list tells what the game asked
        // for, whatever comes back.
        mIds.push_back(int(id));
        return ForwardingSoundManager::CreateInstance(id);
    }

private:
    std::vector<int>& mIds;
};

// The name that scripts compare screens by. A screen that is not a GamesBase, a null one included,
// is called "Widget", so such screens cannot be told apart by name.
std::string PlaythroughScreenName(const Widget* screen)
{
    if (const auto* game = dynamic_cast<const GamesBase*>(screen))
        return game->GetTypeName();
    return "Widget";
}

} // namespace

// Puts the recording manager around the one the application has made, so it has to run after Init;
// Launch does so once per application. Sounds started during Init are therefore not in the list,
// and a second call would note each id twice.
void PlaythroughApp::WrapSoundManager()
{
    if (mpSoundManager)
        mpSoundManager = std::make_unique<PlaythroughSoundManager>(std::move(mpSoundManager), mSoundIds);
}

// Holds the request back instead of passing it on at once. Step releases it just before its tick,
// so the title screen is dropped between two updates and not wherever the request happened to
// come.
void PlaythroughApp::RequestTitleScreenDrop()
{
    mbTitleScreenDropHeld = true;
}

void PlaythroughApp::ReleaseTitleScreenDrop()
{
    // exchange reads and clears the flag in one operation: a request is passed on once, several
    // made before one step count as one, and one that arrives during the call is kept for the next
    // step.
    if (mbTitleScreenDropHeld.exchange(false))
        LoggingGameApp::RequestTitleScreenDrop();
}

// In the game's own loop one tick may run several updates, so the wait in Step, made once before
// the tick, does not cover a load that an earlier update of the same tick began. The wait is
// repeated here before each update, and the loader's errors are shown meanwhile.
bool PlaythroughApp::UpdateOneStep()
{
    if (mbOwnLoop) {
        const GroupLoaderState& loader = GetGroupLoaderState();
        while (loader.mBusy) {
            ShowQueuedErrors();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
    return LoggingGameApp::UpdateOneStep();
}

// Like the overrides below, this notes the call under a fixed name before the base acts, so the
// list keeps the order in which the calls were made. Here the name also tells whether the current
// screen was to go.
void PlaythroughApp::PushScreen(ScreenRef screen, bool removeCurrent)
{
    mScreenCalls.push_back(removeCurrent ? "push remove" : "push keep");
    LoggingGameApp::PushScreen(std::move(screen), removeCurrent);
}

void PlaythroughApp::RemoveScreen(Widget* screen)
{
    mScreenCalls.push_back("remove");
    LoggingGameApp::RemoveScreen(screen);
}

void PlaythroughApp::PopScreen()
{
    mScreenCalls.push_back("pop");
    LoggingGameApp::PopScreen();
}

void PlaythroughApp::RemoveScreenLater(Widget* screen)
{
    mScreenCalls.push_back("remove later");
    LoggingGameApp::RemoveScreenLater(screen);
}

void PlaythroughApp::PopScreenLater()
{
    mScreenCalls.push_back("pop later");
    LoggingGameApp::PopScreenLater();
}

void PlaythroughApp::PopToFirstScreen()
{
    mScreenCalls.push_back("pop to first");
    LoggingGameApp::PopToFirstScreen();
}

void PlaythroughApp::ChangeScreen(std::shared_ptr<Widget> screen)
{
    mScreenCalls.push_back("change screen");
    LoggingGameApp::ChangeScreen(std::move(screen));
}

ResourceGroupRef PlaythroughApp::FindGroupExtractor(const std::string& name)
{
    // The name is noted before the look-up, so names that find no group are in the list as well.
    mGroupLookUps.push_back(name);
    return LoggingGameApp::FindGroupExtractor(name);
}

// The cast is to a reference: an application with another kind of window ends in std::bad_cast
// here rather than in input that goes nowhere.
Platform::HeadlessWindow& PlaythroughApp::Window()
{
    return dynamic_cast<Platform::HeadlessWindow&>(*mpWindow);
}

// The checksum covers the whole pixel buffer as one run of bytes. A 1024 by 768 picture of
// four-byte pixels, for example, gives 3,145,728 bytes. The factors are widened before they are
// multiplied, so the product is not computed in int.
uint32_t FrameCrc(MemoryImage& image)
{
    const std::size_t bytes =
        std::size_t(image.GetWidth()) * std::size_t(image.GetHeight()) * sizeof(*image.GetBits());
    return CRC32Update(bytes, 0, image.GetBits());
}

// A solver given for a known class replaces the one in the table, and an empty one takes the class
// out, after which SolveMinigame fails for it. The name must be what the game's GetTypeName
// returns.
void RegisterMinigameSolver(const std::string& className, MinigameSolver solver)
{
    if (solver)
        PlaythroughSolvers()[className] = std::move(solver);
    else
        PlaythroughSolvers().erase(className);
}

// mData is made from the path of mEnvironment, so mEnvironment has to stay declared before it in
// the class: members are initialised in the order of declaration, not in the order of this list.
Playthrough::Playthrough(const std::string& tag, fs::path sampleData, fs::path outputFolder)
    : mEnvironment(tag), mData(mEnvironment.Path() / "sample data"), mOutput(std::move(outputFolder))
{
    mPreviousFolder = Platform::CurrentFolder();
    // The counter belongs to the process and not to this driver. Its present value is the base
    // line, so that saves made by an earlier run are not charged to this one.
    mUnregisteredSavesSeen = GetUnregisteredSaveCount();
    CopySampleArchives(sampleData, mData);
    fs::create_directories(mOutput);
}

// The order matters. The frame belongs to the application's images and goes first, and the
// application is closed before the current folder changes under it. The environment is a member
// and is destroyed after this body, when the process has already gone back to its former folder.
Playthrough::~Playthrough()
{
    mFrame.reset();
    mApp.reset();
    Platform::ChangeFolder(mPreviousFolder);
}

// Only stores the switches; the next Launch hands them to the application. PlayDemo writes the
// same string, so the later of the two calls decides whether the demo is recorded or played.
void Playthrough::RecordDemo(const fs::path& file)
{
    mDemoSwitches = "-record -demofile=" + file.string();
}

void Playthrough::PlayDemo(const fs::path& file)
{
    mDemoSwitches = "-play -demofile=" + file.string();
}

// Gives zero before the first launch and after Stop. The count starts anew with each application
// and is not carried over a reload.
int Playthrough::UpdateCount() const
{
    return mApp ? mApp->miUpdateCount : 0;
}

// Closes the application but keeps its log lines and sound ids, so LogLines and Sounds cover all
// the applications of a run. After one with 40 lines and another with 10, LogLines returns 50,
// oldest first. Without a running application nothing happens.
void Playthrough::Stop()
{
    if (!mApp)
        return;
    const std::vector<std::string> lines = mApp->Lines();
    mOldLines.insert(mOldLines.end(), lines.begin(), lines.end());
    mOldSounds.insert(mOldSounds.end(), mApp->mSoundIds.begin(), mApp->mSoundIds.end());
    // The frame belongs to the application's images.
    mFrame.reset();
    mApp.reset();
}

void Playthrough::Launch()
{
    // A demo is one application's run: a second start would write or read it anew.
    if (mApp && !mDemoSwitches.empty())
        throw PlaythroughError("a demo run cannot start the application again");
    // The old application is closed before the process-wide game state is reset, so that nothing
    // its destructor does can touch the fresh state.
    Stop();
    ResetGameProcessState();
    // Each application draws its particles as a process of its own would.
    Pfx::ForgetRandomSeed();
    mApp = std::make_unique<PlaythroughApp>(mData);
    // The loop choice and the command line have to be set before Init, which is where the demo
    // switches are taken up.
    mApp->mbOwnLoop = mOwnLoop;
    if (!mDemoSwitches.empty())
        mApp->msCommandLine = "lume " + mDemoSwitches;
    mApp->Init();
    // With neither flag set after Init, the game would run as an ordinary one and the test would
    // only fail much later, or compare nothing. It is stopped here instead, with the switches in
    // the message.
    if (!mDemoSwitches.empty() && !mApp->mbRecordingDemo && !mApp->mbPlayingDemo)
        throw PlaythroughError("the demo switches '" + mDemoSwitches + "' were not taken");
    mApp->WrapSoundManager();
    // A pointer resting where the window opens sends no move: the window
    // only knows where it is.
    if (mPointerParked)
        mApp->Window().PlaceMouse(mPointerX, mPointerY, true);
}

// Gets from the first step to the end of loading in three stages: game steps until the loading
// thread has started, a wait in real time with no steps while it reads, and then ticks until the
// application has taken the loading over. The limit is game time in the first stage and real time
// in the second.
void Playthrough::LoadPastSplashes(int limitMs)
{
    WaitUntil([this] { return mApp->mbLoadingStarted.load(); }, limitMs, "the title screen");
    WaitForStartUpLoading(limitMs);
    if (!mApp->TickUntilLoaded())
        throw PlaythroughError("the loading thread did not finish");
}

// Reload comes through here too, so the mOnStarted callback runs each time the main menu is
// reached and not just for the first application.
void Playthrough::Start(int limitMs)
{
    Launch();
    LoadPastSplashes(limitMs);
    WaitUntil([this] { return TopScreenName() == "TMenuScreen"; }, limitMs, "the main menu");
    if (mOnStarted)
        mOnStarted(*this);
}

// --- Steps ------------------------------------------------------------------------

void Playthrough::Step(bool draw)
{
    // A screen's resource groups load on a worker in real time while the game
    // runs on the fake clock; the loading takes no game time here, so a run
    // does not depend on how fast the machine reads the files.
    WaitForBackgroundLoading();
    // The order of the next calls is fixed: the held drop goes in ahead of the tick that is to see
    // it, and after the loading wait, so that the tick finds finished resources.
    mApp->ReleaseTitleScreenDrop();
    mApp->Tick();
    // Checking straight after the tick makes the failure name the step and the screen in which the
    // bad save was made.
    CheckSavedCallsRegistered();
    // The click this injects is handled by the next tick, as a player's would be. It is tried at
    // each step, because the pop-up takes no click until its least time is over.
    if (mCloseTrophyPopUps)
        CloseTrophyPopUp();
    if (draw) {
        // Drawing moves some of the game (a menu's sliding panel, the
        // particles), so a step that draws always draws; the pixels, which
        // are most of a frame's cost under the sanitizers, are made only when
        // a frame can be checked: in a demo recorded or played, and where the
        // test looks at each frame.
        if (mDemoSwitches.empty() && !mAfterFrame)
            DrawFrameWithoutPixels();
        else
            DrawFrame(Frame());
    }
    // Recording comes after the drawing, since drawing can move the game on, and before the
    // callback, so that the callback finds this step's screens and messages already noted.
    Record();
    if (mAfterStep)
        mAfterStep(*this);
}

// Compares the process-wide count of saved calls that no registered function describes with the
// count last seen. From 3 to 5, for instance, two are reported, with the type of the last one.
// Such a call could not be bound again on load, so the run fails unless the environment asks for
// leniency.
void Playthrough::CheckSavedCallsRegistered()
{
    const int count = GetUnregisteredSaveCount();
    if (count == mUnregisteredSavesSeen)
        return;
    const int missed = count - mUnregisteredSavesSeen;
    // The new count is taken over before anything is reported, so that a lenient run, or one that
    // catches the error, does not report the same saves at the next step.
    mUnregisteredSavesSeen = count;
    const std::string& mangled = GetLastUnregisteredFunctor();
    int status = 0;
    char* demangled = abi::__cxa_demangle(mangled.c_str(), nullptr, nullptr, &status);
    // The readable name is copied into a string before the buffer is freed. When demangling fails,
    // the mangled name is used as it is, and freeing the null pointer does nothing.
    const std::string type = status == 0 && demangled != nullptr ? demangled : mangled;
    std::free(demangled);
    // Listed on standard error, and a failure of the run unless LUME_LENIENT_SAVED_CALLS=1.
    std::fprintf(stderr, "playthrough: %d saved step(s) on %s bound to an unregistered callable, the last: %s\n",
                 missed, TopScreenName().c_str(), type.c_str());
    // Only the exact value "1" lets the run go on; unset, empty or another value leaves the
    // failure in place.
    if (const char* lenient = std::getenv("LUME_LENIENT_SAVED_CALLS"); lenient != nullptr && std::string(lenient) == "1")
        return;
    throw PlaythroughError(std::to_string(missed) + " saved step(s) bound to a callable that no registered " +
                           "function describes, the last of type " + type + ": they would not come back on load");
}

// One picture is made at the first need and used again by later steps, which saves an allocation
// for each frame. Stop drops it together with the application, and the next call makes a new one.
MemoryImage& Playthrough::Frame()
{
    if (!mFrame)
        mFrame = std::make_unique<MemoryImage>();
    return *mFrame;
}

// Draws the present state by one of three ways: on the display, as the game draws into its own
// screen picture, or by DrawScreens in software. The display goes first if both switches are set.
// Each way leaves the drawing times behind, adds a Frame event and then calls mAfterFrame with
// that event.
void Playthrough::DrawFrame(MemoryImage& image)
{
    // A loading screen shows the worker's progress as far as it got in real
    // time: the frame shows the finished loading instead, which the next step
    // waits for anyway, so that a drawn frame is the same in every run.
    WaitForBackgroundLoading();
    // The processor time of this thread alone, so waiting and the work of other threads do not
    // count. The monotonic clock below gives the span the drawing took in real time.
    const auto threadTime = [] {
        timespec now{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
        return std::chrono::seconds(now.tv_sec) + std::chrono::nanoseconds(now.tv_nsec);
    };
    const auto monotonic = [] {
        timespec now{};
        clock_gettime(CLOCK_MONOTONIC, &now);
        return std::chrono::seconds(now.tv_sec) + std::chrono::nanoseconds(now.tv_nsec);
    };
    // The frame's picture is made (and cleared) before the clocks start: the
    // game draws into a screen it keeps, so the time is the drawing's alone.
    if (mDrawOnTheDisplay) {
        // The drawing goes to the display's own screen image here, so the picture handed in needs
        // only one pixel.
        image.Create(1, 1);
    } else if (mDrawAsTheGame) {
        image.Create(1024, 768);
        // The game's screen picture is declared opaque, and draws by the opaque rules.
        image.SetImageMode(false, false);
        // Create keeps and clears a buffer it already has; the first frame's is made here too,
        // not by the first drawing into it.
        image.GetBits();
    }
    mLastDrawBegan = monotonic();
    const auto drawStart = threadTime();
    if (mDrawOnTheDisplay) {
        DDInterface& display = *mApp->mpDisplay;
        {
            // The inner scope ends the Graphics before Redraw presents the image it was drawing
            // into.
            Graphics g(display.GetScreenImage());
            DrawVisibleWidgets(*mApp->mpWidgetManager, g);
        }
        if (!display.Redraw())
            throw PlaythroughError("the display did not present the frame at update " +
                                   std::to_string(mApp->miUpdateCount) + ": " + display.mErrorString);
        // The time is read before the second drawing below, so that the software copy is not
        // charged to the display.
        mLastDrawTime = threadTime() - drawStart;
        mLastDrawEnded = monotonic();
        // The checksum stays zero for a frame that is only drawn on the display: a real value
        // exists just for the updates listed in mAlsoInSoftwareAt.
        uint32_t crc = 0;
        if (mAlsoInSoftwareAt.count(mApp->miUpdateCount) != 0) {
            // The same frame again in software: what moves as it is drawn (a
            // fader's phase, a scrolling texture) moves by the step time, held
            // at zero here so that the second drawing moves nothing.
            const float stepMs = gStepMs;
            // The step time is a global that the game's updates use too. It has to be put back
            // right after the drawing, or the game would stand still from here on.
            gStepMs = 0.0f;
            mApp->DrawScreens(image);
            gStepMs = stepMs;
            crc = FrameCrc(image);
        }
        mEvents.push_back({PlaythroughEvent::Kind::Frame, mApp->miUpdateCount, crc, {}, {}});
        if (mAfterFrame)
            mAfterFrame(*this, mEvents.back(), image);
        return;
    }
    uint64_t allocationsBefore = 0;
    if (mDrawAsTheGame) {
        // The counter is read after the picture has been made, so the difference holds the
        // allocations of the drawing and not those of the buffer. Without a counter the result is
        // zero.
        if (mAllocationCount)
            allocationsBefore = mAllocationCount();
        Graphics g(&image);
        g.SetFastStretch(true);
        DrawVisibleWidgets(*mApp->mpWidgetManager, g);
    } else {
        if (mAllocationCount)
            allocationsBefore = mAllocationCount();
        mApp->DrawScreens(image);
    }
    mLastDrawTime = threadTime() - drawStart;
    mLastDrawEnded = monotonic();
    mLastDrawAllocations = mAllocationCount ? mAllocationCount() - allocationsBefore : 0;
    // The checksum is computed after both clocks have been read, so its cost is not part of the
    // drawing time.
    mEvents.push_back({PlaythroughEvent::Kind::Frame, mApp->miUpdateCount, FrameCrc(image), {}, {}});
    if (mAfterFrame)
        mAfterFrame(*this, mEvents.back(), image);
}

// Reports failure by its result and a text instead of throwing, so that a caller can pass over the
// device path on a machine that has none. The application must be running.
bool Playthrough::SwitchToDevicePath(std::string& error)
{
    if (!mApp || !mApp->mpDisplay) {
        error = "no application runs";
        return false;
    }
    mApp->Set3DAcceleration(true, true);
    // The switch to 3D may leave the display in software, so the mode, the interface and the
    // render device are each looked at before success is reported.
    if (!mApp->mpDisplay->Is3D() || !mApp->mpDisplay->mD3DInterface || !mApp->mpDisplay->mRenderDevice) {
        error = "the display stayed in software: " + mApp->mpDisplay->mErrorString;
        return false;
    }
    // Set only once the device is known to be there; from now on DrawFrame draws on the display.
    mDrawOnTheDisplay = true;
    return true;
}

// Plays a demo to its end and repeats the recorded events at the updates they were made at. The
// list must be in ascending order of updates. For events at 10, 10 and 25, the run steps to 10,
// does both in their order, steps on to 25 and does the third. Events are added to mEvents again
// as they are repeated, so the two lists can be compared.
void Playthrough::Replay(const std::vector<PlaythroughEvent>& recorded, bool fastForward)
{
    if (!mApp || !mApp->mbPlayingDemo)
        throw PlaythroughError("no demo is being played");
    if (fastForward && !mApp->mbOwnLoop)
        throw PlaythroughError("only the game's own loop fast-forwards");
    const int length = mApp->miDemoLength;
    std::size_t next = 0;
    for (;;) {
        if (fastForward) {
            // One pass runs close to the next update the recording did something
            // at (a round's further steps may run one past its target), the
            // steps after it one per pass.
            const int target = (next < recorded.size() ? recorded[next].update : length) - 2;
            // An event at update 120 gives the target 118. If the last pass runs one too far, the
            // game stands at 119, still short of 120, and single steps take it there. A target
            // that is already behind makes no pass at all.
            mApp->miFastForwardTo = target;
            for (int passes = 0; mApp->miUpdateCount < target && !mApp->mbShutdown && !mApp->mbDemoStopped;
                 ++passes) {
                // A hundred passes without reaching the target mean that the game no longer moves
                // on; without the limit the loop would not end.
                if (passes == 100)
                    throw PlaythroughError("the fast-forward holds at update " +
                                           std::to_string(mApp->miUpdateCount) + " on its way to " +
                                           std::to_string(target));
                // Tick is called directly and not through Step, so the step callback does not run
                // for these passes. Loads begun within a pass are waited out by UpdateOneStep, and
                // the two checks below are made by hand.
                mApp->Tick();
                CheckSavedCallsRegistered();
                Record();
            }
        }
        const int update = mApp->miUpdateCount;
        // All events of this update are done before the next step, in the order they were
        // recorded, since a frame drawn before a save may leave another state than one drawn after
        // it.
        for (; next < recorded.size() && recorded[next].update == update; ++next) {
            if (recorded[next].kind == PlaythroughEvent::Kind::Save) {
                Save();
            } else if (recorded[next].kind == PlaythroughEvent::Kind::HandOver) {
                HandOverTo(recorded[next].next);
            } else if (recorded[next].kind == PlaythroughEvent::Kind::UncheckedFrame) {
                DrawFrameWithoutPixels();
            } else {
                DrawFrame(Frame());
            }
        }
        // The game has gone past an event without standing at its update, so the event can no
        // longer be repeated at the right point.
        if (next < recorded.size() && recorded[next].update < update)
            throw PlaythroughError("the replay passed update " + std::to_string(recorded[next].update) +
                                   " without stopping there");
        // Tested after the events, so those recorded at the very last update are still done.
        if (update >= length)
            break;
        // The step does not draw: drawing moves parts of the game, so it may happen only where the
        // recording drew.
        Step(false);
        // A shutdown at the demo's full length is the proper end; the same before it, or a demo
        // that stopped, is an early one.
        if (mApp->mbDemoStopped || (mApp->mbShutdown && mApp->miUpdateCount < length))
            throw PlaythroughError("the replay stopped at update " + std::to_string(mApp->miUpdateCount) +
                                   " of " + std::to_string(length));
        // A step that does not raise the update count would be repeated for ever, as neither the
        // length nor the next event would come nearer.
        if (mApp->miUpdateCount == update)
            throw PlaythroughError("the replay holds at update " + std::to_string(update) + " of " +
                                   std::to_string(length));
    }
    // Events left over lie beyond the length of the demo. The replay must have used up the whole
    // list to count as complete.
    if (next != recorded.size())
        throw PlaythroughError("the replay ended at update " + std::to_string(length) + " before update " +
                               std::to_string(recorded[next].update));
}

// Polls the loader once a millisecond of real time while the game stands still. The deadline is
// looked at only while the loader is busy, so loading that has already finished cannot fail here.
void Playthrough::WaitForBackgroundLoading()
{
    const GroupLoaderState& loader = GetGroupLoaderState();
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::seconds(kBackgroundLoadLimitSeconds);
    while (loader.mBusy) {
        if (std::chrono::steady_clock::now() >= deadline)
            throw PlaythroughError("the background loading did not finish in " +
                                   std::to_string(kBackgroundLoadLimitSeconds) + " s");
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

void Playthrough::WaitForStartUpLoading(int limitMs)
{
    // Game steps taken while the thread reads the files would make the step
    // count and the game time at the main menu depend on how fast the machine
    // is; every run reaches the menu after the same steps instead.
    // The errors the thread reports are shown meanwhile, as the game's own
    // wait for the thread does.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(limitMs);
    // Running out of time is no error here: the loop just ends, and TickUntilLoaded, which the
    // caller runs next, decides whether the loading has finished.
    while (!mApp->mbLoadingDone && std::chrono::steady_clock::now() < deadline) {
        mApp->ShowQueuedErrors();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

// Keeps a history of changes and not of steps. The screens are joined from bottom to top, as in
// "TMenuScreen > NotebookScreen", and a stack that stays for a hundred steps gives one entry.
void Playthrough::Record()
{
    std::string stack;
    for (const ScreenRef& screen : mApp->mScreens)
        stack += (stack.empty() ? "" : " > ") + PlaythroughScreenName(screen.get());
    if (mScreens.empty() || mScreens.back() != stack)
        mScreens.push_back(stack);
    // The texts of the message box and the tutorial box, each when it appears.
    GamesBase* game = TopGameScreen();
    const std::wstring message =
        game != nullptr && game->IsMessageBoxVisible() ? game->GetMessageBox()->GetText() : std::wstring();
    const std::wstring tutorial =
        game != nullptr && game->IsTutorialBoxVisible() ? game->GetTutorialBox()->GetText() : std::wstring();
    if (!message.empty() && message != mLastMessage)
        mMessages.push_back(message);
    if (!tutorial.empty() && tutorial != mLastTutorial)
        mMessages.push_back(tutorial);
    // The texts of this step are kept even when empty. A box that closes and later shows the same
    // text is therefore noted again, while one that stays open is noted once.
    mLastMessage = message;
    mLastTutorial = tutorial;
}

// The time is rounded up to whole steps: if a step were 10 ms, 25 ms would take three. Zero or
// less takes none.
void Playthrough::Wait(int ms, bool draw)
{
    for (int waited = 0; waited < ms; waited += kStepMs)
        Step(draw);
}

void Playthrough::WaitUntil(const std::function<bool()>& done, int limitMs, const std::string& what,
                            bool draw)
{
    // Rounds up in the same way, so a short limit still allows one step. With 10 ms steps, 25 ms
    // gives (25 + 9) / 10, which is 3.
    const int most = (limitMs + kStepMs - 1) / kStepMs;
    if (!StepUntilDone([this, draw] { Step(draw); }, done, most))
        throw PlaythroughError("waited " + std::to_string(limitMs) + " ms for " + what);
}

// Moves the pointer in a straight line with one game step per move, so the game sees the hover and
// drag positions on the way. stepPx is the greatest distance along either axis in one move and
// must be above zero.
void Playthrough::PointAt(int x, int y, int stepPx)
{
    // A held item follows only the moves that stay inside its button: with
    // one in the hand every move goes at its pace.
    if (const auto* location = dynamic_cast<TakeUseGamesBase*>(TopGameScreen())) {
        const std::shared_ptr<Item>& held = location->GetHeldItem();
        if (held && held->GetState() == Item::kStateHeld)
            stepPx = std::min(stepPx, HeldItemStepPx(*held));
    }
    const int dx = x - mPointerX;
    const int dy = y - mPointerY;
    // A distance of 100 with moves of 40 gives 1 + 2 = 3 moves of about 33 pixels. The added one
    // makes sure of a last move onto the point, even when the pointer is already there, so a call
    // takes at least one step.
    const int steps = 1 + std::max(std::abs(dx), std::abs(dy)) / stepPx;
    for (int step = 1; step <= steps; ++step) {
        // Each point is computed from the start and not from the last point, so rounding does not
        // add up, and the final move lands exactly on the target.
        mApp->Window().InjectMouseMove(mPointerX + dx * step / steps, mPointerY + dy * step / steps);
        Step(false);
    }
    // Stored only now, because the moves above are measured from the old position.
    mPointerX = x;
    mPointerY = y;
}

// A move of less than half the smaller side keeps the pointer within the item's button. An item of
// 60 by 40 gives 40 / 2 - 2 = 18, which is then held between the slowest and the ordinary pace.
int Playthrough::HeldItemStepPx(const Item& held)
{
    return std::clamp(std::min(held.GetWidth(), held.GetHeight()) / 2 - 2, kHeldItemStepPx, kPointerStepPx);
}

// The hand goes there first, then a standing trophy pop-up is waited out, as it would catch the
// click. The step at the end lets the game handle the click before the caller looks at the result.
void Playthrough::ClickAt(int x, int y)
{
    PointAt(x, y);
    WaitOutTrophyPopUp();
    InjectClick(mApp->Window(), Platform::MouseButton::Left, x, y);
    Step(false);
}

// Sets the driver's idea of where the pointer rests without sending a move. The next Launch places
// the window's mouse there, and the next PointAt starts from it.
void Playthrough::ParkPointer(int x, int y)
{
    mPointerX = x;
    mPointerY = y;
    mPointerParked = true;
}

// Clicks where the pointer already is, with no move before it and no wait for a trophy pop-up, so
// the game gets the click and nothing else.
void Playthrough::ClickInPlace()
{
    InjectClick(mApp->Window(), Platform::MouseButton::Left, mPointerX, mPointerY);
    Step(false);
}

// Gives the menu of the top screen if a trophy pop-up stands there that a click can close, and
// null otherwise. The trophy methods below use it both to find the pop-up and to see that it has
// gone.
TMenuWidget* Playthrough::ClosableTrophyPopUp() const
{
    GamesBase* game = TopGameScreen();
    auto* menu = game != nullptr ? dynamic_cast<TMenuWidget*>(game->GetMenu().get()) : nullptr;
    // The first trophy's tutorial points at the hat instead of catching a click.
    if (menu == nullptr || !menu->IsTrophyPopupShown() || !menu->GetCatcherB() ||
        !menu->GetCatcherB()->GetHitWhenHidden())
        return nullptr;
    return menu;
}

// Tells a script whether it can go on without waiting for the trophy's pop-up. A name the profile
// does not have is an error and not "no", since a misspelt name would otherwise only cost a long
// wait.
bool Playthrough::TrophyWonBefore(const std::string& name) const
{
    const std::shared_ptr<PlayerProfile> profile = GetActiveProfile();
    if (!profile)
        throw PlaythroughError("no active profile to hold the trophy '" + name + "'");
    const auto named = std::find_if(profile->mTrophies.begin(), profile->mTrophies.end(),
                                    [&name](const std::shared_ptr<Trophy>& trophy) {
                                        const auto* base = dynamic_cast<const TrophyBase*>(trophy.get());
                                        return base != nullptr && base->sName == name;
                                    });
    if (named == profile->mTrophies.end())
        throw PlaythroughError("the profile has no trophy named '" + name + "'");
    const auto& trophy = static_cast<const TrophyBase&>(**named);
    const GamesBase::NoticeQueue& notices = GamesBase::GetNoticeQueue();
    // A shown pop-up stays first in the queue until it is closed.
    const std::wstring shownName = trophy.GetDisplayName();
    const bool ownNoticeWaits = std::any_of(notices.begin(), notices.end(), [&shownName](const auto& notice) {
        return notice->name == shownName;
    });
    // A finished trophy whose notice is still queued has only just been won: its pop-up is yet to
    // come or is standing now, so it has to be waited for.
    if (!trophy.bFinished || ownNoticeWaits)
        return false;
    // A run that closes pop-ups as they come lets other trophies' pop-ups
    // come whenever the game shows them; another run waits for them here.
    if (mCloseTrophyPopUps)
        return true;
    const GamesBase* game = TopGameScreen();
    const auto* menu = game != nullptr ? game->GetMenu().get() : nullptr;
    // Without automatic closing, another trophy's notice or pop-up gives false as well, so that
    // the caller deals with it here before it gets in the way of later clicks.
    return notices.empty() && (menu == nullptr || !menu->IsTrophyPopupShown());
}

// Does no clicking of its own: Step closes the pop-up when closing is switched on, and this only
// steps until that has happened. With closing switched off it returns at once, since nobody would
// close it.
void Playthrough::WaitOutTrophyPopUp()
{
    if (mCloseTrophyPopUps && ClosableTrophyPopUp() != nullptr)
        WaitUntil([this] { return ClosableTrophyPopUp() == nullptr; }, 3000, "the trophy pop-up to close");
}

void Playthrough::CloseTrophyPopUp()
{
    TMenuWidget* menu = ClosableTrophyPopUp();
    // The pop-up's catcher takes a click once the pop-up has stood its least time.
    if (menu == nullptr || menu->GetTrophyMinTime() > 0.0f)
        return;
    const ScreenPoint at = WidgetCentre(*menu->GetCatcherB());
    // The click is injected without a step and without moving the driver's pointer. Step calls
    // this method, so stepping here would call it again from within, and the pointer's path has to
    // go on from where the hand was.
    InjectClick(mApp->Window(), Platform::MouseButton::Left, at.x, at.y);
    ++mTrophyPopUpsClosed;
    // The time and the screens of the close are what TrophyPopUpClosedLately looks at. The screens
    // are held weakly, so a location that leaves is not kept alive by this list.
    mTrophyPopUpClosedAt = mApp->miUpdateCount;
    mScreensAtTrophyPopUpClose.assign(mApp->mScreens.begin(), mApp->mScreens.end());
}

// Closes a pop-up on request, whether or not automatic closing is on. If Step closes it during the
// first wait, the menu is null there, the wait ends and the CloseTrophyPopUp call does nothing.
bool Playthrough::DismissTrophyPopUp()
{
    if (ClosableTrophyPopUp() == nullptr)
        return false;
    WaitUntil(
        [this] {
            const TMenuWidget* menu = ClosableTrophyPopUp();
            return menu == nullptr || menu->GetTrophyMinTime() <= 0.0f;
        },
        3000, "the trophy pop-up to take a click");
    CloseTrophyPopUp();
    WaitUntil([this] { return ClosableTrophyPopUp() == nullptr; }, 3000, "the trophy pop-up to close");
    return true;
}

// Returns true once a pop-up has come and been closed, and false when the limit passes without
// one. It does not throw in that case, so the script step "trophy" goes on without a pop-up.
bool Playthrough::AwaitTrophyPopUp(int limitMs)
{
    // With automatic closing a pop-up may be clicked away within Step and never be seen standing
    // here. The count of closed ones shows it all the same, and the last line looks once more for
    // the final step.
    const int closedBefore = mTrophyPopUpsClosed;
    for (int waited = 0; waited < limitMs; waited += kStepMs) {
        if (mTrophyPopUpsClosed != closedBefore)
            return true;
        if (ClosableTrophyPopUp() != nullptr)
            return DismissTrophyPopUp();
        Step(false);
    }
    return mTrophyPopUpsClosed != closedBefore;
}

void Playthrough::RightClickAt(int x, int y)
{
    PointAt(x, y);
    WaitOutTrophyPopUp();
    InjectClick(mApp->Window(), Platform::MouseButton::Right, x, y);
    Step(false);
}

void Playthrough::Key(uint32_t code)
{
    InjectKeyPress(mApp->Window(), code);
    Step(false);
}

// Collects the objects of one name in a fixed order: the current sub-game's objects, slots and
// container, the held item, the bar, and then the global list. FindObject takes the first, so an
// object of the open scene wins over one of the same name elsewhere.
std::vector<BaseObject*> Playthrough::ObjectsNamed(const std::string& name) const
{
    std::vector<BaseObject*> found;
    const auto note = [&found, &name](BaseObject* object) {
        // An object may stand in several of the lists, so each pointer is taken once. Null entries
        // are passed over here, which is why the callers do not check for them.
        if (object != nullptr && object->GetName() == name &&
            std::find(found.begin(), found.end(), object) == found.end())
            found.push_back(object);
    };
    if (const auto* location = dynamic_cast<const TakeUseGamesBase*>(TopGameScreen())) {
        if (const TakeUseGamesBase::sSubGame* sub = location->GetCurrentSubGame()) {
            for (const std::shared_ptr<ActiveObject>& object : sub->mObjects)
                note(object.get());
            for (const std::shared_ptr<ItemSlot>& slot : sub->mItemSlots)
                note(slot.get());
            if (sub->mObjectsContainer)
                for (const std::shared_ptr<BaseObject>& object : sub->mObjectsContainer->GetObjects())
                    note(object.get());
        }
        note(location->GetHeldItem().get());
        if (const std::shared_ptr<Inventory>& bar = location->GetInventory())
            for (int place = 0; place < Inventory::kPlaceCount; ++place)
                for (const std::shared_ptr<Item>& item : bar->GetGroup(place).mItems)
                    note(item.get());
    }
    // Searched for every kind of top screen, so objects of screens that are not locations can be
    // found by name too.
    for (BaseObject* object : ClicableMap)
        note(object);
    return found;
}

BaseObject& Playthrough::FindObject(const std::string& name) const
{
    const std::vector<BaseObject*> found = ObjectsNamed(name);
    if (found.empty())
        throw PlaythroughError("no object named '" + name + "'");
    return *found.front();
}

// Prefers an item lying in the scene but may return one of the name in another state. Callers that
// need it to lie there have to check the state themselves, as PickItem and GrabItem do.
Item& Playthrough::FindItem(const std::string& name) const
{
    return FindItemIn(name, Item::kStateInScene);
}

// Returns the first item of the name in the wanted state, or else the first item of that name at
// all. With one key in the hand and one in the bar, asking for the bar's state gives the one in
// the bar, though the held one comes first in the list.
Item& Playthrough::FindItemIn(const std::string& name, int state) const
{
    Item* first = nullptr;
    for (BaseObject* object : ObjectsNamed(name)) {
        auto* item = dynamic_cast<Item*>(object);
        if (item != nullptr && item->GetState() == state)
            return *item;
        if (first == nullptr)
            first = item;
    }
    if (first == nullptr) {
        // Called for its exception: if nothing bears the name, that is the error, and only
        // otherwise is it that the object is no item.
        FindObject(name);
        throw PlaythroughError("'" + name + "' is not an item");
    }
    return *first;
}

// Aims at the middle of the object's button: a button at x 100 with a width of 41 is clicked at
// 120. The object needs a button, but it is not checked that the button takes clicks now;
// ClickObjectWhenReady waits for that.
void Playthrough::ClickObject(const std::string& name, bool right)
{
    BaseObject& object = FindObject(name);
    const std::shared_ptr<ButtonEx>& button = object.GetButton();
    if (!button)
        throw PlaythroughError("the object '" + name + "' has no button");
    const int x = int(button->mX) + button->mWidth / 2;
    const int y = int(button->mY) + button->mHeight / 2;
    if (right)
        RightClickAt(x, y);
    else
        ClickAt(x, y);
}

// Clicks the item and waits until it has landed in the bar or has been destroyed by the list that
// took it, so that a following step finds the bar at rest. GrabItem is the form that does not wait
// for the landing.
void Playthrough::PickItem(const std::string& name)
{
    Item& item = FindItem(name);
    if (item.GetState() != Item::kStateInScene)
        throw PlaythroughError("the item '" + name + "' is not lying in the scene");
    const LumeVector2 at = item.GetPosition();
    // The item is held by its table entry only: a search list takes a picked
    // item into its entry and destroys it there, and such an item has landed.
    const int index = item.GetIndex();
    const BaseObject* const picked = &item;
    // Compares the table's present entry with the old address and never reads through that
    // address. The item may be destroyed by the click, so the reference above must not be used
    // after it.
    const auto lying = [index, picked]() -> Item* {
        BaseObject* now = BaseObject::FromIndex(static_cast<unsigned>(index));
        return now == picked ? static_cast<Item*>(now) : nullptr;
    };
    ClickAt(int(at.x), int(at.y));
    // Gone, or in the bar's care and still for a tenth of a second: it has landed.
    Item* live = lying();
    // If the click has already taken the item away, the click point fills the place, and the first
    // check of the wait ends it.
    LumeVector2 last = live != nullptr ? live->GetPosition() : at;
    int still = 0;
    WaitUntil(
        [&lying, &last, &still] {
            Item* now = lying();
            if (now == nullptr)
                return true;
            const LumeVector2 position = now->GetPosition();
            still = position.x == last.x && position.y == last.y ? still + 1 : 0;
            last = position;
            // Stillness alone is not enough, as the item also lies still before it starts to move;
            // the state has to be that of the bar at the same time.
            return now->GetState() == Item::kStateInInventory && still >= 10;
        },
        5000, "the item '" + name + "' to land in the bar");
}

void Playthrough::TakeFromBar(const std::string& name)
{
    Item& item = FindItemIn(name, Item::kStateInInventory);
    // FindItemIn may have fallen back to an item in another state, so the state is checked before
    // its position is used as a place in the bar.
    if (item.GetState() != Item::kStateInInventory)
        throw PlaythroughError("the item '" + name + "' is not in the bar");
    const LumeVector2 at = item.GetPosition();
    // The bar lays its items out again after a take, a use or an arrival: the
    // hand waits until the point holds an item of that name.
    PointAt(int(at.x), int(at.y));
    WaitUntil(
        [this, &name, at] {
            // What counts is the widget that a click at this point would hit, not the position an
            // item reports: while the bar is moving its items, another name's button may still lie
            // there.
            const Widget* hit = mApp->mpWidgetManager->GetWidgetAt(int(at.x), int(at.y));
            for (BaseObject* object : ObjectsNamed(name)) {
                const auto* inBar = dynamic_cast<const Item*>(object);
                if (inBar != nullptr && inBar->GetState() == Item::kStateInInventory && inBar->GetButton() &&
                    hit == inBar->GetButton().get())
                    return true;
            }
            return false;
        },
        2000, "the item '" + name + "' to take a click in the bar");
    ClickAt(int(at.x), int(at.y));
    // Items of one name stack in one place of the bar, and a click there
    // takes the one the place gives: any item of that name in the hand will do.
    const auto* location = dynamic_cast<TakeUseGamesBase*>(TopGameScreen());
    const bool taken =
        item.GetState() == Item::kStateHeld ||
        (location != nullptr && location->GetHeldItem() && location->GetHeldItem()->GetName() == name);
    if (!taken)
        throw PlaythroughError("the item '" + name + "' was not taken into the hand at (" +
                               std::to_string(int(at.x)) + ", " + std::to_string(int(at.y)) + ")");
    // Remembered so that RetakeHeldAfterTrophyPopUp knows what to take again when a pop-up empties
    // the hand.
    mLastTaken = name;
}

bool Playthrough::TrophyPopUpClosedLately() const
{
    // A negative update means that no pop-up has been closed yet. Otherwise the updates since the
    // close are turned into time: closed at 500 and now at 620, with steps of 10 ms, makes 1200 ms
    // to compare with the limit.
    if (!mCloseTrophyPopUps || mTrophyPopUpClosedAt < 0 ||
        (mApp->miUpdateCount - mTrophyPopUpClosedAt) * kStepMs > kDroppedBoxMs || mApp->mScreens.empty())
        return false;
    // Only a screen that stood while the pop-up did can have lost a text or a
    // held item to it: a location arriving after the close shows its own box.
    const ScreenRef& top = mApp->mScreens.back();
    return std::any_of(mScreensAtTrophyPopUpClose.begin(), mScreensAtTrophyPopUpClose.end(),
                       [&top](const std::weak_ptr<Widget>& screen) { return screen.lock() == top; });
}

// A trophy pop-up puts the held item back into the bar as it shows. A
// standing one is waited out; within kDroppedBoxMs of its close, the item
// last taken is waited for in the bar and taken again, as a player takes it.
bool Playthrough::RetakeHeldAfterTrophyPopUp()
{
    if (!mCloseTrophyPopUps)
        return false;
    WaitOutTrophyPopUp();
    // Without a recent pop-up the empty hand has another reason, and taking the item again would
    // hide it, so the caller is left to report that.
    if (mLastTaken.empty() || !TrophyPopUpClosedLately())
        return false;
    LumeVector2 last;
    int still = 0;
    WaitUntil(
        [this, &last, &still] {
            // The item is looked up anew at each check instead of being held by reference, since
            // it is on its way back and the bar lays its items out again. A name that nothing
            // bears any more ends the wait with that error.
            const Item& item = FindItemIn(mLastTaken, Item::kStateInInventory);
            const LumeVector2 position = item.GetPosition();
            still = position.x == last.x && position.y == last.y ? still + 1 : 0;
            last = position;
            return item.GetState() == Item::kStateInInventory && still >= 10;
        },
        5000, "the item '" + mLastTaken + "' back in the bar after a trophy pop-up");
    TakeFromBar(mLastTaken);
    ++mItemsRetakenForTrophies;
    return true;
}

// Brings the held item to the object and clicks there. Where the hand is empty because of a trophy
// pop-up, the item is taken again first; an empty hand for another reason is an error, as is a top
// screen that is no location.
void Playthrough::UseHeldOn(const std::string& name)
{
    auto* location = dynamic_cast<TakeUseGamesBase*>(TopGameScreen());
    if (location != nullptr && !location->GetHeldItem())
        RetakeHeldAfterTrophyPopUp();
    if (location == nullptr || !location->GetHeldItem())
        throw PlaythroughError("no item is held to use on '" + name + "'");
    BaseObject& object = FindObject(name);
    const LumeVector2 at = object.GetPosition();
    // The held item follows the pointer there first, as a hand brings it. A
    // trophy pop-up that shows on the way puts it back into the bar: it is
    // taken again and brought there once more.
    for (bool retaken = false;; retaken = true) {
        PointAt(int(at.x), int(at.y), HeldItemStepPx(*location->GetHeldItem()));
        WaitUntil(
            [location, at] {
                // Ends when the item is within two pixels of the target on both axes, or when the
                // hand is empty; the second case is sorted out after the wait.
                const std::shared_ptr<Item>& held = location->GetHeldItem();
                return !held || (std::abs(held->GetPosition().x - at.x) < 2.0f &&
                                 std::abs(held->GetPosition().y - at.y) < 2.0f);
            },
            2000, "the held item to reach '" + name + "'");
        // The loop goes round once more at most. It repeats only if the item was lost, this was
        // the first trip, and the item is in the hand again, because the next trip reads the held
        // item's size without a check.
        if (location->GetHeldItem() || retaken || !RetakeHeldAfterTrophyPopUp() || !location->GetHeldItem())
            break;
    }
    ClickAt(int(at.x), int(at.y));
}

void Playthrough::CloseBox()
{
    GamesBase* game = TopGameScreen();
    const std::optional<ScreenPoint> at = game != nullptr ? BoxClosePoint(*game) : std::nullopt;
    if (!at) {
        // A text shown while a trophy pop-up stands is dropped by the game.
        if (TrophyPopUpClosedLately()) {
            // Counts as a closed box, so that a script written with the box in mind goes on; the
            // count lets a test see how often that happened.
            ++mBoxesDroppedForTrophies;
            return;
        }
        throw PlaythroughError("no box is open");
    }
    const bool tutorial = game->IsTutorialBoxVisible();
    const std::shared_ptr<Hint>& box = tutorial ? game->GetTutorialBox() : game->GetMessageBox();
    // The text is copied before the click, because the wait below has to tell this box from one
    // that shows the next text in its place.
    const std::wstring text = box->GetText();
    // A box shown as a fade starts stands under the menu's catcher until the
    // fade's block ends: the hand is there meanwhile and clicks once it ends.
    PointAt(at->x, at->y);
    WaitForMenuInput();
    WaitOutTrophyPopUp();
    // The click is injected directly: the hand is already on the point, and ClickAt would spend
    // another step on a move that goes nowhere.
    InjectClick(mApp->Window(), Platform::MouseButton::Left, at->x, at->y);
    Step(false);
    // A box that goes straight on to another text also ends the wait, so each call answers for one
    // text and a chain of texts needs one call for each.
    WaitUntil([&] { return BoxClosedOrReplaced(box, text); }, 2000,
              tutorial ? "the tutorial box to close" : "the message box to close");
}

// Returns as soon as the item has been taken and does not wait for its flight to the bar, so a
// script can act meanwhile. WaitForItemLanded is the wait for the rest.
void Playthrough::GrabItem(const std::string& name)
{
    Item& item = FindItem(name);
    if (item.GetState() != Item::kStateInScene)
        throw PlaythroughError("the item '" + name + "' is not lying in the scene");
    const LumeVector2 at = item.GetPosition();
    const int index = item.GetIndex();
    const BaseObject* const clicked = &item;
    ClickAt(int(at.x), int(at.y));
    WaitUntil(
        [index, clicked] {
            const BaseObject* now = BaseObject::FromIndex(static_cast<unsigned>(index));
            // A search list disables the item it takes while it pulses there.
            return now != clicked || static_cast<const Item*>(now)->GetState() != Item::kStateInScene ||
                   !now->IsEnabled();
        },
        2000, "the item '" + name + "' to be taken");
}

// Waits until a box can be closed but leaves the closing to a CloseBox call.
void Playthrough::WaitForBox(int limitMs)
{
    WaitUntil(
        [this] {
            GamesBase* game = TopGameScreen();
            // A fading screen takes no click yet, nor one whose menu blocks input.
            if (game != nullptr && BoxClosePoint(*game) &&
                !(game->GetScreenFader() && game->GetScreenFader()->mVisible) &&
                !(game->GetMenu() && game->GetMenu()->IsInputBlocked()))
                return true;
            // A text shown while a trophy pop-up stands is dropped by the game;
            // close-box passes for it in the same time.
            return TrophyPopUpClosedLately();
        },
        limitMs, "a message or tutorial box");
}

void Playthrough::WaitForItemLanded(const std::string& name, int limitMs)
{
    // In the bar and still for a tenth of a second, as a picked item lands.
    const Item* last = nullptr;
    LumeVector2 lastAt;
    int still = 0;
    WaitUntil(
        [this, &name, &last, &lastAt, &still] {
            const Item* landed = nullptr;
            for (BaseObject* object : ObjectsNamed(name)) {
                const auto* item = dynamic_cast<const Item*>(object);
                if (item != nullptr && item->GetState() == Item::kStateInInventory) {
                    landed = item;
                    break;
                }
            }
            // With no item of the name in the bar the count starts again, so only ten checks in a
            // row on one and the same item will do.
            if (landed == nullptr) {
                still = 0;
                last = nullptr;
                return false;
            }
            const LumeVector2 at = landed->GetPosition();
            // The pointer is compared and not read through. Another item of the same name at the
            // same place is a new arrival and starts the count from zero.
            still = landed == last && at.x == lastAt.x && at.y == lastAt.y ? still + 1 : 0;
            last = landed;
            lastAt = at;
            return still >= 10;
        },
        limitMs, "the item '" + name + "' to land in the bar");
}

// A top screen without a menu, or none at all, has nothing that could block and passes at once.
void Playthrough::WaitForMenuInput(int limitMs)
{
    WaitUntil(
        [this] {
            GamesBase* game = TopGameScreen();
            return game == nullptr || !game->GetMenu() || !game->GetMenu()->IsInputBlocked();
        },
        limitMs, "the menu to take input again");
}

void Playthrough::WaitForObjectToTakeClick(const std::string& name, int limitMs, bool draw)
{
    // A copy of the pointer and not a reference, so the button lives through the wait even if its
    // object lets go of it.
    const std::shared_ptr<ButtonEx> button = FindObject(name).GetButton();
    if (!button)
        throw PlaythroughError("the object '" + name + "' has no button");
    // The point is taken once. A button that is still moving is therefore waited for where its
    // centre is now, and a widget lying over it keeps the wait going.
    const ScreenPoint at = WidgetCentre(*button);
    PointAt(at.x, at.y);
    WaitUntil([this, &button, at] { return mApp->mpWidgetManager->GetWidgetAt(at.x, at.y) == button.get(); },
              limitMs, "the object '" + name + "' to take a click", draw);
}

void Playthrough::ClickObjectWhenReady(const std::string& name, int limitMs)
{
    WaitForObjectToTakeClick(name, limitMs);
    ClickObject(name);
}

// Asks for no fade, no menu change or block, and no item still flying into the bar. A screen
// without a fader, a menu or a bar passes that part. An open box does not count against it; the
// script step "until-idle" asks for that as well.
bool Playthrough::IsReadyForInput() const
{
    GamesBase* game = TopGameScreen();
    if (game == nullptr)
        return false;
    if (const std::shared_ptr<TWidgetFader>& fader = game->GetScreenFader(); fader && fader->mVisible)
        return false;
    if (const std::shared_ptr<TMenuIntereface>& menu = game->GetMenu();
        menu && (menu->IsModeChanging() || menu->IsInputBlocked()))
        return false;
    const auto* location = dynamic_cast<const TakeUseGamesBase*>(game);
    return location == nullptr || !location->GetInventory() ||
           location->GetInventory()->GetIncoming().empty();
}

void Playthrough::WaitUntilReady(int limitMs)
{
    // These steps draw, because a menu's panel moves as it is drawn and would otherwise not reach
    // its place.
    WaitUntil([this] { return IsReadyForInput(); }, limitMs, "the game to take input", true);
}

// Clicks the first object of the cutscene's skip group that has a button. It does not wait for the
// cutscene to leave.
void Playthrough::SkipCutscene()
{
    auto* cutscene = dynamic_cast<Cutscene*>(TopGameScreen());
    if (cutscene == nullptr)
        throw PlaythroughError("no cutscene is on top");
    for (const std::shared_ptr<ActiveObject>& object : cutscene->GetSkipSubGame().mObjects) {
        if (object && object->GetButton()) {
            const ButtonEx& button = *object->GetButton();
            ClickAt(int(button.mX) + button.mWidth / 2, int(button.mY) + button.mHeight / 2);
            return;
        }
    }
    throw PlaythroughError("the cutscene has no skip button");
}

// Looks the solver up by the top screen's type name and lets it play the game to the end. A solver
// that returns false fails the run, just as a missing one does.
void Playthrough::SolveMinigame()
{
    GamesBase* game = TopGameScreen();
    const std::string name = game != nullptr ? game->GetTypeName() : TopScreenName();
    const auto solver = PlaythroughSolvers().find(name);
    if (game == nullptr || solver == PlaythroughSolvers().end())
        throw PlaythroughError("no solver for the minigame '" + name + "'");
    if (!solver->second(*this, *game))
        throw PlaythroughError("the solver of '" + name + "' failed");
}

// Waits until this very screen is on top and not just one of its class, so that the next action
// cannot reach the screen below.
void Playthrough::PushScreenOnTop(const std::shared_ptr<Widget>& screen, int limitMs)
{
    if (!screen)
        throw PlaythroughError("no screen to push");
    mApp->PushScreen(screen, false);
    WaitUntil([&] { return !mApp->mScreens.empty() && mApp->mScreens.back() == screen; }, limitMs,
              "the pushed " + PlaythroughScreenName(screen.get()) + " on top");
}

void Playthrough::HandOverTo(const std::string& locationClass)
{
    GamesBase* game = TopGameScreen();
    if (game == nullptr)
        throw PlaythroughError("no game screen to hand over to '" + locationClass + "'");
    if (!mHandOver)
        throw PlaythroughError("the run has no way to hand over to '" + locationClass + "'");
    // The name is copied first, as the hand-over may remove the screen it is read from.
    const std::string from = game->GetTypeName();
    if (!mHandOver(*game, locationClass))
        throw PlaythroughError("'" + from + "' did not hand over to '" + locationClass + "'");
    // Noted only after it has worked, with the class name, so that Replay can make the same
    // hand-over at the same update.
    mEvents.push_back({PlaythroughEvent::Kind::HandOver, mApp->miUpdateCount, 0, {}, locationClass});
}

// Saves the top screen's location and keeps the bytes of the written file with their checksum, so
// that a replay's save can be compared with the recorded one. With no active profile the event
// holds no bytes and a checksum of zero.
void Playthrough::Save()
{
    GamesBase* game = TopGameScreen();
    if (game == nullptr)
        throw PlaythroughError("no game screen to save");
    game->SaveLocation();
    // Checked here and not left to the next Step, so that a bad save is reported by the step that
    // asked for it.
    CheckSavedCallsRegistered();
    PlaythroughEvent saved{PlaythroughEvent::Kind::Save, mApp->miUpdateCount, 0, {}, {}};
    if (const std::shared_ptr<PlayerProfile> profile = GetActiveProfile()) {
        std::ifstream file(ToHostPath(ProfilePath(profile->GetFileBase(), ".locsave")), std::ios::binary);
        saved.savedBytes.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
        saved.crc = CRC32Update(saved.savedBytes.size(), 0, saved.savedBytes.data());
    }
    mEvents.push_back(std::move(saved));
}

void Playthrough::Terminate(int limitMs)
{
    // raise returns after the signal's handler has run in this thread. The application must have
    // its handler in place, for by default the signal ends the process, and the test with it.
    if (std::raise(SIGTERM) != 0)
        throw PlaythroughError("SIGTERM could not be sent");
    WaitUntil([this] { return bool(mApp->mbShutdown); }, limitMs, "the application to shut down");
    // Stop keeps the log and the sounds, so both can still be read after the application has gone.
    Stop();
}

// Launch closes the running application itself. The environment's folder lives as long as the
// driver, so files saved in it are there for the new application.
void Playthrough::Reload(int limitMs)
{
    Start(limitMs);
}

fs::path Playthrough::Screenshot(const std::string& name)
{
    return Screenshot(name, nullptr);
}

// Draws into a picture of its own, so the one that Step uses again is left alone. The drawing adds
// a Frame event like any other and is therefore repeated by Replay.
fs::path Playthrough::Screenshot(const std::string& name, uint32_t* crc)
{
    const fs::path path = mOutput / (name + ".png");
    MemoryImage image;
    DrawFrame(image);
    // DrawFrame has just added its event, so the last one is that of this picture.
    if (crc != nullptr)
        *crc = mEvents.back().crc;
    WriteFramePng(path, image);
    return path;
}

// Runs the widgets' drawing code with a target of one pixel, so whatever moves as it is drawn
// moves as in a full frame. The event is of its own kind, with a zero checksum, so that Replay
// draws in the same way and nobody compares pixels that were never made.
void Playthrough::DrawFrameWithoutPixels()
{
    WaitForBackgroundLoading();
    MemoryImage pixel;
    pixel.Create(1, 1);
    DrawVisibleWidgets(*mApp->mpWidgetManager, pixel);
    mEvents.push_back({PlaythroughEvent::Kind::UncheckedFrame, mApp->miUpdateCount, 0, {}, {}});
}

uint32_t Playthrough::DrawnFrameCrc()
{
    MemoryImage image;
    DrawFrame(image);
    return mEvents.back().crc;
}

void Playthrough::NewProfile(const std::string& name)
{
    TMenuScreen* menu = nullptr;
    WaitUntil(
        [this, &menu] {
            menu = dynamic_cast<TMenuScreen*>(TopGameScreen());
            return menu != nullptr && menu->IsNameEntryMode();
        },
        5000, "the name entry");
    const EditWidget& edit = *menu->GetNameEdit();
    // The click puts the cursor into the field before the characters are sent.
    ClickAt(int(edit.mX) + edit.mWidth / 2, int(edit.mY) + edit.mHeight / 2);
    // The characters are sent as one message per byte and handled in the step after the loop. The
    // cast to unsigned char keeps a byte above 127 positive: 0xE9 arrives as 233 and not as a
    // sign-extended number.
    for (const char c : name)
        mApp->Window().InjectMessage(Message{WM_CHAR, uint32_t(static_cast<unsigned char>(c)), 0});
    Step(false);
    Key(kPlaythroughEnterKey);
    // If the menu still asks for a name after Enter, the name was not accepted.
    if (menu->IsNameEntryMode())
        throw PlaythroughError("the profile '" + name + "' was not made");
}

// Sets the location in the new profile directly, so a test can begin at a later place without
// playing up to it. Nothing more is clicked, and the main menu stays on top.
std::shared_ptr<PlayerProfile> Playthrough::NewProfileAt(const std::string& name, const std::string& location)
{
    NewProfile(name);
    std::shared_ptr<PlayerProfile> profile = GetActiveProfile();
    if (!profile)
        throw PlaythroughError("no active profile after making '" + name + "'");
    profile->SetCurrentLocation(location);
    return profile;
}

std::string Playthrough::LogTail(std::size_t count) const
{
    const std::vector<std::string> lines = LogLines();
    std::string tail;
    // The sizes are unsigned, so they are compared before the subtraction: with 50 lines and a
    // count of 20 it begins at 30, with 5 lines at 0.
    for (std::size_t i = lines.size() > count ? lines.size() - count : 0; i < lines.size(); ++i)
        tail += "\n  " + lines[i];
    return tail;
}

void Playthrough::ClickStandingButton(const ButtonEx& button, const std::string& what)
{
    WaitForStandingButton(button, what);
    ClickAt(int(button.mX) + button.mWidth / 2, int(button.mY) + button.mHeight / 2);
}

// First waits until the button takes hits and then until it has not moved for ten checks in a row.
// The caller must read the position after this, since it may have changed on the way.
void Playthrough::WaitForStandingButton(const ButtonEx& button, const std::string& what)
{
    WaitUntil([&button] { return button.GetHitWhenHidden(); }, 5000, "the " + what);
    // The menu's buttons slide in with its panel, which moves as it is drawn:
    // a player watches it until it stands.
    float lastX = button.mX;
    float lastY = button.mY;
    int still = 0;
    // The drawing is needed here: without it the panel would not move, and a button halfway in
    // would pass for one that stands.
    WaitUntil(
        [&] {
            still = button.mX == lastX && button.mY == lastY ? still + 1 : 0;
            lastX = button.mX;
            lastY = button.mY;
            return still >= 10;
        },
        5000, "the " + what + " to stand still", true);
}

// The bar belongs to the top screen, so the reference holds while that screen lives and should be
// fetched again after a change of screen.
TMenuWidget& Playthrough::Bar() const
{
    GamesBase* game = TopGameScreen();
    auto* bar = game != nullptr ? dynamic_cast<TMenuWidget*>(game->GetMenu().get()) : nullptr;
    if (bar == nullptr)
        throw PlaythroughError("the top screen " + TopScreenName() + " has no bar");
    return *bar;
}

// Asks which widget a click at the centre would hit. Anything lying over it gives false, and so
// does a child widget at that point.
bool Playthrough::TakesClick(const Widget& widget) const
{
    const ScreenPoint at = WidgetCentre(widget);
    return mApp->mpWidgetManager->GetWidgetAt(at.x, at.y) == &widget;
}

// The hand waits over the widget while the game is drawn, and then clicks. The centre is taken at
// the start, so the widget has to be in its final place or come to it.
void Playthrough::ClickWhenItTakesClicks(const Widget& widget, int limitMs, const std::string& what)
{
    const ScreenPoint at = WidgetCentre(widget);
    PointAt(at.x, at.y);
    WaitUntil([this, &widget] { return TakesClick(widget); }, limitMs, what + " to take a click", true);
    ClickAt(at.x, at.y);
}

// The pointer serves for comparison only, so it may be that of a screen that has gone; the wait
// then runs into its limit.
void Playthrough::WaitForScreenBack(const GamesBase* screen, int limitMs, const std::string& what)
{
    WaitUntil([this, screen] { return TopGameScreen() == screen && IsReadyForInput(); }, limitMs, what, true);
}

void Playthrough::CloseBoxThatCame(int limitMs)
{
    GamesBase* const screen = TopGameScreen();
    // A box may bring another one after it, so up to five are closed in turn; a screen with none
    // passes at once. The wait after each makes sure that the same screen is back on top before it
    // is asked again.
    for (int box = 0; box < 5 && screen != nullptr && BoxClosePoint(*screen); ++box) {
        CloseBox();
        WaitForScreenBack(screen, limitMs, "the screen back after its box");
    }
}

// Ends the application by its window's close message, where Quit goes through the menu and
// Terminate through a signal. Stop then keeps what it logged.
void Playthrough::CloseWindow(int limitMs)
{
    if (!mApp)
        throw PlaythroughError("no application runs to close");
    mApp->Window().InjectMessage(Message{WM_CLOSE, 0, 0});
    WaitUntil([this] { return bool(mApp->mbShutdown); }, limitMs, "the application to close by its window");
    Stop();
}

// Rests the hand on each button for 200 ms of drawn steps, so that hover effects and hints appear,
// and returns how many buttons there were. It clicks nothing.
int Playthrough::HoverBarButtons()
{
    const std::vector<TMenuWidget::ButtonRef> buttons = Bar().GetButtons();
    if (buttons.empty())
        throw PlaythroughError("the bar of " + TopScreenName() + " has no buttons yet");
    // The positions first: a hover may change the bar, never where its buttons stand.
    std::vector<ScreenPoint> points;
    for (const TMenuWidget::ButtonRef& button : buttons)
        points.push_back(WidgetCentre(*button));
    for (const ScreenPoint& at : points) {
        PointAt(at.x, at.y);
        Wait(200, true);
    }
    return int(points.size());
}

void Playthrough::OpenAndCloseNotebook(int limitMs)
{
    // Kept to be compared at the end: closing the notebook has to bring back this same screen.
    GamesBase* const screen = TopGameScreen();
    WaitForScreenBack(screen, limitMs, "the screen to take input before the notebook");
    const std::shared_ptr<ButtonEx> note = Bar().GetNoteButton();
    if (!note)
        throw PlaythroughError("the bar has no notebook button");
    ClickWhenItTakesClicks(*note, limitMs, "the notebook button");
    WaitUntil([this] { return TopScreenName() == "NotebookScreen"; }, limitMs, "the notebook", true);
    auto* notebook = static_cast<NotebookScreen*>(TopGameScreen());
    // A first opening walks through its tutorial's boxes before the exit takes clicks.
    const int most = limitMs / kStepMs;
    for (int step = 0;; ++step) {
        if (TopGameScreen() != notebook)
            throw PlaythroughError("the notebook left before its exit was clicked");
        const std::shared_ptr<ActiveObject>& exit = notebook->GetExit2();
        // The exit is looked up anew in each round, as it may not exist at first. It counts only
        // when a click would reach it and no box is open over the page.
        if (exit && exit->GetButton() && TakesClick(*exit->GetButton()) && !BoxClosePoint(*notebook))
            break;
        // The limit counts rounds and not time: a round that closes a box takes several steps, so
        // a first opening with many boxes may take longer than limitMs.
        if (step > most)
            throw PlaythroughError("waited " + std::to_string(limitMs) + " ms for the notebook's exit");
        if (BoxClosePoint(*notebook) && IsReadyForInput())
            CloseBox();
        else
            Wait(kStepMs, true);
    }
    ClickWhenItTakesClicks(*notebook->GetExit2()->GetButton(), limitMs, "the notebook's exit");
    WaitForScreenBack(screen, limitMs, "the screen back from the notebook");
}

void Playthrough::OpenAndClosePauseMenu(int limitMs)
{
    GamesBase* const screen = TopGameScreen();
    WaitForScreenBack(screen, limitMs, "the screen to take input before the pause menu");
    TMenuWidget& bar = Bar();
    ClickWhenItTakesClicks(*bar.GetPauseMenuButton(), limitMs, "the pause menu button");
    // Checked straight after the click's own step: the menu must be open by then, or the click had
    // no effect.
    if (!bar.IsMenuOpen())
        throw PlaythroughError("the pause menu did not open");
    ClickWhenItTakesClicks(*bar.GetContinueButton(), limitMs, "the pause menu's continue");
    WaitUntil([&bar] { return !bar.IsMenuOpen(); }, limitMs, "the pause menu to close", true);
    WaitForScreenBack(screen, limitMs, "the screen back from the pause menu");
}

// Tries the bar's buttons in turn and brings the same screen back after each, so that the next one
// starts from the same state. A button that is missing or takes no click now is passed over. The
// result counts the buttons used, from zero to nine.
int Playthrough::ClickBarButtons(int limitMs)
{
    GamesBase* const screen = TopGameScreen();
    WaitForScreenBack(screen, limitMs, "the screen to take input before the bar's buttons");
    TMenuWidget& bar = Bar();
    int clicked = 0;
    const auto takes = [this](const TMenuWidget::ButtonRef& button) { return button && TakesClick(*button); };
    if (takes(bar.GetNoteButton())) {
        OpenAndCloseNotebook(limitMs);
        ++clicked;
    }
    if (takes(bar.GetTrophiesButton())) {
        ClickWhenItTakesClicks(*bar.GetTrophiesButton(), limitMs, "the trophies button");
        WaitUntil([this] { return TopScreenName() == "TTrophyRoom"; }, limitMs, "the trophy room", true);
        auto* room = static_cast<TTrophyRoom*>(TopGameScreen());
        if (!room->GetExitButton())
            throw PlaythroughError("the trophy room has no exit");
        ClickWhenItTakesClicks(*room->GetExitButton(), limitMs, "the trophy room's exit");
        WaitForScreenBack(screen, limitMs, "the screen back from the trophy room");
        ++clicked;
    }
    if (takes(bar.GetHintButton())) {
        ClickWhenItTakesClicks(*bar.GetHintButton(), limitMs, "the hint button");
        // Half a second lets the hint begin; the screen is then waited for, and a text that came
        // with it is closed, so that it does not cover the next button.
        Wait(500, true);
        WaitForScreenBack(screen, limitMs, "the screen after the hint");
        CloseBoxThatCame(limitMs);
        ++clicked;
    }
    if (takes(bar.GetQuestionButton())) {
        ClickWhenItTakesClicks(*bar.GetQuestionButton(), limitMs, "the question button");
        Wait(500, true);
        // The question's page goes at a click anywhere.
        if (bar.IsQuestionScreenVisible()) {
            ClickAt(512, 384);
            WaitUntil([&bar] { return !bar.IsQuestionScreenVisible(); }, limitMs, "the question's page to go",
                      true);
        }
        WaitForScreenBack(screen, limitMs, "the screen after the question");
        // Without a page of its own the question's answer is the step's message.
        CloseBoxThatCame(limitMs);
        ++clicked;
    }
    if (takes(bar.GetPauseMenuButton())) {
        // The settings, closed by their exit.
        ClickWhenItTakesClicks(*bar.GetPauseMenuButton(), limitMs, "the pause menu button");
        ClickWhenItTakesClicks(*bar.GetSettingsButton(), limitMs, "the pause menu's settings");
        // The dialog is checked before its exit is used, since a click that opened nothing leaves
        // no button to click.
        const auto* settings = dynamic_cast<const SettingsDialog*>(bar.GetSettingsDialog().get());
        if (settings == nullptr || !settings->mVisible || !settings->GetExitButton())
            throw PlaythroughError("the pause menu's settings did not open");
        ClickWhenItTakesClicks(*settings->GetExitButton(), limitMs, "the settings' exit");
        WaitUntil([&bar] { return !bar.IsMenuOpen(); }, limitMs, "the settings to close", true);
        WaitForScreenBack(screen, limitMs, "the screen back from the settings");
        // The leave question, answered NO.
        ClickWhenItTakesClicks(*bar.GetPauseMenuButton(), limitMs, "the pause menu button");
        ClickWhenItTakesClicks(*bar.GetExitButton(), limitMs, "the pause menu's exit");
        ClickWhenItTakesClicks(*bar.GetNoButton(), limitMs, "the leave question's NO");
        WaitUntil([&bar] { return !bar.IsMenuOpen(); }, limitMs, "the leave question to close", true);
        WaitForScreenBack(screen, limitMs, "the screen back from the leave question");
        // The continue.
        OpenAndClosePauseMenu(limitMs);
        // Five different buttons of the bar have been clicked in this part: the pause menu, its
        // settings, its exit, the NO and the continue.
        clicked += 5;
    }
    return clicked;
}

void Playthrough::Play()
{
    auto* menu = dynamic_cast<TMenuScreen*>(TopGameScreen());
    if (menu == nullptr || !menu->GetPlayButton())
        throw PlaythroughError("the main menu is not on top");
    // The button answers once the menu has chosen the start-up profile.
    ClickStandingButton(*menu->GetPlayButton(), "Play button");
}

// Leaves by the menu and its question. It waits for the shutdown but does not call Stop, so the
// application object stays until the driver or the next Launch removes it.
void Playthrough::Quit(int limitMs)
{
    auto* menu = dynamic_cast<TMenuScreen*>(TopGameScreen());
    if (menu == nullptr || !menu->GetQuitButton() || !menu->GetYesButton())
        throw PlaythroughError("the main menu is not on top");
    ClickStandingButton(*menu->GetQuitButton(), "Quit button");
    ClickStandingButton(*menu->GetYesButton(), "question's YES button");
    WaitUntil([this] { return bool(mApp->mbShutdown); }, limitMs, "the application to close");
}

// --- Scripts ----------------------------------------------------------------------

namespace {

// The held item brought over the bar at a hand's pace and dropped there.
void PlaythroughReturnHeldToBar(Playthrough& run)
{
    auto* location = dynamic_cast<TakeUseGamesBase*>(run.TopGameScreen());
    if (location == nullptr || !location->GetHeldItem())
        throw PlaythroughError("no item is held to return to the bar");
    const std::shared_ptr<Inventory>& bar = location->GetInventory();
    if (!bar)
        throw PlaythroughError("no bar to return the held item to");
    const LumeVector2 corner = bar->GetPosition();
    // The middle of the bar, so that the item is well inside even while it trails behind the
    // pointer.
    const int x = int(corner.x) + bar->GetWidth() / 2;
    const int y = int(corner.y) + bar->GetHeight() / 2;
    run.PointAt(x, y, Playthrough::HeldItemStepPx(*location->GetHeldItem()));
    // The game drops the item where the item is, which trails the pointer.
    run.WaitUntil(
        [location, &bar] {
            const std::shared_ptr<Item>& held = location->GetHeldItem();
            if (!held)
                return true;
            const LumeVector2 at = held->GetPosition();
            const LumeVector2 barAt = bar->GetPosition();
            // The item's own position has to be within the bar's rectangle, edges included, before
            // the click is made. The bar's position is read afresh each time, as it may move.
            return barAt.x <= at.x && at.x <= barAt.x + float(bar->GetWidth()) && barAt.y <= at.y &&
                   at.y <= barAt.y + float(bar->GetHeight());
        },
        2000, "the held item over the bar");
    run.ClickAt(x, y);
    run.WaitUntil([location] { return !location->GetHeldItem(); }, 2000, "the held item back in the bar");
}

// The critical moment's picture stands over the screen.
bool PlaythroughMajorHintShown(const GamesBase& game)
{
    const std::shared_ptr<cScreensManager>& screens = game.GetScreensManager();
    const std::shared_ptr<cScreen> hint = screens ? screens->GetScreen("MajorHint") : nullptr;
    return hint && hint->IsVisible();
}

// A fade over the screen holds its clicks back.
bool PlaythroughScreenFading(const GamesBase& game)
{
    const std::shared_ptr<TWidgetFader>& fader = game.GetScreenFader();
    return fader && fader->mVisible;
}

} // namespace

// Runs one line of a script. words are the line's parts, with the verb first, and must not be
// empty; rest is the text after the verb with its inner spaces kept. Numbers are read from words
// and names from rest, so a name may contain spaces.
void Playthrough::RunStep(const std::vector<std::string>& words, const std::string& rest)
{
    const std::string& verb = words[0];
    const auto number = [&words](std::size_t index) {
        if (index >= words.size())
            throw PlaythroughError("'" + words[0] + "' wants a number");
        // The whole word must be the number: "12ms" is as wrong as "abc".
        const std::string& word = words[index];
        int value = 0;
        // from_chars takes no leading space or plus sign and reports a number too large for int as
        // an error. The second test refuses anything left after the digits.
        const auto [end, error] = std::from_chars(word.data(), word.data() + word.size(), value);
        if (error != std::errc() || end != word.data() + word.size())
            throw PlaythroughError("'" + words[0] + "' wants a number, not '" + word + "'");
        return value;
    };
    const auto argument = [&words, &rest] {
        if (rest.empty())
            throw PlaythroughError("'" + words[0] + "' wants a name");
        return rest;
    };
    if (verb == "wait")
        Wait(number(1));
    else if (verb == "wait-drawn")
        Wait(number(1), true);
    else if (verb == "until-screen") {
        // A missing name is not checked here: the limit that should follow it is then missing as
        // well, and number(2) reports that.
        const std::string name = words.size() > 1 ? words[1] : "";
        WaitUntil([this, &name] { return TopScreenName() == name; }, number(2), "the screen " + name);
    } else if (verb == "until-log") {
        // until-log LIMIT TEXT; the text is all after the first space, as it stands.
        const std::size_t space = rest.find(' ');
        if (space == std::string::npos)
            throw PlaythroughError("'until-log' wants a limit and a text");
        // With "until-log 5000 level 2 loaded" the limit is 5000 and the text "level 2 loaded".
        const std::string text = rest.substr(space + 1);
        // Only the running application's lines are searched, so a line logged before a reload does
        // not satisfy the wait.
        WaitUntil([this, &text] { return mApp->Logged(text); }, number(1), "the log line '" + text + "'");
    } else if (verb == "click")
        ClickObject(argument());
    else if (verb == "right-click")
        ClickObject(argument(), true);
    else if (verb == "click-at")
        ClickAt(number(1), number(2));
    else if (verb == "pick")
        PickItem(argument());
    else if (verb == "take")
        TakeFromBar(argument());
    else if (verb == "use")
        UseHeldOn(argument());
    else if (verb == "close-box")
        CloseBox();
    else if (verb == "skip-cutscene")
        SkipCutscene();
    else if (verb == "solve")
        SolveMinigame();
    else if (verb == "save")
        Save();
    else if (verb == "reload")
        Reload();
    else if (verb == "terminate")
        Terminate();
    else if (verb == "screenshot")
        Screenshot(argument());
    else if (verb == "new-profile")
        NewProfile(argument());
    else if (verb == "play")
        Play();
    else if (verb == "quit")
        Quit();
    else if (verb == "cross-to")
        HandOverTo(argument());
    else if (verb == "close-window")
        CloseWindow();
    else if (verb == "hover-bar")
        HoverBarButtons();
    else if (verb == "click-bar")
        ClickBarButtons();
    else if (verb == "notebook")
        OpenAndCloseNotebook();
    else if (verb == "pause-menu")
        OpenAndClosePauseMenu();
    else if (verb == "trophy") {
        // trophy LIMIT [NAME]: a trophy the profile won before brings no pop-up.
        if (words.size() < 3 || !TrophyWonBefore(words[2]))
            AwaitTrophyPopUp(number(1));
    } else if (verb == "until-box")
        WaitForBox(number(1));
    else if (verb == "close-any-box") {
        // The box closed when one stands; none standing passes.
        GamesBase* game = TopGameScreen();
        if (game != nullptr && BoxClosePoint(*game))
            CloseBox();
    } else if (verb == "grab")
        GrabItem(argument());
    else if (verb == "until-item") {
        // until-item LIMIT ITEM; the name is all after the first space.
        const std::size_t space = rest.find(' ');
        if (space == std::string::npos)
            throw PlaythroughError("'until-item' wants a limit and an item name");
        WaitForItemLanded(rest.substr(space + 1), number(1));
    } else if (verb == "return-held") {
        // A trophy pop-up puts the held item back into the bar as it shows.
        WaitOutTrophyPopUp();
        // An empty hand shortly after a pop-up means that the item has already gone back by
        // itself, so the step counts as done. In other cases an empty hand is reported by the call
        // below.
        const auto* location = dynamic_cast<const TakeUseGamesBase*>(TopGameScreen());
        if (location == nullptr || location->GetHeldItem() || !TrophyPopUpClosedLately())
            PlaythroughReturnHeldToBar(*this);
    } else if (verb == "until-bar") {
        // The bar back in place and taking clicks: active, unlocked, still for a tenth of a second.
        LumeVector2 last;
        int still = 0;
        WaitUntil(
            [this, &last, &still] {
                const auto* location = dynamic_cast<const TakeUseGamesBase*>(TopGameScreen());
                const Inventory* bar = location != nullptr ? location->GetInventory().get() : nullptr;
                // The bar is fetched at each check, so a change of screen during the wait is
                // followed; a screen without a bar just keeps the wait going.
                if (bar == nullptr || !bar->IsActive() || bar->IsLocked())
                    return false;
                const LumeVector2 position = bar->GetPosition();
                still = position.x == last.x && position.y == last.y ? still + 1 : 0;
                last = position;
                return still >= 10;
            },
            number(1), "the bar to take clicks");
    } else if (verb == "until-idle") {
        // The top screen takes clicks: no fade over it, no box open and the
        // menu's catcher (set over a screen fade) gone.
        WaitUntil(
            [this] {
                // Asks for more than until-ready does in that no box and no hint picture may
                // stand, but it does not ask whether items are still flying into the bar.
                const GamesBase* game = TopGameScreen();
                return game != nullptr && !BoxClosePoint(*game).has_value() &&
                       !PlaythroughScreenFading(*game) &&
                       !(game->GetMenu() && game->GetMenu()->IsInputBlocked()) &&
                       !PlaythroughMajorHintShown(*game);
            },
            number(1), "the screen to take clicks");
    } else if (verb == "until-cutscene") {
        // until-cutscene NAME LIMIT: the cutscene read from NAME.xml is on top.
        const std::string name = words.size() > 1 ? words[1] : "";
        WaitUntil(
            [this, &name] {
                const auto* cutscene = dynamic_cast<const Cutscene*>(TopGameScreen());
                // The folder and the extension are cut off before comparing: a file
                // "scenes/intro.xml" answers to the name "intro".
                return cutscene != nullptr &&
                       fs::path(ToHostPath(cutscene->GetFileName())).stem().string() == name;
            },
            number(2), "the cutscene " + name);
    } else if (verb == "click-when" || verb == "until-clickable") {
        // click-when LIMIT NAME | until-clickable LIMIT NAME
        const std::size_t space = rest.find(' ');
        if (space == std::string::npos)
            throw PlaythroughError("'" + verb + "' wants a limit and an object name");
        if (verb == "click-when")
            ClickObjectWhenReady(rest.substr(space + 1), number(1));
        else
            WaitForObjectToTakeClick(rest.substr(space + 1), number(1));
    } else if (verb == "until-ready")
        WaitUntilReady(number(1));
    else if (verb == "until-lying") {
        // until-lying LIMIT ITEM: an item of that name, perhaps not made yet,
        // lies in the scene, may be taken (one behind moving doors may not yet)
        // and takes a click where pick clicks it.
        const std::size_t space = rest.find(' ');
        if (space == std::string::npos)
            throw PlaythroughError("'until-lying' wants a limit and an item name");
        const std::string name = rest.substr(space + 1);
        WaitUntil(
            [this, &name] {
                for (BaseObject* object : ObjectsNamed(name)) {
                    const auto* item = dynamic_cast<const Item*>(object);
                    if (item == nullptr || item->GetState() != Item::kStateInScene || !item->mbTakeable ||
                        !item->GetButton())
                        continue;
                    const LumeVector2 at = item->GetPosition();
                    // The item's position is tested because PickItem clicks there too, and the
                    // widget hit must be this item's own button. With several items of the name,
                    // one that is ready is enough.
                    if (mApp->mpWidgetManager->GetWidgetAt(int(at.x), int(at.y)) == item->GetButton().get())
                        return true;
                }
                return false;
            },
            number(1), "the item '" + name + "' to lie ready for a pick");
    } else if (verb == "click-when-drawn") {
        // click-when-drawn LIMIT NAME
        const std::size_t space = rest.find(' ');
        if (space == std::string::npos)
            throw PlaythroughError("'click-when-drawn' wants a limit and an object name");
        // For objects that move only as they are drawn, which plain click-when would wait for in
        // vain.
        WaitForObjectToTakeClick(rest.substr(space + 1), number(1), true);
        ClickObject(rest.substr(space + 1));
    } else
        throw PlaythroughError("unknown step '" + verb + "'");
}

// Runs a file line by line and stops at the first failure. Empty lines and lines with only a
// comment are skipped but counted, so the numbers in the messages are those of the file.
void Playthrough::RunScript(const fs::path& file)
{
    std::ifstream in(file);
    if (!in)
        throw PlaythroughError(file.string() + ": cannot be read");
    std::string line;
    for (int number = 1; std::getline(in, line); ++number) {
        // A hash sign ends the line wherever it stands, so neither a name nor a log text in a
        // script can contain one.
        const std::size_t hash = line.find('#');
        if (hash != std::string::npos)
            line.erase(hash);
        std::istringstream words(line);
        std::vector<std::string> parts;
        for (std::string word; words >> word;)
            parts.push_back(word);
        if (parts.empty())
            continue;
        // The rest is cut from the line itself and not joined from the parts, which keeps double
        // spaces in a name. "use  Old key  # note" gives the verb "use" and the rest "Old key".
        std::string rest = line.substr(line.find(parts[0]) + parts[0].size());
        rest.erase(0, rest.find_first_not_of(" \t"));
        // The carriage return is removed as well, so a file with Windows line ends works. If
        // nothing is left, find_last_not_of gives npos, adding one makes zero, and the whole
        // string is erased.
        rest.erase(rest.find_last_not_of(" \t\r") + 1);
        try {
            // A script of scripts: the named file's steps, its failures named
            // by both files' lines.
            if (parts[0] == "script") {
                if (rest.empty())
                    throw PlaythroughError("'script' wants a file name");
                // The name is taken relative to the folder of the script that names it and not to
                // the current folder.
                RunScript(file.parent_path() / rest);
            } else {
                RunStep(parts, rest);
            }
        } catch (const PlaythroughError& error) {
            // A nested script's error passes through here once for each file, so the message reads
            // from the outside in, as in "all.txt:3: part.txt:12: no object named 'key'".
            throw PlaythroughError(file.filename().string() + ":" + std::to_string(number) + ": " +
                                   error.what());
        } catch (const std::exception& error) {
            // Other exceptions from the game or the library become a PlaythroughError too, so that
            // they also carry the script line that caused them.
            throw PlaythroughError(file.filename().string() + ":" + std::to_string(number) + ": " +
                                   error.what());
        }
    }
}

// --- What happened ----------------------------------------------------------------

GamesBase* Playthrough::TopGameScreen() const
{
    // Gives null when no application runs, when there is no screen and when the top screen is not
    // a GamesBase. Callers rely on this and check the result instead of the application.
    if (!mApp || mApp->mScreens.empty())
        return nullptr;
    return dynamic_cast<GamesBase*>(mApp->mScreens.back().get());
}

// Gives an empty string only when there is no screen at all; a top screen that is no game screen
// is called "Widget".
std::string Playthrough::TopScreenName() const
{
    if (!mApp || mApp->mScreens.empty())
        return "";
    return PlaythroughScreenName(mApp->mScreens.back().get());
}

// The lines of the applications already stopped come first and those of the running one after
// them, so the order is that of the run.
std::vector<std::string> Playthrough::LogLines() const
{
    std::vector<std::string> lines = mOldLines;
    if (mApp) {
        const std::vector<std::string> current = mApp->Lines();
        lines.insert(lines.end(), current.begin(), current.end());
    }
    return lines;
}

std::vector<int> Playthrough::Sounds() const
{
    std::vector<int> ids = mOldSounds;
    if (mApp)
        ids.insert(ids.end(), mApp->mSoundIds.begin(), mApp->mSoundIds.end());
    return ids;
}

// Looks the name up in the running application's resources and then searches the sounds of the
// whole run, those before a reload included. After Stop the answer is false for every name.
bool Playthrough::Played(const std::string& soundName) const
{
    if (!mApp)
        return false;
    const int id = mApp->mpResourceManager->GetSound(soundName);
    const std::vector<int> ids = Sounds();
    // A negative id means that the name is unknown and is not searched for.
    return id >= 0 && std::find(ids.begin(), ids.end(), id) != ids.end();
}

fs::path Playthrough::AppDataFolder() const
{
    return fs::path(ToHostPath(GetAppDataFolder()));
}

} // namespace Lume::Testing
