// The ELF relocators entry by entry: every relocation type each one knows,
// its overflow and small-data checks and messages, both module byte orders,
// applied to an in-memory target.
#include "celvane/testsupport.h"
#include "crossTools.h"
#include "dorn.h"
#include "fakeTarget.h"
#include "loadElf.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

constexpr TGT_ADDR_T kScn = 0x20000;   // section address
constexpr uint32_t kOff = 0x10;        // field offset in the section
constexpr TGT_ADDR_T P = kScn + kOff;  // field address
constexpr TGT_ADDR_T kSda = 0x30000, kSda2 = 0x40000;

struct Entry {
    uint32_t offset, type, addend;
    uint32_t sym = 1;
};

ELF_SEG_RELOC_RTN bind(const char *name)
{
    void *rtn = nullptr;
    RELOC_LINK link[1] = {{name, &rtn}};
    EXPECT_EQ(loadRelocLink(link, 1), OK);
    EXPECT_NE(rtn, nullptr) << name;
    return reinterpret_cast<ELF_SEG_RELOC_RTN>(rtn);
}

bool hostBig()
{
    const uint16_t one = 1;
    return *reinterpret_cast<const unsigned char *>(&one) == 0;
}

void putField(TGT_ADDR_T a, int width, uint32_t v, bool big)
{
    unsigned char b[4];
    for (int i = 0; i < width; i++)
        b[i] = big ? uint8_t(v >> (8 * (width - 1 - i))) : uint8_t(v >> (8 * i));
    memcpy(fake::target().at(a, width), b, width);
}

uint32_t getField(TGT_ADDR_T a, int width, bool big)
{
    const unsigned char *b = fake::target().at(a, width);
    uint32_t v = 0;
    for (int i = 0; i < width; i++)
        v |= big ? uint32_t(b[i]) << (8 * (width - 1 - i)) : uint32_t(b[i]) << (8 * i);
    return v;
}

// One call of a segment relocator over a section of 0x100 bytes at kScn,
// with one symbol (number 1) of value S and type symType.
struct Call {
    uint32_t S = 0;
    SYM_TYPE symType = 0;
    bool rela = true;
    bool big = true;           // module byte order
    uint32_t entSize = 0;      // 0: the natural size
    uint32_t relType = 0;      // 0: RELA (4) or REL (9) as `rela` says
    TGT_ADDR_T scnAddr = kScn;
    bool withSda = true;

    int run(ELF_SEG_RELOC_RTN fn, const std::vector<Entry> &entries)
    {
        uint32_t natural = rela ? 12 : 8;
        std::vector<unsigned char> bytes;
        for (const Entry &e : entries) {
            uint32_t words[3] = {e.offset, e.sym << 8 | e.type, e.addend};
            for (uint32_t k = 0; k < natural / 4; k++)
                for (int i = 0; i < 4; i++)
                    bytes.push_back(big ? uint8_t(words[k] >> (24 - 8 * i))
                                        : uint8_t(words[k] >> (8 * i)));
        }
        ELF_SCN_HDR shdrs[4] = {};
        shdrs[1] = {0, 1, 6, 0, 0, 0x100, 0, 0, 4, 0};
        shdrs[2] = {0, 2, 0, 0, 0, 32, 3, 1, 4, 16};
        shdrs[3] = {0, 3, 0, 0, 0, 1, 0, 0, 1, 0};
        ELF_SCN_HDR rel = {0, relType ? relType : (rela ? 4u : 9u), 0, 0, 0,
                           uint32_t(bytes.size()), 2, 1, 4, entSize ? entSize : natural};
        SYM_INFO vals[2] = {{0, 0}, {S, symType}};
        ELF_SYM_ENTRY ents[2] = {};
        ELF_SDA_INFO sda = {};
        sda.sdaBaseAddr = kSda;
        sda.sda2BaseAddr = kSda2;
        SEG_INFO seg = {};
        seg.pSdaInfo = withSda ? &sda : nullptr;
        TGT_ADDR_T addr = scnAddr;
        int swap = big != hostBig();
        char none[1] = {0};
        errnoSet(0);
        return fn(nullptr, 0, bytes.data(), shdrs, &rel, &addr, none, none, vals, ents, nullptr,
                  &seg, swap);
    }
};

