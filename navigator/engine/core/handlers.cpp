// The stages at which the layers above the core take part (handlers.h);
// the request handlers are kept in the request table itself (xdata.cpp).
#include "handlers.h"

#include "navbase/fault.h"

#include <vector>

namespace {

std::vector<EngineStages> &layers()
{
    static std::vector<EngineStages> all;
    return all;
}

// The hook of the one layer that answers a question, or null.
template <class F> F answering(F EngineStages::*hook)
{
    for (const EngineStages &l : layers())
        if (l.*hook)
            return l.*hook;
    return nullptr;
}

template <class... A> void each(void (*EngineStages::*hook)(A...), A... args)
{
    for (const EngineStages &l : layers())
        if (l.*hook)
            (l.*hook)(args...);
}

}  // namespace

void register_engine_stages(const EngineStages &stages)
{
    // A question has one answer: a second layer that would answer it is
    // refused for that hook alone.
    EngineStages s = stages;
    auto once = [&](auto EngineStages::*hook, const char *name) {
        if (s.*hook && answering(hook)) {
            report_fault("handlers", __LINE__, "a second answer to %s refused", name);
            s.*hook = nullptr;
        }
    };
    once(&EngineStages::read_sources, "read_sources");
    once(&EngineStages::start_program, "start_program");
    once(&EngineStages::program_running, "program_running");
    once(&EngineStages::processing_interrupt, "processing_interrupt");
    layers().push_back(s);
}

void engine_stage_started() { each(&EngineStages::started); }
void engine_stage_options_read(Config &options) { each<Config &>(&EngineStages::options_read, options); }
void engine_stage_connected(char *payload) { each<char *>(&EngineStages::connected, payload); }
void engine_stage_sources_read() { each(&EngineStages::sources_read); }
void engine_stage_cycle_begun() { each(&EngineStages::cycle_begun); }
void engine_stage_cycle_ended() { each(&EngineStages::cycle_ended); }
void engine_stage_next_cycle() { each(&EngineStages::next_cycle); }
void engine_prepare_step(int kind) { each<int>(&EngineStages::prepare_step, kind); }
void engine_reload_stop_points() { each(&EngineStages::reload_stop_points); }
void engine_flush_progress() { each(&EngineStages::flush_progress); }

int engine_read_sources(const char *source_list, const char *letters, int cache_size)
{
    auto read = answering(&EngineStages::read_sources);
    if (!read) {
        // An engine without its database cannot load: say so rather than
        // answer "loaded" over nothing.
        report_fault("handlers", __LINE__, "no layer reads the source list");
        return 0;
    }
    return read(source_list, letters, cache_size);
}

bool engine_start_program(int attach_pid, bool core_file, const char *source_list)
{
    auto start = answering(&EngineStages::start_program);
    return start && start(attach_pid, core_file, source_list);
}

bool engine_program_running()
{
    auto running = answering(&EngineStages::program_running);
    return running && running();
}

bool engine_processing_interrupt()
{
    auto inside = answering(&EngineStages::processing_interrupt);
    return inside && inside();
}

void engine_forget_registrations()
{
    layers().clear();
    forget_request_handlers();
}
