// elf2aout: ELF executable to a BSD a.out (demand-paged, big-endian
// header) holding one text segment, one data segment and the bss size.
#include "elfrec.h"
#include "hutil.h"

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

[[noreturn]] void fatal(const char* msg)
{
    fflush(stdout);
    fprintf(stderr, "elf2aout: error: %s\n", msg);
    exit(1);
}

[[noreturn]] void sysFatal(const char* what)
{
    perror(what);
    exit(1);
}

// As sysFatal for a write of the output, whose reason names the folder of
// the temporary file when that was what refused it.
[[noreturn]] void writeFatal(const char* what)
{
    fflush(stdout);
    fprintf(stderr, "%s: %s\n", what, hutilWriteReason(errno).c_str());
    exit(1);
}

[[noreturn]] void fatalTwo(const char* msg, const ElfPhdr& a, const ElfPhdr& b, const char* what)
{
    fflush(stdout);
    fprintf(stderr,
            "elf2aout: error: %s\n"
            "elf2aout: the loadable segments at 0x%x and 0x%x are both %s, and an a.out file holds one:"
            " link their sections into one segment\n",
            msg, a.p_vaddr, b.p_vaddr, what);
    exit(1);
}

uint64_t roundUp(uint64_t v, uint32_t a) { return (v + a - 1) / a * a; }

// Sections and segments that are there for the loader or the tools rather
// than for the program: notes (the linker's build-id, by default in the
// first read-only segment) and, in a MIPS image, its ABI flags, register
// use and options, which a default link places in a read-only segment of
// their own whenever the text does not start right after the headers.
bool forTheLoader(const ElfEhdr& eh, uint32_t type, bool segment)
{
    if (type == (segment ? (uint32_t)ELF_PT_NOTE : (uint32_t)ELF_SHT_NOTE))
        return true;
    if (eh.e_machine != ELF_EM_MIPS)
        return false;
    if (segment)
        return type == ELF_PT_MIPS_REGINFO || type == ELF_PT_MIPS_OPTIONS || type == ELF_PT_MIPS_ABIFLAGS;
    return type == ELF_SHT_MIPS_REGINFO || type == ELF_SHT_MIPS_OPTIONS || type == ELF_SHT_MIPS_ABIFLAGS;
}

// A read-only loadable segment that holds nothing of the program's text or
// data, only what forTheLoader names, is left out rather than refused as a
// second data segment: the a.out has no room for it and the target has no
// use for it. The section table says what the segment holds; an image
// without one is judged by the segments that cover the bytes.
bool nothingOfTheProgram(const ElfEhdr& eh, const ElfPhdr& p, const std::vector<ElfPhdr>& all,
                         const std::vector<ElfShdr>& sections)
{
    if ((p.p_flags & ELF_PF_W) || p.p_memsz != p.p_filesz)
        return false;
    if (!sections.empty()) {
        uint64_t end = (uint64_t)p.p_vaddr + p.p_memsz;
        for (const ElfShdr& s : sections)
            if ((s.sh_flags & ELF_SHF_ALLOC) && s.sh_size != 0 && s.sh_addr >= p.p_vaddr && s.sh_addr < end &&
                !forTheLoader(eh, s.sh_type, false))
                return false;
        return true;
    }
    if (p.p_filesz == 0)
        return false;
    uint64_t at = p.p_offset, end = (uint64_t)p.p_offset + p.p_filesz;
    while (at < end) {
        uint64_t next = at;
        for (const ElfPhdr& n : all)
            if (forTheLoader(eh, n.p_type, true) && n.p_offset <= at && at < (uint64_t)n.p_offset + n.p_filesz)
                next = std::max(next, (uint64_t)n.p_offset + n.p_filesz);
        if (next == at)
            return false;
        at = next;
    }
    return true;
}

// The section table, or none when the image has none or it cannot be read
// (a stripped-down image still converts by its program headers).
std::vector<ElfShdr> readSections(FILE* in, const ElfEhdr& eh)
{
    std::vector<ElfShdr> sh;
    if (eh.e_shoff == 0 || eh.e_shnum == 0 || eh.e_shentsize != ELF_SHDR_SIZE || fseek(in, eh.e_shoff, SEEK_SET) != 0)
        return sh;
    sh.resize(eh.e_shnum);
    if (elfShdrRead(in, &eh, sh.data(), eh.e_shnum, nullptr) != eh.e_shnum)
        sh.clear();
    return sh;
}

} // namespace

