// Small containers: the object layer over the C lists (Ditem, Dlist), an
// array that grows on access (Darray), a bounded ring of pointers (Queue),
// readers of numbers and strings from files and memory, a hex dump and a
// length-prefixed string (Lpstr).
#pragma once

#include "navbase/dll.h"

#include <cstdio>

class Ditem : public Dll_item_s {
public:
    Ditem();
    virtual void delete_item() {}
    virtual ~Ditem() {}
    void *data_value() const { return data; }
};

class Dlist {
public:
    Dlist();
    explicit Dlist(Dll_item_s *head);
    // A second view over the same C list: its own position, and it owns
    // neither the items nor the head.
    explicit Dlist(Dlist *other);
    virtual ~Dlist();
    virtual void delete_item(void *) {}

    Dll_item_s *head() const { return head_; }
    Dll_item_s *current() const { return current_; }
    void set_current(Dll_item_s *item) { current_ = item; }
    // Walk: first() puts the position on the first item, next() moves on.
    // Both answer the data of the item reached, null back at the head.
    void *first()
    {
        current_ = dll_first(head_);
        return data_value();
    }
    void *next()
    {
        current_ = dll_next(current_);
        return data_value();
    }
    void *data_value() const { return current_ == head_ ? nullptr : current_->data; }
    bool empty() const { return dll_empty(head_); }
    int length() const;

    void append(Ditem *item) { dll_append(head_, item); }
    void insert(Ditem *item) { dll_insert(head_, item); }
    void print(int (*fn)(void *data, void *arg), void *arg);
    // A new list of plain items holding fn(data); destroyed as plain items.
    Dlist *copy(void *(*fn)(void *data));
    Dll_item_s *find(void *data);
    int fill(char *text);

    unsigned char internal = 1;

private:
    Dll_item_s *head_;
    Dll_item_s *current_;
    bool owner_ = true;
    bool plain_ = false;
};

void *Dlist_C_copy(void *fn, void *data);

class Darray {
public:
    Darray(unsigned count, unsigned size);
    ~Darray();
    void *access(unsigned i);
    int resize(unsigned n);
    unsigned count() const { return count_; }
    int error() const { return error_; }
    // The navigator's arrays: a growth that fails sets error() and access()
    // answers a spare element (the elements kept stay as they were). Unset
    // (the engine's arrays), a failed growth ends the run as out of memory.
    void set_spare_on_failure(bool on) { spare_on_failure_ = on; }

private:
    unsigned count_;
    unsigned size_;
    char *block_;
    int error_ = 0;
    bool spare_on_failure_ = false;
    char *spare_ = nullptr;
};

class Queue {
public:
    explicit Queue(int capacity);
    ~Queue();
    int add(void *p);
    void *always_add(void *p);
    void *remove();
    void *element(int i) const;
    int held() const { return held_; }
    void print() const;

private:
    int write_ = 0, read_ = 0;
    void **slots_;
    int capacity_;
    int held_ = 0;
};

unsigned long get_ulong(FILE *f);
unsigned short get_ushort(FILE *f);
unsigned long get_little_ulong(FILE *f);
unsigned short get_little_ushort(FILE *f);
unsigned char get_uchar(FILE *f);
char *get_string(FILE *f, int n);   // new[]
char *get_data(FILE *f, int n);     // new[]
unsigned long read_ulong(char **cursor);
unsigned short read_ushort(char **cursor);
unsigned char read_uchar(char **cursor);
char *read_string(char **cursor, int n);
char *read_data(char **cursor, int n);
unsigned char next_char(char **cursor);

void bytes_print(FILE *out, long offset, void *source, int (*next)(void *), int count);
void line_out(FILE *out, long offset, void *source, int (*next)(void *), int n);
void bytes_out(long offset, FILE *in, int count);
void array_out(long offset, const char *data, int count);
void array_out_to_file(FILE *out, long offset, const char *data, int count);

class Lpstr {
public:
    Lpstr() {}
    ~Lpstr() { delete[] text_; }
    void store(const char *s);
    void copy(const Lpstr *other);
    void fill(FILE *f);
    const char *string() const { return text_; }
    short length() const { return length_; }
    void print() const;

private:
    short length_ = 0;
    char *text_ = nullptr;
};
