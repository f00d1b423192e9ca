// The process interface and the debug-type interface. The engine runs no
// program: every operation answers a neutral value, most with a line in the
// fault log, and none ends the engine.
#pragma once

#include <cstdint>

class EXEinfos;
class Function;

// A frame of the traced process; this system's frames carry 0 for both.
struct Frame {
    uintptr_t address() const { return 0; }
    uintptr_t frame_address() const { return 0; }
};

class Inferior {
public:
    virtual ~Inferior() {}
    // A process object for the load; the engine's load cycle treats none as
    // a failed load.
    static Inferior *load(int core, EXEinfos *sources, const char *text1, const char *text2);
    static Inferior *load(int core, const char *sources);
    static Inferior *attach(int process_id);

    virtual void slot1() {}
    virtual unsigned long value() { return value_word; }
    virtual Frame *frame(unsigned long thread);
    virtual Frame *frame();
    virtual int slot5() { return 0; }
    virtual int slot6() { return 0; }
    virtual void run() {}
    virtual void stop() {}
    virtual void call_function(Function *, void *, void *);
    virtual void cont(int signal);
    virtual void cont();
    virtual void cont_at(int address);
    virtual void cause_interruptAH(void (*routine)(void *));
    virtual unsigned long returned_word();
    virtual int slot15(void *) = 0;
    virtual void write_word(uintptr_t address, unsigned long value);
    virtual int slot17(void *) { return 0; }
    virtual int slot18(void *) { return 0; }
    virtual void replace_breakpoint(int);
    virtual void restore_word(uintptr_t address, unsigned long value) { write_word(address, value); }
    virtual int skip_new_call(int, ...);
    virtual int start_address(int);
    virtual int after_prologue(int);
    virtual void insert_breakpoint(uintptr_t address, unsigned long *saved);
    virtual void slot25(void *, void *, void *, void *) = 0;
    virtual int slot26(void *) { return 0; }
    virtual int slot27(void *) { return 0; }
    virtual void slot28() {}
    virtual void slot29() {}
    virtual int slot30(void *) { return 0; }

    // Reads answer 0 and leave their buffers alone; writes do nothing.
    static uintptr_t previous_fp(uintptr_t) { return 0; }
    unsigned long read_word(uintptr_t) { return 0; }
    float read_value(float *) { return 0.0f; }
    double read_value(double *) { return 0.0; }
    unsigned short read_value(unsigned short *) { return 0; }
    unsigned char read_value(unsigned char *) { return 0; }
    const char *read_string(const char *) { return nullptr; }
    void write_value(uintptr_t, float) {}
    void write_value(uintptr_t, double) {}
    void write_value(uintptr_t, unsigned short) {}
    void write_value(uintptr_t, unsigned char) {}
    void write_string(uintptr_t, const char *) {}

    unsigned long value_word = 0;
    // The monitor's hooks, stored when a program is loaded: a thread's
    // interrupt, an ad-hoc transit on a thread, and an exception.
    static void (*interrupt_rtn)(Frame *frame, unsigned long thread);
    static void (*ad_hoc_transit)(void (*fn)(void *), Frame *frame, unsigned long thread);
    static void (*interruptX_rtn)(void *address, int code);
};

class NullInferior : public Inferior {
public:
    int slot15(void *) override { return 0; }
    void slot25(void *, void *, void *, void *) override {}
};

// The traced-process interface of the tracer.
unsigned long vizo_memory_read_pointer(uintptr_t);
unsigned short vizo_memory_read_ushort(uintptr_t);
int vizo_memory_write(unsigned short, uintptr_t);

// The debug-type interface: it knows no types.
long dbx_type_size(unsigned long index);
void dbx_type_decl(unsigned long index, char *out, unsigned long size);
const char *dbx_type_enum_name(unsigned long index, unsigned value);
unsigned long dbx_type_next_type(unsigned long index);
const char *dbx_type_classname(unsigned long index);
int dbx_type_ptype(unsigned long index);

extern Inferior *inferior;