struct Row {
    const char *name;
    uint32_t type, S, A;
    SYM_TYPE symType;
    int width;             // of the field
    uint32_t before, after;
    int err;               // 0: the entry applies
    const char *message;   // expected in the log, or null
};

class Reloc : public ::testing::Test {
protected:
    celvane::test::TempDir dir;
    std::string log = dir.file("log");

    void SetUp() override
    {
        fake::target().reset("PowerPC", true);
        dornLogFileSet(log.c_str());
    }
    void TearDown() override { dornLogFileSet(nullptr); }

    // Runs every row in both module byte orders.
    void table(ELF_SEG_RELOC_RTN fn, const std::vector<Row> &rows, bool rela,
               bool bothOrders = true)
    {
        for (bool big : {true, false}) {
            if (!big && !bothOrders)
                continue;
            for (const Row &r : rows) {
                SCOPED_TRACE(std::string(r.name) + (big ? " (big-endian)" : " (little-endian)"));
                cross::spit(log, "");
                putField(P, r.width, r.before, big);
                Call c;
                c.S = r.S;
                c.symType = r.symType;
                c.rela = rela;
                c.big = big;
                int rc = c.run(fn, {{kOff, r.type, r.A}});
                EXPECT_EQ(rc, r.err ? ERROR : OK);
                if (r.err) {
                    EXPECT_EQ(errnoGet(), r.err) << std::hex << errnoGet();
                }
                EXPECT_EQ(getField(P, r.width, big), r.after) << std::hex << getField(P, r.width, big);
                if (r.message) {
                    EXPECT_NE(cross::slurp(log).find(r.message), std::string::npos)
                        << cross::slurp(log);
                }
            }
        }
    }
};

constexpr int kFit = ZPX_ERR_LOADER_RELOCATION_OFFSET_TOO_LARGE;
constexpr int kSdaErr = ZPX_ERR_LOADER_SYMBOL_NOT_FROM_SDA_SECTION;
constexpr int kUnknown = ZPX_ERR_LOADER_UNKNOWN_RELOCATION_ENTRY;
constexpr int kRelErr = ZPX_ERR_LOADER_RELOCATION_ERROR;

