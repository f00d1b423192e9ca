// Call descriptors and the per-thread stacks of them.
#pragma once

#include "rtrecord.h"
#include "rttypes.h"

#include <cstdint>
#include <utility>
#include <vector>

class Class;
class Observer;
class ResidualObserver;
class AutoObservers;
class OutFilterset;
class Function;
class BreakPoint;
class CallEvent;
class Obuff;
class OStack;
class SourceFile;
class GString;
struct Line;

enum Mtype { MT_MAIN = 1 };

class Mdesc : public RtRecord {
public:
    // A thread's base descriptor on `obs` (the global observer).
    Mdesc(Observer *obs, const char *name, Mtype type);
    // The descriptor of a caught call, pushed on the current stack.
    Mdesc(Observer *obs, Function *f, BreakPoint *bp, void *a, uintptr_t address, uintptr_t return_address,
          uintptr_t bp_ptr, uintptr_t sp_ptr);
    Mdesc();
    ~Mdesc() override;

    void send_as_global_message();
    int set_source_mode_on(SourceFile **, Line **, GString *message);
    void set_source_mode_off() {}
    // The frame address of the call: none is known in this system.
    uintptr_t abs_address() const { return 0; }
    void print();

    // Objects that pointer parameters of the call carried: (address, class).
    std::vector<std::pair<uintptr_t, Class *>> parameter_refs;
    void add_parameter_reference(const rtm::ObserversIndex::Entry *e);
    Observer *source = nullptr;
    Observer *target = nullptr;
    // The record of a target freed while this frame still ran on it: the
    // frame keeps no pointer to the freed observer.
    ResidualObserver *gone_target = nullptr;
    uintptr_t object = 0;
    uintptr_t bp_ptr = 0;
    uintptr_t sp_ptr = 0;
    uintptr_t previous_fp = 0;
    Function *function = nullptr;
    BreakPoint *breakpoint = nullptr;
    void *a = nullptr;
    uintptr_t address = 0, return_address = 0;
    int logged = 0;
    int source_mode = 0;
    rtm::GPtr pointer;
    // The filters whose out-actions run at the call's return; owned.
    OutFilterset *outfiltersets = nullptr;
    // The frame's automatic objects and temporaries; ended with the frame.
    AutoObservers *scope = nullptr;
    CallEvent *recorded_call = nullptr;
    unsigned long thread = 0;
    int stack_depth = 0;

    static int step_into_flag;
};

class Message_stack {
public:
    Message_stack();
    virtual ~Message_stack();
    int push(Mdesc *m);
    Mdesc *pop();
    Mdesc *value(int i) const;
    int depth() const;
    int position(const Mdesc *m) const;
    Mdesc *find_return_address(uintptr_t ra) const;
    Mdesc *find_target(int start, const Observer *o) const;
    Mdesc *find_first_nonzero_function() const;
    Mdesc *find_bp(uintptr_t fp) const;
    Mdesc *find_gte_bp(uintptr_t fp) const;
    Mdesc *find_call(const Function *f, uintptr_t fp) const;
    Mdesc *find_function(const Function *f) const;
    Mdesc *find_last_function(const Function *f) const;
    Mdesc *top_allowing_for_exceptions(Function *, void *) const { return value(0); }
    void reverse(Message_stack *other);
    void delete_outfiltersets();
    void set_source_mode_off();
    void format(Obuff *out);
    void format_full_stack(Obuff *out);
    // The "list_stack" text from the top, at most `max` entries, within
    // `room` bytes; the end of what was written.
    char *traceback(int max, char *buffer, size_t room);
    void print();

    int owns = 1;
    int event_depth = 0;

private:
    OStack *stack_;
};

class FullStack : public Message_stack {
public:
    FullStack() { owns = 0; }
    void fill(class Thread *thread, int flag);
    unsigned stamp_messages = 0, stamp_run = 0, stamp_third = 0;
};

struct MessageAction {
    int include = 0;
    int stop = 0;
};

// The current thread's stack.
extern Message_stack *messages;
