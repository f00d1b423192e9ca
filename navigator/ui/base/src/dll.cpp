/*
 * Provides circular doubly linked lists, hash functions for names, and a hash table whose buckets
 * are such lists. A list has a head item that carries no data; walks start behind it and end on
 * reaching it again, so adding or removing needs no special case at the ends. Htable picks a
 * bucket with its hash function and tells entries apart with its match function, where 0 means
 * equal. It frees its list items but not the entries they point to.
 */
#include "navbase/dll.h"

#include <cstdint>
#include <cstring>
#include <cstdlib>
#include <new>

Dll_item_s *dll_mkinit_head()
{
    Dll_item_s *h = new Dll_item_s;
    h->data = nullptr;
    dll_init(h);
    return h;
}

void dll_init(Dll_item_s *head)
{
    head->next = head;
    head->prev = head;
}

Dll_item_s *dll_first(Dll_item_s *head) { return head->next; }
Dll_item_s *dll_last(Dll_item_s *head) { return head->prev; }
Dll_item_s *dll_next(Dll_item_s *item) { return item->next; }
int dll_empty(Dll_item_s *head) { return head->next == head; }
void *dll_data(Dll_item_s *item) { return item->data; }

int set_dll_data(Dll_item_s *item, void *data)
{
    item->data = data;
    return 0;
}

void dll_append(Dll_item_s *head, Dll_item_s *item)
{
    item->prev = head->prev;
    item->next = head;
    head->prev->next = item;
    head->prev = item;
}

void dll_insert(Dll_item_s *head, Dll_item_s *item)
{
    item->next = head->next;
    item->prev = head;
    head->next->prev = item;
    head->next = item;
}

// Returns the item before the removed one, so that a caller can go on from there. The item is not
// freed, only linked to itself, so removing it twice does no harm.
Dll_item_s *dll_remove(Dll_item_s *item)
{
    Dll_item_s *before = item->prev;
    item->prev->next = item->next;
    item->next->prev = item->prev;
    item->next = item->prev = item;
    return before;
}

// Leaves the links null: dll_init must run on this head before the list functions use it.
Dll_item_s *dll_mkhead() { return new Dll_item_s{nullptr, nullptr, nullptr}; }
Dll_item_s *dll_mkitem() { return new Dll_item_s{nullptr, nullptr, nullptr}; }
Dll_item_s *dll_prev(Dll_item_s *item) { return item->prev; }

Dll_item_s *dll_mk_append(Dll_item_s *position, void *data)
{
    Dll_item_s *i = dll_mkitem();
    i->data = data;
    dll_append(position, i);
    return i;
}

Dll_item_s *dll_mk_insert(Dll_item_s *position, void *data)
{
    Dll_item_s *i = dll_mkitem();
    i->data = data;
    dll_insert(position, i);
    return i;
}

// Moves the items of list in behind position, keeping their order. The head of list still points
// at them, so it must be deleted or given to dll_init before it is used again.
void dll_graft(Dll_item_s *position, Dll_item_s *list)
{
    if (dll_empty(list))
        return;
    Dll_item_s *first = list->next, *last = list->prev, *after = position->next;
    position->next = first;
    first->prev = position;
    last->next = after;
    after->prev = last;
}

void dll_swaplist(Dll_item_s *head, Dll_item_s *item)
{
    dll_remove(item);
    dll_append(head, item);
}

// Counts from 0: in a list of three, 2 gives the last item, while 3 or a negative n gives the
// head, which means none.
Dll_item_s *dll_element(Dll_item_s *head, int n)
{
    Dll_item_s *i = dll_first(head);
    for (; i != head && n > 0; n--)
        i = dll_next(i);
    return n < 0 ? head : i;
}

int dll_length(Dll_item_s *head)
{
    int n = 0;
    for (Dll_item_s *i = dll_first(head); i != head; i = dll_next(i))
        n++;
    return n;
}

