// The window's close at every place it can land on, on the whole game: the
// splash screens, the title screen, the main menu in each of its states and
// fades, the trophy room, the credits, the loading screen and a location in
// each of its moments, each at several updates of its moment. One close must
// end the game within a bounded number of updates and leave the location's
// state and the profile as a quit there saves them; a second close sent while
// the first waits changes nothing.
//
// A start of the game and the road to a moment cost seconds under the
// sanitizers, a close and the end of the game a fraction of one: each test
// walks one start through its moments, and each close runs in a child process
// forked at its update, a copy of the game as it stands there, while the walk
// goes on. What the child finds comes back to the test through a pipe.
#include "locations/support/RoadRun.h"

#include "locations/TLocationA.h"
#include "platform/HeadlessWindow.h"
#include "platform/Message.h"
#include "profiles/PlayerProfile.h"
#include "profiles/ProfileFiles.h"
#include "resources/ResourceGroups.h"
#include "scene/Fader.h"
#include "screens/ChooseProfileWidget.h"
#include "screens/LocationFactory.h"
#include "screens/MenuScreen.h"
#include "screens/MenuWidget.h"
#include "screens/NotebookScreen.h"
#include "screens/SettingsDialog.h"
#include "screens/TrophyRoom.h"
#include "widgets/ButtonEx.h"
#include "widgets/WidgetManager.h"

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <cxxabi.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <span>
#include <string>
#include <thread>
#include <typeinfo>
#include <utility>
#include <vector>

namespace Lume::Testing {
namespace {

// What the state file holds once the game has ended.
enum class StateAfter {
    // What it held when the close came: nothing read it, or a screen over
    // the location (the notebook, a minigame, a cutscene) quit, and the file
    // holds what the location saved when it was covered.
    AsItWas,
    // The state of a location that read its own, saved by the quit.
    Saved,
};

// What a close at a place must bring.
struct CloseRule {
    StateAfter state = StateAfter::AsItWas;
    // The class whose state the file holds (Saved).
    const char* location = "";
    // Reads of the saved state on the way to the end (a location that has
    // still to read its state reads it before it quits).
    int reads = 0;
    // The location in the profile that the quit saves; null where no profile
    // is active.
    const char* profileAt = nullptr;
    // Updates after the close within which the game must have ended.
    int limit = 150;
    // Error lines that may come on the way.
    RoadStrings allowed;
    // The player's folders kept under this name once the game has ended, for
    // a next start that must continue from there.
    const char* keepAs = nullptr;
    // Runs before each update while the close waits: what the player does
    // meanwhile.
    std::function<void()> meanwhile;
    // The screen on top when the game ends, where the close is to be handed
    // to a screen that comes while it waits.
    const char* endsOn = nullptr;
};

CloseRule Rule(StateAfter state, const char* location, int reads, const char* profileAt)
{
    CloseRule rule;
    rule.state = state;
    rule.location = location;
    rule.reads = reads;
    rule.profileAt = profileAt;
    return rule;
}

// A later start of the game on the player's folders a close left.
struct NextStart {
    NextStart(std::string kept, std::string at, int stateReads = 1, RoadStrings allowedErrors = {})
        : keptAs(std::move(kept)), location(std::move(at)), reads(stateReads), allowed(std::move(allowedErrors))
    {
    }
    std::string keptAs;
    // The location Play continues in.
    std::string location;
    int reads;
    RoadStrings allowed;
};

// The camp with a set-up that never comes: it never reads its state, as a
// location whose resources never arrive.
class HeldCamp : public TLocationA {
public:
    using TLocationA::TLocationA;

protected:
    void SetUp() override {}
};

// The class a saved location state belongs to: the first location class
// name in it (the state begins with its class's name); "" for none.
std::string SavedClass(const std::string& state)
{
    std::size_t at = std::string::npos;
    for (const char* prefix : {"TLocation", "TMemoBoard"})
        at = std::min(at, state.find(prefix));
    if (at == std::string::npos)
        return "";
    std::size_t end = at;
    while (end < state.size() && std::isalpha(static_cast<unsigned char>(state[end])) != 0)
        ++end;
    return state.substr(at, end - at);
}

// The play time and the location of the profile saved in the folder; -1
// when it could not be read.
float SavedProfile(const std::filesystem::path& folder, std::string& location)
{
    const std::string bytes = ReadRoadBytes(folder / "Profile_01.xml");
    PlayerProfile saved;
    const auto* data = reinterpret_cast<const std::uint8_t*>(bytes.data());
    if (bytes.empty() ||
        !ReadProfileRecord(std::span<const std::uint8_t>(data, bytes.size()), "Profile_01.xml", saved))
        return -1.0f;
    location = saved.msCurLocation;
    return saved.mfActiveTime;
}

class CloseRoadTest : public ::testing::Test {
protected:
    RoadRun mRun{"close-road"};
    std::vector<NextStart> mNextStarts;
    // The state a location saved before the walk, to tell a read state from
    // an unread one by its size.
    std::string mPlayedState;
    // The player's press while a close waits has been made.
    bool mPressed = false;

