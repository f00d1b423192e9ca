// The ELF loader: 32-bit ELF relocatable objects and executables of either
// byte order. It lays out and writes the module's sections into target
// memory through the host cache, adds the module's symbols to the target
// symbol table, has the relocator of the target CPU patch the written bytes
// and flushes the cache to the target.
//
// Every offset, index and size read from the file is checked against the
// file image before it is used: a truncated or corrupt module is refused
// with a message and leaves nothing in the target or the symbol table (the
// module-loading library gives back what a failed load took).
#include "dorn.h"
#include "loadElf.h"
#include "modload.h"
#include "targetctl.h"

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

// ---- process-wide state (one load at a time, serialised by libmodload) ----
ELF_SEG_RELOC_RTN elfRelSegRtn = nullptr;
// Filled in by objElfFmtInit from the target's routine names. While it is null, moduleIsOk refuses
// a module even when its ELF header is good.
ELF_MODULE_VERIFY_RTN elfModuleVerify = nullptr;
// Written by the CPU's verify routine during moduleIsOk, so that check has to run before manage
// and symTypeGet read it.
int sdaIsRequired = 0;
// The partitions that sdaCreate makes while loading a core file. Later loads copy the ids into
// their own ELF_SDA_INFO and allocate from them, which is why they outlive a single Load.
uint32_t sdaMemPartId = 0, sda2MemPartId = 0;
TGT_ADDR_T sdaBaseAddr = 0, sda2BaseAddr = 0;

constexpr uint32_t SHT_PROGBITS = 1, SHT_SYMTAB = 2, SHT_STRTAB = 3, SHT_RELA = 4,
                   SHT_NOBITS = 8, SHT_REL = 9, SHT_DYNSYM = 11;
constexpr uint32_t SHF_WRITE = 0x1, SHF_ALLOC = 0x2, SHF_EXEC = 0x4;
constexpr uint32_t PF_X = 0x1, PF_W = 0x2, PF_R = 0x4;

// The bytes are copied out because p may point at any offset of the image, aligned or not.
// Example: the file bytes 12 34 56 78 of a big-endian module read as 0x78563412 on a little-endian
// host, and the swap gives 0x12345678.
inline uint32_t hostOrder32(const char *p, int swap)
{
    uint32_t v;
    memcpy(&v, p, 4);
    return swap ? __builtin_bswap32(v) : v;
}
inline uint16_t hostOrder16(const char *p, int swap)
{
    uint16_t v;
    memcpy(&v, p, 2);
    return swap ? __builtin_bswap16(v) : v;
}

// The value 1 is stored as the bytes 00 01 on a big-endian host and 01 00 on a little-endian one,
// so a first byte of zero means big-endian.
bool hostIsBigEndian()
{
    const uint16_t one = 1;
    return *reinterpret_cast<const unsigned char *>(&one) == 0;
}

// headerRead fills this field by field from fixed file offsets, so the layout in host memory is
// free to differ from the file, unlike that of PrgHdr.
struct ElfHdr {
    unsigned char ident[16];
    uint16_t type, machine;
    uint32_t version, entry, phoff, shoff, flags;
    uint16_t ehsize, phentsize, phnum, shentsize, shnum, shstrndx;
};

// programHeadersRead fills this as an array of eight 32-bit words starting at type. The fields
// must stay in file order, all 32 bits wide and without gaps.
struct PrgHdr {
    uint32_t type, offset, vaddr, paddr, filesz, memsz, flags, align;
};

// The part of the module a section is placed in. relocatableSizes and relocatableWrite both turn
// the text, data and bss kinds into the indexes 0, 1 and 2 of their arrays.
enum Seg { SEG_NONE, SEG_TEXT_K, SEG_DATA_K, SEG_BSS_K, SEG_SDA_K, SEG_SDA2_K };

// Everything one load works on; freed at its end, also on failure.
struct Load {
    char *image = nullptr;
    size_t size = 0;
    int flags = 0;
    // Nonzero when the byte order of the file differs from that of the host. It is settled by
    // moduleIsOk before any other header field is read.
    int swap = 0;
    ElfHdr hdr{};
    std::vector<PrgHdr> phdrs;
    std::vector<ELF_SCN_HDR> shdrs;
    // Section indexes, kept in file order. Sizing and writing both walk loadSections, so they meet
    // the sections in the same sequence.
    std::vector<uint32_t> loadSections, symTableSections, relocSections, strTableSections;
    // Target address by section index. It stays 0 for a section that was not placed, and for a
    // linked module it is all zeros.
    std::vector<TGT_ADDR_T> scnAddr;
    // symEntries and symValues run parallel to symTableSections, and inside each table the two
    // vectors are indexed by the symbol number that relocations use.
    std::vector<std::vector<ELF_SYM_ENTRY>> symEntries;   // per symbol table
    std::vector<std::vector<SYM_INFO>> symValues;
    // True while a host cache region is open over that area and has not yet been sent to the
    // target. finish clears a flag once its area is sent; cachesDrop discards the areas still
    // marked.
    bool textCached = false, dataCached = false, sdataCached = false, sdata2Cached = false;
    SEG_INFO *seg = nullptr;
    // Null when the target CPU needs no small-data areas. sdaKind then reports 0, so sections with
    // small-data names are placed like ordinary ones.
    ELF_SDA_INFO *sda = nullptr;
};

// Logs the message, sets the error code and returns false, so that a check in a bool function can
// report and refuse in one statement.
bool badFormat(const char *fmt, uint32_t a = 0, uint32_t b = 0)
{
    dornLogErr(fmt, a, b);
    errnoSet(MODLOAD_ERR_BAD_FORMAT);
    return false;
}

// False for the sections that are tables of the object itself or hold no
// bytes: nothing in them can be relocated.
bool holdsCodeOrData(uint32_t type)
{
    switch (type) {
    case 0:                     // no section
    case SHT_SYMTAB:
    case SHT_STRTAB:
    case SHT_RELA:
    case 5:                     // symbol hash table
    case 6:                     // dynamic linking information
    case SHT_NOBITS:
    case SHT_REL:
    case SHT_DYNSYM:
    case 17:                    // section group
    case 18:                    // extended section indexes
        return false;
    default:
        return true;
    }
}

// True when [offset, offset+len) lies inside the file image.
bool inImage(const Load &ld, uint64_t offset, uint64_t len)
{
    return offset <= ld.size && len <= ld.size - offset;
}

// Gives an empty string instead of null when the name cannot be read, so callers can pass the
// result straight to strcmp or a log message. Otherwise the result points into the file image and
// lives as long as the image does.
const char *scnName(const Load &ld, uint32_t idx)
{
    if (ld.hdr.shstrndx == 0 || ld.hdr.shstrndx >= ld.shdrs.size())
        return "";
    const ELF_SCN_HDR &st = ld.shdrs[ld.hdr.shstrndx];
    uint32_t off = ld.shdrs[idx].name;
    if (st.type != SHT_STRTAB || off >= st.size)
        return "";
    const char *s = ld.image + st.offset + off;
    // The offset was checked, but the name must also end inside the table, or a later strcmp would
    // read on past it.
    return memchr(s, 0, st.size - off) != nullptr ? s : "";
}

// ---- how the module's routines take floating-point arguments ----
// The compiler writes it into the object's build attributes: for PowerPC
// the "gnu" vendor's Tag_GNU_Power_ABI_FP (4) in a SHT_GNU_ATTRIBUTES
// section (low two bits: 1 hard double, 2 soft, 3 hard single), for ARM
// the "aeabi" vendor's Tag_ABI_VFP_args (28) in SHT_ARM_ATTRIBUTES (1: in
// VFP registers; absent or 0: in core registers). A linked ARM file says
// it in its header flags as well. Other CPUs pass them alike for either
// build, or have no such attribute.
constexpr uint32_t SHT_GNU_ATTRIBUTES = 0x6ffffff5, SHT_ARM_ATTRIBUTES = 0x70000003;
constexpr uint16_t EM_PPC = 20, EM_ARM = 40;
constexpr uint32_t EF_ARM_ABI_FLOAT_SOFT = 0x200, EF_ARM_ABI_FLOAT_HARD = 0x400;
constexpr uint32_t TAG_FILE = 1, TAG_GNU_POWER_ABI_FP = 4, TAG_ABI_VFP_ARGS = 28;

