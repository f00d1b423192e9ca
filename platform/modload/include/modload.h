/*
 * libmodload - the object-module library of the target server.
 *
 * It keeps the target symbol tables and the records of the loaded modules,
 * and loads relocatable objects and executables into the target through the
 * loader plug-ins (one per object format: objelf, ...) and the relocator
 * plug-ins (one per format and CPU family), which it binds by name. It
 * never knows an object format itself.
 *
 * Target memory, the host cache and the target information come from the
 * target-management library (libtargetctl) that the hosting program links;
 * libmodload and its plug-ins call it by name.
 *
 * Conventions: status routines answer OK (0) or ERROR (-1) and leave a
 * tool-exchange error code in the thread's error variable (errnoGet()).
 */
#ifndef MODLOAD_H
#define MODLOAD_H

#include <stddef.h>
#include <stdint.h>

#include <dorn.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef uint32_t TGT_ADDR_T;        /* a target address: always 32 bits */
typedef unsigned char SYM_TYPE;     /* symbol type byte, see SYM_* */

#define LD_NO_ADDRESS ((TGT_ADDR_T)0xFFFFFFFFu)   /* "let the loader choose" */

/* ---- load flags (the tool-exchange values) ----------------------------- */
#include <zpxLoadFlags.h>

/* ---- symbol types ---------------------------------------------------- */
#define SYM_UNDF     0x0
#define SYM_GLOBAL   0x1
#define SYM_ABS      0x2
#define SYM_TEXT     0x4
#define SYM_DATA     0x6
#define SYM_BSS      0x8
#define SYM_COMM     0x12
#define SYM_LEAF     0x20   /* i960 leaf procedure (COFF) */
#define SYM_THUMB    0x40   /* Thumb function (COFF) */
#define SYM_SDA      0x40   /* first small-data area (ELF) */
#define SYM_SDA2     0x80   /* second small-data area (ELF) */
#define SYM_BASIC_MASK 0x0e /* absolute/text/data/bss part of a type */

/* ---- error codes (tool-exchange numbering) ----------------------------- */
#include <zpxErr.h>
/* The file is not in the loader's format or not for the target's byte order
 * (a code the error-name map leaves unnamed). */
#define MODLOAD_ERR_BAD_FORMAT                     ZPX_ERR_LOADER_BAD_FORMAT
/* Out of host memory (the tool-exchange code for ENOMEM). */
#define MODLOAD_ERR_NO_MEMORY                      ZPX_ERR_SVR_NOT_ENOUGH_MEMORY
/* A module identifier, table or context that is not ours. */
#define MODLOAD_ERR_INVALID_ARGUMENT               ZPX_ERR_SVR_EINVAL

/* ---- symbol tables ----------------------------------------------------- */
#define SYMTBL_MAGIC 0x12345678u
#define MAX_SYS_SYM_LEN 256     /* longest symbol name, NUL included */

typedef struct symtbl {
    uint32_t magic;          /* SYMTBL_MAGIC while the table is valid */
    void *nameHashId;        /* the table's name index (opaque) */
    int symCount;            /* number of symbols */
    int sameNameOk;          /* nonzero: several symbols may share a name */
    void *priv;              /* rest of the table (opaque) */
} SYMTBL;
typedef SYMTBL *SYMTAB_ID;

typedef struct symbol {      /* one symbol node */
    struct symbol *hashNext; /* managed by the table */
    char *name;
    TGT_ADDR_T value;
    SYM_TYPE type;
    unsigned char ext;       /* extension byte (argument-relocation bits) */
    uint16_t group;          /* module group; 0 for the core file */
    void *priv;              /* managed by the table */
} SYMBOL;
typedef SYMBOL *SYMBOL_ID;

/* A walk routine answers nonzero to go on, 0 to stop. */
typedef int (*SYM_EACH_RTN)(char *name, TGT_ADDR_T value, SYM_TYPE type,
                            void *arg, uint16_t group);

SYMTAB_ID symTblCreate(int hashSizeLog2, int sameNameOk);
/* Deletes a table; ERROR (ZPX_ERR_SYMTBL_TABLE_NOT_EMPTY) while symbols remain
 * unless `force` is nonzero. */
