// Byte-order and bounds helpers shared by the COFF, a.out and SOM loaders
// and their relocators. A swap flag says that the module's byte order
// differs from the host's; these helpers never assume which order the host
// has.
#pragma once

#include "dorn.h"
#include "modload.h"
#include "targetctl.h"

#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <vector>

namespace fmtio {

constexpr bool hostBig = __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__;

// True when the module stores words most significant byte first.
inline bool moduleBig(int swap) { return swap ? !hostBig : hostBig; }

inline uint32_t fix32(uint32_t v, int swap) { return swap ? __builtin_bswap32(v) : v; }
inline uint16_t fix16(uint16_t v, int swap) { return swap ? __builtin_bswap16(v) : v; }

// Fields of the file image (any alignment), brought to host order.
inline uint32_t rd32(const void *p, int swap)
{
    uint32_t v;
    memcpy(&v, p, 4);
    return fix32(v, swap);
}
inline uint16_t rd16(const void *p, int swap)
{
    uint16_t v;
    memcpy(&v, p, 2);
    return fix16(v, swap);
}

// Target fields in the module's byte order.
inline bool tgtRd32(TGT_ADDR_T a, uint32_t *v, int swap)
{
    uint32_t raw;
    if (tgtMemRead(a, &raw, 4) != 0)
        return false;
    *v = fix32(raw, swap);
    return true;
}
inline bool tgtRd16(TGT_ADDR_T a, uint16_t *v, int swap)
{
    uint16_t raw;
    if (tgtMemRead(a, &raw, 2) != 0)
        return false;
    *v = fix16(raw, swap);
    return true;
}
inline bool tgtRd8(TGT_ADDR_T a, uint8_t *v) { return tgtMemRead(a, v, 1) == 0; }
inline bool tgtWr32(TGT_ADDR_T a, uint32_t v, int swap)
{
    uint32_t raw = fix32(v, swap);
    return tgtMemWrite(&raw, a, 4) == 0;
}
inline bool tgtWr16(TGT_ADDR_T a, uint16_t v, int swap)
{
    uint16_t raw = fix16(v, swap);
    return tgtMemWrite(&raw, a, 2) == 0;
}
inline bool tgtWr8(TGT_ADDR_T a, uint8_t v) { return tgtMemWrite(&v, a, 1) == 0; }

// Whether [offset, offset + len) lies inside an image of `size` bytes.
inline bool inside(uint64_t offset, uint64_t len, uint64_t size)
{
    return offset <= size && len <= size - offset;
}

// The file image's size for the load in progress; a loader called outside
// the module-loading library (no size known) trusts its headers.
inline size_t imageSize()
{
    size_t n = loadImageSizeGet();
    return n != 0 ? n : SIZE_MAX / 2;
}

// The loaders put the number of symbols in the slot just before the first
// entry of a symbol value table, so that a relocator can refuse a
// relocation entry that names a symbol the module does not have.
template <typename T> inline uint32_t valueCount(const T *values)
{
    uint32_t n;
    memcpy(&n, reinterpret_cast<const char *>(values) - sizeof(T), 4);
    return n;
}

// The message and code of a corrupt module.
inline bool corrupt(const char *fmt, unsigned a = 0, unsigned b = 0)
{
    dornLogErr(fmt, a, b);
    errnoSet(MODLOAD_ERR_BAD_FORMAT);
    return false;
}

// ---- the frame the COFF, a.out and SOM loaders share -----------------------

// The routines a loader binds from the relocator of the target's CPU
// beyond the segment relocator and the module check: each name (null or
// empty: not wanted) and where its address goes.
struct RelocExtra {
    const char *name;
    void **slot;
};

// An init entry: binds the relocator's segment relocator and module check,
// then the loader's extra routines, all from the one relocator plug-in that
// holds the segment relocator (a routine it lacks is left null), and runs
// the relocator's init routine where it has one. Nothing is set when no
// relocator plug-in is found.
template <typename SegReloc, typename Verify>
int relocatorBind(SegReloc &segReloc, Verify &verify, std::initializer_list<RelocExtra> extra = {})
{
    void *seg = nullptr, *check = nullptr, *init = nullptr;
    std::vector<RELOC_LINK> table{{tgtSegRelocatorRtnNameGet(), &seg}, {tgtModuleVerifyRtnNameGet(), &check}};
    for (const RelocExtra &e : extra)
        table.push_back({e.name, e.slot});
    table.push_back({tgtRelocInitRtnNameGet(), &init});
    if (loadRelocLink(table.data(), static_cast<int>(table.size())) != OK)
        return ERROR;
    segReloc = reinterpret_cast<SegReloc>(seg);
    verify = reinterpret_cast<Verify>(check);
    if (init != nullptr)
        reinterpret_cast<int (*)(void)>(init)();
    return OK;
}

// Reads the first n bytes of a module for a check entry.
inline bool headRead(int fd, char *buf, size_t n)
{
    size_t got = 0;
    while (got < n) {
        ssize_t r = read(fd, buf + got, n - got);
        if (r <= 0)
            return false;
        got += static_cast<size_t>(r);
    }
    return true;
}

// A check entry: the module's first n bytes to the loader's module check.
inline int checkEntry(int fd, int *pIsMine, size_t n, bool (*isOk)(const char *, int *))
{
    char head[8];
    if (n > sizeof head || !headRead(fd, head, n))
        return ERROR;
    int swap = 0;
    *pIsMine = isOk(head, &swap) ? 1 : 0;
    return OK;
}

// The text and data of a relocatable load stay in the host cache while the
// module is placed and relocated, and go to the target in one flush.
struct SegCaches {
    SEG_INFO *seg = nullptr;
    bool text = false, data = false;

