// elfsymtab: an ELF file reduced to its headers, its symbol table, the
// symbol names and the section names; every other section is emptied,
// except the few small ones that say how the file is to be read.
#include "elfrec.h"
#include "hutil.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

namespace {

[[noreturn]] void fatal(const char* msg)
{
    fflush(stdout);
    fprintf(stderr, "elfsymtab: error: %s\n", msg);
    exit(1);
}

// Reads a section's data, refusing sizes that the input cannot hold.
std::vector<unsigned char> readSection(FILE* in, long long fileSize, const ElfShdr& s, const char* mallocMsg,
                                       const char* seekMsg, const char* readMsg)
{
    if (fileSize >= 0 && (uint64_t)s.sh_offset + s.sh_size > (uint64_t)fileSize)
        fatal(readMsg);
    std::vector<unsigned char> data;
    try {
        data.resize(s.sh_size);
    } catch (...) {
        fatal(mallocMsg);
    }
    if (fseek(in, s.sh_offset, SEEK_SET) != 0)
        fatal(seekMsg);
    if (fread(data.data(), 1, data.size(), in) != data.size())
        fatal(readMsg);
    return data;
}

// A section whose contents say how the rest of the file is to be read
// (the ABI flags and register use of a MIPS file, the build attributes of
// an ARM or GNU one, the members of a section group). Readers take such a
// header with no contents for a damaged file ("Corrupt MIPS ABI Flags
// section", a group smaller than its entry size), and debuggers and
// linkers choose the float ABI by them, so these keep their bytes; they
// are a few dozen bytes each.
bool readersNeed(const ElfEhdr& eh, const ElfShdr& s)
{
    if (s.sh_type == ELF_SHT_GNU_ATTRIBUTES || s.sh_type == ELF_SHT_GROUP)
        return true;
    if (eh.e_machine == ELF_EM_ARM)
        return s.sh_type == ELF_SHT_ARM_ATTRIBUTES;
    if (eh.e_machine == ELF_EM_MIPS)
        return s.sh_type == ELF_SHT_MIPS_REGINFO || s.sh_type == ELF_SHT_MIPS_OPTIONS ||
               s.sh_type == ELF_SHT_MIPS_ABIFLAGS;
    return false;
}

} // namespace

