#include "coffrec.h"
#include "hutil.h"

#include <cstring>
#include <unistd.h>

int coffMagicOrder(uint16_t magic)
{
    if (magic == 0x160 || magic == 0x161)
        return 0;
    if (magic == 0x6001 || magic == 0x6101)
        return 1;
    return -1;
}

void coffFileHdrLoad(const unsigned char* b, CoffFileHdr* h)
{
    h->f_magic = ldBe16(b);
    h->f_nscns = ldBe16(b + 2);
    h->f_timdat = ldBe32(b + 4);
    h->f_symptr = ldBe32(b + 8);
    h->f_nsyms = ldBe32(b + 12);
    h->f_opthdr = ldBe16(b + 16);
    h->f_flags = ldBe16(b + 18);
}

void coffFileHdrStore(unsigned char* b, const CoffFileHdr* h)
{
    stBe16(b, h->f_magic);
    stBe16(b + 2, h->f_nscns);
    stBe32(b + 4, h->f_timdat);
    stBe32(b + 8, h->f_symptr);
    stBe32(b + 12, h->f_nsyms);
    stBe16(b + 16, h->f_opthdr);
    stBe16(b + 18, h->f_flags);
}

void coffOptHdrLoad(const unsigned char* b, unsigned len, CoffOptHdr* h)
{
    unsigned char full[COFF_AOUTSZ] = {};
    memcpy(full, b, len < (unsigned)COFF_AOUTSZ ? len : (unsigned)COFF_AOUTSZ);
    h->magic = ldBe16(full);
    h->vstamp = ldBe16(full + 2);
    uint32_t* w[7] = {&h->tsize, &h->dsize, &h->bsize, &h->entry, &h->text_start, &h->data_start, &h->tagentries};
    for (int i = 0; i < 7; i++)
        *w[i] = ldBe32(full + 4 + 4 * i);
}

void coffOptHdrStore(unsigned char* b, const CoffOptHdr* h)
{
    stBe16(b, h->magic);
    stBe16(b + 2, h->vstamp);
    const uint32_t w[7] = {h->tsize, h->dsize, h->bsize, h->entry, h->text_start, h->data_start, h->tagentries};
    for (int i = 0; i < 7; i++)
        stBe32(b + 4 + 4 * i, w[i]);
}

void coffScnHdrLoad(const unsigned char* b, CoffScnHdr* h)
{
    memcpy(h->s_name, b, 8);
    uint32_t* w[6] = {&h->s_paddr, &h->s_vaddr, &h->s_size, &h->s_scnptr, &h->s_relptr, &h->s_lnnoptr};
    for (int i = 0; i < 6; i++)
        *w[i] = ldBe32(b + 8 + 4 * i);
    h->s_nreloc = ldBe16(b + 32);
    h->s_nlnno = ldBe16(b + 34);
    h->s_flags = ldBe32(b + 36);
    h->s_align = ldBe32(b + 40);
}

void coffScnHdrStore(unsigned char* b, const CoffScnHdr* h)
{
    memcpy(b, h->s_name, 8);
    const uint32_t w[6] = {h->s_paddr, h->s_vaddr, h->s_size, h->s_scnptr, h->s_relptr, h->s_lnnoptr};
    for (int i = 0; i < 6; i++)
        stBe32(b + 8 + 4 * i, w[i]);
    stBe16(b + 32, h->s_nreloc);
    stBe16(b + 34, h->s_nlnno);
    stBe32(b + 36, h->s_flags);
    stBe32(b + 40, h->s_align);
}

void swabLong(const unsigned char* src, unsigned char* dst)
{
    dst[0] = src[3];
    dst[1] = src[2];
    dst[2] = src[1];
    dst[3] = src[0];
}

int swabData(unsigned char* bytes, int length)
{
    unsigned char scratch[256];
    if (length > 256)
        return -1;
    if (length == 2) {
        unsigned char t = bytes[0];
        bytes[0] = bytes[1];
        bytes[1] = t;
    } else if (length == 4) {
        swabLong(bytes, scratch);
        memcpy(bytes, scratch, 4);
    } else if (length > 1) {
        swab(bytes, scratch, length);
        memcpy(bytes, scratch, length & ~1);
    }
    return 0;
}

namespace {
// The records hold loaded values, so swapping a field is reversing the
// bytes of its value; that is the same on any host.
void swap16(uint16_t* v) { *v = (uint16_t)((*v >> 8) | (*v << 8)); }
void swap32(uint32_t* v)
{
    unsigned char b[4];
    stBe32(b, *v);
    swabData(b, 4);
    *v = ldBe32(b);
}
} // namespace

void swapFileHeader(CoffFileHdr* h)
{
    swap16(&h->f_magic);
    swap16(&h->f_nscns);
    swap32(&h->f_timdat);
    swap32(&h->f_symptr);
    swap32(&h->f_nsyms);
    swap16(&h->f_opthdr);
    swap16(&h->f_flags);
}

void swapOptHeader(CoffOptHdr* h)
{
    swap16(&h->magic);
    swap16(&h->vstamp);
    uint32_t* w[7] = {&h->tsize, &h->dsize, &h->bsize, &h->entry, &h->text_start, &h->data_start, &h->tagentries};
    for (auto* p : w)
        swap32(p);
}

void swapScnHeader(CoffScnHdr* h)
{
    uint32_t* w[6] = {&h->s_paddr, &h->s_vaddr, &h->s_size, &h->s_scnptr, &h->s_relptr, &h->s_lnnoptr};
    for (auto* p : w)
        swap32(p);
    swap16(&h->s_nreloc);
    swap16(&h->s_nlnno);
    swap32(&h->s_flags);
    swap32(&h->s_align);
}