int symTblDelete(SYMTAB_ID tbl, int force);
int symAdd(SYMTAB_ID tbl, const char *name, TGT_ADDR_T value, SYM_TYPE type, uint16_t group);
/* Removes the newest symbol of that name and type. */
int symRemove(SYMTAB_ID tbl, const char *name, SYM_TYPE type);
/* Removes every symbol of a group; answers how many. */
int symRemoveGroup(SYMTAB_ID tbl, uint16_t group);
/* Calls routine(name, value, type, arg, group) for every symbol, oldest
 * first, while it answers nonzero. Answers the symbol it stopped at or NULL. */
SYMBOL_ID symEach(SYMTAB_ID tbl, SYM_EACH_RTN routine, void *arg);
/* Lookups by name answer the newest matching symbol. 0 when found, else
 * ERROR with ZPX_ERR_SYMTBL_SYMBOL_NOT_FOUND (or ..._INVALID_SYMTBL). */
int symFindByName(SYMTAB_ID tbl, const char *name, TGT_ADDR_T *pValue, SYM_TYPE *pType);
/* As symFindByName, for a C name: tries the name with the target's leading
 * character first when one is configured (loadLeadingCharSet), then as is. */
int symFindByCName(SYMTAB_ID tbl, const char *name, TGT_ADDR_T *pValue, SYM_TYPE *pType);
/* The newest symbol whose (type & mask) == (wanted & mask). */
int symFindByNameAndType(SYMTAB_ID tbl, const char *name, TGT_ADDR_T *pValue,
                         SYM_TYPE *pType, SYM_TYPE wanted, SYM_TYPE mask);
/* Exact value. *pName gets a malloc'd copy the caller frees. */
int symFindByValue(SYMTAB_ID tbl, TGT_ADDR_T value, char **pName,
                   TGT_ADDR_T *pValue, SYM_TYPE *pType);
/* Nearest symbol at or below the value. *pName: malloc'd copy. */
int symByValueFind(SYMTAB_ID tbl, TGT_ADDR_T value, char **pName,
                   TGT_ADDR_T *pValue, SYM_TYPE *pType);
/* Nearest at or below, among symbols whose (type & mask) == (wanted & mask). */
int symByValueAndTypeFind(SYMTAB_ID tbl, TGT_ADDR_T value, char **pName,
                          TGT_ADDR_T *pValue, SYM_TYPE *pType,
                          SYM_TYPE wanted, SYM_TYPE mask);
/* Node-level calls: a node made by symAlloc belongs to the caller until
 * symTblAdd takes it; symFree frees a node that no table holds. */
SYMBOL_ID symAlloc(SYMTAB_ID tbl, const char *name, TGT_ADDR_T value,
                   SYM_TYPE type, uint16_t group);
int symTblAdd(SYMTAB_ID tbl, SYMBOL_ID sym);
int symFree(SYMTAB_ID tbl, SYMBOL_ID sym);

/* The target's main symbol table (made on first use). */
SYMTAB_ID loadSymTblGet(void);
/* Character that the target compilers put before C names (0: none). */
void loadLeadingCharSet(char c);

/* ---- segment descriptor and small-data record ------------------------- */
/* The ELF small-data record of one load (two areas). */
typedef struct elf_sda_info {
    TGT_ADDR_T sdataAddr;     /* 1 */
    TGT_ADDR_T sbssAddr;      /* 2 */
    uint32_t sdataSize;       /* 3 */
    uint32_t sbssSize;        /* 4 */
    uint32_t sdataAllocated;  /* 5: the area's block begins at .sdata */
    uint32_t sbssAllocated;   /* 6: the area's block begins at .sbss */
    uint32_t sdaMemPartId;    /* 7: target partition */
    TGT_ADDR_T sdaBaseAddr;   /* 8 */
    uint32_t sdaSize;         /* 9 */
    TGT_ADDR_T sdata2Addr;    /* 10 */
    TGT_ADDR_T sbss2Addr;     /* 11 */
    uint32_t sdata2Size;      /* 12 */
    uint32_t sbss2Size;       /* 13 */
    uint32_t sdata2Allocated; /* 14 */
    uint32_t sbss2Allocated;  /* 15 */
    uint32_t sda2MemPartId;   /* 16: target partition */
    TGT_ADDR_T sda2BaseAddr;  /* 17 */
    uint32_t sda2Size;        /* 18 */
} ELF_SDA_INFO;

