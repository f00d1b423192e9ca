/*
 * Serves the target-management calls from one process-wide object, so that loads run against a
 * byte vector. Reads prefer the bytes of a cache area covering the address; writes go to that
 * area, to memory or to both, depending on the area's mode. Allocation moves a pointer upwards and
 * records the blocks in maps, which tests inspect for leaks. Memory is empty until reset has run,
 * so a test calls it before the first access.
 */
#include "fakeTarget.h"

#include "dorn.h"

#include <algorithm>
#include <cstring>

namespace fake {

Target &target()
{
    static Target t;
    return t;
}

void Target::reset(const std::string &cpu, bool bigEndian)
{
    // 16 MB from base 0x10000 reaches past poolEnd, so each pool address has memory behind it. The
    // base and the pool bounds themselves are not restored here.
    mem.assign(16u << 20, 0xA5);   // poisoned: unwritten bytes show
    poolNext = poolBase;
    live.clear();
    parts.clear();
    areas.clear();
    bytesSent = 0;
    failWriteAt = 0;
    cacheRefuses = false;
    failAllocAbove = 0;
    calls.clear();
    failCalls.clear();
    protects.clear();
    attached = true;
    onWrite = nullptr;
    info = TGT_INFO{};
    info.endian = bigEndian ? TGT_ENDIAN_BIG : TGT_ENDIAN_LITTLE;
    info.memBase = base;
    info.memSize = static_cast<uint32_t>(mem.size());
    family = cpu;
    // Any family other than PowerPC and SPARC gets the MIPS routine names.
    std::string prefix = cpu == "PowerPC" ? "ppcElf" : cpu == "SPARC" ? "sparcElf" : "mipsElf";
    segReloc = prefix + "SegReloc";
    verify = prefix + "ModuleVerify";
    init = prefix + "RelocInit";
}

unsigned char *Target::at(TGT_ADDR_T a, uint32_t n)
{
    // The sums are made in 64 bits, so a range near the top of a 32-bit address space cannot wrap
    // round and pass.
    if (a < base || uint64_t(a) + n > uint64_t(base) + mem.size())
        return nullptr;
    return mem.data() + (a - base);
}

std::vector<unsigned char> Target::raw(TGT_ADDR_T a, uint32_t n)
{
    unsigned char *p = at(a, n);
    return p ? std::vector<unsigned char>(p, p + n) : std::vector<unsigned char>();
}

// Goes through tgtMemRead, so unlike raw it sees a cache area that covers the address.
uint32_t Target::word(TGT_ADDR_T a)
{
    uint32_t v = 0;
    tgtMemRead(a, &v, 4);
    // On a little-endian host the target bytes 11 22 33 44 load as 0x44332211; the swap gives
    // 0x11223344.
    return info.endian == TGT_ENDIAN_BIG ? __builtin_bswap32(v) : v;
}

// Stores straight into memory, past the cache areas, onWrite, failWriteAt and bytesSent. The
// address must lie inside memory.
void Target::putWord(TGT_ADDR_T a, uint32_t v)
{
    if (info.endian == TGT_ENDIAN_BIG)
        v = __builtin_bswap32(v);
    memcpy(at(a, 4), &v, 4);
}

}  // namespace fake

using fake::target;

namespace {

fake::Target::Area *areaOf(TGT_ADDR_T a)
{
    for (auto &ar : target().areas)
        if (a >= ar.addr && a < ar.addr + ar.size)
            return &ar;
    return nullptr;
}

}  // namespace

