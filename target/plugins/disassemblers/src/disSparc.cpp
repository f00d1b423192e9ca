// SPARC version 8 disassembler plug-in (integer, floating point and
// coprocessor instructions) in the assembler's lower-case syntax. Unlike the
// other plug-ins it reads target memory itself, one word before the
// instruction to the 44 bytes after it, so that a sethi/or or sethi/ld pair
// can be shown as one "%hi"/"%lo" address. Words are big-endian.
#include <cerrno>
#include <cstdlib>
#include <string>
#include <vector>

#include "discommon.h"
#include "targetctl.h"

namespace {

using dis::Line;

struct Row {
    std::string name;
    uint32_t match, mask;
    int type;
};

const char *const kRegs[32] = {"%g0", "%g1", "%g2", "%g3", "%g4", "%g5", "%g6", "%g7",
                               "%o0", "%o1", "%o2", "%o3", "%o4", "%o5", "%sp", "%o7",
                               "%l0", "%l1", "%l2", "%l3", "%l4", "%l5", "%l6", "%l7",
                               "%i0", "%i1", "%i2", "%i3", "%i4", "%i5", "%fp", "%i7"};

// The instruction table in search order (first match wins, so synthetic
// forms come before the general rows they are special cases of).
const std::vector<Row> &inst() {
    static const std::vector<Row> table = [] {
        std::vector<Row> t;
        auto add = [&](const char *n, uint32_t m, uint32_t k, int type) { t.push_back({n, m, k, type}); };
        const char *bicc[21] = {"bn", "be", "bz", "ble", "bl", "bleu", "bcs", "blu", "bneg", "bvs", "b",
                                "ba", "bne", "bnz", "bg", "bge", "bgu", "bcc", "bgeu", "bpos", "bvc"};
        const int biccCond[21] = {0, 1, 1, 2, 3, 4, 5, 5, 6, 7, 8, 8, 9, 9, 10, 11, 12, 13, 13, 14, 15};
        const char *fb[19] = {"fbn", "fbne", "fbnz", "fblg", "fbul", "fbl", "fbug", "fbg", "fbu", "fb",
                              "fba", "fbe", "fbz", "fbue", "fbge", "fbuge", "fble", "fbule", "fbo"};
        const int fbCond[19] = {0, 1, 1, 2, 3, 4, 5, 6, 7, 8, 8, 9, 9, 10, 11, 12, 13, 14, 15};
        const char *cb[17] = {"cbn", "cb123", "cb12", "cb13", "cb1", "cb23", "cb2", "cb3", "cb", "cba",
                              "cb0", "cb03", "cb02", "cb023", "cb01", "cb013", "cb012"};
        const int cbCond[17] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 8, 9, 10, 11, 12, 13, 14, 15};
        add("unimp", 0x00000000, 0xc1c00000, 0);
        for (int annul = 0; annul < 2; annul++) {
            uint32_t a = annul ? 0x20000000 : 0;
            std::string sfx = annul ? ",a" : "";
            for (int i = 0; i < 21; i++)
                t.push_back({bicc[i] + sfx, 0x00800000u | a | (uint32_t)biccCond[i] << 25, 0xffc00000, 1});
            if (!annul) {
                add("nop", 0x01000000, 0xffffffff, 2);
                add("nop", 0x01000000, 0xffc00000, 2);
                add("sethi", 0x01000000, 0xc1c00000, 3);
            }
            for (int i = 0; i < 19; i++)
                t.push_back({fb[i] + sfx, 0x01800000u | a | (uint32_t)fbCond[i] << 25, 0xffc00000, 1});
            for (int i = 0; i < 17; i++)
                t.push_back({cb[i] + sfx, 0x01c00000u | a | (uint32_t)cbCond[i] << 25, 0xffc00000, 1});
        }
        add("call", 0x40000000, 0xc0000000, 16);
        auto op2 = [](unsigned op3) { return 0x80000000u | op3 << 19; };
        const uint32_t M = 0xc1f80000;
        add("add", op2(0x00), M, 34);
        add("and", op2(0x01), M, 32);
        add("clr", op2(0x02), 0xc1ffe01f, 36);
        add("mov", op2(0x02), 0xc1ffc000, 33);
        add("or", op2(0x02), M, 34);
        add("xor", op2(0x03), M, 32);
        add("neg", op2(0x04), 0xc1ffe000, 35);
        add("sub", op2(0x04), M, 32);
        add("andn", op2(0x05), M, 32);
        add("orn", op2(0x06), M, 32);
        add("not", op2(0x07), 0xc1f8201f, 37);
        add("xnor", op2(0x07), M, 32);
        add("addx", op2(0x08), M, 32);
        add("umul", op2(0x0a), M, 32);
        add("smul", op2(0x0b), M, 32);
        add("subx", op2(0x0c), M, 32);
        add("udiv", op2(0x0e), M, 32);
        add("sdiv", op2(0x0f), M, 32);
        add("addcc", op2(0x10), M, 32);
        add("btst", op2(0x11), 0xfff80000, 38);
        add("andcc", op2(0x11), M, 32);
        add("tst", op2(0x12), 0xffffe000, 39);
        add("tst", op2(0x12), 0xfff8201f, 40);
        add("tst", op2(0x12) | 0x2000, 0xfff83fff, 40);
        add("orcc", op2(0x12), M, 32);
        add("xorcc", op2(0x13), M, 32);
        add("cmp", op2(0x14), 0xfff80000, 41);
        add("negcc", op2(0x14), 0xc1ffe000, 35);
        add("subcc", op2(0x14), M, 32);
        add("andncc", op2(0x15), M, 32);
        add("orncc", op2(0x16), M, 32);
        add("notcc", op2(0x17), 0xc1f8201f, 37);
        add("xnorcc", op2(0x17), M, 32);
        add("addxcc", op2(0x18), M, 32);
        add("umulcc", op2(0x1a), M, 32);
        add("smulcc", op2(0x1b), M, 32);
        add("subxcc", op2(0x1c), M, 32);
        add("divscc", op2(0x1d), M, 32);
        add("udivcc", op2(0x1e), M, 32);
        add("sdivcc", op2(0x1f), M, 32);
        add("taddcc", op2(0x20), M, 32);
        add("tsubcc", op2(0x21), M, 32);
        add("taddcctv", op2(0x22), M, 32);
        add("tsubcctv", op2(0x23), M, 32);
        add("mulscc", op2(0x24), M, 32);
        add("sll", op2(0x25), M, 48);
        add("srl", op2(0x26), M, 48);
        add("sra", op2(0x27), M, 48);
        add("stbar", 0x8143c000, 0xffffffff, 2);
        add("rd", op2(0x28), 0xc1ffc000, 64);
        add("rdasr", op2(0x28), M, 72);
        add("rd", op2(0x29), M, 65);
        add("rd", op2(0x2a), M, 66);
        add("rd", op2(0x2b), M, 67);
        add("scan", op2(0x2c), M, 32);
        add("mov", op2(0x30), 0xffffc000, 68);
        add("wr", op2(0x30), 0xfff80000, 68);
        add("wrasr", op2(0x30), M, 73);
        add("mov", op2(0x31), 0xc1ffc000, 69);
        add("wr", op2(0x31), M, 69);
        add("mov", op2(0x32), 0xc1ffc000, 70);
        add("wr", op2(0x32), M, 70);
        add("mov", op2(0x33), 0xc1ffc000, 71);
        add("wr", op2(0x33), M, 71);
        const struct { const char *n; unsigned opf; int type; } fpop[] = {
            {"fmovs", 0x01, 80},  {"fnegs", 0x05, 80},  {"fabss", 0x09, 80},  {"fsqrts", 0x29, 80},
            {"fsqrtd", 0x2a, 80}, {"fsqrtq", 0x2b, 80}, {"fadds", 0x41, 81},  {"faddd", 0x42, 81},
            {"faddq", 0x43, 81},  {"fsubs", 0x45, 81},  {"fsubd", 0x46, 81},  {"fsubq", 0x47, 81},
            {"fmuls", 0x49, 81},  {"fmuld", 0x4a, 81},  {"fmulq", 0x4b, 81},  {"fdivs", 0x4d, 81},
            {"fdivd", 0x4e, 81},  {"fdivq", 0x4f, 81},  {"fsmuld", 0x69, 81}, {"fdmulq", 0x6e, 81},
            {"fitos", 0xc4, 80},  {"fdtos", 0xc6, 80},  {"fqtos", 0xc7, 80},  {"fitod", 0xc8, 80},
            {"fstod", 0xc9, 80},  {"fqtod", 0xcb, 80},  {"fitoq", 0xcc, 80},  {"fstoq", 0xcd, 80},
            {"fdtoq", 0xce, 80},  {"fstoi", 0xd1, 80},  {"fdtoi", 0xd2, 80},  {"fqtoi", 0xd3, 80}};
        for (auto &f : fpop) add(f.n, 0x81a00000u | f.opf << 5, 0xc1f83fe0, f.type);
        const struct { const char *n; unsigned opf; } fcmp[] = {
            {"fcmps", 0x51}, {"fcmpd", 0x52}, {"fcmpq", 0x53}, {"fcmpes", 0x55}, {"fcmped", 0x56}, {"fcmpeq", 0x57}};
        for (auto &f : fcmp) add(f.n, 0x81a80000u | f.opf << 5, 0xc1f83fe0, 82);
        add("cpop1", op2(0x36), M, 96);
        add("cpop2", op2(0x37), M, 97);
        add("ret", 0x81c7e008, 0xffffffff, 128);
        add("retl", 0x81c3e008, 0xffffffff, 128);
        add("jmp", op2(0x38), 0xfff80000, 129);
        add("call", 0x9fc00000, 0xfff80000, 129);
        add("jmpl", op2(0x38), M, 130);
        add("rett", op2(0x39), M, 131);
        const char *traps[21] = {"tn", "te", "tz", "tle", "tl", "tleu", "tcs", "tlu", "tneg", "tvs", "ta",
                                 "t", "tne", "tnz", "tg", "tge", "tgu", "tcc", "tgeu", "tpos", "tvc"};
        for (int i = 0; i < 21; i++) add(traps[i], op2(0x3a) | (uint32_t)biccCond[i] << 25, 0xdff80000, 144);
        add("flush", op2(0x3b), M, 160);
        add("save", op2(0x3c), 0xffffffff, 161);
        add("restore", op2(0x3d), 0xffffffff, 163);
        add("save", op2(0x3c), M, 162);
        add("restore", op2(0x3d), M, 164);
        auto op3 = [](unsigned o) { return 0xc0000000u | o << 19; };
        const uint32_t CLR = 0xfff80000;   // rd is %g0
        add("ld", op3(0x00), M, 176);
        add("ldub", op3(0x01), M, 176);
        add("lduh", op3(0x02), M, 176);
        add("ldd", op3(0x03), M, 176);
        add("clr", op3(0x04), CLR, 178);
        add("st", op3(0x04), M, 177);
        add("clrb", op3(0x05), CLR, 178);
        add("stb", op3(0x05), M, 177);
        add("stsb", op3(0x05), M, 177);
        add("stub", op3(0x05), M, 177);
        add("clrh", op3(0x06), CLR, 178);
        add("sth", op3(0x06), M, 177);
        add("stsh", op3(0x06), M, 177);
        add("stuh", op3(0x06), M, 177);
        add("clrd", op3(0x07), CLR, 178);
        add("std", op3(0x07), M, 177);
        add("ldsb", op3(0x09), M, 176);
        add("ldsh", op3(0x0a), M, 176);
        add("ldstub", op3(0x0d), M, 176);
        add("swap", op3(0x0f), M, 179);
        add("lda", op3(0x10), M, 180);
        add("lduba", op3(0x11), M, 180);
        add("lduha", op3(0x12), M, 180);
        add("ldda", op3(0x13), M, 180);
        add("clra", op3(0x14), CLR, 182);
        add("sta", op3(0x14), M, 181);
        add("clrba", op3(0x15), CLR, 182);
        add("stba", op3(0x15), M, 181);
        add("stsba", op3(0x15), M, 181);
        add("stuba", op3(0x15), M, 181);
        add("clrha", op3(0x16), CLR, 182);
        add("stha", op3(0x16), M, 181);
        add("stsha", op3(0x16), M, 181);
        add("stuha", op3(0x16), M, 181);
        add("clrda", op3(0x17), CLR, 182);
        add("stda", op3(0x17), M, 181);
        add("ldsba", op3(0x19), M, 180);
        add("ldsha", op3(0x1a), M, 180);
        add("ldstuba", op3(0x1d), M, 180);
        add("swapa", op3(0x1f), M, 183);
        add("ld", op3(0x20), M, 192);
        add("ld", op3(0x21), M, 193);
        add("ldd", op3(0x23), M, 192);
        add("st", op3(0x24), M, 194);
        add("st", op3(0x25), M, 195);
        add("std", op3(0x26), M, 196);
        add("std", op3(0x27), M, 194);
        add("ld", op3(0x30), M, 197);
        add("ld", op3(0x31), M, 198);
        add("ldd", op3(0x33), M, 197);
        add("st", op3(0x34), M, 199);
        add("st", op3(0x35), M, 200);
        add("std", op3(0x36), M, 201);
        add("std", op3(0x37), M, 199);
        return t;
    }();
    return table;
}

