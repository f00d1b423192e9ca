#include "elfrec.h"
#include "hutil.h"

#include <cstring>
#include <vector>

void elfoutmsbu16(unsigned char* p, uint16_t v) { stBe16(p, v); }
void elfoutmsbu32(unsigned char* p, uint32_t v) { stBe32(p, v); }
uint16_t elfinmsbu16(const unsigned char* p) { return ldBe16(p); }
uint32_t elfinmsbu32(const unsigned char* p) { return ldBe32(p); }
void elfoutlsbu16(unsigned char* p, uint16_t v) { stLe16(p, v); }
void elfoutlsbu32(unsigned char* p, uint32_t v) { stLe32(p, v); }
uint16_t elfinlsbu16(const unsigned char* p) { return ldLe16(p); }
uint32_t elfinlsbu32(const unsigned char* p) { return ldLe32(p); }

const ElfOrderOp fvec[8] = {
    {.out16 = elfoutmsbu16}, {.out32 = elfoutmsbu32}, {.in16 = elfinmsbu16}, {.in32 = elfinmsbu32},
    {.out16 = elfoutlsbu16}, {.out32 = elfoutlsbu32}, {.in16 = elfinlsbu16}, {.in32 = elfinlsbu32},
};

namespace {

// Field codec bound to the byte-order group the header selects.
struct Codec {
    const ElfOrderOp* g;
    explicit Codec(const ElfEhdr* eh) : g(fvec + (eh->e_ident[5] == ELF_DATA2MSB ? 0 : 4)) {}
    void put16(unsigned char*& p, uint16_t v) const { g[0].out16(p, v); p += 2; }
    void put32(unsigned char*& p, uint32_t v) const { g[1].out32(p, v); p += 4; }
    uint16_t get16(const unsigned char*& p) const { uint16_t v = g[2].in16(p); p += 2; return v; }
    uint32_t get32(const unsigned char*& p) const { uint32_t v = g[3].in32(p); p += 4; return v; }
};

// Reads one declared-size entry into buf (sized at least the standard size).
bool readEntry(FILE* f, std::vector<unsigned char>& buf, size_t declared, size_t standard)
{
    if (declared < standard)
        return false;
    buf.resize(declared);
    return fread(buf.data(), 1, declared, f) == declared;
}

} // namespace

int elfEhdrRead(FILE* f, ElfEhdr* eh)
{
    unsigned char b[ELF_EHDR_SIZE];
    if (fread(b, 1, sizeof b, f) != sizeof b)
        return 0;
    memcpy(eh->e_ident, b, 16);
    if (b[0] != 0x7F || b[1] != 'E' || b[2] != 'L' || b[3] != 'F' || b[4] != 1 || (b[5] != 1 && b[5] != 2))
        return 0;
    for (int i = 7; i < 16; i++)
        if (b[i] != 0)
            return 0;
    Codec c(eh);
    const unsigned char* p = b + 16;
    eh->e_type = c.get16(p);
    eh->e_machine = c.get16(p);
    eh->e_version = c.get32(p);
    eh->e_entry = c.get32(p);
    eh->e_phoff = c.get32(p);
    eh->e_shoff = c.get32(p);
    eh->e_flags = c.get32(p);
    eh->e_ehsize = c.get16(p);
    eh->e_phentsize = c.get16(p);
    eh->e_phnum = c.get16(p);
    eh->e_shentsize = c.get16(p);
    eh->e_shnum = c.get16(p);
    eh->e_shstrndx = c.get16(p);
    return 1;
}

int elfEhdrWrite(FILE* f, const ElfEhdr* eh)
{
    unsigned char b[ELF_EHDR_SIZE];
    memcpy(b, eh->e_ident, 16);
    Codec c(eh);
    unsigned char* p = b + 16;
    c.put16(p, eh->e_type);
    c.put16(p, eh->e_machine);
    c.put32(p, eh->e_version);
    c.put32(p, eh->e_entry);
    c.put32(p, eh->e_phoff);
    c.put32(p, eh->e_shoff);
    c.put32(p, eh->e_flags);
    c.put16(p, eh->e_ehsize);
    c.put16(p, eh->e_phentsize);
    c.put16(p, eh->e_phnum);
    c.put16(p, eh->e_shentsize);
    c.put16(p, eh->e_shnum);
    c.put16(p, eh->e_shstrndx);
    return fwrite(b, 1, sizeof b, f) == sizeof b ? 1 : 0;
}

