// Symbol lookup lists: chains of ZPX_SYMBOL records built from a walk over
// a symbol table of the module-loading library (all symbols matching a
// pattern, the symbols around an address, the symbols of a module), and the
// trimming and release of such chains. The walks are serialised.
#include "brokdInt.h"
#include "tsSymLk.h"

#include <modload.h>

#include <regex.h>

#include <cstdlib>
#include <cstring>

namespace {

// The state of the lookup in progress (one at a time, under tsSymMutex).
struct Walk {
    ZPX_SYMBOL **tail;
    uint32_t count;
    bool stopped;
    // Pattern lookup.
    regex_t *re;
    // Group lookup.
    uint16_t group;
    // Address window: lower, exact, upper slots (value 0: empty).
    TGT_ADDR_T address;
    TGT_ADDR_T slot[3];
    TGT_ADDR_T want;       // value appended by tsSymLkAddrAdd
    TGT_ADDR_T above;      // tsSymLkAddrNext: smallest value above this
    TGT_ADDR_T next;       // ... found (0: none)
};

// Appends one record at the tail; false (the walk stops) when memory runs out.
bool append(Walk *w, const char *name, TGT_ADDR_T value, SYM_TYPE type, uint16_t group)
{
    ZPX_SYMBOL *r = static_cast<ZPX_SYMBOL *>(calloc(1, sizeof(ZPX_SYMBOL)));
    if (r == nullptr) {
        *w->tail = nullptr;
        w->stopped = true;
        return false;
    }
    *w->tail = r;
    w->tail = &r->next;
    r->name = strdup(name);
    if (r->name == nullptr) {
        w->stopped = true;
        return false;
    }
    r->value = value;
    r->type = type;
    r->group = group;
    if (MODULE_ID m = moduleFindByGroup(group)) {
        r->moduleName = static_cast<char *>(calloc(1, 256));
        if (r->moduleName == nullptr) {
            w->stopped = true;
            return false;
        }
        snprintf(r->moduleName, 256, "%s", m->name);
    }
    w->count++;
    return true;
}

bool tableOk(SYMTAB_ID table)
{
    if (table == nullptr || table->magic != SYMTBL_MAGIC) {
        errno = ZPX_ERR_SYMTBL_INVALID_SYMTBL;
        errnoSet(ZPX_ERR_SYMTBL_INVALID_SYMTBL);
        return false;
    }
    return true;
}

bool lock()
{
    if (tsSymMutex == nullptr && tsSymLkInit() != 0)
        return false;
    return semTake(tsSymMutex, -1) == 0;
}

void unlock()
{
    semGive(tsSymMutex);
}

}  // namespace

