// Numbered demo files ("<prefix><n>.dmo"), of which "-recnum" keeps a few.
#pragma once

#include <string>

namespace Lume {

// The largest n of the files "<prefix><n>.dmo" in the folder (names compared
// without regard to case); 0 when there are none. With deleteOldest and at least
// `keep` such files, the one with the smallest n is deleted (its number still counts).
int FindLatestDemoNumber(const std::string& folder, const std::string& prefix, int keep, bool deleteOldest);

} // namespace Lume
