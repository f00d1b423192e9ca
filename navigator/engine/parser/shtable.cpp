/*
 * Chains element pointers in buckets chosen by masking the owner's hash with size - 1, so the
 * bucket count has to be a power of two. An insert searches the chain for an equal element, then
 * links at the tail. Searches and iteration share one cursor per bucket: a seek, insert or removal
 * in the bucket an iterator stands in moves or clears that iterator's place. Status codes are 0
 * done, 1 null argument, 2 already present and 3 not found.
 */
#include "shtable.h"

#include <cstddef>

static const unsigned short alpha_values[13] = {7092, 5393, 1741, 4217, 8537, 3043, 5931,
                                                9660, 5143, 1161, 3498, 1563, 4308};

// The values are summed, so the order of the letters does not count: "ab" and "ba" both give 7092
// + 5393 = 12485, bucket 197 of 256. Characters below 'a' wrap through unsigned short before the
// remainder: 'A' is -32, then 65504, then index 10.
unsigned SAlphaHash(const char *key, unsigned size)
{
    unsigned h = 0;
    for (const signed char *p = reinterpret_cast<const signed char *>(key); *p; ++p)
        h += alpha_values[static_cast<unsigned short>(*p - 97) % 13];
    return h & (size - 1);
}

// Here the order counts: "ab" gives (97 << 1) ^ 98 = 160, bucket 32 of 64, and "ba" gives 165,
// bucket 37.
unsigned Sdefault_hash(const char *key, int size)
{
    unsigned h = 0;
    for (const signed char *p = reinterpret_cast<const signed char *>(key); *p; ++p)
        h = (h << 1) ^ static_cast<unsigned>(*p);
    return h & unsigned(size - 1);
}

SHtable::SHtable(Compare compare, int size, Hash hash, Visit visit)
    : buckets_(new SBucket[size]()), size_(size), compare_(compare), hash_(hash), visit_(visit)
{
}

SHtable::~SHtable()
{
    cleanup();
    delete[] buckets_;
}

void SHtable::cleanup()
{
    auto empty = [this](int i) {
        for (SNode *n = buckets_[i].head; n;) {
            SNode *next = n->next;
            n->linked = false;
            n->next = nullptr;
            if (!n->kept)
                delete n;
            n = next;
        }
        buckets_[i] = SBucket{};
    };
    // A bucket listed twice is found empty at its second visit. Once the list is as long as the
    // table, walking every bucket costs no more.
    if (filled_.size() < std::size_t(size_)) {
        for (int i : filled_)
            empty(i);
    } else {
        for (int i = 0; i < size_; ++i)
            empty(i);
    }
    filled_.clear();
    entries_ = 0;
}

// Doubling keeps the count a power of two. Nodes are relinked, not copied, so pointers to them
// stay good, but the bucket array is replaced: an iteration has to start again with first() after
// an insert that grows the table.
void SHtable::grow()
{
    int old_size = size_;
    SBucket *old = buckets_;
    size_ = old_size * 2;
    buckets_ = new SBucket[size_]();
    filled_.clear();
    // Bucket by bucket, each chain in its order: elements of one name keep
    // the order they were entered in.
    for (int i = 0; i < old_size; ++i)
        for (SNode *n = old[i].head; n;) {
            SNode *next = n->next;
            unsigned b = hash_(n->element, unsigned(size_)) & unsigned(size_ - 1);
            SBucket *bk = &buckets_[b];
            n->next = nullptr;
            if (!bk->head) {
                bk->head = bk->tail = n;
                filled_.push_back(int(b));
            } else {
                bk->tail->next = n;
                bk->tail = n;
            }
            n = next;
        }
    delete[] old;
}

int SHtable::preinsert(void *element, int *bucket)
{
    if (!element)
        return 1;
    unsigned b = hash_(element, unsigned(size_)) & unsigned(size_ - 1);
    if (find_existing(element, b))
        return 2;
    *bucket = int(b);
    return 0;
}

int SHtable::find_existing(void *element, unsigned bucket)
{
    SBucket *bk = &buckets_[bucket];
    for (bk->cursor = bk->head; bk->cursor; bk->cursor = bk->cursor->next)
        if (compare_(bk->cursor->element, element) == 0)
            return 2;
    return 0;
}

void SHtable::append(int b, SNode *node)
{
    SBucket *bk = &buckets_[b];
    node->next = nullptr;
    node->linked = true;
    if (!bk->head) {
        bk->head = bk->tail = node;
        filled_.push_back(b);
    } else {
        bk->tail->next = node;
        bk->tail = node;
    }
    // With 16 buckets, the 33rd element brings the growth to 32.
    if (++entries_ > 2 * size_ && growing_)
        grow();
}

int SHtable::insert(void *element)
{
    int b = 0;
    int r = preinsert(element, &b);
    if (r)
        return r;
    append(b, new SNode(element));
    return 0;
}

// A null element makes the record its own node, and compare and hash then receive the node's
// address. Only a return of 0 hands the node to the table; on 2 it stays unlinked and the
// caller's.
int SHtable::insert(SNode *node)
{
    if (!node)
        return 1;
    if (!node->element)
        node->element = node;
    int b = 0;
    int r = preinsert(node->element, &b);
    if (r)
        return r;
    append(b, node);
    return 0;
}

// No search for an equal element is made: the new one goes behind it in the chain, so seek and
// remove meet the earlier one first.
int SHtable::dup_insert(void *element)
{
    if (!element)
        return 1;
    unsigned b = hash_(element, unsigned(size_)) & unsigned(size_ - 1);
    append(int(b), new SNode(element));
    return 0;
}

int SHtable::remove(void *element)
{
    if (!element)
        return 1;
    unsigned b = hash_(element, unsigned(size_)) & unsigned(size_ - 1);
    SBucket *bk = &buckets_[b];
    SNode *prev = nullptr;
    for (SNode *n = bk->head; n; prev = n, n = n->next) {
        if (compare_(n->element, element) != 0)
            continue;
        if (prev)
            prev->next = n->next;
        else
            bk->head = n->next;
        if (bk->tail == n)
            bk->tail = prev;
        bk->cursor = nullptr;
        n->next = nullptr;
        n->linked = false;
        --entries_;
        // A record that is its own node belongs to the caller again; a plain
        // node is ours to free.
        if (n->element != n)
            delete n;
        return 0;
    }
    return 3;
}

void *SHtable::seek(const void *key)
{
    unsigned b = hash_(key, unsigned(size_)) & unsigned(size_ - 1);
    SBucket *bk = &buckets_[b];
    for (bk->cursor = bk->head; bk->cursor; bk->cursor = bk->cursor->next)
        if (compare_(bk->cursor->element, key) == 0)
            return bk->cursor->element;
    return nullptr;
}

void SHtable::inorder()
{
    if (visit_)
        scan(visit_);
}

void *SHIterator::first()
{
    // next() increments before it looks, so -1 makes it begin at bucket 0; a new iterator holds 0
    // and would begin at bucket 1 without this call.
    index_ = -1;
    bucket_ = nullptr;
    return next();
}

void *SHIterator::next()
{
    if (bucket_ && bucket_->cursor && bucket_->cursor->next) {
        bucket_->cursor = bucket_->cursor->next;
        return bucket_->cursor->element;
    }
    while (++index_ < table_->size_) {
        SBucket *bk = &table_->buckets_[index_];
        if (bk->head) {
            bucket_ = bk;
            bk->cursor = bk->head;
            return bk->head->element;
        }
    }
    bucket_ = nullptr;
    return nullptr;
}
