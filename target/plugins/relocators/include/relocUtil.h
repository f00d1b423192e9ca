// Field access shared by the ELF relocators. Fields are read from and
// written to target memory in the module's byte order: `swap` says that it
// differs from the host's.
#pragma once

#include "dorn.h"
#include "loadElf.h"
#include "targetctl.h"

#include <cstring>

namespace reloc {

inline uint32_t fix32(uint32_t v, int swap) { return swap ? __builtin_bswap32(v) : v; }
inline uint16_t fix16(uint16_t v, int swap) { return swap ? __builtin_bswap16(v) : v; }

inline bool read32(TGT_ADDR_T a, uint32_t *v, int swap)
{
    uint32_t raw;
    if (tgtMemRead(a, &raw, 4) != 0)
        return false;
    *v = fix32(raw, swap);
    return true;
}
inline bool read16(TGT_ADDR_T a, uint16_t *v, int swap)
{
    uint16_t raw;
    if (tgtMemRead(a, &raw, 2) != 0)
        return false;
    *v = fix16(raw, swap);
    return true;
}
inline bool write32(TGT_ADDR_T a, uint32_t v, int swap)
{
    uint32_t raw = fix32(v, swap);
    return tgtMemWrite(&raw, a, 4) == 0;
}
inline bool write16(TGT_ADDR_T a, uint16_t v, int swap)
{
    uint16_t raw = fix16(v, swap);
    return tgtMemWrite(&raw, a, 2) == 0;
}
inline bool write8(TGT_ADDR_T a, uint8_t v)
{
    return tgtMemWrite(&v, a, 1) == 0;
}

// A word of the relocation entries in the file image (module order).
inline uint32_t entryWord(const void *entries, size_t index, int swap)
{
    uint32_t raw;
    memcpy(&raw, static_cast<const char *>(entries) + index * 4, 4);
    return fix32(raw, swap);
}

// Checks shared by the three relocators, for a corrupt module: the symbol
// index must name an entry of the linked symbol table, and the field must
// lie inside the patched section (else we would patch memory that belongs
// to something else).
inline bool entryOk(ELF_SCN_HDR *scnHdrs, ELF_SCN_HDR *relocHdr, uint32_t symIndex,
                    uint32_t offset, uint32_t width)
{
    uint32_t nSyms = scnHdrs[relocHdr->link].size / 16;
    if (symIndex >= nSyms) {
        dornLogErr("Relocation entry refers to symbol %u, beyond the symbol table.\n", symIndex);
        errnoSet(ZPX_ERR_LOADER_RELOCATION_ERROR);
        return false;
    }
    uint32_t scnSize = scnHdrs[relocHdr->info].size;
    if (offset > scnSize || width > scnSize - offset) {
        dornLogErr("Relocation offset 0x%x is outside its section.\n", offset);
        errnoSet(ZPX_ERR_LOADER_RELOCATION_ERROR);
        return false;
    }
    return true;
}

}  // namespace reloc
