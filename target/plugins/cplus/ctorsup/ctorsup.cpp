// C++ support for loaded modules: runs a module's static constructors on
// the target right after its load and its static destructors right before
// its unload, as the load flags or the target's cplusXtorStrategy ask.
#include "dorn.h"
#include "modload.h"
#include "targetctl.h"

#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

// Runs C++ static constructors and destructors on the target by reading zero-terminated tables of
// 32-bit function addresses from its memory and calling each entry. The load step settles the
// strategy and byte order, finds the module's two tables among the symbols, records their
// addresses in the module and may call the constructors. The unload step depends on that: it uses
// the recorded destructor table and the strategy kept in a file-level variable. Failures are
// logged, and both steps still answer 0.
constexpr int BLOCK = 100;   // table entries read and called per block

int cplusXtorStrategy = 0;
bool swapIsNeeded = false;

// Looks at the first byte in memory of a 16-bit 1, which is 0 on a big-endian host and 1 on a
// little-endian one.
bool hostIsBigEndian()
{
    const uint16_t one = 1;
    return *reinterpret_cast<const unsigned char *>(&one) == 0;
}

// With unlike byte orders, a target word of 1 arrives as 0x01000000 and is swapped back to 1.
uint32_t fromTarget(uint32_t w)
{
    return swapIsNeeded ? __builtin_bswap32(w) : w;
}

// The load flags win over the target's variable, and the automatic flag wins if both are set. When
// the variable cannot be found, read or interpreted the answer is 0, which turns the whole
// mechanism off for this load.
int strategyGet(int flags, SYMTAB_ID symTbl)
{
    if (flags & LOAD_CPLUS_XTOR_AUTO)
        return 1;
    if (flags & LOAD_CPLUS_XTOR_MANUAL)
        return 0;
    TGT_ADDR_T addr;
    SYM_TYPE type;
    if (symFindByCName(symTbl, "cplusXtorStrategy", &addr, &type) != OK)
        return 0;
    uint32_t word;
    if (tgtMemRead(addr, &word, 4) != 0) {
        dornLogErr("Can't read ctor/dtor strategy in target memory\n");
        return 0;
    }
    const TGT_INFO *info = tgtInfoGet();
    if (info == nullptr) {
        dornLogErr("Can't get target info\n");
        return 0;
    }
    if (info->endian != TGT_ENDIAN_BIG && info->endian != TGT_ENDIAN_LITTLE) {
        dornLogWarn("Unknown target endianness\n");
        return 0;
    }
    // Must come before the conversion below, since fromTarget depends on it.
    if ((info->endian == TGT_ENDIAN_BIG) != hostIsBigEndian())
        swapIsNeeded = true;
    return static_cast<int>(fromTarget(word));
}

// Carries the group to match into findTables and the table addresses out; zero means not found
// yet.
struct Find {
    uint16_t group;
    TGT_ADDR_T ctors, dtors;
};

int findTables(char *name, TGT_ADDR_T value, SYM_TYPE, void *arg, uint16_t group)
{
    Find *f = static_cast<Find *>(arg);
    // Symbols of other modules may bear the same names, so only those of this module's group
    // count.
    if (group != f->group)
        return 1;
    // The first match is kept, whether the name has one leading underscore or two. The answer is 0
    // once both tables are known and 1 until then.
    if (f->ctors == 0 && (!strcmp(name, "__ctors") || !strcmp(name, "_ctors")))
        f->ctors = value;
    else if (f->dtors == 0 && (!strcmp(name, "__dtors") || !strcmp(name, "_dtors")))
        f->dtors = value;
    return (f->ctors != 0 && f->dtors != 0) ? 0 : 1;
}

// Calls with no arguments. The function's result is ignored; only whether the call itself
// succeeded counts.
bool call(TGT_ADDR_T entry)
{
    uint32_t result = 0;
    return tgtDirectCall(0, &result, entry, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0) == 0;
}

