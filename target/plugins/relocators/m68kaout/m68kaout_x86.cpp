// The relocation routine shared by the 680x0 and x86 a.out relocators: the
// classic 8-byte entries (address; symbol number, PC-relative flag, length
// and external flag), applied to 32-bit fields only.
#include "m68kaout_x86.h"

#include "objcoffIo.h"

using namespace fmtio;

extern "C" int m68kaout_x86SegReloc(uint32_t relocBytes, SEG_INFO *seg, TGT_ADDR_T segAddr,
                                    TGT_ADDR_T *symValues, void *entries, int swap)
{
    constexpr uint32_t kEntrySize = 8;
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
        // Bit fields as the module's compiler laid them out.
        uint32_t index = big ? info >> 8 : info & 0xFFFFFF;
        bool pcrel = big ? (info >> 7) & 1 : (info >> 24) & 1;
        uint32_t length = big ? (info >> 5) & 3 : (info >> 25) & 3;
        bool ext = big ? (info >> 4) & 1 : (info >> 27) & 1;
        TGT_ADDR_T P = segAddr + addr;
        if (!ext && pcrel)
            continue;   // a PC-relative reference inside the module moves with it
        if (length != 2) {
            dornLogErr("Attempt to relocate non-long address at %#x, code = %d.\n", P,
                       static_cast<int>(length));
            errnoSet(ZPX_ERR_LOADER_RELOCATION_ERROR);
            result = ERROR;
            continue;
        }
        if (!aoutFieldInside(addr, 4, limit)) {
            result = ERROR;
            continue;
        }
        uint32_t add;
        if (ext) {
            dornDebug("External\n");
            if (!aoutSymbolKnown(index, nSyms)) {
                result = ERROR;
                continue;
            }
            add = symValues[index] - (pcrel ? seg->addrText : 0);
        } else {
            dornDebug("Internal\n");
            uint32_t segNum = index & 0x1E;
            if (segNum == AOUT_N_ABS)
                continue;
            if (!aoutSegmentBase(seg, segNum, &add)) {
                dornLogErr("Unknown symbol number = %#x\n", index);
                errnoSet(ZPX_ERR_LOADER_CANT_GET_SEGMENT_ADDRESSES);
                result = ERROR;
                continue;
            }
        }
        uint32_t w;
        if (!tgtRd32(P, &w, swap) || !tgtWr32(P, w + add, swap)) {
            dornLogErr("Can't relocate the field at 0x%x\n", P);
            errnoSet(ZPX_ERR_LOADER_RELOCATION_ERROR);
            result = ERROR;
            continue;
        }
        dornDebug("contents after: %x\n", w + add);
    }
    if (result == OK)
        dornDebug("relSegment 68k: finished OK\n");
    return result;
}