    Playthrough& Game() { return *mRun; }

    void Fail(const PlaythroughError& error)
    {
        ADD_FAILURE() << error.what() << "\ntop screen: " << Game().TopScreenName() << "\nlast log lines:"
                      << Game().LogTail(40) << "\nscreens: " << ::testing::PrintToString(Game().Screens());
    }

    // --- A case in a child process ---------------------------------------------------------

    // Runs body in a copy of this process as it stands, the player's folders
    // put back afterwards; its failures are reported here under label.
    void Forked(const std::string& label, const std::function<void()>& body)
    {
        // The copy has only this thread: no loading may be under way.
        Game().App().WaitForLoadingThread();
        JoinGroupLoader();
        mRun.KeepPlayerFolders("fork");
        std::fflush(nullptr);
        int channel[2];
        ASSERT_EQ(pipe(channel), 0);
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            close(channel[0]);
            const std::string report = RunInChild(body);
            for (std::size_t sent = 0; sent < report.size();) {
                const ssize_t written = write(channel[1], report.data() + sent, report.size() - sent);
                if (written <= 0)
                    break;
                sent += std::size_t(written);
            }
            std::fflush(nullptr);
            // No destructor of the copy runs: the test's folders belong to this process.
            _exit(0);
        }
        close(channel[1]);
        std::string report;
        char buffer[4096];
        for (ssize_t got; (got = read(channel[0], buffer, sizeof buffer)) > 0;)
            report.append(buffer, std::size_t(got));
        close(channel[0]);
        int status = 0;
        waitpid(child, &status, 0);
        if (!report.empty())
            ADD_FAILURE() << label << ":\n" << report;
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
            ADD_FAILURE() << label << ": its process ended with status " << status;
        mRun.RestorePlayerFolders("fork");
    }

    // The body's failures, each with its place, then the last log lines.
    std::string RunInChild(const std::function<void()>& body)
    {
        ::testing::TestPartResultArray results;
        {
            ::testing::ScopedFakeTestPartResultReporter reporter(
                ::testing::ScopedFakeTestPartResultReporter::INTERCEPT_ALL_THREADS, &results);
            try {
                body();
            } catch (const PlaythroughError& error) {
                ADD_FAILURE() << error.what() << "\ntop screen: " << Game().TopScreenName();
            } catch (const std::exception& error) {
                ADD_FAILURE() << "exception: " << error.what();
            } catch (...) {
                // Nothing may leave the copy's case: it would go on with the walk.
                const std::type_info* type = abi::__cxa_current_exception_type();
                ADD_FAILURE() << "exception of type " << (type != nullptr ? type->name() : "unknown");
            }
        }
        std::string report;
        for (int i = 0; i < results.size(); ++i) {
            const ::testing::TestPartResult& result = results.GetTestPartResult(i);
            if (result.failed())
                report += std::string(result.file_name() != nullptr ? result.file_name() : "") + ":" +
                          std::to_string(result.line_number()) + ": " + result.message() + "\n";
        }
        if (!report.empty())
            report += "last log lines:" + Game().LogTail(25) + "\n";
        return report;
    }

    // --- One close -------------------------------------------------------------------------

    // The window's close sent before the next update, in a copy of the game
    // as it stands, after `before` (what the player did just then); a second
    // close `secondAfter` updates after the first while the game still runs.
    void CloseHere(const std::string& place, const CloseRule& rule, int secondAfter,
                   const std::function<void()>& before = {})
    {
        Forked("a close " + place, [&] {
            if (before)
                before();
            CloseAndCheck(place, rule, secondAfter);
        });
    }

