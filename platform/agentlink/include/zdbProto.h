/*
 * zdbProto.h - the target-agent protocol (ZDB): ONC RPC program 0x55555555,
 * version 1, as the target agent (the built-in simulator, `tgtsim`) serves it
 * and as the back ends and the target-management library call it.
 *
 * docs/design/agent-protocol.md is the prose description of everything in
 * this file: procedures, records, events, register layouts, the gopher
 * language and the reply cache. Keep the two in step.
 *
 * Conventions
 * - Every integer travels as an XDR unsigned 32-bit word.
 * - Target memory travels as raw bytes in target order (XDR opaque); the
 *   agent never swaps memory contents. Register blocks travel likewise as
 *   raw bytes in target order.
 * - Every reply begins with a status word: 0, or an agent error code
 *   (ZDB_ERR_*, ZPX_ERR_AGENT_UNSUPPORTED_REQUEST..ZPX_ERR_AGENT_GOPHER_SYNTAX).
 *   Fields behind the status are meaningful only when the status is 0,
 *   except where a record says otherwise; they
 *   are always encoded so that a reply always decodes.
 * - Strings may be absent: an absent string travels as an empty one.
 * - Decoders allocate (strings, arrays, byte buffers) when the pointer in the
 *   record is NULL; release decoded records with xdr_free(xdr_X, &rec).
 */
#ifndef ZDB_PROTO_H
#define ZDB_PROTO_H

#include <stdint.h>
#include <rpc/types.h>
#include <rpc/xdr.h>
#include "../../zpxapi/include/zpxErr.h"  /* the one table of error codes */

