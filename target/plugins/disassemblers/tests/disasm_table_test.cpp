// Tables of instruction words against the exact lines the plug-ins must
// print, the line layout shared by all of them, and random words through
// every plug-in with the bytes ending at an unmapped page.
#include <gtest/gtest.h>

#include <dlfcn.h>

#include <random>

#include "celvane/testsupport.h"
#include "dorn.h"

#include "dishost.h"

using namespace distest;

namespace {

// One row of a table: the bytes go to the named plug-in as if they stood at the given address.
// Branch and PC-relative rows depend on that address, so changing it changes the expected text
// too.
struct Case {
    const char *plugin;
    // In memory order, so the helper that builds the row decides how the word is laid out: be32
    // and be16 store the high byte first, le32 and le16 the low byte first. The flag does not
    // reorder these bytes.
    Bytes bytes;
    uint32_t address;
    int flag;               // byte-order flag
    // Compared whole, trailing blanks and tabs included. An instruction without operands still
    // carries its padding, so trimming "nop         " to "nop" makes the row fail.
    const char *expected;   // the instruction field
    // In bytes. Zero switches the size check off for the row.
    int size;               // what the size entry must answer
};

// Runs each row with the address and hex fields switched on and compares the third field with the
// expected text. The fatal assertion returns from this function only, so a malformed line drops
// the remaining rows of the table, while the calling test carries on with whatever follows the
// call.
void checkTable(const std::vector<Case> &cases, DIS_ADDR_PRINTER prt = nullptr) {
    for (const Case &c : cases) {
        Result r = run(c.plugin, c.bytes, c.address, c.flag, 1, 1, prt);
        auto f = fields(r.text);
        // Has to be fatal: f[2] is read just below, and a line with fewer fields would be indexed
        // past its end.
        ASSERT_EQ(f.size(), 3u) << c.plugin << ": [" << r.text << "]";
        EXPECT_EQ(f[2], c.expected) << c.plugin << " hex " << f[1];
        // The print entry and the size entry are separate calls into the plug-in, so a row pins
        // both. Text and size can fail independently.
        if (c.size) {
            EXPECT_EQ(r.size, c.size) << c.plugin << " " << c.expected;
        }
    }
}

}  // namespace

// The rows cover fields that need more than a plain copy. In 0x4bfffffc the displacement is -4, so
// at 0x1000 the target is 0xffc; 0x4800000b has the absolute bit set, so its target is 0x8
// whatever the address. A special register number is stored with its two five-bit halves swapped:
// 0x7c0c4aa6 holds 12 then 9, which gives 9 * 32 + 12 = 300. Signed immediates show the raw
// halfword first and the signed value in parentheses, as in 0xfff0 (-16).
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

// The mnemonic column is 12 wide, and the overflow, single and record letters are part of what is
// padded. "subfmeo." has 8 characters and so gets 4 blanks; padding the bare name first and adding
// the letters afterwards would push the operands to the right.
TEST(DisPpc, SuffixLettersCountTowardsThePadding) {
    EXPECT_EQ(inst("disPpc", be32({0x7c6305d1})), "subfmeo.    r3, r3");
    // The operands do not print in the order of their bit fields: in 0xec22183f the register 3
    // field comes before the register 0 field, yet fr0, the multiplier, prints ahead of fr3, the
    // addend.
    EXPECT_EQ(inst("disPpc", be32({0xec22183f})), "fnmadds.    fr1, fr2, fr0, fr3");
}

// Holds for every plug-in: a line has three brace groups, and switching the address or hex field
// off empties its group but keeps the braces. Callers can therefore split a line the same way
// whatever flags they passed.
TEST(DisAll, FieldsFollowTheFlags) {
    struct P {
        const char *plugin;
        Bytes bytes;
        // The expected hex field. Little-endian words appear as values, not as bytes in memory
        // order, and the 68k plug-in prints separate halfwords, as in "6000 0010".
        const char *hex;
    };
    std::vector<P> ps = {
        {"disPpc", be32({0x60000000}), "60000000"},
        {"disArm", le32({0xe1a00000}), "e1a00000"},
        {"disArmThumb", le16({0x2005}), "2005"},
        {"disMips", be32({0x00851021}), "00851021"},
        {"disSparc", be32({0x01000000}), "01000000"},
        {"disI960", le32({0x59944010}), "59944010"},
        {"dis68k", be16({0x6000, 0x0010}), "6000 0010"},
    };
    // The SPARC plug-in takes its instruction from target memory and also reads the word before
    // it. The block therefore starts at 0x1230, with a zero word there and the nop at 0x1234, the
    // address used in the loop.
    Bytes sparcMem = be32({0, 0x01000000});
    // Zero bytes fill the rest of the block, so reads beyond the instruction still land in
    // readable memory.
    sparcMem.resize(64);
    targetMemory(0x1230, sparcMem);
    for (const P &p : ps) {
        Result both = run(p.plugin, p.bytes, 0x1234, 0, 1, 1);
        auto f = fields(both.text);
        ASSERT_EQ(f.size(), 3u) << p.plugin << ": " << both.text;
        EXPECT_EQ(f[0], "00001234") << p.plugin;
        EXPECT_EQ(f[1], p.hex) << p.plugin;
        Result none = run(p.plugin, p.bytes, 0x1234, 0, 0, 0);
        // A search from the end that may only match at position 0 is a starts-with test, and it
        // does not scan the rest of the line.
        EXPECT_EQ(none.text.rfind("{} {} {", 0), 0u) << p.plugin << ": " << none.text;
        // The instruction text must be the same with and without the other two fields.
        EXPECT_EQ(fields(none.text)[2], f[2]) << p.plugin;
    }
}

