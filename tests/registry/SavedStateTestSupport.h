// Collects what LoadFromBytes and SaveToBytes log, for the tests of bad archives.
#pragma once

#include "common/Format.h"
#include "common/Log.h"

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

    const std::vector<std::string>& Lines() const { return mLines; }
    std::string Text() const
    {
        std::string all;
        for (const std::string& line : mLines)
            all += line;
        return all;
    }
    void Clear() { mLines.clear(); }

private:
    std::vector<std::string> mLines;
};

} // namespace Lume::Testing
