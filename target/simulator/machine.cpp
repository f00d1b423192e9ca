// The simulated board: memory regions, the CPU (Unicorn), tasks with their
// saved CPU state, event points, host routines and the event queue.
#include <algorithm>
#include <chrono>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <memory>
#include <set>
#include <unicorn/unicorn.h>

#include "sim.h"

namespace sim {

std::recursive_mutex gLock;
std::atomic<int> gWaiting{0};
Config gConfig;

namespace {

const uint32_t HOOK_BASE = 0x1000;
const uint32_t HOOK_SIZE = 0x1000;
const uint32_t HOOK_SLOT = 16;
const uint32_t UNTIL = HOOK_BASE + HOOK_SIZE - 16;   // never executed: emulation runs on
const uint32_t STACK_SLOT = 0x4000;
const int MAX_TASKS = 32;
const int MAX_EVTPTS = 64;
const uint64_t SLICE = 20000;                 // instructions per scheduling slice
// A slice also ends after this long, or as soon as a request waits, checked
// every CHUNK instructions and after every host routine: a slice of code
// that mostly calls host routines, or that makes the emulator translate its
// code again and again, lasts far longer than its instruction count says.
const auto SLICE_TIME = std::chrono::milliseconds(2);
const uint64_t CHUNK = 2000;
const uint64_t DIRECT_BUDGET = 100000000;     // instructions a direct call may take
const uint32_t PAGE = 0x1000;

// ---- state -----------------------------------------------------------------
uc_engine *uc = nullptr;
int family = ZDB_FAMILY_NONE;
uint32_t cpu = 0;
bool big = true;
const Image *image = nullptr;
std::vector<Region> regionList;
uint32_t stacksBase = 0;
uint32_t mode = ZDB_MODE_TASK;
// Write-protected pages, each with the host that protected it. A host
// that disconnects takes its protections with it, as it takes its event
// points: a server started again on this target loads its modules where
// the one before it had them, and would find that text still protected.
std::map<uint32_t, uint32_t> protectedPages;
std::map<std::string, uint32_t> symbols;
std::map<uint32_t, std::deque<uint8_t>> vioIn;
auto startTime = std::chrono::steady_clock::now();

struct Task {
    uint32_t id = 0;
    std::string name;
    bool suspended = false;
    bool stopped = false;
    bool isCall = false;
    uint32_t callId = 0;
    uint32_t retType = 0;
    uint32_t entry = 0;
    int slot = -1;
    uc_context *ctx = nullptr;
    bool skipValid = false;
    uint32_t skipAddr = 0;
    bool waiting = false;      // in a host routine until the host answers (taskWake)
    uint32_t waitTag = 0;
    uint32_t host = HOST_ALL;  // the host that created it: its I/O and its call's end go there
};
std::map<uint32_t, std::unique_ptr<Task>> tasks;
uint32_t nextTaskId = 1;
uint32_t lastScheduled = 0;
bool slotUsed[MAX_TASKS] = {};

struct Evtpt {
    uint32_t id;
    uint32_t type;
    uint32_t addr;
    ZDB_CONTEXT ctx;
    uint32_t action, actionArg, callRtn, callArg;
    uc_hook hook = 0;
    uint32_t host = HOST_ALL;  // the host that set it: its hits go there
};
std::map<uint32_t, Evtpt> evtpts;
uint32_t nextEvtptId = 1;

// What stopped the last run (set by the Unicorn callbacks).
enum StopKind { STOP_NONE, STOP_HOOK, STOP_BP };
StopKind stopKind = STOP_NONE;
// The last block a SPARC ran: a slice that stops right after a delayed
// control transfer is taken back to it (see sparcResumeFix).
uint32_t sparcBlockAddr = 0, sparcBlockSize = 0;
uint32_t stopHookSlot = 0;
uint32_t stopEvtpt = 0;
uint32_t stopAddr = 0;
bool faultValid = false;
uint32_t faultAddr = 0;
uint32_t faultCause = 0;
Task *current = nullptr;       // the task of the slice being run
bool ignoreBreakpoints = false;
bool executesCode = false;

// ---- byte order --------------------------------------------------------------
uint32_t toTarget(uint32_t v) { return big ? __builtin_bswap32(v) : v; }
uint32_t fromTarget(uint32_t v) { return big ? __builtin_bswap32(v) : v; }

bool inRegions(uint32_t addr, uint32_t n, bool write)
{
    if (n == 0)
        return true;
    uint64_t a = addr, end = (uint64_t)addr + n;
    while (a < end) {
        const Region *hit = nullptr;
        for (const Region &r : regionList)
            if (a >= r.base && a < (uint64_t)r.base + r.size) {
                hit = &r;
                break;
            }
        if (hit == nullptr)
            return false;
        if (write && !(hit->attr & ZDB_REGION_WRITE))
            return false;
        a = (uint64_t)hit->base + hit->size;
    }
    if (write) {
        for (uint64_t p = addr / PAGE; p <= (end - 1) / PAGE; p++)
            if (protectedPages.count((uint32_t)p))
                return false;
    }
    return true;
}

uint32_t rd32(uint32_t addr, bool &ok)
{
    uint32_t v = 0;
    ok = inRegions(addr, 4, false) && uc_mem_read(uc, addr, &v, 4) == UC_ERR_OK;
    return fromTarget(v);
}

bool wr32(uint32_t addr, uint32_t v)
{
    v = toTarget(v);
    return inRegions(addr, 4, true) && uc_mem_write(uc, addr, &v, 4) == UC_ERR_OK;
}

// ---- registers per family ----------------------------------------------------
int regPc()
{
    switch (family) {
    case ZDB_FAMILY_PPC: return UC_PPC_REG_PC;
    case ZDB_FAMILY_ARM: return UC_ARM_REG_PC;
    case ZDB_FAMILY_MIPS: return UC_MIPS_REG_PC;
    case ZDB_FAMILY_SPARC: return UC_SPARC_REG_PC;
    case ZDB_FAMILY_M68K: return UC_M68K_REG_PC;
    default: return UC_X86_REG_EIP;
    }
}

int regSp()
{
    switch (family) {
    case ZDB_FAMILY_PPC: return UC_PPC_REG_1;
    case ZDB_FAMILY_ARM: return UC_ARM_REG_SP;
    case ZDB_FAMILY_MIPS: return UC_MIPS_REG_29;
    case ZDB_FAMILY_SPARC: return UC_SPARC_REG_SP;
    case ZDB_FAMILY_M68K: return UC_M68K_REG_A7;
    default: return UC_X86_REG_ESP;
    }
}

// The two return registers (the second holds a double's other word).
void regRet(int &r1, int &r2)
{
    switch (family) {
    case ZDB_FAMILY_PPC: r1 = UC_PPC_REG_3; r2 = UC_PPC_REG_4; break;
    case ZDB_FAMILY_ARM: r1 = UC_ARM_REG_R0; r2 = UC_ARM_REG_R1; break;
    case ZDB_FAMILY_MIPS: r1 = UC_MIPS_REG_2; r2 = UC_MIPS_REG_3; break;
    case ZDB_FAMILY_SPARC: r1 = UC_SPARC_REG_O0; r2 = UC_SPARC_REG_O1; break;
    case ZDB_FAMILY_M68K: r1 = UC_M68K_REG_D0; r2 = UC_M68K_REG_D1; break;
    default: r1 = UC_X86_REG_EAX; r2 = UC_X86_REG_EDX; break;
    }
}

uint32_t reg(int id)
{
    uint32_t v = 0;
    uc_reg_read(uc, id, &v);
    return v;
}

void setReg(int id, uint32_t v) { uc_reg_write(uc, id, &v); }

// The integer-unit block: register ids in order; -1 reads as 0 (not
// modelled), -2 is SPARC's npc (pc + 4).
std::vector<int> iuRegs()
{
    std::vector<int> r;
    switch (family) {
    case ZDB_FAMILY_PPC:
        for (int i = 0; i < 32; i++) r.push_back(UC_PPC_REG_0 + i);
        r.insert(r.end(), {UC_PPC_REG_MSR, UC_PPC_REG_LR, UC_PPC_REG_CTR, UC_PPC_REG_PC,
                           UC_PPC_REG_CR, UC_PPC_REG_XER});
        break;
    case ZDB_FAMILY_ARM:
        for (int i = 0; i <= 12; i++) r.push_back(UC_ARM_REG_R0 + i);
        r.insert(r.end(), {UC_ARM_REG_SP, UC_ARM_REG_LR, UC_ARM_REG_PC, UC_ARM_REG_CPSR});
        break;
    case ZDB_FAMILY_MIPS:
        for (int i = 0; i < 32; i++) r.push_back(UC_MIPS_REG_0 + i);
        r.insert(r.end(), {UC_MIPS_REG_LO, UC_MIPS_REG_HI, UC_MIPS_REG_PC});
        break;
    case ZDB_FAMILY_SPARC:
        for (int i = 0; i < 8; i++) r.push_back(UC_SPARC_REG_G0 + i);
        for (int i = 0; i < 8; i++) r.push_back(UC_SPARC_REG_O0 + i);
        for (int i = 0; i < 8; i++) r.push_back(UC_SPARC_REG_L0 + i);
        for (int i = 0; i < 8; i++) r.push_back(UC_SPARC_REG_I0 + i);
        r.insert(r.end(), {UC_SPARC_REG_Y, -1, -1, -1, UC_SPARC_REG_PC, -2});
        break;
    case ZDB_FAMILY_M68K:
        for (int i = 0; i < 8; i++) r.push_back(UC_M68K_REG_D0 + i);
        for (int i = 0; i < 8; i++) r.push_back(UC_M68K_REG_A0 + i);
        r.insert(r.end(), {UC_M68K_REG_SR, UC_M68K_REG_PC});
        break;
    case ZDB_FAMILY_X86:
        r = {UC_X86_REG_EAX, UC_X86_REG_ECX, UC_X86_REG_EDX, UC_X86_REG_EBX, UC_X86_REG_ESP,
             UC_X86_REG_EBP, UC_X86_REG_ESI, UC_X86_REG_EDI, UC_X86_REG_EFLAGS, UC_X86_REG_EIP};
        break;
    }
    return r;
}

// Where execution resumes: the pc, with bit 0 set for ARM code in Thumb state.
uint32_t resumeAddr()
{
    uint32_t pc = reg(regPc());
    if (family == ZDB_FAMILY_ARM && (reg(UC_ARM_REG_CPSR) & 0x20))
        pc |= 1;
    return pc;
}

uint32_t hookAddr(int slot) { return HOOK_BASE + (uint32_t)slot * HOOK_SLOT; }

// The PowerPC machine-state bit that lets floating-point instructions run.
constexpr uint32_t kPpcMsrFp = 0x2000;
// ARM: full access to coprocessors 10 and 11 (the VFP unit) in the access
// control register, and the unit's enable bit.
constexpr uint32_t kArmCpacrVfp = 0xfu << 20;
constexpr uint32_t kArmFpexcEn = 1u << 30;

// A double returned in the two return registers: r3:r4, v0:v1, o0:o1 and
// d0:d1 hold high:low; r0:r1 of a little-endian ARM and eax:edx hold low:high.
void doubleWords(uint32_t v1, uint32_t v2, uint32_t &hi, uint32_t &lo)
{
    bool lowFirst = (family == ZDB_FAMILY_ARM && !big) || family == ZDB_FAMILY_X86;
    hi = lowFirst ? v2 : v1;
    lo = lowFirst ? v1 : v2;
}

// Floating-point results. A routine built for hard float returns a float
// or double in a floating-point register (PowerPC f1, ARM's VFP d0 or s0,
// the x87 stack's top on x86); one built for soft float returns it in the
// integer return registers. Nothing in a call says how the routine was
// built, so every call starts with a mark in the floating-point return
// register: a quiet NaN with a payload no arithmetic makes (operations
// give the CPU's default NaN), which survives the 680x0's conversion to
// and from its extended format. A result found there in place of the mark
// came from the floating-point unit; the mark still there means soft
// float. On x86 the x87 stack starts empty, and a result is one value
// pushed on it.
constexpr uint64_t kFpMark = 0x7ff8c0deface5eedull;
constexpr int kX87TopShift = 11;
constexpr uint32_t kX87TopMask = 7u << kX87TopShift;
constexpr uint16_t kX87AllEmpty = 0xffff;   // a tag of 3 for each register
constexpr uint32_t kX87ControlInit = 0x037f;

// Runs a few instructions of the simulator's own on the CPU as it is (for
// registers the emulator does not show): on a page below the hook area,
// mapped for the run only, whose second half is scratch memory.
constexpr uint32_t kStubPage = 0;
constexpr uint32_t kStubScratch = kStubPage + 0x800;
bool runStub(const void *code, size_t n, const void *scratchIn = nullptr, void *scratchOut = nullptr,
             size_t scratchN = 0)
{
    uint32_t pc = reg(regPc());
    if (uc_mem_map(uc, kStubPage, PAGE, UC_PROT_ALL) != UC_ERR_OK)
        return false;
    uc_mem_write(uc, kStubPage, code, n);
    if (scratchIn)
        uc_mem_write(uc, kStubScratch, scratchIn, scratchN);
    // With a count, as every other run has: a run without one makes the
    // emulator drop its instruction counter and, with it, every block it
    // has translated. The first such drop touched a gigabyte of code buffer
    // (a second and more for one call returning a double, beyond the host's
    // time-out on a loaded machine), and each later one cost some 20 ms.
    // The stub's length in bytes bounds its instruction count.
    bool ok = uc_emu_start(uc, kStubPage, kStubPage + n, 0, n) == UC_ERR_OK;
    if (ok && scratchOut)
        ok = uc_mem_read(uc, kStubScratch, scratchOut, scratchN) == UC_ERR_OK;
    uc_mem_unmap(uc, kStubPage, PAGE);
    uc_ctl_remove_cache(uc, kStubPage, kStubPage + PAGE);
    setReg(regPc(), pc);
    return ok;
}

// MIPS (32-bit FPU registers): a double in $f0 (low word) and $f1 (high
// word), a float in $f0, moved through $t0 and $t1 (free once the routine
// has returned, and before it starts). 680x0: fp0 through the scratch
// memory, addressed by a0 (kept).
bool mipsFp(bool write, uint32_t &lo, uint32_t &hi)
{
    static const uint32_t get[] = {0x44080000, 0x44090800, 0, 0};   // mfc1 $t0,$f0; mfc1 $t1,$f1; nops
    static const uint32_t put[] = {0x44880000, 0x44890800, 0, 0};   // mtc1 $t0,$f0; mtc1 $t1,$f1; nops
    uint32_t code[4];
    for (int i = 0; i < 4; i++)
        code[i] = toTarget((write ? put : get)[i]);
    if (write) {
        setReg(UC_MIPS_REG_8, lo);
        setReg(UC_MIPS_REG_9, hi);
    }
    if (!runStub(code, sizeof code))
        return false;
    lo = reg(UC_MIPS_REG_8);
    hi = reg(UC_MIPS_REG_9);
    return true;
}

bool m68kFp(bool write, uint64_t &bits)
{
    // fmove.d %fp0,(%a0) or fmove.d (%a0),%fp0; the CPU stores words most
    // significant byte first.
    const uint8_t get[] = {0xf2, 0x10, 0x74, 0x00}, put[] = {0xf2, 0x10, 0x54, 0x00};
    uint32_t a0 = reg(UC_M68K_REG_A0);
    setReg(UC_M68K_REG_A0, kStubScratch);
    uint8_t in[8], out[8] = {};
    for (int i = 0; i < 8; i++)
        in[i] = (uint8_t)(bits >> (56 - 8 * i));
    bool ok = runStub(write ? put : get, 4, in, out, 8);
    setReg(UC_M68K_REG_A0, a0);
    if (ok && !write) {
        bits = 0;
        for (int i = 0; i < 8; i++)
            bits = bits << 8 | out[i];
    }
    return ok;
}

// `viaStub`: also the CPUs whose registers take a stub run (MIPS, 680x0),
// done only for calls whose result is floating point, since the stub costs
// a page mapped and unmapped; the others are marked at every call.
void fpMark(bool viaStub)
{
    switch (family) {
    case ZDB_FAMILY_PPC: uc_reg_write(uc, UC_PPC_REG_FPR1, &kFpMark); break;
    case ZDB_FAMILY_ARM: uc_reg_write(uc, UC_ARM_REG_D0, &kFpMark); break;
    case ZDB_FAMILY_X86: {
        // The unit as FNINIT leaves it, as a new task has it: an empty
        // stack, double-extended precision, every exception masked (the
        // emulator starts with single precision, which rounds every result).
        uint32_t sw = reg(UC_X86_REG_FPSW) & ~kX87TopMask;
        uint16_t tags = kX87AllEmpty;
        setReg(UC_X86_REG_FPSW, sw);
        uc_reg_write(uc, UC_X86_REG_FPTAG, &tags);
        setReg(UC_X86_REG_FPCW, kX87ControlInit);
        break;
    }
    case ZDB_FAMILY_MIPS: {
        uint32_t lo = (uint32_t)kFpMark, hi = (uint32_t)(kFpMark >> 32);
        if (viaStub)
            mipsFp(true, lo, hi);
        break;
    }
    case ZDB_FAMILY_M68K: {
        uint64_t bits = kFpMark;
        if (viaStub)
            m68kFp(true, bits);
        break;
    }
    default: break;   // SPARC: the emulator keeps its unit off (PSR.EF), out of reach
    }
}

// A value in a 64-bit floating-point register that holds a float in its low
// half (ARM's d0 over s0, MIPS's $f0 of the pair): as a double, or the
// float read from that half.
double fpRegValue(uint64_t bits, bool asFloat)
{
    if (asFloat) {
        uint32_t low = (uint32_t)bits;
        float f;
        memcpy(&f, &low, sizeof f);
        return f;
    }
    double d;
    memcpy(&d, &bits, sizeof d);
    return d;
}

// The floating-point result of the routine that has just returned, when it
// gave one in a floating-point register; `asFloat` reads a float where a
// CPU keeps floats apart from doubles (ARM's s0).
bool fpResult(bool asFloat, double &v)
{
    switch (family) {
    case ZDB_FAMILY_PPC: {
        uint64_t bits = 0;
        uc_reg_read(uc, UC_PPC_REG_FPR1, &bits);
        if (bits == kFpMark)
            return false;
        memcpy(&v, &bits, sizeof v);   // f1 holds a float widened to double too
        return true;
    }
    case ZDB_FAMILY_ARM: {
        uint64_t bits = 0;
        uc_reg_read(uc, UC_ARM_REG_D0, &bits);
        if (bits == kFpMark)
            return false;
        v = fpRegValue(bits, asFloat);   // s0 is the low half of d0
        return true;
    }
    case ZDB_FAMILY_X86: {
        uint32_t sw = reg(UC_X86_REG_FPSW);
        uint32_t top = (sw & kX87TopMask) >> kX87TopShift;
        if (top != 7)
            return false;   // nothing pushed
        unsigned char ext[16] = {};
        uc_reg_read(uc, UC_X86_REG_FP0 + (int)top, ext);
        long double x;
        static_assert(sizeof(long double) >= 10, "the host's long double holds the x87 format");
        memset(&x, 0, sizeof x);
        memcpy(&x, ext, 10);
        v = (double)x;
        // The caller pops the value, as compiled code does.
        fpMark(false);
        return true;
    }
    case ZDB_FAMILY_MIPS: {
        uint32_t lo = 0, hi = 0;
        if (!mipsFp(false, lo, hi))
            return false;
        uint64_t bits = (uint64_t)hi << 32 | lo;
        if (bits == kFpMark)
            return false;
        v = fpRegValue(bits, asFloat);
        return true;
    }
    case ZDB_FAMILY_M68K: {
        uint64_t bits = 0;
        if (!m68kFp(false, bits) || bits == kFpMark)
            return false;
        memcpy(&v, &bits, sizeof v);   // fp0 holds a float exactly as a double
        return true;
    }
    default: return false;
    }
}

// The result of a call in the form the request asked for: an int in lo; a
// double's bits in hi:lo; a float's bits in lo.
void callResult(uint32_t retType, uint32_t &hi, uint32_t &lo)
{
    int r1, r2;
    regRet(r1, r2);
    uint32_t v1 = reg(r1), v2 = reg(r2);
    hi = 0;
    lo = v1;
    if (retType != ZDB_CALL_RET_DBL && retType != ZDB_CALL_RET_FLT)
        return;
    double v;
    if (!fpResult(retType == ZDB_CALL_RET_FLT, v)) {
        if (retType == ZDB_CALL_RET_DBL)
            doubleWords(v1, v2, hi, lo);
        return;   // a soft-float float: its bits in the first register
    }
    if (retType == ZDB_CALL_RET_FLT) {
        float f = (float)v;
        memcpy(&lo, &f, sizeof lo);
    } else {
        uint64_t bits;
        memcpy(&bits, &v, sizeof bits);
        hi = (uint32_t)(bits >> 32);
        lo = (uint32_t)bits;
    }
}

// ---- arguments of calls ----------------------------------------------------
// A call's argument words come with their kinds (ZDB_ARG_*): integer
// words, doubles (two words in target order) and floats. Without kinds
// they are ten integer words, placed as words always were. With kinds each
// argument goes where the family's C convention puts an argument of its
// type: for soft-float code a double takes two integer registers or stack
// words (an even-aligned pair where the convention wants one); for
// hard-float code (ZDB_ARGS_FP_REGS) PowerPC takes doubles and floats in
// f1-f8 and ARM in its VFP registers, leaving the integer registers to the
// integers. MIPS routines read the first floating-point arguments from
// $f12 and $f14 when built hard float, from the same argument slots as
// soft float otherwise: both are given. SPARC, 680x0 and x86 code takes
// them in integer registers and on the stack for either build.
struct CallArg {
    uint32_t kind;     // ZDB_ARG_INT, _DBL or _FLT
    uint32_t w0, w1;   // the words in target order (w1: a double's second)
};

std::vector<CallArg> callArgList(const uint32_t *words, uint32_t kinds)
{
    std::vector<CallArg> list;
    for (int i = 0; i < ZDB_MAX_ARGS; i++) {
        uint32_t k = ZDB_ARG_KIND(kinds, i);
        if (k == ZDB_ARG_NONE)
            continue;
        if (k == ZDB_ARG_DBL && i + 1 < ZDB_MAX_ARGS) {
            list.push_back({k, words[i], words[i + 1]});
            i++;
        } else {
            list.push_back({k == ZDB_ARG_DBL ? ZDB_ARG_INT : k, words[i], 0});
        }
    }
    return list;
}

// A double's bits from its two words in target order.
uint64_t doubleBits(const CallArg &a)
{
    return big ? (uint64_t)a.w0 << 32 | a.w1 : (uint64_t)a.w1 << 32 | a.w0;
}

// The words of the integer side of a call: argument registers first,
// then the stack's argument area.
struct WordPlacer {
    int nRegs;               // integer argument registers
    bool pairsAligned;       // a double starts at an even register and at 8 bytes on the stack
    bool slots;              // stack words follow the register count (no gap): MIPS, SPARC, 680x0, x86
    int reg = 0;             // next register (a slot number where `slots`)
    uint32_t off = 0;        // next stack offset (not `slots`)
    uint32_t regs[ZDB_MAX_ARGS] = {};
    std::vector<std::pair<uint32_t, uint32_t>> stack;   // offset in the area, word

