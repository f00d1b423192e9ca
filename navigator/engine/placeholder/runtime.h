// Interim run-time model: empty records with the names that the engine's
// start-up and run cycles touch. No program ever runs in this engine.
#pragma once

class Mon {
public:
    unsigned flags = 0x2010;
    int in_run = 0;
    int processing_interrupt = 0;
    void setup_handlers() {}
    void set_source_mode_off() {}
};

struct ProgramEvents {};
struct DataViews {};
struct HiddenObjects {};
struct HiddenClasses {};
struct ClusterList {};
struct WizRules {
    int enabled = 1;
};
struct Loutdef {
    explicit Loutdef(char *area) : area(area) {}
    char *area;
    unsigned flags = 0;
};
struct MWDis {};
struct BPset {};
struct SourceBreakPoints {};

struct ProgramEvent {
    static int waiting_on_line_event;
    static int step_type;
};
struct Mdesc {
    static int step_into_flag;
};
class Message_stack {
public:
    void *value(int) const { return nullptr; }
};

class Inferior {
public:
    // The engine cannot load or attach a program: both give none.
    static Inferior *load(int, const char *) { return nullptr; }
    static Inferior *attach(int) { return nullptr; }
};

extern Mon *Tmonitor;
extern ProgramEvents *events;
extern DataViews *dataviews;
extern HiddenObjects *hidden_objects;
extern HiddenClasses *hidden_classes;
extern ClusterList *clusters;
extern WizRules *wizrules;
extern Loutdef *message_loutdef;
extern Loutdef *expand_loutdef;
extern MWDis *mwdis;
extern BPset *bpset;
extern SourceBreakPoints *source_breakpoints;
extern Message_stack *messages;
extern Inferior *inferior;

int monitor_processing_interrupt();
// Discards the observers, object pages, threads and data views of a run
// cycle and makes the next cycle's empty ones.
void runtime_reset_for_next_cycle();
