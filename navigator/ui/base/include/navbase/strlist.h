// A list of owned strings, split from a text or read from a stream.
#pragma once

#include "navbase/dlist.h"

#include <cstdio>

class StrItem : public Ditem {
public:
    explicit StrItem(const char *s);
    ~StrItem() override;
    void delete_item() override { delete this; }
    const char *string() const { return static_cast<const char *>(data); }
    void print() const;
};

class StrList : public Dlist {
public:
    StrList() {}
    // Splits `text` in place; only pieces ended by the separator are items,
    // unless `keepLast` is given, when a non-empty last piece is one too.
    StrList(char *text, char separator);
    StrList(char *text, char separator, int keepLast);
    StrList(FILE *stream, char separator);
    StrList(FILE *stream, char separator, int keepLast);

    void add(const char *s) { append(new StrItem(s)); }
    int includes(const char *s);
    int includes(const char *s, int caseFlag);
    void print();
    // Walk helpers: the string at the position, or null at the end.
    const char *first_string();
    const char *next_string();

private:
    void split(char *text, char separator, bool keepLast);
    void read(FILE *stream, char separator, bool keepLast);
};
