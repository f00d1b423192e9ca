// The target memory pool and partitions, managed on the host: first-fit
// block lists over target areas, with neighbour merging on free.
#include "internal.h"

#include <algorithm>
#include <map>

namespace {

// Hands out target memory from books kept on the host: a partition is an address range whose
// blocks sit in a free map or a used map, and target memory itself is accessed only when
// tgtMemCalloc clears a block or tgtMemRealloc moves one. Allocation goes through partAlloc, which
// carves from the first free block that fits, and freeing goes through addFree, which joins
// neighbours again. poolMutex guards the partition table and is not recursive, so a routine must
// release it before calling another one here that takes it.
struct Partition {
    uint32_t base = 0, size = 0;
    std::map<uint32_t, uint32_t> freeBlocks;   // address -> size
    std::map<uint32_t, uint32_t> used;         // address -> size
    // Running totals: partAlloc adds the rounded size of a block and freeing does not subtract it.
    uint64_t cumBytes = 0, cumBlocks = 0;
};

std::mutex poolMutex;
std::map<TGT_PART_ID, Partition> parts;
// Ids count up from 2, which leaves 0 to mean failure in tgtMemPartCreate.
TGT_PART_ID nextPart = 2;          // 1 is the main pool
const TGT_PART_ID mainPart = 1;

// At least 8 whatever the CPU; a family that asks for 16 gets 16, one that asks for 4 gets 8.
uint32_t minAlign() { return (uint32_t)std::max(8, tgtMemAlignGet()); }

// Keeps the free map free of touching neighbours. With 0x1000 (size 0x100) and 0x1180 (size 0x40)
// free, adding 0x1100 (size 0x80) first absorbs the block above, then grows the one below to size
// 0x1c0.
void addFree(Partition &p, uint32_t addr, uint32_t size) {
    if (!size)
        return;
    auto next = p.freeBlocks.lower_bound(addr);
    if (next != p.freeBlocks.end() && (uint64_t)addr + size == next->first) {
        size += next->second;
        next = p.freeBlocks.erase(next);
    }
    if (next != p.freeBlocks.begin()) {
        auto prev = std::prev(next);
        if ((uint64_t)prev->first + prev->second == addr) {
            prev->second += size;
            return;
        }
    }
    p.freeBlocks[addr] = size;
}

// Works by division in 64 bits, so rounding near the top of the 32-bit address space does not
// wrap; alignUp(13, 8) gives 16.
uint64_t alignUp(uint64_t v, uint32_t a) { return (v + a - 1) / a * a; }

// First block of at least `size` bytes aligned to `align`, above `after`.
uint32_t partAlloc(Partition &p, uint32_t size, uint32_t align, uint32_t after) {
    if (size == 0)
        size = 1;
    uint32_t grain = minAlign();
    // The rounded size is what gets recorded and later freed, so a request for 10 bytes takes 16
    // with a grain of 8.
    size = (uint32_t)alignUp(size, grain);
    align = std::max(align, grain);
    for (auto it = p.freeBlocks.begin(); it != p.freeBlocks.end(); ++it) {
        // A nonzero `after` makes the block start strictly above that address; 0 sets no lower
        // limit.
        uint64_t start = alignUp(std::max<uint64_t>(it->first, after ? (uint64_t)after + 1 : 0), align);
        uint64_t end = (uint64_t)it->first + it->second;
        if (start + size > end)
            continue;
        // The block's start is saved because erase invalidates the iterator, and the block must
        // leave the map before its remains go back in.
        uint32_t fa = it->first;
        p.freeBlocks.erase(it);
        // What is left on either side returns to the free map, and addFree ignores an empty piece.
        // A request for 10 bytes from 0x1004 (size 0x100) with grain 8 starts at 0x1008, leaving 4
        // bytes at 0x1004 and 0xec at 0x1018.
        addFree(p, fa, (uint32_t)(start - fa));
        addFree(p, (uint32_t)(start + size), (uint32_t)(end - start - size));
        p.used[(uint32_t)start] = size;
        p.cumBytes += size;
        p.cumBlocks++;
        return (uint32_t)start;
    }
    errno = TGT_ERR_TGTMEM_NOT_ENOUGH;
    return 0;
}

Partition *find(TGT_PART_ID id) {
    auto it = parts.find(id);
    return it == parts.end() ? nullptr : &it->second;
}

} // namespace