// Reads one variable-length number: seven bits a byte, lowest group first, with the top bit set
// while more bytes follow. Example: 0x80 0x01 gives 0 | (1 << 7) = 128. It moves p forward and
// fails when the data ends in the middle of a number or a fifth byte still asks for more.
bool uleb(const unsigned char *&p, const unsigned char *end, uint32_t &v)
{
    v = 0;
    for (int shift = 0; p < end && shift < 35; shift += 7) {
        unsigned char b = *p++;
        v |= uint32_t(b & 0x7f) << shift;
        if (!(b & 0x80))
            return true;
    }
    return false;
}

// Whether an attribute tag of the vendor takes a text rather than a number.
bool tagIsText(bool arm, uint32_t tag)
{
    if (arm && (tag == 4 || tag == 5 || tag == 65 || tag == 67))
        return true;
    return tag >= 32 && (tag & 1);
}

// The file-wide attribute `want` of the vendor's section; false when the
// section does not give it.
bool attributeFind(const Load &ld, const ELF_SCN_HDR &s, const char *vendor, uint32_t want,
                   uint32_t &value)
{
    const unsigned char *p = reinterpret_cast<const unsigned char *>(ld.image) + s.offset;
    const unsigned char *end = p + s.size;
    // The first byte is the format version, the letter A. An empty section has no such byte and
    // simply gives no attribute.
    if (p == end || *p++ != 'A')
        return false;
    bool arm = strcmp(vendor, "aeabi") == 0;
    // Each vendor block starts with a length that counts its own four bytes, followed by the
    // vendor name with its NUL. A length under 4 would keep the loop from moving forward, and one
    // past the end would lead outside the section.
    while (end - p >= 4) {
        uint32_t len = hostOrder32(reinterpret_cast<const char *>(p), ld.swap);
        if (len < 4 || len > uint32_t(end - p))
            return false;
        const unsigned char *subEnd = p + len;
        const unsigned char *name = p + 4;
        // The end of the name is looked for inside the block before strcmp sees it, so the
        // comparison cannot run out of the section.
        const unsigned char *nul = static_cast<const unsigned char *>(memchr(name, 0, subEnd - name));
        if (nul == nullptr)
            return false;
        if (strcmp(reinterpret_cast<const char *>(name), vendor) == 0) {
            // Inside the vendor block come groups made of one tag byte, a four-byte size that
            // counts these five bytes as well, and then the attributes. A size of 12 therefore
            // leaves 7 bytes of attributes.
            for (const unsigned char *q = nul + 1; subEnd - q >= 5;) {
                uint32_t tag = q[0];
                uint32_t n = hostOrder32(reinterpret_cast<const char *>(q + 1), ld.swap);
                if (n < 5 || n > uint32_t(subEnd - q))
                    return false;
                const unsigned char *a = q + 5, *aEnd = q + n;
                // Groups for single sections or symbols are skipped through the tag test; what is
                // wanted is the setting for the whole file.
                while (tag == TAG_FILE && a < aEnd) {
                    uint32_t t, v;
                    if (!uleb(a, aEnd, t))
                        return false;
                    if (t == 32 && !uleb(a, aEnd, v))   // Tag_compatibility: a number, then a text
                        return false;
                    if (t == 32 || tagIsText(arm, t)) {
                        const unsigned char *z = static_cast<const unsigned char *>(memchr(a, 0, aEnd - a));
                        if (z == nullptr)
                            return false;
                        a = z + 1;
                        continue;
                    }
                    if (!uleb(a, aEnd, v))
                        return false;
                    // The value has already been read by now, so a tag that does not match has
                    // been stepped over completely and the loop stands at the next one.
                    if (t == want) {
                        value = v;
                        return true;
                    }
                }
                q = aEnd;
            }
        }
        p = subEnd;
    }
    return false;
}

// For PowerPC, a section without the wanted tag lets the search go on. For ARM, the first
// attribute section settles the matter even when the tag is absent, since absence means core
// registers; the header flags count only when there is no such section.
int floatAbiOf(const Load &ld)
{
    bool ppc = ld.hdr.machine == EM_PPC, arm = ld.hdr.machine == EM_ARM;
    if (!ppc && !arm)
        return MODULE_FLOAT_UNKNOWN;
    for (const ELF_SCN_HDR &s : ld.shdrs) {
        uint32_t v = 0;
        if (ppc && s.type == SHT_GNU_ATTRIBUTES && attributeFind(ld, s, "gnu", TAG_GNU_POWER_ABI_FP, v)) {
            // Only the low two bits describe the scalar convention. Example: the value 5 has the
            // low bits 1 and gives hard float, whatever the higher bits say.
            switch (v & 3) {
            case 1:
            case 3: return MODULE_FLOAT_HARD;
            case 2: return MODULE_FLOAT_SOFT;
            default: return MODULE_FLOAT_UNKNOWN;
            }
        }
        if (arm && s.type == SHT_ARM_ATTRIBUTES)
            return attributeFind(ld, s, "aeabi", TAG_ABI_VFP_ARGS, v) && v == 1 ? MODULE_FLOAT_HARD
                                                                              : MODULE_FLOAT_SOFT;
    }
    if (arm && (ld.hdr.flags & EF_ARM_ABI_FLOAT_HARD))
        return MODULE_FLOAT_HARD;
    if (arm && (ld.hdr.flags & EF_ARM_ABI_FLOAT_SOFT))
        return MODULE_FLOAT_SOFT;
    return MODULE_FLOAT_UNKNOWN;
}

// Small-data kind of a section: 1 (.sdata, .sbss), 2 (.sdata2, .sbss2), 0.
int sdaKind(const Load &ld, uint32_t idx)
{
    if (ld.sda == nullptr)
        return 0;
    const char *n = scnName(ld, idx);
    if (!strcmp(n, ".sdata") || !strcmp(n, ".sbss"))
        return 1;
    if (!strcmp(n, ".sdata2") || !strcmp(n, ".sbss2"))
        return 2;
    return 0;
}

// Which segment a load section goes to (SEG_NONE: not placed).
Seg segOf(const Load &ld, uint32_t idx)
{
    const ELF_SCN_HDR &s = ld.shdrs[idx];
    int kind = sdaKind(ld, idx);
    if (kind == 1)
        return SEG_SDA_K;
    if (kind == 2)
        return SEG_SDA2_K;
    if (s.type == SHT_PROGBITS) {
        if ((s.flags & (SHF_WRITE | SHF_ALLOC)) == (SHF_WRITE | SHF_ALLOC))
            return SEG_DATA_K;
        return SEG_TEXT_K;   // executable or read-only data
    }
    if (s.type == SHT_NOBITS && (s.flags & (SHF_WRITE | SHF_ALLOC)) == (SHF_WRITE | SHF_ALLOC))
        return SEG_BSS_K;
    return SEG_NONE;
}

// ---- module check ----------------------------------------------------------

bool endianIsOk(unsigned char encoding)
{
    const TGT_INFO *info = tgtInfoGet();
    if (info == nullptr) {
        dornLogErr("Cannot determine target endianness.\n");
        errnoSet(MODLOAD_ERR_BAD_FORMAT);
        return false;
    }
    if ((info->endian == TGT_ENDIAN_BIG && encoding == 2) ||
        (info->endian == TGT_ENDIAN_LITTLE && encoding == 1))
        return true;
    errnoSet(MODLOAD_ERR_BAD_FORMAT);
    return false;
}

// Says whether the 52 header bytes are an ELF module for the target; gives
// the swap flag.
bool moduleIsOk(const unsigned char *h, int *pSwap)
{
    if (h[0] != 0x7f || h[1] != 'E' || h[2] != 'L' || h[3] != 'F') {
        errnoSet(MODLOAD_ERR_BAD_FORMAT);
        return false;
    }
    unsigned char enc = h[5];
    int swap = 0;
    if (enc == 1)
        swap = hostIsBigEndian() ? 1 : 0;
    else if (enc == 2)
        swap = hostIsBigEndian() ? 0 : 1;
    else
        dornLogWarn("Unknown data encoding: %d\n", enc);
    *pSwap = swap;
    if (h[4] != 1) {   // 32-bit objects only
        errnoSet(MODLOAD_ERR_BAD_FORMAT);
        return false;
    }
    uint16_t machine = hostOrder16(reinterpret_cast<const char *>(h) + 18, swap);
    if (elfModuleVerify == nullptr) {
        errnoSet(ZPX_ERR_LOADER_NO_VERIFICATION_ROUTINE);
        return false;
    }
    if (!endianIsOk(enc))
        return false;
    // The CPU's own routine has the last word on the machine number. Through the pointer it also
    // tells whether the small-data areas are needed for this module.
    return elfModuleVerify(machine, swap, &sdaIsRequired) != 0;
}

