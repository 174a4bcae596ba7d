/*
 * Keeps a fixed table of page names and factory functions, and answers name lookups, page creation
 * and the list of names from it, so a page becomes known everywhere through one table row. Beside
 * the table it reads the list of picture times, builds the file name for each time and writes the
 * global game clock. The clock functions assign globals that the pages share, so they must run
 * before a page is updated or drawn.
 */
#include "TimedPages.h"

#include "app/AppGlobals.h"
#include "raster/TriangleFillTable.h"
#include "pages/ClipsPage.h"
#include "pages/CommandsPage.h"
#include "pages/CutscenePage.h"
#include "pages/OverlaysPage.h"
#include "pages/ParticlesPage.h"
#include "pages/PathsPage.h"
#include "pages/RenderablesPage.h"
#include "pages/ScenePage.h"

#include <charconv>
#include <climits>
#include <filesystem>

namespace Lume::Showcase {

namespace {

// One row of the table. The factory returns null and fills error when its page cannot be set up,
// and MakeTimedPage passes both on unchanged.
struct Entry {
    const char* name;
    std::unique_ptr<TimedPage> (*make)(const std::string& dataFolder, std::string& error);
};

const Entry kTimedPages[] = {
    {"particles", MakeParticlesPage},
    {"commands", MakeCommandsPage},
    {"paths", MakePathsPage},
    {"renderables", MakeRenderablesPage},
    {"clips", MakeClipsPage},
    {"scene", MakeScenePage},
    {"overlays", MakeOverlaysPage},
    {"cutscene", MakeCutscenePage},
};

} // namespace

TimedPage::TimedPage()
{
    // The pages draw sprites through the matrix blit, whose triangle routines the
    // game's start-up puts in place.
    InitSoftwareTriangleTable();
}

std::vector<std::string> TimedPageNames()
{
    std::vector<std::string> names;
    for (const Entry& entry : kTimedPages)
        names.emplace_back(entry.name);
    return names;
}

bool IsTimedPage(const std::string& name)
{
    // Names are compared whole and with case, so "Paths" or an empty name is no timed page.
    for (const Entry& entry : kTimedPages)
        if (name == entry.name)
            return true;
    return false;
}

std::unique_ptr<TimedPage> MakeTimedPage(const std::string& name, const std::string& dataFolder, std::string& error)
{
    for (const Entry& entry : kTimedPages)
        if (name == entry.name)
            return entry.make(dataFolder, error);
    error = "no timed page \"" + name + "\"";
    return nullptr;
}

bool ParseTimeList(const std::string& text, std::vector<int>& times)
{
    // On failure the times read so far stay in the list: "0,250,250" answers false at the third
    // item with 0 and 250 left in times.
    times.clear();
    size_t start = 0;
    while (true) {
        const size_t comma = text.find(',', start);
        const std::string_view item =
            std::string_view(text).substr(start, comma == std::string::npos ? std::string::npos : comma - start);
        int value = 0;
        const auto [end, result] = std::from_chars(item.data(), item.data() + item.size(), value);
        // Whole numbers only: no sign, no spaces, and small enough for the game clock.
        if (item.empty() || item.find_first_not_of("0123456789") != std::string_view::npos ||
            result != std::errc() || end != item.data() + item.size() || value > INT_MAX / 10 ||
            (!times.empty() && value <= times.back()))
            return false;
        times.push_back(value);
        if (comma == std::string::npos)
            return true;
        // A trailing comma puts start at the end of the text, so the next item is empty and "250,"
        // is refused.
        start = comma + 1;
    }
}

std::string TimedPictureName(const std::string& png, const std::string& page, int ms)
{
    if (png.empty())
        return page + "-" + std::to_string(ms) + ".png";
    const std::filesystem::path path(png);
    // The folder is kept and the last extension dropped, so "shots/out.png" at 250 gives
    // "shots/out-250.png". The result ends in ".png" whatever the extension was.
    const std::string stem = (path.parent_path() / path.stem()).string();
    return stem + "-" + std::to_string(ms) + ".png";
}

void SetFrameElapsed(int ms)
{
    gFrameElapsedMs = ms;
}

void SetGameClock(long steps)
{
    constexpr int kStep = 10;
    gStepMs = float(kStep);
    // Each value is worked out from the step count instead of being added up, so no rounding error
    // gathers over a long run. 200 steps give 2000 ms and about 2 seconds.
    gGameTimeMs = int(steps * kStep);
    gGameTimeMsF = float(kStep * steps);
    gGameTimeSeconds = gGameTimeMsF * 0.001f;
}

} // namespace Lume::Showcase
