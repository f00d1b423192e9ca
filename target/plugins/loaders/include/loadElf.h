/*
 * What the ELF loader (objelf) hands to the ELF relocators: the converted
 * section headers and symbol entries, the symbol value table and the
 * relocator routines' signatures.
 */
#ifndef LOAD_ELF_H
#define LOAD_ELF_H

#include "modload.h"

#ifdef __cplusplus
extern "C" {
#endif

/* A section header in host byte order (ten words). */
typedef struct elf_scn_hdr {
    uint32_t name, type, flags, addr, offset, size, link, info, addralign, entsize;
} ELF_SCN_HDR;

/* A symbol entry in host byte order (16 bytes, the file's field order). */
typedef struct elf_sym_entry {
    uint32_t name;
    uint32_t value;
    uint32_t size;
    unsigned char info;     /* binding << 4 | type */
    unsigned char other;
    uint16_t shndx;         /* 0 undefined, 0xFFF1 absolute, 0xFFF2 common */
} ELF_SYM_ENTRY;

/* One entry of a symbol value table: what relocation needs of a symbol. */
typedef struct sym_info {
    TGT_ADDR_T value;       /* final target address */
    SYM_TYPE type;          /* SYM_* with SYM_SDA / SYM_SDA2 */
} SYM_INFO;

#define ELF_SHN_ABS    0xFFF1
#define ELF_SHN_COMMON 0xFFF2

/* Relocator entries bound by the loader (names from the target information). */
typedef int (*ELF_SEG_RELOC_RTN)(MODULE_ID module, int loadFlags, void *relocEntries,
                                 ELF_SCN_HDR *scnHdrs, ELF_SCN_HDR *relocHdr,
                                 TGT_ADDR_T *pScnAddr, char *scnNames, char *strTab,
                                 SYM_INFO *symValues, ELF_SYM_ENTRY *symEntries,
                                 SYMTAB_ID symTbl, SEG_INFO *seg, int swap);
typedef int (*ELF_MODULE_VERIFY_RTN)(uint16_t machine, int swap, int *pSdaIsRequired);
typedef int (*ELF_RELOC_INIT_RTN)(void);

#ifdef __cplusplus
}
#endif

#endif /* LOAD_ELF_H */
