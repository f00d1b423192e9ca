// Singly linked lists and hash tables of caller-owned nodes. The caller's
// node starts with the link word; the library never allocates or frees
// nodes, and takes no lock (callers that share a table lock it).
#include "internal.h"

#include <cerrno>
#include <cstdlib>
#include <new>

// Keeps singly linked lists with a head and a tail, and hash tables that chain colliding nodes in
// buckets. Put, find and remove all choose the bucket through the table's key routine, so whatever
// that routine reads from a node must stay unchanged while the node is in the table. Both
// structures chain through the node's single link word, so a node can be in only one list or table
// at a time.
struct hash_tbl {
    int elements;
    HASH_CMP_RTN cmp;
    HASH_KEY_RTN key;
    void *keyArg;
    HASH_NODE **buckets;
};

namespace {

// The mask works because hashTblCreate makes the size a power of two: with 8 buckets the mask is
// 7, and a key of 13 lands in bucket 5.
unsigned bucketOf(HASH_ID tbl, HASH_NODE *node)
{
    // The mask keeps a careless key routine inside the table.
    return tbl->key(tbl->elements, node, tbl->keyArg) & unsigned(tbl->elements - 1);
}

}  // namespace

extern "C" {

SL_LIST *sllCreate(void)
{
    SL_LIST *list = static_cast<SL_LIST *>(calloc(1, sizeof(SL_LIST)));
    if (!list)
        errno = ENOMEM;
    return list;
}

STATUS sllDelete(SL_LIST *list)
{
    if (!list) {
        errno = EINVAL;
        return ERROR;
    }
    free(list);
    return OK;
}

void sllPutAtHead(SL_LIST *list, SL_NODE *node)
{
    node->next = list->head;
    list->head = node;
    // The first node is also the tail; with tail left null, a later sllPutAtTail would overwrite
    // head and lose the chain.
    if (!list->tail)
        list->tail = node;
}

void sllPutAtTail(SL_LIST *list, SL_NODE *node)
{
    node->next = nullptr;
    if (list->tail)
        list->tail->next = node;
    else
        list->head = node;
    list->tail = node;
}

SL_NODE *sllGet(SL_LIST *list)
{
    SL_NODE *node = list->head;
    if (node) {
        list->head = node->next;
        // Without this, the next sllPutAtTail would link onto the removed node and leave head
        // null.
        if (!list->head)
            list->tail = nullptr;
        node->next = nullptr;
    }
    return node;
}

int sllCount(SL_LIST *list)
{
    int n = 0;
    for (SL_NODE *p = list->head; p; p = p->next)
        n++;
    return n;
}

// Answers the node at which the routine returned false, or null after a full walk. The routine may
// unlink its own node but not the one after it, which is already held.
SL_NODE *sllEach(SL_LIST *list, BOOL (*routine)(SL_NODE *, void *), void *arg)
{
    for (SL_NODE *p = list->head; p;) {
        SL_NODE *next = p->next;   // the routine may take the node off
        if (!routine(p, arg))
            return p;
        p = next;
    }
    return nullptr;
}

HASH_ID hashTblCreate(int sizeLog2, HASH_CMP_RTN cmp, HASH_KEY_RTN key, void *keyArg)
{
    // Zero is valid and gives one bucket; the upper bound keeps the shift well inside an int.
    if (sizeLog2 < 0 || sizeLog2 > 24 || !cmp || !key) {
        errno = EINVAL;
        return nullptr;
    }
    HASH_ID tbl = new (std::nothrow) hash_tbl{1 << sizeLog2, cmp, key, keyArg, nullptr};
    if (tbl)
        tbl->buckets = static_cast<HASH_NODE **>(calloc(size_t(tbl->elements), sizeof(HASH_NODE *)));
    if (!tbl || !tbl->buckets) {
        delete tbl;
        errno = ENOMEM;
        return nullptr;
    }
    return tbl;
}

STATUS hashTblDelete(HASH_ID tbl)
{
    if (!tbl) {
        errno = EINVAL;
        return ERROR;
    }
    free(tbl->buckets);
    delete tbl;
    return OK;
}

// Equal keys are not looked for: the newer node goes in front, and hashTblFind meets it first
// until it is removed. Putting a node that already heads its bucket would link it to itself.
STATUS hashTblPut(HASH_ID tbl, HASH_NODE *node)
{
    if (!tbl || !node) {
        errno = EINVAL;
        return ERROR;
    }
    unsigned b = bucketOf(tbl, node);
    node->next = tbl->buckets[b];
    tbl->buckets[b] = node;
    return OK;
}

// Null means no match or a null argument, and errno is not set for either.
HASH_NODE *hashTblFind(HASH_ID tbl, HASH_NODE *match, void *keyCmpArg)
{
    if (!tbl || !match)
        return nullptr;
    for (HASH_NODE *p = tbl->buckets[bucketOf(tbl, match)]; p; p = p->next)
        if (tbl->cmp(match, p, keyCmpArg))
            return p;
    return nullptr;
}

STATUS hashTblRemove(HASH_ID tbl, HASH_NODE *node)
{
    if (!tbl || !node) {
        errno = EINVAL;
        return ERROR;
    }
    // Walking the links rather than the nodes lets the bucket head be unlinked like any other. The
    // node is matched by address, not by cmp.
    for (HASH_NODE **pp = &tbl->buckets[bucketOf(tbl, node)]; *pp; pp = &(*pp)->next) {
        if (*pp == node) {
            *pp = node->next;
            node->next = nullptr;
            return OK;
        }
    }
    errno = ENOENT;
    return ERROR;
}

HASH_NODE *hashTblEach(HASH_ID tbl, BOOL (*routine)(HASH_NODE *, void *), void *arg)
{
    if (!tbl || !routine)
        return nullptr;
    for (int b = 0; b < tbl->elements; b++) {
        for (HASH_NODE *p = tbl->buckets[b]; p;) {
            HASH_NODE *next = p->next;   // the routine may remove the node
            if (!routine(p, arg))
                return p;
            p = next;
        }
    }
    return nullptr;
}

}  // extern "C"
