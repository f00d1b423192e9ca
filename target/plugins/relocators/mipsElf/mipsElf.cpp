// Relocator for ELF MIPS modules (REL entries: the addend is in the field),
// either byte order, with the pairing of high and low 16-bit halves.
#include "relocUtil.h"

using namespace reloc;

namespace {

enum : uint32_t {
    R_NONE = 0, R_16 = 1, R_32 = 2, R_REL32 = 3, R_26 = 4, R_HI16 = 5, R_LO16 = 6,
    R_GPREL16 = 7, R_LITERAL = 8, R_GOT16 = 9, R_PC16 = 10, R_CALL16 = 11, R_GPREL32 = 12,
};

bool fail(const char *msg)
{
    dornLogErr("%s", msg);
    errnoSet(ZPX_ERR_LOADER_RELOCATION_ERROR);
    return false;
}

}  // namespace

extern "C" {

int mipsElfModuleVerify(uint16_t machine, int swap, int *pSdaIsRequired)
{
    (void)swap; (void)pSdaIsRequired;
    if (machine != 8) {
        errnoSet(ZPX_ERR_LOADER_OBJ_MODULE_NOT_APPROPRIATE);
        return 0;
    }
    return 1;
}

int relSegmentRel(ELF_SCN_HDR *scnHdrs, ELF_SCN_HDR *relocHdr, TGT_ADDR_T scnAddr,
                  ELF_SYM_ENTRY *symEntries, void *relocEntries, SYM_INFO *symValues, int swap)
{
    if (relocHdr->entsize != 8) {
        dornLogErr("Wrong relocation entry size\n");
        errnoSet(ZPX_ERR_LOADER_RELOCATION_ERROR);
        return ERROR;
    }
    // The last R_MIPS_HI16 entry, waiting for its R_MIPS_LO16.
    bool haveHi = false, hiRewritten = false;
    uint32_t hiSym = 0, hiWord = 0;
    TGT_ADDR_T hiAddr = 0;

    int result = OK;
    uint32_t count = relocHdr->size / 8;
    for (uint32_t i = 0; i < count; i++) {
        uint32_t offset = entryWord(relocEntries, i * 2, swap);
        uint32_t info = entryWord(relocEntries, i * 2 + 1, swap);
        uint32_t type = info & 0xff, sym = info >> 8;
        uint32_t width = type == R_16 ? 2 : 4;
        if (!entryOk(scnHdrs, relocHdr, sym, offset, width)) {
            result = ERROR;
            continue;
        }
        TGT_ADDR_T p = scnAddr + offset;
        uint32_t s = symValues[sym].value;
        uint32_t w;
        if (width == 2) {
            uint16_t h;
            if (!read16(p, &h, swap)) {
                result = ERROR;
                continue;
            }
            w = h;
        } else if (!read32(p, &w, swap)) {
            result = ERROR;
            continue;
        }

        bool ok = true, writeBack = true;
        switch (type) {
        case R_NONE:
            break;
        case R_16:
            w = s + (w & 0xFFFF);
            if (w & 0xFFFF0000u)
                ok = fail("R_MIPS_16 relocation out of range.\n");
            break;
        case R_32:
            w = s + w;
            break;
        case R_REL32:
        case R_GOT16:
        case R_CALL16:
            ok = fail("R_MIPS_CALL16, R_MIPS_REL32 and R_MIPS_GOT16 not supported.\n");
            break;
        case R_26: {
            uint32_t t = (w & 0x03FFFFFFu) << 2;
            if (symEntries == nullptr && sym == 0)
                t |= p & 0xF0000000u;
            else if (t & 0x08000000u)
                t |= 0xF0000000u;   // sign-extend from bit 27
            w = (w & 0xFC000000u) | (((t + s) >> 2) & 0x03FFFFFFu);
            break;
        }
        case R_HI16:
            haveHi = true;
            hiRewritten = false;
            hiSym = sym;
            hiAddr = p;
            hiWord = w;
            writeBack = false;
            break;
        case R_LO16: {
            bool paired = haveHi && hiSym == sym;
            if (!paired)
                ok = fail("R_MIPS_LO16 relocation failed.\n");
            uint32_t ahl = (haveHi ? hiWord << 16 : 0) +
                           static_cast<uint32_t>(static_cast<int16_t>(w & 0xFFFF));
            uint32_t v = s + ahl;
            v += (v & 0x8000u) << 1;
            if (paired && !hiRewritten) {
                uint32_t hw = (hiWord & 0xFFFF0000u) | ((v >> 16) & 0xFFFFu);
                if (!write32(hiAddr, hw, swap))
                    ok = false;
                hiRewritten = true;
            }
            w = (w & 0xFFFF0000u) | (v & 0xFFFFu);
            break;
        }
        case R_GPREL16:
        case R_LITERAL:
        case R_GPREL32:
            dornLogErr("Can't relocate R_MIPS_GPREL16, R_MIPS_LITERAL and\n");
            ok = fail("R_MIPS_GPREL32 .Recompile module with -G 0 flags.\n");
            break;
        case R_PC16: {
            int32_t v = static_cast<int32_t>(static_cast<int16_t>(w & 0xFFFF)) * 4 +
                        static_cast<int32_t>(s - p);
            if (v < -0x20000 || v > 0x1FFFF) {
                ok = fail("R_MIPS_PC16 relocation out of range.\n");
                break;
            }
            w = (w & 0xFFFF0000u) | ((static_cast<uint32_t>(v) >> 2) & 0xFFFFu);
            break;
        }
        default:
            dornLogErr("Unrecognized relocation type %d\n", static_cast<int>(type));
            errnoSet(ZPX_ERR_LOADER_UNKNOWN_RELOCATION_ENTRY);
            ok = false;
            break;
        }
        if (writeBack) {
            bool wrote = width == 2 ? write16(p, static_cast<uint16_t>(w), swap)
                                    : write32(p, w, swap);
            if (!wrote)
                ok = false;
        }
        if (!ok)
            result = ERROR;
    }
    return result;
}

int mipsElfSegReloc(MODULE_ID module, int loadFlags, void *relocEntries, ELF_SCN_HDR *scnHdrs,
                    ELF_SCN_HDR *relocHdr, TGT_ADDR_T *pScnAddr, char *scnNames, char *strTab,
                    SYM_INFO *symValues, ELF_SYM_ENTRY *symEntries, SYMTAB_ID symTbl,
                    SEG_INFO *seg, int swap)
{
    (void)module; (void)loadFlags; (void)scnNames; (void)strTab; (void)symTbl; (void)seg;
    if (*pScnAddr == 0)
        return OK;
    if (relocHdr->type == 4) {
        dornLogErr("Relocation sections of type SHT_RELA are not supported.\n");
        errnoSet(ZPX_ERR_LOADER_RELOCATION_ERROR);
        return ERROR;
    }
    if (relocHdr->type != 9)
        return OK;
    return relSegmentRel(scnHdrs, relocHdr, *pScnAddr, symEntries, relocEntries, symValues, swap);
}

}  // extern "C"