// ---- headers --------------------------------------------------------------

bool headerRead(Load &ld)
{
    const char *p = ld.image;
    ElfHdr &h = ld.hdr;
    memcpy(h.ident, p, 16);
    int s = ld.swap;
    h.type = hostOrder16(p + 16, s);
    h.machine = hostOrder16(p + 18, s);
    h.version = hostOrder32(p + 20, s);
    h.entry = hostOrder32(p + 24, s);
    h.phoff = hostOrder32(p + 28, s);
    h.shoff = hostOrder32(p + 32, s);
    h.flags = hostOrder32(p + 36, s);
    h.ehsize = hostOrder16(p + 40, s);
    h.phentsize = hostOrder16(p + 42, s);
    h.phnum = hostOrder16(p + 44, s);
    h.shentsize = hostOrder16(p + 46, s);
    h.shnum = hostOrder16(p + 48, s);
    h.shstrndx = hostOrder16(p + 50, s);

    if (h.ehsize != 52)
        return badFormat("Incorrect ELF header size: %d\n", h.ehsize);
    // Type 1 is a relocatable object and 2 a linked executable. Shared objects and ELF core dumps
    // have other numbers and are refused.
    if (h.type != 1 && h.type != 2)
        return badFormat("Incorrect module type: %d\n", h.type);
    if (h.type == 2 && h.phnum == 0)
        return badFormat("No program header table in executable module.\n");
    if (h.phnum != 0 && h.phoff == 0)
        return badFormat("Null offset to program header table.\n");
    // The entry size is checked for executables alone, because a relocatable object normally has
    // no program headers and may give 0 here.
    if (h.type == 2 && h.phentsize != 32)
        return badFormat("Incorrect program header size: %d\n", h.phentsize);
    // sectionHeadersRead steps through the table in strides of 40 bytes and depends on this test.
    if (h.shentsize != 40)
        return badFormat("Incorrect section header size: %d\n", h.shentsize);
    if (h.shnum != 0 && h.shoff == 0)
        return badFormat("Null offset to section header table.\n");
    return true;
}

// Clearing the lowest set bit leaves zero for a power of two: 8 & 7 = 0, but 12 & 11 = 8. Zero
// passes as well; ELF uses both 0 and 1 for no alignment demand.
bool powerOfTwoOrZero(uint32_t a)
{
    return (a & (a - 1)) == 0;
}

bool programHeadersRead(Load &ld)
{
    const ElfHdr &h = ld.hdr;
    if (h.phnum == 0)
        return true;
    // Entries larger than 32 bytes are accepted and their tail is skipped by the stride; smaller
    // ones would make the eight words overlap the next entry.
    uint32_t entSize = h.phentsize != 0 ? h.phentsize : 32;
    if (entSize < 32 || !inImage(ld, h.phoff, uint64_t(h.phnum) * entSize))
        return badFormat("Program header table lies beyond the end of the file.\n");
    ld.phdrs.resize(h.phnum);
    for (uint32_t i = 0; i < h.phnum; i++) {
        const char *p = ld.image + h.phoff + uint64_t(i) * entSize;
        PrgHdr &ph = ld.phdrs[i];
        uint32_t *w = &ph.type;
        for (int k = 0; k < 8; k++)
            w[k] = hostOrder32(p + 4 * k, ld.swap);
        if (!powerOfTwoOrZero(ph.align))
            return badFormat("Program header %d has a wrong alignment value: %d\n", i, ph.align);
        // Only loadable segments (type 1) that carry file bytes are held against the image, as the
        // others are not copied from it.
        if (ph.type == 1 && ph.filesz != 0 && !inImage(ld, ph.offset, ph.filesz))
            return badFormat("Segment %d lies beyond the end of the file.\n", i);
    }
    return true;
}

bool sectionHeadersRead(Load &ld)
{
    const ElfHdr &h = ld.hdr;
    if (h.shnum == 0)
        return true;
    if (!inImage(ld, h.shoff, uint64_t(h.shnum) * 40))
        return badFormat("Section header table lies beyond the end of the file.\n");
    // All headers are converted before any is judged, because the link and info fields may name a
    // section that comes later in the table.
    ld.shdrs.resize(h.shnum);
    for (uint32_t i = 0; i < h.shnum; i++) {
        const char *p = ld.image + h.shoff + uint64_t(i) * 40;
        // The header is filled as ten consecutive 32-bit words from name on, so ELF_SCN_HDR has to
        // keep the field order of the file.
        uint32_t *w = &ld.shdrs[i].name;
        for (int k = 0; k < 10; k++)
            w[k] = hostOrder32(p + 4 * k, ld.swap);
    }
    if (h.shstrndx >= h.shnum)
        return badFormat("Section name table index %d is out of range.\n", h.shstrndx);
    // Entry 0 is the reserved null section of an ELF file and describes nothing, so the checks
    // start at 1.
    for (uint32_t i = 1; i < h.shnum; i++) {
        const ELF_SCN_HDR &s = ld.shdrs[i];
        if (!powerOfTwoOrZero(s.addralign))
            return badFormat("Section %d has a wrong alignment value: %d\n", i, s.addralign);
        // A no-bits section has a size but no bytes in the file, so its offset and size may well
        // point past the end without the file being damaged.
        bool hasFileData = s.type != SHT_NOBITS && s.type != 0;
        if (hasFileData && !inImage(ld, s.offset, s.size))
            return badFormat("Section %d lies beyond the end of the file.\n", i);
        switch (s.type) {
        case SHT_PROGBITS:
        case SHT_NOBITS:
            // Sections without the alloc flag, such as debugging information, take no memory on
            // the target and are left out of the layout.
            if (s.flags & SHF_ALLOC)
                ld.loadSections.push_back(i);
            break;
        case SHT_SYMTAB:
            // symTablesRead and symTablesProcess index the string table through this link without
            // testing it again.
            if (s.link >= h.shnum || ld.shdrs[s.link].type != SHT_STRTAB)
                return badFormat("Symbol table %d has no string table.\n", i);
            ld.symTableSections.push_back(i);
            break;
        case SHT_STRTAB:
            ld.strTableSections.push_back(i);
            break;
        case SHT_RELA:
        case SHT_REL:
            // A relocation section applies to a section of code or data:
            // one that names no section, or a table, would load as a success
            // with nothing relocated.  Those of sections that are not loaded
            // (debugging information) are passed over.
            if (s.info == 0 || s.info >= h.shnum || !holdsCodeOrData(ld.shdrs[s.info].type))
                return badFormat("Relocation section %d applies to section %d, which is not one "
                                 "of code or data.\n",
                                 i, s.info);
            // Placed code and data are what gets patched. The link is checked here because
            // relocate follows it to the symbol table and from there to the string table.
            if ((ld.shdrs[s.info].flags & SHF_ALLOC) && ld.shdrs[s.info].type == SHT_PROGBITS) {
                if (s.link >= h.shnum || ld.shdrs[s.link].type != SHT_SYMTAB)
                    return badFormat("Relocation section %d does not link a symbol table.\n", i);
                ld.relocSections.push_back(i);
            }
            break;
        case SHT_DYNSYM:
            dornLogWarn("Section type SHT_DYNSYM not supported.\n");
            break;
        default:
            break;
        }
    }
    // String tables must end with a NUL so names never run past them.
    for (uint32_t i : ld.strTableSections) {
        const ELF_SCN_HDR &s = ld.shdrs[i];
        // An empty table has no last byte to look at, so it passes here; symTablesProcess then
        // uses an empty name for its symbols.
        if (s.size != 0 && ld.image[s.offset + s.size - 1] != '\0')
            return badFormat("String table %d is not terminated.\n", i);
    }
    return true;
}

// ---- layout -----------------------------------------------------------------

