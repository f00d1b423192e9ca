// A replay's copy of the objects and call stacks as they were at an
// earlier message: the replay object set and the replay threads.
#pragma once

#include "navbase/dlist.h"
#include "navbase/dll.h"

#include <vector>

class Obuff;
class ResidualObserver;
class CallEvent;
class OStack;

class ReplayObservers;

class ReplayObserver {
public:
    explicit ReplayObserver(ResidualObserver *r) : residual(r) {}
    void parent(ReplayObservers *set);
    void add_cchild(ReplayObserver *e);
    void add_rchild(ReplayObserver *e);
    void remove_cchild(ReplayObserver *e);
    void remove_rchild(ReplayObserver *e);
    void set_cparent(ReplayObservers *set, ResidualObserver *r);
    void set_rparent(ReplayObservers *set, ResidualObserver *r);
    void set_zombie(int f) { zombie = f; }
    void set_deleted(int f) { deleted = f; }
    void format(Obuff *out);

    ResidualObserver *residual;
    int zombie = 0;
    int deleted = 0;
    int cchildren_count = 0;
    int rchildren_count = 0;
    ReplayObserver *cparent = nullptr;
    ReplayObserver *rparent = nullptr;
    std::vector<ReplayObserver *> cchildren;
    std::vector<ReplayObserver *> rchildren;
};

class ReplayObservers {
public:
    ReplayObservers();
    ~ReplayObservers();
    void initialise_to_current_objects();
    ReplayObserver *add(ReplayObserver *e);
    ReplayObserver *find(ResidualObserver *r);
    void remove(ResidualObserver *r);
    void reparent(ResidualObserver *moved, ResidualObserver *from, ResidualObserver *to);
    void format(Obuff *out);
    template <class F> void each(F visit) { scan_order(visit); }
    static constexpr unsigned Buckets = 512;

private:
    template <class F> void scan_order(F visit)
    {
        std::vector<ReplayObserver *> all;
        table_.scan1([](void *e, void *v) { static_cast<std::vector<ReplayObserver *> *>(v)->push_back(
                                                  static_cast<ReplayObserver *>(e)); },
                     &all);
        for (ReplayObserver *e : all)
            visit(e);
    }
    Htable table_;
};

class ReplayMStack {
public:
    ReplayMStack();
    ~ReplayMStack();
    void push(CallEvent *e);
    void pop();
    CallEvent *value(int i) const;
    void format(Obuff *out);
    int depth() const;

private:
    OStack *stack_;
};

class ReplayThread : public Ditem {
public:
    explicit ReplayThread(unsigned long id);
    ~ReplayThread() override;
    void delete_item() override { delete this; }
    void format(Obuff *out);
    ReplayMStack *stack;
    unsigned long thread_id;
};

class ReplayThreads : public Dlist {
public:
    ReplayThread *thread(unsigned long id);
    ReplayThread *find(unsigned long id);
    void initialise_to_current_messages();
    template <class F> void each(F visit)
    {
        for (Dll_item_s *i = dll_first(head()); i != head(); i = dll_next(i))
            visit(static_cast<ReplayThread *>(i));
    }
};