// Returns the head, not null, when nothing matches.
Dll_item_s *dll_search(Dll_item_s *head, void *key, int (*compare)(void *, Dll_item_s *))
{
    for (Dll_item_s *i = dll_first(head); i != head; i = dll_next(i))
        if (compare(key, i) == 0)
            return i;
    return head;
}

int dll_print(Dll_item_s *head, void (*fn)(Dll_item_s *, void *), void *arg)
{
    for (Dll_item_s *i = dll_first(head); i != head; i = dll_next(i))
        fn(i, arg);
    return 0;
}

// Positions passed to fn start at 1. The next link is read after fn returns, so fn must not free
// or unlink the item.
int dll_apply(Dll_item_s *head, void (*fn)(Dll_item_s *, int, void *), void *arg)
{
    int position = 1;
    for (Dll_item_s *i = dll_first(head); i != head; i = dll_next(i))
        fn(i, position++, arg);
    return 0;
}

int dll_data_apply(Dll_item_s *head, void (*fn)(void *, int, void *), void *arg)
{
    int position = 1;
    for (Dll_item_s *i = dll_first(head); i != head; i = dll_next(i))
        fn(i->data, position++, arg);
    return 0;
}

Dll_item_s *dll_transcribe(Dll_item_s *head, void *(*fn)(void *))
{
    Dll_item_s *out = dll_mkinit_head();
    for (Dll_item_s *i = dll_first(head); i != head; i = dll_next(i))
        if (void *d = fn(i->data))
            dll_mk_append(out, d);
    return out;
}

Dll_item_s *dll_transcribe_g(Dll_item_s *head, Dll_item_s *(*fn)(void *))
{
    Dll_item_s *out = dll_mkinit_head();
    for (Dll_item_s *i = dll_first(head); i != head; i = dll_next(i)) {
        Dll_item_s *part = fn(i->data);
        if (!part)
            continue;
        dll_graft(dll_last(out), part);
        delete part;   // its items now belong to the new list
    }
    return out;
}

// Frees the items but neither their data nor the head. The head's links are not reset, so call
// dll_init before using it again.
void dll_lfree(Dll_item_s *head)
{
    Dll_item_s *i = head->next;
    while (i != head) {
        Dll_item_s *n = i->next;
        delete i;
        i = n;
    }
}

void dll_free(Dll_item_s *head)
{
    if (!head)
        return;
    dll_lfree(head);
    delete head;
}

Dll_item_s *dll_copy(Dll_item_s *head, void *argument, void *(*adapter)(void *, void *))
{
    Dll_item_s *copy = dll_mkinit_head();
    for (Dll_item_s *i = dll_first(head); i != head; i = dll_next(i)) {
        Dll_item_s *n = new Dll_item_s;
        n->data = adapter ? adapter(argument, i->data) : i->data;
        dll_append(copy, n);
    }
    return copy;
}

void dll_free_plain(Dll_item_s *head)
{
    if (!head)
        return;
    Dll_item_s *i = head->next;
    while (i != head) {
        Dll_item_s *n = i->next;
        delete i;
        i = n;
    }
    delete head;
}

// Thirteen weights: letters 13 apart ("a" and "n") add the same weight.
static constexpr uint16_t kWeights[] = {
    7092, 5393, 1741, 4217, 8537, 3043, 5931, 9660, 5143, 1161, 3498, 1563, 4308,
};

namespace {
// Each byte's weight worked out once (the sum is asked for every name the
// program database looks up): the weight of the byte's position after "a",
// counted as a 16-bit number, among the thirteen.
// Made by the compiler: ready before any static initialiser asks.
struct ByteWeights {
    uint16_t of[256] = {};
    constexpr ByteWeights()
    {
        const unsigned n = sizeof kWeights / sizeof kWeights[0];
        // The cast to 16 bits wraps negative distances: 'A' is 32 below 'a', giving 65504, whose
        // remainder by 13 is 10, so its weight is 3498.
        for (unsigned b = 0; b < 256; ++b)
            of[b] = kWeights[uint16_t(static_cast<signed char>(b) - 97) % n];
    }
};
constexpr ByteWeights kByteWeights;
}  // namespace

