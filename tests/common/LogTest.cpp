/*
 * Tests the two replaceable outputs, the log handler and the debug sink, by installing lambdas
 * that collect what reaches them.
 */
#include "common/Log.h"

#include "common/Format.h"

#include <gtest/gtest.h>

#include <vector>

namespace Lume {
namespace {

class LogTest : public ::testing::Test {
protected:
    void TearDown() override
    {
        // The lambdas installed by the tests capture local vectors by reference, so they must not
        // stay installed after the test.
        SetLogHandler(nullptr);
        SetDebugOutputSink(nullptr);
    }
};

TEST_F(LogTest, LinesReachTheInstalledHandlerOnly)
{
    std::vector<std::string> lines;
    LogFormat("dropped %d", 1);
    SetLogHandler([&](const char* format, va_list args) { lines.push_back(VFormatString(format, args)); });
    LogFormat("Loading ended");
    LogFormat("%s: %d", "count", 3);
    LogFormat(nullptr);
    SetLogHandler(nullptr);
    LogFormat("dropped %d", 2);
    EXPECT_EQ(lines, (std::vector<std::string>{"Loading ended", "count: 3"}));
}

TEST_F(LogTest, DebugOutputGoesToTheSinkNarrowed)
{
    std::vector<std::string> texts;
    SetDebugOutputSink([&](const std::string& text) { texts.push_back(text); });
    DebugOutputW(L"%d %ls", 5, L"\u00e9t\u00e9");
    // U+0142 lies above 0xFF and has no single-byte form here, so the sink gets an empty text
    // rather than no call.
    DebugOutputW(L"%ls", L"\u0142");
    EXPECT_EQ(texts, (std::vector<std::string>{"5 \xe9t\xe9", ""}));
}

} // namespace
} // namespace Lume