// The caller's printer supplies the whole operand, including any prefix: 0x4bfffffc at 0x1000
// branches to 0xffc and shows <sym:ffc>, with no 0x left in front of it.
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
        // The sizes in bytes that the size entry may answer. Thumb needs 4 for a branch-with-link
        // pair, the i960 needs 8 when a displacement word follows, and a 68k instruction takes
        // from one to eleven halfwords.
        std::vector<int> sizes;
    };
    std::vector<P> ps = {
        {"disPpc", {4}},
        {"disArm", {4}},
        {"disArmThumb", {2, 4}},
        {"disMips", {4}},
        {"disSparc", {4}},
        {"disI960", {4, 8}},
        {"dis68k", {2, 4, 6, 8, 10, 12, 14, 16, 18, 20, 22}},
    };
    // A fixed seed makes every run see the same words, so a failure can be repeated. Adding a
    // plug-in or another draw from the generator shifts all the values that come after it.
    std::mt19937 rng(12345);
    for (const P &p : ps) {
        for (int i = 0; i < 20000; i++) {
            // 32 bytes is more than the longest size allowed above, 22, so an instruction with all
            // its extension words fits.
            Bytes b(32);
            for (auto &x : b) x = (uint8_t)rng();
            // Both byte orders are tried on the same bytes, each with a fresh address.
            for (int flag = 0; flag < 2; flag++) {
                // Setting bit 2 keeps the address at 4 or above, so address - 4 below cannot wrap
                // under zero. A draw of 0 becomes 4 and the memory block then starts at 0. The low
                // two bits stay random, so unaligned addresses are tried as well.
                uint32_t address = rng() | 4;
                if (std::string(p.plugin) == "disSparc") {
                    // One word before the instruction plus 48 bytes from the instruction onwards,
                    // 52 in all. The random neighbours also exercise the joining of address halves
                    // across two instructions.
                    Bytes mem(52);
                    for (auto &x : mem) x = (uint8_t)rng();
                    targetMemory(address - 4, mem);
                }
                // Odd rounds print addresses through the test's printer and even rounds through
                // the plug-in's own formatting, so both paths see random operands.
                Result r = run(p.plugin, b, address, flag, 1, 1, i % 2 ? symPrinter : nullptr);
                // Strictly less, because the terminating zero needs the last byte of a buffer of
                // the minimum size.
                ASSERT_LT(r.text.size(), (size_t)DIS_OUT_MIN) << p.plugin;
                // Only a Thumb BL prefix without its second half gives two lines.
                std::string first = r.text, second;
                size_t two = r.text.find("}{");
                // The split falls between the two braces: the first part keeps its closing brace
                // and the second starts with its opening one, so each part can be checked as a
                // complete line. Other plug-ins are not split, so a second line from them is
                // judged as part of the first.
                if (two != std::string::npos && std::string(p.plugin) == "disArmThumb")
                    first = r.text.substr(0, two + 1), second = r.text.substr(two + 1);
                ASSERT_EQ(fields(first).size(), 3u) << p.plugin << ": [" << r.text << "]";
                if (!second.empty()) {
                    ASSERT_EQ(fields(second).size(), 3u) << p.plugin << ": [" << r.text << "]";
                }
                // The size is checked against the list only; which member belongs to which word is
                // left to the tables.
                ASSERT_NE(std::find(p.sizes.begin(), p.sizes.end(), r.size), p.sizes.end())
                    << p.plugin << " size " << r.size;
            }
        }
    }
}

// The pc reads as the instruction's address plus 8, so 0xe59f0008 at 0x1000 loads from 0x1000 + 8
// + 8 = 0x1010, and a branch displacement of -2 words leads back to the branch itself. An
// immediate is an 8-bit value rotated right by twice its 4-bit count: 0x4ff is 0xff rotated by 8,
// or 0xff000000. A zero shift count means 32 for LSR and RRX for ROR. Register lists join longer
// runs with a dash but write a pair as r5,r6. The "; (?)" mark follows instructions that decode
// although bits expected to be zero are set.
TEST(DisArm, WordsFromTheManual) {
    checkTable({
        {"disArm", le32({0xe1a00000}), 0, 0, "NOP      ", 4},
        {"disArm", le32({0xe1a00001}), 0, 0, "MOV      r0,r1", 4},
        {"disArm", le32({0xe92d006f}), 0, 0, "STMDB    r13!,{r0-r3,r5,r6}", 4},
        {"disArm", le32({0xe59f0008}), 0x1000, 0, "LDR      r0,0x1010", 4},
        {"disArm", le32({0xe5910008}), 0x1000, 0, "LDR      r0,[r1,#8]", 4},
        {"disArm", le32({0xe511000c}), 0, 0, "LDR      r0,[r1,#-0xc]", 4},
        {"disArm", le32({0xe4910004}), 0, 0, "LDR      r0,[r1],#4", 4},
        {"disArm", le32({0xe7b10102}), 0, 0, "LDR      r0,[r1,r2,LSL #2]!", 4},
        {"disArm", le32({0xe6310002}), 0, 0, "LDRT     r0,[r1],-r2", 4},
        {"disArm", le32({0xe6100010}), 0, 0, "Undefined Instruction", 4},
        {"disArm", le32({0xea000000}), 0x1000, 0, "B        0x1008", 4},
        {"disArm", le32({0x0bfffffe}), 0x1000, 0, "BLEQ     0x1000", 4},
        {"disArm", le32({0xe0110392}), 0, 0, "MULS     r1,r2,r3", 4},
        {"disArm", le32({0xe0214392}), 0, 0, "MLA      r1,r2,r3,r4", 4},
        {"disArm", le32({0xe0c21397}), 0, 0, "SMULL    r1,r2,r7,r3", 4},
        {"disArm", le32({0xe1020091}), 0, 0, "SWP      r0,r1,[r2]", 4},
        {"disArm", le32({0xe1d400f4}), 0, 0, "LDRSH    r0,[r4,#4]", 4},
        {"disArm", le32({0x11c100b2}), 0, 0, "STRNEH   r0,[r1,#2]", 4},
        {"disArm", le32({0xe12fff1e}), 0, 0, "BX       r14", 4},
        {"disArm", le32({0xe10f0000}), 0, 0, "MRS      r0,cpsr", 4},
        {"disArm", le32({0xe129f000}), 0, 0, "MSR      cpsr_all,r0", 4},
        {"disArm", le32({0xe10f0001}), 0, 0, "MRS      r0,cpsr ; (?)", 4},
        {"disArm", le32({0xe3500006}), 0, 0, "CMP      r0,#6", 4},
        {"disArm", le32({0xe35f0006}), 0, 0, "CMP      pc,#6", 4},
        {"disArm", le32({0xe3a004ff}), 0, 0, "MOV      r0,#0xff000000", 4},
        {"disArm", le32({0xe1b00062}), 0, 0, "MOVS     r0,r2,RRX", 4},
        {"disArm", le32({0xe1a00022}), 0, 0, "MOV      r0,r2,LSR #32", 4},
        {"disArm", le32({0xe1a00312}), 0, 0, "MOV      r0,r2,LSL r3", 4},
        {"disArm", le32({0xe28f0008}), 0x1000, 0, "ADD      r0,pc,0x1010", 4},
        {"disArm", le32({0xe24f0008}), 0x1000, 0, "SUB      r0,pc,0x1000", 4},
        {"disArm", le32({0xef123456}), 0, 0, "SWI      0x123456", 4},
        {"disArm", le32({0xe8bd81f0}), 0, 0, "LDMIA    r13!,{r4-r8,pc}", 4},
        {"disArm", le32({0xe8d00003}), 0, 0, "LDMIA    r0,{r0,r1}^", 4},
        {"disArm", le32({0xee000101}), 0, 0, "ADFS     f0,f0,f1", 4},
        {"disArm", le32({0xee00818e}), 0, 0, "MVFD     f0,#0.5", 4},
        {"disArm", le32({0xee018100}), 0, 0, "MVFS     f0,f0 ; (?)", 4},
        {"disArm", le32({0xee90f110}), 0, 0, "CMF      f0,f0", 4},
        {"disArm", le32({0xee001110}), 0, 0, "FLTS     f0,r1", 4},
        {"disArm", le32({0xed910100}), 0, 0, "LDFS     f0,[r1,#0]", 4},
        {"disArm", le32({0xed9f8102}), 0x1000, 0, "LDFD     f0,0x1010", 4},
        {"disArm", le32({0xed912200}), 0, 0, "LFM      f2,4,[r1,#0]", 4},
        {"disArm", le32({0xee110f10}), 0, 0, "MRC      p15,0x0,r0,c1,c0,#0", 4},
        {"disArm", le32({0xee012345}), 0, 0, "CDP      p3,0x0,c2,c1,c5,#2", 4},
        {"disArm", le32({0xed812300}), 0, 0, "STC      p3,c2,[r1,#0]", 4},
        // Read least significant byte first whatever the byte-order flag.
        {"disArm", le32({0xe1a00001}), 0, 1, "MOV      r0,r1", 4},
    });
}

