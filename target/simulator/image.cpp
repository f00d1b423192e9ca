// Reading the target image (an ELF 32-bit executable of either byte order):
// its loadable segments go into simulated memory, its symbols give the
// agent the addresses of routines it provides.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sys/stat.h>

#include "sim.h"

namespace sim {

namespace {

struct Reader {
    const std::vector<uint8_t> &b;
    bool big;
    bool ok = true;
    uint32_t u32(size_t off)
    {
        if (off + 4 > b.size()) {
            ok = false;
            return 0;
        }
        return big ? (uint32_t)b[off] << 24 | (uint32_t)b[off + 1] << 16 | (uint32_t)b[off + 2] << 8 | b[off + 3]
                   : (uint32_t)b[off + 3] << 24 | (uint32_t)b[off + 2] << 16 | (uint32_t)b[off + 1] << 8 | b[off];
    }
    uint16_t u16(size_t off)
    {
        if (off + 2 > b.size()) {
            ok = false;
            return 0;
        }
        return big ? (uint16_t)(b[off] << 8 | b[off + 1]) : (uint16_t)(b[off + 1] << 8 | b[off]);
    }
};

}  // namespace

bool imageRead(const std::string &path, Image &img, std::string &err)
{
    // The system's reason goes with the name: a missing file, a folder or
    // a file the user may not read each want a different mend.
    struct stat st;
    if (stat(path.c_str(), &st) != 0) {
        err = "cannot open " + path + ": " + strerror(errno);
        return false;
    }
    if (S_ISDIR(st.st_mode)) {
        err = "cannot open " + path + ": " + strerror(EISDIR);
        return false;
    }
    std::ifstream f(path, std::ios::binary);
    if (!f) {
        err = "cannot open " + path + ": " + strerror(errno ? errno : EIO);
        return false;
    }
    std::vector<uint8_t> b((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    if (b.size() < 52 || memcmp(b.data(), "\177ELF", 4) != 0) {
        err = path + " is not an ELF file";
        return false;
    }
    if (b[4] != 1) {
        err = path + " is not a 32-bit ELF file";
        return false;
    }
    if (b[5] != 1 && b[5] != 2) {
        err = path + ": unknown byte order";
        return false;
    }
    Reader r{b, b[5] == 2};
    // A relocatable object has nothing at an address to load: the target
    // would run in empty memory, with symbols that count from the start of
    // their sections, and a server asking the boot line for its core file
    // would refuse it later, far from the mistake.
    if (r.u16(16) == 1 /* ET_REL */) {
        err = path + " is a relocatable object, not a linked image: link it at its addresses "
                     "first (for instance -nostdlib -static -Wl,-Ttext=0x110000)";
        return false;
    }
    img.bigEndian = r.big;
    img.machine = r.u16(18);
    uint32_t phoff = r.u32(28), shoff = r.u32(32);
    uint16_t phentsize = r.u16(42), phnum = r.u16(44);
    uint16_t shentsize = r.u16(46), shnum = r.u16(48);

    for (uint32_t i = 0; i < phnum && phentsize >= 32; i++) {
        size_t ph = phoff + (size_t)i * phentsize;
        uint32_t type = r.u32(ph), offset = r.u32(ph + 4), vaddr = r.u32(ph + 8);
        uint32_t filesz = r.u32(ph + 16), memsz = r.u32(ph + 20);
        if (!r.ok) {
            err = path + ": program headers out of the file";
            return false;
        }
        if (type != 1 /* PT_LOAD */ || memsz == 0)
            continue;
        if (filesz > memsz || (uint64_t)offset + filesz > b.size() || memsz > (64u << 20)) {
            err = path + ": bad loadable segment";
            return false;
        }
        Image::Segment s;
        s.addr = vaddr;
        s.bytes.assign(memsz, 0);
        memcpy(s.bytes.data(), b.data() + offset, filesz);
        img.segments.push_back(std::move(s));
    }

    // Symbols: the first SHT_SYMTAB (else SHT_DYNSYM) with its string table.
    for (int want : {2, 11}) {
        if (!img.symbols.empty())
            break;
        for (uint32_t i = 0; i < shnum && shentsize >= 40; i++) {
            size_t sh = shoff + (size_t)i * shentsize;
            uint32_t type = r.u32(sh + 4);
            if (!r.ok || (int)type != want)
                continue;
            uint32_t off = r.u32(sh + 16), size = r.u32(sh + 20), link = r.u32(sh + 24);
            uint32_t entsize = r.u32(sh + 36);
            if (link >= shnum || entsize < 16)
                continue;
            size_t strSh = shoff + (size_t)link * shentsize;
            uint32_t strOff = r.u32(strSh + 16), strSize = r.u32(strSh + 20);
            if (!r.ok || (uint64_t)off + size > b.size() || (uint64_t)strOff + strSize > b.size())
                continue;
            for (uint32_t s = off; s + 16 <= off + size; s += entsize) {
                uint32_t name = r.u32(s), value = r.u32(s + 4);
                uint16_t shndx = r.u16(s + 14);
                if (name == 0 || name >= strSize || shndx == 0)
                    continue;
                const char *p = (const char *)b.data() + strOff + name;
                size_t n = strnlen(p, strSize - name);
                img.symbols.push_back({std::string(p, n), value});
            }
            break;
        }
    }
    return true;
}

}  // namespace sim
