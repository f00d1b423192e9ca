// Relocator for ELF PowerPC modules (RELA entries), either byte order,
// with the embedded small-data relocations (SDA, SDA2).
#include "relocUtil.h"

using namespace reloc;

namespace {

enum : uint32_t {
    R_NONE = 0, R_ADDR32 = 1, R_ADDR24 = 2, R_ADDR16 = 3, R_ADDR16_LO = 4,
    R_ADDR16_HI = 5, R_ADDR16_HA = 6, R_ADDR14 = 7, R_ADDR14_BRTAKEN = 8,
    R_ADDR14_BRNTAKEN = 9, R_REL24 = 10, R_REL14 = 11, R_REL14_BRTAKEN = 12,
    R_REL14_BRNTAKEN = 13, R_UADDR32 = 24, R_UADDR16 = 25, R_REL32 = 26,
    R_SDAREL16 = 32, R_EMB_NADDR32 = 101, R_EMB_NADDR16 = 102, R_EMB_NADDR16_LO = 103,
    R_EMB_NADDR16_HI = 104, R_EMB_NADDR16_HA = 105, R_EMB_SDA2REL = 108,
    R_EMB_SDA21 = 109, R_EMB_MRKREF = 110, R_EMB_RELSDA = 116,
};

bool fits16(uint32_t v)
{
    uint32_t top = v & 0xFFFF8000u;   // bits 15..31
    return top == 0 || top == 0xFFFF8000u;
}

bool fits16Msg(uint32_t v, const char *msg)
{
    if (fits16(v))
        return true;
    dornLogErr("%s", msg);
    errnoSet(ZPX_ERR_LOADER_RELOCATION_OFFSET_TOO_LARGE);
    return false;
}

uint16_t highAdjusted(uint32_t v)
{
    return static_cast<uint16_t>((v >> 16) + ((v >> 15) & 1));
}

enum Area { NO_AREA, AREA_SDA, AREA_SDA2 };

Area areaOf(SYM_TYPE t)
{
    bool sda = (t & SYM_SDA) != 0, sda2 = (t & SYM_SDA2) != 0;
    if (sda == sda2)
        return NO_AREA;
    return sda ? AREA_SDA : AREA_SDA2;
}

TGT_ADDR_T areaBase(SEG_INFO *seg, Area a)
{
    if (seg == nullptr || seg->pSdaInfo == nullptr)
        return 0;
    return a == AREA_SDA ? seg->pSdaInfo->sdaBaseAddr : seg->pSdaInfo->sda2BaseAddr;
}

bool areaMsg(const char *msg)
{
    dornLogErr("%s", msg);
    errnoSet(ZPX_ERR_LOADER_SYMBOL_NOT_FROM_SDA_SECTION);
    return false;
}

// Width in bytes of the field of a known type (0 for those without one).
uint32_t fieldWidth(uint32_t type)
{
    switch (type) {
    case R_ADDR32: case R_ADDR24: case R_ADDR14: case R_ADDR14_BRTAKEN:
    case R_ADDR14_BRNTAKEN: case R_REL24: case R_REL14: case R_REL14_BRTAKEN:
    case R_REL14_BRNTAKEN: case R_UADDR32: case R_REL32: case R_EMB_NADDR32:
    case R_EMB_SDA21:
        return 4;
    case R_ADDR16: case R_ADDR16_LO: case R_ADDR16_HI: case R_ADDR16_HA:
    case R_UADDR16: case R_SDAREL16: case R_EMB_NADDR16: case R_EMB_NADDR16_LO:
    case R_EMB_NADDR16_HI: case R_EMB_NADDR16_HA: case R_EMB_SDA2REL: case R_EMB_RELSDA:
        return 2;
    default:
        return 0;
    }
}

// 24-bit branch field (ADDR24, REL24).
bool branch24(TGT_ADDR_T p, uint32_t v, int swap)
{
    uint32_t top = v & 0xFE000000u;   // bits 25..31
    if (top != 0 && top != 0xFE000000u) {
        dornLogErr("Relocation value does not fit in 24 bits.\n");
        errnoSet(ZPX_ERR_LOADER_RELOCATION_OFFSET_TOO_LARGE);
        return false;
    }
    if (v & 3)
        dornLogWarn("Relocation value's lower 2 bits not zero.\n");
    uint32_t w;
    if (!read32(p, &w, swap))
        return false;
    return write32(p, (w & 0xFC000003u) | (v & 0x03FFFFFCu), swap);
}

// 14-bit branch field (ADDR14, REL14 and their prediction forms).
bool branch14(TGT_ADDR_T p, uint32_t v, int swap)
{
    if (!fits16Msg(v, "Relocation value does not fit in 14 bits.\n"))
        return false;
    if (v & 3)
        dornLogWarn("Relocation value's lower 2 bits not zero.\n");
    uint32_t w;
    if (!read32(p, &w, swap))
        return false;
    return write32(p, (w & 0xFFFF0003u) | (v & 0xFFFCu), swap);
}

// Relocations that only position-independent code uses (GOT, PLT and
// PC-relative 16-bit pieces): what Debian's cross compilers emit by default.
const char *picRelocation(uint32_t type)
{
    static const struct {
        uint32_t type;
        const char *name;
    } pic[] = {{14, "R_PPC_GOT16"},     {15, "R_PPC_GOT16_LO"},  {16, "R_PPC_GOT16_HI"},
               {17, "R_PPC_GOT16_HA"},  {18, "R_PPC_PLTREL24"},  {20, "R_PPC_GLOB_DAT"},
               {21, "R_PPC_JMP_SLOT"},  {22, "R_PPC_RELATIVE"},  {23, "R_PPC_LOCAL24PC"},
               {27, "R_PPC_PLT32"},     {28, "R_PPC_PLTREL32"},  {29, "R_PPC_PLT16_LO"},
               {30, "R_PPC_PLT16_HI"},  {31, "R_PPC_PLT16_HA"},  {249, "R_PPC_REL16"},
               {250, "R_PPC_REL16_LO"}, {251, "R_PPC_REL16_HI"}, {252, "R_PPC_REL16_HA"}};
    for (auto &p : pic)
        if (p.type == type)
            return p.name;
    return nullptr;
}

bool applyOne(uint32_t type, TGT_ADDR_T p, uint32_t s, uint32_t a, SYM_TYPE symType,
              SEG_INFO *seg, int swap, const char *scnName)
{
    switch (type) {
    case R_NONE:
    case R_EMB_MRKREF:
        return true;
    case R_ADDR32:
    case R_UADDR32:
        return write32(p, s + a, swap);
    case R_ADDR24:
        return branch24(p, s + a, swap);
    case R_ADDR16:
    case R_UADDR16:
        if (!fits16Msg(s + a, "Relocation value does not fit in 16 bits.\n"))
            return false;
        return write16(p, static_cast<uint16_t>(s + a), swap);
    case R_ADDR16_LO:
        return write16(p, static_cast<uint16_t>(s + a), swap);
    case R_ADDR16_HI:
        return write16(p, static_cast<uint16_t>((s + a) >> 16), swap);
    case R_ADDR16_HA:
        return write16(p, highAdjusted(s + a), swap);
    case R_ADDR14:
    case R_ADDR14_BRTAKEN:
    case R_ADDR14_BRNTAKEN:
        return branch14(p, s + a, swap);
    case R_REL24:
        return branch24(p, s + a - p, swap);
    case R_REL14:
    case R_REL14_BRTAKEN:
    case R_REL14_BRNTAKEN:
        return branch14(p, s + a - p, swap);
    case R_REL32:
        return write32(p, s + a - p, swap);
    case R_SDAREL16: {
        if (areaOf(symType) != AREA_SDA)
            return areaMsg("Referenced symbol does not belong to SDA.\n");
        uint32_t v = s + a - areaBase(seg, AREA_SDA);
        if (!fits16Msg(v, "Relocation value does not fit in 16 bits.\n"))
            return false;
        return write16(p, static_cast<uint16_t>(v), swap);
    }
    case R_EMB_NADDR32:
        return write32(p, a - s, swap);
    case R_EMB_NADDR16:
        if (!fits16Msg(a - s, "Relocation value does not fit in 16 bits.\n"))
            return false;
        return write16(p, static_cast<uint16_t>(a - s), swap);
    case R_EMB_NADDR16_LO:
        return write16(p, static_cast<uint16_t>(a - s), swap);
    case R_EMB_NADDR16_HI:
        return write16(p, static_cast<uint16_t>((a - s) >> 16), swap);
    case R_EMB_NADDR16_HA:
        return write16(p, highAdjusted(a - s), swap);
    case R_EMB_SDA2REL:
        if (areaOf(symType) != AREA_SDA2)
            return areaMsg("Referenced symbol does not belong to SDA2.\n");
        return write16(p, static_cast<uint16_t>(s + a - areaBase(seg, AREA_SDA2)), swap);
    case R_EMB_SDA21: {
        Area area = areaOf(symType);
        if (area == NO_AREA)
            return areaMsg("Referenced symbol does not belong to SDA/SDA2.\n");
        uint32_t o = s + a - areaBase(seg, area);
        uint32_t top = o & 0xFFFF0000u;
        if (top != 0 && top != 0xFFFF0000u) {
            dornLogErr("Relocation offset does not fit in 16 bits.\n");
            errnoSet(ZPX_ERR_LOADER_RELOCATION_OFFSET_TOO_LARGE);
            return false;
        }
        uint32_t reg = area == AREA_SDA ? 13 : 2;
        uint32_t w;
        if (!read32(p, &w, swap))
            return false;
        return write32(p, (w & ~0x001F0000u) | (reg << 16) | (o & 0xFFFFu), swap);
    }
    case R_EMB_RELSDA: {
        Area area = areaOf(symType);
        if (area == NO_AREA)
            return areaMsg("Referenced symbol does not belong to SDA/SDA2.\n");
        uint32_t v = s + a - areaBase(seg, area);
        if (!fits16Msg(v, "Relocation value does not fit in 16 bits.\n"))
            return false;
        return write16(p, static_cast<uint16_t>(v), swap);
    }
    default:
        if (const char *pic = picRelocation(type))
            dornLogErr("Unsupported relocation type %d (%s) in section %s: position-independent "
                       "code; build the module with -fno-pic\n",
                       static_cast<int>(type), pic, scnName);
        else
            dornLogErr("Unsupported relocation type %d in section %s\n", static_cast<int>(type),
                       scnName);
        errnoSet(ZPX_ERR_LOADER_UNKNOWN_RELOCATION_ENTRY);
        return false;
    }
}

}  // namespace