unsigned int nPrtAddress(unsigned int address, char *text) {
    sprintf(text + strlen(text), "_0x%08x", address);
    return address;
}

const Row *dsmFind(uint32_t w) {
    for (const Row &r : inst())
        if ((w & r.mask) == r.match) return &r;
    return nullptr;
}

struct Ctx {
    Line &l;
    uint32_t w, prev, next, address;
    DIS_ADDR_PRINTER prt;
    int type;
};

unsigned rdF(uint32_t w) { return (w >> 25) & 31; }
unsigned rs1F(uint32_t w) { return (w >> 14) & 31; }
unsigned rs2F(uint32_t w) { return w & 31; }
bool immF(uint32_t w) { return w & 0x2000; }
int32_t simm13(uint32_t w) { return dis::sext(w & 0x1fff, 13); }

// Small numbers: "%x" up to 9, "0x%x" above; negative values as 32-bit.
void prtNum(Line &l, uint32_t v) {
    if (v <= 9) l.put("%x", v);
    else l.put("0x%x", v);
}

void prtRegRd(Ctx &c) { c.l.raw(kRegs[rdF(c.w)]); }
void prtRegRs1(Ctx &c) { c.l.raw(kRegs[rs1F(c.w)]); }
void prtRegRs2(Ctx &c) { c.l.raw(kRegs[rs2F(c.w)]); }
void prtFreg(Ctx &c, unsigned r) { c.l.put("%%f%u", r); }
void prtCreg(Ctx &c, unsigned r) { c.l.put("%%c%u", r); }
void prtAsi(Ctx &c) { c.l.put("0x%03x", (c.w >> 5) & 0xff); }

