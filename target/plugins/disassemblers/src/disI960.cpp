// Intel i960 disassembler plug-in: control, compare-and-branch, register and
// memory formats, including the floating-point, string, process-management
// and atomic instructions of the larger family members. Words are always
// read least significant byte first; a memory instruction may carry a
// second word, its 32-bit displacement.
#include <cstdint>
#include <initializer_list>

#include "discommon.h"

namespace {

using dis::Line;

struct ClassRow {
    uint16_t opcode;   // 0: not an instruction of this byte's own class
    const char *name;  // "" for an invalid byte
};

struct RegRow {
    uint16_t opcode;   // (top byte << 4) | bits 10-7
    const char *name;  // a leading "F" marks a floating-point instruction
    int kind;          // -2 src,dst  -1 dst  0 none  1 src  2 src,src  3 src,src,dst
};

const ClassRow *classTable() {
    static ClassRow t[256];
    static bool ready = false;
    if (ready) return t;
    for (auto &r : t) r = {0, ""};
    auto own = [](int first, std::initializer_list<const char *> names) {
        int b = first;
        for (const char *n : names) {
            t[b] = {(uint16_t)b, n};
            b++;
        }
    };
    // Names at bytes whose instructions are really register-format ones:
    // such a row has opcode number 0 and the word prints in register form.
    auto foreign = [](int first, std::initializer_list<const char *> names) {
        int b = first;
        for (const char *n : names) t[b++] = {0, n};
    };
    foreign(0x01, {"emul", "ediv", "ldtime", "cvtir", "cvtilr", "scalerl", "scaler"});
    own(0x08, {"b", "call", "ret", "bal"});
    foreign(0x0c, {"muli", "remi", "modi", "divi"});
    own(0x10, {"bno", "bg", "be", "bge", "bl", "bne", "ble", "bo"});
    own(0x18, {"faultno", "faultg", "faulte", "faultge", "faultl", "faultne", "faultle", "faulto"});
    own(0x20, {"testno", "testg", "teste", "testge", "testl", "testne", "testle", "testo"});
    foreign(0x28, {"spanbit", "scanbit", "daddc", "dsubc", "dmovt", "modac", "condrec"});
    own(0x30, {"bbc", "cmpobg", "cmpobe", "cmpobge", "cmpobl", "cmpobne", "cmpoble", "bbs"});
    own(0x38, {"cmpibno", "cmpibg", "cmpibe", "cmpibge", "cmpibl", "cmpibne", "cmpible", "cmpibo"});
    // Register-format bytes: a name marks the byte as valid.
    static const uint8_t invalidReg[] = {0x46, 0x47, 0x56, 0x57, 0x62, 0x63, 0x6a, 0x6b,
                                         0x6f, 0x71, 0x72, 0x73, 0x75, 0x76, 0x77};
    for (int b = 0x40; b < 0x80; b++) t[b] = {(uint16_t)b, "reg"};
    for (uint8_t b : invalidReg) t[b] = {0, ""};
    own(0x80, {"ldob"});
    own(0x82, {"stob"});
    own(0x84, {"bx", "balx", "callx"});
    own(0x88, {"ldos"});
    own(0x8a, {"stos"});
    own(0x8c, {"lda", "mulo", "remo", "divo", "ld"});
    own(0x92, {"st", "divr", "mulr", "subr", "addr"});
    own(0x98, {"ldl"});
    own(0x9a, {"stl", "modify", "extract", "modtc", "modpc", "receive", "ldt", "sysctl", "stt"});
    own(0xa3, {"cmpo", "cmpi", "concmpo", "concmpi", "cmpinco", "cmpinci", "cmpdeco", "cmpdeci",
               "scanbyte", "chkbit", "cpysre", "cpyrsre", "movre", "ldq"});
    own(0xb2, {"stq", "addo", "addi", "subo", "subi", "shro", "shrdi", "shri", "shlo", "rotate",
               "shli", "addc", "subc"});
    own(0xc0, {"ldib"});
    own(0xc2, {"stib", "cvtri", "cvtril", "cvtzri", "cvtzril", "movr", "ldis"});
    own(0xca, {"stis", "divrl", "mulrl", "subrl"});
    own(0xcf, {"addrl", "notbit", "and", "andnot", "setbit", "notand"});
    own(0xd6, {"xor", "or", "nor", "xnor", "not", "ornot", "clrbit", "notor", "nand", "alterbit",
               "atanr", "logepr", "logr", "remr", "cmpor", "cmpr"});
    own(0xe8, {"sqrtr", "expr", "logbnr", "roundr", "sinr", "cosr", "tanr", "classr", "calls"});
    own(0xf2, {"send", "sendserv", "resumprcs", "schedprcs", "saveprcs"});
    own(0xf8, {"condwait", "wait", "signal", "mark", "fmark", "flushreg"});
    own(0xff, {"syncf"});
    ready = true;
    return t;
}

const RegRow kReg[] = {
    {0x580, "notbit", 3}, {0x581, "and", 3}, {0x582, "andnot", 3}, {0x583, "setbit", 3},
    {0x584, "notand", 3}, {0x586, "xor", 3}, {0x587, "or", 3}, {0x588, "nor", 3},
    {0x589, "xnor", 3}, {0x58a, "not", -2}, {0x58b, "ornot", 3}, {0x58c, "clrbit", 3},
    {0x58d, "notor", 3}, {0x58e, "nand", 3}, {0x58f, "alterbit", 3},
    {0x590, "addo", 3}, {0x591, "addi", 3}, {0x592, "subo", 3}, {0x593, "subi", 3},
    {0x598, "shro", 3}, {0x59a, "shrdi", 3}, {0x59b, "shri", 3}, {0x59c, "shlo", 3},
    {0x59d, "rotate", 3}, {0x59e, "shli", 3},
    {0x5a0, "cmpo", 2}, {0x5a1, "cmpi", 2}, {0x5a2, "concmpo", 2}, {0x5a3, "concmpi", 2},
    {0x5a4, "cmpinco", 3}, {0x5a5, "cmpinci", 3}, {0x5a6, "cmpdeco", 3}, {0x5a7, "cmpdeci", 3},
    {0x5ac, "scanbyte", 2}, {0x5ae, "chkbit", 2}, {0x5b0, "addc", 3}, {0x5b2, "subc", 3},
    {0x5cc, "mov", -2}, {0x5d8, "eshro", 3}, {0x5dc, "movl", -2}, {0x5ec, "movt", -2},
    {0x5fc, "movq", -2},
    {0x600, "synmov", 2}, {0x601, "synmovl", 2}, {0x602, "synmovq", 2}, {0x603, "cmpstr", 3},
    {0x604, "movqstr", 3}, {0x605, "movstr", 3},
    {0x610, "atmod", 3}, {0x612, "atadd", 3}, {0x613, "inspacc", -2}, {0x614, "ldphy", -2},
    {0x615, "synld", -2}, {0x617, "fill", 3}, {0x630, "sdma", 3}, {0x631, "udma", 0},
    {0x640, "spanbit", -2}, {0x641, "scanbit", -2}, {0x642, "daddc", 3}, {0x643, "dsubc", 3},
    {0x644, "dmovt", -2}, {0x645, "modac", 3}, {0x646, "condrec", -2},
    {0x650, "modify", 3}, {0x651, "extract", 3}, {0x654, "modtc", 3}, {0x655, "modpc", 3},
    {0x656, "receive", -2}, {0x659, "sysctl", 3},
    {0x660, "calls", 1}, {0x662, "send", 3}, {0x663, "sendserv", 1}, {0x664, "resumprcs", 1},
    {0x665, "schedprcs", 1}, {0x666, "saveprcs", 0}, {0x668, "condwait", 1}, {0x669, "wait", 1},
    {0x66a, "signal", 1}, {0x66b, "mark", 0}, {0x66c, "fmark", 0}, {0x66d, "flushreg", 0},
    {0x66f, "syncf", 0},
    {0x670, "emul", 3}, {0x671, "ediv", 3}, {0x673, "ldtime", -1},
    {0x674, "Fcvtir", -2}, {0x675, "Fcvtilr", -2}, {0x676, "Fscalerl", 3}, {0x677, "Fscaler", 3},
    {0x680, "Fatanr", 3}, {0x681, "Flogepr", 3}, {0x682, "Flogr", 3}, {0x683, "Fremr", 3},
    {0x684, "Fcmpor", 2}, {0x685, "Fcmpr", 2}, {0x688, "Fsqrtr", -2}, {0x689, "Fexpr", -2},
    {0x68a, "Flogbnr", -2}, {0x68b, "Froundr", -2}, {0x68c, "Fsinr", -2}, {0x68d, "Fcosr", -2},
    {0x68e, "Ftanr", -2}, {0x68f, "Fclassr", 1},
    {0x690, "Fatanrl", 3}, {0x691, "Flogeprl", 3}, {0x692, "Flogrl", 3}, {0x693, "Fremrl", 3},
    {0x694, "Fcmporl", 2}, {0x695, "Fcmprl", 2}, {0x698, "Fsqrtrl", -2}, {0x699, "Fexprl", -2},
    {0x69a, "Flogbnrl", -2}, {0x69b, "Froundrl", -2}, {0x69c, "Fsinrl", -2}, {0x69d, "Fcosrl", -2},
    {0x69e, "Ftanrl", -2}, {0x69f, "Fclassrl", 1},
    {0x6c0, "Fcvtri", -2}, {0x6c1, "Fcvtril", -2}, {0x6c2, "Fcvtzri", -2}, {0x6c3, "Fcvtzril", -2},
    {0x6c9, "Fmovr", -2}, {0x6d9, "Fmovrl", -2}, {0x6e1, "Fmovre", -2}, {0x6e2, "Fcpysre", 3},
    {0x6e3, "Fcpyrsre", 3},
    {0x701, "mulo", 3}, {0x708, "remo", 3}, {0x70b, "divo", 3},
    {0x741, "muli", 3}, {0x748, "remi", 3}, {0x749, "modi", 3}, {0x74b, "divi", 3},
    {0x78b, "Fdivr", 3}, {0x78c, "Fmulr", 3}, {0x78d, "Fsubr", 3}, {0x78f, "Faddr", 3},
    {0x79b, "Fdivrl", 3}, {0x79c, "Fmulrl", 3}, {0x79d, "Fsubrl", 3}, {0x79f, "Faddrl", 3},
    {0, nullptr, 0},
};

const char *const kRegNames[32] = {
    "pfp", "sp", "rip", "r3", "r4", "r5", "r6", "r7", "r8", "r9", "r10",
    "r11", "r12", "r13", "r14", "r15", "g0", "g1", "g2", "g3", "g4", "g5",
    "g6", "g7", "g8", "g9", "g10", "g11", "g12", "g13", "g14", "fp"};

unsigned int nPrtAdrs(unsigned int address, char *text) {
    sprintf(text + strlen(text), "0x%08x", address);
    return address;
}

void dsmInvalidInstr(Line &l, uint32_t w) { l.put(".word     0x%08x", w); }
void dsmInstNamePrint(Line &l, const char *name) { l.put("%-9s ", name); }

bool hasDisplacement(uint32_t w) {
    if ((w >> 24) < 0x80 || !(w & 0x1000)) return false;
    unsigned mode = (w >> 10) & 0xf;
    return mode == 5 || mode >= 12;
}

void regop(Line &l, unsigned r, bool mode, bool special, bool fp) {
    if (fp) {
        if (!mode) l.raw(kRegNames[r]);
        else if (r < 4) l.put("fp%u", r);
        else l.raw(r == 16 ? "0.0" : r == 22 ? "1.0" : "???");
    } else if (mode) {
        l.put("%u", r);
    } else if (special) {
        l.put("sf%u", r);
    } else {
        l.raw(kRegNames[r]);
    }
}

void dstop(Line &l, uint32_t w, bool fp) {
    unsigned r = (w >> 19) & 31;
    bool m3 = w & (1u << 13);
    if (fp) regop(l, r, m3, false, true);
    else regop(l, r, false, m3, false);
}

void dsmREGInstrPrint(Line &l, uint32_t w) {
    unsigned opcode = ((w >> 20) & 0xff0) | ((w >> 7) & 0xf);
    const RegRow *row = nullptr;
    for (const RegRow *r = kReg; r->name; r++)
        if (r->opcode == opcode) {
            row = r;
            break;
        }
    if (!row) {
        dsmInvalidInstr(l, w);
        return;
    }
    bool fp = row->name[0] == 'F';
    dsmInstNamePrint(l, fp ? row->name + 1 : row->name);
    auto src1 = [&] { regop(l, w & 31, w & (1u << 11), w & (1u << 5), fp); };
    auto src2 = [&] { regop(l, (w >> 14) & 31, w & (1u << 12), w & (1u << 6), fp); };
    switch (row->kind) {
    case -2: src1(); l.raw(", "); dstop(l, w, fp); break;
    case -1: dstop(l, w, fp); break;
    case 0: break;
    case 1: src1(); break;
    case 2: src1(); l.raw(", "); src2(); break;
    default: src1(); l.raw(", "); src2(); l.raw(", "); dstop(l, w, fp); break;
    }
}

void dsmEffectiveAdrsPrint(Line &l, uint32_t w, uint32_t disp, uint32_t address,
                           DIS_ADDR_PRINTER prt) {
    unsigned mode = (w >> 10) & 0xf, scale = 1u << ((w >> 7) & 7);
    const char *abase = kRegNames[(w >> 14) & 31], *index = kRegNames[w & 31];
    auto idx = [&] {
        if (scale == 1) l.put("[%s]", index);
        else l.put("[%s*%u]", index, scale);
    };
    switch (mode) {
    case 4: l.put("(%s)", abase); break;
    case 5: l.address(prt, address + disp + 8); break;
    case 7: l.put("(%s)", abase); idx(); break;
    case 12: l.address(prt, disp); break;
    case 13: l.address(prt, disp); l.put("(%s)", abase); break;
    case 14: l.address(prt, disp); idx(); break;
    case 15: l.address(prt, disp); l.put("(%s)", abase); idx(); break;
    default: break;
    }
}

}  // namespace

