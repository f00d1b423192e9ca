// ARM disassembler plug-in: 32-bit ARM instructions and the FPA floating-point
// coprocessor, decoded with a switch on the top bits (no table). Words are
// always read least significant byte first.
#include "armtext.h"

namespace {

using dis::Line;
using namespace armtext;

const char *const kDp[16] = {"AND", "EOR", "SUB", "RSB", "ADD", "ADC", "SBC", "RSC",
                             "TST", "TEQ", "CMP", "CMN", "ORR", "MOV", "BIC", "MVN"};
const char *const kBlock[4] = {"DA", "IA", "DB", "IB"};
const char *const kFpaMonadic[16] = {"MVF", "MNF", "ABS", "RND", "SQT", "LOG", "LGN", "EXP",
                                     "SIN", "COS", "TAN", "ASN", "ACS", "ATN", "URD", "NRM"};
const char *const kFpaDyadic[16] = {"ADF", "MUF", "SUF", "RSF", "DVF", "RDF", "POW", "RPW",
                                    "RMF", "FML", "FDV", "FRD", "POL", "XX1", "XX2", "XX3"};
const char *const kFpaTransfer[8] = {"FLT", "FIX", "WFS", "RFS", "WFC", "RFC", "???", "???"};
const char *const kFpaCompare[5] = {"CMF", "CNF", "CMFE", "CNFE", "???"};
const char *const kPrec[4] = {"S", "D", "E", "P"};
const char *const kRound[4] = {"", "P", "M", "Z"};

inline unsigned bits(uint32_t w, int hi, int lo) { return (w >> lo) & ((1u << (hi - lo + 1)) - 1); }

void shiftedreg(Line &l, uint32_t w) {
    reg(l, bits(w, 3, 0));
    unsigned type = bits(w, 6, 5);
    if (w & 0x10) {
        l.put(",%s ", kShift[type]);
        reg(l, bits(w, 11, 8));
        return;
    }
    unsigned amt = bits(w, 11, 7);
    if (type == 0 && amt == 0) return;
    if (type == 3 && amt == 0) {
        l.raw(",RRX");
        return;
    }
    if (amt == 0) amt = 32;   // LSR #0 and ASR #0 mean 32
    l.put(",%s #%u", kShift[type], amt);
}

// Address of a transfer; `imm` is the immediate offset when the form has one.
void outAddress(Line &l, uint32_t w, uint32_t address, DIS_ADDR_PRINTER prt, bool immForm,
                uint32_t imm) {
    bool pre = w & (1u << 24), up = w & (1u << 23), wb = w & (1u << 21);
    unsigned rn = bits(w, 19, 16);
    if (pre && immForm && rn == 15) {
        l.address(prt, address + 8 + (up ? imm : (uint32_t)-imm));
        return;
    }
    l.ch('[');
    reg(l, rn);
    if (!pre) l.ch(']');
    l.ch(',');
    if (!immForm) {
        if (!up) l.ch('-');
        shiftedreg(l, w);
    } else {
        outh(l, up ? (int64_t)imm : -(int64_t)imm);
    }
    if (pre) {
        l.ch(']');
        if (wb) l.ch('!');
    }
}

void fpaOperand(Line &l, uint32_t w) {
    static const char *const kConst[8] = {"#0", "#1", "#2", "#3", "#4", "#5", "#0.5", "#10"};
    if (w & 8) l.raw(kConst[w & 7]);
    else freg(l, w & 7);
}

void dataProcessing(Line &l, uint32_t w, uint32_t address, DIS_ADDR_PRINTER prt) {
    unsigned op = bits(w, 24, 21), rd = bits(w, 15, 12), rn = bits(w, 19, 16);
    bool test = op >= 8 && op <= 11;
    const char *suffix = "";
    if (w & (1u << 20)) suffix = test ? (rd == 15 ? "P" : "") : "S";
    opcode(l, kDp[op], w, suffix);
    if (!test) reg(l, rd, ',');
    if (op != 13 && op != 15) reg(l, rn, ',');
    if (w & (1u << 25)) {
        unsigned rot = bits(w, 11, 8) * 2, imm8 = w & 0xff;
        uint32_t v = rot ? (imm8 >> rot | imm8 << (32 - rot)) : imm8;
        if ((op == 4 || op == 2) && rn == 15)
            l.address(prt, address + 8 + (op == 4 ? v : (uint32_t)-v));
        else
            outh(l, (int64_t)v);
    } else {
        shiftedreg(l, w);
    }
}

void group0to3(Line &l, uint32_t w, uint32_t address, DIS_ADDR_PRINTER prt) {
    unsigned lo = bits(w, 7, 4);
    if (bits(w, 27, 23) == 1 && lo == 9) {
        static const char *const names[4] = {"UMULL", "UMLAL", "SMULL", "SMLAL"};
        opcode(l, names[bits(w, 22, 21)], w, (w & (1u << 20)) ? "S" : "");
        reg(l, bits(w, 15, 12), ',');
        reg(l, bits(w, 19, 16), ',');
        reg(l, bits(w, 3, 0), ',');
        reg(l, bits(w, 11, 8));
        return;
    }
    if (lo == 9 && bits(w, 27, 22) == 0) {
        bool mla = w & (1u << 21);
        opcode(l, mla ? "MLA" : "MUL", w, (w & (1u << 20)) ? "S" : "");
        reg(l, bits(w, 19, 16), ',');
        reg(l, bits(w, 3, 0), ',');
        reg(l, bits(w, 11, 8));
        if (mla) {
            l.ch(',');
            reg(l, bits(w, 15, 12));
        }
        return;
    }
    if (bits(w, 27, 23) == 2 && bits(w, 11, 8) == 0 && lo == 9) {
        opcode(l, "SWP", w, (w & (1u << 22)) ? "B" : "");
        reg(l, bits(w, 15, 12), ',');
        reg(l, bits(w, 3, 0), ',');
        l.ch('[');
        reg(l, bits(w, 19, 16));
        l.ch(']');
        return;
    }
    bool load = w & (1u << 20);
    if ((w & 0x90) == 0x90 && bits(w, 6, 5) != 0 && !(w & (1u << 25)) && !(!load && (w & 0x40))) {
        const char *suffix = (w & 0x40) ? ((w & 0x20) ? "SH" : "SB") : "H";
        opcode(l, load ? "LDR" : "STR", w, suffix);
        bool pre = w & (1u << 24), up = w & (1u << 23);
        reg(l, bits(w, 15, 12), ',');
        l.ch('[');
        reg(l, bits(w, 19, 16));
        if (!pre) l.ch(']');
        l.ch(',');
        if (w & (1u << 22)) {
            int64_t imm = bits(w, 11, 8) << 4 | bits(w, 3, 0);
            outh(l, up ? imm : -imm);
        } else {
            if (!up) l.ch('-');
            reg(l, bits(w, 3, 0));
        }
        if (pre) {
            l.ch(']');
            if (w & (1u << 21)) l.ch('!');
        }
        return;
    }
    if (bits(w, 27, 4) == 0x12fff1) {
        opcode(l, "BX", w);
        reg(l, bits(w, 3, 0));
        return;
    }
    if (w == 0xe1a00000) {
        opcode(l, "NOP", w);
        return;
    }
    unsigned op = bits(w, 24, 21);
    if (op >= 8 && op <= 11 && !(w & (1u << 20))) {
        if (!(w & (1u << 21))) {
            opcode(l, "MRS", w);
            reg(l, bits(w, 15, 12), ',');
            l.raw(op == 8 ? "cpsr" : "spsr");
            if ((w & 0xfff) || bits(w, 19, 16) != 15) l.raw(" ; (?)");
        } else {
            opcode(l, "MSR", w);
            l.raw(op == 9 ? "cpsr" : "spsr");
            l.ch('_');
            switch (bits(w, 19, 16)) {
            case 1: l.raw("ctl"); break;
            case 8: l.raw("flg"); break;
            case 9: l.raw("all"); break;
            default: l.ch('?'); break;
            }
            l.ch(',');
            if (w & (1u << 25)) {
                unsigned rot = bits(w, 11, 8) * 2, imm8 = w & 0xff;
                outh(l, (int64_t)(uint32_t)(rot ? (imm8 >> rot | imm8 << (32 - rot)) : imm8));
            } else {
                shiftedreg(l, w);
            }
            if (bits(w, 15, 12) != 15) l.raw(" ; (?)");
        }
        return;
    }
    dataProcessing(l, w, address, prt);
}

void coprocTransfer(Line &l, uint32_t w, uint32_t address, DIS_ADDR_PRINTER prt) {
    bool load = w & (1u << 20), pre = w & (1u << 24), wb = w & (1u << 21);
    unsigned cp = bits(w, 11, 8), rd = bits(w, 15, 12);
    uint32_t off = (w & 0xff) * 4;
    if ((pre || wb) && cp == 1) {
        opcode(l, load ? "LDF" : "STF", w, kPrec[(w >> 22 & 1) << 1 | (w >> 15 & 1)]);
        freg(l, rd & 7, ',');
        outAddress(l, w, address, prt, true, off);
        return;
    }
    if ((pre || wb) && cp == 2) {
        opcode(l, load ? "LFM" : "SFM", w);
        freg(l, rd & 7, ',');
        unsigned n = (w >> 22 & 1) << 1 | (w >> 15 & 1);
        l.put("%u,", n ? n : 4);
        outAddress(l, w, address, prt, true, off);
        return;
    }
    opcode(l, load ? "LDC" : "STC", w, (w & (1u << 22)) ? "L" : "");
    l.put("p%u,c%u,", cp, rd);
    outAddress(l, w, address, prt, true, off);
}

void coprocOp(Line &l, uint32_t w) {
    unsigned cp = bits(w, 11, 8), rd = bits(w, 15, 12);
    unsigned prec = (w >> 19 & 1) << 1 | (w >> 7 & 1);
    if (w & 0x10) {
        if (cp == 1) {
            if (rd == 15 && (w & (1u << 20))) {
                unsigned k = bits(w, 23, 21);
                opcode(l, k >= 4 ? kFpaCompare[k - 4] : kFpaCompare[4], w);
                freg(l, bits(w, 18, 16) & 7, ',');
                fpaOperand(l, w);
                return;
            }
            unsigned k = bits(w, 23, 20);
            const char *name = (k & 8) ? "???" : kFpaTransfer[k];
            l.raw(name);
            cond(l, w);
            l.raw(kPrec[prec]);
            l.raw(kRound[bits(w, 6, 5)]);
            spacetocol9(l);
            if (k == 0) {
                freg(l, bits(w, 18, 16) & 7, ',');
                reg(l, rd);
            } else if (k == 1) {
                reg(l, rd, ',');
                fpaOperand(l, w);
            } else {
                reg(l, rd);
            }
            return;
        }
        opcode(l, (w & (1u << 20)) ? "MRC" : "MCR", w);
        l.put("p%u,0x%x,", cp, bits(w, 23, 21));
        reg(l, rd, ',');
        l.put("c%u,c%u,", bits(w, 19, 16), bits(w, 3, 0));
        outh(l, bits(w, 7, 5));
        return;
    }
    if (cp == 1) {
        bool monadic = w & (1u << 15);
        unsigned k = bits(w, 23, 20);
        l.raw(monadic ? kFpaMonadic[k] : kFpaDyadic[k]);
        cond(l, w);
        l.raw(kPrec[prec]);
        l.raw(kRound[bits(w, 6, 5)]);
        spacetocol9(l);
        freg(l, rd & 7, ',');
        if (!monadic) freg(l, bits(w, 18, 16) & 7, ',');
        fpaOperand(l, w);
        if (monadic && bits(w, 18, 16)) l.raw(" ; (?)");
        return;
    }
    opcode(l, "CDP", w);
    l.put("p%u,0x%x,c%u,c%u,c%u,", cp, bits(w, 23, 20), rd, bits(w, 19, 16), bits(w, 3, 0));
    outh(l, bits(w, 7, 5));
}

}  // namespace

