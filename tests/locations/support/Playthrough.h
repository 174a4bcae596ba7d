// The playthrough driver: the game application in-process on the headless
// backend and the fake clock, on a copy of the built sample data, with its
// player folders in a temporary XDG home. A script's steps reach the game as a
// player's input does: mouse and key messages enter the window's queue and
// pass the dispatch, the widget manager and the buttons. The driver keeps the
// sounds played, the messages shown, the log lines and the screen stacks.
#pragma once

#include "app/game/GameAppTestSupport.h"
#include "screens/LocationMakersScope.h"

#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

class GamesBase;
class TMenuWidget;
class Item;
class BaseObject;
class PlayerProfile;

namespace Lume {
class ButtonEx;
}

namespace Lume::Platform {
class HeadlessWindow;
}

namespace Lume::Testing {

class Playthrough;

// Solves the minigame on top of the stack as a player would; false when it
// could not.
using MinigameSolver = std::function<bool(Playthrough&, GamesBase&)>;

// Solvers by minigame class name (GetTypeName); a later registration replaces
// an earlier one, an empty solver removes it.
void RegisterMinigameSolver(const std::string& className, MinigameSolver solver);

// What the driver itself did at an update step, in order: a frame drawn (with
// the CRC32 of its pixels), the game's state saved (with the saved file's
// bytes) or the top location handed over to another (with its class name). A
// replay of a recorded demo does the same at the same steps. An unchecked
// frame is one a replay draws for what drawing moves (a menu's sliding panel,
// the particles) without its pixels: onto a one-pixel picture, at a small part
// of a whole frame's cost.
struct PlaythroughEvent {
    enum class Kind { Frame, Save, HandOver, UncheckedFrame };
    Kind kind = Kind::Frame;
    int update = 0;
    uint32_t crc = 0;
    std::string savedBytes;
    std::string next;
    bool operator==(const PlaythroughEvent&) const = default;
};

// The CRC32 of a drawn frame's pixels, as the driver records it.
uint32_t FrameCrc(MemoryImage& image);

// A failed step: what went wrong, in the script's words.
struct PlaythroughError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// The game application the driver runs: on the data copy, its log kept, the
// ids of the sounds it starts noted.
class PlaythroughApp : public LoggingGameApp {
public:
    explicit PlaythroughApp(const std::filesystem::path& data) { msWorkingFolder = data.string(); }

    // Called once Init has made the sound manager, before the loading thread.
    void WrapSoundManager();
    Platform::HeadlessWindow& Window();

    // The group loader's "all loaded" may come in while a step still runs, and
    // the title screen over the game would leave in that step or the next one
    // as the worker's speed has it; it is held for the driver instead, which
    // lets it on before the next step.
    void RequestTitleScreenDrop() override;
    void ReleaseTitleScreenDrop();
    // In the game's own loop a pass may run many steps; the background loading
    // of resource groups ends before each of them, as the driver's steps have it.
    bool UpdateOneStep() override;

    // The screen stack's requests are noted in mScreenCalls, in the words of
    // the game test harness ("push keep", "push remove", "remove", "pop",
    // "remove later", "pop later", "pop to first", "change screen"); a later
    // request notes its own "remove", "pop" or "push keep" again when it runs.
    // The group names screens look up are noted in mGroupLookUps.
    void PushScreen(ScreenRef screen, bool removeCurrent) override;
    void RemoveScreen(Widget* screen) override;
    void PopScreen() override;
    void RemoveScreenLater(Widget* screen) override;
    void PopScreenLater() override;
    void PopToFirstScreen() override;
    void ChangeScreen(std::shared_ptr<Widget> screen) override;
    ResourceGroupRef FindGroupExtractor(const std::string& name) override;

    std::vector<int> mSoundIds;
    std::atomic<bool> mbTitleScreenDropHeld{false};
    std::vector<std::string> mScreenCalls;
    std::vector<std::string> mGroupLookUps;
};

class Playthrough {
public:
    // Milliseconds of game time per update step.
    static constexpr int kStepMs = 10;
    // A hand's pace: the pointer's longest move in one step, and the least
    // one that brings a held item, which follows each message by the offset
    // the message gives within its button, so each move stays inside it.
    static constexpr int kPointerStepPx = 32;
    static constexpr int kHeldItemStepPx = 8;
    static constexpr int kBackgroundLoadLimitSeconds = 60;
    // Game time on drawn steps after Start in which the main menu settles: its clips
    // slide in and its panel wobbles until the glows and the particles start, 2.1 s
    // in; from then on only the glows pulse, the particles stream and the name
    // entry's caret blinks.
    static constexpr int kMenuSettleMs = 5000;