DIS_EXPORT int disI960InstGet(const unsigned char *instBytes, int, unsigned int address,
                              DIS_ADDR_PRINTER prtAddress, char *out, int printAddr,
                              int printOpcodes) {
    DIS_ADDR_PRINTER prt = prtAddress ? prtAddress : nPrtAdrs;
    uint32_t w = dis::le32(instBytes);
    unsigned byte = w >> 24;
    const ClassRow &row = classTable()[byte];
    int words = hasDisplacement(w) ? 2 : 1;
    Line l;
    l.begin(address, printAddr);
    if (printOpcodes) l.put("%08x", w);
    if (row.opcode == 0 && !*row.name) {
        l.startInst();
        dsmInvalidInstr(l, w);
    } else if (row.opcode == 0 || (byte >= 0x40 && byte < 0x80)) {
        l.startInst();
        dsmREGInstrPrint(l, w);
    } else if (byte < 0x20) {
        l.startInst();
        if (w & 1) {
            dsmInvalidInstr(l, w);
        } else {
            char name[16];
            snprintf(name, sizeof name, "%s%s", row.name,
                     byte >= 0x11 ? ((w & 2) ? ".f" : ".t") : "");
            dsmInstNamePrint(l, name);
            if (byte < 0x18 && byte != 0x0a)
                l.address(prt, address + (uint32_t)dis::sext(w & 0x00fffffc, 24));
        }
    } else if (byte < 0x40) {
        l.startInst();
        if (w & 1) {
            dsmInvalidInstr(l, w);
        } else {
            char name[16];
            snprintf(name, sizeof name, "%s%s", row.name, (w & 2) ? ".f" : ".t");
            dsmInstNamePrint(l, name);
            if (byte < 0x30) {
                l.raw(kRegNames[(w >> 19) & 31]);
            } else {
                if (w & (1u << 13)) l.put("0x%x, ", (w >> 19) & 31);
                else l.put("%s, ", kRegNames[(w >> 19) & 31]);
                l.put("%s, ", kRegNames[(w >> 14) & 31]);
                l.address(prt, address + (uint32_t)dis::sext(w & 0x1ffc, 13));
            }
        }
    } else if (!(w & 0x1000)) {   // memory, offset form
        l.startInst();
        dsmInstNamePrint(l, row.name);
        unsigned offset = w & 0xfff, low = byte & 0xf;
        const char *reg = kRegNames[(w >> 19) & 31];
        auto base = [&] {
            if (w & (1u << 13)) l.put("(%s)", kRegNames[(w >> 14) & 31]);
        };
        if (low == 0 || low == 5 || low == 8 || low == 12) {
            l.put("0x%x", offset);
            base();
            l.put(", %s", reg);
        } else if (low == 2 || low == 10) {
            l.put("%s, 0x%x", reg, offset);
            base();
        } else if (low == 4 || low == 6) {
            l.put("0x%x", offset);
            base();
        }
    } else {                      // memory, index form
        unsigned mode = (w >> 10) & 0xf, scaleCode = (w >> 7) & 7;
        if (scaleCode >= 5 || (w & 0x60) || mode == 6 || (mode >= 8 && mode <= 11)) {
            l.startInst();
            dsmInvalidInstr(l, w);
        } else {
            uint32_t disp = 0;
            if (words == 2) {
                disp = dis::le32(instBytes + 4);
                if (printOpcodes) l.put(" %08x", disp);
            }
            l.startInst();
            dsmInstNamePrint(l, row.name);
            unsigned low = byte & 0xf;
            const char *reg = kRegNames[(w >> 19) & 31];
            if (low == 0 || low == 5 || low == 8 || low == 12) {
                dsmEffectiveAdrsPrint(l, w, disp, address, prt);
                l.put(", %s", reg);
            } else if (low == 2 || low == 10) {
                l.put("%s, ", reg);
                dsmEffectiveAdrsPrint(l, w, disp, address, prt);
            } else if (low == 4 || low == 6) {
                dsmEffectiveAdrsPrint(l, w, disp, address, prt);
            }
        }
    }
    l.end();
    dis::copyOut(l, out);
    return words;
}

