/*
 * Cuts a request payload into fields in place and packs texts back into length-prefixed form.
 * Every cut overwrites one byte of the caller's buffer with a NUL and hands out a pointer into it,
 * so the buffer must be writable and outlive the fields. The scanning calls share one cursor,
 * which turns null when the text is used up or a cut fails; later cuts then answer null until the
 * cursor is set again. A small pointer stack sits beside the tokeniser.
 */
#include "sparse.h"

#include "navbase/dlist.h"
#include "navbase/fault.h"
#include "navbase/gstring.h"
#include "navbase/lfile.h"
#include "navbase/strlist.h"
#include "navbase/trace.h"

#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <string>

// The end is measured once, before any cut, because a later strlen would stop at the first NUL
// written.
Sparse::Sparse(char *text) : lastD(text), currD(text), start_(text), end_(text ? text + strlen(text) : text) {}

char *Sparse::first(const char *separators)
{
    // Separators cut by an earlier pass are NULs by now, so a second pass does not find the same
    // fields again.
    currD = start_;
    return next(separators);
}

char *Sparse::next(const char *separators)
{
    lastD = currD;
    if (!lastD)
        return nullptr;
    char *s = strpbrk(currD, separators);
    // A tail without a closing separator is not a field: "a;b" yields "a", then null.
    if (!s) {
        lastD = currD = nullptr;
        return nullptr;
    }
    cD = *s;
    *s = 0;
    currD = s + 1;
    return lastD;
}

// Takes n bytes whatever they hold, then cuts the byte after them without checking that it is a
// separator. With "5;ab;cd;x;", next(";") gives "5", next(5) gives "ab;cd", and the cursor stands
// at "x;".
char *Sparse::next(int n)
{
    lastD = currD;
    if (!lastD)
        return nullptr;
    // The count comes from the peer: never step past the payload's end.
    if (n < 0 || n > end_ - currD) {
        report_fault("sparse", __LINE__, "counted field of %d bytes runs past the payload (%ld left)", n,
                     (long)(end_ - currD));
        lastD = currD = nullptr;
        return nullptr;
    }
    currD += n;
    cD = *currD;
    if (currD < end_) {
        *currD = 0;
        currD++;
    } else {
        currD = nullptr;   // the text ends right after the counted bytes
    }
    return lastD;
}

void Sparse::inc()
{
    lastD = currD;
    if (currD && currD < end_)
        currD++;
}

// The end stays that of the constructor's text, so the position must lie within that text for the
// counted bound to hold.
void Sparse::set_current(char *position)
{
    currD = position;
    cD = position ? *position : 0;
}

int Sparse::set_tokens(const char *separators, const Token *tokens, int count)
{
    TRIN("set_tokens");
    int stored = 0;
    int k = 0;
    char *field = first(separators);
    while (field && k < count) {
        const Token &t = tokens[k++];
        switch (t.type) {
        case XST:
            *static_cast<char **>(t.dest) = field;
            stored++;
            break;
        case XIT:
            *static_cast<int *>(t.dest) = atoi(field);
            stored++;
            break;
        case XPT:
            *static_cast<unsigned long *>(t.dest) = (unsigned long)strtol(field, nullptr, 16);
            stored++;
            break;
        case XLT:
            *static_cast<unsigned long *>(t.dest) = strtoul(field, nullptr, 10);
            stored++;
            break;
        case XLST:
        case XLGST: {
            // The field just cut is the byte count of the text that follows, so one token uses up
            // two pieces of the payload.
            int n = atoi(field);
            char *text = next(n);   // also consumes the byte after the text
            if (!text) {
                TROUT(&stored);
                return stored;
            }
            if (t.type == XLST) {
                *static_cast<char **>(t.dest) = text;
            } else {
                GString *g = static_cast<GString *>(t.dest);
                if (g->is_wide()) {
                    // Wide characters as the navigator on this host writes them.
                    std::wstring w(size_t(n / 4), L'\0');
                    // Copied as bytes since the text may start at any address; n = 12 gives three
                    // characters.
                    memcpy(w.data(), text, size_t(n / 4) * sizeof(wchar_t));
                    g->gstrcpy(w.c_str(), n / 4);
                } else {
                    std::string s(text, size_t(n));
                    g->gstrcpy(s.c_str(), n);
                }
            }
            stored++;
            break;
        }
        case XLISTT: {
            StrList *list = static_cast<StrList *>(t.dest);
            // Takes all the remaining fields, so tokens after this one are never filled.
            for (char *f = field; f; f = next(separators))
                list->add(f);
            stored++;
            TROUT(&stored);
            return stored;
        }
        default:
            break;   // an unknown type consumes its field
        }
        field = next(separators);
    }
    TROUT(&stored);
    return stored;
}

// One slot more than n, because push raises the depth before storing and slot 0 stays unused. The
// high-water mark starts at n, not at 0.
OStack::OStack(int n) : array_(new Darray(unsigned(n > 0 ? n : 0) + 1, sizeof(void *))), high_(n) {}
OStack::~OStack() { delete array_; }

int OStack::push(void *p)
{
    depth_++;
    *static_cast<void **>(array_->access(unsigned(depth_))) = p;
    if (depth_ > high_)
        high_ = depth_;
    return 1;
}

int OStack::pop()
{
    if (depth_ == 0)
        return 0;
    depth_--;
    return 1;
}

void *OStack::value(int i) const
{
    if (i < 0 || i >= depth_)
        return nullptr;
    // Counts down from the top: at depth 3, value(0) reads slot 3 and value(2) slot 1.
    return *static_cast<void **>(array_->access(unsigned(depth_ - i)));
}

namespace {
void writeLp(char **position, size_t room, const void *bytes, size_t n)
{
    // Nine bytes are the fixed cost: six digits and ";", the closing ";" and the spare byte. With
    // less room nothing is written and the position stays; "abc" moves it by 12.
    if (room < 9) {
        report_fault("sparse", __LINE__, "no room for a length-prefixed text");
        return;
    }
    if (n > room - 9) {
        report_fault("sparse", __LINE__, "length-prefixed text of %zu bytes cut to %zu", n, room - 9);
        n = room - 9;
    }
    char prefix[16];
    snprintf(prefix, sizeof prefix, "%06d;", int(n));
    char *p = *position;
    memcpy(p, prefix, 7);
    memmove(p + 7, bytes, n);
    p[7 + n] = ';';
    *position = p + 7 + n + 2;   // past the closing ";" and the spare byte
}
}  // namespace

void add_lp_string(char **position, size_t room, const char *format, ...)
{
    char text[8192];
    va_list ap;
    va_start(ap, format);
    int n = qrk_vsprintf(text, sizeof text, format, ap);
    va_end(ap);
    writeLp(position, room, text, size_t(n));
}

void add_lp_string(char **position, size_t room, const GString *text)
{
    writeLp(position, room, text->data(), size_t(text->bytes()));
}