void relocatableSizes(Load &ld)
{
    SEG_INFO *seg = ld.seg;
    uint32_t align[3];
    // The loop adds to these fields without clearing them, so seg must arrive with zero sizes.
    uint32_t *size[3] = {&seg->sizeText, &seg->sizeData, &seg->sizeBss};
    // The target's own alignment is the least that any part gets; max keeps it at 1 or more if the
    // target reports zero or less.
    uint32_t base = static_cast<uint32_t>(std::max(tgtMemAlignGet(), 1));
    align[0] = align[1] = align[2] = base;
    uint32_t firstDataAlign = 0, firstBssAlign = 0;
    bool haveData = false, haveBss = false;
    for (uint32_t idx : ld.loadSections) {
        const ELF_SCN_HDR &s = ld.shdrs[idx];
        Seg sg = segOf(ld, idx);
        if (sg == SEG_SDA_K || sg == SEG_SDA2_K) {
            // The size is rounded up to the section's own alignment: 10 bytes aligned to 8 count
            // as 16.
            uint32_t sz = s.size + loadAlignGet(s.addralign, s.size);
            bool bss = s.type == SHT_NOBITS;
            if (sg == SEG_SDA_K)
                (bss ? ld.sda->sbssSize : ld.sda->sdataSize) = sz;
            else
                (bss ? ld.sda->sbss2Size : ld.sda->sdata2Size) = sz;
            continue;
        }
        if (sg == SEG_NONE) {
            if (s.type == SHT_NOBITS)
                dornLogWarn("Section SHT_NOBITS ignored (wrong flags).\n");
            continue;
        }
        int k = sg == SEG_TEXT_K ? 0 : sg == SEG_DATA_K ? 1 : 2;
        *size[k] += loadAlignGet(s.addralign, *size[k]) + s.size;
        // The part as a whole needs the strictest alignment of its sections. Padding counted here
        // from zero equals the padding counted later from the real address only when the part
        // starts at a multiple of that alignment.
        if (s.addralign > align[k])
            align[k] = s.addralign;
        if (k == 1 && !haveData) {
            haveData = true;
            firstDataAlign = s.addralign;
        }
        if (k == 2 && !haveBss) {
            haveBss = true;
            firstBssAlign = s.addralign;
        }
    }
    // With no address given by the caller, the three parts lie back to back, and the gap before a
    // part is charged to the one in front. Example: 22 bytes of text before data aligned to 8 grow
    // to 24; 10 bytes of data then end at 34, and a bss aligned to 16 makes the data 24 bytes, so
    // the bss starts at 48.
    if (seg->addrText == LD_NO_ADDRESS && seg->addrData == LD_NO_ADDRESS &&
        seg->addrBss == LD_NO_ADDRESS) {
        // One block for the whole module: each part starts aligned.
        if (haveData)
            seg->sizeText += loadAlignGet(firstDataAlign, seg->sizeText);
        if (haveBss) {
            // Without data the bss follows the text directly, so the padding has to go to the text
            // instead.
            if (haveData)
                seg->sizeData += loadAlignGet(firstBssAlign, seg->sizeText + seg->sizeData);
            else
                seg->sizeText += loadAlignGet(firstBssAlign, seg->sizeText);
        }
    }
    // The flag fields carry the alignments into loadSegmentsAllocate, which manage calls next with
    // this same record.
    seg->flagsText = align[0];
    seg->flagsData = align[1];
    seg->flagsBss = align[2];
}

// For a linked module that has a section table. Nothing is moved: addresses come from the file,
// and no padding is worked out because the linker has already placed the sections.
void linkedSizesFromSections(Load &ld)
{
    SEG_INFO *seg = ld.seg;
    for (uint32_t idx : ld.loadSections) {
        const ELF_SCN_HDR &s = ld.shdrs[idx];
        Seg sg = segOf(ld, idx);
        if (sg == SEG_SDA_K || sg == SEG_SDA2_K) {
            bool bss = s.type == SHT_NOBITS;
            if (sg == SEG_SDA_K) {
                (bss ? ld.sda->sbssAddr : ld.sda->sdataAddr) = s.addr;
                (bss ? ld.sda->sbssSize : ld.sda->sdataSize) = s.size;
            } else {
                (bss ? ld.sda->sbss2Addr : ld.sda->sdata2Addr) = s.addr;
                (bss ? ld.sda->sbss2Size : ld.sda->sdata2Size) = s.size;
            }
            continue;
        }
        TGT_ADDR_T *addr;
        uint32_t *size;
        if (sg == SEG_TEXT_K) {
            addr = &seg->addrText;
            size = &seg->sizeText;
        } else if (sg == SEG_DATA_K) {
            addr = &seg->addrData;
            size = &seg->sizeData;
        } else if (sg == SEG_BSS_K) {
            addr = &seg->addrBss;
            size = &seg->sizeBss;
        } else {
            if (s.type == SHT_NOBITS)
                dornLogWarn("Section SHT_NOBITS ignored (wrong flags).\n");
            continue;
        }
        *size += s.size;
        // The first section of a part gives its address, unless the caller has passed one in.
        // Later sections only add to the size.
        if (*addr == LD_NO_ADDRESS)
            *addr = s.addr;
    }
}

void linkedSizesFromProgram(Load &ld)
{
    SEG_INFO *seg = ld.seg;
    for (size_t i = 0; i < ld.phdrs.size(); i++) {
        const PrgHdr &ph = ld.phdrs[i];
        if (ph.type != 1)
            continue;
        // Any executable segment counts as text, even when it is writable too, so this test has to
        // come before those on the read and write bits.
        if (ph.flags & PF_X) {
            seg->addrText = ph.vaddr;
            seg->sizeText = ph.memsz;
        } else if ((ph.flags & (PF_W | PF_R)) && ph.filesz == 0) {
            seg->addrBss = ph.vaddr;
            seg->sizeBss = ph.memsz;
        } else if (ph.flags & (PF_W | PF_R)) {
            seg->addrData = ph.vaddr;
            if (ph.filesz == ph.memsz) {
                seg->sizeData = ph.memsz;
            } else {
                // The bytes beyond the file's share form the bss. Example: a segment at 0x2000
                // with 0x100 bytes in the file and 0x180 in memory gives 0x100 bytes of data and a
                // bss of 0x80 bytes at 0x2100.
                seg->sizeData = ph.filesz;
                seg->addrBss = ph.vaddr + ph.filesz;
                seg->sizeBss = ph.memsz - ph.filesz;
            }
        } else {
            dornLogWarn("Segment %d is ignored.\n", static_cast<int>(i));
        }
    }
}

// ---- symbols ------------------------------------------------------------------

bool symTablesRead(Load &ld)
{
    for (uint32_t idx : ld.symTableSections) {
        const ELF_SCN_HDR &s = ld.shdrs[idx];
        if (s.entsize != 16)
            return badFormat("Incorrect symbol entry size: %d\n", s.entsize);
        uint32_t n = s.size / 16;
        std::vector<ELF_SYM_ENTRY> ents(n);
        std::vector<SYM_INFO> vals(n, SYM_INFO{0, 0});
        const ELF_SCN_HDR &strs = ld.shdrs[s.link];
        for (uint32_t i = 0; i < n; i++) {
            const char *p = ld.image + s.offset + uint64_t(i) * 16;
            ELF_SYM_ENTRY &e = ents[i];
            e.name = hostOrder32(p, ld.swap);
            e.value = hostOrder32(p + 4, ld.swap);
            e.size = hostOrder32(p + 8, ld.swap);
            e.info = static_cast<unsigned char>(p[12]);
            e.other = static_cast<unsigned char>(p[13]);
            e.shndx = hostOrder16(p + 14, ld.swap);
            if (e.name >= strs.size && !(e.name == 0 && strs.size == 0))
                return badFormat("Symbol %d has its name outside the string table.\n", i);
            // The reserved indexes for undefined, absolute and common symbols name no real
            // section. Any other index is used later to look up shdrs and scnAddr, so it must be
            // in range.
            if (e.shndx != 0 && e.shndx != ELF_SHN_ABS && e.shndx != ELF_SHN_COMMON &&
                e.shndx >= ld.shdrs.size())
                return badFormat("Symbol %d has a wrong section index: %d\n", i, e.shndx);
            if ((ld.flags & LOAD_CORE_FILE) == LOAD_CORE_FILE && ld.sda != nullptr) {
                const char *nm = ld.image + strs.offset + e.name;
                // The base symbols give the address by their own value, whereas the size symbols
                // name a place in target memory where the size is stored and has to be read. A
                // field that is already nonzero is kept, so the first match wins.
                ELF_SDA_INFO *sd = ld.sda;
                if (sd->sdaBaseAddr == 0 && !strcmp(nm, "SDA_BASE"))
                    sd->sdaBaseAddr = e.value;
                else if (sd->sda2BaseAddr == 0 && !strcmp(nm, "SDA2_BASE"))
                    sd->sda2BaseAddr = e.value;
                else if (sd->sdaSize == 0 && !strcmp(nm, "SDA_SIZE")) {
                    if (tgtMemReadInt(e.value, &sd->sdaSize) != 0) {
                        dornLogErr("Can't get SDA area size.\n");
                        return false;
                    }
                } else if (sd->sda2Size == 0 && !strcmp(nm, "SDA2_SIZE")) {
                    if (tgtMemReadInt(e.value, &sd->sda2Size) != 0) {
                        dornLogErr("Can't get SDA2 area size.\n");
                        return false;
                    }
                }
            }
        }
        if ((ld.flags & LOAD_CORE_FILE) == LOAD_CORE_FILE && ld.sda != nullptr) {
            // Kept in the process-wide variables so that modules loaded after the core start from
            // the same base addresses; manage copies them into each new record.
            sdaBaseAddr = ld.sda->sdaBaseAddr;
            sda2BaseAddr = ld.sda->sda2BaseAddr;
        }
        ld.symEntries.push_back(std::move(ents));
        ld.symValues.push_back(std::move(vals));
    }
    return true;
}

