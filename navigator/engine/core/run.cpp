// The load requests, the parse run, the "loaded" wait, the run cycles that
// remain from running a program (which this engine cannot do, so each
// reports a failed load), and the run-control answers.
#include "engine.h"
#include "handlers.h"

#include "navbase/fault.h"
#include "navbase/gstring.h"
#include "navbase/lfile.h"
#include "navbase/strutil.h"

#include <cctype>
#include <cstdarg>
#include <cstdlib>
#include <algorithm>
#include <cstring>
#include <malloc.h>

namespace {
// A heap copy (lmalloc, freed with free) of the request's payload text.
char *copyPayload()
{
    size_t n = strlen(xdp->request);
    char *c = static_cast<char *>(lmalloc(n + 1));
    if (c)
        memcpy(c, xdp->request, n + 1);
    return c;
}

void lowerWait() { xdata_dec_wait_level(xdp); }
}  // namespace

void Control::option_letters(char *out, size_t size) const
{
    size_t n = 0;
    auto put = [&](char c) {
        if (n + 1 < size && n < 24)
            out[n++] = c;
    };
    if (*settings & SET_LETTER_V)
        put('v');
    if (*settings & SET_LETTER_D)
        put('D');
    if (*settings & SET_DIAGNOSTIC)
        put('T');
    if (*settings & SET_LETTER_C)
        put('C');
    if ((*settings & SET_LETTER_C) && (*settings & SET_LETTER_M))
        put('M');
    out[n] = 0;
}

void Control::get_process_id()
{
    char *semi = source_list ? strchr(source_list, ';') : nullptr;
    if (!semi) {
        report_fault("control", __LINE__, "ptr == 0");
        return;
    }
    *semi = ' ';
    char *p = semi + 1;
    char digits[32];
    size_t n = 0;
    while (*p && isxdigit((unsigned char)*p)) {
        if (n < sizeof digits - 1)
            digits[n++] = *p;
        *p++ = ' ';
    }
    digits[n] = 0;
    attach_pid = int(strtoul(digits, nullptr, 10));
}

void Control::load_warning(const char *format, ...)
{
    if (!load_warnings) {
        warnings_size_ = 5000;
        load_warnings = static_cast<char *>(lmalloc(warnings_size_));
        if (!load_warnings)
            return;
        load_warnings[0] = 0;
        warnings_used_ = 0;
    }
    if (warnings_used_ > warnings_size_ - 500) {
        size_t bigger = warnings_used_ + 5000;
        char *b = static_cast<char *>(lrealloc(load_warnings, bigger));
        if (!b)
            return;
        load_warnings = b;
        warnings_size_ = bigger;
    }
    va_list ap;
    va_start(ap, format);
    warnings_used_ += size_t(qrk_vsprintf(load_warnings + warnings_used_, warnings_size_ - warnings_used_, format, ap));
    va_end(ap);
    *options |= OPT_WARNINGS;
}

void Control::wait_to_run()
{
    if (*options & OPT_WARNINGS) {
        size_t n = load_warnings ? strlen(load_warnings) : 0;
        if (n + 1 > size_t(max_buffer_ok_size()) && reply_via_transfer(load_warnings, n)) {
            // the warnings are in the transfer file
        } else {
            n = std::min(n, size_t(kReplyArea - 1));
            memcpy(xdp->payload, load_warnings ? load_warnings : "", n);
            xdp->payload[n] = 0;
        }
        free(load_warnings);
        load_warnings = nullptr;
        xdp->code = R_LOADED_WARNINGS;
        xdata_app_send_synch(xdp, "loaded_warnings", 0);
    } else {
        xdp->payload[0] = 0;
        xdp->code = R_LOADED;
        xdata_app_send_synch(xdp, "loaded", 0);
    }
}

void Control::execute()
{
    state = 1;
    if (*options & OPT_ATTACH)
        get_process_id();
    char letters[32];
    option_letters(letters, sizeof letters);
    int parsed = engine_read_sources(source_list ? source_list : "", letters, global_parse_cache_size);
    if (!parsed)
        engine_exit(1);
    // The parse's own memory (the header cache, the scanner's tables) is
    // free now, in pieces between the records the queries read: its whole
    // pages go back to the system for the rest of the session (0.7 MB on a
    // load of navigator/).
    malloc_trim(0);
    engine_stage_sources_read();
    wait_to_run();
    run_limit = 999;
    for (run_count = 0; run_count < run_limit; run_count++) {
        if (state == 7)
            break;
        cycle();
    }
}

