// Profile files: the input is split into the record and the wide file (the
// record's length is the last four bytes, least significant first), both read
// from memory into a fresh profile as a load does; a profile that loads is
// written again. Seeds are written at build time by the golden tests' writer.
#include "FuzzSupport.h"
#include "profiles/PlayerProfile.h"
#include "profiles/ProfileFiles.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool silenced = [] {
        Lume::Fuzz::SilenceLogs();
        return true;
    }();
    (void)silenced;

    FuzzedDataProvider provider(data, size);
    const std::uint32_t stored = provider.ConsumeIntegral<std::uint32_t>();
    const std::size_t split = std::min<std::size_t>(stored, provider.remaining_bytes());
    const std::vector<std::uint8_t> record = provider.ConsumeBytes<std::uint8_t>(split);
    const std::vector<std::uint8_t> wideStrings = provider.ConsumeRemainingBytes<std::uint8_t>();

    auto profile = std::make_shared<PlayerProfile>();
    if (!ReadProfileRecord(record, "Profile_01.xml", *profile) ||
        !ReadProfileWideStrings(wideStrings, "Profile_01_wide_strings.xml", *profile))
        return 0;
    std::string writtenRecord;
    std::string writtenWide;
    WriteProfileDocuments(*profile, writtenRecord, writtenWide);
    return 0;
}
