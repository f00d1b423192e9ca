// Target memory: reads and writes split to the agent's transfer unit, the
// host cache with its modes, word helpers and the memory services.
#include "internal.h"

#include <zdbProto.h>

#include <algorithm>
#include <cstring>
#include <map>

namespace tgt {
namespace {

struct Area {
    uint32_t addr = 0, size = 0;
    int mode = 0;
    std::vector<uint8_t> bytes, known, dirty;
};

// Areas keyed by start address; they never overlap (a new area replaces
// the parts of old ones it covers).
std::map<uint32_t, Area> areas;
uint64_t cachedBytes = 0;

// Helpers below run with the agent lock held.
int rawRead(uint32_t addr, uint8_t *buf, uint32_t n, int width) {
    Agent *a = agent();
    if (!a)
        return TGT_ERR_NOT_ATTACHED;
    uint32_t unit = std::max<uint32_t>(a->maxRead(), 4);
    while (n) {
        uint32_t k = std::min(n, unit);
        int rc = a->memRead(addr, buf, k, width);
        if (rc)
            return rc;
        addr += k, buf += k, n -= k;
    }
    return 0;
}

int rawWrite(uint32_t addr, const uint8_t *buf, uint32_t n, int width) {
    Agent *a = agent();
    if (!a)
        return TGT_ERR_NOT_ATTACHED;
    uint32_t unit = std::max<uint32_t>(a->maxXfer(), 4);
    while (n) {
        uint32_t k = std::min(n, unit);
        int rc = a->memWrite(addr, buf, k, width);
        if (rc)
            return rc;
        addr += k, buf += k, n -= k;
    }
    return 0;
}

// The area that holds addr, or null.
Area *areaAt(uint32_t addr) {
    auto it = areas.upper_bound(addr);
    if (it == areas.begin())
        return nullptr;
    --it;
    Area &ar = it->second;
    return (uint64_t)addr < (uint64_t)ar.addr + ar.size ? &ar : nullptr;
}

// Start of the first area above addr (or UINT64 max).
uint64_t nextAreaStart(uint32_t addr) {
    auto it = areas.upper_bound(addr);
    return it == areas.end() ? (uint64_t)1 << 33 : it->first;
}

// Makes bytes [off, off+n) of the area known, reading unknown runs.
int areaFill(Area &ar, uint32_t off, uint32_t n) {
    uint32_t i = off, end = off + n;
    while (i < end) {
        if (ar.known[i]) {
            i++;
            continue;
        }
        uint32_t j = i;
        while (j < end && !ar.known[j])
            j++;
        int rc = rawRead(ar.addr + i, &ar.bytes[i], j - i, 0);
        if (rc)
            return rc;
        std::fill(ar.known.begin() + i, ar.known.begin() + j, 1);
        i = j;
    }
    return 0;
}

int areaFlush(Area &ar) {
    uint32_t i = 0;
    while (i < ar.size) {
        if (!ar.dirty[i]) {
            i++;
            continue;
        }
        uint32_t j = i;
        while (j < ar.size && ar.dirty[j])
            j++;
        int rc = rawWrite(ar.addr + i, &ar.bytes[i], j - i, 0);
        if (rc)
            return rc;
        std::fill(ar.dirty.begin() + i, ar.dirty.begin() + j, 0);
        i = j;
    }
    return 0;
}

// Walks [addr, addr+n) in runs: a run outside every cached area goes to
// `raw(addr, offset, length)`, a run inside one to `cached(area, areaOffset,
// offset, length)`, where offset counts from the walk's start.
template <class Raw, class Cached>
int walk(uint32_t addr, uint32_t n, Raw raw, Cached cached) {
    uint32_t done = 0;
    while (done < n) {
        uint32_t a = addr + done, left = n - done, k;
        Area *ar = areaAt(a);
        int rc;
        if (!ar) {
            k = (uint32_t)std::min<uint64_t>(left, nextAreaStart(a) - a);
            rc = raw(a, done, k);
        } else {
            uint32_t off = a - ar->addr;
            k = std::min(left, ar->size - off);
            rc = cached(*ar, off, done, k);
        }
        if (rc)
            return rc;
        done += k;
    }
    return 0;
}

int cachedRead(uint32_t addr, uint8_t *buf, uint32_t n) {
    return walk(
        addr, n, [&](uint32_t a, uint32_t at, uint32_t k) { return rawRead(a, buf + at, k, 0); },
        [&](Area &ar, uint32_t off, uint32_t at, uint32_t k) {
            int rc = areaFill(ar, off, k);
            if (rc == 0)
                memcpy(buf + at, &ar.bytes[off], k);
            return rc;
        });
}

int cachedWrite(uint32_t addr, const uint8_t *buf, uint32_t n) {
    return walk(
        addr, n, [&](uint32_t a, uint32_t at, uint32_t k) { return rawWrite(a, buf + at, k, 0); },
        [&](Area &ar, uint32_t off, uint32_t at, uint32_t k) {
            // Buffered areas keep the bytes until flushed; the others pass
            // them on and keep their copy up to date.
            if (ar.mode != TGT_CACHE_BUFFER) {
                int rc = rawWrite(ar.addr + off, buf + at, k, 0);
                if (rc)
                    return rc;
            } else {
                std::fill(ar.dirty.begin() + off, ar.dirty.begin() + off + k, 1);
            }
            memcpy(&ar.bytes[off], buf + at, k);
            std::fill(ar.known.begin() + off, ar.known.begin() + off + k, 1);
            return 0;
        });
}

// Removes [addr, addr+size) from every area (flushing what is dropped when
// flush is set), splitting areas that stick out on either side.
int areaCut(uint32_t addr, uint32_t size, bool flush) {
    uint64_t end = (uint64_t)addr + size;
    std::vector<Area> keep;
    for (auto it = areas.begin(); it != areas.end();) {
        Area &ar = it->second;
        uint64_t aend = (uint64_t)ar.addr + ar.size;
        if (aend <= addr || ar.addr >= end) {
            ++it;
            continue;
        }
        if (flush) {
            int rc = areaFlush(ar);
            if (rc)
                return rc;
        }
        auto piece = [&](uint64_t from, uint64_t to) {
            Area p;
            p.addr = (uint32_t)from;
            p.size = (uint32_t)(to - from);
            p.mode = ar.mode;
            uint32_t o = (uint32_t)(from - ar.addr);
            p.bytes.assign(ar.bytes.begin() + o, ar.bytes.begin() + o + p.size);
            p.known.assign(ar.known.begin() + o, ar.known.begin() + o + p.size);
            p.dirty.assign(ar.dirty.begin() + o, ar.dirty.begin() + o + p.size);
            keep.push_back(std::move(p));
        };
        if (ar.addr < addr)
            piece(ar.addr, addr);
        if (aend > end)
            piece(end, aend);
        cachedBytes -= ar.size;
        it = areas.erase(it);
    }
    for (Area &p : keep) {
        cachedBytes += p.size;
        uint32_t a = p.addr;
        areas.emplace(a, std::move(p));
    }
    return 0;
}

bool cachedOverlap(uint32_t addr, uint32_t n) {
    for (auto &kv : areas)
        if ((uint64_t)kv.second.addr < (uint64_t)addr + n &&
            (uint64_t)kv.second.addr + kv.second.size > addr)
            return true;
    return false;
}

// Whether the target has all of [addr, addr+n), writable when `write` is
// set. A write, fill or move goes out in pieces (agent transfers, host
// cache chunks), so a range that runs off the end of memory would be
// written up to the end before the agent refused the rest: the whole
// range is judged first, against the regions the agent reports. An agent
// that reports none is left to judge each piece itself.
int rangeCheck(uint32_t addr, uint32_t n, bool write) {
    if (n == 0)
        return 0;
    uint64_t a = addr, end = (uint64_t)addr + n;
    if (end > ((uint64_t)1 << 32))
        return TGT_ERR_AGENT_MEM_ACCESS;
    const TGT_INFO *info = tgtInfoGet();
    if (!info || info->numRegions == 0 || !info->memRegion)
        return 0;
    while (a < end) {
        const TGT_MEM_REGION *hit = nullptr;
        for (uint32_t i = 0; i < info->numRegions && !hit; i++) {
            const TGT_MEM_REGION &r = info->memRegion[i];
            if (a >= r.baseAddr && a < (uint64_t)r.baseAddr + r.size)
                hit = &r;
        }
        if (!hit || (write && !(hit->attribute & ZDB_REGION_WRITE)))
            return TGT_ERR_AGENT_MEM_ACCESS;
        a = (uint64_t)hit->baseAddr + hit->size;
    }
    return 0;
}

// The pending word batch of tgtMemWriteManyInts.
struct Batch {
    uint32_t start = 0;
    std::vector<uint8_t> bytes;
} batch;

// A batch goes out in pieces like any write, so it is judged whole first:
// one that runs off the end writes none of its words. It is dropped
// either way; a relocator that saw the error does not send it again.
int batchSend() {
    if (batch.bytes.empty())
        return 0;
    uint32_t n = (uint32_t)batch.bytes.size();
    int rc = rangeCheck(batch.start, n, true);
    if (rc == 0)
        rc = cachedWrite(batch.start, batch.bytes.data(), n);
    batch.bytes.clear();
    return rc;
}

} // namespace

// Searches [start, end] (backwards when start > end) for the pattern;
// with match false for the first place where it is not.
int memScan(bool match, uint32_t start, uint32_t end, const uint8_t *pat, uint32_t plen,
            uint32_t &found) {
    if (!pat || plen == 0)
        return TGT_ERR_EINVAL;
    std::lock_guard<std::recursive_mutex> g(agentLock());
    Agent *a = agent();
    if (!a)
        return TGT_ERR_NOT_ATTACHED;
    bool down = start > end;
    // The range is [start, end) upwards, (end, start] downwards, as the
    // agent searches; the agent does it when no host copy is involved.
    uint32_t lo = down ? end + 1 : start, hi = down ? start : (end ? end - 1 : 0);
    if (!down && end <= start)
        return ZPX_ERR_AGENT_PATTERN_NOT_FOUND;
    if (!cachedOverlap(lo, hi - lo + 1)) {
        int rc = a->memScan(match, start, end, pat, plen, found);
        if (rc != TGT_ERR_AGENT_UNSUPPORTED)
            return rc;
    }
    if ((uint64_t)hi - lo + 1 < plen)
        return ZPX_ERR_AGENT_PATTERN_NOT_FOUND;
    const uint32_t piece = 64 * 1024;
    uint64_t span = (uint64_t)hi - lo + 1;
    // Read in windows that overlap by plen-1 bytes.
    std::vector<uint8_t> w;
    auto test = [&](uint64_t, const uint8_t *p) { return (memcmp(p, pat, plen) == 0) == match; };
    if (!down) {
        for (uint64_t base = 0; base + plen <= span;) {
            uint32_t k = (uint32_t)std::min<uint64_t>(span - base, piece + plen - 1);
            w.resize(k);
            int rc = cachedRead(lo + (uint32_t)base, w.data(), k);
            if (rc)
                return rc;
            for (uint32_t i = 0; i + plen <= k; i++)
                if (test(base + i, &w[i])) {
                    found = lo + (uint32_t)(base + i);
                    return 0;
                }
            base += piece;
        }
    } else {
        for (uint64_t top = span; top >= plen;) {
            uint32_t k = (uint32_t)std::min<uint64_t>(top, piece + plen - 1);
            uint64_t from = top - k;
            w.resize(k);
            int rc = cachedRead(lo + (uint32_t)from, w.data(), k);
            if (rc)
                return rc;
            for (int64_t i = (int64_t)k - plen; i >= 0; i--)
                if (test(from + i, &w[i])) {
                    found = lo + (uint32_t)(from + i);
                    return 0;
                }
            if (top < piece + plen)
                break;
            top -= piece;
        }
    }
    return ZPX_ERR_AGENT_PATTERN_NOT_FOUND;
}

void cacheReset() {
    std::lock_guard<std::recursive_mutex> g(agentLock());
    areas.clear();
    cachedBytes = 0;
    batch.bytes.clear();
}

} // namespace tgt