using tgt::fail;

extern "C" {

int tgtMemInit(TGT_ADDR_T poolBase, uint32_t poolSize) {
    std::lock_guard<std::mutex> g(poolMutex);
    Partition p;
    p.base = poolBase;
    p.size = poolSize;
    if (poolSize)
        p.freeBlocks[poolBase] = poolSize;
    // A second call replaces the main pool outright, so blocks handed out earlier are no longer
    // known to it.
    parts[mainPart] = std::move(p);
    return 0;
}

int tgtVmInit(void) { return 0; }
int tgtMemLibInit(void) { return 0; }

TGT_ADDR_T tgtMemMalloc(uint32_t n) { return tgtMemPartAlloc(mainPart, n, 0); }

TGT_ADDR_T tgtMemCalloc(uint32_t nElems, uint32_t elemSize) {
    uint64_t n = (uint64_t)nElems * elemSize;
    // The product is formed in 64 bits so that one too large for a 32-bit size is refused instead
    // of wrapping to a small block.
    if (n > 0xffffffffu) {
        errno = TGT_ERR_TGTMEM_NOT_ENOUGH;
        return 0;
    }
    TGT_ADDR_T a = tgtMemMalloc((uint32_t)n);
    if (a && tgtMemSet(a, (uint32_t)n, 0) != 0) {
        tgtMemFree(a);
        return 0;
    }
    return a;
}

TGT_ADDR_T tgtMemAlign(uint32_t alignment, uint32_t n) {
    // Rejects zero and anything but a power of two: 12 & 11 is 8, while 16 & 15 is 0.
    if (alignment == 0 || (alignment & (alignment - 1))) {
        errno = TGT_ERR_EINVAL;
        return 0;
    }
    std::lock_guard<std::mutex> g(poolMutex);
    Partition *p = find(mainPart);
    if (!p) {
        errno = TGT_ERR_TGTMEM_INVALID_POOL;
        return 0;
    }
    return partAlloc(*p, n, alignment, 0);
}

TGT_ADDR_T tgtMemRealloc(TGT_ADDR_T addr, uint32_t n) {
    if (addr == 0)
        return tgtMemMalloc(n);
    uint32_t oldSize;
    {
        // The lock is confined to this block because tgtMemMalloc and tgtMemFree take it
        // themselves.
        std::lock_guard<std::mutex> g(poolMutex);
        Partition *p = find(mainPart);
        if (!p || !p->used.count(addr)) {
            errno = TGT_ERR_TGTMEM_INVALID_BLOCK;
            return 0;
        }
        oldSize = p->used[addr];
        if (n <= oldSize)
            return addr;    // the block already holds it
    }
    TGT_ADDR_T nb = tgtMemMalloc(n);
    if (!nb)
        return 0;
    // The move copies the old rounded size, which is less than n here, so it fits in the new
    // block.
    if (tgtMemMove(addr, nb, oldSize) != 0) {
        // The old block stays allocated when the move fails, and errno keeps the reason across the
        // clean-up.
        int e = errno;
        tgtMemFree(nb);
        errno = e;
        return 0;
    }
    tgtMemFree(addr);
    return nb;
}

int tgtMemFree(TGT_ADDR_T addr) {
    std::lock_guard<std::mutex> g(poolMutex);
    // The caller names no partition, so each one is searched for a block that starts exactly at
    // addr.
    for (auto &kv : parts) {
        Partition &p = kv.second;
        auto it = p.used.find(addr);
        if (it == p.used.end())
            continue;
        uint32_t size = it->second;
        p.used.erase(it);
        addFree(p, addr, size);
        return 0;
    }
    return 0;   // not a block of ours: nothing to do
}

int tgtMemAddToPool(TGT_ADDR_T addr, uint32_t n) {
    std::lock_guard<std::mutex> g(poolMutex);
    // Creates an empty main pool if tgtMemInit has not run.
    Partition &p = parts[mainPart];
    // Refuse areas that overlap what the pool already manages.
    for (auto &kv : p.freeBlocks)
        if ((uint64_t)kv.first < (uint64_t)addr + n && (uint64_t)kv.first + kv.second > addr)
            return fail(TGT_ERR_TGTMEM_INVALID_BLOCK);
    for (auto &kv : p.used)
        if ((uint64_t)kv.first < (uint64_t)addr + n && (uint64_t)kv.first + kv.second > addr)
            return fail(TGT_ERR_TGTMEM_INVALID_BLOCK);
    // An area that merely touches a free block passes the checks above and is merged with it here.
    addFree(p, addr, n);
    p.size += n;
    return 0;
}

TGT_PART_ID tgtMemPartCreate(TGT_ADDR_T base, uint32_t size) {
    if (size == 0) {
        errno = TGT_ERR_TGTMEM_INVALID_POOL;
        return 0;
    }
    std::lock_guard<std::mutex> g(poolMutex);
    Partition p;
    p.base = base;
    p.size = size;
    p.freeBlocks[base] = size;
    TGT_PART_ID id = nextPart++;
    parts[id] = std::move(p);
    return id;
}

TGT_ADDR_T tgtMemPartAlloc(TGT_PART_ID part, uint32_t size, TGT_ADDR_T after) {
    std::lock_guard<std::mutex> g(poolMutex);
    Partition *p = find(part);
    if (!p) {
        errno = TGT_ERR_TGTMEM_INVALID_POOL;
        return 0;
    }
    // Alignment 0 is raised to the minimum grain by partAlloc.
    return partAlloc(*p, size, 0, after);
}

int tgtMemPartFree(TGT_PART_ID part, TGT_ADDR_T addr) {
    std::lock_guard<std::mutex> g(poolMutex);
    Partition *p = find(part);
    if (!p)
        return fail(TGT_ERR_TGTMEM_INVALID_POOL);
    // Unlike tgtMemFree, an address that is not the start of a block in this partition is reported
    // as an error.
    auto it = p->used.find(addr);
    if (it == p->used.end())
        return fail(TGT_ERR_TGTMEM_INVALID_BLOCK);
    uint32_t size = it->second;
    p->used.erase(it);
    addFree(*p, addr, size);
    return 0;
}

TGT_PART_ID tgtMemPartIdGet(void) { return mainPart; }

int tgtMemPartInfoGet(TGT_PART_ID part, uint32_t info[10]) {
    if (!info)
        return fail(TGT_ERR_EINVAL);
    std::lock_guard<std::mutex> g(poolMutex);
    Partition *p = find(part);
    if (!p)
        return fail(TGT_ERR_TGTMEM_INVALID_POOL);
    // Sums are kept in 64 bits and cut to 32 when stored; the averages below give 0 when there is
    // nothing to divide by.
    uint64_t freeBytes = 0, usedBytes = 0, biggest = 0;
    for (auto &kv : p->freeBlocks) {
        freeBytes += kv.second;
        biggest = std::max<uint64_t>(biggest, kv.second);
    }
    for (auto &kv : p->used)
        usedBytes += kv.second;
    uint32_t nFree = (uint32_t)p->freeBlocks.size(), nUsed = (uint32_t)p->used.size();
    info[0] = (uint32_t)freeBytes;
    info[1] = (uint32_t)usedBytes;
    info[2] = (uint32_t)p->cumBytes;
    info[3] = nFree;
    info[4] = nUsed;
    info[5] = (uint32_t)p->cumBlocks;
    info[6] = nFree ? (uint32_t)(freeBytes / nFree) : 0;
    info[7] = nUsed ? (uint32_t)(usedBytes / nUsed) : 0;
    info[8] = p->cumBlocks ? (uint32_t)(p->cumBytes / p->cumBlocks) : 0;
    info[9] = (uint32_t)biggest;
    return 0;
}

} // extern "C"
