#include "navbase/gstring.h"

#include "navbase/language.h"

#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {
bool languageWide() { return CurrentLanguage && CurrentLanguage->is_wide(); }
}  // namespace

GString::GString()
{
    if (languageWide())
        allocate(static_cast<const wchar_t *>(nullptr), 1);
    else
        allocate(static_cast<const char *>(nullptr), 1);
}

GString::GString(int n)
{
    if (languageWide())
        allocate(static_cast<const wchar_t *>(nullptr), n + 1);
    else
        allocate(static_cast<const char *>(nullptr), n + 1);
}

GString::GString(const char *text) { allocate(text ? text : "", int(strlen(text ? text : "")) + 1); }
GString::GString(const wchar_t *text) { allocate(text ? text : L"", int(wcslen(text ? text : L"")) + 1); }

GString::GString(const GString &other) { copy_from(other); }

GString::GString(const GString *other) : GString(other ? *other : GString("")) {}

GString::GString(int, int) { initialise(); }

GString::GString(const char *bytes, size_t length) : GString() { gstrcpy_counted(bytes, int(length)); }

GString::~GString() { free(); }

GString &GString::operator=(const GString &other)
{
    if (this == &other)
        return *this;
    free();
    copy_from(other);
    return *this;
}

void GString::copy_from(const GString &other)
{
    if (other.wide_ == 1)
        allocate(other.w_, other.gstrlen() + 1);
    else
        allocate(other.n_ ? other.n_ : "", other.gstrlen() + 1);
    if (other.length_ < 0)
        return;
    // A counted text: every character, the NUL ones too.
    int n = other.length_;
    if (wide_ == 1)
        wmemcpy(w_, other.w_, size_t(n));
    else
        memcpy(n_, other.n_, size_t(n));
    length_ = n;
}

void GString::initialise()
{
    n_ = nullptr;
    w_ = nullptr;
    wide_ = -1;
    capacity_ = 0;
    length_ = -1;
}

void GString::allocate(const char *source, int capacity)
{
    wide_ = 0;
    capacity_ = capacity;
    length_ = -1;
    n_ = nullptr;
    w_ = nullptr;
    if (capacity <= 0)
        return;
    n_ = new char[size_t(capacity)];
    n_[0] = 0;
    if (source) {
        size_t n = strnlen(source, size_t(capacity - 1));
        memcpy(n_, source, n);
        n_[n] = 0;
    }
}

void GString::allocate(const wchar_t *source, int capacity)
{
    wide_ = 1;
    capacity_ = capacity;
    length_ = -1;
    n_ = nullptr;
    w_ = nullptr;
    if (capacity <= 0)
        return;
    w_ = new wchar_t[size_t(capacity)];
    w_[0] = 0;
    if (source) {
        size_t n = wcsnlen(source, size_t(capacity - 1));
        wmemcpy(w_, source, n);
        w_[n] = 0;
    }
}

void GString::re_allocate(int capacity)
{
    // A counted text keeps what fits of it, past its NUL bytes.
    int keep = length_ >= 0 && capacity > 0 ? (length_ < capacity - 1 ? length_ : capacity - 1) : -1;
    if (wide_ == 1) {
        wchar_t *old = w_;
        allocate(old, capacity);
        if (keep >= 0) {
            wmemcpy(w_, old, size_t(keep));
            w_[keep] = 0;
            length_ = keep;
        }
        delete[] old;
    } else {
        char *old = n_;
        allocate(old, capacity);
        if (keep >= 0) {
            memcpy(n_, old, size_t(keep));
            n_[keep] = 0;
            length_ = keep;
        }
        delete[] old;
    }
}

void GString::free()
{
    delete[] n_;
    delete[] w_;
    n_ = nullptr;
    w_ = nullptr;
    capacity_ = 0;
    length_ = -1;
}

void GString::ensure(int length)
{
    if (wide_ == -1)
        wide_ = languageWide() ? 1 : 0;
    if (length + 1 > capacity_ || (wide_ == 1 ? !w_ : !n_))
        re_allocate(length + 1);
}

int GString::charAt(int i) const { return get(i); }

