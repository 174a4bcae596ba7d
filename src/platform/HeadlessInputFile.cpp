/*
 * Lets a text file steer a headless window while the program runs. Poll reads what was appended
 * since the last call, splits it into lines and queues them, then passes them in order to Run
 * until a frames command sets a frame count that must be reached first. The read offset, the
 * unfinished line, the queue and that frame count carry over between polls, so a script can be
 * written bit by bit. A line that Run cannot carry out is logged, and the next one follows.
 */
#include "platform/HeadlessInputFile.h"

#include "platform/HeadlessWindow.h"
#include "platform/Log.h"
#include "platform/Message.h"

#include <cstdio>
#include <exception>
#include <fstream>
#include <sstream>

namespace Lume::Platform {

namespace {

// The key a name stands for; false for a name that is none.
bool KeyNamed(const std::string& name, uint16_t& usage, char32_t& layoutChar)
{
    layoutChar = 0;
    if (name == "escape")
        usage = Hid::Escape;
    else if (name == "return")
        usage = Hid::Return;
    else if (name == "space")
        usage = Hid::Space;
    else if (name == "backspace")
        usage = Hid::Backspace;
    else if (name.size() == 1 && name[0] >= 'a' && name[0] <= 'z')
        usage = uint16_t(Hid::A + (name[0] - 'a'));
    else if (name.size() == 1 && name[0] >= '1' && name[0] <= '9')
        usage = uint16_t(Hid::Digit1 + (name[0] - '1'));
    else if (name == "0")
        usage = Hid::Digit0;
    else
        return false;
    // Letters and digits carry their character as well, while the named keys leave it 0: "c" gives
    // Hid::A + 2 and 'c'. Names match in lower case only.
    if (name.size() == 1)
        layoutChar = char32_t(name[0]);
    return true;
}

} // namespace

void HeadlessInputFile::Poll(HeadlessWindow& window)
{
    std::ifstream in(mPath, std::ios::binary);
    if (!in)
        return;
    in.seekg(std::streamoff(mOffset));
    if (!in)
        return;
    std::ostringstream added;
    added << in.rdbuf();
    const std::string text = added.str();
    mOffset += text.size();
    // The text may end in the middle of a line: "click 10" waits in mPartial until " 20" and a
    // newline arrive.
    mPartial += text;
    std::size_t start = 0;
    for (std::size_t end; (end = mPartial.find('\n', start)) != std::string::npos; start = end + 1) {
        std::string line = mPartial.substr(start, end - start);
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        mWaiting.push_back(std::move(line));
    }
    mPartial.erase(0, start);
    // The frame count is compared again before each line, because the line just run may have been
    // a frames command.
    while (!mWaiting.empty() && window.Headless().FrameCount() >= mResumeAtFrame) {
        const std::string line = std::move(mWaiting.front());
        mWaiting.pop_front();
        Run(window, line);
    }
}

void HeadlessInputFile::Run(HeadlessWindow& window, const std::string& line)
{
    std::istringstream fields(line);
    std::string command;
    fields >> command;
    if (command.empty() || command[0] == '#')
        return;
    const auto bad = [&](const char* what) {
        LogLine(mPath + ": " + what + ": \"" + line + "\"");
    };
    if (command == "click" || command == "move") {
        // A move is the pointer alone, as a hover: tooltips and glows without a press.
        int x = 0, y = 0;
        if (!(fields >> x >> y))
            return bad(("expected " + command + " X Y").c_str());
        // The script gives frame coordinates, but input is injected in host coordinates. Both
        // start as the frame position, so they hold a value whatever FrameToHost writes.
        int hostX = x, hostY = y;
        window.FrameToHost(x, y, hostX, hostY);
        window.InjectMouseMove(hostX, hostY);
        if (command == "click") {
            window.InjectMouseButton(MouseButton::Left, true, hostX, hostY);
            window.InjectMouseButton(MouseButton::Left, false, hostX, hostY);
        }
    } else if (command == "key") {
        std::string name;
        uint16_t usage = 0;
        char32_t layoutChar = 0;
        if (!(fields >> name) || !KeyNamed(name, usage, layoutChar))
            return bad("expected key escape, return, space, backspace, a letter or a digit");
        window.InjectKey({usage, layoutChar, true});
        window.InjectKey({usage, layoutChar, false});
    } else if (command == "type") {
        std::string text;
        // Takes the rest of the line with its inner spaces; the ones before the text are dropped.
        std::getline(fields >> std::ws, text);
        if (text.empty())
            return bad("expected type TEXT");
        window.InjectText(text);
    } else if (command == "close") {
        // The window's close button, as the window system reports it.
        window.InjectMessage({WM_CLOSE, 0, 0});
    } else if (command == "frames") {
        int count = 0;
        if (!(fields >> count) || count < 0)
            return bad("expected frames N");
        // At frame 100, "frames 5" holds the queue until frame 105, and "frames 0" holds nothing
        // back.
        mResumeAtFrame = window.Headless().FrameCount() + std::uint64_t(count);
    } else if (command == "shot") {
        std::string path;
        std::getline(fields >> std::ws, path);
        if (path.empty())
            return bad("expected shot FILE");
        try {
            // The picture is written under another name and then renamed, so that whoever waits
            // for the path does not find it half written.
            window.Headless().WritePng(path + ".part");
            if (std::rename((path + ".part").c_str(), path.c_str()) != 0)
                bad("cannot rename the picture into place");
        } catch (const std::exception& error) {
            bad(error.what());
        }
    } else {
        bad("not a command (click, move, key, type, close, shot, frames)");
    }
}

} // namespace Lume::Platform