TEST_F(Reloc, PowerPcEveryType)
{
    std::vector<Row> rows = {
        {"NONE", 0, 0x1000, 0, 0, 4, 0x11223344, 0x11223344, 0, nullptr},
        {"ADDR32", 1, 0x1000, 0x234, 0, 4, 0, 0x1234, 0, nullptr},
        {"ADDR24 largest", 2, 0x01FFFFF0, 0xC, 0, 4, 0x48000001, 0x49FFFFFD, 0, nullptr},
        {"ADDR24 too far", 2, 0x02000000, 0, 0, 4, 0x48000001, 0x48000001, kFit,
         "Relocation value does not fit in 24 bits.\n"},
        {"REL24 backwards", 10, P - 0x100, 0, 0, 4, 0x48000001, 0x4BFFFF01, 0, nullptr},
        {"REL24 off an instruction", 10, P + 0x102, 0, 0, 4, 0x48000001, 0x48000101, 0,
         "Relocation value's lower 2 bits not zero.\n"},
        {"ADDR16", 3, 0x7FF0, 0xF, 0, 2, 0, 0x7FFF, 0, nullptr},
        {"ADDR16 negative", 3, 0xFFFFFFF0, 0, 0, 2, 0, 0xFFF0, 0, nullptr},
        {"ADDR16 too large", 3, 0x8000, 0, 0, 2, 0x1111, 0x1111, kFit,
         "Relocation value does not fit in 16 bits.\n"},
        {"ADDR16_LO", 4, 0x12345678, 0, 0, 2, 0, 0x5678, 0, nullptr},
        {"ADDR16_HI", 5, 0x12345678, 0, 0, 2, 0, 0x1234, 0, nullptr},
        {"ADDR16_HA carries", 6, 0x12340000, 0x8000, 0, 2, 0, 0x1235, 0, nullptr},
        {"ADDR16_HA no carry", 6, 0x12347FFF, 0, 0, 2, 0, 0x1234, 0, nullptr},
        {"ADDR14", 7, 0x1234, 0, 0, 4, 0x40820001, 0x40821235, 0, nullptr},
        {"ADDR14_BRTAKEN", 8, 0x40, 0, 0, 4, 0x41A20001, 0x41A20041, 0, nullptr},
        {"ADDR14_BRNTAKEN too far", 9, 0x10000, 0, 0, 4, 0x41A20001, 0x41A20001, kFit,
         "Relocation value does not fit in 14 bits.\n"},
        {"REL14", 11, P + 0x40, 0, 0, 4, 0x40820000, 0x40820040, 0, nullptr},
        {"REL14_BRTAKEN backwards", 12, P - 8, 0, 0, 4, 0x41A20001, 0x41A2FFF9, 0, nullptr},
        {"REL14_BRNTAKEN", 13, P + 4, 0, 0, 4, 0x41820000, 0x41820004, 0, nullptr},
        {"UADDR32", 24, 0xCAFE0000, 0xBABE, 0, 4, 0, 0xCAFEBABE, 0, nullptr},
        {"UADDR16", 25, 0x100, 0x23, 0, 2, 0, 0x123, 0, nullptr},
        {"REL32", 26, P + 0x100, 0, 0, 4, 0, 0x100, 0, nullptr},
        {"SDAREL16", 32, kSda + 0x10, 4, SYM_SDA, 2, 0, 0x14, 0, nullptr},
        {"SDAREL16 outside SDA", 32, kSda + 0x10, 4, SYM_SDA2, 2, 0x1111, 0x1111, kSdaErr,
         "Referenced symbol does not belong to SDA.\n"},
        {"EMB_NADDR32", 101, 0x10, 0x1000, 0, 4, 0, 0xFF0, 0, nullptr},
        {"EMB_NADDR16", 102, 0x10, 0x1000, 0, 2, 0, 0xFF0, 0, nullptr},
        {"EMB_NADDR16 too large", 102, 0x10, 0x9000, 0, 2, 0, 0, kFit, nullptr},
        {"EMB_NADDR16_LO", 103, 0x1, 0x12345679, 0, 2, 0, 0x5678, 0, nullptr},
        {"EMB_NADDR16_HI", 104, 0x1, 0x12345679, 0, 2, 0, 0x1234, 0, nullptr},
        {"EMB_NADDR16_HA", 105, 0x1, 0x12348001, 0, 2, 0, 0x1235, 0, nullptr},
        {"EMB_SDA2REL", 108, kSda2 + 0x20, 0, SYM_SDA2, 2, 0, 0x20, 0, nullptr},
        {"EMB_SDA2REL outside SDA2", 108, kSda + 0x20, 0, SYM_SDA, 2, 0, 0, kSdaErr,
         "Referenced symbol does not belong to SDA2.\n"},
        {"EMB_SDA21 in SDA", 109, kSda + 0x10, 0, SYM_SDA, 4, 0x80600000, 0x806D0010, 0, nullptr},
        {"EMB_SDA21 in SDA2", 109, kSda2 + 0x20, 0, SYM_SDA2, 4, 0x80600000, 0x80620020, 0, nullptr},
        {"EMB_SDA21 in neither", 109, 0x1000, 0, 0, 4, 0x80600000, 0x80600000, kSdaErr,
         "Referenced symbol does not belong to SDA/SDA2.\n"},
        {"EMB_SDA21 in both", 109, 0x1000, 0, SYM_SDA | SYM_SDA2, 4, 0x80600000, 0x80600000,
         kSdaErr, nullptr},
        {"EMB_SDA21 too far", 109, kSda + 0x10000, 0, SYM_SDA, 4, 0x80600000, 0x80600000, kFit,
         "Relocation offset does not fit in 16 bits.\n"},
        {"EMB_MRKREF", 110, 0x1000, 0, 0, 4, 0x11223344, 0x11223344, 0, nullptr},
        {"EMB_RELSDA", 116, kSda2 + 8, 0, SYM_SDA2, 2, 0, 8, 0, nullptr},
        {"EMB_RELSDA in neither", 116, 0x1000, 0, 0, 2, 0, 0, kSdaErr, nullptr},
        {"unknown", 50, 0x1000, 0, 0, 4, 0x11223344, 0x11223344, kUnknown,
         "Unsupported relocation type 50 in section "},
    };
    table(bind("ppcElfSegReloc"), rows, true);
}

