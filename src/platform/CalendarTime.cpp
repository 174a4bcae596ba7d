/*
 * Takes calendar time from the installed Clock, so a FakeClock governs time stamps too, and
 * converts moments with the reentrant localtime_r.
 */
#include "platform/CalendarTime.h"

#include "platform/Clock.h"

#include <time.h>

namespace Lume::Platform {

int64_t CurrentUnixTime()
{
    return GetClock().UnixTime();
}

bool LocalCalendarTime(int64_t unixTime, std::tm& result)
{
    const time_t moment = time_t(unixTime);
    return localtime_r(&moment, &result) != nullptr;
}

} // namespace Lume::Platform
