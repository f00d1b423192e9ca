// Trace points at the entry and exit of library operations. Channels 0-4
// are switched on by marker files ("tra", "tr1".."tr4") through trace_init;
// nothing switches them on by itself, so the points stay silent.
#pragma once

#include <cstdio>

extern int u_trace_flag[5];

void trace_init(const char *name);
void trace_on(int channel, const char *name);
void trace_off(int channel);
void trace(int channel, const char *format, ...) __attribute__((format(printf, 2, 3)));
void trin(const char *name);
void trout(const void *value);
void traceback(FILE *stream);
void trmark();
void trjump();
int trace_depth();

#define TRIN(name) do { if (u_trace_flag[0]) trin(name); } while (0)
#define TROUT(value) do { if (u_trace_flag[0]) trout((const void *)(value)); } while (0)
#define TRACE0(...) do { if (u_trace_flag[0]) trace(0, __VA_ARGS__); } while (0)