    void open(SEG_INFO *s)
    {
        seg = s;
        text = s->sizeText != 0 && tgtMemCacheSet(s->addrText, s->sizeText, TGT_CACHE_BUFFER, 0) == 0;
        data = s->sizeData != 0 && tgtMemCacheSet(s->addrData, s->sizeData, TGT_CACHE_BUFFER, 0) == 0;
    }
    // Clears the bss and sends text (kept cached on the host) and data.
    bool finish()
    {
        if (seg->sizeBss != 0 && tgtMemSet(seg->addrBss, seg->sizeBss, 0) != 0)
            return false;
        if (text) {
            if (tgtMemCacheSet(seg->addrText, seg->sizeText, TGT_CACHE_TEXT, 1) != 0)
                return false;
            text = false;   // the target's now: a later failure must not drop it
        }
        if (data) {
            if (tgtMemCacheSet(seg->addrData, seg->sizeData, TGT_CACHE_NONE, 1) != 0)
                return false;
            data = false;
        }
        return seg->sizeText == 0 || tgtCacheTextUpdate(seg->addrText, seg->sizeText) == 0;
    }
    // A failed load: what was cached never reaches the target.
    void drop()
    {
        if (text)
            tgtMemCacheSet(seg->addrText, seg->sizeText, TGT_CACHE_NONE, 0);
        if (data)
            tgtMemCacheSet(seg->addrData, seg->sizeData, TGT_CACHE_NONE, 0);
        text = data = false;
    }
};

// What every load of these formats keeps: the file image and its size, the
// load flags, whether the module's byte order differs from the host's, the
// segments and their host caches.
struct LoadBase {
    const char *image = nullptr;
    size_t size = 0;
    int flags = 0;
    int swap = 0;
    SEG_INFO *seg = nullptr;
    SegCaches caches;

    // A manage entry's start: the image of the load in progress.
    void start(const char *img, int loadFlags, SEG_INFO *s)
    {
        image = img;
        size = imageSize();
        flags = loadFlags;
        seg = s;
        caches.seg = s;
    }
};

// A module whose segments together need more than the target's memory is
// corrupt (a bss size, which no file bytes back, is the usual culprit):
// refused before anything is allocated, written or cleared.
inline bool segmentsFit(const SEG_INFO *seg)
{
    const TGT_INFO *info = tgtInfoGet();
    uint64_t need = uint64_t(seg->sizeText) + seg->sizeData + seg->sizeBss;
    if (info == nullptr || info->memSize == 0 || need <= info->memSize)
        return true;
    dornLogErr("The module needs %llu bytes, more than the target's %u bytes of memory.\n",
               static_cast<unsigned long long>(need), info->memSize);
    errnoSet(MODLOAD_ERR_BAD_FORMAT);
    return false;
}

// Write-protects the text of a relocatable load where the library asked.
inline bool textProtect(SEG_INFO *seg)
{
    if ((seg->flagsText & SEG_TEXT_PROTECT) && seg->sizeText != 0 &&
        tgtMemProtect(seg->addrText, seg->sizeProtectText, 1) != 0) {
        seg->flagsText &= ~SEG_TEXT_PROTECT;
        return false;
    }
    return true;
}

// Symbols that only mark the compiler a module came from.
inline bool isCompilerMarker(const char *n)
{
    return strcmp(n, "gcc2_compiled.") == 0 || strncmp(n, "___gnu_compiled_c", 17) == 0;
}

// The compiler of a core file, from the marker in its string table (the
// strings that begin inside the table, from behind its length word).
inline void signatureSearch(const char *strTab, uint32_t strSize)
{
    if (strTab != nullptr) {
        for (uint32_t off = 4; off < strSize;) {
            const char *s = strTab + off;
            size_t n = strnlen(s, strSize - off);
            if (n == 14 && memcmp(s, "gcc2_compiled.", 14) == 0) {
                loadCoreBuilderSet("gnu");
                return;
            }
            off += static_cast<uint32_t>(n) + 1;
        }
    }
    loadCoreBuilderSet("unknown");
    dornLogWarn("Can't find compiler signature.\n");
}

// The frame of a manage entry: the flags check, the module check with its
// refusal ("This is not <kind> module for the <CPU> architecture."), the
// load itself, and the failure path, which drops what the load cached.
template <typename IsOk, typename Run>
int manageFrame(int loadFlags, TGT_ADDR_T *pText, TGT_ADDR_T *pData, TGT_ADDR_T *pBss,
                const char *kind, int refusalCode, SegCaches &caches, IsOk isOk, Run run)
{
    if (loadFlagsCheck(loadFlags, pText, pData, pBss) != 0) {
        dornLogErr("Illegal combination of flags\n");
        errnoSet(ZPX_ERR_LOADER_ILLEGAL_FLAGS_COMBINATION);
        return ERROR;
    }
    errnoSet(0);
    if (!isOk()) {
        if (errnoGet() == 0)
            errnoSet(refusalCode);
        const char *fam = tgtCpuFamilyNameGet();
        dornLogErr("This is not %s module for the %s architecture.\n", kind, fam ? fam : "target");
        return ERROR;
    }
    errnoSet(0);
    if (run() != OK) {
        if (errnoGet() == 0)
            errnoSet(ZPX_ERR_LOADER_RELOCATION_ERROR);
        if (errnoGet() != ZPX_ERR_LOADER_LOAD_CANCELED)
            dornLogErr("Unrecoverable trouble while loading object module.\n");
        caches.drop();
        return ERROR;
    }
    return OK;
}

}  // namespace fmtio