// True when the previous word is a sethi to a register other than %g0 and
// this instruction builds on that register: then its immediate is the low
// part of the address the sethi began. (An immediate based on another
// register has nothing to do with the sethi and keeps its own value.)
bool loPairing(const Ctx &c) {
    return (c.prev >> 30) == 0 && ((c.prev >> 22) & 7) == 4 && rdF(c.prev) != 0 &&
           rs1F(c.w) == rdF(c.prev);
}

void prtLo(Ctx &c) {
    c.l.raw("%lo (");
    c.l.address(c.prt, (c.prev & 0x3fffff) << 10 | (c.w & 0x3ff));
    c.l.ch(')');
}

bool pairable(int type) {
    return type == 34 || (type >= 129 && type <= 131) || type == 160 || (type >= 176 && type <= 183) ||
           (type >= 192 && type <= 201);
}

// Register form of an operand pair: rs1, the separator and rs2, leaving
// out a %g0 ("0" when both are %g0).
void prtRegPair(Ctx &c, const char *sep) {
    unsigned rs1 = rs1F(c.w), rs2 = rs2F(c.w);
    if (rs1 && rs2) {
        prtRegRs1(c);
        c.l.raw(sep);
        prtRegRs2(c);
    } else if (rs1 || rs2) {
        c.l.raw(kRegs[rs1 ? rs1 : rs2]);
    } else {
        c.l.ch('0');
    }
}

