// Ids in payload text.
#include "link/tid.h"

#include "model/apdthrd.h"

#include <navbase/fault.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

// Nonzero splits an id into two halves, the upper one from bit 32 up, written "upper:lower":
// 0x500000007 becomes "5:7".
int use_longids = 0;

unsigned long tid_upper(tid id)
{
    unsigned long long u = static_cast<unsigned long long>(id);
    // Long ids lose bit 31 of each half; with short ids this gives the same low 32 bits as
    // tid_lower.
    return use_longids ? (u >> 32) & 0x7FFFFFFFul : u & 0xFFFFFFFFul;
}

unsigned long tid_lower(tid id)
{
    unsigned long long u = static_cast<unsigned long long>(id);
    return use_longids ? u & 0x7FFFFFFFul : u & 0xFFFFFFFFul;
}

// The upper half is hex whatever the base: long id 0x50000001F in base 10 gives "5:31", which
// strtotid reads back with bases 16 and 10.
int tidtostr(char *buffer, tid id, int base)
{
    if (use_longids)
        return base == 16 ? sprintf(buffer, "%lx%c%lx", tid_upper(id), ':', tid_lower(id))
                          : sprintf(buffer, "%lx%c%ld", tid_upper(id), ':', tid_lower(id));
    return base == 16 ? sprintf(buffer, "%lx", tid_lower(id)) : sprintf(buffer, "%ld", tid_lower(id));
}

int thread_name(char *buffer, tid id)
{
    if (id == kApdDefaultThread)
        return sprintf(buffer, "def");
    return tidtostr(buffer, id, 16);
}

tid strtotid(char *text, char **end, int upper_base, int lower_base)
{
    if (!use_longids) {
        // Here upper_base governs the whole text and lower_base is ignored; trailing characters do
        // not fail the call, only end shows them.
        unsigned long long v = strtoull(text, end, upper_base);
        return static_cast<tid>(v);
    }
    // The colon is overwritten below and not put back, so text must be writable and cannot be
    // parsed twice.
    char *colon = strchr(text, ':');
    if (!colon) {
        report_fault("tid", __LINE__, "tid separator not found");
        if (end)
            *end = text + strlen(text);
        return 0;
    }
    *colon = 0;
    char *e;
    unsigned long upper = strtoul(text, &e, upper_base);
    if (*e) {
        report_fault("tid", __LINE__, "Given upper tid %s converted to %lx (error at %c)", text, upper, *e);
        if (end)
            *end = e;
        return 0;
    }
    unsigned long lower = strtoul(colon + 1, &e, lower_base);
    if (end)
        *end = e;
    if (*e) {
        report_fault("tid", __LINE__, "Given lower tid %s converted to %lx (error at %c)", colon + 1, lower, *e);
        return 0;
    }
    return static_cast<tid>((static_cast<unsigned long long>(upper) << 32) + lower);
}

int sprintf_that_returns_length(char *buffer, const char *format, ...)
{
    va_list ap;
    va_start(ap, format);
    int n = vsprintf(buffer, format, ap);
    va_end(ap);
    return n;
}
