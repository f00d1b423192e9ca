// C doubly linked lists and the general hash table of the navigator base
// library. A list is a ring of items through a sentinel head whose data is
// null; the hash table keeps one such list per bucket.
#pragma once

#include <cstddef>
#include <string_view>

struct Dll_item_s {
    void *data;
    Dll_item_s *next;
    Dll_item_s *prev;
};

Dll_item_s *dll_mkinit_head();
void dll_init(Dll_item_s *head);
Dll_item_s *dll_first(Dll_item_s *head);
Dll_item_s *dll_last(Dll_item_s *head);
Dll_item_s *dll_next(Dll_item_s *item);
int dll_empty(Dll_item_s *head);
void *dll_data(Dll_item_s *item);
int set_dll_data(Dll_item_s *item, void *data);
void dll_append(Dll_item_s *head, Dll_item_s *item);
void dll_insert(Dll_item_s *head, Dll_item_s *item);
// Unlinks the item and answers the item that preceded it. The removed item
// is left linked to itself, so a second removal does nothing.
Dll_item_s *dll_remove(Dll_item_s *item);
// A new list of plain items, one per item of `head`, holding
// adapter(argument, data) (or the same data when no adapter is given).
Dll_item_s *dll_copy(Dll_item_s *head, void *argument, void *(*adapter)(void *, void *));
// Frees the plain items of a list made by dll_mkinit_head/dll_copy, head included.
void dll_free_plain(Dll_item_s *head);

// The rest of the C list operations. Items made here are plain items;
// lists of Ditem objects are released by their Dlist instead.
Dll_item_s *dll_mkhead();
Dll_item_s *dll_mkitem();
Dll_item_s *dll_prev(Dll_item_s *item);
// An item carrying data, appended before or inserted after `position`.
Dll_item_s *dll_mk_append(Dll_item_s *position, void *data);
Dll_item_s *dll_mk_insert(Dll_item_s *position, void *data);
// Moves every item of `list`, in order, to just after `position`; `list`
// must then be initialised again or dropped.
void dll_graft(Dll_item_s *position, Dll_item_s *list);
// Moves the item from its ring to the end of head's list.
void dll_swaplist(Dll_item_s *head, Dll_item_s *item);
// The n-th item from 0; the head when there is none.
Dll_item_s *dll_element(Dll_item_s *head, int n);
int dll_length(Dll_item_s *head);
// The first item for which compare(key, item) is 0; the head when none.
Dll_item_s *dll_search(Dll_item_s *head, void *key, int (*compare)(void *key, Dll_item_s *item));
int dll_print(Dll_item_s *head, void (*fn)(Dll_item_s *item, void *arg), void *arg);
// Positions count from 1.
int dll_apply(Dll_item_s *head, void (*fn)(Dll_item_s *item, int position, void *arg), void *arg);
int dll_data_apply(Dll_item_s *head, void (*fn)(void *data, int position, void *arg), void *arg);
// A new list of fn(data) for every item whose result is not null.
Dll_item_s *dll_transcribe(Dll_item_s *head, void *(*fn)(void *data));
// A new list of the items of every non-null list fn(data) answers, in order
// (those lists' heads are released).
Dll_item_s *dll_transcribe_g(Dll_item_s *head, Dll_item_s *(*fn)(void *data));
// Releases every item but not the head (whose links are then stale).
void dll_lfree(Dll_item_s *head);
// Releases the items and the head.
void dll_free(Dll_item_s *head);

// Sum of 16-bit weights of the text's characters, masked to size - 1
// (size is a power of two).
unsigned AlphaHash(const char *text, unsigned size);
// The same sum over a text of known length with no NUL inside (a name the
// program database holds), read four bytes a step: the database asks it for
// every name it looks up, and the byte-at-a-time loop's test of each byte
// cost more than the sum.
unsigned AlphaHash(const char *text, size_t length, unsigned size);
// A hash of every character alike, read eight at a step, for the texts a
// load looks up by the hundred thousand (the scanner's names, the paths
// the header cache keeps, the database's shared texts): the length goes
// in first, and the last step reads what is left as two overlapping
// halves (or three characters of one to three), which tell apart every
// text of that many characters. The end mixes the high bits into the low
// ones a table indexes by. A multiplication a character took some 60
// instructions a name; the general purpose hash of the standard library
// some 75 a text.
unsigned WordHash(std::string_view text);
// The same as a standard container's hash, which finds its entries by a
// text's characters without a string made for the look.
struct WordHasher {
    using is_transparent = void;
    size_t operator()(std::string_view text) const { return WordHash(text); }
};
// h = (h * 2) XOR c over the characters, masked to size - 1.
unsigned default_hash(const char *text, int size);

class Htable {
public:
    using Match = int (*)(void *, void *);          // 0 when equal
    using Hash = unsigned (*)(void *, unsigned);
    using Visit = void (*)(void *);

    Htable(Match match, unsigned size, Hash hash, Visit visit);
    virtual ~Htable();

    // 1 for a null entry, 2 when a matching entry is present (nothing
    // inserted), 0 when appended to its bucket.
    int insert(void *entry);
    // Appends without looking for a match (0; 1 for a null entry).
    int dup_insert(void *entry);
    void *seek(void *probe);
    // 0 when removed, 1 for a null entry, 3 when nothing matches.
    int remove(void *entry);
    // Removes what the last successful seek found.
    void remove_current();
    // Buckets in order, each oldest first. The scans may remove the entry
    // they are given; inorder and the finds must leave the table alone.
    void scan(void (*operation)(void *));
    void scan() { scan(visit_); }
    void scan1(void (*operation)(void *, void *), void *a);
    void scan2(void (*operation)(void *, void *, void *), void *a, void *b);
    void scan3(void (*operation)(void *, void *, void *, void *), void *a, void *b, void *c);
    void inorder();
    void *find(int (*predicate)(void *));
    void *find1(int (*predicate)(void *, void *), void *a);
    void do_debug() {}
    // Frees the buckets' list nodes and the bucket array, not the entries.
    void cleanup();
    void *current() const { return current_; }
    unsigned size() const { return size_; }

private:
    Match match_;
    unsigned size_;
    Hash hash_;
    Visit visit_;
    Dll_item_s **buckets_;
    void *current_ = nullptr;
    Dll_item_s *current_item_ = nullptr;
    template <typename F>
    void walk(F f, bool mayRemove);
};