    WordPlacer(int n, bool aligned, bool bySlots) : nRegs(n), pairsAligned(aligned), slots(bySlots) {}
    void put(uint32_t w)
    {
        if (slots) {
            if (reg < nRegs)
                regs[reg] = w;
            else
                stack.push_back({4 * (uint32_t)(reg - nRegs), w});
            reg++;
        } else if (reg < nRegs) {
            regs[reg++] = w;
        } else {
            stack.push_back({off, w});
            off += 4;
        }
    }
    void pair(uint32_t w0, uint32_t w1)
    {
        if (pairsAligned && (reg & 1))
            reg++;
        if (!slots && reg + 2 > nRegs) {
            reg = nRegs;   // no pair left: the stack from here on
            if (pairsAligned)
                off = (off + 7) & ~7u;
        }
        put(w0);
        put(w1);
    }
    void arg(const CallArg &a)
    {
        if (a.kind == ZDB_ARG_DBL)
            pair(a.w0, a.w1);
        else
            put(a.w0);
    }
    // A hard-float argument that found no floating-point register: the
    // stack, leaving the integer registers as they are.
    void toStack(const CallArg &a)
    {
        if (a.kind == ZDB_ARG_DBL) {
            off = (off + 7) & ~7u;
            stack.push_back({off, a.w0});
            stack.push_back({off + 4, a.w1});
            off += 8;
        } else {
            stack.push_back({off, a.w0});
            off += 4;
        }
    }
    bool writeStack(uint32_t base) const
    {
        bool ok = true;
        for (auto &e : stack)
            ok = ok && wr32(base + e.first, e.second);
        return ok;
    }
};

// MIPS floating-point registers $f12 to $f15 (32-bit registers; a double
// in an even-odd pair, its low word in the even one), through $t0-$t3.
bool mipsArgFpSet(const uint32_t f[4])
{
    uint32_t code[5];
    for (int i = 0; i < 4; i++)
        code[i] = toTarget(0x44800000u | (uint32_t)(8 + i) << 16 | (uint32_t)(12 + i) << 11);   // mtc1 $t<i>,$f<12+i>
    code[4] = 0;
    for (int i = 0; i < 4; i++)
        setReg(UC_MIPS_REG_8 + i, f[i]);
    return runStub(code, sizeof code);
}

// The floating-point registers of a hard-float call. PowerPC: f1-f8 in
// turn, a float widened (the registers hold doubles). ARM VFP: a float in
// the lowest free single register, a double in the lowest free double
// (singles left free before a double are filled by later floats); once an
// argument goes to the stack, the rest do. False for an argument that
// finds no register (it goes to the stack).
struct FpPlacer {
    int family;
    int next = 0;                 // PowerPC: next of f1..f8
    uint32_t armFree = 0xffff;    // ARM: free singles s0..s15
    bool armFull = false;
    uint64_t fpr[8] = {};         // PowerPC f1..f8
    uint32_t s[16] = {};          // ARM s0..s15
    int used = 0;                 // PowerPC registers used

