/*
 * Writes trace records to standard output and to one file per channel, indented by the current
 * call depth. trace_init or trace_on opens the files and creates the name stack; trin and trout
 * then push and pop names around calls, and trace formats text for traceout, which picks the
 * destination. Flags 1, 3 and 4 do not name outputs of their own there but change how channel 0 is
 * written.
 */
#include "navbase/trace.h"

#include <cstdarg>
#include <cstring>
#include <string>

int u_trace_flag[5] = {0, 0, 0, 0, 0};

namespace {
constexpr int kLevels = 100;
FILE *trace_fp[5] = {nullptr, nullptr, nullptr, nullptr, nullptr};
std::string filename[5];
const char **f_stack = nullptr;
int f_stack_index = 0;
int f_stack_mark = 0;
int count = 0;
const char *kMarkers[5] = {"tra", "tr1", "tr2", "tr3", "tr4"};

void traceout(int channel, const char *text)
{
    std::string rec = "\n";
    rec.append(size_t(f_stack_index), ' ');
    rec += text;
    if (channel == 2) {
        fputs(rec.c_str(), stdout);
        fflush(stdout);
        if (trace_fp[2]) {
            fputs(rec.c_str(), trace_fp[2]);
            fflush(trace_fp[2]);
        }
        return;
    }
    if (channel != 0)
        return;
    // Flag 4 thins channel 0 out: 49 records are dropped, the 50th is written and the count starts
    // again.
    if (u_trace_flag[4]) {
        if (++count < 50)
            return;
        count = 0;
    }
    // With flag 3 the file is opened for append and closed again around a single record, so it is
    // not held open between records.
    if (u_trace_flag[3] && !filename[0].empty())
        trace_fp[0] = fopen(filename[0].c_str(), "a");
    if (u_trace_flag[1]) {
        fputs(rec.c_str(), stdout);
        fflush(stdout);
    }
    if (trace_fp[0]) {
        fputs(rec.c_str(), trace_fp[0]);
        fflush(trace_fp[0]);
    }
    if (u_trace_flag[3] && trace_fp[0]) {
        fclose(trace_fp[0]);
        trace_fp[0] = nullptr;
    }
}
}  // namespace

void trace_init(const char *name)
{
    for (int c = 0; c < 5; c++) {
        FILE *m = fopen(kMarkers[c], "r");
        if (!m)
            continue;
        fclose(m);
        trace_on(c, name);
        // Channel 0 was opened earlier in this loop. Its file is closed but its name stays in
        // filename[0], which traceout needs to reopen it.
        if (c == 3 && trace_fp[0]) {
            fclose(trace_fp[0]);
            trace_fp[0] = nullptr;
        }
    }
}

void trace_on(int channel, const char *name)
{
    if (channel < 0 || channel > 4)
        return;
    u_trace_flag[channel] = 1;
    if (!f_stack)
        f_stack = new const char *[kLevels]();
    // Tries up to 16 numbered names until one opens, such as "nav_0_0.trc" and then "nav_0_1.trc".
    // A channel that is already open keeps its file.
    for (int k = 0; k < 16 && !trace_fp[channel]; k++) {
        char path[1024];
        snprintf(path, sizeof path, "%s_%d_%d.%s", name ? name : "trace", channel, k, "trc");
        trace_fp[channel] = fopen(path, "w");
        if (trace_fp[channel])
            filename[channel] = path;
    }
}

void trace_off(int channel)
{
    if (channel < 0 || channel > 4)
        return;
    u_trace_flag[channel] = 0;
    if (trace_fp[channel]) {
        fclose(trace_fp[channel]);
        trace_fp[channel] = nullptr;
    }
}

void trace(int channel, const char *format, ...)
{
    char text[2048];
    va_list ap;
    va_start(ap, format);
    vsnprintf(text, sizeof text, format, ap);
    va_end(ap);
    traceout(channel, text);
}

// The line is written before the push and trout pops before writing, so both lines of a call get
// the same indent. The stack holds the pointer itself, so name must stay valid until it is popped.
void trin(const char *name)
{
    trace(0, "{----> %s", name);
    if (f_stack && f_stack_index < kLevels)
        f_stack[f_stack_index++] = name;
}

void trout(const void *value)
{
    const char *name = "";
    if (f_stack_index > 0) {
        f_stack_index--;
        name = f_stack ? f_stack[f_stack_index] : "";
    }
    trace(0, "}<---- %s (%p)", name ? name : "", value);
}

void traceback(FILE *stream)
{
    if (!u_trace_flag[0] || !f_stack)
        return;
    for (int i = f_stack_index - 1; i >= 0; i--)
        fprintf(stream, "\n%s", f_stack[i]);
}

// There is one mark, so a second trmark replaces the first. trjump returns to that depth in one
// step, without writing exit lines for the names dropped.
void trmark() { f_stack_mark = f_stack_index; }
void trjump() { f_stack_index = f_stack_mark; }
int trace_depth() { return f_stack_index; }