int main(int argc, char** argv)
{
    hutilHelp(argc, argv, "usage: elf2aout < executable > a.out\n  an ELF executable as a BSD a.out (demand-paged, big-endian header)");
    if (argc > 1)
        fatal("elf2aout < in_elf_module > out_bsd_module");
    hutilOutputHold(1);
    FILE* in = hutilSeekable(stdin, 1, "elf2aout < in.elf > out.aout");
    if (!in)
        sysFatal("input seek");
    ElfEhdr eh;
    if (!elfEhdrRead(in, &eh))
        fatal(("reading ELF header: " + hutilElfWhyNot(in)).c_str());
    if (eh.e_type != ELF_ET_EXEC)
        fatal("input file not executable type");
    if (eh.e_phoff == 0 || eh.e_phnum == 0 || eh.e_phentsize != ELF_PHDR_SIZE)
        fatal("input file contains invalid program header");
    std::vector<ElfPhdr> ph(eh.e_phnum);
    if (fseek(in, eh.e_phoff, SEEK_SET) != 0)
        fatal("seek failed");
    if (elfPhdrRead(in, &eh, ph.data(), eh.e_phnum) != eh.e_phnum)
        fatal("reading ELF program header");
    const std::vector<ElfShdr> sections = readSections(in, eh);

    const ElfPhdr* text = nullptr;
    const ElfPhdr* data = nullptr;
    const ElfPhdr* bss = nullptr;
    for (const ElfPhdr& p : ph) {
        if (p.p_type != ELF_PT_LOAD)
            continue;
        if (p.p_flags & ELF_PF_X) {
            if (text)
                fatalTwo("Multiple text segments", *text, p, "text");
            text = &p;
            continue;
        }
        if (nothingOfTheProgram(eh, p, ph, sections))
            continue;
        if (p.p_memsz != p.p_filesz) {
            if (bss)
                fatalTwo("Multiple bss segments", *bss, p, "bss");
            bss = &p;
        }
        if (data)
            fatalTwo("Multiple data segments", *data, p, "data");
        data = &p;
    }
    const ElfPhdr none = {};
    const ElfPhdr& t = text ? *text : none;
    const ElfPhdr& d = data ? *data : none;
    const ElfPhdr& b = bss ? *bss : none;

    // The text is padded so that, when the data follows the text in memory
    // at the data's alignment, it follows it in the file the same way.
    uint64_t tsize = t.p_memsz;
    if (data && d.p_align != 0 && roundUp((uint64_t)t.p_vaddr + tsize, d.p_align) == d.p_vaddr)
        tsize = roundUp(tsize, d.p_align);
    if (t.p_vaddr == 0xBFC00000u)
        tsize = roundUp(tsize, 4);
    if (tsize > 0xFFFFFFFFull)
        fatal("text segment too large");
    if (tsize < t.p_filesz)
        fatal("text segment file size exceeds its memory size");

    unsigned char hdr[32];
    const uint32_t words[8] = {0x0000010B, (uint32_t)tsize, d.p_filesz, b.p_memsz - b.p_filesz, 0, eh.e_entry, 0, 0};
    for (int i = 0; i < 8; i++)
        stBe32(hdr + 4 * i, words[i]);
    if (fwrite(hdr, 1, sizeof hdr, stdout) != sizeof hdr || fflush(stdout) != 0)
        writeFatal("writing a.out header");

    long long fileSize = hutilFileSize(in);
    auto copy = [&](const ElfPhdr& p) {
        if (fileSize >= 0 && (uint64_t)p.p_offset + p.p_filesz > (uint64_t)fileSize)
            fatal("segment extends past the end of the input");
        if (fseek(in, p.p_offset, SEEK_SET) != 0)
            sysFatal("input seek");
        int rc = hutilCopy(in, stdout, p.p_filesz);
        if (rc == -1)
            fatal("segment read failed");
        if (rc == -2)
            writeFatal("elf2aout: writing a.out");
    };
    if (text) {
        copy(t);
        if (hutilZeros(stdout, tsize - t.p_filesz) != 0)
            writeFatal("elf2aout: writing a.out");
    }
    if (data && d.p_filesz != 0)
        copy(d);
    if (!hutilStdoutOk())
        writeFatal("elf2aout: writing a.out");
    return 0;
}