// The ARM print entry adds to whatever string is in the buffer. The caller must therefore start
// with a terminated string, and needs room for every line it collects, hence the doubled size
// here.
TEST(DisArm, AppendsToTheCallersText) {
    char out[DIS_OUT_MIN * 2] = "";
    const Plugin &p = plugin("disArm");
    // 0xe1a00000 with its low byte first. The array is 32 bytes long although the instruction
    // takes only four.
    uint8_t w[32] = {0x00, 0x00, 0xa0, 0xe1};
    // The return value counts instruction words, not bytes or characters.
    ASSERT_EQ(p.get(w, 0, 0, nullptr, out, 0, 0), 1);
    ASSERT_EQ(p.get(w, 0, 4, nullptr, out, 1, 1), 1);
    EXPECT_STREQ(out, "{} {} {NOP      }{00000004} {e1a00000} {NOP      }");
}

// The pc reads as the address plus 4, and loads and ADR round it down to a word first: 0x4802 at
// 0x1002 gives 0x1004 + 2 * 4 = 0x100c, where the unrounded pc would give 0x100e. The
// branch-with-link pair splits its offset: 0xf7ff contributes -0x1000 and 0xfffe adds 0xffc, so -4
// from 0x1004 leads to 0x1000. When source and destination are the same register the short form is
// printed, as in LSL r0,#2, and adding zero prints as MOV.
TEST(DisThumb, HalfwordsFromTheManual) {
    checkTable({
        {"disArmThumb", le16({0x0088}), 0, 0, "LSL      r0,r1,#2", 2},
        {"disArmThumb", le16({0x0080}), 0, 0, "LSL      r0,#2", 2},
        {"disArmThumb", le16({0x1008}), 0, 0, "ASR      r0,r1,#0x20", 2},   // 0 encodes 32
        {"disArmThumb", le16({0x1888}), 0, 0, "ADD      r0,r1,r2", 2},
        {"disArmThumb", le16({0x1c08}), 0, 0, "MOV      r0,r1", 2},
        {"disArmThumb", le16({0x1e40}), 0, 0, "SUB      r0,#1", 2},
        {"disArmThumb", le16({0x2005}), 0, 0, "MOV      r0,#5", 2},
        {"disArmThumb", le16({0x2a20}), 0, 0, "CMP      r2,#0x20", 2},
        {"disArmThumb", le16({0x4048}), 0, 0, "EOR      r0,r1", 2},
        {"disArmThumb", le16({0x4448}), 0, 0, "ADD      r0,r9", 2},
        {"disArmThumb", le16({0x4408}), 0, 0, "Undefined", 2},
        {"disArmThumb", le16({0x4770}), 0, 0, "BX       r14", 2},
        {"disArmThumb", le16({0x47f0}), 0, 0, "Undefined", 2},
        {"disArmThumb", le16({0x4802}), 0x1002, 0, "LDR      r0,0x100c", 2},
        {"disArmThumb", le16({0x5888}), 0, 0, "LDR      r0,[r1,r2]", 2},
        {"disArmThumb", le16({0x5e88}), 0, 0, "LDSH     r0,[r1,r2]", 2},
        {"disArmThumb", le16({0x6848}), 0, 0, "LDR      r0,[r1,#4]", 2},
        {"disArmThumb", le16({0x8848}), 0, 0, "LDRH     r0,[r1,#2]", 2},
        {"disArmThumb", le16({0x7848}), 0, 0, "LDRB     r0,[r1,#1]", 2},
        {"disArmThumb", le16({0x9001}), 0, 0, "STR      r0,[r13,#4]", 2},
        {"disArmThumb", le16({0xa001}), 0x1002, 0, "ADR      r0,0x1008", 2},
        {"disArmThumb", le16({0xa901}), 0, 0, "ADD      r1,r13,#4", 2},
        {"disArmThumb", le16({0xb082}), 0, 0, "SUB      r13,#8", 2},
        {"disArmThumb", le16({0xb5f0}), 0, 0, "PUSH     {r4-r7,r14}", 2},
        {"disArmThumb", le16({0xbd03}), 0, 0, "POP      {r0,r1,pc}", 2},
        {"disArmThumb", le16({0xbe00}), 0, 0, "Undefined", 2},
        {"disArmThumb", le16({0xc803}), 0, 0, "LDMIA    r0!,{r0,r1}", 2},
        {"disArmThumb", le16({0xdf10}), 0, 0, "SWI      0x10", 2},
        {"disArmThumb", le16({0xd0fe}), 0x1000, 0, "BEQ      0x1000", 2},
        {"disArmThumb", le16({0xe7fe}), 0x1000, 0, "B        0x1000", 2},
        {"disArmThumb", le16({0xe800}), 0, 0, "Undefined", 2},
        {"disArmThumb", le16({0xf800}), 0, 0, "second half of BL instruction", 2},
        {"disArmThumb", le16({0xf7ff, 0xfffe}), 0x1000, 0, "BL       0x1000", 4},
        {"disArmThumb", le16({0xf000, 0xf802}), 0x1000, 0, "BL       0x1008", 4},
    });
}

// A prefix that is not followed by its second half is printed as a line of its own, and the next
// halfword is decoded into a second line at address + 2, with no separator between the two.
TEST(DisThumb, BrokenBranchWithLinkGivesTwoLines) {
    Result r = run("disArmThumb", le16({0xf000, 0x2005}), 0x1000, 0, 1, 1);
    EXPECT_EQ(r.text, "{00001000} {f000} {first half of BL instruction}"
                      "{00001002} {2005} {MOV      r0,#5}");
    // The return value covers the prefix alone, in halfwords, even though the text describes two.
    // The size entry answers 4 for the same bytes, so the two numbers cannot be converted into
    // each other in this case.
    EXPECT_EQ(r.ret, 1);
    EXPECT_EQ(r.size, 4);
    // Two prefixes in a row: the nested line is not expanded again.
    r = run("disArmThumb", le16({0xf000, 0xf000, 0x2005}), 0x1000, 0, 0, 0);
    // The second line stops at the second prefix, so 0x2005 never appears. The output is bounded
    // at two lines however many prefixes follow one another.
    EXPECT_EQ(r.text, "{} {} {first half of BL instruction}{} {} {first half of BL instruction}");
    // A complete pair: one line, second halfword first in the hex field.
    r = run("disArmThumb", le16({0xf000, 0xf802}), 0x1000, 0, 1, 1);
    EXPECT_EQ(r.text, "{00001000} {f802f000} {BL       0x1008}");
    // Counted in halfwords: the pair takes two.
    EXPECT_EQ(r.ret, 2);
}

