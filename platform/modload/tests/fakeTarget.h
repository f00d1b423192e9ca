// An in-memory target for tests of the object-module library and its
// plug-ins: target memory with the host cache modes the loaders rely on, a
// memory pool, partitions, target information and direct calls. The test
// program defines the target-management calls itself (the plug-ins resolve
// them in the process), so no server or simulator is needed.
#pragma once

#include "targetctl.h"

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace fake {

struct Target {
    // Memory [base, base + mem.size()).
    TGT_ADDR_T base = 0x10000;
    std::vector<unsigned char> mem;
    // Pool the loads allocate from.
    TGT_ADDR_T poolBase = 0x100000, poolEnd = 0x800000;
    TGT_ADDR_T poolNext = 0x100000;
    std::map<TGT_ADDR_T, uint32_t> live;   // allocated blocks
    uint32_t failAllocAbove = 0;           // sizes above this fail (0: none)
    // Partitions: base, size, next free.
    struct Part {
        TGT_ADDR_T base;
        uint32_t size;
        TGT_ADDR_T next;
        std::set<TGT_ADDR_T> live;
    };
    std::vector<Part> parts;
    // Host cache areas.
    struct Area {
        TGT_ADDR_T addr;
        uint32_t size;
        int mode;
        std::vector<unsigned char> bytes;
    };
    std::vector<Area> areas;
    uint64_t bytesSent = 0;                // bytes that reached target memory
    TGT_ADDR_T failWriteAt = 0;            // a write touching it fails (0: none)
    bool cacheRefuses = false;             // no area fits the host cache
    // Target information.
    TGT_INFO info{};
    std::string family = "PowerPC";
    std::string segReloc = "ppcElfSegReloc", verify = "ppcElfModuleVerify",
                init = "ppcElfRelocInit";
    // Direct calls, in order; calls to failCall fail.
    std::vector<TGT_ADDR_T> calls;
    std::set<TGT_ADDR_T> failCalls;
    // Write-protection requests, in order.
    struct Protect {
        TGT_ADDR_T addr;
        uint32_t size;
        int on;
        bool operator==(const Protect &) const = default;
    };
    std::vector<Protect> protects;

    void reset(const std::string &cpu, bool bigEndian);
    unsigned char *at(TGT_ADDR_T a, uint32_t n);   // null when outside memory
    // Reads what the target itself holds (not the host cache).
    std::vector<unsigned char> raw(TGT_ADDR_T a, uint32_t n);
    uint32_t word(TGT_ADDR_T a);                    // in the target's order
    void putWord(TGT_ADDR_T a, uint32_t v);
    bool attached = true;
    // Called before every write that reaches the target or its cache.
    void (*onWrite)() = nullptr;
};

Target &target();

}  // namespace fake
