// The run-time model's place in the engine: the handlers of its rows of
// the request table, its tables made at start-up, the switches it reads
// from the options file and from "configure", its part of the filter
// database, and the stages of the load and of each run cycle.
#include "runtime.h"

#include "dbrequests.h"
#include "handlers.h"

#include "navbase/config.h"

void install_runtime_fdb_hooks();

namespace runtime_requests {
namespace {
#define KSTRN_ROW_Runtime(number, call) {number, [](Control &) { call; }},
#define KSTRN_ROW_Core KSTRN_ROW_SKIP
#define KSTRN_ROW_Database KSTRN_ROW_SKIP
#define KSTRN_ROW_Parser KSTRN_ROW_SKIP
const RegisteredHandler kHandlers[] = {
#define REQUEST(name, number, group, owner, call) KSTRN_ROW_##owner(number, call)
#include "requests.def"
#undef REQUEST
};

void started()
{
    hidden_objects = new HiddenObjects;
    hidden_classes = new HiddenClasses;
    events = new ProgramEvents;
    wizrules = new WizRules;
    Tmonitor = new Mon;
    dataviews = new DataViews;
    messages = new Message_stack;
}

void optionsRead(Config &c) { wizrules->enabled = c.match_value("filter_wizard", "off") ? 0 : 1; }

// The layouts of messages and of expanded data write into the reply area.
void connected(char *payload)
{
    message_loutdef = new Loutdef(payload);
    expand_loutdef = new Loutdef(payload);
    expand_loutdef->flags |= 0x9C;
}

// The keys of "configure" that the message layouts and the monitor keep;
// the monitor's word also follows the exclusions the database part set.
void configured(const LUtable &t)
{
    unsigned none = 0;
    unsigned *message = message_loutdef ? &message_loutdef->flags.word : &none;
    unsigned *expand = expand_loutdef ? &expand_loutdef->flags.word : &none;
    unsigned mon = Tmonitor ? Tmonitor->flags : 0x2010;
    const unsigned ex = monitor_exclusion_flags;
    configure_flag(t, "HiddenArguments", message, 0x2);
    configure_flag(t, "StringArgExpand", message, 0x20);
    configure_flag(t, "BaseExpand", expand, 0x10);
    configure_flag(t, "AggrExpand", expand, 0x8);
    configure_flag(t, "ObjectPtrValidation", &mon, 0x4);
    configure_flag(t, "NonClientLearn", &mon, 0x80);
    configure_flag(t, "HelperMode", &mon, 0x200);
    mon = (ex & 0x100) ? mon & ~0x40u : mon | 0x40u;
    mon = (ex & 0x200) ? mon & ~0x10u : mon | 0x10u;
    configure_flag(t, "SO_ANI", &mon, 0x8000);
    mon &= ~0x2000u;
    configure_flag(t, "SO_ASI", &mon, 0x1000);
    configure_flag(t, "SO_SIX", &mon, 0x10000);
    configure_flag(t, "SO_ANI", &mon, 0x8000);
    if (!(mon & 0x8000))
        mon &= ~0x1000u;
    if (Tmonitor)
        Tmonitor->flags = mon;
}

bool startProgram(int attach_pid, bool core_file, const char *source_list)
{
    Tmonitor->setup_handlers();
    inferior = attach_pid ? Inferior::attach(attach_pid) : Inferior::load(core_file, source_list);
    return inferior != nullptr;
}

// Step (0), run into (2) and run out of (3) a function.
void prepareStep(int kind)
{
    ProgramEvent::step_type = kind == 0 ? 1 : kind;
    ProgramEvent::waiting_on_line_event = 1;
    if (kind == 2) {
        Mdesc::step_into_flag = 1;
        if (messages->value(0) && (Tmonitor->flags & 0x1))
            Tmonitor->set_source_mode_off();
    } else if (kind == 3) {
        Tmonitor->set_source_mode_off();
    }
}
}  // namespace
}  // namespace runtime_requests

void register_runtime_layer()
{
    using namespace runtime_requests;
    register_request_handlers(kHandlers);
    install_runtime_fdb_hooks();
    configure_runtime_hook = configured;
    EngineStages s;
    s.started = started;
    s.options_read = optionsRead;
    s.connected = connected;
    s.sources_read = [] {
        mwdis = new MWDis;
        source_breakpoints = new SourceBreakPoints;
    };
    s.cycle_begun = [] { bpset = new BPset; };
    s.cycle_ended = [] {
        delete bpset;
        bpset = nullptr;
    };
    s.next_cycle = runtime_reset_for_next_cycle;
    s.start_program = startProgram;
    s.program_running = [] { return Tmonitor && Tmonitor->in_run != 0; };
    s.prepare_step = prepareStep;
    s.reload_stop_points = [] { reload_bps(); };
    s.processing_interrupt = [] { return monitor_processing_interrupt() != 0; };
    register_engine_stages(s);
}
