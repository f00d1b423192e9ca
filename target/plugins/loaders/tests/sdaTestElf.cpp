// A relocator for tests only: the PowerPC relocator with a module verifier
// that says its modules use the small-data areas, so that the ELF loader's
// small-data work (areas from the core file, their partitions, allocation
// and placing) can be checked against the cross linker.
#include "loadElf.h"

extern "C" {

int ppcElfSegReloc(MODULE_ID, int, void *, ELF_SCN_HDR *, ELF_SCN_HDR *, TGT_ADDR_T *, char *,
                   char *, SYM_INFO *, ELF_SYM_ENTRY *, SYMTAB_ID, SEG_INFO *, int);

int sdaTestElfModuleVerify(uint16_t machine, int, int *pSdaIsRequired)
{
    if (machine != 20)
        return 0;
    *pSdaIsRequired = 1;
    return 1;
}

int sdaTestElfSegReloc(MODULE_ID module, int loadFlags, void *relocEntries, ELF_SCN_HDR *scnHdrs,
                       ELF_SCN_HDR *relocHdr, TGT_ADDR_T *pScnAddr, char *scnNames, char *strTab,
                       SYM_INFO *symValues, ELF_SYM_ENTRY *symEntries, SYMTAB_ID symTbl,
                       SEG_INFO *seg, int swap)
{
    return ppcElfSegReloc(module, loadFlags, relocEntries, scnHdrs, relocHdr, pScnAddr, scnNames,
                          strTab, symValues, symEntries, symTbl, seg, swap);
}

}  // extern "C"
