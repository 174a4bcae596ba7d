// A playthrough script run inside a test: a failing step becomes a test
// failure that says where the game stood.
#pragma once

#include "locations/support/Playthrough.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>

namespace Lume::Testing {

// Runs the script file; on a failing step adds a failure with the step's file
// and line, the top screen, the log's tail, the screen stacks, the messages
// shown and whatever more returns. True when every step was done.
inline bool RunScriptOrFail(Playthrough& run, const std::filesystem::path& file,
                            const std::function<std::string()>& more = {})
{
    try {
        run.RunScript(file);
        return true;
    } catch (const PlaythroughError& error) {
        ADD_FAILURE() << error.what() << "\ntop screen: " << run.TopScreenName()
                      << (more ? more() : std::string()) << "\nlast log lines:" << run.LogTail()
                      << "\nscreens: " << ::testing::PrintToString(run.Screens())
                      << "\nmessages: " << ::testing::PrintToString(run.Messages());
        return false;
    }
}

} // namespace Lume::Testing
