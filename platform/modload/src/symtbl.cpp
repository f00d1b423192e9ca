// Target symbol tables: symbols by name (newest first), by value (nearest
// at or below) and in the order they were added (for walks).
#include "modload.h"
#include "modloadPriv.h"

#include <cstdlib>
#include <cstring>
#include <list>
#include <map>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

namespace {

// Stores symbols in tables that index the same SYMBOL objects three ways: by name, by value and by
// age. Public functions check the table through privOf, take its lock and leave the work to the
// helpers here, which expect that lock to be held when they touch the indexes. addNode and
// unlinkNode change all three indexes and symCount together, so they must stay in step. A symbol
// belongs to its table once added; before that, whoever allocated it must add it or free it.
struct SymNode;

// The recursive lock lets a symEach routine call back into the same table on its own thread.
struct TablePriv {
    std::recursive_mutex lock;
    std::list<SYMBOL *> order;                                   // oldest first
    std::unordered_map<std::string, std::vector<SYMBOL *>> byName; // newest last
    std::multimap<TGT_ADDR_T, SYMBOL *> byValue;
};

// Remembers where a symbol sits so that unlinkNode need not search the list or the multimap.
// Iterators of both survive changes to other elements, but these two mean something only while
// inTable is true. The name index has none, because vector iterators shift when elements are added
// or erased.
struct SymNode {
    std::list<SYMBOL *>::iterator orderIt;
    std::multimap<TGT_ADDR_T, SYMBOL *>::iterator valueIt;
    bool inTable = false;
};

// Sets the error itself, so callers just return when they get null.
TablePriv *privOf(SYMTAB_ID tbl)
{
    if (tbl == nullptr || tbl->magic != SYMTBL_MAGIC) {
        errnoSet(ZPX_ERR_SYMTBL_INVALID_SYMTBL);
        return nullptr;
    }
    return static_cast<TablePriv *>(tbl->priv);
}

// Builds a symbol with its own copy of the name, linked into no table yet. Empty names and names
// of MAX_SYS_SYM_LEN characters or more are refused.
SYMBOL *newNode(const char *name, TGT_ADDR_T value, SYM_TYPE type, uint16_t group)
{
    if (name == nullptr || name[0] == '\0') {
        errnoSet(MODLOAD_ERR_INVALID_ARGUMENT);
        return nullptr;
    }
    if (strlen(name) >= MAX_SYS_SYM_LEN) {
        errnoSet(ZPX_ERR_SYMTBL_SYMBOL_NAME_TOO_LONG);
        return nullptr;
    }
    SYMBOL *s = static_cast<SYMBOL *>(calloc(1, sizeof(SYMBOL)));
    char *copy = strdup(name);
    SymNode *n = new (std::nothrow) SymNode;
    // Any of the three allocations may have failed, so whatever was obtained is released.
    if (s == nullptr || copy == nullptr || n == nullptr) {
        free(s);
        free(copy);
        delete n;
        errnoSet(MODLOAD_ERR_NO_MEMORY);
        return nullptr;
    }
    s->name = copy;
    s->value = value;
    s->type = type;
    s->group = group;
    s->priv = n;
    return s;
}

// The symbol must already be out of the indexes, or the whole table on its way out, since they
// hold bare pointers to it.
void freeNode(SYMBOL *s)
{
    delete static_cast<SymNode *>(s->priv);
    free(s->name);
    free(s);
}

// On a name clash the symbol still belongs to the caller: symAdd frees it, while symTblAdd leaves
// it for symFree.
int addNode(SYMTAB_ID tbl, TablePriv *p, SYMBOL *s)
{
    SymNode *n = static_cast<SymNode *>(s->priv);
    auto &same = p->byName[s->name];
    // Without sameNameOk a second symbol of the same name is refused whatever its type.
    if (!tbl->sameNameOk && !same.empty()) {
        errnoSet(ZPX_ERR_SYMTBL_NAME_CLASH);
        if (same.empty())
            p->byName.erase(s->name);
        return ERROR;
    }
    same.push_back(s);
    n->orderIt = p->order.insert(p->order.end(), s);
    n->valueIt = p->byValue.emplace(s->value, s);
    n->inTable = true;
    tbl->symCount++;
    return OK;
}

// The symbol must be in this table, and its name must still be readable because it is the key for
// the lookup. Nothing is freed here.
void unlinkNode(SYMTAB_ID tbl, TablePriv *p, SYMBOL *s)
{
    SymNode *n = static_cast<SymNode *>(s->priv);
    auto it = p->byName.find(s->name);
    if (it != p->byName.end()) {
        auto &v = it->second;
        for (auto vi = v.begin(); vi != v.end(); ++vi)
            if (*vi == s) {
                // Erasing in place keeps the others in age order, which findName relies on.
                v.erase(vi);
                break;
            }
        if (v.empty())
            p->byName.erase(it);
    }
    p->order.erase(n->orderIt);
    p->byValue.erase(n->valueIt);
    n->inTable = false;
    tbl->symCount--;
}

// Newest symbol of the name whose type matches; nullptr when none.
SYMBOL *findName(TablePriv *p, const char *name, SYM_TYPE wanted, SYM_TYPE mask)
{
    if (name == nullptr)
        return nullptr;
    auto it = p->byName.find(name);
    if (it == p->byName.end())
        return nullptr;
    // Only bits set in mask are compared: wanted 4 with mask 4 accepts type 5 but not type 1. A
    // mask of 0 reduces both sides to 0 and accepts any type.
    for (auto vi = it->second.rbegin(); vi != it->second.rend(); ++vi)
        if (((*vi)->type & mask) == (wanted & mask))
            return *vi;
    return nullptr;
}

// Turns a lookup result into return values; null output pointers are skipped. The name handed out
// is a fresh strdup copy that the caller must free. Callers keep the table locked meanwhile,
// because the symbol is read here.
int answer(SYMBOL *s, char **pName, TGT_ADDR_T *pValue, SYM_TYPE *pType)
{
    if (s == nullptr) {
        errnoSet(ZPX_ERR_SYMTBL_SYMBOL_NOT_FOUND);
        return ERROR;
    }
    if (pName != nullptr) {
        *pName = strdup(s->name);
        if (*pName == nullptr) {
            errnoSet(MODLOAD_ERR_NO_MEMORY);
            return ERROR;
        }
    }
    if (pValue != nullptr)
        *pValue = s->value;
    if (pType != nullptr)
        *pType = s->type;
    return OK;
}

// With symbols at 0x100 and 0x200, a search for 0x1ff steps back from 0x200 to 0x100, and one for
// 0x200 finds 0x200 itself. Symbols of other types are passed over on the way down, and a value
// below the lowest symbol gives null.
SYMBOL *nearestBelow(TablePriv *p, TGT_ADDR_T value, SYM_TYPE wanted, SYM_TYPE mask)
{
    auto it = p->byValue.upper_bound(value);
    while (it != p->byValue.begin()) {
        --it;
        if ((it->second->type & mask) == (wanted & mask)) {
            // Among symbols sharing the address, answer the newest.
            TGT_ADDR_T v = it->first;
            SYMBOL *best = it->second;
            auto lo = p->byValue.lower_bound(v);
            // Equal keys in a multimap keep their insertion order, so the last match is the
            // newest.
            for (auto j = lo; j != p->byValue.end() && j->first == v; ++j)
                if ((j->second->type & mask) == (wanted & mask))
                    best = j->second;
            return best;
        }
    }
    return nullptr;
}

// 0 means that C names have no prefix.
char leadingChar = 0;
SYMTAB_ID mainTbl = nullptr;
std::mutex mainTblLock;

}  // namespace