void prtRegOrImm(Ctx &c) {
    unsigned rs1 = rs1F(c.w);
    if (immF(c.w)) {
        uint32_t imm = (uint32_t)simm13(c.w);
        if (rs1 && imm) {
            prtRegRs1(c);
            c.l.raw(", ");
            prtNum(c.l, imm);
        } else if (rs1) {
            prtRegRs1(c);
        } else {
            prtNum(c.l, imm);   // "0" when both are zero
        }
    } else {
        prtRegPair(c, ", ");
    }
}

// Address expression: rs1 +/- immediate (through the address printer, or
// the "%lo" half of a sethi pair), or rs1 + rs2.
void prtRegOrImmEa(Ctx &c) {
    unsigned rs1 = rs1F(c.w);
    if (immF(c.w)) {
        int32_t imm = simm13(c.w);
        bool lo = pairable(c.type) && loPairing(c);
        if (rs1) {
            prtRegRs1(c);
            if (lo) {
                c.l.raw(" + ");
                prtLo(c);
            } else if (imm) {
                c.l.raw(imm < 0 ? " - " : " + ");
                c.l.address(c.prt, (uint32_t)(imm < 0 ? -imm : imm));
            }
        } else if (lo) {
            prtLo(c);
        } else if (imm) {
            c.l.address(c.prt, (uint32_t)imm);
        } else {
            c.l.ch('0');
        }
    } else {
        prtRegPair(c, " + ");
    }
}