// Mnemonics are padded to 8 columns and followed by a tab, even when no operand comes after.
// Branches count words from the next instruction: 0x1000ffff at 0x1000 is 0x1004 - 4 = 0x1000. A
// jump takes its top four bits from the address, so field 0x100 at 0x80001000 gives 0x80000400.
// Simpler names replace forms that use the zero register, such as move, negu, not, li and beqz.
// For break, the first number is the upper ten bits of the code and the parentheses hold all
// twenty: 0x3ff out of 0xffc01.
TEST(DisMips, WordsFromTheManual) {
    checkTable({
        {"disMips", be32({0x00000000}), 0, 0, "nop     \t", 4},
        {"disMips", be32({0x00851021}), 0, 0, "addu    \tv0,a0,a1", 4},
        {"disMips", be32({0x00801021}), 0, 0, "move    \tv0,a0", 4},
        {"disMips", be32({0x00041023}), 0, 0, "negu    \tv0,a0", 4},
        {"disMips", be32({0x00801027}), 0, 0, "not     \tv0,a0", 4},
        {"disMips", be32({0x03e00008}), 0, 0, "jr      \tra", 4},
        {"disMips", be32({0x0320f809}), 0, 0, "jalr    \tt9", 4},
        {"disMips", be32({0x03201009}), 0, 0, "jalr    \tv0,t9", 4},
        {"disMips", be32({0x2402fff0}), 0, 0, "li      \tv0,-16", 4},
        {"disMips", be32({0x3c041234}), 0, 0, "lui     \ta0,0x1234", 4},
        {"disMips", be32({0x3402ffff}), 0, 0, "liu     \tv0,0xffff", 4},
        {"disMips", be32({0x8fbf0014}), 0, 0, "lw      \tra,20(sp)", 4},
        {"disMips", be32({0x8fbfffec}), 0, 0, "lw      \tra,-20(sp)", 4},
        {"disMips", be32({0x00041080}), 0, 0, "sll     \tv0,a0,2", 4},
        {"disMips", be32({0x1000ffff}), 0x1000, 0, "b       \t0x1000", 4},
        {"disMips", be32({0x10800003}), 0x1000, 0, "beqz    \ta0,0x1010", 4},
        {"disMips", be32({0x10850003}), 0x1000, 0, "beq     \ta0,a1,0x1010", 4},
        {"disMips", be32({0x04110003}), 0x1000, 0, "bal     \t0x1010", 4},
        {"disMips", be32({0x0c000100}), 0x80001000, 0, "jal     \t0x80000400", 4},
        {"disMips", be32({0x46020800}), 0, 0, "add.s   \t$f0,$f1,$f2", 4},
        {"disMips", be32({0x46000821}), 0, 0, "cvt.d.s \t$f0,$f1", 4},
        {"disMips", be32({0x46200821}), 0, 0, "c1      \t0x200821", 4},   // cvt.d.d
        {"disMips", be32({0x46800820}), 0, 0, "cvt.s.w \t$f0,$f1", 4},
        {"disMips", be32({0x4622003c}), 0, 0, "c.lt.d  \t$f0,$f2", 4},
        {"disMips", be32({0x40026000}), 0, 0, "mfc0    \tv0,sr", 4},
        {"disMips", be32({0x4442f800}), 0, 0, "cfc1    \tv0,fsr", 4},
        {"disMips", be32({0x44420000}), 0, 0, "cfc1    \tv0,feir", 4},
        {"disMips", be32({0x42000018}), 0, 0, "eret    \t", 4},
        {"disMips", be32({0x0000000c}), 0, 0, "syscall \t0", 4},
        {"disMips", be32({0x03ff004d}), 0, 0, "break   \t0x3ff(0xffc01)", 4},
        {"disMips", be32({0xbc950010}), 0, 0, "cache   \t21,16(a0)", 4},
        {"disMips", be32({0xc4a20008}), 0, 0, "lwc1    \t$f2,8(a1)", 4},
        {"disMips", be32({0x00000028}), 0, 0, "reserved\t", 4},
        {"disMips", be32({0x7c000000}), 0, 0, "reserved\t", 4},
        // Reserved fields set: no row.
        {"disMips", be32({0x00200002}), 0, 0, ".word   0x200002", 4},
        {"disMips", be32({0x00000001}), 0, 0, "reserved\t", 4},
    });
}

// The same word, 0x03e00008, is given in both byte layouts and must decode alike. Unlike the ARM
// plug-in, which ignores the flag, this one depends on it.
TEST(DisMips, FollowsTheTargetByteOrder) {
    // A little-endian target (flag 1) and a big-endian one (flag 0).
    EXPECT_EQ(inst("disMips", {0x08, 0x00, 0xe0, 0x03}, 0, 1), "jr      \tra");
    EXPECT_EQ(inst("disMips", {0x03, 0xe0, 0x00, 0x08}, 0, 0), "jr      \tra");
    Result r = run("disMips", {0x08, 0x00, 0xe0, 0x03}, 0, 1, 0, 1);
    // The hex field holds the word's value after reordering, not the bytes as they lie in memory,
    // which would read 0800e003.
    EXPECT_EQ(fields(r.text)[1], "03e00008");
}

namespace {

// The SPARC plug-in reads target memory itself: place the words there, the
// instruction to print second (after its previous word).
std::string sparc(std::initializer_list<uint32_t> words, uint32_t address = 0x1004,
                  DIS_ADDR_PRINTER prt = nullptr) {
    // The first word is placed at address - 4 and the second at address itself, so the list needs
    // at least two words for the instruction to come from the caller.
    Bytes mem = be32(words);
    // The 48 zero bytes keep reads past the listed words inside readable memory. A list without a
    // next word is then followed by zeros.
    mem.resize(mem.size() + 48, 0);
    targetMemory(address - 4, mem);
    // The bytes handed to the plug-in are all 0xff on purpose. If it decoded these instead of
    // target memory, the expected texts would not match.
    return inst("disSparc", Bytes(32, 0xff), address, 0, prt);
}

}  // namespace