#define SEG_TEXT_PROTECT 0x2  /* in flagsText after allocation */

typedef struct seg_info {
    TGT_ADDR_T addrText;      /* LD_NO_ADDRESS: allocate */
    TGT_ADDR_T addrData;
    TGT_ADDR_T addrBss;
    uint32_t sizeText;
    uint32_t sizeProtectText; /* bytes of text to write-protect */
    uint32_t sizeData;
    uint32_t sizeBss;
    uint32_t flagsText;       /* text alignment in; SEG_TEXT_PROTECT out */
    uint32_t flagsData;       /* data alignment */
    uint32_t flagsBss;        /* bss alignment */
    ELF_SDA_INFO *pSdaInfo;   /* ELF small-data record, or NULL */
} SEG_INFO;

/* ---- module records ---------------------------------------------------- */
typedef struct module *MODULE_ID;

/* Segment types of a module's segment list. */
#define SEGMENT_TEXT  2
#define SEGMENT_DATA  4
#define SEGMENT_BSS   8

typedef struct module_segment {
    struct module_segment *next;
    TGT_ADDR_T address;
    uint32_t size;
    int type;
    int flags;               /* 1: the module owns the memory */
    uint32_t checksum;
} MODULE_SEGMENT;

typedef struct module_info {
    char name[256];          /* file name without directory */
    char path[256];          /* directory the module was loaded from */
    char format[32];         /* "elf", ... */
    uint16_t group;
    int flags;               /* load flags */
    TGT_ADDR_T textAddr, dataAddr, bssAddr;
    uint32_t textSize, dataSize, bssSize;
} MODULE_INFO;

/* The module record, as loaders and the C++ support see it. */
struct module {
    uint32_t id;             /* small identifier handed to tools */
    char name[256];
    char path[256];
    char format[32];
    uint16_t group;
    int flags;
    int cpuType;
    TGT_ADDR_T ctors;        /* constructor table (set by the C++ support) */
    TGT_ADDR_T dtors;        /* destructor table */
    MODULE_SEGMENT *segments;
    void *priv;              /* library-private part */
    int floatAbi;            /* MODULE_FLOAT_*: set by the loader from the object file */
};

/* How a module's routines take floating-point arguments, as its object
 * file says (an ELF file's attributes); unknown when it does not say. */
#define MODULE_FLOAT_UNKNOWN 0
#define MODULE_FLOAT_SOFT    1   /* in integer registers and on the stack */
#define MODULE_FLOAT_HARD    2   /* in floating-point registers */

/* Name (with or without directory), load flags; the record gets a group. */
MODULE_ID moduleCreate(const char *fileName, const char *format, int flags);
int moduleInit(MODULE_ID m, const char *fileName, const char *format, int flags);
int moduleDelete(MODULE_ID m);
MODULE_ID moduleIdCheck(uint32_t id);       /* NULL (errno set) when unknown */
uint32_t moduleIdGet(MODULE_ID m);
MODULE_ID moduleIdFigure(const char *nameOrNumber);
MODULE_ID moduleFindByName(const char *name);   /* with or without directory */
MODULE_ID moduleFindByGroup(int group);
int moduleFlagsGet(MODULE_ID m);
char *moduleNameGet(MODULE_ID m);
int moduleInfoGet(MODULE_ID m, MODULE_INFO *info);
/* Fills ids[] with up to max module identifiers; answers the count. */
int moduleIdListGet(uint32_t *ids, int max);
int moduleSegAdd(MODULE_ID m, int type, TGT_ADDR_T address, uint32_t size,
                 int flags, uint32_t checksum);
