// elfsymtab: an ELF file reduced to its headers, its symbol table, the
// symbol names and the section names; every other section is emptied.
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

} // namespace

int main(int argc, char** argv)
{
    hutilHelp(argc, argv, "usage: elfsymtab < object > symbols\n  the ELF file reduced to its headers, its symbol table and its names");
    hutilStdinOnly(argc, argv, 1, "elfsymtab", "elfsymtab < in.elf > out.sym");
    hutilOutputHold();
    FILE* in = hutilSeekable(stdin);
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

    if (symtab < 0)
        fatal("input has no symbol table");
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

    uint64_t shoff = ELF_EHDR_SIZE + phdrs.size();
    uint64_t soff = shoff + (uint64_t)eh.e_shnum * ELF_SHDR_SIZE;
    uint64_t toff = soff + sdata.size();
    uint64_t hoff = toff + tdata.size();
    if (hoff + hdata.size() > 0xFFFFFFFFull)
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

    // File order: header, program headers, section headers, then the tables.
    auto put = [](const std::vector<unsigned char>& v) {
        return v.empty() || fwrite(v.data(), 1, v.size(), stdout) == v.size();
    };
    if (!elfEhdrWrite(stdout, &eh) || !put(phdrs) || elfShdrWrite(stdout, &eh, sh.data(), eh.e_shnum) != eh.e_shnum)
        fatal((std::string("failed to write headers") + ": " + hutilWriteReason(errno)).c_str());
    if (!put(sdata) || !put(tdata) || !put(hdata) || !hutilStdoutOk())
        fatal((std::string("failed to write symbol table or string table or sh strtab") + ": " + hutilWriteReason(errno)).c_str());
    return 0;
}
