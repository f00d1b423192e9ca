/*
 * libtargetctl - the target-management library of the target server.
 *
 * Everything the server, its loaders, relocators, disassemblers and C++
 * support do to the target goes through here: attach and connect, target
 * information and the CPU table, target memory behind a host cache, the
 * host-managed target memory pool and partitions, contexts, event points,
 * registers, gopher evaluation, function and direct calls, the agent's mode
 * and free-text commands, the attached tools and their event queues, virtual
 * I/O channels, host descriptors and consoles, and the target-server file
 * system.
 *
 * Conventions: status routines answer 0 (OK) or -1 (ERROR) with the reason
 * in the thread's error variable (errnoGet), unless a routine says that it
 * answers the error code itself. Target addresses are 32-bit (TGT_ADDR_T);
 * target byte order is never assumed: the `endian` word of the target
 * information says it (1234 most significant byte first, 4321 least
 * significant byte first), and every routine that takes a "value" (an int,
 * a short) converts it to the target's order itself.
 *
 * Records of the tool-exchange protocol (ZPX_MSG_*) are passed as pointers
 * to the record named in each comment; the library reads and fills them by
 * their field names.
 *
 * Layout of event lines, the gopher language, the file-system opcodes, the
 * CPU table and the cache modes: docs/design/targetctl.md.
 */
#ifndef TARGETCTL_H
#define TARGETCTL_H

#include <stddef.h>
#include <stdint.h>
#include <stdio.h>
#include <sys/types.h>
#include "../../zpxapi/include/zpxErr.h"  /* the one table of error codes */
#include "cpuTable.h"                      /* CPU types, families, the row type */