// Undefined and common symbols must be dealt with before this call, because shndx is used here as
// a plain index into the section headers.
SYM_TYPE symTypeGet(const Load &ld, const ELF_SYM_ENTRY &e)
{
    if (e.shndx == ELF_SHN_ABS)
        return SYM_ABS;
    const ELF_SCN_HDR &s = ld.shdrs[e.shndx];
    SYM_TYPE t = 0;
    int kind = sdaIsRequired ? sdaKind(ld, e.shndx) : 0;
    if (kind == 1)
        t |= SYM_SDA;
    else if (kind == 2)
        t |= SYM_SDA2;
    if (s.type == SHT_PROGBITS) {
        // The choice follows the placement made by segOf: read-only constants lie in the text part
        // and get the text type, except those of the second small-data area, which count as data.
        // A symbol in a section without the alloc flag gets no part at all.
        if ((s.flags & (SHF_ALLOC | SHF_EXEC)) == (SHF_ALLOC | SHF_EXEC))
            t |= SYM_TEXT;
        else if ((s.flags & (SHF_WRITE | SHF_ALLOC)) == (SHF_WRITE | SHF_ALLOC))
            t |= SYM_DATA;
        else if (!(s.flags & SHF_ALLOC))
            ;
        else
            t |= (kind == 2 && sdaIsRequired) ? SYM_DATA : SYM_TEXT;
    } else if (s.type == SHT_NOBITS) {
        if (s.flags & SHF_ALLOC)
            t |= SYM_BSS;
    } else {
        t = 0;
    }
    return t;
}

// Decides what enters the symbol table: only data objects (type 1) and functions (type 2),
// filtered by binding. Example: info 0x12 is binding 1, type 2, a global function. Symbols turned
// away here still get a value in symValues, so relocations can refer to them.
bool symIsVisible(int flags, const ELF_SYM_ENTRY &e)
{
    int type = e.info & 0xf, bind = e.info >> 4;
    if (type != 1 && type != 2)
        return false;
    if (bind == 0)
        return (flags & LOAD_LOCAL_SYMBOLS) != 0;
    if (bind == 1 || bind == 2)
        return (flags & LOAD_GLOBAL_SYMBOLS) != 0;
    return false;
}

// The lengths 17 and 16 cover the whole prefixes, so whatever follows them in the name is ignored.
bool isCompilerMarker(const char *n)
{
    return !strcmp(n, "gcc2_compiled.") || !strncmp(n, "___gnu_compiled_c", 17) ||
           !strncmp(n, "__gnu_compiled_c", 16);
}

// Gives each symbol its final address and type, stored under its own number for the relocator, and
// enters the visible ones into the symbol table. For a relocatable module it needs the section
// addresses set by relocatableWrite. Skipped entries keep the value 0 and type 0.
bool symTablesProcess(Load &ld, SYMTAB_ID symTbl, MODULE_ID module)
{
    bool fullyLinked = (ld.flags & LOAD_FULLY_LINKED) != 0;
    for (size_t t = 0; t < ld.symTableSections.size(); t++) {
        const ELF_SCN_HDR &strs = ld.shdrs[ld.shdrs[ld.symTableSections[t]].link];
        const char *strTab = ld.image + strs.offset;
        std::vector<ELF_SYM_ENTRY> &ents = ld.symEntries[t];
        std::vector<SYM_INFO> &vals = ld.symValues[t];
        for (size_t i = 0; i < ents.size(); i++) {
            const ELF_SYM_ENTRY &e = ents[i];
            const char *name = strs.size != 0 ? strTab + e.name : "";
            if (isCompilerMarker(name))
                continue;
            int bind = e.info >> 4, type = e.info & 0xf;
            if (e.shndx == ELF_SHN_COMMON) {
                // For a common symbol the ELF value field holds the required alignment, not an
                // address. The size is rounded up to it: 10 bytes aligned to 4 become 12.
                uint32_t size = e.size + loadAlignGet(e.value, e.size);
                TGT_ADDR_T value;
                SYM_TYPE st;
                if (loadCommonManage(size, name, symTbl, &value, &st, ld.flags, ld.seg,
                                     module->group) != OK)
                    return false;
                vals[i] = SYM_INFO{value, st};
                continue;
            }
            if (e.shndx == 0) {
                // A local symbol without type or section is the null entry that opens each ELF
                // symbol table, not a reference to resolve.
                if (bind == 0 && type == 0)
                    continue;
                TGT_ADDR_T value = 0;
                SYM_TYPE st = 0;
                // A missing symbol does not stop the load. Its name is noted for the module, its
                // value stays 0, and the relocations are still carried out.
                if (symFindByNameAndType(symTbl, name, &value, &st, SYM_GLOBAL, SYM_GLOBAL) != OK) {
                    value = 0;
                    st = 0;
                    loadUndefSymAdd(module, name);
                }
                vals[i] = SYM_INFO{value, st};
                continue;
            }
            TGT_ADDR_T base = 0;
            // In a relocatable object the value is an offset into the section: 0x10 in a section
            // placed at 0x2000 becomes 0x2010. Absolute symbols and those of a linked module
            // already hold the final address and get nothing added.
            if (!fullyLinked && e.shndx != ELF_SHN_ABS)
                base = ld.scnAddr[e.shndx];
            SYM_TYPE st = symTypeGet(ld, e);
            bool failed = false;
            if (symIsVisible(ld.flags, e)) {
                if (bind == 1 || bind == 2)
                    st |= SYM_GLOBAL;
                if (symAdd(symTbl, name, base + e.value, st, module->group) != OK) {
                    dornLogErr("Can't add '%s' to symbol table\n", name);
                    failed = true;
                }
            }
            vals[i] = SYM_INFO{base + e.value, st};
            if (failed)
                return false;
        }
    }
    return true;
}

// Walks the string tables name by name; the first known signature decides the builder, and without
// a match it is set to unknown. The walk depends on the closing NUL that sectionHeadersRead
// demands, as strcmp and strlen would otherwise leave the table.
void toolSignatureSearch(Load &ld)
{
    static const struct {
        const char *sig, *builder;
    } sigs[] = {{"gcc2_compiled.", "gnu"}, {"rovuzi", "rvcc"}};
    for (uint32_t idx : ld.strTableSections) {
        const ELF_SCN_HDR &s = ld.shdrs[idx];
        const char *p = ld.image + s.offset, *end = p + s.size;
        while (p < end) {
            for (auto &sg : sigs)
                if (!strcmp(p, sg.sig)) {
                    loadCoreBuilderSet(sg.builder);
                    return;
                }
            // The extra 1 steps over the NUL, so the walk moves on even at an empty name.
            p += strlen(p) + 1;
        }
    }
    loadCoreBuilderSet("unknown");
    dornLogWarn("Can't find compiler signature.\n");
}

// ---- small-data areas ------------------------------------------------------------

bool sdaCreate(Load &ld)
{
    TGT_PART_ID p1 = tgtMemPartCreate(ld.sda->sdaBaseAddr, ld.sda->sdaSize);
    if (p1 == 0) {
        dornLogErr("Can't create a memory partition for the SDA area.\n");
        return false;
    }
    TGT_PART_ID p2 = tgtMemPartCreate(ld.sda->sda2BaseAddr, ld.sda->sda2Size);
    if (p2 == 0) {
        dornLogErr("Can't create a memory partition for the SDA2 area.\n");
        return false;
    }
    // The ids are stored only when both partitions exist, so later loads do not see one area
    // without the other.
    sdaMemPartId = p1;
    sda2MemPartId = p2;
    return true;
}

