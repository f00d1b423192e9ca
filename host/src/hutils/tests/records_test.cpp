// Record readers and writers: ELF32 in both byte orders, the i960 COFF
// swapping routines and the S-record writer's cuts.
#include "coffrec.h"
#include "elfrec.h"
#include "hutiltest.h"
#include "srec.h"

#include <gtest/gtest.h>

#include <cstdio>

using namespace hutiltest;

namespace {

// A read-only stream over bytes.
struct MemStream {
    // fmemopen reads from this string's own buffer without copying it, so the string has to stay
    // unmoved while f is open. Declaring it before f also has it built first and destroyed after
    // the destructor has closed f.
    std::string data;
    FILE* f;
    explicit MemStream(const std::string& d) : data(d) { f = fmemopen(data.data(), data.size(), "rb"); }
    ~MemStream() { fclose(f); }
};

// Collects what a writer produces.
struct OutStream {
    // open_memstream allocates this buffer and may move it as the stream grows. buf and size are
    // current only right after a flush or close, so str() is the way to read them.
    char* buf = nullptr;
    size_t size = 0;
    FILE* f;
    OutStream() { f = open_memstream(&buf, &size); }
    ~OutStream() { free(buf); }
    std::string str()
    {
        // Without the flush, buf and size could miss the latest writes. The stream stays open, so
        // a test can call str(), write more and call it again.
        fflush(f);
        return std::string(buf, size);
    }
};

// Builds a 52-byte ELF32 header: 16 identification bytes, two halfwords, five words and six
// halfwords (16 + 4 + 20 + 12). The data byte at index 5 and the order of the later fields both
// follow be, so they agree until a test patches a byte.
std::string header(bool be, unsigned char cls = 1)
{
    // The literal is in two parts because a hex escape takes in every hex digit after it, and the
    // E would be read as one.
    std::string h = "\x7f" "ELF";
    h += (char)cls;
    h += (char)(be ? 2 : 1);
    h += std::string(10, '\0');
    for (uint32_t v : {2u, 20u})
        put16(h, be, v);
    for (uint32_t v : {1u, 0x10000094u, 52u, 0x2000u, 0x8000u})
        put32(h, be, v);
    for (uint32_t v : {52u, 32u, 3u, 40u, 5u, 4u})
        put16(h, be, v);
    return h;
}

}  // namespace

TEST(ElfRecords, HeaderAcceptance)
{
    struct Case {
        const char* what;
        // Position of the one header byte to overwrite with value; -1 leaves the header as built.
        int index;
        char value;
        bool ok;
    } cases[] = {
        {"as written", -1, 0, true},
        {"64-bit class", 4, 2, false},
        {"data byte 0", 5, 0, false},
        {"data byte 3", 5, 3, false},
        {"padding byte 7", 7, 1, false},
        {"padding byte 15", 15, 9, false},
        {"identification version 0", 6, 0, true},
        {"bad magic", 1, 'e', false},
    };
    for (const Case& c : cases) {
        std::string h = header(true);
        if (c.index >= 0)
            h[c.index] = c.value;
        MemStream m(h);
        ElfEhdr eh;
        EXPECT_EQ(elfEhdrRead(m.f, &eh), c.ok ? 1 : 0) << c.what;
    }
    // One byte less than the 52 a header takes.
    MemStream shortHdr(header(true).substr(0, 51));
    ElfEhdr eh;
    EXPECT_EQ(elfEhdrRead(shortHdr.f, &eh), 0);
}