unsigned WordHash(std::string_view name)
{
    const char *p = name.data();
    size_t n = name.size();
    uint64_t h = 0x9E3779B97F4A7C15ull * (n + 1);
    auto step = [&h](uint64_t w) {
        h = (h ^ w) * 0xBF58476D1CE4E5B9ull;
        h ^= h >> 31;
    };
    // Stops with 1 to 8 bytes left, so the end of a name is left to the tail below; an 8-byte name
    // does not enter the loop.
    for (; n > 8; p += 8, n -= 8) {
        uint64_t w;
        std::memcpy(&w, p, 8);
        step(w);
    }
    uint64_t w = 0;
    // Two four-byte reads cover 4 to 8 bytes and overlap below 8: for 6 bytes they take bytes 0 to
    // 3 and 2 to 5.
    if (n >= 4) {
        uint32_t a, b;
        std::memcpy(&a, p, 4);
        std::memcpy(&b, p + n - 4, 4);
        w = uint64_t(a) << 32 | b;
    } else if (n > 0) {
        w = uint64_t(static_cast<unsigned char>(p[0])) << 16 | uint64_t(static_cast<unsigned char>(p[n / 2])) << 8 |
            static_cast<unsigned char>(p[n - 1]);
    }
    step(w);
    h *= 0x94D049BB133111EBull;
    return unsigned(h ^ (h >> 32));
}


// Adds up the weights, so the order of the letters does not matter. "an" gives 7092 + 7092 =
// 14184, which for size 256 is slot 104. The mask can reach every slot only if size is a power of
// two. Null text counts as empty.
unsigned AlphaHash(const char *text, unsigned size)
{
    uint32_t sum = 0;
    for (const char *p = text; p && *p; p++)
        sum += kByteWeights.of[static_cast<unsigned char>(*p)];
    return sum & (size - 1);
}

// Gives the same result as the form above for a text without zero bytes: the weights are spread
// over four sums, and regrouping an addition does not change its total.
unsigned AlphaHash(const char *text, size_t length, unsigned size)
{
    const auto *p = reinterpret_cast<const unsigned char *>(text);
    uint32_t a = 0, b = 0, c = 0, d = 0;
    size_t i = 0;
    for (; i + 4 <= length; i += 4) {
        a += kByteWeights.of[p[i]];
        b += kByteWeights.of[p[i + 1]];
        c += kByteWeights.of[p[i + 2]];
        d += kByteWeights.of[p[i + 3]];
    }
    for (; i < length; ++i)
        a += kByteWeights.of[p[i]];
    return (a + b + c + d) & (size - 1);
}

Htable::Htable(Match match, unsigned size, Hash hash, Visit visit)
    : match_(match), size_(size ? size : 1), hash_(hash), visit_(visit)
{
    buckets_ = new Dll_item_s *[size_];
    for (unsigned i = 0; i < size_; i++)
        buckets_[i] = dll_mkinit_head();
}

Htable::~Htable() { cleanup(); }

// Returns 0 when added, 1 for a null entry or after cleanup, and 2 when an equal entry is there
// already, which then stays.
int Htable::insert(void *entry)
{
    if (!entry)
        return 1;
    if (!buckets_)
        return 1;
    Dll_item_s *head = buckets_[hash_(entry, size_) % size_];
    for (Dll_item_s *i = dll_first(head); i != head; i = dll_next(i))
        if (match_(i->data, entry) == 0)
            return 2;
    Dll_item_s *n = new Dll_item_s;
    n->data = entry;
    dll_append(head, n);
    return 0;
}