TEST_F(Reloc, SparcEveryType)
{
    std::vector<Row> rows = {
        {"8", 1, 0x1F0, 0xF, 0, 1, 0, 0xFF, 0, nullptr},
        {"16", 2, 0x12340, 5, 0, 2, 0, 0x2345, 0, nullptr},
        {"32", 3, 0x12345670, 8, 0, 4, 0, 0x12345678, 0, nullptr},
        {"DISP8", 4, P + 5, 0, 0, 1, 0, 5, 0, nullptr},
        {"DISP16", 5, P - 2, 0, 0, 2, 0, 0xFFFE, 0, nullptr},
        {"DISP32", 6, P + 0x10000, 0, 0, 4, 0, 0x10000, 0, nullptr},
        {"WDISP30 backwards keeps the call opcode", 7, P - 8, 0, 0, 4, 0x40000000, 0x7FFFFFFE, 0,
         nullptr},
        {"WDISP30", 7, P + 0x100, 0, 0, 4, 0x40000000, 0x40000040, 0, nullptr},
        {"WDISP22", 8, P + 0x40, 0, 0, 4, 0x10800000, 0x10800010, 0, nullptr},
        {"HI22", 9, 0x12345678, 0, 0, 4, 0x03000000, 0x03048D15, 0, nullptr},
        {"22", 10, 0x3FFFFF, 0, 0, 4, 0x03000000, 0x033FFFFF, 0, nullptr},
        {"13 keeps the immediate bit", 11, 0x1234, 0, 0, 4, 0x82106001, 0x82107234, 0, nullptr},
        {"LO10", 12, 0x12345678, 0, 0, 4, 0x82106000, 0x82106278, 0, nullptr},
        {"PC10", 16, P + 0x1234, 0, 0, 4, 0x82106000, 0x82106234, 0, nullptr},
        {"PC22", 17, P + 0x12345400, 0, 0, 4, 0x03000000, 0x03048D15, 0, nullptr},
        {"GLOB_DAT", 20, 0xCAFEBAB0, 0xE, 0, 4, 0, 0xCAFEBABE, 0, nullptr},
        {"UA32", 23, 0x1000, 1, 0, 4, 0, 0x1001, 0, nullptr},
        {"NONE is refused", 0, 0, 0, 0, 4, 0x1234, 0x1234, kUnknown,
         "Unsupported relocation type 0\n"},
        {"13..15 are refused", 14, 0, 0, 0, 4, 0x1234, 0x1234, kUnknown, nullptr},
        {"21 is refused", 21, 0, 0, 0, 4, 0x1234, 0x1234, kUnknown, nullptr},
        {"above 23 is refused", 24, 0, 0, 0, 4, 0x1234, 0x1234, kUnknown, nullptr},
    };
    table(bind("sparcElfSegReloc"), rows, true);
}

