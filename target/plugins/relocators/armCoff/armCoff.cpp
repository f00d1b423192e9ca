// The COFF ARM relocator: ARM and Thumb code in either byte order.
#include "objcoff.h"
#include "objcoffIo.h"

using namespace fmtio;

namespace {

constexpr uint32_t kEntrySize = COFF_RELOC_SIZE_ARM;

int32_t signExtend(uint32_t v, int topBit)
{
    int shift = 31 - topBit;
    return static_cast<int32_t>(v << shift) >> shift;
}

// Bits topBit+1..31 of v all equal to bit topBit: v fits topBit+1 bits signed.
bool fitsSigned(int32_t v, int topBit)
{
    int32_t hi = v >> topBit;
    return hi == 0 || hi == -1;
}

bool overflow(const char *fmt, uint32_t vaddr)
{
    dornLogErr(fmt, vaddr);
    errnoSet(ZPX_ERR_LOADER_RELOCATION_OFFSET_TOO_LARGE);
    return false;
}

bool fieldIo(bool ok, TGT_ADDR_T P)
{
    if (!ok) {
        dornLogErr("Can't relocate the field at 0x%x\n", P);
        errnoSet(ZPX_ERR_LOADER_RELOCATION_ERROR);
    }
    return ok;
}

// Applies one entry; false when it fails.
bool apply(uint16_t type, uint32_t vaddr, TGT_ADDR_T P, uint32_t S, uint32_t O, SYM_TYPE symType,
           int swap)
{
    switch (type) {
    case 0: {
        uint8_t b;
        if (!fieldIo(tgtRd8(P, &b), P))
            return false;
        uint32_t V = b + S - O;
        if (V > 0xFF)
            return overflow("Overflow in 8 bit ARM reloc (offset %#x)\n", vaddr);
        return fieldIo(tgtWr8(P, static_cast<uint8_t>(V)), P);
    }
    case 1: {
        uint16_t h;
        if (!fieldIo(tgtRd16(P, &h, swap), P))
            return false;
        uint32_t V = h + S - O;
        if ((V >> 16) != 0)
            return overflow("Overflow in 16 bit ARM reloc (offset %#x)\n", vaddr);
        return fieldIo(tgtWr16(P, static_cast<uint16_t>(V), swap), P);
    }
    case 2: {
        uint32_t w;
        if (!fieldIo(tgtRd32(P, &w, swap), P))
            return false;
        uint32_t V = w + S - O;
        if (symType & SYM_THUMB)
            V |= 1;
        return fieldIo(tgtWr32(P, V, swap), P);
    }
    case 3: {
        uint32_t w;
        if (!fieldIo(tgtRd32(P, &w, swap), P))
            return false;
        int32_t D = signExtend((w & 0xFFFFFF) << 2, 25) + static_cast<int32_t>(S - P);
        if ((D & 3) != 0 || !fitsSigned(D, 25))
            return overflow("Overflow in 26 bit ARM reloc (offset %#x)\n", vaddr);
        w = (w & 0xFF000000) | ((static_cast<uint32_t>(D) >> 2) & 0xFFFFFF);
        return fieldIo(tgtWr32(P, w, swap), P);
    }
    case 7:
    case 15:
        return true;
    case 12:
    case 13:
        dornLogErr("THUMB%d reloc not supported (offset %#x)\n", type == 12 ? 9 : 12, vaddr);
        errnoSet(ZPX_ERR_LOADER_NO_RELOCATION_ROUTINE);
        return false;
    case 14: {
        uint32_t w;
        if (!fieldIo(tgtRd32(P, &w, swap), P))
            return false;
        // The pair's first instruction (high offset bits) is the one at the
        // lower address: the low half of a little-endian word, the high half
        // of a big-endian one.
        bool big = moduleBig(swap);
        if (big)
            w = w >> 16 | w << 16;
        uint32_t off = ((w & 0x7FF) << 12) | (((w >> 16) & 0x7FF) << 1);
        int32_t D = signExtend(off, 22) + static_cast<int32_t>((S & ~1u) - P);
        if ((D & 1) != 0 || !fitsSigned(D, 22))
            return overflow("Overflow in 23 bit Thumb reloc (offset %#x)\n", vaddr);
        uint32_t d = static_cast<uint32_t>(D);
        w = (w & 0xF800F800) | (((d >> 1) & 0x7FF) << 16) | ((d >> 12) & 0x7FF);
        if (big)
            w = w >> 16 | w << 16;
        return fieldIo(tgtWr32(P, w, swap), P);
    }
    default:
        dornLogErr("Unrecognized relocation type %d (offset %#x)\n", type, vaddr);
        errnoSet(ZPX_ERR_LOADER_UNKNOWN_RELOCATION_ENTRY);
        return false;
    }
}

uint32_t fieldWidth(uint16_t type)
{
    switch (type) {
    case 0: return 1;
    case 1: return 2;
    case 2: case 3: case 14: return 4;
    default: return 0;
    }
}

}  // namespace

extern "C" {

int armCoffModuleVerify(uint16_t magic, int *pSwap)
{
    if (magic == 0x0a00 || magic == 0x000a) {
        *pSwap = magic == 0x000a;
        return 1;
    }
    errnoSet(MODLOAD_ERR_BAD_FORMAT);
    return 0;
}

int armCoffSegReloc(int /*loadFlags*/, void *relocEntries, COFF_SCN *scn, TGT_ADDR_T *pScnAddr,
                    COFF_SYM_INFO *symValues, COFF_SYM *symEntries, SEG_INFO * /*seg*/,
                    SYMTAB_ID /*symTbl*/, int swap)
{
    const char *e = static_cast<const char *>(relocEntries);
    int result = OK;
    for (uint32_t i = 0; i < scn->nreloc; i++, e += kEntrySize) {
        uint32_t vaddr = rd32(e, swap);
        uint32_t symIndex = rd32(e + 4, swap);
        uint16_t type = rd16(e + 8, swap);
        uint32_t off;
        if (!coffEntryOk(scn, symValues, symIndex, vaddr, fieldWidth(type), &off)) {
            result = ERROR;
            continue;
        }
        TGT_ADDR_T P = *pScnAddr + off;
        if (!apply(type, vaddr, P, symValues[symIndex].value, coffOldValue(&symEntries[symIndex]),
                   symValues[symIndex].type, swap))
            result = ERROR;
    }
    return result;
}

}  // extern "C"