void Control::cycle()
{
    xdp->payload[0] = 0;
    xdp->code = R_STARTING;
    xdata_app_send_synch(xdp, "starting", 0);
    state = 2;
    info(gstable_safe_seek(run_count == 0 ? MM_Loading : MM_Reloading));
    engine_stage_cycle_begun();
    load();
    info(gstable_safe_seek(MM_FailedToLoad));
    state = 6;
    engine_stage_cycle_ended();
    if (state == 7)
        return;
    state = 6;
    stop_pending = 0;
    xdp->payload[0] = 0;
    xdp->code = R_COMPLETED;
    xdata_app_send_synch(xdp, "completed", 0);
    if (state != 7 && run_count + 1 < run_limit) {
        info(gstable_safe_seek(MM_Continuing));
        engine_stage_next_cycle();
    }
}

int Control::load()
{
    if (attach_pid) {
        *options &= ~OPT_CONSTRUCTOR_LOADING;
        info(gstable_safe_seek(MM_AttachingToProcess), attach_pid);
    }
    return engine_start_program(attach_pid, *options & OPT_CORE, source_list);
}

// Before any load there is nothing to run, step or end but the engine
// itself: such a release is answered "error" and the wait goes on.
void Control::release_before_load(const char *what)
{
    report_fault("control", __LINE__, "%s before any load refused", what);
    error(gstable_safe_seek(MM_InternalError));
    vizo_signal(xdp);
}

void Control::load_request(int kind)
{
    free(source_list);
    source_list = copyPayload();
    if (kind == 1)
        *options |= OPT_CORE;
    if (kind == 2)
        *options |= OPT_ATTACH;
    lowerWait();
}

// The run requests: refused before any load; otherwise the run kind and
// its stepping are set, the wait is left, and the stop points reloaded when
// that was put off. Stepping into or out of a function goes on as a run.
void Control::release_run(const char *what, int kind, void (Control::*prepare)())
{
    if (state == 0)
        return release_before_load(what);
    run_kind = kind;
    if (prepare)
        (this->*prepare)();
    lowerWait();
    if (kind >= 2)
        xdp->code = Q_RUN;
    if (reload_stop_points)
        engine_reload_stop_points();
}

void Control::run() { release_run("run", 1, nullptr); }

void Control::continue_request() { run(); }

// The run-time model sets its stepping for the run kind.
void Control::step() { engine_prepare_step(0); }
void Control::run_into() { engine_prepare_step(2); }
void Control::run_outof() { engine_prepare_step(3); }

void Control::step_request() { release_run("step", 0, &Control::step); }
void Control::run_into_request() { release_run("run_into", 2, &Control::run_into); }
void Control::run_outof_request() { release_run("run_outof", 3, &Control::run_outof); }

void Control::stop()
{
    send_flag = 0;
    if (state == 6 || state == 7)
        return;
    if (engine_program_running())
        stop_pending = 1;
    else
        stopped();
}

void Control::stopped()
{
    stop_pending = 0;
    xdata_send_stopped(xdp);
}

void Control::set_unload_inferior()
{
    if (state == 0 || state == 1)
        engine_exit(0);
    state = 7;
    lowerWait();
    reload_stop_points = 0;
}

void Control::detach()
{
    if (state == 0)
        return release_before_load("detach");
    if (engine_program_running())
        state = 7;
    else
        send_flag = 0;
    lowerWait();
    reload_stop_points = 0;
}

void Control::set_stop_inferior()
{
    if (state == 0)
        return release_before_load("terminate");
    reload_stop_points = 0;
    if (state == 1 || state == 6) {
        info(gstable_safe_seek(state == 1 ? MM_ExeNotExecuting : MM_ExeAlreadyCompleted),
             source_list ? source_list : "");
        xdp->code = R_ERROR;
        return;
    }
    state = 5;
    lowerWait();
}

void Control::set_params()
{
    free(parameters);
    parameters = copyPayload();
    xdp->code = R_PARAMS_SET;
}

void Control::set_corefile()
{
    free(core_file);
    core_file = copyPayload();
    xdp->code = R_CORE_FILE_SET;
}

void Control::ignore_modules() { xdp->code = R_MODULES_IGNORED; }
