// Thumb disassembler plug-in: 16-bit Thumb instructions, decoded with a
// switch on the top five bits. Halfwords are always read least significant
// byte first.
#include "armtext.h"

namespace {

using dis::Line;
using namespace armtext;

const char *const kRegOffset[8] = {"STR", "STRH", "STRB", "LDSB", "LDR", "LDRH", "LDRB", "LDSH"};
const char *const kImmOffset[6] = {"STR", "LDR", "STRB", "LDRB", "STRH", "LDRH"};
const char *const kShiftImm[3] = {"LSL", "LSR", "ASR"};
const char *const kImmOp[4] = {"MOV", "CMP", "ADD", "SUB"};
const char *const kAlu[16] = {"AND", "EOR", "LSL", "LSR", "ASR", "ADC", "SBC", "ROR",
                              "TST", "NEG", "CMP", "CMN", "ORR", "MUL", "BIC", "MVN"};

inline unsigned bits(uint32_t w, int hi, int lo) { return (w >> lo) & ((1u << (hi - lo + 1)) - 1); }

// Guards the one nested call for the halfword after a broken BL pair.
bool g_nested = false;

int decode16(uint16_t h, uint16_t next, uint32_t address, DIS_ADDR_PRINTER prt, Line &l) {
    unsigned top = h >> 11;
    unsigned rd = h & 7, rs = bits(h, 5, 3);
    switch (top) {
    case 0: case 1: case 2: {
        // A right shift by 0 in the encoding shifts by 32, as in ARM code.
        unsigned amount = bits(h, 10, 6);
        if (amount == 0 && top != 0) amount = 32;
        t_opcode(l, kShiftImm[top]);
        reg(l, rd, ',');
        if (rs != rd) reg(l, rs, ',');
        outh(l, amount);
        break;
    }
    case 3: {
        bool sub = h & (1u << 9), imm = h & (1u << 10);
        unsigned rn = bits(h, 8, 6);
        if (!sub && imm && rn == 0) {
            t_opcode(l, "MOV");
            reg(l, rd, ',');
            reg(l, rs);
            break;
        }
        t_opcode(l, sub ? "SUB" : "ADD");
        reg(l, rd, ',');
        if (rs != rd) reg(l, rs, ',');
        if (imm) outh(l, rn);
        else reg(l, rn);
        break;
    }
    case 4: case 5: case 6: case 7:
        t_opcode(l, kImmOp[top - 4]);
        reg(l, bits(h, 10, 8), ',');
        outh(l, h & 0xff);
        break;
    case 8:
        if (!(h & (1u << 10))) {
            t_opcode(l, kAlu[bits(h, 9, 6)]);
            reg(l, rd, ',');
            reg(l, rs);
        } else {
            unsigned op = bits(h, 9, 8);
            bool h1 = h & 0x80, h2 = h & 0x40;
            unsigned d = rd + (h1 ? 8 : 0), s = rs + (h2 ? 8 : 0);
            if (op == 3) {
                if (h1) {
                    l.raw("Undefined");
                    break;
                }
                t_opcode(l, "BX");
                reg(l, s);
            } else {
                if (!h1 && !h2) {
                    l.raw("Undefined");
                    break;
                }
                static const char *const names[3] = {"ADD", "CMP", "MOV"};
                t_opcode(l, names[op]);
                reg(l, d, ',');
                reg(l, s);
            }
        }
        break;
    case 9:
        t_opcode(l, "LDR");
        reg(l, bits(h, 10, 8), ',');
        l.address(prt, ((address + 4) & ~3u) + 4 * (h & 0xff));
        break;
    case 10: case 11:
        t_opcode(l, kRegOffset[bits(h, 11, 9)]);
        reg(l, rd, ',');
        l.ch('[');
        reg(l, rs, ',');
        reg(l, bits(h, 8, 6));
        l.ch(']');
        break;
    case 12: case 13: case 14: case 15: case 16: case 17: {
        static const int scale[6] = {4, 4, 1, 1, 2, 2};
        t_opcode(l, kImmOffset[top - 12]);
        reg(l, rd, ',');
        l.ch('[');
        reg(l, rs, ',');
        outh(l, bits(h, 10, 6) * scale[top - 12]);
        l.ch(']');
        break;
    }
    case 18: case 19:
        t_opcode(l, (h & (1u << 11)) ? "LDR" : "STR");
        reg(l, bits(h, 10, 8), ',');
        l.raw("[r13,");
        outh(l, (h & 0xff) * 4);
        l.ch(']');
        break;
    case 20: case 21:
        if (!(h & (1u << 11))) {
            t_opcode(l, "ADR");
            reg(l, bits(h, 10, 8), ',');
            l.address(prt, ((address + 4) & ~3u) + 4 * (h & 0xff));
        } else {
            t_opcode(l, "ADD");
            reg(l, bits(h, 10, 8), ',');
            l.raw("r13,");
            outh(l, (h & 0xff) * 4);
        }
        break;
    case 22: case 23:
        if (bits(h, 11, 8) == 0) {
            t_opcode(l, (h & 0x80) ? "SUB" : "ADD");
            l.raw("r13,");
            outh(l, 4 * (h & 0x7f));
        } else if ((h & (1u << 10)) && !(h & (1u << 9))) {
            bool pop = h & (1u << 11);
            t_opcode(l, pop ? "POP" : "PUSH");
            unsigned mask = h & 0xff;
            if (h & 0x100) mask |= pop ? 1u << 15 : 1u << 14;
            outregset(l, mask);
        } else {
            l.raw("Undefined");
        }
        break;
    case 24: case 25:
        t_opcode(l, (h & (1u << 11)) ? "LDMIA" : "STMIA");
        reg(l, bits(h, 10, 8), '!');
        l.ch(',');
        outregset(l, h & 0xff);
        break;
    case 26: case 27: {
        unsigned c = bits(h, 11, 8);
        if (c == 15) {
            t_opcode(l, "SWI");
            l.put("0x%x", h & 0xff);
            break;
        }
        l.raw("B");
        l.raw(kCond[c]);
        spacetocol9(l);
        l.address(prt, address + 4 + (uint32_t)(2 * dis::sext(h & 0xff, 8)));
        break;
    }
    case 28:
        t_opcode(l, "B");
        l.address(prt, address + 4 + (uint32_t)(2 * dis::sext(h & 0x7ff, 11)));
        break;
    case 29:
        l.raw("Undefined");
        break;
    case 30:
        if ((next >> 11) == 31) {
            t_opcode(l, "BL");
            int32_t off = dis::sext(h & 0x7ff, 11) * 4096 + (int32_t)(next & 0x7ff) * 2;
            l.address(prt, address + 4 + (uint32_t)off);
            return 4;
        }
        l.raw("first half of BL instruction");
        break;
    default:
        l.raw("second half of BL instruction");
        break;
    }
    return 2;
}

unsigned int dumbPrinter(unsigned int a, char *t) { return nPrtAddress(a, t); }

}  // namespace