using namespace tgt;

#define AGENT_LOCK std::lock_guard<std::recursive_mutex> agentGuard(agentLock())

extern "C" {

int tgtMemRead(TGT_ADDR_T src, void *buf, uint32_t n) {
    if (!buf && n)
        return fail(TGT_ERR_EINVAL);
    AGENT_LOCK;
    int rc = cachedRead(src, (uint8_t *)buf, n);
    return rc ? fail(rc) : 0;
}

int tgtMemWrite(const void *buf, TGT_ADDR_T dst, uint32_t n) {
    if (!buf && n)
        return fail(TGT_ERR_EINVAL);
    AGENT_LOCK;
    int rc = rangeCheck(dst, n, true);
    if (rc == 0)
        rc = cachedWrite(dst, (const uint8_t *)buf, n);
    return rc ? fail(rc) : 0;
}

int tgtMemWidthRead(TGT_ADDR_T src, void *buf, uint32_t n, int width) {
    if (width == 0)
        return tgtMemRead(src, buf, n);
    if ((width != 1 && width != 2 && width != 4) || n % width || (!buf && n))
        return fail(TGT_ERR_EINVAL);
    AGENT_LOCK;
    int rc = rawRead(src, (uint8_t *)buf, n, width);
    return rc ? fail(rc) : 0;
}

int tgtMemWidthWrite(const void *buf, TGT_ADDR_T dst, uint32_t n, int width) {
    if (width == 0)
        return tgtMemWrite(buf, dst, n);
    if ((width != 1 && width != 2 && width != 4) || n % width || (!buf && n))
        return fail(TGT_ERR_EINVAL);
    AGENT_LOCK;
    if (int rc = rangeCheck(dst, n, true))
        return fail(rc);
    // Keep any cached copy coherent with what the device now holds.
    areaCut(dst, n, false);
    int rc = rawWrite(dst, (const uint8_t *)buf, n, width);
    return rc ? fail(rc) : 0;
}

int tgtMemWriteInt(TGT_ADDR_T addr, uint32_t value) {
    uint32_t v = hostToTgt32(value);
    return tgtMemWrite(&v, addr, 4);
}
int tgtMemWriteShort(TGT_ADDR_T addr, uint16_t value) {
    uint16_t v = hostToTgt16(value);
    return tgtMemWrite(&v, addr, 2);
}
int tgtMemWriteByte(TGT_ADDR_T addr, uint8_t value) { return tgtMemWrite(&value, addr, 1); }

int tgtMemReadInt(TGT_ADDR_T addr, uint32_t *pValue) {
    uint32_t v;
    if (!pValue)
        return fail(TGT_ERR_EINVAL);
    if (tgtMemRead(addr, &v, 4))
        return -1;
    *pValue = tgtToHost32(v);
    return 0;
}

int tgtMemWriteCheck(TGT_ADDR_T addr, uint32_t n) {
    AGENT_LOCK;
    int rc = rangeCheck(addr, n, true);
    return rc ? fail(rc) : 0;
}

int tgtMemWriteManyInts(TGT_ADDR_T addr, uint32_t value) {
    AGENT_LOCK;
    int rc;
    if (addr == (TGT_ADDR_T)-1) {
        rc = batchSend();
        return rc ? fail(rc) : 0;
    }
    if (!batch.bytes.empty() &&
        (addr != batch.start + batch.bytes.size() || batch.bytes.size() >= 256 * 4)) {
        if ((rc = batchSend()))
            return fail(rc);
    }
    if (batch.bytes.empty())
        batch.start = addr;
    uint32_t v = hostToTgt32(value);
    const uint8_t *p = (const uint8_t *)&v;
    batch.bytes.insert(batch.bytes.end(), p, p + 4);
    return 0;
}

int tgtMemSet(TGT_ADDR_T addr, uint32_t count, uint32_t value) {
    AGENT_LOCK;
    Agent *a = agent();
    if (!a)
        return fail(TGT_ERR_NOT_ATTACHED);
    if (int rc = rangeCheck(addr, count, true))
        return fail(rc);
    // Cached areas are filled through the cache; the rest by the agent.
    if (!cachedOverlap(addr, count)) {
        int rc = a->memFill(addr, count, (uint8_t)value);
        if (rc == 0)
            return 0;
        if (rc != TGT_ERR_AGENT_UNSUPPORTED)
            return fail(rc);
    }
    std::vector<uint8_t> chunk(std::min<uint32_t>(count, 64 * 1024), (uint8_t)value);
    while (count) {
        uint32_t k = std::min<uint32_t>(count, (uint32_t)chunk.size());
        int rc = cachedWrite(addr, chunk.data(), k);
        if (rc)
            return fail(rc);
        addr += k, count -= k;
    }
    return 0;
}

int tgtMemMove(TGT_ADDR_T src, TGT_ADDR_T dst, uint32_t n) {
    AGENT_LOCK;
    Agent *a = agent();
    if (!a)
        return fail(TGT_ERR_NOT_ATTACHED);
    int bad = rangeCheck(src, n, false);
    if (bad == 0)
        bad = rangeCheck(dst, n, true);
    if (bad)
        return fail(bad);
    // The agent moves memory itself when no host copy is involved.
    if (!cachedOverlap(src, n) && !cachedOverlap(dst, n)) {
        int rc = a->memMove(src, dst, n);
        if (rc == 0)
            return 0;
        if (rc != TGT_ERR_AGENT_UNSUPPORTED)
            return fail(rc);
    }
    // Through the host: read the whole source first so overlaps are safe.
    const uint32_t piece = 64 * 1024;
    if (n <= piece || dst <= src || dst >= src + n) {
        std::vector<uint8_t> tmp(std::min(n, piece));
        uint32_t done = 0;
        if (dst > src && dst < src + n) {
            tmp.resize(n);
            int rc = cachedRead(src, tmp.data(), n);
            if (!rc)
                rc = cachedWrite(dst, tmp.data(), n);
            return rc ? fail(rc) : 0;
        }
        while (done < n) {
            uint32_t k = std::min(piece, n - done);
            int rc = cachedRead(src + done, tmp.data(), k);
            if (!rc)
                rc = cachedWrite(dst + done, tmp.data(), k);
            if (rc)
                return fail(rc);
            done += k;
        }
        return 0;
    }
    // Overlapping move upwards: copy from the end.
    std::vector<uint8_t> tmp(piece);
    uint32_t left = n;
    while (left) {
        uint32_t k = std::min(piece, left);
        left -= k;
        int rc = cachedRead(src + left, tmp.data(), k);
        if (!rc)
            rc = cachedWrite(dst + left, tmp.data(), k);
        if (rc)
            return fail(rc);
    }
    return 0;
}

int tgtChecksum(TGT_ADDR_T addr, uint32_t n, uint32_t *pSum) {
    if (!pSum)
        return fail(TGT_ERR_EINVAL);
    AGENT_LOCK;
    Agent *a = agent();
    if (!a)
        return fail(TGT_ERR_NOT_ATTACHED);
    if (!cachedOverlap(addr, n)) {
        uint32_t sum = 0;
        int rc = a->checksum(addr, n, sum);
        if (rc == 0) {
            *pSum = sum;
            return 0;
        }
        if (rc != TGT_ERR_AGENT_UNSUPPORTED)
            return fail(rc);
    }
    // Ones'-complement sum of 16-bit words taken most significant byte
    // first (an odd last byte is the high byte of a word), folded to 16 bits.
    uint64_t sum = 0;
    std::vector<uint8_t> tmp(std::min<uint32_t>(n, 64 * 1024) + 1);
    uint32_t done = 0;
    while (done < n) {
        uint32_t k = std::min<uint32_t>(n - done, 64 * 1024);
        int rc = cachedRead(addr + done, tmp.data(), k);
        if (rc)
            return fail(rc);
        for (uint32_t i = 0; i < k; i++)
            sum += ((done + i) & 1) ? tmp[i] : (uint32_t)tmp[i] << 8;
        done += k;
    }
    while (sum >> 16)
        sum = (sum & 0xffff) + (sum >> 16);
    *pSum = (uint32_t)(~sum & 0xffff);
    return 0;
}

int tgtCacheTextUpdate(TGT_ADDR_T addr, uint32_t n) {
    AGENT_LOCK;
    Agent *a = agent();
    if (!a)
        return fail(TGT_ERR_NOT_ATTACHED);
    int rc = a->cacheTextUpdate(addr, n);
    if (rc == TGT_ERR_AGENT_UNSUPPORTED)
        rc = 0;
    return rc ? fail(rc) : 0;
}

int tgtMemCacheSet(TGT_ADDR_T addr, uint32_t size, int mode, int flush) {
    if (mode < 0 || mode > 3)
        return fail(TGT_ERR_EINVAL);
    AGENT_LOCK;
    if (!agent())
        return fail(TGT_ERR_NOT_ATTACHED);
    if (flush) {
        // Send what is buffered for the area, keeping the areas as they are.
        for (auto &kv : areas) {
            Area &ar = kv.second;
            if ((uint64_t)ar.addr < (uint64_t)addr + size && (uint64_t)ar.addr + ar.size > addr) {
                int rc = areaFlush(ar);
                if (rc)
                    return fail(rc);
            }
        }
    }
    int rc = areaCut(addr, size, false);
    if (rc)
        return fail(rc);
    if (mode == TGT_CACHE_NONE || size == 0)
        return 0;
    if (cachedBytes + size > (uint64_t)tgtMemCacheMaxGet())
        return fail(TGT_ERR_NOT_ENOUGH_MEMORY);
    Area ar;
    ar.addr = addr;
    ar.size = size;
    ar.mode = mode;
    try {
        ar.bytes.assign(size, 0);
        ar.known.assign(size, 0);
        ar.dirty.assign(size, 0);
    } catch (...) {
        return fail(TGT_ERR_NOT_ENOUGH_MEMORY);
    }
    cachedBytes += size;
    areas.emplace(addr, std::move(ar));
    return 0;
}

int tgtMemProtect(TGT_ADDR_T addr, uint32_t size, int protect) {
    AGENT_LOCK;
    Agent *a = agent();
    if (!a)
        return fail(TGT_ERR_NOT_ATTACHED);
    int rc = a->memProtect(addr, size, protect);
    if (rc == TGT_ERR_AGENT_UNSUPPORTED)
        rc = 0;     // a target without write protection protects nothing
    return rc ? fail(rc) : 0;
}

int tgtMemAlignGet(void) {
    const TGT_CPU_DESC *d = cpuDesc();
    if (!d)
        return 4;
    switch (d->family) {
    case TGT_FAMILY_SPARC:
    case TGT_FAMILY_PPC:
    case TGT_FAMILY_MIPS:
    case TGT_FAMILY_HPPA:
        return 8;
    case TGT_FAMILY_I960:
        return 16;
    default:
        return 4;
    }
}

} // extern "C"
