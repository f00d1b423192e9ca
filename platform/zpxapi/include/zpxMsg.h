/*
 * zpxMsg.h - the tool-exchange message records, their XDR routines, the
 * procedure numbers, the enumerations of the protocol and its error codes.
 *
 * Every record starts with a ZPX_CORE (object id, error code, protocol
 * version).  Strings are NUL-terminated and may be NULL; buffers are host
 * pointers whose length is held by another field of the same record; lists
 * are either (count, array) pairs or chains linked through `next`/`pNext`.
 *
 * Each record type T has an XDR routine xdr_T(XDR *, T *) which encodes,
 * decodes (allocating what the record points to when the pointer is NULL)
 * and frees (XDR_FREE releases what the record points to, never the record
 * itself).  Decoders refuse strings, buffers, arrays and chains longer than
 * the limits below, so a hostile peer cannot make us allocate without bound.
 *
 * All integers are 32-bit unless a field says otherwise; target addresses
 * are 32-bit.  The host side never assumes a byte order: XDR converts.
 */
#ifndef ZPX_MSG_H
#define ZPX_MSG_H

#include <stdint.h>
#include <rpc/rpc.h>

#ifdef __cplusplus
extern "C" {
#endif

/* ---- basic types ------------------------------------------------------ */
typedef uint32_t TGT_ADDR_T;   /* a target address */
typedef uint32_t TGT_INT_T;    /* a target word */
typedef uint32_t BOOL32;       /* 0 "FALSE", 1 "TRUE" */

/* Decoder limits (bytes or elements). */
#define ZPX_MAX_STRING   (1u << 20)   /* one string */
#define ZPX_MAX_BUFFER   (64u << 20)  /* one data buffer (memory, files) */
#define ZPX_MAX_ARRAY    (1u << 20)   /* elements of one array */
#define ZPX_MAX_CHAIN    (1u << 20)   /* nodes of one chain */

/* The protocol version put in ZPX_CORE.protVersion by the client library. */
#define ZPX_PROT_VERSION 2

/* ---- the core ---------------------------------------------------------- */
typedef struct zpx_core {
    uint32_t objId;        /* requesting tool's identifier */
    uint32_t errCode;      /* 0 or an error code */
    uint32_t protVersion;
} ZPX_CORE;

/* ---- values ------------------------------------------------------------ */
#define V_INT8      0   /* "INT8" */
#define V_INT16     1   /* "INT16" */
#define V_INT32     2   /* "INT32" */
#define V_UINT8     3   /* "UINT8" */
#define V_UINT16    4   /* "UINT16" */
#define V_UINT32    5   /* "UINT32" */
#define V_DOUBLE    6   /* "double" */
#define V_BOOL32    7   /* "BOOL32" */
#define V_PCHAR     8   /* "char *": a string that travels */
#define V_PVOID     9   /* "void *": a host pointer (64-bit on the wire) */
#define V_TGT_ADDR  10  /* "TGT_ADDR_T" */
#define V_TGT_ARG   11  /* "V_TGT_ARG" */

typedef struct zpx_value {
    uint32_t valueType;
    union {
        int8_t v_int8;
        int16_t v_int16;
        int32_t v_int32;
        uint8_t v_uint8;
        uint16_t v_uint16;
        uint32_t v_uint32;
        double v_double;
        BOOL32 v_bool32;
        char *v_pchar;
        void *v_pvoid;
        TGT_ADDR_T v_tgt_addr;
        TGT_INT_T v_tgt_arg;
        uint64_t v_raw;
    } value;
} ZPX_VALUE;

/* ---- nested descriptors ------------------------------------------------ */
typedef struct zpx_tool_desc {
    uint32_t id;
    char *toolName;
    char *toolArgv;
    char *toolVersion;
    char *userName;
    uint32_t pReserved;
    struct zpx_tool_desc *next;
} ZPX_TOOL_DESC;

typedef struct zpx_tgt_link_desc {
    char *name;
    uint32_t type;
    uint32_t speed;
} ZPX_TGT_LINK_DESC;

typedef struct zpx_agent_info {
    char *agentVersion;
    uint32_t mtu;
    uint32_t mode;
} ZPX_AGENT_INFO;

typedef struct zpx_mem_region {
    TGT_ADDR_T baseAddr;
    uint32_t size;
    uint32_t attribute;
} ZPX_MEM_REGION;

typedef struct zpx_rt_info {
    uint32_t rtType;
    char *rtVersion;
    uint32_t cpuType;
    BOOL32 hasFpp;
    BOOL32 hasWriteProtect;
    uint32_t pageSize;
    uint32_t endian;          /* 1234 big-endian target, 4321 little-endian */
    char *bspName;
    char *bootline;
    TGT_ADDR_T memBase;
    uint32_t memSize;
    uint32_t numRegions;
    ZPX_MEM_REGION *memRegion;   /* numRegions entries */
    TGT_ADDR_T hostPoolBase;
    uint32_t hostPoolSize;
} ZPX_RT_INFO;

typedef struct zpx_tgt_info {
    ZPX_AGENT_INFO agentInfo;
    ZPX_RT_INFO rtInfo;
} ZPX_TGT_INFO;

typedef struct zpx_context {
    uint32_t contextType;
    uint32_t contextId;
} ZPX_CONTEXT;

typedef struct zpx_event {
    uint32_t eventType;
    uint32_t eventArg;
} ZPX_EVENT;

typedef struct zpx_event_2 {
    uint32_t eventType;
    uint32_t numArgs;
    uint32_t *args;              /* numArgs entries */
} ZPX_EVENT_2;

typedef struct zpx_action {
    uint32_t actionType;         /* bit set */
    uint32_t actionArg;
    TGT_ADDR_T callRtn;
    uint32_t callArg;
} ZPX_ACTION;

typedef struct zpx_evtpt {
    ZPX_EVENT event;
    ZPX_CONTEXT context;
    ZPX_ACTION action;
} ZPX_EVTPT;

typedef struct zpx_evtpt_2 {
    ZPX_EVENT_2 event;
    ZPX_CONTEXT context;
    ZPX_ACTION action;
} ZPX_EVTPT_2;

typedef struct zpx_evtpt_info {
    ZPX_EVTPT_2 evtpt;
    uint32_t toolId;
    uint32_t evtptNum;
} ZPX_EVTPT_INFO;

/* A transfer of numBytes bytes.  In the records that carry data, `source`
 * is the host buffer whose bytes travel; `destination` is a target address
 * or a word returned unchanged. */
typedef struct zpx_mem_xfer {
    uint32_t numBytes;
    TGT_ADDR_T destination;
    char *source;                /* buffer of numBytes bytes */
} ZPX_MEM_XFER;

typedef struct zpx_symbol {
    uint32_t status;
    uint32_t symTblId;           /* 0: the target's main table */
    char *name;
    BOOL32 exactName;
    TGT_ADDR_T value;
    uint8_t type;
    uint8_t typeMask;
    uint16_t group;
    char *moduleName;
    uint32_t pReserved;
    struct zpx_symbol *next;
} ZPX_SYMBOL;

typedef struct zpx_sym_list {
    ZPX_SYMBOL *pSymbol;
} ZPX_SYM_LIST;

typedef struct zpx_vio_file_desc {
    char *name;
    uint32_t fd;
    uint32_t channel;
    uint32_t fp;
    uint32_t type;
    uint32_t mode;
    uint32_t status;
    uint32_t addlInfo;
    struct zpx_vio_file_desc *next;
} ZPX_VIO_FILE_DESC;

typedef struct ld_m_section {
    uint32_t flags;
    TGT_ADDR_T addr;
    uint32_t length;
} LD_M_SECTION;

typedef struct obj_segment {
    uint32_t flags;
    TGT_ADDR_T addr;
    uint32_t length;
    uint32_t reserved1;
    uint32_t reserved2;
} OBJ_SEGMENT;

typedef struct zpx_ld_m_file_desc {
    char *filename;
    uint32_t loadFlag;
    uint32_t moduleId;
    uint32_t nSections;
    LD_M_SECTION *section;       /* nSections entries */
    ZPX_SYM_LIST undefSymList;
} ZPX_LD_M_FILE_DESC;

typedef struct zpx_event_desc {
    char *event;
    uint32_t addlDataLen;
    char *addlData;              /* addlDataLen bytes */
} ZPX_EVENT_DESC;

typedef struct zpx_event_node {
    ZPX_EVENT_DESC event;
    struct zpx_event_node *pNext;
} ZPX_EVENT_NODE;

typedef struct zpx_zpx_service_desc {
    char *svcObjFile;
    char *svcProcName;
    char *inProcName;
    char *outProcName;
} ZPX_ZPX_SERVICE_DESC;

typedef struct zpx_zdb_service_desc {
    uint32_t rpcNum;
    char *name;
    char *svcObjFile;
    char *initRtnName;
} ZPX_ZDB_SERVICE_DESC;

typedef struct zpx_console_desc {
    uint32_t fdIn;
    uint32_t fdOut;
    uint32_t pid;
    char *name;
    char *display;
    uint32_t pReserved;
} ZPX_CONSOLE_DESC;

typedef struct zpx_gopher_tape {
    uint16_t len;
    char *data;                  /* len bytes */
} ZPX_GOPHER_TAPE;

typedef struct zpx_dasm_inst_list {
    char *pInst;                 /* lines, each ended by a newline */
    TGT_ADDR_T nextInst;
    uint32_t listSize;
} ZPX_DASM_INST_LIST;

/* ---- message records --------------------------------------------------- */
typedef struct { ZPX_CORE zpxCore; } ZPX_MSG_TOOL_ID;
typedef struct { ZPX_CORE zpxCore; ZPX_TOOL_DESC toolDesc; } ZPX_MSG_TOOL_DESC;
typedef struct { ZPX_CORE zpxCore; ZPX_VALUE val; } ZPX_MSG_RESULT;
typedef struct { ZPX_CORE zpxCore; ZPX_VALUE param; } ZPX_MSG_PARAM;

typedef struct {
    ZPX_CORE zpxCore;
    ZPX_TGT_LINK_DESC tgtLink;
    ZPX_TGT_INFO tgtInfo;
    ZPX_TOOL_DESC *toolList;     /* chain */
    char *version;
    char *userName;
    char *startTime;
    char *accessTime;
    char *lockMsg;
    uint32_t pReserved;
} ZPX_MSG_TS_INFO;

typedef struct { ZPX_CORE zpxCore; uint32_t lockType; } ZPX_MSG_TS_LOCK;
typedef struct { ZPX_CORE zpxCore; BOOL32 force; } ZPX_MSG_TS_UNLOCK;
typedef struct { ZPX_CORE zpxCore; uint32_t contextType; uint32_t contextId; } ZPX_MSG_CONTEXT;

#define ZPX_MAX_ARGS 10
typedef struct {
    ZPX_CORE zpxCore;
    uint32_t contextType;
    uint32_t returnType;
    char *name;
    uint32_t priority;
    uint32_t options;
    TGT_ADDR_T stackBase;
    uint32_t stackSize;
    TGT_ADDR_T entry;
    uint32_t redirIn;
    uint32_t redirOut;
    uint32_t args[ZPX_MAX_ARGS];
    uint32_t pReserved;          /* the kinds of the argument words (ZPX_ARG_*) */
} ZPX_MSG_CONTEXT_DESC;

/* Kinds of the argument words of a call or task (`pReserved` of
 * ZPX_MSG_CONTEXT_DESC): two bits for each of the ten words, word i in
 * bits 2i and 2i+1; the other bits 0. A record that leaves the field 0
 * passes ten integer words, as records always did. With kinds the server
 * passes each argument where the routine's calling convention takes it: a
 * double in a floating-point register for a routine built hard float, in
 * integer registers for one built soft float. */
#define ZPX_ARG_INT   0   /* an integer word */
#define ZPX_ARG_DBL   1   /* a double: this word and the next, in target order
                             (the high word first on a big-endian target) */
#define ZPX_ARG_FLT   2   /* a float: its 32 bits */
#define ZPX_ARG_NONE  3   /* no argument: a double's second word, or a word
                             left out to align a double */
#define ZPX_ARG_KIND(kinds, i) (((kinds) >> (2 * (i))) & 3u)
#define ZPX_ARG_KINDS_MASK 0x000fffffu

typedef struct {
    ZPX_CORE zpxCore;
    ZPX_CONTEXT context;
    TGT_ADDR_T startAddr;
    TGT_ADDR_T endAddr;
} ZPX_MSG_CONTEXT_STEP_DESC;

typedef struct { ZPX_CORE zpxCore; ZPX_EVTPT evtpt; } ZPX_MSG_EVTPT_DESC;
typedef struct { ZPX_CORE zpxCore; ZPX_EVTPT_2 evtpt; } ZPX_MSG_EVTPT_DESC_2;
typedef struct { ZPX_CORE zpxCore; uint32_t nEvtpt; ZPX_EVTPT *pEvtpt; } ZPX_MSG_EVTPT_LIST;
typedef struct { ZPX_CORE zpxCore; uint32_t nEvtpt; ZPX_EVTPT_INFO *pEvtptInfo; } ZPX_MSG_EVTPT_LIST_2;

typedef struct {
    ZPX_CORE zpxCore;
    TGT_ADDR_T source;
    uint32_t destination;        /* returned unchanged in the reply */
    uint32_t numBytes;
} ZPX_MSG_MEM_READ_DESC;

/* The numBytes bytes at `source` travel with the record.  Decoders always
 * allocate what a record points to (a reply record must start zeroed);
 * XDR_FREE (zpxExchangeFree) releases it. */
typedef struct {
    ZPX_CORE zpxCore;
    char *source;
    TGT_ADDR_T destination;
    uint32_t numBytes;
} ZPX_MSG_MEM_COPY_DESC;

typedef struct {
    ZPX_CORE zpxCore;
    TGT_ADDR_T source;
    uint32_t destination;
    uint32_t numBytes;
    uint8_t width;
} ZPX_MSG_MEM_WIDTH_READ_DESC;

typedef struct {
    ZPX_CORE zpxCore;
    char *source;
    TGT_ADDR_T destination;
    uint32_t numBytes;
    uint8_t width;
} ZPX_MSG_MEM_WIDTH_COPY_DESC;

typedef struct {
    ZPX_CORE zpxCore;
    uint32_t value;
    uint8_t width;
    TGT_ADDR_T startAddr;
    uint32_t numItems;
} ZPX_MSG_MEM_SET_DESC;

typedef struct {
    ZPX_CORE zpxCore;
    BOOL32 match;
    TGT_ADDR_T startAddr;
    TGT_ADDR_T endAddr;
    uint32_t numBytes;
    char *pattern;               /* numBytes bytes */
} ZPX_MSG_MEM_SCAN_DESC;

typedef struct {
    ZPX_CORE zpxCore;
    TGT_ADDR_T source;
    TGT_ADDR_T destination;
    uint32_t numBytes;
} ZPX_MSG_MEM_MOVE_DESC;

typedef struct {
    ZPX_CORE zpxCore;
    TGT_ADDR_T startAddr;
    uint32_t numBytes;
} ZPX_MSG_MEM_BLOCK_DESC;

typedef struct {
    ZPX_CORE zpxCore;
    uint32_t curBytesFree;
    uint32_t curBytesAllocated;
    uint32_t cumBytesAllocated;
    uint32_t curBlocksFree;
    uint32_t curBlocksAlloc;
    uint32_t cumBlocksAlloc;
    uint32_t avgFreeBlockSize;
    uint32_t avgAllocBlockSize;
    uint32_t cumAvgAllocBlockSize;
    uint32_t biggestBlockSize;
    uint32_t pReserved;
} ZPX_MSG_MEM_INFO;

typedef struct { ZPX_CORE zpxCore; ZPX_MEM_XFER memXfer; } ZPX_MSG_MEM_XFER_DESC;

typedef struct {
    ZPX_CORE zpxCore;
    uint32_t regSetType;
    ZPX_CONTEXT context;
    ZPX_MEM_REGION memRegion;
} ZPX_MSG_REG_READ;

typedef struct {
    ZPX_CORE zpxCore;
    uint32_t regSetType;
    ZPX_CONTEXT context;
    ZPX_MEM_XFER memXfer;
} ZPX_MSG_REG_WRITE;

typedef struct {
    ZPX_CORE zpxCore;
    char *filename;
    uint32_t flags;
    uint32_t mode;
    uint32_t channel;            /* all ones: none */
} ZPX_MSG_OPEN_DESC;

typedef struct {
    ZPX_CORE zpxCore;
    uint32_t channel;
    uint32_t request;
    uint32_t arg;
} ZPX_MSG_VIO_CTL_DESC;

typedef struct {
    ZPX_CORE zpxCore;
    uint32_t channel;
    uint32_t maxBytes;
    char *baseAddr;              /* maxBytes bytes */
} ZPX_MSG_VIO_COPY_DESC;

typedef struct { ZPX_CORE zpxCore; ZPX_VIO_FILE_DESC *pVioFileList; } ZPX_MSG_VIO_FILE_LIST;

typedef struct {
    ZPX_CORE zpxCore;
    char *filename;
    uint32_t loadFlag;
    uint32_t moduleId;
    uint32_t nSections;
    LD_M_SECTION *section;
    ZPX_SYM_LIST undefSymList;
} ZPX_MSG_LD_M_FILE_DESC;

typedef struct {
    ZPX_CORE zpxCore;
    ZPX_LD_M_FILE_DESC fileDesc;
    char *buffer;                /* numItems bytes */
    uint32_t flags;
    uint32_t numItems;
    uint32_t fileSize;
    uint32_t numPacket;
} ZPX_MSG_FILE_LOAD_DESC;

typedef struct { ZPX_CORE zpxCore; uint32_t numObjMod; uint32_t *modIdList; } ZPX_MSG_MODULE_LIST;

typedef struct {
    ZPX_CORE zpxCore;
    uint32_t moduleId;
    char *moduleName;
    char *format;
    uint32_t group;
    uint32_t loadFlag;
    uint32_t nSegments;
    OBJ_SEGMENT *segment;
    uint32_t pReserved;
} ZPX_MSG_MODULE_INFO;

typedef struct { ZPX_CORE zpxCore; uint32_t moduleId; char *filename; } ZPX_MSG_MOD_NAME_OR_ID;
typedef struct { ZPX_CORE zpxCore; ZPX_SYMBOL symbol; } ZPX_MSG_SYMBOL_DESC;
typedef struct { ZPX_CORE zpxCore; ZPX_SYM_LIST symList; BOOL32 moreToCome; } ZPX_MSG_SYM_LIST;

typedef struct {
    ZPX_CORE zpxCore;
    uint32_t symTblId;
    BOOL32 matchString;
    TGT_ADDR_T adrs;
    char *stringToMatch;
    BOOL32 byModuleName;
    union {                      /* by byModuleName */
        uint32_t moduleId;       /* FALSE */
        char *moduleName;        /* TRUE */
    } module;
    BOOL32 listUnknownSym;
    BOOL32 giveMeNext;
} ZPX_MSG_SYM_MATCH_DESC;

typedef struct { ZPX_CORE zpxCore; uint32_t symTblId; uint32_t symNum; BOOL32 sameNameOk; } ZPX_MSG_SYM_TBL_INFO;
/* The request of ZPX_EVENT_LIST_GET: a ZPX_MSG_PARAM whose UINT32 is the
 * number of events wanted, ZPX_ALL_EVENTS for every queued one. A record of
 * its own name so that the request log can say so. */
#define ZPX_ALL_EVENTS 0xFFFFFFFFu
typedef ZPX_MSG_PARAM ZPX_MSG_EVENT_COUNT;
typedef struct { ZPX_CORE zpxCore; ZPX_EVENT_DESC eventDesc; } ZPX_MSG_EVENT_DESC;
typedef struct { ZPX_CORE zpxCore; ZPX_EVENT_NODE *pEventList; } ZPX_MSG_EVENT_LIST;
typedef struct { ZPX_CORE zpxCore; char *evtRegExp; } ZPX_MSG_EVENT_REG_DESC;
typedef struct { ZPX_CORE zpxCore; ZPX_GOPHER_TAPE tape; } ZPX_MSG_GOPHER_TAPE;

typedef struct {
    ZPX_CORE zpxCore;
    ZPX_ZPX_SERVICE_DESC *pZpxSvcDesc;   /* may be NULL */
    ZPX_ZDB_SERVICE_DESC *pZdbSvcDesc;   /* may be NULL */
} ZPX_MSG_SERVICE_DESC;

typedef struct { ZPX_CORE zpxCore; ZPX_CONSOLE_DESC consDesc; } ZPX_MSG_CONSOLE_DESC;
typedef struct { ZPX_CORE zpxCore; uint32_t request; ZPX_VALUE arg; } ZPX_MSG_KILL_DESC;

typedef struct {
    ZPX_CORE zpxCore;
    TGT_ADDR_T startAddr;
    TGT_ADDR_T endAddr;
    uint32_t nInst;
    BOOL32 printAddr;
    BOOL32 printOpcodes;
    BOOL32 giveMeNext;
    BOOL32 hexAddr;
} ZPX_MSG_DASM_DESC;

typedef struct { ZPX_CORE zpxCore; ZPX_DASM_INST_LIST instList; BOOL32 moreToCome; } ZPX_MSG_DASM_INST_LIST;

/* ---- registry records -------------------------------------------------- */
/* One registered service: name, type and RPC key. */
typedef struct zpx_svr_desc {
    char *dornName;
    char *dornType;
    char *dornKey;
    struct zpx_svr_desc *next;
} ZPX_SVR_DESC;

/* Register request and register/information reply (`next` unused). */
typedef struct {
    ZPX_CORE zpxCore;
    char *dornName;
    char *dornType;
    char *dornKey;
} ZPX_MSG_SVR_DESC;

/* Query: regular expressions over name, type and key (NULL matches all). */
typedef struct {
    ZPX_CORE zpxCore;
    char *namePattern;
    char *typePattern;
    char *keyPattern;
} ZPX_MSG_ZPXREGD_PATTERN;

/* Query reply: the first matching entry inline, the others chained from
 * its `next`, in name order.  dornName NULL: no entry. */
typedef struct {
    ZPX_CORE zpxCore;
    ZPX_SVR_DESC svrDesc;
} ZPX_MSG_SVR_DESC_Q;

/* ---- enumerations ------------------------------------------------------ */
/* context type */
#define CONTEXT_SYSTEM    0
#define CONTEXT_GROUP     1
#define CONTEXT_ANY       2
#define CONTEXT_TASK      3
#define CONTEXT_ANY_TASK  4
#define CONTEXT_ISR       5
#define CONTEXT_ISR_ANY   6
/* context status (as the Tcl bindings name it) */
#define CONTEXT_RUNNING   0
#define CONTEXT_SUSPENDED 1
/* event type */
#define ZPX_EVENT_NONE          0
#define ZPX_EVENT_CTX_START     1
#define ZPX_EVENT_CTX_EXIT      2
#define ZPX_EVENT_TEXT_ACCESS   3
#define ZPX_EVENT_DATA_ACCESS   4
#define ZPX_EVENT_EXCEPTION     5
#define ZPX_EVENT_VIO_WRITE     6
#define ZPX_EVENT_HW_BP         7
#define ZPX_EVENT_CALL_RET      8
#define ZPX_EVENT_USER          9
#define ZPX_EVENT_UNKNOWN       10
#define ZPX_EVENT_TGT_RESET     11
#define ZPX_EVENT_SYM_ADDED     12
#define ZPX_EVENT_SYM_REMOVED   13
#define ZPX_EVENT_OBJ_LOADED    14
#define ZPX_EVENT_OBJ_UNLOADED  15
#define ZPX_EVENT_TOOL_ATTACH   16
#define ZPX_EVENT_TOOL_DETACH   17
#define ZPX_EVENT_TOOL_MSG      18
#define ZPX_EVENT_TS_KILLED     19
#define ZPX_EVENT_EVTPT_ADDED   20
#define ZPX_EVENT_EVTPT_DELETED 21
#define ZPX_EVENT_OTHER         0x100
#define ZPX_EVENT_INVALID       0xFFFFFFFFu
/* action type (bit set) */
#define ZPX_ACTION_CALL    0x1
#define ZPX_ACTION_NOTIFY  0x2
#define ZPX_ACTION_STOP    0x4
#define ACTION_STOP_ALL    0x8
/* register set */
#define REG_SET_IU   0
#define REG_SET_FPU  1
#define REG_SET_MMU  2
#define REG_SET_CU   3
#define REG_SET_TPU  4
#define REG_SET_SYS  5
/* virtual-I/O control request */
#define VIO_REDIRECT 1
/* object-kill request */
#define ZPX_OBJ_KILL_DESTROY 1
#define ZPX_OBJ_KILL_RESTART 2
/* open flags */
#define ZPX_O_RDONLY 0x1000
#define ZPX_O_WRONLY 0x1001
#define ZPX_O_CREAT  0x1400
/* run-time type */
#define ZPX_RT_NULL   0
#define ZPX_RT_ROVUZI 1
/* call return type */
#define ZPX_CALL_RET_INT 0
#define ZPX_CALL_RET_DBL 1
#define ZPX_CALL_RET_FLT 2   /* a float: its 32 bits in the low word of the result */
/* agent mode */
#define AGENT_MODE_TASK   1
#define AGENT_MODE_EXTERN 2
/* target-server file system */
#define ZPX_TSFS_IOCTL_FIOSEEK      0
#define ZPX_TSFS_IOCTL_FIOWHERE     1
#define ZPX_TSFS_IOCTL_FIONREAD     2
#define ZPX_TSFS_IOCTL_FIOFSTATGET  3
#define ZPX_TSFS_IOCTL_FIOREADDIR   4
#define ZPX_TSFS_OPEN   0
#define ZPX_TSFS_READ   1
#define ZPX_TSFS_WRITE  2
#define ZPX_TSFS_CLOSE  3
#define ZPX_TSFS_IOCTL  4
#define ZPX_TSFS_DELETE 5
#include "zpxLoadFlags.h"
/* file-load flags of ZPX_MSG_FILE_LOAD_DESC.flags */
#define ZPX_LOAD_ASYNCHRONOULSY   2
#define ZPX_LOAD_PROGRESS_REPORT  4
/* task options (bit set) */
#define PV_SUPERVISOR_MODE 0x1
#define PV_UNBREAKABLE     0x2
#define PV_DEALLOC_STACK   0x4
#define PV_FP_TASK         0x8
#define PV_STDIO           0x10
#define PV_ADA_DEBUG       0x20
#define PV_FORTRAN         0x40
#define PV_PRIVATE_ENV     0x80
#define PV_NO_STACK_FILL   0x100

/* ---- names of the enumerations -------------------------------------------
 * One list per enumeration of the identifiers above, in the order they are
 * printed (bit sets: a combined value before its bits where it has a name of
 * its own). Every name lookup of the request log, the direct calls and the
 * Tcl bindings derives from these lists: X(identifier) gives both the value
 * and, stringified, the name, so neither is ever written twice. */
/* value types, with the C type each names as the request log prints it */
#define ZPX_VALUE_TYPE_NAMES(X) \
    X(V_INT8, "INT8") X(V_INT16, "INT16") X(V_INT32, "INT32") X(V_UINT8, "UINT8") \
    X(V_UINT16, "UINT16") X(V_UINT32, "UINT32") X(V_DOUBLE, "double") X(V_BOOL32, "BOOL32") \
    X(V_PCHAR, "char *") X(V_PVOID, "void *") X(V_TGT_ADDR, "TGT_ADDR_T") X(V_TGT_ARG, "V_TGT_ARG")
#define ZPX_CONTEXT_TYPE_NAMES(X) \
    X(CONTEXT_SYSTEM) X(CONTEXT_GROUP) X(CONTEXT_ANY) X(CONTEXT_TASK) X(CONTEXT_ANY_TASK) \
    X(CONTEXT_ISR) X(CONTEXT_ISR_ANY)
#define ZPX_CONTEXT_STATUS_NAMES(X) X(CONTEXT_RUNNING) X(CONTEXT_SUSPENDED)
#define ZPX_EVENT_TYPE_NAMES(X) \
    X(ZPX_EVENT_NONE) X(ZPX_EVENT_CTX_START) X(ZPX_EVENT_CTX_EXIT) X(ZPX_EVENT_TEXT_ACCESS) \
    X(ZPX_EVENT_DATA_ACCESS) X(ZPX_EVENT_EXCEPTION) X(ZPX_EVENT_VIO_WRITE) X(ZPX_EVENT_HW_BP) \
    X(ZPX_EVENT_CALL_RET) X(ZPX_EVENT_USER) X(ZPX_EVENT_UNKNOWN) X(ZPX_EVENT_TGT_RESET) \
    X(ZPX_EVENT_SYM_ADDED) X(ZPX_EVENT_SYM_REMOVED) X(ZPX_EVENT_OBJ_LOADED) \
    X(ZPX_EVENT_OBJ_UNLOADED) X(ZPX_EVENT_TOOL_ATTACH) X(ZPX_EVENT_TOOL_DETACH) \
    X(ZPX_EVENT_TOOL_MSG) X(ZPX_EVENT_TS_KILLED) X(ZPX_EVENT_EVTPT_ADDED) \
    X(ZPX_EVENT_EVTPT_DELETED) X(ZPX_EVENT_OTHER) X(ZPX_EVENT_INVALID)
#define ZPX_ACTION_TYPE_NAMES(X) \
    X(ZPX_ACTION_CALL) X(ZPX_ACTION_NOTIFY) X(ZPX_ACTION_STOP) X(ACTION_STOP_ALL)
#define ZPX_REG_SET_NAMES(X) \
    X(REG_SET_IU) X(REG_SET_FPU) X(REG_SET_MMU) X(REG_SET_CU) X(REG_SET_TPU) X(REG_SET_SYS)
#define ZPX_VIO_CTL_NAMES(X) X(VIO_REDIRECT)
#define ZPX_OBJ_KILL_NAMES(X) X(ZPX_OBJ_KILL_DESTROY) X(ZPX_OBJ_KILL_RESTART)
#define ZPX_OPEN_FLAG_NAMES(X) X(ZPX_O_RDONLY) X(ZPX_O_WRONLY) X(ZPX_O_CREAT)
#define ZPX_RT_TYPE_NAMES(X) X(ZPX_RT_NULL) X(ZPX_RT_ROVUZI)
#define ZPX_CALL_RET_NAMES(X) X(ZPX_CALL_RET_INT) X(ZPX_CALL_RET_DBL) X(ZPX_CALL_RET_FLT)
#define ZPX_AGENT_MODE_NAMES(X) X(AGENT_MODE_TASK) X(AGENT_MODE_EXTERN)
#define ZPX_TSFS_IOCTL_NAMES(X) \
    X(ZPX_TSFS_IOCTL_FIOSEEK) X(ZPX_TSFS_IOCTL_FIOWHERE) X(ZPX_TSFS_IOCTL_FIONREAD) \
    X(ZPX_TSFS_IOCTL_FIOFSTATGET) X(ZPX_TSFS_IOCTL_FIOREADDIR)
#define ZPX_TSFS_OPCODE_NAMES(X) \
    X(ZPX_TSFS_OPEN) X(ZPX_TSFS_READ) X(ZPX_TSFS_WRITE) X(ZPX_TSFS_CLOSE) X(ZPX_TSFS_IOCTL) \
    X(ZPX_TSFS_DELETE)
#define ZPX_TASK_OPTION_NAMES(X) \
    X(PV_SUPERVISOR_MODE) X(PV_UNBREAKABLE) X(PV_DEALLOC_STACK) X(PV_FP_TASK) X(PV_STDIO) \
    X(PV_ADA_DEBUG) X(PV_FORTRAN) X(PV_PRIVATE_ENV) X(PV_NO_STACK_FILL)
#define ZPX_FILE_LOAD_FLAG_NAMES(X) X(ZPX_LOAD_ASYNCHRONOULSY) X(ZPX_LOAD_PROGRESS_REPORT)

/* Tool identifier shared by launcher-type tools. */
#define ZPX_LAUNCHER_TOOL_ID 0x1000

/* ---- procedures ---------------------------------------------------------
 * ZPX_PROC_TABLE is the one table of the procedures a target server serves:
 *   X(number, identifier, name logged, request record, reply record, handler)
 * The identifiers below, the client library's procedure table (records and
 * their XDR routines: xdr_<record>), the server's handler table (the
 * handler column names the target server's routine), the request log and
 * the Tcl bindings all derive from it: a new procedure is one row here and
 * its handler. ZPX_MEM_WRITE and ZPX_MEM_WIDTH_WRITE decode their requests
 * with the allocating routines (MEM_COPY_ALLOC, MEM_WIDTH_COPY_ALLOC).
 */
#define ZPX_PROC_TABLE(X) \
    X(1, ZPX_TOOL_ATTACH, "ZPX_TOOL_ATTACH", ZPX_MSG_TOOL_DESC, ZPX_MSG_TOOL_DESC, tsZpxToolAttach) \
    X(2, ZPX_TOOL_DETACH, "ZPX_TOOL_DETACH", ZPX_MSG_TOOL_ID, ZPX_MSG_RESULT, tsZpxToolDetach) \
    X(3, ZPX_TS_INFO_GET, "ZPX_TS_INFO_GET", ZPX_MSG_TOOL_ID, ZPX_MSG_TS_INFO, tsZpxTsInfoGet) \
    X(4, ZPX_TARGET_RESET, "ZPX_TARGET_RESET", ZPX_MSG_TOOL_ID, ZPX_MSG_RESULT, tsZpxTargetReset) \
    X(5, ZPX_TS_LOCK, "ZPX_TS_LOCK", ZPX_MSG_TS_LOCK, ZPX_MSG_RESULT, tsZpxTsLock) \
    X(6, ZPX_TS_UNLOCK, "ZPX_TS_UNLOCK", ZPX_MSG_TS_UNLOCK, ZPX_MSG_RESULT, tsZpxTsUnlock) \
    X(7, ZPX_TARGET_ATTACH, "ZPX_TARGET_ATTACH", ZPX_MSG_TOOL_ID, ZPX_MSG_RESULT, tsZpxTargetAttach) \
    X(10, ZPX_CONTEXT_CREATE, "ZPX_CONTEXT_CREATE", ZPX_MSG_CONTEXT_DESC, ZPX_MSG_CONTEXT, tsZpxCtxCreate) \
    X(11, ZPX_CONTEXT_KILL, "ZPX_CONTEXT_KILL", ZPX_MSG_CONTEXT, ZPX_MSG_RESULT, tsZpxCtxKill) \
    X(12, ZPX_CONTEXT_SUSPEND, "ZPX_CONTEXT_SUSPEND", ZPX_MSG_CONTEXT, ZPX_MSG_RESULT, tsZpxCtxSuspend) \
    X(13, ZPX_CONTEXT_CONT, "ZPX_CONTEXT_CONT", ZPX_MSG_CONTEXT, ZPX_MSG_RESULT, tsZpxCtxCont) \
    X(14, ZPX_CONTEXT_RESUME, "ZPX_CONTEXT_RESUME", ZPX_MSG_CONTEXT, ZPX_MSG_RESULT, tsZpxCtxResume) \
    X(15, ZPX_CONTEXT_STEP, "ZPX_CONTEXT_STEP", ZPX_MSG_CONTEXT_STEP_DESC, ZPX_MSG_RESULT, tsZpxCtxStep) \
    X(16, ZPX_CONTEXT_STATUS_GET, "ZPX_CONTEXT_STATUS_GET", ZPX_MSG_CONTEXT, ZPX_MSG_RESULT, tsZpxCtxStatusGet) \
    X(20, ZPX_EVENTPOINT_ADD_V1, "ZPX_EVENTPOINT_ADD (V1)", ZPX_MSG_EVTPT_DESC, ZPX_MSG_RESULT, tsZpxEvtptAdd) \
    X(21, ZPX_EVENTPOINT_DELETE, "ZPX_EVENTPOINT_DELETE", ZPX_MSG_PARAM, ZPX_MSG_RESULT, tsZpxEvtptDelete) \
    X(22, ZPX_EVENTPOINT_LIST, "ZPX_EVENTPOINT_LIST", ZPX_MSG_TOOL_ID, ZPX_MSG_EVTPT_LIST, tsZpxEvtptList) \
    X(23, ZPX_EVENTPOINT_ADD, "ZPX_EVENTPOINT_ADD", ZPX_MSG_EVTPT_DESC_2, ZPX_MSG_RESULT, tsZpxEvtptAdd_2) \
    X(24, ZPX_EVENTPOINT_LIST_GET, "ZPX_EVENTPOINT_LIST_GET", ZPX_MSG_TOOL_ID, ZPX_MSG_EVTPT_LIST_2, tsZpxEvtptListGet) \
    X(30, ZPX_MEM_CHECKSUM, "ZPX_MEM_CHECKSUM", ZPX_MSG_MEM_SET_DESC, ZPX_MSG_RESULT, tsZpxMemChecksum) \
    X(31, ZPX_MEM_READ, "ZPX_MEM_READ", ZPX_MSG_MEM_READ_DESC, ZPX_MSG_MEM_COPY_DESC, tsZpxMemRead) \
    X(32, ZPX_MEM_WRITE, "ZPX_MEM_WRITE", MEM_COPY_ALLOC, ZPX_MSG_RESULT, tsZpxMemWrite) \
    X(33, ZPX_MEM_SET, "ZPX_MEM_SET", ZPX_MSG_MEM_SET_DESC, ZPX_MSG_RESULT, tsZpxMemSet) \
    X(34, ZPX_MEM_SCAN, "ZPX_MEM_SCAN", ZPX_MSG_MEM_SCAN_DESC, ZPX_MSG_RESULT, tsZpxMemScan) \
    X(35, ZPX_MEM_MOVE, "ZPX_MEM_MOVE", ZPX_MSG_MEM_MOVE_DESC, ZPX_MSG_RESULT, tsZpxMemMove) \
    X(36, ZPX_MEM_ALLOC, "ZPX_MEM_ALLOC", ZPX_MSG_PARAM, ZPX_MSG_RESULT, tsZpxMemAlloc) \
    X(37, ZPX_MEM_FREE, "ZPX_MEM_FREE", ZPX_MSG_PARAM, ZPX_MSG_RESULT, tsZpxMemFree) \
    X(38, ZPX_MEM_INFO_GET, "ZPX_MEM_INFO_GET", ZPX_MSG_TOOL_ID, ZPX_MSG_MEM_INFO, tsZpxMemInfoGet) \
    X(39, ZPX_MEM_ALIGN, "ZPX_MEM_ALIGN", ZPX_MSG_MEM_BLOCK_DESC, ZPX_MSG_RESULT, tsZpxMemAlign) \
    X(40, ZPX_MEM_REALLOC, "ZPX_MEM_REALLOC", ZPX_MSG_MEM_BLOCK_DESC, ZPX_MSG_RESULT, tsZpxMemRealloc) \
    X(41, ZPX_MEM_ADD_TO_POOL, "ZPX_MEM_ADD_TO_POOL", ZPX_MSG_MEM_BLOCK_DESC, ZPX_MSG_RESULT, tsZpxMemAddToPool) \
    X(42, ZPX_MEM_DISASSEMBLE, "ZPX_MEM_DISASSEMBLE", ZPX_MSG_DASM_DESC, ZPX_MSG_DASM_INST_LIST, tsZpxMemDisassemble) \
    X(43, ZPX_CACHE_TEXT_UPDATE, "ZPX_CACHE_TEXT_UPDATE", ZPX_MSG_MEM_BLOCK_DESC, ZPX_MSG_RESULT, tsZpxCacheTextUpdate) \
    X(44, ZPX_MEM_WIDTH_READ, "ZPX_MEM_WIDTH_READ", ZPX_MSG_MEM_WIDTH_READ_DESC, ZPX_MSG_MEM_WIDTH_COPY_DESC, tsZpxMemWidthRead) \
    X(45, ZPX_MEM_WIDTH_WRITE, "ZPX_MEM_WIDTH_WRITE", MEM_WIDTH_COPY_ALLOC, ZPX_MSG_RESULT, tsZpxMemWidthWrite) \
    X(50, ZPX_REGS_GET, "ZPX_REGS_GET", ZPX_MSG_REG_READ, ZPX_MSG_MEM_XFER_DESC, tsZpxRegsGet) \
    X(51, ZPX_REGS_SET, "ZPX_REGS_SET", ZPX_MSG_REG_WRITE, ZPX_MSG_RESULT, tsZpxRegsSet) \
    X(60, ZPX_OPEN, "ZPX_OPEN", ZPX_MSG_OPEN_DESC, ZPX_MSG_RESULT, tsZpxOpen) \
    X(61, ZPX_VIO_READ, "ZPX_VIO_READ", ZPX_MSG_VIO_COPY_DESC, ZPX_MSG_VIO_COPY_DESC, tsZpxVioRead) \
    X(62, ZPX_VIO_WRITE, "ZPX_VIO_WRITE", ZPX_MSG_VIO_COPY_DESC, ZPX_MSG_RESULT, tsZpxVioWrite) \
    X(63, ZPX_CLOSE, "ZPX_CLOSE", ZPX_MSG_PARAM, ZPX_MSG_RESULT, tsZpxClose) \
    X(64, ZPX_VIO_CTL, "ZPX_VIO_CTL", ZPX_MSG_VIO_CTL_DESC, ZPX_MSG_RESULT, tsZpxVioCtl) \
    X(65, ZPX_VIO_FILE_LIST, "ZPX_VIO_FILE_LIST", ZPX_MSG_TOOL_ID, ZPX_MSG_VIO_FILE_LIST, tsZpxVioFileList) \
    X(66, ZPX_VIO_CHAN_GET, "ZPX_VIO_CHAN_GET", ZPX_MSG_TOOL_ID, ZPX_MSG_RESULT, tsZpxVioChanGet) \
    X(67, ZPX_VIO_CHAN_RELEASE, "ZPX_VIO_CHAN_RELEASE", ZPX_MSG_PARAM, ZPX_MSG_RESULT, tsZpxVioChanRelease) \
    X(70, ZPX_OBJ_MODULE_LOAD_V1, "ZPX_OBJ_MODULE_LOAD (V1)", ZPX_MSG_LD_M_FILE_DESC, ZPX_MSG_LD_M_FILE_DESC, tsZpxObjModLoad) \
    X(71, ZPX_OBJ_MODULE_UNLOAD_V1, "ZPX_OBJ_MODULE_UNLOAD (V1)", ZPX_MSG_PARAM, ZPX_MSG_RESULT, tsZpxObjModUnLoad) \
    X(72, ZPX_OBJ_MODULE_LIST, "ZPX_OBJ_MODULE_LIST", ZPX_MSG_TOOL_ID, ZPX_MSG_MODULE_LIST, tsZpxObjModList) \
    X(73, ZPX_OBJ_MODULE_INFO_GET, "ZPX_OBJ_MODULE_INFO_GET", ZPX_MSG_MOD_NAME_OR_ID, ZPX_MSG_MODULE_INFO, tsZpxObjModInfoGet) \
    X(74, ZPX_OBJ_MODULE_FIND, "ZPX_OBJ_MODULE_FIND", ZPX_MSG_MOD_NAME_OR_ID, ZPX_MSG_MOD_NAME_OR_ID, tsZpxObjModFind) \
    X(75, ZPX_OBJ_MODULE_UNDEF_SYM_ADD, "ZPX_OBJ_MODULE_UNDEF_SYM_ADD", ZPX_MSG_SYMBOL_DESC, ZPX_MSG_RESULT, tsZpxObjModUndefSymAdd) \
    X(76, ZPX_OBJ_MODULE_CHECKSUM, "ZPX_OBJ_MODULE_CHECKSUM", ZPX_MSG_MOD_NAME_OR_ID, ZPX_MSG_RESULT, tsZpxObjModuleChecksum) \
    X(77, ZPX_OBJ_MODULE_LOAD, "ZPX_OBJ_MODULE_LOAD", ZPX_MSG_FILE_LOAD_DESC, ZPX_MSG_LD_M_FILE_DESC, tsZpxObjModuleLoad_2) \
    X(78, ZPX_OBJ_MODULE_UNLOAD, "ZPX_OBJ_MODULE_UNLOAD", ZPX_MSG_MOD_NAME_OR_ID, ZPX_MSG_RESULT, tsZpxObjModUnload_2) \
    X(83, ZPX_SYM_LIST_GET, "ZPX_SYM_LIST_GET", ZPX_MSG_SYM_MATCH_DESC, ZPX_MSG_SYM_LIST, tsZpxSymListGet) \
    X(84, ZPX_SYM_TBL_INFO_GET, "ZPX_SYM_TBL_INFO_GET", ZPX_MSG_PARAM, ZPX_MSG_SYM_TBL_INFO, tsZpxSymTblInfoGet) \
    X(85, ZPX_SYM_FIND, "ZPX_SYM_FIND", ZPX_MSG_SYMBOL_DESC, ZPX_MSG_SYMBOL_DESC, tsZpxSymFind) \
    X(86, ZPX_SYM_ADD, "ZPX_SYM_ADD", ZPX_MSG_SYMBOL_DESC, ZPX_MSG_RESULT, tsZpxSymAdd) \
    X(87, ZPX_SYM_REMOVE, "ZPX_SYM_REMOVE", ZPX_MSG_SYMBOL_DESC, ZPX_MSG_RESULT, tsZpxSymRemove) \
    X(100, ZPX_EVENT_GET, "ZPX_EVENT_GET", ZPX_MSG_TOOL_ID, ZPX_MSG_EVENT_DESC, tsZpxEventGet) \
    X(101, ZPX_REGISTER_FOR_EVENT, "ZPX_REGISTER_FOR_EVENT", ZPX_MSG_EVENT_REG_DESC, ZPX_MSG_RESULT, tsZpxRegForEvent) \
    X(102, ZPX_UNREGISTER_FOR_EVENT, "ZPX_UNREGISTER_FOR_EVENT", ZPX_MSG_EVENT_REG_DESC, ZPX_MSG_RESULT, tsZpxUnregisterForEvent) \
    X(103, ZPX_EVENT_ADD, "ZPX_EVENT_ADD", ZPX_MSG_EVENT_DESC, ZPX_MSG_RESULT, tsZpxEventAdd) \
    X(104, ZPX_EVENT_LIST_GET, "ZPX_EVENT_LIST_GET", ZPX_MSG_EVENT_COUNT, ZPX_MSG_EVENT_LIST, tsZpxEventListGet) \
    X(110, ZPX_GOPHER_EVAL, "ZPX_GOPHER_EVAL", ZPX_MSG_PARAM, ZPX_MSG_GOPHER_TAPE, tsZpxGopherEval) \
    X(111, ZPX_FUNC_CALL, "ZPX_FUNC_CALL", ZPX_MSG_CONTEXT_DESC, ZPX_MSG_RESULT, tsZpxFuncCall) \
    X(112, ZPX_SERVICE_ADD, "ZPX_SERVICE_ADD", ZPX_MSG_SERVICE_DESC, ZPX_MSG_RESULT, tsZpxServiceAdd) \
    X(115, ZPX_CONSOLE_CREATE, "ZPX_CONSOLE_CREATE", ZPX_MSG_CONSOLE_DESC, ZPX_MSG_CONSOLE_DESC, tsZpxConsoleCreate) \
    X(116, ZPX_CONSOLE_KILL, "ZPX_CONSOLE_KILL", ZPX_MSG_PARAM, ZPX_MSG_RESULT, tsZpxConsoleKill) \
    X(117, ZPX_AGENT_MODE_SET, "ZPX_AGENT_MODE_SET", ZPX_MSG_PARAM, ZPX_MSG_RESULT, tsZpxAgentModeSet) \
    X(118, ZPX_AGENT_MODE_GET, "ZPX_AGENT_MODE_GET", ZPX_MSG_TOOL_ID, ZPX_MSG_RESULT, tsZpxAgentModeGet) \
    X(119, ZPX_DIRECT_CALL, "ZPX_DIRECT_CALL", ZPX_MSG_CONTEXT_DESC, ZPX_MSG_RESULT, tsZpxDirectCall) \
    X(120, ZPX_OBJ_KILL, "ZPX_OBJ_KILL", ZPX_MSG_KILL_DESC, ZPX_MSG_RESULT, tsZpxObjKill) \
    X(122, ZPX_COMMAND_SEND, "ZPX_COMMAND_SEND", ZPX_MSG_PARAM, ZPX_MSG_RESULT, tsZpxCommandSend) \
    X(123, ZPX_ERR_TEXT_GET, "ZPX_ERR_TEXT_GET", ZPX_MSG_TOOL_ID, ZPX_MSG_RESULT, tsZpxErrTextGet)

/* Procedures that have a number and a name but no server serves. */
#define ZPX_PROC_NAMED_ONLY(X) \
    X(80, ZPX_SYM_TBL_CREATE) \
    X(81, ZPX_SYM_TBL_DELETE) \
    X(82, ZPX_SYM_TBL_LIST_GET) \
    X(113, ZPX_ZPX_SERVICE_LIST) \
    X(114, ZPX_ZDB_SERVICE_LIST) \
    X(121, ZPX_OBJ_RESTART)

/* The registry's procedures (served by zpxregd, not by target servers). */
#define ZPX_REGISTRY_PROC_TABLE(X) \
    X(201, ZPX_REGISTER, "ZPX_REGISTER", ZPX_MSG_SVR_DESC, ZPX_MSG_SVR_DESC) \
    X(202, ZPX_UNREGISTER, "ZPX_UNREGISTER", ZPX_MSG_PARAM, ZPX_MSG_RESULT) \
    X(203, ZPX_INFO_GET, "ZPX_INFO_GET", ZPX_MSG_PARAM, ZPX_MSG_SVR_DESC) \
    X(204, ZPX_INFO_Q_GET, "ZPX_INFO_Q_GET", ZPX_MSG_ZPXREGD_PATTERN, ZPX_MSG_SVR_DESC_Q)

#ifdef __cplusplus
#define ZPX_PROC_CONST_ROW(number, id, ...) inline constexpr int id = number;
#define ZPX_PROC_CONST_NAMED(number, id) inline constexpr int id = number;
ZPX_PROC_TABLE(ZPX_PROC_CONST_ROW)
ZPX_PROC_NAMED_ONLY(ZPX_PROC_CONST_NAMED)
ZPX_REGISTRY_PROC_TABLE(ZPX_PROC_CONST_ROW)
#else
#define ZPX_PROC_CONST_ROW(number, id, ...) id = number,
#define ZPX_PROC_CONST_NAMED(number, id) id = number,
enum {
    ZPX_PROC_TABLE(ZPX_PROC_CONST_ROW)
    ZPX_PROC_NAMED_ONLY(ZPX_PROC_CONST_NAMED)
    ZPX_REGISTRY_PROC_TABLE(ZPX_PROC_CONST_ROW)
};
#endif
#undef ZPX_PROC_CONST_ROW
#undef ZPX_PROC_CONST_NAMED

/* procedures added at run time by ZPX_SERVICE_ADD start here */
#define ZPX_USER_SVC_FIRST            301

/* highest procedure number a server table holds */
#define ZPX_PROC_MAX                  500

/* registry RPC program */
#define ZPXREGD_PROG 0x22000000
#define ZPXREGD_VERS 1
#define ZPXREGD_PORT 2340

typedef bool_t (*ZPX_XDR_RTN)(XDR *, void *);

/* One procedure of the protocol: its number, the name under which it is
 * logged, the routine of its request record and that of its reply record,
 * and the records' sizes.  xdrIn of ZPX_MEM_WRITE and ZPX_MEM_WIDTH_WRITE is
 * the allocating decoder (it encodes like the plain one). */
typedef struct zpx_proc_desc {
    uint32_t number;
    const char *name;
    ZPX_XDR_RTN xdrIn;
    ZPX_XDR_RTN xdrOut;
    uint32_t inSize;
    uint32_t outSize;
} ZPX_PROC_DESC;

/* The 74 procedures the target server serves, in number order. */
extern const ZPX_PROC_DESC zpxProcTable[];
extern const int zpxProcTableSize;
/* The row of a served procedure number (1..122, 201..204), or NULL. */
const ZPX_PROC_DESC *zpxProcDescGet(uint32_t number);
/* The logger's name of a procedure number: the table's names, the named
 * but unserved ones (80-82, 113, 114, 121, 201-204), else "NOT_FOUND". */
const char *zpxProcName(uint32_t number);

/* Size of the request and reply areas a server keeps for one call.  Every
 * record of this header fits (checked by static assertions where the
 * routines are defined); records of procedures added at run time must fit
 * as well, which the headroom leaves room for. */
#define ZPX_MSG_AREA_SIZE 1024

/* ---- error codes ------------------------------------------------------- */

#include "zpxErr.h"

/* One row of the error-name map. */
typedef struct zpx_err_name {
    uint32_t code;
    const char *name;
} ZPX_ERR_NAME;
/* The whole map (RPC status codes 1..17, then the tool-exchange codes of
 * ZPX_ERR_TABLE, in ascending order; unlisted codes with a NULL name) and its
 * row count. */
extern const ZPX_ERR_NAME zpxErrNameTable[];
extern const int zpxErrNameTableSize;
/* The name of an error code ("ZPX_ERR_SVR_ACCESS_DENIED"), or NULL when the
 * code has no row (operating-system numbers) or a row kept out of the map
 * (ZPX_ERR_SYMTBL_INFO_NO_VALID_TABLE ...: see zpxErr.h). */
const char *zpxErrName(uint32_t code);

/* ---- XDR routines ------------------------------------------------------ */
bool_t xdr_ZPX_STRING(XDR *, char **);   /* a string that may be NULL */
bool_t xdr_ZPX_CORE(XDR *, ZPX_CORE *);
bool_t xdr_ZPX_VALUE(XDR *, ZPX_VALUE *);
bool_t xdr_ZPX_TOOL_DESC(XDR *, ZPX_TOOL_DESC *);   /* with its chain */
bool_t xdr_ZPX_TGT_LINK_DESC(XDR *, ZPX_TGT_LINK_DESC *);
bool_t xdr_ZPX_AGENT_INFO(XDR *, ZPX_AGENT_INFO *);
bool_t xdr_ZPX_MEM_REGION(XDR *, ZPX_MEM_REGION *);
bool_t xdr_ZPX_RT_INFO(XDR *, ZPX_RT_INFO *);
bool_t xdr_ZPX_TGT_INFO(XDR *, ZPX_TGT_INFO *);
bool_t xdr_ZPX_CONTEXT(XDR *, ZPX_CONTEXT *);
bool_t xdr_ZPX_EVENT(XDR *, ZPX_EVENT *);
bool_t xdr_ZPX_EVENT_2(XDR *, ZPX_EVENT_2 *);
bool_t xdr_ZPX_ACTION(XDR *, ZPX_ACTION *);
bool_t xdr_ZPX_EVTPT(XDR *, ZPX_EVTPT *);
bool_t xdr_ZPX_EVTPT_2(XDR *, ZPX_EVTPT_2 *);
bool_t xdr_ZPX_EVTPT_INFO(XDR *, ZPX_EVTPT_INFO *);
bool_t xdr_ZPX_MEM_XFER(XDR *, ZPX_MEM_XFER *);
bool_t xdr_ZPX_SYMBOL(XDR *, ZPX_SYMBOL *);         /* with its chain */
bool_t xdr_ZPX_SYM_LIST(XDR *, ZPX_SYM_LIST *);
bool_t xdr_ZPX_VIO_FILE_DESC(XDR *, ZPX_VIO_FILE_DESC *);   /* with its chain */
bool_t xdr_LD_M_SECTION(XDR *, LD_M_SECTION *);
bool_t xdr_OBJ_SEGMENT(XDR *, OBJ_SEGMENT *);
bool_t xdr_ZPX_LD_M_FILE_DESC(XDR *, ZPX_LD_M_FILE_DESC *);
bool_t xdr_ZPX_EVENT_DESC(XDR *, ZPX_EVENT_DESC *);
bool_t xdr_ZPX_ZPX_SERVICE_DESC(XDR *, ZPX_ZPX_SERVICE_DESC *);
bool_t xdr_ZPX_ZDB_SERVICE_DESC(XDR *, ZPX_ZDB_SERVICE_DESC *);
bool_t xdr_ZPX_CONSOLE_DESC(XDR *, ZPX_CONSOLE_DESC *);
bool_t xdr_ZPX_GOPHER_TAPE(XDR *, ZPX_GOPHER_TAPE *);
bool_t xdr_ZPX_DASM_INST_LIST(XDR *, ZPX_DASM_INST_LIST *);
bool_t xdr_ZPX_SVR_DESC(XDR *, ZPX_SVR_DESC *);     /* with its chain */

bool_t xdr_ZPX_MSG_TOOL_ID(XDR *, ZPX_MSG_TOOL_ID *);
bool_t xdr_ZPX_MSG_TOOL_DESC(XDR *, ZPX_MSG_TOOL_DESC *);
bool_t xdr_ZPX_MSG_RESULT(XDR *, ZPX_MSG_RESULT *);
bool_t xdr_ZPX_MSG_PARAM(XDR *, ZPX_MSG_PARAM *);
bool_t xdr_ZPX_MSG_TS_INFO(XDR *, ZPX_MSG_TS_INFO *);
bool_t xdr_ZPX_MSG_TS_LOCK(XDR *, ZPX_MSG_TS_LOCK *);
bool_t xdr_ZPX_MSG_TS_UNLOCK(XDR *, ZPX_MSG_TS_UNLOCK *);
bool_t xdr_ZPX_MSG_CONTEXT(XDR *, ZPX_MSG_CONTEXT *);
bool_t xdr_ZPX_MSG_CONTEXT_DESC(XDR *, ZPX_MSG_CONTEXT_DESC *);
bool_t xdr_ZPX_MSG_CONTEXT_STEP_DESC(XDR *, ZPX_MSG_CONTEXT_STEP_DESC *);
bool_t xdr_ZPX_MSG_EVTPT_DESC(XDR *, ZPX_MSG_EVTPT_DESC *);
bool_t xdr_ZPX_MSG_EVTPT_DESC_2(XDR *, ZPX_MSG_EVTPT_DESC_2 *);
bool_t xdr_ZPX_MSG_EVTPT_LIST(XDR *, ZPX_MSG_EVTPT_LIST *);
bool_t xdr_ZPX_MSG_EVTPT_LIST_2(XDR *, ZPX_MSG_EVTPT_LIST_2 *);
bool_t xdr_ZPX_MSG_MEM_READ_DESC(XDR *, ZPX_MSG_MEM_READ_DESC *);
bool_t xdr_ZPX_MSG_MEM_COPY_DESC(XDR *, ZPX_MSG_MEM_COPY_DESC *);
bool_t xdr_ZPX_MSG_MEM_WIDTH_READ_DESC(XDR *, ZPX_MSG_MEM_WIDTH_READ_DESC *);
bool_t xdr_ZPX_MSG_MEM_WIDTH_COPY_DESC(XDR *, ZPX_MSG_MEM_WIDTH_COPY_DESC *);
bool_t xdr_ZPX_MSG_MEM_SET_DESC(XDR *, ZPX_MSG_MEM_SET_DESC *);
bool_t xdr_ZPX_MSG_MEM_SCAN_DESC(XDR *, ZPX_MSG_MEM_SCAN_DESC *);
bool_t xdr_ZPX_MSG_MEM_MOVE_DESC(XDR *, ZPX_MSG_MEM_MOVE_DESC *);
bool_t xdr_ZPX_MSG_MEM_BLOCK_DESC(XDR *, ZPX_MSG_MEM_BLOCK_DESC *);
bool_t xdr_ZPX_MSG_MEM_INFO(XDR *, ZPX_MSG_MEM_INFO *);
bool_t xdr_ZPX_MSG_MEM_XFER_DESC(XDR *, ZPX_MSG_MEM_XFER_DESC *);
bool_t xdr_ZPX_MSG_REG_READ(XDR *, ZPX_MSG_REG_READ *);
bool_t xdr_ZPX_MSG_REG_WRITE(XDR *, ZPX_MSG_REG_WRITE *);
bool_t xdr_ZPX_MSG_OPEN_DESC(XDR *, ZPX_MSG_OPEN_DESC *);
bool_t xdr_ZPX_MSG_VIO_CTL_DESC(XDR *, ZPX_MSG_VIO_CTL_DESC *);
bool_t xdr_ZPX_MSG_VIO_COPY_DESC(XDR *, ZPX_MSG_VIO_COPY_DESC *);
bool_t xdr_ZPX_MSG_VIO_FILE_LIST(XDR *, ZPX_MSG_VIO_FILE_LIST *);
bool_t xdr_ZPX_MSG_LD_M_FILE_DESC(XDR *, ZPX_MSG_LD_M_FILE_DESC *);
bool_t xdr_ZPX_MSG_FILE_LOAD_DESC(XDR *, ZPX_MSG_FILE_LOAD_DESC *);
bool_t xdr_ZPX_MSG_MODULE_LIST(XDR *, ZPX_MSG_MODULE_LIST *);
bool_t xdr_ZPX_MSG_MODULE_INFO(XDR *, ZPX_MSG_MODULE_INFO *);
bool_t xdr_ZPX_MSG_MOD_NAME_OR_ID(XDR *, ZPX_MSG_MOD_NAME_OR_ID *);
bool_t xdr_ZPX_MSG_SYMBOL_DESC(XDR *, ZPX_MSG_SYMBOL_DESC *);
bool_t xdr_ZPX_MSG_SYM_LIST(XDR *, ZPX_MSG_SYM_LIST *);
bool_t xdr_ZPX_MSG_SYM_MATCH_DESC(XDR *, ZPX_MSG_SYM_MATCH_DESC *);
bool_t xdr_ZPX_MSG_SYM_TBL_INFO(XDR *, ZPX_MSG_SYM_TBL_INFO *);
bool_t xdr_ZPX_MSG_EVENT_DESC(XDR *, ZPX_MSG_EVENT_DESC *);
bool_t xdr_ZPX_MSG_EVENT_LIST(XDR *, ZPX_MSG_EVENT_LIST *);
bool_t xdr_ZPX_MSG_EVENT_COUNT(XDR *, ZPX_MSG_EVENT_COUNT *);   /* as ZPX_MSG_PARAM */
bool_t xdr_ZPX_MSG_EVENT_REG_DESC(XDR *, ZPX_MSG_EVENT_REG_DESC *);
bool_t xdr_ZPX_MSG_GOPHER_TAPE(XDR *, ZPX_MSG_GOPHER_TAPE *);
bool_t xdr_ZPX_MSG_SERVICE_DESC(XDR *, ZPX_MSG_SERVICE_DESC *);
bool_t xdr_ZPX_MSG_CONSOLE_DESC(XDR *, ZPX_MSG_CONSOLE_DESC *);
bool_t xdr_ZPX_MSG_KILL_DESC(XDR *, ZPX_MSG_KILL_DESC *);
bool_t xdr_ZPX_MSG_DASM_DESC(XDR *, ZPX_MSG_DASM_DESC *);
bool_t xdr_ZPX_MSG_DASM_INST_LIST(XDR *, ZPX_MSG_DASM_INST_LIST *);
bool_t xdr_ZPX_MSG_SVR_DESC(XDR *, ZPX_MSG_SVR_DESC *);
bool_t xdr_ZPX_MSG_ZPXREGD_PATTERN(XDR *, ZPX_MSG_ZPXREGD_PATTERN *);
bool_t xdr_ZPX_MSG_SVR_DESC_Q(XDR *, ZPX_MSG_SVR_DESC_Q *);

/* Server-side decoders of the two write requests: the transferred bytes go
 * into a newly allocated buffer whose address is put in `source`, whatever
 * the record held.  The handler owns that buffer and frees it with free();
 * XDR_FREE through these routines therefore leaves `source` alone.
 * Encoding is that of xdr_ZPX_MSG_MEM_COPY_DESC / _WIDTH_COPY_DESC. */
bool_t xdr_MEM_COPY_ALLOC(XDR *, ZPX_MSG_MEM_COPY_DESC *);
bool_t xdr_MEM_WIDTH_COPY_ALLOC(XDR *, ZPX_MSG_MEM_WIDTH_COPY_DESC *);

#ifdef __cplusplus
}
#endif

#endif /* ZPX_MSG_H */
