// elf2srec: ELF executable to Motorola S-records. The allocated sections
// are gathered into one image (text region, then data region) in memory
// and written from the start address.
#include "elfrec.h"
#include "hutil.h"
#include "srec.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Images beyond this are refused rather than allocated.
const uint64_t kMaxImage = 1ull << 30;
// Zero fill beyond this between two sections is worth a warning.
const uint64_t kLargeFill = 1ull << 20;

struct Region {
    bool used = false;
    uint32_t low = 0;
    uint64_t high = 0;
    void add(const ElfShdr& s)
    {
        if (!used || s.sh_addr < low)
            low = s.sh_addr;
        if (!used || s.sh_addr + (uint64_t)s.sh_size > high)
            high = s.sh_addr + (uint64_t)s.sh_size;
        used = true;
    }
    uint64_t size() const { return used ? high - low : 0; }
};

// A section's name from the section-name table, or "#<index>" when the
// table does not hold it.
std::string sectionName(FILE* in, const std::vector<ElfShdr>& sh, unsigned shstrndx, size_t i)
{
    char name[64] = "";
    if (shstrndx < sh.size() && sh[i].sh_name < sh[shstrndx].sh_size &&
        fseek(in, (long)sh[shstrndx].sh_offset + (long)sh[i].sh_name, SEEK_SET) == 0) {
        size_t n = fread(name, 1, sizeof name - 1, in);
        name[n] = '\0';
    }
    clearerr(in);
    if (name[0] == '\0')
        snprintf(name, sizeof name, "#%zu", i);
    return name;
}

// The records carry every byte between a region's sections, so a section
// far from the others (a default link puts .note.gnu.build-id at the
// start of the address space, the code megabytes above) turns into
// megabytes of zero-fill records. That is what was asked for, but rarely
// what was meant: say so, naming the sections on either side of the fill.
template <class Loaded>
void warnLargeFill(FILE* in, const ElfEhdr& eh, const std::vector<ElfShdr>& sh, Loaded loaded)
{
    for (bool writable : {false, true}) {
        std::vector<size_t> order;
        for (size_t i = 1; i < sh.size(); i++)
            if (loaded(sh[i]) && !!(sh[i].sh_flags & ELF_SHF_WRITE) == writable)
                order.push_back(i);
        std::sort(order.begin(), order.end(), [&](size_t a, size_t b) { return sh[a].sh_addr < sh[b].sh_addr; });
        uint64_t reached = 0;
        size_t last = 0;
        for (size_t i : order) {
            if (last != 0 && sh[i].sh_addr > reached + kLargeFill)
                fprintf(stderr,
                        "elf2srec: warning: %llu bytes of zero fill between section %s (ending at %#llx) "
                        "and section %s (at %#x)\n",
                        (unsigned long long)(sh[i].sh_addr - reached), sectionName(in, sh, eh.e_shstrndx, last).c_str(),
                        (unsigned long long)reached, sectionName(in, sh, eh.e_shstrndx, i).c_str(), sh[i].sh_addr);
            if (last == 0 || sh[i].sh_addr + (uint64_t)sh[i].sh_size > reached) {
                reached = sh[i].sh_addr + (uint64_t)sh[i].sh_size;
                last = i;
            }
        }
    }
}

} // namespace

