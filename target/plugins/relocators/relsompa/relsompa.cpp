// The SOM HP-PA relocator: interprets the fixup request streams of a SOM
// module, subspace by subspace. Besides patching instruction and data
// fields it lays out data (zero fill, repeated initialisation), builds
// long-branch stubs behind code subspaces and argument-relocation stubs in
// target memory, and registers a table of stack-unwind descriptors.
#include "objcoffIo.h"
#include "objsom.h"

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

using namespace fmtio;

namespace {

// Byte length of every request by its first byte (0: not supported).
const unsigned char *fixupLen()
{
    static unsigned char len[256];
    static bool done = false;
    if (done)
        return len;
    auto set = [](int from, int to, int n) {
        for (int b = from; b <= to; b++)
            len[b] = static_cast<unsigned char>(n);
    };
    set(0x00, 0x17, 1); set(0x18, 0x1b, 2); set(0x1c, 0x1e, 3); set(0x1f, 0x1f, 4);
    set(0x20, 0x20, 2); set(0x21, 0x21, 4); set(0x22, 0x22, 2); set(0x23, 0x23, 4);
    set(0x24, 0x24, 1); set(0x25, 0x25, 2); set(0x26, 0x26, 4); set(0x27, 0x27, 2);
    set(0x28, 0x28, 4); set(0x29, 0x29, 1); set(0x2a, 0x2a, 2); set(0x2b, 0x2b, 3);
    set(0x2c, 0x2c, 5); set(0x2d, 0x2d, 8); set(0x30, 0x39, 2); set(0x3a, 0x3b, 3);
    set(0x3c, 0x3d, 5); set(0x3e, 0x3e, 1); set(0x40, 0x49, 2); set(0x4a, 0x4b, 3);
    set(0x4c, 0x4d, 5); set(0x50, 0x6f, 1); set(0x70, 0x70, 2); set(0x71, 0x71, 4);
    set(0x78, 0x78, 2); set(0x79, 0x79, 4); set(0x80, 0x9f, 1); set(0xa0, 0xa0, 2);
    set(0xa1, 0xa1, 4); set(0xae, 0xae, 2); set(0xaf, 0xaf, 4); set(0xb0, 0xb0, 2);
    set(0xb1, 0xb1, 4); set(0xb2, 0xb2, 1); set(0xb3, 0xb3, 9); set(0xb4, 0xb4, 6);
    set(0xb5, 0xb8, 1); set(0xb9, 0xb9, 2); set(0xba, 0xba, 4); set(0xbb, 0xbc, 1);
    set(0xbd, 0xbd, 2); set(0xbe, 0xbe, 3); set(0xbf, 0xbf, 4); set(0xc0, 0xc9, 1);
    set(0xca, 0xca, 2); set(0xcb, 0xcb, 3); set(0xcc, 0xcc, 4); set(0xcd, 0xcd, 5);
    set(0xce, 0xce, 1); set(0xcf, 0xcf, 12); set(0xd0, 0xd0, 2); set(0xd1, 0xd1, 5);
    set(0xd2, 0xd2, 6); set(0xd3, 0xd7, 1);
    done = true;
    return len;
}

constexpr uint32_t kLongBranchStub[2] = {0x20200000, 0xE0202002};
constexpr uint32_t kArgRelocStub[5] = {0x2FD01227, 0x0FD91098, 0x0FD130B7, 0x20200000,
                                       0xE0202002};
constexpr uint32_t kStubSize = 8;
constexpr size_t kStackWords = 2500;

enum Sel { SEL_F, SEL_L, SEL_R };
enum Mode { MODE_N, MODE_S, MODE_D, MODE_R };
enum Fmt { FMT_NONE, FMT_21, FMT_14, FMT_12, FMT_11, FMT_17 };

// Operands of the requests: most significant byte first.
uint32_t be(const unsigned char *p, int n)
{
    uint32_t v = 0;
    for (int i = 0; i < n; i++)
        v = v << 8 | p[i];
    return v;
}

int32_t sext(uint32_t v, int bits)
{
    int shift = 32 - bits;
    return static_cast<int32_t>(v << shift) >> shift;
}

// ---- instruction fields -------------------------------------------------------------

uint32_t assemble21(uint32_t f)
{
    return ((f & 1) << 20) | (((f >> 1) & 0x7FF) << 9) | (((f >> 14) & 3) << 7) |
           (((f >> 16) & 0x1F) << 2) | ((f >> 12) & 3);
}
uint32_t reassemble21(uint32_t v)
{
    return ((v & 0x100000) >> 20) | ((v & 0x0FFE00) >> 8) | ((v & 0x180) << 7) |
           ((v & 0x7C) << 14) | ((v & 0x3) << 12);
}
uint32_t lowSignUnext(int32_t v, int len)
{
    uint32_t sign = (static_cast<uint32_t>(v) >> (len - 1)) & 1;
    return ((static_cast<uint32_t>(v) & ((1u << (len - 1)) - 1)) << 1) | sign;
}
int32_t lowSignExt(uint32_t f, int len)
{
    int32_t v = static_cast<int32_t>((f >> 1) & ((1u << (len - 1)) - 1));
    return (f & 1) ? v - (1 << (len - 1)) : v;
}
uint32_t reassemble12(uint32_t v)
{
    return ((v & 0x800) >> 11) | ((v & 0x400) >> 8) | ((v & 0x3FF) << 3);
}
int32_t assemble12(uint32_t w)
{
    uint32_t v = ((w & 1) << 11) | (((w >> 2) & 1) << 10) | ((w >> 3) & 0x3FF);
    return sext(v, 12);
}
uint32_t reassemble17(uint32_t v)
{
    return ((v & 0x10000) >> 16) | ((v & 0x0F800) << 5) | ((v & 0x400) >> 8) | ((v & 0x3FF) << 3);
}
int32_t assemble17(uint32_t w)
{
    uint32_t v = ((w & 1) << 16) | (((w >> 16) & 0x1F) << 11) | (((w >> 2) & 1) << 10) |
                 ((w >> 3) & 0x3FF);
    return sext(v, 17);
}

struct Form {
    Sel sel;
    Fmt fmt;
    int32_t constant;
};

Form formOf(uint32_t w)
{
    switch (w >> 26) {
    case 8:
    case 10:
        return {SEL_L, FMT_21, static_cast<int32_t>(assemble21(w & 0x1FFFFF) & 0x3FFF)};
    case 13: case 16: case 17: case 18: case 19: case 24: case 25: case 26: case 27:
        return {SEL_R, FMT_14, lowSignExt(w & 0x3FFF, 14)};
    case 33: case 35: case 41: case 43:
        return {SEL_R, FMT_12, assemble12(w) * 4};
    case 36: case 37: case 44: case 45:
        return {SEL_R, FMT_11, lowSignExt(w & 0x7FF, 11)};
    case 56: case 57:
        return {SEL_R, FMT_17, assemble17(w) * 4};
    case 58:
        return {SEL_F, FMT_17, assemble17(w) * 4};
    case 32: case 34: case 40: case 42: case 49:
        return {SEL_F, FMT_NONE, 0};
    default:
        return {SEL_R, FMT_NONE, 0};
    }
}

uint32_t insert(uint32_t w, Fmt fmt, uint32_t v)
{
    switch (fmt) {
    case FMT_21: return (w & ~0x1FFFFFu) | reassemble21((v >> 11) & 0x1FFFFF);
    case FMT_14: return (w & ~0x3FFFu) | lowSignUnext(static_cast<int32_t>(v), 14);
    case FMT_12: return (w & ~0x1FFDu) | reassemble12((v >> 2) & 0xFFF);
    case FMT_11: return (w & ~0x7FFu) | lowSignUnext(static_cast<int32_t>(v), 11);
    case FMT_17: return (w & ~0x1F1FFDu) | reassemble17((v >> 2) & 0x1FFFF);
    default: return w;
    }
}

int32_t rnd(int32_t c) { return static_cast<int32_t>((static_cast<uint32_t>(c) + 0x1000) & ~0x1FFFu); }

// ---- argument relocation bits ---------------------------------------------------------

bool bitsDiffer(uint32_t a, uint32_t b)
{
    for (int f = 0; f < 5; f++) {
        uint32_t x = (a >> (2 * f)) & 3, y = (b >> (2 * f)) & 3;
        if (x != 0 && y != 0 && x != y)
            return true;
    }
    return false;
}

uint32_t returnForced(uint32_t bits) { return (bits & ~3u) | 3u; }

std::string signature(uint32_t bits)
{
    static const char *kinds[4] = {"? ", "int ", "float ", "double "};
    std::string s;
    for (int a = 0; a < 4; a++)
        s += std::string(kinds[(bits >> (8 - 2 * a)) & 3]) + "arg" + std::to_string(a) + " ";
    s += std::string(". Returns: ") + kinds[bits & 3] + "\n";
    return s;
}

// ---- one call ------------------------------------------------------------------------------

struct Stub {
    uint32_t sym;
    uint32_t bits;
    TGT_ADDR_T addr;
};

struct Unwind {
    uint32_t start, end, d1, d2;
};

struct Queued {
    const unsigned char *req = nullptr;
};

struct Ctx {
    int swap = 0;
    SOM_SYMBOL *syms = nullptr;
    uint32_t nSyms = 0;
    const SOM_SYMBOL *global = nullptr;
    MODULE_ID module = nullptr;
    int result = OK;
    // The subspace being relocated.
    TGT_ADDR_T subAddr = 0, subEnd = 0, stubBase = 0;
    uint32_t stubRoom = 0;   // stubs the area behind the subspace holds
    TGT_ADDR_T P = 0;
    int selOverride = -1;
    bool haveConst = false;
    int32_t constOverride = 0;
    Mode mode = MODE_N;
    Queued queue[4];
    std::vector<int32_t> stack;
    std::vector<Stub> longStubs;   // of the subspace
    std::vector<Stub> argStubs;    // of the call
    std::vector<Unwind> unwind;
    bool procOpen = false;
    Unwind proc{};
    bool dropSubspace = false;