void *Htable::seek(void *probe)
{
    current_ = nullptr;
    if (!probe || !buckets_)
        return nullptr;
    Dll_item_s *head = buckets_[hash_(probe, size_) % size_];
    for (Dll_item_s *i = dll_first(head); i != head; i = dll_next(i))
        if (match_(i->data, probe) == 0) {
            current_item_ = i;
            return current_ = i->data;
        }
    return nullptr;
}

// Does not look for an equal entry. New items go to the end of the bucket, so seek finds the
// oldest of several equals.
int Htable::dup_insert(void *entry)
{
    if (!entry || !buckets_)
        return 1;
    Dll_item_s *n = new Dll_item_s;
    n->data = entry;
    dll_append(buckets_[hash_(entry, size_) % size_], n);
    return 0;
}

void Htable::remove_current()
{
    if (!current_item_)
        return;
    dll_remove(current_item_);
    delete current_item_;
    current_item_ = nullptr;
    current_ = nullptr;
}

template <typename F>
void Htable::walk(F f, bool mayRemove)
{
    if (!buckets_)
        return;
    for (unsigned b = 0; b < size_; b++) {
        Dll_item_s *head = buckets_[b];
        for (Dll_item_s *i = dll_first(head); i != head;) {
            // Where f may remove the entry, the successor is fetched first, because the item may
            // be gone afterwards. So f may remove the entry it is given, but not the one behind
            // it.
            Dll_item_s *n = mayRemove ? dll_next(i) : nullptr;
            if (f(i->data))
                return;
            i = mayRemove ? n : dll_next(i);
        }
    }
}

void Htable::scan1(void (*op)(void *, void *), void *a)
{
    walk([&](void *e) { op(e, a); return false; }, true);
}
void Htable::scan2(void (*op)(void *, void *, void *), void *a, void *b)
{
    walk([&](void *e) { op(e, a, b); return false; }, true);
}
void Htable::scan3(void (*op)(void *, void *, void *, void *), void *a, void *b, void *c)
{
    walk([&](void *e) { op(e, a, b, c); return false; }, true);
}
void Htable::inorder()
{
    if (visit_)
        walk([&](void *e) { visit_(e); return false; }, false);
}
void *Htable::find(int (*predicate)(void *))
{
    void *found = nullptr;
    walk([&](void *e) { return predicate(e) ? (found = e, true) : false; }, false);
    return found;
}
void *Htable::find1(int (*predicate)(void *, void *), void *a)
{
    void *found = nullptr;
    walk([&](void *e) { return predicate(e, a) ? (found = e, true) : false; }, false);
    return found;
}

// Doubles the value and mixes in the next byte: "ab" gives 97, then 194 ^ 98 = 160, which for size
// 64 leaves 32. Null text gives 0.
unsigned default_hash(const char *text, int size)
{
    uint32_t h = 0;
    for (const char *p = text ? text : ""; *p; p++)
        h = (h * 2) ^ uint32_t(int32_t(static_cast<signed char>(*p)));
    return h & uint32_t(size - 1);
}

int Htable::remove(void *entry)
{
    if (!entry || !buckets_)
        return 1;
    Dll_item_s *head = buckets_[hash_(entry, size_) % size_];
    for (Dll_item_s *i = dll_first(head); i != head; i = dll_next(i))
        if (match_(i->data, entry) == 0) {
            // seek may have left this item as the current one; forgetting it keeps remove_current
            // from freeing it a second time.
            if (i == current_item_)
                current_item_ = nullptr;
            dll_remove(i);
            delete i;
            return 0;
        }
    return 3;
}

void Htable::scan(void (*operation)(void *))
{
    if (operation)
        walk([&](void *e) { operation(e); return false; }, true);   // the operation may remove the entry
}

void Htable::cleanup()
{
    if (!buckets_)
        return;
    for (unsigned b = 0; b < size_; b++)
        dll_free_plain(buckets_[b]);
    delete[] buckets_;
    // With the table null, later inserts, searches and walks return at once, and the destructor's
    // cleanup after an explicit one does nothing.
    buckets_ = nullptr;
}
