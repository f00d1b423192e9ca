// PowerPC disassembler plug-in: 32-bit user and supervisor instructions,
// floating point, the 403 embedded-controller and device-control register
// instructions, and the 603 software table-walk instructions. Words are
// big-endian whatever the target's byte order.
#include "discommon.h"

namespace {

using dis::Line;

// Fixed bits of every instruction of an operand type (the type is the index).
const uint32_t kMask[60] = {
    0xfc000000, 0xfc000000, 0xffffffff, 0xfc000000, 0xfc000000, 0xfc000000,
    0xfc000000, 0xfc400000, 0xfc400000, 0xfc000000, 0xfc000000, 0xfc0007ff,
    0xffff07ff, 0xfc1f07ff, 0xfc1f07fe, 0xfc1fffff, 0xfc1ffffe, 0xfc10ffff,
    0xfc0007fe, 0xfc0007ff, 0xfc0007ff, 0xfc00fffe, 0xfc1f07ff, 0xfc1fffff,
    0xfc10ffff, 0xfc0007fe, 0xfc4007ff, 0xfc6007ff, 0xfc63ffff, 0xfc7fffff,
    0xfc7f0ffe, 0xfc0007ff, 0xffe007ff, 0xffffffff, 0xfc0007ff, 0xfc0007fe,
    0xfc0007ff, 0xfc0007ff, 0xfc00fffe, 0xfc0007ff, 0xfc63ffff, 0xffffffff,
    0xfc0007ff, 0xfc100fff, 0xfc0007ff, 0xfc0007ff, 0xfe0107fe, 0xfc0003fe,
    0xfc0007fe, 0xfc00fbfe, 0xfc0007fe, 0xfc00003e, 0xfc00f83e, 0xfc1f07fe,
    0xfc000000, 0xfc000000, 0xfc1f0000, 0xfc0007ff, 0xfc0007ff, 0xffff7fff,
};

enum : uint16_t { OE = 1, RC = 2, AA = 4, LK = 8 };

struct Inst {
    const char *name;
    uint32_t match;
    uint16_t type;
    uint16_t flags;
};

// Searched in order; the first row whose fixed bits match wins, so the
// simplified mnemonics come before the general forms they are made of.
const Inst kInst[] = {
    {"nop", 0x60000000, 2, 0},
    {"blr", 0x4e800020, 2, 0},
    {"blrl", 0x4e800021, 2, 0},
    {"bctr", 0x4e800420, 2, 0},
    {"bctrl", 0x4e800421, 2, 0},
    {"bdzlr", 0x4e400020, 2, 0},
    {"bdzlrl", 0x4e400021, 2, 0},
    {"bdnzlr", 0x4e000020, 2, 0},
    {"bdnzlrl", 0x4e000021, 2, 0},
    {"li", 0x38000000, 56, 0},
    {"lis", 0x3c000000, 56, 0},
    {"dccci", 0x7c00038c, 32, 0},
    {"dcread", 0x7c0003cc, 11, 0},
    {"icbt", 0x7c00020c, 32, 0},
    {"iccci", 0x7c00078c, 32, 0},
    {"icread", 0x7c0007cc, 32, 0},
    {"mfdcr", 0x7c000286, 57, 0},
    {"mtdcr", 0x7c000386, 58, 0},
    {"rfci", 0x4c000066, 33, 0},
    {"wrtee", 0x7c000106, 23, 0},
    {"wrteei", 0x7c000146, 59, 0},
    {"tlbld", 0x7c0007a4, 12, 0},
    {"tlbli", 0x7c0007e4, 12, 0},
    {"b", 0x48000000, 0, LK | AA},
    {"bc", 0x40000000, 1, LK | AA},
    {"sc", 0x44000002, 41, 0},
    {"addi", 0x38000000, 4, 0},
    {"addic", 0x30000000, 4, 0},
    {"addic.", 0x34000000, 4, 0},
    {"addis", 0x3c000000, 4, 0},
    {"andi.", 0x70000000, 6, 0},
    {"andis.", 0x74000000, 6, 0},
    {"cmpi", 0x2c000000, 7, 0},
    {"cmpli", 0x28000000, 8, 0},
    {"lbz", 0x88000000, 3, 0},
    {"lbzu", 0x8c000000, 3, 0},
    {"lfd", 0xc8000000, 10, 0},
    {"lfdu", 0xcc000000, 10, 0},
    {"lfs", 0xc0000000, 10, 0},
    {"lfsu", 0xc4000000, 10, 0},
    {"lha", 0xa8000000, 3, 0},
    {"lhau", 0xac000000, 3, 0},
    {"lhz", 0xa0000000, 3, 0},
    {"lhzu", 0xa4000000, 3, 0},
    {"lmw", 0xb8000000, 3, 0},
    {"lwz", 0x80000000, 3, 0},
    {"lwzu", 0x84000000, 3, 0},
    {"mulli", 0x1c000000, 4, 0},
    {"ori", 0x60000000, 6, 0},
    {"oris", 0x64000000, 6, 0},
    {"stb", 0x98000000, 5, 0},
    {"stbu", 0x9c000000, 5, 0},
    {"stfd", 0xd8000000, 10, 0},
    {"stfdu", 0xdc000000, 10, 0},
    {"stfs", 0xd0000000, 10, 0},
    {"stfsu", 0xd4000000, 10, 0},
    {"sth", 0xb0000000, 5, 0},
    {"sthu", 0xb4000000, 5, 0},
    {"stmw", 0xbc000000, 5, 0},
    {"stw", 0x90000000, 5, 0},
    {"stwu", 0x94000000, 5, 0},
    {"subfic", 0x20000000, 4, 0},
    {"twi", 0x0c000000, 9, 0},
    {"xori", 0x68000000, 6, 0},
    {"xoris", 0x6c000000, 6, 0},
    {"and", 0x7c000038, 18, RC},
    {"andc", 0x7c000078, 18, RC},
    {"cmp", 0x7c000000, 26, 0},
    {"cmpl", 0x7c000040, 26, 0},
    {"cntlzw", 0x7c000034, 21, RC},
    {"dcbf", 0x7c0000ac, 32, 0},
    {"dcbi", 0x7c0003ac, 32, 0},
    {"dcbst", 0x7c00006c, 32, 0},
    {"dcbt", 0x7c00022c, 32, 0},
    {"dcbtst", 0x7c0001ec, 32, 0},
    {"dcbz", 0x7c0007ec, 32, 0},
    {"eciwx", 0x7c00026c, 11, 0},
    {"ecowx", 0x7c00036c, 19, 0},
    {"eieio", 0x7c0006ac, 33, 0},
    {"eqv", 0x7c000238, 18, RC},
    {"extsb", 0x7c000774, 21, RC},
    {"extsh", 0x7c000734, 21, RC},
    {"fabs", 0xfc000210, 14, RC},
    {"fctiw", 0xfc00001c, 14, RC},
    {"fctiwz", 0xfc00001e, 14, RC},
    {"fcmpo", 0xfc000040, 27, 0},
    {"fcmpu", 0xfc000000, 27, 0},
    {"fmr", 0xfc000090, 14, RC},
    {"fnabs", 0xfc000110, 14, RC},
    {"fneg", 0xfc000050, 14, RC},
    {"frsp", 0xfc000018, 14, RC},
    {"icbi", 0x7c0007ac, 32, 0},
    {"lbzux", 0x7c0000ee, 11, 0},
    {"lbzx", 0x7c0000ae, 11, 0},
    {"lfdux", 0x7c0004ee, 34, 0},
    {"lfdx", 0x7c0004ae, 34, 0},
    {"lfsux", 0x7c00046e, 34, 0},
    {"lfsx", 0x7c00042e, 34, 0},
    {"lhaux", 0x7c0002ee, 11, 0},
    {"lhax", 0x7c0002ae, 11, 0},
    {"lhbrx", 0x7c00062c, 11, 0},
    {"lhzux", 0x7c00026e, 11, 0},
    {"lhzx", 0x7c00022e, 11, 0},
    {"lswi", 0x7c0004aa, 36, 0},
    {"lswx", 0x7c00042a, 11, 0},
    {"lwarx", 0x7c000028, 11, 0},
    {"lwbrx", 0x7c00042c, 11, 0},
    {"lwzux", 0x7c00006e, 11, 0},
    {"lwzx", 0x7c00002e, 11, 0},
    {"mcrfs", 0xfc000080, 28, 0},
    {"mcrxr", 0x7c000400, 29, 0},
    {"mfcr", 0x7c000026, 15, 0},
    {"mffs", 0xfc00048e, 16, RC},
    {"mfmsr", 0x7c0000a6, 15, 0},
    {"mfsr", 0x7c0004a6, 17, 0},
    {"mfsrin", 0x7c000526, 13, 0},
    {"mtfsb0", 0xfc00008c, 35, RC},
    {"mtfsb1", 0xfc00004c, 35, RC},
    {"mtfsfi", 0xfc00010c, 30, RC},
    {"mtmsr", 0x7c000124, 23, 0},
    {"mtsr", 0x7c0001a4, 24, 0},
    {"mtsrin", 0x7c0001e4, 22, 0},
    {"nand", 0x7c0003b8, 18, RC},
    {"nor", 0x7c0000f8, 18, RC},
    {"or", 0x7c000378, 18, RC},
    {"orc", 0x7c000338, 18, RC},
    {"slw", 0x7c000030, 18, RC},
    {"sraw", 0x7c000630, 18, RC},
    {"srawi", 0x7c000670, 25, RC},
    {"srw", 0x7c000430, 18, RC},
    {"stbux", 0x7c0001ee, 19, 0},
    {"stbx", 0x7c0001ae, 19, 0},
    {"stfdux", 0x7c0005ee, 34, 0},
    {"stfdx", 0x7c0005ae, 34, 0},
    {"stfsux", 0x7c00056e, 34, 0},
    {"stfiwx", 0x7c0007ae, 34, 0},
    {"stfsx", 0x7c00052e, 34, 0},
    {"sthbrx", 0x7c00072c, 19, 0},
    {"sthux", 0x7c00036e, 19, 0},
    {"sthx", 0x7c00032e, 19, 0},
    {"stswi", 0x7c0005aa, 37, 0},
    {"stswx", 0x7c00052a, 19, 0},
    {"stwbrx", 0x7c00052c, 19, 0},
    {"stwcx.", 0x7c00012d, 20, 0},
    {"stwx", 0x7c00012e, 19, 0},
    {"stwux", 0x7c00016e, 19, 0},
    {"sync", 0x7c0004ac, 33, 0},
    {"tlbia", 0x7c0002e4, 33, 0},
    {"tlbie", 0x7c000264, 12, 0},
    {"tlbsync", 0x7c00046c, 33, 0},
    {"tw", 0x7c000008, 31, 0},
    {"xor", 0x7c000278, 18, RC},
    {"bcctr", 0x4c000420, 38, LK},
    {"bclr", 0x4c000020, 38, LK},
    {"crand", 0x4c000202, 39, 0},
    {"crandc", 0x4c000102, 39, 0},
    {"creqv", 0x4c000242, 39, 0},
    {"crnand", 0x4c0001c2, 39, 0},
    {"crnor", 0x4c000042, 39, 0},
    {"cror", 0x4c000382, 39, 0},
    {"crorc", 0x4c000342, 39, 0},
    {"crxor", 0x4c000182, 39, 0},
    {"isync", 0x4c00012c, 41, 0},
    {"mcrf", 0x4c000000, 40, 0},
    {"rfi", 0x4c000064, 41, 0},
    {"mfspr", 0x7c0002a6, 42, 0},
    {"mtspr", 0x7c0003a6, 45, 0},
    {"mtcrf", 0x7c000120, 43, 0},
    {"mftb", 0x7c0002e6, 44, 0},
    {"mtfsf", 0xfc00058e, 46, RC},
    {"add", 0x7c000214, 47, OE | RC},
    {"addc", 0x7c000014, 47, OE | RC},
    {"adde", 0x7c000114, 47, OE | RC},
    {"addme", 0x7c0001d4, 49, OE | RC},
    {"addze", 0x7c000194, 49, OE | RC},
    {"divw", 0x7c0003d6, 47, OE | RC},
    {"divwu", 0x7c000396, 47, OE | RC},
    {"mulhw", 0x7c000096, 48, RC},
    {"mulhwu", 0x7c000016, 48, RC},
    {"mullw", 0x7c0001d6, 47, OE | RC},
    {"neg", 0x7c0000d0, 49, OE | RC},
    {"subf", 0x7c000050, 47, OE | RC},
    {"subfc", 0x7c000010, 47, OE | RC},
    {"subfe", 0x7c000110, 47, OE | RC},
    {"subfme", 0x7c0001d0, 49, OE | RC},
    {"subfze", 0x7c000190, 49, OE | RC},
    {"fadd", 0xfc00002a, 50, RC},
    {"fadds", 0xec00002a, 50, RC},
    {"fdiv", 0xfc000024, 50, RC},
    {"fdivs", 0xec000024, 50, RC},
    {"fmadd", 0xfc00003a, 51, RC},
    {"fmadds", 0xec00003a, 51, RC},
    {"fmsub", 0xfc000038, 51, RC},
    {"fmsubs", 0xec000038, 51, RC},
    {"fmul", 0xfc000032, 52, RC},
    {"fmuls", 0xec000032, 52, RC},
    {"fnmadd", 0xfc00003e, 51, RC},
    {"fnmadds", 0xec00003e, 51, RC},
    {"fnmsub", 0xfc00003c, 51, RC},
    {"fnmsubs", 0xec00003c, 51, RC},
    {"fres", 0xec000030, 53, RC},
    {"frsqrte", 0xfc000034, 53, RC},
    {"fsel", 0xfc00002e, 51, RC},
    {"fsub", 0xfc000028, 50, RC},
    {"fsubs", 0xec000028, 50, RC},
    {"rlwimi", 0x50000000, 54, RC},
    {"rlwinm", 0x54000000, 54, RC},
    {"rlwnm", 0x5c000000, 55, RC},
};

struct RegName {
    int num;
    const char *name;
};

// Special-purpose registers; a number listed twice keeps its first name.
const RegName kSpr[] = {
    {0, "MQ"}, {4, "RTCU"}, {5, "RTCL"}, {20, "RTCU"}, {21, "RTCL"}, {1009, "HID1"},
    {976, "DMISS"}, {977, "DCMP"}, {978, "HASH1"}, {979, "HASH2"}, {980, "IMISS"},
    {981, "ICMP"}, {982, "RPA"}, {952, "MMCR0"}, {953, "PMC1"}, {954, "PMC2"},
    {955, "SIA"}, {959, "SDA"}, {1013, "DABR"}, {1023, "PIR"}, {18, "DSISR"},
    {19, "DAR"}, {22, "DEC"}, {268, "TBL"}, {269, "TBU"}, {282, "EAR"}, {284, "TBL"},
    {285, "TBU"}, {25, "SDR1"}, {528, "IBAT0U"}, {529, "IBAT0L"}, {530, "IBAT1U"},
    {531, "IBAT1L"}, {532, "IBAT2U"}, {533, "IBAT2L"}, {534, "IBAT3U"}, {535, "IBAT3L"},
    {536, "DBAT0U"}, {537, "DBAT0L"}, {538, "DBAT1U"}, {539, "DBAT1L"}, {540, "DBAT2U"},
    {541, "DBAT2L"}, {542, "DBAT3U"}, {543, "DBAT3L"}, {1008, "HID0"}, {1010, "IABR"},
    {983, "CDBCR"}, {1014, "DAC1"}, {1015, "DAC2"}, {1010, "DBCR"}, {1008, "DBSR"},
    {1018, "DCCR"}, {981, "DEAR"}, {980, "ESR"}, {982, "EVPR"}, {1012, "IAC1"},
    {1013, "IAC2"}, {1019, "ICCR"}, {979, "ICDBDR"}, {1020, "PBL1"}, {1022, "PBL2"},
    {1021, "PBU1"}, {1023, "PBU2"}, {987, "PIT"}, {990, "SRR2"}, {991, "SRR3"},
    {988, "TBHI"}, {989, "TBLO"}, {986, "TCR"}, {984, "TSR"}, {1, "XER"}, {8, "LR"},
    {9, "CTR"}, {26, "SRR0"}, {27, "SRR1"}, {272, "SPRG0"}, {273, "SPRG1"},
    {274, "SPRG2"}, {275, "SPRG3"}, {287, "PVR"}, {-1, nullptr},
};

// Device-control registers of the 403.
const RegName kDcr[] = {
    {144, "BEAR"}, {145, "BESR"}, {128, "BR0"}, {129, "BR1"}, {130, "BR2"},
    {131, "BR3"}, {132, "BR4"}, {133, "BR5"}, {134, "BR6"}, {135, "BR7"},
    {196, "DMACC0"}, {204, "DMACC1"}, {212, "DMACC2"}, {220, "DMACC3"},
    {192, "DMACR0"}, {200, "DMACR1"}, {208, "DMACR2"}, {216, "DMACR3"},
    {193, "DMACT0"}, {201, "DMACT1"}, {209, "DMACT2"}, {217, "DMACT3"},
    {194, "DMADA0"}, {202, "DMADA1"}, {210, "DMADA2"}, {218, "DMADA3"},
    {195, "DMASA0"}, {203, "DMASA1"}, {211, "DMASA2"}, {219, "DMASA3"},
    {224, "DMASR"}, {64, "EXISR"}, {66, "EXIER"}, {160, "IOCR"}, {-1, nullptr},
};

unsigned int nPrtAddress(unsigned int address, char *text) {
    sprintf(text + strlen(text), "%#x", address);
    return address;
}

const Inst *dsmFind(uint32_t w) {
    for (const Inst &i : kInst)
        if ((w & kMask[i.type]) == i.match) return &i;
    return nullptr;
}

void decodeSpecial(Line &l, const RegName *table, int num) {
    for (const RegName *r = table; r->num != -1; r++)
        if (r->num == num) {
            l.put("%s", r->name);
            return;
        }
    l.put("%d", num);
}

int dsmSuffixPrint(Line &l, uint32_t w, uint16_t flags) {
    int n = 0;
    if ((flags & OE) && (w & 0x400)) l.ch('o'), n++;
    if ((flags & RC) && (w & 1)) l.ch('.'), n++;
    if ((flags & LK) && (w & 1)) l.ch('l'), n++;
    if ((flags & AA) && (w & 2)) l.ch('a'), n++;
    return n;
}

void prtArgs(Line &l, uint32_t w, int type, uint32_t address, DIS_ADDR_PRINTER prt) {
    unsigned d = (w >> 21) & 0x1f, a = (w >> 16) & 0x1f, b = (w >> 11) & 0x1f;
    unsigned c = (w >> 6) & 0x1f, me = (w >> 1) & 0x1f;
    unsigned crfD = (w >> 23) & 7, crfS = (w >> 18) & 7, L = (w >> 21) & 1;
    unsigned imm = w & 0xffff;
    int simm = (int16_t)imm;
    switch (type) {
    case 0: {
        int32_t li = dis::sext(w & 0x03fffffc, 26);
        l.address(prt, (w & 2) ? (uint32_t)li : address + (uint32_t)li);
        break;
    }
    case 1: {
        int32_t bd = dis::sext(w & 0xfffc, 16);
        l.put("0x%x, 0x%x, ", d, a);
        l.address(prt, (w & 2) ? (uint32_t)bd : address + (uint32_t)bd);
        break;
    }
    case 3: case 5: l.put("r%u, 0x%x(r%u)", d, imm, a); break;
    case 4: l.put("r%u, r%u, 0x%x (%d)", d, a, imm, simm); break;
    case 6: l.put("r%u, r%u, 0x%x", a, d, imm); break;
    case 7: l.put("crf%u, %u, r%u, 0x%x (%d)", crfD, L, a, imm, simm); break;
    case 8: l.put("crf%u, %u, r%u, 0x%x", crfD, L, a, imm); break;
    case 9: l.put("0x%x, r%u, 0x%x (%d)", d, a, imm, simm); break;
    case 10: l.put("fr%u, 0x%x(r%u)", d, imm, a); break;
    case 11: case 47: case 48: l.put("r%u, r%u, r%u", d, a, b); break;
    case 12: l.put("r%u", b); break;
    case 13: case 22: l.put("r%u, r%u", d, b); break;
    case 14: case 53: l.put("fr%u, fr%u", d, b); break;
    case 15: case 23: l.put("r%u", d); break;
    case 16: l.put("fr%u", d); break;
    case 17: l.put("r%u, %u", d, a & 0xf); break;
    case 18: l.put("r%u, r%u, r%u", a, d, b); break;
    case 19: case 20: l.put("r%u, r%u, r%u", d, a, b); break;
    case 21: l.put("r%u, r%u", a, d); break;
    case 24: l.put("%u, r%u", a & 0xf, d); break;
    case 25: l.put("r%u, r%u, %u", a, d, b); break;
    case 26: l.put("crf%u, %u, r%u, r%u", crfD, L, a, b); break;
    case 27: l.put("crf%u, fr%u, fr%u", crfD, a, b); break;
    case 28: case 40: l.put("crf%u, crf%u", crfD, crfS); break;
    case 29: l.put("crf%u", crfD); break;
    case 30: l.put("crf%u, 0x%x", crfD, (w >> 12) & 0xf); break;
    case 31: l.put("0x%x, r%u, r%u", d, a, b); break;
    case 32: l.put("r%u, r%u", a, b); break;
    case 34: l.put("fr%u, r%u, r%u", d, a, b); break;
    case 35: l.put("crb%u", d); break;
    case 36: case 37: l.put("r%u, r%u, 0x%x", d, a, b); break;
    case 38: l.put("0x%x, 0x%x", d, a); break;
    case 39: l.put("crb%u, crb%u, crb%u", d, a, b); break;
    case 42: case 44:
        l.put("r%u, ", d);
        decodeSpecial(l, kSpr, (int)(b << 5 | a));
        break;
    case 43: l.put("0x%x, r%u", (w >> 12) & 0xff, d); break;
    case 45:
        decodeSpecial(l, kSpr, (int)(b << 5 | a));
        l.put(", r%u", d);
        break;
    case 46: l.put("0x%x, fr%u", (w >> 17) & 0xff, b); break;
    case 49: l.put("r%u, r%u", d, a); break;
    case 50: l.put("fr%u, fr%u, fr%u", d, a, b); break;
    case 51: l.put("fr%u, fr%u, fr%u, fr%u", d, a, c, b); break;
    case 52: l.put("fr%u, fr%u, fr%u", d, a, c); break;
    case 54: l.put("r%u, r%u, 0x%x, %u, %u", a, d, b, c, me); break;
    case 55: l.put("r%u, r%u, r%u, %u, %u", a, d, b, c, me); break;
    case 56: l.put("r%u, 0x%x (%d)", d, imm, simm); break;
    case 57:
        l.put("r%u, ", d);
        decodeSpecial(l, kDcr, (int)(b << 5 | a));
        break;
    case 58:
        decodeSpecial(l, kDcr, (int)(b << 5 | a));
        l.put(", r%u", d);
        break;
    case 59: l.put("%u", (w >> 15) & 1); break;   // wrteei: the E bit
    default: break;                               // 2, 33, 41: no operands
    }
}

}  // namespace

DIS_EXPORT int disPpcInstGet(const unsigned char *instBytes, int, unsigned int address,
                             DIS_ADDR_PRINTER prtAddress, char *out, int printAddr,
                             int printOpcodes) {
    DIS_ADDR_PRINTER prt = prtAddress ? prtAddress : nPrtAddress;
    uint32_t w = dis::be32(instBytes);
    Line l;
    l.begin(address, printAddr);
    if (printOpcodes) l.put("%08x", w);
    l.startInst();
    if (const Inst *i = dsmFind(w)) {
        l.raw(i->name);
        dsmSuffixPrint(l, w, i->flags);
        l.padTo(12);
        prtArgs(l, w, i->type, address, prt);
    } else {
        l.put(".long       0x%08x", w);
    }
    l.end();
    dis::copyOut(l, out);
    return 1;
}

DIS_EXPORT int disPpcInstSizeGet(const unsigned char *, int) { return 4; }
