// The string of every text a person may read: narrow (bytes) or wide
// (wchar_t), with a positional format language ("%2#s has %1#d") so that
// translated texts can take their arguments in any order.
#pragma once

#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cwchar>

class Language;

class GString {
public:
    GString();
    explicit GString(int n);
    GString(const char *text);
    GString(const wchar_t *text);
    GString(const GString &other);
    GString(const GString *other);
    GString(int, int);   // no text and no width yet
    // A counted text: exactly `length` characters, NUL among them if the
    // peer sent one. See gstrcpy_counted.
    GString(const char *bytes, std::size_t length);
    ~GString();
    GString &operator=(const GString &other);

    void initialise();
    void allocate(const char *source, int capacity);
    void allocate(const wchar_t *source, int capacity);
    void re_allocate(int capacity);
    void free();

    bool is_wide() const { return wide_ == 1; }
    int capacity() const { return capacity_; }
    int charAt(int i) const;
    void setCharAt(int i, int c);
    int charAtIs(int i, char c) const;
    int charAtIs(int i, wchar_t c) const;
    char *chstr() const;   // new[]
    int gstrlen() const;
    // The text's number as strtol (wcstol for a wide string) reads it in
    // base 10; gstrtol in any base. The end is not reported: `rest` is left
    // as it is.
    long gatoi() const { return gstrtol(nullptr, 10); }
    long gstrtol(GString *rest, int base) const;
    int bytes() const { return gstrlen() * (is_wide() ? 4 : 1); }
    int zbytes() const { return bytes() + (is_wide() ? 4 : 1); }
    int chars(int n) const { return is_wide() ? n / 4 : n; }
    void strip_off(int i);
    // The narrow text (null for a wide string) and the wide text.
    const char *text() const { return wide_ == 1 ? nullptr : n_; }
    const wchar_t *wtext() const { return wide_ == 1 ? w_ : nullptr; }
    // The raw bytes of the text (bytes() of them, then the terminator).
    const void *data() const;

    const void *gstrcpy(const char *s, int n = -1);
    const void *gstrcpy(const wchar_t *s, int n = -1);
    const void *gstrcpy_untyped(const void *s, int n = -1);
    const void *gstrcpy(const GString *other, int n = -1);
    // Keeps all `length` characters, NUL bytes included: gstrlen(), bytes()
    // and data() cover them all, text() still reads as a C string up to the
    // first NUL. Copies, assignments, appends and strip_off keep the count;
    // any other way of writing the string makes it NUL-ended again.
    const void *gstrcpy_counted(const char *bytes, int length);
    bool is_counted() const { return length_ >= 0; }
    const void *gstrcat(const char *s);
    const void *gstrcat(const wchar_t *s);
    const void *gstrcat(const GString *other);
    int gstrcmp(const GString *other) const;
    int gstrcmp(const char *s) const;

    int gsprintf(const GString *format, ...);
    int vgsprintf(const GString *format, va_list ap);
    int gfprintf(FILE *stream, const GString *format, ...);
    void print(FILE *stream, int newline) const;
    void print(const char *path, int newline) const;
    void print(const char *path, const char *mode, int newline) const;
    int isSprintfSpecifierAt(int i) const;

    static int getCharacter(FILE *stream);
    // Reads one line with backslash escapes into buffer (at most size-1
    // bytes kept); 1 when it ended with a newline, 0 at end of file.
    static int getLine(FILE *stream, char *buffer, int size);
    static int terminateAt(char *buffer, int i);
    static int addAt(const Language *language, char *buffer, int i, int c);

private:
    int wide_ = -1;   // -1 unset, 0 narrow, 1 wide
    int capacity_ = 0;
    char *n_ = nullptr;
    wchar_t *w_ = nullptr;
    int length_ = -1;   // the counted length, -1 for a NUL-ended text
    void copy_from(const GString &other);
    void append_chars(const GString &from, int add, bool counted);
    void ensure(int length);   // room for length characters and the terminator
    int get(int i) const { return wide_ == 1 ? int(w_[i]) : int(n_[i]); }
};

uint32_t endian_convert32(uint32_t value);
uint16_t endian_convert16(uint16_t value);