    bool arg(const CallArg &a)
    {
        if (family == ZDB_FAMILY_PPC) {
            if (next >= 8)
                return false;
            double v;
            if (a.kind == ZDB_ARG_FLT) {
                float f;
                memcpy(&f, &a.w0, sizeof f);
                v = f;
            } else {
                uint64_t b = doubleBits(a);
                memcpy(&v, &b, sizeof v);
            }
            memcpy(&fpr[next++], &v, sizeof v);
            used = next;
            return true;
        }
        if (armFull)
            return false;
        if (a.kind == ZDB_ARG_FLT) {
            for (int i = 0; i < 16; i++)
                if (armFree & (1u << i)) {
                    armFree &= ~(1u << i);
                    s[i] = a.w0;
                    return true;
                }
        } else {
            for (int i = 0; i < 16; i += 2)
                if ((armFree & (3u << i)) == (3u << i)) {
                    armFree &= ~(3u << i);
                    uint64_t b = doubleBits(a);
                    s[i] = (uint32_t)b;   // d<n> is s<2n+1>:s<2n>
                    s[i + 1] = (uint32_t)(b >> 32);
                    return true;
                }
        }
        armFull = true;
        return false;
    }
    void write() const
    {
        if (family == ZDB_FAMILY_PPC) {
            for (int i = 0; i < used; i++)
                uc_reg_write(uc, UC_PPC_REG_FPR1 + i, &fpr[i]);
            return;
        }
        for (int i = 0; i < 8; i++) {
            if ((armFree & (3u << 2 * i)) == (3u << 2 * i))
                continue;
            uint64_t d = (uint64_t)s[2 * i + 1] << 32 | s[2 * i];
            uc_reg_write(uc, UC_ARM_REG_D0 + i, &d);
        }
    }
};

// Places the arguments; the integer side's stack area starts at `stackBase`.
bool placeArgs(const uint32_t *words, uint32_t kinds, uint32_t stackBase, WordPlacer &w)
{
    std::vector<CallArg> list = callArgList(words, kinds);
    bool fpRegs = (kinds & ZDB_ARGS_FP_REGS) && (family == ZDB_FAMILY_PPC || family == ZDB_FAMILY_ARM);
    FpPlacer fp{family};
    for (const CallArg &a : list) {
        if (a.kind == ZDB_ARG_INT || !fpRegs)
            w.arg(a);
        else if (!fp.arg(a))
            w.toStack(a);
    }
    if (fpRegs)
        fp.write();
    if (family == ZDB_FAMILY_MIPS && !list.empty() && list[0].kind != ZDB_ARG_INT) {
        // The first argument and, when it is one too, the second, as the
        // floating-point registers of a hard-float routine take them.
        uint32_t f[4] = {};
        for (size_t i = 0; i < 2 && i < list.size() && list[i].kind != ZDB_ARG_INT; i++) {
            if (list[i].kind == ZDB_ARG_FLT) {
                f[2 * i] = list[i].w0;
            } else {
                uint64_t b = doubleBits(list[i]);
                f[2 * i] = (uint32_t)b;
                f[2 * i + 1] = (uint32_t)(b >> 32);
            }
        }
        if (!mipsArgFpSet(f))
            return false;
    }
    return w.writeStack(stackBase);
}

// Sets up the CPU to call entry(args) on a stack whose top is `top`,
// returning into the taskExit host routine; `kinds` are the kinds of the
// argument words (0: ten integer words). The floating-point return
// register is marked before the arguments go in (a hard-float argument may
// travel in it); `fpResult`: on every CPU, also those that take a stub.
bool setupCall(uint32_t entry, const uint32_t *args, uint32_t kinds, uint32_t top, bool fpResult)
{
    fpMark(fpResult);
    uint32_t ret = hookAddr(0);
    uint32_t sp = (top - 128) & ~15u;
    if (cpu == ZDB_CPU_THUMB)
        entry |= 1;   // a Thumb target runs every routine in Thumb state
    bool ok = true;
    switch (family) {
    case ZDB_FAMILY_PPC: {
        WordPlacer w(8, true, false);
        ok = wr32(sp, 0) && wr32(sp + 4, 0) && placeArgs(args, kinds, sp + 8, w);
        for (int i = 0; i < 8; i++) setReg(UC_PPC_REG_3 + i, w.regs[i]);
        setReg(UC_PPC_REG_1, sp);
        setReg(UC_PPC_REG_LR, ret);
        // Floating point on, as for an RTOS task made for it: routines
        // built for hard float use it without enabling it themselves.
        setReg(UC_PPC_REG_MSR, reg(UC_PPC_REG_MSR) | kPpcMsrFp);
        {
            uint32_t v;
            if (symbolFind("_SDA_BASE_", v)) setReg(UC_PPC_REG_13, v);
            if (symbolFind("_SDA2_BASE_", v)) setReg(UC_PPC_REG_2, v);
        }
        break;
    }
    case ZDB_FAMILY_ARM: {
        // The VFP unit on: coprocessors 10 and 11 open to all modes, and
        // the unit enabled.
        setReg(UC_ARM_REG_C1_C0_2, reg(UC_ARM_REG_C1_C0_2) | kArmCpacrVfp);
        setReg(UC_ARM_REG_FPEXC, reg(UC_ARM_REG_FPEXC) | kArmFpexcEn);
        WordPlacer w(4, true, false);
        ok = placeArgs(args, kinds, sp, w);
        for (int i = 0; i < 4; i++) setReg(UC_ARM_REG_R0 + i, w.regs[i]);
        setReg(UC_ARM_REG_SP, sp);
        setReg(UC_ARM_REG_LR, ret);
        setReg(UC_ARM_REG_CPSR, reg(UC_ARM_REG_CPSR) & ~0x20u);
        break;
    }
    case ZDB_FAMILY_MIPS: {
        WordPlacer w(4, true, true);
        ok = placeArgs(args, kinds, sp + 16, w);
        for (int i = 0; i < 4; i++) setReg(UC_MIPS_REG_4 + i, w.regs[i]);
        setReg(UC_MIPS_REG_29, sp);
        setReg(UC_MIPS_REG_31, ret);
        setReg(UC_MIPS_REG_25, entry);   // t9: position-independent code finds itself
        {
            uint32_t v;
            if (symbolFind("_gp", v)) setReg(UC_MIPS_REG_28, v);
        }
        break;
    }
    case ZDB_FAMILY_SPARC: {
        sp = (top - 256) & ~7u;
        WordPlacer w(6, false, true);
        ok = placeArgs(args, kinds, sp + 92, w);
        for (int i = 0; i < 6; i++) setReg(UC_SPARC_REG_O0 + i, w.regs[i]);
        setReg(UC_SPARC_REG_SP, sp);
        setReg(UC_SPARC_REG_FP, 0);
        setReg(UC_SPARC_REG_O7, ret - 8);   // ret/retl jump to %o7 + 8
        break;
    }
    case ZDB_FAMILY_M68K:
    case ZDB_FAMILY_X86: {
        // The return address, then the argument words.
        sp = ((top - 64) & ~3u) - 4 * (ZDB_MAX_ARGS + 1);
        WordPlacer w(0, false, true);
        ok = wr32(sp, ret) && placeArgs(args, kinds, sp + 4, w);
        setReg(regSp(), sp);
        break;
    }
    default:
        return false;
    }
    setReg(regPc(), entry & (family == ZDB_FAMILY_ARM ? ~1u : ~0u));
    if (family == ZDB_FAMILY_ARM && (entry & 1))
        setReg(UC_ARM_REG_CPSR, reg(UC_ARM_REG_CPSR) | 0x20u);
    return ok;
}

// Argument i of the routine just called (host routines).
uint32_t argGet(int i)
{
    bool ok;
    uint32_t sp = reg(regSp());
    switch (family) {
    case ZDB_FAMILY_PPC: return i < 8 ? reg(UC_PPC_REG_3 + i) : rd32(sp + 8 + 4 * (i - 8), ok);
    case ZDB_FAMILY_ARM: return i < 4 ? reg(UC_ARM_REG_R0 + i) : rd32(sp + 4 * (i - 4), ok);
    case ZDB_FAMILY_MIPS: return i < 4 ? reg(UC_MIPS_REG_4 + i) : rd32(sp + 16 + 4 * (i - 4), ok);
    case ZDB_FAMILY_SPARC: return i < 6 ? reg(UC_SPARC_REG_O0 + i) : rd32(sp + 92 + 4 * (i - 6), ok);
    default: return rd32(sp + 4 + 4 * i, ok);
    }
}

// Returns from a host routine with value v.
void hostReturn(uint32_t v)
{
    int r1, r2;
    regRet(r1, r2);
    setReg(r1, v);
    bool ok;
    switch (family) {
    case ZDB_FAMILY_PPC: setReg(regPc(), reg(UC_PPC_REG_LR)); break;
    case ZDB_FAMILY_ARM: {
        uint32_t lr = reg(UC_ARM_REG_LR);
        uint32_t cpsr = reg(UC_ARM_REG_CPSR);
        setReg(UC_ARM_REG_CPSR, (lr & 1) ? (cpsr | 0x20u) : (cpsr & ~0x20u));
        setReg(regPc(), lr & ~1u);
        break;
    }
    case ZDB_FAMILY_MIPS: setReg(regPc(), reg(UC_MIPS_REG_31)); break;
    case ZDB_FAMILY_SPARC: setReg(regPc(), reg(UC_SPARC_REG_O7) + 8); break;
    default: {
        uint32_t sp = reg(regSp());
        uint32_t ra = rd32(sp, ok);
        setReg(regSp(), sp + 4);
        setReg(regPc(), ra);
        break;
    }
    }
}

std::string readString(uint32_t addr, size_t max)
{
    std::string s;
    while (s.size() < max) {
        uint8_t c;
        if (!inRegions(addr, 1, false) || uc_mem_read(uc, addr, &c, 1) != UC_ERR_OK || c == 0)
            break;
        s.push_back((char)c);
        addr++;
    }
    return s;
}

// ---- host routines -------------------------------------------------------------
struct HookDef {
    const char *name;
    uint32_t (*fn)();   // null: taskExit, handled by the runner
};

uint32_t hkVioWrite()
{
    uint32_t ch = argGet(0), buf = argGet(1), n = argGet(2);
    if (ch > 255 || n > 0x100000 || !inRegions(buf, n, false))
        return (uint32_t)-1;
    // Events of at most 1 KiB each, so that every one fits a reply on any link.
    for (uint32_t done = 0; done < n; done += 1024) {
        uint32_t part = n - done < 1024 ? n - done : 1024;
        Event e;
        e.type = ZDB_EVT_VIO_WRITE;
        // a task's output to its host; a direct call's to the caller
        e.host = current ? current->host : currentHost();
        if (current) {
            e.ctxType = ZDB_CTX_TASK;
            e.ctxId = current->id;
        }
        e.vioChannel = ch;
        e.data.resize(part);
        uc_mem_read(uc, buf + done, e.data.data(), part);
        eventPost(std::move(e));
    }
    return n;
}

uint32_t hkVioRead()
{
    uint32_t ch = argGet(0), buf = argGet(1), n = argGet(2);
    if (ch > 255 || !inRegions(buf, n, true))
        return (uint32_t)-1;
    auto &q = vioIn[ch];
    uint32_t count = 0;
    while (count < n && !q.empty()) {
        uint8_t c = q.front();
        q.pop_front();
        uc_mem_write(uc, buf + count, &c, 1);
        count++;
    }
    return count;
}

uint32_t hkEventRaise()
{
    Event e;
    e.type = ZDB_EVT_USER;
    if (current) {
        e.ctxType = ZDB_CTX_TASK;
        e.ctxId = current->id;
    }
    e.text = readString(argGet(0), 256);
    eventPost(std::move(e));
    return 0;
}

uint32_t hkSyncSymStart()
{
    Event e;
    e.type = ZDB_EVT_USER;
    e.text = "SYNC_START " + readString(argGet(0), 256);
    eventPost(std::move(e));
    return 0;
}

uint32_t hkTickGet()
{
    auto d = std::chrono::steady_clock::now() - startTime;
    return (uint32_t)(std::chrono::duration_cast<std::chrono::milliseconds>(d).count() / 10);
}

const HookDef hookTable[] = {
    {"taskExit", nullptr},
    {"vioWrite", hkVioWrite},
    {"vioRead", hkVioRead},
    {"eventRaise", hkEventRaise},
    {"syncSymStart", hkSyncSymStart},
    {"sysClkTickGet", hkTickGet},
    {"tsfsOpen", tsfsHookOpen},
    {"tsfsRead", tsfsHookRead},
    {"tsfsWrite", tsfsHookWrite},
    {"tsfsClose", tsfsHookClose},
    {"tsfsIoctl", tsfsHookIoctl},
    {"tsfsDelete", tsfsHookDelete},
};
const int NUM_HOOKS = sizeof hookTable / sizeof hookTable[0];
std::map<uint32_t, int> hookAtAddr;   // image symbols bound to host routines

// ---- Unicorn callbacks -----------------------------------------------------------
void onHookCode(uc_engine *u, uint64_t address, uint32_t, void *)
{
    uint32_t a = (uint32_t)address;
    int slot;
    if (a >= HOOK_BASE && a < HOOK_BASE + HOOK_SIZE) {
        if ((a - HOOK_BASE) % HOOK_SLOT != 0 || (a - HOOK_BASE) / HOOK_SLOT >= (uint32_t)NUM_HOOKS)
            return;
        slot = (int)((a - HOOK_BASE) / HOOK_SLOT);
    } else {
        auto it = hookAtAddr.find(a);
        if (it == hookAtAddr.end())
            return;
        slot = it->second;
    }
    stopKind = STOP_HOOK;
    stopHookSlot = (uint32_t)slot;
    stopAddr = a;
    uc_emu_stop(u);
}

// A SPARC that stops between a delayed control transfer and its delay slot
// cannot be resumed there: the emulator starts again at pc with npc = pc + 4,
// and npc can be neither read nor set, so the transfer would be lost.
// Slices are counted in instructions, as on the other CPUs, and a slice
// that ends on a delay slot is taken back one instruction, to the transfer
// itself, which runs again when the task resumes: a branch or call has no
// effect that running it twice changes. (Slices used to end from a block
// hook instead; the emulator then left a stale pc whenever the next block
// was reached through a chained jump, and the task started over.)
bool sparcDelayed(uint32_t insn)
{
    uint32_t op = insn >> 30, op2 = (insn >> 22) & 7, op3 = (insn >> 19) & 0x3f;
    return op == 1 ||                                          // call
           (op == 0 && (op2 == 1 || op2 == 2 || op2 == 6 || op2 == 7)) ||   // branches
           (op == 2 && (op3 == 0x38 || op3 == 0x39));          // jmpl, rett
}

void onSparcBlock(uc_engine *, uint64_t address, uint32_t size, void *)
{
    sparcBlockAddr = (uint32_t)address;
    sparcBlockSize = size;
}

// pc after a slice ran out of instructions: the instruction before it ran
// just now when it lies in the same block (delay slots share their
// transfer's block), and if that one is a delayed transfer, pc is its delay
// slot and the task must resume at the transfer.
void sparcResumeFix()
{
    uint32_t pc = reg(UC_SPARC_REG_PC);
    uint32_t prev = pc - 4;
    if (prev < sparcBlockAddr || prev >= sparcBlockAddr + sparcBlockSize)
        return;
    uint8_t b[4];
    if (uc_mem_read(uc, prev, b, 4) == UC_ERR_OK &&
        sparcDelayed((uint32_t)b[0] << 24 | b[1] << 16 | b[2] << 8 | b[3]))
        setReg(UC_SPARC_REG_PC, prev);
}

bool evtptApplies(const Evtpt &e, const Task *t)
{
    switch (e.ctx.ctxType) {
    case ZDB_CTX_TASK: return t != nullptr && t->id == e.ctx.ctxId;
    default: return true;   // SYSTEM, ANY, ANY_TASK: every context
    }
}

void onBreakpoint(uc_engine *u, uint64_t address, uint32_t, void *)
{
    if (ignoreBreakpoints || current == nullptr || stopKind != STOP_NONE)
        return;
    uint32_t a = (uint32_t)address;
    if (current->skipValid && current->skipAddr == a) {
        current->skipValid = false;   // continuing from this breakpoint
        return;
    }
    for (auto &[id, e] : evtpts) {
        if (e.type == ZDB_EVT_TEXT_ACCESS && e.addr == a && evtptApplies(e, current)) {
            stopKind = STOP_BP;
            stopEvtpt = id;
            stopAddr = a;
            uc_emu_stop(u);
            return;
        }
    }
}

bool onBadAccess(uc_engine *, uc_mem_type type, uint64_t address, int, int64_t, void *)
{
    faultValid = true;
    faultAddr = (uint32_t)address;
    switch (type) {
    case UC_MEM_READ_UNMAPPED: faultCause = 1; break;
    case UC_MEM_WRITE_UNMAPPED: faultCause = 2; break;
    case UC_MEM_FETCH_UNMAPPED: faultCause = 3; break;
    case UC_MEM_WRITE_PROT: faultCause = 4; break;
    default: faultCause = 1; break;
    }
    return false;
}

// ---- running code ------------------------------------------------------------------
enum RunResult { RUN_SLICE, RUN_EXIT, RUN_BP, RUN_FAULT, RUN_HOOKED };

// Runs from the current CPU state for at most `count` instructions,
// performing host routines on the way. RUN_EXIT: the routine returned to
// taskExit; RUN_BP: an event point stopped it (stopEvtpt); RUN_FAULT: an
// exception (faultAddr/faultCause); RUN_SLICE: the count ran out, or, for a
// task's slice (`slice`), its time ran out or a host request is waiting.
RunResult run(uint64_t count, uint64_t &used, bool slice = false)
{
    used = 0;
    auto deadline = std::chrono::steady_clock::now() + SLICE_TIME;
    while (used < count) {
        stopKind = STOP_NONE;
        faultValid = false;
        uint64_t step = count - used;
        if (slice)
            step = std::min(step, CHUNK);
        uint32_t begin = resumeAddr();
        uc_err err = uc_emu_start(uc, begin, UNTIL, 0, step);
        // The count of executed instructions is not reported; charge the
        // whole step unless a stop came earlier (then charge one).
        used += stopKind == STOP_NONE ? step : 1;
        if (slice && err == UC_ERR_OK && stopKind == STOP_NONE && family == ZDB_FAMILY_SPARC)
            sparcResumeFix();
        if (err != UC_ERR_OK) {
            if (!faultValid) {
                faultAddr = reg(regPc());
                faultCause = 5;
            }
            if (err == UC_ERR_INSN_INVALID || err == UC_ERR_EXCEPTION)
                faultCause = 5;
            return RUN_FAULT;
        }
        if (stopKind == STOP_BP)
            return RUN_BP;
        if (stopKind == STOP_HOOK) {
            if (stopHookSlot == 0)
                return RUN_EXIT;
            // Unicorn stops before the instruction: pc is the routine's address.
            setReg(regPc(), stopAddr);
            uint32_t v = hookTable[stopHookSlot].fn();
            hostReturn(v);
            if (current && current->waiting)
                return RUN_SLICE;   // the routine waits for the host
        } else if (!slice) {
            return RUN_SLICE;
        }
        if (slice && (gWaiting > 0 || std::chrono::steady_clock::now() >= deadline))
            return RUN_SLICE;
    }
    return RUN_SLICE;
}

uint32_t stackTopOfSlot(int slot) { return stacksBase + (uint32_t)(slot + 1) * STACK_SLOT; }

Task *findTask(const ZDB_CONTEXT &c)
{
    if (c.ctxType != ZDB_CTX_TASK)
        return nullptr;
    auto it = tasks.find(c.ctxId);
    return it == tasks.end() ? nullptr : it->second.get();
}

void taskFree(uint32_t id)
{
    auto it = tasks.find(id);
    if (it == tasks.end())
        return;
    Task *t = it->second.get();
    if (t->slot >= 0)
        slotUsed[t->slot] = false;
    if (t->ctx)
        uc_context_free(t->ctx);
    if (current == t)
        current = nullptr;
    tasks.erase(it);
}

void postCtxEvent(uint32_t type, Task *t, uint32_t pc, uint32_t value, bool &stop)
{
    for (auto &[id, e] : evtpts) {
        if (e.type != type || !evtptApplies(e, t))
            continue;
        Event ev;
        ev.type = type;
        ev.ctxType = ZDB_CTX_TASK;
        ev.ctxId = t->id;
        ev.evtptId = id;
        ev.pc = pc;
        ev.addr = t->entry;
        ev.retLo = value;
        ev.host = e.host;
        eventPost(std::move(ev));
        if (e.action & (ZDB_ACTION_STOP | ZDB_ACTION_STOP_ALL))
            stop = true;
        return;
    }
}

uint32_t runDirect(uint32_t entry, const uint32_t *args, uint32_t kinds, uint32_t retType, uint32_t &hi,
                   uint32_t &lo);


// Finishes a slice of task t according to how it ended.
void sliceEnd(Task *t, RunResult r)
{
    uint32_t id = t->id;
    if (r == RUN_EXIT) {
        if (t->isCall) {
            Event e;
            e.type = ZDB_EVT_CALL_RET;
            e.ctxType = ZDB_CTX_TASK;
            e.ctxId = id;
            e.callId = t->callId;
            e.pc = t->entry;
            e.retType = t->retType;
            e.host = t->host;
            callResult(t->retType, e.retHi, e.retLo);
            eventPost(std::move(e));
        } else {
            int r1, r2;
            regRet(r1, r2);
            bool stop = false;
            postCtxEvent(ZDB_EVT_CTX_EXIT, t, reg(regPc()), reg(r1), stop);
        }
        taskFree(id);
        return;
    }
    uc_context_save(uc, t->ctx);
    if (r == RUN_FAULT) {
        t->stopped = true;
        Event e;
        e.type = ZDB_EVT_EXCEPTION;
        e.ctxType = ZDB_CTX_TASK;
        e.ctxId = id;
        e.pc = reg(regPc());
        e.addr = faultAddr;
        e.retLo = faultCause;
        static const char *const causes[] = {"", "read of unmapped memory", "write to unmapped memory",
                                             "fetch from unmapped memory", "write to protected memory",
                                             "invalid instruction"};
        char text[128];
        snprintf(text, sizeof text, "exception: %s at %#x (pc %#x)",
                 causes[faultCause <= 5 ? faultCause : 5], faultAddr, e.pc);
        e.text = text;
        logf("task %u: %s", id, text);
        eventPost(std::move(e));
        return;
    }
    if (r == RUN_BP) {
        auto it = evtpts.find(stopEvtpt);
        if (it == evtpts.end())
            return;
        Evtpt ep = it->second;
        if (ep.action & ZDB_ACTION_CALL) {
            uint32_t args[ZDB_MAX_ARGS] = {ep.callArg};
            uint32_t hi, lo;
            uint32_t st = runDirect(ep.callRtn, args, 0, ZDB_CALL_RET_INT, hi, lo);
            uc_context_restore(uc, t->ctx);
            if (st == 0 && lo != 0) {
                t->skipValid = true;   // the routine said: carry on
                t->skipAddr = ep.addr;
                return;
            }
        }
        bool stopAll = (ep.action & ZDB_ACTION_STOP_ALL) || mode == ZDB_MODE_EXTERN;
        bool stop = stopAll || (ep.action & ZDB_ACTION_STOP);
        if (stop) {
            t->stopped = true;
            if (stopAll)
                for (auto &[tid, other] : tasks)
                    other->stopped = true;
        }
        // Continuing (now or after CONT) must pass this breakpoint once.
        t->skipValid = true;
        t->skipAddr = ep.addr;
        if (ep.action & (ZDB_ACTION_NOTIFY | ZDB_ACTION_STOP | ZDB_ACTION_STOP_ALL)) {
            Event e;
            e.type = ZDB_EVT_TEXT_ACCESS;
            e.ctxType = mode == ZDB_MODE_EXTERN ? ZDB_CTX_SYSTEM : ZDB_CTX_TASK;
            e.ctxId = mode == ZDB_MODE_EXTERN ? 0 : id;
            e.evtptId = ep.id;
            e.pc = ep.addr;
            e.host = ep.host;
            eventPost(std::move(e));
        }
        logf("task %u: event point %u at %#x%s", id, ep.id, ep.addr, stop ? ", stopped" : "");
    }
}

uint32_t runDirect(uint32_t entry, const uint32_t *args, uint32_t kinds, uint32_t retType, uint32_t &hi,
                   uint32_t &lo)
{
    if (!machineCanExecute())
        return ZDB_ERR_UNSUPPORTED_REQUEST;
    Task *saved = current;
    current = nullptr;
    bool savedIgnore = ignoreBreakpoints;
    ignoreBreakpoints = true;
    uint32_t status = 0;
    bool set = setupCall(entry, args, kinds, stackTopOfSlot(MAX_TASKS),
                         retType == ZDB_CALL_RET_DBL || retType == ZDB_CALL_RET_FLT);
    if (!set) {
        status = ZDB_ERR_MEM_ACCESS_ERROR;
    } else {
        uint64_t used;
        RunResult r = run(DIRECT_BUDGET, used);
        if (r == RUN_EXIT) {
            callResult(retType, hi, lo);
        } else {
            logf("direct call of %#x failed (%s at %#x)", entry,
                 r == RUN_FAULT ? "exception" : "instruction budget spent", reg(regPc()));
            status = ZDB_ERR_PROC_FAILED;
        }
    }
    ignoreBreakpoints = savedIgnore;
    current = saved;
    return status;
}

void mapRegion(uint32_t base, uint32_t size, uint32_t attr, const std::string &name)
{
    regionList.push_back({base, size, attr, name});
}

// ---- PowerPC float-to-integer conversions ------------------------------------
// fctiw and fctiwz of a value past the 32-bit range: the CPU saturates
// (0x7fffffff above the range, 0x80000000 below it and for a NaN); the
// emulator gives 0x80000000 for all of them. Each such instruction that
// comes into memory (the image, a module written by the host) gets a hook
// before it, which notes what the CPU would give, and one at the
// instruction after it, which puts that into the target register.
constexpr uint32_t kFctiwMask = 0xfc0007fe;
constexpr uint32_t kFctiw = 0xfc00001c;    // primary opcode 63, extended 14
constexpr uint32_t kFctiwz = 0xfc00001e;   // extended 15

struct ConvSite {
    uc_hook before = 0, after = 0;
};
std::map<uint32_t, ConvSite> convSites;
struct ConvPending {
    uint32_t task, frt, value;
};
std::map<uint32_t, ConvPending> convPending;   // by the address of the instruction after

bool isFctiw(uint32_t insn) { return (insn & kFctiwMask) == kFctiw || (insn & kFctiwMask) == kFctiwz; }

uint32_t insnAt(uint32_t addr)
{
    uint32_t w = 0;
    uc_mem_read(uc, addr, &w, 4);
    return fromTarget(w);
}

void onConvBefore(uc_engine *, uint64_t address, uint32_t, void *)
{
    uint32_t insn = insnAt((uint32_t)address);
    if (!isFctiw(insn))
        return;
    uint64_t bits = 0;
    uc_reg_read(uc, UC_PPC_REG_FPR0 + (int)((insn >> 11) & 31), &bits);
    double v;
    memcpy(&v, &bits, sizeof v);
    // Only values the range does not hold need a correction.
    if (v >= -2147483648.0 && v < 2147483648.0)
        return;
    uint32_t sat = v >= 2147483648.0 ? 0x7fffffffu : 0x80000000u;   // a NaN compares false
    convPending[(uint32_t)address + 4] = {currentTaskId(), (insn >> 21) & 31, sat};
}

void onConvAfter(uc_engine *, uint64_t address, uint32_t, void *)
{
    auto it = convPending.find((uint32_t)address);
    if (it == convPending.end())
        return;
    ConvPending p = it->second;
    convPending.erase(it);
    if (p.task != currentTaskId())
        return;
    uint64_t bits = 0;
    int r = UC_PPC_REG_FPR0 + (int)p.frt;
    uc_reg_read(uc, r, &bits);
    bits = (bits & 0xffffffff00000000ull) | p.value;   // the integer is the low word
    uc_reg_write(uc, r, &bits);
}

// Finds the conversions in [addr, addr + n) and hooks them; drops the
// hooks of sites there that hold something else now.
void convScan(uint32_t addr, uint32_t n)
{
    if (family != ZDB_FAMILY_PPC || n == 0)
        return;
    uint64_t end = (uint64_t)addr + n;
    for (auto it = convSites.lower_bound(addr & ~3u); it != convSites.end() && it->first < end;) {
        if (isFctiw(insnAt(it->first))) {
            ++it;
            continue;
        }
        uc_hook_del(uc, it->second.before);
        uc_hook_del(uc, it->second.after);
        it = convSites.erase(it);
    }
    std::vector<uint8_t> bytes(n);
    if (uc_mem_read(uc, addr, bytes.data(), n) != UC_ERR_OK)
        return;
    for (uint32_t off = (4 - (addr & 3)) & 3; off + 4 <= n; off += 4) {
        uint32_t w;
        memcpy(&w, &bytes[off], 4);
        uint32_t a = addr + off;
        if (!isFctiw(fromTarget(w)) || convSites.count(a))
            continue;
        ConvSite site;
        uc_hook_add(uc, &site.before, UC_HOOK_CODE, (void *)onConvBefore, nullptr, a, a);
        uc_hook_add(uc, &site.after, UC_HOOK_CODE, (void *)onConvAfter, nullptr, a + 4, a + 4);
        convSites[a] = site;
        uc_ctl_remove_cache(uc, a, (uint64_t)a + 8);
    }
}

bool loadImage(std::string &err)
{
    if (image == nullptr)
        return true;
    for (const auto &s : image->segments) {
        uint32_t n = (uint32_t)s.bytes.size();
        if (!inRegions(s.addr, n, false)) {
            // A segment outside the RAM gets a region of its own.
            uint32_t base = s.addr & ~(PAGE - 1);
            uint64_t end = ((uint64_t)s.addr + n + PAGE - 1) & ~(uint64_t)(PAGE - 1);
            if (end > 0x100000000ull ||
                uc_mem_map(uc, base, (size_t)(end - base), UC_PROT_ALL) != UC_ERR_OK) {
                char buf[128];
                snprintf(buf, sizeof buf, "image segment at %#x (%u bytes) cannot be mapped", s.addr, n);
                err = buf;
                return false;
            }
            mapRegion(base, (uint32_t)(end - base),
                      ZDB_REGION_READ | ZDB_REGION_WRITE | ZDB_REGION_EXEC, "image");
        }
        uc_mem_write(uc, s.addr, s.bytes.data(), n);
        convScan(s.addr, n);
    }
    return true;
}


}  // namespace

// ---- machine interface ----------------------------------------------------------------
bool machineCanExecute()
{
    return uc != nullptr && executesCode;
}

bool bigEndian() { return big; }
uint32_t cpuType() { return cpu; }
const std::vector<Region> &regions() { return regionList; }
uint32_t hostPoolBase() { return gConfig.memBase + gConfig.memSize - gConfig.poolSize; }
uint32_t hostPoolSize() { return gConfig.poolSize; }

// Several target servers allocate from the board at once, each from the
// pool the target information gives it, and none knows what the others
// hold: so each is given a pool of its own. The first lies at the top of
// RAM as it always has; the others below it, as long as they stay in RAM
// and clear of the image's own code and data.
static uint32_t poolCount = 1;

uint32_t hostPoolCount() { return poolCount; }

static uint32_t countHostPools(const Image *img)
{
    uint32_t size = gConfig.poolSize, n = 1;
    if (size == 0)
        return 1;
    for (; n < gConfig.poolHosts; n++) {
        uint64_t top = (uint64_t)hostPoolBase() - (uint64_t)(n - 1) * size;
        if (top < (uint64_t)gConfig.memBase + size)
            break;
        uint64_t base = top - size;
        bool clear = true;
        if (img != nullptr)
            for (const Image::Segment &s : img->segments)
                if (s.addr < top && s.addr + (uint64_t)s.bytes.size() > base)
                    clear = false;
        if (!clear)
            break;
    }
    return n;
}

bool symbolFind(const std::string &name, uint32_t &value)
{
    auto it = symbols.find(name);
    if (it == symbols.end())
        return false;
    value = it->second;
    return true;
}

// The CPU type an image's ELF machine stands for; 0 for one we do not know.
static uint32_t imageCpu(uint16_t machine)
{
    switch (machine) {
    case 20: return ZDB_CPU_PPC603;
    case 40: return ZDB_CPU_ARM;
    case 8: return ZDB_CPU_MIPS32;
    case 2: return ZDB_CPU_SPARC;
    case 4: return ZDB_CPU_MC68020;
    case 3: return ZDB_CPU_I386;
    case 19: return ZDB_CPU_I960CA;
    case 15: return ZDB_CPU_PARISC;
    default: return 0;
    }
}

bool machineInit(const Image *img, std::string &err)
{
    image = img;
    cpu = gConfig.cpuType;
    uint32_t built = img != nullptr ? imageCpu(img->machine) : 0;
    if (cpu == 0 && img != nullptr) {
        cpu = built;
        if (cpu == 0) {
            err = "the image's machine is not one the simulator knows";
            return false;
        }
    }
    if (cpu == 0)
        cpu = ZDB_CPU_PPC603;
    family = zdbCpuFamily(cpu);
    if (family == ZDB_FAMILY_NONE) {
        err = "unknown CPU type " + std::to_string(cpu);
        return false;
    }
    // A -cpu or -endian that contradicts the image would run its code as
    // another processor's instructions (or bytes turned round): nothing but
    // nonsense, and the server would disassemble it for the wrong CPU too.
    if (built != 0 && zdbCpuFamily(built) != family) {
        static const char *const names[] = {"?",       "680x0", "SPARC", "i960", "x86",
                                            "HP-PA",   "PowerPC", "MIPS", "ARM"};
        int f = zdbCpuFamily(built);
        err = std::string("the image is built for ") + names[f] + ", not for the " + names[family] +
              " of -cpu (leave -cpu out to take the image's)";
        return false;
    }
    if (img != nullptr && gConfig.endian != 0 && (gConfig.endian == ZDB_ENDIAN_BIG) != img->bigEndian) {
        err = std::string("the image is ") + (img->bigEndian ? "big" : "little") +
              "-endian, -endian names the other order (leave it out to take the image's)";
        return false;
    }
    if (gConfig.endian != 0)
        big = gConfig.endian == ZDB_ENDIAN_BIG;
    else if (img != nullptr)
        big = img->bigEndian;
    else
        big = !(family == ZDB_FAMILY_ARM || family == ZDB_FAMILY_X86 || family == ZDB_FAMILY_I960);
    if (family == ZDB_FAMILY_X86 && big) {
        err = "x86 targets are little-endian";
        return false;
    }
    if ((family == ZDB_FAMILY_PPC || family == ZDB_FAMILY_SPARC || family == ZDB_FAMILY_M68K) && !big) {
        err = "this CPU family runs big-endian only here";
        return false;
    }

    uc_arch arch;
    int ucmode = big ? UC_MODE_BIG_ENDIAN : UC_MODE_LITTLE_ENDIAN;
    bool executes = true;
    switch (family) {
    case ZDB_FAMILY_PPC: arch = UC_ARCH_PPC; ucmode |= UC_MODE_PPC32; break;
    case ZDB_FAMILY_ARM: arch = UC_ARCH_ARM; ucmode |= UC_MODE_ARM; break;
    case ZDB_FAMILY_MIPS: arch = UC_ARCH_MIPS; ucmode |= UC_MODE_MIPS32; break;
    case ZDB_FAMILY_SPARC: arch = UC_ARCH_SPARC; ucmode |= UC_MODE_SPARC32; break;
    case ZDB_FAMILY_M68K: arch = UC_ARCH_M68K; break;
    case ZDB_FAMILY_X86: arch = UC_ARCH_X86; ucmode = UC_MODE_32; break;
    default:
        // i960 and PA-RISC: memory, events and VIO only. Unicorn still holds
        // the memory, on a CPU that never runs.
        arch = UC_ARCH_PPC;
        ucmode = UC_MODE_PPC32 | UC_MODE_BIG_ENDIAN;
        executes = false;
        break;
    }
    uc_err e = uc_open(arch, (uc_mode)ucmode, &uc);
    if (e != UC_ERR_OK) {
        err = std::string("cannot start the CPU emulator: ") + uc_strerror(e);
        return false;
    }
    if (family == ZDB_FAMILY_M68K)
        uc_ctl_set_cpu_model(uc, UC_CPU_M68K_M68040);

    uint32_t mb = gConfig.memBase, ms = gConfig.memSize;
    if (mb % PAGE || ms % PAGE || ms == 0 || mb < HOOK_BASE + HOOK_SIZE ||
        (uint64_t)mb + ms + (MAX_TASKS + 1) * STACK_SLOT > 0x100000000ull ||
        gConfig.poolSize > ms || gConfig.poolSize % PAGE) {
        err = "bad memory layout (base and sizes must be multiples of 4 KiB, above 0x2000)";
        return false;
    }
    stacksBase = mb + ms;
    uint32_t stacksSize = (MAX_TASKS + 1) * STACK_SLOT;
    if (uc_mem_map(uc, HOOK_BASE, HOOK_SIZE, UC_PROT_READ | UC_PROT_EXEC) != UC_ERR_OK ||
        uc_mem_map(uc, mb, ms, UC_PROT_ALL) != UC_ERR_OK ||
        uc_mem_map(uc, stacksBase, stacksSize, UC_PROT_READ | UC_PROT_WRITE) != UC_ERR_OK) {
        err = "cannot map the simulated memory";
        return false;
    }
    mapRegion(mb, ms, ZDB_REGION_READ | ZDB_REGION_WRITE | ZDB_REGION_EXEC, "ram");
    poolCount = countHostPools(img);
    mapRegion(stacksBase, stacksSize, ZDB_REGION_READ | ZDB_REGION_WRITE | ZDB_REGION_AGENT, "stacks");
    mapRegion(HOOK_BASE, HOOK_SIZE, ZDB_REGION_READ | ZDB_REGION_EXEC | ZDB_REGION_AGENT, "hooks");

    if (img != nullptr)
        for (const Symbol &s : img->symbols)
            symbols.emplace(s.name, s.value);
    for (int i = 0; i < NUM_HOOKS; i++) {
        uint32_t v;
        if (symbolFind(hookTable[i].name, v))
            hookAtAddr[v & (family == ZDB_FAMILY_ARM ? ~1u : ~0u)] = i;
    }
    if (!loadImage(err))
        return false;

    uc_hook h;
    uc_hook_add(uc, &h, UC_HOOK_CODE, (void *)onHookCode, nullptr, HOOK_BASE, HOOK_BASE + HOOK_SIZE - 1);
    for (auto &[addr, slot] : hookAtAddr) {
        (void)slot;
        uc_hook_add(uc, &h, UC_HOOK_CODE, (void *)onHookCode, nullptr, addr, addr);
    }
    uc_hook_add(uc, &h, UC_HOOK_MEM_INVALID, (void *)onBadAccess, nullptr, 1, 0);
    if (family == ZDB_FAMILY_SPARC)
        uc_hook_add(uc, &h, UC_HOOK_BLOCK, (void *)onSparcBlock, nullptr, 1, 0);
    if (!executes) {
        // Keep the engine for memory, but refuse to run code.
        logf("CPU type %u: code is not executed on this simulator", cpu);
    }
    executesCode = executes;
    return true;
}

void machineReset()
{
    std::vector<uint32_t> ids;
    for (auto &[id, t] : tasks)
        ids.push_back(id);
    for (uint32_t id : ids)
        taskFree(id);
    for (auto &[id, e] : evtpts)
        if (e.hook)
            uc_hook_del(uc, e.hook);
    evtpts.clear();
    convPending.clear();
    for (auto &page : protectedPages)
        uc_mem_protect(uc, (uint64_t)page.first * PAGE, PAGE, UC_PROT_ALL);
    protectedPages.clear();
    vioIn.clear();
    eventsClear();
    mode = ZDB_MODE_TASK;
    // Memory comes back as the image left it: RAM cleared, segments reloaded.
    std::vector<uint8_t> zero(0x10000, 0);
    for (const Region &r : regionList)
        if (!(r.attr & ZDB_REGION_AGENT))
            for (uint64_t a = r.base; a < (uint64_t)r.base + r.size; a += zero.size())
                uc_mem_write(uc, a, zero.data(),
                             (size_t)std::min<uint64_t>(zero.size(), (uint64_t)r.base + r.size - a));
    std::string err;
    loadImage(err);
    uc_ctl_remove_cache(uc, 0, 0xffffffffull);
    logf("target reset");
}

bool memMapped(uint32_t addr, uint32_t n, bool write) { return inRegions(addr, n, write); }

uint32_t memRead(uint32_t addr, void *buf, uint32_t n)
{
    if (!inRegions(addr, n, false))
        return ZDB_ERR_MEM_ACCESS_ERROR;
    if (n && uc_mem_read(uc, addr, buf, n) != UC_ERR_OK)
        return ZDB_ERR_MEM_ACCESS_ERROR;
    return 0;
}

uint32_t memWrite(uint32_t addr, const void *buf, uint32_t n)
{
    if (!inRegions(addr, n, true))
        return ZDB_ERR_MEM_ACCESS_ERROR;
    if (n == 0)
        return 0;
    if (uc_mem_write(uc, addr, buf, n) != UC_ERR_OK)
        return ZDB_ERR_MEM_ACCESS_ERROR;
    // Code the CPU has translated from these bytes is stale now.
    uc_ctl_remove_cache(uc, addr, (uint64_t)addr + n);
    convScan(addr, n);
    return 0;
}

uint32_t memProtect(uint32_t addr, uint32_t n, bool protect)
{
    if (n == 0 || !inRegions(addr, n, false))
        return ZDB_ERR_MEM_ACCESS_ERROR;
    for (uint64_t p = addr / PAGE; p <= ((uint64_t)addr + n - 1) / PAGE; p++) {
        uint64_t a = p * PAGE;
        const Region *r = nullptr;
        for (const Region &x : regionList)
            if (a >= x.base && a < (uint64_t)x.base + x.size)
                r = &x;
        if (r == nullptr || (r->attr & ZDB_REGION_AGENT))
            return ZDB_ERR_MEM_ACCESS_ERROR;
    }
    for (uint64_t p = addr / PAGE; p <= ((uint64_t)addr + n - 1) / PAGE; p++) {
        if (protect)
            protectedPages[(uint32_t)p] = currentHost();
        else
            protectedPages.erase((uint32_t)p);
        uc_mem_protect(uc, p * PAGE, PAGE, protect ? (UC_PROT_READ | UC_PROT_EXEC) : UC_PROT_ALL);
    }
    return 0;
}

uint32_t cacheTextUpdate(uint32_t addr, uint32_t n)
{
    if (!inRegions(addr, n, false))
        return ZDB_ERR_MEM_ACCESS_ERROR;
    uc_ctl_remove_cache(uc, addr, (uint64_t)addr + n);
    return 0;
}

uint32_t taskCreate(const ZDB_CTX_CREATE_ARGS &a, bool isCall, uint32_t &id)
{
    if (!machineCanExecute())
        return ZDB_ERR_UNSUPPORTED_REQUEST;
    if (mode == ZDB_MODE_EXTERN)
        return ZDB_ERR_AGENT_MODE_ERROR;
    if (a.entry == 0 || !inRegions(a.entry & ~1u, 4, false))
        return ZDB_ERR_INVALID_PARAMS;
    uint32_t top;
    int slot = -1;
    if (a.stackBase != 0) {
        if (a.stackSize < 512 || !inRegions(a.stackBase, a.stackSize, true))
            return ZDB_ERR_INVALID_PARAMS;
        top = a.stackBase + a.stackSize;
    } else {
        if (a.stackSize > STACK_SLOT)
            return ZDB_ERR_RT_ERROR;
        for (int i = 0; i < MAX_TASKS; i++)
            if (!slotUsed[i]) {
                slot = i;
                break;
            }
        if (slot < 0)
            return ZDB_ERR_RT_ERROR;
        top = stackTopOfSlot(slot);
    }
    auto t = std::make_unique<Task>();
    if (uc_context_alloc(uc, &t->ctx) != UC_ERR_OK)
        return ZDB_ERR_RT_ERROR;
    bool set = setupCall(a.entry, a.args, a.argKinds, top,
                         isCall && (a.returnType == ZDB_CALL_RET_DBL || a.returnType == ZDB_CALL_RET_FLT));
    if (!set) {
        uc_context_free(t->ctx);
        return ZDB_ERR_MEM_ACCESS_ERROR;
    }
    uc_context_save(uc, t->ctx);
    t->id = nextTaskId++;
    if (nextTaskId == 0)
        nextTaskId = 1;
    t->name = a.name ? a.name : "";
    t->isCall = isCall;
    t->host = currentHost();
    t->retType = a.returnType;
    t->entry = a.entry;
    t->slot = slot;
    if (slot >= 0)
        slotUsed[slot] = true;
    // A call's identifier is its task's context: the host stops a call it
    // no longer waits for (CTRL+C in the shell) by killing that context.
    if (isCall)
        t->callId = t->id;
    id = t->id;
    Task *tp = t.get();
    tasks.emplace(t->id, std::move(t));
    if (!isCall) {
        bool stop = false;
        postCtxEvent(ZDB_EVT_CTX_START, tp, a.entry, 0, stop);
        tp->stopped = stop;
    }
    logf("%s %u \"%s\" at %#x", isCall ? "call" : "task", id, tp->name.c_str(), a.entry);
    return 0;
}

uint32_t taskControl(uint32_t proc, const ZDB_CONTEXT &ctx)
{
    if (ctx.ctxType == ZDB_CTX_SYSTEM) {
        for (auto &[id, t] : tasks) {
            if (proc == ZDB_CTX_SUSPEND) t->suspended = true;
            if (proc == ZDB_CTX_RESUME) t->suspended = false;
            if (proc == ZDB_CTX_CONT) t->stopped = false;
        }
        if (proc == ZDB_CTX_KILL)
            return ZDB_ERR_INVALID_CONTEXT;
        return 0;
    }
    if (mode == ZDB_MODE_EXTERN)
        return ZDB_ERR_AGENT_MODE_ERROR;
    Task *t = findTask(ctx);
    if (t == nullptr)
        return ZDB_ERR_INVALID_CONTEXT;
    switch (proc) {
    case ZDB_CTX_KILL: taskFree(t->id); return 0;
    case ZDB_CTX_SUSPEND: t->suspended = true; return 0;
    case ZDB_CTX_RESUME:
        if (!t->suspended)
            return ZDB_ERR_INVALID_CONTEXT;
        t->suspended = false;
        return 0;
    case ZDB_CTX_CONT:
        if (!t->stopped)
            return ZDB_ERR_INVALID_CONTEXT;
        t->stopped = false;
        return 0;
    default: return ZDB_ERR_UNSUPPORTED_REQUEST;
    }
}

uint32_t taskStep(const ZDB_CTX_STEP_ARGS &a)
{
    Task *t = findTask(a.ctx);
    if (t == nullptr || !(t->stopped || t->suspended))
        return ZDB_ERR_INVALID_CONTEXT;
    uc_context_restore(uc, t->ctx);
    current = t;
    bool savedIgnore = ignoreBreakpoints;
    ignoreBreakpoints = true;
    RunResult r = RUN_SLICE;
    for (int i = 0; i < 1000000; i++) {
        uint64_t used;
        r = run(1, used);
        if (r != RUN_SLICE)
            break;
        uint32_t pc = reg(regPc());
        if (a.startAddr == a.endAddr || pc < a.startAddr || pc >= a.endAddr)
            break;
    }
    ignoreBreakpoints = savedIgnore;
    current = nullptr;
    uint32_t id = t->id;
    uint32_t pc = reg(regPc());
    if (r == RUN_EXIT || r == RUN_FAULT) {
        sliceEnd(t, r);
        return 0;
    }
    uc_context_save(uc, t->ctx);
    t->stopped = true;
    t->skipValid = true;   // standing on pc: continuing must not stop here again
    t->skipAddr = pc;
    Event e;
    e.type = ZDB_EVT_TEXT_ACCESS;
    e.ctxType = ZDB_CTX_TASK;
    e.ctxId = id;
    e.pc = pc;
    e.host = currentHost();   // the end of the step it asked for
    eventPost(std::move(e));
    return 0;
}

uint32_t taskStatus(const ZDB_CONTEXT &ctx, uint32_t &status)
{
    Task *t = findTask(ctx);
    if (t == nullptr)
        return ZDB_ERR_INVALID_CONTEXT;
    status = (t->suspended || t->stopped) ? ZDB_CTX_STATUS_SUSPENDED : ZDB_CTX_STATUS_RUNNING;
    return 0;
}

uint32_t regsGet(const ZDB_REGS_GET_ARGS &a, std::vector<uint8_t> &out)
{
    if (a.regSetType != ZDB_REG_SET_IU || !machineCanExecute())
        return ZDB_ERR_UNSUPPORTED_REQUEST;
    Task *t = findTask(a.ctx);
    if (t == nullptr)
        return ZDB_ERR_INVALID_CONTEXT;
    std::vector<int> ids = iuRegs();
    uint32_t size = (uint32_t)ids.size() * 4;
    if (a.offset % 4 || a.numBytes % 4 || a.offset > size || a.numBytes > size - a.offset)
        return ZDB_ERR_INVALID_PARAMS;
    out.resize(a.numBytes);
    for (uint32_t off = a.offset; off < a.offset + a.numBytes; off += 4) {
        int id = ids[off / 4];
        uint32_t v = 0;
        if (id == -2) {
            uc_context_reg_read(t->ctx, UC_SPARC_REG_PC, &v);
            v += 4;
        } else if (id >= 0) {
            uc_context_reg_read(t->ctx, id, &v);
        }
        v = toTarget(v);
        memcpy(out.data() + (off - a.offset), &v, 4);
    }
    return 0;
}

uint32_t regsSet(const ZDB_REGS_SET_ARGS &a)
{
    if (a.regSetType != ZDB_REG_SET_IU || !machineCanExecute())
        return ZDB_ERR_UNSUPPORTED_REQUEST;
    Task *t = findTask(a.ctx);
    if (t == nullptr || !(t->stopped || t->suspended))
        return ZDB_ERR_INVALID_CONTEXT;
    std::vector<int> ids = iuRegs();
    uint32_t size = (uint32_t)ids.size() * 4;
    if (a.offset % 4 || a.numBytes % 4 || a.offset > size || a.numBytes > size - a.offset)
        return ZDB_ERR_INVALID_PARAMS;
    for (uint32_t off = a.offset; off < a.offset + a.numBytes; off += 4) {
        int id = ids[off / 4];
        uint32_t v;
        memcpy(&v, a.data + (off - a.offset), 4);
        v = fromTarget(v);
        if (id >= 0)
            uc_context_reg_write(t->ctx, id, &v);
    }
    // Still standing on the breakpoint it stopped at: continuing passes it.
    uint32_t pc = 0;
    uc_context_reg_read(t->ctx, regPc(), &pc);
    if (pc != t->skipAddr)
        t->skipValid = false;
    return 0;
}

uint32_t directCall(uint32_t entry, const uint32_t *args, uint32_t kinds, uint32_t retType, uint32_t &hi,
                    uint32_t &lo)
{
    if (entry == 0)
        return ZDB_ERR_INVALID_PARAMS;
    return runDirect(entry, args, kinds, retType, hi, lo);
}

uint32_t evtptAdd(const ZDB_EVTPT_ADD_ARGS &a, uint32_t &id)
{
    if (evtpts.size() >= (size_t)MAX_EVTPTS)
        return ZDB_ERR_EVENTPOINT_TABLE_FULL;
    Evtpt e{};
    e.type = a.evtType;
    e.ctx = a.ctx;
    e.action = a.actionType;
    e.actionArg = a.actionArg;
    e.callRtn = a.callRtn;
    e.callArg = a.callArg;
    e.host = currentHost();
    if (e.ctx.ctxType == ZDB_CTX_TASK && tasks.find(e.ctx.ctxId) == tasks.end())
        return ZDB_ERR_INVALID_CONTEXT;
    if ((e.action & ZDB_ACTION_CALL) && e.callRtn == 0)
        return ZDB_ERR_INVALID_PARAMS;
    switch (a.evtType) {
    case ZDB_EVT_TEXT_ACCESS:
        if (a.numArgs < 1)
            return ZDB_ERR_INVALID_PARAMS;
        e.addr = a.args[0] & (family == ZDB_FAMILY_ARM ? ~1u : ~0u);
        if (!inRegions(e.addr, 2, false))
            return ZDB_ERR_MEM_ACCESS_ERROR;
        if (!machineCanExecute())
            return ZDB_ERR_UNSUPPORTED_REQUEST;
        if (uc_hook_add(uc, &e.hook, UC_HOOK_CODE, (void *)onBreakpoint, nullptr, e.addr, e.addr) !=
            UC_ERR_OK)
            return ZDB_ERR_RT_ERROR;
        // Code translated before the hook existed would run past it.
        uc_ctl_remove_cache(uc, e.addr, (uint64_t)e.addr + 4);
        break;
    case ZDB_EVT_CTX_START:
    case ZDB_EVT_CTX_EXIT:
        break;
    default:
        return ZDB_ERR_INVALID_EVENT;
    }
    e.id = nextEvtptId++;
    if (nextEvtptId == 0)
        nextEvtptId = 1;
    id = e.id;
    evtpts.emplace(e.id, e);
    logf("event point %u: type %u at %#x", id, e.type, e.addr);
    return 0;
}

uint32_t evtptDelete(uint32_t id)
{
    auto it = evtpts.find(id);
    if (it == evtpts.end())
        return ZDB_ERR_INVALID_EVENTPOINT;
    if (it->second.hook) {
        uc_hook_del(uc, it->second.hook);
        uc_ctl_remove_cache(uc, it->second.addr, (uint64_t)it->second.addr + 4);
    }
    evtpts.erase(it);
    return 0;
}

bool scheduleOnce()
{
    if (!machineCanExecute())
        return false;
    Task *next = nullptr;
    for (auto pass = 0; pass < 2 && next == nullptr; pass++) {
        for (auto &[id, t] : tasks) {
            if ((pass == 0 && id <= lastScheduled) || t->suspended || t->stopped || t->waiting)
                continue;
            next = t.get();
            break;
        }
        if (next == nullptr)
            lastScheduled = 0;
    }
    if (next == nullptr)
        return false;
    lastScheduled = next->id;
    uc_context_restore(uc, next->ctx);
    current = next;
    uint64_t used;
    RunResult r = run(SLICE, used, true);
    current = nullptr;
    sliceEnd(next, r);
    return true;
}

uint32_t hostArg(int i) { return argGet(i); }

uint32_t currentTaskId() { return current ? current->id : 0; }

void taskWaitCurrent(uint32_t tag)
{
    if (current) {
        current->waiting = true;
        current->waitTag = tag;
    }
}

bool taskWaitsFor(uint32_t id, uint32_t tag)
{
    auto it = tasks.find(id);
    return it != tasks.end() && it->second->waiting && it->second->waitTag == tag;
}

bool taskWake(uint32_t id, uint32_t tag, uint32_t result)
{
    if (!taskWaitsFor(id, tag))
        return false;
    Task *t = tasks[id].get();
    // The routine has returned already; its result register is set now.
    int r1, r2;
    regRet(r1, r2);
    uc_context_restore(uc, t->ctx);
    setReg(r1, result);
    uc_context_save(uc, t->ctx);
    t->waiting = false;
    return true;
}

uint32_t modeGet() { return mode; }

uint32_t modeSet(uint32_t m)
{
    if (m != ZDB_MODE_TASK && m != ZDB_MODE_EXTERN)
        return ZDB_ERR_INVALID_PARAMS;
    mode = m;
    return 0;
}

uint32_t vioInput(uint32_t channel, const uint8_t *data, uint32_t n)
{
    if (channel > 255)
        return ZDB_ERR_INVALID_VIO_CHANNEL;
    auto &q = vioIn[channel];
    q.insert(q.end(), data, data + n);
    return 0;
}

std::string vioInputPeek(uint32_t channel)
{
    auto it = vioIn.find(channel);
    if (it == vioIn.end())
        return "";
    return std::string(it->second.begin(), it->second.end());
}

void machineHostGone(uint32_t host)
{
    std::vector<uint32_t> gone;
    for (auto &[id, e] : evtpts)
        if (e.host == host)
            gone.push_back(id);
    for (uint32_t id : gone)
        evtptDelete(id);
    for (auto it = protectedPages.begin(); it != protectedPages.end();) {
        if (it->second == host) {
            uc_mem_protect(uc, (uint64_t)it->first * PAGE, PAGE, UC_PROT_ALL);
            it = protectedPages.erase(it);
        } else {
            ++it;
        }
    }
}

uint32_t taskHost(uint32_t id)
{
    auto it = tasks.find(id);
    return it == tasks.end() ? HOST_ALL : it->second->host;
}

std::string hooksDescribe()
{
    std::string s;
    char line[160];
    for (int i = 0; i < NUM_HOOKS; i++) {
        snprintf(line, sizeof line, "%-14s %#x", hookTable[i].name, hookAddr(i));
        s += line;
        for (auto &[addr, slot] : hookAtAddr)
            if (slot == i) {
                snprintf(line, sizeof line, " %#x", addr);
                s += line;
            }
        s += "\n";
    }
    return s;
}

std::string tasksDescribe()
{
    std::string s;
    char line[200];
    for (auto &[id, t] : tasks) {
        uint32_t pc = 0;
        uc_context_reg_read(t->ctx, regPc(), &pc);
        snprintf(line, sizeof line, "%u %s %s%s pc=%#x\n", id, t->name.c_str(),
                 t->stopped ? "stopped" : t->suspended ? "suspended" : t->waiting ? "waiting" : "ready",
                 t->isCall ? " call" : "", pc);
        s += line;
    }
    return s;
}

std::string evtptsDescribe()
{
    std::string s;
    char line[200];
    for (auto &[id, e] : evtpts) {
        snprintf(line, sizeof line, "%u type=%u addr=%#x ctx=%u/%u action=%#x\n", id, e.type, e.addr,
                 e.ctx.ctxType, e.ctx.ctxId, e.action);
        s += line;
    }
    return s;
}

std::string regionsDescribe()
{
    std::string s;
    char line[200];
    for (const Region &r : regionList) {
        snprintf(line, sizeof line, "%-7s %#010x %#010x attr=%#x\n", r.name.c_str(), r.base, r.size, r.attr);
        s += line;
    }
    return s + hostPoolsDescribe();
}

void logf(const char *fmt, ...)
{
    if (!gConfig.verbose && fmt[0] == '\0')
        return;
    char buf[1024];
    va_list ap;
    va_start(ap, fmt);
    vsnprintf(buf, sizeof buf, fmt, ap);
    va_end(ap);
    fprintf(stderr, "tgtsim: %s\n", buf);
}

}  // namespace sim
