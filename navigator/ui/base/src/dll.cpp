#include "navbase/dll.h"

#include <cstdint>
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

void dll_remove(Dll_item_s *item)
{
    item->prev->next = item->next;
    item->next->prev = item->prev;
    item->next = item->prev = item;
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

// Weights per letter: spread so that names differing in one letter land in
// different buckets.
static const uint16_t kWeights[] = {
    1, 3, 7, 13, 31, 61, 127, 251, 509, 1021, 2039, 4093, 8191,
};

unsigned AlphaHash(const char *text, unsigned size)
{
    unsigned sum = 0;
    const unsigned n = sizeof kWeights / sizeof kWeights[0];
    for (const unsigned char *p = reinterpret_cast<const unsigned char *>(text); p && *p; p++)
        sum += kWeights[uint16_t(*p - 'a') % n];
    return sum & (size - 1);
}

Htable::Htable(Match match, unsigned size, Hash hash, Visit visit)
    : match_(match), size_(size ? size : 1), hash_(hash), visit_(visit)
{
    buckets_ = new Dll_item_s *[size_];
    for (unsigned i = 0; i < size_; i++)
        buckets_[i] = dll_mkinit_head();
}

Htable::~Htable() { cleanup(); }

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
        if (match_(i->data, probe) == 0)
            return current_ = i->data;
    return nullptr;
}

void Htable::remove(void *entry)
{
    if (!entry || !buckets_)
        return;
    Dll_item_s *head = buckets_[hash_(entry, size_) % size_];
    for (Dll_item_s *i = dll_first(head); i != head; i = dll_next(i))
        if (match_(i->data, entry) == 0) {
            dll_remove(i);
            delete i;
            return;
        }
}

void Htable::scan(void (*operation)(void *))
{
    if (!buckets_ || !operation)
        return;
    for (unsigned b = 0; b < size_; b++) {
        Dll_item_s *head = buckets_[b];
        for (Dll_item_s *i = dll_first(head); i != head;) {
            Dll_item_s *n = dll_next(i);   // the operation may remove the entry
            operation(i->data);
            i = n;
        }
    }
}

void Htable::cleanup()
{
    if (!buckets_)
        return;
    for (unsigned b = 0; b < size_; b++)
        dll_free_plain(buckets_[b]);
    delete[] buckets_;
    buckets_ = nullptr;
}