#ifdef __cplusplus
extern "C" {
#endif

typedef uint32_t TGT_ADDR_T;    /* a target address */
typedef uint32_t TGT_INT_T;     /* a target word */
typedef int32_t TGT_ARG_T;      /* a target call argument */

/* ---- error codes raised by the library -------------------------------- */
#define TGT_ERR_NOT_ATTACHED          ZPX_ERR_SVR_TARGET_NOT_ATTACHED
#define TGT_ERR_INVALID_EVENTPOINT    ZPX_ERR_SVR_INVALID_EVENTPOINT
#define TGT_ERR_INVALID_FD            ZPX_ERR_SVR_INVALID_FILE_DESCRIPTOR
#define TGT_ERR_EINVAL                ZPX_ERR_SVR_EINVAL
#define TGT_ERR_CANT_START_CONSOLE    ZPX_ERR_SVR_CANT_START_CONSOLE
#define TGT_ERR_INVALID_CONSOLE       ZPX_ERR_SVR_INVALID_CONSOLE
#define TGT_ERR_NO_VIO_CHANNEL        ZPX_ERR_SVR_NO_VIO_CHANNEL
#define TGT_ERR_NOT_ENOUGH_MEMORY     ZPX_ERR_SVR_NOT_ENOUGH_MEMORY
#define TGT_ERR_ACCESS_DENIED         ZPX_ERR_SVR_ACCESS_DENIED
#define TGT_ERR_SERVICE_NOT_AVAILABLE ZPX_ERR_SVR_SERVICE_NOT_AVAILABLE  /* "not yet" / not offered */
#define TGT_ERR_INVALID_CLIENT_ID     ZPX_ERR_SVR_INVALID_CLIENT_ID
#define TGT_ERR_TARGET_UNKNOWN        ZPX_ERR_SVR_TARGET_UNKNOWN
#define TGT_ERR_INVALID_DEVICE        ZPX_ERR_SVR_INVALID_DEVICE
#define TGT_ERR_SYMTBL_INVALID        ZPX_ERR_SYMTBL_INVALID_SYMTBL
#define TGT_ERR_TGTMEM_NOT_ENOUGH     ZPX_ERR_TGTMEM_NOT_ENOUGH_MEMORY
#define TGT_ERR_TGTMEM_INVALID_POOL   ZPX_ERR_TGTMEM_INVALID_POOL_SIZE
#define TGT_ERR_TGTMEM_INVALID_BLOCK  ZPX_ERR_TGTMEM_INVALID_BLOCK
#define TGT_ERR_DLL_CANT_OPEN         ZPX_ERR_DLL_CANT_OPEN_SHARED_FILE
#define TGT_ERR_DLL_CANT_BIND         ZPX_ERR_DLL_CANT_BIND_FUNCTION
#define TGT_ERR_AGENT_UNSUPPORTED     ZPX_ERR_AGENT_UNSUPPORTED_REQUEST
#define TGT_ERR_AGENT_INVALID_PARAMS  ZPX_ERR_AGENT_INVALID_PARAMS
#define TGT_ERR_AGENT_MEM_ACCESS      ZPX_ERR_AGENT_MEM_ACCESS_ERROR
#define TGT_ERR_AGENT_INVALID_EVTPT   ZPX_ERR_AGENT_INVALID_EVENTPOINT
#define TGT_ERR_AGENT_NO_CONNECTION   ZPX_ERR_AGENT_NO_CONNECTION
#define TGT_ERR_AGENT_CONNECTION_BUSY ZPX_ERR_AGENT_CONNECTION_BUSY
#define TGT_ERR_AGENT_COMM_ERROR      ZPX_ERR_AGENT_COMMUNICATION_ERROR  /* link broken */
#define TGT_ERR_AGENT_GOPHER_SYNTAX   ZPX_ERR_AGENT_GOPHER_SYNTAX

/* ---- target information ------------------------------------------------ */
typedef struct tgt_mem_region {
    TGT_ADDR_T baseAddr;
    uint32_t size;
    uint32_t attribute;
} TGT_MEM_REGION;

/* The 18 words of the target information, with the field names of the
 * tool-exchange record (agent part, then run-time part). */
typedef struct tgt_info {
    char *agentVersion;
    uint32_t mtu;
    uint32_t mode;              /* 1 task, 2 extern */
    uint32_t rtType;
    char *rtVersion;
    uint32_t cpuType;           /* TGT_CPU_* */
    uint32_t hasFpp;
    uint32_t hasWriteProtect;
    uint32_t pageSize;
    uint32_t endian;            /* 1234 big-endian, 4321 little-endian */
    char *bspName;
    char *bootline;
    TGT_ADDR_T memBase;
    uint32_t memSize;
    uint32_t numRegions;
    TGT_MEM_REGION *memRegion;
    TGT_ADDR_T hostPoolBase;
    uint32_t hostPoolSize;
} TGT_INFO;

#define TGT_ENDIAN_BIG    1234
#define TGT_ENDIAN_LITTLE 4321

typedef struct tgt_link_desc {
    const char *name;           /* the back end's display name */
    uint32_t type;              /* 255 network or pipe, 2 serial */
    uint32_t speed;
} TGT_LINK_DESC;

/* The answer of tgtInfoGet stays valid until the next attach; null when
 * unattached (error ZPX_ERR_SVR_TARGET_NOT_ATTACHED). */
const TGT_INFO *tgtInfoGet(void);
/* Fills desc; nonzero when unattached. */
int tgtLinkDescGet(TGT_LINK_DESC *desc);
/* Resets the target; answers an error code (0 done, ZPX_ERR_AGENT_COMMUNICATION_ERROR the link broke,
 * which a rebooting target causes). */
int tgtReset(void);

/* ---- names, lifecycle and attach --------------------------------------- */
int tgtNameSet(const char *tgtName);
const char *tgtNameGet(void);
/* The server's name as given to tgtMgtInit. */
const char *brokdNameGet(void);
int tgtMgtInit(const char *brokdName);

/* The server's call-back table: 152 routine words, most of them null, with
 * the positions fixed by the server (memory routines at 11..23, direct call
 * 24, information 25, procedure installer 26, names 27/28, symbol table 29,
 * restart 30, kill 31, logging 32..35, environment 37/38, symbols 39..44,
 * binding 45/46, agent service installer 47). */
#define TGT_EXT_FUNCS 152
typedef void (*TGT_EXT_FUNC)(void);
int tgtMgtExtFuncSet(TGT_EXT_FUNC table[TGT_EXT_FUNCS]);
/* The word at one position of that table, null when none. */
TGT_EXT_FUNC tgtMgtExtFuncGet(int index);
/* Word of the table holding the server's service-group installer,
 * int (*)(int groupNumber): called when the agent asks for a group with
 * the USER event "SERVICE_GROUP_WANTED <number>". */
#define TGT_EXT_SVC_GROUP_ADD 47

/* Largest number of bytes the host memory cache may hold. */
void tgtMemCacheMaxSet(int bytes);
int tgtMemCacheMaxGet(void);

/* Loads the back end `bkendName` through the back-end library (already
 * loaded by the server's start-up when the name is the same) and connects
 * to the agent of `tgtName`. 0 when attached; else -1 with the code in the
 * error variable: ZPX_ERR_DLL_CANT_OPEN_SHARED_FILE or
 * ZPX_ERR_DLL_CANT_BIND_FUNCTION (back end not loadable),
 * ZPX_ERR_SVR_TARGET_UNKNOWN (target name unknown), ZPX_ERR_SVR_INVALID_DEVICE
 * (device), ZPX_ERR_AGENT_CONNECTION_BUSY (agent busy), or a link code
 * (ZPX_ERR_AGENT_NO_CONNECTION...) when the target does not answer yet. */
int tgtAttach(const char *tgtName, const char *bkendName, int timeout, int retry,
              const char *ttyDevName, int baudRate);
/* Connects again with the parameters of the last tgtAttach. 0 when connected. */
int tgtConnect(void);
int tgtDisconnect(void);
void targetAttachedSet(int attached);
/* Nonzero while attached and the link works: a target whose link broke
 * counts as not attached until tgtConnect reaches it again. */
int targetAttachedGet(void);
/* The link code (ZPX_ERR_AGENT_COMMUNICATION_ERROR, _NO_CONNECTION) of the
 * exchange that found the link of an attached target broken, 0 while it
 * works or before the first attach. Any exchange finds it: a request's, an
 * event poll's (the server's timer asks the agent every TGT_EVENT_POLL_MS,
 * so a silent target is found within the back end's time-out and one
 * poll). The next event poll tells every tool TGT_LINK_DOWN_LINE and the
 * link code as a number field; the tgtConnect that reaches the target
 * again reads its cache and information afresh and tells
 * TGT_LINK_UP_LINE. */
int tgtLinkLostGet(void);
#define TGT_LINK_DOWN_LINE "TARGET_LINK_DOWN"
#define TGT_LINK_UP_LINE "TARGET_LINK_UP"

/* Prepares polling of the back end's target events; nonzero when the back
 * end cannot notify asynchronously (the server polls after every request). */
int tgtBkEndMgtInit(void);
/* Takes every event the agent holds and hands each as an event line to the
 * tools (tsEvtPutAll). Calls that race are serialised; 0, or -1 when the
 * link failed. The agent is asked only when its last reply said it held
 * events, did not say, or is older than TGT_EVENT_IDLE_MS: after a request
 * whose reply said "none" the poll costs no round trip. */
int tgtBkEndEventGet(void);
/* The same; with askWhenIdle 0 the agent is asked only when its last reply
 * said it held events (or did not say): the poll after a request, which
 * must not hold the tool's connection asking a target that just went
 * silent. The server's timer asks on idle. */
int tgtBkEndEventPoll(int askWhenIdle);
/* How old the agent's last word on its events may be before a poll asks it
 * again. With the server's timer polling every TGT_EVENT_POLL_MS, an event
 * raised while no request crosses the link reaches the tools within
 * TGT_EVENT_POLL_MS + TGT_EVENT_IDLE_MS. */
#define TGT_EVENT_IDLE_MS 50
#define TGT_EVENT_POLL_MS 200

void killTargetServerSet(int kill);
int killTargetServerGet(void);
void restartTargetServerSet(int restart);
int restartTargetServerGet(void);
/* Stops the library's own threads before the server exits. */
void tgtMgtThreadsLock(void);

/* The core file that the target booted (from the boot line); *pCoreFile is
 * left null when the target names none. The string is the library's. */
int tgtCoreParams(char **pCoreFile, void *reserved);

/* ---- CPU table ---------------------------------------------------------- */
/* The CPU types (TGT_CPU_*, the target information's cpuType; the numbers
 * are the agent's, agent-protocol.md), the families (TGT_FAMILY_*) and the
 * row type are cpuTable.h's; docs/design/targetctl.md holds the table. */

/* The row of a CPU type, null when unknown. */
const TGT_CPU_DESC *tgtCpuDescGet(uint32_t cpuType);
/* The rows, ended by a row with cpuType 0. */
const TGT_CPU_DESC *tgtCpuTable(void);

/* Facts of the attached target's CPU (null/0 when unattached or unknown). */
const char *tgtCpuNameGet(void);
int tgtCpuFamilyGet(void);
const char *tgtCpuFamilyNameGet(void);
int tgtCpuThumbEnabled(void);
char tgtLeadingCharGet(void);
const char *tgtDisassemblerNameGet(void);   /* "disPpc" */
const char *tgtDasmPrintRtnNameGet(void);   /* "disPpcInstGet" */
const char *tgtDasmCountRtnNameGet(void);   /* "disPpcInstSizeGet" */

/* The object format that the loaders use ("elf", "coff", "aout", "som");
 * null or "" picks the CPU's default format. */
int tgtObjFormatSet(const char *format);
const char *tgtObjFormatGet(void);
/* Relocator routine names of the target CPU for the object format:
 * "<prefix>SegReloc", "<prefix>ModuleVerify", "<prefix>RelocInit"; null
 * when the CPU has no relocator for the format. */
const char *tgtSegRelocatorRtnNameGet(void);
const char *tgtModuleVerifyRtnNameGet(void);
const char *tgtRelocInitRtnNameGet(void);
/* The relocator plug-in's name ("ppcElf"), null when none. */
const char *tgtRelocatorNameGet(void);

/* ---- target memory ------------------------------------------------------ */
/* Read and write: 0 on success, -1 on failure (agent code ZPX_ERR_AGENT_MEM_ACCESS_ERROR for an
 * address the target does not have). Reads and writes of any size are
 * split to the agent's transfer unit. Width reads and writes access the
 * target with 1, 2 or 4 byte accesses (0 means any). */
int tgtMemRead(TGT_ADDR_T src, void *buf, uint32_t nBytes);
int tgtMemWrite(const void *buf, TGT_ADDR_T dst, uint32_t nBytes);
int tgtMemWidthRead(TGT_ADDR_T src, void *buf, uint32_t nBytes, int width);
int tgtMemWidthWrite(const void *buf, TGT_ADDR_T dst, uint32_t nBytes, int width);
/* One field at addr, converted to the target's byte order. */
int tgtMemWriteInt(TGT_ADDR_T addr, uint32_t value);
int tgtMemWriteShort(TGT_ADDR_T addr, uint16_t value);
int tgtMemWriteByte(TGT_ADDR_T addr, uint8_t value);
/* Word writes batched on the host; a call with addr (TGT_ADDR_T)-1 sends
 * the batch. A batch is also sent before it grows beyond 256 words. */
int tgtMemWriteManyInts(TGT_ADDR_T addr, uint32_t value);
/* Reads a word in the target's byte order. */
int tgtMemReadInt(TGT_ADDR_T addr, uint32_t *pValue);
/* 0 when the target has all of [addr, addr+nBytes) and may write it;
 * -1 (ZPX_ERR_AGENT_MEM_ACCESS_ERROR) otherwise. Writes nothing: a caller
 * with several writes that belong together (a module's sections) judges
 * them all before the first. */
int tgtMemWriteCheck(TGT_ADDR_T addr, uint32_t nBytes);

/* Fills count bytes with the low byte of value. */
int tgtMemSet(TGT_ADDR_T addr, uint32_t count, uint32_t value);
/* Copies n bytes inside target memory (overlapping areas allowed). */
int tgtMemMove(TGT_ADDR_T src, TGT_ADDR_T dst, uint32_t n);
/* Searches target memory (ZPX_MSG_MEM_SCAN_DESC: match, startAddr,
 * endAddr, numBytes, pattern): with match TRUE the first address where
 * the pattern is, with match FALSE the first where it is not, in
 * [startAddr, endAddr); a search from a higher start to a lower end runs
 * backwards over (endAddr, startAddr]. ZPX_ERR_AGENT_PATTERN_NOT_FOUND (pattern not found) when
 * there is none. */
int tgtMemScan(const void *scanDesc, TGT_ADDR_T *pAddr);
/* The 16-bit ones'-complement checksum of the bytes (the agent's). */
int tgtChecksum(TGT_ADDR_T addr, uint32_t n, uint32_t *pSum);
/* Tells the target that instructions changed there (caches flushed). */
int tgtCacheTextUpdate(TGT_ADDR_T addr, uint32_t n);

/* Host cache modes (tgtMemCacheSet). */
#define TGT_CACHE_NONE   0   /* no caching: reads and writes go to the target */
#define TGT_CACHE_RO     1   /* reads are cached, writes go through */
#define TGT_CACHE_BUFFER 2   /* writes stay on the host until flushed */
#define TGT_CACHE_TEXT   3   /* text area kept cached on the host */
/* Sets the host cache mode of a target area. flush 1 first sends the bytes
 * buffered for the area to the target (then mode 0 drops the area). 0 on
 * success; -1 when the area would exceed the cache maximum. */
int tgtMemCacheSet(TGT_ADDR_T addr, uint32_t size, int mode, int flush);
/* Write-protects (protect 1) or unprotects (0) target memory. */
int tgtMemProtect(TGT_ADDR_T addr, uint32_t size, int protect);
/* The alignment that target memory blocks and segments need. */
int tgtMemAlignGet(void);

/* ---- target memory pool, managed on the host ---------------------------- */
int tgtMemInit(TGT_ADDR_T poolBase, uint32_t poolSize);
int tgtVmInit(void);
int tgtMemLibInit(void);
/* Addresses, or 0 when the pool cannot give the block. */
TGT_ADDR_T tgtMemMalloc(uint32_t n);
TGT_ADDR_T tgtMemCalloc(uint32_t nElems, uint32_t elemSize);
TGT_ADDR_T tgtMemRealloc(TGT_ADDR_T addr, uint32_t n);
TGT_ADDR_T tgtMemAlign(uint32_t alignment, uint32_t n);
int tgtMemFree(TGT_ADDR_T addr);
int tgtMemAddToPool(TGT_ADDR_T addr, uint32_t n);

/* Partitions: separate pools over given target areas. */
typedef uint32_t TGT_PART_ID;   /* small handle; 0 is none */
TGT_PART_ID tgtMemPartCreate(TGT_ADDR_T base, uint32_t size);
/* A block of size bytes inside the partition; `after`, when not 0, asks
 * for a block above that address (used for the second small-data area).
 * 0 when none. */
TGT_ADDR_T tgtMemPartAlloc(TGT_PART_ID part, uint32_t size, TGT_ADDR_T after);
int tgtMemPartFree(TGT_PART_ID part, TGT_ADDR_T addr);
/* The main pool's partition. */
TGT_PART_ID tgtMemPartIdGet(void);
/* Ten counters, in this order: curBytesFree, curBytesAllocated,
 * cumBytesAllocated, curBlocksFree, curBlocksAlloc, cumBlocksAlloc,
 * avgFreeBlockSize, avgAllocBlockSize, cumAvgAllocBlockSize,
 * biggestBlockSize. */
int tgtMemPartInfoGet(TGT_PART_ID part, uint32_t info[10]);

/* ---- contexts ----------------------------------------------------------- */
/* The next routines answer an error code (0 success). */
/* ZPX_MSG_CONTEXT_DESC in. */
int tgtContextCreate(const void *ctxDesc, uint32_t *pContextId);
/* ZPX_MSG_CONTEXT in. */
int tgtContextKill(const void *ctx);
int tgtContextSuspend(const void *ctx);
int tgtContextCont(const void *ctx);
int tgtContextResume(const void *ctx);
/* ZPX_MSG_CONTEXT_STEP_DESC in. */
int tgtContextStep(const void *stepDesc);
/* ZPX_MSG_CONTEXT in; status 0 running, 1 suspended/stopped. */
int tgtContextStatusGet(const void *ctx, uint32_t *pStatus);

/* ---- event points --------------------------------------------------------- */
/* ZPX_MSG_EVTPT_DESC_2 in; the agent's identifier out. Error code. */
int tgtEvtptAdd(const void *evtptDesc2, uint32_t *pAgentId);
/* Error code; ZPX_ERR_AGENT_INVALID_EVENTPOINT when the agent no longer knows it. */
int tgtEvtptDelete(uint32_t agentId);

/* The server's event-point table. */
typedef struct ts_evtpt {
    uint32_t evtptNum;          /* the server's number */
    uint32_t agentId;           /* the agent's identifier */
    uint32_t eventType;
    uint32_t toolId;            /* the tool that added it */
    const void *evtpt2;         /* ZPX_EVTPT_2 as requested (the table copies it) */
} TS_EVTPT;
/* Copies the entry (and its ZPX_EVTPT_2 with the argument array). */
int tsEvtptAdd(const TS_EVTPT *entry);
/* Fills *pEntry (the table's copy, valid until removal); -1 when unknown. */
int tsEvtptFind(uint32_t evtptNum, TS_EVTPT *pEntry);
int tsEvtptRemove(uint32_t evtptNum);
/* Fill the reply's count and array: the first form (ZPX_MSG_EVTPT_LIST:
 * ZPX_EVTPT with the first event argument) and the second form
 * (ZPX_MSG_EVTPT_LIST_2: ZPX_EVTPT_INFO). The array is malloc'd and the
 * reply's; tsEvtptListFree releases it. */
int tsEvtptListGet(void *evtptList);
int tsEvtptListGet_2(void *evtptList2);
void tsEvtptListFree(void *evtptList);
void tsEvtptListFree_2(void *evtptList2);

/* ---- registers, gopher, calls, agent ------------------------------------ */
/* ZPX_MSG_REG_READ in, ZPX_MSG_MEM_XFER_DESC out (source is a malloc'd
 * buffer of the register bytes, the reply's). Error code. */
int tgtRegsGet(const void *regRead, void *memXferOut);
/* ZPX_MSG_REG_WRITE in. Error code. */
int tgtRegsSet(const void *regWrite);
/* ZPX_MSG_PARAM in (a string value: the gopher program), ZPX_MSG_GOPHER_TAPE
 * out (data malloc'd, the reply's). Error code. */
int tgtGopherEval(const void *param, void *tapeOut);
/* ZPX_MSG_CONTEXT_DESC in: starts the call; the call's identifier out.
 * The result comes back as an event line of type ZPX_EVENT_CALL_RET. */
int tgtFuncCall(const void *ctxDesc, uint32_t *pCallId);
/* Calls entry on the target with ten arguments and waits for its result
 * (the routine's integer return value). options: the task options of the
 * request that asked for the call; the agent runs a direct call in its own
 * context, so they do not change it. Error code. */
int tgtDirectCall(uint32_t options, uint32_t *pResult, TGT_ADDR_T entry,
                  TGT_ARG_T a0, TGT_ARG_T a1, TGT_ARG_T a2, TGT_ARG_T a3, TGT_ARG_T a4,
                  TGT_ARG_T a5, TGT_ARG_T a6, TGT_ARG_T a7, TGT_ARG_T a8, TGT_ARG_T a9);
/* As tgtDirectCall with argument words of the kinds argKinds gives (the
 * ZPX_ARG_* of each word, as in ZPX_MSG_CONTEXT_DESC, and
 * TGT_ARGS_FP_REGS when the routine takes floating-point arguments in
 * floating-point registers); 0 for ten integer words. Error code. */
int tgtDirectCallArgs(uint32_t *pResult, TGT_ADDR_T entry, const uint32_t args[10],
                      uint32_t argKinds);
/* As tgtDirectCallArgs for a routine whose result is floating point:
 * retType ZPX_CALL_RET_DBL (a double) or ZPX_CALL_RET_FLT (a float), taken
 * from where the routine's calling convention leaves it. Error code. */
int tgtDirectCallFp(uint32_t retType, double *pResult, TGT_ADDR_T entry, const uint32_t args[10],
                    uint32_t argKinds);
/* In argument kinds: the routine was built to take its floating-point
 * arguments in floating-point registers (hard float). */
#define TGT_ARGS_FP_REGS 0x80000000u
/* As tgtDirectCall for the routine of that name in the target's main
 * symbol table (the symbol lookup is the one installed in the call-back
 * table, word 41). */
int tgtCallByCName(uint32_t options, uint32_t *pResult, const char *name,
                   TGT_ARG_T a0, TGT_ARG_T a1, TGT_ARG_T a2, TGT_ARG_T a3, TGT_ARG_T a4,
                   TGT_ARG_T a5, TGT_ARG_T a6, TGT_ARG_T a7, TGT_ARG_T a8, TGT_ARG_T a9);
/* ZPX_MSG_PARAM in: the mode (1 task, 2 extern). Error code. */
int tgtAgentModeSet(const void *param);
int tgtAgentModeGet(uint32_t *pMode);
/* Sends a free-text command to the agent; answers its reply text
 * (malloc'd, the caller frees), or null with the error variable set. */
char *tgtCommandSend(const char *text);
/* The target's main symbol table (set by the server, call-back word 29). */
void *tgtSymTblIdGet(void);
void tgtSymTblIdSet(void *symTbl);

/* ---- tools and events ----------------------------------------------------- */
/* The server's record of an attached tool. The library keeps the list; the
 * server owns the strings and the pending-work slot. */
typedef struct ts_tool {
    uint32_t id;                /* set by tsEvtToolAdd: a small number, never 0x1000 */
    char *toolName;
    char *toolArgv;
    char *toolVersion;
    char *userName;
    void *pending;              /* the tool's pending-work slot */
    uint32_t lastCallId;        /* identifier of the tool's last function call */
    uint32_t connId;            /* the server's number of the connection that attached it */
    int uid;                    /* the user who attached it */
} TS_TOOL;

#define TS_LAUNCHER_ID 0x1000
#define TS_EVT_LINE_MAX 300     /* an event line, terminating NUL included */

/* Gives the tool its identifier and adds it with no event pattern (it
 * receives every event until it registers one). */
int tsEvtToolAdd(TS_TOOL *tool);
TS_TOOL *tsEvtToolFind(uint32_t toolId);
/* Removes it, drops its queue and patterns and closes its notification
 * socket; the record stays the caller's. */
int tsEvtToolRemove(uint32_t toolId);
/* A malloc'd chain of ZPX_TOOL_DESC copies (strings copied); *pChain null
 * when no tool is attached. */
int tsEvtToolListGet(void **pChain);
void tsEvtToolListFree(void *chain);
int tsEvtToolNumGet(void);

/* Event patterns: POSIX extended regular expressions over event lines.
 * -1 for an unknown tool (or a pattern that does not compile: ZPX_ERR_SVR_EINVAL). */
int tsEvtRegister(uint32_t toolId, const char *regex);
int tsEvtUnregisterForEvent(uint32_t toolId, const char *regex);

/* Takes the tool's next waiting line into line (TS_EVT_LINE_MAX bytes; ""
 * when none). -1 for an unknown tool. */
int tsEvtGet(uint32_t toolId, char *line);
/* Takes up to max lines (all when max is (uint32_t)-1) as a malloc'd chain
 * of ZPX_EVENT_NODE; *pChain null when none. -1 for an unknown tool. */
int tsEvtAllEvtsGet(uint32_t toolId, uint32_t max, void **pChain);
void tsEvtListFree(void *chain);
/* Appends " 0x%x" of n to the line (never beyond TS_EVT_LINE_MAX). */
char *tsEvtIntFieldAdd(char *line, uint32_t n);
/* Appends " " and text (truncated to fit). */
char *tsEvtStrFieldAdd(char *line, const char *text);
/* Queues the line (and its additional data) for every tool whose patterns
 * match; tsEvtPutAllButMe skips the sender. 0, -1 when out of memory. */
int tsEvtPutAll(const char *line, uint32_t addlDataLen, const void *addlData);
int tsEvtPutAllButMe(const char *line, uint32_t toolId, uint32_t addlDataLen,
                     const void *addlData);
/* The tool's asynchronous-notification socket: lines are written to it,
 * one line each ending with "\n", as they are queued, instead of waiting
 * in the queue; the socket is never waited on, so what it does not take
 * at once waits in the queue until it does (the event poll goes on). sock -1 stops (and closes the old socket); tool 0 with
 * sock -2 closes every tool's socket (server exit). */
int tsEvtAsyncSet(uint32_t toolId, int sock);
/* Longest queue kept per tool, in lines and in bytes (line and additional
 * data of every event in it), and the bytes of all waiting events
 * together (an event waiting for several tools is held once); older lines
 * are dropped beyond them, the ends of calls last. A tool that lost lines
 * takes TS_EVT_LOST_LINE, a blank and the count it has lost so far (in
 * decimal) before its next waiting line: the text a simulated agent sends
 * for the events it had to drop, so a tool reads both alike. */
#define TS_EVT_LOST_LINE "EVENTS_LOST"
#define TS_EVT_QUEUE_MAX 4096
#define TS_EVT_QUEUE_BYTES_MAX (4u << 20)
#define TS_EVT_ALL_BYTES_MAX (64u << 20)

/* ---- virtual I/O, descriptors, consoles ---------------------------------- */
/* ZPX_MSG_VIO_COPY_DESC in: writes maxBytes from baseAddr to the target's
 * channel. Error code; the count written out. */
int tgtVioWrite(const void *vioCopy, uint32_t *pCount);
/* A free channel number (channels 0..TS_VIO_CHANNELS-1; the low ones are
 * the target's standard channels and are never handed out), -1 (ZPX_ERR_SVR_NO_VIO_CHANNEL)
 * when none. */
#define TS_VIO_CHANNELS 256
#define TS_VIO_FIRST_FREE 3
int tsVioChannelGet(void);
int tsVioChannelRelease(int channel);
/* Redirection record: {channel, request (1 redirect), fd}. Target output
 * on the channel is written to fd; host input read from fd (a readable
 * descriptor) is sent to the channel. fd -1 removes the redirection. */
typedef struct ts_vio_redirect {
    uint32_t channel;
    uint32_t request;
    int32_t fd;
} TS_VIO_REDIRECT;
#define TS_VIO_REQ_REDIRECT 1
int tsVioRedirect(const TS_VIO_REDIRECT *redir);
/* Channel output the agent reported as an event, handed to its
 * redirection (or to the tools as ZPX_EVENT_VIO_WRITE lines). */
int tsVioOutput(uint32_t channel, const void *data, uint32_t len);

/* Descriptor table. */
typedef struct ts_fd {
    int fd;
    FILE *stream;               /* the pipe stream, or null */
    int isPipe;
    int mode;                   /* 0 read, 1 write, 2 read and write */
    int serverOpened;           /* 1: the server opened it */
    char *name;
    pid_t pid;                  /* consoles: the terminal's process */
    int channel;                /* -1 or the channel redirected to it */
} TS_FD;
int tsFdAdd(int fd, FILE *stream, int isPipe, int mode, int serverOpened,
            const char *name, pid_t pid);
/* The entry (the table's; use under tsFdLock), null when none. */
TS_FD *tsFdFind(int fd);
TS_FD *tsFdFindByAddlInfo(pid_t pid);
int tsFdRemove(int fd);
/* Removes every channel redirection to fd. */
int tsFdVcRemove(int fd);
/* A malloc'd chain of ZPX_VIO_FILE_DESC; *pChain null when none. */
int tsFdListGet(void **pChain);
void tsFdListFree(void *chain);
int tsFdLock(void);
int tsFdUnlock(void);

/* Console modes: bit 0x1 a console window, 0x2 the target's global I/O
 * redirected to it, 0x4|0x8 the target shell's I/O redirected to it. */
int tsVioConsoleInit(const char *display, const char *name, int mode);
/* Kills every console the server started. */
int tsVioConsoleKillAll(void);

/* ---- target-server file system -------------------------------------------- */
/* Serves the target's file requests under root (null: off), read-only
 * unless rw. Names are confined to root: "..", absolute names and
 * symbolic links that lead out of it are refused. */
int tsfsVioInit(const char *root, int rw);
void tsfsSignalHandler(int sig, int arg);
/* Opens a name under the root in one step that cannot leave it (no
 * symbolic link is followed, whatever changes meanwhile); flags as open(2),
 * mode masked to the permission bits. Only regular files and directories
 * are opened, without blocking; -1 and errno (EACCES outside the root, for
 * links and other kinds of file) otherwise. */
int tsfsOpen(const char *name, int flags, unsigned mode);
/* Serves one file-system request of the target (docs/design/targetctl.md
 * gives the opcodes and their arguments); answers the result word the
 * target gets back. */
int32_t tsfsRequest(uint32_t opcode, uint32_t arg0, uint32_t arg1, uint32_t arg2,
                    const void *data, uint32_t dataLen, void *out, uint32_t *pOutLen);

/* ---- byte order helpers ----------------------------------------------------- */
/* Converts between host order and the attached target's order. */
uint32_t tgtToHost32(uint32_t v);
uint16_t tgtToHost16(uint16_t v);
uint32_t hostToTgt32(uint32_t v);
uint16_t hostToTgt16(uint16_t v);
int tgtIsBigEndian(void);

#ifdef __cplusplus
}
#endif

#endif /* TARGETCTL_H */
