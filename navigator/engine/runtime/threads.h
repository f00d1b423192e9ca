// Thread records of the traced program: each with its message stack and
// cached full stack, in a list with a current one.
#pragma once

#include "navbase/dlist.h"

#include <cstddef>

class Message_stack;
class FullStack;
class Mdesc;
class Observer;
class StrList;
struct Frame;

inline constexpr unsigned long DefaultThread = 0x10101010UL;

class Thread : public Ditem {
public:
    explicit Thread(unsigned long id);
    ~Thread() override;
    void delete_item() override { delete this; }
    bool matches(unsigned long id) const { return id_ == id; }
    bool contains(const Mdesc *m) const;
    void set_bp_info(const Frame *f, int info, unsigned char flag);
    int succ_bp_check(const Frame *f) const;
    void print();
    unsigned long id() const { return id_; }

    int included = 1;
    unsigned long id_;
    int local_id;
    Message_stack *stack;
    FullStack *full_stack = nullptr;
    void *new_objects = nullptr;
    unsigned long last_fp = 0, last_bp = 0;
    int bp_info = 0;
    unsigned char bp_flag = 0;

    static int tcount;
};

class Threads : public Dlist {
public:
    ~Threads() override;
    void add(Thread *t) { append(t); }
    void remove(Thread *t);
    Thread *thread(unsigned long id);
    Thread *add(unsigned long id);
    void set_current(unsigned long id);
    Thread *current() const { return current_; }
    Thread *find(const Mdesc *m);
    Mdesc *find_return_address(unsigned long address);
    Mdesc *find_target(const Observer *o);
    void set_included(StrList *ids, int included);
    // The payload forms; both bounded by `room`.
    void format(char *out, size_t room);
    void format_current(char *out, size_t room);
    template <class F> void each(F visit)
    {
        for (Dll_item_s *i = dll_first(head()); i != head(); i = dll_next(i))
            visit(static_cast<Thread *>(i));
    }

private:
    Thread *current_ = nullptr;
};

extern Threads *threads;
