// The COFF loader: ARM and i960 modules. The file and section headers and
// the symbol table are converted to host order (the longer i960 entries
// through the relocator's header hook), the sections are placed into the
// text, data and bss segments by their flags, written through the host
// cache, and relocated section by section by the CPU's relocator.
#include "objcoff.h"
#include "objcoffIo.h"

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

using fmtio::corrupt;
using fmtio::inside;
using fmtio::rd16;
using fmtio::rd32;

namespace {

COFF_SEG_RELOC_RTN coffRelSegRtn = nullptr;
COFF_MODULE_VERIFY_RTN coffModuleVerify = nullptr;
COFF_FIELD_SET_RTN headersMgmtRtn = nullptr;
COFF_SYM_HOOK_RTN symMgmtRtn = nullptr;
const char dllI960FieldSet[] = "i960CoffFieldSet";
const char dllI960BalTest[] = "i960CoffBalTest";

enum Class { CLS_NONE = -1, CLS_TEXT = 0, CLS_DATA = 1, CLS_BSS = 2 };

struct Load : fmtio::LoadBase {
    // File header.
    uint16_t magic = 0, nscns = 0, opthdr = 0, fflags = 0;
    uint32_t symptr = 0, nsyms = 0;
    // Optional header.
    bool hasOpt = false;
    uint32_t tsize = 0, textStart = 0, optExtra = 0;
    std::vector<COFF_SCN> scns;
    std::vector<TGT_ADDR_T> scnAddr;
    std::vector<COFF_SYM> syms;          // [0]: count holder, then one per entry
    std::vector<COFF_SYM_INFO> values;   // [0]: count holder, then one per entry
    const char *strTab = nullptr;
    uint32_t strSize = 0;
};

bool moduleIsOk(const char *head, int *pSwap)
{
    if (coffModuleVerify == nullptr) {
        errnoSet(ZPX_ERR_LOADER_NO_VERIFICATION_ROUTINE);
        return false;
    }
    uint16_t magic;
    memcpy(&magic, head, 2);
    return coffModuleVerify(magic, pSwap) != 0;
}

Class classOf(const COFF_SCN &s)
{
    if (s.flags & COFF_STYP_TEXT)
        return CLS_TEXT;
    if (s.flags & COFF_STYP_DATA)
        return CLS_DATA;
    if (s.flags & COFF_STYP_BSS)
        return CLS_BSS;
    return CLS_NONE;
}

bool silentlyPassed(const COFF_SCN &s)
{
    return (s.flags & (COFF_STYP_DSECT | COFF_STYP_INFO)) != 0;
}

uint32_t relocEntrySize()
{
    return headersMgmtRtn != nullptr ? COFF_RELOC_SIZE_I960 : COFF_RELOC_SIZE_ARM;
}

bool headersRead(Load &ld)
{
    const char *p = ld.image;
    if (ld.size < COFF_FILHDR_SIZE)
        return corrupt("COFF file header is cut short (%u bytes).\n", unsigned(ld.size));
    ld.magic = rd16(p, ld.swap);
    ld.nscns = rd16(p + 2, ld.swap);
    ld.symptr = rd32(p + 8, ld.swap);
    ld.nsyms = rd32(p + 12, ld.swap);
    ld.opthdr = rd16(p + 16, ld.swap);
    ld.fflags = rd16(p + 18, ld.swap);
    if (ld.opthdr != 0) {
        if (ld.opthdr < COFF_AOUTHDR_SIZE || !inside(COFF_FILHDR_SIZE, ld.opthdr, ld.size))
            return corrupt("COFF optional header of %u bytes does not fit the file.\n", ld.opthdr);
        const char *o = p + COFF_FILHDR_SIZE;
        ld.hasOpt = true;
        ld.tsize = rd32(o + 4, ld.swap);
        ld.textStart = rd32(o + 20, ld.swap);
        if (headersMgmtRtn != nullptr && ld.opthdr >= COFF_AOUTHDR_SIZE + 4) {
            headersMgmtRtn(1, &ld.optExtra, p + 48);
            ld.optExtra = fmtio::fix32(ld.optExtra, ld.swap);
        }
    }
    uint32_t hdrSize = headersMgmtRtn != nullptr ? COFF_SCNHDR_SIZE + 4 : COFF_SCNHDR_SIZE;
    uint64_t at = COFF_FILHDR_SIZE + uint64_t(ld.opthdr);
    if (!inside(at, uint64_t(ld.nscns) * hdrSize, ld.size))
        return corrupt("COFF section headers (%u of them) run past the file.\n", ld.nscns);
    ld.scns.resize(ld.nscns);
    uint32_t align = static_cast<uint32_t>(std::max(tgtMemAlignGet(), 1));
    for (uint32_t i = 0; i < ld.nscns; i++) {
        const char *h = p + at + uint64_t(i) * hdrSize;
        COFF_SCN &s = ld.scns[i];
        memcpy(s.name, h, 8);
        uint32_t *w = &s.paddr;
        for (int k = 0; k < 6; k++)
            w[k] = rd32(h + 8 + 4 * k, ld.swap);
        s.nreloc = rd16(h + 32, ld.swap);
        s.nlnno = rd16(h + 34, ld.swap);
        s.flags = rd32(h + 36, ld.swap);
        s.align = align;
        if (headersMgmtRtn != nullptr) {
            headersMgmtRtn(2, &s.align, h + 40);
            s.align = fmtio::fix32(s.align, ld.swap);
        }
        if (s.align != 0 && (s.align & (s.align - 1)) != 0)
            return corrupt("Section %u has a wrong alignment value: %u\n", i + 1, s.align);
        Class c = classOf(s);
        if (c != CLS_NONE && c != CLS_BSS && s.scnptr != 0 && !inside(s.scnptr, s.size, ld.size))
            return corrupt("Contents of section %u run past the file (offset %u).\n", i + 1,
                           s.scnptr);
        // Relocations of a section that gets no bytes in the target (bss,
        // or no class) would be passed over and the load reported sound.
        if (s.nreloc != 0 && (c == CLS_BSS || (c == CLS_NONE && !silentlyPassed(s))))
            return corrupt("Section %u has relocations but is neither code nor data.\n", i + 1);
        if (s.nreloc != 0 &&
            !inside(s.relptr, uint64_t(s.nreloc) * relocEntrySize(), ld.size))
            return corrupt("Relocations of section %u run past the file (offset %u).\n", i + 1,
                           s.relptr);
    }
    return true;
}

std::string scnName(const COFF_SCN &s)
{
    return std::string(s.name, strnlen(s.name, 8));
}

void segSizes(Load &ld)
{
    SEG_INFO *seg = ld.seg;
    uint32_t align = static_cast<uint32_t>(std::max(tgtMemAlignGet(), 1));
    uint32_t *sizes[3] = {&seg->sizeText, &seg->sizeData, &seg->sizeBss};
    uint32_t *aligns[3] = {&seg->flagsText, &seg->flagsData, &seg->flagsBss};
    uint32_t first[3] = {0, 0, 0};
    for (int k = 0; k < 3; k++) {
        *sizes[k] = 0;
        *aligns[k] = align;
    }
    for (uint32_t i = 0; i < ld.scns.size(); i++) {
        const COFF_SCN &s = ld.scns[i];
        Class c = classOf(s);
        if (c == CLS_NONE) {
            if (!silentlyPassed(s))
                dornLogWarn("Ignored section %d (%s)\n", i + 1, scnName(s).c_str());
            continue;
        }
        if (s.size == 0)
            continue;
        *sizes[c] += loadAlignGet(s.align, *sizes[c]) + s.size;
        *aligns[c] = std::max(*aligns[c], s.align);
        if (first[c] == 0)
            first[c] = std::max(s.align, 1u);
    }
    if (seg->addrText == LD_NO_ADDRESS && seg->addrData == LD_NO_ADDRESS &&
        seg->addrBss == LD_NO_ADDRESS) {
        if (seg->sizeData != 0)
            seg->sizeText += loadAlignGet(first[CLS_DATA], seg->sizeText);
        if (seg->sizeBss != 0)
            seg->sizeData += loadAlignGet(first[CLS_BSS], seg->sizeText + seg->sizeData);
    }
}

// A fully linked module: sizes and missing addresses from its sections.
void linkedSizes(Load &ld)
{
    SEG_INFO *seg = ld.seg;
    uint32_t *sizes[3] = {&seg->sizeText, &seg->sizeData, &seg->sizeBss};
    TGT_ADDR_T *addrs[3] = {&seg->addrText, &seg->addrData, &seg->addrBss};
    for (int k = 0; k < 3; k++)
        *sizes[k] = 0;
    for (const COFF_SCN &s : ld.scns) {
        Class c = classOf(s);
        if (c == CLS_NONE)
            continue;
        *sizes[c] += s.size;
        if (*addrs[c] == LD_NO_ADDRESS)
            *addrs[c] = s.paddr;
    }
}

bool symTabRead(Load &ld)
{
    bool hook = headersMgmtRtn != nullptr;
    uint32_t entSize = hook ? COFF_SYMENT_SIZE + 6 : COFF_SYMENT_SIZE;
    if (!inside(ld.symptr, uint64_t(ld.nsyms) * entSize, ld.size))
        return corrupt("COFF symbol table (%u entries) runs past the file.\n", ld.nsyms);
    try {
        ld.syms.assign(ld.nsyms + 1, COFF_SYM{});
        ld.values.assign(ld.nsyms + 1, COFF_SYM_INFO{});
    } catch (...) {
        errnoSet(MODLOAD_ERR_NO_MEMORY);
        return false;
    }
    ld.syms[0].value = ld.nsyms;
    ld.values[0].value = ld.nsyms;
    uint64_t strAt = ld.symptr + uint64_t(ld.nsyms) * entSize;
    if (strAt + 4 <= ld.size) {
        ld.strTab = ld.image + strAt;
        ld.strSize = rd32(ld.strTab, ld.swap);
        if (ld.strSize < 4 || !inside(strAt, ld.strSize, ld.size))
            return corrupt("COFF string table size %u runs past the file.\n", ld.strSize);
    }
    const char *p = ld.image + ld.symptr;
    for (uint32_t i = 1; i <= ld.nsyms; i++, p += entSize) {
        COFF_SYM &s = ld.syms[i];
        memcpy(s.n.name, p, 8);
        if (s.n.ref.zeroes == 0)
            s.n.ref.offset = rd32(p + 4, ld.swap);
        s.value = rd32(p + 8, ld.swap);
        s.scnum = static_cast<int16_t>(rd16(p + 12, ld.swap));
        s.flags = ld.fflags;
        if (hook) {
            headersMgmtRtn(3, &s.flags, p + 14);
            s.flags = fmtio::fix16(s.flags, ld.swap);
            headersMgmtRtn(4, &s.type, p + 16);
            s.type = fmtio::fix32(s.type, ld.swap);
            s.sclass = static_cast<uint8_t>(p[20]);
            s.numaux = static_cast<uint8_t>(p[21]);
            headersMgmtRtn(5, s.extra, p + 22);
        } else {
            s.type = static_cast<uint32_t>(static_cast<int16_t>(rd16(p + 14, ld.swap)));
            s.sclass = static_cast<uint8_t>(p[16]);
            s.numaux = static_cast<uint8_t>(p[17]);
        }
    }
    return true;
}

// The name of a (primary) entry, or null when it points outside the strings.
const char *symName(const Load &ld, const COFF_SYM &s, char inlineBuf[9])
{
    if (s.n.ref.zeroes != 0) {
        memcpy(inlineBuf, s.n.name, 8);
        inlineBuf[8] = '\0';
        return inlineBuf;
    }
    uint32_t off = s.n.ref.offset;
    if (ld.strTab == nullptr || off < 4 || off >= ld.strSize ||
        memchr(ld.strTab + off, '\0', ld.strSize - off) == nullptr)
        return nullptr;
    return ld.strTab + off;
}

bool relocatableWrite(Load &ld)
{
    SEG_INFO *seg = ld.seg;
    ld.caches.open(seg);
    ld.scnAddr.assign(ld.scns.size(), 0);
    TGT_ADDR_T cur[3] = {seg->addrText, seg->addrData, seg->addrBss};
    uint32_t done = 0;
    for (uint32_t i = 0; i < ld.scns.size(); i++) {
        const COFF_SCN &s = ld.scns[i];
        Class c = classOf(s);
        if (s.size == 0 || c == CLS_NONE)
            continue;
        TGT_ADDR_T addr = cur[c] + loadAlignGet(s.align, cur[c]);
        // Alignment gaps inside text and data hold zeros, not old memory.
        if (c != CLS_BSS && addr != cur[c]) {
            std::vector<char> zeros(addr - cur[c], 0);
            if (tgtMemWrite(zeros.data(), cur[c], addr - cur[c]) != 0)
                return false;
        }
        cur[c] = addr + s.size;
        ld.scnAddr[i] = addr;
        if (c != CLS_BSS && s.scnptr != 0) {
            if (tgtMemWrite(ld.image + s.scnptr, addr, s.size) != 0) {
                dornLogErr("Can't write section %s into target memory at 0x%x\n",
                           scnName(s).c_str(), addr);
                return false;
            }
            done += s.size;
            if (asyncLoadUpdate(3, done, 0) != OK)
                return false;
        }
    }
    return true;
}

bool coreFileCache(Load &ld)
{
    SEG_INFO *seg = ld.seg;
    if (!ld.hasOpt && !ld.scns.empty() && ld.scns[0].scnptr != 0 &&
        inside(ld.scns[0].scnptr, seg->sizeText, ld.size) &&
        loadCoreFileCheck(seg->addrText, ld.image + ld.scns[0].scnptr, seg->sizeText) != 0)
        dornLogWarn("Core file checksums do not match.\n");
    for (const COFF_SCN &s : ld.scns) {
        if (ld.hasOpt && s.paddr == ld.textStart && s.scnptr != 0 &&
            inside(s.scnptr, ld.tsize, ld.size) &&
            loadCoreFileCheck(s.paddr, ld.image + s.scnptr, ld.tsize) != 0)
            dornLogWarn("Core file checksums do not match.\n");
        if (classOf(s) == CLS_TEXT && s.scnptr != 0 && s.size != 0 &&
            loadCoreTextCache(s.paddr, ld.image + s.scnptr, s.size) != OK)
            return false;
    }
    return true;
}

// A linked module's sections go where the file says; all are judged
// before the first is written, so that one running past the end of memory
// refuses the module whole instead of leaving the others written.
bool linkedFits(Load &ld)
{
    for (const COFF_SCN &s : ld.scns) {
        Class c = classOf(s);
        if ((c == CLS_TEXT || c == CLS_DATA) && s.scnptr != 0 && s.size != 0 &&
            tgtMemWriteCheck(s.paddr, s.size) != 0) {
            dornLogErr("Section at 0x%x does not fit in target memory\n", s.paddr);
            return false;
        }
    }
    return true;
}

bool linkedWrite(Load &ld)
{
    if (!linkedFits(ld))
        return false;
    for (const COFF_SCN &s : ld.scns) {
        Class c = classOf(s);
        if (c == CLS_NONE || s.scnptr == 0 || s.size == 0)
            continue;
        if (c == CLS_TEXT) {
            bool cached = tgtMemCacheSet(s.paddr, s.size, TGT_CACHE_BUFFER, 0) == 0;
            if (tgtMemWrite(ld.image + s.scnptr, s.paddr, s.size) != 0)
                return false;
            if (cached && tgtMemCacheSet(s.paddr, s.size, TGT_CACHE_TEXT, 1) != 0)
                return false;
        } else if (c == CLS_DATA && tgtMemWrite(ld.image + s.scnptr, s.paddr, s.size) != 0) {
            return false;
        }
    }
    return true;
}

bool isGlobalClass(uint8_t c)
{
    return c == COFF_C_EXT || c == COFF_C_LEAFEXT || c == COFF_C_THUMBEXT ||
           c == COFF_C_THUMBEXTFUNC;
}

bool symTabProcess(Load &ld, SYMTAB_ID symTbl, MODULE_ID module)
{
    bool linked = (ld.flags & LOAD_FULLY_LINKED) != 0;
    bool thumb = tgtCpuThumbEnabled() != 0;
    for (uint32_t i = 1; i <= ld.nsyms; i += 1 + ld.syms[i].numaux) {
        COFF_SYM &s = ld.syms[i];
        if (s.scnum == -2)
            continue;
        char buf[9];
        const char *name = symName(ld, s, buf);
        if (name == nullptr)
            return corrupt("Symbol %u has no name in the string table (offset %u).\n", i - 1,
                           s.n.ref.offset);
        if (fmtio::isCompilerMarker(name))
            continue;
        if (s.sclass == COFF_C_EXT && s.scnum == 0) {
            TGT_ADDR_T value = 0;
            SYM_TYPE type = 0;
            if (s.value != 0) {
                if (loadCommonManage(s.value, name, symTbl, &value, &type, ld.flags, ld.seg,
                                     module->group) != OK)
                    return false;
            } else if (symFindByNameAndType(symTbl, name, &value, &type, SYM_GLOBAL,
                                            SYM_GLOBAL) != OK) {
                value = 0;
                type = 0;
                loadUndefSymAdd(module, name);
            }
            ld.values[i] = {value, type};
            continue;
        }
        TGT_ADDR_T base = 0;
        SYM_TYPE type;
        const COFF_SCN *scn = nullptr;
        if (s.scnum == -1) {
            type = SYM_ABS;
        } else if (s.scnum == 0) {
            dornLogWarn("Symbol %s from section of type STYP_REG. Ignored.\n", name);
            continue;
        } else {
            if (s.scnum < 0 || static_cast<uint32_t>(s.scnum) > ld.scns.size())
                return corrupt("Symbol %u refers to section %u, beyond the section table.\n",
                               i - 1, static_cast<uint16_t>(s.scnum));
            scn = &ld.scns[s.scnum - 1];
            if (!linked)
                base = ld.scnAddr[s.scnum - 1] - scn->vaddr;
            Class c = classOf(*scn);
            if (scn->flags == 0) {
                dornLogWarn("Symbol %s from section of type STYP_REG. Ignored.\n", name);
                continue;
            }
            if (c == CLS_NONE) {
                if (!silentlyPassed(*scn))
                    dornLogWarn("Unknown symbol type for symbol %s\n", name);
                continue;
            }
            type = c == CLS_TEXT ? SYM_TEXT : c == CLS_DATA ? SYM_DATA : SYM_BSS;
        }
        bool thumbFunc = thumb && scn != nullptr && classOf(*scn) == CLS_TEXT &&
                         (s.sclass == COFF_C_THUMBEXTFUNC || s.sclass == COFF_C_THUMBSTATFUNC);
        bool global = isGlobalClass(s.sclass);
        if (global)
            type |= SYM_GLOBAL;
        if (global ? (ld.flags & LOAD_GLOBAL_SYMBOLS) : (ld.flags & LOAD_LOCAL_SYMBOLS)) {
            if (symMgmtRtn != nullptr)
                symMgmtRtn(&s, &type);
            if (thumbFunc)
                type |= SYM_THUMB;
            if (symAdd(symTbl, name, base + s.value, type, module->group) != OK) {
                dornLogErr("Can't add '%s' to symbol table\n", name);
                return false;
            }
        } else if (thumbFunc) {
            type |= SYM_THUMB;
        }
        // Relocations against a Thumb routine produce Thumb addresses.
        ld.values[i] = {(base + s.value) | (thumbFunc ? 1u : 0u), type};
    }
    return true;
}

bool relocate(Load &ld, SYMTAB_ID symTbl)
{
    if (coffRelSegRtn == nullptr) {
        dornLogErr("No relocation routine for the target CPU\n");
        errnoSet(ZPX_ERR_LOADER_NO_RELOCATION_ROUTINE);
        return false;
    }
    for (uint32_t i = 0; i < ld.scns.size(); i++) {
        COFF_SCN &s = ld.scns[i];
        if (s.flags == 0 || (s.flags & (COFF_STYP_DSECT | COFF_STYP_INFO | COFF_STYP_PAD)))
            continue;
        // A section that was not placed has nothing in target memory to patch.
        if (ld.scnAddr[i] == 0)
            continue;
        errnoSet(0);
        if (coffRelSegRtn(ld.flags, const_cast<char *>(ld.image) + s.relptr, &s, &ld.scnAddr[i],
                          ld.values.data() + 1, ld.syms.data() + 1, ld.seg, symTbl,
                          ld.swap) != OK) {
            if (errnoGet() == 0)
                errnoSet(ZPX_ERR_LOADER_RELOCATION_ERROR);
            return false;
        }
    }
    return true;
}

int manage(Load &ld, TGT_ADDR_T *pText, TGT_ADDR_T *pData, TGT_ADDR_T *pBss, SYMTAB_ID symTbl,
           MODULE_ID module)
{
    SEG_INFO *seg = ld.seg;
    bool linked = (ld.flags & LOAD_FULLY_LINKED) != 0;
    bool core = (ld.flags & LOAD_CORE_FILE) == LOAD_CORE_FILE;
    if (!headersRead(ld))
        return ERROR;
    seg->addrText = pText ? *pText : LD_NO_ADDRESS;
    seg->addrData = pData ? *pData : LD_NO_ADDRESS;
    seg->addrBss = pBss ? *pBss : LD_NO_ADDRESS;
    segSizes(ld);
    if (!symTabRead(ld))
        return ERROR;
    if (core)
        fmtio::signatureSearch(ld.strTab, ld.strSize);
    if (linked)
        linkedSizes(ld);
    if (!fmtio::segmentsFit(seg))
        return ERROR;
    if (!linked && loadSegmentsAllocate(seg) != OK)
        return ERROR;
    if (core) {
        if (!coreFileCache(ld))
            return ERROR;
    } else if (linked) {
        if (!linkedWrite(ld))
            return ERROR;
    } else if (!relocatableWrite(ld)) {
        return ERROR;
    }
    if (linked)
        ld.scnAddr.assign(ld.scns.size(), 0);
    dornDebug("processing in the symbol table\n");
    if (!symTabProcess(ld, symTbl, module))
        return ERROR;
    if (!linked && !relocate(ld, symTbl))
        return ERROR;
    if (pText)
        *pText = seg->addrText;
    if (pData)
        *pData = seg->addrData;
    if (pBss)
        *pBss = seg->addrBss;
    if (ld.flags & LOAD_FILE_OUTPUT)
        return loadOutputToFile(module->name, seg);
    if (linked)
        return OK;
    if (asyncLoadUpdate(3, seg->sizeText + seg->sizeData, 0) != OK || !ld.caches.finish())
        return ERROR;
    return fmtio::textProtect(seg) ? OK : ERROR;
}

}  // namespace

