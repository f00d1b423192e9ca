// Tables of instruction words against the exact lines the plug-ins must
// print, the line layout shared by all of them, and random words through
// every plug-in with the bytes ending at an unmapped page.
#include <gtest/gtest.h>

#include <random>

#include "dishost.h"

using namespace distest;

namespace {

struct Case {
    const char *plugin;
    Bytes bytes;
    uint32_t address;
    int flag;               // byte-order flag
    const char *expected;   // the instruction field
    int size;               // what the size entry must answer
};

void checkTable(const std::vector<Case> &cases, DIS_ADDR_PRINTER prt = nullptr) {
    for (const Case &c : cases) {
        Result r = run(c.plugin, c.bytes, c.address, c.flag, 1, 1, prt);
        auto f = fields(r.text);
        ASSERT_EQ(f.size(), 3u) << c.plugin << ": [" << r.text << "]";
        EXPECT_EQ(f[2], c.expected) << c.plugin << " hex " << f[1];
        if (c.size) {
            EXPECT_EQ(r.size, c.size) << c.plugin << " " << c.expected;
        }
    }
}

}  // namespace

TEST(DisPpc, WordsFromTheManual) {
    checkTable({
        {"disPpc", be32({0x60000000}), 0, 0, "nop         ", 4},
        {"disPpc", be32({0x60210000}), 0, 0, "ori         r1, r1, 0x0", 4},
        {"disPpc", be32({0x7c0802a6}), 0, 0, "mfspr       r0, LR", 4},
        {"disPpc", be32({0x7c0c4aa6}), 0, 0, "mfspr       r0, 300", 4},   // not in the list
        {"disPpc", be32({0x7c14f3a6}), 0, 0, "mtspr       IMISS, r0", 4}, // 980: first name
        {"disPpc", be32({0x7c000615}), 0, 0, "addo.       r0, r0, r0", 4},
        {"disPpc", be32({0x4bfffffc}), 0x1000, 0, "b           0xffc", 4},
        {"disPpc", be32({0x48000011}), 0x1000, 0, "bl          0x1010", 4},
        {"disPpc", be32({0x4800000b}), 0x1000, 0, "bla         0x8", 4},
        {"disPpc", be32({0x4082fff0}), 0x100, 0, "bc          0x4, 0x2, 0xf0", 4},
        {"disPpc", be32({0x38600005}), 0, 0, "li          r3, 0x5 (5)", 4},
        {"disPpc", be32({0x3c60ffff}), 0, 0, "lis         r3, 0xffff (-1)", 4},
        {"disPpc", be32({0x3863fff0}), 0, 0, "addi        r3, r3, 0xfff0 (-16)", 4},
        {"disPpc", be32({0x9421fff0}), 0, 0, "stwu        r1, 0xfff0(r1)", 4},
        {"disPpc", be32({0x2c030005}), 0, 0, "cmpi        crf0, 0, r3, 0x5 (5)", 4},
        {"disPpc", be32({0x5463103a}), 0, 0, "rlwinm      r3, r3, 0x2, 0, 29", 4},
        {"disPpc", be32({0x4e800020}), 0, 0, "blr         ", 4},
        {"disPpc", be32({0x4c9c0021}), 0, 0, "bclrl       0x4, 0x1c", 4},
        {"disPpc", be32({0x7c6902a6}), 0, 0, "mfspr       r3, CTR", 4},
        {"disPpc", be32({0x7c000386 | (4 << 16) | (4 << 11) | (3 << 21)}), 0, 0, "mtdcr       BR4, r3", 4},
        {"disPpc", be32({0x7c008146}), 0, 0, "wrteei      1", 4},
        {"disPpc", be32({0xfc01102a}), 0, 0, "fadd        fr0, fr1, fr2", 4},
        {"disPpc", be32({0xfc2110fa}), 0, 0, "fmadd       fr1, fr1, fr3, fr2", 4},
        // An opcode with no row, and a row whose reserved bits are set.
        {"disPpc", be32({0x00000000}), 0, 0, ".long       0x00000000", 4},
        {"disPpc", be32({0x7c000001}), 0, 0, ".long       0x7c000001", 4},
    });
}

TEST(DisPpc, SuffixLettersCountTowardsThePadding) {
    EXPECT_EQ(inst("disPpc", be32({0x7c6305d1})), "subfmeo.    r3, r3");
    EXPECT_EQ(inst("disPpc", be32({0xec22183f})), "fnmadds.    fr1, fr2, fr0, fr3");
}

TEST(DisAll, FieldsFollowTheFlags) {
    struct P {
        const char *plugin;
        Bytes bytes;
        const char *hex;
    };
    std::vector<P> ps = {
        {"disPpc", be32({0x60000000}), "60000000"},
    };
    for (const P &p : ps) {
        Result both = run(p.plugin, p.bytes, 0x1234, 0, 1, 1);
        auto f = fields(both.text);
        ASSERT_EQ(f.size(), 3u) << p.plugin << ": " << both.text;
        EXPECT_EQ(f[0], "00001234") << p.plugin;
        EXPECT_EQ(f[1], p.hex) << p.plugin;
        Result none = run(p.plugin, p.bytes, 0x1234, 0, 0, 0);
        EXPECT_EQ(none.text.rfind("{} {} {", 0), 0u) << p.plugin << ": " << none.text;
        EXPECT_EQ(fields(none.text)[2], f[2]) << p.plugin;
    }
}

TEST(DisAll, CallerPrinterGetsAddressOperands) {
    EXPECT_EQ(inst("disPpc", be32({0x4bfffffc}), 0x1000, 0, symPrinter), "b           <sym:ffc>");
    EXPECT_EQ(inst("disPpc", be32({0x48000000}), 0, 0), "b           0");   // "%#x" of 0
}

// Random words never crash a plug-in, never read past the bytes handed in
// (the page after them is unmapped), always give well-formed lines and a
// size the plug-in's rules allow.
TEST(DisAll, RandomWordsStayInBoundsAndWellFormed) {
    struct P {
        const char *plugin;
        std::vector<int> sizes;
    };
    std::vector<P> ps = {
        {"disPpc", {4}},
    };
    std::mt19937 rng(12345);
    for (const P &p : ps) {
        for (int i = 0; i < 20000; i++) {
            Bytes b(32);
            for (auto &x : b) x = (uint8_t)rng();
            for (int flag = 0; flag < 2; flag++) {
                Result r = run(p.plugin, b, rng(), flag, 1, 1, i % 2 ? symPrinter : nullptr);
                ASSERT_LT(r.text.size(), (size_t)DIS_OUT_MIN) << p.plugin;
                ASSERT_EQ(fields(r.text).size(), 3u) << p.plugin << ": [" << r.text << "]";
                ASSERT_NE(std::find(p.sizes.begin(), p.sizes.end(), r.size), p.sizes.end())
                    << p.plugin << " size " << r.size;
            }
        }
    }
}
