// Private parts of libmodload shared by its source files.
#pragma once

#include "dorn.h"
#include "modload.h"
#include "targetctl.h"

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

// Everything a load in progress owns, so that a failed load (or an unload)
// gives back every byte of target memory it took.
struct LoadCtx {
    const char *image = nullptr;
    size_t size = 0;
    MODULE_ID module = nullptr;
    std::vector<TGT_ADDR_T> allocs;                       // from the main pool
    std::vector<std::pair<TGT_PART_ID, TGT_ADDR_T>> partAllocs;
    std::atomic<bool> *cancel = nullptr;                 // asynchronous loads
    std::atomic<uint32_t> *progress = nullptr;           // three words
};

// The load running on this thread (null when none).
LoadCtx *ldCurrent();
void ldCurrentSet(LoadCtx *ctx);

// Library-private part of a module record.
struct ModulePriv {
    std::vector<std::string> undefs;
    std::vector<TGT_ADDR_T> allocs;
    std::vector<std::pair<TGT_PART_ID, TGT_ADDR_T>> partAllocs;
    SYMTAB_ID symTbl = nullptr;
    uint32_t hostChecksum = 0;
    bool hasChecksum = false;
    bool textProtected = false;
};

ModulePriv *modPriv(MODULE_ID m);
// A record for a load about to start: it has its group, so that the
// loader can add its symbols, but no identifier, and no listing or lookup
// by identifier or name finds it until modulePublish gives it one (at the
// load's success; a failed load moduleDelete's it, group and all).
MODULE_ID moduleCreateLoading(const char *fileName, const char *format, int flags);
void modulePublish(MODULE_ID m);
// True when the record is one of ours (never reads a stale one).
bool moduleKnown(MODULE_ID m);
uint32_t ldChecksum(const unsigned char *bytes, size_t n, uint32_t sum);
// The 16-bit group numbers in use (0 is never handed out).
uint16_t moduleGroupNew();
