/*
 * Reaches the program through one table of optional hooks, each tested before it is called, with a
 * default where it is unset. Failed allocations rest on the same table: VMemory::memory and the
 * new-handler both ask retry(), so the program decides whether an allocation is tried again.
 */
#include "views/vhooks.h"
#include "views/vmemory.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

char motif_qrk_resource[256];

namespace views {

Hooks &hooks()
{
    static Hooks h;
    return h;
}

const char *translate(const char *key, const char *english)
{
    if (!hooks().translate)
        return english;
    const char *t = hooks().translate(key, english);
    return t ? t : "";
}

bool japanese() { return hooks().japanese && hooks().japanese(); }

void fault(const char *source, int line, const char *format, ...)
{
    char message[4096];
    va_list ap;
    va_start(ap, format);
    vsnprintf(message, sizeof message, format, ap);
    va_end(ap);
    if (hooks().fault)
        hooks().fault(source, line, message);
    else
        fprintf(stderr, "%s:%d: %s\n", source, line, message);
}

static bool retry(size_t size) { return hooks().allocFailure && hooks().allocFailure(size) != 0; }

static void newHandler()
{
    // The size is not known here; the question does not depend on it.
    if (retry(0))
        return;   // operator new tries again
    if (hooks().exitRequest)
        hooks().exitRequest();
    // Reached when exitRequest is unset or returns. Returning instead would make operator new try
    // again without end.
    throw std::bad_alloc();
}

void installNewHandler() { std::set_new_handler(newHandler); }

}  // namespace views

void *VMemory::memory(void *block, long size)
{
    if (size == 0) {
        ::free(block);
        return nullptr;
    }
    if (size < 0)
        return nullptr;   // no such block; the one given stays as it was
    for (;;) {
        // A failed realloc leaves the old block valid, so the next round can pass it again and a
        // null result loses nothing.
        void *p = block ? realloc(block, size) : malloc(size);
        if (p)
            return p;
        if (!views::retry(static_cast<size_t>(size)))
            return nullptr;
    }
}
