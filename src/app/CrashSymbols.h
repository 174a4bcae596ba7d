// Turns code addresses of a crashed process into modules, (section, offset)
// pairs and function names, from its captured memory map and the ELF files.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace Lume::Platform {
class ElfModule;
}

namespace Lume {

struct CodeAddress {
    bool inModule = false;
    std::string modulePath;
    // 1-based loadable segment and the distance into it.
    uint32_t section = 0;
    uint64_t offset = 0;
};

class CrashSymbolizer {
public:
    // maps is the text of the crashed process's /proc/self/maps.
    explicit CrashSymbolizer(const std::string& maps);
    ~CrashSymbolizer();
    CrashSymbolizer(const CrashSymbolizer&) = delete;
    CrashSymbolizer& operator=(const CrashSymbolizer&) = delete;

    CodeAddress Locate(uint64_t address);
    // The demangled function holding the address and the distance into it;
    // false when its module has no symbol for it.
    bool FindFunction(uint64_t address, std::string& name, uint64_t& displacement);

private:
    struct Mapping {
        uint64_t start;
        uint64_t end;
        uint64_t fileOffset;
        std::string path;
    };
    struct Module {
        std::unique_ptr<Platform::ElfModule> elf;
        // Where the file's address 0 lies in the crashed process.
        uint64_t bias = 0;
    };

    const Mapping* FindMapping(uint64_t address) const;
    // Null when the file cannot be read as ELF.
    Module* ModuleFor(const Mapping& mapping);

    std::vector<Mapping> mMappings;
    std::map<std::string, Module> mModules;
};

// "%04X:%08X" of the section and offset; "0000:" and the whole address
// outside every module.
std::string LogicalAddressText(const CodeAddress& location, uint64_t address);

} // namespace Lume