    void fail() { result = ERROR; }
};

bool fieldOk(Ctx &c, TGT_ADDR_T a, uint32_t n)
{
    if (a < c.subAddr || a > c.subEnd || n > c.subEnd - a) {
        dornLogErr("ld error: fixup at 0x%x is outside its subspace\n", a);
        errnoSet(ZPX_ERR_LOADER_RELOCATION_ERROR);
        c.fail();
        return false;
    }
    return true;
}

bool readWord(Ctx &c, TGT_ADDR_T a, uint32_t *w)
{
    if (!fieldOk(c, a, 4))
        return false;
    if (!tgtRd32(a, w, c.swap)) {
        dornLogErr("ld error: can't read target memory at 0x%x\n", a);
        errnoSet(ZPX_ERR_LOADER_RELOCATION_ERROR);
        c.fail();
        return false;
    }
    return true;
}

bool writeWord(Ctx &c, TGT_ADDR_T a, uint32_t w)
{
    if (!tgtWr32(a, w, c.swap)) {
        dornLogErr("ld error: can't write target memory at 0x%x\n", a);
        errnoSet(ZPX_ERR_LOADER_RELOCATION_ERROR);
        c.fail();
        return false;
    }
    return true;
}

bool push(Ctx &c, int32_t v)
{
    if (c.stack.size() >= kStackWords) {
        dornLogErr("ld error: stack overflow\n");
        errnoSet(ZPX_ERR_LOADER_RELOCATION_ERROR);
        c.fail();
        return false;
    }
    c.stack.push_back(v);
    return true;
}

bool have(Ctx &c, size_t n)
{
    if (c.stack.size() < n) {
        dornLogErr("ld error: stack underflow\n");
        errnoSet(ZPX_ERR_LOADER_RELOCATION_ERROR);
        c.fail();
        return false;
    }
    return true;
}

int32_t pop(Ctx &c)
{
    int32_t v = c.stack.back();
    c.stack.pop_back();
    return v;
}

const SOM_SYMBOL *symbol(Ctx &c, uint32_t index)
{
    if (index >= c.nSyms) {
        dornLogErr("ld error: fixup refers to symbol %u, beyond the symbol dictionary\n", index);
        errnoSet(ZPX_ERR_LOADER_RELOCATION_ERROR);
        c.fail();
        return nullptr;
    }
    return &c.syms[index];
}

// The field value of X with the constant C, by the selector and the mode.
uint32_t fieldValue(Ctx &c, int sel, uint32_t X, int32_t C)
{
    uint32_t uc = static_cast<uint32_t>(C);
    switch (sel) {
    case SEL_F:
        return X + uc;
    case SEL_L: {
        uint32_t t = X + uc;
        switch (c.mode) {
        case MODE_S: if (t & 0x400) t += 0x800; break;
        case MODE_D: t += 0x800; break;
        case MODE_R: t = X + static_cast<uint32_t>(rnd(C)); break;
        default: break;
        }
        return t & ~0x7FFu;
    }
    case SEL_R: {
        uint32_t t = X + uc;
        switch (c.mode) {
        case MODE_S: return (t & 0x400) ? (t | ~0x7FFu) : (t & 0x7FFu);
        case MODE_D: return t | ~0x7FFu;
        case MODE_R:
            return ((X + static_cast<uint32_t>(rnd(C))) & 0x7FF) +
                   static_cast<uint32_t>(C - rnd(C));
        default: return t & 0x7FF;
        }
    }
    default:
        dornLogErr("unknown field selector %d\n", sel);
        return X;
    }
}

// Reads the instruction at P, gives its form with the overrides taken in.
bool instruction(Ctx &c, uint32_t *w, Form *f)
{
    if (!readWord(c, c.P, w))
        return false;
    *f = formOf(*w);
    if (c.selOverride >= 0)
        f->sel = static_cast<Sel>(c.selOverride);
    if (c.haveConst)
        f->constant = c.constOverride;
    return true;
}

void overridesEnd(Ctx &c)
{
    c.selOverride = -1;
    c.haveConst = false;
}

// Puts the field value of X into the instruction at P.
void patchInstruction(Ctx &c, uint32_t X)
{
    uint32_t w;
    Form f;
    if (instruction(c, &w, &f))
        writeWord(c, c.P, insert(w, f.fmt, fieldValue(c, f.sel, X, f.constant)));
    overridesEnd(c);
}

// Writes the left and right parts of a target into a stub's branch pair.
bool stubBranch(Ctx &c, TGT_ADDR_T at, uint32_t first, uint32_t second, TGT_ADDR_T target)
{
    Ctx plain;
    plain.mode = MODE_N;
    uint32_t l = fieldValue(plain, SEL_L, target, 0), r = fieldValue(plain, SEL_R, target, 0);
    return writeWord(c, at, insert(first, FMT_21, l)) && writeWord(c, at + 4, insert(second, FMT_17, r));
}

// The argument-relocation stub of a symbol for a call's bits (0: none).
TGT_ADDR_T argRelocStub(Ctx &c, uint32_t symIndex, uint32_t callBits)
{
    for (const Stub &s : c.argStubs)
        if (s.sym == symIndex && s.bits == callBits)
            return s.addr;
    const SOM_SYMBOL *sym = &c.syms[symIndex];
    uint32_t symBits = sym->flags & SOM_SYM_ARG_RELOC;
    if (bitsDiffer(returnForced(symBits), callBits)) {
        dornLogErr("Link error: You called ");
        dornLogErr("%s", signature(callBits).c_str());
        dornLogErr("But it is supposed to be called as ");
        dornLogErr("%s", signature(symBits).c_str());
        dornLogErr("Unable to relocate these parameters between ");
        dornLogErr("the floating point and general purpose registers!\n");
        return 0;
    }
    TGT_ADDR_T a = loadTargetAlloc(sizeof kArgRelocStub, 4);
    if (a == 0) {
        c.fail();
        return 0;
    }
    for (int i = 0; i < 3; i++)
        if (!writeWord(c, a + 4 * i, kArgRelocStub[i]))
            return 0;
    if (!stubBranch(c, a + 12, kArgRelocStub[3], kArgRelocStub[4], sym->value))
        return 0;
    moduleSegAdd(c.module, SEGMENT_TEXT, a, 0, 1, 0);
    c.argStubs.push_back({symIndex, callBits, a});
    return a;
}

// A long-branch stub behind the subspace calling target (created when new).
TGT_ADDR_T longBranchStub(Ctx &c, uint32_t symIndex, uint32_t bits, TGT_ADDR_T target,
                          bool note)
{
    if (c.longStubs.size() >= c.stubRoom) {
        dornLogErr("ld error: no room for another long branch stub behind the subspace\n");
        errnoSet(ZPX_ERR_LOADER_RELOCATION_ERROR);
        c.fail();
        return 0;
    }
    TGT_ADDR_T a = c.stubBase + kStubSize * static_cast<uint32_t>(c.longStubs.size());
    if (note)
        dornDebug("Creating long branch stub at 0x%x calling 0x%x (0x%x)\n", a, target,
                  c.syms[symIndex].value);
    else
        dornDebug("Creating long branch stub at 0x%x calling 0x%x\n", a, target);
    if (!stubBranch(c, a, kLongBranchStub[0], kLongBranchStub[1], target))
        return 0;
    c.longStubs.push_back({symIndex, bits, a});
    return a;
}

const Stub *findLongStub(const Ctx &c, uint32_t symIndex, uint32_t bits)
{
    for (const Stub &s : c.longStubs)
        if (s.sym == symIndex && !bitsDiffer(s.bits, bits))
            return &s;
    return nullptr;
}

void pcrelCall(Ctx &c, uint32_t symIndex, uint32_t callBits)
{
    const SOM_SYMBOL *sym = symbol(c, symIndex);
    if (sym == nullptr) {
        overridesEnd(c);
        return;
    }
    uint32_t symBits = sym->flags & SOM_SYM_ARG_RELOC;
    uint32_t w;
    Form f;
    if (!instruction(c, &w, &f)) {
        overridesEnd(c);
        return;
    }
    uint32_t V = fieldValue(c, f.sel, sym->value - c.P - 8, f.constant);
    if (V + 0x40000 < 0x80000 && !bitsDiffer(symBits, callBits)) {
        writeWord(c, c.P, insert(w, f.fmt, V));
        overridesEnd(c);
        return;
    }
    TGT_ADDR_T stub = 0;
    if (const Stub *s = findLongStub(c, symIndex, callBits)) {
        stub = s->addr;
    } else {
        const Stub *own = findLongStub(c, symIndex, symBits);
        TGT_ADDR_T ownAddr = own ? own->addr : longBranchStub(c, symIndex, symBits, sym->value, false);
        if (ownAddr != 0 && !bitsDiffer(symBits, callBits)) {
            stub = ownAddr;
        } else if (ownAddr != 0 && !bitsDiffer(returnForced(symBits), callBits)) {
            TGT_ADDR_T arg = argRelocStub(c, symIndex, callBits);
            if (arg != 0)
                stub = longBranchStub(c, symIndex, callBits, arg, true);
        }
    }
    if (stub == 0) {
        dornLogErr("stub not found\n");
        if (errnoGet() == 0)
            errnoSet(ZPX_ERR_LOADER_RELOCATION_ERROR);
        c.fail();
        c.dropSubspace = true;
        overridesEnd(c);
        return;
    }
    writeWord(c, c.P, insert(w, f.fmt, fieldValue(c, f.sel, stub - c.P - 8, f.constant)));
    overridesEnd(c);
}

void absCall(Ctx &c, uint32_t symIndex, uint32_t callBits)
{
    const SOM_SYMBOL *sym = symbol(c, symIndex);
    if (sym == nullptr) {
        overridesEnd(c);
        return;
    }
    TGT_ADDR_T target = sym->value;
    if (bitsDiffer(sym->flags & SOM_SYM_ARG_RELOC, callBits)) {
        target = argRelocStub(c, symIndex, callBits);
        if (target == 0) {
            errnoSet(ZPX_ERR_LOADER_RELOCATION_ERROR);
            c.fail();
            overridesEnd(c);
            return;
        }
    }
    patchInstruction(c, target);
}

// Inserts n zero bytes at P, moving the rest of the subspace up.
void insertZeros(Ctx &c, uint32_t n)
{
    if (!fieldOk(c, c.P, 0))
        return;
    uint32_t room = c.subEnd - c.P;
    uint32_t clear = std::min(n, room);
    std::vector<unsigned char> b(room - clear);
    if (!b.empty() && (tgtMemRead(c.P, b.data(), static_cast<uint32_t>(b.size())) != 0 ||
                       tgtMemWrite(b.data(), c.P + clear, static_cast<uint32_t>(b.size())) != 0)) {
        errnoSet(ZPX_ERR_LOADER_RELOCATION_ERROR);
        c.fail();
        return;
    }
    if (clear != 0 && tgtMemSet(c.P, clear, 0) != 0) {
        errnoSet(ZPX_ERR_LOADER_RELOCATION_ERROR);
        c.fail();
        return;
    }
    c.P += n;
}

// The unit of data at P repeated over the total bytes behind it.
void repeatedInit(Ctx &c, uint32_t unit, uint32_t total)
{
    if (unit == 0 || !fieldOk(c, c.P, unit) || !fieldOk(c, c.P + unit, total)) {
        c.P += unit + total;
        return;
    }
    std::vector<unsigned char> u(unit);
    if (tgtMemRead(c.P, u.data(), unit) != 0) {
        errnoSet(ZPX_ERR_LOADER_RELOCATION_ERROR);
        c.fail();
        return;
    }
    for (uint32_t off = 0; off < total; off += unit) {
        uint32_t n = std::min(unit, total - off);
        if (tgtMemWrite(u.data(), c.P + unit + off, n) != 0) {
            errnoSet(ZPX_ERR_LOADER_RELOCATION_ERROR);
            c.fail();
            return;
        }
    }
    c.P += unit + total;
}

void badOperator(Ctx &c)
{
    dornLogErr("linker: error reading fixups\n");
    errnoSet(ZPX_ERR_LOADER_UNKNOWN_RELOCATION_ENTRY);
    c.fail();
}

void comp1(Ctx &c, unsigned op)
{
    if (op <= 0x3f) {
        push(c, static_cast<int32_t>(op & 0x3f));
        return;
    }
    if (op >= 0xc0) {
        push(c, -static_cast<int32_t>(op & 0x3f));
        return;
    }
    if (op == 0x40) {
        push(c, static_cast<int32_t>(c.P));
        return;
    }
    if (op == 0x4b) {
        if (have(c, 1))
            push(c, ~pop(c));
        return;
    }
    if (op >= 0x60 && op <= 0xbf) {
        unsigned count = op & 0x1f;
        if (!have(c, count == 0 ? 2 : 1))
            return;
        if (count == 0)
            count = static_cast<uint32_t>(pop(c)) & 31;
        int32_t a = pop(c);
        if (op < 0x80)
            push(c, static_cast<int32_t>(static_cast<uint32_t>(a) << count));
        else if (op < 0xa0)
            push(c, a >> count);
        else
            push(c, static_cast<int32_t>(static_cast<uint32_t>(a) >> count));
        return;
    }
    if (op < 0x41 || op > 0x4a) {
        badOperator(c);
        return;
    }
    if (!have(c, 2))
        return;
    int32_t b = pop(c), a = pop(c);
    int64_t r;
    switch (op) {
    case 0x41: r = std::max(a, b); break;
    case 0x42: r = std::min(a, b); break;
    case 0x43: r = int64_t(a) + b; break;
    case 0x44: r = int64_t(a) - b; break;
    case 0x45: r = int64_t(a) * b; break;
    case 0x46:
    case 0x47:
        if (b == 0 || (a == INT32_MIN && b == -1)) {
            dornLogErr("ld error: division by zero\n");
            errnoSet(ZPX_ERR_LOADER_RELOCATION_ERROR);
            c.fail();
            return;
        }
        r = op == 0x46 ? a / b : a % b;
        break;
    case 0x48: r = a & b; break;
    case 0x49: r = a | b; break;
    default: r = a ^ b; break;
    }
    push(c, static_cast<int32_t>(static_cast<uint32_t>(r)));
}

void comp2(Ctx &c, unsigned op, uint32_t number)
{
    switch (op) {
    case 0x80:
    case 0x82:
        if (const SOM_SYMBOL *s = symbol(c, number))
            push(c, static_cast<int32_t>(s->value));
        break;
    case 0x00:   // the number itself; 0xc0 its negative
        push(c, static_cast<int32_t>(number));
        break;
    case 0xc0:
        push(c, -static_cast<int32_t>(number));
        break;
    default:
        badOperator(c);
        break;
    }
}

void comp3(Ctx &c, unsigned op, uint32_t operand)
{
    dornLogWarn("Warning: R_COMP3 fixup is untested\n");
    if (op == 0x02) {
        push(c, static_cast<int32_t>(operand));
        return;
    }
    if (op != 0x00) {
        badOperator(c);
        return;
    }
    uint32_t index = operand & 0xFFFFFF;
    uint32_t bits = static_cast<uint32_t>(static_cast<int32_t>(operand) >> 16) & 0x3FF;
    const SOM_SYMBOL *s = symbol(c, index);
    if (s == nullptr)
        return;
    TGT_ADDR_T v = s->value;
    if (bitsDiffer(s->flags & SOM_SYM_ARG_RELOC, bits)) {
        v = argRelocStub(c, index, bits);
        if (v == 0) {
            errnoSet(ZPX_ERR_LOADER_RELOCATION_ERROR);
            c.fail();
            return;
        }
    }
    push(c, static_cast<int32_t>(v));
}

void remember(Ctx &c, const unsigned char *req)
{
    for (int i = 3; i > 0; i--)
        c.queue[i] = c.queue[i - 1];
    c.queue[0].req = req;
}

void untested(const char *what, TGT_ADDR_T P)
{
    dornLogWarn("%s fixup is untested\n", what);
    dornLogWarn("address = 0x%x\n", P);
}

// Call bits and symbol number of a call request. The two- and three-byte
// operand forms carry all ten bits (two in the request byte, eight in the
// next); the one-byte forms (0 to 9 in the request byte) carry the bits'
// value itself, which covers the return field and the fourth argument.
void callOperands(const unsigned char *r, unsigned base, uint32_t *bits, uint32_t *sym)
{
    unsigned b = r[0] - base;
    if (b <= 9) {
        *bits = b;
        *sym = r[1];
    } else if (b <= 11) {
        *bits = (b - 10) << 8 | r[1];
        *sym = r[2];
    } else {
        *bits = (b - 12) << 8 | r[1];
        *sym = be(r + 2, 3);
    }
}

// Executes one request; false ends the subspace's requests at once.
bool execute(Ctx &c, const unsigned char *r)
{
    const unsigned char *len = fixupLen();
    unsigned b = r[0];
    if (len[b] > 1)
        remember(c, r);
    if (b <= 0x17) {
        c.P += (b + 1) * 4;
    } else if (b <= 0x1b) {
        c.P += ((b - 0x18) * 256 + r[1] + 1) * 4;
    } else if (b <= 0x1e) {
        c.P += ((b - 0x1c) * 65536 + be(r + 1, 2) + 1) * 4;
    } else if (b == 0x1f) {
        c.P += be(r + 1, 3) + 1;
    } else if (b <= 0x23) {
        uint32_t n = (b & 1) ? be(r + 1, 3) + 1 : (r[1] + 1u) * 4;
        if (b >= 0x22)
            dornDebug("skipping %u uninitialised bytes at 0x%x\n", n, c.P);
        insertZeros(c, n);
    } else if (b == 0x24) {
        untested("R_RELOCATION", c.P);
        uint32_t w;
        if (readWord(c, c.P, &w))
            writeWord(c, c.P, w + c.subAddr);
        c.P += 4;
    } else if (b <= 0x28) {
        uint32_t index = (b == 0x25 || b == 0x27) ? r[1] : be(r + 1, 3);
        const SOM_SYMBOL *s = symbol(c, index);
        uint32_t w;
        if (s != nullptr && readWord(c, c.P, &w))
            writeWord(c, c.P, b <= 0x26 ? w + s->value : s->value);
        c.P += 4;
    } else if (b == 0x29) {
        dornLogErr("ld error: R_SPACE_REF relocation unsupported\n");
        errnoSet(ZPX_ERR_LOADER_NO_RELOCATION_ROUTINE);
        c.fail();
    } else if (b <= 0x2d) {
        uint32_t unit, total;
        switch (b) {
        case 0x2a: unit = 4; total = (r[1] + 1u) * 4; break;
        case 0x2b: unit = r[1] * 4u; total = (r[2] + 1u) * unit; break;
        case 0x2c: unit = r[1] * 4u; total = (be(r + 2, 3) + 1) * 4; break;
        default: unit = be(r + 1, 3) + 1; total = be(r + 4, 4) + 1; break;
        }
        repeatedInit(c, unit, total);
    } else if (b >= 0x30 && b <= 0x3d) {
        uint32_t bits, sym;
        callOperands(r, 0x30, &bits, &sym);
        pcrelCall(c, sym, bits);
        c.P += 4;
    } else if (b == 0x3e) {
    } else if (b >= 0x40 && b <= 0x4d) {
        uint32_t bits, sym;
        callOperands(r, 0x40, &bits, &sym);
        absCall(c, sym, bits);
        c.P += 4;
    } else if (b >= 0x50 && b <= 0x71) {
        uint32_t index = b <= 0x6f ? b - 0x50u : b == 0x70 ? r[1] : be(r + 1, 3);
        const SOM_SYMBOL *s = symbol(c, index);
        if (s != nullptr && c.global == nullptr) {
            dornLogErr("ld error: no $global$\n");
            errnoSet(ZPX_ERR_LOADER_RELOCATION_ERROR);
            c.fail();
            overridesEnd(c);
        } else if (s != nullptr) {
            patchInstruction(c, s->value - c.global->value);
        } else {
            overridesEnd(c);
        }
        c.P += 4;
    } else if (b == 0x78 || b == 0x79) {
        dornLogErr("ld error: R_DLT_REL relocation unsupported\n");
        errnoSet(ZPX_ERR_LOADER_NO_RELOCATION_ROUTINE);
        c.fail();
        c.P += 4;
    } else if (b >= 0x80 && b <= 0xa1) {
        uint32_t index = b <= 0x9f ? b - 0x80u : b == 0xa0 ? r[1] : be(r + 1, 3);
        if (const SOM_SYMBOL *s = symbol(c, index))
            patchInstruction(c, s->value);
        else
            overridesEnd(c);
        c.P += 4;
    } else if (b == 0xae || b == 0xaf) {
        untested("R_MILLI_REL", c.P);
        uint32_t index = b == 0xae ? r[1] : be(r + 1, 3);
        const SOM_SYMBOL *s = symbol(c, index);
        const SOM_SYMBOL *one = s != nullptr ? symbol(c, 1) : nullptr;
        if (one != nullptr)
            patchInstruction(c, s->value - one->value);
        else
            overridesEnd(c);
        c.P += 4;
    } else if (b == 0xb0 || b == 0xb1) {
        uint32_t index = b == 0xb0 ? r[1] : be(r + 1, 3);
        uint32_t w;
        Form f;
        const SOM_SYMBOL *s = symbol(c, index);
        if (s != nullptr && instruction(c, &w, &f)) {
            if (f.constant != 0 && f.constant != 2)
                dornLogErr("R_CODE_PLABEL: wrong displacement value %d\n", f.constant);
            writeWord(c, c.P, insert(w, f.fmt, fieldValue(c, f.sel, s->value, f.constant)));
        }
        overridesEnd(c);
        c.P += 4;
    } else if (b == 0xb2) {
        if (fieldOk(c, c.P, 4))
            writeWord(c, c.P, 0);
        c.P += 4;
    } else if (b == 0xb3 || b == 0xb4) {
        uint32_t d1, d2;
        if (b == 0xb3) {
            d1 = be(r + 1, 4);
            d2 = be(r + 5, 4);
        } else {
            if (!have(c, 1))
                return true;
            d1 = be(r + 1, 4) << 5 | r[5] >> 3;
            d2 = static_cast<uint32_t>(pop(c));
        }
        c.procOpen = true;
        c.proc = {c.P, 0, d1, d2};
    } else if (b == 0xb5) {
        dornLogWarn("alternate entry point at 0x%x ignored!\n", c.P);
    } else if (b == 0xb6) {
        if (!c.procOpen) {
            dornLogWarn("proc exit has no proc entry!\n");
        } else {
            c.proc.end = c.P - 4;
            c.proc.d1 &= ~((1u << 27) | (1u << 28));
            auto at = std::upper_bound(c.unwind.begin(), c.unwind.end(), c.proc,
                                       [](const Unwind &a, const Unwind &x) { return a.start < x.start; });
            c.unwind.insert(at, c.proc);
            c.procOpen = false;
        }
    } else if (b >= 0xb7 && b <= 0xbf) {
        // statement and try-block markers: nothing to relocate
    } else if (b == 0xc0) {
        if (have(c, 1)) {
            int32_t v = pop(c);
            untested("R_DATA_EXPR", c.P);
            uint32_t w;
            if (readWord(c, c.P, &w))
                writeWord(c, c.P, w + static_cast<uint32_t>(v));
        }
        c.P += 4;
    } else if (b == 0xc1) {
        if (have(c, 1))
            patchInstruction(c, static_cast<uint32_t>(pop(c)));
        else
            overridesEnd(c);
        c.P += 4;
    } else if (b >= 0xc2 && b <= 0xc4) {
        c.selOverride = b == 0xc2 ? SEL_F : b == 0xc3 ? SEL_L : SEL_R;
    } else if (b >= 0xc5 && b <= 0xc8) {
        c.mode = static_cast<Mode>(b - 0xc5);
    } else if (b >= 0xc9 && b <= 0xcd) {
        c.haveConst = true;
        c.constOverride = b == 0xc9   ? 0
                          : b == 0xcd ? static_cast<int32_t>(be(r + 1, 4))
                                      : sext(be(r + 1, b - 0xc9), 8 * (b - 0xc9));
    } else if (b == 0xce) {
        dornLogErr("ld error: R_TRANSLATED not supported\n");
    } else if (b == 0xcf) {
    } else if (b == 0xd0) {
        comp1(c, r[1]);
    } else if (b == 0xd1) {
        comp2(c, r[1], be(r + 2, 3));
    } else if (b == 0xd2) {
        comp3(c, r[1], be(r + 2, 4));
    } else if (b >= 0xd3 && b <= 0xd6) {
        Queued &q = c.queue[b - 0xd3];
        if (q.req == nullptr) {
            dornLogErr("fixup request queue empty\n");
            errnoSet(ZPX_ERR_LOADER_RELOCATION_ERROR);
            c.fail();
        } else {
            const unsigned char *again = q.req;
            q.req = nullptr;
            return execute(c, again);
        }
    } else if (b == 0xd7) {
    }
    return true;
}

// Walks a subspace's requests; answers false on a request it cannot read.
template <typename Fn> bool walk(const unsigned char *p, uint32_t n, Fn fn)
{
    const unsigned char *len = fixupLen();
    uint32_t off = 0;
    while (off < n) {
        unsigned l = len[p[off]];
        if (l == 0 || l > n - off)
            return false;
        if (!fn(p + off))
            return true;
        off += l;
    }
    return true;
}

// How many long-branch stubs the calls of a subspace can need: one for
// every symbol and argument bits that a call might have to go through.
uint32_t stubCount(const unsigned char *fixups, const SOM_SUBSPACE *sub, SOM_SYMBOL *syms,
                   uint32_t nSyms, SYMTAB_ID symTbl, bool *ok)
{
    std::vector<std::pair<uint32_t, uint32_t>> seen;
    auto note = [&](uint32_t sym, uint32_t bits) {
        for (auto &s : seen)
            if (s.first == sym && !bitsDiffer(s.second, bits))
                return;
        seen.emplace_back(sym, bits);
    };
    *ok = walk(fixups + sub->fixupIndex, sub->fixupCount, [&](const unsigned char *r) {
        if (r[0] < 0x30 || r[0] > 0x3d)
            return true;
        uint32_t bits, index;
        callOperands(r, 0x30, &bits, &index);
        if (index >= nSyms)
            return true;
        SOM_SYMBOL rec = syms[index];
        if (symTbl != nullptr)
            somSymResolveIn(symTbl, rec.name, &rec);
        uint32_t symBits = rec.flags & SOM_SYM_ARG_RELOC;
        note(index, symBits);
        if (bitsDiffer(symBits, bits))
            note(index, bits);
        return true;
    });
    return static_cast<uint32_t>(seen.size());
}

}  // namespace