void GString::setCharAt(int i, int c)
{
    if (wide_ == 1)
        w_[i] = wchar_t(c);
    else
        n_[i] = char(c);
}

int GString::charAtIs(int i, char c) const
{
    if (wide_ != 1)
        return n_[i] == c;
    wchar_t w = 0;
    if (mbtowc(&w, &c, 1) < 0)
        w = wchar_t(c);
    return w_[i] == w;
}

int GString::charAtIs(int i, wchar_t c) const
{
    if (wide_ == 1)
        return w_[i] == c;
    char mb[MB_LEN_MAX];
    if (wctomb(mb, c) < 1)
        return 0;
    return n_[i] == mb[0];
}

char *GString::chstr() const
{
    int n = gstrlen();
    char *c = new char[size_t(n) + 1];
    for (int i = 0; i < n; i++)
        c[i] = char(get(i) & 0xff);
    c[n] = 0;
    return c;
}

long GString::gstrtol(GString *, int base) const
{
    if (wide_ == 1)
        return w_ ? wcstol(w_, nullptr, base) : 0;
    return n_ ? strtol(n_, nullptr, base) : 0;
}

int GString::gstrlen() const
{
    if (length_ >= 0)
        return length_;
    if (wide_ == 1)
        return w_ ? int(wcslen(w_)) : 0;
    return n_ ? int(strlen(n_)) : 0;
}

const void *GString::data() const
{
    if (wide_ == 1)
        return w_;
    return n_;
}

void GString::strip_off(int i)
{
    int n = gstrlen();
    if (i > n)
        i = n;
    while (i < n && get(i) == ' ')
        i++;
    if (wide_ == 1)
        wmemmove(w_, w_ + i, size_t(n - i) + 1);
    else if (n_)
        memmove(n_, n_ + i, size_t(n - i) + 1);
    if (length_ >= 0)
        length_ = n - i;
}

const void *GString::gstrcpy(const char *s, int n)
{
    if (!s)
        return data();
    int len = n < 0 ? int(strlen(s)) : int(strnlen(s, size_t(n)));
    length_ = -1;
    ensure(len);
    if (wide_ == 1) {
        for (int i = 0; i < len; i++)
            w_[i] = wchar_t(static_cast<signed char>(s[i]));
        w_[len] = 0;
    } else {
        memmove(n_, s, size_t(len));
        n_[len] = 0;
    }
    return data();
}

const void *GString::gstrcpy(const wchar_t *s, int n)
{
    if (!s)
        return data();
    int len = n < 0 ? int(wcslen(s)) : int(wcsnlen(s, size_t(n)));
    length_ = -1;
    ensure(len);
    if (wide_ == 1) {
        wmemmove(w_, s, size_t(len));
        w_[len] = 0;
    } else {
        for (int i = 0; i < len; i++)
            n_[i] = char(s[i] & 0xff);
        n_[len] = 0;
    }
    return data();
}

const void *GString::gstrcpy_untyped(const void *s, int n)
{
    if (!s)
        return nullptr;
    if (wide_ == 1)
        return gstrcpy(static_cast<const wchar_t *>(s), n);
    return gstrcpy(static_cast<const char *>(s), n);
}

const void *GString::gstrcpy_counted(const char *bytes, int length)
{
    if (!bytes || length < 0)
        length = 0;
    length_ = -1;
    ensure(length);
    for (int i = 0; i < length; i++)
        setCharAt(i, wide_ == 1 ? int(static_cast<signed char>(bytes[i])) : bytes[i]);
    setCharAt(length, 0);
    length_ = length;
    return data();
}

// Appends `add` characters of `from` (which may be this string), keeping
// them counted when either side is.
void GString::append_chars(const GString &from, int add, bool counted)
{
    int len = gstrlen();
    ensure(len + add);
    for (int i = 0; i < add; i++)
        setCharAt(len + i, from.get(i));
    setCharAt(len + add, 0);
    if (counted || length_ >= 0)
        length_ = len + add;
}

