// i960 COFF records. Fields are loaded as most-significant-byte-first
// values; a file whose magic reads byte-exchanged is in the other order and
// its records are swapped after loading and swapped back before storing.
#ifndef COFFREC_H
#define COFFREC_H

#include <cstdint>

enum {
    COFF_FILHSZ = 20, COFF_AOUTSZ = 32, COFF_SCNHSZ = 44, COFF_SYMESZ = 24,
    COFF_MAXSCN = 11,
    COFF_STYP_TEXT = 0x20, COFF_STYP_DATA = 0x40,
    COFF_F_RELFLG = 0x0001, COFF_F_EXEC = 0x0002, COFF_F_0800 = 0x0800,
};

struct CoffFileHdr {
    uint16_t f_magic, f_nscns;
    uint32_t f_timdat, f_symptr, f_nsyms;
    uint16_t f_opthdr, f_flags;
};

struct CoffOptHdr {
    uint16_t magic, vstamp;
    uint32_t tsize, dsize, bsize, entry, text_start, data_start, tagentries;
};

struct CoffScnHdr {
    char s_name[8];
    uint32_t s_paddr, s_vaddr, s_size, s_scnptr, s_relptr, s_lnnoptr;
    uint16_t s_nreloc, s_nlnno;
    uint32_t s_flags, s_align;
};

// 0: same order as loaded, 1: swapped, -1: not an i960 magic.
int coffMagicOrder(uint16_t magic);

void coffFileHdrLoad(const unsigned char* b, CoffFileHdr* h);
void coffFileHdrStore(unsigned char* b, const CoffFileHdr* h);
// Loads min(len, 32) bytes; missing words are zero.
void coffOptHdrLoad(const unsigned char* b, unsigned len, CoffOptHdr* h);
void coffOptHdrStore(unsigned char* b, const CoffOptHdr* h);
void coffScnHdrLoad(const unsigned char* b, CoffScnHdr* h);
void coffScnHdrStore(unsigned char* b, const CoffScnHdr* h);

int swabData(unsigned char* bytes, int length);
void swabLong(const unsigned char* src, unsigned char* dst);
void swapFileHeader(CoffFileHdr* h);
void swapOptHeader(CoffOptHdr* h);
void swapScnHeader(CoffScnHdr* h);

#endif
