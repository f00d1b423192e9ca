/*
 * What the SOM loader (objsom) hands to the HP-PA relocator (relsompa): the
 * subspace and symbol dictionaries converted to host records, the subspace
 * placement table and the routines' signatures.
 *
 * The file keeps names as offsets into its string areas; the converted
 * records hold pointers to the names instead (a 32-bit word cannot hold a
 * host address), so the records are host structures, not file words.
 */
#ifndef OBJSOM_H
#define OBJSOM_H

#include "modload.h"

#ifdef __cplusplus
extern "C" {
#endif

#define SOM_HDR_SIZE        128
#define SOM_SPACE_SIZE      36
#define SOM_SUBSPACE_SIZE   40
#define SOM_SYMBOL_SIZE     20
#define SOM_VERSION_ID      87102412u

/* Subspace flags word: bit 21 marks a loadable subspace. */
#define SOM_SUBSPACE_LOADABLE (1u << 21)

/* Symbol flags word. */
#define SOM_SYM_HIDDEN        (1u << 31)
#define SOM_SYM_SECONDARY     (1u << 30)
#define SOM_SYM_TYPE(f)       (((f) >> 24) & 0x3F)
#define SOM_SYM_SCOPE(f)      (((f) >> 20) & 0xF)
#define SOM_SYM_MUST_QUALIFY  (1u << 16)
#define SOM_SYM_COMMON        (3u << 12)
#define SOM_SYM_ARG_RELOC     0x3FFu

/* Symbol types and scopes the loader looks at. */
#define SOM_ST_NULL      0
#define SOM_ST_ABSOLUTE  1
#define SOM_ST_DATA      2
#define SOM_ST_CODE      3
#define SOM_ST_PRI_PROG  4
#define SOM_ST_SEC_PROG  5
#define SOM_ST_ENTRY     6
#define SOM_ST_STORAGE   7
#define SOM_ST_STUB      8
#define SOM_ST_MODULE    10
#define SOM_ST_SYM_EXT   11
#define SOM_ST_MILLICODE 12
#define SOM_SS_UNSAT     0
#define SOM_SS_EXTERNAL  1
#define SOM_SS_LOCAL     2
#define SOM_SS_UNIVERSAL 3

/* A subspace dictionary record, converted. */
typedef struct som_subspace {
    int32_t spaceIndex;       /* -1: none */
    uint32_t flags;
    uint32_t fileLoc;         /* file offset of its initial data */
    uint32_t initLength;
    uint32_t start;           /* its address in the file */
    uint32_t length;
    uint32_t alignment;       /* low 16 bits of the file's word */
    const char *name;
    uint32_t fixupIndex;      /* its requests: offset into the fixup area */
    uint32_t fixupCount;      /* and their bytes */
    const char *spaceName;
} SOM_SUBSPACE;

/* A symbol dictionary record, converted. The loader writes the relocated
 * value into `value` and, for a resolved external, the argument-relocation
 * bits into the low ten bits of `flags`. */
typedef struct som_symbol {
    uint32_t flags;
    const char *name;
    const char *qualifier;
    uint32_t subspace;        /* symbol_info: the subspace index */
    uint32_t value;
} SOM_SYMBOL;

/* One subspace placement entry. */
typedef struct som_place {
    TGT_ADDR_T addr;
    uint32_t loadType;        /* 1 text, 2 data, 3 bss, 0 none */
} SOM_PLACE;

typedef int (*SOM_SEG_RELOC_RTN)(const unsigned char *fixups, const SOM_SUBSPACE *subspaces,
                                 uint32_t nSubspaces, const SOM_PLACE *place,
                                 SOM_SYMBOL *symbols, uint32_t nSymbols, SYMTAB_ID symTbl,
                                 const SOM_SYMBOL *global, MODULE_ID module, int swap);
typedef int (*SOM_MODULE_VERIFY_RTN)(uint16_t systemId, int *pSwap);
typedef uint32_t (*SOM_SIZE_EXTRA_RTN)(const unsigned char *fixups, const SOM_SUBSPACE *subspace,
                                       SOM_SYMBOL *symbols, uint32_t nSymbols,
                                       SYMTAB_ID symTbl);
typedef int (*SOM_RELOC_INIT_RTN)(void);

/* Exported by the loader. */
int externSomSymAdd(SYMTAB_ID symTbl, const char *name, TGT_ADDR_T value, SYM_TYPE type,
                    uint16_t group, unsigned char argRelocByte);
int externSomSymResolve(SYMTAB_ID symTbl, const char *name, SOM_SYMBOL *record);

#ifdef __cplusplus
}

#include <cstring>

/* The lookup behind externSomSymResolve, shared with the relocator (the two
 * plug-ins are bound privately and cannot call each other by name): the
 * newest global symbol of the name; its value and its ten argument
 * relocation bits (extension byte above, type bits 6 and 7 below) go into
 * the record. */
inline int somSymResolveIn(SYMTAB_ID symTbl, const char *name, SOM_SYMBOL *record)
{
    TGT_ADDR_T v;
    SYM_TYPE t;
    if (symTbl == nullptr || name == nullptr ||
        symFindByNameAndType(symTbl, name, &v, &t, SYM_GLOBAL, SYM_GLOBAL) != OK)
        return ERROR;
    struct Find {
        const char *name;
        int seen, wanted;
    } f{name, 0, 0};
    symEach(
        symTbl,
        [](char *n, TGT_ADDR_T, SYM_TYPE type, void *a, uint16_t) -> int {
            auto *fp = static_cast<Find *>(a);
            if ((type & SYM_GLOBAL) && strcmp(n, fp->name) == 0)
                fp->wanted++;
            return 1;
        },
        &f);
    SYMBOL_ID s = symEach(
        symTbl,
        [](char *n, TGT_ADDR_T, SYM_TYPE type, void *a, uint16_t) -> int {
            auto *fp = static_cast<Find *>(a);
            if ((type & SYM_GLOBAL) && strcmp(n, fp->name) == 0 && ++fp->seen == fp->wanted)
                return 0;
            return 1;
        },
        &f);
    if (s == nullptr)
        return ERROR;
    record->value = s->value;
    uint32_t bits = (uint32_t(s->ext) << 2) | ((s->type >> 6) & 3);
    record->flags = (record->flags & ~SOM_SYM_ARG_RELOC) | (bits & SOM_SYM_ARG_RELOC);
    return OK;
}
#endif

#endif /* OBJSOM_H */
