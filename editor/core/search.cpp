#include "search.h"

#include <cstdio>
#include <regex.h>

namespace rivuv {

void strlwr(std::string &s)
{
    for (char &c : s)
        if (c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
}

Found findString(EditText &w, const std::string &pattern, const SearchOptions &o, unsigned long time,
                 std::string *error)
{
    int p = w.cursor();
    std::string subject = w.range(p, w.length());
    std::string pat = pattern;
    if (o.ignoreCase) {
        strlwr(subject);
        strlwr(pat);
    }
    int so = -1, eo = -1;
    if (!o.regexp) {
        size_t k = subject.find(pat);
        if (k != std::string::npos) {
            so = int(k);
            eo = so + int(pattern.size());
        }
    } else {
        regex_t re;
        int rc = regcomp(&re, pat.c_str(), 0);
        if (rc != 0) {
            char buf[256];
            regerror(rc, &re, buf, sizeof buf);
            if (error)
                *error = buf;
            return Found::BadPattern;
        }
        regmatch_t m[1];
        if (regexec(&re, subject.c_str(), 1, m, 0) == 0) {
            so = int(m[0].rm_so);
            eo = int(m[0].rm_eo);
        }
        regfree(&re);
    }
    if (so < 0) {
        w.clearSelection(time);
        return Found::No;
    }
    w.select(p + so, p + eo, time);
    moveTo(w, p + eo);
    return Found::Yes;
}

bool replaceSelection(EditText &w, const std::string &with)
{
    int l, r;
    if (!w.selection(l, r))
        return false;
    if (w.cursor() == l) {
        w.replace(l, r, "");
        w.replace(l, l, with);
    } else {
        w.replace(r, r, with);
        w.replace(l, r, "");
    }
    moveTo(w, l + int(with.size()));
    return true;
}

int replaceAll(EditText &w, const std::string &pattern, const std::string &with, const SearchOptions &o,
               unsigned long time, Found *last, std::string *error)
{
    int n = 0;
    Found f = Found::Yes;
    for (;;) {
        if (replaceSelection(w, with))
            n++;
        f = findString(w, pattern, o, ++time, error);
        int l, r;
        if (f != Found::Yes || !w.selection(l, r))
            break;
    }
    if (last)
        *last = f;
    return n;
}

void gotoPosition(EditText &w, int pos)
{
    w.showFrom(pos <= 2 ? 0 : pos - 2);
    moveTo(w, pos);
}

GotoResult gotoString(EditText &w, const std::string &s)
{
    int n;
    if (sscanf(s.c_str(), "%d", &n) != 1)
        return GotoResult::Nothing;
    std::string t = w.text();
    size_t pos = 0;
    for (int i = 1; i < n; i++) {
        size_t nl = t.find('\n', pos);
        if (nl == std::string::npos)
            return pos < t.size() ? GotoResult::Bell : GotoResult::Nothing;
        pos = nl + 1;
    }
    if (pos >= t.size())
        return GotoResult::Nothing;
    gotoPosition(w, int(pos));
    return GotoResult::Moved;
}

bool matchBracket(EditText &w, unsigned long time)
{
    static const std::string open = "([{", close = ")]}";
    std::string t = w.text();
    int p = w.cursor();
    if (p < 0 || p >= int(t.size()))
        return false;
    char c = t[size_t(p)];
    size_t k;
    int dir;
    char partner;
    if ((k = open.find(c)) != std::string::npos) {
        dir = 1;
        partner = close[k];
    } else if ((k = close.find(c)) != std::string::npos) {
        dir = -1;
        partner = open[k];
    } else {
        return false;
    }
    int depth = 0;
    for (int i = p + dir; i >= 0 && i < int(t.size()); i += dir) {
        if (t[size_t(i)] == c) {
            depth++;
        } else if (t[size_t(i)] == partner) {
            if (depth == 0) {
                if (dir > 0)
                    w.select(p, i + 1, time);
                else
                    w.select(i, p + 1, time);
                moveTo(w, p);
                return true;
            }
            depth--;
        }
    }
    return false;
}

}  // namespace rivuv
