/*
 * Answers the version questions with constants and passes address, clock and calendar questions to
 * the Platform functions, copying their results out for the caller. AscTimeText builds on
 * LocalTime64.
 */
#include "common/SystemInfo.h"

#include "platform/CalendarTime.h"
#include "platform/ModuleInfo.h"

#include <ctime>

namespace Lume {

bool IsWin9x()
{
    return false;
}

bool IsWindows6OrLater()
{
    return true;
}

bool GetLogicalAddress(const void* address, std::string& moduleName, uint32_t& section, uintptr_t& offset)
{
    Platform::CodeLocation location;
    // On failure the three outputs keep whatever the caller had in them.
    if (!Platform::LocateCodeAddress(address, location))
        return false;
    moduleName = location.modulePath;
    section = location.segment;
    offset = location.offset;
    return true;
}

int64_t Time64(int64_t* result)
{
    const int64_t now = Platform::CurrentUnixTime();
    if (result)
        *result = now;
    return now;
}

bool LocalTime64(int64_t time, std::tm& result)
{
    return Platform::LocalCalendarTime(time, result);
}

std::string AscTimeText(int64_t time)
{
    std::tm local{};
    if (!LocalTime64(time, local))
        return "\n";
    char text[64];
    // %e pads a one-digit day with a space, as asctime does, so the columns stay aligned.
    std::strftime(text, sizeof(text), "%a %b %e %H:%M:%S %Y\n", &local);
    return text;
}

} // namespace Lume
