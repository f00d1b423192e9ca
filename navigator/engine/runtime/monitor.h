// The monitor: its flag word, the current call descriptor, and the start
// and end of a run.
#pragma once

class Mdesc;
class Thread;
class Obuff;
class SourceFile;
class GString;
struct Line;

enum : unsigned {
    MON_VALIDATE_POINTERS = 0x4,
    MON_SOURCE_MODE = 0x8,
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
    void setup_handlers() {}
    int set_source_mode_on(SourceFile **, Line **, GString *) { return 1; }
    void set_source_mode_off() {}
    void check_filter_change() {}
    // Builds the run's observers, page and address indexes, "[Global]" and
    // the thread list, then starts the run record.
    void start_run();
    void end_run();
    void create_full_stack(Thread *thread, int, Obuff *out);
};

extern Mon *Tmonitor;
int monitor_processing_interrupt();
