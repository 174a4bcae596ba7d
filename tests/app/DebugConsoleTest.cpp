/*
 * Checks how the debug console passes lines to its view, counts them and starts afresh when full.
 * The fake view logs its calls in a vector owned by the test, because the console takes ownership
 * of the view itself.
 */
#include "app/DebugConsole.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace Lume {
namespace {

// Records what reaches the view; "<select all>" marks a restart.
class FakeConsoleView : public DebugConsoleView {
public:
    explicit FakeConsoleView(std::vector<std::string>& calls, bool opens = true) : mCalls(calls), mOpens(opens) {}
    bool Open() override { return mOpens; }
    void SelectAll() override { mCalls.push_back("<select all>"); }
    void ReplaceSelection(const std::string& text) override { mCalls.push_back(text); }
    void Close() override { mCalls.push_back("<close>"); }

private:
    std::vector<std::string>& mCalls;
    bool mOpens;
};

TEST(DebugConsoleTest, StartsWithItsTitleLineAndStartsAfreshAfter150Lines)
{
    std::vector<std::string> calls;
    DebugConsole console(std::make_unique<FakeConsoleView>(calls));
    ASSERT_TRUE(console.mbOpen);
    for (int i = 2; i <= 150; ++i)
        console.WriteLine("line " + std::to_string(i));
    ASSERT_EQ(calls.size(), 150u);
    EXPECT_EQ(calls.front(), "Console...\r\n");
    EXPECT_EQ(calls.back(), "line 150\r\n");
    EXPECT_EQ(console.miLineCount, 150);

    console.WriteLine("line 151");
    ASSERT_EQ(calls.size(), 152u);
    EXPECT_EQ(calls[150], "<select all>");
    EXPECT_EQ(calls[151], "line 151\r\n");
    EXPECT_EQ(console.miLineCount, 1);

    console.Close();
    console.WriteLine("after close");
    EXPECT_EQ(calls.back(), "<close>");
}

TEST(DebugConsoleTest, ConsoleWhoseViewFailedOnlyCounts)
{
    std::vector<std::string> calls;
    DebugConsole console(std::make_unique<FakeConsoleView>(calls, false));
    EXPECT_FALSE(console.mbOpen);
    for (int i = 0; i < 151; ++i)
        console.WriteLine("x");
    EXPECT_TRUE(calls.empty());
    // No title is counted when the view fails to open: 150 lines fill the count and the 151st
    // restarts it.
    EXPECT_EQ(console.miLineCount, 1);
}

TEST(DebugConsoleTest, LongLineIsCutAtTheLineBuffer)
{
    std::vector<std::string> calls;
    DebugConsole console(std::make_unique<FakeConsoleView>(calls));
    console.WriteLine(std::string(5000, 'a'));
    ASSERT_EQ(calls.size(), 2u);
    // An overlong line loses its line end as well. Below, 1021 characters plus "\r\n" still fit.
    EXPECT_EQ(calls[1], std::string(DebugConsole::kLineBufferSize - 1, 'a'));
    console.WriteLine(std::string(1021, 'b'));
    EXPECT_EQ(calls[2], std::string(1021, 'b') + "\r\n");
}

} // namespace
} // namespace Lume