#ifdef __cplusplus
extern "C" {
#endif

/* ---- program ---------------------------------------------------------- */
#define ZDB_PROG 0x55555555u
#define ZDB_VERS 1u
#define ZDB_DEFAULT_PORT 0x4321     /* UDP port of the agent */

/* ---- procedures -------------------------------------------------------- */
/* (argument record -> reply record) */
#define ZDB_NULL               0   /* void -> void (standard ping) */
#define ZDB_CONNECT            1   /* ZDB_CONNECT_ARGS -> ZDB_TGT_INFO_REPLY */
#define ZDB_DISCONNECT         2   /* ZDB_CONNECT_ARGS -> ZDB_STATUS_REPLY */
#define ZDB_TGT_INFO_GET       3   /* void -> ZDB_TGT_INFO_REPLY */
#define ZDB_TGT_RESET          4   /* void -> ZDB_STATUS_REPLY (always ZDB_ERR_COMMUNICATION_ERROR) */
#define ZDB_MODE_SET           5   /* ZDB_VALUE_ARGS (mode) -> ZDB_STATUS_REPLY */
#define ZDB_MODE_GET           6   /* void -> ZDB_VALUE_REPLY (mode) */
#define ZDB_COMMAND            7   /* ZDB_STRING_ARGS -> ZDB_STRING_REPLY */

#define ZDB_MEM_READ          10   /* ZDB_MEM_READ_ARGS -> ZDB_BYTES_REPLY */
#define ZDB_MEM_WRITE         11   /* ZDB_MEM_WRITE_ARGS -> ZDB_STATUS_REPLY */
#define ZDB_MEM_FILL          12   /* ZDB_MEM_FILL_ARGS -> ZDB_STATUS_REPLY */
#define ZDB_MEM_MOVE          13   /* ZDB_MEM_MOVE_ARGS -> ZDB_STATUS_REPLY */
#define ZDB_MEM_SCAN          14   /* ZDB_MEM_SCAN_ARGS -> ZDB_VALUE_REPLY (address) */
#define ZDB_MEM_CHECKSUM      15   /* ZDB_MEM_BLOCK_ARGS -> ZDB_VALUE_REPLY (checksum) */
#define ZDB_MEM_PROTECT       16   /* ZDB_MEM_PROTECT_ARGS -> ZDB_STATUS_REPLY */
#define ZDB_CACHE_TEXT_UPDATE 17   /* ZDB_MEM_BLOCK_ARGS -> ZDB_STATUS_REPLY */

#define ZDB_CTX_CREATE        20   /* ZDB_CTX_CREATE_ARGS -> ZDB_VALUE_REPLY (context id) */
#define ZDB_CTX_KILL          21   /* ZDB_CONTEXT -> ZDB_STATUS_REPLY */
#define ZDB_CTX_SUSPEND       22   /* ZDB_CONTEXT -> ZDB_STATUS_REPLY */
#define ZDB_CTX_RESUME        23   /* ZDB_CONTEXT -> ZDB_STATUS_REPLY */
#define ZDB_CTX_CONT          24   /* ZDB_CONTEXT -> ZDB_STATUS_REPLY */
#define ZDB_CTX_STEP          25   /* ZDB_CTX_STEP_ARGS -> ZDB_STATUS_REPLY */
#define ZDB_CTX_STATUS_GET    26   /* ZDB_CONTEXT -> ZDB_VALUE_REPLY (ZDB_CTX_STATUS_*) */

#define ZDB_EVTPT_ADD         30   /* ZDB_EVTPT_ADD_ARGS -> ZDB_VALUE_REPLY (event-point id) */
#define ZDB_EVTPT_DELETE      31   /* ZDB_EVTPT_DELETE_ARGS -> ZDB_STATUS_REPLY */

#define ZDB_REGS_GET          40   /* ZDB_REGS_GET_ARGS -> ZDB_BYTES_REPLY */
#define ZDB_REGS_SET          41   /* ZDB_REGS_SET_ARGS -> ZDB_STATUS_REPLY */

#define ZDB_FUNC_CALL         50   /* ZDB_CTX_CREATE_ARGS -> ZDB_VALUE_REPLY (call id) */
#define ZDB_DIRECT_CALL       51   /* ZDB_DIRECT_CALL_ARGS -> ZDB_CALL_REPLY */
#define ZDB_GOPHER_EVAL       52   /* ZDB_STRING_ARGS -> ZDB_BYTES_REPLY (tape) */

#define ZDB_VIO_WRITE         60   /* ZDB_VIO_WRITE_ARGS -> ZDB_VALUE_REPLY (bytes taken) */

#define ZDB_EVENT_GET         70   /* ZDB_VALUE_ARGS (max events, 0 = as many as fit) -> ZDB_EVENT_GET_REPLY */

#define ZDB_TSFS_REPLY        80   /* ZDB_TSFS_REPLY_ARGS -> ZDB_STATUS_REPLY */

/* ---- agent error codes (the status word) ------------------------------- */
#define ZDB_OK                          0
#define ZDB_ERR_UNSUPPORTED_REQUEST     ZPX_ERR_AGENT_UNSUPPORTED_REQUEST
#define ZDB_ERR_INVALID_PARAMS          ZPX_ERR_AGENT_INVALID_PARAMS
#define ZDB_ERR_MEM_ACCESS_ERROR        ZPX_ERR_AGENT_MEM_ACCESS_ERROR
#define ZDB_ERR_AGENT_MODE_ERROR        ZPX_ERR_AGENT_AGENT_MODE_ERROR
#define ZDB_ERR_RT_ERROR                ZPX_ERR_AGENT_RT_ERROR
#define ZDB_ERR_INVALID_CONTEXT         ZPX_ERR_AGENT_INVALID_CONTEXT
#define ZDB_ERR_INVALID_VIO_CHANNEL     ZPX_ERR_AGENT_INVALID_VIO_CHANNEL
#define ZDB_ERR_INVALID_EVENT           ZPX_ERR_AGENT_INVALID_EVENT
#define ZDB_ERR_INVALID_EVENTPOINT      ZPX_ERR_AGENT_INVALID_EVENTPOINT
#define ZDB_ERR_GOPHER_FAULT            ZPX_ERR_AGENT_GOPHER_FAULT
#define ZDB_ERR_GOPHER_TRUNCATED        ZPX_ERR_AGENT_GOPHER_TRUNCATED
#define ZDB_ERR_EVENTPOINT_TABLE_FULL   ZPX_ERR_AGENT_EVENTPOINT_TABLE_FULL
#define ZDB_ERR_NO_AGENT_PROC           ZPX_ERR_AGENT_NO_AGENT_PROC
#define ZDB_ERR_NO_RT_PROC              ZPX_ERR_AGENT_NO_RT_PROC
#define ZDB_ERR_PROC_FAILED             ZPX_ERR_AGENT_PROC_FAILED
#define ZDB_ERR_PATTERN_NOT_FOUND       ZPX_ERR_AGENT_PATTERN_NOT_FOUND
#define ZDB_ERR_HW_BP_REGS_EXHAUSTED    ZPX_ERR_AGENT_HW_BP_REGS_EXHAUSTED
#define ZDB_ERR_INVALID_HW_BP           ZPX_ERR_AGENT_INVALID_HW_BP
/* Link codes: produced by the back-end library's RPC core, never sent by the
 * agent except ZDB_ERR_COMMUNICATION_ERROR for a reset (the link goes down). */
/* no client / not attached / can't send */
#define ZDB_ERR_NO_CONNECTION           ZPX_ERR_AGENT_NO_CONNECTION
#define ZDB_ERR_CONNECTION_BUSY         ZPX_ERR_AGENT_CONNECTION_BUSY  /* agent serves another host */
/* link broken: time-out, receive or decode failure */
#define ZDB_ERR_COMMUNICATION_ERROR     ZPX_ERR_AGENT_COMMUNICATION_ERROR
#define ZDB_ERR_GOPHER_SYNTAX           ZPX_ERR_AGENT_GOPHER_SYNTAX

/* ---- limits ------------------------------------------------------------ */
/* Largest RPC message (call or reply) on the serial line and the pipes; the
 * agent reports the limit of the transport it was asked on as `mtu`. */
#define ZDB_MTU_SERIAL        1500
#define ZDB_MTU_UDP           65000
/* Bytes of a call or reply that are not payload (RPC headers, AUTH_NONE,
 * status and length words). Payload per request = (mtu - overhead) & ~7. */
#define ZDB_XFER_OVERHEAD     96
#define ZDB_XFER_MAX(mtu)     ((((mtu) > ZDB_XFER_OVERHEAD + 8) ? (mtu) - ZDB_XFER_OVERHEAD : 8) & ~7u)
/* Hard bound any decoder accepts for a byte buffer, whatever the mtu. */
#define ZDB_BYTES_MAX         65536
#define ZDB_STRING_MAX        4096
#define ZDB_MAX_ARGS          10      /* function and task arguments */
#define ZDB_MAX_EVTPT_ARGS    8       /* event arguments of one event point */
#define ZDB_MAX_REGIONS       16

/* ---- enumerations ------------------------------------------------------ */
/* endian field of the target information */
#define ZDB_ENDIAN_BIG        1234
#define ZDB_ENDIAN_LITTLE     4321

/* agent modes */
#define ZDB_MODE_TASK         1
#define ZDB_MODE_EXTERN       2

/* run-time types */
#define ZDB_RT_NULL           0
#define ZDB_RT_ROVUZI         1

/* context types (the tool-exchange numbering) */
#define ZDB_CTX_SYSTEM        0
#define ZDB_CTX_GROUP         1
#define ZDB_CTX_ANY           2
#define ZDB_CTX_TASK          3
#define ZDB_CTX_ANY_TASK      4
#define ZDB_CTX_ISR           5
#define ZDB_CTX_ISR_ANY       6

/* context status (ZDB_CTX_STATUS_GET) */
#define ZDB_CTX_STATUS_RUNNING    0   /* ready or running */
#define ZDB_CTX_STATUS_SUSPENDED  1   /* suspended, stopped at an event point, or stepped */

/* call return types */
#define ZDB_CALL_RET_INT      0
#define ZDB_CALL_RET_DBL      1
#define ZDB_CALL_RET_FLT      2   /* a float: its 32 bits in the low word */

/* event types (the tool-exchange numbering); the agent raises those marked */
#define ZDB_EVT_NONE          0
#define ZDB_EVT_CTX_START     1   /* * event point on context start */
#define ZDB_EVT_CTX_EXIT      2   /* * event point on context exit */
#define ZDB_EVT_TEXT_ACCESS   3   /* * breakpoint hit, or step done (evtptId 0) */
#define ZDB_EVT_DATA_ACCESS   4
#define ZDB_EVT_EXCEPTION     5   /* * a context faulted (bad access, bad instruction) */
#define ZDB_EVT_VIO_WRITE     6   /* * target wrote to a VIO channel */
#define ZDB_EVT_HW_BP         7
#define ZDB_EVT_CALL_RET      8   /* * a ZDB_FUNC_CALL returned */
#define ZDB_EVT_USER          9   /* * a text line from the target (e.g. "SYNC_DONE ...") */
/* Agent-to-host only, outside the tool-exchange numbering: a target task
 * asks for a file of the target-server file system and waits for
 * ZDB_TSFS_REPLY. The ZDB_EVENT fields carry: ctx the waiting task,
 * callId the request id, addr the opcode (ZDB_TSFS_*), retValHi/retValLo/
 * vioChannel the three argument words, pc where it asked, data the name
 * (OPEN, DELETE; NUL-terminated) or the bytes to write (WRITE). */
#define ZDB_EVT_TSFS_REQUEST  0x200

/* action types (bit set) */
#define ZDB_ACTION_CALL       0x1
#define ZDB_ACTION_NOTIFY     0x2
#define ZDB_ACTION_STOP       0x4
#define ZDB_ACTION_STOP_ALL   0x8

/* register sets */
#define ZDB_REG_SET_IU        0
#define ZDB_REG_SET_FPU       1
#define ZDB_REG_SET_MMU       2
#define ZDB_REG_SET_CU        3
#define ZDB_REG_SET_TPU       4
#define ZDB_REG_SET_SYS       5

/* memory region attributes (bit set) */
#define ZDB_REGION_READ       0x1
#define ZDB_REGION_WRITE      0x2
#define ZDB_REGION_EXEC       0x4
#define ZDB_REGION_POOL       0x8    /* the host pool */
#define ZDB_REGION_AGENT      0x10   /* agent-owned (task stacks, hooks) */

/* Kinds of the argument words of a call or task (argKinds): two bits for
 * each of the ten words, word i in bits 2i and 2i+1. 0 everywhere: ten
 * integer words, placed as the family's convention places words. */
#define ZDB_ARG_INT           0   /* an integer word */
#define ZDB_ARG_DBL           1   /* a double: this word and the next, in target order */
#define ZDB_ARG_FLT           2   /* a float: its 32 bits */
#define ZDB_ARG_NONE          3   /* no argument: a double's second word, or alignment fill */
#define ZDB_ARG_KIND(kinds, i) (((kinds) >> (2 * (i))) & 3u)
#define ZDB_ARG_KINDS_MASK    0x000fffffu
/* The routine takes its floating-point arguments in floating-point
 * registers (hard float: PowerPC f1-f8, ARM VFP s0-s15/d0-d7); without it
 * they travel in integer registers and on the stack (soft float). MIPS
 * routines get them in both places, which serves either build. */
#define ZDB_ARGS_FP_REGS      0x80000000u

/* direct-call options (bit set) */
#define ZDB_DCALL_RET_DBL     0x1    /* the routine returns a double */
#define ZDB_DCALL_RET_FLT     0x2    /* the routine returns a float (its bits in the low word) */

/* target-server file-system requests (ZDB_EVT_TSFS_REQUEST opcodes) */
#define ZDB_TSFS_OPEN         0   /* flags, mode; name -> handle */
#define ZDB_TSFS_READ         1   /* handle, count -> bytes read (reply data) */
#define ZDB_TSFS_WRITE        2   /* handle; bytes -> count written */
#define ZDB_TSFS_CLOSE        3   /* handle -> 0 */
#define ZDB_TSFS_IOCTL        4   /* handle, request, argument -> value (readdir: name in reply data) */
#define ZDB_TSFS_DELETE       5   /* name -> 0 */
/* Most bytes one request or one reply carries (a name with its NUL, a
 * write, a read): fits an event and a reply call on every link. */
#define ZDB_TSFS_DATA_MAX     1024

/* ---- CPU types --------------------------------------------------------- */
/* The number in the target information. The target server's CPU table keys
 * on it (family, names, disassembler, relocators). 21 to 24 are the CPUs
 * whose calling convention passes a double in an even-aligned pair of
 * argument words. */
#define ZDB_CPU_MC68000      1
#define ZDB_CPU_MC68010      2
#define ZDB_CPU_MC68020      3
#define ZDB_CPU_MC68030      4
#define ZDB_CPU_MC68040      5
#define ZDB_CPU_MC68060      6
#define ZDB_CPU_CPU32        7
#define ZDB_CPU_SPARC        10
#define ZDB_CPU_SPARCLITE    11
#define ZDB_CPU_I960CA       12
#define ZDB_CPU_I960KA       13
#define ZDB_CPU_I960KB       14
#define ZDB_CPU_I960JX       15
#define ZDB_CPU_I386         16
#define ZDB_CPU_I486         17
#define ZDB_CPU_PENTIUM      18
#define ZDB_CPU_PARISC       19
#define ZDB_CPU_PPC603       21
#define ZDB_CPU_PPC604       22
#define ZDB_CPU_PPC860       23
#define ZDB_CPU_MIPS32       24
#define ZDB_CPU_PPC403       25
#define ZDB_CPU_ARM          26   /* ARM state, interworking with Thumb */
#define ZDB_CPU_THUMB        27   /* ARM core running Thumb code */

#define ZDB_FAMILY_NONE      0
#define ZDB_FAMILY_M68K      1
#define ZDB_FAMILY_SPARC     2
#define ZDB_FAMILY_I960      3
#define ZDB_FAMILY_X86       4
#define ZDB_FAMILY_PARISC    5
#define ZDB_FAMILY_PPC       6
#define ZDB_FAMILY_MIPS      7
#define ZDB_FAMILY_ARM       8

static inline int zdbCpuFamily(uint32_t cpuType)
{
    if (cpuType >= 1 && cpuType <= 7) return ZDB_FAMILY_M68K;
    if (cpuType == 10 || cpuType == 11) return ZDB_FAMILY_SPARC;
    if (cpuType >= 12 && cpuType <= 15) return ZDB_FAMILY_I960;
    if (cpuType >= 16 && cpuType <= 18) return ZDB_FAMILY_X86;
    if (cpuType == 19) return ZDB_FAMILY_PARISC;
    if ((cpuType >= 21 && cpuType <= 23) || cpuType == 25) return ZDB_FAMILY_PPC;
    if (cpuType == 24) return ZDB_FAMILY_MIPS;
    if (cpuType == 26 || cpuType == 27) return ZDB_FAMILY_ARM;
    return ZDB_FAMILY_NONE;
}

/* Words of the integer-unit register block (ZDB_REG_SET_IU) per family; the
 * block is that many 32-bit words in target byte order (layout in the
 * protocol document). */
#define ZDB_IU_WORDS_PPC     38   /* r0..r31, msr, lr, ctr, pc, cr, xer */
#define ZDB_IU_WORDS_ARM     17   /* r0..r12, sp, lr, pc, cpsr */
#define ZDB_IU_WORDS_MIPS    35   /* r0..r31, lo, hi, pc */
#define ZDB_IU_WORDS_SPARC   38   /* g0..g7, o0..o7, l0..l7, i0..i7, y, psr, wim, tbr, pc, npc */
#define ZDB_IU_WORDS_M68K    18   /* d0..d7, a0..a7, sr, pc */
#define ZDB_IU_WORDS_X86     10   /* eax ecx edx ebx esp ebp esi edi eflags eip */

/* ---- records ----------------------------------------------------------- */
typedef struct zdb_status_reply {
    uint32_t status;
} ZDB_STATUS_REPLY;

typedef struct zdb_value_args {
    uint32_t value;
} ZDB_VALUE_ARGS;

typedef struct zdb_value_reply {
    uint32_t status;
    uint32_t value;
} ZDB_VALUE_REPLY;

typedef struct zdb_string_args {
    char *text;
} ZDB_STRING_ARGS;

typedef struct zdb_string_reply {
    uint32_t status;
    char *text;
} ZDB_STRING_REPLY;

typedef struct zdb_bytes_reply {
    uint32_t status;
    uint32_t numBytes;
    uint8_t *data;
} ZDB_BYTES_REPLY;

typedef struct zdb_connect_args {
    uint32_t sessionId;      /* chosen by the host, nonzero, stable for one attach */
    char *hostName;          /* for the agent's log and its busy message */
} ZDB_CONNECT_ARGS;

typedef struct zdb_mem_region {
    uint32_t baseAddr;
    uint32_t size;
    uint32_t attribute;      /* ZDB_REGION_* */
} ZDB_MEM_REGION;

/* The 18 words of the target information, in this order. */
typedef struct zdb_tgt_info {
    char *agentVersion;
    uint32_t mtu;
    uint32_t mode;
    uint32_t rtType;
    char *rtVersion;
    uint32_t cpuType;
    uint32_t hasFpp;
    uint32_t hasWriteProtect;
    uint32_t pageSize;
    uint32_t endian;
    char *bspName;
    char *bootline;
    uint32_t memBase;
    uint32_t memSize;
    uint32_t numRegions;
    ZDB_MEM_REGION *memRegion;
    uint32_t hostPoolBase;
    uint32_t hostPoolSize;
} ZDB_TGT_INFO;

typedef struct zdb_tgt_info_reply {
    uint32_t status;
    ZDB_TGT_INFO info;
} ZDB_TGT_INFO_REPLY;

typedef struct zdb_mem_read_args {
    uint32_t addr;
    uint32_t numBytes;       /* at most the transfer size of the mtu */
    uint32_t width;          /* 0 any, 1, 2 or 4: access width; addr and numBytes multiples of it */
} ZDB_MEM_READ_ARGS;

typedef struct zdb_mem_write_args {
    uint32_t addr;
    uint32_t width;
    uint32_t numBytes;
    uint8_t *data;
} ZDB_MEM_WRITE_ARGS;

typedef struct zdb_mem_fill_args {
    uint32_t addr;
    uint32_t numItems;
    uint32_t width;          /* 1, 2 or 4 */
    uint32_t value;          /* low `width` bytes, stored in target order */
} ZDB_MEM_FILL_ARGS;

typedef struct zdb_mem_move_args {
    uint32_t source;
    uint32_t destination;
    uint32_t numBytes;       /* overlapping areas move as memmove does */
} ZDB_MEM_MOVE_ARGS;

typedef struct zdb_mem_scan_args {
    uint32_t match;          /* 1: find the pattern; 0: find the first place it does not match */
    uint32_t startAddr;
    uint32_t endAddr;        /* exclusive; below startAddr scans downwards */
    uint32_t numBytes;
    uint8_t *pattern;
} ZDB_MEM_SCAN_ARGS;

typedef struct zdb_mem_block_args {
    uint32_t addr;
    uint32_t numBytes;
} ZDB_MEM_BLOCK_ARGS;

typedef struct zdb_mem_protect_args {
    uint32_t addr;
    uint32_t numBytes;
    uint32_t protect;        /* 1 write-protect, 0 unprotect */
} ZDB_MEM_PROTECT_ARGS;

typedef struct zdb_context {
    uint32_t ctxType;        /* ZDB_CTX_* */
    uint32_t ctxId;
} ZDB_CONTEXT;

/* ZDB_CTX_CREATE and ZDB_FUNC_CALL */
typedef struct zdb_ctx_create_args {
    uint32_t ctxType;        /* ZDB_CTX_TASK */
    uint32_t returnType;     /* ZDB_CALL_RET_* (function calls) */
    char *name;
    uint32_t priority;
    uint32_t options;        /* task options, bit set */
    uint32_t stackBase;      /* 0: the agent allocates */
    uint32_t stackSize;      /* 0: the agent's default */
    uint32_t entry;
    uint32_t redirIn;        /* VIO channel of standard input, or ~0 */
    uint32_t redirOut;       /* VIO channel of standard output, or ~0 */
    uint32_t args[ZDB_MAX_ARGS];
    uint32_t argKinds;       /* ZDB_ARG_* of each word, | ZDB_ARGS_FP_REGS */
} ZDB_CTX_CREATE_ARGS;

typedef struct zdb_ctx_step_args {
    ZDB_CONTEXT ctx;
    uint32_t startAddr;      /* 0,0: one instruction; else until pc leaves [start, end) */
    uint32_t endAddr;
} ZDB_CTX_STEP_ARGS;

typedef struct zdb_evtpt_add_args {
    uint32_t evtType;        /* ZDB_EVT_* */
    uint32_t numArgs;
    uint32_t *args;          /* TEXT_ACCESS: args[0] = address */
    ZDB_CONTEXT ctx;         /* which contexts it applies to */
    uint32_t actionType;     /* ZDB_ACTION_* */
    uint32_t actionArg;
    uint32_t callRtn;
    uint32_t callArg;
} ZDB_EVTPT_ADD_ARGS;

typedef struct zdb_evtpt_delete_args {
    uint32_t evtType;
    uint32_t evtptId;
} ZDB_EVTPT_DELETE_ARGS;

typedef struct zdb_regs_get_args {
    uint32_t regSetType;
    ZDB_CONTEXT ctx;
    uint32_t offset;         /* byte offset into the register block */
    uint32_t numBytes;
} ZDB_REGS_GET_ARGS;

typedef struct zdb_regs_set_args {
    uint32_t regSetType;
    ZDB_CONTEXT ctx;
    uint32_t offset;
    uint32_t numBytes;
    uint8_t *data;
} ZDB_REGS_SET_ARGS;

typedef struct zdb_direct_call_args {
    uint32_t options;        /* ZDB_DCALL_* */
    uint32_t entry;
    uint32_t args[ZDB_MAX_ARGS];
    uint32_t argKinds;       /* as in ZDB_CTX_CREATE_ARGS */
} ZDB_DIRECT_CALL_ARGS;

typedef struct zdb_call_reply {
    uint32_t status;
    uint32_t valueHi;        /* high word of a double, else 0 */
    uint32_t valueLo;        /* the int result, or the low word of a double */
} ZDB_CALL_REPLY;

typedef struct zdb_vio_write_args {
    uint32_t channel;
    uint32_t numBytes;
    uint8_t *data;
} ZDB_VIO_WRITE_ARGS;

typedef struct zdb_event {
    uint32_t evtType;        /* ZDB_EVT_* */
    ZDB_CONTEXT ctx;         /* the context it happened in */
    uint32_t evtptId;        /* the event point that fired, 0 none */
    uint32_t pc;             /* where it happened */
    uint32_t addr;           /* DATA/EXCEPTION: faulting address; CTX_START: entry */
    uint32_t callId;         /* CALL_RET */
    uint32_t retType;        /* CALL_RET, CTX_EXIT: ZDB_CALL_RET_* */
    uint32_t retValHi;
    uint32_t retValLo;       /* CALL_RET, CTX_EXIT: the value; EXCEPTION: vector */
    uint32_t vioChannel;     /* VIO_WRITE */
    char *text;              /* USER: the line; EXCEPTION: a description */
    uint32_t numBytes;       /* VIO_WRITE: the data */
    uint8_t *data;
} ZDB_EVENT;

typedef struct zdb_event_get_reply {
    uint32_t status;
    uint32_t numPending;     /* events still queued after these */
    uint32_t numEvents;
    ZDB_EVENT *events;
} ZDB_EVENT_GET_REPLY;

/* ZDB_TSFS_REPLY: the host's answer to a ZDB_EVT_TSFS_REQUEST. */
typedef struct zdb_tsfs_reply_args {
    uint32_t reqId;          /* the event's callId */
    uint32_t result;         /* the routine's result word: >= 0, or -errno */
    uint32_t numBytes;       /* READ, IOCTL readdir: bytes for the task's buffer */
    uint8_t *data;
} ZDB_TSFS_REPLY_ARGS;

/* ---- XDR routines ------------------------------------------------------ */
bool_t xdr_ZDB_STATUS_REPLY(XDR *, ZDB_STATUS_REPLY *);
bool_t xdr_ZDB_VALUE_ARGS(XDR *, ZDB_VALUE_ARGS *);
bool_t xdr_ZDB_VALUE_REPLY(XDR *, ZDB_VALUE_REPLY *);
bool_t xdr_ZDB_STRING_ARGS(XDR *, ZDB_STRING_ARGS *);
bool_t xdr_ZDB_STRING_REPLY(XDR *, ZDB_STRING_REPLY *);
bool_t xdr_ZDB_BYTES_REPLY(XDR *, ZDB_BYTES_REPLY *);
bool_t xdr_ZDB_CONNECT_ARGS(XDR *, ZDB_CONNECT_ARGS *);
bool_t xdr_ZDB_MEM_REGION(XDR *, ZDB_MEM_REGION *);
bool_t xdr_ZDB_TGT_INFO(XDR *, ZDB_TGT_INFO *);
bool_t xdr_ZDB_TGT_INFO_REPLY(XDR *, ZDB_TGT_INFO_REPLY *);
bool_t xdr_ZDB_MEM_READ_ARGS(XDR *, ZDB_MEM_READ_ARGS *);
bool_t xdr_ZDB_MEM_WRITE_ARGS(XDR *, ZDB_MEM_WRITE_ARGS *);
bool_t xdr_ZDB_MEM_FILL_ARGS(XDR *, ZDB_MEM_FILL_ARGS *);
bool_t xdr_ZDB_MEM_MOVE_ARGS(XDR *, ZDB_MEM_MOVE_ARGS *);
bool_t xdr_ZDB_MEM_SCAN_ARGS(XDR *, ZDB_MEM_SCAN_ARGS *);
bool_t xdr_ZDB_MEM_BLOCK_ARGS(XDR *, ZDB_MEM_BLOCK_ARGS *);
bool_t xdr_ZDB_MEM_PROTECT_ARGS(XDR *, ZDB_MEM_PROTECT_ARGS *);
bool_t xdr_ZDB_CONTEXT(XDR *, ZDB_CONTEXT *);
bool_t xdr_ZDB_CTX_CREATE_ARGS(XDR *, ZDB_CTX_CREATE_ARGS *);
bool_t xdr_ZDB_CTX_STEP_ARGS(XDR *, ZDB_CTX_STEP_ARGS *);
bool_t xdr_ZDB_EVTPT_ADD_ARGS(XDR *, ZDB_EVTPT_ADD_ARGS *);
bool_t xdr_ZDB_EVTPT_DELETE_ARGS(XDR *, ZDB_EVTPT_DELETE_ARGS *);
bool_t xdr_ZDB_REGS_GET_ARGS(XDR *, ZDB_REGS_GET_ARGS *);
bool_t xdr_ZDB_REGS_SET_ARGS(XDR *, ZDB_REGS_SET_ARGS *);
bool_t xdr_ZDB_DIRECT_CALL_ARGS(XDR *, ZDB_DIRECT_CALL_ARGS *);
bool_t xdr_ZDB_CALL_REPLY(XDR *, ZDB_CALL_REPLY *);
bool_t xdr_ZDB_VIO_WRITE_ARGS(XDR *, ZDB_VIO_WRITE_ARGS *);
bool_t xdr_ZDB_EVENT(XDR *, ZDB_EVENT *);
bool_t xdr_ZDB_EVENT_GET_REPLY(XDR *, ZDB_EVENT_GET_REPLY *);
bool_t xdr_ZDB_TSFS_REPLY_ARGS(XDR *, ZDB_TSFS_REPLY_ARGS *);

/* Name of a procedure ("ZDB_MEM_READ"), "ZDB_?" when unknown. */
const char *zdbProcName(uint32_t proc);
/* Name of an agent or link code ("ZPX_ERR_AGENT_MEM_ACCESS_ERROR"), NULL when not one. */
const char *zdbErrName(uint32_t code);

/* The checksum of ZDB_MEM_CHECKSUM over a host copy of target bytes: the
 * 16-bit ones-complement of the ones-complement sum of the bytes taken as
 * big-endian 16-bit words (an odd last byte padded with a zero byte). It is
 * independent of the target's byte order. */
uint32_t zdbChecksum(const uint8_t *bytes, uint32_t numBytes);

#ifdef __cplusplus
}
#endif

#endif /* ZDB_PROTO_H */