// Each area gets a single block that holds the initialised section followed by the zeroed one.
// Example: with 16 bytes of .sdata, 8 of .sbss and a block at 0x5000, .sbss starts at 0x5010.
bool sdaAllocate(Load &ld)
{
    ELF_SDA_INFO *sd = ld.sda;
    TGT_ADDR_T block1 = 0;
    if (sd->sdataSize + sd->sbssSize != 0) {
        block1 = loadTargetPartAlloc(sd->sdaMemPartId, sd->sdataSize + sd->sbssSize, 0);
        if (block1 == 0) {
            dornLogErr("Can't allocate memory for SDA sections.\n");
            return false;
        }
        if (sd->sdataSize) {
            sd->sdataAddr = block1;
            sd->sdataAllocated = 1;
        }
        if (sd->sbssSize) {
            sd->sbssAddr = block1 + sd->sdataSize;
            // The allocated mark goes to the section that starts the block. With .sdata present,
            // .sbss lies inside the same block and must not be marked as a block of its own.
            if (!sd->sdataSize)
                sd->sbssAllocated = 1;
        }
    }
    if (sd->sdata2Size + sd->sbss2Size != 0) {
        TGT_ADDR_T b = loadTargetPartAlloc(sd->sda2MemPartId, sd->sdata2Size + sd->sbss2Size, block1);
        if (b == 0) {
            dornLogErr("Can't allocate memory for SDA2 sections.\n");
            return false;
        }
        if (sd->sdata2Size) {
            sd->sdata2Addr = b;
            sd->sdata2Allocated = 1;
        }
        if (sd->sbss2Size) {
            sd->sbss2Addr = b + sd->sdata2Size;
            if (!sd->sdata2Size)
                sd->sbss2Allocated = 1;
        }
    }
    return true;
}

// ---- download -----------------------------------------------------------------------

bool cacheOpen(TGT_ADDR_T a, uint32_t size)
{
    return a != LD_NO_ADDRESS && size != 0 && tgtMemCacheSet(a, size, TGT_CACHE_BUFFER, 0) == 0;
}

// Places each section, writes its bytes and notes its address in scnAddr. The caches are opened
// first so that the relocator's patches can still be made before anything is sent. On failure they
// stay open, and objElfFmtManage drops them.
bool relocatableWrite(Load &ld)
{
    SEG_INFO *seg = ld.seg;
    ld.textCached = cacheOpen(seg->addrText, seg->sizeText);
    ld.dataCached = cacheOpen(seg->addrData, seg->sizeData);
    if (ld.sda != nullptr) {
        ld.sdataCached = cacheOpen(ld.sda->sdataAddr, ld.sda->sdataSize);
        ld.sdata2Cached = cacheOpen(ld.sda->sdata2Addr, ld.sda->sdata2Size);
    }
    // Every section starts at address 0, so those that are passed over below have a defined entry
    // when symbols refer to them.
    ld.scnAddr.assign(ld.shdrs.size(), 0);
    TGT_ADDR_T cur[3] = {seg->addrText, seg->addrData, seg->addrBss};
    uint32_t done = 0;
    for (uint32_t idx : ld.loadSections) {
        const ELF_SCN_HDR &s = ld.shdrs[idx];
        Seg sg = segOf(ld, idx);
        TGT_ADDR_T addr;
        if (sg == SEG_SDA_K || sg == SEG_SDA2_K) {
            bool bss = s.type == SHT_NOBITS;
            TGT_ADDR_T area = sg == SEG_SDA_K ? (bss ? ld.sda->sbssAddr : ld.sda->sdataAddr)
                                              : (bss ? ld.sda->sbss2Addr : ld.sda->sdata2Addr);
            addr = area + loadAlignGet(s.addralign, area);
        } else if (sg == SEG_NONE) {
            if (s.type == SHT_NOBITS)
                dornLogWarn("Section SHT_NOBITS ignored (flags: %d).\n", static_cast<int>(s.flags));
            continue;
        } else {
            int k = sg == SEG_TEXT_K ? 0 : sg == SEG_DATA_K ? 1 : 2;
            // The next free address is moved up to the alignment: with cur at 0x100a and alignment
            // 8, the section goes to 0x1010 and the six bytes between are zeroed.
            addr = cur[k] + loadAlignGet(s.addralign, cur[k]);
            // Alignment gaps inside text and data hold zeros, not whatever
            // the memory held before.
            if (k != 2 && addr != cur[k]) {
                std::vector<char> zeros(addr - cur[k], 0);
                if (tgtMemWrite(zeros.data(), cur[k], addr - cur[k]) != 0)
                    return false;
            }
            // The bss position moves on as well, although nothing is written there; its sections
            // need separate addresses, and finish clears the area in one go.
            cur[k] = addr + s.size;
        }
        if (s.type == SHT_PROGBITS && s.size != 0) {
            if (tgtMemWrite(ld.image + s.offset, addr, s.size) != 0) {
                dornLogErr("Can't write section %s into target memory at 0x%x\n",
                           scnName(ld, idx), addr);
                return false;
            }
            done += s.size;
            // Reports the bytes written so far. Any answer but OK ends the load, which is how a
            // cancelled load stops between two sections.
            if (asyncLoadUpdate(3, done, 0) != OK)
                return false;
        }
        ld.scnAddr[idx] = addr;
    }
    return true;
}

// A linked module's parts go where the file says; each is judged before
// any is written, so that a module running past the end of memory is
// refused whole instead of leaving its first parts over what the memory
// held.
bool linkedFits(Load &ld)
{
    if (!ld.shdrs.empty()) {
        for (uint32_t idx : ld.loadSections) {
            const ELF_SCN_HDR &s = ld.shdrs[idx];
            if (s.type == SHT_PROGBITS && s.size != 0 && tgtMemWriteCheck(s.addr, s.size) != 0) {
                dornLogErr("Section %s at 0x%x does not fit in target memory\n", scnName(ld, idx),
                           s.addr);
                return false;
            }
        }
        return true;
    }
    // Without a section table the segments are judged by the same conditions that linkedWrite uses
    // to choose which ones it writes.
    for (const PrgHdr &ph : ld.phdrs)
        if (ph.type == 1 && ph.filesz != 0 && ph.memsz != 0 &&
            tgtMemWriteCheck(ph.vaddr, ph.filesz) != 0) {
            dornLogErr("Segment at 0x%x does not fit in target memory\n", ph.vaddr);
            return false;
        }
    return true;
}

// finish is not run for a linked module, so text that went through the cache must be sent to the
// target here, right after it is written. Data is written without opening a cache region.
bool linkedWrite(Load &ld)
{
    if (!linkedFits(ld))
        return false;
    if (!ld.shdrs.empty()) {
        for (uint32_t idx : ld.loadSections) {
            const ELF_SCN_HDR &s = ld.shdrs[idx];
            if (s.type != SHT_PROGBITS || s.size == 0)
                continue;
            const char *bytes = ld.image + s.offset;
            if ((s.flags & (SHF_ALLOC | SHF_EXEC)) == (SHF_ALLOC | SHF_EXEC)) {
                // Text the host cache cannot hold (larger than the cache,
                // say) is written to the target directly: skipping it would
                // report a module whose code never reached the target.
                bool cached = tgtMemCacheSet(s.addr, s.size, TGT_CACHE_BUFFER, 0) == 0;
                if (tgtMemWrite(bytes, s.addr, s.size) != 0 ||
                    (cached && tgtMemCacheSet(s.addr, s.size, TGT_CACHE_TEXT, 1) != 0))
                    return false;
            } else if (tgtMemWrite(bytes, s.addr, s.size) != 0) {
                return false;
            }
        }
        return true;
    }
    for (const PrgHdr &ph : ld.phdrs) {
        if (ph.type != 1 || ph.filesz == 0 || ph.memsz == 0)
            continue;
        bool text = (ph.flags & PF_X) != 0;
        // Only executable segments are worth the cache; the && keeps the region from being opened
        // for data, and the flag then decides whether there is something to send.
        bool cached = text && tgtMemCacheSet(ph.vaddr, ph.filesz, TGT_CACHE_BUFFER, 0) == 0;
        if (tgtMemWrite(ld.image + ph.offset, ph.vaddr, ph.filesz) != 0)
            return false;
        if (cached && tgtMemCacheSet(ph.vaddr, ph.filesz, TGT_CACHE_TEXT, 1) != 0)
            return false;
    }
    return true;
}