const void *GString::gstrcpy(const GString *other, int n)
{
    if (!other)
        return nullptr;
    if (other->length_ >= 0 && n < 0) {
        if (other != this) {
            length_ = -1;
            ensure(0);
            setCharAt(0, 0);
            length_ = 0;
            append_chars(*other, other->length_, true);
        }
        return data();
    }
    if (other->wide_ == 1)
        return gstrcpy(other->w_, n);
    return gstrcpy(other->n_ ? other->n_ : "", n);
}

const void *GString::gstrcat(const char *s)
{
    if (!s)
        return data();
    int len = gstrlen(), add = int(strlen(s));
    ensure(len + add);
    for (int i = 0; i < add; i++)
        setCharAt(len + i, wide_ == 1 ? int(static_cast<signed char>(s[i])) : s[i]);
    setCharAt(len + add, 0);
    if (length_ >= 0)
        length_ = len + add;
    return data();
}

const void *GString::gstrcat(const wchar_t *s)
{
    if (!s)
        return data();
    int len = gstrlen(), add = int(wcslen(s));
    ensure(len + add);
    for (int i = 0; i < add; i++)
        setCharAt(len + i, wide_ == 1 ? int(s[i]) : int(s[i] & 0xff));
    setCharAt(len + add, 0);
    if (length_ >= 0)
        length_ = len + add;
    return data();
}

const void *GString::gstrcat(const GString *other)
{
    if (!other)
        return data();
    if (other->length_ >= 0) {
        append_chars(*other, other->length_, true);
        return data();
    }
    if (other->wide_ == 1)
        return gstrcat(other->w_);
    return gstrcat(other->n_ ? other->n_ : "");
}

int GString::gstrcmp(const GString *other) const
{
    if (!other)
        return 0;
    int a = gstrlen(), b = other->gstrlen();
    if (a != b)
        return a - b;
    for (int i = 0; i < a; i++) {
        int d = int(static_cast<signed char>(get(i) & 0xff)) - int(static_cast<signed char>(other->get(i) & 0xff));
        if (d)
            return d;
    }
    return 0;
}

int GString::gstrcmp(const char *s) const
{
    if (!s)
        return 0;
    GString t(s);
    return gstrcmp(&t);
}

int GString::isSprintfSpecifierAt(int i) const
{
    return get(i) > 0 && get(i) < 128 && strchr("S]defgpsux", get(i)) != nullptr;
}

namespace {
bool specifierEnd(int c) { return c > 0 && c < 128 && strchr("S]defgpsux", c) != nullptr; }
}  // namespace

int GString::vgsprintf(const GString *format, va_list ap)
{
    if (!format || (format->wide_ == 1 ? !format->w_ : !format->n_))
        return 0;
    // The format as code points, cut into literal and specifier pieces.
    std::vector<std::wstring> pieces;
    std::vector<bool> isSpec;
    int len = format->gstrlen();
    int n = 0;
    for (int i = 0; i < len;) {
        int start = i;
        if (format->get(i) == '%') {
            i++;
            while (i < len && !specifierEnd(format->get(i)))
                i++;
            if (i < len)
                i++;
            isSpec.push_back(true);
            n++;
        } else {
            while (i < len && format->get(i) != '%')
                i++;
            isSpec.push_back(false);
        }
        std::wstring w;
        for (int k = start; k < i; k++)
            w.push_back(wchar_t(format->get(k)));
        pieces.push_back(w);
    }
    std::vector<bool> done(pieces.size(), false);
    for (int p = 1; p <= n && p <= 9; p++) {
        size_t k = 0;
        for (; k < pieces.size(); k++)
            if (isSpec[k] && !done[k] && pieces[k].size() >= 3 && pieces[k][0] == L'%' &&
                pieces[k][1] == wchar_t('0' + p) && pieces[k][2] == L'#')
                break;
        if (k == pieces.size())
            continue;
        done[k] = true;
        std::wstring &piece = pieces[k];
        wchar_t kind = piece.size() > 3 ? piece[3] : 0;
        std::wstring out;
        if (kind == L'S') {
            const GString *g = va_arg(ap, const GString *);
            for (int i = 0, m = g ? g->gstrlen() : 0; i < m; i++)
                out.push_back(wchar_t(g->get(i)));
        } else if (kind == L's') {
            const char *s = va_arg(ap, const char *);
            for (; s && *s; s++)
                out.push_back(wchar_t(static_cast<unsigned char>(*s)));
        } else {
            std::string conv = "%";
            for (size_t i = 3; i < piece.size() && conv.size() < 24; i++)
                conv.push_back(char(piece[i] & 0x7f));
            char last = conv.back();
            bool isLong = conv.find('l') != std::string::npos;
            char buf[32];
            if (last == 'e' || last == 'f' || last == 'g')
                snprintf(buf, sizeof buf, conv.c_str(), va_arg(ap, double));
            else if (last == 'p')
                snprintf(buf, sizeof buf, conv.c_str(), va_arg(ap, void *));
            else if (isLong)
                snprintf(buf, sizeof buf, conv.c_str(), va_arg(ap, long));
            else
                snprintf(buf, sizeof buf, conv.c_str(), va_arg(ap, int));
            for (const char *s = buf; *s; s++)
                out.push_back(wchar_t(static_cast<unsigned char>(*s)));
        }
        piece = out;
    }
    std::wstring all;
    for (auto &p : pieces)
        all += p;
    if (wide_ == -1)
        wide_ = languageWide() ? 1 : 0;
    length_ = -1;
    ensure(int(all.size()));
    for (size_t i = 0; i < all.size(); i++)
        setCharAt(int(i), wide_ == 1 ? int(all[i]) : int(all[i] & 0xff));
    setCharAt(int(all.size()), 0);
    return bytes();
}