// A sethi and its neighbour are joined into one address when they use the same register: 0x10
// shifted left by 10 is 0x4000, and the 4 from the following or makes both lines show 0x4004.
// Without a matching partner the sethi prints its own half, 0x4000. Branches count words from the
// instruction itself, so 3 at 0x1004 gives 0x1010. Small immediates up to 9 print bare and 10
// prints as 0xa, while an operand that is %g0 is dropped or turns the instruction into clr, mov,
// cmp or tst.
TEST(DisSparc, WordsFromTheManual) {
    struct C {
        // The list only refers to an array, which lives as long as the cases table it initializes.
        // A copy kept beyond the table would dangle.
        std::initializer_list<uint32_t> words;   // previous word, instruction, next word
        const char *expected;
    };
    const C cases[] = {
        {{0, 0x01000000, 0}, "nop     "},
        {{0, 0x03000010, 0x82106004}, "sethi   %hi (_0x00004004), %g1"},
        {{0x03000010, 0x82106004, 0}, "or      %g1, %lo (_0x00004004), %g1"},
        {{0, 0x03000010, 0x82004002}, "sethi   %hi (_0x00004000), %g1"},   // next has no immediate
        // A neighbour on another register is no half of the address.
        {{0, 0x03000010, 0x8410a004}, "sethi   %hi (_0x00004000), %g1"},
        {{0x03000010, 0xd207bff8, 0}, "ld      [%fp - _0x00000008], %o1"},
        {{0x03000010, 0xd2006010, 0}, "ld      [%g1 + %lo (_0x00004010)], %o1"},
        {{0, 0x81c7e008, 0}, "ret     "},
        {{0, 0x81c3e008, 0}, "retl    "},
        {{0, 0x9fc04000, 0}, "call    %g1"},
        {{0, 0xd2022010, 0}, "ld      [%o0 + _0x00000010], %o1"},
        {{0, 0xd2023ff0, 0}, "ld      [%o0 - _0x00000010], %o1"},
        {{0, 0xd2020000, 0}, "ld      [%o0], %o1"},
        {{0, 0xd2020009, 0}, "ld      [%o0 + %o1], %o1"},
        {{0, 0xd2002010, 0}, "ld      [_0x00000010], %o1"},
        {{0, 0xd2220000, 0}, "st      %o1, [%o0]"},
        {{0, 0xc0220000, 0}, "clr     [%o0]"},
        {{0, 0x90102005, 0}, "mov     5, %o0"},
        {{0, 0x90100009, 0}, "mov     %o1, %o0"},
        {{0, 0x90100000, 0}, "clr     %o0"},
        {{0, 0x90022001, 0}, "add     %o0, 1, %o0"},
        {{0, 0x9002200a, 0}, "add     %o0, 0xa, %o0"},
        {{0, 0x90023fff, 0}, "add     %o0, 0xffffffff, %o0"},
        {{0, 0x90020000, 0}, "add     %o0, %o0"},
        {{0, 0x80a22005, 0}, "cmp     %o0, 5"},
        {{0, 0x80a20009, 0}, "cmp     %o0, %o1"},
        {{0, 0x80920000, 0}, "tst     %o0"},
        {{0, 0x90200008, 0}, "neg     %o0"},
        {{0, 0x903a0000, 0}, "not     %o0"},
        {{0, 0x903a0000 | 9 << 25, 0}, "not     %o0, %o1"},
        {{0, 0x913a2002, 0}, "sra     %o0, 2, %o0"},
        {{0, 0x9de3bfa0, 0}, "save    %sp, 0xffffffa0, %sp"},
        {{0, 0x93143a5b, 0}, "taddcctv %l0, 0xfffffa5b, %o1"},
        {{0, 0x81e80000, 0}, "restore "},
        {{0, 0x91d02008, 0}, "ta      0x08"},
        {{0, 0x93480000, 0}, "rd      %psr, %o1"},
        {{0, 0x81882000, 0}, "mov     0, %psr"},
        {{0, 0x91a00522, 0}, "fsqrts  %f2, %f8"},
        {{0, 0x91a0084a, 0}, "faddd   %f0, %f10, %f8"},
        {{0, 0x81a80a22, 0}, "fcmps   %f0, %f2"},
        {{0, 0xc1022008, 0}, "ld      [ %o0 + _0x00000008], %f0"},
        {{0, 0xc1222008, 0}, "st      %f0, [%o0 + _0x00000008 ]"},
        {{0, 0xd2820020, 0}, "lda     [%o0] 0x001, %o1"},
        {{0, 0x00000000, 0}, "unimp   "},
        {{0, 0x00000123, 0}, "unimp   0x123"},
        {{0, 0x12800003, 0}, "bne     _0x00001010"},
        {{0, 0x32800003, 0}, "bne,a   _0x00001010"},
        {{0, 0x10800000, 0}, "b       _0x00001004"},
        {{0, 0x40000004, 0}, "call    _0x00001014"},
        {{0, 0xc1f00000, 0}, ".word   0xc1f00000"},
    };
    // On failure the message names the second word, the instruction under test, in hex.
    for (const C &c : cases) EXPECT_EQ(sparc(c.words), c.expected) << std::hex << *(c.words.begin() + 1);
    // The printer replaces the underscore and the eight digits together. The target is 0x1004 + 4
    // * 4 = 0x1014.
    EXPECT_EQ(sparc({0, 0x40000004, 0}, 0x1004, symPrinter), "call    <sym:1014>");
}

// The instruction at 0x2000 is itself readable; only its predecessor is not. The call must still
// fail as a whole, leaving the buffer as it was and the reason in errno. One word later the
// predecessor lies inside the block and the same call succeeds.
TEST(DisSparc, UnreadableTargetMemoryFails) {
    const Plugin &p = plugin("disSparc");
    targetMemory(0x2000, Bytes(64, 0));
    uint8_t bytes[32] = {};
    char out[DIS_OUT_MIN] = "untouched";
    // Cleared first, so that a value left by an earlier call cannot satisfy the check below.
    errno = 0;
    // The previous word (0x1ffc) is outside the readable memory.
    EXPECT_EQ(p.get(bytes, 0, 0x2000, nullptr, out, 1, 1), -1);
    EXPECT_EQ(errno, DIS_ERR_MEM_ACCESS);
    EXPECT_STREQ(out, "untouched");
    EXPECT_EQ(p.get(bytes, 0, 0x2004, nullptr, out, 1, 1), 1);
    // The earlier "untouched" is gone: this print entry writes from the start of the buffer, where
    // the ARM one appends. Code collecting several lines cannot treat the two alike.
    EXPECT_STREQ(out, "{00002004} {00000000} {unimp   }");
    // The size entry gets no address, so it does not depend on target memory being readable.
    EXPECT_EQ(p.size(bytes, 0), 4);
}

