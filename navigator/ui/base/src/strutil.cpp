/*
 * Trims, splits, converts and copies C strings, writing either into buffers the caller supplies or
 * into new blocks from lmalloc and lstrdup. The functions keep no state between calls except tabs,
 * which reuses one static buffer. Where no size is passed, the caller must provide enough room for
 * the result.
 */
#include "navbase/strutil.h"

#include "navbase/lfile.h"

#include <cctype>
#include <cstdarg>
#include <cstdlib>
#include <algorithm>
#include <cstring>

// strncpy leaves no terminator when src has n or more characters, so the last byte is forced to
// zero: n = 4 with "abcdef" gives "abc". With n = 0 dst stays untouched.
char *sstrncpy(char *dst, const char *src, size_t n)
{
    if (n == 0)
        return dst;
    strncpy(dst, src, n);
    dst[n - 1] = 0;
    return dst;
}

// dst may be src itself, because the write position never passes the read position. A null src
// leaves dst unwritten, not emptied.
void strip_whitespace(const char *src, char *dst)
{
    if (!src)
        return;
    for (; *src; src++)
        if (!isspace((unsigned char)*src))
            *dst++ = *src;
    *dst = 0;
}

char *skip_over_whitespace(char *p)
{
    while (*p && isspace((unsigned char)*p))
        p++;
    return p;
}

char *skip_to_whitespace(char *p)
{
    while (*p && !isspace((unsigned char)*p))
        p++;
    return p;
}

static bool blankTabNl(char c) { return c == ' ' || c == '\t' || c == '\n'; }

void top_n_tail_whitespace(const char *src, char *dst)
{
    while (*src && blankTabNl(*src))
        src++;
    size_t n = strlen(src);
    while (n > 0 && blankTabNl(src[n - 1]))
        n--;
    // memmove, since dst may overlap src when a string is trimmed in place.
    memmove(dst, src, n);
    dst[n] = 0;
}

// The result lives in a static buffer, so the next call overwrites it. n is held to 0..15, which
// leaves room for the terminator.
const char *tabs(int n)
{
    static char buf[16];
    if (n < 0)
        n = 0;
    if (n > 15)
        n = 15;
    memset(buf, '\t', size_t(n));
    buf[n] = 0;
    return buf;
}

char *bundle(const char *format, ...)
{
    char scratch[2048];
    va_list ap;
    va_start(ap, format);
    qrk_vsprintf(scratch, sizeof scratch, format, ap);
    va_end(ap);
    size_t n = strlen(scratch);
    char *c = static_cast<char *>(lmalloc(n + 1));
    if (c)
        memcpy(c, scratch, n + 1);
    return c;
}

void convert_to_upper(char *s)
{
    for (; s && *s; s++)
        *s = char(toupper((unsigned char)*s));
}

void convert_to_lower(char *s)
{
    for (; s && *s; s++)
        *s = char(tolower((unsigned char)*s));
}

char *str_toupper(const char *s)
{
    char *c = lstrdup(s ? s : "");
    convert_to_upper(c);
    return c;
}

// The old value of p is neither read nor released, so p may be uninitialised on entry. A null s
// yields an empty string.
void assign(char *&p, const char *s)
{
    size_t n = strlen(s ? s : "");
    p = static_cast<char *>(lmalloc(n + 1));
    if (p)
        memcpy(p, s ? s : "", n + 1);
}

int next_file_item(FILE *stream, char *buffer, int size)
{
    if (!lfgets(buffer, size, stream))
        return 0;
    size_t n = strlen(buffer);
    if (n > 0 && buffer[n - 1] == '\n')
        buffer[n - 1] = 0;
    return 1;
}

// The last bracket counts: "a[2][15]" gives 15. Without a bracket *index is left alone and 0 is
// returned.
int get_array_index(const char *name, int *index)
{
    const char *b = strrchr(name, '[');
    if (!b)
        return 0;
    char digits[32];
    size_t n = 0;
    for (b++; *b && *b != ']' && n < sizeof digits - 1; b++)
        digits[n++] = *b;
    digits[n] = 0;
    *index = atoi(digits);
    return 1;
}

// Colons inside template arguments are passed over by counting angle brackets: "Map<A::B>::get"
// gives "get".
const char *fmember_name_function_part(const char *name)
{
    int depth = 0;
    for (const char *p = name; *p; p++) {
        if (*p == '<')
            depth++;
        else if (*p == '>')
            depth--;
        else if (*p == ':' && depth <= 0)
            return p[1] ? p + 2 : p + 1;
    }
    return name;
}

// Both output buffers must hold 2048 bytes here.
void extract(const char *text, char *before, const char *separator, char *name)
{
    extract(text, before, separator, name, 2048);
}

void extract(const char *text, char *before, const char *separator, char *name, size_t size)
{
    if (size == 0)
        return;
    char scratch[2048];
    size_t k = 0;
    for (const char *p = text; *p && k < sizeof scratch - 1; p++)
        if (!isspace((unsigned char)*p))
            scratch[k++] = *p;
    scratch[k] = 0;
    size_t n = strcspn(scratch, separator);
    if (n == 0)
        return;
    n = std::min(n, size - 1);
    memcpy(before, scratch, n);
    before[n] = 0;
    // Measured again because n may have been cut to size - 1, which would put rest in the middle
    // of the first part.
    const char *rest = scratch + strcspn(scratch, separator);
    for (size_t s = strlen(separator); s > 0 && *rest; s--)
        rest++;
    size_t m = strcspn(rest, "(");
    // By now before has been written, while name keeps its old content.
    if (m == 0)
        return;
    m = std::min(m, size - 1);
    memcpy(name, rest, m);
    name[m] = 0;
}
