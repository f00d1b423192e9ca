// The a.out 680x0 relocator.
#include "m68kaout_x86.h"
#include "objcoffIo.h"

extern "C" {

// Machine 1 (68010) or 2 (68020); a module without a machine type is
// taken when it is in the 680x0's own byte order (most significant first).
int m68kaoutModuleVerify(uint32_t machine, int swap)
{
    if (machine == 1 || machine == 2 || (machine == 0 && fmtio::moduleBig(swap)))
        return 1;
    errnoSet(ZPX_ERR_LOADER_OBJ_MODULE_NOT_APPROPRIATE);
    return 0;
}

int m68kaoutSegReloc(uint32_t relocBytes, SEG_INFO *seg, TGT_ADDR_T segAddr,
                     TGT_ADDR_T *symValues, void *entries, int swap)
{
    return m68kaout_x86SegReloc(relocBytes, seg, segAddr, symValues, entries, swap);
}

}  // extern "C"