MODULE_SEGMENT *moduleSegFirst(MODULE_ID m);
/* MODULE_FLOAT_* of the newest module whose segments hold the address
 * (any segment: a fully linked image may keep its code in one that is
 * writable too); MODULE_FLOAT_UNKNOWN when none does. */
int moduleFloatAbiByAddr(TGT_ADDR_T addr);
MODULE_SEGMENT *moduleSegNext(MODULE_SEGMENT *seg);
/* Undefined symbols of a module, in the order recorded. */
int moduleUndefSymAdd(MODULE_ID m, const char *name);
int moduleUndefSymCount(MODULE_ID m);
const char *moduleUndefSymGet(MODULE_ID m, int index);
/* Checksums of the module's text and data: as loaded (host) and as now in
 * target memory (target). */
int moduleHostChecksumGet(MODULE_ID m, uint32_t *pSum);
int moduleTargetChecksumGet(MODULE_ID m, uint32_t *pSum);

/* ---- loading and unloading -------------------------------------------- */
/* Object formats. */
#define OBJ_FMT_ELF  "elf"
#define OBJ_FMT_COFF "coff"
#define OBJ_FMT_AOUT "aout"
#define OBJ_FMT_SOM  "som"

/* Binds the loader of the format (NULL or "": the target's own format, else
 * every known loader) and
 * the C++ support, and makes the main symbol table. The core file name is
 * only remembered (the caller loads it with loadModule). */
int loadLibInit(const char *coreFile, const char *objectFormat);
/* Every loaded module is unloaded and the loaders released. */
void loadLibExit(void);

MODULE_ID loadModule(int fd, int flags);
MODULE_ID loadModuleAt(int fd, int flags, TGT_ADDR_T *pText, TGT_ADDR_T *pData,
                       TGT_ADDR_T *pBss);
/* Loads from a file image already in host memory (the caller keeps it). */
MODULE_ID loadModuleAtFromFileName(const char *name, const char *image, size_t size,
                                   int flags, TGT_ADDR_T *pText, TGT_ADDR_T *pData,
                                   TGT_ADDR_T *pBss);
/* Into a given symbol table rather than the main one. */
MODULE_ID loadModuleAtSym(int fd, int flags, TGT_ADDR_T *pText, TGT_ADDR_T *pData,
                          TGT_ADDR_T *pBss, SYMTAB_ID symTbl);

int unld(MODULE_INFO *info, int options);      /* by the info's name */
int unldByModuleId(MODULE_ID m, int options);

const char *loadCoreBuilderGet(void);
void loadCoreBuilderSet(const char *builder);

/* ---- asynchronous loads ------------------------------------------------ */
typedef struct async_load_ctx *ASYNC_LOAD_CTX;

#define ASYNC_LOAD_RUNNING  1
#define ASYNC_LOAD_DONE     2
#define ASYNC_LOAD_FAILED   3

typedef struct async_load_report {
    int state;               /* ASYNC_LOAD_* */
    int errCode;             /* of a failed load */
    MODULE_ID module;        /* of a finished load */
    TGT_ADDR_T textAddr, dataAddr, bssAddr;
    /* Progress: phase (1 reading, 2 symbols, 3 writing to the target),
     * bytes done, bytes in all. */
    uint32_t progress[3];
    /* The error lines a failed load logged (its reason), cut to fit. */
    char errText[512];
} ASYNC_LOAD_REPORT;

/* Starts a load on a thread of its own. With an image the fd is not used
 * (the image is copied); otherwise the file is read before returning, so
 * the caller may close fd at once. NULL on failure. */
ASYNC_LOAD_CTX asyncLoadModuleAt(int fd, const char *name, const char *image, size_t size,
                                 int flags, TGT_ADDR_T *pText, TGT_ADDR_T *pData,
                                 TGT_ADDR_T *pBss);
int asyncLoadContextVerify(ASYNC_LOAD_CTX ctx);
/* Waits until no load of a module of this file name (its last part) runs
 * on a thread, so that a load of the same name made meanwhile replaces
 * that module instead of loading a second copy beside it. A report of the
 * replaced load then gives no module. */
void asyncLoadWaitByName(const char *name);
/* Answers the state; once a finished state has been reported the context
 * is released and must not be used again. */