void prtTrap(Ctx &c) {
    unsigned rs1 = rs1F(c.w);
    if (immF(c.w)) {
        unsigned t = c.w & 0x7f;
        if (rs1) {
            prtRegRs1(c);
            if (t) c.l.put(" + 0x%02x", t);
        } else if (t) {
            c.l.put("0x%02x", t);
        } else {
            c.l.ch('0');
        }
    } else {
        prtRegPair(c, " + ");
    }
}

void comma(Ctx &c) { c.l.raw(", "); }

void prtArgs(Ctx &c) {
    Line &l = c.l;
    uint32_t w = c.w;
    switch (c.type) {
    case 0:
        if (w & 0x3fffff) prtNum(l, w & 0x3fffff);
        break;
    case 1:
        l.address(c.prt, c.address + (uint32_t)(4 * dis::sext(w & 0x3fffff, 22)));
        break;
    case 3: {
        uint32_t value = (w & 0x3fffff) << 10;
        if (const Row *n = dsmFind(c.next)) {
            int t = n->type;
            bool pairs = (t >= 32 && t <= 41) || (t >= 68 && t <= 71) || t == 96 || t == 97 ||
                         (t >= 128 && t <= 131) || t == 144 || t == 160 || t == 162 || t == 164 ||
                         (t >= 176 && t <= 183) || (t >= 192 && t <= 201);
            // Only a next word that builds on the sethi's register completes it.
            if (pairs && immF(c.next) && rs1F(c.next) == rdF(w)) value |= c.next & 0x3ff;
        }
        l.raw("%hi (");
        l.address(c.prt, value);
        l.raw("), ");
        prtRegRd(c);
        break;
    }
    case 16:
        l.address(c.prt, c.address + (w << 2));
        break;
    case 32: case 33: case 162:
        prtRegOrImm(c);
        comma(c);
        prtRegRd(c);
        break;
    case 34:
        if (immF(w)) {
            if (rs1F(w)) {
                prtRegRs1(c);
                comma(c);
            }
            if (loPairing(c)) prtLo(c);
            else prtNum(l, (uint32_t)simm13(w));
        } else {
            prtRegOrImm(c);
        }
        comma(c);
        prtRegRd(c);
        break;
    case 35:
        if (!immF(w) && rs2F(w) == rdF(w)) {
            prtRegRd(c);
        } else {
            prtRegOrImm(c);
            comma(c);
            prtRegRd(c);
        }
        break;
    case 36: prtRegRd(c); break;
    case 37:
        if (rs1F(w) == rdF(w)) {
            prtRegRd(c);
        } else {
            prtRegOrImm(c);
            comma(c);
            prtRegRd(c);
        }
        break;
    case 38:
        if (immF(w)) prtNum(l, (uint32_t)simm13(w));
        else prtRegRs2(c);
        comma(c);
        prtRegRs1(c);
        break;
    case 39: prtRegRs2(c); break;
    case 40: prtRegRs1(c); break;
    case 41: case 164: prtRegOrImm(c); break;
    case 48:
        prtRegRs1(c);
        comma(c);
        if (immF(w)) prtNum(l, w & 31);
        else prtRegRs2(c);
        comma(c);
        prtRegRd(c);
        break;
    case 64: case 65: case 66: case 67: {
        static const char *const names[4] = {"%y, ", "%psr, ", "%wim, ", "%tbr, "};
        l.raw(names[c.type - 64]);
        prtRegRd(c);
        break;
    }
    case 68: case 69: case 70: case 71: {
        static const char *const names[4] = {"%y", "%psr", "%wim", "%tbr"};
        prtRegOrImm(c);
        comma(c);
        l.raw(names[c.type - 68]);
        break;
    }
    case 72:
        l.put("%%asr%u, ", rs1F(w));
        prtRegRd(c);
        break;
    case 73:
        prtRegOrImm(c);
        l.put(", %%asr%u", rdF(w));
        break;
    case 80:
        prtFreg(c, rs2F(w));
        comma(c);
        prtFreg(c, rdF(w));
        break;
    case 81:
        prtFreg(c, rs1F(w));
        comma(c);
        prtFreg(c, rs2F(w));
        comma(c);
        prtFreg(c, rdF(w));
        break;
    case 82:
        prtFreg(c, rs1F(w));
        comma(c);
        prtFreg(c, rs2F(w));
        break;
    case 96: case 97:
        l.put("%03x", (w >> 5) & 0x1ff);
        comma(c);
        prtCreg(c, rs1F(w));
        comma(c);
        prtCreg(c, rs2F(w));
        comma(c);
        prtCreg(c, rdF(w));
        break;
    case 129: case 131: case 160:
        prtRegOrImmEa(c);
        break;
    case 130:
        prtRegOrImmEa(c);
        if (rdF(w)) {
            comma(c);
            prtRegRd(c);
        }
        break;
    case 144: prtTrap(c); break;
    case 176: case 179:
        l.ch('[');
        prtRegOrImmEa(c);
        l.raw("], ");
        prtRegRd(c);
        break;
    case 177:
        prtRegRd(c);
        l.raw(", [");
        prtRegOrImmEa(c);
        l.ch(']');
        break;
    case 178:
        l.ch('[');
        prtRegOrImmEa(c);
        l.ch(']');
        break;
    case 180: case 183:
        l.ch('[');
        prtRegOrImmEa(c);
        l.raw("] ");
        prtAsi(c);
        comma(c);
        prtRegRd(c);
        break;
    case 181:
        prtRegRd(c);
        l.raw(", [");
        prtRegOrImmEa(c);
        l.raw("] ");
        prtAsi(c);
        break;
    case 182:
        l.ch('[');
        prtRegOrImmEa(c);
        l.raw("] ");
        prtAsi(c);
        break;
    case 192:
        l.raw("[ ");
        prtRegOrImmEa(c);
        l.raw("], ");
        prtFreg(c, rdF(w));
        break;
    case 193:
        l.raw("[ ");
        prtRegOrImmEa(c);
        l.raw("], %fsr");
        break;
    case 194:
        prtFreg(c, rdF(w));
        l.raw(", [");
        prtRegOrImmEa(c);
        l.raw(" ]");
        break;
    case 195: case 196: case 200: case 201: {
        static const char *const lead[] = {"%fsr , [", "%fq , [", "%csr, [", "%cq, ["};
        l.raw(lead[c.type == 195 ? 0 : c.type == 196 ? 1 : c.type == 200 ? 2 : 3]);
        prtRegOrImmEa(c);
        l.raw(" ]");
        break;
    }
    case 197:
        l.raw("[ ");
        prtRegOrImmEa(c);
        l.raw(" ], ");
        prtCreg(c, rdF(w));
        break;
    case 198:
        l.raw("[ ");
        prtRegOrImmEa(c);
        l.raw(" ], %csr");
        break;
    case 199:
        prtCreg(c, rdF(w));
        l.raw(" , [");
        prtRegOrImmEa(c);
        l.raw(" ]");
        break;
    default:   // 2, 128, 161, 163: no operands
        break;
    }
}

}  // namespace

