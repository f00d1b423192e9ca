// Relocator for ELF SPARC modules (RELA entries). SPARC modules store words
// most significant byte first; entries and fields are taken in the module's
// order, so the swap flag says whether they differ from the host's.
#include "relocUtil.h"

using namespace reloc;

namespace {

enum Kind { K_BYTE, K_HALF, K_WORD, K_MASK };

struct Rule {
    uint32_t type;
    bool pcRelative;
    int shift;       // value shifted right (unsigned) before it goes in
    Kind kind;
    uint32_t mask;   // K_MASK: the bits of the instruction word replaced
};

// R_SPARC_* kinds that this relocator applies.
const Rule rules[] = {
    {1, false, 0, K_BYTE, 0},            // 8
    {2, false, 0, K_HALF, 0},            // 16
    {3, false, 0, K_WORD, 0},            // 32
    {4, true, 0, K_BYTE, 0},             // DISP8
    {5, true, 0, K_HALF, 0},             // DISP16
    {6, true, 0, K_WORD, 0},             // DISP32
    {7, true, 2, K_MASK, 0x3FFFFFFFu},   // WDISP30
    {8, true, 2, K_MASK, 0x003FFFFFu},   // WDISP22
    {9, false, 10, K_MASK, 0x003FFFFFu}, // HI22
    {10, false, 0, K_MASK, 0x003FFFFFu}, // 22
    {11, false, 0, K_MASK, 0x00001FFFu}, // 13
    {12, false, 0, K_MASK, 0x000003FFu}, // LO10
    {16, true, 0, K_MASK, 0x000003FFu},  // PC10
    {17, true, 10, K_MASK, 0x003FFFFFu}, // PC22
    {20, false, 0, K_WORD, 0},           // GLOB_DAT
    {23, false, 0, K_WORD, 0},           // UA32
};

const Rule *ruleFor(uint32_t type)
{
    for (const Rule &r : rules)
        if (r.type == type)
            return &r;
    return nullptr;
}

uint32_t widthOf(const Rule *r)
{
    return r->kind == K_BYTE ? 1 : r->kind == K_HALF ? 2 : 4;
}

}  // namespace

extern "C" {

int sparcElfModuleVerify(uint16_t machine, int swap, int *pSdaIsRequired)
{
    (void)swap; (void)pSdaIsRequired;
    if (machine != 2) {
        errnoSet(ZPX_ERR_LOADER_OBJ_MODULE_NOT_APPROPRIATE);
        return 0;
    }
    return 1;
}

int sparcElfSegReloc(MODULE_ID module, int loadFlags, void *relocEntries, ELF_SCN_HDR *scnHdrs,
                     ELF_SCN_HDR *relocHdr, TGT_ADDR_T *pScnAddr, char *scnNames, char *strTab,
                     SYM_INFO *symValues, ELF_SYM_ENTRY *symEntries, SYMTAB_ID symTbl,
                     SEG_INFO *seg, int swap)
{
    (void)module; (void)loadFlags; (void)scnNames; (void)strTab; (void)symEntries;
    (void)symTbl; (void)seg;
    if (relocHdr->type != 4) {
        dornLogWarn("Relocation sections of type %d are not supported.\n",
                    static_cast<int>(relocHdr->type));
        return OK;
    }
    if (relocHdr->entsize != 12) {
        dornLogErr("Wrong relocation entry size.\n");
        return ERROR;
    }
    int result = OK;
    uint32_t count = relocHdr->size / 12;
    for (uint32_t i = 0; i < count; i++) {
        uint32_t offset = entryWord(relocEntries, i * 3, swap);
        uint32_t info = entryWord(relocEntries, i * 3 + 1, swap);
        uint32_t addend = entryWord(relocEntries, i * 3 + 2, swap);
        uint32_t type = info & 0xff, sym = info >> 8;
        const Rule *r = ruleFor(type);
        if (r == nullptr) {
            dornLogErr("Unsupported relocation type %d\n", static_cast<int>(type));
            errnoSet(ZPX_ERR_LOADER_UNKNOWN_RELOCATION_ENTRY);
            result = ERROR;
            continue;
        }
        if (!entryOk(scnHdrs, relocHdr, sym, offset, widthOf(r))) {
            result = ERROR;
            continue;
        }
        TGT_ADDR_T p = *pScnAddr + offset;
        uint32_t v = symValues[sym].value + addend;
        if (r->pcRelative)
            v -= p;
        v >>= r->shift;
        bool ok;
        switch (r->kind) {
        case K_BYTE:
            ok = write8(p, static_cast<uint8_t>(v));
            break;
        case K_HALF:
            ok = write16(p, static_cast<uint16_t>(v), swap);
            break;
        case K_WORD:
            ok = write32(p, v, swap);
            break;
        default: {
            uint32_t w;
            ok = read32(p, &w, swap) && write32(p, (w & ~r->mask) | (v & r->mask), swap);
            break;
        }
        }
        if (!ok)
            result = ERROR;
    }
    return result;
}

}  // extern "C"