extern "C" {

int relsompaModuleVerify(uint16_t systemId, int *pSwap)
{
    switch (systemId) {
    case 0x20b:
    case 0x210:
        *pSwap = 0;
        return 1;
    case 0x0b02:
    case 0x1002:
        *pSwap = 1;
        return 1;
    default:
        *pSwap = 0;
        errnoSet(MODLOAD_ERR_BAD_FORMAT);
        return 0;
    }
}

uint32_t relsompaSubspaceSizeExtra(const unsigned char *fixups, const SOM_SUBSPACE *subspace,
                                   SOM_SYMBOL *symbols, uint32_t nSymbols, SYMTAB_ID symTbl)
{
    if (fixups == nullptr || subspace == nullptr || subspace->fixupCount == 0)
        return 0;
    bool ok;
    uint32_t n = stubCount(fixups, subspace, symbols, nSymbols, symTbl, &ok);
    if (!ok)
        dornLogErr("relsompaSubspaceSizeExtra: unexpected fixup in %s\n", subspace->name);
    dornDebug("%d stubs\n", n);
    return n * kStubSize;
}

int relsompaSegReloc(const unsigned char *fixups, const SOM_SUBSPACE *subspaces,
                     uint32_t nSubspaces, const SOM_PLACE *place, SOM_SYMBOL *symbols,
                     uint32_t nSymbols, SYMTAB_ID symTbl, const SOM_SYMBOL *global,
                     MODULE_ID module, int swap)
{
    (void)symTbl;
    Ctx c;
    c.swap = swap;
    c.syms = symbols;
    c.nSyms = nSymbols;
    c.global = global;
    c.module = module;
    try {
        c.stack.reserve(kStackWords);
    } catch (...) {
        dornLogErr("ld error: unable to allocate relocation stack\n");
        errnoSet(MODLOAD_ERR_NO_MEMORY);
        return ERROR;
    }
    const unsigned char *len = fixupLen();
    for (uint32_t i = 0; fixups != nullptr && i < nSubspaces; i++) {
        const SOM_SUBSPACE &sub = subspaces[i];
        if (sub.fixupCount == 0)
            continue;
        if (!(sub.flags & SOM_SUBSPACE_LOADABLE)) {
            dornDebug("skipping fixups for unloadable subspace %s, %d requested\n", sub.name,
                      sub.fixupCount);
            continue;
        }
        c.subAddr = place[i].addr;
        c.subEnd = c.subAddr + sub.length;
        c.stubBase = c.subEnd + loadAlignGet(sub.alignment, c.subEnd);
        // Only code subspaces have room for stubs behind them (the loader
        // asked for it when it laid out the text).
        bool ok;
        c.stubRoom = strcmp(sub.name, "$CODE$") == 0
                         ? stubCount(fixups, &sub, symbols, nSymbols, nullptr, &ok)
                         : 0;
        c.P = c.subAddr;
        c.selOverride = -1;
        c.haveConst = false;
        c.mode = MODE_N;
        c.longStubs.clear();
        c.dropSubspace = false;
        const unsigned char *p = fixups + sub.fixupIndex;
        uint32_t off = 0;
        while (off < sub.fixupCount && !c.dropSubspace) {
            unsigned l = len[p[off]];
            if (l == 0 || l > sub.fixupCount - off) {
                dornLogErr("loader: error reading fixup list\n");
                errnoSet(ZPX_ERR_LOADER_UNKNOWN_RELOCATION_ENTRY);
                return ERROR;
            }
            execute(c, p + off);
            off += l;
        }
    }
    if (!c.unwind.empty()) {
        uint32_t size = static_cast<uint32_t>(c.unwind.size()) * 16;
        TGT_ADDR_T a = loadTargetAlloc(size, 4);
        if (a == 0) {
            dornLogErr("load error: can't allocate stack unwind descriptors\n");
            return ERROR;
        }
        for (size_t k = 0; k < c.unwind.size(); k++) {
            const Unwind &u = c.unwind[k];
            uint32_t ws[4] = {u.start, u.end, u.d1, u.d2};
            for (int j = 0; j < 4; j++)
                if (!tgtWr32(a + static_cast<uint32_t>(16 * k + 4 * j), ws[j], swap))
                    c.fail();
        }
        if (moduleSegAdd(module, 256, a, size, 1, 0) != OK) {
            dornLogErr("moduleSegAdd for unwind segment failed\n");
            c.fail();
        }
    }
    return c.result;
}

}  // extern "C"