TEST(ElfRecords, ByteOrderAndRoundTrip)
{
    for (bool be : {true, false}) {
        std::string h = header(be);
        MemStream m(h);
        ElfEhdr eh;
        ASSERT_EQ(elfEhdrRead(m.f, &eh), 1);
        EXPECT_EQ(eh.e_machine, 20);
        EXPECT_EQ(eh.e_entry, 0x10000094u);
        EXPECT_EQ(eh.e_shoff, 0x2000u);
        EXPECT_EQ(eh.e_flags, 0x8000u);
        EXPECT_EQ(eh.e_shstrndx, 4);
        OutStream o;
        ASSERT_EQ(elfEhdrWrite(o.f, &eh), 1);
        // Comparing all the bytes also covers the fields not checked one by one above.
        EXPECT_EQ(o.str(), h);
    }
    // The same bytes under the other data byte give byte-reversed fields.
    std::string h = header(true);
    // Only the data byte changes. The machine's bytes 00 14 now read as 0x1400, and the entry's 10
    // 00 00 94 as 0x94000010.
    h[5] = 1;
    MemStream m(h);
    ElfEhdr eh;
    ASSERT_EQ(elfEhdrRead(m.f, &eh), 1);
    EXPECT_EQ(eh.e_machine, 20 << 8);
    EXPECT_EQ(eh.e_entry, 0x94000010u);

    // Section, program, symbol and relocation records.
    for (bool be : {true, false}) {
        ElfEhdr e = {};
        e.e_ident[5] = be ? 2 : 1;
        e.e_shentsize = 40;
        e.e_phentsize = 32;
        std::string secs = pattern(5 * 40, 3), phs = pattern(2 * 32, 4), syms = pattern(3 * 16, 5);
        ElfShdr sh[5];
        ElfPhdr ph[2];
        ElfSym sym[3];
        MemStream ms(secs), mp(phs), my(syms);
        int symtab = -1;
        ASSERT_EQ(elfShdrRead(ms.f, &e, sh, 5, &symtab), 5);
        EXPECT_EQ(sh[1].sh_flags, get32(secs, 40 + 8, be));
        EXPECT_EQ(sh[4].sh_entsize, get32(secs, 4 * 40 + 36, be));
        ASSERT_EQ(elfPhdrRead(mp.f, &e, ph, 2), 2);
        EXPECT_EQ(ph[1].p_align, get32(phs, 32 + 28, be));
        ElfShdr st = {};
        st.sh_entsize = 16;
        ASSERT_EQ(elfSymRead(my.f, &e, &st, sym, 3), 3);
        EXPECT_EQ(sym[2].st_info, (unsigned char)syms[32 + 12]);
        EXPECT_EQ(sym[2].st_shndx, get16(syms, 32 + 14, be));
        OutStream os, op, oy, orl;
        EXPECT_EQ(elfShdrWrite(os.f, &e, sh, 5), 5);
        EXPECT_EQ(elfPhdrWrite(op.f, &e, ph, 2), 2);
        EXPECT_EQ(elfSymWrite(oy.f, &e, &st, sym, 3), 3);
        EXPECT_EQ(os.str(), secs);
        EXPECT_EQ(op.str(), phs);
        EXPECT_EQ(oy.str(), syms);
        // The addend -4 is written in two's complement, as 0xFFFFFFFC.
        ElfRela r = {0x1000, 0x0102, -4};
        EXPECT_EQ(elfRelaWrite(orl.f, &e, nullptr, &r, 1), 1);
        std::string want;
        for (uint32_t v : {0x1000u, 0x0102u, 0xFFFFFFFCu})
            put32(want, be, v);
        EXPECT_EQ(orl.str(), want);
    }
}

TEST(ElfRecords, TablesStopAtShortEntries)
{
    ElfEhdr e = {};
    e.e_ident[5] = 2;
    e.e_shentsize = 40;
    std::string secs;
    for (int i = 0; i < 5; i++) {
        std::string s(40, '\0');
        // Byte 7 is the low byte of the big-endian sh_type word at offset 4, where 2 marks a
        // symbol table.
        s[7] = (i == 1 || i == 3) ? 2 : 1;   // two symbol tables
        secs += s;
    }
    ElfShdr sh[5];
    int symtab = -1;
    MemStream all(secs);
    EXPECT_EQ(elfShdrRead(all.f, &e, sh, 5, &symtab), 5);
    // With symbol tables at 1 and 3, the index reported is that of the last.
    EXPECT_EQ(symtab, 3);
    // 100 bytes hold two whole 40-byte entries and half of a third, which is not counted.
    MemStream cut(secs.substr(0, 2 * 40 + 20));
    EXPECT_EQ(elfShdrRead(cut.f, &e, sh, 5, &symtab), 2);
    // A declared entry size below the record's cannot hold it.
    e.e_shentsize = 20;
    MemStream small(secs);
    EXPECT_EQ(elfShdrRead(small.f, &e, sh, 5, nullptr), 0);
    // A larger one is read whole and decoded from its start.
    e.e_shentsize = 50;
    std::string wide;
    for (int i = 0; i < 2; i++)
        wide += std::string(40, char(i + 1)) + std::string(10, 'x');
    MemStream mw(wide);
    ASSERT_EQ(elfShdrRead(mw.f, &e, sh, 2, nullptr), 2);
    // sh_entsize is the record's last word, bytes 36 to 39, right before the filler. Decoding from
    // the entry's end instead would give x bytes.
    EXPECT_EQ(sh[1].sh_entsize, 0x02020202u);
}

TEST(ElfRecords, OrderTable)
{
    unsigned char b[4];
    fvec[1].out32(b, 0x11223344);
    EXPECT_EQ(b[0], 0x11);
    EXPECT_EQ(fvec[3].in32(b), 0x11223344u);
    EXPECT_EQ(fvec[7].in32(b), 0x44332211u);
    // This overwrites the first two bytes with B2 A1, least significant first, so the two reads
    // below see the same bytes in either order.
    fvec[4].out16(b, 0xA1B2);
    EXPECT_EQ(b[0], 0xB2);
    EXPECT_EQ(fvec[2].in16(b), 0xB2A1);
    EXPECT_EQ(fvec[6].in16(b), 0xA1B2);
}