    void CloseAndCheck(const std::string& place, const CloseRule& rule, int secondAfter)
    {
        const std::string stateBefore = mRun.State();
        mRun.BeginLinesHere();
        const int first = Game().UpdateCount();
        Game().App().Window().InjectMessage(Message{WM_CLOSE, 0, 0});
        while (!Game().App().mbShutdown) {
            const int since = Game().UpdateCount() - first;
            if (since >= rule.limit) {
                ADD_FAILURE() << "the game still runs " << since << " updates after the close; screens "
                              << ::testing::PrintToString(Game().Screens());
                return;
            }
            if (since == secondAfter)
                Game().App().Window().InjectMessage(Message{WM_CLOSE, 0, 0});
            if (rule.meanwhile)
                rule.meanwhile();
            // The start-up loading reads its files with no update meanwhile, as Start has it.
            if (Game().App().mbLoadingStarted && !Game().App().mbLoaded)
                Game().LoadPastSplashes();
            else
                Game().Wait(Playthrough::kStepMs);
        }
        std::printf("a close %s ended the game in %d updates\n", place.c_str(), Game().UpdateCount() - first);
        if (rule.endsOn != nullptr)
            EXPECT_EQ(Game().TopScreenName(), rule.endsOn) << "the screen that took the close over";
        const std::shared_ptr<PlayerProfile> profile = GetActiveProfile();
        const float playTime = profile ? profile->mfActiveTime : 0.0f;
        // The application ends as its destructor begins: the screens leave the
        // window and the stack, and the screen that quit saves the profile as
        // it goes. The rest writes nothing read here; the child's end takes it
        // down with the process.
        PlaythroughApp& app = Game().App();
        for (const ScreenRef& screen : app.mScreens)
            app.mpWidgetManager->RemoveWidget(screen.get());
        app.mScreens.clear();
        app.ProcessDeferredDeletes();

        ExpectCleanStart(mRun, "from the close to the end", rule.reads, rule.allowed);
        const std::string state = mRun.State();
        if (rule.state == StateAfter::AsItWas) {
            EXPECT_TRUE(state == stateBefore) << "the state file as it was when the close came ("
                                              << stateBefore.size() << " bytes, now " << state.size() << ")";
        } else {
            EXPECT_EQ(SavedClass(state), rule.location) << "the class of the saved state";
            if (SavedClass(mPlayedState) == rule.location)
                EXPECT_GE(state.size(), mPlayedState.size() * 9 / 10) << "a state the location read, not an unread one";
        }
        if (rule.profileAt != nullptr) {
            std::string location;
            EXPECT_GE(SavedProfile(Game().AppDataFolder(), location), playTime - 0.01f)
                << "the profile saved at the quit, with its play time";
            EXPECT_EQ(location, rule.profileAt);
        }
        if (rule.keepAs != nullptr)
            mRun.KeepPlayerFolders(rule.keepAs);
    }

    // --- Moments ---------------------------------------------------------------------------

    // Steps the walk to `offset` updates into a moment that began at update
    // `begun`; the moment must still hold there.
    void StepTo(int begun, int offset, const std::function<bool()>& holds, const std::string& moment)
    {
        while (Game().UpdateCount() - begun < offset)
            Game().Wait(Playthrough::kStepMs);
        if (!holds())
            throw PlaythroughError(moment + " no longer holds " + std::to_string(offset) + " updates in");
    }

    // A close at each offset (updates since now) of a moment that holds from
    // now on; with lastEnds the last offset is the moment's last update. The
    // second close comes soon after the first at the first offset, later at
    // the others.
    void Moment(const std::string& moment, const std::vector<std::pair<int, CloseRule>>& cases,
                const std::function<bool()>& holds, bool lastEnds = false)
    {
        const int begun = Game().UpdateCount();
        int index = 0;
        for (const auto& [offset, rule] : cases) {
            StepTo(begun, offset, holds, moment);
            CloseHere(moment + " +" + std::to_string(offset), rule, index == 0 ? 1 : index == 1 ? 10 : 25);
            ++index;
        }
        if (lastEnds) {
            Game().Wait(Playthrough::kStepMs);
            if (holds())
                throw PlaythroughError(moment + " holds on past its last update");
        }
    }
    // The same rule at each offset; only the first keeps its result.
    void Moment(const std::string& moment, std::initializer_list<int> offsets, const CloseRule& rule,
                const std::function<bool()>& holds, bool lastEnds = false)
    {
        std::vector<std::pair<int, CloseRule>> cases;
        for (const int offset : offsets) {
            cases.emplace_back(offset, rule);
            if (cases.size() > 1)
                cases.back().second.keepAs = nullptr;
        }
        Moment(moment, cases, holds, lastEnds);
    }

    // --- Walking ---------------------------------------------------------------------------

