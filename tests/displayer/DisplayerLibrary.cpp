/*
 * Opens the built displayer library once, on first use, and looks up its draw entry point, keeping
 * any failure text for the tests to show. DefinedDynamicSymbols reads a 64-bit ELF file directly
 * and lists the global and weak symbols that it defines in its dynamic symbol tables.
 */
#include "DisplayerLibrary.h"

#include <cstring>
#include <dlfcn.h>
#include <elf.h>
#include <fstream>
#include <iterator>

namespace orvtest {

const DisplayerLibrary& DisplayerLibrary::Instance() {
    // A function-local static: constructed on the first call and shared by every later one.
    static const DisplayerLibrary library;
    return library;
}

const char* DisplayerLibrary::Path() {
    // The path comes from the build as a macro.
    return ORV_DISPLAYER_PATH;
}

DisplayerLibrary::DisplayerLibrary() {
    // RTLD_NOW resolves every undefined symbol at load, so a missing dependency fails here rather
    // than at the first draw; RTLD_LOCAL keeps the library's symbols out of later lookups.
    handle_ = ::dlopen(Path(), RTLD_NOW | RTLD_LOCAL);
    if (!handle_) {
        // draw_ stays null, so a caller of Draw() sees the failure and can show Error().
        error_ = ::dlerror();
        return;
    }
    void* symbol = ::dlsym(handle_, kDrawDisplaySymbol);
    if (!symbol) {
        error_ = std::string("no ") + kDrawDisplaySymbol + " in " + Path();
        return;
    }
    draw_ = reinterpret_cast<DrawDisplayFunction>(symbol);
}

void* DisplayerLibrary::Symbol(const char* name) const {
    return handle_ ? ::dlsym(handle_, name) : nullptr;
}

std::vector<std::string> DefinedDynamicSymbols(const std::string& path, std::string* error) {
    std::ifstream file(path, std::ios::binary);
    // A file that cannot be read gives no bytes and fails the size check below.
    const std::string bytes((std::istreambuf_iterator<char>(file)),
                            std::istreambuf_iterator<char>());
    const auto fail = [&](const char* why) {
        *error = path + ": " + why;
        return std::vector<std::string>{};
    };
    Elf64_Ehdr header;
    if (bytes.size() < sizeof header)
        return fail("too short for an ELF header");
    std::memcpy(&header, bytes.data(), sizeof header);
    if (std::memcmp(header.e_ident, ELFMAG, SELFMAG) != 0 || header.e_ident[EI_CLASS] != ELFCLASS64)
        return fail("not a 64-bit ELF file");

    const auto section = [&](std::size_t index) {
        Elf64_Shdr entry{};
        // For example, e_shoff 1000 and e_shentsize 64 put index 3 at 1192.
        const std::size_t at = header.e_shoff + index * header.e_shentsize;
        // An index past e_shnum or a truncated entry leaves the header zeroed, with type SHT_NULL,
        // so the loop skips it.
        if (index < header.e_shnum && at + sizeof entry <= bytes.size())
            std::memcpy(&entry, bytes.data() + at, sizeof entry);
        return entry;
    };
    std::vector<std::string> names;
    for (std::size_t i = 0; i < header.e_shnum; ++i) {
        const Elf64_Shdr symbols = section(i);
        if (symbols.sh_type != SHT_DYNSYM)
            continue;
        // sh_link of a dynamic symbol table names the section that holds its names.
        const Elf64_Shdr strings = section(symbols.sh_link);
        if (symbols.sh_offset + symbols.sh_size > bytes.size() ||
            strings.sh_offset + strings.sh_size > bytes.size())
            return fail("symbol table runs past the end of the file");
        for (std::size_t at = 0; at + sizeof(Elf64_Sym) <= symbols.sh_size;
             at += sizeof(Elf64_Sym)) {
            Elf64_Sym symbol;
            std::memcpy(&symbol, bytes.data() + symbols.sh_offset + at, sizeof symbol);
            const int binding = ELF64_ST_BIND(symbol.st_info);
            // Undefined entries are imports and local ones are not exported; only defined global
            // and weak symbols are kept.
            if (symbol.st_shndx == SHN_UNDEF || (binding != STB_GLOBAL && binding != STB_WEAK))
                continue;
            if (symbol.st_name >= strings.sh_size)
                return fail("symbol name outside the string table");
            names.emplace_back(bytes.c_str() + strings.sh_offset + symbol.st_name);
        }
    }
    return names;
}

} // namespace orvtest
