// Reads what a crash report needs from an ELF file on disk: its loadable
// segments and its function symbols, with C++ names demangled.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Lume::Platform {

class ElfModule {
public:
    struct Segment {
        uint64_t address;
        uint64_t memorySize;
    };

    // Null when the file is missing or not a 64-bit little-endian ELF file.
    static std::unique_ptr<ElfModule> Load(const std::string& path);

    // The PT_LOAD segments in file order; a code location's section number is
    // the 1-based index into this list.
    const std::vector<Segment>& LoadSegments() const { return mSegments; }
    bool HasSymbols() const { return !mSymbols.empty(); }
    // The function holding an address of the file's own layout (before
    // relocation) and the distance into it; false when none does.
    bool FindSymbol(uint64_t address, std::string& name, uint64_t& displacement) const;

private:
    struct Symbol {
        uint64_t address;
        uint64_t size;
        std::string name;
    };

    std::vector<Segment> mSegments;
    std::vector<Symbol> mSymbols;
};

// The readable form of a mangled C++ name; other names come back unchanged.
std::string DemangleSymbol(const std::string& name);

} // namespace Lume::Platform
