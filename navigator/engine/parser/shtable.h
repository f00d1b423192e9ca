// String-keyed hash table of element pointers. The owner supplies compare,
// hash and visit functions; a record derived from SNode may be inserted as
// its own node and is then destroyed with the table.
#pragma once
#include <vector>

struct SNode {
    SNode() = default;
    explicit SNode(void *e) : element(e) {}
    SNode(const SNode &other) : element(other.element) {}  // a copy is in no table and the table's own
    SNode &operator=(const SNode &) = delete;
    virtual ~SNode() = default;
    void *element = nullptr;
    SNode *next = nullptr;
    // Kept: a record that is its own node, linked by tables that never
    // destroy it (its owner does, once no table links it).
    bool kept = false;
    bool linked = false;  // in a table now
};

struct SBucket {
    SNode *head = nullptr;
    SNode *tail = nullptr;
    SNode *cursor = nullptr;
};

class SHtable {
public:
    using Compare = int (*)(const void *stored, const void *arg);
    using Hash = unsigned (*)(const void *arg, unsigned size);
    using Visit = void (*)(void *element);

    SHtable(Compare compare, int size, Hash hash, Visit visit = nullptr);
    ~SHtable();
    SHtable(const SHtable &) = delete;
    SHtable &operator=(const SHtable &) = delete;

    int insert(void *element);
    int insert(SNode *node);
    int preinsert(void *element, int *bucket);
    int find_existing(void *element, unsigned bucket);
    int dup_insert(void *element);
    int remove(void *element);
    void *seek(const void *key);
    // The first element of the bucket a hash value gives that pred accepts:
    // a search by key that needs no probe element built for it.
    template <class P> void *seek_hashed(unsigned hash, P pred) const
    {
        const SBucket &bk = buckets_[hash & unsigned(size_ - 1)];
        for (const SNode *n = bk.head; n; n = n->next)
            if (pred(n->element))
                return n->element;
        return nullptr;
    }
    void inorder();
    template <class F> void scan(F fn)
    {
        for (int i = 0; i < size_; ++i)
            for (SNode *n = buckets_[i].head; n; n = n->next)
                fn(n->element);
    }
    template <class P> void *find(P pred)
    {
        for (int i = 0; i < size_; ++i)
            for (SNode *n = buckets_[i].head; n; n = n->next)
                if (pred(n->element))
                    return n->element;
        return nullptr;
    }
    // Destroys every node (records inserted as their own node with it,
    // kept ones only unlinked) and leaves the table empty but usable.
    void cleanup();
    int size() const { return size_; }
    int count() const { return entries_; }
    // Lets the table double its buckets whenever it holds more than twice
    // as many elements (a library's headers enter tens of thousands of
    // names, and a chain walked by every lookup grows with them).
    void set_growing(bool on) { growing_ = on; }

private:
    friend class SHIterator;
    void append(int bucket, SNode *node);
    void grow();
    SBucket *buckets_;  // size_ of them, in one block
    // The buckets that became non-empty since the last cleanup (one may
    // be listed twice or be empty again): a cleanup of the scanner's table
    // after each top file visits the few hundred a file fills, not all of
    // its thousands.
    std::vector<int> filled_;
    int size_;
    int entries_ = 0;
    bool growing_ = false;
    Compare compare_;
    Hash hash_;
    Visit visit_;
};

class SHIterator {
public:
    explicit SHIterator(SHtable *t) : table_(t) {}
    void *first();
    void *next();
private:
    int index_ = 0;
    SBucket *bucket_ = nullptr;
    SHtable *table_;
};

unsigned SAlphaHash(const char *key, unsigned size);
unsigned Sdefault_hash(const char *key, int size);
