/*
 * What the a.out loader (objaout) hands to the a.out relocators (sunaout,
 * m68kaout, x86aout): the header, the converted symbol entries and the
 * relocator routines' signatures.
 */
#ifndef OBJAOUT_H
#define OBJAOUT_H

#include "modload.h"

#ifdef __cplusplus
extern "C" {
#endif

#define AOUT_MAGIC 0x0107    /* 0407: text and data not shared */
#define AOUT_HDR_SIZE 32
#define AOUT_SYM_SIZE 12

/* The header, in host byte order. */
typedef struct aout_hdr {
    uint32_t magic;          /* machine type in bits 16..23 */
    uint32_t text, data, bss;
    uint32_t syms;           /* symbol table bytes */
    uint32_t entry;
    uint32_t trsize, drsize; /* text and data relocation bytes */
} AOUT_HDR;

/* A symbol entry, in host byte order. */
typedef struct aout_sym {
    uint32_t strx;           /* name offset in the string table */
    unsigned char type;      /* 0xE0: debugger; 0x01: external; 0x1E: kind */
    unsigned char other;
    uint16_t desc;
    uint32_t value;
} AOUT_SYM;

#define AOUT_N_EXT   0x01
#define AOUT_N_TYPE  0x1e
#define AOUT_N_STAB  0xe0
#define AOUT_N_UNDF  0x0
#define AOUT_N_ABS   0x2
#define AOUT_N_TEXT  0x4
#define AOUT_N_DATA  0x6
#define AOUT_N_BSS   0x8

/* Relocator entries. The symbol value table holds one 32-bit target
 * address per symbol; the word before its first entry holds the number of
 * symbols. `seg` holds the segment addresses and the sizes of the file's
 * text and data (the bases of data and bss values, which count from the
 * start of the text). */
typedef int (*AOUT_SEG_RELOC_RTN)(uint32_t relocBytes, SEG_INFO *seg, TGT_ADDR_T segAddr,
                                  TGT_ADDR_T *symValues, void *entries, int swap);
typedef int (*AOUT_MODULE_VERIFY_RTN)(uint32_t machine, int swap);
typedef int (*AOUT_RELOC_INIT_RTN)(void);

#ifdef __cplusplus
}

/* The relocation value of a local entry's segment (4 text, 6 data, 8 bss):
 * the values in the file count from the start of the text, data behind
 * text, bss behind data. False for any other segment number. */
inline bool aoutSegmentBase(const SEG_INFO *seg, uint32_t segNum, TGT_ADDR_T *pBase)
{
    switch (segNum) {
    case AOUT_N_TEXT:
        *pBase = seg->addrText;
        return true;
    case AOUT_N_DATA:
        *pBase = seg->addrData - seg->sizeText;
        return true;
    case AOUT_N_BSS:
        *pBase = seg->addrBss - seg->sizeText - seg->sizeData;
        return true;
    default:
        return false;
    }
}

#include "dorn.h"

/* Checks of the relocators, for a corrupt module: whole entries, a field
 * inside its segment, a symbol the module has. Each logs and sets the
 * error code when it fails. */
inline bool aoutWholeEntries(uint32_t bytes, uint32_t entrySize)
{
    if (bytes % entrySize == 0)
        return true;
    dornLogErr("Relocation entries of %u bytes are not whole entries.\n", bytes);
    errnoSet(ZPX_ERR_LOADER_RELOCATION_ERROR);
    return false;
}
inline bool aoutFieldInside(uint32_t addr, uint32_t width, uint32_t segSize)
{
    if (addr <= segSize && width <= segSize - addr)
        return true;
    dornLogErr("Relocation offset 0x%x is outside its segment.\n", addr);
    errnoSet(ZPX_ERR_LOADER_RELOCATION_ERROR);
    return false;
}
inline bool aoutSymbolKnown(uint32_t index, uint32_t nSyms)
{
    if (index < nSyms)
        return true;
    dornLogErr("Relocation entry refers to symbol %u, beyond the symbol table.\n", index);
    errnoSet(ZPX_ERR_LOADER_RELOCATION_ERROR);
    return false;
}

/* Bytes of the segment that starts at segAddr (the text or the data). */
inline uint32_t aoutSegmentSize(const SEG_INFO *seg, TGT_ADDR_T segAddr)
{
    if (segAddr == seg->addrData && (segAddr != seg->addrText || seg->sizeText == 0))
        return seg->sizeData;
    return seg->sizeText;
}
#endif

#endif /* OBJAOUT_H */