// A checksum mismatch gives a warning and the load goes on; only a failure to cache the text ends
// it.
bool coreText(TGT_ADDR_T addr, const char *bytes, uint32_t size)
{
    if (loadCoreFileCheck(addr, bytes, size) != 0)
        dornLogWarn("Core file checksums do not match.\n");
    return loadCoreTextCache(addr, bytes, size) == OK;
}

// Takes the place of linkedWrite when the module is the core file. Only executable sections or
// segments are handled, so the core's data is not touched here.
bool coreFileCache(Load &ld)
{
    if (!ld.shdrs.empty()) {
        for (uint32_t idx : ld.loadSections) {
            const ELF_SCN_HDR &s = ld.shdrs[idx];
            if (s.type == SHT_PROGBITS && (s.flags & (SHF_ALLOC | SHF_EXEC)) == (SHF_ALLOC | SHF_EXEC) &&
                !coreText(s.addr, ld.image + s.offset, s.size))
                return false;
        }
        return true;
    }
    for (const PrgHdr &ph : ld.phdrs)
        if (ph.type == 1 && (ph.flags & PF_X) && ph.filesz != 0 && ph.memsz != 0 &&
            !coreText(ph.vaddr, ld.image + ph.offset, std::min(ph.filesz, ld.seg->sizeText)))
            return false;
    return true;
}

bool finishFailed(const char *what, TGT_ADDR_T a, uint32_t n)
{
    dornLogErr("Can't %s target memory at 0x%x (%u bytes)\n", what, a, n);
    return false;
}

// Runs after relocate, because the cached text and data must hold their patched bytes before they
// are sent. The bss was never put in the cache and is cleared directly.
bool finish(Load &ld)
{
    SEG_INFO *seg = ld.seg;
    if (asyncLoadUpdate(3, seg->sizeText + seg->sizeData, 0) != OK)
        return false;
    if (seg->sizeBss != 0 && tgtMemSet(seg->addrBss, seg->sizeBss, 0) != 0)
        return finishFailed("clear the bss in", seg->addrBss, seg->sizeBss);
    if (ld.sda != nullptr) {
        if (ld.sda->sbssSize && tgtMemSet(ld.sda->sbssAddr, ld.sda->sbssSize, 0) != 0)
            return finishFailed("clear .sbss in", ld.sda->sbssAddr, ld.sda->sbssSize);
        if (ld.sda->sbss2Size && tgtMemSet(ld.sda->sbss2Addr, ld.sda->sbss2Size, 0) != 0)
            return finishFailed("clear .sbss2 in", ld.sda->sbss2Addr, ld.sda->sbss2Size);
    }
    if (ld.textCached) {
        if (tgtMemCacheSet(seg->addrText, seg->sizeText, TGT_CACHE_TEXT, 1) != 0)
            return finishFailed("send the text to", seg->addrText, seg->sizeText);
        ld.textCached = false;   // now the target's; the failure path must not drop it
    }
    // This is done whether or not the text was cached, since text written straight to memory needs
    // the instruction cache brought up to date too.
    if (seg->sizeText != 0 && tgtCacheTextUpdate(seg->addrText, seg->sizeText) != 0)
        return finishFailed("update the instruction cache of", seg->addrText, seg->sizeText);
    // The entries point at the flags in ld, so an area that has been sent is unmarked there, and
    // cachesDrop leaves it alone if a later one fails. Without small-data areas the flags are
    // false and the zero addresses are not used.
    struct {
        bool *flag;
        TGT_ADDR_T a;
        uint32_t n;
    } areas[3] = {{&ld.dataCached, seg->addrData, seg->sizeData},
                  {&ld.sdataCached, ld.sda ? ld.sda->sdataAddr : 0, ld.sda ? ld.sda->sdataSize : 0},
                  {&ld.sdata2Cached, ld.sda ? ld.sda->sdata2Addr : 0, ld.sda ? ld.sda->sdata2Size : 0}};
    for (auto &a : areas) {
        if (!*a.flag)
            continue;
        if (tgtMemCacheSet(a.a, a.n, TGT_CACHE_NONE, 1) != 0)
            return finishFailed("send the data to", a.a, a.n);
        *a.flag = false;
    }
    return true;
}

bool relocate(Load &ld, MODULE_ID module, SYMTAB_ID symTbl)
{
    if (elfRelSegRtn == nullptr) {
        dornLogErr("No relocation routine for the target CPU\n");
        errnoSet(ZPX_ERR_LOADER_NO_RELOCATION_ROUTINE);
        return false;
    }
    const char *scnNames = ld.image + ld.shdrs[ld.hdr.shstrndx].offset;
    for (uint32_t idx : ld.relocSections) {
        ELF_SCN_HDR &r = ld.shdrs[idx];
        // The position in symTableSections is also the position in symValues and symEntries.
        // Example: with symbol tables in sections 5 and 9, a link to 9 gives t = 1.
        size_t t = std::find(ld.symTableSections.begin(), ld.symTableSections.end(), r.link) -
                   ld.symTableSections.begin();
        if (t >= ld.symTableSections.size())
            return badFormat("Relocation section %d does not link a symbol table.\n", idx);
        char *strTab = ld.image + ld.shdrs[ld.shdrs[r.link].link].offset;
        // The relocator gets the raw relocation entries, still in file byte order, along with the
        // swap flag, and the address where the section to be patched was placed.
        if (elfRelSegRtn(module, ld.flags, ld.image + r.offset, ld.shdrs.data(), &r,
                         &ld.scnAddr[r.info], const_cast<char *>(scnNames), strTab,
                         ld.symValues[t].data(), ld.symEntries[t].data(), symTbl, ld.seg,
                         ld.swap) != OK) {
            // objElfFmtManage set the error code to 0 before the load, so a 0 here means that the
            // relocator gave no reason of its own.
            if (errnoGet() == 0)
                errnoSet(ZPX_ERR_LOADER_RELOCATION_ERROR);
            return false;
        }
    }
    return true;
}

// Closes what is still open without sending it. The calls differ from the sending ones in finish
// by the last argument, 0 instead of 1.
void cachesDrop(Load &ld)
{
    SEG_INFO *seg = ld.seg;
    if (ld.textCached)
        tgtMemCacheSet(seg->addrText, seg->sizeText, TGT_CACHE_NONE, 0);
    if (ld.dataCached)
        tgtMemCacheSet(seg->addrData, seg->sizeData, TGT_CACHE_NONE, 0);
    if (ld.sdataCached)
        tgtMemCacheSet(ld.sda->sdataAddr, ld.sda->sdataSize, TGT_CACHE_NONE, 0);
    if (ld.sdata2Cached)
        tgtMemCacheSet(ld.sda->sdata2Addr, ld.sda->sdata2Size, TGT_CACHE_NONE, 0);
}