extern "C" {

int tsSymTblList(char *name, TGT_ADDR_T value, SYM_TYPE type, void *arg, uint16_t group)
{
    Walk *w = static_cast<Walk *>(arg);
    if (w->re != nullptr && regexec(w->re, name, 0, nullptr, 0) != 0)
        return 1;
    return append(w, name, value, type, group) ? 1 : 0;
}

int tsSymTblModList(char *name, TGT_ADDR_T value, SYM_TYPE type, void *arg, uint16_t group)
{
    Walk *w = static_cast<Walk *>(arg);
    if (group != w->group)
        return 1;
    return append(w, name, value, type, group) ? 1 : 0;
}

int tsSymLkAddrFind(char *, TGT_ADDR_T value, SYM_TYPE, void *arg, uint16_t)
{
    Walk *w = static_cast<Walk *>(arg);
    if (value < w->address) {
        if (value > w->slot[0])
            w->slot[0] = value;
    } else if (value == w->address) {
        w->slot[1] = value;
    } else if (w->slot[2] == 0 || value < w->slot[2]) {
        w->slot[2] = value;
    }
    return 1;
}

int tsSymLkAddrNext(char *, TGT_ADDR_T value, SYM_TYPE, void *arg, uint16_t)
{
    Walk *w = static_cast<Walk *>(arg);
    if (value > w->above && (w->next == 0 || value < w->next))
        w->next = value;
    return 1;
}

int tsSymLkAddrAdd(char *name, TGT_ADDR_T value, SYM_TYPE type, void *arg, uint16_t group)
{
    Walk *w = static_cast<Walk *>(arg);
    if (value != w->want)
        return 1;
    return append(w, name, value, type, group) ? 1 : 0;
}

int tsSymLkInit(void)
{
    if (tsSymMutex != nullptr)
        return 0;
    tsSymMutex = semMCreate(0);
    return tsSymMutex != nullptr ? 0 : -1;
}

int tsSymLookup(SYMTAB_ID table, const char *pattern, ZPX_SYMBOL **pTail, uint32_t *pCount)
{
    if (!tableOk(table) || !lock())
        return -1;
    Walk w{};
    w.tail = pTail;
    regex_t re;
    if (pattern != nullptr && pattern[0] != '\0') {
        if (regcomp(&re, pattern, REG_EXTENDED | REG_NOSUB) != 0) {
            unlock();
            return 0;   // a pattern that does not compile lists nothing
        }
        w.re = &re;
    }
    symEach(table, tsSymTblList, &w);
    if (w.re != nullptr)
        regfree(&re);
    *pCount = w.count;
    unlock();
    return 0;
}

int tsSymLkAddr(SYMTAB_ID table, TGT_ADDR_T address, ZPX_SYMBOL **pTail, uint32_t *pCount)
{
    if (!tableOk(table) || !lock())
        return -1;
    Walk w{};
    w.tail = pTail;
    w.address = address;
    symEach(table, tsSymLkAddrFind, &w);
    for (int i = 0; i < 3 && !w.stopped; i++) {
        if (w.slot[i] == 0)
            continue;
        w.want = w.slot[i];
        symEach(table, tsSymLkAddrAdd, &w);
    }
    TGT_ADDR_T last = w.slot[2];
    while (last != 0 && w.count < 12 && !w.stopped) {
        w.above = last;
        w.next = 0;
        symEach(table, tsSymLkAddrNext, &w);
        if (w.next == 0)
            break;
        w.want = w.next;
        symEach(table, tsSymLkAddrAdd, &w);
        last = w.next;
    }
    *pCount = w.count;
    unlock();
    return 0;
}

int tsSymLkGrp(SYMTAB_ID table, uint32_t group, ZPX_SYMBOL **pTail, uint32_t *pCount)
{
    if (!tableOk(table) || !lock())
        return -1;
    Walk w{};
    w.tail = pTail;
    w.group = static_cast<uint16_t>(group);
    symEach(table, tsSymTblModList, &w);
    *pCount = w.count;
    unlock();
    return 0;
}

int tsSymListSift(uint32_t group, ZPX_SYMBOL **pHead)
{
    ZPX_SYMBOL **link = pHead;
    while (*link != nullptr) {
        ZPX_SYMBOL *r = *link;
        if (r->group == static_cast<uint16_t>(group)) {
            link = &r->next;
            continue;
        }
        *link = r->next;
        tsSymFree(r);
        free(r);
    }
    return 0;
}

int tsSymUndefAdd(ZPX_SYMBOL **pHead, MODULE_ID module)
{
    ZPX_SYMBOL **tail = pHead;
    while (*tail != nullptr)
        tail = &(*tail)->next;
    int n = moduleUndefSymCount(module);
    for (int i = 0; i < n; i++) {
        ZPX_SYMBOL *r = static_cast<ZPX_SYMBOL *>(calloc(1, sizeof(ZPX_SYMBOL)));
        if (r == nullptr || (r->name = strdup(moduleUndefSymGet(module, i))) == nullptr) {
            free(r);
            errno = ENOMEM;
            return -1;
        }
        *tail = r;
        tail = &r->next;
    }
    return 0;
}

void tsSymFree(ZPX_SYMBOL *record)
{
    if (record == nullptr)
        return;
    free(record->name);
    free(record->moduleName);
    record->name = nullptr;
    record->moduleName = nullptr;
}

void tsSymListFree(ZPX_SYMBOL **pHead)
{
    ZPX_SYMBOL *r = *pHead;
    while (r != nullptr) {
        ZPX_SYMBOL *n = r->next;
        tsSymFree(r);
        free(r);
        r = n;
    }
    *pHead = nullptr;
}

}  // extern "C"
