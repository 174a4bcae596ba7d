/*
 * Turns an ELF file into a small in-memory index for looking up code addresses. Load maps the
 * file, checks its header, then copies out the loadable segments and one table's function symbols,
 * sorted by address. FindSymbol relies on that order for its binary search, and every read of a
 * header or symbol goes through a bounds check.
 */
#include "platform/ElfModule.h"

#include "platform/MappedFile.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <cxxabi.h>
#include <elf.h>

namespace Lume::Platform {

namespace {

template <typename T>
bool ReadAt(const MappedFile& file, uint64_t offset, T& out)
{
    // The first test keeps the subtraction from wrapping; adding sizeof(T) to a huge offset could
    // overflow instead.
    if (offset > file.Size() || file.Size() - offset < sizeof(T))
        return false;
    // Copying avoids reading a structure through a pointer that may be misaligned.
    std::memcpy(&out, file.Data() + offset, sizeof(T));
    return true;
}

bool ReadSectionHeader(const MappedFile& file, const Elf64_Ehdr& header, unsigned index, Elf64_Shdr& section)
{
    // The offset below steps by sizeof(Elf64_Shdr), so a table with another entry size is refused.
    if (index >= header.e_shnum || header.e_shentsize != sizeof(Elf64_Shdr))
        return false;
    return ReadAt(file, header.e_shoff + uint64_t(index) * sizeof(Elf64_Shdr), section);
}

} // namespace

std::unique_ptr<ElfModule> ElfModule::Load(const std::string& path)
{
    const auto file = MappedFile::Open(path);
    if (!file)
        return nullptr;
    Elf64_Ehdr header{};
    if (!ReadAt(*file, 0, header) || std::memcmp(header.e_ident, ELFMAG, SELFMAG) != 0 ||
        header.e_ident[EI_CLASS] != ELFCLASS64 || header.e_ident[EI_DATA] != ELFDATA2LSB)
        return nullptr;

    std::unique_ptr<ElfModule> module(new ElfModule());
    if (header.e_phentsize == sizeof(Elf64_Phdr)) {
        for (unsigned i = 0; i < header.e_phnum; ++i) {
            Elf64_Phdr program{};
            // A truncated table keeps the segments read so far.
            if (!ReadAt(*file, header.e_phoff + uint64_t(i) * sizeof(program), program))
                break;
            if (program.p_type == PT_LOAD)
                module->mSegments.push_back({program.p_vaddr, program.p_memsz});
        }
    }

    // .symtab when the file was not stripped, else the dynamic symbols.
    for (const uint32_t wanted : {uint32_t(SHT_SYMTAB), uint32_t(SHT_DYNSYM)}) {
        // Stops at the first table that yields a function; a .symtab without any still lets the
        // dynamic symbols be tried.
        for (unsigned i = 0; i < header.e_shnum && module->mSymbols.empty(); ++i) {
            Elf64_Shdr table{};
            Elf64_Shdr names{};
            // For a symbol table, sh_link is the section index of its string table.
            if (!ReadSectionHeader(*file, header, i, table) || table.sh_type != wanted ||
                !ReadSectionHeader(*file, header, table.sh_link, names) || table.sh_entsize != sizeof(Elf64_Sym))
                continue;
            // The name pointers below are formed without ReadAt, so the whole string table must
            // lie inside the file.
            if (names.sh_offset > file->Size() || file->Size() - names.sh_offset < names.sh_size)
                continue;
            const char* strings = reinterpret_cast<const char*>(file->Data() + names.sh_offset);
            const uint64_t count = table.sh_size / sizeof(Elf64_Sym);
            for (uint64_t k = 0; k < count; ++k) {
                Elf64_Sym symbol{};
                if (!ReadAt(*file, table.sh_offset + k * sizeof(symbol), symbol))
                    break;
                // Undefined symbols, such as imported functions, have value 0 and no code here.
                if (ELF64_ST_TYPE(symbol.st_info) != STT_FUNC || symbol.st_value == 0 || symbol.st_name >= names.sh_size)
                    continue;
                const char* name = strings + symbol.st_name;
                // strnlen stops at the table's end if the terminator is missing.
                module->mSymbols.push_back({symbol.st_value, symbol.st_size, std::string(name, strnlen(name, names.sh_size - symbol.st_name))});
            }
        }
        if (!module->mSymbols.empty())
            break;
    }
    std::sort(module->mSymbols.begin(), module->mSymbols.end(),
              [](const Symbol& a, const Symbol& b) { return a.address < b.address; });
    return module;
}

bool ElfModule::FindSymbol(uint64_t address, std::string& name, uint64_t& displacement) const
{
    // Finds the first symbol beyond the address, so the candidate is the one before it. With
    // symbols at 0x1000 (size 0x20) and 0x1040, address 0x1010 gives displacement 0x10, while
    // 0x1030 lies in the gap and gives false.
    auto after = std::upper_bound(mSymbols.begin(), mSymbols.end(), address,
                                  [](uint64_t value, const Symbol& symbol) { return value < symbol.address; });
    if (after == mSymbols.begin())
        return false;
    // Aliases share an address; the first that holds the address wins.
    const uint64_t start = std::prev(after)->address;
    for (auto it = after; it != mSymbols.begin() && std::prev(it)->address == start; --it) {
        const Symbol& candidate = *std::prev(it);
        // A symbol of size 0 has no known end, so it accepts any address up to the next symbol.
        if (candidate.size == 0 || address - candidate.address < candidate.size) {
            name = candidate.name;
            displacement = address - candidate.address;
            return true;
        }
    }
    return false;
}

std::string DemangleSymbol(const std::string& name)
{
    int status = 0;
    // With a null buffer the result is allocated by malloc, hence the copy and the free below.
    char* readable = abi::__cxa_demangle(name.c_str(), nullptr, nullptr, &status);
    if (status != 0 || readable == nullptr)
        return name;
    std::string result(readable);
    std::free(readable);
    return result;
}

} // namespace Lume::Platform