TEST(CoffRecords, SwappingRoutines)
{
    struct Case {
        int length;
        std::string before, after;
        int result;
    } cases[] = {
        {1, "a", "a", 0},
        {2, "ab", "ba", 0},
        {4, "abcd", "dcba", 0},
        {6, "abcdef", "badcfe", 0},
    };
    for (const Case& c : cases) {
        std::string s = c.before;
        EXPECT_EQ(swabData((unsigned char*)s.data(), c.length), c.result);
        EXPECT_EQ(s, c.after);
    }
    std::string big = pattern(300, 1);
    std::string copy = big;
    // A length of 300 is refused, and the data must come back untouched.
    EXPECT_EQ(swabData((unsigned char*)big.data(), 300), -1);
    EXPECT_EQ(big, copy);

    // The result is 0 for a known magic number as it stands, 1 for one whose bytes are swapped
    // (0x6001 is 0x160 reversed) and -1 for any other.
    EXPECT_EQ(coffMagicOrder(0x160), 0);
    EXPECT_EQ(coffMagicOrder(0x161), 0);
    EXPECT_EQ(coffMagicOrder(0x6001), 1);
    EXPECT_EQ(coffMagicOrder(0x6101), 1);
    EXPECT_EQ(coffMagicOrder(0x14c), -1);

    // A header written least significant byte first reads right after swapping.
    std::string raw;
    put16(raw, false, 0x160);
    put16(raw, false, 3);
    put32(raw, false, 7);
    put32(raw, false, 0x1234);
    put32(raw, false, 9);
    put16(raw, false, 32);
    put16(raw, false, 3);
    CoffFileHdr fh;
    coffFileHdrLoad((const unsigned char*)raw.data(), &fh);
    // Loading takes the most significant byte first, so the stored bytes 60 01 give 0x6001 until
    // the header is swapped.
    EXPECT_EQ(fh.f_magic, 0x6001);
    swapFileHeader(&fh);
    EXPECT_EQ(fh.f_nscns, 3);
    EXPECT_EQ(fh.f_symptr, 0x1234u);
    EXPECT_EQ(fh.f_opthdr, 32);
    // Swapping twice restores the loaded values, so storing them must give back the original 20
    // bytes.
    swapFileHeader(&fh);
    unsigned char back[20];
    coffFileHdrStore(back, &fh);
    EXPECT_EQ(std::string((char*)back, 20), raw);

    // The name fills all 8 bytes with no terminator, hence the explicit length in the check below.
    // Swapping must leave it alone, as it is text.
    std::string sraw = ".textXYZ" + pattern(36, 2);
    CoffScnHdr sh;
    coffScnHdrLoad((const unsigned char*)sraw.data(), &sh);
    uint32_t vaddr = sh.s_vaddr;
    swapScnHeader(&sh);
    EXPECT_EQ(std::string(sh.s_name, 8), ".textXYZ");
    EXPECT_EQ(sh.s_vaddr, __builtin_bswap32(vaddr));
}

TEST(SrecWriter, ChecksumsAndBorders)
{
    OutStream o;
    SrecWriter w;
    srecBegin(&w, o.f, false, 0);
    for (int i = 0; i < 16; i++)
        srecPut(&w, (unsigned char)i);
    srecFlush(&w);
    // The count 0x13 covers 2 address bytes, 16 data bytes and the checksum. Count, address and
    // data add up to 0x8B, whose complement is 0x74.
    EXPECT_EQ(o.str(), "S1130000000102030405060708090A0B0C0D0E0F74\n");

    // An S2 record is cut at 0x1000000; the rest goes on in S3 records.
    OutStream o2;
    srecBegin(&w, o2.f, false, 0xFFFFFA);
    for (int i = 0; i < 10; i++)
        srecPut(&w, 0xAA);
    srecFlush(&w);
    EXPECT_EQ(o2.str(), "S20AFFFFFAAAAAAAAAAAAA01\nS30901000000AAAAAAAA4D\n");

    // A block that starts inside a pending record and crosses the S1/S2
    // border: the pending byte and the block share the first record, whole
    // records follow straight from the block, the tail waits for the flush.
    OutStream o3;
    // Six bytes fit below 0x10000: the pending one and five of the block. Of the other 17, 16 fill
    // a record at 0x10000 and one is left for 0x10010.
    srecBegin(&w, o3.f, false, 0xFFFA);
    srecPut(&w, 0x11);
    const unsigned char block[22] = {0x22, 0x22, 0x22, 0x22, 0x22, 0x22, 0x22, 0x22, 0x22, 0x22, 0x22,
                                     0x22, 0x22, 0x22, 0x22, 0x22, 0x22, 0x22, 0x22, 0x22, 0x22, 0x22};
    srecPutBlock(&w, block, sizeof block);
    // Checked before the flush, to show that the last byte is still held back.
    EXPECT_EQ(o3.str(), "S109FFFA11222222222242\n"
                        "S21401000022222222222222222222222222222222CA\n");
    srecFlush(&w);
    EXPECT_EQ(o3.str(), "S109FFFA11222222222242\n"
                        "S21401000022222222222222222222222222222222CA\n"
                        "S20501001022C7\n");
    // Long mode has 24-bit addresses: 16 bytes from 0xFFFFF0 end exactly at the limit, and a 17th
    // would pass it.
    EXPECT_TRUE(srecFits(true, 0xFFFFF0, 16));
    EXPECT_FALSE(srecFits(true, 0xFFFFF0, 17));
    // The end lies past 32 bits; a sum kept in 32 bits would wrap round to 1 and seem to fit.
    EXPECT_FALSE(srecFits(false, 0xFFFFFFF0u, 17));
}