DIS_EXPORT int disSparcInstGet(const unsigned char *, int, unsigned int address,
                               DIS_ADDR_PRINTER prtAddress, char *out, int printAddr,
                               int printOpcodes) {
    DIS_ADDR_PRINTER prt = prtAddress ? prtAddress : nPrtAddress;
    unsigned char *buf = (unsigned char *)malloc(48);
    if (!buf) return 0;
    if (tgtMemRead(address - 4, buf, 48) == -1) {
        free(buf);
        errno = DIS_ERR_MEM_ACCESS;
        return -1;
    }
    uint32_t prev = dis::be32(buf), w = dis::be32(buf + 4), next = dis::be32(buf + 8);
    free(buf);
    Line l;
    l.begin(address, printAddr);
    if (printOpcodes) l.put("%08x", w);
    l.startInst();
    if (const Row *r = dsmFind(w)) {
        l.put("%-8s", r->name.c_str());
        // An eight-letter name (taddcctv, tsubcctv) would run into its
        // operands: keep one blank between them.
        if (r->name.size() >= 8 && r->type != 2) l.ch(' ');
        Ctx c{l, w, prev, next, address, prt, r->type};
        prtArgs(c);
    } else {
        l.put(".word   0x%08x", w);
    }
    l.end();
    dis::copyOut(l, out);
    return 1;
}

DIS_EXPORT int disSparcInstSizeGet(const unsigned char *, int) { return 4; }