// Decodes one Thumb halfword (with the one after it, for a branch with link)
// and appends the instruction text to `out`; answers 2, or 4 for a complete
// branch-with-link pair.
DIS_EXPORT int disass_16(unsigned int halfword, unsigned int nextHalfword, unsigned int address,
                         DIS_ADDR_PRINTER prtAddress, char *out) {
    Line l;
    int n = decode16((uint16_t)halfword, (uint16_t)nextHalfword, address,
                     prtAddress ? prtAddress : dumbPrinter, l);
    strcat(out, l.buf);
    return n;
}

DIS_EXPORT int disArmThumbInstGet(const unsigned char *instBytes, int byteOrderFlag,
                                  unsigned int address, DIS_ADDR_PRINTER prtAddress, char *out,
                                  int printAddr, int printOpcodes) {
    DIS_ADDR_PRINTER prt = prtAddress ? prtAddress : nPrtAddress;
    uint16_t h = dis::le16(instBytes), next = 0;
    bool blPrefix = (h >> 11) == 30;
    if (blPrefix) next = dis::le16(instBytes + 2);
    bool pair = blPrefix && (next >> 11) == 31;
    Line l;
    l.begin(address, printAddr);
    if (printOpcodes) {
        if (pair) l.put("%04x%04x", next, h);
        else l.put("%04x", h);
    }
    l.startInst();
    int n = decode16(h, next, address, prt, l);
    l.end();
    strcat(out, l.buf);
    // A BL prefix without its second half: that halfword gets its own line,
    // decoded at its own address (one level only).
    if (blPrefix && !pair && !g_nested) {
        g_nested = true;
        disArmThumbInstGet(instBytes + 2, byteOrderFlag, address + 2, prtAddress, out,
                           printAddr, printOpcodes);
        g_nested = false;
    }
    return n / 2;
}

DIS_EXPORT int disArmThumbInstSizeGet(const unsigned char *instBytes, int) {
    return (dis::le16(instBytes) >> 11) == 30 ? 4 : 2;
}
