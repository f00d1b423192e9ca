// ELF32 records in host order, read from and written to files of either
// byte order. The data-encoding byte of the in-memory header decides the
// order on every call; nothing is remembered between calls.
#ifndef ELFREC_H
#define ELFREC_H

#include <cstdint>
#include <cstdio>

enum {
    ELF_EHDR_SIZE = 52, ELF_SHDR_SIZE = 40, ELF_PHDR_SIZE = 32,
    ELF_SYM_SIZE = 16, ELF_RELA_SIZE = 12,
    ELF_ET_REL = 1, ELF_ET_EXEC = 2,
    ELF_PT_LOAD = 1, ELF_PT_NOTE = 4, ELF_PF_X = 1, ELF_PF_W = 2,
    // Segments a MIPS image has for its loader alone, with ELF_EM_MIPS.
    ELF_PT_MIPS_REGINFO = 0x70000000, ELF_PT_MIPS_OPTIONS = 0x70000002,
    ELF_PT_MIPS_ABIFLAGS = 0x70000003,
    ELF_SHT_SYMTAB = 2, ELF_SHT_STRTAB = 3, ELF_SHT_NOTE = 7, ELF_SHT_NOBITS = 8,
    ELF_SHT_DYNSYM = 11,
    ELF_SHF_WRITE = 1, ELF_SHF_ALLOC = 2,
    ELF_DATA2MSB = 2,
    ELF_EM_MIPS = 8, ELF_EM_ARM = 40,
    // Sections that describe the file rather than hold code or data:
    // readers decode the rest of the file by them.
    ELF_SHT_GROUP = 17,
    ELF_SHT_GNU_ATTRIBUTES = 0x6ffffff5,
    ELF_SHT_ARM_ATTRIBUTES = 0x70000003,   // with ELF_EM_ARM
    ELF_SHT_MIPS_REGINFO = 0x70000006,     // with ELF_EM_MIPS
    ELF_SHT_MIPS_OPTIONS = 0x7000000d,
    ELF_SHT_MIPS_ABIFLAGS = 0x7000002a,
};

struct ElfEhdr {
    unsigned char e_ident[16];
    uint16_t e_type, e_machine;
    uint32_t e_version, e_entry, e_phoff, e_shoff, e_flags;
    uint16_t e_ehsize, e_phentsize, e_phnum, e_shentsize, e_shnum, e_shstrndx;
};

struct ElfShdr {
    uint32_t sh_name, sh_type, sh_flags, sh_addr, sh_offset, sh_size,
        sh_link, sh_info, sh_addralign, sh_entsize;
};

struct ElfPhdr {
    uint32_t p_type, p_offset, p_vaddr, p_paddr, p_filesz, p_memsz, p_flags, p_align;
};

struct ElfSym {
    uint32_t st_name, st_value, st_size;
    unsigned char st_info, st_other;
    uint16_t st_shndx;
};

struct ElfRela {
    uint32_t r_offset, r_info;
    int32_t r_addend;
};

// The byte-order table: big-endian group first (store 16, store 32,
// load 16, load 32), then the little-endian group in the same order.
union ElfOrderOp {
    void (*out16)(unsigned char*, uint16_t);
    void (*out32)(unsigned char*, uint32_t);
    uint16_t (*in16)(const unsigned char*);
    uint32_t (*in32)(const unsigned char*);
};

void elfoutmsbu16(unsigned char* p, uint16_t v);
void elfoutmsbu32(unsigned char* p, uint32_t v);
uint16_t elfinmsbu16(const unsigned char* p);
uint32_t elfinmsbu32(const unsigned char* p);
void elfoutlsbu16(unsigned char* p, uint16_t v);
void elfoutlsbu32(unsigned char* p, uint32_t v);
uint16_t elfinlsbu16(const unsigned char* p);
uint32_t elfinlsbu32(const unsigned char* p);

extern const ElfOrderOp fvec[8];

// 1 when a valid ELF32 header was read, 0 otherwise.
int elfEhdrRead(FILE* f, ElfEhdr* eh);
int elfEhdrWrite(FILE* f, const ElfEhdr* eh);
// Tables: the number of entries completed. An entry size the header
// declares smaller than the standard record cannot hold it; nothing is read.
int elfShdrRead(FILE* f, const ElfEhdr* eh, ElfShdr* sh, int count, int* symtabIndex);
int elfShdrWrite(FILE* f, const ElfEhdr* eh, const ElfShdr* sh, int count);
int elfPhdrRead(FILE* f, const ElfEhdr* eh, ElfPhdr* ph, int count);
int elfPhdrWrite(FILE* f, const ElfEhdr* eh, const ElfPhdr* ph, int count);
int elfSymRead(FILE* f, const ElfEhdr* eh, const ElfShdr* symtab, ElfSym* sym, int count);
int elfSymWrite(FILE* f, const ElfEhdr* eh, const ElfShdr* symtab, const ElfSym* sym, int count);
int elfRelaWrite(FILE* f, const ElfEhdr* eh, const ElfShdr* sect, const ElfRela* rela, int count);

#endif
