/*
 * brokd - the target server: start-up, target initialisation, the handlers
 * of the tool-exchange procedures and the request log.
 *
 * A handler takes the decoded request record and the zeroed reply record,
 * fills the reply (its errCode through tsMsgErrSet) and returns it.
 */
#ifndef BROKD_H
#define BROKD_H

#include <stdint.h>
#include <sys/types.h>

#include <zpxMsg.h>
#include <targetctl.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef void *(*TS_ZPX_HANDLER)(void *request, void *reply);

/* ---- start-up (brokd.cpp) ------------------------------------------------ */
int brokdAttach(void);
void brokdShutdown(void) __attribute__((noreturn));   /* status 0 */
void brokdFail(void) __attribute__((noreturn));       /* status 1 */
void brokdExitClean(int sig, void *arg);
int brokdTtyReset(int fd);
int brokdKill(void);          /* call-back word 31: marks the server to end */
int tgtRestart(void);         /* call-back word 30: marks it to restart */
/* The -c core file name given on the command line, or null. */
const char *brokdCoreFileParamGet(void);
/* The full server name "name@host". */
const char *brokdFullNameGet(void);
/* The command-line words as started (for the request log's header). */
char **brokdArgvGet(void);
/* -allowPipes: ZPX_OPEN may start host commands. */
int brokdPipesAllowed(void);
/* The directory under which request-named log files are created. */
const char *brokdLogDirGet(void);
/* The directory from which ZPX_SERVICE_ADD may load plug-ins. */
const char *brokdSvcDirGet(void);

/* ---- target initialisation (tgtInit.cpp) --------------------------------- */
int tgtExtFuncsSet(void);
int brokdCoreInit(void);
int tgtInit(const char *coreFile, int allSyms, int noSyms, const char *objectFormat,
            int consoleMode, const char *display, int symSync);
int tsSvcMgtInit(void);
int tsZdbKnownSvcAdd(int groupNumber);
int tsZdbSvcAdd(const ZPX_ZDB_SERVICE_DESC *desc);
int tsMemDisassembleInit(void);
int tsSymTblSyncInit(void);
int tsSymTblSyncLog(const ZPX_MSG_EVENT_DESC *event);
int tsSymTblSyncExit(void);
int loadCpuFamilyGet(void);
int dsaEnableGet(void);
extern int dsaEnable;
/* The bound disassembler routines (null until tsMemDisassembleInit). */
extern void *dsmPrintRtn;
extern void *dsmCountRtn;

/* ---- disassembly listing (tsDisasm.cpp) ---------------------------------- */
/* The whole of the disassembly procedure: batches of 256 lines, the rest
 * kept in the tool's pending-work slot. */
void *tsMemDisassembleReply(void *request, void *reply);
/* The name demangled by `style` ("gnu" or "arm"); mode 0 none, 1 without
 * the parameter list, 2 full. Answers a malloc'd text, NULL without memory. */
char *tsDemangle(const char *name, int mode, const char *style);

/* ---- the shared handler rule (tsCommon.cpp) ------------------------------ */
void tsMsgErrSet(ZPX_CORE *core, uint32_t code);
/* Installs every handler of the server into the procedure table. */
int tsZpxSvcInstall(void);
/* The handler of a procedure number, null when the server has none. */
TS_ZPX_HANDLER tsZpxHandlerGet(uint32_t number);

/* ---- request log (zpxLog.cpp) -------------------------------------------- */
int zpxLogInit(const char *file, int maxSize, const char *filter);
void zpxLog(uint32_t procedure, const void *record, int isRequest, uint32_t errCode,
            unsigned long thread);
void zpxLogClose(void);
/* Prints a value by its enumeration into buf (size bytes). */
const char *zpxLogEnumToString(const char *typeName, uint32_t value, char *buf, size_t size);