    // tag names the temporary folder; outputFolder receives the screenshots.
    Playthrough(const std::string& tag, std::filesystem::path sampleData, std::filesystem::path outputFolder);
    ~Playthrough();
    Playthrough(const Playthrough&) = delete;
    Playthrough& operator=(const Playthrough&) = delete;

    // A new application on the same folders: Init, the splashes, the loading
    // and the main menu (at most limitMs of game time).
    void Start(int limitMs = 60000);
    // Only the first of it: a new application made and initialized, its
    // first screen (the splashes) pushed; no step has run yet.
    void Launch();
    // The next of it: steps through the splashes until the title screen
    // starts the loading thread, then waits for the thread (no step runs
    // while it reads the files) and steps once it is done: the title
    // screen's cutscene is on.
    void LoadPastSplashes(int limitMs = 60000);

    // Demo runs, chosen before Start: the application records its run into
    // file ("-record"), or plays the run recorded there ("-play") and hears
    // no live input.
    void RecordDemo(const std::filesystem::path& file);
    void PlayDemo(const std::filesystem::path& file);
    // Chosen before Start: the application runs the game's own loop on the
    // fake clock (a step per pass unless it fast-forwards) instead of the
    // harness's step per pass.
    void UseOwnLoop() { mOwnLoop = true; }
    // The played demo run to its end (its recorded update count): at each
    // update the recording's frames are drawn and its saves made, in the
    // recording's order, so that Events() can be compared with recorded.
    // Fails when the demo holds before its end or the application stops
    // before it (a recording that ends by the menu's quit road closes the
    // application at its last update).
    // With fastForward the game's own loop runs at full speed from each of
    // them to the next (many steps in one pass), as the playback keys have it.
    void Replay(const std::vector<PlaythroughEvent>& recorded, bool fastForward = false);
    // The application closed (a recording writes its demo file); what it
    // logged and played stays readable.
    void Stop();

