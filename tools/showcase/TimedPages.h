// Pages that run over time. The showcase's timed mode (--at) steps such a page
// from 0 ms in 10 ms steps, as the main loop does, and writes its picture at
// the listed times.
#pragma once

#include "graphics/MemoryImage.h"

#include <memory>
#include <string>
#include <vector>

namespace Lume::Showcase {

class TimedPage {
public:
    TimedPage();
    virtual ~TimedPage() = default;
    // Advances the page by seconds of game time.
    virtual void Update(float seconds) = 0;
    // The page as it stands now.
    virtual MemoryImage& Draw() = 0;
};

std::vector<std::string> TimedPageNames();
bool IsTimedPage(const std::string& name);
// Null, with the reason in error, when the page cannot be set up (or is no timed page).
std::unique_ptr<TimedPage> MakeTimedPage(const std::string& name, const std::string& dataFolder, std::string& error);

// Reads "MS[,MS...]": whole numbers of milliseconds, 0 or more, each above the one before.
bool ParseTimeList(const std::string& text, std::vector<int>& times);

// The picture file of one time: "out.png" at 250 gives "out-250.png".
std::string TimedPictureName(const std::string& png, const std::string& page, int ms);

// Sets the game clock as the main loop does after the given number of 10 ms steps.
void SetGameClock(long steps);
// Sets the game time between drawn frames, as the main loop does before each draw.
void SetFrameElapsed(int ms);

// Runs the page from 0 in 10 ms steps, setting the game clock, updating the page
// by 0.01 s and drawing it (one step of game time since the previous drawn
// frame, gFrameElapsedMs 10), and calls write(ms, picture) at each listed time.
template <typename Write> void RunTimedPage(TimedPage& page, const std::vector<int>& times, Write write)
{
    size_t next = 0;
    for (long steps = 0; next < times.size(); ++steps) {
        SetGameClock(steps);
        if (steps > 0)
            page.Update(0.01f);
        SetFrameElapsed(10);
        MemoryImage& picture = page.Draw();
        if (steps * 10 == times[next])
            write(times[next++], picture);
    }
}

} // namespace Lume::Showcase