TEST_F(Reloc, MipsEveryType)
{
    std::vector<Row> rows = {
        {"NONE", 0, 0x1000, 0, 0, 4, 0x11223344, 0x11223344, 0, nullptr},
        {"16", 1, 0x20, 0, 0, 2, 0x10, 0x30, 0, nullptr},
        {"16 out of range", 1, 0xFFF0, 0, 0, 2, 0x20, 0x10, kRelErr,
         "R_MIPS_16 relocation out of range.\n"},
        {"32", 2, 0x1000, 0, 0, 4, 0x10, 0x1010, 0, nullptr},
        {"26", 4, 0x00400000, 0, 0, 4, 0x0C000004, 0x0C100004, 0, nullptr},
        {"PC16 of -4", 10, P, 0, 0, 4, 0x1000FFFF, 0x1000FFFF, 0, nullptr},
        {"PC16 forwards", 10, P + 0x100, 0, 0, 4, 0x1000FFFF, 0x1000003F, 0, nullptr},
        {"PC16 out of range", 10, P + 0x20004, 0, 0, 4, 0x1000FFFF, 0x1000FFFF, kRelErr,
         "R_MIPS_PC16 relocation out of range.\n"},
        {"REL32", 3, 0, 0, 0, 4, 0x1234, 0x1234, kRelErr,
         "R_MIPS_CALL16, R_MIPS_REL32 and R_MIPS_GOT16 not supported.\n"},
        {"GOT16", 9, 0, 0, 0, 4, 0x1234, 0x1234, kRelErr, nullptr},
        {"CALL16", 11, 0, 0, 0, 4, 0x1234, 0x1234, kRelErr, nullptr},
        {"GPREL16", 7, 0, 0, 0, 4, 0x1234, 0x1234, kRelErr,
         "R_MIPS_GPREL32 .Recompile module with -G 0 flags.\n"},
        {"LITERAL", 8, 0, 0, 0, 4, 0x1234, 0x1234, kRelErr, "Can't relocate R_MIPS_GPREL16"},
        {"GPREL32", 12, 0, 0, 0, 4, 0x1234, 0x1234, kRelErr, nullptr},
        {"unknown", 40, 0, 0, 0, 4, 0x1234, 0x1234, kUnknown, "Unrecognized relocation type 40\n"},
    };
    table(bind("mipsElfSegReloc"), rows, false);
}

TEST_F(Reloc, MipsHighHalfRewrittenOnceFromTheFirstLowHalf)
{
    auto fn = bind("mipsElfSegReloc");
    for (bool big : {true, false}) {
        SCOPED_TRACE(big ? "big-endian" : "little-endian");
        putField(P, 4, 0x3C020000, big);       // lui v0, 0
        putField(P + 4, 4, 0x24420010, big);   // addiu v0, v0, 0x10
        putField(P + 8, 4, 0x8C430020, big);   // lw v1, 0x20(v0)
        Call c;
        c.S = 0x12348000;
        c.rela = false;
        c.big = big;
        EXPECT_EQ(c.run(fn, {{kOff, 5, 0}, {kOff + 4, 6, 0}, {kOff + 8, 6, 0}}), OK);
        EXPECT_EQ(getField(P, 4, big), 0x3C021235u);
        EXPECT_EQ(getField(P + 4, 4, big), 0x24428010u);
        EXPECT_EQ(getField(P + 8, 4, big), 0x8C438020u);
    }
    // A low half without its high half fails, and writes no high half.
    putField(P, 4, 0x3C020000, true);
    putField(P + 4, 4, 0x24420010, true);
    Call c;
    c.S = 0x12348000;
    c.rela = false;
    EXPECT_EQ(c.run(fn, {{kOff + 4, 6, 0}}), ERROR);
    EXPECT_NE(cross::slurp(log).find("R_MIPS_LO16 relocation failed.\n"), std::string::npos);
    EXPECT_EQ(getField(P, 4, true), 0x3C020000u);
}

