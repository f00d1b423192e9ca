// The a.out SPARC relocator: 12-byte entries with addends, applied to the
// text or the data segment of a module loaded by objaout.
#include "objaout.h"
#include "objcoffIo.h"

using namespace fmtio;

namespace {

constexpr uint32_t kEntrySize = 12;

}  // namespace

extern "C" {

int sunaoutcModuleVerify(uint32_t machine, int /*swap*/)
{
    if (machine == 3)
        return 1;
    errnoSet(ZPX_ERR_LOADER_OBJ_MODULE_NOT_APPROPRIATE);
    return 0;
}

int sunaoutcSegReloc(uint32_t relocBytes, SEG_INFO *seg, TGT_ADDR_T segAddr,
                     TGT_ADDR_T *symValues, void *entries, int swap)
{
    if (!aoutWholeEntries(relocBytes, kEntrySize))
        return ERROR;
    const uint32_t nSyms = valueCount(symValues);
    const uint32_t limit = aoutSegmentSize(seg, segAddr);
    const bool big = moduleBig(swap);
    const char *e = static_cast<const char *>(entries);
    int result = OK;
    for (uint32_t off = 0; off + kEntrySize <= relocBytes; off += kEntrySize) {
        uint32_t addr = rd32(e + off, swap);
        uint32_t info = rd32(e + off + 4, swap);
        int32_t addend = static_cast<int32_t>(rd32(e + off + 8, swap));
        // Bit fields as the module's compiler laid them out.
        uint32_t index = big ? info >> 8 : info & 0xFFFFFF;
        bool ext = big ? (info >> 7) & 1 : (info >> 24) & 1;
        uint32_t type = big ? info & 0x1F : info >> 27;
        TGT_ADDR_T P = segAddr + addr;
        TGT_ADDR_T B = segAddr;
        uint32_t width = type == 0 || type == 3 ? 1 : type == 1 || type == 4 ? 2 : 4;
        if (!aoutFieldInside(addr, width, limit)) {
            result = ERROR;
            continue;
        }
        uint32_t V;
        if (ext) {
            dornDebug("External\n");
            if (!aoutSymbolKnown(index, nSyms)) {
                result = ERROR;
                continue;
            }
            V = symValues[index] + static_cast<uint32_t>(addend);
        } else {
            dornDebug("Internal\n");
            TGT_ADDR_T base;
            if (!aoutSegmentBase(seg, index & 0x1E, &base)) {
                dornLogErr("Invalid relocation index %d\n", static_cast<int>(index));
                errnoSet(ZPX_ERR_LOADER_CANT_GET_SEGMENT_ADDRESSES);
                result = ERROR;
                continue;
            }
            V = base + static_cast<uint32_t>(addend);
        }
        bool ok = true;
        uint32_t mask = 0, field = 0;
        switch (type) {
        case 0: ok = tgtWr8(P, static_cast<uint8_t>(V)); break;
        case 1: ok = tgtWr16(P, static_cast<uint16_t>(V), swap); break;
        case 2: ok = tgtWr32(P, V, swap); break;
        case 3: ok = tgtWr8(P, static_cast<uint8_t>(V - B)); break;
        case 4: ok = tgtWr16(P, static_cast<uint16_t>(V - B), swap); break;
        case 5: ok = tgtWr32(P, V - B, swap); break;
        case 6: mask = 0x3FFFFFFF; field = (V - B) >> 2; break;
        case 7: mask = 0x3FFFFF; field = (V - B) >> 2; break;
        case 8: mask = 0x3FFFFF; field = V >> 10; break;
        case 9: mask = 0x3FFFFF; field = V; break;
        case 10: mask = 0x1FFF; field = V; break;
        case 11: mask = 0x3FF; field = V; break;
        default:
            dornLogErr("Don't know how to handle type %d\n", static_cast<int>(type));
            errnoSet(ZPX_ERR_LOADER_UNKNOWN_RELOCATION_ENTRY);
            result = ERROR;
            continue;
        }
        if (mask != 0) {
            uint32_t w;
            ok = tgtRd32(P, &w, swap) && tgtWr32(P, (w & ~mask) | (field & mask), swap);
            if (ok)
                dornDebug("contents after: %x\n", (w & ~mask) | (field & mask));
        }
        if (!ok) {
            dornLogErr("Can't relocate the field at 0x%x\n", P);
            if (errnoGet() == 0)
                errnoSet(ZPX_ERR_LOADER_RELOCATION_ERROR);
            result = ERROR;
        }
    }
    if (result == OK)
        dornDebug("relSegment SPARC: finished OK\n");
    return result;
}

}  // extern "C"
