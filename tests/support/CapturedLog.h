// Collects the lines the code logs while it lives, for the tests that check
// what was reported (bad archives, refused files, the game's own faults).
#pragma once

#include "common/Format.h"
#include "common/Log.h"

#include <algorithm>
#include <string>
#include <vector>

namespace Lume::Testing {

class CapturedLog {
public:
    CapturedLog()
    {
        SetLogHandler([this](const char* format, va_list args) { mLines.push_back(VFormatString(format, args)); });
    }
    ~CapturedLog() { SetLogHandler(nullptr); }
    CapturedLog(const CapturedLog&) = delete;
    CapturedLog& operator=(const CapturedLog&) = delete;

    const std::vector<std::string>& Lines() const { return mLines; }
    // Every line, one after the other.
    std::string Text() const
    {
        std::string all;
        for (const std::string& line : mLines)
            all += line;
        return all;
    }
    // A line holds that text.
    bool Contains(const std::string& part) const
    {
        return std::any_of(mLines.begin(), mLines.end(),
                           [&](const std::string& line) { return line.find(part) != std::string::npos; });
    }
    void Clear() { mLines.clear(); }

private:
    std::vector<std::string> mLines;
};

} // namespace Lume::Testing