int GString::gsprintf(const GString *format, ...)
{
    va_list ap;
    va_start(ap, format);
    int n = vgsprintf(format, ap);
    va_end(ap);
    return n;
}

int GString::gfprintf(FILE *stream, const GString *format, ...)
{
    va_list ap;
    va_start(ap, format);
    int n = vgsprintf(format, ap);
    va_end(ap);
    print(stream, 1);
    return n;
}

void GString::print(FILE *stream, int newline) const
{
    if (!stream)
        stream = stdout;
    for (int i = 0, n = gstrlen(); i < n; i++)
        fprintf(stream, "%c", get(i) & 0xff);
    if (newline)
        fprintf(stream, "\n");
}

void GString::print(const char *path, int newline) const { print(path, "wb", newline); }

void GString::print(const char *path, const char *mode, int newline) const
{
    if (!path)
        return;
    FILE *f = fopen(path, mode);
    if (!f)
        return;
    print(f, newline);
    fclose(f);
}

int GString::getCharacter(FILE *stream)
{
    int c = getc(stream);
    return c == EOF ? -1 : c;
}

int GString::getLine(FILE *stream, char *buffer, int size)
{
    int n = 0;
    auto store = [&](int c) {
        if (n < size - 1)
            buffer[n++] = char(c);
    };
    int result = 0;
    for (;;) {
        int c = getCharacter(stream);
        if (c < 0)
            break;
        if (c == '\n') {
            result = 1;
            break;
        }
        if (c == '\\') {
            int d = getCharacter(stream);
            if (d < 0)
                break;
            if (d == '\n') {
                result = 1;
                break;
            }
            if (d == 'n')
                store('\n');
            else if (d == 'r')
                store('\r');
            else if (d == 't')
                store('\t');
            else {
                store('\\');
                store(d);
            }
            continue;
        }
        store(c);
    }
    if (size > 0)
        buffer[n] = 0;
    return result;
}

int GString::terminateAt(char *buffer, int i)
{
    memset(buffer + i, 0, 4);
    return i + 4;
}

int GString::addAt(const Language *language, char *buffer, int i, int c)
{
    if (language && language->is_wide()) {
        wchar_t w = wchar_t(static_cast<unsigned char>(c));
        memcpy(buffer + i, &w, sizeof w);   // the host's own byte order
        return i + 4;
    }
    buffer[i] = char(c);
    return i + 1;
}

uint32_t endian_convert32(uint32_t v)
{
    return (v >> 24) | ((v >> 8) & 0xff00) | ((v << 8) & 0xff0000) | (v << 24);
}

uint16_t endian_convert16(uint16_t v) { return uint16_t((v >> 8) | (v << 8)); }