int elfShdrRead(FILE* f, const ElfEhdr* eh, ElfShdr* sh, int count, int* symtabIndex)
{
    Codec c(eh);
    std::vector<unsigned char> buf;
    int i;
    for (i = 0; i < count; i++) {
        if (!readEntry(f, buf, eh->e_shentsize, ELF_SHDR_SIZE))
            break;
        const unsigned char* p = buf.data();
        ElfShdr& s = sh[i];
        s.sh_name = c.get32(p);
        s.sh_type = c.get32(p);
        s.sh_flags = c.get32(p);
        s.sh_addr = c.get32(p);
        s.sh_offset = c.get32(p);
        s.sh_size = c.get32(p);
        s.sh_link = c.get32(p);
        s.sh_info = c.get32(p);
        s.sh_addralign = c.get32(p);
        s.sh_entsize = c.get32(p);
        if (s.sh_type == ELF_SHT_SYMTAB && symtabIndex)
            *symtabIndex = i;
    }
    return i;
}

int elfShdrWrite(FILE* f, const ElfEhdr* eh, const ElfShdr* sh, int count)
{
    Codec c(eh);
    int i;
    for (i = 0; i < count; i++) {
        unsigned char b[ELF_SHDR_SIZE];
        unsigned char* p = b;
        const ElfShdr& s = sh[i];
        c.put32(p, s.sh_name);
        c.put32(p, s.sh_type);
        c.put32(p, s.sh_flags);
        c.put32(p, s.sh_addr);
        c.put32(p, s.sh_offset);
        c.put32(p, s.sh_size);
        c.put32(p, s.sh_link);
        c.put32(p, s.sh_info);
        c.put32(p, s.sh_addralign);
        c.put32(p, s.sh_entsize);
        if (fwrite(b, 1, sizeof b, f) != sizeof b)
            break;
    }
    return i;
}

int elfPhdrRead(FILE* f, const ElfEhdr* eh, ElfPhdr* ph, int count)
{
    Codec c(eh);
    std::vector<unsigned char> buf;
    int i;
    for (i = 0; i < count; i++) {
        if (!readEntry(f, buf, eh->e_phentsize, ELF_PHDR_SIZE))
            break;
        const unsigned char* p = buf.data();
        ElfPhdr& h = ph[i];
        h.p_type = c.get32(p);
        h.p_offset = c.get32(p);
        h.p_vaddr = c.get32(p);
        h.p_paddr = c.get32(p);
        h.p_filesz = c.get32(p);
        h.p_memsz = c.get32(p);
        h.p_flags = c.get32(p);
        h.p_align = c.get32(p);
    }
    return i;
}

int elfPhdrWrite(FILE* f, const ElfEhdr* eh, const ElfPhdr* ph, int count)
{
    Codec c(eh);
    int i;
    for (i = 0; i < count; i++) {
        unsigned char b[ELF_PHDR_SIZE];
        unsigned char* p = b;
        const ElfPhdr& h = ph[i];
        c.put32(p, h.p_type);
        c.put32(p, h.p_offset);
        c.put32(p, h.p_vaddr);
        c.put32(p, h.p_paddr);
        c.put32(p, h.p_filesz);
        c.put32(p, h.p_memsz);
        c.put32(p, h.p_flags);
        c.put32(p, h.p_align);
        if (fwrite(b, 1, sizeof b, f) != sizeof b)
            break;
    }
    return i;
}

int elfSymRead(FILE* f, const ElfEhdr* eh, const ElfShdr* symtab, ElfSym* sym, int count)
{
    Codec c(eh);
    std::vector<unsigned char> buf;
    int i;
    for (i = 0; i < count; i++) {
        if (!readEntry(f, buf, symtab->sh_entsize, ELF_SYM_SIZE))
            break;
        const unsigned char* p = buf.data();
        ElfSym& s = sym[i];
        s.st_name = c.get32(p);
        s.st_value = c.get32(p);
        s.st_size = c.get32(p);
        s.st_info = *p++;
        s.st_other = *p++;
        s.st_shndx = c.get16(p);
    }
    return i;
}

int elfSymWrite(FILE* f, const ElfEhdr* eh, const ElfShdr*, const ElfSym* sym, int count)
{
    Codec c(eh);
    int i;
    for (i = 0; i < count; i++) {
        unsigned char b[ELF_SYM_SIZE];
        unsigned char* p = b;
        c.put32(p, sym[i].st_name);
        c.put32(p, sym[i].st_value);
        c.put32(p, sym[i].st_size);
        *p++ = sym[i].st_info;
        *p++ = sym[i].st_other;
        c.put16(p, sym[i].st_shndx);
        if (fwrite(b, 1, sizeof b, f) != sizeof b)
            break;
    }
    return i;
}

int elfRelaWrite(FILE* f, const ElfEhdr* eh, const ElfShdr*, const ElfRela* rela, int count)
{
    Codec c(eh);
    int i;
    for (i = 0; i < count; i++) {
        unsigned char b[ELF_RELA_SIZE];
        unsigned char* p = b;
        c.put32(p, rela[i].r_offset);
        c.put32(p, rela[i].r_info);
        c.put32(p, (uint32_t)rela[i].r_addend);
        if (fwrite(b, 1, sizeof b, f) != sizeof b)
            break;
    }
    return i;
}
