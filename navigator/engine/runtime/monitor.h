// The monitor: its flag word, the current call descriptor, and the start
// and end of a run.
#pragma once

class Filterset;
class BreakPoint;
class FullStack;
class Function;
class Mdesc;
class Thread;
class Obuff;
class SourceFile;
class GString;
struct Line;

// One exception of the traced program: the current thread's full stack,
// its first frame with a function, the process interface's value word and
// the exception's code.
struct ExceptionDesc {
    FullStack *stack = nullptr;
    Function *function = nullptr;
    unsigned long value = 0;
    int code = 0;
};

enum : unsigned {
    MON_VALIDATE_POINTERS = 0x4,
    MON_SOURCE_MODE = 0x8,
    MON_FILTER_CHANGE = 0x20,
    MON_SUPPRESS_NEXT = 0x800,
};

class Mon {
public:
    unsigned flags = 0x2010;
    int in_run = 0;
    int processing_interrupt = 0;
    int processing_exception = 0;
    unsigned long message_count = 0;
    Mdesc *current = nullptr;
    Mdesc *unwinding = nullptr;
    int state_word = 0;
    // Gives the process interface the monitor's three hooks.
    void setup_handlers();
    int set_source_mode_on(SourceFile **, Line **, GString *) { return 1; }
    void set_source_mode_off() {}
    Mon() = default;
    Mon(const Mon &) = delete;
    Mon &operator=(const Mon &) = delete;
    ~Mon();
    // The filter set in force and the one waiting to take its place at the
    // next filter-change check; both owned.
    Filterset *active = nullptr;
    Filterset *pending = nullptr;
    // Builds the set of the file at `path` as the waiting set; false (and
    // the error reply already made) when the file does not open.
    bool install_filter(const char *path);
    // The name of the set being unloaded, or nullptr after the error reply
    // for no set at all. The returned text lives as long as the set.
    const char *unload_filter();
    // The waiting set replaces the one in force when a change is pending.
    void check_filter_change();
    // Applies the set in force to the start of one call, then switches
    // sets when a change is pending.
    void process_filters(Mdesc *call, struct MessageAction *action);
    // The current stop point of the run (none here: no program runs).
    static BreakPoint *static_breakpoint();
    // 0 only for the initial function stop point at that address.
    static int check_new_bp(void *address, int kind);
    // Builds the run's observers, page and address indexes, "[Global]" and
    // the thread list, then starts the run record.
    void start_run();
    void end_run();
    void create_full_stack(Thread *thread, int, Obuff *out);
    // An exception at `address`: the current thread's full stack is taken
    // and kept as its cached one while both processing flags are up.
    void process_exception(void *address, int code);
    void initialise_exception(ExceptionDesc *d);
    void format_exception(ExceptionDesc *) {}
    void complete_exception();
};

extern Mon *Tmonitor;

class Function;
// The stop point of a trap by its address: 1 when found (it becomes the
// current stop point), else 0 with a fault line.
int mmonitor_determine_bp(unsigned short cs, unsigned long ip);
int mmonitor_bp_at_fstart();
Function *mmonitor_function();
unsigned long mmonitor_current_old_byte();
void mmonitor_set_breakpoint_active(int on);
int monitor_processing_interrupt();
// The process interface's exception hooks: the exception on the monitor,
// the second after making `thread` current.
void X_monitor(void *address, int code);
void win32X_monitor(void *address, int code, unsigned long thread);
// The address passed with the last exception.
void *monitor_current_frame();
// The thread-interrupt and ad-hoc transit hooks: each makes `thread` the
// current thread; the interrupt is counted and its text "T<count>" kept.
struct Frame;
void thread_monitor(Frame *frame, unsigned long thread);
void ad_hoc_transit(void (*fn)(void *), Frame *frame, unsigned long thread);
unsigned long mmonitor_count();
const char *monitor_interrupt_text();