extern "C" {

int objCoffFmtInit(void)
{
    void *fieldSet = nullptr, *balTest = nullptr;
    if (fmtio::relocatorBind(coffRelSegRtn, coffModuleVerify,
                             {{dllI960FieldSet, &fieldSet}, {dllI960BalTest, &balTest}}) != OK)
        return ERROR;
    headersMgmtRtn = reinterpret_cast<COFF_FIELD_SET_RTN>(fieldSet);
    symMgmtRtn = reinterpret_cast<COFF_SYM_HOOK_RTN>(balTest);
    return OK;
}

int objCoffFmtCheck(int fd, int *pIsMine)
{
    return fmtio::checkEntry(fd, pIsMine, 2, moduleIsOk);
}

int objCoffFmtManage(char *image, int loadFlags, TGT_ADDR_T *pText, TGT_ADDR_T *pData,
                     TGT_ADDR_T *pBss, SYMTAB_ID symTbl, MODULE_ID module, SEG_INFO *seg)
{
    Load ld;
    ld.start(image, loadFlags, seg);
    return fmtio::manageFrame(
        loadFlags, pText, pData, pBss, "a coff", MODLOAD_ERR_BAD_FORMAT, ld.caches,
        [&] { return ld.size >= 2 && moduleIsOk(image, &ld.swap); },
        [&] { return manage(ld, pText, pData, pBss, symTbl, module); });
}

}  // extern "C"