    // --- Steps (each throws PlaythroughError when it cannot be done) ---
    // Game time in 10 ms steps; the screens are drawn after each step only
    // when draw is set. A background load of resource groups finishes before
    // the next step: it takes no game time.
    void Wait(int ms, bool draw = false);
    // Steps (drawn when draw is set) until done holds; fails with what after limitMs.
    void WaitUntil(const std::function<bool()>& done, int limitMs, const std::string& what,
                   bool draw = false);
    // The pointer moved to a screen point as a hand moves it, at most stepPx
    // pixels a step (the held item's pace while the hand holds one), each step
    // a mouse message.
    void PointAt(int x, int y, int stepPx = kPointerStepPx);
    // The pace that brings the held item along: under half its smaller side,
    // between kHeldItemStepPx and kPointerStepPx.
    static int HeldItemStepPx(const Item& held);
    // A left click at a screen point: the pointer moves there, then the
    // button goes down and up.
    void ClickAt(int x, int y);
    // The pointer put down at a screen point without a move there: the
    // windows of the applications the run starts open under it, and hear no
    // move until a step moves it.
    void ParkPointer(int x, int y);
    // A left click where the pointer rests, with no move before it.
    void ClickInPlace();
    // Steps (drawn) until a menu button takes clicks and its panel stands
    // still, as a player watches it; fails with what after a few seconds.
    void WaitForStandingButton(const Lume::ButtonEx& button, const std::string& what);
    // The same with the right button.
    void RightClickAt(int x, int y);
    // The centre of the named object's button; a right click there puts a
    // held item back into the bar.
    void ClickObject(const std::string& name, bool right = false);
    // A lying item clicked, then the wait until it is in the bar, or gone (a
    // search list takes a picked item into its entry and destroys it).
    void PickItem(const std::string& name);
    // An item of the bar clicked into the hand.
    void TakeFromBar(const std::string& name);
    // The held item brought to the named object and clicked there.
    void UseHeldOn(const std::string& name);
    // The message or tutorial box of the top game screen closed by a click;
    // a text that the close chains into the same box counts as its close.
    void CloseBox();
    // Steps until the top game screen's menu no longer blocks input: while a
    // screen fade covers the screen the menu's catcher stands over everything
    // and eats every click. Fails after limitMs; no step without a block.
    void WaitForMenuInput(int limitMs = 3000);
    // Waits until the trophy pop-up over the top screen takes a click, clicks
    // it away and waits for it to go; false when no pop-up that a click closes
    // stands (the first trophy's points at the bar's hat instead).
    bool DismissTrophyPopUp();
    // Steps (undrawn) until a trophy pop-up that a click closes stands, at
    // most limitMs, then dismisses it; a run that closes pop-ups itself counts
    // one closed meanwhile. False when none came: the moments a profile earns
    // trophies at may move (a restart of the game, a trophy earned earlier),
    // so none coming is no failure of the step.
    bool AwaitTrophyPopUp(int limitMs);
    // A lying item clicked, then the wait until the game has taken it (it lies
    // no more), not until it lands: the next step may go on while it flies.
    void GrabItem(const std::string& name);
    // Steps (undrawn) until the top game screen shows a message or tutorial
    // box that close-box can close, or, while pop-ups are closed for the run,
    // one was closed within kDroppedBoxMs (the game drops a text shown under
    // it); fails after limitMs.
    void WaitForBox(int limitMs);
    // Steps (undrawn) until an item of that name lies in the bar and has stood
    // still there for a tenth of a second (an item the game gives flies there
    // first); fails after limitMs.
    void WaitForItemLanded(const std::string& name, int limitMs);
    // The pointer brought to the named object's button centre, then steps
    // (drawn with draw) until the button is what the window would hit there
    // (shown, enabled and under no blocker, box or pop-up); fails after limitMs.
    void WaitForObjectToTakeClick(const std::string& name, int limitMs, bool draw = false);
    // The same, then the click there.
    void ClickObjectWhenReady(const std::string& name, int limitMs);
    // The top game screen takes the next input: no screen fade stands, its
    // menu bar neither changes mode nor blocks input, and nothing flies into
    // its bar.
    bool IsReadyForInput() const;
    // Steps, drawn (the bar slides in and out only on drawn frames), until
    // IsReadyForInput; fails after limitMs.
    void WaitUntilReady(int limitMs);
    // The skip button of the cutscene on top.
    void SkipCutscene();
    // The top game screen handed over to the named location class through
    // mHandOver, as its own departure does: the way a long run crosses a
    // stretch that no script plays yet. Noted as an event, so that a replay
    // hands over at the same update.
    void HandOverTo(const std::string& locationClass);
    // The registered solver of the top screen's class.
    void SolveMinigame();
    // A screen the test made pushed over the running game (the screen under it
    // kept), then steps until it is the top screen (a resource group's loading
    // screen may stand over it for a while); fails after limitMs.
    void PushScreenOnTop(const std::shared_ptr<Widget>& screen, int limitMs = 60000);
    // The top game screen's state written as the game writes it on the way out.
    void Save();
    // The application closed and a new one started on the same folders.
    void Reload(int limitMs = 60000);
    // SIGTERM sent to the process, as a desktop logout does; steps until the
    // application has shut down (fails after limitMs), then ends it.
    void Terminate(int limitMs = 5000);
    // The window's close button, through the window's queue as the window
    // system reports it; steps until the application has shut down by itself
    // (fails after limitMs), then ends it.
    void CloseWindow(int limitMs = 10000);
    // The pointer brought over each button of the top game screen's bar in
    // the bar's order (GetButtons), resting there a moment as a hand does,
    // whether the button shows or not; the buttons passed over.
    int HoverBarButtons();
    // The bar's notebook button clicked once it takes a click, the notebook's
    // tutorial boxes of a first opening closed, and its exit clicked: steps
    // until the screen that opened it is on top and takes input again.
    void OpenAndCloseNotebook(int limitMs = 10000);
    // The bar's pause-menu button clicked, then the menu's continue: steps
    // until the menu is closed and the screen takes input again.
    void OpenAndClosePauseMenu(int limitMs = 10000);
    // Every button of the bar that takes a click where it stands clicked in
    // turn, as a player tries each, and what it opens left again: the
    // notebook and the trophy room by their exits, the hint and the question
    // (with the boxes they bring up), and the pause menu with its settings
    // (closed by their exit), its leave question (answered NO) and its
    // continue. The leave question's YES is left alone: it leaves the
    // location. The buttons clicked.
    int ClickBarButtons(int limitMs = 10000);
    // The screens drawn into <outputFolder>/<name>.png; its path. The frame's
    // CRC into crc when given.
    std::filesystem::path Screenshot(const std::string& name);
    std::filesystem::path Screenshot(const std::string& name, uint32_t* crc);
    // The screens drawn (noted as a frame event); the frame's CRC.
    uint32_t DrawnFrameCrc();
    // The screens drawn onto a one-pixel picture (noted as an unchecked frame):
    // all that a drawing moves moves, the pixels are left out.
    void DrawFrameWithoutPixels();
    // Menu steps: a new profile typed into the name entry; Play pressed.
    void NewProfile(const std::string& name);
    void Play();
    // The menu's Quit, then its question's YES: steps until the application
    // has closed (fails after limitMs).
    void Quit(int limitMs = 5000);
    void Key(uint32_t code);
    // A new profile typed in and moved on to the named location class, as a
    // profile saved there reads; returned so a test can set more before Play.
    std::shared_ptr<PlayerProfile> NewProfileAt(const std::string& name, const std::string& location);
    // Play pressed, then steps until the top game screen is a Location that
    // has run its set-up (fails with what after limitMs); that location.
    template <class Location> Location* PlayUntilSetUp(int limitMs, const std::string& what)
    {
        Play();
        Location* location = nullptr;
        WaitUntil(
            [this, &location] {
                location = dynamic_cast<Location*>(TopGameScreen());
                return location != nullptr && location->GetSetUpCount() > 0;
            },
            limitMs, what);
        return location;
    }
    // The last count log lines, each on a new line indented by two spaces.
    std::string LogTail(std::size_t count = 30) const;

