// The SOM loader: HP PA-RISC modules. Subspaces are placed into the text
// ($LIT$, $CODE$ and the long-branch stubs behind each code subspace), the
// data ($DATA$) and the bss ($BSS$); the module's symbols are added with
// their argument-relocation bits, and the whole fixup stream goes to the
// HP-PA relocator in one call.
#include "objsom.h"
#include "objcoffIo.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

using fmtio::corrupt;
using fmtio::inside;
using fmtio::rd32;

namespace {

SOM_SEG_RELOC_RTN somRelSegRtn = nullptr;
SOM_MODULE_VERIFY_RTN somModuleVerify = nullptr;
SOM_SIZE_EXTRA_RTN subspaceSizeExtraRtn = nullptr;
const char subspaceSizeExtraName[] = "relsompaSubspaceSizeExtra";

enum LoadType { LT_NONE = 0, LT_TEXT = 1, LT_DATA = 2, LT_BSS = 3 };

struct Load : fmtio::LoadBase {
    uint32_t hdr[32] = {};
    uint16_t systemId = 0, magic = 0;
    std::vector<const char *> spaceNames;
    std::vector<SOM_SUBSPACE> subs;
    std::vector<SOM_SYMBOL> syms;
    std::vector<SOM_PLACE> place;
    std::vector<uint32_t> offsets;   // relocatable layout: offset in its segment
    const SOM_SYMBOL *global = nullptr;
};

bool moduleIsOk(const char *head, int *pSwap)
{
    if (somModuleVerify == nullptr) {
        errnoSet(ZPX_ERR_LOADER_NO_VERIFICATION_ROUTINE);
        return false;
    }
    uint16_t id;
    memcpy(&id, head, 2);
    return somModuleVerify(id, pSwap) != 0;
}

bool loadable(const SOM_SUBSPACE &s) { return (s.flags & SOM_SUBSPACE_LOADABLE) != 0; }

// A name in a string area of the file; null when it is not inside.
const char *nameAt(const Load &ld, uint32_t area, uint32_t areaSize, uint32_t off)
{
    if (!inside(area, areaSize, ld.size) || off >= areaSize)
        return nullptr;
    const char *p = ld.image + area + off;
    return memchr(p, '\0', areaSize - off) != nullptr ? p : nullptr;
}

bool headerRead(Load &ld)
{
    if (ld.size < SOM_HDR_SIZE)
        return corrupt("SOM header is cut short (%u bytes).\n", unsigned(ld.size));
    for (int i = 0; i < 32; i++)
        ld.hdr[i] = rd32(ld.image + 4 * i, ld.swap);
    ld.systemId = static_cast<uint16_t>(ld.hdr[0] >> 16);
    ld.magic = static_cast<uint16_t>(ld.hdr[0]);
    if (ld.magic != 0x106 && ld.magic != 0x107 && ld.magic != 0x108) {
        dornLogErr("ldSomFmtManage: bad magic 0x%04x\n", ld.magic);
        errnoSet(ZPX_ERR_LOADER_OBJ_MODULE_NOT_APPROPRIATE);
        return false;
    }
    return true;
}

bool dictionariesRead(Load &ld)
{
    const uint32_t *h = ld.hdr;
    uint32_t spLoc = h[11], spCount = h[12], subLoc = h[13], subCount = h[14];
    uint32_t spStr = h[17], spStrSize = h[18], symLoc = h[23], symCount = h[24];
    uint32_t fixTotal = h[26], symStr = h[27], symStrSize = h[28];
    if (!inside(spLoc, uint64_t(spCount) * SOM_SPACE_SIZE, ld.size))
        return corrupt("SOM space dictionary (%u records) runs past the file.\n", spCount);
    if (!inside(subLoc, uint64_t(subCount) * SOM_SUBSPACE_SIZE, ld.size))
        return corrupt("SOM subspace dictionary (%u records) runs past the file.\n", subCount);
    if (!inside(symLoc, uint64_t(symCount) * SOM_SYMBOL_SIZE, ld.size))
        return corrupt("SOM symbol dictionary (%u records) runs past the file.\n", symCount);
    if (fixTotal != 0 && !inside(h[25], fixTotal, ld.size))
        return corrupt("SOM fixup requests (%u bytes) run past the file.\n", fixTotal);
    try {
        ld.spaceNames.resize(spCount);
        ld.subs.resize(subCount);
        ld.syms.resize(symCount);
        ld.place.assign(std::max<uint32_t>(subCount, 1), SOM_PLACE{0, LT_NONE});
        ld.offsets.assign(subCount, 0);
    } catch (...) {
        dornLogErr("calloc failed\n");
        errnoSet(MODLOAD_ERR_NO_MEMORY);
        return false;
    }
    for (uint32_t i = 0; i < spCount; i++) {
        uint32_t off = rd32(ld.image + spLoc + i * SOM_SPACE_SIZE, ld.swap);
        ld.spaceNames[i] = nameAt(ld, spStr, spStrSize, off);
        if (ld.spaceNames[i] == nullptr)
            return corrupt("SOM space %u has no name in the space strings (offset %u).\n", i, off);
    }
    for (uint32_t i = 0; i < subCount; i++) {
        const char *p = ld.image + subLoc + i * SOM_SUBSPACE_SIZE;
        SOM_SUBSPACE &s = ld.subs[i];
        s.spaceIndex = static_cast<int32_t>(rd32(p, ld.swap));
        s.flags = rd32(p + 4, ld.swap);
        s.fileLoc = rd32(p + 8, ld.swap);
        s.initLength = rd32(p + 12, ld.swap);
        s.start = rd32(p + 16, ld.swap);
        s.length = rd32(p + 20, ld.swap);
        s.alignment = rd32(p + 24, ld.swap) & 0xFFFF;
        uint32_t nameOff = rd32(p + 28, ld.swap);
        s.fixupIndex = rd32(p + 32, ld.swap);
        s.fixupCount = rd32(p + 36, ld.swap);
        s.name = nameAt(ld, spStr, spStrSize, nameOff);
        if (s.name == nullptr)
            return corrupt("SOM subspace %u has no name in the space strings (offset %u).\n", i,
                           nameOff);
        if (s.spaceIndex != -1 &&
            (s.spaceIndex < 0 || static_cast<uint32_t>(s.spaceIndex) >= spCount))
            return corrupt("SOM subspace %u names space %u, beyond the space dictionary.\n", i,
                           static_cast<uint32_t>(s.spaceIndex));
        s.spaceName = s.spaceIndex == -1 ? "" : ld.spaceNames[s.spaceIndex];
        if (s.alignment != 0 && (s.alignment & (s.alignment - 1)) != 0)
            return corrupt("SOM subspace %u has a wrong alignment value: %u\n", i, s.alignment);
        if (s.fixupCount != 0 && !inside(s.fixupIndex, s.fixupCount, fixTotal))
            return corrupt("Fixup requests of SOM subspace %u run past the fixup area.\n", i, 0);
        if (loadable(s) && s.initLength != 0 && !inside(s.fileLoc, s.initLength, ld.size))
            return corrupt("Initial data of SOM subspace %u runs past the file (offset %u).\n",
                           i, s.fileLoc);
    }
    for (uint32_t i = 0; i < symCount; i++) {
        const char *p = ld.image + symLoc + i * SOM_SYMBOL_SIZE;
        SOM_SYMBOL &s = ld.syms[i];
        s.flags = rd32(p, ld.swap);
        uint32_t nameOff = rd32(p + 4, ld.swap);
        uint32_t qualOff = rd32(p + 8, ld.swap);
        s.subspace = rd32(p + 12, ld.swap);
        s.value = rd32(p + 16, ld.swap);
        s.name = nameAt(ld, symStr, symStrSize, nameOff);
        if (s.name == nullptr)
            return corrupt("SOM symbol %u has no name in the symbol strings (offset %u).\n", i,
                           nameOff);
        s.qualifier = qualOff != 0 ? nameAt(ld, symStr, symStrSize, qualOff) : nullptr;
    }
    return true;
}

// A fully linked module keeps the addresses of its subspaces.
void linkedLayout(Load &ld)
{
    SEG_INFO *seg = ld.seg;
    seg->addrText = seg->addrData = seg->addrBss = 0;
    seg->sizeText = seg->sizeData = seg->sizeBss = 0;
    TGT_ADDR_T *addrs[4] = {nullptr, &seg->addrText, &seg->addrData, &seg->addrBss};
    uint32_t *sizes[4] = {nullptr, &seg->sizeText, &seg->sizeData, &seg->sizeBss};
    for (uint32_t i = 0; i < ld.subs.size(); i++) {
        const SOM_SUBSPACE &s = ld.subs[i];
        if (!loadable(s) || s.spaceIndex == -1)
            continue;
        ld.place[i].addr = s.start;
        LoadType t = LT_NONE;
        if (strcmp(s.spaceName, "$TEXT$") == 0)
            t = LT_TEXT;
        else if (strcmp(s.spaceName, "$PRIVATE$") == 0)
            t = strcmp(s.name, "$BSS$") == 0 || strcmp(s.name, "$SHORTBSS$") == 0 ? LT_BSS
                                                                                 : LT_DATA;
        ld.place[i].loadType = t;
        if (t != LT_NONE) {
            if (*addrs[t] == 0 || s.start < *addrs[t])
                *addrs[t] = s.start;
            *sizes[t] += s.length;
        }
        dornDebug("\tsubspace %d loadType %d addr 0x%08x len 0x%08x %s %s\n", i, t, s.start,
                  s.length, s.name, s.spaceName);
    }
}

uint32_t alignUp(uint32_t v, uint32_t a) { return v + loadAlignGet(a, v); }

// A relocatable module: offsets of the subspaces in their segments.
void relocLayout(Load &ld, SYMTAB_ID symTbl)
{
    SEG_INFO *seg = ld.seg;
    struct Pass {
        const char *name;
        LoadType type;
        uint32_t *size;
    } passes[] = {{"$LIT$", LT_TEXT, &seg->sizeText},
                  {"$CODE$", LT_TEXT, &seg->sizeText},
                  {"$DATA$", LT_DATA, &seg->sizeData},
                  {"$BSS$", LT_BSS, &seg->sizeBss}};
    seg->sizeText = seg->sizeData = seg->sizeBss = 0;
    const unsigned char *fixups =
        ld.hdr[26] != 0 ? reinterpret_cast<const unsigned char *>(ld.image + ld.hdr[25]) : nullptr;
    for (const Pass &p : passes) {
        for (uint32_t i = 0; i < ld.subs.size(); i++) {
            const SOM_SUBSPACE &s = ld.subs[i];
            if (!loadable(s) || strcmp(s.name, p.name) != 0)
                continue;
            ld.offsets[i] = alignUp(*p.size, s.alignment);
            ld.place[i].loadType = p.type;
            *p.size = ld.offsets[i] + s.length;
            if (p.type == LT_TEXT && strcmp(p.name, "$CODE$") == 0 &&
                subspaceSizeExtraRtn != nullptr && fixups != nullptr && s.fixupCount != 0) {
                uint32_t extra = subspaceSizeExtraRtn(fixups, &s, ld.syms.data(),
                                                      static_cast<uint32_t>(ld.syms.size()),
                                                      symTbl);
                // The stubs begin at the subspace's end rounded up to its
                // alignment: keep that gap inside the text too.
                if (extra != 0)
                    *p.size = alignUp(*p.size, s.alignment) + extra;
            }
        }
    }
    for (uint32_t i = 0; i < ld.subs.size(); i++)
        if (loadable(ld.subs[i]))
            dornDebug("\tsubspace %d loadType %d offset 0x%08x\n", i, ld.place[i].loadType,
                      ld.offsets[i]);
}

// Writes a subspace's initial data and clears the rest of it.
bool subspaceWrite(const Load &ld, const SOM_SUBSPACE &s, TGT_ADDR_T addr)
{
    uint32_t n = std::min(s.initLength, s.length);
    if (n != 0 && tgtMemWrite(ld.image + s.fileLoc, addr, n) != 0)
        return false;
    if (s.length > n && tgtMemSet(addr + n, s.length - n, 0) != 0)
        return false;
    return true;
}

bool relocatableDownload(Load &ld)
{
    SEG_INFO *seg = ld.seg;
    if (asyncLoadUpdate(3, seg->sizeText + seg->sizeData, 0) != OK)
        return false;
    dornDebug(" cache text and data of relocatable file \n");
    ld.caches.open(seg);
    // Gaps between subspaces and the stub areas start out cleared.
    if (seg->sizeText != 0 && tgtMemSet(seg->addrText, seg->sizeText, 0) != 0)
        return false;
    if (seg->sizeData != 0 && tgtMemSet(seg->addrData, seg->sizeData, 0) != 0)
        return false;
    dornDebug("objSomSubspaceRd\n");
    for (uint32_t i = 0; i < ld.subs.size(); i++) {
        const SOM_SUBSPACE &s = ld.subs[i];
        if (!loadable(s) || s.length == 0)
            continue;
        TGT_ADDR_T a = ld.place[i].addr;
        dornDebug("    subspace %d %16s at 0x%08x len %d (offset %d)\n", i, s.name, a,
                  s.length, s.fileLoc);
        switch (ld.place[i].loadType) {
        case LT_TEXT:
        case LT_DATA:
            if (!subspaceWrite(ld, s, a)) {
                dornLogErr("Can't write subspace %s into target memory at 0x%x\n", s.name, a);
                return false;
            }
            dornDebug("subspace %d %16s at 0x%x\n", i, s.name, a);
            break;
        case LT_BSS:
            dornDebug("subspace %d %16s at 0x%x\n", i, s.name, a);
            break;
        default:
            dornLogWarn("loader: unknown subspace type\n");
            break;
        }
    }
    return true;
}

bool coreDownload(Load &ld)
{
    dornDebug(" write text section of core file \n");
    dornDebug("loadCoreFileCheck\n");
    for (uint32_t i = 0; i < ld.subs.size(); i++) {
        const SOM_SUBSPACE &s = ld.subs[i];
        uint32_t n = std::min(s.initLength, s.length);
        if (ld.place[i].loadType != LT_TEXT || n == 0)
            continue;
        if (loadCoreFileCheck(s.start, ld.image + s.fileLoc, n) != 0) {
            dornLogWarn("Core file checksums do not match.\n");
            dornDebug("subspace %d %s\n", i, s.name);
        }
    }
    dornDebug("load subspaces\n");
    for (uint32_t i = 0; i < ld.subs.size(); i++) {
        const SOM_SUBSPACE &s = ld.subs[i];
        uint32_t n = std::min(s.initLength, s.length);
        if (ld.place[i].loadType != LT_TEXT || n == 0)
            continue;
        if (loadCoreTextCache(s.start, ld.image + s.fileLoc, n) != OK)
            return false;
    }
    return true;
}

// The subspaces go where the file says; all are judged before the first
// is written, so that one running past the end of memory refuses the
// module whole instead of leaving the others written.
bool linkedFits(const Load &ld)
{
    for (uint32_t i = 0; i < ld.subs.size(); i++) {
        const SOM_SUBSPACE &s = ld.subs[i];
        int type = ld.place[i].loadType;
        if ((type == LT_TEXT || type == LT_DATA) && s.length != 0 &&
            tgtMemWriteCheck(s.start, s.length) != 0) {
            dornLogErr("Subspace %s at 0x%x does not fit in target memory\n", s.name, s.start);
            return false;
        }
    }
    return true;
}

bool linkedDownload(Load &ld)
{
    if (!linkedFits(ld))
        return false;
    dornDebug(" write section of fully linked file \n");
    dornDebug("load fully-linked subspaces\n");
    for (uint32_t i = 0; i < ld.subs.size(); i++) {
        const SOM_SUBSPACE &s = ld.subs[i];
        if (s.length == 0)
            continue;
        if (ld.place[i].loadType == LT_TEXT) {
            bool cached = tgtMemCacheSet(s.start, s.length, TGT_CACHE_BUFFER, 0) == 0;
            if (!subspaceWrite(ld, s, s.start))
                return false;
            // Kept cached on the host, and sent to the target now: the
            // finishing step only flushes the areas of a relocatable load.
            if (cached && tgtMemCacheSet(s.start, s.length, TGT_CACHE_TEXT, 1) != 0)
                return false;
        } else if (ld.place[i].loadType == LT_DATA && !subspaceWrite(ld, s, s.start)) {
            return false;
        }
    }
    return true;
}

bool isSegmentName(const char *n)
{
    return strcmp(n, "$CODE$") == 0 || strcmp(n, "$LIT$") == 0 || strcmp(n, "$DATA$") == 0 ||
           strcmp(n, "$BSS$") == 0;
}

bool symTabProcess(Load &ld, SYMTAB_ID symTbl, MODULE_ID module)
{
    for (uint32_t i = 0; i < ld.syms.size(); i++) {
        SOM_SYMBOL &s = ld.syms[i];
        uint32_t type = SOM_SYM_TYPE(s.flags), scope = SOM_SYM_SCOPE(s.flags);
        if (type == SOM_ST_NULL || type == SOM_ST_ABSOLUTE || type == SOM_ST_MODULE ||
            type == SOM_ST_SYM_EXT)
            continue;
        if (type == SOM_ST_DATA && strcmp(s.name, "$global$") == 0)
            ld.global = &s;
        bool defined = scope == SOM_SS_LOCAL || scope == SOM_SS_UNIVERSAL;
        if (defined && s.subspace >= ld.subs.size())
            return corrupt("SOM symbol %u names subspace %u, beyond the subspace dictionary.\n",
                           i, s.subspace);
        if (defined && !loadable(ld.subs[s.subspace]))
            dornLogWarn("symbol %s is unloadable!\n", s.name);
        if (s.flags & SOM_SYM_MUST_QUALIFY)
            dornLogWarn("symbol %s must qualify!\n", s.name);
        if (s.flags & SOM_SYM_COMMON)
            dornLogWarn("symbol %s is a common block!\n", s.name);
        if (!defined) {
            if (type == SOM_ST_STORAGE) {
                if (s.flags & SOM_SYM_SECONDARY)
                    continue;
                TGT_ADDR_T value = 0;
                SYM_TYPE t = 0;
                int rc = loadCommonManage(s.value, s.name, symTbl, &value, &t, ld.flags, ld.seg,
                                          module->group);
                s.value = value;
                if (rc != OK)
                    return false;
            } else if (somSymResolveIn(symTbl, s.name, &s) != OK) {
                loadUndefSymAdd(module, s.name);
            }
            continue;
        }
        const SOM_SUBSPACE &sub = ld.subs[s.subspace];
        s.value = s.value - sub.start + ld.place[s.subspace].addr;
        SYM_TYPE symType;
        unsigned char ext = 0;
        switch (type) {
        case SOM_ST_DATA:
            symType = ld.place[s.subspace].loadType == LT_BSS ? SYM_BSS : SYM_DATA;
            dornDebug(symType == SYM_BSS ? "new BSS symbol %s (0x%x)\n"
                                         : "new DATA symbol %s (0x%x)\n",
                      s.name, s.value);
            break;
        case SOM_ST_CODE:
        case SOM_ST_PRI_PROG:
        case SOM_ST_SEC_PROG:
        case SOM_ST_ENTRY:
        case SOM_ST_MILLICODE: {
            uint32_t bits = s.flags & SOM_SYM_ARG_RELOC;
            symType = static_cast<SYM_TYPE>(SYM_TEXT | (bits & 3) << 6);
            ext = static_cast<unsigned char>(bits >> 2);
            s.value &= ~3u;   // the privilege level
            break;
        }
        case SOM_ST_STUB:
            continue;
        default:
            dornLogWarn("symbol %s is of type %d\n", s.name, type);
            continue;
        }
        if ((type != SOM_ST_MILLICODE && strncmp(s.name, "L$", 2) == 0) || isSegmentName(s.name))
            continue;
        bool global = !(s.flags & SOM_SYM_HIDDEN) && scope == SOM_SS_UNIVERSAL;
        if (global)
            symType |= SYM_GLOBAL;
        if (global ? !(ld.flags & LOAD_GLOBAL_SYMBOLS) : !(ld.flags & LOAD_LOCAL_SYMBOLS))
            continue;
        if (externSomSymAdd(symTbl, s.name, s.value, symType, module->group, ext) != OK) {
            dornLogErr("Can't add '%s' to symbol table\n", s.name);
            return false;
        }
    }
    dornDebug("done with objSomSymTabProcess\n");
    return true;
}

int manage(Load &ld, TGT_ADDR_T *pText, TGT_ADDR_T *pData, TGT_ADDR_T *pBss, SYMTAB_ID symTbl,
           MODULE_ID module)
{
    SEG_INFO *seg = ld.seg;
    bool linked = (ld.flags & LOAD_FULLY_LINKED) != 0;
    bool core = (ld.flags & LOAD_CORE_FILE) == LOAD_CORE_FILE;
    if (!headerRead(ld) || !dictionariesRead(ld))
        return ERROR;
    dornDebug(" load flags = 0x%x\n", static_cast<unsigned>(ld.flags));
    if (linked) {
        linkedLayout(ld);
        if (!fmtio::segmentsFit(seg))
            return ERROR;
    } else {
        seg->addrText = pText ? *pText : LD_NO_ADDRESS;
        seg->addrData = pData ? *pData : LD_NO_ADDRESS;
        seg->addrBss = pBss ? *pBss : LD_NO_ADDRESS;
        dornDebug("objSomSubspaceToSegment\n");
        relocLayout(ld, symTbl);
        seg->flagsText = seg->flagsData = seg->flagsBss =
            static_cast<uint32_t>(std::max(tgtMemAlignGet(), 1));
        // Subspaces keep their own alignment inside the block.
        for (uint32_t i = 0; i < ld.subs.size(); i++) {
            uint32_t *a = ld.place[i].loadType == LT_TEXT   ? &seg->flagsText
                          : ld.place[i].loadType == LT_DATA ? &seg->flagsData
                          : ld.place[i].loadType == LT_BSS  ? &seg->flagsBss
                                                            : nullptr;
            if (a != nullptr)
                *a = std::max(*a, ld.subs[i].alignment);
        }
        if (!fmtio::segmentsFit(seg))
            return ERROR;
        dornDebug("loadSegmentsAllocate\n");
        if (seg->addrText == LD_NO_ADDRESS && seg->addrData == LD_NO_ADDRESS &&
            seg->addrBss == LD_NO_ADDRESS) {
            seg->sizeText += loadAlignGet(seg->flagsData, seg->sizeText);
            seg->sizeData += loadAlignGet(seg->flagsBss, seg->sizeText + seg->sizeData);
        }
        if (loadSegmentsAllocate(seg) != OK) {
            errnoSet(ZPX_ERR_LOADER_CANT_GET_SEGMENT_ADDRESSES);
            return ERROR;
        }
    }
    dornDebug("pText = 0x%08x sizeText = 0x%08x\n", seg->addrText, seg->sizeText);
    dornDebug("pData = 0x%08x sizeData = 0x%08x\n", seg->addrData, seg->sizeData);
    dornDebug("pBss =  0x%08x sizeBss  = 0x%08x\n", seg->addrBss, seg->sizeBss);
    if (!linked) {
        TGT_ADDR_T bases[4] = {0, seg->addrText, seg->addrData, seg->addrBss};
        for (uint32_t i = 0; i < ld.subs.size(); i++) {
            const SOM_SUBSPACE &s = ld.subs[i];
            if (!loadable(s))
                continue;
            uint32_t t = ld.place[i].loadType;
            if (t == LT_NONE) {
                dornLogErr("unknown segment load type %d, subspace %d (%s)\n", t, i, s.name);
                errnoSet(ZPX_ERR_LOADER_OBJ_MODULE_NOT_APPROPRIATE);
                return ERROR;
            }
            ld.place[i].addr = bases[t] + ld.offsets[i];
            char name[64];
            snprintf(name, sizeof name, "Module_0x%x_Subspace_%d", module->id, i);
            if (externSomSymAdd(symTbl, name, ld.place[i].addr | 0x80000000u,
                                SYM_TEXT | SYM_GLOBAL, module->group, 0) != OK) {
                dornLogErr("Can't add '%s' to symbol table\n", name);
                return ERROR;
            }
            dornDebug("    subspace %d %16s at 0x%08x\n", i, s.name, ld.place[i].addr);
        }
    }
    dornDebug("Cache setup begin\n");
    if (core ? !coreDownload(ld) : linked ? !linkedDownload(ld) : !relocatableDownload(ld))
        return ERROR;
    dornDebug("Cache setup done\n");
    dornDebug("processing the symbol table\n");
    if (!symTabProcess(ld, symTbl, module))
        return ERROR;
    if (!linked) {
        dornDebug("objSomRelSegRtnGet\n");
        if (somRelSegRtn == nullptr || ld.hdr[1] != SOM_VERSION_ID) {
            dornLogErr("No relocation routine for version %u of the format\n", ld.hdr[1]);
            errnoSet(ZPX_ERR_LOADER_OBJ_MODULE_NOT_APPROPRIATE);
            return ERROR;
        }
        if (ld.hdr[26] != 0) {
            dornDebug("Link segments\n");
            errnoSet(0);
            if (somRelSegRtn(reinterpret_cast<const unsigned char *>(ld.image + ld.hdr[25]),
                             ld.subs.data(), static_cast<uint32_t>(ld.subs.size()),
                             ld.place.data(), ld.syms.data(),
                             static_cast<uint32_t>(ld.syms.size()), symTbl, ld.global, module,
                             ld.swap) != OK) {
                if (errnoGet() == 0)
                    errnoSet(ZPX_ERR_LOADER_RELOCATION_ERROR);
                return ERROR;
            }
        }
    }
    if (pText)
        *pText = seg->addrText;
    if (pData)
        *pData = seg->addrData;
    if (pBss)
        *pBss = seg->addrBss;
    if (ld.flags & LOAD_FILE_OUTPUT)
        return loadOutputToFile(module->name, seg);
    if (!core) {
        if (seg->sizeBss != 0)
            dornDebug("    clearing bss 0x%x 0x%x\n", seg->addrBss, seg->sizeBss);
        dornDebug("\n\nFlushing cache\n");
        ld.caches.seg = seg;
        if (!ld.caches.finish())
            return ERROR;
    }
    dornDebug("\nUpdate memory protection\n");
    if (!linked && !fmtio::textProtect(seg))
        return ERROR;
    dornDebug("loaded text @ 0x%x data @ 0x%x bss @ 0x%x\n", seg->addrText, seg->addrData,
              seg->addrBss);
    dornDebug("done\n");
    return OK;
}

}  // namespace