DIS_EXPORT int disI960InstSizeGet(const unsigned char *instBytes, int) {
    return hasDisplacement(dis::le32(instBytes)) ? 8 : 4;
}

// Small decoding routines for other callers.

// Displacement of a control-format instruction (bits 23-2, sign-extended).
DIS_EXPORT int32_t dsmCTRLInstrDisplaceGet(const uint32_t *word) {
    return dis::sext(*word & 0x00fffffc, 24);
}

// 1 for the opcodes that call or link: calls, call, bal, balx, callx.
DIS_EXPORT int dsmFuncCallCheck(const unsigned char *opcodeByte) {
    unsigned b = *opcodeByte;
    return b == 0x66 || b == 0x09 || b == 0x0b || b == 0x85 || b == 0x86;
}

DIS_EXPORT int dsmMemInstrCheck(const unsigned char *opcodeByte) { return *opcodeByte >= 0x80; }

// The opcode of the instruction at `bytes`: the top byte for control,
// compare-and-branch and memory words, the 12-bit register opcode (top byte
// and bits 10-7) for register words, 0 for an invalid word.
DIS_EXPORT int dsmInstrOPCodeGet(const unsigned char *bytes) {
    uint32_t w = dis::le32(bytes);
    unsigned byte = w >> 24;
    const ClassRow &row = classTable()[byte];
    if (row.opcode == 0 && !*row.name) return 0;
    if (row.opcode == 0 || (byte >= 0x40 && byte < 0x80))
        return (int)(((w >> 20) & 0xff0) | ((w >> 7) & 0xf));
    return (int)byte;
}

// Effective address of the memory instruction at `word` (the instruction
// word and, for the displacement modes, the word after it, in host order)
// from the 32 register values r0-r15, g0-g15. The instruction's own address
// for the IP-relative mode is the low 32 bits of `word`, that is, the caller
// hands in the target's view of the code. 0xffffffff for other modes.
DIS_EXPORT uint32_t dsmMEMInstrRefAddrGet(const uint32_t *word, const uint32_t *regs) {
    uint32_t w = word[0];
    uint32_t abase = regs[(w >> 14) & 31];
    if (!(w & 0x1000)) return (w & 0xfff) + ((w & 0x2000) ? abase : 0);
    unsigned mode = (w >> 10) & 0xf;
    uint32_t index = regs[w & 31] << ((w >> 7) & 7);
    switch (mode) {
    case 4: return abase;
    case 5: return (uint32_t)(uintptr_t)word + word[1] + 8;
    case 7: return abase + index;
    case 12: return word[1];
    case 13: return word[1] + abase;
    case 14: return word[1] + index;
    case 15: return word[1] + abase + index;
    default: return 0xffffffffu;
    }
}