    // Runs a step list; the failing step's file and line come with the error.
    // One step a line, "#" starts a comment:
    //   wait MS | wait-drawn MS          game time, drawn after each step or not
    //   until-screen CLASS LIMIT_MS      the top screen's GetTypeName
    //   until-log LIMIT_MS TEXT          a log line holding TEXT
    //   click NAME | click-at X Y        an object's button centre | a point
    //   right-click NAME                 an object's button centre (a held item back to the bar)
    //   pick ITEM | take ITEM            a lying item into the bar | from the bar into the hand
    //   use NAME                         the held item on an object
    //   close-box | skip-cutscene | solve | save | reload
    //   trophy LIMIT_MS [NAME]           AwaitTrophyPopUp(LIMIT_MS), at once for NAME won before
    //   close-any-box                    close-box when a box stands, else nothing
    //   grab ITEM                        GrabItem(ITEM): taken, not yet landed
    //   until-box LIMIT_MS               WaitForBox(LIMIT_MS)
    //   until-item LIMIT_MS ITEM         WaitForItemLanded(ITEM, LIMIT_MS)
    //   click-when LIMIT_MS NAME         ClickObjectWhenReady(NAME, LIMIT_MS)
    //   until-clickable LIMIT_MS NAME    WaitForObjectToTakeClick(NAME, LIMIT_MS)
    //   until-ready LIMIT_MS             WaitUntilReady(LIMIT_MS)
    //   return-held                      the held item over the bar at a hand's pace, dropped there
    //                                    (passes when a trophy pop-up has put it back)
    //   until-idle LIMIT_MS              no box, fade, menu catcher or critical moment over the top screen
    //   until-bar LIMIT_MS               the bar active, unlocked and standing still
    //   until-cutscene NAME LIMIT_MS     the cutscene read from NAME.xml on top
    //   until-lying LIMIT_MS ITEM        an item of that name (made meanwhile or not) lying, takeable, taking
    //   a click click-when-drawn LIMIT_MS NAME   click-when on drawn frames (a fade and the call at its
    //                                    end, as a search's end brings the location back)
    //   screenshot NAME                  <output folder>/NAME.png
    //   new-profile NAME | play | quit   the main menu's name entry | Play | Quit, YES
    //   close-window                     CloseWindow()
    //   hover-bar | click-bar            HoverBarButtons() | ClickBarButtons()
    //   notebook | pause-menu            OpenAndCloseNotebook() | OpenAndClosePauseMenu()
    //   cross-to CLASS                   HandOverTo(CLASS)
    //   script FILE                      the steps of FILE (beside this file), then on here
    void RunScript(const std::filesystem::path& file);

