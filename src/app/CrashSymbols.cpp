/*
 * Parses the memory map once, then answers questions about addresses in steps: FindMapping picks
 * the mapping, ModuleFor loads its ELF file, and subtracting the module's bias gives an address in
 * the file's own terms. Locate looks that address up among the load segments, FindFunction among
 * the symbols. Modules are kept by path for the lifetime of the object.
 */
#include "app/CrashSymbols.h"

#include "common/Format.h"
#include "platform/ElfModule.h"

#include <sstream>

namespace Lume {

CrashSymbolizer::CrashSymbolizer(const std::string& maps)
{
    std::istringstream lines(maps);
    std::string line;
    while (std::getline(lines, line)) {
        // start-end perms offset dev inode path
        unsigned long long start = 0, end = 0, offset = 0;
        int pathAt = -1;
        // %n does not count in the return value, so 3 means start, end and offset were read;
        // pathAt stays -1 when the scan stops before the path.
        if (std::sscanf(line.c_str(), "%llx-%llx %*s %llx %*s %*s %n", &start, &end, &offset, &pathAt) < 3 || pathAt < 0)
            continue;
        const std::string path = line.substr(size_t(pathAt));
        // Drops anonymous memory and names such as "[stack]", which have no file to load.
        if (path.empty() || path[0] != '/')
            continue;
        mMappings.push_back({start, end, offset, path});
    }
}

CrashSymbolizer::~CrashSymbolizer() = default;

const CrashSymbolizer::Mapping* CrashSymbolizer::FindMapping(uint64_t address) const
{
    for (const Mapping& mapping : mMappings) {
        if (address >= mapping.start && address < mapping.end)
            return &mapping;
    }
    return nullptr;
}

CrashSymbolizer::Module* CrashSymbolizer::ModuleFor(const Mapping& mapping)
{
    auto found = mModules.find(mapping.path);
    // A file that fails to load is stored too, with a null elf, so it is tried only once.
    if (found == mModules.end()) {
        Module module;
        module.elf = Platform::ElfModule::Load(mapping.path);
        // The mapping of file offset 0 holds the first loadable segment, page-aligned.
        if (module.elf && !module.elf->LoadSegments().empty()) {
            // With a first segment at 0x400040 the page is 0x400000; a mapping that starts at
            // 0x400000 gives bias 0, one at 0x7F0000400000 gives 0x7F0000000000.
            const uint64_t firstPage = module.elf->LoadSegments().front().address & ~uint64_t(0xFFF);
            for (const Mapping& other : mMappings) {
                if (other.path == mapping.path && other.fileOffset == 0) {
                    module.bias = other.start - firstPage;
                    break;
                }
            }
        }
        found = mModules.emplace(mapping.path, std::move(module)).first;
    }
    return found->second.elf ? &found->second : nullptr;
}

CodeAddress CrashSymbolizer::Locate(uint64_t address)
{
    CodeAddress location;
    const Mapping* mapping = FindMapping(address);
    Module* module = mapping ? ModuleFor(*mapping) : nullptr;
    if (module == nullptr)
        return location;
    const uint64_t fileAddress = address - module->bias;
    const auto& segments = module->elf->LoadSegments();
    for (size_t i = 0; i < segments.size(); ++i) {
        // The first test keeps the unsigned subtraction from wrapping. With bias 0x10000, address
        // 0x11234 becomes 0x1234; a second segment at 0x1000 then gives section 2 and offset
        // 0x234, printed as "0002:00000234".
        if (fileAddress >= segments[i].address && fileAddress - segments[i].address < segments[i].memorySize) {
            location.inModule = true;
            location.modulePath = mapping->path;
            location.section = uint32_t(i + 1);
            location.offset = fileAddress - segments[i].address;
            break;
        }
    }
    return location;
}

bool CrashSymbolizer::FindFunction(uint64_t address, std::string& name, uint64_t& displacement)
{
    const Mapping* mapping = FindMapping(address);
    Module* module = mapping ? ModuleFor(*mapping) : nullptr;
    if (module == nullptr || !module->elf->FindSymbol(address - module->bias, name, displacement))
        return false;
    name = Platform::DemangleSymbol(name);
    return true;
}

std::string LogicalAddressText(const CodeAddress& location, uint64_t address)
{
    if (!location.inModule)
        return FormatString("0000:%08llX", static_cast<unsigned long long>(address));
    return FormatString("%04X:%08X", location.section, static_cast<unsigned>(location.offset));
}

} // namespace Lume