// Decodes one ARM word into `l`; answers 4.
int disass_32(uint32_t w, uint32_t address, DIS_ADDR_PRINTER prt, Line &l) {
    switch (bits(w, 27, 24)) {
    case 0: case 1: case 2: case 3:
        group0to3(l, w, address, prt);
        break;
    case 4: case 5: case 6: case 7: {
        if (bits(w, 27, 25) == 3 && (w & 0x10)) {
            l.raw("Undefined Instruction");
            break;
        }
        bool pre = w & (1u << 24);
        char suffix[3] = {0, 0, 0};
        int n = 0;
        if (w & (1u << 22)) suffix[n++] = 'B';
        if (!pre && (w & (1u << 21))) suffix[n++] = 'T';
        opcode(l, (w & (1u << 20)) ? "LDR" : "STR", w, suffix);
        reg(l, bits(w, 15, 12), ',');
        outAddress(l, w, address, prt, !(w & (1u << 25)), w & 0xfff);
        break;
    }
    case 8: case 9:
        opcode(l, (w & (1u << 20)) ? "LDM" : "STM", w, kBlock[bits(w, 24, 23)]);
        reg(l, bits(w, 19, 16));
        if (w & (1u << 21)) l.ch('!');
        l.ch(',');
        outregset(l, w & 0xffff);
        if (w & (1u << 22)) l.ch('^');
        break;
    case 10: case 11:
        opcode(l, (w & (1u << 24)) ? "BL" : "B", w);
        l.address(prt, address + 8 + (uint32_t)(dis::sext(w & 0xffffff, 24) * 4));
        break;
    case 12: case 13:
        coprocTransfer(l, w, address, prt);
        break;
    case 14:
        coprocOp(l, w);
        break;
    default:
        opcode(l, "SWI", w);
        l.put("0x%x", w & 0xffffff);
        break;
    }
    return 4;
}

DIS_EXPORT int disArmInstGet(const unsigned char *instBytes, int, unsigned int address,
                             DIS_ADDR_PRINTER prtAddress, char *out, int printAddr,
                             int printOpcodes) {
    DIS_ADDR_PRINTER prt = prtAddress ? prtAddress : nPrtAddress;
    uint32_t w = dis::le32(instBytes);
    Line l;
    l.begin(address, printAddr);
    if (printOpcodes) l.put("%08x", w);
    l.startInst();
    disass_32(w, address, prt, l);
    l.end();
    // This plug-in appends to what the caller's text already holds.
    strcat(out, l.buf);
    return 1;
}

DIS_EXPORT int disArmInstSizeGet(const unsigned char *, int) { return 4; }