// Runs one load in an order the steps depend on: headers, sizes, symbol tables, memory, section
// bytes, symbol values, relocation, then sending. Sizes must be known before memory is allocated,
// section addresses before symbols get values, and symbol values before the code is patched.
int manage(Load &ld, TGT_ADDR_T *pText, TGT_ADDR_T *pData, TGT_ADDR_T *pBss,
           SYMTAB_ID symTbl, MODULE_ID module)
{
    SEG_INFO *seg = ld.seg;
    int flags = ld.flags;
    bool fullyLinked = (flags & LOAD_FULLY_LINKED) != 0;
    bool core = (flags & LOAD_CORE_FILE) == LOAD_CORE_FILE;

    if (!headerRead(ld))
        return ERROR;
    if (fullyLinked && ld.hdr.type != 2) {
        dornLogErr("Module is not fully linked.\n");
        errnoSet(ZPX_ERR_LOADER_ILLEGAL_FLAGS_COMBINATION);
        return ERROR;
    }
    // A linked executable carries no relocations and its symbols are final
    // addresses: moved into the pool, its code would still reach the old
    // addresses and each symbol would get the pool's base added to an
    // address, shadowing the core's symbols of the same names (a `counter`
    // that then points into the task stacks).
    if (!fullyLinked && ld.hdr.type == 2) {
        dornLogErr("Module is fully linked: an executable cannot be moved; load a "
                   "relocatable object (gcc -c) instead.\n");
        errnoSet(ZPX_ERR_LOADER_ILLEGAL_FLAGS_COMBINATION);
        return ERROR;
    }
    if (sdaIsRequired) {
        ld.sda = static_cast<ELF_SDA_INFO *>(calloc(1, sizeof(ELF_SDA_INFO)));
        if (ld.sda == nullptr) {
            errnoSet(MODLOAD_ERR_NO_MEMORY);
            return ERROR;
        }
        // This marks an area as absent. A calloc'ed 0 would look like a real address to cacheOpen.
        ld.sda->sdataAddr = ld.sda->sbssAddr = LD_NO_ADDRESS;
        ld.sda->sdata2Addr = ld.sda->sbss2Addr = LD_NO_ADDRESS;
        ld.sda->sdaMemPartId = sdaMemPartId;
        ld.sda->sda2MemPartId = sda2MemPartId;
        ld.sda->sdaBaseAddr = sdaBaseAddr;
        ld.sda->sda2BaseAddr = sda2BaseAddr;
        // The pointer is shared with seg, which belongs to the caller and outlives ld, so the
        // record must not be freed when ld ends.
        seg->pSdaInfo = ld.sda;
    }
    if (!programHeadersRead(ld) || !sectionHeadersRead(ld))
        return ERROR;
    if (!fullyLinked && ld.shdrs.empty())
        return badFormat("Relocatable module without sections.\n");
    if (module != nullptr)
        module->floatAbi = floatAbiOf(ld);

    // The three pointers serve both ways: on entry they may ask for a fixed address, and near the
    // end they receive the address used. A null pointer leaves the choice open and gets nothing
    // back.
    seg->addrText = pText ? *pText : LD_NO_ADDRESS;
    seg->addrData = pData ? *pData : LD_NO_ADDRESS;
    seg->addrBss = pBss ? *pBss : LD_NO_ADDRESS;

    // The section table is preferred, as it tells the small-data areas apart; the segments serve
    // only for a linked file that has been stripped of its sections.
    if (fullyLinked && !ld.shdrs.empty())
        linkedSizesFromSections(ld);
    else if (fullyLinked)
        linkedSizesFromProgram(ld);
    else
        relocatableSizes(ld);

    if (!symTablesRead(ld))
        return ERROR;
    // The partitions lie at the addresses that symTablesRead has just found among the core's
    // symbols.
    if (core && ld.sda != nullptr && !sdaCreate(ld))
        return ERROR;
    if (core)
        toolSignatureSearch(ld);
    if (!fullyLinked && loadSegmentsAllocate(seg) != OK)
        return ERROR;
    if (!fullyLinked && ld.sda != nullptr && !sdaAllocate(ld))
        return ERROR;

    if (core) {
        if (!coreFileCache(ld))
            return ERROR;
    } else if (fullyLinked) {
        if (!linkedWrite(ld))
            return ERROR;
    } else if (!relocatableWrite(ld)) {
        return ERROR;
    }
    if (fullyLinked)
        ld.scnAddr.assign(ld.shdrs.size(), 0);

    dornDebug("processing in the symbol tables\n");
    // Comes after the writing, which fills scnAddr, and before relocate, which reads the values
    // worked out here.
    if (!symTablesProcess(ld, symTbl, module))
        return ERROR;
    if (!fullyLinked && !relocate(ld, module, symTbl))
        return ERROR;

    if (pText)
        *pText = seg->addrText;
    if (pData)
        *pData = seg->addrData;
    if (pBss)
        *pBss = seg->addrBss;
    if (flags & LOAD_FILE_OUTPUT) {
        // The relocated module goes to a file; the target keeps what it had.
        int rc = loadOutputToFile(module->name, seg);
        cachesDrop(ld);
        // With the flags cleared, objElfFmtManage does not drop the same regions a second time
        // when writing the file has failed.
        ld.textCached = ld.dataCached = ld.sdataCached = ld.sdata2Cached = false;
        return rc;
    }
    // A linked module was already sent by linkedWrite or handled as the core, so this last step is
    // for relocatable modules that are to be downloaded.
    if (!(flags & (LOAD_FULLY_LINKED | LOAD_NO_DOWNLOAD)) && !finish(ld))
        return ERROR;
    if (fullyLinked)
        return OK;
    // Protection comes last, since the text can no longer be written afterwards. If it fails, the
    // flag is cleared so that seg does not claim a protection that is not in place.
    if ((seg->flagsText & SEG_TEXT_PROTECT) && seg->sizeProtectText != 0) {
        if (tgtMemProtect(seg->addrText, seg->sizeProtectText, 1) != 0) {
            dornLogErr("Can't write-protect the text at 0x%x\n", seg->addrText);
            seg->flagsText &= ~SEG_TEXT_PROTECT;
            return ERROR;
        }
    }
    return OK;
}

}  // namespace

extern "C" {

// Must run before a module can be checked or loaded. It looks up the routines of the target CPU by
// name and keeps the relocator and the verifier; a missing relocator is reported only when a
// module needs it.
int objElfFmtInit(void)
{
    void *rtns[3] = {nullptr, nullptr, nullptr};
    RELOC_LINK table[3] = {{tgtSegRelocatorRtnNameGet(), &rtns[0]},
                           {tgtModuleVerifyRtnNameGet(), &rtns[1]},
                           {tgtRelocInitRtnNameGet(), &rtns[2]}};
    if (loadRelocLink(table, 3) != OK)
        return ERROR;
    elfRelSegRtn = reinterpret_cast<ELF_SEG_RELOC_RTN>(rtns[0]);
    elfModuleVerify = reinterpret_cast<ELF_MODULE_VERIFY_RTN>(rtns[1]);
    // The CPU's set-up routine is optional and is called once here, after the two others have been
    // stored.
    if (rtns[2] != nullptr)
        reinterpret_cast<ELF_RELOC_INIT_RTN>(rtns[2])();
    return OK;
}

// Two results are kept apart: ERROR means that the 52 header bytes could not be read, and *pIsMine
// is then left as it was; OK with *pIsMine at 0 means a file of another kind. The read starts at
// the current file position and moves it.
int objElfFmtCheck(int fd, int *pIsMine)
{
    unsigned char h[52];
    size_t got = 0;
    // read may return fewer bytes than asked for, so it is repeated until the header is full, the
    // file ends or an error occurs.
    while (got < sizeof h) {
        ssize_t n = read(fd, h + got, sizeof h - got);
        if (n <= 0)
            break;
        got += static_cast<size_t>(n);
    }
    if (got < sizeof h)
        return ERROR;
    int swap = 0;
    *pIsMine = moduleIsOk(h, &swap) ? 1 : 0;
    return OK;
}

int objElfFmtManage(char *image, int loadFlags, TGT_ADDR_T *pText, TGT_ADDR_T *pData,
                    TGT_ADDR_T *pBss, SYMTAB_ID symTbl, MODULE_ID module, SEG_INFO *seg)
{
    Load ld;
    ld.image = image;
    ld.size = loadImageSizeGet();
    ld.flags = loadFlags;
    ld.seg = seg;
    if (ld.size == 0)
        ld.size = SIZE_MAX / 2;   // called outside the library: no size known

    if (loadFlagsCheck(loadFlags, pText, pData, pBss) != 0) {
        dornLogErr("Illegal combination of flags\n");
        errnoSet(ZPX_ERR_LOADER_ILLEGAL_FLAGS_COMBINATION);
        return ERROR;
    }
    // The size is tested first, so moduleIsOk does not look at a header that is not fully there.
    // It sets its own error code, while the short image needs one set here.
    if (ld.size < 52 || !moduleIsOk(reinterpret_cast<unsigned char *>(image), &ld.swap)) {
        if (ld.size < 52)
            errnoSet(MODLOAD_ERR_BAD_FORMAT);
        const char *fam = tgtCpuFamilyNameGet();
        dornLogErr("This is not an elf module for the %s architecture.\n", fam ? fam : "target");
        return ERROR;
    }
    // Clears codes left from earlier calls. From here on 0 means that no step has given a reason,
    // and a general code can be filled in without hiding a precise one.
    errnoSet(0);
    int rc = manage(ld, pText, pData, pBss, symTbl, module);
    if (rc != OK) {
        if (errnoGet() == 0)
            errnoSet(MODLOAD_ERR_BAD_FORMAT);
        // A load that was cancelled on request still returns ERROR, but it is not reported as
        // trouble.
        if (errnoGet() != ZPX_ERR_LOADER_LOAD_CANCELED)
            dornLogErr("Unrecoverable trouble while loading object module.\n");
        // Regions not yet sent are thrown away, so the bytes of a failed module that are still in
        // the cache do not reach the target.
        cachesDrop(ld);
        return ERROR;
    }
    return OK;
}

}  // extern "C"
