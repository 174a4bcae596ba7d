/*
 * Runs the built game as a child process in temporary folders and gathers what it leaves behind:
 * exit status, output, log and last frame. Data is copied in first, since Start only points the
 * environment at it. After Start nothing watches the child in the background: Poll must be called
 * again and again, directly or through WaitFor or RunGames, to enforce the time limits, reap the
 * child and fill the outcome. The process id is shared by these steps and is positive only while a
 * child is still to be reaped.
 */
#include "GameRun.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <sstream>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace fs = std::filesystem;

namespace Lume::Testing {

namespace {

// The game must show its menu (or end) within this; a run past it is killed.
constexpr std::chrono::seconds kGameRunLimit{60};
// A driven run walks further than the menu: a whole location under the sanitizers.
constexpr std::chrono::seconds kDrivenRunLimit{240};
// Time a game has to end after SIGTERM before it is killed.
constexpr std::chrono::seconds kGameRunQuitLimit{30};
constexpr std::chrono::milliseconds kGameRunPollStep{100};

// A file that cannot be opened reads as empty text, so a log the game has not made yet simply
// contains nothing.
std::string GameRunReadFile(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Runs a tool to its end; answers its exit status.
int GameRunTool(const std::vector<std::string>& arguments, const fs::path& output)
{
    // The pointers borrow from the caller's strings, and the closing null ends the list for execv,
    // which searches no PATH: the first argument must be the tool's path.
    std::vector<char*> argv;
    for (const std::string& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    const pid_t pid = fork();
    if (pid == 0) {
        const int file = open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (file >= 0) {
            dup2(file, 1);
            dup2(file, 2);
        }
        execv(argv[0], argv.data());
        // Reached only when execv failed. _exit leaves without running the exit handlers and
        // flushing the buffers copied from the test process.
        _exit(127);
    }
    int status = 0;
    if (pid < 0 || waitpid(pid, &status, 0) != pid)
        return -1;
    // A tool ended by a signal answers -1, as does a failed fork or wait, so neither can pass for
    // an exit status of 0 to 255.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

} // namespace

GameRun::GameRun(const std::string& tag) : mTemp("game-" + tag)
{
    mData = mTemp.Path() / "data";
    mHome = mTemp.Path() / "home";
    mConfig = mTemp.Path() / "config";
    for (const fs::path& folder : {mData, mHome, mConfig})
        fs::create_directories(folder);
}

GameRun::~GameRun()
{
    // A run left going by a failed assertion must not outlive the test.
    if (mPid > 0) {
        // SIGKILL cannot be caught, so the blocking wait that follows reaps the child and leaves
        // no zombie.
        kill(mPid, SIGKILL);
        waitpid(mPid, nullptr, 0);
    }
}

void GameRun::CopySampleData(const SourcesChange& changeProperties, const SourcesChange& changeGame)
{
    const fs::path built(LUME_SAMPLE_DATA_DIR);
    for (const char* file : {"Properties.pak", "2dGame/data/Game.pak", "Splashscreen.xml", "vhwb.dat"}) {
        fs::create_directories((mData / file).parent_path());
        // Overwriting lets a second call put unchanged archives back before any repacking.
        fs::copy_file(built / file, mData / file, fs::copy_options::overwrite_existing);
    }
    // An empty change keeps the copied archive. Otherwise the change edits a copy of the staged
    // sources, never the staged folder itself, and the archive is packed anew from it.
    const auto repack = [&](const SourcesChange& change, const char* staged, const fs::path& archive) {
        if (!change)
            return;
        const fs::path sources = mTemp.Path() / (std::string(staged) + "-sources");
        fs::copy(fs::path(LUME_SAMPLE_STAGE_DIR) / staged, sources, fs::copy_options::recursive);
        change(sources);
        fs::remove(archive);
        const fs::path output = mTemp.Path() / "pak-output.txt";
        EXPECT_EQ(GameRunTool({LUME_PAK_TOOL, "create", archive.string(), sources.string()}, output), 0)
            << GameRunReadFile(output);
        // The next repack of the same name copies into this path again, and fs::copy would fail on
        // files still there.
        fs::remove_all(sources);
    };
    repack(changeProperties, "Properties", mData / "Properties.pak");
    repack(changeGame, "Game", mData / "2dGame/data/Game.pak");
}

// Lies below the folder handed to the game as XDG_DATA_HOME; Poll, Logged and Finish look for the
// log here.
fs::path GameRun::AppDataFolder() const
{
    return mHome / "Brenlow Tasko" / "Veltrania";
}

void GameRun::Start()
{
    std::vector<std::string> arguments{LUME_GAME_PATH};
    arguments.insert(arguments.end(), mArguments.begin(), mArguments.end());
    // The run's own folders and data; nothing of the caller's display or user folders.
    const std::vector<std::string> replaced{"LUME_HEADLESS", "LUME_HEADLESS_PNG", "LUME_DATA_DIR",
                                            "XDG_DATA_HOME", "XDG_CONFIG_HOME",   "XDG_RUNTIME_DIR",
                                            "DISPLAY",       "WAYLAND_DISPLAY",   "SDL_VIDEODRIVER"};
    // Inherited values of the replaced names are dropped rather than followed by a second entry,
    // as which of two equal names wins is up to the reader.
    std::vector<std::string> environment;
    for (char** entry = environ; *entry != nullptr; ++entry) {
        const std::string variable(*entry);
        const std::string name = variable.substr(0, variable.find('='));
        if (std::find(replaced.begin(), replaced.end(), name) == replaced.end())
            environment.push_back(variable);
    }
    if (!mNoDisplay)
        environment.push_back("LUME_HEADLESS=1");
    environment.push_back("LUME_HEADLESS_PNG=" + (mTemp.Path() / "last-frame.png").string());
    environment.push_back("LUME_DATA_DIR=" + mData.string());
    environment.push_back("XDG_DATA_HOME=" + mHome.string());
    environment.push_back("XDG_CONFIG_HOME=" + mConfig.string());
    environment.push_back("XDG_RUNTIME_DIR=" + mTemp.Path().string());
    environment.push_back("LUME_HEADLESS_INPUT=" + InputFile().string());
    // Creates the command file empty, so that commands of an earlier run are not read again; Send
    // appends to it.
    std::ofstream(InputFile(), std::ios::binary | std::ios::trunc);

    // Everything that allocates is done before the fork: in a child of a threaded process another
    // thread's heap lock could stay held for good. The string vectors must not change once these
    // pointers are taken.
    std::vector<char*> argv, envp;
    for (std::string& argument : arguments)
        argv.push_back(argument.data());
    argv.push_back(nullptr);
    for (std::string& variable : environment)
        envp.push_back(variable.data());
    envp.push_back(nullptr);
    const std::string outputPath = (mTemp.Path() / "output.txt").string();
    const std::string folder = mTemp.Path().string();

    mTerminateSent = false;
    mOutcome = {};
    mStarted = std::chrono::steady_clock::now();
    mPid = fork();
    if (mPid == 0) {
        const int file = open(outputPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (file >= 0) {
            dup2(file, 1);
            dup2(file, 2);
        }
        if (chdir(folder.c_str()) != 0)
            _exit(126);
        // On success this does not return. Status 126 in the outcome means the folder could not be
        // entered, 127 that the game could not be executed.
        execve(argv[0], argv.data(), envp.data());
        _exit(127);
    }
    ASSERT_GT(mPid, 0) << "cannot start the game: " << std::strerror(errno);
}

// Answers true once no child is left, also when none was started or the fork failed. A kill sent
// here still answers false; a later call reaps the child.
bool GameRun::Poll()
{
    if (mPid <= 0)
        return true;
    int waitStatus = 0;
    if (waitpid(mPid, &waitStatus, WNOHANG) == mPid) {
        // Cleared at once, because the system may give a reaped id to another process, which a
        // later kill would hit.
        mPid = -1;
        Finish(waitStatus);
        return true;
    }
    const auto now = std::chrono::steady_clock::now();
    // A driven run is not ended by its menu line, only by its own limit until Terminate or Close
    // starts the quit limit.
    if (!mTerminateSent && mUntil == Until::Driven) {
        if (now - mStarted > kDrivenRunLimit)
            kill(mPid, SIGKILL);
    } else if (!mTerminateSent) {
        if (mUntil == Until::Menu &&
            GameRunReadFile(AppDataFolder() / "LogFile.txt").find(kMenuShownLine) != std::string::npos) {
            kill(mPid, SIGTERM);
            mTerminateSent = true;
            mTerminated = now;
        } else if (now - mStarted > kGameRunLimit) {
            kill(mPid, SIGKILL);
        }
    } else if (now - mTerminated > kGameRunQuitLimit) {
        kill(mPid, SIGKILL);
    }
    return false;
}

void GameRun::Send(const std::string& command)
{
    std::ofstream(InputFile(), std::ios::binary | std::ios::app) << command << '\n';
}

bool GameRun::Logged(const std::string& text) const
{
    return GameRunReadFile(AppDataFolder() / "LogFile.txt").find(text) != std::string::npos;
}

void GameRun::Terminate()
{
    if (mPid <= 0 || mTerminateSent)
        return;
    kill(mPid, SIGTERM);
    mTerminateSent = true;
    mTerminated = std::chrono::steady_clock::now();
}

// Asks through the command file instead of a signal, yet sets the same flag, so Poll applies the
// quit limit and a later Terminate does nothing.
void GameRun::Close()
{
    if (mPid <= 0 || mTerminateSent)
        return;
    Send("close");
    mTerminateSent = true;
    mTerminated = std::chrono::steady_clock::now();
}

bool GameRun::WaitFor(const std::function<bool()>& done, std::chrono::milliseconds limit)
{
    const auto end = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < end) {
        if (done())
            return true;
        if (Poll())
            return false;
        std::this_thread::sleep_for(kGameRunPollStep);
    }
    // Asks once more for what came true during the last sleep; with a limit of zero this is the
    // only check.
    return done();
}

void GameRun::Finish(int waitStatus)
{
    mOutcome.elapsed =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - mStarted);
    // A run ended by a signal, such as the kill at a limit, gets -1.
    mOutcome.status = WIFEXITED(waitStatus) ? WEXITSTATUS(waitStatus) : -1;
    mOutcome.output = GameRunReadFile(mTemp.Path() / "output.txt");
    mOutcome.log = GameRunReadFile(AppDataFolder() / "LogFile.txt");
    mOutcome.menuShown = mOutcome.log.find(kMenuShownLine) != std::string::npos;
    mOutcome.framePng = fs::exists(mTemp.Path() / "last-frame.png");
}

// Keeps up to atOnce games going, which must be at least 1 or the loop never ends. With three runs
// and atOnce 2, the third starts in the pass after one of the first two has ended. The runs stay
// the caller's and must outlive the call.
void RunGames(const std::vector<GameRun*>& runs, size_t atOnce)
{
    size_t next = 0;
    std::vector<GameRun*> running;
    while (next < runs.size() || !running.empty()) {
        while (running.size() < atOnce && next < runs.size()) {
            runs[next]->Start();
            running.push_back(runs[next++]);
        }
        std::erase_if(running, [](GameRun* run) { return run->Poll(); });
        if (!running.empty())
            std::this_thread::sleep_for(kGameRunPollStep);
    }
}

} // namespace Lume::Testing
