// The COFF i960 relocator, with the optimisation of calls to leaf
// procedures into branch-and-link instructions, and the two hooks through
// which the COFF loader reads the longer i960 headers and marks leaf
// procedures.
#include "objcoff.h"
#include "objcoffIo.h"

#include <cstdlib>
#include <string>

using namespace fmtio;

namespace {

constexpr uint32_t kEntrySize = COFF_RELOC_SIZE_I960;
// Target words are always least significant byte first on the i960.
constexpr int kWordSwap = hostBig ? 1 : 0;

bool fieldRead(TGT_ADDR_T P, uint32_t *w)
{
    if (tgtRd32(P, w, kWordSwap))
        return true;
    // Never write back a word we could not read.
    dornLogErr("Can't read the field at 0x%x\n", P);
    errnoSet(ZPX_ERR_LOADER_RELOCATION_ERROR);
    return false;
}

bool fieldWrite(TGT_ADDR_T P, uint32_t w)
{
    if (tgtWr32(P, w, kWordSwap))
        return true;
    dornLogErr("Can't relocate the field at 0x%x\n", P);
    errnoSet(ZPX_ERR_LOADER_RELOCATION_ERROR);
    return false;
}

// A 24-bit displacement field moved by delta, with the top byte kept.
uint32_t displace(uint32_t w, uint32_t delta, uint32_t opcode)
{
    return opcode | ((((w & 0xFFFFFF) | 0xFF000000) + delta) & 0xFFFFFF);
}

bool isUndefinedExternal(const COFF_SYM *s)
{
    return s->sclass == COFF_C_EXT && s->scnum == 0;
}

// Calls (type 27) and call sequences (type 28) to a leaf procedure become
// branch-and-link instructions to its leaf entry point.
bool callOptimise(uint16_t type, TGT_ADDR_T P, uint32_t S, SYMTAB_ID symTbl)
{
    char *name = nullptr;
    TGT_ADDR_T value;
    SYM_TYPE symType;
    if (symByValueFind(symTbl, S, &name, &value, &symType) != OK) {
        dornLogErr("trying to relocate to non-existent symbol\n");
        return false;
    }
    std::string leaf = std::string(name) + ".lf";
    free(name);
    if (!(symType & SYM_LEAF))
        return true;
    TGT_ADDR_T L;
    SYM_TYPE lt;
    if (leaf.size() < 2 || symFindByName(symTbl, leaf.c_str() + 1, &L, &lt) != OK)
        return true;
    uint32_t w;
    if (type == 27)
        return fieldRead(P, &w) && fieldWrite(P, displace(w, L - S, 0x0B000000));
    if (!fieldRead(P + 4, &w))
        return false;
    return fieldWrite(P, 0x85F03000) && fieldWrite(P + 4, w + (L - S));
}

uint32_t fieldWidth(uint16_t type)
{
    return type == 28 ? 8 : type == 17 || type == 25 || type == 27 ? 4 : 0;
}

}  // namespace

extern "C" {

int i960CoffModuleVerify(uint16_t magic, int *pSwap)
{
    switch (magic) {
    case 0x160:
    case 0x161:
        *pSwap = 0;
        return 1;
    case 0x6001:
    case 0x6101:
        *pSwap = 1;
        return 1;
    default:
        errnoSet(MODLOAD_ERR_BAD_FORMAT);
        return 0;
    }
}

// Copies one field of the longer i960 headers into a converted entry, in
// the host's reading of the file's bytes (the loader swaps words where
// the module's order differs).
int i960CoffFieldSet(int kind, void *dest, const void *src)
{
    switch (kind) {
    case 1:
    case 2:
    case 4:
        memcpy(dest, src, 4);
        return OK;
    case 3:
    case 5:
        memcpy(dest, src, 2);
        return OK;
    default:
        dornLogErr("Unknown command flag %d\n", kind);
        errnoSet(ZPX_ERR_LOADER_UNKNOWN_COMMAND_FLAG);
        return ERROR;
    }
}

int i960CoffBalTest(COFF_SYM *sym, SYM_TYPE *pType)
{
    if (sym->sclass == COFF_C_LEAFEXT || sym->sclass == COFF_C_LEAFSTAT)
        *pType |= SYM_LEAF;
    return OK;
}

int i960CoffSegReloc(int loadFlags, void *relocEntries, COFF_SCN *scn, TGT_ADDR_T *pScnAddr,
                     COFF_SYM_INFO *symValues, COFF_SYM *symEntries, SEG_INFO *seg,
                     SYMTAB_ID symTbl, int swap)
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
        uint32_t S = symValues[symIndex].value;
        const COFF_SYM *sym = &symEntries[symIndex];
        uint32_t w;
        bool ok = true;
        switch (type) {
        case 17:
            ok = fieldRead(P, &w) && fieldWrite(P, w + S - coffOldValue(sym));
            break;
        case 25:
            if (isUndefinedExternal(sym))
                ok = fieldRead(P, &w) &&
                     fieldWrite(P, displace(w, S - seg->addrText, w & 0xFF000000));
            break;
        case 27:
        case 28:
            if (loadFlags & LOAD_BAL_OPTIM)
                ok = callOptimise(type, P, S, symTbl);
            break;
        default:
            dornLogErr("Unrecognized relocation type %d\n", type);
            errnoSet(ZPX_ERR_LOADER_UNKNOWN_RELOCATION_ENTRY);
            ok = false;
            break;
        }
        if (!ok)
            result = ERROR;
    }
    return result;
}

}  // extern "C"
