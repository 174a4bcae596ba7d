// The statistics file: the input is "Stats.dat" in a scratch application-data
// folder, loaded as at start-up (a damaged file is deleted) and saved again.
#include "FuzzSupport.h"
#include "common/PathUtils.h"
#include "profiles/ProfileFiles.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool prepared = [] {
        Lume::Fuzz::SilenceLogs();
        Lume::SetAppDataFolder(Lume::Fuzz::ScratchFolder().string());
        return true;
    }();
    (void)prepared;

    Lume::Fuzz::WriteInput(data, size, "Stats.dat");
    TStatistics statistics;
    if (LoadStatistics(statistics))
        SaveStatistics(statistics);
    return 0;
}