    // --- What happened ---
    // Every object of that name, in the look-up's order (FindObject takes the
    // first), each once.
    std::vector<BaseObject*> ObjectsNamed(const std::string& name) const;
    PlaythroughApp& App() { return *mApp; }
    GamesBase* TopGameScreen() const;
    std::string TopScreenName() const;
    std::vector<std::string> LogLines() const;
    // The sound ids played, in order; Played tells whether the named sound was.
    std::vector<int> Sounds() const;
    bool Played(const std::string& soundName) const;
    const std::vector<std::wstring>& Messages() const { return mMessages; }
    // Each change of the stack, its screens' names from the bottom joined by " > ".
    const std::vector<std::string>& Screens() const { return mScreens; }
    // The frames drawn and the saves made, each at its update step.
    const std::vector<PlaythroughEvent>& Events() const { return mEvents; }
    // The application's update steps so far.
    int UpdateCount() const;
    const std::filesystem::path& Folder() const { return mEnvironment.Path(); }
    std::filesystem::path AppDataFolder() const;

    // Runs after every start, once the main menu is up (a test loads its own
    // pictures here).
    std::function<void(Playthrough&)> mOnStarted;
    // When set, a trophy pop-up is closed by a click as soon as it takes one,
    // wherever a step stands: a long run earns trophies for counts that no
    // single location's script reaches, at moments its script knows nothing of.
    // A script's own click for a pop-up that was closed so lands on the screen.
    // The game drops a message that comes while the pop-up stands: a
    // close-box within kDroppedBoxMs of such a close finds nothing to close
    // and passes.
    bool mCloseTrophyPopUps = false;
    static constexpr int kDroppedBoxMs = 5000;
    // The pop-ups closed so, and the close-box steps passed for them.
    int mTrophyPopUpsClosed = 0;
    int mBoxesDroppedForTrophies = 0;
    // The held items that such a pop-up put back into the bar, taken again
    // for a use within kDroppedBoxMs of its close.
    int mItemsRetakenForTrophies = 0;
    // Runs after every update step the driver makes (a recorder marks and
    // draws what it needs here).
    std::function<void(Playthrough&)> mAfterStep;
    // Runs after every frame the driver draws, with the frame's event (its
    // update and CRC) and its pixels (a replay checks each frame here and
    // stops at the first that differs by throwing PlaythroughError).
    std::function<void(Playthrough&, const PlaythroughEvent& drawn, MemoryImage& frame)> mAfterFrame;
    // Makes the top game screen hand over to a location class; false when it
    // could not. The driver knows no location class: a test that crosses
    // sets it (to the location's GoToNextLocation).
    std::function<bool(GamesBase& top, const std::string& locationClass)> mHandOver;
    // The processor time the drawing thread spent on the last whole frame (the
    // screens onto the picture, without its CRC): what a benchmark of the
    // game's frames reads, on a loaded machine too.
    std::chrono::nanoseconds mLastDrawTime{0};
    // When the last whole frame's drawing began and ended on CLOCK_MONOTONIC
    // (the clock a profiler can stamp its samples with), so that a profile can
    // be cut down to the frames of one screen.
    std::chrono::nanoseconds mLastDrawBegan{0};
    std::chrono::nanoseconds mLastDrawEnded{0};
    // Set: read just before and just after the screens draw onto the picture
    // (a benchmark counts heap allocations with it); the difference is kept in
    // mLastDrawAllocations. The picture's own buffer is made before the first read.
    std::function<uint64_t()> mAllocationCount;
    uint64_t mLastDrawAllocations = 0;
    // Set: whole frames are drawn as the game's software drawing draws them,
    // onto a picture declared opaque as the game's screen is, stretches by the
    // nearest pixel (their pixels differ from the recorded
    // frames', so a replay that compares CRCs leaves it clear).
    bool mDrawAsTheGame = false;
    // Set: whole frames are drawn into the application's own screen image and
    // presented, as the game draws them; on a 3-D display that is its device's
    // target, and nothing is read back (the frame's event has CRC 0, its picture
    // is empty). SwitchToDevicePath sets it.
    bool mDrawOnTheDisplay = false;
    // The running application's display made again in 3-D mode, its device
    // forced (headless: SDL's software renderer); frames are drawn on it from
    // then on. False, with the reason in error, when the display could not be
    // made so; it is then in software again.
    bool SwitchToDevicePath(std::string& error);
    // The updates whose whole frame, drawn on the display, is drawn a second
    // time in software onto the frame's picture (its CRC in the frame's event),
    // nothing moving twice: the same screens in the same mode both ways.
    std::set<int> mAlsoInSoftwareAt;

private:
    void Step(bool draw);
    // Closes a standing trophy pop-up (mCloseTrophyPopUps); before a click,
    // waits until it is closed, as the pop-up would catch the click.
    TMenuWidget* ClosableTrophyPopUp() const;
    void CloseTrophyPopUp();
    void WaitOutTrophyPopUp();
    // Whether the active profile won the trophy named so earlier and no pop-up
    // is coming for it: none of its own stands or waits in the queue, nor (in
    // a run that does not close pop-ups itself) any other.
    bool TrophyWonBefore(const std::string& name) const;
    // Whether the run closes pop-ups itself and closed one within kDroppedBoxMs
    // while the top screen stood: the game dropped a text shown under it and
    // put the held item back.
    bool TrophyPopUpClosedLately() const;
    bool RetakeHeldAfterTrophyPopUp();
    // A menu button clicked once it takes clicks and its panel stands still.
    void ClickStandingButton(const Lume::ButtonEx& button, const std::string& what);
    // The bar of the top game screen; fails without one.
    TMenuWidget& Bar() const;
    // Whether a click at the widget's centre reaches it (shown or hit while
    // hidden, and under nothing that takes the click first).
    bool TakesClick(const Widget& widget) const;
    // Steps (drawn) until the widget takes a click at its centre, then the click.
    void ClickWhenItTakesClicks(const Widget& widget, int limitMs, const std::string& what);
    // The boxes a step brought up on the top game screen closed, if any.
    void CloseBoxThatCame(int limitMs);
    // Steps (drawn) until the game screen is on top again and takes input.
    void WaitForScreenBack(const GamesBase* screen, int limitMs, const std::string& what);
    // The screens drawn onto image, the frame's CRC noted.
    void DrawFrame(MemoryImage& image);
    MemoryImage& Frame();
    // Waits (in real time, at most kBackgroundLoadLimitSeconds) for the
    // resource-group worker to finish.
    void WaitForBackgroundLoading();
    // Waits (in real time, at most limitMs) for the start-up loading thread,
    // without a game step meanwhile.
    void WaitForStartUpLoading(int limitMs);
    void Record();
    // Lists each step saved since the last check that was bound to a callable
    // no registered function describes (it would not come back on load): such
    // a step fails the run, unless LUME_LENIENT_SAVED_CALLS=1 in the
    // environment only lists it.
    void CheckSavedCallsRegistered();
    // A name several sub-scenes share means the object the player sees: the
    // look-up takes the top location's current sub-scene first (its objects,
    // item slots and lying items), then the held item and the bar, then the
    // rest of the object table.
    BaseObject& FindObject(const std::string& name) const;
    // The first item of that name in the state wanted (lying in the scene for
    // FindItem); when none is in it, the first item of that name, and the
    // caller tells what is wrong with it.
    Item& FindItem(const std::string& name) const;
    Item& FindItemIn(const std::string& name, int state) const;
    void RunStep(const std::vector<std::string>& words, const std::string& rest);

    AppTestEnvironment mEnvironment;
    GameAppProcessReset mReset;
    LocationMakersScope mMakers;
    std::filesystem::path mData;
    std::filesystem::path mOutput;
    std::unique_ptr<PlaythroughApp> mApp;
    // The picture the steps draw onto, kept while one application runs so that
    // each drawn step reuses its buffer.
    std::unique_ptr<MemoryImage> mFrame;
    std::vector<std::wstring> mMessages;
    std::vector<std::string> mScreens;
    std::vector<PlaythroughEvent> mEvents;
    std::string mDemoSwitches;
    bool mOwnLoop = false;
    std::string mPreviousFolder;
    std::vector<std::string> mOldLines;
    std::vector<int> mOldSounds;
    int mUnregisteredSavesSeen = 0;
    int mPointerX = 512;
    int mPointerY = 384;
    bool mPointerParked = false;
    std::wstring mLastMessage;
    std::wstring mLastTutorial;
    int mTrophyPopUpClosedAt = -1;
    // The screens standing when the run last closed a pop-up.
    std::vector<std::weak_ptr<Widget>> mScreensAtTrophyPopUpClose;
    std::string mLastTaken;
};

} // namespace Lume::Testing
