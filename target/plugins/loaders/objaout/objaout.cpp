// The a.out loader: 0407 modules (text, data and bss, no sections) for the
// SPARC, 680x0 and x86 targets. Text and data are written through the host
// cache, the module's symbols are added, and the relocator runs once over
// the text relocations and once over the data relocations.
#include "objaout.h"
#include "objcoffIo.h"

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

using fmtio::rd32;

namespace {

AOUT_SEG_RELOC_RTN aoutRelSegRtn = nullptr;
AOUT_MODULE_VERIFY_RTN aoutModuleVerify = nullptr;

struct Load : fmtio::LoadBase {
    AOUT_HDR hdr{};
    uint32_t nSyms = 0;
    std::vector<AOUT_SYM> syms;
    std::vector<TGT_ADDR_T> values;   // [0]: count, then one per symbol
    const char *strTab = nullptr;
    uint32_t strSize = 0;
};

// Answers the swap flag and machine type of a module whose first word is
// `w` as the host reads it; false when it is no 0407 module.
bool magicDecode(uint32_t w, int *pSwap, uint32_t *pMachine)
{
    if ((w & 0xFFFF) == AOUT_MAGIC || (w >> 16) == AOUT_MAGIC) {
        *pSwap = 0;
    } else if ((w & 0xFFFF) == 0x0701 || (w >> 16) == 0x0701) {
        *pSwap = 1;
        w = __builtin_bswap32(w);
    } else {
        errnoSet(MODLOAD_ERR_BAD_FORMAT);
        return false;
    }
    *pMachine = (w >> 16) & 0xFF;
    return true;
}

bool moduleIsOk(const char *head, int *pSwap)
{
    uint32_t w, machine;
    memcpy(&w, head, 4);
    if (!magicDecode(w, pSwap, &machine))
        return false;
    if (aoutModuleVerify == nullptr)
        return false;
    return aoutModuleVerify(machine, *pSwap) != 0;
}

bool headerRead(Load &ld)
{
    if (ld.size < AOUT_HDR_SIZE)
        return fmtio::corrupt("a.out header is cut short (%u bytes).\n", unsigned(ld.size));
    uint32_t *w = &ld.hdr.magic;
    for (int i = 0; i < 8; i++)
        w[i] = rd32(ld.image + 4 * i, ld.swap);
    const AOUT_HDR &h = ld.hdr;
    uint64_t end = uint64_t(AOUT_HDR_SIZE) + h.text + h.data + h.trsize + h.drsize + h.syms;
    if (end > ld.size)
        return fmtio::corrupt("a.out header gives %u bytes of contents, the file has %u.\n",
                              unsigned(end > 0xFFFFFFFFu ? 0xFFFFFFFFu : end),
                              unsigned(ld.size));
    if (h.syms % AOUT_SYM_SIZE != 0)
        return fmtio::corrupt("a.out symbol table size %u is not a multiple of 12.\n", h.syms);
    ld.nSyms = h.syms / AOUT_SYM_SIZE;
    // The string table, when there is one, follows the symbols.
    if (end + 4 <= ld.size) {
        ld.strTab = ld.image + end;
        ld.strSize = rd32(ld.strTab, ld.swap);
        if (ld.strSize < 4 || !fmtio::inside(end, ld.strSize, ld.size))
            return fmtio::corrupt("a.out string table size %u runs past the file.\n", ld.strSize);
    }
    return true;
}

const char *textOf(const Load &ld) { return ld.image + AOUT_HDR_SIZE; }
const char *dataOf(const Load &ld) { return textOf(ld) + ld.hdr.text; }
const char *trelOf(const Load &ld) { return dataOf(ld) + ld.hdr.data; }
const char *drelOf(const Load &ld) { return trelOf(ld) + ld.hdr.trsize; }
const char *symsOf(const Load &ld) { return drelOf(ld) + ld.hdr.drsize; }

bool symTabRead(Load &ld)
{
    try {
        ld.syms.resize(ld.nSyms);
        ld.values.assign(ld.nSyms + 1, 0);
    } catch (...) {
        errnoSet(MODLOAD_ERR_NO_MEMORY);
        return false;
    }
    ld.values[0] = ld.nSyms;
    const char *p = symsOf(ld);
    for (uint32_t i = 0; i < ld.nSyms; i++, p += AOUT_SYM_SIZE) {
        AOUT_SYM &s = ld.syms[i];
        s.strx = rd32(p, ld.swap);
        s.type = static_cast<unsigned char>(p[4]);
        s.other = static_cast<unsigned char>(p[5]);
        s.desc = fmtio::rd16(p + 6, ld.swap);
        s.value = rd32(p + 8, ld.swap);
        if (!(s.type & AOUT_N_STAB) &&
            (s.strx < 4 || s.strx >= ld.strSize ||
             memchr(ld.strTab + s.strx, '\0', ld.strSize - s.strx) == nullptr))
            return fmtio::corrupt("a.out symbol %u has no name in the string table (offset %u).\n",
                                  i, s.strx);
    }
    return true;
}

const char *symName(const Load &ld, const AOUT_SYM &s)
{
    if (s.strx < 4 || s.strx >= ld.strSize)
        return "";
    return ld.strTab + s.strx;
}

// The addresses of a fully linked module loaded without any, from the
// symbols the linker defines at the ends of the segments.
bool linkedAddrsFromSymbols(Load &ld)
{
    TGT_ADDR_T etext = 0, edata = 0, end = 0;
    for (const AOUT_SYM &s : ld.syms) {
        if (s.type & AOUT_N_STAB)
            continue;
        const char *n = symName(ld, s);
        if (strcmp(n, "_etext") == 0)
            etext = s.value;
        else if (strcmp(n, "_edata") == 0)
            edata = s.value;
        else if (strcmp(n, "_end") == 0)
            end = s.value;
    }
    if (etext == 0 || edata == 0 || end == 0) {
        dornLogErr("Can't get segment addresses\n");
        errnoSet(ZPX_ERR_LOADER_CANT_GET_SEGMENT_ADDRESSES);
        return false;
    }
    ld.seg->addrText = etext - ld.hdr.text;
    ld.seg->addrData = edata - ld.hdr.data;
    ld.seg->addrBss = end - ld.hdr.bss;
    return true;
}

void segSizes(Load &ld)
{
    SEG_INFO *seg = ld.seg;
    seg->sizeText = ld.hdr.text;
    seg->sizeData = ld.hdr.data;
    seg->sizeBss = ld.hdr.bss;
    if (ld.flags & LOAD_FULLY_LINKED)
        return;
    uint32_t align = static_cast<uint32_t>(tgtMemAlignGet());
    seg->flagsText = seg->flagsData = seg->flagsBss = align;
    if (seg->addrText == LD_NO_ADDRESS && seg->addrData == LD_NO_ADDRESS &&
        seg->addrBss == LD_NO_ADDRESS) {
        if (seg->sizeData != 0)
            seg->sizeText += loadAlignGet(align, seg->sizeText);
        if (seg->sizeBss != 0)
            seg->sizeData += loadAlignGet(align, seg->sizeText + seg->sizeData);
    }
}

bool download(Load &ld, bool core)
{
    SEG_INFO *seg = ld.seg;
    const AOUT_HDR &h = ld.hdr;
    if (core) {
        if (h.text == 0)
            return true;
        if (loadCoreFileCheck(seg->addrText, textOf(ld), h.text) != 0)
            dornLogWarn("Core file checksums do not match.\n");
        return loadCoreTextCache(seg->addrText, textOf(ld), h.text) == OK;
    }
    // Text, data and the cleared bss are judged before any is written, so
    // that a module running past the end of memory is refused whole.
    const struct {
        const char *what;
        TGT_ADDR_T addr;
        uint32_t size;
    } parts[] = {{"text", seg->addrText, seg->sizeText},
                 {"data", seg->addrData, seg->sizeData},
                 {"bss", seg->addrBss, seg->sizeBss}};
    for (const auto &p : parts)
        if (p.size != 0 && tgtMemWriteCheck(p.addr, p.size) != 0) {
            dornLogErr("The %s at 0x%x does not fit in target memory\n", p.what, p.addr);
            return false;
        }
    ld.caches.open(seg);
    // The padding behind text and data holds zeros, not old memory.
    std::vector<char> zeros(std::max(seg->sizeText - std::min(seg->sizeText, h.text),
                                     seg->sizeData - std::min(seg->sizeData, h.data)) + 1,
                            0);
    if (h.text != 0 && tgtMemWrite(textOf(ld), seg->addrText, h.text) != 0) {
        dornLogErr("Can't write the text into target memory at 0x%x\n", seg->addrText);
        return false;
    }
    if (seg->sizeText > h.text &&
        tgtMemWrite(zeros.data(), seg->addrText + h.text, seg->sizeText - h.text) != 0)
        return false;
    if (h.data != 0 && tgtMemWrite(dataOf(ld), seg->addrData, h.data) != 0) {
        dornLogErr("Can't write the data into target memory at 0x%x\n", seg->addrData);
        return false;
    }
    if (seg->sizeData > h.data &&
        tgtMemWrite(zeros.data(), seg->addrData + h.data, seg->sizeData - h.data) != 0)
        return false;
    return true;
}

bool symTabProcess(Load &ld, SYMTAB_ID symTbl, MODULE_ID module)
{
    SEG_INFO *seg = ld.seg;
    bool linked = (ld.flags & LOAD_FULLY_LINKED) != 0;
    for (uint32_t i = 0; i < ld.nSyms; i++) {
        AOUT_SYM &s = ld.syms[i];
        if (s.type & AOUT_N_STAB)
            continue;
        const char *name = symName(ld, s);
        if (fmtio::isCompilerMarker(name))
            continue;
        unsigned kind = s.type & AOUT_N_TYPE;
        if (kind == AOUT_N_UNDF) {
            TGT_ADDR_T value = 0;
            SYM_TYPE type = 0;
            if (s.value != 0) {
                if (loadCommonManage(s.value, name, symTbl, &value, &type, ld.flags, seg,
                                     module->group) != OK)
                    return false;
            } else if (symFindByNameAndType(symTbl, name, &value, &type, SYM_GLOBAL,
                                            SYM_GLOBAL) != OK) {
                value = 0;
                loadUndefSymAdd(module, name);
            }
            ld.values[i + 1] = value;
            continue;
        }
        bool ext = (s.type & AOUT_N_EXT) != 0;
        if (ext ? !(ld.flags & LOAD_GLOBAL_SYMBOLS) : !(ld.flags & LOAD_LOCAL_SYMBOLS))
            continue;
        TGT_ADDR_T base;
        SYM_TYPE type;
        switch (kind) {
        case AOUT_N_ABS:
        case 0x14:
            base = 0;
            type = SYM_ABS;
            break;
        case AOUT_N_DATA:
        case 0x18:
            base = seg->addrData - ld.hdr.text;
            type = SYM_DATA;
            break;
        case AOUT_N_BSS:
        case 0x1a:
            base = seg->addrBss - ld.hdr.text - ld.hdr.data;
            type = SYM_BSS;
            break;
        default:
            if (kind != AOUT_N_TEXT && kind != 0x16)
                dornLogWarn("Unknown symbol type. Added as text\n");
            base = seg->addrText;
            type = SYM_TEXT;
            break;
        }
        if (linked)
            base = 0;
        if (ext)
            type |= SYM_GLOBAL;
        if (symAdd(symTbl, name, base + s.value, type, module->group) != OK) {
            dornLogErr("Can't add '%s' to symbol table\n", name);
            return false;
        }
    }
    return true;
}

bool relocate(Load &ld)
{
    dornDebug("relocating\n");
    if (aoutRelSegRtn == nullptr) {
        dornLogErr("No relocation routine for the target CPU\n");
        errnoSet(ZPX_ERR_LOADER_NO_RELOCATION_ROUTINE);
        return false;
    }
    // The relocator finds the bases of data and bss values from the file's
    // own text and data sizes (the values count from the start of the text,
    // before any padding the layout added).
    SEG_INFO fileSeg = *ld.seg;
    fileSeg.sizeText = ld.hdr.text;
    fileSeg.sizeData = ld.hdr.data;
    fileSeg.sizeBss = ld.hdr.bss;
    TGT_ADDR_T *values = ld.values.data() + 1;
    errnoSet(0);
    if (ld.hdr.trsize != 0 &&
        aoutRelSegRtn(ld.hdr.trsize, &fileSeg, ld.seg->addrText, values,
                      const_cast<char *>(trelOf(ld)), ld.swap) != OK)
        return false;
    if (ld.hdr.drsize != 0 &&
        aoutRelSegRtn(ld.hdr.drsize, &fileSeg, ld.seg->addrData, values,
                      const_cast<char *>(drelOf(ld)), ld.swap) != OK)
        return false;
    return true;
}

int manage(Load &ld, TGT_ADDR_T *pText, TGT_ADDR_T *pData, TGT_ADDR_T *pBss, SYMTAB_ID symTbl,
           MODULE_ID module)
{
    SEG_INFO *seg = ld.seg;
    bool linked = (ld.flags & LOAD_FULLY_LINKED) != 0;
    bool core = (ld.flags & LOAD_CORE_FILE) == LOAD_CORE_FILE;
    if (!headerRead(ld))
        return ERROR;
    if (core)
        fmtio::signatureSearch(ld.strTab, ld.strSize);
    seg->addrText = pText ? *pText : LD_NO_ADDRESS;
    seg->addrData = pData ? *pData : LD_NO_ADDRESS;
    seg->addrBss = pBss ? *pBss : LD_NO_ADDRESS;
    segSizes(ld);
    if (!fmtio::segmentsFit(seg) || !symTabRead(ld))
        return ERROR;
    if (linked && seg->addrText == LD_NO_ADDRESS && seg->addrData == LD_NO_ADDRESS &&
        seg->addrBss == LD_NO_ADDRESS && !linkedAddrsFromSymbols(ld))
        return ERROR;
    if (!linked && loadSegmentsAllocate(seg) != OK)
        return ERROR;
    if (!download(ld, core))
        return ERROR;
    dornDebug("processing in the symbol table\n");
    if (!symTabProcess(ld, symTbl, module))
        return ERROR;
    if (!linked && !relocate(ld))
        return ERROR;
    dornDebug("filling load addresses\n");
    if (pText)
        *pText = seg->addrText;
    if (pData)
        *pData = seg->addrData;
    if (pBss)
        *pBss = seg->addrBss;
    if (ld.flags & LOAD_FILE_OUTPUT)
        return loadOutputToFile(module->name, seg);
    if (asyncLoadUpdate(3, seg->sizeText + seg->sizeData, 0) != OK)
        return ERROR;
    if (!core) {
        dornDebug("segments to target\n");
        ld.caches.seg = seg;
        if (!ld.caches.finish())
            return ERROR;
    }
    return linked || fmtio::textProtect(seg) ? OK : ERROR;
}

}  // namespace

extern "C" {

int objAoutFmtInit(void) { return fmtio::relocatorBind(aoutRelSegRtn, aoutModuleVerify); }

int objAoutFmtCheck(int fd, int *pIsMine)
{
    return fmtio::checkEntry(fd, pIsMine, 4, moduleIsOk);
}

int objAoutFmtManage(char *image, int loadFlags, TGT_ADDR_T *pText, TGT_ADDR_T *pData,
                     TGT_ADDR_T *pBss, SYMTAB_ID symTbl, MODULE_ID module, SEG_INFO *seg)
{
    Load ld;
    ld.start(image, loadFlags, seg);
    return fmtio::manageFrame(
        loadFlags, pText, pData, pBss, "an a.out", ZPX_ERR_LOADER_OBJ_MODULE_NOT_APPROPRIATE,
        ld.caches, [&] { return ld.size >= 4 && moduleIsOk(image, &ld.swap); },
        [&] { return manage(ld, pText, pData, pBss, symTbl, module); });
}

}  // extern "C"