extern "C" {

SYMTAB_ID symTblCreate(int hashSizeLog2, int sameNameOk)
{
    (void)hashSizeLog2;   // the name index grows as needed
    SYMTBL *t = static_cast<SYMTBL *>(calloc(1, sizeof(SYMTBL)));
    TablePriv *p = new (std::nothrow) TablePriv;
    if (t == nullptr || p == nullptr) {
        free(t);
        delete p;
        errnoSet(MODLOAD_ERR_NO_MEMORY);
        return nullptr;
    }
    t->magic = SYMTBL_MAGIC;
    t->nameHashId = &p->byName;
    t->sameNameOk = sameNameOk ? 1 : 0;
    t->priv = p;
    return t;
}

int symTblDelete(SYMTAB_ID tbl, int force)
{
    TablePriv *p = privOf(tbl);
    if (p == nullptr)
        return ERROR;
    {
        // The inner block ends the guard before delete p destroys the mutex it holds.
        std::lock_guard<std::recursive_mutex> g(p->lock);
        if (tbl->symCount != 0 && !force) {
            errnoSet(ZPX_ERR_SYMTBL_TABLE_NOT_EMPTY);
            return ERROR;
        }
        for (SYMBOL *s : p->order)
            freeNode(s);
        p->order.clear();
    }
    tbl->magic = 0;
    delete p;
    free(tbl);
    return OK;
}

// First half of a two-step add: the result goes to symTblAdd, or to symFree if it is not wanted.
SYMBOL_ID symAlloc(SYMTAB_ID tbl, const char *name, TGT_ADDR_T value, SYM_TYPE type,
                   uint16_t group)
{
    if (privOf(tbl) == nullptr)
        return nullptr;
    return newNode(name, value, type, group);
}

int symTblAdd(SYMTAB_ID tbl, SYMBOL_ID sym)
{
    TablePriv *p = privOf(tbl);
    if (p == nullptr)
        return ERROR;
    // Adding a linked symbol again would overwrite its saved iterators and leave an entry that
    // could no longer be unlinked.
    if (sym == nullptr || static_cast<SymNode *>(sym->priv)->inTable) {
        errnoSet(MODLOAD_ERR_INVALID_ARGUMENT);
        return ERROR;
    }
    std::lock_guard<std::recursive_mutex> g(p->lock);
    return addNode(tbl, p, sym);
}

// Only for symbols that are in no table; one that was added leaves through symRemove,
// symRemoveGroup or symTblDelete.
int symFree(SYMTAB_ID tbl, SYMBOL_ID sym)
{
    (void)tbl;
    if (sym == nullptr || static_cast<SymNode *>(sym->priv)->inTable) {
        errnoSet(MODLOAD_ERR_INVALID_ARGUMENT);
        return ERROR;
    }
    freeNode(sym);
    return OK;
}

int symAdd(SYMTAB_ID tbl, const char *name, TGT_ADDR_T value, SYM_TYPE type, uint16_t group)
{
    TablePriv *p = privOf(tbl);
    if (p == nullptr)
        return ERROR;
    SYMBOL *s = newNode(name, value, type, group);
    if (s == nullptr)
        return ERROR;
    std::lock_guard<std::recursive_mutex> g(p->lock);
    if (addNode(tbl, p, s) != OK) {
        freeNode(s);
        return ERROR;
    }
    return OK;
}

// Removes just the newest match, so an older symbol of the same name and type becomes the one that
// lookups find.
int symRemove(SYMTAB_ID tbl, const char *name, SYM_TYPE type)
{
    TablePriv *p = privOf(tbl);
    if (p == nullptr)
        return ERROR;
    std::lock_guard<std::recursive_mutex> g(p->lock);
    SYMBOL *s = findName(p, name, type, 0xff);
    if (s == nullptr) {
        errnoSet(ZPX_ERR_SYMTBL_SYMBOL_NOT_FOUND);
        return ERROR;
    }
    unlinkNode(tbl, p, s);
    freeNode(s);
    return OK;
}

int symRemoveGroup(SYMTAB_ID tbl, uint16_t group)
{
    TablePriv *p = privOf(tbl);
    if (p == nullptr)
        return ERROR;
    std::lock_guard<std::recursive_mutex> g(p->lock);
    // Matches are collected first because unlinkNode erases list nodes, which would break the walk
    // over order.
    std::vector<SYMBOL *> gone;
    for (SYMBOL *s : p->order)
        if (s->group == group)
            gone.push_back(s);
    for (SYMBOL *s : gone) {
        unlinkNode(tbl, p, s);
        freeNode(s);
    }
    // Having no symbol in the group is a success that returns 0; ERROR is kept for a bad table.
    return static_cast<int>(gone.size());
}

// Walks from oldest to newest until the routine returns 0, and gives back the symbol it stopped
// at, or null if it never did. The routine runs under the table lock and must not remove the
// symbol it is being shown.
SYMBOL_ID symEach(SYMTAB_ID tbl, SYM_EACH_RTN routine, void *arg)
{
    TablePriv *p = privOf(tbl);
    if (p == nullptr || routine == nullptr)
        return nullptr;
    std::lock_guard<std::recursive_mutex> g(p->lock);
    for (SYMBOL *s : p->order)
        if (routine(s->name, s->value, s->type, arg, s->group) == 0)
            return s;
    return nullptr;
}

int symFindByNameAndType(SYMTAB_ID tbl, const char *name, TGT_ADDR_T *pValue,
                         SYM_TYPE *pType, SYM_TYPE wanted, SYM_TYPE mask)
{
    TablePriv *p = privOf(tbl);
    if (p == nullptr)
        return ERROR;
    std::lock_guard<std::recursive_mutex> g(p->lock);
    return answer(findName(p, name, wanted, mask), nullptr, pValue, pType);
}

int symFindByName(SYMTAB_ID tbl, const char *name, TGT_ADDR_T *pValue, SYM_TYPE *pType)
{
    return symFindByNameAndType(tbl, name, pValue, pType, 0, 0);
}

// With '_' as the leading character, "main" is looked up as "_main" first and as "main" only if
// that fails.
int symFindByCName(SYMTAB_ID tbl, const char *name, TGT_ADDR_T *pValue, SYM_TYPE *pType)
{
    if (leadingChar != 0 && name != nullptr) {
        std::string lead(1, leadingChar);
        lead += name;
        if (symFindByName(tbl, lead.c_str(), pValue, pType) == OK)
            return OK;
    }
    return symFindByName(tbl, name, pValue, pType);
}

int symFindByValue(SYMTAB_ID tbl, TGT_ADDR_T value, char **pName, TGT_ADDR_T *pValue,
                   SYM_TYPE *pType)
{
    TablePriv *p = privOf(tbl);
    if (p == nullptr)
        return ERROR;
    std::lock_guard<std::recursive_mutex> g(p->lock);
    SYMBOL *s = nearestBelow(p, value, 0, 0);
    // Unlike symByValueFind, this accepts only a symbol exactly at the address; a lower neighbour
    // counts as not found.
    if (s != nullptr && s->value != value)
        s = nullptr;
    return answer(s, pName, pValue, pType);
}

int symByValueAndTypeFind(SYMTAB_ID tbl, TGT_ADDR_T value, char **pName, TGT_ADDR_T *pValue,
                          SYM_TYPE *pType, SYM_TYPE wanted, SYM_TYPE mask)
{
    TablePriv *p = privOf(tbl);
    if (p == nullptr)
        return ERROR;
    std::lock_guard<std::recursive_mutex> g(p->lock);
    return answer(nearestBelow(p, value, wanted, mask), pName, pValue, pType);
}

int symByValueFind(SYMTAB_ID tbl, TGT_ADDR_T value, char **pName, TGT_ADDR_T *pValue,
                   SYM_TYPE *pType)
{
    return symByValueAndTypeFind(tbl, value, pName, pValue, pType, 0, 0);
}

SYMTAB_ID loadSymTblGet(void)
{
    std::lock_guard<std::mutex> g(mainTblLock);
    // Created on first use, with duplicate names allowed. If creation fails the pointer stays null
    // and the next call tries again.
    if (mainTbl == nullptr)
        mainTbl = symTblCreate(12, 1);
    return mainTbl;
}

void loadLeadingCharSet(char c)
{
    leadingChar = c;
}

}  // extern "C"