    TMenuScreen& Menu()
    {
        auto* menu = dynamic_cast<TMenuScreen*>(Game().TopGameScreen());
        if (menu == nullptr)
            throw PlaythroughError("the main menu is not on top but " + Game().TopScreenName());
        return *menu;
    }
    bool MenuOnTop() { return Game().TopScreenName() == "TMenuScreen"; }
    bool On(const std::string& screen) { return Game().TopScreenName() == screen; }
    TMenuWidget& Bar()
    {
        GamesBase* top = Game().TopGameScreen();
        auto* bar = top != nullptr ? dynamic_cast<TMenuWidget*>(top->GetMenu().get()) : nullptr;
        if (bar == nullptr)
            throw PlaythroughError("no bar on " + Game().TopScreenName());
        return *bar;
    }
    // A click on the widget once it takes one where it stands.
    void ClickWhenItTakes(const Widget& widget, const std::string& what)
    {
        const ScreenPoint at = WidgetCentre(widget);
        Game().PointAt(at.x, at.y);
        Game().WaitUntil([&] { return Game().App().mpWidgetManager->GetWidgetAt(at.x, at.y) == &widget; }, 10000,
                         what + " to take a click", true);
        Game().ClickAt(at.x, at.y);
    }
    // Steps (drawn) until the pause menu has closed and the location takes input.
    void AwaitPlay(const std::string& what)
    {
        Game().WaitUntil([&] { return !Bar().IsMenuOpen() && Game().IsReadyForInput(); }, 10000, what, true);
    }
    // Steps (drawn) until the main menu, come back, has been built again and
    // takes input.
    void AwaitMenuBuilt()
    {
        Game().WaitUntil([&] { return MenuOnTop() && !Menu().GetScreenFader()->mVisible; }, 10000,
                         "the main menu built again", true);
        Game().WaitForStandingButton(*Menu().GetPlayButton(), "Play button");
    }
    // The notebook on top left by its exit, its first opening's tutorial
    // boxes closed on the way, until the screen under it takes input again.
    void LeaveNotebook()
    {
        auto* notebook = dynamic_cast<NotebookScreen*>(Game().TopGameScreen());
        if (notebook == nullptr)
            throw PlaythroughError("the notebook is not on top");
        const auto exitTakes = [&] {
            const std::shared_ptr<ActiveObject>& exit = notebook->GetExit2();
            if (!exit || !exit->GetButton() || BoxClosePoint(*notebook))
                return false;
            const ScreenPoint at = WidgetCentre(*exit->GetButton());
            return Game().App().mpWidgetManager->GetWidgetAt(at.x, at.y) == exit->GetButton().get();
        };
        for (int step = 0; !exitTakes(); ++step) {
            if (step > 1000)
                throw PlaythroughError("the notebook's exit never took a click");
            if (BoxClosePoint(*notebook) && Game().IsReadyForInput())
                Game().CloseBox();
            else
                Game().Wait(Playthrough::kStepMs, true);
        }
        const ScreenPoint at = WidgetCentre(*notebook->GetExit2()->GetButton());
        Game().ClickAt(at.x, at.y);
        Game().WaitUntil([&] { return !On("NotebookScreen") && Game().IsReadyForInput(); }, 10000,
                         "the screen back from the notebook", true);
    }

    // --- Next starts -----------------------------------------------------------------------