extern "C" {

const TGT_INFO *tgtInfoGet(void)
{
    return target().attached ? &target().info : nullptr;
}
const char *tgtCpuFamilyNameGet(void) { return target().family.c_str(); }
const char *tgtSegRelocatorRtnNameGet(void) { return target().segReloc.c_str(); }
const char *tgtModuleVerifyRtnNameGet(void) { return target().verify.c_str(); }
const char *tgtRelocInitRtnNameGet(void) { return target().init.c_str(); }
int tgtMemAlignGet(void) { return 4; }
char tgtLeadingCharGet(void) { return 0; }
const char *tgtObjFormatGet(void) { return "elf"; }

int tgtMemRead(TGT_ADDR_T src, void *buf, uint32_t n)
{
    auto &t = target();
    unsigned char *out = static_cast<unsigned char *>(buf);
    // Going byte by byte lets a range run across the edge of a cache area. A failure leaves the
    // bytes before it already copied.
    for (uint32_t i = 0; i < n; i++) {
        TGT_ADDR_T a = src + i;
        if (auto *ar = areaOf(a)) {
            out[i] = ar->bytes[a - ar->addr];
            continue;
        }
        unsigned char *p = t.at(a, 1);
        if (p == nullptr)
            return -1;
        out[i] = *p;
    }
    return 0;
}

int tgtMemWrite(const void *buf, TGT_ADDR_T dst, uint32_t n)
{
    auto &t = target();
    if (t.onWrite != nullptr)
        t.onWrite();
    // Tested on the whole range before anything is stored, so a refused write changes nothing.
    if (t.failWriteAt != 0 && t.failWriteAt >= dst && t.failWriteAt < dst + n) {
        errnoSet(TGT_ERR_AGENT_MEM_ACCESS);
        return -1;
    }
    const unsigned char *in = static_cast<const unsigned char *>(buf);
    for (uint32_t i = 0; i < n; i++) {
        TGT_ADDR_T a = dst + i;
        if (auto *ar = areaOf(a)) {
            ar->bytes[a - ar->addr] = in[i];
            // A buffer area keeps the byte on the host. In any other mode the byte also goes on to
            // memory and counts as sent.
            if (ar->mode == TGT_CACHE_BUFFER)
                continue;
        }
        unsigned char *p = t.at(a, 1);
        if (p == nullptr)
            return -1;
        *p = in[i];
        t.bytesSent++;
    }
    return 0;
}

int tgtMemWriteCheck(TGT_ADDR_T addr, uint32_t n)
{
    if (n != 0 && target().at(addr, n) == nullptr) {
        errnoSet(TGT_ERR_AGENT_MEM_ACCESS);
        return -1;
    }
    return 0;
}

int tgtMemReadInt(TGT_ADDR_T addr, uint32_t *pValue)
{
    uint32_t v;
    if (tgtMemRead(addr, &v, 4) != 0)
        return -1;
    *pValue = target().info.endian == TGT_ENDIAN_BIG ? __builtin_bswap32(v) : v;
    return 0;
}

int tgtMemSet(TGT_ADDR_T addr, uint32_t count, uint32_t value)
{
    std::vector<unsigned char> b(count, static_cast<unsigned char>(value));
    return tgtMemWrite(b.data(), addr, count);
}

int tgtCacheTextUpdate(TGT_ADDR_T, uint32_t) { return 0; }
int tgtMemProtect(TGT_ADDR_T addr, uint32_t size, int protect)
{
    target().protects.push_back({addr, size, protect});
    return 0;
}

int tgtMemCacheSet(TGT_ADDR_T addr, uint32_t size, int mode, int flush)
{
    // An area is found by its exact address and size. The flush comes first, so the bytes are
    // copied out before the area is dropped or changes mode.
    auto &t = target();
    auto it = std::find_if(t.areas.begin(), t.areas.end(),
                           [&](auto &a) { return a.addr == addr && a.size == size; });
    if (it != t.areas.end() && flush) {
        unsigned char *p = t.at(addr, size);
        if (p == nullptr)
            return -1;
        memcpy(p, it->bytes.data(), size);
        t.bytesSent += size;
    }
    // A refusal hits new areas only; an existing one can still change its mode.
    if (t.cacheRefuses && mode != TGT_CACHE_NONE && it == t.areas.end()) {
        errnoSet(TGT_ERR_NOT_ENOUGH_MEMORY);
        return -1;
    }
    if (mode == TGT_CACHE_NONE) {
        if (it != t.areas.end())
            t.areas.erase(it);
        return 0;
    }
    if (it == t.areas.end()) {
        // A new area starts as a copy of memory, so bytes not yet written read the same as on the
        // target. A short copy means the range lies outside memory.
        fake::Target::Area a{addr, size, mode, t.raw(addr, size)};
        if (a.bytes.size() != size)
            return -1;
        t.areas.push_back(a);
    } else {
        it->mode = mode;
    }
    return 0;
}

TGT_ADDR_T tgtMemAlign(uint32_t alignment, uint32_t n)
{
    auto &t = target();
    if (t.failAllocAbove != 0 && n > t.failAllocAbove)
        return 0;
    if (alignment == 0)
        alignment = 1;
    // Rounds up by division, which works for any alignment: 0x100234 aligned to 0x1000 gives
    // 0x101000.
    TGT_ADDR_T a = (t.poolNext + alignment - 1) / alignment * alignment;
    if (uint64_t(a) + n > t.poolEnd)
        return 0;
    t.poolNext = a + n;
    t.live[a] = n;
    return a;
}

TGT_ADDR_T tgtMemMalloc(uint32_t n) { return tgtMemAlign(8, n); }

int tgtMemFree(TGT_ADDR_T addr)
{
    auto &t = target();
    // The erase count exposes an unknown address or a second free. Freed space is not reused while
    // other blocks are live.
    if (t.live.erase(addr) != 1)
        return -1;
    if (t.live.empty())
        t.poolNext = t.poolBase;   // an emptied pool hands out the same blocks again
    return 0;
}

TGT_PART_ID tgtMemPartCreate(TGT_ADDR_T base, uint32_t size)
{
    if (size == 0)
        return 0;
    // An id is the index plus one, which leaves 0 to report failure.
    target().parts.push_back({base, size, base, {}});
    return static_cast<TGT_PART_ID>(target().parts.size());
}

TGT_ADDR_T tgtMemPartAlloc(TGT_PART_ID part, uint32_t size, TGT_ADDR_T)
{
    if (part == 0 || part > target().parts.size())
        return 0;
    auto &p = target().parts[part - 1];
    TGT_ADDR_T a = (p.next + 7) & ~7u;
    if (uint64_t(a) + size > uint64_t(p.base) + p.size)
        return 0;
    p.next = a + size;
    p.live.insert(a);
    return a;
}

int tgtMemPartFree(TGT_PART_ID part, TGT_ADDR_T addr)
{
    if (part == 0 || part > target().parts.size())
        return -1;
    // Only the record goes; the partition's next free address never moves back.
    return target().parts[part - 1].live.erase(addr) == 1 ? 0 : -1;
}

int tgtDirectCall(uint32_t, uint32_t *pResult, TGT_ADDR_T entry, TGT_ARG_T, TGT_ARG_T,
                  TGT_ARG_T, TGT_ARG_T, TGT_ARG_T, TGT_ARG_T, TGT_ARG_T, TGT_ARG_T,
                  TGT_ARG_T, TGT_ARG_T)
{
    target().calls.push_back(entry);
    *pResult = 0;
    return target().failCalls.count(entry) ? 0x100ca : 0;
}

}  // extern "C"