// Branch displacements count from the instruction itself: 0x08fffff0 at 0x1000 gives 0xff0. The
// low bits are not part of the displacement; bit 1 selects .f instead of .t, so 0x1200000a still
// goes 8 bytes on. The IP-relative form adds 8 more, for the two words it occupies: 0x1000 + 0x100
// + 8 = 0x1108. An index is shown with its scale, as in [g1*4], and a scale of 1 is left out.
// Words that do not decode print as .word, and the size of 4 or 8 still follows the addressing
// mode.
TEST(DisI960, WordsFromTheManual) {
    checkTable({
        {"disI960", le32({0x00000000}), 0, 0, ".word     0x00000000", 4},
        {"disI960", le32({0x0a000000}), 0x1000, 0, "ret       ", 4},
        {"disI960", le32({0x08000010}), 0x1000, 0, "b         0x00001010", 4},
        {"disI960", le32({0x08fffff0}), 0x1000, 0, "b         0x00000ff0", 4},
        {"disI960", le32({0x10000008}), 0x1000, 0, "bno       0x00001008", 4},
        {"disI960", le32({0x12000008}), 0x1000, 0, "be.t      0x00001008", 4},
        {"disI960", le32({0x1200000a}), 0x1000, 0, "be.f      0x00001008", 4},
        {"disI960", le32({0x09000001}), 0x1000, 0, ".word     0x09000001", 4},
        {"disI960", le32({0x1a000000}), 0, 0, "faulte.t  ", 4},
        {"disI960", le32({0x22200000}), 0, 0, "teste.t   r4", 4},
        {"disI960", le32({0x32844010}), 0x1000, 0, "cmpobe.t  g0, g1, 0x00001010", 4},
        {"disI960", le32({0x32846010}), 0x1000, 0, "cmpobe.t  0x10, g1, 0x00001010", 4},
        {"disI960", le32({0x2f000000}), 0, 0, ".word     0x2f000000", 4},
        {"disI960", le32({0x59944010}), 0, 0, "addo      g0, g1, g2", 4},
        {"disI960", le32({0x5c200e05}), 0, 0, "mov       5, r4", 4},
        {"disI960", le32({0x5c200625}), 0, 0, "mov       sf5, r4", 4},
        {"disI960", le32({0x5ca02e05}), 0, 0, "mov       5, sf20", 4},
        {"disI960", le32({0x78096f90}), 0, 0, "addr      0.0, r5, fp1", 4},
        {"disI960", le32({0x78096f94}), 0, 0, "addr      ???, r5, fp1", 4},
        {"disI960", le32({0x58000280}), 0, 0, ".word     0x58000280", 4},
        {"disI960", le32({0x46000000}), 0, 0, ".word     0x46000000", 4},
        {"disI960", le32({0x66003010}), 0, 0, "calls     g0", 4},
        {"disI960", le32({0x66003580}), 0, 0, "mark      ", 4},
        {"disI960", le32({0x9087e010}), 0, 0, "ld        0x10(fp), g0", 4},
        {"disI960", le32({0x90800010}), 0, 0, "ld        0x10, g0", 4},
        {"disI960", le32({0x9287e010}), 0, 0, "st        g0, 0x10(fp)", 4},
        {"disI960", le32({0x8407e020}), 0, 0, "bx        0x20(fp)", 4},
        {"disI960", le32({0x90803000, 0x12345678}), 0, 0, "ld        0x12345678, g0", 8},
        {"disI960", le32({0x8c801400, 0x100}), 0x1000, 0, "lda       0x00001108, g0", 8},
        {"disI960", le32({0x9087dd11}), 0, 0, "ld        (fp)[g1*4], g0", 4},
        {"disI960", le32({0x9087dc11}), 0, 0, "ld        (fp)[g1], g0", 4},
        {"disI960", le32({0x9087d011}), 0, 0, "ld        (fp), g0", 4},
        {"disI960", le32({0x9287fd11, 0x40}), 0, 0, "st        g0, 0x00000040(fp)[g1*4]", 8},
        {"disI960", le32({0x90801e80}), 0, 0, ".word     0x90801e80", 4},
        // Invalid, but the displacement word still belongs to it.
        {"disI960", le32({0x90803060, 0}), 0, 0, ".word     0x90803060", 8},
        {"disI960", le32({0x81000000}), 0, 0, ".word     0x81000000", 4},
        // A byte that carries a register-instruction name prints as memory,
        // with the operands its low four bits choose.
        {"disI960", le32({0xb487e010}), 0, 0, "addi      0x10(fp)", 4},
        {"disI960", le32({0xb387e010}), 0, 0, "addo      ", 4},
    });
    EXPECT_EQ(inst("disI960", le32({0x08000010}), 0x1000, 0, symPrinter), "b         <sym:1010>");
}

// The two entries count differently for the same instruction: the print entry returns 2 words, the
// size entry 8 bytes. The displacement appears in the hex field only when that field is switched
// on, but the operand always uses it.
TEST(DisI960, DisplacementWordInTheHexField) {
    Result r = run("disI960", le32({0x90803000, 0x12345678}), 0x2000, 0, 1, 1);
    EXPECT_EQ(r.text, "{00002000} {90803000 12345678} {ld        0x12345678, g0}");
    EXPECT_EQ(r.ret, 2);
    EXPECT_EQ(r.size, 8);
    r = run("disI960", le32({0x90803000, 0x12345678}), 0x2000, 0, 0, 0);
    EXPECT_EQ(r.text, "{} {} {ld        0x12345678, g0}");
}

// These routines are called directly, without the print entry, so their names and signatures are
// part of what the library exports. The casts below must agree with the library's own definitions,
// since looking up a symbol by name checks no types.
TEST(DisI960, ExportedDecodingRoutines) {
    std::string path = celvane::test::buildBase() + "/host/lib/disassembler/disI960.so";
    // The library is opened by its path in the build tree. Local binding keeps its symbols from
    // resolving references in libraries loaded later.
    void *h = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    ASSERT_TRUE(h) << dlerror();
    auto displace = (int32_t(*)(const uint32_t *))dlsym(h, "dsmCTRLInstrDisplaceGet");
    auto call = (int (*)(const unsigned char *))dlsym(h, "dsmFuncCallCheck");
    auto mem = (int (*)(const unsigned char *))dlsym(h, "dsmMemInstrCheck");
    auto opcode = (int (*)(const unsigned char *))dlsym(h, "dsmInstrOPCodeGet");
    auto ref = (uint32_t(*)(const uint32_t *, const uint32_t *))dlsym(h, "dsmMEMInstrRefAddrGet");
    // All five are checked before the first call; a missing symbol would otherwise be called
    // through a null pointer.
    ASSERT_TRUE(displace && call && mem && opcode && ref);
    uint32_t w = 0x08fffff0;
    // The 24-bit displacement is sign-extended: 0xfffff0 becomes -16, not 16777200.
    EXPECT_EQ(displace(&w), -16);
    w = 0x08000010;
    EXPECT_EQ(displace(&w), 16);
    // All 256 values are tried, so both checks are pinned for bytes that are not valid opcodes
    // too. They receive a pointer to a single byte and have nothing behind it to read.
    for (unsigned b = 0; b < 256; b++) {
        unsigned char c = (unsigned char)b;
        // Branch-and-link opcodes, 0x0b and 0x85, count as calls as well. The byte alone decides:
        // 0x66 is shared by calls and mark, so both answer 1.
        bool calls = b == 0x66 || b == 0x09 || b == 0x0b || b == 0x85 || b == 0x86;
        EXPECT_EQ(call(&c), calls ? 1 : 0) << b;
        EXPECT_EQ(mem(&c), b >= 0x80 ? 1 : 0) << b;
    }
    EXPECT_EQ(opcode(le32({0x08000010}).data()), 0x08);
    EXPECT_EQ(opcode(le32({0x9087e010}).data()), 0x90);
    // Register instructions need more than the top byte: bits 7 to 10 are appended as a fourth
    // digit group, here 0x59 and 0, giving 0x590. The other formats return the byte alone.
    EXPECT_EQ(opcode(le32({0x59944010}).data()), 0x590);
    // Zero stands for a word that matches no instruction, which holds for 0x46000000 as well as
    // for an empty word.
    EXPECT_EQ(opcode(le32({0x00000000}).data()), 0);
    EXPECT_EQ(opcode(le32({0x46000000}).data()), 0);
    // Indexed by the register numbers in the instruction: r0 to r15 come first and g0 to g15
    // follow, so g1 is 17 and fp is 31.
    uint32_t regs[32] = {};
    regs[31] = 0x1000;   // fp
    regs[17] = 3;        // g1
    uint32_t mema[] = {0x9087e010};
    EXPECT_EQ(ref(mema, regs), 0x1010u);
    uint32_t index[] = {0x9087dd11};
    // Base plus scaled index: 0x1000 + 3 * 4 = 0x100c.
    EXPECT_EQ(ref(index, regs), 0x100cu);
    uint32_t abs[] = {0x90803000, 0x12345678};
    // An absolute address uses no register at all, so the second word comes back unchanged.
    EXPECT_EQ(ref(abs, regs), 0x12345678u);
    uint32_t full[] = {0x9287fd11, 0x40};
    // All three parts together: 0x40 + 0x1000 + 3 * 4 = 0x104c.
    EXPECT_EQ(ref(full, regs), 0x104cu);
    uint32_t bad[] = {0x90801800};   // mode 6
    // All ones reports an addressing mode that does not exist. It is also a possible 32-bit value,
    // so a caller has to reserve it.
    EXPECT_EQ(ref(bad, regs), 0xffffffffu);
    dlclose(h);
}

