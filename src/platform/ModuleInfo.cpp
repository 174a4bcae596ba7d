/*
 * Finds the loaded object and segment containing an address by walking the dynamic linker's list
 * of objects. LocateCodeAddress passes a Search through dl_iterate_phdr to VisitObject, which
 * fills the caller's location on a match; without one, the location stays unchanged.
 */
#include "platform/ModuleInfo.h"

#include "platform/Folders.h"

#include <link.h>

namespace Lume::Platform {

namespace {

struct Search {
    uintptr_t address = 0;
    bool found = false;
    bool mainProgram = false;
    CodeLocation* location = nullptr;
};

int VisitObject(dl_phdr_info* info, size_t, void* data)
{
    auto& search = *static_cast<Search*>(data);
    uint32_t loadIndex = 0;
    for (ElfW(Half) i = 0; i < info->dlpi_phnum; ++i) {
        const ElfW(Phdr)& header = info->dlpi_phdr[i];
        if (header.p_type != PT_LOAD)
            continue;
        // Counted before the range test, so segments that do not match still advance the index and
        // the first is 1.
        ++loadIndex;
        const uintptr_t start = uintptr_t(info->dlpi_addr + header.p_vaddr);
        // Comparing the distance from the start avoids computing an end address that could
        // overflow.
        if (search.address < start || search.address - start >= header.p_memsz)
            continue;
        search.found = true;
        search.mainProgram = info->dlpi_name == nullptr || info->dlpi_name[0] == '\0';
        if (!search.mainProgram)
            search.location->modulePath = info->dlpi_name;
        search.location->segment = loadIndex;
        search.location->offset = search.address - start;
        // A nonzero result ends the walk.
        return 1;
    }
    return 0;
}

} // namespace

bool LocateCodeAddress(const void* address, CodeLocation& location)
{
    Search search;
    search.address = reinterpret_cast<uintptr_t>(address);
    search.location = &location;
    dl_iterate_phdr(VisitObject, &search);
    // The executable is listed without a name.
    if (search.found && search.mainProgram)
        location.modulePath = ExecutablePath();
    return search.found;
}

} // namespace Lume::Platform
