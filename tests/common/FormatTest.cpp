#include "common/Format.h"

#include <gtest/gtest.h>

namespace Lume {
namespace {

TEST(Formatting, ResultsAroundTheLocalBufferComeBackWhole)
{
    // 160 characters fit the first buffer, one more needs the heap; the rest
    // cross later doublings.
    for (const size_t length : {0u, 1u, 159u, 160u, 161u, 320u, 321u, 5000u}) {
        const std::string text(length, 'n');
        EXPECT_EQ(FormatString("%s", text.c_str()), text) << length;
        const std::wstring wide(length, L'w');
        EXPECT_EQ(WFormatString(L"%ls", wide.c_str()), wide) << length;
    }
}

TEST(Formatting, FormatsArguments)
{
    EXPECT_EQ(FormatString("%d-%05.1f-%s-%c", -3, 2.25, "ab", 'z'), "-3-002.2-ab-z");
    EXPECT_EQ(WFormatString(L"%d:%ls", 42, L"\u0142"), L"42:\u0142");
    // The arguments survive the retries of the wide form.
    const std::wstring longText(700, L'x');
    EXPECT_EQ(WFormatString(L"%ls|%d", longText.c_str(), 7), longText + L"|7");
}

TEST(Formatting, TextsBeyondTheMaximumAreCut)
{
    const std::string huge(2000000, 'h');
    const std::string narrow = FormatString("%s", huge.c_str());
    EXPECT_EQ(narrow.size(), MaxFormattedLength);
    EXPECT_EQ(narrow, huge.substr(0, MaxFormattedLength));

    const std::wstring hugeWide(MaxFormattedLength + 1, L'h');
    EXPECT_EQ(WFormatString(L"%ls", hugeWide.c_str()), L"");
    const std::wstring largestWide(MaxFormattedLength, L'h');
    EXPECT_EQ(WFormatString(L"%ls", largestWide.c_str()), largestWide);
}

} // namespace
} // namespace Lume