TEST_F(Reloc, SectionChecks)
{
    struct Case {
        const char *name, *rtn;
        bool rela;
        uint32_t relType, entSize;
        TGT_ADDR_T scnAddr;
        int rc, err;
        const char *message;
    } cases[] = {
        {"PowerPC REL section is skipped", "ppcElfSegReloc", false, 9, 0, kScn, OK, 0,
         "Relocation sections of type 9 are not supported.\n"},
        {"PowerPC entry size", "ppcElfSegReloc", true, 4, 16, kScn, ERROR, kRelErr,
         "Wrong relocation entry size.\n"},
        {"SPARC REL section is skipped", "sparcElfSegReloc", false, 9, 0, kScn, OK, 0,
         "Relocation sections of type 9 are not supported.\n"},
        {"SPARC entry size", "sparcElfSegReloc", true, 4, 8, kScn, ERROR, 0,
         "Wrong relocation entry size.\n"},
        {"MIPS RELA section", "mipsElfSegReloc", true, 4, 0, kScn, ERROR, kRelErr,
         "Relocation sections of type SHT_RELA are not supported.\n"},
        {"MIPS section at address 0 is ignored", "mipsElfSegReloc", true, 4, 0, 0, OK, 0, nullptr},
        {"MIPS entry size", "mipsElfSegReloc", false, 9, 12, kScn, ERROR, kRelErr,
         "Wrong relocation entry size\n"},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.name);
        cross::spit(log, "");
        putField(P, 4, 0x11223344, true);
        Call c;
        c.S = 0x1000;
        c.rela = k.rela;
        c.relType = k.relType;
        c.entSize = k.entSize;
        c.scnAddr = k.scnAddr;
        EXPECT_EQ(c.run(bind(k.rtn), {{kOff, k.rela ? 1u : 2u, 0}}), k.rc);
        EXPECT_EQ(errnoGet(), k.err);
        EXPECT_EQ(getField(P, 4, true), 0x11223344u);   // nothing applied
        if (k.message) {
            EXPECT_NE(cross::slurp(log).find(k.message), std::string::npos) << cross::slurp(log);
        }
    }
}

TEST_F(Reloc, FailingEntryDoesNotStopTheOthers)
{
    struct {
        const char *rtn;
        bool rela;
        uint32_t badType, goodType;
    } cpus[] = {{"ppcElfSegReloc", true, 50, 1}, {"sparcElfSegReloc", true, 30, 3},
                {"mipsElfSegReloc", false, 40, 2}};
    for (auto &k : cpus) {
        SCOPED_TRACE(k.rtn);
        putField(P, 4, 0, true);
        putField(P + 4, 4, 0, true);
        Call c;
        c.S = 0x1234;
        c.rela = k.rela;
        EXPECT_EQ(c.run(bind(k.rtn), {{kOff, k.badType, 0}, {kOff + 4, k.goodType, 0}}), ERROR);
        EXPECT_EQ(getField(P + 4, 4, true), 0x1234u);
    }
}

TEST_F(Reloc, ModuleVerifiersAcceptTheirMachineOnly)
{
    struct {
        const char *rtn;
        uint16_t machine;
    } cpus[] = {{"ppcElfModuleVerify", 20}, {"sparcElfModuleVerify", 2}, {"mipsElfModuleVerify", 8}};
    for (auto &k : cpus) {
        void *rtn = nullptr;
        RELOC_LINK link[1] = {{k.rtn, &rtn}};
        ASSERT_EQ(loadRelocLink(link, 1), OK);
        auto verify = reinterpret_cast<ELF_MODULE_VERIFY_RTN>(rtn);
        int sda = 7;
        for (uint16_t m : {uint16_t(2), uint16_t(8), uint16_t(20), uint16_t(40)}) {
            errnoSet(0);
            int ok = verify(m, 0, &sda);
            EXPECT_EQ(ok, m == k.machine ? 1 : 0) << k.rtn << " " << m;
            if (!ok) {
                EXPECT_EQ(errnoGet(), ZPX_ERR_LOADER_OBJ_MODULE_NOT_APPROPRIATE);
            }
        }
        // The PowerPC verifier says that its modules need no small-data areas.
        EXPECT_EQ(sda, k.machine == 20 ? 0 : 7) << k.rtn;
    }
}

}  // namespace
