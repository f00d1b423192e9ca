// Thin wrappers over the C library's files and heap (the heap ones leave a
// fault record when memory runs out), a small name/value lookup table, the
// bounded formatter shared by the navigator and its engine, and the hook
// that a program installs for running out of memory.
#pragma once

#include <cstdarg>
#include <cstddef>
#include <cstdio>

FILE *lfopen(const char *path, const char *mode);
int lfclose(FILE *stream);
void *lmalloc(size_t size);
void *lrealloc(void *block, size_t size);
int lfree(void *block);
long lftell(FILE *stream);
int lfseek(FILE *stream, long offset, int whence);
char *lfgets(char *buffer, int size, FILE *stream);
int lgetc(FILE *stream);
int lputc(int c, FILE *stream);
int lfputs(const char *text, FILE *stream);
int lfprintf(FILE *stream, const char *format, ...) __attribute__((format(printf, 2, 3)));
char *lstrdup(const char *text);   // new[]; the caller deletes it with delete[]
int lprint(const char *format, ...) __attribute__((format(printf, 1, 2)));

// Formats into the caller's buffer of `size` bytes (text and NUL, cut to
// fit) and answers the length of the text written up to its first NUL.
int qrk_sprintf(char *buffer, size_t size, const char *format, ...)
    __attribute__((format(printf, 3, 4)));
int qrk_vsprintf(char *buffer, size_t size, const char *format, va_list ap);

namespace navbase {
// What a program does when memory cannot be had at all (a growing array,
// a block allocator). The default records the fault and exits with status 1.
using OutOfMemoryHook = void (*)();
void setOutOfMemoryHook(OutOfMemoryHook hook);
[[noreturn]] void outOfMemory();
}  // namespace navbase

class Darray;

// Names and values looked up by name; it stores the caller's pointers.
class LUtable {
public:
    // Pairs of (name, value) ended by an empty name.
    LUtable(const char *name, ...);
    LUtable();
    ~LUtable();
    void add(const char *name, const char *value);
    const char *lookup(const char *name) const;
    int lookup_int(const char *name) const;
    void string_print() const {}
    int count() const { return count_; }

private:
    Darray *pairs_;
    int count_ = 0;
};