// Calls entries in table order up to the zero entry. With 150 constructors the first block
// supplies 100, and the second supplies 50 before its zero ends the run.
void constructorsCall(TGT_ADDR_T table)
{
    uint32_t block[BLOCK];
    for (TGT_ADDR_T at = table;; at += sizeof block) {
        if (tgtMemRead(at, block, sizeof block) != 0) {
            dornLogErr("Can't read constructors addresses in target memory\n");
            return;
        }
        for (int i = 0; i < BLOCK; i++) {
            uint32_t entry = fromTarget(block[i]);
            if (entry == 0)
                return;
            if (!call(entry)) {
                dornLogErr("Can't call constructor on target\n");
                break;   // the rest of this block is skipped
            }
        }
    }
}

// Destructors run from the last entry to the first, but the end is known only once the zero is
// found. The table is therefore read completely before anything is called. With 150 entries the
// blocks count 100 and 50, and the calls go from 149 to 100, then 99 to 0.
void destructorsCall(TGT_ADDR_T table)
{
    struct Block {
        uint32_t entry[BLOCK];
        int count;
    };
    std::vector<Block *> blocks;
    bool complete = false, ok = true;
    for (TGT_ADDR_T at = table; ok && !complete; at += BLOCK * 4) {
        Block *b = static_cast<Block *>(malloc(sizeof(Block)));
        if (b == nullptr) {
            dornLogErr("Not enough memory to store destructor addresses\n");
            ok = false;
            break;
        }
        blocks.push_back(b);
        if (tgtMemRead(at, b->entry, sizeof b->entry) != 0) {
            dornLogErr("Can't read destructor address in target memory\n");
            // An incomplete list is not run at all; the blocks collected so far are still freed at
            // the end.
            ok = false;
            break;
        }
        b->count = BLOCK;
        for (int i = 0; i < BLOCK; i++) {
            b->entry[i] = fromTarget(b->entry[i]);
            if (b->entry[i] == 0) {
                // The zero itself is not counted. A table of exactly 100 entries ends in a second
                // block with count 0, for which the call loop does nothing.
                b->count = i;
                complete = true;
                break;
            }
        }
    }
    if (ok) {
        // Later blocks hold later entries, so going backwards through both blocks and entries
        // keeps the reverse order across block boundaries.
        for (auto it = blocks.rbegin(); it != blocks.rend(); ++it) {
            Block *b = *it;
            for (int i = b->count - 1; i >= 0; i--) {
                if (!call(b->entry[i])) {
                    dornLogErr("Can't call destructor on target\n");
                    break;   // the rest of this block; earlier blocks still run
                }
            }
        }
    }
    for (Block *b : blocks)
        free(b);
}

}  // namespace

extern "C" {

int cplusLoadFixup(MODULE_ID module, int loadFlags, SYMTAB_ID symTbl)
{
    if (module == nullptr)
        return 0;
    // Cleared first, so that a module loaded with strategy 0 has no tables for unload to act on.
    module->ctors = 0;
    module->dtors = 0;
    cplusXtorStrategy = strategyGet(loadFlags, symTbl);
    if (cplusXtorStrategy == 0)
        return 0;
    // The tables are read in the target's byte order whatever decided the
    // strategy: a strategy forced by the load flags reads no target word,
    // yet the table entries still need converting.
    const TGT_INFO *info = tgtInfoGet();
    if (info != nullptr && (info->endian == TGT_ENDIAN_BIG || info->endian == TGT_ENDIAN_LITTLE) &&
        (info->endian == TGT_ENDIAN_BIG) != hostIsBigEndian())
        swapIsNeeded = true;
    Find f{module->group, 0, 0};
    symEach(symTbl, findTables, &f);
    module->ctors = f.ctors;
    module->dtors = f.dtors;
    // Only strategy 1 calls anything here; another nonzero value still records the tables in the
    // module.
    if (module->ctors != 0 && cplusXtorStrategy == 1)
        constructorsCall(module->ctors);
    return 0;
}

int cplusUnloadFixup(MODULE_ID module)
{
    // Does nothing for a null module or one with no destructor table recorded.
    if (cplusXtorStrategy == 1 && module != nullptr && module->dtors != 0)
        destructorsCall(module->dtors);
    return 0;
}

}  // extern "C"
