#include "common/SystemInfo.h"

#include "platform/Folders.h"

#include <gtest/gtest.h>

#include <exception>
#include <filesystem>

namespace Lume {
namespace {

int gData = 0;

void MarkerFunction() {}

TEST(SystemInfo, VersionAnswersAreFixed)
{
    EXPECT_FALSE(IsWin9x());
    EXPECT_TRUE(IsWindows6OrLater());
}

TEST(SystemInfo, LogicalAddressOfOwnCode)
{
    std::string module;
    uint32_t section = 0;
    uintptr_t offset = 0;
    ASSERT_TRUE(GetLogicalAddress(reinterpret_cast<const void*>(&MarkerFunction), module, section, offset));
    EXPECT_TRUE(std::filesystem::equivalent(module, Platform::ExecutablePath()));
    EXPECT_GE(section, 1u);

    // A later address in the same segment has the same section and a larger offset.
    uint32_t sectionAfter = 0;
    uintptr_t offsetAfter = 0;
    ASSERT_TRUE(GetLogicalAddress(reinterpret_cast<const char*>(&MarkerFunction) + 1, module, sectionAfter, offsetAfter));
    EXPECT_EQ(sectionAfter, section);
    EXPECT_EQ(offsetAfter, offset + 1);

    // Writable data lives in a later segment than code.
    uint32_t dataSection = 0;
    ASSERT_TRUE(GetLogicalAddress(&gData, module, dataSection, offset));
    EXPECT_GT(dataSection, section);
}

TEST(SystemInfo, LogicalAddressOfLibraryCode)
{
    std::string module;
    uint32_t section = 0;
    uintptr_t offset = 0;
    // The C++ runtime's: no sanitizer replaces it (a C function such as strlen may be
    // replaced by one linked into the executable itself).
    ASSERT_TRUE(GetLogicalAddress(reinterpret_cast<const void*>(&std::terminate), module, section, offset));
    EXPECT_NE(module.find(".so"), std::string::npos) << module;
    EXPECT_FALSE(std::filesystem::equivalent(module, Platform::ExecutablePath()));
}

TEST(SystemInfo, LogicalAddressOutsideEveryModule)
{
    std::string module = "unchanged";
    uint32_t section = 7;
    uintptr_t offset = 7;
    EXPECT_FALSE(GetLogicalAddress(reinterpret_cast<const void*>(uintptr_t(16)), module, section, offset));
    EXPECT_EQ(module, "unchanged");
    EXPECT_EQ(section, 7u);
}

TEST(SystemInfo, CalendarTime)
{
    int64_t stored = 0;
    const int64_t now = Time64(&stored);
    EXPECT_EQ(stored, now);
    EXPECT_GT(now, 1600000000);

    std::tm local{};
    ASSERT_TRUE(LocalTime64(1000000000, local));
    // 2001-09-09 01:46:40 UTC is in 2001 September in every time zone.
    EXPECT_EQ(local.tm_year, 101);
    EXPECT_EQ(local.tm_mon, 8);
}

} // namespace
} // namespace Lume