// Branches count from the address plus 2: 0x6010 at 0x1000 goes to 0x1002 + 0x10 = 0x1012, and the
// 16-bit and 32-bit forms use the same base. A register mask is reversed for predecrement, so
// 0x3c38 with -(A7) and 0x1c3c with (A7)+ both name D2-D5/A2-A4. A quick count of 0 means 8. With
// two extended operands the source's words come first, as in 0x33e9. DIVUL is printed when
// quotient and remainder use different registers, DIVU when they are the same.
TEST(Dis68k, WordsFromTheManual) {
    checkTable({
        {"dis68k", be16({0x4e71}), 0, 0, "NOP         ", 2},
        {"dis68k", be16({0x6000, 0x0010}), 0x1000, 0, "BRA         0x1012", 4},
        {"dis68k", be16({0x6010}), 0x1000, 0, "BRA         0x1012", 2},
        {"dis68k", be16({0x60ff, 0x0000, 0x0100}), 0x1000, 0, "BRA         0x1102", 6},
        {"dis68k", be16({0x66fe}), 0x1000, 0, "BNE         0x1000", 2},
        {"dis68k", be16({0x48e7, 0x3c38}), 0, 0, "MOVEM .L    D2-D5/A2-A4,-(A7)", 4},
        {"dis68k", be16({0x4cdf, 0x1c3c}), 0, 0, "MOVEM .L    (A7)+,D2-D5/A2-A4", 4},
        {"dis68k", be16({0x5080}), 0, 0, "ADDQ  .L    #0x8,D0", 2},
        {"dis68k", be16({0x5382}), 0, 0, "SUBQ  .L    #0x1,D2", 2},
        {"dis68k", be16({0x2040}), 0, 0, "MOVEA .L    D0,A0", 2},
        {"dis68k", be16({0x3029, 0x0010}), 0, 0, "MOVE  .W    (0x10,A1),D0", 4},
        {"dis68k", be16({0x3031, 0x1804}), 0, 0, "MOVE  .W    (0x4,A1,D1.L*1),D0", 4},
        {"dis68k", be16({0x2039, 0x0001, 0x2345}), 0, 0, "MOVE  .L    0x12345,D0", 6},
        {"dis68k", be16({0x23c0, 0x0001, 0x2345}), 0, 0, "MOVE  .L    D0,0x12345", 6},
        {"dis68k", be16({0x203c, 0x1234, 0x5678}), 0, 0, "MOVE  .L    #0x12345678,D0", 6},
        {"dis68k", be16({0x103c, 0x0041}), 0, 0, "MOVE  .B    #0x41,D0", 4},
        {"dis68k", be16({0x3f3c, 0xfff0}), 0, 0, "MOVE  .W    #0xfff0,-(A7)", 4},
        {"dis68k", be16({0x33e9, 0x0010, 0x0001, 0x0000}), 0, 0, "MOVE  .W    (0x10,A1),0x10000", 8},
        // A destination the row refuses (PC-relative) and a size no row has.
        {"dis68k", be16({0x25c0}), 0, 0, "DC.W        0x25c0", 2},
        {"dis68k", be16({0x4afb}), 0, 0, "DC.W        0x4afb", 2},
        {"dis68k", be16({0x51c8, 0xfffe}), 0x1000, 0, "DBF         D0,0x1000", 4},
        {"dis68k", be16({0x4e56, 0xfff0}), 0, 0, "LINK  .W    A6,#0xfff0", 4},
        {"dis68k", be16({0x4e5e}), 0, 0, "UNLK        A6", 2},
        {"dis68k", be16({0x70ff}), 0, 0, "MOVEQ       #0xff,D0", 2},
        {"dis68k", be16({0xe589}), 0, 0, "LSL   .L    #0x2,D1", 2},
        {"dis68k", be16({0xe3a8}), 0, 0, "LSL   .L    D1,D0", 2},
        {"dis68k", be16({0x4c01, 0x3800}), 0, 0, "MULS  .L    D1,D3", 4},
        {"dis68k", be16({0x4c01, 0x3c02}), 0, 0, "MULS  .L    D1,D2:D3", 4},
        {"dis68k", be16({0x4c41, 0x3002}), 0, 0, "DIVUL .L    D1,D2:D3", 4},
        {"dis68k", be16({0x4c41, 0x3003}), 0, 0, "DIVU  .L    D1,D3", 4},
        {"dis68k", be16({0x4e7a, 0x0801}), 0, 0, "MOVEC       VBR,D0", 4},
        {"dis68k", be16({0x4e7b, 0x8002}), 0, 0, "MOVEC       A0,CACR", 4},
        {"dis68k", be16({0xe9c0, 0x1105}), 0, 0, "BFEXTU      D0{#4:#5},D1", 4},
        {"dis68k", be16({0xefd0, 0x1862}), 0, 0, "BFINS       D1,(A0){D1:D2}", 4},
        {"dis68k", be16({0xf210, 0x5480}), 0, 0, "FMOVE .D    (A0),F1", 4},
        {"dis68k", be16({0xf200, 0x0522}), 0, 0, "FADD  .X    F1,F2", 4},
        {"dis68k", be16({0xf23c, 0x4422, 0x3f80, 0x0000}), 0, 0, "FADD  .S    #0x3f800000,F0", 8},
        {"dis68k", be16({0xf200, 0x5c0f}), 0, 0, "FMOVECR.X    #0xf,F0", 4},
        {"dis68k", be16({0xf23c, 0x4800, 0x3fff, 0x0000, 0x8000, 0x0000, 0x0000, 0x0000}), 0, 0,
         "FMOVE .X    #0x3fff00008000000000000000,F0", 16},
        {"dis68k", be16({0xf227, 0xe00c}), 0, 0, "FMOVEM.X    F2-F3,-(A7)", 4},
        {"dis68k", be16({0xf281, 0x0010}), 0, 0, "FB    .W    #0x10", 4},
        {"dis68k", be16({0xf4d8}), 0, 0, "CINVA       BC", 2},
        {"dis68k", be16({0xf468}), 0, 0, "CPUSHL      DC,(A0)", 2},
        {"dis68k", be16({0xf518}), 0, 0, "PFLUSHA    ", 2},
        {"dis68k", be16({0xf508}), 0, 0, "PFLUSH    (A0)", 2},
        {"dis68k", be16({0xf010, 0x4000}), 0, 0, "PMOVE     (A0),TC", 4},
        {"dis68k", be16({0xf010, 0x4200}), 0, 0, "PMOVE     TC,(A0)", 4},
        {"dis68k", be16({0x0800, 0x0003}), 0, 0, "BTST  .L    #0x3,D0", 4},
        {"dis68k", be16({0x0310}), 0, 0, "BTST  .B    D1,(A0)", 2},
        {"dis68k", be16({0x003c, 0x0046}), 0, 0, "ORI         #0x46,CCR", 4},
        {"dis68k", be16({0x0c40, 0x0006}), 0, 0, "CMPI  .W    #0x6,D0", 4},
        {"dis68k", be16({0x0680, 0x0001, 0x0000}), 0, 0, "ADDI  .L    #0x10000,D0", 6},
        {"dis68k", be16({0xc141}), 0, 0, "EXG         D0,D1", 2},
        {"dis68k", be16({0xc348}), 0, 0, "EXG         A1,A0", 2},
        {"dis68k", be16({0x4afc}), 0, 0, "ILL         ", 2},
        {"dis68k", be16({0x4e75}), 0, 0, "RTS         ", 2},
        {"dis68k", be16({0x4e4f}), 0, 0, "TRAP        #0xf", 2},
        {"dis68k", be16({0x4eb9, 0x0000, 0x1000}), 0, 0, "JSR         0x1000", 6},
        {"dis68k", be16({0x4eb8, 0x1000}), 0, 0, "JSR         0x1000", 4},
        {"dis68k", be16({0x4eb8, 0x8000}), 0, 0, "JSR         0xffff8000", 4},   // sign-extended
        {"dis68k", be16({0x41fa, 0x0010}), 0, 0, "LEA         (0x10,PC),A0", 4},
        {"dis68k", be16({0x4e7b, 0x0801}), 0, 0, "MOVEC       D0,VBR", 4},
        {"dis68k", be16({0x9381}), 0, 0, "SUBX  .L    D1,D1", 2},
        {"dis68k", be16({0xd3c8}), 0, 0, "ADDA  .L    A0,A1", 2},
        {"dis68k", be16({0xb183}), 0, 0, "EOR   .L    D0,D3", 2},
        {"dis68k", be16({0xb308}), 0, 0, "CMPM  .B    (A0)+,(A1)+", 2},
        {"dis68k", be16({0x5bc4}), 0, 0, "SMI         D4", 2},
        {"dis68k", be16({0x49c4}), 0, 0, "EXTB  .L    D4", 2},
        {"dis68k", be16({0x0188, 0x0010}), 0, 0, "MOVEP .W    D0,10(A0)", 4},
        {"dis68k", be16({0x2470, 0x0920, 0x0010}), 0, 0, "MOVEA .L    (0x10,A0,D0.L*1),A2", 6},
    });
    // Branch targets go through the caller's printer here as well, and the mnemonic padding is not
    // affected.
    EXPECT_EQ(inst("dis68k", be16({0x6000, 0x0010}), 0x1000, 0, symPrinter), "BRA         <sym:1012>");
}