int asyncLoadReport(ASYNC_LOAD_CTX ctx, ASYNC_LOAD_REPORT *report);
/* As asyncLoadReport, without releasing a finished context (state and
 * progress only). */
int asyncLoadPeek(ASYNC_LOAD_CTX ctx, ASYNC_LOAD_REPORT *report);
/* Asks the load to stop; it fails with ZPX_ERR_LOADER_LOAD_CANCELED. */
int asyncLoadCancel(ASYNC_LOAD_CTX ctx);
/* Cancels the load and gives the context up: it is released when the load
 * has ended (its module, should it have finished first, stays loaded). */
int asyncLoadAbandon(ASYNC_LOAD_CTX ctx);
/* Progress of the load running on this thread (no-op elsewhere). Answers
 * ERROR with ZPX_ERR_LOADER_LOAD_CANCELED when the load was cancelled. */
int asyncLoadUpdate(int phase, uint32_t count, uint32_t total);

/* ---- services for loaders and relocators ---------------------------------- */
typedef struct reloc_link {
    const char *rtnName;     /* routine name; NULL or "" skips the entry */
    void **pRtn;             /* where the routine's address goes (NULL if absent) */
} RELOC_LINK;

/* Binds routines of the relocator plug-in whose file name is the longest
 * prefix of the first routine's name ("ppcElf" for "ppcElfSegReloc"). */
int loadRelocLink(RELOC_LINK *table, int count);
int loadFlagsCheck(int flags, TGT_ADDR_T *pText, TGT_ADDR_T *pData, TGT_ADDR_T *pBss);
int loadSegmentsAllocate(SEG_INFO *seg);
/* Bytes to add to value to reach a multiple of alignment (0 or 1: none). */
uint32_t loadAlignGet(uint32_t alignment, uint32_t value);
int loadCommonManage(uint32_t size, const char *name, SYMTAB_ID symTbl,
                     TGT_ADDR_T *pValue, SYM_TYPE *pType, int flags,
                     SEG_INFO *seg, uint16_t group);
int loadUndefSymAdd(MODULE_ID m, const char *name);
/* Nonzero when target memory differs from the host bytes. */
int loadCoreFileCheck(TGT_ADDR_T addr, const void *hostBytes, uint32_t count);
/* Keeps a core file's text in the host cache (mode 3, not sent); ERROR,
   with the server's error, when the cache took the area but not the bytes. */
int loadCoreTextCache(TGT_ADDR_T addr, const void *hostBytes, uint32_t count);
int loadOutputToFile(const char *moduleName, SEG_INFO *seg);
void loadBufferFree(void **ppBuf);
/* Size in bytes of the file image of the load in progress on this thread
 * (0 when no load runs): loaders check every offset against it. */
size_t loadImageSizeGet(void);
/* Memory of the load in progress: taken from the target pool, recorded so
 * that a failed load or an unload gives it back. */
TGT_ADDR_T loadTargetAlloc(uint32_t size, uint32_t alignment);
/* The same from a target partition (small-data areas). */
TGT_ADDR_T loadTargetPartAlloc(uint32_t part, uint32_t size, TGT_ADDR_T after);

/* ---- loader plug-in entries (resolved by name) --------------------------- */
typedef int (*LOAD_FMT_INIT_RTN)(void);
typedef int (*LOAD_FMT_CHECK_RTN)(int fd, int *pIsMine);
typedef int (*LOAD_FMT_MANAGE_RTN)(char *image, int loadFlags, TGT_ADDR_T *pText,
                                   TGT_ADDR_T *pData, TGT_ADDR_T *pBss,
                                   SYMTAB_ID symTbl, MODULE_ID module, SEG_INFO *seg);

/* ---- C++ support plug-in entries (ctorsup) ----------------------------- */
typedef int (*CPLUS_LOAD_FIXUP_RTN)(MODULE_ID module, int loadFlags, SYMTAB_ID symTbl);
typedef int (*CPLUS_UNLOAD_FIXUP_RTN)(MODULE_ID module);

#ifdef __cplusplus
}
#endif

#endif /* MODLOAD_H */
