/*
 * Builds a list of strings by cutting a text or a stream at a separator, then searches, prints or
 * walks it. Constructors with the extra int also keep a last piece that no separator follows.
 * Lookups, printing and walking share the list's one current position, so a call to includes() or
 * print() disturbs a walk with next_string().
 */
#include "navbase/strlist.h"

#include "navbase/lfile.h"
#include "navbase/strutil.h"

#include <cstring>

StrItem::StrItem(const char *s) { data = lstrdup(s ? s : ""); }
StrItem::~StrItem() { delete[] static_cast<char *>(data); }
void StrItem::print() const { lprint("\nitem: %s", string()); }

StrList::StrList(char *text, char separator) { split(text, separator, false); }
StrList::StrList(char *text, char separator, int) { split(text, separator, true); }
StrList::StrList(FILE *stream, char separator) { read(stream, separator, false); }
StrList::StrList(FILE *stream, char separator, int) { read(stream, separator, true); }

// Cuts text in place, overwriting separators with NUL. "a,,b" gives "a" and an empty item, plus
// "b" only with keepLast.
void StrList::split(char *text, char separator, bool keepLast)
{
    if (!text)
        return;
    char *p = text;
    for (;;) {
        char *s = strchr(p, separator);
        if (!s) {
            if (keepLast && *p)
                add(p);
            return;
        }
        *s = 0;
        add(p);
        p = s + 1;
    }
}

void StrList::read(FILE *stream, char separator, bool keepLast)
{
    if (!stream)
        return;
    char chunk[1024];
    size_t n = 0;
    int c;
    while ((c = getc(stream)) != EOF) {
        if (c == separator) {
            chunk[n] = 0;
            add(chunk);
            n = 0;
            continue;
        }
        chunk[n++] = char(c);
        // Leaves room for the NUL. With keepLast, 1500 characters before a separator become items
        // of 1023 and 477.
        if (n == 1023) {
            chunk[n] = 0;
            if (keepLast)
                add(chunk);
            n = 0;
        }
    }
    if (keepLast && n > 0) {
        chunk[n] = 0;
        add(chunk);
    }
}

int StrList::includes(const char *s)
{
    for (first(); data_value(); next())
        if (strcmp(static_cast<const char *>(data_value()), s) == 0)
            return 1;
    return 0;
}

// A nonzero caseFlag compares exactly; zero compares uppercase copies, which are freed here.
int StrList::includes(const char *s, int caseFlag)
{
    if (caseFlag)
        return includes(s);
    char *want = str_toupper(s);
    int found = 0;
    for (first(); data_value() && !found; next()) {
        char *have = str_toupper(static_cast<const char *>(data_value()));
        found = strcmp(have, want) == 0;
        delete[] have;
        if (found)
            break;
    }
    delete[] want;
    return found;
}

void StrList::print()
{
    for (first(); data_value(); next())
        lprint("\nitem: %s", static_cast<const char *>(data_value()));
}

const char *StrList::first_string()
{
    first();
    return static_cast<const char *>(data_value());
}

const char *StrList::next_string()
{
    next();
    return static_cast<const char *>(data_value());
}
