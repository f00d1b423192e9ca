// Source stepping: the stop points a step to the next source line plants
// at the calls of the current line, removed when the step ends, and the
// machine-instruction decoder it relies on. No program runs under the
// engine, so the decoder decodes nothing (every answer is 0) and a scan
// ends at its first instruction.
#pragma once

#include <vector>

class BreakPoint;
class Function;
struct Frame;

class MWDis {
public:
    // The length of the instruction at the address (0: nothing decoded).
    int dis_insn(unsigned long) { return 0; }
    int dis_one_insn(unsigned long) { return 0; }
    int last_insn_was_a_call() const { return 0; }
    int last_insn_was_a_jmp() const { return 0; }
    unsigned long target() const { return 0; }
    unsigned long target2() const { return 0; }
    unsigned long start_of_switch_data(Function *, unsigned long, int) { return 0; }
    unsigned long switch_data_end_address() const { return 0; }
    int monitored_data_write() const { return 0; }
    unsigned long after_data_address(unsigned long address) const { return address; }
    void set_mem_write_bps(Function *, unsigned long, unsigned long) {}
    unsigned state = 0;
};

extern MWDis *mwdis;

class SourceStep {
public:
    explicit SourceStep(Frame *frame) : frame(frame) {}
    SourceStep(const SourceStep &) = delete;
    SourceStep &operator=(const SourceStep &) = delete;
    // Removes every stop point the step planted.
    ~SourceStep();
    BreakPoint *first();
    BreakPoint *next();
    void append(BreakPoint *bp);
    void replace(BreakPoint *bp);
    void remove(BreakPoint *bp);
    static void scan(Frame *, BreakPoint *) {}
    // Plants stop points at the calls of the code in [start, end); ends on
    // an instruction the decoder gives no length.
    void scan_for_jumps(unsigned long start, unsigned long end);
    void anticipate_jump(unsigned long address);
    void insert_dynamic_bp(unsigned long address);

    Frame *frame;
    BreakPoint *step = nullptr;
    int cursor = 0;
    int count() const { return int(slots_.size()); }

private:
    // Inserts and arms a planted stop point; refused by the set, it stays
    // the step's and is armed all the same.
    void plant(BreakPoint *bp);
    std::vector<BreakPoint *> slots_;
};
