// 680x0 disassembler plug-in: 68000 to 68040 integer instructions, the
// floating-point coprocessor, the paged memory-management unit, the 68040
// cache and MOVE16 instructions and the generic coprocessor forms.
// Instructions are sequences of big-endian 16-bit words; mnemonics and
// register names are upper case.
#include <initializer_list>
#include <string>
#include <vector>

#include "discommon.h"

namespace {

using dis::Line;

struct Row {
    std::string name;
    int type;
    uint16_t match1, match2, mask1, mask2;
    uint8_t modeExclude, mode7Exclude;
};

// Exclusion masks for the usual effective-address classes: bit m rejects
// mode m; with bit 7 set, bit r of the second mask rejects mode 7 register r
// (0 absolute short, 1 absolute long, 2 and 3 PC-relative, 4 immediate).
struct Ea {
    uint8_t mode, mode7;
};
const Ea ANY = {0x00, 0x00};
const Ea DATA = {0x02, 0x00};             // no An
const Ea DATA_ALT = {0x82, 0x1c};         // no An, PC-relative, immediate
const Ea MEM_ALT = {0x83, 0x1c};          // and no Dn
const Ea CONTROL = {0x9b, 0x10};          // (An), d16, index, absolute, PC-relative
const Ea CONTROL_ALT = {0x9b, 0x1c};
const Ea NOT_IMM = {0x82, 0x10};          // no An, no immediate

const char *const kCond[16] = {"T", "F", "HI", "LS", "CC", "CS", "NE", "EQ",
                               "VC", "VS", "PL", "MI", "GE", "LT", "GT", "LE"};

const std::vector<Row> &inst() {
    static const std::vector<Row> table = [] {
        std::vector<Row> t;
        auto add = [&](std::string n, int type, uint16_t m1, uint16_t k1, Ea ea = ANY,
                       uint16_t m2 = 0, uint16_t k2 = 0) {
            t.push_back({n, type, m1, m2, k1, k2, ea.mode, ea.mode7});
        };
        // One row per size (bits 7-6 = 00, 01, 10), so that size 11 falls through.
        auto sized = [&](const char *n, int type, uint16_t m1, Ea ea) {
            for (uint16_t s = 0; s < 3; s++) add(n, type, (uint16_t)(m1 | s << 6), 0xffc0, ea);
        };
        for (uint16_t r = 0; r < 8; r++) {
            add("DIVU", 55, 0x4c40, 0xffc0, DATA, (uint16_t)(r << 12 | r), 0xffff);
            add("DIVS", 55, 0x4c40, 0xffc0, DATA, (uint16_t)(r << 12 | 0x800 | r), 0xffff);
        }
        add("ORI", 49, 0x003c, 0xffff);
        add("ANDI", 49, 0x023c, 0xffff);
        add("EORI", 49, 0x0a3c, 0xffff);
        add("CAS2", 52, 0x0cfc, 0xffff);
        add("CAS2", 52, 0x0efc, 0xffff);
        for (uint16_t s = 0; s < 3; s++) {
            add("CHK2", 39, (uint16_t)(0x00c0 | s << 9), 0xffc0, CONTROL, 0x0800, 0x0800);
            add("CMP2", 39, (uint16_t)(0x00c0 | s << 9), 0xffc0, CONTROL, 0x0000, 0x0800);
        }
        sized("MOVES", 36, 0x0e00, MEM_ALT);
        for (uint16_t s = 1; s < 4; s++) add("CAS", 51, (uint16_t)(0x08c0 | s << 9), 0xffc0, MEM_ALT, 0, 0xfe38);
        // Floating-point coprocessor, general group (command word decides).
        add("FMOVECR", 128, 0xf200, 0xffff, ANY, 0x5c00, 0xfc00);
        add("FMOVE", 125, 0xf200, 0xffc0, ANY, 0x0000, 0xffff);
        add("FMOVE", 126, 0xf200, 0xffc0, DATA_ALT, 0x6000, 0xe000);
        add("FMOVE", 127, 0xf200, 0xffc0, ANY, 0x8400, 0xdfff);
        add("FMOVE", 127, 0xf200, 0xffc0, ANY, 0x8800, 0xdfff);
        add("FMOVE", 127, 0xf200, 0xffc0, ANY, 0x9000, 0xdfff);
        add("FMOVEM", 130, 0xf200, 0xffc0, ANY, 0x8000, 0xc3ff);
        add("FMOVEM", 129, 0xf200, 0xffc0, ANY, 0xc000, 0xc700);
        const struct { const char *n; uint16_t op; int type; } fgen[] = {
            {"FMOVE", 0x00, 125},  {"FINT", 0x01, 103},    {"FSINH", 0x02, 104},   {"FINTRZ", 0x03, 105},
            {"FSQRT", 0x04, 106},  {"FLOGNP1", 0x06, 107}, {"FETOXM1", 0x08, 108}, {"FTANH", 0x09, 109},
            {"FATAN", 0x0a, 110},  {"FASIN", 0x0c, 111},   {"FATANH", 0x0d, 113},  {"FSIN", 0x0e, 114},
            {"FTAN", 0x0f, 115},   {"FETOX", 0x10, 116},   {"FTWOTOX", 0x11, 117}, {"FTENTOX", 0x12, 118},
            {"FLOGN", 0x14, 119},  {"FLOG10", 0x15, 120},  {"FLOG2", 0x16, 121},   {"FABS", 0x18, 122},
            {"FCOSH", 0x19, 123},  {"FNEG", 0x1a, 124},    {"FACOS", 0x1c, 131},   {"FCOS", 0x1d, 132},
            {"FGETEXP", 0x1e, 134}, {"FGETMAN", 0x1f, 135}, {"FDIV", 0x20, 137},   {"FMOD", 0x21, 138},
            {"FADD", 0x22, 139},   {"FMUL", 0x23, 141},    {"FSGLDIV", 0x24, 142}, {"FREM", 0x25, 143},
            {"FSCALE", 0x26, 144}, {"FSGLMUL", 0x27, 145}, {"FSUB", 0x28, 146},    {"FCMP", 0x38, 149},
            {"FTST", 0x3a, 148}};
        for (auto &f : fgen) add(f.n, f.type, 0xf200, 0xffc0, DATA, f.op, 0xa07f);
        add("FSINCOS", 140, 0xf200, 0xffc0, DATA, 0x0030, 0xa078);
        add("FDB", 112, 0xf248, 0xfff8, ANY, 0x0000, 0xffc0);
        add("FTRAP", 147, 0xf27a, 0xffff, ANY, 0x0000, 0xffc0);
        add("FTRAP", 147, 0xf27b, 0xffff, ANY, 0x0000, 0xffc0);
        add("FTRAP", 147, 0xf27c, 0xffff, ANY, 0x0000, 0xffc0);
        add("FS", 136, 0xf240, 0xffc0, DATA_ALT, 0x0000, 0xffc0);
        add("FB", 100, 0xf280, 0xff80);
        add("FRESTORE", 101, 0xf340, 0xffc0, {0x93, 0x10});
        add("FSAVE", 102, 0xf300, 0xffc0, {0x8b, 0x1c});
        // 68040 one-word memory-management forms.
        add("PFLUSHN", 150, 0xf500, 0xfff8);
        add("PFLUSH", 150, 0xf508, 0xfff8);
        add("PFLUSHAN", 150, 0xf510, 0xffff);
        add("PFLUSHA", 150, 0xf518, 0xffff);
        add("PTESTW", 153, 0xf548, 0xfff8);
        add("PTESTR", 153, 0xf568, 0xfff8);
        add("CINVL", 64, 0xf408, 0xff38);
        add("CINVP", 64, 0xf410, 0xff38);
        add("CINVA", 65, 0xf418, 0xff38);
        add("CPUSHL", 66, 0xf428, 0xff38);
        add("CPUSHP", 66, 0xf430, 0xff38);
        add("CPUSHA", 67, 0xf438, 0xff38);
        add("MOVE16", 68, 0xf620, 0xfff8, ANY, 0x8000, 0x8fff);
        add("MOVE16", 69, 0xf600, 0xffe0);
        const struct { const char *n; uint16_t op; int type; } fround[] = {
            {"FSMOVE", 0x40, 125}, {"FSSQRT", 0x41, 106}, {"FDMOVE", 0x44, 125}, {"FDSQRT", 0x45, 106},
            {"FSNEG", 0x5a, 124},  {"FDNEG", 0x5e, 124},  {"FSDIV", 0x60, 137},  {"FSADD", 0x62, 139},
            {"FSMUL", 0x63, 141},  {"FDDIV", 0x64, 137},  {"FDADD", 0x66, 139},  {"FDMUL", 0x67, 141},
            {"FSSUB", 0x68, 146},  {"FDSUB", 0x6c, 146}};
        for (auto &f : fround) add(f.n, f.type, 0xf200, 0xffc0, DATA, f.op, 0xa07f);
        // Paged memory management (coprocessor 0).
        add("PFLUSHA", 150, 0xf000, 0xffc0, ANY, 0x2400, 0xfc00);
        add("PFLUSH", 150, 0xf000, 0xffc0, ANY, 0x3000, 0xfc00);
        add("PFLUSH", 150, 0xf000, 0xffc0, CONTROL_ALT, 0x3800, 0xfc00);
        add("PMOVEFD", 152, 0xf000, 0xffc0, ANY, 0x4100, 0xe100);
        add("PMOVEFD", 152, 0xf000, 0xffc0, ANY, 0x0100, 0xe100);
        add("PMOVE", 152, 0xf000, 0xffc0, ANY, 0x4000, 0xe100);
        add("PMOVE", 152, 0xf000, 0xffc0, ANY, 0x6000, 0xe1ff);
        add("PMOVE", 152, 0xf000, 0xffc0, ANY, 0x0000, 0xe100);
        add("PLOADW", 151, 0xf000, 0xffc0, CONTROL_ALT, 0x2000, 0xfde0);
        add("PLOADR", 151, 0xf000, 0xffc0, CONTROL_ALT, 0x2200, 0xfde0);
        add("PTESTW", 153, 0xf000, 0xffc0, CONTROL_ALT, 0x8000, 0xe200);
        add("PTESTR", 153, 0xf000, 0xffc0, CONTROL_ALT, 0x8200, 0xe200);
        add("DIVUL", 55, 0x4c40, 0xffc0, DATA, 0x0000, 0x8ff8);
        add("DIVSL", 55, 0x4c40, 0xffc0, DATA, 0x0800, 0x8ff8);
        add("DIVU", 55, 0x4c40, 0xffc0, DATA, 0x0400, 0x8ff8);
        add("DIVS", 55, 0x4c40, 0xffc0, DATA, 0x0c00, 0x8ff8);
        add("cpDBcc", 58, 0xf048, 0xf1f8, ANY, 0x0000, 0xffc0);
        add("cpTRAP", 59, 0xf07a, 0xf1ff, ANY, 0x0000, 0xffc0);
        add("cpTRAP", 59, 0xf07b, 0xf1ff, ANY, 0x0000, 0xffc0);
        add("cpTRAP", 59, 0xf07c, 0xf1ff, ANY, 0x0000, 0xffc0);
        add("MULU", 55, 0x4c00, 0xffc0, DATA, 0x0000, 0x8bf8);
        add("MULS", 55, 0x4c00, 0xffc0, DATA, 0x0800, 0x8bf8);
        add("BTST", 26, 0x0800, 0xffc0, {0x82, 0x10});
        add("BCHG", 26, 0x0840, 0xffc0, DATA_ALT);
        add("BCLR", 26, 0x0880, 0xffc0, DATA_ALT);
        add("BSET", 26, 0x08c0, 0xffc0, DATA_ALT);
        add("CALLM", 43, 0x06c0, 0xffc0, CONTROL, 0x0000, 0xff00);
        add("ORI", 50, 0x007c, 0xffff);
        add("ANDI", 50, 0x027c, 0xffff);
        add("EORI", 50, 0x0a7c, 0xffff);
        add("ILL", 2, 0x4afc, 0xffff);
        add("RESET", 2, 0x4e70, 0xffff);
        add("NOP", 2, 0x4e71, 0xffff);
        add("STOP", 16, 0x4e72, 0xffff);
        add("RTE", 2, 0x4e73, 0xffff);
        add("RTD", 35, 0x4e74, 0xffff);
        add("RTS", 2, 0x4e75, 0xffff);
        add("TRAPV", 2, 0x4e76, 0xffff);
        add("RTR", 2, 0x4e77, 0xffff);
        add("MOVEC", 38, 0x4e7a, 0xfffe);
        add("BFCHG", 40, 0xeac0, 0xffc0, {0x9b, 0x1c}, 0x0000, 0xf000);
        add("BFCLR", 40, 0xecc0, 0xffc0, {0x9b, 0x1c}, 0x0000, 0xf000);
        add("BFSET", 40, 0xeec0, 0xffc0, {0x9b, 0x1c}, 0x0000, 0xf000);
        add("BFCHG", 40, 0xeac0, 0xfff8, ANY, 0x0000, 0xf000);   // Dn forms
        add("BFCLR", 40, 0xecc0, 0xfff8, ANY, 0x0000, 0xf000);
        add("BFSET", 40, 0xeec0, 0xfff8, ANY, 0x0000, 0xf000);
        add("LINK", 44, 0x4808, 0xfff8);
        add("SWAP", 17, 0x4840, 0xfff8);
        add("BKPT", 45, 0x4848, 0xfff8);
        add("EXT", 34, 0x4880, 0xfff8);
        add("EXT", 34, 0x48c0, 0xfff8);
        add("EXTB", 34, 0x49c0, 0xfff8);
        add("LINK", 28, 0x4e50, 0xfff8);
        add("UNLK", 29, 0x4e58, 0xfff8);
        for (uint16_t c = 0; c < 16; c++) {
            add(std::string("DB") + kCond[c], 30, (uint16_t)(0x50c8 | c << 8), 0xfff8);
            add(std::string("TRAP") + kCond[c], 46, (uint16_t)(0x50fa | c << 8), 0xfffe);
            add(std::string("TRAP") + kCond[c], 46, (uint16_t)(0x50fc | c << 8), 0xffff);
        }
        add("BFTST", 40, 0xe8c0, 0xffc0, {0x9b, 0x10}, 0x0000, 0xf000);
        add("BFTST", 40, 0xe8c0, 0xfff8, ANY, 0x0000, 0xf000);
        add("RTM", 53, 0x06c0, 0xfff0);
        add("TRAP", 18, 0x4e40, 0xfff0);
        add("MOVE", 25, 0x4e60, 0xfff0);   // USP
        add("BFEXTU", 41, 0xe9c0, 0xffc0, {0x9a, 0x10}, 0x0000, 0x8000);
        add("BFEXTS", 41, 0xebc0, 0xffc0, {0x9a, 0x10}, 0x0000, 0x8000);
        add("BFFFO", 41, 0xedc0, 0xffc0, {0x9a, 0x10}, 0x0000, 0x8000);
        add("BFINS", 42, 0xefc0, 0xffc0, {0x9a, 0x1c}, 0x0000, 0x8000);
        sized("ORI", 5, 0x0000, DATA_ALT);
        sized("ANDI", 5, 0x0200, DATA_ALT);
        sized("SUBI", 5, 0x0400, DATA_ALT);
        sized("ADDI", 5, 0x0600, DATA_ALT);
        sized("EORI", 5, 0x0a00, DATA_ALT);
        sized("CMPI", 5, 0x0c00, NOT_IMM);
        add("MOVE", 22, 0x40c0, 0xffc0, DATA_ALT);   // from SR
        add("MOVE", 37, 0x42c0, 0xffc0, DATA_ALT);   // from CCR
        add("MOVE", 24, 0x44c0, 0xffc0, DATA);       // to CCR
        add("MOVE", 23, 0x46c0, 0xffc0, DATA);       // to SR
        add("NBCD", 10, 0x4800, 0xffc0, DATA_ALT);
        add("PEA", 10, 0x4840, 0xffc0, CONTROL);
        add("TAS", 10, 0x4ac0, 0xffc0, DATA_ALT);
        add("JSR", 10, 0x4e80, 0xffc0, CONTROL);
        add("JMP", 10, 0x4ec0, 0xffc0, CONTROL);
        for (uint16_t c = 0; c < 16; c++) add(std::string("S") + kCond[c], 31, (uint16_t)(0x50c0 | c << 8), 0xffc0, DATA_ALT);
        const char *shifts[8] = {"ASR", "ASL", "LSR", "LSL", "ROXR", "ROXL", "ROR", "ROL"};
        for (uint16_t i = 0; i < 8; i++) {
            uint16_t type = i >> 1, left = i & 1;
            add(shifts[i], 63, (uint16_t)(0xe0c0 | type << 9 | left << 8), 0xffc0, MEM_ALT);
        }
        for (uint16_t s = 0; s < 3; s++) add("CMPM", 33, (uint16_t)(0xb108 | s << 6), 0xf1f8);
        add("EXG", 4, 0xc140, 0xf1f8);
        add("EXG", 4, 0xc148, 0xf1f8);
        add("EXG", 4, 0xc188, 0xf1f8);
        add("MOVEM", 8, 0x4880, 0xff80, {0x8b, 0x1c});
        add("MOVEM", 8, 0x4c80, 0xff80, {0x93, 0x10});
        add("SBCD", 14, 0x8100, 0xf1f0);
        add("PACK", 47, 0x8140, 0xf1f0);
        add("UNPK", 47, 0x8180, 0xf1f0);
        add("ABCD", 14, 0xc100, 0xf1f0);
        for (uint16_t s = 0; s < 3; s++) add("SUBX", 19, (uint16_t)(0x9100 | s << 6), 0xf1f0);
        for (uint16_t s = 0; s < 3; s++) add("ADDX", 19, (uint16_t)(0xd100 | s << 6), 0xf1f0);
        sized("NEGX", 11, 0x4000, DATA_ALT);
        sized("CLR", 11, 0x4200, DATA_ALT);
        sized("NEG", 11, 0x4400, DATA_ALT);
        sized("NOT", 11, 0x4600, DATA_ALT);
        sized("TST", 11, 0x4a00, ANY);
        add("BRA", 0, 0x6000, 0xff00);
        add("BSR", 0, 0x6100, 0xff00);
        for (uint16_t c = 2; c < 16; c++) add(std::string("B") + kCond[c], 0, (uint16_t)(0x6000 | c << 8), 0xff00);
        add("BTST", 3, 0x0100, 0xf1c0, DATA);
        add("BCHG", 3, 0x0140, 0xf1c0, DATA_ALT);
        add("BCLR", 3, 0x0180, 0xf1c0, DATA_ALT);
        add("BSET", 3, 0x01c0, 0xf1c0, DATA_ALT);
        add("CHK", 1, 0x4100, 0xf140, DATA);
        add("LEA", 27, 0x41c0, 0xf1c0, CONTROL);
        add("DIVU", 54, 0x80c0, 0xf1c0, DATA);
        add("DIVS", 54, 0x81c0, 0xf1c0, DATA);
        add("SUBA", 32, 0x90c0, 0xf0c0);
        add("SUB", 12, 0x9000, 0xf000);
        add("CMPA", 32, 0xb0c0, 0xf0c0);
        for (uint16_t s = 0; s < 3; s++) add("CMP", 12, (uint16_t)(0xb000 | s << 6), 0xf1c0);
        add("MULU", 54, 0xc0c0, 0xf1c0, DATA);
        add("MULS", 54, 0xc1c0, 0xf1c0, DATA);
        add("ADDA", 32, 0xd0c0, 0xf0c0);
        add("ADD", 12, 0xd000, 0xf000);
        for (uint16_t i = 0; i < 8; i++) {
            uint16_t type = i >> 1, left = i & 1;
            add(shifts[i], 15, (uint16_t)(0xe000 | left << 8 | type << 3), 0xf118);
        }
        add("MOVEP", 7, 0x0108, 0xf138);
        add("cpBcc", 57, 0xf080, 0xf180);
        add("MOVEA", 56, 0x0040, 0xc1c0);
        add("ADDQ", 13, 0x5000, 0xf100);
        add("SUBQ", 13, 0x5100, 0xf100);
        add("MOVEQ", 9, 0x7000, 0xf100);
        add("MOVE", 6, 0x1000, 0xf000, DATA_ALT);
        add("MOVE", 21, 0x2000, 0xf000, DATA_ALT);
        add("MOVE", 20, 0x3000, 0xf000, DATA_ALT);
        add("OR", 12, 0x8000, 0xf000);
        add("EOR", 12, 0xb000, 0xf000);
        add("AND", 12, 0xc000, 0xf000);
        return t;
    }();
    return table;
}

// The instruction's words, never past the 32 bytes a caller hands in.
struct Words {
    const unsigned char *p;
    uint16_t operator[](int i) const { return i < 16 ? dis::be16(p + 2 * i) : 0; }
};

bool modeOk(const Row &r, uint16_t w1) {
    if (r.modeExclude == 0) return true;
    unsigned m, reg;
    if ((r.type == 6 || r.type == 20 || r.type == 21) && r.name == "MOVE") {
        m = (w1 >> 6) & 7;
        reg = (w1 >> 9) & 7;
    } else {
        m = (w1 >> 3) & 7;
        reg = w1 & 7;
    }
    if (!(r.modeExclude & (1u << m))) return true;
    return m == 7 && (r.modeExclude & 0x80) && !(r.mode7Exclude & (1u << reg));
}

// The rows that can match a first word of each opcode line (its top four
// bits), in the table's order: the first match wins, as in the table.
const std::vector<const Row *> &rowsOfLine(unsigned line) {
    static const std::vector<std::vector<const Row *>> lines = [] {
        std::vector<std::vector<const Row *>> v(16);
        for (unsigned l = 0; l < 16; l++)
            for (const Row &r : inst())
                if (((l << 12) & r.mask1 & 0xF000) == (r.match1 & 0xF000)) v[l].push_back(&r);
        return v;
    }();
    return lines[line];
}

// A listing asks for an instruction's text and then for its size: the
// second look-up of the same two words is the first one's answer.
const Row *dsmFind(const Words &w) {
    uint16_t w0 = w[0], w1 = w[1];
    static thread_local uint32_t lastWords = 0;
    static thread_local const Row *lastRow = nullptr;
    static thread_local bool lastValid = false;
    uint32_t words = uint32_t(w0) << 16 | w1;
    if (lastValid && words == lastWords) return lastRow;
    const Row *found = nullptr;
    for (const Row *r : rowsOfLine(w0 >> 12))
        if ((w0 & r->mask1) == r->match1 && (w1 & r->mask2) == r->match2 && modeOk(*r, w0)) {
            found = r;
            break;
        }
    lastWords = words;
    lastRow = found;
    lastValid = true;
    return found;
}

// Extension words of an index form.
int mode6And7Words(uint16_t ext) {
    if (!(ext & 0x100)) return 1;
    int n = 1;
    unsigned bd = (ext >> 4) & 3;
    if (bd == 2) n += 1;
    if (bd == 3) n += 2;
    if (!(ext & 0x40)) {
        unsigned is = ext & 3;
        if (is == 2) n += 1;
        if (is == 3) n += 2;
    }
    return n;
}

// Extension words of an effective address whose immediate takes `imm` words;
// `at` is the index of its first extension word.
int modeNwords(const Words &w, unsigned m, unsigned r, int imm, int at) {
    switch (m) {
    case 5: return 1;
    case 6: return mode6And7Words(w[at]);
    case 7:
        switch (r) {
        case 0: return 1;
        case 1: return 2;
        case 2: return 1;
        case 3: return mode6And7Words(w[at]);
        case 4: return imm;
        default: return 0;
        }
    default: return 0;
    }
}

unsigned eaMode(uint16_t w) { return (w >> 3) & 7; }
unsigned eaReg(uint16_t w) { return w & 7; }

// Words of a floating-point source operand (format from the command word).
int fppNwords(const Words &w, int at) {
    uint16_t cmd = w[1];
    if (!(cmd & 0x4000)) return 0;
    unsigned m = eaMode(w[0]), r = eaReg(w[0]);
    if (m == 7 && r == 4) {
        static const int bySource[8] = {2, 2, 6, 6, 1, 4, 1, 6};
        return bySource[(cmd >> 10) & 7];
    }
    return modeNwords(w, m, r, 0, at);
}

bool fpGeneral(int type) {
    return (type >= 103 && type <= 111) || (type >= 113 && type <= 125) || type == 131 ||
           type == 132 || type == 134 || type == 135 || (type >= 137 && type <= 146) ||
           type == 148 || type == 149;
}

bool oneWordMmu(uint16_t w0) { return (w0 & 0xff00) == 0xf500; }

int dsmNwords(const Row &r, const Words &w) {
    uint16_t w0 = w[0];
    unsigned m = eaMode(w0), reg = eaReg(w0);
    int type = r.type;
    if (oneWordMmu(w0)) return 1;   // the 68040 PFLUSH and PTEST forms
    if (fpGeneral(type)) return 2 + fppNwords(w, 2);
    switch (type) {
    case 0: {
        unsigned d = w0 & 0xff;
        return d == 0 ? 2 : d == 0xff ? 3 : 1;
    }
    case 2: case 4: case 9: case 15: case 17: case 18: case 19: case 25: case 29: case 33:
    case 34: case 45: case 53: case 64: case 65: case 66: case 67:
        return 1;
    case 7: case 16: case 28: case 30: case 35: case 38: case 47: case 49: case 50: case 68:
    case 128:
        return 2;
    case 150:
        if (((w[1] >> 10) & 7) == 6) return 2 + modeNwords(w, m, reg, 0, 2);
        return 2;
    case 151: case 152: case 153:
        return 2 + modeNwords(w, m, reg, 0, 2);
    case 44: case 52: case 58: case 69:
        return 3;
    case 46: {
        unsigned op = w0 & 7;
        return op == 4 ? 1 : (int)op;
    }
    case 57: case 100:
        return (w0 & 0x40) ? 3 : 2;
    case 59: case 147: {
        unsigned op = w0 & 7;
        return op == 2 ? 3 : op == 3 ? 4 : 2;
    }
    case 5: {
        unsigned size = (w0 >> 6) & 3;
        int imm = size == 2 ? 2 : 1;
        return 1 + imm + modeNwords(w, m, reg, 1, 1 + imm);
    }
    case 6: case 20: case 21: {
        int imm = type == 21 ? 2 : 1;
        int src = modeNwords(w, m, reg, imm, 1);
        int dst = modeNwords(w, (w0 >> 6) & 7, (w0 >> 9) & 7, imm, 1 + src);
        return 1 + src + dst;
    }
    case 8: case 26: case 36: case 40: case 41: case 42: case 43: case 51:
        return 2 + modeNwords(w, m, reg, 1, 2);
    case 55:
        return 2 + modeNwords(w, m, reg, 2, 2);
    case 39:
        return 2 + modeNwords(w, m, reg, (w0 & 0x0400) ? 2 : 1, 2);
    case 112:
        return 3;
    case 136:
        return 2 + modeNwords(w, m, reg, 0, 2);
    case 126: case 127: case 129: case 130:
        return 2 + modeNwords(w, m, reg, 2, 2);
    case 101: case 102:
        return 1 + modeNwords(w, m, reg, 0, 1);
    default: {   // 1, 3, 10-14, 22-24, 27, 31, 32, 37, 54, 56, 63 and the rest
        int imm = 1;
        if (type == 1 && !(w0 & 0x80)) imm = 2;
        if ((type == 11 || type == 12) && (w0 & 0x80)) imm = 2;
        if (type == 32 && (w0 & 0x100)) imm = 2;
        if (type == 56 && !(w0 & 0x1000)) imm = 2;
        return 1 + modeNwords(w, m, reg, imm, 1);
    }
    }
}

const char *contRegName(unsigned n) {
    switch (n) {
    case 0x000: return "SFC";
    case 0x001: return "DFC";
    case 0x002: return "CACR";
    case 0x003: return "TC";
    case 0x004: return "ITT0";
    case 0x005: return "ITT1";
    case 0x006: return "DTT0";
    case 0x007: return "DTT1";
    case 0x080: return "TT0";
    case 0x0c0: return "TT1";
    case 0x400: return "TC";
    case 0x480: return "SRP";
    case 0x4c0: return "CRP";
    case 0x600: return "MMUSR";
    case 0x800: return "USP";
    case 0x801: return "VBR";
    case 0x802: return "CAAR";
    case 0x803: return "MSP";
    case 0x804: return "ISP";
    case 0x805: return "MMUSR";
    case 0x806: return "URP";
    case 0x807: return "SRP";
    default: return nullptr;
    }
}

// Control registers, and the function-code forms of the memory-management
// instructions (10xxx an immediate, 01xxx a data register).
void prContReg(Line &l, unsigned n) {
    if (n < 0x20 && ((n >> 3) & 3) == 2) {
        l.put("#%#x", n & 7);
        return;
    }
    if (n < 0x20 && ((n >> 3) & 3) == 1) {
        l.put("D%d", n & 7);
        return;
    }
    if (const char *s = contRegName(n)) l.raw(s);
}

struct Ctx {
    Line &l;
    const Words &w;
    uint32_t address;
    DIS_ADDR_PRINTER prt;
};

void prDisplace(Ctx &c, unsigned size, int &at) {
    switch (size) {
    case 1: c.l.ch('0'); break;
    case 2: c.l.put("%#x", c.w[at]); at += 1; break;
    case 3: c.l.put("%#x%04x", c.w[at], c.w[at + 1]); at += 2; break;
    default: break;
    }
}

void prIndirectIndex(Ctx &c, bool pc, unsigned an, int at) {
    uint16_t ext = c.w[at++];
    char index[16];
    snprintf(index, sizeof index, "%c%u%s*%d", (ext & 0x8000) ? 'A' : 'D', (ext >> 12) & 7,
             (ext & 0x800) ? ".L" : ".W", 1 << ((ext >> 9) & 3));
    char base[8];
    if (pc) snprintf(base, sizeof base, "PC");
    else snprintf(base, sizeof base, "A%u", an);
    if (!(ext & 0x100)) {
        c.l.put("(%#x,%s,%s)", ext & 0xff, base, index);
        return;
    }
    bool baseSuppressed = ext & 0x80;
    unsigned iis = ext & 7;
    if ((ext & 0x40) || iis == 0 || iis == 4) {
        // The displacement, the base and the index, each left out when the
        // extension word suppresses it (a suppressed index takes no part in
        // the address).
        c.l.ch('(');
        size_t start = c.l.len;
        prDisplace(c, (ext >> 4) & 3, at);
        if (!baseSuppressed) c.l.put("%s%s", c.l.len > start ? "," : "", base);
        if (!(ext & 0x40)) c.l.put("%s%s", c.l.len > start ? "," : "", index);
        c.l.ch(')');
        return;
    }
    c.l.raw("([");
    prDisplace(c, (ext >> 4) & 3, at);
    if (!baseSuppressed) c.l.put(",%s", base);
    if (iis < 4) {   // pre-indexed
        c.l.put(",%s],", index);
    } else {         // post-indexed
        c.l.put("],%s,", index);
    }
    prDisplace(c, iis & 3, at);
    c.l.ch(')');
}

// Effective address; `size` is the immediate's size in bytes and `at` the
// index of the first extension word.
void prEffAddr(Ctx &c, unsigned m, unsigned r, int size, int at) {
    Line &l = c.l;
    switch (m) {
    case 0: l.put("D%u", r); break;
    case 1: l.put("A%u", r); break;
    case 2: l.put("(A%u)", r); break;
    case 3: l.put("(A%u)+", r); break;
    case 4: l.put("-(A%u)", r); break;
    case 5: l.put("(%#x,A%u)", c.w[at], r); break;
    case 6: prIndirectIndex(c, false, r, at); break;
    default:
        switch (r) {
        // An absolute short address is sign-extended by the CPU: 0x8000
        // and above name the top 32 KB of the address space.
        case 0: l.address(c.prt, (uint32_t)(int32_t)(int16_t)c.w[at]); break;
        case 1: l.address(c.prt, (uint32_t)c.w[at] << 16 | c.w[at + 1]); break;
        case 2: l.put("(%#x,PC)", c.w[at]); break;
        case 3: prIndirectIndex(c, true, 0, at); break;
        case 4:
            switch (size) {
            case 1: l.put("#%#x", c.w[at] & 0xff); break;
            case 2: l.put("#%#x", c.w[at]); break;
            case 4: l.put("#%#x%04x", c.w[at], c.w[at + 1]); break;
            case 8: l.put("#%#x%04x%04x%04x", c.w[at], c.w[at + 1], c.w[at + 2], c.w[at + 3]); break;
            case 12:   // extended and packed: all six words, as the 8-byte form
                l.put("#%#x%04x%04x%04x%04x%04x", c.w[at], c.w[at + 1], c.w[at + 2], c.w[at + 3],
                      c.w[at + 4], c.w[at + 5]);
                break;
            default: break;
            }
            break;
        default: break;
        }
        break;
    }
}

void ea0(Ctx &c, int size, int at) { prEffAddr(c, eaMode(c.w[0]), eaReg(c.w[0]), size, at); }

// MOVEM list: D0-D7 then A0-A7; bit 0 is D0 unless `reversed` (predecrement).
void prMovemRegs(Line &l, uint16_t mask, bool reversed) {
    if (reversed) {
        uint16_t m = 0;
        for (int i = 0; i < 16; i++)
            if (mask & (1u << i)) m |= (uint16_t)(1u << (15 - i));
        mask = m;
    }
    bool first = true;
    for (int bank = 0; bank < 2; bank++) {
        char k = bank ? 'A' : 'D';
        for (int i = 0; i < 8;) {
            if (!(mask & (1u << (bank * 8 + i)))) {
                i++;
                continue;
            }
            int e = i;
            while (e + 1 < 8 && (mask & (1u << (bank * 8 + e + 1)))) e++;
            if (!first) l.ch('/');
            first = false;
            l.put("%c%d", k, i);
            if (e > i) l.put("-%c%d", k, e);
            i = e + 1;
        }
    }
}

void prFmovemr(Line &l, uint16_t cmd) {
    unsigned mode = (cmd >> 11) & 3;
    if (mode == 1 || mode == 3) {   // dynamic list in a data register
        l.put("D%u", (cmd >> 4) & 7);
        return;
    }
    uint8_t mask = cmd & 0xff;
    bool first = true;
    for (int i = 0; i < 8;) {
        auto on = [&](int f) { return (mask >> (mode >= 2 ? 7 - f : f)) & 1; };
        if (!on(i)) {
            i++;
            continue;
        }
        int e = i;
        while (e + 1 < 8 && on(e + 1)) e++;
        if (!first) l.ch('/');
        first = false;
        l.put("F%d", i);
        if (e > i) l.put("-F%d", e);
        i = e + 1;
    }
}

void prFmovemcr(Line &l, uint16_t cmd) {
    l.raw("#<");
    bool first = true;
    const struct { uint16_t bit; const char *n; } regs[] = {{0x400, "FPIAR"}, {0x800, "FPSR"}, {0x1000, "FPCR"}};
    for (auto &r : regs)
        if (cmd & r.bit) {
            if (!first) l.ch(',');
            first = false;
            l.raw(r.n);
        }
    l.ch('>');
}

void prOffWid(Line &l, uint16_t ext) {
    if (ext & 0x800) l.put("{D%u:", (ext >> 6) & 7);
    else l.put("{#%d:", (ext >> 6) & 31);
    if (ext & 0x20) l.put("D%u}", ext & 7);
    else l.put("#%d}", ext & 31);
}

// Size in bytes of an immediate source for the floating-point formats.
int fpImmSize(unsigned fmt) {
    static const int sizes[8] = {4, 4, 12, 12, 2, 8, 1, 12};
    return sizes[fmt & 7];
}

const char kFmtLetter[8] = {'L', 'S', 'X', 'P', 'W', 'D', 'B', 'P'};

void prtSizeField(Line &l, const Row &r, const Words &w) {
    uint16_t w0 = w[0];
    int type = r.type;
    static const int none[] = {0, 2, 4, 9, 10, 14, 16, 17, 18, 22, 23, 24, 25, 27, 29, 30, 31, 35, 37, 38,
                               40, 41, 42, 43, 45, 47, 49, 50, 53, 63, 64, 65, 66, 67, 68, 69, 101, 102, 112};
    for (int n : none)
        if (n == type) {
            l.raw("  ");
            return;
        }
    if (type >= 150 && type <= 153) return;
    static const char *const bwl[4] = {".B", ".W", ".L", ""};
    switch (type) {
    case 5: case 11: case 13: case 19: case 36: case 12: case 15: case 33:
        l.raw(bwl[(w0 >> 6) & 3]);
        return;
    case 1: l.raw((w0 & 0x80) ? ".W" : ".L"); return;
    case 3: case 26: l.raw((w0 & 0x38) ? ".B" : ".L"); return;
    case 7: case 8: case 34: case 57: l.raw((w0 & 0x40) ? ".L" : ".W"); return;
    case 32: l.raw((w0 & 0x100) ? ".L" : ".W"); return;
    case 56: l.raw((w0 & 0x1000) ? ".W" : ".L"); return;
    case 6: l.raw(".B"); return;
    case 20: case 28: case 54: case 58: l.raw(".W"); return;
    case 21: case 44: case 55: case 127: case 130: l.raw(".L"); return;
    case 39: {
        static const char *const s[4] = {".B", ".W", ".L", ""};
        l.raw(s[(w0 >> 9) & 3]);
        return;
    }
    case 51: case 52: {
        static const char *const s[4] = {"", ".B", ".W", ".L"};
        l.raw(s[(w0 >> 9) & 3]);
        return;
    }
    case 46: case 59: {
        unsigned op = w0 & 7;
        l.raw(op == 2 ? ".W" : op == 3 ? ".L" : "  ");
        return;
    }
    case 100: l.raw((w0 & 0x40) ? ".L" : ".W"); return;
    case 147: {
        unsigned op = w0 & 7;
        l.raw(op == 2 ? ".W" : op == 3 ? ".L" : "");
        return;
    }
    case 126: {
        static const char *const s[8] = {".L", ".S", ".X", ".P", ".W", ".D", ".B", ".P"};
        l.raw(s[(w[1] >> 10) & 7]);
        return;
    }
    case 128: case 129: l.raw(".X"); return;
    default: break;
    }
    if (type >= 103 && type <= 149) {
        if (w[1] & 0x4000) l.put(".%c", kFmtLetter[(w[1] >> 10) & 7]);
        else l.raw(".X");
    }
}

// A register list and the effective address after the command word, in
// the order of the transfer (list first when it goes to memory).
template <class List> void listAndEa(Ctx &c, bool toMemory, List list, int immSize) {
    if (toMemory) {
        list();
        c.l.ch(',');
        ea0(c, immSize, 2);
    } else {
        ea0(c, immSize, 2);
        c.l.ch(',');
        list();
    }
}

void prtArgs(Ctx &c, const Row &r) {
    Line &l = c.l;
    const Words &w = c.w;
    uint16_t w0 = w[0], w1 = w[1];
    unsigned dn = (w0 >> 9) & 7, ry = w0 & 7;
    int type = r.type;
    if (oneWordMmu(w0)) {   // 68040 PFLUSH/PTEST: (An), nothing for the "all" forms
        if (!(w0 & 0x10)) l.put("(A%u)", ry);
        return;
    }
    if (fpGeneral(type) && type != 140 && type != 148) {
        if (w1 & 0x4000) {
            ea0(c, fpImmSize(w1 >> 10), 2);
            l.put(",F%u", (w1 >> 7) & 7);
        } else {
            l.put("F%u,F%u", (w1 >> 10) & 7, (w1 >> 7) & 7);
        }
        return;
    }
    switch (type) {
    case 0: {
        unsigned d8 = w0 & 0xff;
        int32_t disp = d8 == 0 ? (int16_t)w1 : d8 == 0xff ? (int32_t)((uint32_t)w1 << 16 | w[2]) : (int8_t)d8;
        l.address(c.prt, c.address + 2 + (uint32_t)disp);
        break;
    }
    case 1: ea0(c, (w0 & 0x80) ? 2 : 4, 1); l.put(",D%u", dn); break;
    case 3: l.put("D%u,", dn); ea0(c, 1, 1); break;
    case 4: {
        unsigned op = (w0 >> 3) & 0x1f;
        if (op == 0x08) l.put("D%u,D%u", dn, ry);
        else if (op == 0x09) l.put("A%u,A%u", dn, ry);
        else l.put("D%u,A%u", dn, ry);
        break;
    }
    case 5: {
        unsigned size = (w0 >> 6) & 3;
        if (size == 2) l.put("#%#x%04x,", w1, w[2]);
        else l.put("#%#x,", size == 0 ? w1 & 0xff : w1);
        ea0(c, size == 2 ? 4 : size == 1 ? 2 : 1, size == 2 ? 3 : 2);
        break;
    }
    case 6: case 20: case 21: {
        int size = type == 6 ? 1 : type == 20 ? 2 : 4;
        int src = modeNwords(w, eaMode(w0), ry, type == 21 ? 2 : 1, 1);
        ea0(c, size, 1);
        l.ch(',');
        prEffAddr(c, (w0 >> 6) & 7, dn, size, 1 + src);
        break;
    }
    case 7:
        if (w0 & 0x80) l.put("D%u,%x(A%u)", dn, w1, ry);
        else l.put("%x(A%u),D%u", w1, ry, dn);
        break;
    case 8: {
        bool toMem = !(w0 & 0x400);
        if (toMem) {
            prMovemRegs(l, w1, eaMode(w0) == 4);
            l.ch(',');
            ea0(c, 2, 2);
        } else {
            ea0(c, 2, 2);
            l.ch(',');
            prMovemRegs(l, w1, false);
        }
        break;
    }
    case 9: l.put("#%#x,D%u", w0 & 0xff, dn); break;
    case 11: {   // sized: an immediate operand (TST) takes the instruction's size
        static const int sz[4] = {1, 2, 4, 0};
        ea0(c, sz[(w0 >> 6) & 3], 1);
        break;
    }
    case 10: case 31: case 63: case 101: case 102:
        ea0(c, 2, 1);
        break;
    case 136: ea0(c, 2, 2); break;
    case 12: {
        unsigned opmode = (w0 >> 6) & 7, size = opmode & 3;
        int isz = size == 0 ? 1 : size == 1 ? 2 : 4;
        if (opmode < 4) {
            ea0(c, isz, 1);
            l.put(",D%u", dn);
        } else {
            l.put("D%u,", dn);
            ea0(c, isz, 1);
        }
        break;
    }
    case 13: l.put("#%#x,", dn ? dn : 8); ea0(c, 2, 1); break;
    case 14: case 19:
        if (w0 & 8) l.put("-(A%u),-(A%u)", ry, dn);
        else l.put("D%u,D%u", ry, dn);
        break;
    case 15:
        if (w0 & 0x20) l.put("D%u,", dn);
        else l.put("#%#x,", dn ? dn : 8);
        l.put("D%u", ry);
        break;
    case 16: l.put("%#x", w1); break;
    case 17: case 34: l.put("D%u", ry); break;
    case 18: l.put("#%#x", w0 & 0xf); break;
    case 22: l.raw("SR,"); ea0(c, 2, 1); break;
    case 23: ea0(c, 2, 1); l.raw(",SR"); break;
    case 24: ea0(c, 2, 1); l.raw(",CCR"); break;
    case 37: l.raw("CCR, "); ea0(c, 2, 1); break;
    case 25:
        if (w0 & 8) l.put("USP,A%u", ry);
        else l.put("A%u,USP", ry);
        break;
    case 26: case 43: l.put("#%#x,", w1 & 0xff); ea0(c, 1, 2); break;
    case 27: case 32: case 56: {
        int isz = type == 32 ? ((w0 & 0x100) ? 4 : 2) : type == 56 ? ((w0 & 0x1000) ? 2 : 4) : 4;
        ea0(c, isz, 1);
        l.put(",A%u", dn);
        break;
    }
    case 28: l.put("A%u,#%#x", ry, w1); break;
    case 44: l.put("A%u,#%#x%04x", ry, w1, w[2]); break;
    case 29: l.put("A%u", ry); break;
    case 30:
        l.put("D%u,", ry);
        l.address(c.prt, c.address + 2 + (uint32_t)(int32_t)(int16_t)w1);
        break;
    case 33: l.put("(A%u)+,(A%u)+", ry, dn); break;
    case 68: l.put("(A%u)+,(A%u)+", ry, (w1 >> 12) & 7); break;
    case 35: l.put("#%#x", w1); break;
    case 45: l.put("#%#x", ry); break;
    case 36: {
        char k = (w1 & 0x8000) ? 'A' : 'D';
        unsigned reg = (w1 >> 12) & 7;
        int isz = 1 << ((w0 >> 6) & 3);
        if (w1 & 0x800) {
            l.put("%c%u, ", k, reg);
            ea0(c, isz, 2);
        } else {
            ea0(c, isz, 2);
            l.put(",%c%u", k, reg);
        }
        break;
    }
    case 38: {
        char k = (w1 & 0x8000) ? 'A' : 'D';
        unsigned reg = (w1 >> 12) & 7;
        if (w0 & 1) {
            l.put("%c%u,", k, reg);
            prContReg(l, w1 & 0xfff);
        } else {
            prContReg(l, w1 & 0xfff);
            l.put(",%c%u", k, reg);
        }
        break;
    }
    case 39: {
        static const int sz[4] = {1, 2, 4, 0};
        ea0(c, sz[(w0 >> 9) & 3], 2);
        l.put(",%c%u", (w1 & 0x8000) ? 'A' : 'D', (w1 >> 12) & 7);
        break;
    }
    case 40: ea0(c, 0, 2); prOffWid(l, w1); break;
    case 41: ea0(c, 0, 2); prOffWid(l, w1); l.put(",D%u", (w1 >> 12) & 7); break;
    case 42: l.put("D%u,", (w1 >> 12) & 7); ea0(c, 0, 2); prOffWid(l, w1); break;
    case 46: case 59: case 147: {
        unsigned op = w0 & 7;
        int at = type == 46 ? 1 : 2;
        if (op == 2) l.put("#%#x", w[at]);
        else if (op == 3) l.put("#%#x%04x", w[at], w[at + 1]);
        else if (type == 59) l.raw("#0");
        break;
    }
    case 47:
        if (w0 & 8) l.put("-(A%u),-(A%u),", ry, dn);
        else l.put("D%u,D%u,", ry, dn);
        l.put("#%#x", w1);
        break;
    case 49: l.put("#%#x,CCR", w1 & 0xff); break;
    case 50: l.put("#%#x,SR", w1); break;
    case 51: l.put("D%u,D%u,", w1 & 7, (w1 >> 6) & 7); ea0(c, 0, 2); break;
    case 52: {
        uint16_t w2 = w[2];
        l.put("D%u:D%u,D%u:D%u,", w1 & 7, w2 & 7, (w1 >> 6) & 7, (w2 >> 6) & 7);
        l.put("(%c%u):(%c%u)", (w1 & 0x8000) ? 'A' : 'D', (w1 >> 12) & 7, (w2 & 0x8000) ? 'A' : 'D',
              (w2 >> 12) & 7);
        break;
    }
    case 53: l.put("%c%u", (w0 & 8) ? 'A' : 'D', ry); break;
    case 54: ea0(c, 2, 1); l.put(",D%u", dn); break;
    case 55: {
        ea0(c, 4, 2);
        unsigned dq = (w1 >> 12) & 7, dr = w1 & 7;
        l.ch(',');
        // A 32-bit multiply has no high register (its field is unused); a
        // divide names its remainder register when it differs.
        bool multiply = (w0 & 0xffc0) == 0x4c00;
        if ((w1 & 0x400) || (!multiply && dr != dq)) l.put("D%u:", dr);
        l.put("D%u", dq);
        break;
    }
    case 57: case 100:
        if (w0 & 0x40) l.put("#%#x%04x", w1, w[2]);
        else l.put("#%#x", w1);
        break;
    case 58: case 112: l.put("D%u,#%#x", ry, w[2]); break;
    case 64: case 66: case 65: case 67: {
        static const char *const caches[4] = {"", "DC", "IC", "BC"};
        l.raw(caches[(w0 >> 6) & 3]);
        if (type == 64 || type == 66) l.put(",(A%u)", ry);
        break;
    }
    case 69: {
        unsigned op = (w0 >> 3) & 3;
        auto addr = [&] { l.put("0x%x%04x", w1, w[2]); };
        switch (op) {
        case 0: l.put("(A%u)+,", ry); addr(); break;
        case 1: addr(); l.put(",(A%u)+", ry); break;
        case 2: l.put("(A%u),", ry); addr(); break;
        default: addr(); l.put(",(A%u)", ry); break;
        }
        break;
    }
    case 126: l.put("F%u,", (w1 >> 7) & 7); ea0(c, fpImmSize(w1 >> 10), 2); break;
    case 127: case 130:
        listAndEa(c, w1 & 0x2000, [&] { prFmovemcr(l, w1); }, 4);
        break;
    case 128: l.put("#%#x,F%u", w1 & 0x7f, (w1 >> 7) & 7); break;
    case 129:
        listAndEa(c, w1 & 0x2000, [&] { prFmovemr(l, w1); }, 12);
        break;
    case 140:
        if (w1 & 0x4000) ea0(c, fpImmSize(w1 >> 10), 2);
        else l.put("F%u", (w1 >> 10) & 7);
        l.put(",F%u:F%u", w1 & 7, (w1 >> 7) & 7);
        break;
    case 148:
        if (w1 & 0x4000) ea0(c, fpImmSize(w1 >> 10), 2);
        else l.put("F%u", (w1 >> 10) & 7);
        break;
    case 150: {
        unsigned mode = (w1 >> 10) & 7;
        if (mode == 1) break;   // PFLUSHA
        prContReg(l, w1 & 0x1f);
        l.put(",#%#x", (w1 >> 5) & 0xf);
        if (mode == 6) {
            l.ch(',');
            ea0(c, 0, 2);
        }
        break;
    }
    case 151: prContReg(l, w1 & 0x1f); l.ch(','); ea0(c, 0, 2); break;
    case 152:
        if (!(w1 & 0x200)) {
            ea0(c, 4, 2);
            l.ch(',');
            prContReg(l, (w1 & 0xfc00) >> 4);
        } else {
            prContReg(l, (w1 & 0xfc00) >> 4);
            l.ch(',');
            ea0(c, 4, 2);
        }
        break;
    case 153:
        prContReg(l, w1 & 0x1f);
        l.ch(',');
        ea0(c, 0, 2);
        l.put(",#%#x", (w1 >> 10) & 7);
        if (w1 & 0x100) l.put(", A%u", (w1 >> 5) & 7);
        break;
    default: break;   // 2: no operands
    }
}

unsigned int nPrtAddress(unsigned int address, char *text) {
    sprintf(text + strlen(text), "%#x", address);
    return address;
}

}  // namespace

DIS_EXPORT int dis68kInstGet(const unsigned char *instBytes, int, unsigned int address,
                             DIS_ADDR_PRINTER prtAddress, char *out, int printAddr,
                             int printOpcodes) {
    DIS_ADDR_PRINTER prt = prtAddress ? prtAddress : nPrtAddress;
    Words w{instBytes};
    const Row *r = dsmFind(w);
    int n = r ? dsmNwords(*r, w) : 1;
    Line l;
    l.begin(address, printAddr);
    if (printOpcodes)
        for (int i = 0; i < n; i++) l.put(i ? " %04x" : "%04x", w[i]);
    l.startInst();
    if (r) {
        l.put("%-6s", r->name.c_str());
        prtSizeField(l, *r, w);
        l.raw("    ");
        Ctx c{l, w, address, prt};
        prtArgs(c, *r);
    } else {
        l.put("DC.W        0x%04x", w[0]);
    }
    l.end();
    dis::copyOut(l, out);
    return n;
}

DIS_EXPORT int dis68kInstSizeGet(const unsigned char *instBytes, int) {
    Words w{instBytes};
    const Row *r = dsmFind(w);
    return r ? 2 * dsmNwords(*r, w) : 2;
}