int main(int argc, char** argv)
{
    hutilHelp(argc, argv, "usage: elf2srec [-a adrs] [-l] [-v] [-p PC] [-s SP] [file] > records\n"
             "  an ELF executable as Motorola S-records\n"
             SREC_OPTIONS_HELP);
    SrecOptions o;
    if (srecParseArgs(argc, argv, false, &o, "elf2srec") != 0)
        hutilFatal(255, "usage: elf2srec [-a <adrs>] [-l] [-v] [-p <PC>] [-s <SP>] file");
    FILE* in = stdin;
    if (o.path && !(in = fopen(o.path, "rb")))
        hutilFatal(255, "elf2srec: can't open file %s: %s", o.path, strerror(errno));
    if (!(in = hutilSeekable(in, 255, "elf2srec in.elf > out.srec")))
        hutilFatal(255, "seek failed");
    hutilOutputHold(255);

    ElfEhdr eh;
    if (!elfEhdrRead(in, &eh))
        hutilFatal(255, "reading ELF header: %s", hutilElfWhyNot(in).c_str());
    if (eh.e_type != ELF_ET_EXEC)
        hutilFatal(255, "input file not executable type");
    if (eh.e_shnum == 0 || eh.e_shoff == 0 || eh.e_shstrndx == 0 || eh.e_shentsize != ELF_SHDR_SIZE)
        hutilFatal(255, "input file contains invalid header");

    std::vector<ElfShdr> sh(eh.e_shnum);
    if (fseek(in, eh.e_shoff, SEEK_SET) != 0)
        hutilFatal(255, "seek failed");
    if (elfShdrRead(in, &eh, sh.data(), eh.e_shnum, nullptr) != eh.e_shnum)
        hutilFatal(255, "reading ELF section header");

    auto loaded = [](const ElfShdr& s) { return s.sh_type != ELF_SHT_NOBITS && (s.sh_flags & ELF_SHF_ALLOC); };
    Region text, data;
    for (size_t i = 1; i < sh.size(); i++)
        if (loaded(sh[i]))
            (sh[i].sh_flags & ELF_SHF_WRITE ? data : text).add(sh[i]);
    // A small hole between the regions is carried in the image, so the data
    // keeps its distance from the text.
    if (text.used && data.used && (uint32_t)(data.low - (uint32_t)text.high) < 256)
        text.high = data.low;

    // A section whose bytes the file does not hold (a damaged header, a
    // file cut short) is told as such before its size can pass for an
    // image too large to hold.
    long long fileSize = hutilFileSize(in);
    for (size_t i = 1; i < sh.size(); i++)
        if (loaded(sh[i]) && fileSize >= 0 && (uint64_t)sh[i].sh_offset + sh[i].sh_size > (uint64_t)fileSize)
            hutilFatal(255,
                       "reading ELF section failed: section %s (%#x bytes at file offset %#x) passes the end of "
                       "the input (%#llx bytes)",
                       sectionName(in, sh, eh.e_shstrndx, i).c_str(), sh[i].sh_size, sh[i].sh_offset,
                       (unsigned long long)fileSize);

    warnLargeFill(in, eh, sh, loaded);
    uint64_t size = text.size() + data.size();
    if (size > kMaxImage)
        hutilFatal(255, "malloc failed: the image would take %#llx bytes, more than the %#llx this converter holds",
                   (unsigned long long)size, (unsigned long long)kMaxImage);
    std::vector<unsigned char> image(size, 0);
    for (size_t i = 1; i < sh.size(); i++) {
        const ElfShdr& s = sh[i];
        if (!loaded(s))
            continue;
        uint64_t at = s.sh_flags & ELF_SHF_WRITE ? text.size() + (s.sh_addr - data.low) : s.sh_addr - text.low;
        if (fseek(in, s.sh_offset, SEEK_SET) != 0)
            hutilFatal(255, "seek failed");
        if (fread(image.data() + at, 1, s.sh_size, in) != s.sh_size)
            hutilFatal(255, "reading ELF section failed");
    }

    uint32_t entry = eh.e_entry;
    uint32_t start = o.haveStart ? o.start : entry;
    if (!srecFits(o.longMode, start, size))
        hutilFatal(255, "elf2srec: image of 0x%llx bytes at 0x%x does not fit the record addresses",
              (unsigned long long)size, start);
    if (o.vector)
        srecVector(stdout, o.longMode, o.haveSp ? o.sp : entry, o.havePc ? o.pc : entry);
    SrecWriter w;
    srecBegin(&w, stdout, o.longMode, start);
    srecPutBlock(&w, image.data(), image.size());
    srecFlush(&w);
    srecEnd(&w);
    if (!hutilStdoutOk())
        hutilFatal(255, "elf2srec: error writing output: %s", hutilWriteReason(errno).c_str());
    return 0;
}