// An unknown word is printed as data and consumes only itself. The following 0x1234 is left out of
// the hex field, so a caller stepping by the result tries it next as an instruction.
TEST(Dis68k, UnknownWordCountsOneWord) {
    Result r = run("dis68k", be16({0x4afb, 0x1234}), 0x400, 0, 1, 1);
    EXPECT_EQ(r.text, "{00000400} {4afb} {DC.W        0x4afb}");
    EXPECT_EQ(r.ret, 1);
    EXPECT_EQ(r.size, 2);
    r = run("dis68k", be16({0x2039, 0x0001, 0x2345}), 0x400, 0, 1, 1);
    EXPECT_EQ(fields(r.text)[1], "2039 0001 2345");
    // Counted in halfwords: the opcode and the two halves of the absolute address.
    EXPECT_EQ(r.ret, 3);
}

// The plug-ins bind the way the target server binds them: through the
// host-support library, by the name "disassembler/<name>" and the two
// entry names; a binding counts only whole.
TEST(DisAll, BindLikeTheTargetServer) {
    for (const char *name : {"dis68k", "disArm", "disArmThumb", "disSparc", "disI960", "disPpc", "disMips"}) {
        // The binding table stores only pointers into these strings, so they have to outlive it
        // and must not be changed while it is in use.
        std::string print = std::string(name) + "InstGet", size = std::string(name) + "InstSizeGet";
        DYNLK_FV table[2] = {{print.c_str(), nullptr}, {size.c_str(), nullptr}};
        void *handle = nullptr;
        std::string lib = std::string("disassembler/") + name;
        // The result is the number of routines bound, and both are needed.
        ASSERT_EQ(dynlkFvBind(lib.c_str(), table, 2, &handle), 2) << lib;
        EXPECT_TRUE(table[0].func && table[1].func && handle);
        uint8_t bytes[32] = {};
        char out[DIS_OUT_MIN] = "";
        // Only the SPARC plug-in needs this: it reads the word at 0x1000 before the one at 0x1004.
        // The block is placed for each plug-in, which keeps the loop uniform.
        targetMemory(0x1000, Bytes(64, 0));
        // Zero bytes are a valid instruction for some plug-ins and data for others, so just the
        // lower bound and the shape of the line are checked.
        EXPECT_GE(((DIS_INST_GET)table[0].func)(bytes, 0, 0x1004, nullptr, out, 1, 1), 1) << name;
        EXPECT_EQ(fields(out).size(), 3u) << out;
        // Two bytes is the shortest instruction among these plug-ins, found in Thumb and 68k code.
        EXPECT_GE(((DIS_INST_SIZE_GET)table[1].func)(bytes, 0), 2) << name;
        // The function pointers in the table must not be called after this, since the library they
        // point into may be unloaded.
        dynlkFvTerminate(handle);
        // A table with a routine the plug-in does not have binds nothing.
        DYNLK_FV half[2] = {{print.c_str(), nullptr}, {"disNoSuchRoutine", nullptr}};
        // Reset so that the check below sees what the failed binding left behind, not the handle
        // that was just released.
        handle = nullptr;
        EXPECT_LT(dynlkFvBind(lib.c_str(), half, 2, &handle), 2) << lib;
        EXPECT_EQ(handle, nullptr);
    }
}

// The decoder takes both halfwords as values, already in host order, and returns the bytes it
// used: 2, or 4 for a complete branch-with-link pair. It appends the instruction text alone,
// without braces, address or hex, which is why the buffer is emptied between the calls.
TEST(DisThumb, ExportedHalfwordDecoder) {
    std::string path = celvane::test::buildBase() + "/host/lib/disassembler/disArmThumb.so";
    void *h = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    ASSERT_TRUE(h) << dlerror();
    auto disass16 = (int (*)(unsigned, unsigned, unsigned, DIS_ADDR_PRINTER, char *))dlsym(h, "disass_16");
    ASSERT_TRUE(disass16);
    char out[DIS_OUT_MIN] = "x:";
    EXPECT_EQ(disass16(0x2005, 0, 0, nullptr, out), 2);
    EXPECT_STREQ(out, "x:MOV      r0,#5");   // appended, no fields
    out[0] = '\0';
    EXPECT_EQ(disass16(0xf000, 0xf802, 0x1000, symPrinter, out), 4);
    EXPECT_STREQ(out, "BL       <sym:1008>");
    out[0] = '\0';
    // The decoder stops after the prefix and returns 2. The second line seen through the print
    // entry is not produced at this level.
    EXPECT_EQ(disass16(0xf000, 0x2005, 0x1000, nullptr, out), 2);
    EXPECT_STREQ(out, "first half of BL instruction");
    dlclose(h);
}
