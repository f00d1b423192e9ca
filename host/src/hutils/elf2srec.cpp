// elf2srec: ELF executable to Motorola S-records. The allocated sections
// are gathered into one image (text region, then data region) in memory
// and written from the start address.
#include "elfrec.h"
#include "hutil.h"
#include "srec.h"

#include <cstdlib>
#include <vector>

namespace {

// Images beyond this are refused rather than allocated.
const uint64_t kMaxImage = 1ull << 30;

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

} // namespace

int main(int argc, char** argv)
{
    hutilHelp(argc, argv, "usage: elf2srec [-a adrs] [-l] [-v] [-p PC] [-s SP] [file] > records\n"
             "  an ELF executable as Motorola S-records\n"
             SREC_OPTIONS_HELP);
    SrecOptions o;
    if (srecParseArgs(argc, argv, false, &o) != 0)
        hutilFatal(255, "usage: elf2srec [-a <adrs>] [-l] [-v] [-p <PC>] [-s <SP>] file");
    FILE* in = stdin;
    if (o.path && !(in = fopen(o.path, "rb")))
        hutilFatal(255, "elf2srec: can't open file %s", o.path);
    if (!(in = hutilSeekable(in)))
        hutilFatal(255, "seek failed");

    ElfEhdr eh;
    if (!elfEhdrRead(in, &eh))
        hutilFatal(255, "reading ELF header");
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

    uint64_t size = text.size() + data.size();
    if (size > kMaxImage)
        hutilFatal(255, "malloc failed");
    std::vector<unsigned char> image(size, 0);
    long long fileSize = hutilFileSize(in);
    for (size_t i = 1; i < sh.size(); i++) {
        const ElfShdr& s = sh[i];
        if (!loaded(s))
            continue;
        uint64_t at = s.sh_flags & ELF_SHF_WRITE ? text.size() + (s.sh_addr - data.low) : s.sh_addr - text.low;
        if (fileSize >= 0 && (uint64_t)s.sh_offset + s.sh_size > (uint64_t)fileSize)
            hutilFatal(255, "reading ELF section failed");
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
    srecEnd(stdout, o.longMode);
    if (!hutilStdoutOk())
        hutilFatal(255, "elf2srec: error writing output");
    return 0;
}