/* ---- handlers ------------------------------------------------------------- */
#define TS_HANDLER(name) void *name(void *request, void *reply)
TS_HANDLER(tsZpxToolAttach);
/* the module and symbol procedures (tsObjMod.cpp) */
TS_HANDLER(tsZpxObjModLoad);
TS_HANDLER(tsZpxObjModUnLoad);
TS_HANDLER(tsZpxObjModList);
TS_HANDLER(tsZpxObjModInfoGet);
TS_HANDLER(tsZpxObjModFind);
TS_HANDLER(tsZpxObjModUndefSymAdd);
TS_HANDLER(tsZpxObjModuleChecksum);
TS_HANDLER(tsZpxObjModuleLoad_2);
TS_HANDLER(tsZpxObjModUnload_2);
TS_HANDLER(tsZpxSymListGet);
TS_HANDLER(tsZpxSymTblInfoGet);
TS_HANDLER(tsZpxSymFind);
TS_HANDLER(tsZpxSymAdd);
TS_HANDLER(tsZpxSymRemove);
TS_HANDLER(tsZpxToolDetach);
TS_HANDLER(tsZpxTsInfoGet);
TS_HANDLER(tsZpxTargetReset);
TS_HANDLER(tsZpxTsLock);
TS_HANDLER(tsZpxTsUnlock);
TS_HANDLER(tsZpxTargetAttach);
TS_HANDLER(tsZpxObjKill);
TS_HANDLER(tsZpxCtxCreate);
TS_HANDLER(tsZpxCtxKill);
TS_HANDLER(tsZpxCtxSuspend);
TS_HANDLER(tsZpxCtxCont);
TS_HANDLER(tsZpxCtxResume);
TS_HANDLER(tsZpxCtxStep);
TS_HANDLER(tsZpxCtxStatusGet);
TS_HANDLER(tsZpxEvtptAdd);
TS_HANDLER(tsZpxEvtptDelete);
TS_HANDLER(tsZpxEvtptList);
TS_HANDLER(tsZpxEvtptAdd_2);
TS_HANDLER(tsZpxEvtptListGet);
TS_HANDLER(tsZpxMemChecksum);
TS_HANDLER(tsZpxMemRead);
TS_HANDLER(tsZpxMemWrite);
TS_HANDLER(tsZpxMemSet);
TS_HANDLER(tsZpxMemScan);
TS_HANDLER(tsZpxMemMove);
TS_HANDLER(tsZpxMemAlloc);
TS_HANDLER(tsZpxMemFree);
TS_HANDLER(tsZpxMemInfoGet);
TS_HANDLER(tsZpxMemAlign);
TS_HANDLER(tsZpxMemRealloc);
TS_HANDLER(tsZpxMemAddToPool);
TS_HANDLER(tsZpxMemDisassemble);
TS_HANDLER(tsZpxCacheTextUpdate);
TS_HANDLER(tsZpxMemWidthRead);
TS_HANDLER(tsZpxMemWidthWrite);
TS_HANDLER(tsZpxRegsGet);
TS_HANDLER(tsZpxRegsSet);
TS_HANDLER(tsZpxOpen);
TS_HANDLER(tsZpxVioRead);
TS_HANDLER(tsZpxVioWrite);
TS_HANDLER(tsZpxClose);
TS_HANDLER(tsZpxVioCtl);
TS_HANDLER(tsZpxVioFileList);
TS_HANDLER(tsZpxVioChanGet);
TS_HANDLER(tsZpxVioChanRelease);
TS_HANDLER(tsZpxConsoleCreate);
TS_HANDLER(tsZpxConsoleKill);
TS_HANDLER(tsZpxEventGet);
TS_HANDLER(tsZpxRegForEvent);
TS_HANDLER(tsZpxUnregisterForEvent);
TS_HANDLER(tsZpxEventAdd);
TS_HANDLER(tsZpxEventListGet);
TS_HANDLER(tsZpxGopherEval);
TS_HANDLER(tsZpxFuncCall);
TS_HANDLER(tsZpxServiceAdd);
TS_HANDLER(tsZpxAgentModeSet);
TS_HANDLER(tsZpxAgentModeGet);
TS_HANDLER(tsZpxDirectCall);
TS_HANDLER(tsZpxCommandSend);
TS_HANDLER(tsZpxErrTextGet);
/* Answers ZPX_ERR_SVR_SERVICE_NOT_AVAILABLE: the handler of procedure
 * numbers that have no service of their own (tsZpxHandlerSet replaces it). */
TS_HANDLER(tsZpxNotAvailable);

/* A hook through which the module procedures are installed later:
 * set a handler for a procedure number (replacing the placeholder). */
int tsZpxHandlerSet(uint32_t number, TS_ZPX_HANDLER handler);

#ifdef __cplusplus
}
#endif

#endif /* BROKD_H */
