/*
 * What the COFF loader (objcoff) hands to the COFF relocators (armCoff,
 * i960Coff): converted section and symbol entries, the symbol value table
 * and the relocator routines' signatures, hooks included.
 */
#ifndef OBJCOFF_H
#define OBJCOFF_H

#include "modload.h"

#ifdef __cplusplus
extern "C" {
#endif

#define COFF_FILHDR_SIZE   20
#define COFF_AOUTHDR_SIZE  28   /* the optional header without CPU fields */
#define COFF_SCNHDR_SIZE   40   /* 44 with the header hook */
#define COFF_SYMENT_SIZE   18   /* 24 with the header hook */
#define COFF_RELOC_SIZE_ARM  14
#define COFF_RELOC_SIZE_I960 12

/* Section flags. */
#define COFF_STYP_DSECT  0x0002
#define COFF_STYP_NOLOAD 0x0002
#define COFF_STYP_PAD    0x0008
#define COFF_STYP_TEXT   0x0020
#define COFF_STYP_DATA   0x0040
#define COFF_STYP_BSS    0x0080
#define COFF_STYP_INFO   0x0200

/* Storage classes the loader and relocators look at. */
#define COFF_C_EXT       2
#define COFF_C_LEAFEXT   108
#define COFF_C_LEAFSTAT  113
#define COFF_C_THUMBEXT  130
#define COFF_C_THUMBEXTFUNC 150
#define COFF_C_THUMBSTATFUNC 151

/* A converted section header (44 bytes, host byte order). */
typedef struct coff_scn {
    char name[8];
    uint32_t paddr, vaddr, size;
    uint32_t scnptr, relptr, lnnoptr;
    uint16_t nreloc, nlnno;
    uint32_t flags;
    uint32_t align;
} COFF_SCN;

/* A converted symbol entry (24 bytes, host byte order). */
typedef struct coff_sym {
    union {
        char name[8];             /* inline name, up to eight characters */
        struct {
            uint32_t zeroes;      /* 0: the name is in the string table */
            uint32_t offset;
        } ref;
    } n;
    uint32_t value;
    int16_t scnum;                /* 0 undefined, -1 absolute, -2 debugging */
    uint16_t flags;
    uint32_t type;
    uint8_t sclass;
    uint8_t numaux;
    uint8_t extra[2];
} COFF_SYM;

/* One entry of the symbol value table. The entry before the first holds
 * the number of entries in its value word. */
typedef struct coff_sym_info {
    TGT_ADDR_T value;             /* final target address */
    SYM_TYPE type;                /* SYM_*, 0x40 a Thumb routine, 0x20 i960 leaf */
} COFF_SYM_INFO;

typedef int (*COFF_SEG_RELOC_RTN)(int loadFlags, void *relocEntries, COFF_SCN *scn,
                                  TGT_ADDR_T *pScnAddr, COFF_SYM_INFO *symValues,
                                  COFF_SYM *symEntries, SEG_INFO *seg, SYMTAB_ID symTbl,
                                  int swap);
typedef int (*COFF_MODULE_VERIFY_RTN)(uint16_t magic, int *pSwap);
/* Header hook: copies one CPU-specific field (kinds 1 to 5). */
typedef int (*COFF_FIELD_SET_RTN)(int kind, void *dest, const void *src);
/* Symbol hook: sees every symbol before it is added; may change its type. */
typedef int (*COFF_SYM_HOOK_RTN)(COFF_SYM *sym, SYM_TYPE *pType);
typedef int (*COFF_RELOC_INIT_RTN)(void);

#ifdef __cplusplus
}

#include "dorn.h"

/* Checks shared by the COFF relocators, for a corrupt module: the symbol
 * number must name an entry of the symbol table, and the field must lie
 * inside the section (else we would patch memory that belongs to something
 * else). Answers the field's offset in the section through pOffset. */
inline bool coffEntryOk(const COFF_SCN *scn, const COFF_SYM_INFO *symValues, uint32_t symIndex,
                        uint32_t vaddr, uint32_t width, uint32_t *pOffset)
{
    uint32_t nSyms = symValues[-1].value;
    if (symIndex >= nSyms) {
        dornLogErr("Relocation entry refers to symbol %u, beyond the symbol table.\n", symIndex);
        errnoSet(ZPX_ERR_LOADER_RELOCATION_ERROR);
        return false;
    }
    uint32_t off = vaddr - scn->vaddr;
    if (vaddr < scn->vaddr || off > scn->size || width > scn->size - off) {
        dornLogErr("Relocation offset 0x%x is outside its section.\n", vaddr);
        errnoSet(ZPX_ERR_LOADER_RELOCATION_ERROR);
        return false;
    }
    *pOffset = off;
    return true;
}

/* The value a COFF field holds for its symbol besides the addend: the
 * symbol's value in the file, 0 for an undefined external. */
inline uint32_t coffOldValue(const COFF_SYM *sym)
{
    if (sym->sclass == COFF_C_EXT && sym->scnum == 0 && sym->value == 0)
        return 0;
    return sym->value;
}
#endif

#endif /* OBJCOFF_H */
