// Input for a headless run from a text file that another program appends to:
// tools/play.sh walks the game this way, watching its log, to picture the
// screens a player reaches. Each complete new line is one command:
//   click X Y    a left click at the frame pixel (X, Y), through the letterbox in full screen
//   move X Y     the pointer moved to the frame pixel (X, Y), nothing pressed
//   key NAME     a press and release: escape, return, space, backspace, a letter or a digit
//   type TEXT    the rest of the line typed
//   close        the window's close button pressed
//   shot FILE    the last presented frame written as a PNG (as FILE.part, then renamed)
//   frames N     the commands after it wait until N more frames have been presented:
//                a game draws a frame only after an update, and runs a bounded number
//                of updates per frame, so that a road can land between two moments of
//                the game however slow the machine is
// Blank lines and lines starting with '#' are skipped; any other line is logged and skipped.
#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <utility>

namespace Lume::Platform {

class HeadlessWindow;

class HeadlessInputFile {
public:
    explicit HeadlessInputFile(std::string path) : mPath(std::move(path)) {}

    // Carries out the complete lines added since the last call; a line still
    // being written waits for its line break. A file that does not exist yet
    // holds no commands.
    void Poll(HeadlessWindow& window);

private:
    void Run(HeadlessWindow& window, const std::string& line);

    std::string mPath;
    std::uint64_t mOffset = 0;
    std::string mPartial;
    // Complete lines behind a "frames" wait, and the presented-frame count it ends at.
    std::deque<std::string> mWaiting;
    std::uint64_t mResumeAtFrame = 0;
};

} // namespace Lume::Platform
