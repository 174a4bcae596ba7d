// Runs the built game as a player does: its own process on a copy of the
// sample data, headless, with private user folders, ended by SIGTERM as a
// desktop session ends it. Several runs may go at once.
#pragma once

#include "common/TempFolder.h"

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace Lume::Testing {

// The log line of the main menu entering the screen.
inline constexpr const char* kMenuShownLine = "AddedToManager - TMenuScreen";

struct GameOutcome {
    // The exit status; -1 when the run had to be killed (it hung or never showed the menu).
    int status = -1;
    // LogFile.txt named the main menu.
    bool menuShown = false;
    // The game kept a picture of its last frame: something was shown.
    bool framePng = false;
    std::chrono::milliseconds elapsed{0};
    // Standard output and error, then LogFile.txt.
    std::string output;
    std::string log;
    // Both, for messages that may land in either.
    std::string AllText() const { return output + log; }
};

class GameRun {
public:
    enum class Until {
        Menu,   // the menu's log line, then SIGTERM
        Exit,   // the game ends by itself
        Driven, // the test gives its input and ends it (Send, Terminate)
    };

    explicit GameRun(const std::string& tag);
    GameRun(const GameRun&) = delete;
    GameRun& operator=(const GameRun&) = delete;
    ~GameRun();

    // The run's data folder (LUME_DATA_DIR): the built archives and the loose files
    // of the data root. An archive is packed again from its staged sources when its
    // change is given, which changes a copy of them first.
    using SourcesChange = std::function<void(const std::filesystem::path& sources)>;
    void CopySampleData(const SourcesChange& changeProperties = {}, const SourcesChange& changeGame = {});
    const std::filesystem::path& DataFolder() const { return mData; }
    const std::filesystem::path& Folder() const { return mTemp.Path(); }
    // The application-data folder under the run's XDG_DATA_HOME.
    std::filesystem::path AppDataFolder() const;
    std::filesystem::path ConfigFolder() const { return mConfig; }

    std::vector<std::string> mArguments;
    Until mUntil = Until::Menu;
    // Without LUME_HEADLESS and without any display to open.
    bool mNoDisplay = false;

    // Starts the game (again, once it ended); Poll until it answers true, then Outcome.
    void Start();
    bool Poll();
    // A driven run: a command for its headless window (a line of its input file,
    // as tools/play.sh writes them), the log so far, and SIGTERM.
    void Send(const std::string& command);
    bool Logged(const std::string& text) const;
    void Terminate();
    // The window's close button; like Terminate, the game then has a limited time to end.
    void Close();
    // Polls until `done` answers true (true) or the game ends or `limit` passes (false).
    bool WaitFor(const std::function<bool()>& done, std::chrono::milliseconds limit);
    bool Running() const { return mPid > 0; }
    const GameOutcome& Outcome() const { return mOutcome; }

private:
    void Finish(int waitStatus);
    std::filesystem::path InputFile() const { return mTemp.Path() / "input.txt"; }

    TempFolder mTemp;
    std::filesystem::path mData;
    std::filesystem::path mHome;
    std::filesystem::path mConfig;
    int mPid = -1;
    bool mTerminateSent = false;
    std::chrono::steady_clock::time_point mStarted;
    std::chrono::steady_clock::time_point mTerminated;
    GameOutcome mOutcome;
};

// Starts every run, at most `atOnce` at a time, and waits for all.
void RunGames(const std::vector<GameRun*>& runs, size_t atOnce);

} // namespace Lume::Testing
