// Stop points: the action a stop point takes (enabled, every n-th pass,
// logged, a message) and the run-time stop point planted at a code address.
// No program runs under the engine, so none is ever planted here; the run
// record reads only their kind.
#pragma once

#include <string>
#include <vector>

class BreakPoint;
class Function;
class SourceFile;
struct Line;

class BreakAction {
public:
    BreakAction() = default;
    // A count below 1 becomes 1, with a fault line.
    BreakAction(int enabled, int count, int logged, const char *message);
    void edit(const char *message, int enabled, int logged, int count);
    int enabled = 1;
    int count = 1;
    int logged = 0;
    int hits = 0;
    std::string message;   // empty for none
    bool has_message() const { return !message.empty(); }
    // One pass of the stop point: every count-th pass of an enabled
    // action files a break event.
    void process(BreakPoint *bp);
};

// The kinds of stop point.
enum : int {
    BP_DUMMY = 0,
    BP_CONSTRUCTOR_START = 1,
    BP_FUNCTION_START = 2,
    BP_FUNCTION_RETURN = 3,
    BP_FUNCTION_RETURNED = 4,
    BP_LINE = 5,
    BP_FUNCTION_RETURNED_LINE = 7,
    BP_FUNCTION_START_RETURN = 8,
    BP_LIBMAIN_ENTRY = 10,
    BP_LIBMAIN_EXIT = 11,
    BP_PROGRAM_START = 12,
    BP_FUNCTION_RETURNED_MEM_WRITE = 14,
    BP_FUNCTION_MEM_WRITE = 15,
    BP_FUNCTION_LINE_MEM_WRITE = 16,
    BP_FUNCTION_RETURNED_LINE_MEM_WRITE = 17,
    BP_FUNCTION_INITIAL = 18,
    BP_FUNCTION_START_MEM_WRITE = 19,
    BP_SOURCE_STEP = 20,
    BP_DYNAMIC_SOURCE_STEP = 21,
};
enum : unsigned { BPF_ACTIVE = 0x2, BPF_REMOVE_PENDING = 0x4 };

class Module;
struct MemWriteInfo {};

class BreakPoint {
public:
    explicit BreakPoint(int kind = 0) : kind(kind) {}
    BreakPoint(Function *f, int kind, void *addr, unsigned long saved = 0);
    BreakPoint(Function *f, SourceFile *sf, Line *l, int kind, void *addr, unsigned long saved);
    // A line stop point at the line's code address.
    BreakPoint(Module *m, SourceFile *sf, Line *l);
    // A copy has no flags and no memory-write role; it gets its own copy of
    // the action, so that each action has one owner.
    BreakPoint(const BreakPoint &other);
    BreakPoint &operator=(const BreakPoint &) = delete;
    virtual ~BreakPoint();
    int kind;
    void *addr = nullptr;
    unsigned flags = 0;
    unsigned long oldthing = 0;
    int firecount = 0;
    Function *func = nullptr;
    Function *infunction = nullptr;
    SourceFile *sourcefile = nullptr;
    Line *line = nullptr;
    BreakAction *action = nullptr;   // owned
    MemWriteInfo *memwrite = nullptr; // owned

    // Plants the trap and removes it through the process interface.
    void set();
    void reset();
    // A return stop point: planted, or merged into the one at its address.
    void set_return();
    void remove();
    void remove1();
    void remove_mem_write();
    // The source-line stop point that owns the action is switched off.
    void reset_sl();
    void zombie_end();
    void delete_item();
};

// The name of a stop point's kind ("???_" and the number for none); the
// buffer is overwritten by the next call.
const char *breakp_desc_string(const BreakPoint *bp);

// The run's stop points, at most one per address; the set does not own
// them, the operations that take one out destroy it.
class BPset {
public:
    explicit BPset(unsigned buckets = 4096) : buckets_(buckets ? buckets : 1) {}
    BPset(const BPset &) = delete;
    BPset &operator=(const BPset &) = delete;
    // 0 added, 2 the address is taken (not added), 1 for none.
    int insert(BreakPoint *bp);
    // 0 taken out, 3 when the address has none.
    int remove(BreakPoint *bp);
    BreakPoint *find(void *addr) const;
    BreakPoint *find_start_bp(Function *f) const;
    void set_all();
    void remove_all();
    void remove_limited() {}
    void remove_limited_return(Function *f);
    void add_mem_write_bp(Function *f, int *addr, MemWriteInfo *info);
    size_t size() const;
    static Function *return_functionD;

private:
    template <class F> void sweep(F visit);
    std::vector<std::vector<BreakPoint *>> buckets_;
    int all_removed_ = 0;
};

extern BPset *bpset;
