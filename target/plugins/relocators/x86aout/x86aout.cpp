// The a.out x86 relocator.
#include "m68kaout_x86.h"
#include "objcoffIo.h"

extern "C" {

// Machine 100 (386); a module without a machine type is taken when it is in
// the x86's own byte order (least significant first).
int x86aoutModuleVerify(uint32_t machine, int swap)
{
    if (machine == 100 || (machine == 0 && !fmtio::moduleBig(swap)))
        return 1;
    errnoSet(ZPX_ERR_LOADER_OBJ_MODULE_NOT_APPROPRIATE);
    return 0;
}

int x86aoutSegReloc(uint32_t relocBytes, SEG_INFO *seg, TGT_ADDR_T segAddr,
                    TGT_ADDR_T *symValues, void *entries, int swap)
{
    return m68kaout_x86SegReloc(relocBytes, seg, segAddr, symValues, entries, swap);
}

}  // extern "C"
