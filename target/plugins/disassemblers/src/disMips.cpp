// MIPS disassembler plug-in: MIPS I to III integer and 64-bit instructions,
// the floating-point coprocessor (s, d, e, q, w, l formats), the system
// coprocessor and coprocessor 2, with software register names and the usual
// simplified mnemonics. The only plug-in that follows the target's byte order.
#include <string>
#include <vector>

#include "discommon.h"

namespace {

using dis::Line;

struct Row {
    const char *name;
    uint32_t match;
    uint32_t mask;
    const char *fmt;
};

const char *const kReg[32] = {"zero", "at", "v0", "v1", "a0", "a1", "a2", "a3",
                              "t0",   "t1", "t2", "t3", "t4", "t5", "t6", "t7",
                              "s0",   "s1", "s2", "s3", "s4", "s5", "s6", "s7",
                              "t8",   "t9", "k0", "k1", "gp", "sp", "s8", "ra"};
const char *const kCp0[32] = {"tlbindex", "tlbrandom", "tlblo0", "tlblo1", "tlbcontext",
                              "tlbpagemask", "wired", "$7", "badvaddr", "count", "tlbhigh",
                              "compare", "sr", "cause", "epc", "prid", "config", "lladdr",
                              "watchlo", "watchhi", "$20", "$21", "$22", "$23", "$24", "$25",
                              "ecc", "cacheerr", "taglo", "taghi", "errpc", "$31"};

const char *regName(unsigned r) { return kReg[r & 31]; }
const char *regCP0Name(unsigned r) { return r > 31 ? "unknown" : kCp0[r]; }
const char *regCP1Name(unsigned r, char *buf) {
    if (r > 31) return "unknown";
    if (r == 0) return "feir";
    if (r == 31) return "fsr";
    sprintf(buf, "$%u", r);
    return buf;
}

// Rows that follow the floating-point block, in search order.
const Row kRows[] = {
    {"nop", 0x00000000, 0xffffffff, ""},
    {"sll", 0x00000000, 0xffe0003f, "rd,rt,s"},
    {"reserved", 0x00000001, 0xfc00003f, ""},
    {"srl", 0x00000002, 0xffe0003f, "rd,rt,s"},
    {"sra", 0x00000003, 0xffe0003f, "rd,rt,s"},
    {"sllv", 0x00000004, 0xfc0007ff, "rd,rt,rs"},
    {"reserved", 0x00000005, 0xfc00003f, ""},
    {"srlv", 0x00000006, 0xfc0007ff, "rd,rt,rs"},
    {"srav", 0x00000007, 0xfc0007ff, "rd,rt,rs"},
    {"jr", 0x00000008, 0xfc1fffff, "rs"},
    {"jalr", 0x0000f809, 0xfc1fffff, "rs"},
    {"jalr", 0x00000009, 0xfc1f07ff, "rd,rs"},
    {"reserved", 0x0000000a, 0xfc00003f, ""},
    {"reserved", 0x0000000b, 0xfc00003f, ""},
    {"syscall", 0x0000000c, 0xfc00003f, "S"},
    {"break", 0x0000000d, 0xfc00003f, "B"},
    {"sdbbp", 0x0000000e, 0xfc00003f, "B"},
    {"sync", 0x0000000f, 0xfffff83f, ""},
    {"mfhi", 0x00000010, 0xffff07ff, "rd"},
    {"mthi", 0x00000011, 0xfc1fffff, "rs"},
    {"mflo", 0x00000012, 0xffff07ff, "rd"},
    {"mtlo", 0x00000013, 0xfc1fffff, "rs"},
    {"dsllv", 0x00000014, 0xfc0007ff, "rd,rt,rs"},
    {"reserved", 0x00000015, 0xfc00003f, ""},
    {"dsrlv", 0x00000016, 0xfc0007ff, "rd,rt,rs"},
    {"dsrav", 0x00000017, 0xfc0007ff, "rd,rt,rs"},
    {"mult", 0x00000018, 0xfc00ffff, "rs,rt"},
    {"multu", 0x00000019, 0xfc00ffff, "rs,rt"},
    {"div", 0x0000001a, 0xfc00ffff, "rs,rt"},
    {"divu", 0x0000001b, 0xfc00ffff, "rs,rt"},
    {"dmult", 0x0000001c, 0xfc00ffff, "rs,rt"},
    {"dmultu", 0x0000001d, 0xfc00ffff, "rs,rt"},
    {"ddiv", 0x0000001e, 0xfc00ffff, "rs,rt"},
    {"ddivu", 0x0000001f, 0xfc00ffff, "rs,rt"},
    {"add", 0x00000020, 0xfc0007ff, "rd,rs,rt"},
    {"move", 0x00000021, 0xfc1f07ff, "rd,rs"},
    {"move", 0x00000021, 0xffe007ff, "rd,rt"},
    {"addu", 0x00000021, 0xfc0007ff, "rd,rs,rt"},
    {"neg", 0x00000022, 0xffe007ff, "rd,rt"},
    {"sub", 0x00000022, 0xfc0007ff, "rd,rs,rt"},
    {"negu", 0x00000023, 0xffe007ff, "rd,rt"},
    {"subu", 0x00000023, 0xfc0007ff, "rd,rs,rt"},
    {"and", 0x00000024, 0xfc0007ff, "rd,rs,rt"},
    {"move", 0x00000025, 0xfc1f07ff, "rd,rs"},
    {"move", 0x00000025, 0xffe007ff, "rd,rt"},
    {"or", 0x00000025, 0xfc0007ff, "rd,rs,rt"},
    {"xor", 0x00000026, 0xfc0007ff, "rd,rs,rt"},
    {"not", 0x00000027, 0xfc1f07ff, "rd,rs"},
    {"nor", 0x00000027, 0xfc0007ff, "rd,rs,rt"},
    {"reserved", 0x00000028, 0xfc00003f, ""},
    {"reserved", 0x00000029, 0xfc00003f, ""},
    {"slt", 0x0000002a, 0xfc0007ff, "rd,rs,rt"},
    {"sltu", 0x0000002b, 0xfc0007ff, "rd,rs,rt"},
    {"dadd", 0x0000002c, 0xfc0007ff, "rd,rs,rt"},
    {"dmove", 0x0000002d, 0xfc1f07ff, "rd,rs"},
    {"daddu", 0x0000002d, 0xfc0007ff, "rd,rs,rt"},
    {"dneg", 0x0000002e, 0xffe007ff, "rd,rt"},
    {"dsub", 0x0000002e, 0xfc0007ff, "rd,rs,rt"},
    {"dnegu", 0x0000002f, 0xffe007ff, "rd,rt"},
    {"dsubu", 0x0000002f, 0xfc0007ff, "rd,rs,rt"},
    {"tge", 0x00000030, 0xfc00003f, "rs,rt"},
    {"tgeu", 0x00000031, 0xfc00003f, "rs,rt"},
    {"tlt", 0x00000032, 0xfc00003f, "rs,rt"},
    {"tltu", 0x00000033, 0xfc00003f, "rs,rt"},
    {"teq", 0x00000034, 0xfc00003f, "rs,rt"},
    {"reserved", 0x00000035, 0xfc00003f, ""},
    {"tne", 0x00000036, 0xfc00003f, "rs,rt"},
    {"reserved", 0x00000037, 0xfc00003f, ""},
    {"dsll", 0x00000038, 0xffe0003f, "rd,rt,s"},
    {"reserved", 0x00000039, 0xfc00003f, ""},
    {"dsrl", 0x0000003a, 0xffe0003f, "rd,rt,s"},
    {"dsra", 0x0000003b, 0xffe0003f, "rd,rt,s"},
    {"dsll32", 0x0000003c, 0xffe0003f, "rd,rt,s"},
    {"reserved", 0x0000003d, 0xfc00003f, ""},
    {"dsrl32", 0x0000003e, 0xffe0003f, "rd,rt,s"},
    {"dsra32", 0x0000003f, 0xffe0003f, "rd,rt,s"},
    {"bltz", 0x04000000, 0xfc1f0000, "rs,b"},
    {"bgez", 0x04010000, 0xfc1f0000, "rs,b"},
    {"bltzl", 0x04020000, 0xfc1f0000, "rs,b"},
    {"bgezl", 0x04030000, 0xfc1f0000, "rs,b"},
    {"reserved", 0x04040000, 0xfc1f0000, ""},
    {"reserved", 0x04050000, 0xfc1f0000, ""},
    {"reserved", 0x04060000, 0xfc1f0000, ""},
    {"reserved", 0x04070000, 0xfc1f0000, ""},
    {"tgei", 0x04080000, 0xfc1f0000, "rs,i"},
    {"tgeiu", 0x04090000, 0xfc1f0000, "rs,i"},
    {"tlti", 0x040a0000, 0xfc1f0000, "rs,i"},
    {"tltiu", 0x040b0000, 0xfc1f0000, "rs,i"},
    {"teqi", 0x040c0000, 0xfc1f0000, "rs,i"},
    {"reserved", 0x040d0000, 0xfc1f0000, ""},
    {"tnei", 0x040e0000, 0xfc1f0000, "rs,i"},
    {"reserved", 0x040f0000, 0xfc1f0000, ""},
    {"bltzal", 0x04100000, 0xfc1f0000, "rs,b"},
    {"bal", 0x04110000, 0xffff0000, "b"},
    {"bgezal", 0x04110000, 0xfc1f0000, "rs,b"},
    {"bltzall", 0x04120000, 0xfc1f0000, "rs,b"},
    {"bgezall", 0x04130000, 0xfc1f0000, "rs,b"},
    {"reserved", 0x04140000, 0xfc1f0000, ""},
    {"reserved", 0x04150000, 0xfc1f0000, ""},
    {"reserved", 0x04160000, 0xfc1f0000, ""},
    {"reserved", 0x04170000, 0xfc1f0000, ""},
    {"reserved", 0x04180000, 0xfc1f0000, ""},
    {"reserved", 0x04190000, 0xfc1f0000, ""},
    {"reserved", 0x041a0000, 0xfc1f0000, ""},
    {"reserved", 0x041b0000, 0xfc1f0000, ""},
    {"reserved", 0x041c0000, 0xfc1f0000, ""},
    {"reserved", 0x041d0000, 0xfc1f0000, ""},
    {"reserved", 0x041e0000, 0xfc1f0000, ""},
    {"reserved", 0x041f0000, 0xfc1f0000, ""},
    {"j", 0x08000000, 0xfc000000, "j"},
    {"jal", 0x0c000000, 0xfc000000, "j"},
    {"b", 0x10000000, 0xffff0000, "b"},
    {"beqz", 0x10000000, 0xfc1f0000, "rs,b"},
    {"beq", 0x10000000, 0xfc000000, "rs,rt,b"},
    {"bnez", 0x14000000, 0xfc1f0000, "rs,b"},
    {"bne", 0x14000000, 0xfc000000, "rs,rt,b"},
    {"blez", 0x18000000, 0xfc1f0000, "rs,b"},
    {"bgtz", 0x1c000000, 0xfc1f0000, "rs,b"},
    {"addi", 0x20000000, 0xfc000000, "rt,rs,i"},
    {"li", 0x24000000, 0xffe00000, "rt,i"},
    {"addiu", 0x24000000, 0xfc000000, "rt,rs,i"},
    {"slti", 0x28000000, 0xfc000000, "rt,rs,i"},
    {"sltiu", 0x2c000000, 0xfc000000, "rt,rs,i"},
    {"andi", 0x30000000, 0xfc000000, "rt,rs,u"},
    {"liu", 0x34000000, 0xffe00000, "rt,u"},
    {"ori", 0x34000000, 0xfc000000, "rt,rs,u"},
    {"xori", 0x38000000, 0xfc000000, "rt,rs,u"},
    {"lui", 0x3c000000, 0xffe00000, "rt,u"},
    {"mfc0", 0x40000000, 0xffe007ff, "rt,0"},
    {"dmfc0", 0x40200000, 0xffe007ff, "rt,0"},
    {"mtc0", 0x40800000, 0xffe007ff, "rt,0"},
    {"dmtc0", 0x40a00000, 0xffe007ff, "rt,0"},
    {"bc0f", 0x41000000, 0xffff0000, "b"},
    {"bc0t", 0x41010000, 0xffff0000, "b"},
    {"bc0fl", 0x41020000, 0xffff0000, "b"},
    {"bc0tl", 0x41030000, 0xffff0000, "b"},
    {"reserved", 0x41000000, 0xffe00000, ""},
    {"c0", 0x42000000, 0xfe000000, "g"},
    {"mfc1", 0x44000000, 0xffe007ff, "rt,fs"},
    {"dmfc1", 0x44200000, 0xffe007ff, "rt,fs"},
    {"cfc1", 0x44400000, 0xffe007ff, "rt,1"},
    {"mtc1", 0x44800000, 0xffe007ff, "rt,fs"},
    {"dmtc1", 0x44a00000, 0xffe007ff, "rt,fs"},
    {"ctc1", 0x44c00000, 0xffe007ff, "rt,1"},
    {"bc1f", 0x45000000, 0xffff0000, "b"},
    {"bc1t", 0x45010000, 0xffff0000, "b"},
    {"bc1fl", 0x45020000, 0xffff0000, "b"},
    {"bc1tl", 0x45030000, 0xffff0000, "b"},
    {"reserved", 0x45000000, 0xffe00000, ""},
    {"c1", 0x46000000, 0xfe000000, "g"},
    {"mfc2", 0x48000000, 0xffe007ff, "rt,fs"},
    {"dmfc2", 0x48200000, 0xffe007ff, "rt,fs"},
    {"cfc2", 0x48400000, 0xffe007ff, "rt,fs"},
    {"mtc2", 0x48800000, 0xffe007ff, "rt,fs"},
    {"dmtc2", 0x48a00000, 0xffe007ff, "rt,fs"},
    {"ctc2", 0x48c00000, 0xffe007ff, "rt,fs"},
    {"bc2f", 0x49000000, 0xffff0000, "b"},
    {"bc2t", 0x49010000, 0xffff0000, "b"},
    {"bc2fl", 0x49020000, 0xffff0000, "b"},
    {"bc2tl", 0x49030000, 0xffff0000, "b"},
    {"reserved", 0x49000000, 0xffe00000, ""},
    {"c2", 0x4a000000, 0xfe000000, "g"},
    {"reserved", 0x4c000000, 0xfc000000, ""},
    {"beqzl", 0x50000000, 0xfc1f0000, "rs,b"},
    {"beql", 0x50000000, 0xfc000000, "rs,rt,b"},
    {"bnezl", 0x54000000, 0xfc1f0000, "rs,b"},
    {"bnel", 0x54000000, 0xfc000000, "rs,rt,b"},
    {"blezl", 0x58000000, 0xfc1f0000, "rs,b"},
    {"bgtzl", 0x5c000000, 0xfc1f0000, "rs,b"},
    {"daddi", 0x60000000, 0xfc000000, "rt,rs,i"},
    {"daddiu", 0x64000000, 0xfc000000, "rt,rs,i"},
    {"ldl", 0x68000000, 0xfc000000, "rt,m"},
    {"ldr", 0x6c000000, 0xfc000000, "rt,m"},
    {"madd", 0x70000000, 0xfc00ffff, "rs,rt"},
    {"madd", 0x70000000, 0xfc0007ff, "rd,rs,rt"},
    {"maddu", 0x70000001, 0xfc00ffff, "rs,rt"},
    {"maddu", 0x70000001, 0xfc0007ff, "rd,rs,rt"},
    {"reserved", 0x70000000, 0xfc000000, ""},
    {"reserved", 0x74000000, 0xfc000000, ""},
    {"reserved", 0x78000000, 0xfc000000, ""},
    {"reserved", 0x7c000000, 0xfc000000, ""},
    {"lb", 0x80000000, 0xfc000000, "rt,m"},
    {"lh", 0x84000000, 0xfc000000, "rt,m"},
    {"lwl", 0x88000000, 0xfc000000, "rt,m"},
    {"lw", 0x8c000000, 0xfc000000, "rt,m"},
    {"lbu", 0x90000000, 0xfc000000, "rt,m"},
    {"lhu", 0x94000000, 0xfc000000, "rt,m"},
    {"lwr", 0x98000000, 0xfc000000, "rt,m"},
    {"lwu", 0x9c000000, 0xfc000000, "rt,m"},
    {"sb", 0xa0000000, 0xfc000000, "rt,m"},
    {"sh", 0xa4000000, 0xfc000000, "rt,m"},
    {"swl", 0xa8000000, 0xfc000000, "rt,m"},
    {"sw", 0xac000000, 0xfc000000, "rt,m"},
    {"sdl", 0xb0000000, 0xfc000000, "rt,m"},
    {"sdr", 0xb4000000, 0xfc000000, "rt,m"},
    {"swr", 0xb8000000, 0xfc000000, "rt,m"},
    {"cache", 0xbc000000, 0xfc000000, "C,m"},
    {"ll", 0xc0000000, 0xfc000000, "rt,m"},
    {"lwc1", 0xc4000000, 0xfc000000, "ft,m"},
    {"lwc2", 0xc8000000, 0xfc000000, "ft,m"},
    {"reserved", 0xcc000000, 0xfc000000, ""},
    {"lld", 0xd0000000, 0xfc000000, "rt,m"},
    {"ldc1", 0xd4000000, 0xfc000000, "ft,m"},
    {"ldc2", 0xd8000000, 0xfc000000, "ft,m"},
    {"ld", 0xdc000000, 0xfc000000, "rt,m"},
    {"sc", 0xe0000000, 0xfc000000, "rt,m"},
    {"swc1", 0xe4000000, 0xfc000000, "ft,m"},
    {"swc2", 0xe8000000, 0xfc000000, "ft,m"},
    {"reserved", 0xec000000, 0xfc000000, ""},
    {"scd", 0xf0000000, 0xfc000000, "rt,m"},
    {"sdc1", 0xf4000000, 0xfc000000, "ft,m"},
    {"sdc2", 0xf8000000, 0xfc000000, "ft,m"},
    {"sd", 0xfc000000, 0xfc000000, "rt,m"},
};

struct NamedRow {
    std::string name;
    uint32_t match, mask;
    const char *fmt;
};

// The whole table in search order: the system-coprocessor operations, the
// floating-point operations (one row per name and format), then kRows.
const std::vector<NamedRow> &itab() {
    static const std::vector<NamedRow> table = [] {
        std::vector<NamedRow> t;
        const struct { const char *n; uint32_t m; } cp0[] = {
            {"tlbr", 0x42000001}, {"tlbwi", 0x42000002}, {"tlbwr", 0x42000006},
            {"tlbp", 0x42000008}, {"rfe", 0x42000010},   {"eret", 0x42000018},
            {"dret", 0x4200001f}};
        for (auto &r : cp0) t.push_back({r.n, r.m, 0xffffffff, ""});
        const char *fmtName[6] = {"s", "d", "e", "q", "w", "l"};
        auto fp = [&](const char *name, unsigned func, int nFormats, uint32_t mask, const char *ops) {
            for (int f = 0; f < nFormats; f++)
                t.push_back({std::string(name) + "." + fmtName[f],
                             0x44000000u | (uint32_t)(16 + f) << 21 | func, mask, ops});
        };
        const char *arith[4] = {"add", "sub", "mul", "div"};
        for (unsigned i = 0; i < 4; i++) fp(arith[i], i, 6, 0xffe0003f, "fd,fs,ft");
        fp("sqrt", 4, 6, 0xffff003f, "fd,fs");
        fp("abs", 5, 6, 0xffff003f, "fd,fs");
        fp("mov", 6, 4, 0xffff003f, "fd,fs");
        fp("neg", 7, 6, 0xffff003f, "fd,fs");
        const char *conv[8] = {"round.l", "trunc.l", "ceil.l", "floor.l",
                               "round.w", "trunc.w", "ceil.w", "floor.w"};
        for (unsigned i = 0; i < 8; i++) fp(conv[i], 8 + i, 4, 0xffff003f, "fd,fs");
        for (int to = 0; to < 4; to++)
            for (int from = 0; from < 6; from++)
                if (from != to)
                    t.push_back({std::string("cvt.") + fmtName[to] + "." + fmtName[from],
                                 0x44000000u | (uint32_t)(16 + from) << 21 | (32u + to),
                                 0xffff003f, "fd,fs"});
        for (int to = 4; to < 6; to++)
            for (int from = 0; from < 4; from++)
                t.push_back({std::string("cvt.") + fmtName[to] + "." + fmtName[from],
                             0x44000000u | (uint32_t)(16 + from) << 21 | (32u + to),
                             0xffff003f, "fd,fs"});
        const char *cmp[16] = {"c.f",   "c.un",   "c.eq",  "c.ueq", "c.olt", "c.ult",
                               "c.ole", "c.ule",  "c.sf",  "c.ngle", "c.seq", "c.ngl",
                               "c.lt",  "c.nge",  "c.le",  "c.ngt"};
        for (unsigned i = 0; i < 16; i++) fp(cmp[i], 48 + i, 6, 0xffe007ff, "fs,ft");
        for (const Row &r : kRows) t.push_back({r.name, r.match, r.mask, r.fmt});
        return t;
    }();
    return table;
}

unsigned int nPrtAddress(unsigned int address, char *text) {
    sprintf(text + strlen(text), "%#x", address);
    return address;
}

// 1 when this host stores words least significant byte first; learnt once.
int hostByteOrder() {
    static const int little = [] {
        uint32_t x = 1;
        unsigned char c;
        memcpy(&c, &x, 1);
        return c == 1;
    }();
    return little;
}

uint32_t dsmWord(const unsigned char *bytes, int byteOrderFlag) {
    uint32_t w;
    memcpy(&w, bytes, 4);   // host order
    if (hostByteOrder() != (byteOrderFlag ? 1 : 0)) w = __builtin_bswap32(w);
    return w;
}

const NamedRow *dsmFind(uint32_t w) {
    for (const NamedRow &r : itab())
        if ((w & r.mask) == r.match) return &r;
    return nullptr;
}

void dsmPrint(Line &l, const NamedRow &r, uint32_t w, uint32_t address, DIS_ADDR_PRINTER prt) {
    l.put("%-8s\t", r.name.c_str());
    unsigned rs = (w >> 21) & 31, rt = (w >> 16) & 31, rd = (w >> 11) & 31;
    int16_t simm = (int16_t)(w & 0xffff);
    char buf[16];
    for (const char *p = r.fmt; *p; p++) {
        char c = *p, n = p[1];
        if ((c == 'r' || c == 'f') && (n == 's' || n == 't' || n == 'd')) {
            unsigned f = n == 's' ? (c == 'r' ? rs : rd) : n == 't' ? rt : (c == 'r' ? rd : (w >> 6) & 31);
            if (c == 'r') l.raw(regName(f));
            else l.put("$f%u", f);
            p++;
            continue;
        }
        switch (c) {
        case 'i': l.put("%ld", (long)simm); break;
        case 'u': l.put("%#x", w & 0xffff); break;
        case 's': l.put("%u", (w >> 6) & 31); break;
        case 'm': l.put("%ld(%s)", (long)simm, regName(rs)); break;
        case 'b': l.address(prt, address + 4 + (uint32_t)(4 * (int32_t)simm)); break;
        case 'j': l.address(prt, (address & 0xf0000000) | ((w & 0x03ffffff) << 2)); break;
        case '0': l.raw(regCP0Name(rd)); break;
        case '1': l.raw(regCP1Name(rd, buf)); break;
        case 'g': l.put("0x%x", w & 0x1ffffff); break;
        case 'S': l.put("%#x", (w >> 6) & 0xfffff); break;
        case 'B': l.put("%#x(%#x)", (w >> 16) & 0x3ff, (w >> 6) & 0xfffff); break;
        case 'C': l.put("%u", rt); break;
        default: l.ch(c); break;
        }
    }
}

}  // namespace

DIS_EXPORT int disMipsInstGet(const unsigned char *instBytes, int byteOrderFlag,
                              unsigned int address, DIS_ADDR_PRINTER prtAddress, char *out,
                              int printAddr, int printOpcodes) {
    DIS_ADDR_PRINTER prt = prtAddress ? prtAddress : nPrtAddress;
    uint32_t w = dsmWord(instBytes, byteOrderFlag);
    Line l;
    l.begin(address, printAddr);
    if (printOpcodes) l.put("%08x", w);
    l.startInst();
    if (const NamedRow *r = dsmFind(w)) dsmPrint(l, *r, w, address, prt);
    else l.put(".word   %#08x", w);
    l.end();
    dis::copyOut(l, out);
    return 1;
}

DIS_EXPORT int disMipsInstSizeGet(const unsigned char *, int) { return 4; }
