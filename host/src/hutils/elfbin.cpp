#include "elfbin.h"
#include "elfrec.h"
#include "hutil.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

[[noreturn]] void fatal(const char* msg)
{
    fflush(stdout);
    fprintf(stderr, "elf2bin: error: %s\n", msg);
    exit(1);
}

// The output could not be written: say why (a full disk, a closed pipe).
[[noreturn]] void writeFailed()
{
    fatal((std::string("writing output failed: ") + hutilWriteReason(errno)).c_str());
}

const size_t kMaxSlots = 16;
// Zeros beyond this in one place are worth a warning: a bss of megabytes,
// or a damaged header whose memory size is gigabytes, turns into that
// much image, which is rarely what was meant.
const uint32_t kLargeFill = 1u << 20;
const char* progName = "elf2bin";

// Writes one loadable segment at the output position: filler for a gap
// within the segment's alignment, the file bytes, then the zeroed rest.
void writeSegment(FILE* in, long long fileSize, const ElfPhdr& p, int index, bool warn, uint32_t* pos)
{
    if (*pos == 0)
        *pos = p.p_vaddr;
    uint32_t gap = p.p_vaddr - *pos;
    if (p.p_vaddr >= *pos && (gap & (0u - p.p_align)) == 0) {
        if (gap > kLargeFill)
            fprintf(stderr, "%s: warning: %u bytes of zero fill before segment %d (at 0x%08x); they are written all "
                            "the same\n", progName, gap, index, p.p_vaddr);
        if (hutilZeros(stdout, gap) != 0)
            writeFailed();
        *pos += gap;
    }
    if (*pos != p.p_vaddr && warn)
        fprintf(stderr, "seg%d: Expected load address 0x%08x but file address is 0x%08x\n", index, p.p_vaddr, *pos);
    if (p.p_filesz == 0)
        return;
    if (fileSize >= 0 && (uint64_t)p.p_offset + p.p_filesz > (uint64_t)fileSize)
        fatal("segment read failed");
    if (fseek(in, p.p_offset, SEEK_SET) != 0)
        fatal("seek failed");
    int rc = hutilCopy(in, stdout, p.p_filesz);
    if (rc == -1)
        fatal("segment read failed");
    if (rc == -2)
        writeFailed();
    *pos += p.p_filesz;
    if (p.p_memsz > p.p_filesz) {
        if (p.p_memsz - p.p_filesz > kLargeFill)
            fprintf(stderr, "%s: warning: segment %d (at 0x%08x) ends in %u bytes of zeros, its memory size 0x%x "
                            "passing its file size 0x%x; they are written all the same\n",
                    progName, index, p.p_vaddr, p.p_memsz - p.p_filesz, p.p_memsz, p.p_filesz);
        if (hutilZeros(stdout, p.p_memsz - p.p_filesz) != 0)
            writeFailed();
        *pos += p.p_memsz - p.p_filesz;
    }
}

} // namespace

int elfBinMain(bool entryFirst, int argc, char** argv)
{
    const char* prog = entryFirst ? "elf2binx" : "elf2bin";
    progName = prog;
    const char* form = entryFirst ? "elf2binx < in.elf > out.bin" : "elf2bin < in.elf > out.bin";
    hutilStdinOnly(argc, argv, 1, prog, form);
    hutilOutputHold(1);
    FILE* in = hutilSeekable(stdin, 1, form);
    if (!in)
        fatal("seek failed");
    ElfEhdr eh;
    if (!elfEhdrRead(in, &eh))
        fatal(("reading ELF header: " + hutilElfWhyNot(in)).c_str());
    if (eh.e_phoff == 0 || eh.e_phnum == 0 || eh.e_phentsize != ELF_PHDR_SIZE)
        fatal("input not in ELF format");
    std::vector<ElfPhdr> ph(eh.e_phnum);
    if (fseek(in, eh.e_phoff, SEEK_SET) != 0)
        fatal("seek failed");
    if (elfPhdrRead(in, &eh, ph.data(), eh.e_phnum) != eh.e_phnum)
        fatal("reading ELF program header");
    long long fileSize = hutilFileSize(in);
    uint32_t pos = 0;
    // Without a loadable segment the image would be empty, and an empty
    // image told as a success is a PROM programmed with nothing.
    if (std::none_of(ph.begin(), ph.end(), [](const ElfPhdr& p) { return p.p_type == ELF_PT_LOAD; }))
        fatal("the input has no loadable segment (PT_LOAD): there is no image to write");

    if (!entryFirst) {
        for (size_t i = 0; i < ph.size(); i++)
            if (ph[i].p_type == ELF_PT_LOAD)
                writeSegment(in, fileSize, ph[i], (int)i, true, &pos);
    } else {
        fprintf(stderr, "Entry address is %08x \n", eh.e_entry);
        std::vector<const ElfPhdr*> slot(1, nullptr);
        for (const ElfPhdr& p : ph) {
            if (p.p_type != ELF_PT_LOAD)
                continue;
            if (!slot[0] && p.p_vaddr == eh.e_entry)
                slot[0] = &p;
            else
                slot.push_back(&p);
        }
        size_t nload = slot.size() - (slot[0] ? 0 : 1);
        if (nload > kMaxSlots)
            fatal("more than 16 loadable segments");
        for (size_t s = 0; s < nload; s++) {
            if (!slot[s]) {
                fprintf(stderr, "seg%zu is NULL! exiting\n", s);
                // what the user can do about it: the usual cause is a
                // first segment that begins with the file's headers
                std::string inside;
                for (const ElfPhdr& p : ph)
                    if (p.p_type == ELF_PT_LOAD && p.p_vaddr < eh.e_entry && eh.e_entry - p.p_vaddr < p.p_memsz) {
                        char at[64];
                        snprintf(at, sizeof at, " (inside the segment at 0x%08x)", p.p_vaddr);
                        inside = at;
                        break;
                    }
                fprintf(stderr,
                        "elf2binx: no loadable segment starts at the entry address 0x%08x%s: link the image so that "
                        "one does (GNU ld: -n keeps the file's headers out of it), or use elf2bin\n",
                        eh.e_entry, inside.c_str());
                exit(1);
            }
        }
        for (size_t s = 0; s < nload; s++) {
            const ElfPhdr& p = *slot[s];
            fprintf(stderr, "seg%zu: Flags: %08x Offset: %08x VADDR: %08x Size: %08x\n", s, p.p_flags, p.p_offset,
                    p.p_vaddr, p.p_filesz);
            writeSegment(in, fileSize, p, (int)s, false, &pos);
        }
    }
    if (!hutilStdoutOk())
        writeFailed();
    return 0;
}