    // Each kept result started again: Play continues where the close left
    // it. A start serves them all: each takes its folders before the main
    // menu chooses the profile and reads its files.
    void StartEachKeptResult()
    {
        if (mNextStarts.empty())
            return;
        try {
            Game().Stop();
            mRun.RestorePlayerFolders(mNextStarts.front().keptAs);
            mRun.Start();
        } catch (const PlaythroughError& error) {
            Fail(error);
            return;
        }
        for (const NextStart& next : mNextStarts)
            Forked("the next start after the close kept as " + next.keptAs, [&] {
                mRun.RestorePlayerFolders(next.keptAs);
                mRun.PlayInto(next.location);
                ExpectCleanStart(mRun, "the next start", next.reads, next.allowed);
            });
    }
};

// A first start: the splash screens, the title screen while the game loads
// and while its cutscene plays, a close there whose retry reaches the main
// menu after the player pressed the trophy room or the credits, and the main
// menu of a player with no profile yet, at first and in its name entry.
TEST_F(CloseRoadTest, TheSplashesTheTitleScreenAndTheFirstMainMenu)
{
    try {
        // Until a menu or a game screen takes it, a close is asked again
        // after twenty of the application's ticks; the menu quits after its
        // fade.
        CloseRule early;
        early.limit = 300;
        mRun.Launch();
        Moment("on the splash screens", {0, 52, 104}, early, [&] { return !Game().App().mbLoadingStarted; });
        // The splashes' last update starts the loading thread: the close comes
        // while it loads, and waits for the load.
        CloseRule whileLoading = early;
        whileLoading.meanwhile = [this] {
            if (mPressed)
                return;
            mPressed = true;
            // An update once the thread reads the group: a close then waits
            // for the load to end.
            PlaythroughApp& app = Game().App();
            for (int waited = 0; !app.mbGroupLoadInProgress && !app.mbLoadingDone && waited < 10000; ++waited)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            Game().Wait(Playthrough::kStepMs);
            if (app.mbGroupLoadInProgress)
                EXPECT_TRUE(app.mbCloseDeferred) << "the close held while the game loads";
        };
        mPressed = false;
        CloseHere("on the title screen while the game loads", whileLoading, 1, [&] {
            Game().Wait(Playthrough::kStepMs);
            if (!Game().App().mbLoadingStarted)
                throw PlaythroughError("the loading did not start after the splashes");
        });
        Game().Wait(Playthrough::kStepMs);
        ASSERT_TRUE(Game().App().mbLoadingStarted) << "the splashes lasted past their last update";
        Game().LoadPastSplashes();

        // The title screen is no game screen: it has the driver's name for a widget.
        const auto title = [&] { return On("Widget"); };
        const int titleBegun = Game().UpdateCount();
        Moment("on the title screen's cutscene", {0, 25}, early, title);
        StepTo(titleBegun, 49, title, "the title screen's cutscene");
        CloseHere("on the title screen's cutscene +49", early, 25);
        // Pressed on the main menu as soon as it shows (as its buttons do): the
        // close's retry comes while the menu fades toward the screen pressed.
        // Play is not among them: it takes a profile, which the menu chooses
        // 1.5 s after it first shows, long after the retry.
        const auto pressOnMenu = [this](void (TMenuScreen::*press)()) {
            return [this, press] {
                auto* menu = dynamic_cast<TMenuScreen*>(Game().TopGameScreen());
                if (menu != nullptr && !mPressed) {
                    mPressed = true;
                    (menu->*press)();
                }
            };
        };
        const struct {
            const char* pressed;
            void (TMenuScreen::*press)();
            const char* endsOn;
        } retries[] = {{"the trophy room", &TMenuScreen::OnTrophyRoom, "TTrophyRoom"},
                       {"the credits", &TMenuScreen::OnCredits, "Cutscene"}};
        for (const auto& retry : retries) {
            CloseRule rule;
            rule.meanwhile = pressOnMenu(retry.press);
            rule.endsOn = retry.endsOn;
            mPressed = false;
            CloseHere(std::string("on the title screen's cutscene +49, ") + retry.pressed +
                          " pressed before the close's retry",
                      rule, 30);
        }
        Game().Wait(Playthrough::kStepMs);
        ASSERT_TRUE(MenuOnTop()) << "the title screen lasted past its last update";

        const CloseRule firstMenu;
        Moment("on the first main menu", {0, 75}, firstMenu, [&] { return MenuOnTop() && !Menu().IsNameEntryMode(); });
        Game().WaitUntil([&] { return Menu().IsNameEntryMode(); }, 5000, "the name entry");
        Moment("in the name entry of the first main menu", {0, 50}, firstMenu,
               [&] { return Menu().IsNameEntryMode(); });
    } catch (const PlaythroughError& error) {
        Fail(error);
    }
}

// The main menu of a player with a profile: idle, with the profile chooser,
// the quit question and the options open, fading out after its own quit's
// YES, fading to the trophy room and the credits, on those and just come back
// from them; then Play into a new game: the fade, the loading screen, the camp
// while its opening cutscene's push is to come, the cutscene, and the camp
// whose set-up never comes, so that it never reads its state.
TEST_F(CloseRoadTest, EveryStateAndFadeOfTheMainMenuAndANewGame)
{
    try {
        mRun.Start();
        Game().NewProfile("Road");
        Game().WaitForStandingButton(*Menu().GetPlayButton(), "Play button");
        const CloseRule atMenu = Rule(StateAfter::AsItWas, "", 0, "None");
        Moment("on the main menu", {0, 100}, atMenu, [&] { return MenuOnTop(); });

        ClickWhenItTakes(*Menu().GetChangeProfileButton(), "the change-profile button");
        const std::shared_ptr<ChooseProfileWidget> chooser = Menu().GetProfileChooser();
        Moment("with the profile chooser open", {0, 50}, atMenu, [&] { return chooser->mVisible; });
        ClickWhenItTakes(*chooser->GetExitButton(), "the chooser's exit");
        Game().WaitUntil([&] { return !chooser->mVisible; }, 5000, "the chooser to close");

        ClickWhenItTakes(*Menu().GetQuitButton(), "the Quit button");
        const std::shared_ptr<ButtonEx> yes = Menu().GetYesButton();
        Moment("with the quit question open", {0, 50}, atMenu, [&] { return yes->mVisible; });
        // Its YES: the menu fades and quits by itself; the close comes meanwhile.
        CloseRule quitting = atMenu;
        quitting.limit = 45;
        for (const int offset : {0, 20, 39})
            CloseHere("on the main menu fading out after its quit's YES +" + std::to_string(offset), quitting, 1,
                      [&] {
                          ClickWhenItTakes(*yes, "the question's YES");
                          Game().Wait(offset * Playthrough::kStepMs);
                          if (Game().App().mbShutdown)
                              throw PlaythroughError("the quit came before the close");
                      });
        ClickWhenItTakes(*Menu().GetNoButton(), "the question's NO");
        Game().WaitUntil([&] { return !yes->mVisible; }, 5000, "the question to close");

        ClickWhenItTakes(*Menu().GetOptionsButton(), "the options button");
        const std::shared_ptr<SettingsDialog> options = Menu().GetSettingsDialog();
        Moment("with the options open over the main menu", {0, 50}, atMenu, [&] { return options->mVisible; });
        ClickWhenItTakes(*options->GetExitButton(), "the options' exit");
        Game().WaitUntil([&] { return !options->mVisible; }, 5000, "the options to close");

        const auto fading = [&] { return MenuOnTop() && Menu().IsPushPending(); };
        const auto comingBack = [&] { return MenuOnTop() && Menu().GetScreenFader()->mVisible; };
        ClickWhenItTakes(*Menu().GetTrophyRoomButton(), "the trophy room button");
        CloseRule toTrophyRoom = atMenu;
        toTrophyRoom.endsOn = "TTrophyRoom";
        Moment("on the main menu fading to the trophy room", {0, 20, 39}, toTrophyRoom, fading, true);
        Moment("in the trophy room", {0, 50}, atMenu, [&] { return On("TTrophyRoom"); });
        auto* room = dynamic_cast<TTrophyRoom*>(Game().TopGameScreen());
        ASSERT_NE(room, nullptr);
        Game().WaitUntilReady(5000);
        ClickWhenItTakes(*room->GetExitButton(), "the trophy room's exit");
        Game().WaitUntil([&] { return MenuOnTop(); }, 5000, "the main menu again");
        Moment("on the main menu just come back from the trophy room", {0, 20, 40}, atMenu, comingBack, true);
        AwaitMenuBuilt();

        Game().WaitForStandingButton(*Menu().GetCreditsButton(), "credits button");
        ClickWhenItTakes(*Menu().GetCreditsButton(), "the credits button");
        CloseRule toCredits = atMenu;
        toCredits.endsOn = "Cutscene";
        Moment("on the main menu fading to the credits", {0, 20, 39}, toCredits, fading, true);
        Moment("in the credits", {0, 100}, atMenu, [&] { return On("Cutscene"); });
        Game().SkipCutscene();
        Game().WaitUntil([&] { return MenuOnTop(); }, 5000, "the main menu again");
        Moment("on the main menu just come back from the credits", {0, 20, 40}, atMenu, comingBack, true);
        AwaitMenuBuilt();

        // A new game, in a camp whose set-up is held. The camp's state is
        // never read: the file stays as it was (there is none yet).
        const LocationMakerTable makers = GetLocationMakers();
        RegisterLocationClass("TLocationA", &LocationBase::MakeArrival<HeldCamp>);
        const CloseRule newGame = Rule(StateAfter::AsItWas, "", 0, "TLocationA");
        Game().Play();
        // The camp pushes its opening cutscene before it could set up, and
        // the cutscene takes the close over.
        CloseRule toCamp = newGame;
        toCamp.endsOn = "Cutscene";
        Moment("on the main menu fading out after Play into a new game", {0, 20, 39}, toCamp, fading, true);
        const auto camp = [&] { return mRun.Standing("TLocationA"); };
        Moment("on the loading screen over the camp", {0}, newGame, [&] { return On("Widget") && camp() != nullptr; },
               true);
        Moment("on the camp while its opening cutscene's push is to come", {0}, newGame,
               [&] { return On("TLocationA"); }, true);
        CloseRule cutscene = newGame;
        cutscene.keepAs = "after-the-opening-cutscene";
        Moment("in the opening cutscene over the camp", {0, 100}, cutscene, [&] { return On("Cutscene"); });
        mNextStarts.push_back({"after-the-opening-cutscene", "TLocationA", 0, {kRoadNoStateFile}});
        Game().SkipCutscene();
        // From here on the close waits for the camp to read its state; it
        // never does, and after a while the game ends without it.
        CloseRule neverRead = newGame;
        neverRead.limit = 600;
        Game().Wait(20 * Playthrough::kStepMs);
        Moment("in the opening cutscene's fade after its skip", {0}, neverRead, [&] { return On("Cutscene"); });
        Game().WaitUntil([&] { return On("TLocationA"); }, 5000, "the camp");
        Moment("on the camp whose set-up never comes", {0, 100}, neverRead,
               [&] { return On("TLocationA") && camp()->IsAwaitingSavedState(); });
        SetLocationMakers(makers);
        ExpectCleanStart(mRun, "the walk", 0);
    } catch (const PlaythroughError& error) {
        Fail(error);
    }
    StartEachKeptResult();
}

// A game in the dungeon from a new profile: left by the pause menu back to
// the main menu, then continued by Play with its saved state: the menu's
// fade, the loading screen, the arrival, play, the pause menu and what it
// opens, the notebook, the riddle's push and the riddle, the cenote's search
// and the fade to the next location.
TEST_F(CloseRoadTest, EveryMomentOfAGameInTheDungeon)
{
    try {
        mRun.Start();
        Game().NewProfileAt("Road", "TLocationG")->AddCompleted("Trophy");
        mRun.PlayInto("TLocationG");
        mRun.Settle();
        const CloseRule inDungeon = Rule(StateAfter::Saved, "TLocationG", 0, "TLocationG");
        const auto dungeon = [&] { return mRun.Standing("TLocationG"); };
        const auto dungeonOnTop = [&] { return On("TLocationG"); };

        // Left by the pause menu: the dungeon saves and fades, and the main
        // menu comes back.
        ClickWhenItTakes(*Bar().GetPauseMenuButton(), "the pause menu button");
        ClickWhenItTakes(*Bar().GetExitButton(), "the pause menu's exit");
        ClickWhenItTakes(*Bar().GetYesButton(), "the leave question's YES");
        Moment("on the dungeon's way back to the main menu", {0, 20, 39}, inDungeon, dungeonOnTop, true);
        mPlayedState = mRun.State();
        ASSERT_EQ(SavedClass(mPlayedState), "TLocationG");
        const CloseRule atMenu = Rule(StateAfter::AsItWas, "", 0, "TLocationG");
        Moment("on the main menu just come back from the dungeon", {0, 20, 40}, atMenu,
               [&] { return MenuOnTop() && Menu().GetScreenFader()->mVisible; }, true);
        AwaitMenuBuilt();

        // Play: the menu fades, then pushes the dungeon, which reads its state.
        CloseRule toRead = inDungeon;
        toRead.reads = 1;
        Game().Play();
        CloseRule toDungeon = toRead;
        toDungeon.endsOn = "TLocationG";
        Moment("on the main menu fading out after Play", {0, 20, 39}, toDungeon,
               [&] { return MenuOnTop() && Menu().IsPushPending(); }, true);
        Moment("on the loading screen over the dungeon", {0}, toRead, [&] { return On("Widget") && dungeon(); },
               true);
        Moment("on the dungeon, its state unread", {0, 1}, toRead,
               [&] { return dungeonOnTop() && dungeon()->IsAwaitingSavedState(); }, true);
        Moment("in the dungeon's arrival fade", {0, 19, 38}, inDungeon,
               [&] { return dungeonOnTop() && dungeon()->GetScreenFader()->mVisible; }, true);
        mRun.Settle();
        Moment("in the dungeon in play", {0, 100}, inDungeon, dungeonOnTop);

        ClickWhenItTakes(*Bar().GetPauseMenuButton(), "the pause menu button");
        Moment("with the pause menu open", {0, 50}, inDungeon, [&] { return Bar().IsMenuOpen(); });
        ClickWhenItTakes(*Bar().GetSettingsButton(), "the pause menu's settings");
        const auto* settings = dynamic_cast<const SettingsDialog*>(Bar().GetSettingsDialog().get());
        ASSERT_NE(settings, nullptr);
        Moment("with the options open over the dungeon", {0, 50}, inDungeon, [&] { return settings->mVisible; });
        ClickWhenItTakes(*settings->GetExitButton(), "the settings' exit");
        AwaitPlay("the dungeon back from the settings");
        ClickWhenItTakes(*Bar().GetPauseMenuButton(), "the pause menu button");
        ClickWhenItTakes(*Bar().GetExitButton(), "the pause menu's exit");
        Moment("with the leave question open", {0, 50}, inDungeon, [&] { return Bar().IsMenuOpen(); });
        ClickWhenItTakes(*Bar().GetNoButton(), "the leave question's NO");
        AwaitPlay("the dungeon back from the leave question");

        // Under the notebook and the riddle the dungeon's file holds what it
        // saved when they came; their quit saves nothing over it.
        CloseRule covered = Rule(StateAfter::AsItWas, "", 0, "TLocationG");
        ClickWhenItTakes(*Bar().GetNoteButton(), "the notebook button");
        Moment("on the dungeon while the notebook's push is to come", {0, 39}, inDungeon, dungeonOnTop, true);
        covered.keepAs = "under-the-notebook";
        Moment("with the notebook open", {0, 50}, covered, [&] { return On("NotebookScreen"); });
        mNextStarts.push_back({"under-the-notebook", "TLocationG"});
        LeaveNotebook();

        Game().WaitForObjectToTakeClick("Riddle", 3000);
        Game().ClickObject("Riddle");
        Moment("on the dungeon while the riddle's push is to come", {0, 39}, inDungeon, dungeonOnTop, true);
        covered.keepAs = "under-the-riddle";
        Moment("in the riddle over the dungeon", {0, 100}, covered, [&] { return On("TRiddleGame"); });
        mNextStarts.push_back({"under-the-riddle", "TLocationG"});
        Game().SolveMinigame();
        Game().WaitUntil(dungeonOnTop, 20000, "the dungeon again");

        // The crank into the wheel, the wheel turned, the cenote's search begun.
        Game().WaitForItemLanded("Crank", 5000);
        Game().TakeFromBar("Crank");
        Game().UseHeldOn("Slot");
        Game().WaitForBox(2000);
        Game().CloseBox();
        Game().ClickObject("Button");
        Game().Wait(500, true);
        auto* location = dynamic_cast<TakeUseGamesBase*>(dungeon());
        ASSERT_NE(location, nullptr);
        const int dungeonScene = location->GetCurrentSubGameIndex();
        Game().ClickObject("Cenote");
        Game().WaitForBox(3000);
        Game().CloseBox();
        Moment("in the cenote's search", {0, 100}, inDungeon,
               [&] { return dungeonOnTop() && location->GetCurrentSubGameIndex() != dungeonScene; });

        // Handed over to the cave: the dungeon fades, then the cave is pushed
        // and the dungeon removed in the pass after the fade's last update. A
        // close that is due by then quits on the dungeon, which saves; the
        // hand-over still runs in that pass, and the profile, saved as the
        // game goes, continues in the cave (which refuses the dungeon's state
        // at the next start). A close due later is taken over by the cave,
        // which reads the dungeon's state, refuses it, and saves its own.
        Game().HandOverTo("TLocationH");
        CloseRule quitAsHandedOver = Rule(StateAfter::Saved, "TLocationG", 0, "TLocationH");
        quitAsHandedOver.keepAs = "quit-as-handed-over";
        CloseRule handedOver = Rule(StateAfter::Saved, "TLocationH", 1, "TLocationH");
        handedOver.allowed = {kRoadClassMismatch};
        handedOver.keepAs = "handed-over";
        handedOver.endsOn = "TLocationH";
        CloseRule beforeHandOver = Rule(StateAfter::Saved, "TLocationG", 0, "TLocationG");
        beforeHandOver.keepAs = "quit-before-the-hand-over";
        CloseRule quitAsHandedOverAtLast = quitAsHandedOver;
        quitAsHandedOverAtLast.keepAs = nullptr;
        Moment("in the dungeon's fade to the cave",
               {{0, quitAsHandedOver}, {20, handedOver}, {39, beforeHandOver}, {40, quitAsHandedOverAtLast}},
               [&] { return dungeonOnTop() && mRun.Standing("TLocationH") == nullptr; }, true);
        mNextStarts.push_back({"quit-as-handed-over", "TLocationH", 1, {kRoadClassMismatch}});
        mNextStarts.push_back({"handed-over", "TLocationH"});
        mNextStarts.push_back({"quit-before-the-hand-over", "TLocationG"});
        ExpectCleanStart(mRun, "the walk", 1, {kRoadNoStateFile});
    } catch (const PlaythroughError& error) {
        Fail(error);
    }
    StartEachKeptResult();
}

} // namespace
} // namespace Lume::Testing
