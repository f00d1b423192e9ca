// How the layers above the core take part in the engine: the request
// handlers each registers for its rows of the request table, and the
// stages of start-up, load and run at which it keeps its own state.
//
// The core names no handler and no table above it. The engine's main
// calls each layer's registration function, lowest first, before it makes
// the controller; a request whose handler nobody registered is answered as
// an unknown one is ("error"), after one fault line that names it.
#pragma once

class Config;
class Control;

using RequestHandler = void (*)(Control &);

// Gives the row of request `number` its handler. A number that the table
// lacks, a row the core answers itself, or one already given a handler is
// refused with a fault line, and false.
bool register_request_handler(int number, RequestHandler call);

// Whether the row of request `number` has a handler now.
bool request_has_handler(int number);

// One row of a layer's registration: made from the request table with the
// layer's own handler calls (see the registration functions of the
// database and of the run-time model).
struct RegisteredHandler {
    int number;
    RequestHandler call;
};
template <int N> bool register_request_handlers(const RegisteredHandler (&rows)[N])
{
    bool all = true;
    for (const RegisteredHandler &r : rows)
        all = register_request_handler(r.number, r.call) && all;
    return all;
}

// The request table's rows of one layer, for the REQUEST macro of its
// registration: a row of another layer expands to nothing.
#define KSTRN_ROW_SKIP(number, call)

// The stages of the engine's life that the layers above the core take part
// in. Every hook is optional: with none set the engine is its core alone,
// which reads no sources and can run no program.
struct EngineStages {
    // Made the controller: the layer makes its tables.
    void (*started)() = nullptr;
    // Read the options file (after the controller's own switches).
    void (*options_read)(Config &options) = nullptr;
    // Connected to the navigator; `payload` is the reply payload area.
    void (*connected)(char *payload) = nullptr;
    // Reads the source list into the program database with the parser's
    // option letters; 0 when the load cannot go on.
    int (*read_sources)(const char *source_list, const char *letters, int cache_size) = nullptr;
    // The sources are read; before "loaded" is sent.
    void (*sources_read)() = nullptr;
    // A run cycle begins and ends; the next one is prepared.
    void (*cycle_begun)() = nullptr;
    void (*cycle_ended)() = nullptr;
    void (*next_cycle)() = nullptr;
    // Starts the program of the source list, or attaches to `attach_pid`;
    // false when there is none.
    bool (*start_program)(int attach_pid, bool core_file, const char *source_list) = nullptr;
    // Whether the program is inside a run (a "stop" then waits for it).
    bool (*program_running)() = nullptr;
    // The run kind chosen by a step (0), run-into (2) or run-out-of (3).
    void (*prepare_step)(int kind) = nullptr;
    // Sets the stop points again after they changed.
    void (*reload_stop_points)() = nullptr;
    // Whether the monitor is inside an interrupt, where a change of stop
    // points is put off.
    bool (*processing_interrupt)() = nullptr;
    // Sends what the layer holds back for the navigator (the parser's
    // progress texts) before any other information, so texts keep their
    // order.
    void (*flush_progress)() = nullptr;
};

// Adds a layer's hooks: a layer sets the hooks it has; a stage with hooks
// of several layers calls them lowest layer first (read_sources, the
// answers of start_program, program_running and processing_interrupt are
// taken from the one layer that sets them: a second is refused with a
// fault line).
void register_engine_stages(const EngineStages &stages);

// Calls the stage's hooks (engine_ask_* returns what the layer answers,
// or the given value when none is set).
void engine_stage_started();
void engine_stage_options_read(Config &options);
void engine_stage_connected(char *payload);
int engine_read_sources(const char *source_list, const char *letters, int cache_size);
void engine_stage_sources_read();
void engine_stage_cycle_begun();
void engine_stage_cycle_ended();
void engine_stage_next_cycle();
bool engine_start_program(int attach_pid, bool core_file, const char *source_list);
bool engine_program_running();
void engine_prepare_step(int kind);
void engine_reload_stop_points();
bool engine_processing_interrupt();
void engine_flush_progress();

// Forgets every registered handler and hook, for tests that register
// their own (forget_request_handlers: the handlers alone).
void engine_forget_registrations();
void forget_request_handlers();
