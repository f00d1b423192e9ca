// Byte-order and bounds helpers shared by the COFF, a.out and SOM loaders
// and their relocators. A swap flag says that the module's byte order
// differs from the host's; these helpers never assume which order the host
// has.
#pragma once

#include "dorn.h"
#include "modload.h"
#include "targetctl.h"

#include <cstdint>
#include <cstring>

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

}  // namespace fmtio
