// Symbol lookup lists of the target server (chains of ZPX_SYMBOL records).
#ifndef TS_SYM_LK_H
#define TS_SYM_LK_H

#include <modload.h>
#include <zpxMsg.h>

#ifdef __cplusplus
extern "C" {
#endif

int tsSymLkInit(void);
/* Append to the chain whose tail link is *pTail; the number appended goes
 * to *pCount. 0, or -1 (error variable set) for a table that is not valid. */
int tsSymLookup(SYMTAB_ID table, const char *pattern, ZPX_SYMBOL **pTail, uint32_t *pCount);
int tsSymLkAddr(SYMTAB_ID table, TGT_ADDR_T address, ZPX_SYMBOL **pTail, uint32_t *pCount);
int tsSymLkGrp(SYMTAB_ID table, uint32_t group, ZPX_SYMBOL **pTail, uint32_t *pCount);
int tsSymListSift(uint32_t group, ZPX_SYMBOL **pHead);
int tsSymUndefAdd(ZPX_SYMBOL **pHead, MODULE_ID module);
void tsSymFree(ZPX_SYMBOL *record);
void tsSymListFree(ZPX_SYMBOL **pHead);

/* For the command procedure and tool detach (tsObjMod.cpp): cancels the
 * tool's asynchronous load and empties its pending-work slot; releases
 * whatever the slot holds (an asynchronous load is cancelled). */
int tsObjModLoadCancel(uint32_t toolId);
/* Nonzero while the tool's asynchronous load runs (the disassembly and
 * symbol-list procedures refuse then with ZPX_ERR_LOADER_LOAD_IN_PROGRESS). */
int tsObjModLoadRunning(uint32_t toolId);
struct ts_tool;
void tsObjModPendingFree(struct ts_tool *tool);

int tsSymTblList(char *name, TGT_ADDR_T value, SYM_TYPE type, void *arg, uint16_t group);
int tsSymTblModList(char *name, TGT_ADDR_T value, SYM_TYPE type, void *arg, uint16_t group);
int tsSymLkAddrFind(char *name, TGT_ADDR_T value, SYM_TYPE type, void *arg, uint16_t group);
int tsSymLkAddrNext(char *name, TGT_ADDR_T value, SYM_TYPE type, void *arg, uint16_t group);
int tsSymLkAddrAdd(char *name, TGT_ADDR_T value, SYM_TYPE type, void *arg, uint16_t group);

#ifdef __cplusplus
}
#endif

#endif