extern "C" {

int ppcElfModuleVerify(uint16_t machine, int swap, int *pSdaIsRequired)
{
    (void)swap;
    if (machine != 20) {
        errnoSet(ZPX_ERR_LOADER_OBJ_MODULE_NOT_APPROPRIATE);
        return 0;
    }
    if (pSdaIsRequired != nullptr)
        *pSdaIsRequired = 0;
    return 1;
}

int ppcElfSegReloc(MODULE_ID module, int loadFlags, void *relocEntries, ELF_SCN_HDR *scnHdrs,
                   ELF_SCN_HDR *relocHdr, TGT_ADDR_T *pScnAddr, char *scnNames, char *strTab,
                   SYM_INFO *symValues, ELF_SYM_ENTRY *symEntries, SYMTAB_ID symTbl,
                   SEG_INFO *seg, int swap)
{
    (void)module; (void)loadFlags; (void)strTab; (void)symEntries; (void)symTbl;
    // the section the entries apply to, for the messages
    const char *scnName = scnNames != nullptr ? scnNames + scnHdrs[relocHdr->info].name : "?";
    if (relocHdr->type != 4) {
        dornLogErr("Relocation sections of type %d are not supported.\n",
                   static_cast<int>(relocHdr->type));
        return OK;
    }
    if (relocHdr->entsize != 12) {
        dornLogErr("Wrong relocation entry size.\n");
        errnoSet(ZPX_ERR_LOADER_RELOCATION_ERROR);
        return ERROR;
    }
    int result = OK;
    uint32_t count = relocHdr->size / 12;
    for (uint32_t i = 0; i < count; i++) {
        uint32_t offset = entryWord(relocEntries, i * 3, swap);
        uint32_t info = entryWord(relocEntries, i * 3 + 1, swap);
        uint32_t addend = entryWord(relocEntries, i * 3 + 2, swap);
        uint32_t type = info & 0xff, sym = info >> 8;
        if (!entryOk(scnHdrs, relocHdr, sym, offset, fieldWidth(type))) {
            result = ERROR;
            continue;
        }
        TGT_ADDR_T p = *pScnAddr + offset;
        if (!applyOne(type, p, symValues[sym].value, addend, symValues[sym].type, seg, swap,
                      scnName))
            result = ERROR;
    }
    return result;
}

}  // extern "C"
