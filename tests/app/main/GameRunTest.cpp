// The built game on the sample data, and on copies of it with one fault each.
#include "GameRun.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iostream>
#include <iterator>
#include <thread>

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace Lume::Testing {
namespace {

// Width and height from a PNG file's header (big-endian words at offset 16).
std::pair<uint32_t, uint32_t> PngSize(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    unsigned char header[24] = {};
    in.read(reinterpret_cast<char*>(header), sizeof header);
    const auto word = [&](int at) {
        return uint32_t(header[at]) << 24 | uint32_t(header[at + 1]) << 16 | uint32_t(header[at + 2]) << 8 |
               uint32_t(header[at + 3]);
    };
    return {word(16), word(20)};
}

bool HasFileNamed(const fs::path& folder, const std::string& name)
{
    std::error_code error;
    for (const auto& entry : fs::recursive_directory_iterator(folder, error))
        if (entry.is_regular_file() && entry.path().filename() == name)
            return true;
    return false;
}

// A sanitizer's report in the output: a fault the exit status may not show.
bool HasSanitizerReport(const std::string& output)
{
    return output.find("Sanitizer") != std::string::npos ||
           output.find("runtime error:") != std::string::npos;
}

void WriteText(const fs::path& path, const std::string& text)
{
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

// A file cut short, as an interrupted copy leaves it: the first 60 per cent.
void CutShort(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    in.close();
    WriteText(path, text.substr(0, text.size() * 3 / 5));
}

std::string ReadText(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Lets a driven game run on for a while (false when it ended meanwhile).
bool RunsOnFor(GameRun& run, std::chrono::milliseconds time)
{
    run.WaitFor([] { return false; }, time);
    return run.Running();
}

// Clicks the main menu's Play until the camp starts: the button takes clicks
// only once the menu has faded in, which takes a while on a busy machine.
bool ClickPlay(GameRun& run)
{
    const char* const started = "LevelStart on 'TLocationA'";
    for (int click = 0; click < 20; ++click) {
        run.Send("click 780 210");
        if (run.WaitFor([&] { return run.Logged(started); }, 3s))
            return true;
    }
    return false;
}

// Waits for a driven game to end by itself after it was asked to quit.
void WaitForTheEnd(GameRun& run)
{
    run.WaitFor([] { return false; }, 120s);
}

TEST(GameRunTest, ShowsTheMenuAndQuitsOnSigterm)
{
    GameRun run("smoke");
    run.CopySampleData();
    RunGames({&run}, 1);
    const GameOutcome& outcome = run.Outcome();
    EXPECT_TRUE(outcome.menuShown) << outcome.AllText();
    EXPECT_EQ(outcome.status, 0) << outcome.AllText();
    EXPECT_FALSE(HasSanitizerReport(outcome.output)) << outcome.output;
    // The loop ended by itself and the last frame was kept, at the game's size.
    EXPECT_NE(outcome.output.find("Update Count"), std::string::npos) << outcome.output;
    ASSERT_TRUE(outcome.framePng) << outcome.output;
    EXPECT_EQ(PngSize(run.Folder() / "last-frame.png"), std::make_pair(1024u, 768u));
    // The statistics and the settings were written on the way out.
    EXPECT_TRUE(fs::exists(run.AppDataFolder() / "Stats.dat"));
    EXPECT_TRUE(HasFileNamed(run.ConfigFolder(), "settings.conf"));
}

// A replay of a recording the game made itself, on the main menu, either
// paused with P or played to the end of its recording (where it stands still),
// then its window closed or the desktop session ended (SIGTERM): the game ends
// by itself with status 0 after saving what a quit saves (the statistics and
// the settings). A close that waited for updates, which such a replay never
// runs, left the game going until it was killed.
TEST(GameRunTest, AReplayStandingStillQuitsWhenClosedOrEnded)
{
    GameRun recording("record");
    recording.CopySampleData();
    const fs::path demo = recording.Folder() / "start.dmo";
    recording.mArguments = {"-record", "-demofile=" + demo.string()};
    recording.mUntil = GameRun::Until::Driven;
    recording.Start();
    ASSERT_TRUE(recording.WaitFor([&] { return recording.Logged(kMenuShownLine); }, 180s))
        << ReadText(recording.Folder() / "output.txt");
    ASSERT_TRUE(RunsOnFor(recording, 3s));
    recording.Terminate();
    WaitForTheEnd(recording);
    ASSERT_EQ(recording.Outcome().status, 0) << recording.Outcome().AllText();
    ASSERT_TRUE(fs::exists(demo));

    struct StillReplay {
        const char* name;
        bool pause; // else it plays to its end
        bool close; // else SIGTERM
    };
    const StillReplay cases[] = {{"paused, the window closed", true, true},
                                 {"paused, SIGTERM", true, false},
                                 {"at its end, the window closed", false, true}};
    std::vector<std::unique_ptr<GameRun>> runs;
    for (size_t i = 0; i < std::size(cases); ++i) {
        runs.push_back(std::make_unique<GameRun>("replay"));
        GameRun& run = *runs.back();
        run.CopySampleData();
        run.mArguments = {"-play", "-demofile=" + demo.string()};
        run.mUntil = GameRun::Until::Driven;
        run.Start();
    }
    // The replays go at once; each is paused, or not, once it shows the menu.
    const auto allRunning = [&] {
        return std::all_of(runs.begin(), runs.end(), [](const auto& run) { return run->Running(); });
    };
    const auto menusShown = [&] {
        return std::all_of(runs.begin(), runs.end(),
                           [](const auto& run) { return run->Logged(kMenuShownLine); });
    };
    ASSERT_TRUE(runs[0]->WaitFor([&] { return menusShown() || !allRunning(); }, 180s));
    ASSERT_TRUE(menusShown() && allRunning()) << ReadText(runs[0]->Folder() / "output.txt");
    for (size_t i = 0; i < runs.size(); ++i)
        if (cases[i].pause)
            runs[i]->Send("key p");
    // Long enough for the unpaused replay to reach the end of its recording.
    ASSERT_TRUE(RunsOnFor(*runs[0], 8s));
    ASSERT_TRUE(allRunning());

    const auto asked = std::chrono::steady_clock::now();
    for (size_t i = 0; i < runs.size(); ++i) {
        if (cases[i].close)
            runs[i]->Close();
        else
            runs[i]->Terminate();
    }
    for (size_t i = 0; i < runs.size(); ++i) {
        SCOPED_TRACE(cases[i].name);
        GameRun& run = *runs[i];
        WaitForTheEnd(run);
        const GameOutcome& outcome = run.Outcome();
        const auto took =
            std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - asked);
        std::cout << cases[i].name << ": all ended " << took.count() << " ms after being asked\n";
        EXPECT_EQ(outcome.status, 0) << outcome.AllText();
        EXPECT_FALSE(HasSanitizerReport(outcome.output)) << outcome.output;
        // The loop ended by itself, and what a quit saves was saved.
        EXPECT_NE(outcome.output.find("Update Count"), std::string::npos) << outcome.output;
        EXPECT_TRUE(fs::exists(run.AppDataFolder() / "Stats.dat"));
        EXPECT_TRUE(HasFileNamed(run.ConfigFolder(), "settings.conf"));
    }
}

// A new player in location A ends the desktop session (SIGTERM), as a logout
// or shutdown does: the location's state and the profile are saved on the way
// out, the game ends with status 0, and the next start goes on in the location
// from its saved state instead of arriving anew.
TEST(GameRunTest, SigtermInALocationKeepsItsStateForTheNextStart)
{
    GameRun run("location");
    run.CopySampleData();
    run.mUntil = GameRun::Until::Driven;
    run.Start();
    const auto logged = [&](const char* line, std::chrono::milliseconds limit) {
        return run.WaitFor([&] { return run.Logged(line); }, limit);
    };
    ASSERT_TRUE(logged(kMenuShownLine, 180s)) << ReadText(run.Folder() / "output.txt");
    // The name entry slides in after the menu's fade; the name, then Play.
    ASSERT_TRUE(RunsOnFor(run, 5s));
    run.Send("click 512 405");
    run.Send("type Ann");
    run.Send("key return");
    ASSERT_TRUE(ClickPlay(run)) << ReadText(run.AppDataFolder() / "LogFile.txt");
    // The camp's arrival plays its cutscene, skipped.
    ASSERT_TRUE(logged("AddedToManager - Cutscene", 120s)) << ReadText(run.AppDataFolder() / "LogFile.txt");
    ASSERT_TRUE(RunsOnFor(run, 2s));
    run.Send("click 960 730");
    ASSERT_TRUE(logged("RemovedFromManager - Cutscene", 120s))
        << ReadText(run.AppDataFolder() / "LogFile.txt");
    ASSERT_TRUE(logged("SetObservablesNum : 3 in 'TLocationA'", 60s));
    ASSERT_TRUE(RunsOnFor(run, 3s));
    const fs::path saves = run.AppDataFolder();
    const fs::path profile = saves / "Profile_01.xml";
    const fs::path state = saves / "Profile_01.locsave";
    ASSERT_TRUE(fs::exists(profile));
    // Nothing of the location is saved yet: only the way out saves it.
    ASSERT_FALSE(fs::exists(state));
    const std::string profileBefore = ReadText(profile);

    run.Terminate();
    WaitForTheEnd(run);
    const GameOutcome& outcome = run.Outcome();
    EXPECT_EQ(outcome.status, 0) << outcome.AllText();
    EXPECT_FALSE(HasSanitizerReport(outcome.output)) << outcome.output;
    // The location's state, which names it, and the profile written again, at the location.
    ASSERT_TRUE(fs::exists(state)) << outcome.AllText();
    EXPECT_NE(ReadText(state).find("TLocationA"), std::string::npos);
    const std::string profileAfter = ReadText(profile);
    // The opening cutscene seen is the profile's since the arrival, and saved only now.
    EXPECT_EQ(profileBefore.find("CutsceneA_completed"), std::string::npos);
    EXPECT_NE(profileAfter.find("CutsceneA_completed"), std::string::npos) << profileAfter;
    EXPECT_NE(profileAfter.find("<msCurLocation>TLocationA</msCurLocation>"), std::string::npos)
        << profileAfter;

    // The next starts, on copies of these player folders and side by side.
    fs::rename(saves / "LogFile.txt", run.Folder() / "first-log.txt");
    const std::string saved = ReadText(state);
    GameRun logout("location-logout");
    GameRun close("location-close");
    GameRun fading("location-close-fading");
    for (GameRun* copy : {&logout, &close, &fading}) {
        copy->CopySampleData();
        copy->mUntil = GameRun::Until::Driven;
        for (const char* folder : {"home", "config"})
            fs::copy(run.Folder() / folder, copy->Folder() / folder,
                     fs::copy_options::recursive | fs::copy_options::overwrite_existing);
    }
    fs::create_directories(fading.Folder() / "kept");
    for (const char* folder : {"home", "config"})
        fs::copy(run.Folder() / folder, fading.Folder() / "kept" / folder, fs::copy_options::recursive);
    const auto continued = [](GameRun& game) {
        game.Start();
        return game.WaitFor([&] { return game.Logged(kMenuShownLine); }, 180s) && RunsOnFor(game, 5s) &&
               ClickPlay(game);
    };
    const auto log = [](GameRun& game) { return ReadText(game.AppDataFolder() / "LogFile.txt"); };
    std::vector<std::thread> roads;
    // Play goes to the camp, from its saved state, without the cutscene; the
    // pointer then passes along the whole bar (a load replaces the bar, whose
    // old buttons once stayed in the window and called into it).
    roads.emplace_back([&] {
        ASSERT_TRUE(continued(run)) << log(run);
        ASSERT_TRUE(run.WaitFor([&] { return run.Logged("Wczytano stan gry!"); }, 120s)) << log(run);
        ASSERT_TRUE(RunsOnFor(run, 3s));
        for (int x = 16; x < 1024; x += 24)
            run.Send("move " + std::to_string(x) + " 728");
        ASSERT_TRUE(RunsOnFor(run, 3s)) << run.Outcome().AllText();
        run.Terminate();
        WaitForTheEnd(run);
    });
    // SIGTERM as the camp enters the window, before it has read its state:
    // the state file stays as it was, and the next start reads it once.
    roads.emplace_back([&] {
        ASSERT_TRUE(continued(logout)) << log(logout);
        ASSERT_TRUE(logout.WaitFor([&] { return logout.Logged("AddedToManager - TLocationA"); }, 120s))
            << log(logout);
        logout.Terminate();
        WaitForTheEnd(logout);
        EXPECT_EQ(logout.Outcome().status, 0) << logout.Outcome().AllText();
        EXPECT_FALSE(HasSanitizerReport(logout.Outcome().output)) << logout.Outcome().output;
        EXPECT_EQ(ReadText(logout.AppDataFolder() / "Profile_01.locsave"), saved) << "the state file stands";
        fs::rename(logout.AppDataFolder() / "LogFile.txt", logout.Folder() / "ended-log.txt");
        logout.mUntil = GameRun::Until::Driven;
        ASSERT_TRUE(continued(logout)) << log(logout);
        ASSERT_TRUE(logout.WaitFor([&] { return logout.Logged("Wczytano stan gry!"); }, 120s)) << log(logout);
        ASSERT_TRUE(RunsOnFor(logout, 3s));
        logout.Terminate();
        WaitForTheEnd(logout);
    });
    // The window closed a moment after Play, while the camp loads: the game
    // waits for the state, saves it as read and ends by itself.
    roads.emplace_back([&] {
        close.Start();
        ASSERT_TRUE(close.WaitFor([&] { return close.Logged(kMenuShownLine); }, 180s)) << log(close);
        ASSERT_TRUE(RunsOnFor(close, 5s));
        ASSERT_TRUE(ClickPlay(close)) << log(close);
        std::this_thread::sleep_for(100ms);
        close.Close();
        WaitForTheEnd(close);
        EXPECT_EQ(close.Outcome().status, 0) << close.Outcome().AllText();
        EXPECT_FALSE(HasSanitizerReport(close.Outcome().output)) << close.Outcome().output;
        EXPECT_NE(close.Outcome().log.find("Wczytano stan gry!"), std::string::npos) << close.Outcome().log;
        EXPECT_EQ(close.Outcome().log.find("Saving boost::function failed"), std::string::npos)
            << close.Outcome().log;
        const std::string closed = ReadText(close.AppDataFolder() / "Profile_01.locsave");
        EXPECT_NE(closed.find("TLocationA"), std::string::npos);
        EXPECT_GE(closed.size(), saved.size() * 9 / 10) << "the state as read, not an unread camp's";
    });
    // The window closed while the main menu fades toward the camp, two frames
    // after Play was taken (a frame follows one to ten updates, the fade lasts
    // forty): the camp the menu pushes takes the close over, reads its state,
    // saves it and the game ends by itself. The menu takes clicks once it has
    // settled, some two seconds of game time in, which four hundred frames
    // outlast however slow the machine; a start whose Play was not taken yet
    // (its close ended the game at the menu) is tried again.
    roads.emplace_back([&] {
        for (int attempt = 0; attempt < 3; ++attempt) {
            for (const char* folder : {"home", "config"}) {
                fs::remove_all(fading.Folder() / folder);
                fs::copy(fading.Folder() / "kept" / folder, fading.Folder() / folder, fs::copy_options::recursive);
            }
            fading.Start();
            ASSERT_TRUE(fading.WaitFor([&] { return fading.Logged(kMenuShownLine); }, 180s)) << log(fading);
            fading.Send("frames 400");
            fading.Send("click 780 210");
            fading.Send("frames 2");
            fading.Close();
            WaitForTheEnd(fading);
            if (fading.Outcome().log.find("LevelStart on 'TLocationA'") != std::string::npos)
                break;
        }
        const GameOutcome& outcome = fading.Outcome();
        ASSERT_NE(outcome.log.find("LevelStart on 'TLocationA'"), std::string::npos) << "Play was never taken\n"
                                                                                    << outcome.log;
        EXPECT_EQ(outcome.status, 0) << "the close was lost\n" << outcome.AllText();
        EXPECT_FALSE(HasSanitizerReport(outcome.output)) << outcome.output;
        EXPECT_NE(outcome.log.find("Wczytano stan gry!"), std::string::npos) << outcome.log;
        const std::string closed = ReadText(fading.AppDataFolder() / "Profile_01.locsave");
        EXPECT_NE(closed.find("TLocationA"), std::string::npos);
        EXPECT_GE(closed.size(), saved.size() * 9 / 10) << "the state as read, not an unread camp's";
    });
    for (std::thread& road : roads)
        road.join();
    for (GameRun* game : {&run, &logout}) {
        SCOPED_TRACE(game->Folder().string());
        EXPECT_EQ(game->Outcome().status, 0) << game->Outcome().AllText();
        EXPECT_FALSE(HasSanitizerReport(game->Outcome().output)) << game->Outcome().output;
        EXPECT_EQ(game->Outcome().log.find("AddedToManager - Cutscene"), std::string::npos) << game->Outcome().log;
        EXPECT_EQ(game->Outcome().log.find("Saving boost::function failed"), std::string::npos);
    }
    // The start after the logout read the state once.
    const std::string& again = logout.Outcome().log;
    size_t reads = 0;
    for (size_t at = again.find("Wczytano stan gry!"); at != std::string::npos;
         at = again.find("Wczytano stan gry!", at + 1))
        ++reads;
    EXPECT_EQ(reads, 1u) << again;
}

// One fault in a copy of the sample data (or of the command line or the display),
// and what the game must do about it.
struct BrokenDataCase {
    const char* name;
    GameRun::SourcesChange properties;
    GameRun::SourcesChange game;
    // Changes the data folder after the copy (the loose files of its root).
    std::function<void(GameRun&)> data;
    std::vector<std::string> arguments;
    bool noDisplay = false;
    // The main menu is reached (then the run is ended by SIGTERM, exit 0) or the game ends by itself.
    bool reachesMenu = false;
    int status = 0;
    // Something was shown before the end (the splash screens, at least).
    bool shown = true;
    // Ended by the main loop shutting down, not by an exit from inside start-up.
    bool loopEnds = false;
    // Text the output or the log holds (the file and the fault), or must not hold.
    std::vector<std::string> says;
    std::vector<std::string> silentAbout;
};

TEST(GameRunTest, BrokenDataIsReportedAndNeverCrashes)
{
    const auto remove = [](const char* file) {
        return [file](const fs::path& sources) { fs::remove(sources / file); };
    };
    const auto cut = [](const char* file) {
        return [file](const fs::path& sources) { CutShort(sources / file); };
    };
    const std::vector<BrokenDataCase> cases = {
        {.name = "Common.xml malformed: start-up goes on",
         .properties = cut("localized/Common.xml"),
         .reachesMenu = true,
         .says = {"Common.xml"}},
        {.name = "KesaTovi_res.xml malformed",
         .properties = cut("KesaTovi_res.xml"),
         .status = 1,
         .shown = false,
         .says = {"KesaTovi_res.xml"}},
        {.name = "a file of Init missing",
         .game = remove("Common/black_pixel.png"),
         .status = 1,
         .shown = false,
         .says = {"black_pixel"}},
        {.name = "2DGame_res2.xml malformed",
         .properties = cut("2DGame_res2.xml"),
         .status = 1,
         .says = {"2DGame_res2.xml"}},
        {.name = "a file of TitleScreen_0 missing",
         .game = remove("TitleScreen/load_scr_trees_top.png"),
         .status = 1,
         .says = {"load_scr_trees_top"}},
        {.name = "a file of TitleScreen missing",
         .game = remove("TitleScreen/load_scr_load_bar.png"),
         .status = 1,
         .says = {"load_scr_load_bar"}},
        {.name = "a file of CommonGame missing: the loop shuts down",
         .game = remove("Common/hint_frame.png"),
         .status = 1,
         .loopEnds = true,
         .says = {"hint_frame"}},
        {.name = "Trophies.xml missing: silent",
         .properties = remove("localized/Trophies.xml"),
         .reachesMenu = true,
         .silentAbout = {"Trophies.xml"}},
        {.name = "PointsMap.xml missing: silent",
         .properties = remove("PointsMap.xml"),
         .reachesMenu = true,
         .silentAbout = {"PointsMap"}},
        {.name = "SetList.xml missing: no music, a log line",
         .properties = remove("SetList.xml"),
         .reachesMenu = true,
         .says = {"SetList.xml"}},
        {.name = "Splashscreen.xml malformed: on to the title",
         .data = [](GameRun& run) { CutShort(run.DataFolder() / "Splashscreen.xml"); },
         .reachesMenu = true,
         .says = {"Splashscreen.xml"}},
        {.name = "a splash image corrupt: on to the title",
         .game = [](const fs::path& sources) { WriteText(sources / "Splash/Studio.png", "not a picture"); },
         .reachesMenu = true,
         .says = {"Studio.png"}},
        {.name = "no display", .noDisplay = true, .status = 1, .shown = false, .says = {"display"}},
        {.name = "an unreadable demo file",
         .data =
             [](GameRun& run) {
                 WriteText(run.Folder() / "broken.dmo", "not a demo");
                 run.mArguments = {"-play", "-demofile=" + (run.Folder() / "broken.dmo").string()};
             },
         .status = 1,
         .shown = false,
         // The demo file itself is read and refused, not the switch.
         .says = {"Invalid demo file."},
         .silentAbout = {"Invalid command line parameter"}},
        {.name = "a data folder that does not exist",
         .data = [](GameRun& run) { fs::remove_all(run.DataFolder()); },
         .status = 1,
         .shown = false,
         .says = {"Cannot enter the data folder", "/data\""}},
        {.name = "a data folder that holds no game data",
         .data =
             [](GameRun& run) {
                 fs::remove_all(run.DataFolder());
                 fs::create_directories(run.DataFolder());
             },
         .status = 1,
         .shown = false,
         .says = {"holds no game data", "/data\""}},
        {.name = "an unknown command-line switch",
         .arguments = {"-bogus"},
         .status = 1,
         .shown = false,
         .says = {"Invalid command line parameter: -bogus"}},
    };

    std::vector<std::unique_ptr<GameRun>> runs;
    std::vector<GameRun*> started;
    for (const BrokenDataCase& c : cases) {
        runs.push_back(std::make_unique<GameRun>("broken"));
        GameRun& run = *runs.back();
        run.CopySampleData(c.properties, c.game);
        run.mArguments = c.arguments;
        if (c.data)
            c.data(run);
        run.mNoDisplay = c.noDisplay;
        run.mUntil = c.reachesMenu ? GameRun::Until::Menu : GameRun::Until::Exit;
        started.push_back(&run);
    }
    // A few at a time: each is a whole game start.
    RunGames(started, 4);

    for (size_t i = 0; i < cases.size(); ++i) {
        const BrokenDataCase& c = cases[i];
        const GameOutcome& outcome = runs[i]->Outcome();
        SCOPED_TRACE(c.name);
        const std::string text = outcome.AllText();
        EXPECT_EQ(outcome.status, c.status) << text;
        EXPECT_EQ(outcome.menuShown, c.reachesMenu) << text;
        EXPECT_FALSE(HasSanitizerReport(outcome.output)) << outcome.output;
        if (!c.reachesMenu) {
            EXPECT_EQ(outcome.framePng, c.shown) << text;
            EXPECT_EQ(outcome.output.find("Update Count") != std::string::npos, c.loopEnds) << text;
        }
        for (const std::string& expected : c.says)
            EXPECT_NE(text.find(expected), std::string::npos) << "no word of \"" << expected << "\":\n"
                                                              << text;
        for (const std::string& unexpected : c.silentAbout)
            EXPECT_EQ(text.find(unexpected), std::string::npos) << "a word of \"" << unexpected << "\":\n"
                                                                << text;
    }
}

} // namespace
} // namespace Lume::Testing