extern "C" {

int externSomSymAdd(SYMTAB_ID symTbl, const char *name, TGT_ADDR_T value, SYM_TYPE type,
                    uint16_t group, unsigned char argRelocByte)
{
    SYMBOL_ID s = symAlloc(symTbl, name, value, type, group);
    if (s == nullptr)
        return ERROR;
    s->ext = argRelocByte;
    if (symTblAdd(symTbl, s) != OK) {
        symFree(symTbl, s);
        return ERROR;
    }
    return OK;
}

int externSomSymResolve(SYMTAB_ID symTbl, const char *name, SOM_SYMBOL *record)
{
    return somSymResolveIn(symTbl, name, record);
}

int objSomFmtInit(void)
{
    void *sizeExtra = nullptr;
    if (fmtio::relocatorBind(somRelSegRtn, somModuleVerify, {{subspaceSizeExtraName, &sizeExtra}}) != OK)
        return ERROR;
    subspaceSizeExtraRtn = reinterpret_cast<SOM_SIZE_EXTRA_RTN>(sizeExtra);
    return OK;
}

int objSomFmtCheck(int fd, int *pIsMine)
{
    return fmtio::checkEntry(fd, pIsMine, 2, moduleIsOk);
}

int objSomFmtManage(char *image, int loadFlags, TGT_ADDR_T *pText, TGT_ADDR_T *pData,
                    TGT_ADDR_T *pBss, SYMTAB_ID symTbl, MODULE_ID module, SEG_INFO *seg)
{
    Load ld;
    ld.start(image, loadFlags, seg);
    auto isOk = [&] {
        if (ld.size >= 4 && moduleIsOk(image, &ld.swap))
            return true;
        if (ld.size >= 4) {
            uint16_t id, magic;
            memcpy(&id, image, 2);
            memcpy(&magic, image + 2, 2);
            dornDebug("system_id = 0x%x, magic = 0x%x\n", id, magic);
        }
        return false;
    };
    return fmtio::manageFrame(loadFlags, pText, pData, pBss, "a som", MODLOAD_ERR_BAD_FORMAT,
                              ld.caches, isOk,
                              [&] { return manage(ld, pText, pData, pBss, symTbl, module); });
}

}  // extern "C"