int main(int argc, char** argv)
{
    hutilHelp(argc, argv, "usage: elfsymtab < object > symbols\n  the ELF file reduced to its headers, its symbol table and its names");
    hutilStdinOnly(argc, argv, 1, "elfsymtab", "elfsymtab < in.elf > out.sym");
    hutilOutputHold(1);
    FILE* in = hutilSeekable(stdin, 1, "elfsymtab < in.elf > out.sym");
    if (!in)
        fatal("seek failed");
    ElfEhdr eh;
    if (!elfEhdrRead(in, &eh))
        fatal(("reading ELF header: " + hutilElfWhyNot(in)).c_str());
    if (eh.e_shnum == 0 || eh.e_shentsize != ELF_SHDR_SIZE)
        fatal("reading ELF section headers");
    std::vector<ElfShdr> sh(eh.e_shnum);
    int symtab = -1;
    if (fseek(in, eh.e_shoff, SEEK_SET) != 0)
        fatal("seek failed");
    if (elfShdrRead(in, &eh, sh.data(), eh.e_shnum, &symtab) != eh.e_shnum)
        fatal("reading ELF section headers");

    long long fileSize = hutilFileSize(in);
    std::vector<unsigned char> phdrs((size_t)eh.e_phnum * eh.e_phentsize);
    if (!phdrs.empty()) {
        if (eh.e_phentsize != ELF_PHDR_SIZE)
            fatal("failed reading program headers");
        if (fseek(in, eh.e_phoff, SEEK_SET) != 0)
            fatal("fseek falied for program header");
        if (fread(phdrs.data(), 1, phdrs.size(), in) != phdrs.size())
            fatal("failed reading program headers");
        // Offsets and sizes point at data that is not carried over.
        for (size_t at = 0; at < phdrs.size(); at += ELF_PHDR_SIZE) {
            for (size_t field : {4, 16, 20})
                for (int k = 0; k < 4; k++)
                    phdrs[at + field + k] = 0;
        }
    }

    if (symtab < 0) {
        // A stripped shared library or executable still lists its dynamic
        // symbols; they are only the exported ones, and the target's loader
        // takes no dynamic symbol table, so they are not passed off as the
        // symbol table: the user is told where the full one is.
        for (const ElfShdr& s : sh)
            if (s.sh_type == ELF_SHT_DYNSYM) {
                char msg[240];
                snprintf(msg, sizeof msg,
                         "input has no symbol table, only the %u dynamic symbols of its dynamic symbol table"
                         " (it was stripped): give the file from before it was stripped",
                         (unsigned)(s.sh_size / ELF_SYM_SIZE > 0 ? s.sh_size / ELF_SYM_SIZE - 1 : 0));
                fatal(msg);
            }
        fatal("input has no symbol table");
    }
    ElfShdr& S = sh[symtab];
    if (S.sh_link >= eh.e_shnum || eh.e_shstrndx >= eh.e_shnum)
        fatal("section index out of range");
    ElfShdr& T = sh[S.sh_link];
    ElfShdr& H = sh[eh.e_shstrndx];
    std::vector<unsigned char> sdata = readSection(in, fileSize, S, "malloc failed for symbol table",
                                                   "fseek failed for symbol table", "fread failed for symbol table");
    std::vector<unsigned char> tdata = readSection(in, fileSize, T, "malloc failed for string table",
                                                   "fseek failed for string table", "fread failed for string table");
    std::vector<unsigned char> hdata = readSection(in, fileSize, H, "malloc failed for sh string table",
                                                   "fseek failed for sh string table", "fread failed for sh symbol table");

    // The kept sections go after the three tables, so those lie where they
    // always have; each at its own alignment (its fields are read as words).
    struct Kept {
        int index;
        uint64_t offset;
        std::vector<unsigned char> data;
    };
    std::vector<Kept> kept;
    for (int i = 0; i < eh.e_shnum; i++)
        if (i != symtab && i != (int)S.sh_link && i != eh.e_shstrndx && readersNeed(eh, sh[i]))
            kept.push_back({i, 0,
                            readSection(in, fileSize, sh[i], "malloc failed for kept section",
                                        "fseek failed for kept section", "fread failed for kept section")});

    uint64_t shoff = ELF_EHDR_SIZE + phdrs.size();
    uint64_t soff = shoff + (uint64_t)eh.e_shnum * ELF_SHDR_SIZE;
    uint64_t toff = soff + sdata.size();
    uint64_t hoff = toff + tdata.size();
    uint64_t end = hoff + hdata.size();
    for (Kept& k : kept) {
        uint64_t align = sh[k.index].sh_addralign > 1 ? sh[k.index].sh_addralign : 1;
        k.offset = (end + align - 1) / align * align;
        end = k.offset + k.data.size();
    }
    if (end > 0xFFFFFFFFull)
        fatal("symbol table too large");
    // No program headers: no offset either (tools take a non-zero offset
    // without entries for a damaged header).
    eh.e_phoff = phdrs.empty() ? 0 : ELF_EHDR_SIZE;
    eh.e_shoff = (uint32_t)shoff;
    for (int i = 0; i < eh.e_shnum; i++) {
        sh[i].sh_size = 0;
        sh[i].sh_offset = (uint32_t)soff;
    }
    S.sh_size = (uint32_t)sdata.size();
    T.sh_offset = (uint32_t)toff;
    T.sh_size = (uint32_t)tdata.size();
    H.sh_offset = (uint32_t)hoff;
    H.sh_size = (uint32_t)hdata.size();
    S.sh_offset = (uint32_t)soff;
    for (const Kept& k : kept) {
        sh[k.index].sh_offset = (uint32_t)k.offset;
        sh[k.index].sh_size = (uint32_t)k.data.size();
    }

    // File order: header, program headers, section headers, the tables,
    // then the kept sections.
    auto put = [](const std::vector<unsigned char>& v) {
        return v.empty() || fwrite(v.data(), 1, v.size(), stdout) == v.size();
    };
    auto writeFailed = [](const char* what) { fatal((std::string(what) + ": " + hutilWriteReason(errno)).c_str()); };
    if (!elfEhdrWrite(stdout, &eh) || !put(phdrs) || elfShdrWrite(stdout, &eh, sh.data(), eh.e_shnum) != eh.e_shnum)
        writeFailed("failed to write headers");
    if (!put(sdata) || !put(tdata) || !put(hdata))
        writeFailed("failed to write symbol table or string table or sh strtab");
    uint64_t at = hoff + hdata.size();
    for (const Kept& k : kept) {
        std::vector<unsigned char> pad(k.offset - at);
        if (!put(pad) || !put(k.data))
            writeFailed("failed to write kept section");
        at = k.offset + k.data.size();
    }
    if (!hutilStdoutOk())
        writeFailed("failed to write symbol table or string table or sh strtab");
    return 0;
}
