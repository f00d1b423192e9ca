#include "navbase/lfile.h"

#include "navbase/dlist.h"
#include "navbase/fault.h"

#include <cstdarg>
#include <cstdlib>
#include <cstring>

FILE *lfopen(const char *path, const char *mode) { return fopen(path, mode); }
int lfclose(FILE *stream) { return fclose(stream); }

void *lmalloc(size_t size)
{
    void *p = malloc(size);
    if (!p)
        report_fault("lfile", 138, "out of memory");
    return p;
}

void *lrealloc(void *block, size_t size)
{
    void *p = realloc(block, size);
    if (!p)
        report_fault("lfile", 155, "out of memory");
    return p;
}

int lfree(void *block)
{
    free(block);
    return 0;
}

long lftell(FILE *stream) { return ftell(stream); }
int lfseek(FILE *stream, long offset, int whence) { return fseek(stream, offset, whence); }
char *lfgets(char *buffer, int size, FILE *stream) { return fgets(buffer, size, stream); }
int lgetc(FILE *stream) { return getc(stream); }
int lputc(int c, FILE *stream) { return putc(c, stream); }
int lfputs(const char *text, FILE *stream) { return fputs(text, stream); }

int lfprintf(FILE *stream, const char *format, ...)
{
    va_list ap;
    va_start(ap, format);
    int n = vfprintf(stream, format, ap);
    va_end(ap);
    return n;
}

char *lstrdup(const char *text)
{
    if (!text)
        return nullptr;
    size_t n = strlen(text);
    char *c = new char[n + 1];
    memcpy(c, text, n + 1);
    return c;
}

int lprint(const char *format, ...)
{
    va_list ap;
    va_start(ap, format);
    int n = vprintf(format, ap);
    va_end(ap);
    return n;
}

int qrk_vsprintf(char *buffer, size_t size, const char *format, va_list ap)
{
    if (!buffer || size == 0)
        return 0;
    int n = vsnprintf(buffer, size, format, ap);
    if (n < 0) {
        buffer[0] = 0;
        return 0;
    }
    if (size_t(n) >= size)
        report_fault("qrk_sprintf", __LINE__, "text of %d bytes cut to %zu", n, size - 1);
    // The text as its readers see it: up to its first NUL (a %c of 0 ends
    // it early), not all that was formatted.
    return int(strlen(buffer));
}

int qrk_sprintf(char *buffer, size_t size, const char *format, ...)
{
    va_list ap;
    va_start(ap, format);
    int n = qrk_vsprintf(buffer, size, format, ap);
    va_end(ap);
    return n;
}

namespace {
navbase::OutOfMemoryHook oomHook = nullptr;
}

void navbase::setOutOfMemoryHook(OutOfMemoryHook hook) { oomHook = hook; }

void navbase::outOfMemory()
{
    if (oomHook)
        oomHook();
    report_fault("lfile", __LINE__, "Out of memory: run terminated");
    _Exit(1);
}

struct LUpair {
    const char *name;
    const char *value;
};

LUtable::LUtable() : pairs_(new Darray(1, sizeof(LUpair))) {}

LUtable::LUtable(const char *name, ...) : LUtable()
{
    va_list ap;
    va_start(ap, name);
    while (name && *name) {
        const char *value = va_arg(ap, const char *);
        add(name, value);
        name = va_arg(ap, const char *);
    }
    va_end(ap);
}

LUtable::~LUtable() { delete pairs_; }

void LUtable::add(const char *name, const char *value)
{
    LUpair *p = static_cast<LUpair *>(pairs_->access(unsigned(count_)));
    p->name = name;
    p->value = value;
    count_++;
}

const char *LUtable::lookup(const char *name) const
{
    for (int i = 0; i < count_; i++) {
        LUpair *p = static_cast<LUpair *>(pairs_->access(unsigned(i)));
        if (name && p->name && strcmp(p->name, name) == 0)
            return p->value;
    }
    return nullptr;
}

int LUtable::lookup_int(const char *name) const
{
    const char *v = lookup(name);
    return v ? atoi(v) : 0;
}
